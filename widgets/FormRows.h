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

#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

class DBEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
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
    std::function<void()> click;
    // Enabled only while the row's text box holds text (a check or a link needs something to
    // work on).
    bool whileFilled = false;
};

struct FormRow {
    QString label;
    QString field;
    int chars = 0;   // width of the box in characters; 0: the field's own size, at most 60
    RowButton button = {};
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
    // A further control made by the caller on the last row.
    void BesideWidget(const QString &label, QWidget *control);
    // A row of a control made by the caller (a look-up combo, a grid of parts...); returns its
    // label.
    QLabel *AddWidget(const QString &label, QWidget *control, const QList<QWidget *> &after = {});

    // The controls of the rows added next take `columns` columns of the grid.
    void SetSpan(int columns) { m_span = columns; }

    QGridLayout *Grid() const { return m_grid; }
    data::Dataset *DataSource() const { return m_ds; }
    QWidget *Parent() const { return m_parent; }
    // The row the next Add takes.
    int NextRow() const { return m_row; }

private:
    Added control(const FormRow &row);

    data::Dataset *m_ds;
    QWidget *m_parent;
    QGridLayout *m_grid;
    int m_column;
    int m_row;
    int m_span = 1;
    QHBoxLayout *m_last = nullptr;
};

} // namespace widgets
