/*
 * Builds the labelled rows of a data-entry window: each row declaration is turned into controls,
 * and these are laid out in a grid. Rows for table fields go through control(), which picks a
 * data-aware control by the field's type; code and date inputs that no field holds go through
 * code() and date(). The adding calls that take widgets end in place(), which either opens a grid
 * row with its own horizontal layout or extends the last one, so the order of the calls is the
 * order on screen. The last row's layout and the next row number are the state they share. Code
 * boxes are also remembered, so that the search belonging to the focused one can be run later.
 */
#include "widgets/FormRows.h"

#include "data/Dataset.h"
#include "data/MemTable.h"
#include "widgets/LookupDialog.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBMemo.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBText.h"
#include "widgets/DateEdit.h"
#include "widgets/ProgramSetup.h"

#include <QFontMetrics>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace widgets {

namespace {

// Caps only widths taken from a field's size; a width the caller asks for is used as it is.
constexpr int kLongest = 60;

// Codes and names are typed in capitals and digits more than the average letter: a box is as
// wide as a few wide letters and the rest average ones, so that a short code is not cut and a
// long name does not run across the window.
int boxWidth(const QWidget *box, int chars)
{
    const QFontMetrics fm(box->font());
    // At most eight characters get the half-W extra. With W 14 pixels and n 8 pixels wide, 10
    // characters give 14 * 8 / 2 + 80 + 12 = 148, and 3 characters give 21 + 24 + 12 = 57.
    return fm.horizontalAdvance(QLatin1Char('W')) * std::min(chars, 8) / 2 + fm.horizontalAdvance(QLatin1Char('n')) * chars + 12;
}

// The caller's width wins. Otherwise a field of size 2 gets 4 characters, one of size 200 gets 60,
// and a field that is not found gets 20.
int charsOf(const data::Field *f, int chars)
{
    if (chars > 0)
        return chars;
    return f ? std::clamp(f->size(), 4, kLongest) : 20;
}

// F3 in a code's box runs its search, as the button beside it does.
class SearchKey : public QObject {
public:
    // The parent given is the code box, so the filter is destroyed with the box it watches. The
    // button is only pointed to, not owned.
    SearchKey(QToolButton *button, QObject *parent) : QObject(parent), m_button(button) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // F3 with Ctrl, Shift or Alt is let through, so those combinations stay free for other
        // uses.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_F3
            || (static_cast<QKeyEvent *>(e)->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)))
            return false;
        // click() does nothing on a disabled button, but the key is consumed all the same and does
        // not reach the box.
        m_button->click();
        return true;
    }

private:
    QToolButton *m_button;
};

} // namespace

