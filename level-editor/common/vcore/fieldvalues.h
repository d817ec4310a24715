#pragma once
// Numbers typed into the level editors' fields, checked the same way in both editions: each kind
// of field takes the values the games' compilers accept, and says what a text that is no number
// at all stands for. A number that is not of the field's type or lies outside its range is
// refused with a message naming the field; the caller shows it and puts the shown value back.
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/vector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

// The games' world: every coordinate lies within -4096..4096.
constexpr double kWorldExtent = 4096;

enum class TFieldKind {
    Coordinate,   // a position: -4096..4096; no number gives 0
    Size,         // a brush's size: 2..8192; no number is refused
    GroupSize,    // a group's size factor (1 = unchanged): 0.001..128 either way; no number is refused
    Angle,        // degrees, any finite number; no number gives 0
    Shear,        // -64..64; no number gives 0
    Scale,        // a texture or paste scale: 0 (taken as 1) or 0.001..1000 either way; no number gives 1
    WholeAngle,   // whole degrees in 32 bits; no number gives 0
    WholeOffset,  // a whole move: -8192..8192; no number gives 0
    TextureShift, // a texture offset or a surface value: a whole 32-bit number; no number gives 0
    // Kinds only files hold:
    StoredSize,   // a brush's size as a level or template holds it: 0.001..8192 (an imported
                  // brush may be thinner than a typed one); no number is refused
    GroupScale,   // a group's scale in 64ths of its size (64 = unchanged): 0.064..8192; no number is refused
    Corner,       // a corner of a shape in its own unit box: -8192..8192; no number gives 0
    Count,        // a number of objects: a whole number from 0; no number is refused
};

// The most faces a brush of map source may have: the compilers take no more.
constexpr int kMaxBrushFaces = 128;

// A typed value refused; the text names the field.
class EFieldError : public Exception {
public:
    using Exception::Exception;
};

// The value of `text` typed into the field called `field` ("size x"); raises EFieldError.
double FieldValue(std::string_view text, TFieldKind kind, const std::string& field);
// Three fields of one box: `caption` " x", " y", " z" name them.
TVec3 FieldVector(std::string_view x, std::string_view y, std::string_view z, TFieldKind kind,
                  const std::string& caption);

// The three numbers of one value read from a file ("1 2.5 -3"), each checked as a typed one of
// the kind is; `caption` " x", " y", " z" name them. A missing number counts as one with no number.
TVec3 FieldVectorText(std::string_view text, TFieldKind kind, const std::string& caption);

// A point in the games' world (-4096..4096 on each axis); the text names the axis and the value
// that is not, "" when all are.
std::string OutsideWorld(const TVec3& p);

// An entity's "origin" as map source gives it: three numbers within the world. An axis that is
// no such number reads 0, and `fault` then says so, naming the text (empty when all were taken).
TVec3 OriginValue(std::string_view text, std::string& fault);

} // namespace vantor
