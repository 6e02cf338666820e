// The budget tools reached from the main window with a works open: the budget outline (its
// prices and amounts against the certification, its workbook, the renumbering of positions),
// the budget adjustment dialog, and the concept list of the works.

#include "support/TestDataRoot.h"
#include "BudgetWindowFixture.h"
#include "WorksTestRoot.h"
#include "ModalScript.h"
#include "core/StartUpFixture.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"
#include "works/ListaConceptos.h"
#include "works/PortapapelesBase.h"
#include "works/PriceBase.h"
#include "works/ui/ArrastreVista.h"
#include "works/ui/TFrmBasePrecios.h"
#include "works/ui/TFrmBuscaPartidas.h"
#include "works/ui/TFrmPastePartidas.h"
#include <QTreeWidget>
#include <QGroupBox>
#include <QTabWidget>
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmAjustaPresup.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmRecalculaPresup.h"
#include "works/ui/WorksUiWiring.h"
#include "works/ui/budget/TFrmCapitulosPartidas.h"
#include "works/ui/budget/TFrmListaConceptos.h"
#include "core/ui/ReportMenus.h"
#include "works/ui/budget/PresupBasePrecios.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <set>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using workstest::settle;

// Runs the external unzip program, whose -p option writes one archive member to standard output.
// The call blocks for up to 30 seconds. A program that cannot start, or a member that is not in
// the archive, leaves the result empty, which is why the workbook test asserts that the sheet has
// text before it looks for cells.
QString part(const QString &xlsx, const char *name)
{
    // The process lives on the stack and is waited for before its output is read, since without
    // the wait the read could come back empty or cut short.
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, name});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The formula of a cell in a sheet's XML ("" when the cell has none).
QString formula(const QString &sheet, const QString &cell)
{
    // The closing quote after the cell name matters: without it a search for "A1" could also stop
    // at "A10". The name goes into the pattern unescaped, which works because cell references hold
    // only letters and digits.
    const QRegularExpression re("<c r=\"" + cell + "\"[^>]*>\\s*<f>([^<]*)</f>");
    const auto m = re.match(sheet);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The stored value of a cell (for text: the index into the shared strings).
QString value(const QString &sheet, const QString &cell)
{
    // The optional group steps over a formula, so a computed cell gives the result stored beside
    // it: for F6 of the example budget, formula() gives "D6*E6" and this gives "31.5".
    const QRegularExpression re("<c r=\"" + cell + "\"[^>]*>(?:\\s*<f>[^<]*</f>)?\\s*<v>([^<]*)</v>");
    const auto m = re.match(sheet);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Turns a shared-string index, as value() returns it for a text cell, into the text. Entries are
// counted in file order from 0, so the index holds only while each earlier entry has the plain
// form of one text element, because the pattern does not match a formatted entry and would not
// count it.
QString sharedText(const QString &strings, int index)
{
    const QRegularExpression re("<si>\\s*<t[^>]*>([^<]*)</t>\\s*</si>");
    auto it = re.globalMatch(strings);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == index)
            return m.captured(1);
    }
    // Reached when the index lies past the last entry; the null string then makes the comparison
    // in the test fail.
    return {};
}

// Fixture that opens the works "Casa" and writes its rows straight into the tables, so that each
// test starts from known figures. The rows hang together by value: an item names its chapter in
// MASTER, a decomposition line names its item by NUMPRE, MASTER and SUBCAP, and a certification
// row is tied to its item by MASTER, NIVEL and ORDEN. A helper call with one of these values
// changed leaves the row attached to nothing, or to another item.
class BudgetTools : public workstest::BudgetWindowFixture {
protected:
    void SetUp() override
    {
        Prepara("BvHerram", false);
    }

    // The works name has to be in the choices before the action is triggered, because opening asks
    // for it on the way. The result is null when the works did not open, so each caller asserts it
    // first. The current works number set here is the same "001/2026" that the row helpers write.
    TDMObra *abre()
    {
        choices << "Casa";
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        settle();
        TDMObra *obra = works::BuscaDMObra("Casa");
        if (obra)
            dm->ObraActual = "001/2026";
        return obra;
    }

    // A budget row written without rules.
    uint32_t fila(TDMObra *o, const QString &numpre, int nivel, const QString &master, const QString &codigo, double orden,
                  const QString &subcap, double cant = 1, double premob = 0, double medaux = 0, const QString &cap = "01")
    {
        // NIVEL tells the kinds of row apart: 0 for the root of a budget, 1 for a chapter, 9 for
        // an item. MASTER holds the code of the row above, so the root "0001" has "000", chapter
        // "01" has "0001" and item "A" has "01".
        data::Table &t = *o->PresupCalculs;
        t.append();
        t.fieldByName("NOBRA").setAsString("001/2026");
        t.fieldByName("NUMPRE").setAsString(numpre);
        t.fieldByName("NIVEL").setAsInteger(nivel);
        t.fieldByName("MASTER").setAsString(master);
        t.fieldByName("CODIGO").setAsString(codigo);
        t.fieldByName("CAP").setAsString(cap);
        t.fieldByName("ORDEN").setAsFloat(orden);
        t.fieldByName("SUBCAP").setAsString(subcap);
        t.fieldByName("CANT").setAsFloat(cant);
        t.fieldByName("PREMOB").setAsFloat(premob);
        t.fieldByName("MEDAUX").setAsFloat(medaux);
        t.fieldByName("DENOMPRE").setAsString("Partida " + codigo);
        t.fieldByName("UD").setAsString("m2");
        t.post();
        // The new row is still the current one after the post. Some tests count on that and edit
        // it at once to set a field this helper leaves out, such as PREMAT or ESTAT, so nothing
        // that moves the table may come between.
        return t.recNo();
    }
    // The link to the item is its SUBCAP, not its code, so a line follows an item only if both are
    // renumbered together. The works number goes into NPRE here, while budget rows keep it in
    // NOBRA. ORDEN is left unset.
    void linea(TDMObra *o, const QString &numpre, const QString &master, const QString &subcap, const QString &tipo,
               const QString &codigo, double precio, double cant, double factor, double pcost, const QString &desc = {})
    {
        data::Table &t = *o->DescompuestoAux;
        t.append();
        t.fieldByName("NPRE").setAsString("001/2026");
        t.fieldByName("NUMPRE").setAsString(numpre);
        t.fieldByName("MASTER").setAsString(master);
        t.fieldByName("SUBCAP").setAsString(subcap);
        t.fieldByName("TIPO").setAsString(tipo);
        t.fieldByName("CODIGO").setAsString(codigo);
        t.fieldByName("DESCLINEA").setAsString(desc.isEmpty() ? "Recurso " + codigo : desc);
        t.fieldByName("PRECIO").setAsFloat(precio);
        t.fieldByName("PCOST").setAsFloat(pcost);
        t.fieldByName("CANT").setAsFloat(cant);
        t.fieldByName("FACTOR").setAsFloat(factor);
        t.post();
    }
    // Always writes to budget "0001", and sets neither CODIGO nor SUBCAP. A test therefore has to
    // find the row again by ORDEN, NIVEL or MASTER, and the renumbering test can check that SUBCAP
    // gets filled in.
    void certificada(TDMObra *o, const QString &master, int nivel, double orden, double cantcert, double premob,
                     double medaux = 0)
    {
        data::Table &t = *o->CertificAux;
        t.append();
        t.fieldByName("NOBRA").setAsString("001/2026");
        t.fieldByName("NUMPRE").setAsString("0001");
        t.fieldByName("MASTER").setAsString(master);
        t.fieldByName("NIVEL").setAsInteger(nivel);
        t.fieldByName("ORDEN").setAsFloat(orden);
        t.fieldByName("CANTCERT").setAsFloat(cantcert);
        t.fieldByName("PREMOB").setAsFloat(premob);
        t.fieldByName("MEDAUX").setAsFloat(medaux);
        t.post();
    }
    // The record of the budget as a whole, apart from its rows: NUMERO here must equal the NUMPRE
    // given to fila(). The adjustment test reads the new amount back from its IMPO field.
    void ficha(TDMObra *o, const QString &numero, const QString &denom)
    {
        data::Table &f = *o->FitObraAux;
        f.append();
        f.fieldByName("NUMP").setAsString("001/2026");
        f.fieldByName("NUMERO").setAsString(numero);
        f.fieldByName("DENOM").setAsString(denom);
        f.fieldByName("TIPOFACT").setAsString("P");
        f.fieldByName("ENEUROS").setAsBoolean(true);
        f.post();
    }

