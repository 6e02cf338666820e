// Data-aware controls: they follow the cursor, put the dataset in edit state when typed
// into, write through the field (its rules run) when left or when the row is posted.
#include "widgets/GridFixture.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "support/QtPrinters.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBImage.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/TCtrlxTAB.h"
#include "widgets/FieldWidth.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using data::DatasetState;

namespace {

// A window holding the controls, shown so that focus moves as for a user.
struct Window {
    // Must stay declared before the layout, whose initializer takes its address; members are
    // initialized in order of declaration.
    QWidget w;
    QVBoxLayout *layout = new QVBoxLayout(&w);

    template <class T>
    T *add(T *control)
    {
        // The layout gives the control to the window as its child, so the window deletes it and
        // tests hold plain pointers.
        layout->addWidget(control);
        return control;
    }
    void show()
    {
        // Keyboard focus needs an active window, hence the activation before the wait. The result
        // of the wait is dropped, so a timeout shows up only in later checks.
        w.show();
        w.activateWindow();
        QTest::qWaitForWindowExposed(&w);
    }
};

} // namespace

using DBControlTest = GridFixture;

TEST_F(DBControlTest, EditFollowsTheCursorAndPostsWhatWasTyped)
{
    Window win;
    auto *edit = win.add(new DBEdit);
    auto *other = win.add(new QLineEdit);
    edit->SetDataSource(&t);
    edit->SetDataField(QStringLiteral("DESCR"));
    win.show();
    EXPECT_EQ(edit->text(), QStringLiteral("Hormigón"));
    t.next();
    EXPECT_EQ(edit->text(), QStringLiteral("Pintura"));
    // No length was set on the edit: binding it to the field brought the limit of 30.
    EXPECT_EQ(edit->maxLength(), 30);

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Pintura plastica"));
    EXPECT_EQ(t.state(), DatasetState::Edit) << "the first key puts the row in edit";
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pintura")) << "written when left or posted";
    // The edit still has the focus and its text is not yet in the field, so the post itself has to
    // collect it.
    t.post();   // a Save button that never took the focus
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pintura plastica"));

    // A refused value is shown, stays in the edit for correction, and stops the post.
    t["DESCR"].onValidate = [](data::Field &f) {
        // Runs when the edit writes to the field, not on each key: "Xilema" can be typed in full
        // and is refused only on leaving.
        if (f.asString().startsWith(QLatin1Char('X')))
            throw data::DataError(QStringLiteral("Descripción no válida"));
    };
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Xilema"));
    other->setFocus();
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Descripción no válida")});
    EXPECT_EQ(edit->text(), QStringLiteral("Xilema"));
    // The refused text is still pending in the edit, so the post tries it again, meets the same
    // validator and leaves the row in edit.
    EXPECT_ANY_THROW(t.post());
    EXPECT_EQ(t.state(), DatasetState::Edit);
    // Cancelling also drops the pending text; the edit goes back to the stored value.
    t.cancel();
    EXPECT_EQ(edit->text(), QStringLiteral("Pintura plastica"));
}

TEST_F(DBControlTest, MaskedNumericAndDateEdits)
{
    Window win;
    auto *code = win.add(new DBEdit);
    // The mask supplies the slash: the seven digits 0012024 typed from position 0 read as
    // 001/2024, and the slash is stored with them.
    code->SetEditMask(QStringLiteral("###/####"));
    code->SetDataSource(&t);
    code->SetDataField(QStringLiteral("DESCR"));
    auto *num = win.add(new DBEditNum);
    num->SetDataSource(&t);
    num->SetDataField(QStringLiteral("CANT"));
    auto *date = win.add(new DBDateEdit);
    data::MemTable d(QStringLiteral("Obras"));
    d.addField("NOBRA", xbase::FieldType::Character, 8);
    d.addField("FECHA", xbase::FieldType::Date);
    d.createTable();
    d.open();
    // The date edit needs a current row to write to; this one starts with no date.
    d.append();
    d.post();
    date->SetDataSource(&d);
    date->SetDataField(QStringLiteral("FECHA"));
    win.show();
    EXPECT_DOUBLE_EQ(num->Value(), 1);

    code->setFocus();
    code->setCursorPosition(0);
    QTest::keyClicks(code, QStringLiteral("0012024"));
    num->setFocus();
    num->selectAll();
    // The dot groups thousands and the comma marks decimals, so this is 1234.5.
    QTest::keyClicks(num, QStringLiteral("1.234,5"));
    date->setFocus();
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("001/2024")) << "written when left";
    t.post();
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 1234.5);

    // The date edit still has the focus, so the post collects the text. Day comes first and 49
    // means 2049; the box then shows the date in its full form, 05/03/2049.
    QTest::keyClicks(date, QStringLiteral("5/3/49"));
    d.post();
    EXPECT_EQ(d["FECHA"].asDateTime(), QDate(2049, 3, 5));
    EXPECT_EQ(date->text(), QStringLiteral("05/03/2049"));
}

