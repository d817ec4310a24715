/*
 * Turns the text typed into a field into a checked number. Each TFieldKind maps to a fixed rule:
 * its range, whether the value must be whole, what non-number text gives, and the wording used for
 * a refusal. FieldValue applies one rule to one text. FieldVector and FieldVectorText apply it to
 * three texts, naming each axis. OriginValue reads an entity origin without throwing and reports a
 * fault string instead. OutsideWorld checks an already built point against the world bounds.
 */
#include "level-editor/common/vcore/fieldvalues.h"

#include "level-editor/common/vcore/numbers.h"

#include <cmath>
#include <limits>

namespace vantor {

namespace {

// With `zero` set, a value of exactly 0 skips the range check, so a rule whose range excludes 0
// can still take it.
struct TFieldRule {
    double low;  // the smallest value, or the smallest size either way with `mirrored`
    double high; // the largest value (size)
    bool whole;
    std::optional<double> notANumber; // what a text that is no number gives; none: refused
    bool zero;                        // 0 is taken as well (a setter makes it 1)
    const char* wording;
};

// The rules are function-local statics, so each is built once and the returned reference stays
// valid for the program's life.
const TFieldRule& ruleOf(TFieldKind kind)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double i32lo = double(std::numeric_limits<std::int32_t>::min());
    constexpr double i32hi = double(std::numeric_limits<std::int32_t>::max());
    // Coordinate takes any real number within the world, and text that is not a number gives 0.
    static const TFieldRule coordinate{-kWorldExtent, kWorldExtent, false, 0.0, true,
                                       "a number from -4096 to 4096"};
    // A brush is never thinner than 2 units: a smaller size is refused, not quietly made 2.
    static const TFieldRule size{2, 2 * kWorldExtent, false, std::nullopt, false, "a size from 2 to 8192"};
    static const TFieldRule storedSize{0.001, 2 * kWorldExtent, false, std::nullopt, false, "a size from 0.001 to 8192"};
    static const TFieldRule groupSize{0.001, 128, false, std::nullopt, false, "a size factor from 0.001 to 128"};
    static const TFieldRule angle{-inf, inf, false, 0.0, true, "a number of degrees"};
    static const TFieldRule shear{-64, 64, false, 0.0, true, "a number from -64 to 64"};
    static const TFieldRule scale{0.001, 1000, false, 1.0, true,
                                  "a scale from 0.001 to 1000 (or -0.001 to -1000, or 0)"};
    // For the whole kinds, the 32-bit bounds match what StrToInt can return, so only the
    // non-number and too-large cases reach the catch in FieldValue.
    static const TFieldRule wholeAngle{i32lo, i32hi, true, 0.0, true, "a whole number of degrees from -2147483648 to 2147483647"};
    static const TFieldRule wholeOffset{-2 * kWorldExtent, 2 * kWorldExtent, true, 0.0, true,
                                        "a whole number from -8192 to 8192"};
    static const TFieldRule shift{i32lo, i32hi, true, 0.0, true,
                                  "a whole number from -2147483648 to 2147483647"};
    static const TFieldRule groupScale{0.064, 128 * 64, false, std::nullopt, false,
                                       "a scale from 0.064 to 8192 (64ths of the size)"};
    static const TFieldRule corner{-2 * kWorldExtent, 2 * kWorldExtent, false, 0.0, true,
                                   "a number from -8192 to 8192"};
    static const TFieldRule count{0, i32hi, true, std::nullopt, true, "a whole number from 0 to 2147483647"};
    switch (kind) {
    case TFieldKind::Coordinate: return coordinate;
    case TFieldKind::Size: return size;
    case TFieldKind::GroupSize: return groupSize;
    case TFieldKind::Angle: return angle;
    case TFieldKind::Shear: return shear;
    case TFieldKind::Scale: return scale;
    case TFieldKind::WholeAngle: return wholeAngle;
    case TFieldKind::WholeOffset: return wholeOffset;
    case TFieldKind::TextureShift: return shift;
    case TFieldKind::StoredSize: return storedSize;
    case TFieldKind::GroupScale: return groupScale;
    case TFieldKind::Corner: return corner;
    case TFieldKind::Count: return count;
    }
    // Reached only by a value outside the enum's listed kinds, which then falls back to the
    // coordinate rule.
    return coordinate;
}

// Without the blanks and control characters around it, as a field shows them.
std::string_view trimmed(std::string_view text)
{
    // Every byte up to and including the space counts as blank, tabs and line breaks among them.
    std::size_t i = 0, n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    while (n > i && static_cast<unsigned char>(text[n - 1]) <= ' ')
        --n;
    return text.substr(i, n - i);
}

// Written as a number (sign, digits with an optional ".", optional exponent), whether or not a
// double holds it: "1e400" is a number too large, "abc" and "inf" are no numbers.
bool writtenAsNumber(std::string_view text)
{
    text = trimmed(text);
    std::size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    // At least one digit is needed either before or after the point: "1." and ".5" pass, while "."
    // and "+" fail.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponent;
        // An "e" must be followed by at least one digit, so "1e" and "1e+" are not numbers.
        if (exponent == 0)
            return false;
    }
    // Any leftover character, such as in "12abc", makes the whole text a non-number.
    return i == n;
}

