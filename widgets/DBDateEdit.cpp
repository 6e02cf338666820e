#include "widgets/DBDateEdit.h"

#include <QRegularExpression>
#include <QTimer>

DBDateEdit::DBDateEdit(QWidget *parent)
    : QLineEdit(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [this] { write(); }))
{
    setMaxLength(10);
    connect(this, &QLineEdit::textEdited, this, [this] { m_link->UserTyped(); });
}

QDate DBDateEdit::ParseDate(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    int d = 0, m = 0, y = 0;
    QString yearText;
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{2}|\\d{4})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch match = separated.match(text);
    if (!match.hasMatch())
        match = packed.match(text);
    if (match.hasMatch()) {
        d = match.captured(1).toInt();
        m = match.captured(2).toInt();
        yearText = match.captured(3);
        y = yearText.toInt();
        if (yearText.size() == 2)
            y += y < 50 ? 2000 : 1900;
    }
    const QDate date(y, m, d);
    if (!match.hasMatch() || !date.isValid())
        throw data::DataError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return date;
}

void DBDateEdit::showField()
{
    data::Field *f = m_link->Field();
    const QDate d = f ? f->asDateTime() : QDate();
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    setReadOnly(m_link->ReadOnly());
}

void DBDateEdit::write()
{
    if (data::Field *f = m_link->Field())
        f->setAsDateTime(ParseDate(text()));
}

void DBDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (!m_link->Commit())
        QTimer::singleShot(0, this, [this] { setFocus(); });
}
