#pragma once
// The mip texture item: a named main picture and three sub-sampled levels sharing one palette.
#include <array>
#include <memory>
#include <string>

#include "texture-editor/core/FlatGraphicUnit.h"

namespace dappen {

class EMipMapException : public EDappenError {
public:
    using EDappenError::EDappenError;
};

inline constexpr int MipLevels = 4;

class TMipMapGraphic : public TSubFlatGraphic {
public:
    std::array<bool, MipLevels> LevelVisible{true, true, true, true};
    std::array<char, 16> Name{};
    bool ClipboardMode = false;
    int Gap = 1;

    TMipMapGraphic() = default;
    ~TMipMapGraphic() override;

    void Assign(const TGraphic& source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    // The size of the drawn composite of the visible levels.
    int GetHeight() const override;
    int GetWidth() const override;
    void SetHeight(int value) override;
    void SetWidth(int value) override;
    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    TClipboardData SaveToClipboardFormat() override;
    void LoadFromClipboardFormat(const TClipboardData& data) override;
    void SetPalette(TMy256Palette* palette) override;
    TMy256Palette* GetPalette() override;
    std::string ClipboardFormat() const override { return cfMipMapGraphic; }
    std::string ClassName() const override { return "TMipMapGraphic"; }

    TFlatGraphic* GetLevel(int index);
    void SetLevelVisible(int index, bool shown);
    bool GetLevelVisible(int index) const;
    void ShowMainOnly();
    TBitmap& GetLevelBitmap(int index);
    void SetBitMaps(int index, const TBitmap& bitmap);
    // The item takes the picture as level `index`.
    void SetFlat(int index, std::unique_ptr<TFlatGraphic> flat);
    void SetName(const std::string& text);
    // The name up to its first byte 0.
    std::string GetName() const;
    bool IsLandscape() const { return Width >= Height; }

    // RESIZE: each sub-level a stretched copy of the main picture (hard edges).
    void ResizeSubMips();
    // RESAMPLE: each sub-level pixel the average of the 2 x 2 pixels above it.
    void ResampleSubMips();

private:
    static void CheckIndex(int index);
    int LevelWidth(int i) const;
    int LevelHeight(int i) const;
    void FreeLevels();
    std::array<std::unique_ptr<TFlatGraphic>, MipLevels> Levels;
};

} // namespace dappen
