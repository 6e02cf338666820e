// The window kit: form rows pick the data-aware control of each field's type and size it to the
// field; a maintenance window searches a code, deletes after its question and answers the keys
// every maintenance window shares; a document window's lines may be typed in its grid.
#include "widgets/GridFixture.h"

#include "data/DataError.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FormRows.h"
#include "widgets/MaintenanceWindow.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

using data::DatasetState;
using widgets::FormRows;

using WindowKit = GridFixture;

TEST_F(WindowKit, EachFieldGetsTheControlOfItsTypeAsWideAsItsText)
{
    data::MemTable more(QStringLiteral("Mas"));
    more.addField("FECHA", xbase::FieldType::Date);
    more.addField("NOTAS", xbase::FieldType::Memo);
    more.createTable();
    more.open();
    // Declared after the table, so it is destroyed first, and the controls it parents go before
    // the rows they show.
    QWidget w;
    struct Case {
        data::Dataset *ds;
        const char *field;
        const char *type;
    } cases[] = {{&t, "COD", "DBEdit"},          {&t, "DESCR", "DBEdit"},   {&t, "CANT", "DBEditNum"},
                 {&t, "OK", "DBCheckBox"},       {&more, "FECHA", "DBDateEdit"}, {&more, "NOTAS", "DBMemo"}};
    for (const Case &c : cases) {
        // The 0 leaves the width to the field; the caption matters to the check box, as the end of
        // this test shows.
        QWidget *control = widgets::FieldControl(c.ds, QLatin1String(c.field), 0, &w, QStringLiteral("Rótulo"));
        EXPECT_STREQ(control->metaObject()->className(), c.type) << c.field;
    }
    // A text box takes no more than its field holds and grows with it; a given width wins.
    DBEdit *cod = widgets::FieldEdit(&t, QStringLiteral("COD"), 0, &w);
    DBEdit *descr = widgets::FieldEdit(&t, QStringLiteral("DESCR"), 0, &w);
    EXPECT_EQ(cod->maxLength(), 6);
    EXPECT_EQ(descr->maxLength(), 30);
    EXPECT_LT(cod->width(), descr->width());
    // A width of 10 against the 30 characters DESCR holds, so the control must come out narrower
    // than the one sized by its field.
    EXPECT_LT(widgets::FieldEdit(&t, QStringLiteral("DESCR"), 10, &w)->width(), descr->width());
    // A check box carries its row's caption; the box shows the row.
    auto *ok = qobject_cast<DBCheckBox *>(widgets::FieldControl(&t, QStringLiteral("OK"), 0, &w, QStringLiteral("Conforme")));
    EXPECT_EQ(ok->text(), "Conforme");
    EXPECT_TRUE(ok->isChecked());
}

TEST_F(WindowKit, RowsPutLabelsInOneColumnControlsBesideAndButtonsFollowTheirBox)
{
    QWidget w;
    FormRows form(&t, &w);
    int clicks = 0;
    const FormRows::Added cod = form.Add({QStringLiteral("Código "), QStringLiteral("COD"), 0,
                                          {QStringLiteral("edit-find"), QStyle::SP_FileIcon, QStringLiteral("Buscar"), [&] { ++clicks; }, true}});
    const FormRows::Added descr = form.Beside({QStringLiteral("Descripción"), QStringLiteral("DESCR")});
    form.Add({QStringLiteral("Cantidad"), QStringLiteral("CANT")});
    const FormRows::Added ok = form.Add({QStringLiteral("Conforme"), QStringLiteral("OK")});
    // The three Add calls take rows 0, 1 and 2. Beside puts the description on the code's row, so
    // it takes none.
    EXPECT_EQ(form.NextRow(), 3);
    EXPECT_EQ(cod.label->text(), "Código ");
    EXPECT_EQ(cod.label->buddy(), cod.control);
    EXPECT_EQ(cod.Edit()->text(), "A01");
    EXPECT_EQ(form.Grid()->itemAtPosition(0, 0)->widget(), cod.label);
    EXPECT_EQ(descr.Edit()->text(), "Hormigón");
    // A check box shows the caption itself, so its row has no label and code using label must
    // expect null.
    EXPECT_EQ(ok.label, nullptr);
    // The button works while its box holds text.
    EXPECT_TRUE(cod.button->isEnabled());
    cod.button->click();
    EXPECT_EQ(clicks, 1);
    // The new row's code is blank, which empties the box without any typing and turns the button
    // off; cancel brings A01 back and the button with it.
    t.append();
    EXPECT_FALSE(cod.button->isEnabled());
    t.cancel();
    EXPECT_TRUE(cod.button->isEnabled());
}

namespace {

// A shown window with a maintenance window on the given dataset. The box is both a member and a
// child of window: declared after it, it is destroyed first and leaves the child list, so window
// does not delete it as well. The dataset must outlive the struct.
struct Maintained {
    QWidget window;
    QLineEdit box{&window};
    widgets::MaintenanceWindow *m;
    explicit Maintained(data::Dataset &ds) : m(new widgets::MaintenanceWindow(&window, &ds))
    {
        m->Body()->addWidget(&box);
        window.show();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent delivers at once, so the event may live on the stack and the key's whole
        // effect, a modal dialog included, is over when this returns.
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&window, &e);
    }
};

