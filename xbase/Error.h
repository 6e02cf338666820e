#pragma once
// Errors of the storage engine. Messages are Spanish and name the file concerned,
// because they reach the user as they stand.

#include <stdexcept>
#include <string>

namespace xbase {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message) : std::runtime_error(message) {}
};

// A file that is not what it claims to be: damaged header, record past the end,
// broken index page, memo pointer outside the memo file.
class CorruptError : public Error {
public:
    using Error::Error;
};

// A write refused before it changed anything of the file (what it needed beside it could not be
// had): the table stands as it was, and its indexes need no repair.
class NothingWrittenError : public Error {
public:
    using Error::Error;
};

// Another process (or another handle in this one) holds the lock we need.
class LockError : public Error {
public:
    LockError(const std::string &table, const std::string &message)
        : Error(message), m_table(table) {}
    const std::string &table() const { return m_table; }

private:
    std::string m_table;
};

// An expression that does not parse or does not type-check; `position` is 1-based.
class ExpressionError : public Error {
public:
    ExpressionError(const std::string &message, size_t position)
        : Error(message), m_position(position) {}
    size_t position() const { return m_position; }

private:
    size_t m_position;
};

} // namespace xbase