    // Budget "0001": chapter 01 with three items, chapter 02 with one.
    void presupuestoDeEjemplo(TDMObra *o)
    {
        // Amounts to expect: A is 3 × 10 plus 5 %, 31.5; B is 2 × 4, 8; C is 7; so chapter 01
        // comes to 46.5. D is 5 × 2, 10, which is also chapter 02, and the budget totals 56.5.
        ficha(o, "0001", "Reforma");
        fila(o, "0001", 0, "000", "0001", 0, "000");
        fila(o, "0001", 1, "0001", "01", 10, "0000", 1, 0, 0, "01");
        fila(o, "0001", 9, "01", "A", 10, "0010", 3, 10, 5, "01");
        fila(o, "0001", 9, "01", "B", 20, "0020", 2, 4, 0, "01");
        fila(o, "0001", 9, "01", "C", 30, "0030", 1, 7, 0, "01");
        fila(o, "0001", 1, "0001", "02", 20, "0000", 1, 0, 0, "02");
        fila(o, "0001", 9, "02", "D", 10, "0010", 5, 2, 0, "02");
        data::Table &t = *o->PresupCalculs;
        // The root row is the one whose code equals the budget number. Its title gets a slash and
        // a colon so that the workbook test can see what becomes of them in a file name. A failed
        // assertion here leaves only this helper, and the test goes on.
        ASSERT_TRUE(t.locate("NUMPRE;CODIGO", {"0001", "0001"}));
        t.edit();
        t.fieldByName("DENOMPRE").setAsString("Reforma 1/2: baño");
        t.post();
    }

    // Finding the row moves the dataset to it and leaves it there. Many checks depend on this:
    // they call campo() for one field and then read others of the same row directly. When the code
    // is missing a failure is recorded, but the value returned still comes from whatever row is
    // current.
    double campo(data::Dataset &ds, const char *codigo, const char *field)
    {
        EXPECT_TRUE(ds.locate("CODIGO", {QString(codigo)})) << codigo;
        return ds.fieldByName(QLatin1String(field)).asFloat();
    }

};

} // namespace

// The certification rows must be in the table before the window opens, as the outline is worked
// out from both sides. With A at 1.5 of 3, B at 4 of 2 and C without a row, the test covers a
// part, an excess and a zero.
TEST_F(BudgetTools, OutlineShowsPricesAndAmountsAgainstTheCertification)
{
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    presupuestoDeEjemplo(o);
    // Item A half certified, B certified twice over, C and D not at all.
    certificada(o, "01", 9, 10, 1.5, 10, 5);
    certificada(o, "01", 9, 20, 4, 4);

    EXPECT_TRUE(main->Acciones->Find("EsquemadePresupuestos")->isEnabled());
    EXPECT_TRUE(main->Acciones->Trigger("EsquemadePresupuestos"));
    settle();
    TFrmCapitulosPartidas *w = FrmCapitulosPartidas.data();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Esquema de Obra");
    ASSERT_EQ(w->NumPresupCombo->count(), 1);
    EXPECT_EQ(w->NumPresup(), "0001");
    EXPECT_EQ(w->DBText1->text(), "0001");

    data::Table &p = *w->Presupuesto;
    // One root, two chapters and four items.
    EXPECT_EQ(p.recordCount(), 7);
    // PREMOB 10 with 5 % auxiliary means: 10,50; three of them 31,50.
    EXPECT_DOUBLE_EQ(campo(p, "A", "PRECIO"), 10.5);
    EXPECT_DOUBLE_EQ(campo(p, "A", "TOTAL"), 31.5);
    EXPECT_DOUBLE_EQ(campo(p, "A", "CANCERT"), 1.5);
    EXPECT_NEAR(campo(p, "A", "POREJEC"), 50, 1e-9);
    EXPECT_NEAR(campo(p, "B", "POREJEC"), 200, 1e-9);
    EXPECT_DOUBLE_EQ(campo(p, "C", "POREJEC"), 0);
    // Budgeted less certified quantity, 3 − 1.5. The certification side, checked further down,
    // takes the difference the other way round and gives −1.5.
    EXPECT_DOUBLE_EQ(campo(p, "A", "DIFCANT"), 1.5);
    // Chapters and the root carry the sums of their items.
    EXPECT_NEAR(campo(p, "01", "TOTAL"), 31.5 + 8 + 7, 1e-9);
    EXPECT_NEAR(campo(p, "02", "TOTAL"), 10, 1e-9);
    // Only the chapters may be added here: 46.5 + 10. Adding chapters and items together would
    // give twice that, 113.
    EXPECT_NEAR(campo(p, "0001", "TOTAL"), 56.5, 1e-9);
    // Outline order: each item after its chapter.
    QStringList orden;
    for (p.first(); !p.eof(); p.next())
        orden << p.fieldByName("CODIGO").asString().trimmed();
    EXPECT_EQ(orden, (QStringList{"0001", "01", "A", "B", "C", "02", "D"}));

    // Cell colours: the percentage cells.
    GridCellStyle estilo;
    // Called for its move, not its value: the field handed to CellColors reads the current row, so
    // B, certified at 200 %, has to be current before the colour is asked for.
    campo(p, "B", "POREJEC");
    w->EsquemaGrd->Model()->CellColors(p.fieldByName("POREJEC"), estilo);
    EXPECT_EQ(estilo.background, QColor(254, 152, 152));

    // The comparison: the same percentages from the certification side.
    w->TipoEsquemaCombo->setCurrentIndex(1);
    // Pending events are worked off first, so that the change of grid has happened when the
    // visibility of both is checked.
    settle();
    EXPECT_FALSE(w->EsquemaGrd->isVisible());
    EXPECT_TRUE(w->EsquemaCertGrd->isVisible());
    data::Table &c = *w->Certificacion;
    // The helper gave the certification rows no code, so A is found by its position. Of the two
    // rows written above, only A's has order 10.
    ASSERT_TRUE(c.locate("ORDEN;NIVEL", {10.0, 9}));
    EXPECT_DOUBLE_EQ(c.fieldByName("CANTPRE").asFloat(), 3);
    EXPECT_NEAR(c.fieldByName("POREJEC").asFloat(), 50, 1e-9);
    EXPECT_DOUBLE_EQ(c.fieldByName("DIFCANT").asFloat(), -1.5);

    w->resize(1366, 700);
    w->TipoEsquemaCombo->setCurrentIndex(0);
    settle();
    EXPECT_FALSE(w->grab().isNull());
    // The picture in the temporary folder is for looking at by eye. The test itself checks only
    // that the window can be drawn, not whether the file was written.
    w->grab().save(QDir::temp().filePath("TFrmCapitulosPartidas.png"));
}