// Sign and decimal digits: a whole number, whether or not 32 bits hold it.
bool writtenAsWhole(std::string_view text)
{
    text = trimmed(text);
    std::size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // A lone sign or an empty text is not a whole number.
    if (i == n)
        return false;
    for (; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

double FieldValue(std::string_view text, TFieldKind kind, const std::string& field)
{
    const TFieldRule& rule = ruleOf(kind);
    // The lambda never returns normally, because it always throws. Each call to it therefore ends
    // FieldValue with an EFieldError naming the field, the allowed range and the text as typed.
    auto refuse = [&]() -> double {
        throw EFieldError(field + " must be " + rule.wording + ", not \"" + std::string(text) + "\".");
    };
    double v = 0;
    if (rule.whole) {
        // As the files read them: decimal or hexadecimal ("$10", "0x10"); anything else is no
        // whole number, unless it is one too large for 32 bits.
        try {
            v = StrToInt(text);
        } catch (const EConvertError&) {
            // Shape decides the outcome. "99999999999" is written as a whole number that 32 bits
            // cannot hold, so it is refused. "abc" gives the rule's no-number value, or is refused
            // if the rule has none, as with Count.
            if (writtenAsWhole(text) || !rule.notANumber)
                refuse();
            return *rule.notANumber;
        }
    } else if (!writtenAsNumber(text)) {
        // For example, "abc" in a Coordinate field gives 0 and in a Scale field gives 1. The same
        // text in a Size field is refused.
        if (!rule.notANumber)
            refuse();
        return *rule.notANumber;
    } else {
        try {
            v = StrToDouble(text);
        } catch (const EConvertError&) {
            refuse(); // beyond what a double holds
        }
    }
    // Catches any infinite or NaN result before the range test.
    if (!std::isfinite(v))
        refuse();
    // Returning the literal 0.0 turns "-0" into plain 0 for the kinds that take zero.
    if (v == 0 && rule.zero)
        return 0.0; // no "-0"
    // Only Scale is mirrored, so its range applies to the magnitude. For example, "-2.5" has
    // magnitude 2.5, passes and is returned as -2.5, while "-2000" is refused.
    const bool mirrored = kind == TFieldKind::Scale;
    const double magnitude = mirrored ? std::fabs(v) : v;
    // The negated form also refuses NaN. The Angle rule's infinite bounds leave finiteness as its
    // only limit.
    if (!(magnitude >= rule.low && magnitude <= rule.high))
        refuse();
    return v;
}

TVec3 FieldVector(std::string_view x, std::string_view y, std::string_view z, TFieldKind kind,
                  const std::string& caption)
{
    // Each axis is checked in order x, y, z, so the first refused axis raises the error and the
    // later ones are not read.
    return TVec3{FieldValue(x, kind, caption + " x"), FieldValue(y, kind, caption + " y"),
                 FieldValue(z, kind, caption + " z")};
}

TVec3 FieldVectorText(std::string_view text, TFieldKind kind, const std::string& caption)
{
    // Splits on runs of bytes up to space. Words after the third are ignored. A missing word stays
    // empty and is then treated like text that is not a number, so "1 2" read as Coordinate gives
    // z = 0.
    std::string_view words[3];
    std::size_t at = 0;
    for (std::string_view& word : words) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ')
            ++at;
        const std::size_t start = at;
        while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ')
            ++at;
        word = text.substr(start, at - start);
    }
    return FieldVector(words[0], words[1], words[2], kind, caption);
}

std::string OutsideWorld(const TVec3& p)
{
    const char* names[3] = {"x", "y", "z"};
    const double values[3] = {p.x, p.y, p.z};
    // Only the first axis out of range is named. The 0.01 tolerance lets values rounded just past
    // ±4096 pass, and the negated test also names a NaN axis.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(values[i]) <= kWorldExtent + 0.01))
            return std::string(names[i]) + " = " + FloatToStr(values[i]);
    return {};
}

TVec3 OriginValue(std::string_view text, std::string& fault)
{
    fault.clear();
    double axes[3] = {0, 0, 0};
    std::size_t at = 0;
    int taken = 0;
    bool whole = true;
    // The fourth pass only checks whether a word follows the third.
    for (int k = 0; k < 4; ++k) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ')
            ++at;
        const std::size_t start = at;
        while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ')
            ++at;
        const std::string_view word = text.substr(start, at - start);
        if (k == 3) {
            // For example, "1 2 3 4" keeps 1, 2 and 3 but still sets the fault.
            whole = whole && word.empty(); // a fourth word: not an origin either
            break;
        }
        try {
            // The pre-check is needed because FieldValue would quietly turn a non-number into 0
            // for Coordinate. Throwing here sends that case to the same catch as an out-of-range
            // value.
            if (word.empty() || !writtenAsNumber(word))
                throw EFieldError("");
            axes[k] = FieldValue(word, TFieldKind::Coordinate, "origin");
            ++taken;
        } catch (const EFieldError&) {
            // A refused axis keeps the 0 it started with. For example, "10 abc 5000" gives (10, 0,
            // 0) and sets the fault.
            whole = false;
        }
    }
    if (!whole || taken < 3)
        fault = "the origin \"" + std::string(text) + "\" is not three numbers from -4096 to 4096 (what is not reads 0)";
    return TVec3{axes[0], axes[1], axes[2]};
}

} // namespace vantor
