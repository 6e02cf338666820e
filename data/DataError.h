#pragma once
// Errors of the dataset layer. The message is Spanish and reaches the user as it stands
// (windows show it in a box captioned "Error de Datos").

#include <QString>
#include <exception>
#include <stdexcept>

namespace data {

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Another user holds the record: "<dataset>: Error 5035 - Registro bloqueado por otro usuario".
class LockConflictError : public DataError {
public:
    explicit LockConflictError(const QString &datasetName)
        : DataError(datasetName + QStringLiteral(": Error 5035 - Registro bloqueado por otro usuario")) {}
    static constexpr int code = 5035;
};

// The user asked a long operation to stop ("Operación Cancelada por el usuario").
class OperationCancelled : public DataError {
public:
    OperationCancelled() : DataError(QStringLiteral("Operación Cancelada por el usuario")) {}
};

// The silent exception: a rule that refuses an operation (usually after telling the user why)
// throws it from a Before-event; the operation leaves the dataset as it was and the window that
// started it shows nothing more. Its text is for the rare place that shows any error's text.
class AbortError : public std::exception {
public:
    const char *what() const noexcept override { return "Operación anulada"; }
};

[[noreturn]] inline void Abort() { throw AbortError(); }

} // namespace data
