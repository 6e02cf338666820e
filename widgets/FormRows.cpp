#include "widgets/FormRows.h"

#include "data/Dataset.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBMemo.h"
#include "widgets/ProgramSetup.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace widgets {

namespace {

constexpr int kLongest = 60;

// Codes and names are typed in capitals and digits more than the average letter: a box is as
// wide as a few wide letters and the rest average ones, so that a short code is not cut and a
// long name does not run across the window.
int boxWidth(const QWidget *box, int chars)
{
    const QFontMetrics fm(box->font());
    return fm.horizontalAdvance(QLatin1Char('W')) * std::min(chars, 8) / 2 + fm.horizontalAdvance(QLatin1Char('n')) * chars + 12;
}

int charsOf(const data::Field *f, int chars)
{
    if (chars > 0)
        return chars;
    return f ? std::clamp(f->size(), 4, kLongest) : 20;
}

} // namespace

DBEdit *FieldEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent)
{
    auto *e = new DBEdit(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    const data::Field *f = ds ? ds->findField(field) : nullptr;
    if (f && f->dataType() == data::FieldType::String)
        e->setMaxLength(f->size());
    e->setFixedWidth(boxWidth(e, charsOf(f, chars)));
    return e;
}

QWidget *FieldControl(data::Dataset *ds, const QString &field, int chars, QWidget *parent, const QString &caption)
{
    const data::Field *f = ds ? ds->findField(field) : nullptr;
    switch (f ? f->dataType() : data::FieldType::String) {
    case data::FieldType::Float:
    case data::FieldType::Currency:
    case data::FieldType::Integer: {
        auto *e = new DBEditNum(parent);
        e->SetDataSource(ds);
        e->SetDataField(field);
        const int decimals = f->dataType() == data::FieldType::Integer ? 0 : f->decimals();
        e->SetDecimalPlaces(decimals);
        e->setFixedWidth(boxWidth(e, chars > 0 ? chars : std::clamp(f->size(), 4, 16)));
        return e;
    }
    case data::FieldType::Date: {
        auto *e = new DBDateEdit(parent);
        e->SetDataSource(ds);
        e->SetDataField(field);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 30);
        return e;
    }
    case data::FieldType::Boolean: {
        auto *c = new DBCheckBox(caption, parent);
        c->SetDataSource(ds);
        c->SetDataField(field);
        return c;
    }
    case data::FieldType::Memo: {
        auto *m = new DBMemo(parent);
        m->SetDataSource(ds);
        m->SetDataField(field);
        return m;
    }
    default:
        return FieldEdit(ds, field, chars, parent);
    }
}

QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QPushButton *IconButton(const RowButton &button, QWidget *parent)
{
    auto *b = new QPushButton(ThemeIcon(button.icon, button.fallback), QString(), parent);
    b->setToolTip(button.hint);
    if (button.click)
        QObject::connect(b, &QPushButton::clicked, b, button.click);
    return b;
}

DBEdit *FormRows::Added::Edit() const
{
    return qobject_cast<DBEdit *>(control);
}

FormRows::FormRows(data::Dataset *ds, QWidget *parent, QGridLayout *grid, int column, int firstRow)
    : m_ds(ds), m_parent(parent), m_grid(grid ? grid : new QGridLayout), m_column(column), m_row(firstRow)
{
}

FormRows::Added FormRows::control(const FormRow &row)
{
    Added a;
    a.control = FieldControl(m_ds, row.field, row.chars, m_parent, row.label);
    // A check box carries its own caption.
    if (!qobject_cast<DBCheckBox *>(a.control))
        a.label = BuddyLabel(row.label, a.control, m_parent);
    if (!row.button.icon.isEmpty()) {
        a.button = IconButton(row.button, m_parent);
        if (row.button.whileFilled) {
            if (auto *edit = qobject_cast<QLineEdit *>(a.control)) {
                QPushButton *b = a.button;
                auto follow = [b, edit] { b->setEnabled(!edit->text().trimmed().isEmpty()); };
                QObject::connect(edit, &QLineEdit::textChanged, b, follow);
                follow();
            }
        }
    }
    return a;
}

FormRows::Added FormRows::Add(const FormRow &row)
{
    Added a = control(row);
    m_last = new QHBoxLayout;
    m_last->setContentsMargins(0, 0, 0, 0);
    m_last->addWidget(a.control);
    if (a.button)
        m_last->addWidget(a.button);
    m_last->addStretch();
    if (a.label)
        m_grid->addWidget(a.label, m_row, m_column);
    m_grid->addLayout(m_last, m_row, m_column + 1, 1, m_span);
    ++m_row;
    return a;
}

FormRows::Added FormRows::Beside(const FormRow &row)
{
    if (!m_last)
        return Add(row);
    Added a = control(row);
    // Before the row's closing stretch.
    int at = m_last->count() - 1;
    m_last->insertSpacing(at++, 8);
    if (a.label)
        m_last->insertWidget(at++, a.label);
    m_last->insertWidget(at++, a.control);
    if (a.button)
        m_last->insertWidget(at, a.button);
    return a;
}

void FormRows::BesideWidget(const QString &label, QWidget *control)
{
    if (!m_last) {
        AddWidget(label, control);
        return;
    }
    int at = m_last->count() - 1;
    m_last->insertSpacing(at++, 8);
    m_last->insertWidget(at++, BuddyLabel(label, control, m_parent));
    m_last->insertWidget(at, control);
}

QLabel *FormRows::AddWidget(const QString &label, QWidget *control, const QList<QWidget *> &after)
{
    m_last = new QHBoxLayout;
    m_last->setContentsMargins(0, 0, 0, 0);
    m_last->addWidget(control);
    for (QWidget *w : after)
        m_last->addWidget(w);
    m_last->addStretch();
    QLabel *l = BuddyLabel(label, control, m_parent);
    m_grid->addWidget(l, m_row, m_column);
    m_grid->addLayout(m_last, m_row, m_column + 1, 1, m_span);
    ++m_row;
    return l;
}

} // namespace widgets