// Exports the example budget and reads the file back as raw XML, so that formulas and stored
// results can be checked separately without a spreadsheet program. The row numbers used below
// follow from the order and number of the example's rows; adding an item there shifts them.
TEST_F(BudgetTools, OutlineWorkbookHoldsValuesFormulasAndASafeName)
{
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    presupuestoDeEjemplo(o);
    ASSERT_TRUE(main->Acciones->Trigger("EsquemadePresupuestos"));
    settle();
    TFrmCapitulosPartidas *w = FrmCapitulosPartidas.data();
    ASSERT_TRUE(w);
    QTemporaryDir dir;
    // Stands in for the folder dialog, which would otherwise wait for a user. The temporary folder
    // removes itself and the workbook at the end of the test.
    w->EligeCarpeta = [&] { return dir.path(); };
    answers.clear();
    w->ExportaXLSBtn->click();
    // The budget's "/" and ":" do not reach the file name.
    const QString path = dir.filePath("Reforma 1 2 baño.xlsx");
    // The name comes from the title of the root row, "Reforma 1/2: baño": the slash turns into a
    // space, and of the colon only the space after it is left.
    ASSERT_EQ(w->UltimoFichero, path);
    ASSERT_TRUE(QFileInfo::exists(path));

    const QString sheet = part(path, "xl/worksheets/sheet1.xml");
    const QString strings = part(path, "xl/sharedStrings.xml");
    const QString book = part(path, "xl/workbook.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(book.contains("name=\"Presupuesto\""));
    // Text cells store only an index, so the value is looked up in the shared strings. Inside the
    // sheet the title keeps its slash and colon; only the file name is changed.
    EXPECT_EQ(sharedText(strings, value(sheet, "A1").toInt()), "0001 · Reforma 1/2: baño");
    // Rows 4 (chapter 01), 6, 8, 10 (its items, long texts below), 12 (chapter 02), 14 (its
    // item), 16 the total.
    EXPECT_EQ(sharedText(strings, value(sheet, "A4").toInt()), "01");
    // A chapter adds everything from the row below it to the row before the next chapter: chapter
    // 01 is on row 4 and chapter 02 on row 12, hence rows 5 to 11. The text rows in between hold
    // no amount and do not disturb the sum.
    EXPECT_EQ(formula(sheet, "F4"), "SUM(F5:F11)");
    EXPECT_EQ(sharedText(strings, value(sheet, "A6").toInt()), "A");
    EXPECT_EQ(sharedText(strings, value(sheet, "B6").toInt()), "m2");
    EXPECT_EQ(value(sheet, "D6"), "3");
    EXPECT_EQ(value(sheet, "E6"), "10.5");
    EXPECT_EQ(formula(sheet, "F6"), "D6*E6");
    // The result is stored with the formula, 3 × 10.5, so a reader that does not recalculate also
    // finds the amount.
    EXPECT_EQ(value(sheet, "F6"), "31.5");
    EXPECT_EQ(formula(sheet, "F10"), "D10*E10");
    EXPECT_EQ(sharedText(strings, value(sheet, "A12").toInt()), "02");
    EXPECT_EQ(formula(sheet, "F12"), "SUM(F13:F15)");
    EXPECT_EQ(formula(sheet, "F14"), "D14*E14");
    EXPECT_EQ(sharedText(strings, value(sheet, "C16").toInt()), "TOTAL PRESUPUESTO");
    // The total names the chapter cells one by one. A plain sum over the column would count each
    // item twice, once by itself and once in its chapter, and give 113 instead of 56.5.
    EXPECT_EQ(formula(sheet, "F16"), "+F4+F12");
    EXPECT_EQ(value(sheet, "F16"), "56.5");
    // The root makes no row.
    EXPECT_TRUE(value(sheet, "A2").isEmpty() && value(sheet, "A3").isEmpty());
    // Chapters and the total row carry their fills.
    const QString styles = part(path, "xl/styles.xml");
    // The style sheet writes colours as eight hexadecimal digits with the opacity first, so the
    // leading FF means opaque and the other six are the colour.
    EXPECT_TRUE(styles.contains("FFF8D789"));
    EXPECT_TRUE(styles.contains("FFFCFDDB"));
    EXPECT_TRUE(styles.contains("Calibri"));

    // A cancelled folder choice writes nothing.
    w->EligeCarpeta = [] { return QString(); };
    // The path of the first export has to go, or the last check could not tell a cancelled export
    // from a finished one.
    w->UltimoFichero.clear();
    w->ExportaXLSBtn->click();
    EXPECT_TRUE(w->UltimoFichero.isEmpty());
}

// Numbers are chosen so that the two items of chapter 01 swap theirs: A goes from "0020" to "0010"
// and B from "0010" to "0020". The test shows that the lines and the certification rows are moved
// by the item they belonged to beforehand, not by the number they hold halfway through.
TEST_F(BudgetTools, RenumberingFollowsTheOutlineAndTakesEachItemsLinesAlong)
{
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    ficha(o, "0001", "Reforma");
    fila(o, "0001", 0, "000", "0001", 0, "000");
    fila(o, "0001", 1, "0001", "01", 10, "000", 1, 0, 0, "01");
    // Outline order within chapter 01 is the record order: A then B, though B's position is
    // the lower one. A's new number is B's old one.
    fila(o, "0001", 9, "01", "A", 5, "0020", 1, 1, 0, "01");
    fila(o, "0001", 9, "01", "B", 7, "0010", 1, 1, 0, "01");
    fila(o, "0001", 1, "0001", "02", 20, "0000", 1, 0, 0, "02");
    fila(o, "0001", 9, "02", "C", 3, "0050", 1, 1, 0, "02");
    // Why the swap is the hard case: changing A's lines in place from "0020" to "0010" would put
    // LA beside LB, and the step for B would then carry both on to "0020".
    linea(o, "0001", "01", "0020", "0", "LA", 1, 1, 1, 1);   // A's line
    linea(o, "0001", "01", "0010", "0", "LB", 1, 1, 1, 1);   // B's line
    linea(o, "0001", "02", "0050", "0", "LC", 1, 1, 1, 1);
    // Order 5 is A's position before the renumbering, and this is the only tie between the
    // certification row and A.
    certificada(o, "01", 9, 5, 1, 1);

    ASSERT_TRUE(main->Acciones->Trigger("EsquemadePresupuestos"));
    settle();
    TFrmCapitulosPartidas *w = FrmCapitulosPartidas.data();
    ASSERT_TRUE(w);
    answers.clear();
    // The replies are used up in order: Yes to the question, then Ok to the closing message. Both
    // must be queued before the click, because the button's handler runs to its end inside it.
    answers.answer(data::Answer::Yes).answer(data::Answer::Ok);
    w->SpeedButton1->click();
    EXPECT_EQ(answers.texts(), (QStringList{"¿ Desea proceder al recálculo en función de la posición actual ?", "Proceso finalizado"}));

    data::Table &p = *o->PresupAux;
    p.refresh();
    // Within each chapter positions go up in tens, and SUBCAP is the same number padded to four
    // digits: 10 gives "0010" and 20 gives "0020". The count starts afresh in chapter 02, so C
    // falls from "0050" to "0010".
    EXPECT_DOUBLE_EQ(campo(p, "A", "ORDEN"), 10);
    EXPECT_EQ(p.fieldByName("SUBCAP").asString(), "0010");
    EXPECT_DOUBLE_EQ(campo(p, "B", "ORDEN"), 20);
    EXPECT_EQ(p.fieldByName("SUBCAP").asString(), "0020");
    EXPECT_DOUBLE_EQ(campo(p, "C", "ORDEN"), 10);
    EXPECT_EQ(p.fieldByName("SUBCAP").asString(), "0010");
    // The value is ignored; the call only puts the table on the chapter. Chapter 01 was written
    // with the three-digit "000", so reading "0000" shows that the renumbering rewrites chapters
    // as well.
    campo(p, "01", "ORDEN");
    EXPECT_EQ(p.fieldByName("SUBCAP").asString(), "0000");
    // Each item's lines went with it, none to the item that took its old number.
    data::Table &d = *o->DescompuestoAux;
    d.refresh();
    ASSERT_TRUE(d.locate("CODIGO", {"LA"}));
    EXPECT_EQ(d.fieldByName("SUBCAP").asString(), "0010");
    ASSERT_TRUE(d.locate("CODIGO", {"LB"}));
    EXPECT_EQ(d.fieldByName("SUBCAP").asString(), "0020");
    ASSERT_TRUE(d.locate("CODIGO", {"LC"}));
    EXPECT_EQ(d.fieldByName("SUBCAP").asString(), "0010");
    // The certification row of A follows it.
    data::Table &c = *o->CertificAux;
    c.refresh();
    ASSERT_TRUE(c.locate("MASTER;NIVEL", {"01", 9}));
    EXPECT_DOUBLE_EQ(c.fieldByName("ORDEN").asFloat(), 10);
    EXPECT_EQ(c.fieldByName("SUBCAP").asString(), "0010");
}