DBEdit *FieldEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent)
{
    auto *e = new DBEdit(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    const data::Field *f = ds ? ds->findField(field) : nullptr;
    // The limit is set for String fields alone; for other types, or when no field is found, the
    // edit keeps its own limit.
    if (f && f->dataType() == data::FieldType::String)
        e->setMaxLength(f->size());
    // Measured with the font the box has now; a font set later does not change the width.
    e->setFixedWidth(boxWidth(e, charsOf(f, chars)));
    return e;
}

QWidget *FieldControl(data::Dataset *ds, const QString &field, int chars, QWidget *parent, const QString &caption)
{
    const data::Field *f = ds ? ds->findField(field) : nullptr;
    // A null dataset or an unknown field counts as String and ends in FieldEdit, which copes with
    // both. The typed cases below can therefore use `f` without a null check.
    switch (f ? f->dataType() : data::FieldType::String) {
    case data::FieldType::Float:
    case data::FieldType::Currency:
    case data::FieldType::Integer: {
        auto *e = new DBEditNum(parent);
        e->SetDataSource(ds);
        e->SetDataField(field);
        // Integer fields show no decimals, whatever the field reports.
        const int decimals = f->dataType() == data::FieldType::Integer ? 0 : f->decimals();
        e->SetDecimalPlaces(decimals);
        // Numbers have a tighter cap than text: a field of size 20 gets a box for 16 characters.
        e->setFixedWidth(boxWidth(e, chars > 0 ? chars : std::clamp(f->size(), 4, 16)));
        return e;
    }
    case data::FieldType::Date: {
        auto *e = new DBDateEdit(parent);
        e->SetDataSource(ds);
        e->SetDataField(field);
        // The sample text is one digit longer than a full date, and the 30 pixels leave room for
        // the box's own frame and button.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 30);
        return e;
    }
    case data::FieldType::Boolean: {
        // The only control that shows `caption`, which is why FormRows::control gives it no
        // separate label.
        auto *c = new DBCheckBox(caption, parent);
        c->SetDataSource(ds);
        c->SetDataField(field);
        return c;
    }
    // `chars` plays no part here: no fixed width is set, so the layout decides the memo's size.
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
    // Calling an empty std::function throws, so a button without an action is left unconnected.
    if (button.click)
        QObject::connect(b, &QPushButton::clicked, b, button.click);
    return b;
}

QToolButton *SearchButton(const RowButton &button, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    // An empty icon name means the usual search picture here, whereas in a FormRow it means no
    // button at all.
    b->setIcon(ThemeIcon(button.icon.isEmpty() ? QStringLiteral("edit-find") : button.icon, button.fallback));
    b->setToolTip(button.hint);
    b->setFocusPolicy(Qt::NoFocus);
    if (button.click)
        QObject::connect(b, &QToolButton::clicked, b, button.click);
    return b;
}

QVariant ChooseFromRows(QWidget *parent, const QString &caption, const QList<ListColumn> &columns,
                        const QList<QStringList> &rows, const QString &key, const QString &order)
{
    // A temporary table local to this call; only the chosen key's value leaves the function.
    data::MemTable list;
    QList<GridColumn> shown;
    for (const ListColumn &c : columns) {
        list.addField(c.field, xbase::FieldType::Character, c.size);
        GridColumn g(c.field, c.width);
        g.title = c.title;
        shown << g;
    }
    // Stays invalid unless BuscaCodigo gets to return a value.
    QVariant chosen;
    RunDataAction([&] {
        list.createTable();
        list.open();
        for (const QStringList &row : rows) {
            list.append();
            // value(i) gives an empty text when a row is shorter than the columns, and texts
            // beyond the last column are ignored.
            for (int i = 0; i < columns.size(); ++i)
                list.fieldByName(columns[i].field).setAsString(row.value(i));
            list.post();
        }
        chosen = BuscaCodigo(parent, caption, list, shown, key, order);
    });
    return chosen;
}

std::function<QString(const QString &code)> NameIn(data::Dataset *names, const QString &codeField, const QString &nameField)
{
    // The strings are copied into the function, but the dataset is held by plain pointer and must
    // outlive every use of it.
    return [names, codeField, nameField](const QString &code) {
        QString name;
        RunDataAction([&] {
            if (!names || !names->active())
                return;
            // Must come before the filter and range are dropped and the cursor is moved, so that
            // it sees the list as the window left it.
            data::CursorGuard keep(*names);
            // With a filter or range still on, a code outside it would not be found and its name
            // would show empty.
            names->setFiltered(false);
            names->cancelRange();
            if (names->locate(codeField, {code}))
                name = names->fieldByName(nameField).asString().trimmed();
        });
        return name;
    };
}

QString CodeBox::Code() const
{
    // `edit` is null for a combo box that is not editable, and the code then reads as empty.
    return edit ? edit->text().trimmed() : QString();
}

DBEdit *FormRows::Added::Edit() const
{
    // Null when the field's type, or `shownOnly`, led to another kind of control, so test it or
    // use it only on known text fields.
    return qobject_cast<DBEdit *>(control);
}

FormRows::FormRows(data::Dataset *ds, QWidget *parent, QGridLayout *grid, int column, int firstRow)
    : m_ds(ds), m_parent(parent), m_grid(grid ? grid : new QGridLayout), m_column(column), m_row(firstRow)
{
}

FormRows::Added FormRows::control(const FormRow &row)
{
    Added a;
    if (row.shownOnly) {
        auto *t = ReadOnlyText(m_ds, row.field.toLatin1().constData(), m_parent);
        const data::Field *f = m_ds ? m_ds->findField(row.field) : nullptr;
        // A minimum rather than a fixed width: the text is only shown, so the frame may grow with
        // it.
        t->setMinimumWidth(boxWidth(t, charsOf(f, row.chars)));
        if (f && f->dataType() != data::FieldType::String)
            t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        a.control = t;
    } else {
        a.control = FieldControl(m_ds, row.field, row.chars, m_parent, row.label);
    }
    // A check box carries its own caption.
    if (!qobject_cast<DBCheckBox *>(a.control))
        a.label = BuddyLabel(row.label, a.control, m_parent);
    // The icon decides: a button declared with a click but no icon name is not made.
    if (!row.button.icon.isEmpty()) {
        a.button = IconButton(row.button, m_parent);
        // Has an effect only on line edits; beside any other control the button stays enabled.
        // Text of spaces alone counts as empty.
        if (row.button.whileFilled) {
            if (auto *edit = qobject_cast<QLineEdit *>(a.control)) {
                QPushButton *b = a.button;
                auto follow = [b, edit] { b->setEnabled(!edit->text().trimmed().isEmpty()); };
                QObject::connect(edit, &QLineEdit::textChanged, b, follow);
                // textChanged reports later changes only, so the starting state is set by hand.
                follow();
            }
        }
    }
    return a;
}

FormRows::Added FormRows::Add(const FormRow &row)
{
    Added a = control(row);
    place(a.label, a.button ? QList<QWidget *>{a.control, a.button} : QList<QWidget *>{a.control}, false);
    return a;
}

FormRows::Added FormRows::Beside(const FormRow &row)
{
    Added a = control(row);
    place(a.label, a.button ? QList<QWidget *>{a.control, a.button} : QList<QWidget *>{a.control}, true);
    return a;
}

QLabel *FormRows::BesideWidget(const QString &label, QWidget *control)
{
    QLabel *l = BuddyLabel(label, control, m_parent);
    place(l, {control}, true);
    return l;
}

QLabel *FormRows::AddWidget(const QString &label, QWidget *control, const QList<QWidget *> &after)
{
    QLabel *l = BuddyLabel(label, control, m_parent);
    place(l, QList<QWidget *>{control} + after, false);
    return l;
}

void FormRows::BesideWidgets(const QList<QWidget *> &controls)
{
    place(nullptr, controls, true);
}

// These go after the row's closing stretch, which pushes them to the right edge. Add them once the
// row's Beside calls are done, since place() takes the row's last item to be that stretch.
void FormRows::AtRowEnd(const QList<QWidget *> &controls)
{
    // With no row yet, an empty one is opened to hold them.
    if (!m_last)
        place(nullptr, {}, false);
    for (QWidget *w : controls)
        m_last->addWidget(w);
}

void FormRows::AtNewRowEnd(const QList<QWidget *> &controls)
{
    place(nullptr, {}, false);
    AtRowEnd(controls);
}

void FormRows::place(QLabel *label, const QList<QWidget *> &widgets, bool beside, QWidget *stretching)
{
    // A "beside" call before any row exists opens a new row instead.
    if (!beside || !m_last) {
        m_last = new QHBoxLayout;
        m_last->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets)
            m_last->addWidget(w, w == stretching ? 1 : 0);
        // Keeps the controls at the left and marks the point before which later controls are
        // inserted.
        m_last->addStretch();
        if (label)
            m_grid->addWidget(label, m_row, m_column);
        m_grid->addLayout(m_last, m_row, m_column + 1, 1, m_span);
        ++m_row;
        return;
    }
    // Before the row's closing stretch.
    int at = m_last->count() - 1;
    // In a row of one control and its stretch, count() is 2 and `at` starts at 1: the gap goes to
    // 1, the label to 2, the control to 3, and the stretch moves on to 4.
    m_last->insertSpacing(at++, 8);
    if (label)
        m_last->insertWidget(at++, label);
    for (QWidget *w : widgets)
        m_last->insertWidget(at++, w, w == stretching ? 1 : 0);
}

CodeBox FormRows::code(const CodeRow &row)
{
    CodeBox c;
    c.box = row.box;
    // A box made by the caller keeps its own width and length limit; `chars` applies only to the
    // one made here.
    if (!c.box) {
        auto *e = new QLineEdit(m_parent);
        e->setMaxLength(row.chars);
        e->setFixedWidth(boxWidth(e, row.chars));
        c.box = e;
    }
    c.edit = qobject_cast<QLineEdit *>(c.box);
    if (auto *combo = qobject_cast<QComboBox *>(c.box))
        c.edit = combo->lineEdit();
    c.label = BuddyLabel(row.label, c.box, m_parent);
    // A hint or an action calls for the button; an icon name alone does not.
    if (!row.search.hint.isEmpty() || row.search.click) {
        c.button = SearchButton(row.search, m_parent);
        auto *key = new SearchKey(c.button, c.box);
        // For an editable combo the filter watches both the combo and its inner line edit, so F3
        // is caught whichever receives it. For a plain text box the two are the same object and
        // one install is enough.
        c.box->installEventFilter(key);
        if (c.edit && c.edit != c.box)
            c.edit->installEventFilter(key);
    }
    const int least = QFontMetrics(m_parent ? m_parent->font() : QFont()).horizontalAdvance(QLatin1Char('x')) * row.nameChars;
    // A field takes precedence over a look-up when both are given. Either way the width is fixed,
    // so a long name does not shift the rest of the row.
    if (!row.nameField.isEmpty()) {
        c.name = ReadOnlyText(m_ds, row.nameField.toLatin1().constData(), m_parent);
        c.name->setFixedWidth(least);
    } else if (row.nameOf || row.nameShown) {
        c.name = new QLabel(m_parent);
        c.name->setFixedWidth(least);
        if (c.edit && row.nameOf) {
            QLabel *name = c.name;
            QLineEdit *edit = c.edit;
            auto nameOf = row.nameOf;
            // textChanged also fires when the program sets the text, so a code filled in by a
            // search gets its name as a typed one does.
            QObject::connect(edit, &QLineEdit::textChanged, name, [name, nameOf](const QString &t) {
                const QString code = t.trimmed();
                // A blank code clears the name without a look-up.
                name->setText(code.isEmpty() ? QString() : nameOf(code));
            });
        }
    }
    if (c.name && !row.nameLabel.isEmpty())
        c.nameCaption = new QLabel(row.nameLabel, m_parent);
    // SearchFocused goes through this list. It keeps plain pointers, so the boxes must still exist
    // when it is called.
    m_codes << c;
    return c;
}

CodeBox FormRows::AddCode(const CodeRow &row)
{
    return placeCode(row, false);
}

CodeBox FormRows::BesideCode(const CodeRow &row)
{
    return placeCode(row, true);
}

CodeBox FormRows::placeCode(const CodeRow &row, bool beside)
{
    CodeBox c = code(row);
    QList<QWidget *> ws{c.box};
    if (c.button)
        ws << c.button;
    ws << row.after;
    // The caption and the name come last, after the caller's extra buttons; whichever was not made
    // is null and skipped.
    for (QWidget *w : std::initializer_list<QWidget *>{c.nameCaption, c.name})
        if (w)
            ws << w;
    place(c.label, ws, beside);
    return c;
}

DateBox FormRows::date(const QString &label, bool weekday, const QDate &date)
{
    DateBox d;
    // The edit gets a valid date in either case; an invalid `date` is the caller's request for a
    // box that can be blank, granted by AllowBlank below.
    d.edit = new DateEdit(date.isValid() ? date : QDate::currentDate(), m_parent);
    d.edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d.edit->setCalendarPopup(true);
    if (!date.isValid())
        d.edit->AllowBlank();
    d.label = BuddyLabel(label, d.edit, m_parent);
    if (weekday) {
        d.weekday = new QLabel(m_parent);
        // Room for the longest Spanish day name, so that the row does not shift as the date
        // changes.
        d.weekday->setMinimumWidth(d.weekday->fontMetrics().horizontalAdvance(QStringLiteral("miércoles ")));
        QLabel *day = d.weekday;
        DateEdit *edit = d.edit;
        auto show = [day, edit] {
            // The day's name is Spanish whatever the system's locale, and empty while the date is
            // blank.
            day->setText(edit->IsBlank() ? QString() : QLocale(QLocale::Spanish).toString(edit->date(), QStringLiteral("dddd")));
        };
        QObject::connect(edit, &QDateEdit::dateChanged, day, show);
        // Fills the label for the starting date, for which the signal connected above has not
        // fired.
        show();
    }
    return d;
}

DateBox FormRows::AddDate(const QString &label, bool weekday, const QDate &d)
{
    return placeDate(label, weekday, d, false);
}

DateBox FormRows::BesideDate(const QString &label, bool weekday, const QDate &d)
{
    return placeDate(label, weekday, d, true);
}

DateBox FormRows::placeDate(const QString &label, bool weekday, const QDate &d, bool beside)
{
    DateBox b = date(label, weekday, d);
    QList<QWidget *> ws{b.edit};
    if (b.weekday)
        ws << b.weekday;
    place(b.label, ws, beside);
    return b;
}

DateInterval FormRows::AddDateInterval(const QString &fromLabel, const QString &toLabel)
{
    DateInterval i;
    // Must come first: it opens the row that the "to" date is then placed on.
    i.from = AddDate(fromLabel, false, QDate());
    i.to = BesideDate(toLabel, false, QDate());
    return i;
}

SwitchedInterval FormRows::AddSwitchedDateInterval(const QString &check, const QString &fromLabel, const QString &toLabel,
                                                  const QDate &date)
{
    SwitchedInterval i;
    i.on = new QCheckBox(check, m_parent);
    // The check box sits directly in the grid, over the label column and the `m_span` control
    // columns, so it takes its row number here instead of through place().
    m_grid->addWidget(i.on, m_row++, m_column, 1, 1 + m_span);
    // That row has no horizontal layout of its own, and the row above must no longer count as the
    // last one.
    m_last = nullptr;
    i.dates.from = AddDate(fromLabel, false, date);
    i.dates.to = BesideDate(toLabel, false, date);
    // Both dates are made without a weekday, so these four widgets are all there is to switch.
    const QList<QWidget *> dates{i.dates.from.label, i.dates.from.edit, i.dates.to.label, i.dates.to.edit};
    QCheckBox *on = i.on;
    auto follow = [on, dates] {
        for (QWidget *w : dates)
            w->setEnabled(on->isChecked());
    };
    QObject::connect(on, &QCheckBox::toggled, on, follow);
    // The box starts unchecked and has sent no signal, so this call is what disables the dates at
    // first.
    follow();
    return i;
}

bool FormRows::SearchFocused()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return false;
    // The focus may be on a child of the box, such as a combo's line edit, hence the ancestor
    // test. Code rows without a search button are passed over.
    for (const CodeBox &c : std::as_const(m_codes))
        if (c.button && (f == c.box || c.box->isAncestorOf(f))) {
            c.button->click();
            return true;
        }
    return false;
}

} // namespace widgets