// A box over a field of whole numbers (a stored numeric field without decimals) refuses a
// percentage typed with decimals, once, with a word, and keeps what was typed to be mended; the
// row cannot be saved with it; a whole number is taken. A grid cell refuses the same.
TEST(DBEditNum, AFieldOfWholeNumbersRefusesAFractionInsteadOfDroppingIt)
{
    // Declared before the scope that refers to it, so that it is destroyed after it.
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    data::MemTable t(QStringLiteral("Lineas"));
    t.addField("DTOVTA", xbase::FieldType::Numeric, 12, 0);
    t.addField("CANT", xbase::FieldType::Numeric, 12, 3);
    t.createTable();
    t.open();
    t.append();
    t["DTOVTA"].setAsFloat(0);
    t.post();
    Window win;
    auto *dto = win.add(new DBEditNum);
    // The box accepts two decimals although the field has none. That lets 2,50 be typed whole and
    // reach the field's check instead of being cut short by the box.
    dto->SetDecimalPlaces(2);
    dto->SetDataSource(&t);
    dto->SetDataField(QStringLiteral("DTOVTA"));
    auto *otro = win.add(new QLineEdit);
    win.show();

    dto->setFocus();
    dto->selectAll();
    QTest::keyClicks(dto, QStringLiteral("2,50"));
    otro->setFocus();
    // Lets work queued by the focus change run before the checks. The exact one-entry list below
    // also proves that the refusal is told once and not repeated when the focus comes back.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("El valor 2,50 no es un número entero: aquí solo se admiten números enteros.")});
    EXPECT_TRUE(dto->hasFocus());
    EXPECT_DOUBLE_EQ(dto->Value(), 2.5);   // as typed, to be mended
    EXPECT_DOUBLE_EQ(t["DTOVTA"].asFloat(), 0);
    // Saving is refused as well, because the box still holds 2,5.
    EXPECT_ANY_THROW(t.post());

    // Empties the record of messages, so that the next check sees only what the whole number
    // causes.
    prompt.clear();
    dto->selectAll();
    QTest::keyClicks(dto, QStringLiteral("3"));
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join('|').toStdString();
    t.post();
    EXPECT_DOUBLE_EQ(t["DTOVTA"].asFloat(), 3);

    // The text of a grid cell goes through the field the same way; decimals where there are.
    t.edit();
    // The throw leaves the field as it was: the post below succeeds and the value is still 3.
    EXPECT_THROW(t["DTOVTA"].setAsString(QStringLiteral("7,5")), data::DataError);
    t["CANT"].setAsString(QStringLiteral("7,5"));
    t.post();
    EXPECT_DOUBLE_EQ(t["DTOVTA"].asFloat(), 3);
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 7.5);
}