// Takes a sale amount of 4 × 250 = 1000 up to 1100 through the dialog and checks the result in two
// places, the item's price and the budget's own record. The dialog is modal, so all that happens
// in it is scripted beforehand and the figures are carried out in local variables.
TEST_F(BudgetTools, AdjustmentDialogAdjustsTheChosenBudgetAndTheEditorFollows)
{
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    ficha(o, "0001", "Reforma");
    fila(o, "0001", 0, "000", "0001", 0, "000");
    fila(o, "0001", 1, "0001", "01", 10, "0000", 1, 0, 0, "01");
    fila(o, "0001", 9, "01", "A", 10, "0010", 4, 250, 0, "01");
    // Still on the item just written. PREMAT 190 is its unit cost, so the dialog should show 4 ×
    // 190 = 760 as total cost. The two lines below agree with the item: prices 200 + 50 make 250,
    // and costs 150 + 40 make 190.
    o->PresupCalculs->edit();
    o->PresupCalculs->fieldByName("PREMAT").setAsFloat(190);
    o->PresupCalculs->post();
    linea(o, "0001", "01", "0010", "1", "M1", 200, 1, 1, 150);
    linea(o, "0001", "01", "0010", "0", "O1", 50, 1, 1, 40);

    EXPECT_TRUE(main->Acciones->Find("Ajustar")->isEnabled());
    workstest::ModalScript script;
    // The starting value is one the dialog cannot be expected to give, so a script that never ran
    // would show up in the check.
    double sugerido = -1;
    QString venta, coste;
    bool aceptable = false;
    script.then([&](QWidget &win) {
        auto *d = qobject_cast<TFrmAjustaPresup *>(&win);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Ajustar Presupuesto");
        EXPECT_EQ(d->BuscaObraAjuste->currentText(), "001/2026");
        EXPECT_FALSE(d->AceptarBtn->isEnabled());
        // Setting the index from code opens no list and so closes none. The handler for the
        // closing list is therefore called directly; it is what loads the amounts and enables the
        // accept button.
        d->PresupCombo->Rellena();
        ASSERT_EQ(d->PresupCombo->count(), 1);
        d->PresupCombo->setCurrentIndex(0);
        d->PresupComboCloseUp();
        venta = d->ImporteActLbl->text();
        coste = d->TotCostPresupLbl->text();
        aceptable = d->AceptarBtn->isEnabled();
        // A new amount of 1.100 on a sale amount of 1.000: 10 % on the sale price.
        d->TipoActCombo->setCurrentIndex(2);
        // The two fields work each other out, and both directions are checked: 1100 on 1000 gives
        // 10 %, and 10 % on 1000 gives 1100 again. As above, the change handlers are called by
        // hand after the value is set.
        d->NuevoImporteEdt->SetValue(1100);
        d->NuevoImporteEdtChange();
        EXPECT_NEAR(d->GlobalEdt->Value(), 10, 1e-9);
        d->GlobalEdtChange();
        sugerido = d->NuevoImporteEdt->Value();
        d->grab().save(QDir::temp().filePath("TFrmAjustaPresup.png"));
        // The replies have to be waiting before the click, since the adjustment asks for
        // confirmation and reports its end before the click returns.
        answers.answer(data::Answer::Yes).answer(data::Answer::Ok);
        d->AceptarBtn->click();
    });
    EXPECT_TRUE(main->Acciones->Trigger("Ajustar"));
    settle();
    // Without this check a dialog that never opened would skip all the expectations inside the
    // script unnoticed.
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(venta, "1.000,00");
    EXPECT_EQ(coste, "760,00");
    EXPECT_TRUE(aceptable);
    EXPECT_NEAR(sugerido, 1100, 1e-9);
    EXPECT_TRUE(answers.texts().contains("Proceso de ajuste finalizado")) << answers.texts().join("|").toStdString();

    data::Table &p = *o->PresupAux;
    p.refresh();
    // The 10 % goes on the unit price, 250 to 275, and with a quantity of 4 that makes the 1100
    // asked for.
    EXPECT_NEAR(campo(p, "A", "PREMOB"), 275, 1e-9);
    data::Table &f = *o->FitObraAux;
    f.refresh();
    ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
    // Amounts are compared to within half a cent, as a total may carry the remains of rounding.
    EXPECT_NEAR(f.fieldByName("IMPO").asFloat(), 1100, 0.005);
}

