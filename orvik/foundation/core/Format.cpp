/*
 * Builds a string from a printf-like format and a list of tagged arguments, consuming one argument
 * per conversion in order. Format walks the format once: it reads the optional "-", width and
 * precision, checks that the argument's variant kind suits the conversion, renders the piece, then
 * pads it to the width. Numbers are rendered through std::to_chars, so the decimal separator is
 * "." whatever the locale. A missing argument, an unknown conversion or a kind mismatch throws
 * EConvertError, and the message quotes the whole format.
 */
#include "orvik/foundation/core/Format.h"

#include <charconv>
#include <vector>

namespace orvik {

namespace {
std::string fixed(double v, int prec)
{
    char buf[512];
    // When the fixed text does not fit the 512-byte buffer, to_chars reports an error and the
    // result is the text INF.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("INF");
}
std::string general(double v, int prec)
{
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, prec);
    return std::string(buf, r.ptr);
}
std::string scientific(double v, int prec)
{
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec);
    return std::string(buf, r.ptr);
}
// Puts a comma before each group of three digits of the integer part, with the sign set aside
// first. For example, "-1234567.50" gives intPart "1234567", which becomes "1,234,567", so the
// result is "-1,234,567.50".
std::string thousands(const std::string& s)
{
    std::size_t dot = s.find('.');
    std::string intPart = s.substr(0, dot), rest = dot == std::string::npos ? "" : s.substr(dot);
    bool neg = !intPart.empty() && intPart[0] == '-';
    if (neg)
        intPart.erase(0, 1);
    std::string out;
    for (std::size_t i = 0; i < intPart.size(); ++i) {
        if (i > 0 && (intPart.size() - i) % 3 == 0)
            out += ',';
        out += intPart[i];
    }
    std::string r(neg ? "-" : "");
    r += out;
    r += rest;
    return r;
}
} // namespace

std::string Format(const std::string& format, std::initializer_list<TFormatArg> args)
{
    // The pointers refer to the initializer_list elements, which live until the call returns.
    std::vector<const TFormatArg*> list;
    for (const TFormatArg& a : args)
        list.push_back(&a);
    std::size_t next = 0;
    std::string out;
    auto bad = [&]() -> EConvertError { return EConvertError("Format '" + format + "' invalid or incompatible with argument"); };
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A lone "%" at the very end of the format throws.
        if (++i >= format.size())
            throw bad();
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        if (format[i] == '-') {
            left = true;
            ++i;
        }
        // A prec of -1 means no precision was given, while "." with no digits after it gives 0;
        // each conversion below picks its own default from this.
        int width = 0, prec = -1;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            width = width * 10 + (format[i++] - '0');
        if (i < format.size() && format[i] == '.') {
            prec = 0;
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                prec = prec * 10 + (format[i++] - '0');
        }
        // This also fails when the format ends before the conversion letter. Arguments left over
        // after the last conversion are ignored.
        if (i >= format.size() || next >= list.size())
            throw bad();
        const auto& v = list[next++]->value();
        // OR-ing 0x20 lowercases ASCII letters, so %D and %d behave alike. Any other character
        // falls through to the default case and throws.
        char conv = char(format[i] | 0x20);
        std::string piece;
        switch (conv) {
        case 'd':
        case 'u': {
            if (!std::holds_alternative<std::int64_t>(v))
                throw bad();
            std::int64_t n = std::get<std::int64_t>(v);
            // %u keeps only the low 32 bits as unsigned, so -1 prints as 4294967295.
            if (conv == 'u')
                n = std::int64_t(std::uint32_t(n));
            // The precision is the minimum number of digits, and the sign is added after the zero
            // padding. For example, %.4d with -7 gives "7", then "0007", then "-0007".
            piece = std::to_string(n < 0 ? -n : n);
            if (prec > 0 && int(piece.size()) < prec)
                piece.insert(0, std::size_t(prec) - piece.size(), '0');
            if (n < 0)
                piece.insert(piece.begin(), '-');
            break;
        }
        case 'x': {
            if (!std::holds_alternative<std::int64_t>(v))
                throw bad();
            char buf[32];
            // Hex uses the low 32 bits and is uppercased, so -1 gives "FFFFFFFF".
            auto r = std::to_chars(buf, buf + 32, std::uint64_t(std::uint32_t(std::get<std::int64_t>(v))), 16);
            piece.assign(buf, r.ptr);
            for (char& ch : piece)
                ch = char(ch >= 'a' && ch <= 'f' ? ch - 32 : ch);
            if (prec > 0 && int(piece.size()) < prec)
                piece.insert(0, std::size_t(prec) - piece.size(), '0');
            break;
        }
        case 's':
            if (!std::holds_alternative<std::string>(v))
                throw bad();
            piece = std::get<std::string>(v);
            // For strings, the precision is the maximum length kept.
            if (prec >= 0 && int(piece.size()) > prec)
                piece.resize(std::size_t(prec));
            break;
        case 'f':
        case 'e':
        case 'g':
        // %n is fixed notation with thousands commas. Integer arguments are accepted and converted
        // to double.
        case 'n': {
            double d;
            if (std::holds_alternative<double>(v))
                d = std::get<double>(v);
            else if (std::holds_alternative<std::int64_t>(v))
                d = double(std::get<std::int64_t>(v));
            else
                throw bad();
            if (conv == 'f')
                piece = fixed(d, prec < 0 ? 2 : prec);
            else if (conv == 'n')
                piece = thousands(fixed(d, prec < 0 ? 2 : prec));
            else if (conv == 'e')
                piece = scientific(d, prec < 0 ? 14 : std::max(prec - 1, 0));
            else
                piece = general(d, prec <= 0 ? 15 : prec);
            break;
        }
        default:
            throw bad();
        }
        // Pieces are padded with spaces up to the width and are never cut when longer. "-" pads on
        // the right.
        if (int(piece.size()) < width)
            piece = left ? piece + std::string(std::size_t(width) - piece.size(), ' ')
                         : std::string(std::size_t(width) - piece.size(), ' ') + piece;
        out += piece;
    }
    return out;
}

} // namespace orvik