// Accepts the look-up dialog about to open after moving its list to `code` (or cancels it).
void chooseInDialog(data::Dataset &aux, const QString &code)
{
    // Must be called before the search: the dialog's loop holds the caller until it closes, and
    // this timer fires inside that loop, when the dialog is the active modal widget. The code is
    // captured by value because the lambda runs after this function has returned.
    QTimer::singleShot(0, [&aux, code] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        if (code.isEmpty()) {
            dlg->reject();
            return;
        }
        // The dialog's choice is the current row of its list, so moving the dataset before
        // accepting stands for the user's selection.
        aux.locate(QStringLiteral("COD"), {code});
        dlg->accept();
    });
}

} // namespace

TEST_F(WindowKit, TheSearchMovesToTheChosenCodeOrSaysItIsGone)
{
    data::MemTable aux(QStringLiteral("Lista"));
    aux.addField("COD", xbase::FieldType::Character, 6);
    aux.createTable();
    aux.open();
    Maintained w(t);
    w.m->SetSearch({QStringLiteral("Búsqueda de Partidas"), &aux, {}, QStringLiteral("COD"), {}, QStringLiteral("No hay partidas."),
                    QStringLiteral("Dato no encontrado"), data::caption::ErrorDatos, {}, &w.box, nullptr});
    // An empty list is said instead of a dialog.
    EXPECT_FALSE(w.m->Search());
    EXPECT_EQ(answers.texts().join('|').toStdString(), "No hay partidas.");
    // A03 is also a row of the maintained table and Z99 is not, so the same list gives one code
    // that can be found and one that cannot.
    for (const char *cod : {"A03", "Z99"}) {
        aux.append();
        aux["COD"].setAsString(QLatin1String(cod));
        aux.post();
    }
    // The cases build on each other: the first moves the table to A03, and the other two must
    // leave it there, the missing code with its message and the cancelled dialog with none.
    struct Case {
        const char *chosen;
        bool moves;
        const char *where, *said;
    } cases[] = {{"A03", true, "A03", ""}, {"Z99", false, "A03", "Dato no encontrado"}, {"", false, "A03", ""}};
    for (const Case &c : cases) {
        answers.clear();
        chooseInDialog(aux, QLatin1String(c.chosen));
        // Ctrl+B, as F3 and the search buttons.
        w.key(Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(t["COD"].asString(), QLatin1String(c.where)) << c.chosen;
        EXPECT_EQ(answers.texts().join('|').toStdString(), c.said) << c.chosen;
    }
    // A pending edit is posted before the move.
    t.edit();
    t["DESCR"].setAsString(QStringLiteral("Perfil en L"));
    // The table already stands on A03, so choosing it again keeps the edited row current and its
    // description can be read back below.
    chooseInDialog(aux, QStringLiteral("A03"));
    w.key(Qt::Key_F3);
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t["DESCR"].asString(), "Perfil en L");
}

TEST_F(WindowKit, DeleteAsksItsQuestionAndTheBarFollowsTheState)
{
    Maintained w(t);
    w.m->AddToolBar({QStringLiteral("Nuevo"), QStringLiteral("Guardar"), QStringLiteral("Borrar"), QStringLiteral("Buscar"),
                     QStringLiteral("Salir"), true, false});
    // The question refuses by calling data::Abort(); returning normally lets the deletion go on.
    w.m->SetDeleteQuestion([](data::Dataset &ds) {
        if (!data::prompt().confirm(QStringLiteral("¿ Borrar ") + ds["COD"].asString() + QStringLiteral(" ?")))
            data::Abort();
    });
    EXPECT_EQ(w.m->Imprimir, nullptr);
    EXPECT_TRUE(w.m->Nuevo->isEnabled());
    EXPECT_FALSE(w.m->Guardar->isEnabled());
    ASSERT_TRUE(w.m->Borrar->isEnabled());

    answers.answer(data::Answer::No);
    w.m->Borrar->trigger();
    EXPECT_EQ(t.recordCount(), 5);
    answers.answer(data::Answer::Yes);
    w.m->Borrar->trigger();
    // The same code twice: the refused attempt left A01 as the current row, and the second one
    // asked again before deleting it.
    EXPECT_EQ(answers.texts().join('|').toStdString(), "¿ Borrar A01 ?|¿ Borrar A01 ?");
    EXPECT_EQ(t.recordCount(), 4);
    // The cursor lands on the row that followed the deleted one.
    EXPECT_EQ(t["COD"].asString(), "A02");

    w.m->Nuevo->trigger();
    EXPECT_EQ(t.state(), DatasetState::Insert);
    EXPECT_FALSE(w.m->Nuevo->isEnabled());
    EXPECT_TRUE(w.m->Guardar->isEnabled());
    EXPECT_FALSE(w.m->Borrar->isEnabled());
    t.cancel();
}