// Covers two refusals. An issued certification is noticed as soon as the budget is chosen, while a
// budget without an amount is noticed only on accepting. The dialog is built directly and never
// run modally, so its handlers can be called one after another.
TEST_F(BudgetTools, AdjustmentRefusesABudgetWithAnIssuedCertificationAndAnAmountOfNothing)
{
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    ficha(o, "0001", "Reforma");
    fila(o, "0001", 0, "000", "0001", 0, "000");
    // Quantity and price are both 0, so the budget amounts to nothing. That serves the second half
    // of the test, where no percentage of 0 could reach 500.
    fila(o, "0001", 9, "01", "A", 10, "0010", 0, 0, 0, "01");
    data::Table &t = *o->TabCertAux;
    t.append();
    t.fieldByName("NUMPRE").setAsString("0001");
    t.fieldByName("NUMCERT").setAsInteger(1);
    t.fieldByName("EMIT").setAsBoolean(true);
    t.post();

    TFrmAjustaPresup d(*dm, main.get());
    d.PresupCombo->Rellena();
    d.PresupCombo->setCurrentIndex(0);
    answers.clear();
    answers.answer(data::Answer::Ok);
    d.PresupComboCloseUp();
    EXPECT_EQ(answers.texts(), QStringList{"No se puede ajustar el presupuesto. Existen certificaciones emitidas"});
    EXPECT_FALSE(d.AceptarBtn->isEnabled());
    // The refused choice is taken back as well, so no budget stays selected behind the disabled
    // button.
    EXPECT_TRUE(d.PresupCombo->currentText().isEmpty());

    // Without certifications: an amount typed over a budget of 0 is refused with a message.
    t.first();
    // This is the only certification row, and with it gone the same budget can be chosen in the
    // same dialog.
    t.deleteRecord();
    d.PresupCombo->setCurrentIndex(0);
    d.PresupComboCloseUp();
    EXPECT_TRUE(d.AceptarBtn->isEnabled());
    d.NuevoImporteEdt->SetValue(500);
    d.NuevoImporteEdtChange();
    answers.clear();
    answers.answer(data::Answer::Ok);
    d.AceptarBtn->click();
    EXPECT_EQ(answers.texts(), QStringList{"El presupuesto no tiene importe: no se puede ajustar a un nuevo importe."});
    // The refusal must leave the dialog open and unaccepted.
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// Two budgets share one material so that gathering, splitting and summing can be told apart by
// their figures. Each line counts its own quantity times the quantity of its item: MAT1 comes to
// 10 × (2 + 3) = 50 in budget 0001 and 1 × 4 in budget 0002.
TEST_F(BudgetTools, ConceptListGathersSplitsSumsAndSearches)
{
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    ficha(o, "0001", "Reforma");
    fila(o, "0001", 0, "000", "0001", 0, "000");
    fila(o, "0001", 9, "01", "A", 10, "0010", 10, 0, 0, "01");
    // Two lines of the same code (quantities 2 and 3, prices 5 and 7): one row, quantity 50,
    // the first line's price.
    linea(o, "0001", "01", "0010", "1", "MAT1", 5, 2, 1, 4);
    linea(o, "0001", "01", "0010", "1", "MAT1", 7, 3, 1, 4);
    linea(o, "0001", "01", "0010", "0", "OF1", 20, 1, 0, 15, "Oficial de primera");
    // An item without decomposition: 3 × 1,005 is just below 3,015 and gives 3,01.
    fila(o, "0001", 9, "01", "B", 20, "0020", 3, 1.005, 0, "01");
    // Annulled items count nothing.
    fila(o, "0001", 9, "01", "X", 30, "0030", 100, 0, 0, "01");
    // Edits item X, still current after fila(). Its quantity of 100 and the line of 100 below
    // would add 10000 units of MAT1, so counting it by mistake could not go unseen.
    o->PresupCalculs->edit();
    o->PresupCalculs->fieldByName("ESTAT").setAsString("A");
    o->PresupCalculs->post();
    linea(o, "0001", "01", "0030", "1", "MAT1", 5, 100, 1, 4);
    // A second budget using the same material.
    fila(o, "0002", 0, "000", "0002", 0, "000");
    fila(o, "0002", 9, "01", "Z", 10, "0010", 1, 0, 0, "01");
    linea(o, "0002", "01", "0010", "1", "MAT1", 5, 4, 1, 4);

    // The report chooser as the reports subsystem sets it at start-up, recording its call.
    QList<int> tipos;
    // The chooser is a variable shared by the whole program, and the replacement holds a reference
    // to the local list. It has to be put back before that list goes out of scope, or a later
    // print would write into dead memory.
    const auto savedChooser = core::ImprimeInformeTipo;
    core::ImprimeInformeTipo = [&](QWidget *, int tipo) { tipos << tipo; };
    EXPECT_TRUE(main->Acciones->Trigger("RelacionPorConceptos"));
    settle();
    TFrmListaConceptos *w = FrmListaConceptos.data();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Listado de Conceptos de la obra");
    ASSERT_TRUE(w->ImprimirBtn->isEnabled());
    w->ImprimirBtn->click();
    core::ImprimeInformeTipo = savedChooser;
    EXPECT_EQ(tipos, QList<int>{27}) << "the concept reports of the catalogue";
    data::MemTable &l = *w->TotTotales;
    // Item B has no lines and so makes no row here; its amount appears only in the labels.
    EXPECT_EQ(l.recordCount(), 2);
    EXPECT_DOUBLE_EQ(campo(l, "MAT1", "CANT"), 54);
    EXPECT_DOUBLE_EQ(l.fieldByName("PRECIO").asFloat(), 5);
    // 50 + 4 units at the first line's price of 5. The other line's price of 7 plays no part in
    // the amount.
    EXPECT_DOUBLE_EQ(l.fieldByName("TOTVENTA").asFloat(), 270);
    // A factor of 0 is no factor: the labour line counts its quantity.
    EXPECT_DOUBLE_EQ(campo(l, "OF1", "CANT"), 10);
    // The labels are indexed by kind: 0 and 1 follow the line's TIPO, 4 is for items without
    // lines, and 5 is the sum. Sales are 200 for labour, 270 for material and 3.01 for item B,
    // together 473.01. The cost of the material is 54 × 4 = 216.
    EXPECT_EQ(w->VentaLbl[4]->text(), "3,01");
    EXPECT_EQ(w->VentaLbl[1]->text(), "270,00");
    EXPECT_EQ(w->CosteLbl[1]->text(), "216,00");
    EXPECT_EQ(w->VentaLbl[0]->text(), "200,00");
    EXPECT_EQ(w->VentaLbl[5]->text(), "473,01");

    // One kind only.
    w->MatBtn->click();
    EXPECT_FALSE(w->TotBtn->isChecked());
    EXPECT_EQ(l.recordCount(), 1);
    w->TotBtn->click();
    EXPECT_EQ(l.recordCount(), 2);

    // Split by budget: one tab per budget and "TOTALES".
    w->SeparaPresupChk->click();
    ASSERT_EQ(w->NumPresupTab->count(), 3);
    EXPECT_EQ(w->NumPresupTab->tabText(2), "TOTALES");
    EXPECT_EQ(l.recordCount(), 2);   // budget 0001
    // The 270 of the full list divides into 50 × 5 = 250 for this budget and 4 × 5 = 20 for the
    // next tab. Splitting also empties the label for items without lines, even though item B is in
    // budget 0001.
    EXPECT_EQ(w->VentaLbl[1]->text(), "250,00");
    EXPECT_EQ(w->VentaLbl[4]->text(), "0,00");
    w->NumPresupTab->setCurrentIndex(1);
    EXPECT_EQ(l.recordCount(), 1);
    EXPECT_EQ(w->VentaLbl[1]->text(), "20,00");

    // Search: the first description that begins with the text, case counting.
    w->SeparaPresupChk->click();
    QString texto = "Oficial";
    w->PideBusqueda = [&](QString &t) {
        t = texto;
        return true;
    };
    w->BuscaTotales();
    EXPECT_EQ(l.fieldByName("CODIGO").asString(), "OF1");
    answers.clear();
    answers.answer(data::Answer::Ok);
    texto = "oficial";
    w->BuscaTotales();
    EXPECT_EQ(answers.texts(), QStringList{"No hay coincidencias"});

    w->parentWidget()->resize(1366, 700);
    settle();
    w->grab().save(QDir::temp().filePath("TFrmListaConceptos.png"));
}

// Runs without any window: the works module is opened directly on a folder. The test root is
// declared before the module and is therefore destroyed after it.
TEST(ConceptList, LongCodeLessDescriptionsMakeTwoRowsAndOneBudgetHasNoTotalsTab)
{
    workstest::TestRoot root;
    root.makeGeneral();
    const QString folder = root.makeWorks("Casa");
    TDMObra dm;
    dm.Conecta(folder);
    dm.OpenTables();
    auto fila = [&](const QString &numpre, int nivel, const QString &subcap, double cant) {
        data::Table &t = *dm.PresupCalculs;
        t.append();
        t.fieldByName("NOBRA").setAsString("001/2026");
        t.fieldByName("NUMPRE").setAsString(numpre);
        t.fieldByName("NIVEL").setAsInteger(nivel);
        t.fieldByName("MASTER").setAsString("01");
        t.fieldByName("SUBCAP").setAsString(subcap);
        t.fieldByName("CANT").setAsFloat(cant);
        t.post();
    };
    fila("0001", 0, "000", 1);
    fila("0001", 9, "0010", 1);
    const QString larga = QString(70, 'x');
    // Writes three lines without a code: the 70-character description twice in the first round,
    // then "corta" in the second. The two long lines are alike in every field set here and still
    // must not be merged, hence three rows in the list.
    for (int i = 0; i < 2; ++i) {
        data::Table &t = *dm.DescompuestoAux;
        t.append();
        t.fieldByName("NPRE").setAsString("001/2026");
        t.fieldByName("NUMPRE").setAsString("0001");
        t.fieldByName("MASTER").setAsString("01");
        t.fieldByName("SUBCAP").setAsString("0010");
        t.fieldByName("TIPO").setAsString("1");
        t.fieldByName("DESCLINEA").setAsString(i == 0 ? larga : "corta");
        t.fieldByName("CANT").setAsFloat(1);
        t.fieldByName("FACTOR").setAsFloat(1);
        t.post();
        if (i == 0) {
            t.append();
            t.fieldByName("NPRE").setAsString("001/2026");
            t.fieldByName("NUMPRE").setAsString("0001");
            t.fieldByName("MASTER").setAsString("01");
            t.fieldByName("SUBCAP").setAsString("0010");
            t.fieldByName("TIPO").setAsString("1");
            t.fieldByName("DESCLINEA").setAsString(larga);
            t.fieldByName("CANT").setAsFloat(1);
            t.fieldByName("FACTOR").setAsFloat(1);
            t.post();
        }
    }
    const works::ListaConceptos l = works::ConstruyeListaConceptos(dm, false);
    ASSERT_EQ(l.filas.size(), 3u);
    // With a single budget a totals tab would only repeat it, so just the budget's number is
    // returned.
    EXPECT_EQ(works::PestanasPresupuestos(dm), QStringList{"0001"});
}

namespace {

// A price base with chapter 01 and two items, each with lines.
struct BaseDePrecios {
    // A reference, not a copy: the data module belongs to the fixture and must outlive this
    // object.
    TDMGeneral &dm;
    // `g` has the price-base rules (the fixture wires the works subsystem).
    explicit BaseDePrecios(TDMGeneral &g) : dm(g)
    {
        // The chapter has to be there, and current, before the items: item() sets no chapter of
        // its own, and the items take it from the one selected.
        dm.DBCapitulos->append();
        dm.DBCapitulos->fieldByName("CAP").setAsString("01");
        dm.DBCapitulos->fieldByName("DESCAP").setAsString("Albañilería");
        dm.DBCapitulos->post();
        // The lines are pairs of price and cost. A01 adds up to 10 + 2 + 5 + 1 = 18 in price and 8
        // + 1 + 4 + 1 = 14 in cost. Its title has capitals where its description has none, which
        // the search test makes use of.
        item("A01", "Tabique de LADRILLO", "Tabique de ladrillo hueco doble", {{10, 8}, {2, 1}, {5, 4}, {1, 1}});
        item("B01", "Enfoscado O'Connor", "Enfoscado de mortero", {{3, 2}});
    }
    // The item is posted before its lines, because the lines name no item either and attach to the
    // one that is current.
    void item(const QString &codigo, const QString &titulo, const QString &desc, const std::vector<std::pair<double, double>> &lineas)
    {
        data::Table &p = *dm.DBPartidas;
        p.append();
        p.fieldByName("CODIGO").setAsString(codigo);
        p.fieldByName("DENOMPRE").setAsString(titulo);
        p.fieldByName("DESC1").setAsString(desc);
        p.post();
        for (const auto &[precio, coste] : lineas) {
            data::Table &d = *dm.DBDescomp;
            d.append();
            d.fieldByName("TIPO").setAsString("1");
            d.fieldByName("DESCLINEA").setAsString("Linea");
            d.fieldByName("CANT").setAsFloat(1);
            d.fieldByName("FACTOR").setAsFloat(1);
            d.fieldByName("PRECIO").setAsFloat(precio);
            d.fieldByName("PCOST").setAsFloat(coste);
            d.post();
        }
    }
    // Finding the item also brings up its lines in DBDescomp. FACTOR is left out of the product,
    // as item() writes 1 in every line. Afterwards the item stays current and its lines stand at
    // the end.
    double suma(const QString &codigo)
    {
        EXPECT_TRUE(dm.DBPartidas->locate("CODIGO", {codigo})) << codigo.toStdString();
        double s = 0;
        for (dm.DBDescomp->first(); !dm.DBDescomp->eof(); dm.DBDescomp->next())
            s += dm.DBDescomp->fieldByName("PRECIO").asFloat() * dm.DBDescomp->fieldByName("CANT").asFloat();
        return s;
    }
};

} // namespace

// Goes through the window in one run, where each step starts from the result of the last: the
// duplicate A02 supplies the clipboard for pasting onto B01, deletion then works on A01, and A02
// serves again for moving a line.
TEST_F(BudgetTools, PriceBaseWindowCopiesPastesDuplicatesAndDeletesSeveralLines)
{
    BaseDePrecios base(*dm);
    EXPECT_TRUE(main->Acciones->Find("Partidas")->isEnabled());
    EXPECT_TRUE(main->Acciones->Find("Capitulos")->isEnabled());
    ASSERT_TRUE(main->Acciones->Trigger("Partidas"));
    settle();
    TFrmBasePrecios *w = FrmBasePrecios.data();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Base de Datos de Precios");
    EXPECT_EQ(w->CapitulosCombo->currentText(), "Albañilería");
    data::Table &p = *dm->DBPartidas;
    ASSERT_EQ(p.recordCount(), 2);

    // Duplicate A01: a code that exists keeps the dialog open; a new one makes the item.
    ASSERT_TRUE(p.locate("CODIGO", {"A01"}));
    QStringList vistos;
    // Takes the place of running the dialog. It receives the dialog already set up, works its
    // handlers and returns its result, which the window treats as the user's answer.
    w->EjecutaPegado = [&](TFrmPastePartidas &d) {
        vistos << d.windowTitle() << d.CodigoLbl->text();
        EXPECT_EQ(d.Tipo(), int(TFrmPastePartidas::AnadirAlFinal));
        answers.clear();
        answers.answer(data::Answer::Ok);
        d.CodiPartidaEdt->setText("B01");
        d.AceptarBtnClick();
        EXPECT_EQ(answers.texts(), QStringList{"El código de la partida ya existe en la base de datos"});
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        d.CodiPartidaEdt->setText("A02");
        d.AceptarBtnClick();
        return d.result();
    };
    w->DuplicarPartida1Click();
    // Also proves that the replacement was called, as the expectations inside it would otherwise
    // have been skipped.
    EXPECT_EQ(vistos, (QStringList{"Duplicado de Partidas", "A01"}));
    // The clipboard is the user's own, under the data root's "tmp".
    EXPECT_TRUE(QFileInfo::exists(works::CarpetaPortapapeles(*dm, false) + "/dbcodprepp.dbf"));
    EXPECT_TRUE(works::CarpetaPortapapeles(*dm, false).startsWith(dm->CarpetaObras));
    p.refresh();
    ASSERT_EQ(p.recordCount(), 3);
    ASSERT_TRUE(p.locate("CODIGO", {"A02"}));
    EXPECT_EQ(p.fieldByName("DENOMPRE").asString(), "Tabique de LADRILLO");
    EXPECT_EQ(p.fieldByName("DESC1").asString(), "Tabique de ladrillo hueco doble");
    EXPECT_EQ(dm->DBDescomp->recordCount(), 4);
    // The copy is priced from its copied lines: 18 in price and 14 in cost, the sums of A01.
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), 18);
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMAT").asFloat(), 14);

    // Pasting onto B01 keeps its code, takes the title, description and lines after the
    // question about its own lines.
    ASSERT_TRUE(p.locate("CODIGO", {"B01"}));
    w->EjecutaPegado = [](TFrmPastePartidas &d) {
        EXPECT_FALSE(d.MedicChk->isEnabled());
        EXPECT_EQ(d.PresupChk->text(), "Pegar Precio de Partida");
        d.SetTipo(TFrmPastePartidas::SobreSeleccionada);
        d.AceptarBtnClick();
        return d.result();
    };
    answers.clear();
    answers.answer(data::Answer::Yes);
    w->PegarPartida1Click();
    EXPECT_EQ(answers.texts(), QStringList{"   El descompuesto no está vacio\r\n¿ Desea eliminar la descomposición ?"});
    ASSERT_TRUE(p.locate("CODIGO", {"B01"}));
    EXPECT_EQ(p.fieldByName("DENOMPRE").asString(), "Tabique de LADRILLO");
    // Four lines and not five, and a price of 18 and not 21: B01's own line of price 3 went before
    // the others came in.
    EXPECT_EQ(dm->DBDescomp->recordCount(), 4);
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), 18);

    // Three lines selected and deleted at once: no questions, and the item is priced again
    // from the line it has left.
    ASSERT_TRUE(p.locate("CODIGO", {"A01"}));
    w->BasePrecios->setCurrentIndex(1);
    settle();
    DatasetModel *m = w->DBDescompuestoGrd->Model();
    ASSERT_EQ(m->rowCount(), 4);
    // The rows marked are the ones with prices 10, 2 and 5. The line left has price 1 and cost 1,
    // and these must become the item's figures.
    for (int r : {0, 1, 2})
        m->SetSelected(r, true);
    answers.clear();
    w->BorraSeleccion(w->DBDescompuestoGrd);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(dm->DBDescomp->recordCount(), 1);
    ASSERT_TRUE(p.locate("CODIGO", {"A01"}));
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), 1);
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMAT").asFloat(), 1);

    // A line dropped on the first line takes half its ORDEN.
    ASSERT_TRUE(p.locate("CODIGO", {"A02"}));
    data::Table &d = *dm->DBDescomp;
    d.first();
    const data::Bookmark primera = d.bookmark();
    const double ordenPrimera = d.fieldByName("ORDEN").asFloat();
    d.last();
    const data::Bookmark ultima = d.bookmark();
    // The line to be moved is made current so that CurrentRow() gives its row in the grid. The
    // target is handed over separately as a bookmark, which stays valid while the table moves.
    d.gotoBookmark(ultima);
    settle();
    m->UnselectAll();
    m->SetSelected(m->CurrentRow(), true);
    ASSERT_EQ(m->SelectedList(), QList<data::Bookmark>{ultima});
    w->MueveLinea(primera);
    d.gotoBookmark(ultima);
    // Nothing stands before the first line, so the new order lies midway between 0 and the
    // target's; a first line at 10 would give 5.
    EXPECT_DOUBLE_EQ(d.fieldByName("ORDEN").asFloat(), ordenPrimera / 2);

    w->BasePrecios->setCurrentIndex(0);
    w->parentWidget()->resize(1366, 700);
    settle();
    w->grab().save(QDir::temp().filePath("TFrmBasePrecios.png"));

    ASSERT_TRUE(main->Acciones->Trigger("Capitulos"));
    settle();
    ASSERT_TRUE(FrmCapitulosBase);
    EXPECT_EQ(FrmCapitulosBase->windowTitle(), "Capítulos de Base de Precios");
    EXPECT_EQ(FrmCapitulosBase->CategoriasGrd->Model()->rowCount(), 1);
}