TEST(DBDateEdit, TwoDigitYearsPivotAt1950)
{
    // Two-digit years up to 49 fall in 2000 and from 50 in 1900. Slash, dash and dot all separate;
    // without separators six digits are day, month and short year, eight carry the full year.
    // Blank text is a null date, not an error.
    const struct {
        const char *typed;
        QDate expected;
    } cases[] = {
        {"05/03/24", QDate(2024, 3, 5)},   {"5/3/49", QDate(2049, 3, 5)},     {"5-3-50", QDate(1950, 3, 5)},
        {"31.12.99", QDate(1999, 12, 31)}, {"050324", QDate(2024, 3, 5)},     {"05032024", QDate(2024, 3, 5)},
        {"29/02/2000", QDate(2000, 2, 29)}, {"  ", QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DBDateEdit::ParseDate(QString::fromUtf8(c.typed)), c.expected) << c.typed;
    // In turn: a day that month lacks, a month 13, a missing year, a word, and a year of three
    // digits, which is neither the short nor the long form.
    for (const char *bad : {"31/02/2024", "1/13/24", "5/3", "hoy", "5/3/123"})
        EXPECT_THROW(DBDateEdit::ParseDate(QString::fromUtf8(bad)), data::DataError) << bad;
}

TEST_F(DBControlTest, CheckBoxComboAndMemo)
{
    Window win;
    auto *check = win.add(new DBCheckBox(QStringLiteral("Correcto")));
    check->SetDataSource(&t);
    check->SetDataField(QStringLiteral("OK"));
    auto *unit = win.add(new DBCheckBox(QStringLiteral("Metros")));
    // The first value is stored for checked, the second for unchecked. The first row holds m2, so
    // the box starts checked.
    unit->SetValues(QStringLiteral("m2"), QStringLiteral("ud"));
    unit->SetDataSource(&t);
    unit->SetDataField(QStringLiteral("UNIDAD"));
    auto *combo = win.add(new DBComboBox);
    // The two lists pair up by index: the first is what the user sees, the second what the field
    // stores.
    combo->SetItems({QStringLiteral("Metro cuadrado"), QStringLiteral("Unidad")},
                    {QStringLiteral("m2"), QStringLiteral("ud")});
    combo->SetDataSource(&t);
    combo->SetDataField(QStringLiteral("UNIDAD"));
    auto *memo = win.add(new DBMemo);
    memo->SetDataSource(&t);
    memo->SetDataField(QStringLiteral("DESCR"));
    win.show();

    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(unit->isChecked());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Metro cuadrado"));
    check->click();
    EXPECT_EQ(t.state(), DatasetState::Edit);
    EXPECT_FALSE(t["OK"].asBoolean()) << "a click writes at once";
    unit->click();
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("ud"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Unidad")) << "the combo follows the field";
    combo->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it to stand for the pick.
    emit combo->activated(0);
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("m2"));
    EXPECT_TRUE(unit->isChecked());

    memo->setFocus();
    // Without this the text would be typed before "Hormigón" instead of after it.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" armado"));
    t.post();
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Hormigón armado"));
    EXPECT_FALSE(t["OK"].asBoolean());
    t.next();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Pintura"));
    EXPECT_FALSE(check->isChecked());

    // Read-only fields refuse typing and clicks.
    t["OK"].setReadOnly(true);
    // The current row holds false. A refused click must neither put the dataset in edit nor leave
    // the box looking checked.
    check->click();
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_FALSE(check->isChecked());
}

TEST_F(DBControlTest, PictureFromABlob)
{
    data::MemTable fotos(QStringLiteral("Fotos"));
    fotos.addField("COD", xbase::FieldType::Character, 6);
    fotos.addField("FOTO", xbase::FieldType::Binary);
    fotos.createTable();
    fotos.open();
    fotos.append();
    fotos.post();
    DBImage img;
    img.resize(64, 64);
    img.SetDataSource(&fotos);
    img.SetDataField(QStringLiteral("FOTO"));
    EXPECT_TRUE(img.Picture().isNull());
    // The encoded bytes are stored exactly as given, not encoded again, and the picture keeps its
    // own 20 by 10 size whatever the control's 64 by 64.
    for (const char *format : {"PNG", "JPEG"}) {
        QImage pic(20, 10, QImage::Format_RGB32);
        pic.fill(Qt::green);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pic.save(&buf, format));
        img.LoadPicture(bytes);
        fotos.post();
        EXPECT_EQ(fotos["FOTO"].asBytes(), bytes) << format;
        EXPECT_EQ(img.Picture().size(), QSize(20, 10)) << format;
    }
    // The bytes are rejected without leaving the dataset in edit, so a bad picture needs no
    // cancel.
    EXPECT_THROW(img.LoadPicture("no es una imagen"), data::DataError);
    EXPECT_EQ(fotos.state(), DatasetState::Browse);
}

