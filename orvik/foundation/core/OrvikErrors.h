#pragma once
// The model library's exception classes. Every error the library raises derives
// from orvik::Exception, so callers can catch the library's failures in one place.
#include <stdexcept>
#include <string>

namespace orvik {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stream failures (the class library's stream errors).
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// The run-time library's input/output error (text files).
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A text that is not a number, or a number out of range.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

} // namespace orvik