TEST_F(BudgetTools, PriceSearchMatchesTheTypedTextLiterallyAndReturnsTheChoice)
{
    BaseDePrecios base(*dm);
    // Both options start switched off, so a change found later can only come from the dialog.
    dm->CopiaTexto = false;
    dm->CopiaDesc = false;
    struct Caso {
        QString texto;
        int filas;
    };
    // Small letters find capitals, capitals find any case, mixed case only itself; a quote
    // is text like any other.
    const Caso casos[] = {{"ladrillo", 1}, {"TABIQUE", 1}, {"Tabique de LADRILLO", 1}, {"TaBiQue", 0},
                          {"O'Connor", 1}, {"' OR ''='", 0}, {"", 2}};
    // Kept outside the block because the result is needed after it, while the script must be gone
    // before the next one is set up.
    std::optional<PartidaElegida> r;
    {
    workstest::ModalScript script;
    script.then([&](QWidget &win) {
        auto *f = qobject_cast<TFrmBuscaPartidas *>(&win);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Búsqueda de Partidas");
        EXPECT_EQ(f->PreciosView->topLevelItemCount(), 1);
        EXPECT_EQ(f->PreciosView->topLevelItem(0)->childCount(), 2);
        f->TipoBusqueda->setCurrentIndex(1);
        for (const Caso &c : casos) {
            f->BuscadorEdt->setText(c.texto);
            f->BuscarBtnClick();
            // The search narrows the item table itself, so its record count is the number of hits.
            // An empty text finds both items.
            EXPECT_EQ(dm->DBPartidas->recordCount(), c.filas) << c.texto.toStdString();
        }
        f->BuscadorEdt->setText("O'Connor");
        f->BuscarBtnClick();
        f->CopyTextChk->setChecked(true);
        f->grab().save(QDir::temp().filePath("TFrmBuscaPartidas.png"));
        f->accept();
    });
    r = BuscarPartidaBase(*dm, false, main.get());
    }
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->capitulo);
    EXPECT_TRUE(dm->CopiaTexto);
    // The items are back on their chapter, on the chosen one.
    EXPECT_TRUE(dm->DBPartidas->masterSource());
    EXPECT_EQ(dm->DBPartidas->recordCount(), 2);
    EXPECT_EQ(dm->DBPartidas->fieldByName("CODIGO").asString(), "B01");

    // Cancelled: nothing, and the options stay.
    {
        workstest::ModalScript cancel;
        cancel.then([](QWidget &win) {
            auto *f = qobject_cast<TFrmBuscaPartidas *>(&win);
            f->CopyDescChk->setChecked(true);
            f->reject();
        });
        EXPECT_FALSE(BuscarPartidaBase(*dm, false, main.get()));
    }
    // The box was ticked before the dialog was rejected, so the option shows that ticks are taken
    // over only on acceptance.
    EXPECT_FALSE(dm->CopiaDesc);

    // Chapters only: a double click on a chapter gives it.
    workstest::ModalScript chapters;
    chapters.then([](QWidget &win) {
        auto *f = qobject_cast<TFrmBuscaPartidas *>(&win);
        EXPECT_FALSE(f->OpcionesPnl->isVisible());
        EXPECT_EQ(f->PreciosView->topLevelItem(0)->childCount(), 0);
        f->PreciosView->setCurrentItem(f->PreciosView->topLevelItem(0));
        // Sends the tree's own signal instead of simulating the mouse. The dialog has to close by
        // itself on it, since the script does nothing more.
        emit f->PreciosView->itemDoubleClicked(f->PreciosView->topLevelItem(0), 0);
    });
    const auto cap = BuscarPartidaBase(*dm, true, main.get());
    ASSERT_TRUE(cap);
    EXPECT_TRUE(cap->capitulo);
}

