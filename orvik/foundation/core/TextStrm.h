#pragma once
// Line-oriented text streams of the model library (not the level editors' TTextFile).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orvik/foundation/core/Format.h"
#include "orvik/foundation/core/Streams.h"

namespace orvik {

class TTextStream {
public:
    virtual ~TTextStream() = default;
    virtual int LineNumber() { return 0; }
    virtual bool Eof() = 0;
    virtual void ReadLine(std::string& line) = 0;
    virtual void Reset() = 0;
    virtual void WriteLine(const std::string& line) = 0;
    void WriteFmt(const std::string& format, std::initializer_list<TFormatArg> args)
    {
        WriteLine(Format(format, args));
    }
};

// Forwards to an inner text stream, owned or borrowed.
class TTextFilter : public TTextStream {
public:
    TTextFilter(TTextStream* inner, bool owns) : ownsStream_(owns), inner_(inner) {}
    ~TTextFilter() override { SetInner(nullptr); }
    TTextFilter(const TTextFilter&) = delete;
    TTextFilter& operator=(const TTextFilter&) = delete;
    void SetInner(TTextStream* stream);
    TTextStream* Inner() const { return inner_; }
    int LineNumber() override { return inner_ ? inner_->LineNumber() : 0; }
    bool Eof() override { return inner_ ? inner_->Eof() : true; }
    void ReadLine(std::string& line) override;
    void Reset() override
    {
        if (inner_)
            inner_->Reset();
    }
    void WriteLine(const std::string& line) override
    {
        if (inner_)
            inner_->WriteLine(line);
    }

protected:
    bool ownsStream_ = false;
    TTextStream* inner_ = nullptr;
};

class TIndentFilter : public TTextFilter {
public:
    TIndentFilter(TTextStream* inner, bool owns, int indent) : TTextFilter(inner, owns) { SetIndent(indent); }
    void SetIndent(int n) { indent_ = n < 0 ? 0 : n; }
    int Indent() const { return indent_; }
    void WriteLine(const std::string& line) override;
    void ReadLine(std::string& line) override;

private:
    int indent_ = 0;
};

// A disk text file. Mode 0 reads; 1 and 3 create (written through a temporary file that
// replaces the target when the file is closed without a pending exception); 4 appends.
// Lines are written with CR LF; CR LF, LF and CR all end a line read.
class TTextFile : public TTextStream {
public:
    TTextFile(const std::filesystem::path& fileName, std::uint8_t mode);
    ~TTextFile() override;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    int LineNumber() override { return lineNumber_; }
    bool Eof() override;
    void ReadLine(std::string& line) override;
    void Reset() override;
    void WriteLine(const std::string& line) override;
    // Finishes the file (for written files: the rename over the target); errors raise.
    void Close();

private:
    void openForReading();
    int lineNumber_ = 0;
    std::uint8_t mode_ = 0;
    std::filesystem::path fileName_;
    std::filesystem::path targetName_;  // the file a written file replaces (links followed)
    std::filesystem::path tempName_;
    std::string data_;
    std::size_t pos_ = 0;
    std::FILE* out_ = nullptr;
    int pendingExceptions_ = 0;
};

// Reads and writes lines on a byte stream; each line read is also split into words.
class TTextStreamAdapter : public TTextStream {
public:
    TTextStreamAdapter(TStream* stream, bool owns) : ownsStream_(owns), stream_(stream) {}
    ~TTextStreamAdapter() override;
    TTextStreamAdapter(const TTextStreamAdapter&) = delete;
    TTextStreamAdapter& operator=(const TTextStreamAdapter&) = delete;

    bool Eof() override { return stream_->GetPosition() == stream_->GetSize(); }
    void ReadLine(std::string& line) override;
    void Reset() override { stream_->SetPosition(0); }
    void WriteLine(const std::string& line) override;

    int WordCount() const { return int(words_.size()); }
    // Word i counted from 1; empty outside 1..WordCount.
    std::string Words(int i) const;

private:
    bool ownsStream_ = false;
    TStream* stream_ = nullptr;
    std::vector<std::string> words_;
};

} // namespace orvik
