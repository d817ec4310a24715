/*
 * Line-based text over disk files, byte streams and chained filters. TTextFilter forwards each
 * call to an inner stream it may own, and TIndentFilter adds spaces to lines both written and
 * read. TTextFile reads a whole file into memory, or writes through a temporary file that Close
 * renames over the target. TTextStreamAdapter reads lines byte by byte from a TStream and splits
 * each into words.
 */
#include "orvik/foundation/core/TextStrm.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "platform/core/files.h"

namespace orvik {

void TTextFilter::SetInner(TTextStream* stream)
{
    // Setting the current stream again must not delete it while it stays in use.
    if (stream == inner_)
        return;
    if (ownsStream_)
        delete inner_;
    inner_ = stream;
}

void TTextFilter::ReadLine(std::string& line)
{
    if (inner_)
        inner_->ReadLine(line);
    else
        line.clear();
}

void TIndentFilter::WriteLine(const std::string& line) { TTextFilter::WriteLine(std::string(std::size_t(indent_), ' ') + line); }

void TIndentFilter::ReadLine(std::string& line)
{
    TTextFilter::ReadLine(line);
    // Lines read also get the indent in front, as written lines do.
    line.insert(0, std::size_t(indent_), ' ');
}

// ---- TTextFile

TTextFile::TTextFile(const std::filesystem::path& fileName, std::uint8_t mode)
    : mode_(mode), fileName_(fileName), pendingExceptions_(std::uncaught_exceptions())
{
    // The exception count taken at construction lets the destructor tell whether it runs during
    // unwinding; modes other than 0, 1, 3 and 4 are refused.
    switch (mode) {
    case 0:
        openForReading();
        break;
    case 1:
    case 3: {
        // Through a link the file it names is replaced, beside itself; the link stays.
        plat::TempFile temp{-1, {}};
        try {
            targetName_ = plat::saveTarget(fileName);
            temp = plat::createTempBeside(targetName_);
        } catch (const plat::FileError& e) {
            throw EInOutError(e.what());
        }
        out_ = ::fdopen(temp.fd, "wb");
        if (!out_) {
            int err = errno;
            ::close(temp.fd);
            std::error_code ec;
            std::filesystem::remove(temp.path, ec);
            throw EInOutError("Cannot create file \"" + fileName.string() + "\": " + plat::systemErrorText(err));
        }
        tempName_ = temp.path;
        break;
    }
    case 4:
        // Appending writes to the file itself: no temporary file and no rename.
        out_ = std::fopen(fileName.c_str(), "ab");
        if (!out_)
            throw EInOutError("Cannot open file \"" + fileName.string() + "\": " + plat::systemErrorText(errno));
        break;
    default:
        throw EInOutError("Illegal Mode for TextFile");
    }
}

TTextFile::~TTextFile()
{
    if (!out_)
        return;
    // An exception raised after construction is unwinding, so the temporary file is dropped
    // instead of renamed.
    if (std::uncaught_exceptions() > pendingExceptions_ && !tempName_.empty()) {
        // Left by a failure: the old file stays as it was.
        std::fclose(out_);
        out_ = nullptr;
        std::error_code ec;
        std::filesystem::remove(tempName_, ec);
        return;
    }
    // Close can raise on a failed write or rename; the error is swallowed, since an exception
    // leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
}

void TTextFile::Close()
{
    if (!out_)
        return;
    bool ok = std::fflush(out_) == 0;
    // fclose runs even when the flush failed, so the handle is always released.
    ok = (std::fclose(out_) == 0) && ok;
    out_ = nullptr;
    if (!tempName_.empty()) {
        std::error_code ec;
        if (ok) {
            std::filesystem::rename(tempName_, targetName_, ec);
        }
        // A failed rename sets ec, which remove then reuses; its own result is ignored.
        if (!ok || ec) {
            std::filesystem::remove(tempName_, ec);
            throw EInOutError("Cannot write file \"" + fileName_.string() + "\"");
        }
        tempName_.clear();
    } else if (!ok) {
        throw EInOutError("Cannot write file \"" + fileName_.string() + "\"");
    }
}

void TTextFile::openForReading()
{
    try {
        data_ = plat::readTextFile(fileName_);
    } catch (const plat::FileError& e) {
        throw EInOutError(e.what());
    }
    pos_ = 0;
}

bool TTextFile::Eof()
{
    if (mode_ != 0)
        return true;
    return pos_ >= data_.size();
}

void TTextFile::ReadLine(std::string& line)
{
    if (mode_ != 0)
        throw EInOutError("File not open for input");
    line.clear();
    // CR LF counts as one break: "a\r\nb" gives "a", then "b". At end of data an empty line is
    // returned and still counted.
    while (pos_ < data_.size()) {
        char c = data_[pos_++];
        if (c == '\n')
            break;
        if (c == '\r') {
            if (pos_ < data_.size() && data_[pos_] == '\n')
                ++pos_;
            break;
        }
        line += c;
    }
    ++lineNumber_;
}

void TTextFile::Reset()
{
    // A file being written is finished, and renamed over its target, before being read back.
    if (out_)
        Close();
    mode_ = 0;
    lineNumber_ = 0;
    openForReading();
}

void TTextFile::WriteLine(const std::string& line)
{
    if (!out_)
        throw EInOutError("File not open for output");
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fwrite("\r\n", 1, 2, out_) != 2)
        throw EInOutError("Cannot write file \"" + fileName_.string() + "\"");
    ++lineNumber_;
}

// ---- TTextStreamAdapter

TTextStreamAdapter::~TTextStreamAdapter()
{
    if (ownsStream_)
        delete stream_;
}

std::string TTextStreamAdapter::Words(int i) const
{
    if (i < 1 || i > WordCount())
        return {};
    return words_[std::size_t(i - 1)];
}

void TTextStreamAdapter::ReadLine(std::string& line)
{
    line.clear();
    words_.clear();
    bool pending = true;
    auto wordChar = [&](char c) {
        if (pending) {
            words_.emplace_back();
            pending = false;
        }
        line += c;
        words_.back() += c;
    };
    auto separator = [&](char c) {
        line += c;
        pending = true;
    };
    std::uint8_t c;
    // A break ends a non-empty line with only the break byte consumed; the next call skips a
    // following LF. With "a\r\n\r\nb" the calls give "a", then "" (the second CR ends an empty
    // line), then a line starting with "b".
    while (stream_->Read(&c, 1) == 1) {
        if (c == 13 || c == 10) {
            if (!line.empty())
                return;
            std::uint8_t d;
            if (stream_->Read(&d, 1) != 1 || d == 13 || d == 10)
                return;
            if (d >= 33)
                wordChar(char(d));
            else
                separator(char(d));
            continue;
        }
        // Bytes 0 to 9 and 14 to 32 separate words while staying in the line; every other byte, 11
        // and 12 included, joins the current word.
        if (c < 10 || (c >= 14 && c <= 32))
            separator(char(c));
        else
            wordChar(char(c));
    }
}

void TTextStreamAdapter::WriteLine(const std::string& line)
{
    stream_->WriteBuffer(line.data(), std::int64_t(line.size()));
    stream_->WriteBuffer("\r\n", 2);
}

} // namespace orvik
