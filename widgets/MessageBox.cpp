/*
 * Passes messages and questions to data::prompt(), and builds the dialog that can show one on
 * screen. The static calls keep no state: the prompt in place decides how each is shown and
 * answered. The dialog is complete once constructed: the buttons come before the sizing, because
 * their height limits the room left for the text. A click goes through elige(), and Esc through
 * reject(); both record the answer before the dialog closes, so answer() is read afterwards.
 */
#include "widgets/MessageBox.h"
#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

void MessageBox::Error(const QString &text, const QString &caption)
{
    data::prompt().error(text, caption);
}

// Takes the same path as Error(), with the caption fixed to the one for data errors.
void MessageBox::DataError(const QString &text)
{
    data::prompt().error(text, data::caption::ErrorDatos);
}

void MessageBox::Information(const QString &text)
{
    data::prompt().inform(text);
}

void MessageBox::Warning(const QString &text)
{
    data::prompt().warn(text);
}

bool MessageBox::Confirm(const QString &text, const QString &caption)
{
    return data::prompt().confirm(text, caption);
}

data::Answer MessageBox::Ask(const QString &text, data::Buttons buttons, const QString &caption)
{
    return data::prompt().ask(text, buttons, caption);
}

namespace {

// The return after the switch covers a value outside the four kinds, which gets the information
// picture.
QStyle::StandardPixmap iconFor(data::MessageKind kind)
{
    switch (kind) {
    case data::MessageKind::Question:
        return QStyle::SP_MessageBoxQuestion;
    case data::MessageKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case data::MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case data::MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

MessageDialog::MessageDialog(data::MessageKind kind, const QString &caption, const QString &text, data::Buttons buttons,
                             QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("MessageDialog"));

    auto *icono = new QLabel(this);
    // The icon's side is used again below: it is taken off the width available and is the least
    // height of the text area.
    const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icono->setPixmap(style()->standardIcon(iconFor(kind), nullptr, this).pixmap(lado, lado));
    icono->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    Texto = new QLabel(this);
    Texto->setObjectName(QStringLiteral("Texto"));
    Texto->setTextFormat(Qt::PlainText);
    // The pairs go first: replacing lone carriage returns before them would turn one line break
    // into two. "a\r\nb\rc" becomes "a\nb\nc". The copy is needed because replace() changes the
    // string it is called on.
    Texto->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    Texto->setWordWrap(true);
    Texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Texto->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    Desplaza = new QScrollArea(this);
    Desplaza->setObjectName(QStringLiteral("Desplaza"));
    Desplaza->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the scroll area, so its text wraps there and no horizontal
    // bar is needed.
    Desplaza->setWidgetResizable(true);
    Desplaza->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Desplaza->setWidget(Texto);

    Botones = new QDialogButtonBox(this);
    const struct {
        QDialogButtonBox::StandardButton b;
        const char *texto;
        data::Answer answer;
    } todos[] = {{QDialogButtonBox::Yes, "&Sí", data::Answer::Yes},
                 {QDialogButtonBox::No, "&No", data::Answer::No},
                 {QDialogButtonBox::Ok, "&Aceptar", data::Answer::Ok},
                 {QDialogButtonBox::Cancel, "&Cancelar", data::Answer::Cancel}};
    QList<data::Answer> ofrecidos;
    switch (buttons) {
    case data::Buttons::Ok:
        ofrecidos = {data::Answer::Ok};
        break;
    case data::Buttons::OkCancel:
        ofrecidos = {data::Answer::Ok, data::Answer::Cancel};
        break;
    case data::Buttons::YesNo:
        ofrecidos = {data::Answer::Yes, data::Answer::No};
        break;
    case data::Buttons::YesNoCancel:
        ofrecidos = {data::Answer::Yes, data::Answer::No, data::Answer::Cancel};
        break;
    }
    QPushButton *primero = nullptr;
    for (const auto &t : todos) {
        if (!ofrecidos.contains(t.answer))
            continue;
        // Added as a standard button and only then renamed: it keeps its standard identity, by
        // which agree() finds it whatever its text.
        QPushButton *b = Botones->addButton(t.b);
        b->setText(QString::fromUtf8(t.texto));
        // Copied for the lambda, which outlives the local table that `t` refers to.
        const data::Answer a = t.answer;
        connect(b, &QPushButton::clicked, this, [this, a] { elige(a); });
        if (!primero)
            primero = b;
    }
    // Esc answers the most harmless choice the box offers.
    m_escape = ofrecidos.contains(data::Answer::Cancel) ? data::Answer::Cancel
               : ofrecidos.contains(data::Answer::No)   ? data::Answer::No
                                                        : data::Answer::Ok;
    // Until a button is pressed, answer() gives the same result as Esc.
    m_answer = m_escape;
    if (primero) {
        primero->setDefault(true);
        primero->setFocus();
    }

    auto *cuerpo = new QHBoxLayout;
    cuerpo->addWidget(icono, 0, Qt::AlignTop);
    cuerpo->addWidget(Desplaza, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cuerpo, 1);
    layout->addWidget(Botones);

    // As wide as the text needs, up to a comfortable reading width; as high as the wrapped
    // text, up to the room there is, the rest scrolling.
    const QSize room = ScreenRoom(parent);
    const int maxAncho = std::min(room.width() - lado - 60, 640);
    // Measured without wrapping, so this is the width of the longest line as written.
    const int natural = Texto->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, Texto->text()).width();
    // With 1024 pixels of room and a 32 pixel icon the limit is 640: a text 300 wide gets 308, one
    // 100 wide gets 260, one 2000 wide gets 640 and wraps. The inner max keeps the upper bound
    // from falling below 260 in a narrow room, since std::clamp needs its bounds in order.
    const int ancho = std::clamp(natural + 8, 260, std::max(260, maxAncho));
    const int botonesAlto = Botones->sizeHint().height() + layout->spacing() + layout->contentsMargins().top() +
                            layout->contentsMargins().bottom();
    const int maxAlto = std::max(80, room.height() - botonesAlto);
    const int alto = std::min(Texto->heightForWidth(ancho), maxAlto);
    // When the text is cut to the available height, the vertical bar's width is added so that it
    // doesn't take space from the wrapped lines.
    Desplaza->setMinimumSize(ancho + (alto < Texto->heightForWidth(ancho) ? Desplaza->verticalScrollBar()->sizeHint().width() : 0),
                             std::max(alto, lado));
    setMaximumSize(room);
    adjustSize();
}

void MessageDialog::elige(data::Answer a)
{
    m_answer = a;
    // Only a No or Cancel that is also the Esc answer closes as Rejected. In YesNoCancel, No
    // closes as Accepted, just like Yes, so callers must tell them apart by answer() and not by
    // the dialog's result.
    done(a == m_escape && a != data::Answer::Ok && a != data::Answer::Yes ? QDialog::Rejected : QDialog::Accepted);
}

// Replaces any earlier answer with the Esc one before closing.
void MessageDialog::reject()
{
    m_answer = m_escape;
    QDialog::reject();
}

// Clicks the real button, so the answer is recorded by elige() as for a user. No set offers both
// Yes and Ok, so the first match is the only one; without a match it ends as Esc does.
void MessageDialog::agree()
{
    for (QAbstractButton *b : Botones->buttons()) {
        const QDialogButtonBox::StandardButton s = Botones->standardButton(b);
        if (s == QDialogButtonBox::Yes || s == QDialogButtonBox::Ok) {
            b->click();
            return;
        }
    }
    reject();
}
