#pragma once
// The platform's exception classes. Exception is the base of every exception that the
// platform's event dispatch catches and shows in the standard exception dialog.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Floating-point faults.
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// The operating system has no resource left (for example no timer).
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// An operation that needs a state the object is not in (for example drawing a control
// that has no parent window).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
