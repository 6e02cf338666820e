#include "widgets/FieldWidth.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace widgets {

namespace {
constexpr int kShort = 24;
constexpr int kLongest = 60;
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
