#pragma once
// Motion tracks: one animatable channel of one object across the frames of a scene.
// The track list is built from the object tree; the ".jtr" track file ("MRLJ") is read
// by the track filer's one format and written by WriteTrackFile; ImportTrackFile adds
// a file's motion to a model as a new scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvik/foundation/core/Containr.h"
#include "orvik/foundation/core/FmtFiler.h"
#include "orvik/model/Mdl.h"

namespace plat {
class UserPrompts;
}

namespace orvik {

// ---- the track file's data

struct TTrackKey {
    std::uint32_t Frame = 0;
    float Value = 0;
    std::uint32_t KeyFlag = 0; // 1 key, 0 in-between value
};

class TTrack {
public:
    // Room grows in blocks of 100 keys; existing keys are kept.
    void SetKeyCount(int n);
    int KeyCount() const { return keyCount_; }
    int KeyCapacity() const { return int(keys_.size()); }
    TTrackKey& Keys(int i) { return keys_[std::size_t(i)]; }
    const TTrackKey& Keys(int i) const { return keys_[std::size_t(i)]; }

    std::uint8_t Channel = 0; // 0 none, 1-9 for the endings "mx" to "sz"
    std::string Name;

private:
    std::vector<TTrackKey> keys_;
    int keyCount_ = 0;
};

// The channel code 1-9 of a name ending in "mx" ... "sz" (lower case only), else 0; base is the whole name.
void ChannelOfTrackName(const std::string& name, std::string& base, std::uint8_t& channel);

class TTrackFiler : public TImpExpFiler {
public:
    // Made with its "jtr" format.
    TTrackFiler();
    ~TTrackFiler() override;

    static TTrackFiler* Instance() { return AccessInstance<TTrackFiler>(1); }
    static void ReleaseInstance();

    int TrackCount() const { return int(tracks_.size()); }
    TTrack* Tracks(int i) const { return tracks_[std::size_t(i)].get(); }
    void SetTrackCount(int n);

    std::uint32_t FrameCount = 0;

private:
    std::vector<std::unique_ptr<TTrack>> tracks_;
};

class TTrackFormat : public TImpExpFormat {
public:
    explicit TTrackFormat(TTrackFiler& filer) : filer_(filer) {}
    TTrackFiler& Filer() const { return filer_; }

protected:
    // Each format registers itself at the end of its own constructor, where its extension
    // is known; the filer then owns it.
    void Register();

private:
    TTrackFiler& filer_;
};

class TJTRFormat : public TTrackFormat {
public:
    explicit TJTRFormat(TTrackFiler& filer) : TTrackFormat(filer) { Register(); }
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "Mirel"; }
    void GetExtension(std::string& text) override { text = "jtr"; }
    void ImportFromStream(TStream& stream) override;
    // Track files are written by WriteTrackFile.
    void ExportToStream(TStream&) override {}
};

// ---- comma lists and values of the track file

// Items joined by ","; an item holding a character of code 32 or below, a double quote
// or a comma is quoted (inner quotes doubled); one empty item is written as "".
std::string CommaText(const std::vector<std::string>& items);
std::vector<std::string> ParseCommaText(const std::string& text);
// "###.##;;0": two decimals at most, no leading zero, no trailing zeros, "0" for zero.
std::string FormatTrackValue(float value);
// EConvertError when the text is not a number.
float ParseTrackValue(const std::string& text);

// ---- the model's track list

struct TTrackEntry {
    std::string Name; // at most 16 characters
    std::uint32_t ObjectIndex = 0;
    std::uint8_t Channel = 0;
    std::uint8_t Matched = 0;
};

// Track entries by value; At hands out copies from a ring of 16.
class TTrackContainer : public TContainer {
public:
    static constexpr int RingSize = 16;

    TTrackContainer();
    ~TTrackContainer() override;

    static const TStreamableClass& StaticClass();
    const TStreamableClass& ClassType() const override { return StaticClass(); }

    void Clear() override;
    TItem GetItem(int index) const override;
    int GetCount() const override { return count_; }
    std::string GetString(int index) const override;
    [[noreturn]] void InsertItem(int index, TItem item) override;
    void PutItem(int index, TItem item) override;
    void DeleteItem(int) override {}
    void FreeAll() override { SetCount(0); }
    void FreeItem(TItem) override {}
    // Entries are streamed by value: name (length byte and characters), object index,
    // channel and matched mark.
    void Load(TFilter& filter) override;
    void WriteItem(TItem item, TFilter& filter) override;
    void SetCount(int n);
    int Capacity() const { return int(entries_.size()); }
    TTrackEntry& Entries(int i) { return entries_[std::size_t(i)]; }

private:
    mutable int ring_ = 0;
    mutable std::vector<TTrackEntry> ringItems_;
    std::vector<TTrackEntry> entries_;
    int count_ = 0;
};

class TMDLTrackList {
public:
    TMDLTrackList();
    int Count() const { return Tracks->GetCount(); }
    void SetCount(int n) { Tracks->SetCount(n); }
    TTrackEntry& Entries(int i) { return Tracks->Entries(i); }

    void BuildFromObject(const TMDLObject& object);
    void BuildFromObjects(const TMDLObjectList& objects);
    void BuildFromObjectTree(const TMDLObject& object);
    // The first entry whose name equals the name without regard to ASCII case.
    bool FindTrack(const std::string& name, int& index) const;
    // Fills the in-between frames of the scene for entries first to last.
    void Interpolate(TMDLFrameGroup& scene, int first, int last);

    bool SkipHidden = false;
    std::unique_ptr<TTrackContainer> Tracks;

private:
    void appendObject(const TMDLObject& object, std::uint32_t index, const std::string& part);
    void appendTree(const TMDLObject& object, int depth, const std::vector<std::string>& parts);
};

// The part before the channel suffix of each object's track names, by position in the list:
// at most 13 characters, so that the suffix always fits in a track name's 16, and different
// for every object without regard to case.
std::vector<std::string> TrackObjectNames(const TMDLObjectList& objects);

// Registers the model's streamable classes once.
void RegisterModelStreamables();

// Writes the tracks of every object (hidden ones too) for frameCount frames from
// firstFrame on, in the track-file layout. Failures are the text file's errors.
void WriteTrackFile(const TMDL& model, const std::string& fileName, int firstFrame, int frameCount);

// Reads a track file through the track filer and adds its motion to the model as a new
// scene of copies of the "scene" frame. Returns false when the user declined the
// question about tracks without a matching object. Errors leave the scenes unchanged.
bool ImportTrackFile(TMDL& model, const std::string& fileName, plat::UserPrompts* prompts);

} // namespace orvik