TEST_F(WindowKit, EscapeClosesWhileBrowsingAndOtherwiseAsksOrCancels)
{
    {
        // Editing, the window's own question is left to the window.
        Maintained w(t);
        // No SetEscape call was made on this window, so this is what Esc does by default: the edit
        // stays pending and the window open.
        t.edit();
        w.key(Qt::Key_Escape);
        EXPECT_TRUE(w.window.isVisible());
        EXPECT_EQ(t.state(), DatasetState::Edit);
        t.cancel();
        // Page Down outside a grid goes to the next row, with the keys turned on.
        w.m->SetPageKeys(true);
        w.key(Qt::Key_PageDown);
        EXPECT_EQ(t["COD"].asString(), "A02");
        // The same key as before, but with nothing being edited now, so it closes the window.
        w.key(Qt::Key_Escape);
        EXPECT_FALSE(w.window.isVisible());
    }
    // The block above ended the first window, so only this one is attached to the table, which
    // still stands on A02.
    Maintained w(t);
    w.m->SetEscape(widgets::MaintenanceWindow::Escape::Cancel);
    t.edit();
    t["DESCR"].setAsString(QStringLiteral("Otra"));
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.window.isVisible());
    EXPECT_EQ(t.state(), DatasetState::Browse);
    // The description A02 had before the edit: Cancel drops what was typed, unlike PostOrClose in
    // the next test.
    EXPECT_EQ(t["DESCR"].asString(), "Pintura");
}

TEST_F(WindowKit, EscapeCanPostWhatIsTypedAndCloseOnlyWhenNothingIs)
{
    Maintained w(t);
    // One key, two results by state: a pending edit is posted and the window stays, and only the
    // next press, while browsing, closes it.
    w.m->SetEscape(widgets::MaintenanceWindow::Escape::PostOrClose);
    t.edit();
    t["DESCR"].setAsString(QStringLiteral("Otra"));
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.window.isVisible());
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t["DESCR"].asString(), "Otra");
    // Nothing being typed: the window closes.
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.window.isVisible());
}

TEST_F(WindowKit, LinesTypedInTheGridAnswerTheirKeysAndTheButtonsGoUnderThem)
{
    QWidget window;
    auto *doc = new widgets::DocumentWindow(&window, nullptr, &t);
    doc->Maintenance()->SetEscape(widgets::MaintenanceWindow::Escape::PostOrClose);
    QStringList ran;
    // The three callbacks are new line, delete and search. The first is told whether the line goes
    // before the current one, as with Insert, or after it, as with Down on the last line.
    DBGrid *g = doc->AddLinesGrid({GridColumn(QStringLiteral("COD"), 6), GridColumn(QStringLiteral("DESCR"), 30)},
                                  {[&](bool before) { ran << (before ? "before" : "after"); }, [&] { ran << "delete"; },
                                   [&] { ran << "search"; }});
    g->SetDataSource(&t);
    bool closed = false;
    // The closing 2 is the number of buttons to a row, so the third starts a second row under the
    // first. Imprimir is given no action and must therefore be disabled.
    const QList<QPushButton *> b = doc->AddFootButtons({{QStringLiteral("&Facturar"), {}, {}, {}, [&] { ran << "issue"; }},
                                                        {QStringLiteral("Imprimir"), {}, {}, {}, {}},
                                                        {QStringLiteral("&Cerrar"), {}, {}, {}, [&] { closed = true; }}},
                                                       2);
    window.resize(600, 400);
    window.show();
    EXPECT_FALSE(g->ReadOnly());
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectItems);
    ASSERT_EQ(b.size(), 3);
    EXPECT_FALSE(b[1]->isEnabled());
    EXPECT_GT(b[0]->y(), g->y() + g->height() - 1);
    EXPECT_EQ(b[2]->x(), b[0]->x());   // two to a row
    EXPECT_GT(b[2]->y(), b[0]->y());
    b[0]->click();
    b[2]->click();
    EXPECT_TRUE(closed);

    auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(g, &e);
    };
    g->setCurrentIndex(g->model()->index(0, 0));
    key(Qt::Key_Down);   // not on the last line: the grid moves
    key(Qt::Key_Insert);
    key(Qt::Key_Delete, Qt::ControlModifier);
    key(Qt::Key_F3);
    // Row 4 is the last of five. The callback only records its call and adds no line, so the table
    // stays on its last row for the second Down as well.
    g->setCurrentIndex(g->model()->index(4, 0));
    key(Qt::Key_Down);
    t.edit();
    key(Qt::Key_Down);   // the line being typed is posted, then a new one follows it
    // In order: the first foot button, Insert, Ctrl+Delete, F3, and Down on the last line twice.
    // The Down pressed on row 0 leaves no trace, and the closing button sets its own flag instead.
    EXPECT_EQ(ran.join('|').toStdString(), "issue|before|delete|search|after|after");

    // Esc keeps the line typed and the window open.
    t.edit();
    t["DESCR"].setAsString(QStringLiteral("Tubo de cobre"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the window rather than the grid, so it is the window's Escape rule that answers,
    // posting the line being typed.
    QApplication::sendEvent(&window, &esc);
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t["DESCR"].asString(), "Tubo de cobre");
    EXPECT_TRUE(window.isVisible());
}
