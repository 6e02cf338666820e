#pragma once
// Errors raised by the shared routines. The message is Spanish and reaches the user
// as it stands; what() holds it in UTF-8.

#include <QString>
#include <stdexcept>

namespace core {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A text that should hold a number (or a date) and does not.
class ConversionError : public Error {
public:
    using Error::Error;
};

// The program refuses what the user asked for or typed (a works code that is not in the
// register, a folder that cannot be made, no free number left). Not a fault of the program:
// the user sees its message in a plain box, and no error file is written.
class Refusal : public Error {
public:
    using Error::Error;
};

// A request the shared routines refuse before doing anything (a missing argument,
// a value outside what the routine can write).
class ArgumentError : public Error {
public:
    using Error::Error;
};

} // namespace core
