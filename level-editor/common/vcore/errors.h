#pragma once
// The level editor's plain errors: each carries the text shown to the user.
#include <stdexcept>
#include <string>

namespace vantor {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a number ("'%s' is not a valid floating point value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list ("List index out of bounds (%d)").
class EListError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vantor