TEST_F(BudgetTools, PriceSearchSaysWhenTheChosenItemsChapterIsNotInThePriceBase)
{
    BaseDePrecios base(*dm);
    // An item of chapter "09", which the price base does not have (another program wrote it).
    {
        // A table opened separately on the same file is not tied to the selected chapter, so it
        // can hold a row whose chapter does not exist. The block closes it before the search
        // begins.
        data::Table p(*dm->BravonettaGeneral, "DBCodpre.DBF");
        p.open();
        p.append();
        p.fieldByName("CAP").setAsString("09");
        p.fieldByName("CODIGO").setAsString("Z01");
        p.fieldByName("DENOMPRE").setAsString("Partida huérfana");
        p.post();
    }
    // Hides the fixture's member of the same name, so the messages checked below are those of this
    // prompt alone.
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    std::optional<PartidaElegida> r;
    {
        workstest::ModalScript script;
        script.then([&](QWidget &win) {
            auto *f = qobject_cast<TFrmBuscaPartidas *>(&win);
            ASSERT_TRUE(f);
            f->TipoBusqueda->setCurrentIndex(1);
            f->BuscadorEdt->setText("huérfana");
            f->BuscarBtnClick();
            ASSERT_EQ(dm->DBPartidas->recordCount(), 1);
            f->accept();
        });
        r = BuscarPartidaBase(*dm, false, main.get());
    }
    // The choice stands (it is read again by its bookmark); the chapter it could not be put on
    // is told, not passed over.
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->capitulo);
    EXPECT_EQ(answers.texts(), QStringList{"La partida elegida es del capítulo 09, que no está en la base de precios."});
    EXPECT_TRUE(dm->DBPartidas->masterSource());
}

// Follows one price in both directions, from the base into a budget item and back. The base item
// has prices 10, 2, 5 and 1, but the budget has its own price of 7 for MAT9, the first line, so
// the item should end at 7 + 2 + 5 + 1 = 15 instead of 18.
TEST_F(BudgetTools, BudgetItemTakesAPriceFromTheBaseAndGivesOneBack)
{
    BaseDePrecios base(*dm);
    TDMObra *o = abre();
    ASSERT_TRUE(o);
    ficha(o, "0001", "Reforma");
    fila(o, "0001", 0, "000", "0001", 0, "000", 1, 0, 0, "000");
    fila(o, "0001", 1, "0001", "01", 10, "0000", 1, 0, 0, "01");
    // The record number is kept because the window finds its tree node by it.
    const uint32_t item = fila(o, "0001", 9, "01", "P1", 10, "0010", 2, 50, 0, "01");
    // The item already has a line; the budget prices resource "MAT9" at 7.
    linea(o, "0001", "01", "0010", "1", "OLD", 50, 1, 1, 40);
    data::Table &t = *o->Totales;
    t.append();
    t.fieldByName("NUMPRE").setAsString("0001");
    t.fieldByName("CODIGO").setAsString("MAT9");
    t.fieldByName("PRECIO").setAsFloat(7);
    t.fieldByName("PCOST").setAsFloat(6);
    t.post();
    // Base item A01's lines: give one of them the code MAT9.
    ASSERT_TRUE(dm->DBPartidas->locate("CODIGO", {"A01"}));
    const data::Bookmark a01 = dm->DBPartidas->bookmark();
    dm->DBDescomp->first();
    dm->DBDescomp->edit();
    dm->DBDescomp->fieldByName("CODIGO").setAsString("MAT9");
    dm->DBDescomp->post();

    ASSERT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
    settle();
    TFrmPresup *w = FrmPresup.data();
    ASSERT_TRUE(w);
    QTreeWidgetItem *node = w->NodoDeRegistro(item);
    ASSERT_TRUE(node);
    w->EstructuraTree->setCurrentItem(node);
    settle();
    // Makes sure that selecting the node has also moved the budget table, since the menu handlers
    // act on the current row.
    ASSERT_EQ(o->Presup->fieldByName("CODIGO").asString(), "P1");

    // Insert: texts off, decomposition on; the item's own line goes after the question.
    works::BuscaEnBasePrecios = [&](TDMGeneral &, bool soloCapitulos, QWidget *) -> std::optional<PartidaElegida> {
        EXPECT_FALSE(soloCapitulos);
        dm->CopiaTexto = false;
        dm->CopiaDesc = true;
        return PartidaElegida{false, a01};
    };
    answers.clear();
    answers.answer(data::Answer::Yes);
    w->InsertarpreciodeBasedePrecios1Click();
    // The new price over an item with lines: the price rule asks first, and Yes takes its
    // lines away before the base's come in.
    EXPECT_EQ(answers.texts(), QStringList{"Esta partida tiene un descompuesto Asociado. \r\n¿ Desea eliminarlo ?"});
    data::Table &p = *o->PresupAux;
    p.refresh();
    // The item takes over the code of the base along with the price, so it can no longer be found
    // as P1.
    ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", "A01"}));
    EXPECT_EQ(p.fieldByName("DENOMPRE").asString(), "Partida P1");   // texts not copied
    data::Table &d = *o->DescompuestoAux;
    d.refresh();
    QList<double> ordenes;
    double venta = 0;
    for (d.first(); !d.eof(); d.next()) {
        ordenes << d.fieldByName("ORDEN").asFloat();
        venta += d.fieldByName("PRECIO").asFloat() * d.fieldByName("CANT").asFloat() * d.fieldByName("FACTOR").asFloat();
        if (d.fieldByName("CODIGO").asString().trimmed() == "MAT9") {
            EXPECT_DOUBLE_EQ(d.fieldByName("PRECIO").asFloat(), 7);
        }
    }
    // Four lines numbered in tens, so the old line is gone and the base's lines were added in
    // order.
    EXPECT_EQ(ordenes, (QList<double>{10, 20, 30, 40}));
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), venta);
    EXPECT_EQ(o->Presup->fieldByName("PREMOB").tag(), 0);

    // Copy back to the base: the code exists, so A01 is overwritten in its own chapter even
    // though another chapter is chosen.
    dm->DBCapitulos->append();
    dm->DBCapitulos->fieldByName("CAP").setAsString("02");
    dm->DBCapitulos->fieldByName("DESCAP").setAsString("Pinturas");
    dm->DBCapitulos->post();
    // The chapter just added is still current, so this marks "02", a different one from the
    // chapter A01 belongs to.
    const data::Bookmark otro = dm->DBCapitulos->bookmark();
    works::BuscaEnBasePrecios = [&](TDMGeneral &, bool soloCapitulos, QWidget *) -> std::optional<PartidaElegida> {
        EXPECT_TRUE(soloCapitulos);
        return PartidaElegida{true, otro};
    };
    answers.clear();
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    w->CopiarPrecioaBasedePrecios1Click();
    // Stops the test here if a text is missing, because the next line reads the second one by
    // index.
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts()[1].startsWith("El código de partida ya existe en la base de datos\r\nA01."));
    // This table is used because it lists the items of all chapters. DBPartidas shows one chapter
    // at a time and would miss a second A01 made by mistake in "02".
    data::Table &todas = *dm->Partidas;
    todas.refresh();
    int n = 0;
    for (todas.first(); !todas.eof(); todas.next())
        n += todas.fieldByName("CODIGO").asString().trimmed() == "A01";
    EXPECT_EQ(n, 1);
    ASSERT_TRUE(todas.locate("CODIGO", {"A01"}));
    EXPECT_EQ(todas.fieldByName("CAP").asString(), "01");
    EXPECT_EQ(todas.fieldByName("DENOMPRE").asString(), "Partida P1");
    EXPECT_DOUBLE_EQ(todas.fieldByName("PREMOB").asFloat(), venta);

    // Inserting it again over an item with lines: the question is asked once, and No keeps
    // its lines as they are.
    const data::Bookmark a01b = todas.bookmark();
    works::BuscaEnBasePrecios = [&](TDMGeneral &, bool, QWidget *) -> std::optional<PartidaElegida> {
        dm->CopiaDesc = true;
        return PartidaElegida{false, a01b};
    };
    answers.clear();
    answers.answer(data::Answer::No);
    w->InsertarpreciodeBasedePrecios1Click();
    EXPECT_EQ(answers.texts().size(), 1);
    d.refresh();
    EXPECT_EQ(d.recordCount(), 4);
    works::BuscaEnBasePrecios = BuscarPartidaBase;
}

