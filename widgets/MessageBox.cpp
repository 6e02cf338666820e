#include "widgets/MessageBox.h"

#include <QApplication>
#include <QPushButton>

namespace {
MessageBox::Responder &responder()
{
    static MessageBox::Responder r;
    return r;
}

QMessageBox::Icon iconFor(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Kind::Confirmation:
    case MessageBox::Kind::Question:
        return QMessageBox::Question;
    case MessageBox::Kind::DataError:
    case MessageBox::Kind::Error:
        return QMessageBox::Critical;
    case MessageBox::Kind::Information:
        return QMessageBox::Information;
    case MessageBox::Kind::Warning:
        return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QString MessageBox::Caption(Kind kind)
{
    switch (kind) {
    case Kind::Confirmation:
        return QStringLiteral("Confirmación");
    case Kind::Question:
        return QStringLiteral("Pregunta");
    case Kind::DataError:
        return QStringLiteral("Error de Datos");
    case Kind::Error:
        return QStringLiteral("Error");
    case Kind::Information:
        return QStringLiteral("Información");
    case Kind::Warning:
        return QStringLiteral("Aviso");
    }
    return QString();
}

MessageBox::Responder MessageBox::SetResponder(Responder r)
{
    Responder previous = std::move(responder());
    responder() = std::move(r);
    return previous;
}

QMessageBox::StandardButton MessageBox::show(const Request &req, QMessageBox::StandardButton defaultButton)
{
    if (responder())
        return responder()(req);
    QMessageBox box(iconFor(req.kind), req.caption, req.text, req.buttons, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Spanish button texts whatever the desktop's language.
    const struct {
        QMessageBox::StandardButton b;
        const char *text;
    } texts[] = {{QMessageBox::Yes, "&Sí"},        {QMessageBox::No, "&No"},
                 {QMessageBox::Ok, "&Aceptar"},    {QMessageBox::Cancel, "&Cancelar"},
                 {QMessageBox::Abort, "&Abortar"}, {QMessageBox::Retry, "&Reintentar"},
                 {QMessageBox::Ignore, "&Ignorar"}, {QMessageBox::YesToAll, "Sí a &todo"},
                 {QMessageBox::NoToAll, "No a t&odo"}};
    for (const auto &t : texts)
        if (QAbstractButton *btn = box.button(t.b))
            btn->setText(QString::fromUtf8(t.text));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton MessageBox::Ask(Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, const QString &caption)
{
    return show({kind, caption.isEmpty() ? Caption(kind) : caption, text, buttons}, defaultButton);
}

void MessageBox::Error(const QString &text, const QString &caption)
{
    Ask(Kind::Error, text, QMessageBox::Ok, QMessageBox::Ok, caption);
}

void MessageBox::DataError(const QString &text)
{
    Ask(Kind::DataError, text, QMessageBox::Ok);
}

void MessageBox::Information(const QString &text)
{
    Ask(Kind::Information, text, QMessageBox::Ok);
}

void MessageBox::Warning(const QString &text)
{
    Ask(Kind::Warning, text, QMessageBox::Ok);
}

bool MessageBox::Confirm(const QString &text, const QString &caption)
{
    return Ask(Kind::Confirmation, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, caption)
        == QMessageBox::Yes;
}
