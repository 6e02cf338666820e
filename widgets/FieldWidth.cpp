#include "widgets/FieldWidth.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <algorithm>

namespace widgets {

namespace {
constexpr int kShort = 24;
constexpr int kLongest = 60;
const char *const kFirstBlank = "bvFirstBlank";

// Puts the cursor of a masked box back from the blanks to just after the last character typed.
class FirstBlank : public QObject {
public:
    explicit FirstBlank(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        // An editable list hands its focus to its box without the box's own event: the list's
        // is watched too.
        if (auto *combo = qobject_cast<QComboBox *>(edit->parentWidget()))
            combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::FocusIn) {
            if (m_edit->inputMask().isEmpty() || m_edit->hasSelectedText())
                return false;
            const QString shown = m_edit->displayText();
            int end = 0;
            for (int i = 0; i < shown.size(); ++i)
                if (shown.at(i).isLetterOrNumber())
                    end = i + 1;
            if (m_edit->cursorPosition() > end)
                m_edit->setCursorPosition(end);
        }
        return false;
    }

private:
    QLineEdit *m_edit;
};
} // namespace

int CharsWidth(const QWidget *control, int chars)
{
    const QFontMetrics fm(control->font());
    // Digits and capitals are wider than the average letter: codes are made of them.
    const int perChar = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    const int frame = 2 * control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
    return perChar * (chars + 1) + frame + 8;
}

QLineEdit *SizeToChars(QLineEdit *edit, int chars)
{
    if (chars <= 0)
        return edit;
    if (chars <= kShort) {
        edit->setFixedWidth(CharsWidth(edit, chars));
    } else {
        edit->setMinimumWidth(CharsWidth(edit, kShort));
        edit->setMaximumWidth(CharsWidth(edit, std::min(chars, kLongest)));
    }
    return edit;
}

QLineEdit *DigitCodeBox(QLineEdit *edit, int digits)
{
    edit->setMaxLength(digits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    return SizeToChars(edit, digits);
}

void ClickGoesToFirstBlank(QLineEdit *edit)
{
    // Marked by a property: the watcher is a plain object, which a look for a child of its
    // type would take any child of the box for.
    if (edit->property(kFirstBlank).toBool())
        return;
    edit->setProperty(kFirstBlank, true);
    new FirstBlank(edit);
}

QHBoxLayout *FieldRow(QWidget *control, const QList<QWidget *> &after)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(control, 1);
    for (QWidget *w : after)
        row->addWidget(w);
    row->addStretch(0);
    return row;
}

} // namespace widgets
