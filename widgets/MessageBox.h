#pragma once
// Modal message boxes in Spanish with the system's captions: "Confirmación",
// "Pregunta", "Error de Datos", "Error", "Información", "Aviso".
//
// Tests (and any code that must not block) install a responder; while one is
// installed no window is shown and the responder's answer is returned.

#include <QMessageBox>
#include <QString>
#include <functional>

class MessageBox {
public:
    enum class Kind { Confirmation, Question, DataError, Error, Information, Warning };

    struct Request {
        Kind kind;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    using Responder = std::function<QMessageBox::StandardButton(const Request &)>;

    static QString Caption(Kind kind);

    static void Error(const QString &text, const QString &caption = QString());
    static void DataError(const QString &text);
    static void Information(const QString &text);
    static void Warning(const QString &text);
    // Yes/No question; true for Yes.
    static bool Confirm(const QString &text, const QString &caption = QString());
    // Free choice of buttons; returns the button pressed.
    static QMessageBox::StandardButton Ask(Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                           const QString &caption = QString());

    // Installs a responder; returns the previous one.
    static Responder SetResponder(Responder r);

private:
    static QMessageBox::StandardButton show(const Request &req, QMessageBox::StandardButton defaultButton);
};

// Keeps a responder installed for a scope (tests).
class ScopedMessageResponder {
public:
    explicit ScopedMessageResponder(MessageBox::Responder r) : m_previous(MessageBox::SetResponder(std::move(r))) {}
    ~ScopedMessageResponder() { MessageBox::SetResponder(std::move(m_previous)); }

private:
    MessageBox::Responder m_previous;
};
