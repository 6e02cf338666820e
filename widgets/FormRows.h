#pragma once
// The form of a data-entry window declared as rows of data: a label, the field it shows, how
// wide its box is and, at will, a button beside it. The control is the data-aware one for the
// field's type (DBFieldLink is the one route a table field takes into a window):
//
//     FormRows form(dm.Bancos, this);
//     CodigoEdt = form.Add({"Código ", "BANC", 6, {"edit-find", QStyle::SP_FileDialogContentsView,
//                                                   "Buscar Bancos", [this] { Busca(); }}}).Edit();
//     NombreEdt = form.Add({"Nombre Banco", "NOMBANC", 50}).Edit();
//     form.Add({"C.P.", "CP", 6});
//     form.Beside({"Población ", "POBLACIO", 35});        // on the same line
//
// Labels sit in one column and the controls in the next, each row's controls at the left with
// the spare room after them.
//
// Rows of inputs no table field holds (the parameters of a listing, the works a document is
// for) are declared the same way: a date, a date interval, a code with its search and its name
// (a works, a client, a material...):
//
//     auto obra = form.AddCode({"&Obra : ", 10, {"edit-find", ..., "Búsqueda de Obras (F4)", busca}, cajaObras});
//     auto fecha = form.BesideDate("&Fecha ", true);            // with its day of the week
//     auto periodo = form.AddDateInterval("Desde ", "Hasta");
//
// F3 in a code's box runs its search (SearchFocused, for a window that takes F3 itself).

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QStyle>

#include <functional>

class DBEdit;
class DateEdit;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace data {
class Dataset;
}

namespace widgets {

// A picture button that goes with a row's control.
struct RowButton {
    QString icon;   // the theme's name; empty: no button
    QStyle::StandardPixmap fallback = QStyle::SP_FileIcon;
    QString hint;
    std::function<void()> click = {};
    // Enabled only while the row's text box holds text (a check or a link needs something to
    // work on).
    bool whileFilled = false;
};

struct FormRow {
    QString label;
    QString field;
    int chars = 0;   // width of the box in characters; 0: the field's own size, at most 60
    RowButton button = {};
    // Shown only: the field's text framed on the read-only colour, not a box to type into.
    bool shownOnly = false;
};

// A code the window reads (no field of the rows' dataset holds it), with its search and its
// name beside it.
struct CodeRow {
    QString label;
    int chars = 10;         // width and most characters of the code box
    RowButton search = {};  // the search button; F3 in the box runs it too
    // A box made by the caller (the works' list of codes); null: a text box of `chars`.
    QWidget *box = nullptr;
    // The name beside the code: a field of the rows' dataset shown framed (`nameField`), or a
    // label the code's name is looked up for as the code changes (`nameOf`); neither: no name.
    QString nameField = {};
    std::function<QString(const QString &code)> nameOf = {};
    int nameChars = 40;     // the name's width in characters
    QString nameLabel = {}; // a caption before the name
    bool nameShown = false; // without field or look-up: a label the window fills itself
    QList<QWidget *> after = {};   // further buttons after the search (a card's)
};

struct CodeBox {
    QLabel *label = nullptr;
    QWidget *box = nullptr;
    QLineEdit *edit = nullptr;     // the text the code is typed in (the box's own for a combo)
    QToolButton *button = nullptr;
    QLabel *name = nullptr;        // a DBText for a `nameField`
    QLabel *nameCaption = nullptr;
    QString Code() const;
};

struct DateBox {
    QLabel *label = nullptr;
    DateEdit *edit = nullptr;
    QLabel *weekday = nullptr;     // the day of the week, when asked for
};

struct DateInterval {
    DateBox from, to;
};

// A date interval a check box turns on (the dates of a listing or an operation that may also
// run on every date).
struct SwitchedInterval {
    QCheckBox *on = nullptr;
    DateInterval dates;
};

// The data-aware control of `field`, chosen by the field's type: a text box as wide as `chars`
// characters need (0: the field's size), a number box with the field's decimals, a date box, a
// check box captioned `caption`, or a memo.
QWidget *FieldControl(data::Dataset *ds, const QString &field, int chars, QWidget *parent, const QString &caption = {});
// A text box bound to `field`, as wide as `chars` characters need (0: the field's size, at
// most 60), taking no more characters than the field holds.
DBEdit *FieldEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent);
// A label for `buddy` (its mnemonic moves the focus there).
QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent);
// A button showing only a picture, with its hint.
QPushButton *IconButton(const RowButton &button, QWidget *parent);
// The small search button beside a box: a picture, its hint, no focus of its own (F3 in the box
// stands for it).
QToolButton *SearchButton(const RowButton &button, QWidget *parent);