TEST_F(DBControlTest, LookupComboChoosesKeysAndF3Searches)
{
    data::MemTable unidades(QStringLiteral("Unidades"));
    unidades.addField("CODU", xbase::FieldType::Character, 3);
    unidades.addField("NOMBRE", xbase::FieldType::Character, 20);
    unidades.createTable();
    unidades.open();
    for (auto [c, n] : {std::pair{"m2", "Metro cuadrado"}, std::pair{"ml", "Metro lineal"}, std::pair{"ud", "Unidad"}}) {
        unidades.append();
        unidades["CODU"].setAsString(QString::fromUtf8(c));
        unidades["NOMBRE"].setAsString(QString::fromUtf8(n));
        unidades.post();
    }
    // The appends leave the cursor on the last row; starting from the first makes the later recNo
    // check meaningful.
    unidades.first();

    Window win;
    auto *before = win.add(new QLineEdit);
    auto *lookup = win.add(new DBLookupCombo);
    auto *after = win.add(new QLineEdit);
    // The second argument is the key column written to the field; the third lists the columns
    // shown, separated by semicolons and joined in each entry by two spaces.
    lookup->SetLookup(&unidades, QStringLiteral("CODU"), QStringLiteral("CODU;NOMBRE"));
    lookup->SetDataSource(&t);
    lookup->SetDataField(QStringLiteral("UNIDAD"));
    win.show();
    EXPECT_EQ(lookup->count(), 3);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("m2  Metro cuadrado"));
    EXPECT_EQ(unidades.recNo(), 1u) << "the list is read without moving the lookup table";

    // Index 2 is the third row, so its key "ud" goes to the field, not the text shown.
    emit lookup->activated(2);
    EXPECT_EQ(t.state(), DatasetState::Edit);
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("ud"));

    int searches = 0;
    // F3 calls this and takes the returned value as the chosen key: "ml" goes into the field and
    // the list moves to its row.
    lookup->SearchDialog = [&] {
        ++searches;
        return QVariant(QStringLiteral("ml"));
    };
    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_F3);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("ml"));
    EXPECT_EQ(lookup->currentText(), QStringLiteral("ml  Metro lineal"));
    t.post();

    // Enter as Tab over the new controls: a closed lookup list moves on, an open one keeps
    // Enter (it picks the row).
    TCtrlxTAB enterAsTab;
    lookup->setFocus();
    // The controls were added in the order before, lookup, after, so moving on as Tab does must
    // land on the last.
    QTest::keyClick(lookup, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), after);
    lookup->setFocus();
    lookup->showPopup();
    EXPECT_TRUE(TCtrlxTAB::EnterStays(lookup));
    lookup->hidePopup();
    EXPECT_FALSE(TCtrlxTAB::EnterStays(lookup));
    (void)before;

    // A memo keeps Enter for its line breaks; a date edit passes it on.
    DBMemo memo;
    // EnterStays is asked directly, so neither control needs a window or the focus.
    DBDateEdit date;
    EXPECT_TRUE(TCtrlxTAB::EnterStays(&memo));
    EXPECT_FALSE(TCtrlxTAB::EnterStays(&date));
}

// A masked code box takes what is typed from its first blank, however it got the focus: a click
// past what it holds, a focus given by the program, or the focus of the editable list around it.
TEST(MaskedCodeBox, TypingStartsAtTheFirstBlank)
{
    Window win;
    auto *caja = win.add(new QLineEdit);
    caja->setInputMask(QStringLiteral("###/####"));
    widgets::ClickGoesToFirstBlank(caja);
    auto *lista = win.add(new QComboBox);
    lista->setEditable(true);
    // The inner line edit exists only once the list is editable, so the mask has to come after
    // setEditable.
    lista->lineEdit()->setInputMask(QStringLiteral("###/####"));
    widgets::ClickGoesToFirstBlank(lista->lineEdit());
    auto *otra = win.add(new QLineEdit);
    win.show();

    // The last member is the edit whose text is checked; for the list it differs from the widget
    // that is given the focus.
    struct Caso {
        const char *como;
        std::function<void()> enfoca;
        QLineEdit *caja;
    };
    const Caso casos[] = {
        {"click at the end", [&] { QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(caja->width() - 4, caja->height() / 2)); }, caja},
        {"focus from the program", [&] { caja->setFocus(); }, caja},
        {"focus on the list", [&] { lista->setFocus(); }, lista->lineEdit()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        c.caja->setText(QString());
        // The mask is eight characters long, so this puts the cursor after its last place, where
        // typed digits would find no room. Moving the focus away next makes each case begin with a
        // fresh entry into the box.
        c.caja->setCursorPosition(8);
        otra->setFocus();
        QApplication::processEvents();
        c.enfoca();
        // Keys go to whichever widget really got the focus, so the case of the list does not
        // depend on whether that is the list or its inner edit.
        QTest::keyClicks(QApplication::focusWidget(), "0012026");
        EXPECT_EQ(c.caja->text(), "001/2026");
    }
}