TEST_F(BudgetTools, PriceBaseLinesAreDraggedAndTypedCodesKeptChaptersChosenAndPrinted)
{
    BaseDePrecios base(*dm);
    ASSERT_TRUE(main->Acciones->Trigger("Partidas"));
    settle();
    TFrmBasePrecios *w = FrmBasePrecios.data();
    ASSERT_TRUE(w);
    data::Table &p = *dm->DBPartidas;
    data::Table &d = *dm->DBDescomp;
    ASSERT_TRUE(p.locate("CODIGO", {"A01"}));
    w->BasePrecios->setCurrentIndex(1);
    settle();
    DBGrid *g = w->DBDescompuestoGrd;
    DatasetModel *m = g->Model();
    ASSERT_EQ(m->rowCount(), 4);
    // Lines are remembered by record number, because their place in the grid changes with each
    // drop.
    std::vector<data::Bookmark> lineas;
    std::vector<double> ordenes;
    for (d.first(); !d.eof(); d.next()) {
        lineas.push_back(d.recNo());
        ordenes.push_back(d.fieldByName("ORDEN").asFloat());
    }
    // Moves the table to the line asked for, so the current line is a different one after each
    // call.
    auto orden = [&](data::Bookmark b) {
        d.gotoBookmark(b);
        return d.fieldByName("ORDEN").asFloat();
    };
    // The last line marked and let go on the second: between the first and the second, as
    // the windowing system delivers a drop; a drag from another window is refused.
    auto suelta = [&](QObject *ventana, data::Bookmark movido, int fila) {
        m->UnselectAll();
        for (int r = 0; r < m->rowCount(); ++r) {
            data::Bookmark x = 0;
            d.withRowAt(r, [&] { x = d.recNo(); });
            if (x == movido)
                m->SetSelected(r, true);
        }
        std::unique_ptr<QMimeData> mime(ArrastreVista::Carga(ventana, "DBDescompuestoGrd", movido));
        const QPoint punto = g->visualRect(m->index(fila, 1)).center();
        QDragMoveEvent over(punto, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier, QEvent::DragEnter);
        QCoreApplication::sendEvent(g->viewport(), &over);
        if (!over.isAccepted())
            return false;
        QDropEvent drop(QPointF(punto), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(g->viewport(), &drop);
        settle();
        return true;
    };
    EXPECT_FALSE(suelta(main.get(), lineas[3], 1));
    ASSERT_TRUE(suelta(w, lineas[3], 1));
    // Midway between the neighbours: with orders 10 and 20 the moved line would get 15.
    EXPECT_DOUBLE_EQ(orden(lineas[3]), ordenes[0] + (ordenes[1] - ordenes[0]) / 2);
    EXPECT_TRUE(m->SelectedList().isEmpty());
    // Again and again in front of the same line: when no room is left the item's lines are
    // numbered again, and no two lines ever share an order.
    data::Bookmark x = lineas[2], y = lineas[3];
    for (int k = 0; k < 20; ++k) {
        int fila = -1;
        for (int r = 0; r < m->rowCount(); ++r) {
            data::Bookmark b = 0;
            d.withRowAt(r, [&] { b = d.recNo(); });
            if (b == y)
                fila = r;
        }
        ASSERT_TRUE(suelta(w, x, fila));
        std::set<double> distintos;
        for (data::Bookmark b : lineas)
            distintos.insert(orden(b));
        EXPECT_EQ(distintos.size(), lineas.size()) << "drop " << k;
        // Distinct orders are not enough: a renumbering must also leave the dropped line ahead of
        // its target.
        EXPECT_LT(orden(x), orden(y));
        std::swap(x, y);
    }
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), base.suma("A01")) << "the item's price still follows its lines";

    // A code typed in a line that names no material is kept: numbers padded to 15 digits.
    ASSERT_TRUE(p.locate("CODIGO", {"A01"}));
    const int col = m->ColumnOfField("CODIGO");
    ASSERT_GE(col, 0);
    // Both entries go to the same first line: "1234" is filled up with eleven zeros to 15 digits,
    // while a code with letters stays as typed.
    for (auto [typed, code] : {std::pair{"1234", "000000000001234"}, std::pair{"MAT-X", "MAT-X"}}) {
        g->setCurrentIndex(m->index(0, col));
        g->edit(m->index(0, col));
        auto *editor = qobject_cast<QLineEdit *>(g->OpenEditor());
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        // Committing and closing are signalled by hand, as no key or loss of focus ends the edit
        // here. The row may still be in edit mode after that, so it is posted before being read.
        emit g->itemDelegate()->commitData(editor);
        emit g->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        settle();
        if (d.editing())
            d.post();
        d.first();
        EXPECT_EQ(d.fieldByName("CODIGO").asString(), code);
    }

    // The chapters window: the budget reports on the print button; chosen modally, read-only,
    // with a double click.
    ASSERT_TRUE(main->Acciones->Trigger("Capitulos"));
    settle();
    ASSERT_TRUE(FrmCapitulosBase);
    ASSERT_TRUE(FrmCapitulosBase->PrintMenu());
    EXPECT_EQ(FrmCapitulosBase->PrintMenu()->objectName(), "ImprimirMenu");
    // Closed before the same kind of window is opened again below for a modal choice.
    FrmCapitulosBase->close();
    settle();
    dm->DBCapitulos->append();
    dm->DBCapitulos->fieldByName("CAP").setAsString("02");
    dm->DBCapitulos->fieldByName("DESCAP").setAsString("Pintura");
    dm->DBCapitulos->post();
    for (bool doble : {true, false}) {
        const bool elegido = EligeCapituloBase(main.get(), *dm, [&](TFrmCapitulosBase &c) {
            EXPECT_TRUE(c.CategoriasGrd->ReadOnly());
            // This setup runs before the modal loop starts. The zero timer puts the click off
            // until the loop is running, when closing the window can end it.
            QTimer::singleShot(0, &c, [&c, doble] {
                DBGrid *cg = c.CategoriasGrd;
                const QModelIndex i = cg->Model()->index(1, 1);
                cg->setCurrentIndex(i);
                if (doble)
                    c.window()->grab().save(QDir::temp().filePath("EligeCapituloBase.png"));
                if (doble)
                    emit cg->doubleClicked(i);
                else
                    c.window()->close();
            });
        });
        // One round double-clicks the second chapter and must return true; the other only closes
        // the window and must return false.
        EXPECT_EQ(elegido, doble);
        EXPECT_EQ(dm->DBCapitulos->tag(), 0);
        if (doble) {
            EXPECT_EQ(dm->DBCapitulos->fieldByName("CAP").asString(), "02");
        }
    }
}