// A code's name in a list of codes (`names`, by its fields `codeField` and `nameField`), whatever
// the list is ordered, filtered or ranged on, and with its cursor left where it was: the look-up
// of a code row's name (CodeRow::nameOf), as a client's beside its code. Empty when the code is
// not there.
std::function<QString(const QString &code)> NameIn(data::Dataset *names, const QString &codeField, const QString &nameField);

// A column of the rows a window holds itself (a works' budgets) when the look-up dialog lists
// them: the field, its width in the dialog, its title and the characters it keeps.
struct ListColumn {
    QString field;
    int width = 10;
    QString title;
    int size = 20;
};
// The look-up dialog over `rows` (one text per column): the `key` of the row chosen, or an
// invalid QVariant when none is.
QVariant ChooseFromRows(QWidget *parent, const QString &caption, const QList<ListColumn> &columns,
                        const QList<QStringList> &rows, const QString &key, const QString &order);

class FormRows {
public:
    // Rows in `grid` (a new one when null, laid out on nothing: take it with Grid()), from its
    // row `firstRow`, labels in `column` and controls in the next one.
    FormRows(data::Dataset *ds, QWidget *parent, QGridLayout *grid = nullptr, int column = 0, int firstRow = 0);

    struct Added {
        QLabel *label = nullptr;
        QWidget *control = nullptr;
        QPushButton *button = nullptr;
        DBEdit *Edit() const;
    };
    // A new row.
    Added Add(const FormRow &row);
    // A further labelled control on the last row.
    Added Beside(const FormRow &row);
    // A further control made by the caller on the last row; returns its label.
    QLabel *BesideWidget(const QString &label, QWidget *control);
    // A row of a control made by the caller (a look-up combo, a grid of parts...); returns its
    // label.
    QLabel *AddWidget(const QString &label, QWidget *control, const QList<QWidget *> &after = {});
    // Further controls made by the caller on the last row, without a label (pictures, buttons
    // that go with the row).
    void BesideWidgets(const QList<QWidget *> &controls);
    // Controls at the right end of the last row (a line's save and new buttons).
    void AtRowEnd(const QList<QWidget *> &controls);
    // Controls at the right end of a row of their own (options too wide for a full row).
    void AtNewRowEnd(const QList<QWidget *> &controls);

    // Rows of inputs no field holds (see the top of this file).
    CodeBox AddCode(const CodeRow &row);
    CodeBox BesideCode(const CodeRow &row);
    // A date box showing `date` (blank with a null date), with the day of the week beside it
    // when `weekday`.
    DateBox AddDate(const QString &label, bool weekday = false, const QDate &date = QDate::currentDate());
    DateBox BesideDate(const QString &label, bool weekday = false, const QDate &date = QDate::currentDate());
    // "from" and "to" dates on one row, blank.
    DateInterval AddDateInterval(const QString &fromLabel, const QString &toLabel);
    // Check box `check` on a row of its own across labels and controls, then "from" and "to"
    // dates on one row, both showing `date`; the dates and their labels answer only while the
    // box is checked (unchecked at first).
    SwitchedInterval AddSwitchedDateInterval(const QString &check, const QString &fromLabel, const QString &toLabel,
                                             const QDate &date = QDate::currentDate());
    // Runs the search of the code row whose box holds the focus; false when none does.
    bool SearchFocused();

    // The controls of the rows added next take `columns` columns of the grid.
    void SetSpan(int columns) { m_span = columns; }

    QGridLayout *Grid() const { return m_grid; }
    data::Dataset *DataSource() const { return m_ds; }
    QWidget *Parent() const { return m_parent; }
    // The row the next Add takes.
    int NextRow() const { return m_row; }

private:
    Added control(const FormRow &row);
    CodeBox code(const CodeRow &row);
    CodeBox placeCode(const CodeRow &row, bool beside);
    DateBox date(const QString &label, bool weekday, const QDate &date);
    DateBox placeDate(const QString &label, bool weekday, const QDate &date, bool beside);
    // Puts `widgets` on a new row (`label` in the labels' column) or after the last row's.
    void place(QLabel *label, const QList<QWidget *> &widgets, bool beside, QWidget *stretching = nullptr);

    data::Dataset *m_ds;
    QWidget *m_parent;
    QGridLayout *m_grid;
    int m_column;
    int m_row;
    int m_span = 1;
    QHBoxLayout *m_last = nullptr;
    QList<CodeBox> m_codes;
};

} // namespace widgets
