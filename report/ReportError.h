#pragma once
// Failures of the report engine: a template that cannot be read, an expression that
// does not parse, a name that does not resolve. The message is Spanish and reaches the
// user as it stands (the preview shows it when preparing fails).

#include <QString>
#include <stdexcept>

namespace report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace report
