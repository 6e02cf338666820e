#pragma once
// Edit boxes as wide as their fields need: a 5-character code is short, a name is long, and
// neither is stretched across a wide window (the spare room stays at the right of the row).
//
//     grid->addLayout(FieldRow(SizeToChars(CpEdt, 5)), row, 1);
//     grid->addLayout(FieldRow(SizeToChars(CifEdt, 15), CheckCifBtn), row, 1);

#include <QList>

class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace widgets {

// Width of `chars` characters of the control's font, with its frame and margins.
int CharsWidth(const QWidget *control, int chars);

// Short fields (up to 24 characters) get their exact width; longer ones grow with the window
// up to 60 characters. Returns the edit.
QLineEdit *SizeToChars(QLineEdit *edit, int chars);

// A box for a numeric code of up to `digits` digits: it takes digits wherever the cursor is
// (no input mask whose blanks a click can land after), and is as wide as the code. The window
// pads what was typed with its leading zeros. Returns the edit.
QLineEdit *DigitCodeBox(QLineEdit *edit, int digits);

// A box with an input mask ("###/####") that a click puts its cursor after what was typed,
// never past the mask's blanks, where the box would take no key.
void ClickGoesToFirstBlank(QLineEdit *edit);

// A row holding the control (and the buttons that go with it) at the left, with the spare room
// after them.
QHBoxLayout *FieldRow(QWidget *control, const QList<QWidget *> &after = {});
inline QHBoxLayout *FieldRow(QWidget *control, QWidget *button)
{
    return FieldRow(control, QList<QWidget *>{button});
}

} // namespace widgets
