// The direct invoice in the real program: "&Factura Directa..." opens the window, the lines
// typed make the totals, "Facturar" issues the invoice and prints it through the chooser, and
// "Recibos" opens its receipts; the client card's "Acceder a la Factura..." brings it back.
// The lines take price-base items and materials and show their VAT in words, the notes go
// through the notes editor, a direct print skips the preview, and "Presup" copies a budget.

#include "PrintedPages.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmVerNotas.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmVencimientosFactura.h"
#include "support/Screenshot.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QToolTip>

namespace {

// Fills the tables these tests start from: the firm's rates, one client and one payment method.
// The inner blocks close each table before the next one is opened. It works on the general data
// folder it is given, so it is called from the set-up function handed to RunningProgram.
void writeSales(const QString &general)
{
    data::Connection c(general);
    {
        data::Table t(c, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString("001");
        t["RAZONSOC"].setAsString("Construcciones Moncayo, S.L.");
        // These rates feed the totals expected below. The 15 of IRPF is never typed in a test, yet
        // the first one counts on it: 15 % of a base of 1.035,00 takes 155,25 off the total.
        t["IVAGENERAL"].setAsFloat(21);
        t["IVAREDUCID"].setAsFloat(10);
        t["IRPF"].setAsFloat(15);
        t.post();
    }
    {
        data::Table t(c, "Clientes.DBF");
        t.open();
        t.append();
        // Stored with its leading zeros. The first test types just "1" and expects this client's
        // name to appear.
        t["CODI"].setAsString("00001");
        t["NOM"].setAsString("Promociones Almansa, S.A.");
        t["CIF"].setAsString("A02123456");
        t.post();
    }
    data::Table fp(c, "FPAGO.DBF");
    fp.open();
    fp.append();
    fp["CODIGO"].setAsString("030");
    fp["DESC"].setAsString("Recibo a 30 y 60 días");
    // Two due dates, the first after 30 days and the second 30 days later, which gives the 30 and
    // 60 days of the description and the two receipts the first test expects.
    fp["NUMVTOS"].setAsInteger(2);
    fp["DIASINI"].setAsInteger(30);
    fp["DIAS"].setAsInteger(30);
    fp.post();
}

// Stores a line straight in the invoice's table, without the grid or its keys, for tests that only
// need the line to be there. In `tiplin`, "I" is a line that bears VAT and "S" an exempt one. ORD
// is left unset here; the budget test reads 1 in it for a line made this way.
void linea(data::MemTable &l, double cant, double pvp, const QString &tiplin, const QString &texto)
{
    l.append();
    l["TEXT"].setAsString(texto);
    l["CANT"].setAsFloat(cant);
    l["PVP"].setAsFloat(pvp);
    l["TIPLIN"].setAsString(tiplin);
    l.post();
}

void show1366(TFrmMain &main)
{
    main.resize(1366, 768);
    main.show();
    settle();
}

// The window as "&Factura Directa..." opens it, the program shown at 1366x768.
TFrmFacturaDirecta *abreFacturaDirecta(TFrmMain &main)
{
    show1366(main);
    // Goes through the menu action rather than building the window, so the action's own wiring is
    // tested as well. The result is the program's global pointer, which is null if nothing opened,
    // so the caller has to check it.
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    return FrmFacturaDirecta;
}

// A line typed into the invoice's grid as a clerk types it: Down on the grid starts it (after
// the last line), its text, quantity and price typed cell by cell, "Exenta IVA" picked in its
// VAT column when `exenta`, and Enter stores it.
void tecleaLinea(TFrmFacturaDirecta &w, const QString &texto, const QString &cant, const QString &pvp, bool exenta = false)
{
    // The keys below go to whatever has the focus, so the grid must have it first. When it already
    // does, as may happen between two lines, the click is spared.
    if (!w.FacturaGrd->hasFocus())
        apptest::clic(w.FacturaGrd);
    apptest::tecla(Qt::Key_Down);
    // Down must have started a new line, or the text would be typed over a stored one. ASSERT
    // needs a function returning void, and a failure here leaves this helper but not the test that
    // called it.
    ASSERT_EQ(w.Lineas().state(), data::DatasetState::Insert);
    apptest::celda(w.FacturaGrd, "TEXT");
    apptest::teclea(texto);
    // Tab is expected to go from the text to the quantity and then to the price, so this helper
    // depends on the order of those columns in the grid.
    apptest::tecla(Qt::Key_Tab);
    apptest::teclea(cant);
    apptest::tecla(Qt::Key_Tab);
    apptest::teclea(pvp);
    if (exenta) {
        apptest::celda(w.FacturaGrd, "TIPOLINEA");
        // One letter is enough to pick "Exenta IVA" in the column's list. A line where this is
        // skipped keeps the default, which bears VAT.
        apptest::teclea("E");
    }
    apptest::tecla(Qt::Key_Return);
    EXPECT_FALSE(w.Lineas().editing()) << "the line was not stored";
}

} // namespace

// One invoice followed through its whole life. Each stage uses what the one before left, from the
// typed lines to the stored invoice, its client entry, its receipts and the window opened again,
// so the stages can't be reordered.
TEST(FacturaDirectaProgram, IssuePrintReceiptsAndOpenAgainFromTheClientCard)
{
    // Declared before the program because the program is given a reference to it and must not
    // outlive it.
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general()); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    // The No is queued before the events run, for a question the program may ask while starting.
    // The clear then drops what was recorded, so that later checks of texts() see only the
    // questions of this test.
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    show1366(main);
    ASSERT_TRUE(main.Acciones->Find("FacturaDirecta")->isEnabled());
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    EXPECT_EQ(w.windowTitle(), "Factura Directa");
    EXPECT_TRUE(w.FirmeRb->isChecked());
    // A new invoice takes the current year as its series, so the expected text is worked out from
    // today's date. With no invoices stored, numbering starts at 000001.
    EXPECT_EQ(w.SerieEdt->text(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(w.NumFraEdt->text(), "000001");
    EXPECT_FALSE(w.FacturaPresupBtn->isEnabled());
    EXPECT_TRUE(w.BuscaBtn->isEnabled());   // the invoice register

    // Issuing an empty invoice is refused before anything is asked.
    apptest::clic(w.FacturarBtn);
    EXPECT_EQ(answers.texts(), QStringList{"No se ha asignado ningún cliente. Facturación Imposible"});
    answers.clear();

    // The header and the lines typed as a clerk types them.
    apptest::escribe(w.CodClienteEdt, "1");
    EXPECT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    // The entry is looked up by its stored code "030" and then picked by its visible text, so the
    // test does not depend on how the list words or orders its entries.
    apptest::eligeEnLista(w.FormaPagoCombo, w.FormaPagoCombo->itemText(w.FormaPagoCombo->findData("030")));
    apptest::escribe(w.RefEdt, "Reforma de local");
    tecleaLinea(w, "Demolición de tabiquería", "2", "300");
    tecleaLinea(w, "Alicatado", "4", "100");
    // The exempt line of 50,00 stays out of the sum and the base below and comes back only in the
    // final total.
    tecleaLinea(w, "Tasas municipales", "1", "50", true);
    ASSERT_EQ(w.Lineas().recordCount(), 3);
    apptest::escribe(w.PorDescuento, "10");
    apptest::escribe(w.PorBenInd, "15");
    apptest::escribe(w.PorRetGarantiaEdt, "5");
    apptest::escribe(w.PorIVAEdt, "21");
    // The sum is 2 x 300 + 4 x 100 = 1.000,00. Less the 10 % discount it is 900,00, and 15 % on
    // top of that gives the base of 1.035,00. VAT at 21 % of the base is 217,35.
    EXPECT_EQ(w.SumConceptos->text(), "1.000,00");
    EXPECT_EQ(w.BaseImponible->text(), "1.035,00");
    EXPECT_EQ(w.TotIVALbl->text(), "217,35");
    // Base 1.035,00 plus VAT 217,35 plus the exempt 50,00 make 1.302,35. From that go 155,25 of
    // IRPF (15 % of the base) and 51,75 of guarantee (5 % of the base), which leaves 1.095,35.
    EXPECT_EQ(w.TotalFacturaLbl->text(), "1.095,35");

    settle();
    bvtest::Screenshot(main, "factura-directa");

    // Issued as a firm invoice, then printed: the chooser's preview shows the invoice.
    apptest::Impresos impresos("factura-directa");
    QStringList listed;
    workstest::ModalScript elige;
    // The chooser is modal and holds up the click that opens it, so what to do in it is set
    // beforehand. The names it lists are copied out and checked after it has closed.
    elige.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmSelectInformes &>(d);
        for (const reports::FilaCatalogo &f : dlg.Filas())
            listed << f.nombre;
        apptest::clic(dlg.PrevBtn);
    });
    // The answers are used up in the order of the questions: first issue as a firm invoice, then
    // print it.
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    apptest::clic(w.FacturarBtn);
    EXPECT_EQ(answers.texts(), (QStringList{"¿ Desea Facturar en Factura en Firme ?", "¿ Desesa Imprimir la Factura ?"}));
    answers.clear();
    EXPECT_EQ(w.FacturarBtn->text(), "Modificar");
    EXPECT_TRUE(w.Emitida());

    // Opens the file afresh instead of reading the window, so what is checked is what was really
    // stored. The table stays open because the printed base is compared with it below.
    data::Table f(*dm.BravonettaGeneral, "Facturas.dbf");
    f.open();
    ASSERT_EQ(f.recordCount(), 1);
    f.first();
    EXPECT_EQ(f["NUMFAC"].asString(), "000001");
    EXPECT_EQ(f["TIPFACT"].asString(), "D");
    EXPECT_DOUBLE_EQ(f["IMPBRUT"].asFloat(), 1000);
    EXPECT_DOUBLE_EQ(f["BASIMP"].asFloat(), 1035);
    // The exempt line is stored apart from the base, in its own field, so BASIMP is 1035 and not
    // 1085.
    EXPECT_DOUBLE_EQ(f["SUPLIDOS"].asFloat(), 50);
    EXPECT_EQ(listed, QStringList{"Facturas Directas"});
    ASSERT_EQ(impresos.cuantos(), 1);
    const QString printed = impresos.ultimo().texto();
    // The page shows what was stored: the invoice's base, and what its client entry asks him to
    // pay now (the debit less the guarantee retained).
    data::Table apunte(*dm.BravonettaGeneral, "Saldos.dbf");
    apunte.open();
    ASSERT_EQ(apunte.recordCount(), 1);
    apunte.first();
    // By the figures above the debit is 1.147,10 and the guarantee 51,75, so the amount to pay is
    // 1.095,35, the same total the window showed.
    const double aPagar = apunte["DEBSAL"].asFloat() - apunte["IMPORTRET"].asFloat();
    for (const QString &want : {QStringLiteral("000001"), QStringLiteral("Promociones Almansa, S.A."), QStringLiteral("Alicatado"),
                                data::FormatFloat("###,###,##0.00", f["BASIMP"].asFloat()),
                                QStringLiteral("TOTAL FACTURA ") + data::FormatFloat("###,###,##0.00", aPagar)})
        EXPECT_TRUE(printed.contains(want)) << want.toStdString() << "\n" << printed.toStdString();
    // The loop above compares the page with the stored figures. This literal ties it to the total
    // seen in the window too, so an error shared by the page and the files would still show.
    EXPECT_TRUE(printed.contains("1.095,35")) << printed.toStdString();

    // Its receipts: two, adding up to the invoice.
    apptest::clic(w.VencBtn);
    ASSERT_TRUE(FrmVencimientosFactura);
    TFrmVencimientosFactura &r = *FrmVencimientosFactura;
    EXPECT_EQ(r.Estado().recibos, 2);
    EXPECT_TRUE(r.Estado().coincide);
    EXPECT_FALSE(r.AvisoLbl->isVisible());
    EXPECT_TRUE(r.ImprimirBtn->isEnabled());
    EXPECT_EQ(r.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    settle();
    bvtest::Screenshot(main, "recibos-factura");

    // A receipt a cent off, typed into its amount and left for the next one: the warning shows
    // and there is no print.
    r.Recibos().first();
    // The new amount is made as text with the grid's format, because it is typed as such and
    // compared as such. Comparing the numbers could fail on the rounding of adding 0.01.
    const QString unCentimoMas = data::FormatFloat("###,###,##0.00", r.Recibos()["IMPORT"].asFloat() + 0.01);
    apptest::celda(r.RecibosGrd, "IMPORT");
    apptest::teclea(unCentimoMas);
    // Leaving the row is what stores the receipt. There are two receipts, so Down has a row to go
    // to; the cursor is then brought back to the first to read the amount.
    apptest::tecla(Qt::Key_Down);
    EXPECT_FALSE(r.Recibos().editing());
    r.Recibos().first();
    EXPECT_EQ(data::FormatFloat("###,###,##0.00", r.Recibos()["IMPORT"].asFloat()), unCentimoMas);
    EXPECT_FALSE(r.Estado().coincide);
    // isHidden looks at the label's own state, whereas isVisible also depends on the windows
    // around it being shown.
    EXPECT_FALSE(r.AvisoLbl->isHidden());
    EXPECT_FALSE(r.ImprimirBtn->isEnabled());
    // Readjusting asks before it changes the receipts. After the Yes they add up to the invoice
    // again and the warning goes.
    answers.answer(data::Answer::Yes);
    apptest::clic(r.Reajustar);
    EXPECT_TRUE(r.Estado().coincide);
    EXPECT_TRUE(r.AvisoLbl->isHidden());
    // The form lives inside an MDI subwindow, and closing that takes the frame away together with
    // the form.
    qobject_cast<QMdiSubWindow *>(r.parentWidget())->close();
    settle();

    // Closed, and opened again from the client card's statement.
    w.close();
    // The global pointer is cleared only once the pending events have run. From here on `w` must
    // not be used; the window opened from the card is reached through the pointer again.
    settle();
    EXPECT_FALSE(FrmFacturaDirecta);
    main.Acciones->Trigger("Clientes");
    settle();
    ASSERT_TRUE(FrmClientes);
    // The client entry was written while issuing, so the general module's table is read again
    // before the statement is relied on to show it.
    dm.Saldos->refresh();
    ASSERT_FALSE(dm.Saldos->isEmpty());
    apptest::alaVista(FrmClientes->ExtractoGrd);
    // The menu is asked for at a point near the top left of the grid's viewport, where the first
    // entry of the statement is. This client has just one.
    ASSERT_TRUE(apptest::menuContextual(FrmClientes->ExtractoGrd->viewport(), "Acceder a la Factura...", QPoint(8, 8)));
    ASSERT_TRUE(FrmFacturaDirecta);
    EXPECT_EQ(FrmFacturaDirecta->NumFraEdt->text(), "000001");
    EXPECT_EQ(FrmFacturaDirecta->FacturarBtn->text(), "Modificar");
    // The lines, the total and the "Modificar" caption must all come back from the files, since
    // the window that held them is gone. ConvertirBtn shows only for a proforma, as the next test
    // checks.
    EXPECT_EQ(FrmFacturaDirecta->Lineas().recordCount(), 3);
    EXPECT_EQ(FrmFacturaDirecta->TotalFacturaLbl->text(), "1.095,35");
    EXPECT_FALSE(FrmFacturaDirecta->ConvertirBtn->isVisible());
}

namespace {

// Adds a minimal invoice for client 00001 to the open header table and, if `conLineas`, one line
// of 1 x 100 that agrees with the header's 100. The caller opens both tables. Without lines it
// leaves a bare header, which is a case of its own in the test below.
void storedInvoice(data::Table &f, data::Table &l, const QString &serie, const QString &numero, const QString &tipo,
                   bool conLineas)
{
    f.append();
    f["NUMEMP"].setAsString("001");
    f["SERIE"].setAsString(serie);
    f["NUMFAC"].setAsString(numero);
    f["TIPFACT"].setAsString(tipo);
    f["CLIENFAC"].setAsString("00001");
    f["DATAFAC"].setAsDateTime(QDate(2026, 2, 2));
    f["IMPBRUT"].setAsFloat(100);
    f["BASIMP"].setAsFloat(100);
    f.post();
    if (!conLineas)
        return;
    l.append();
    l["NUMEMP"].setAsString("001");
    l["SERIE"].setAsString(serie);
    l["NUMFAC"].setAsString(numero);
    l["ORD"].setAsFloat(1);
    l["TEXT"].setAsString("Línea de " + numero);
    l["CANT"].setAsFloat(1);
    l["PVP"].setAsFloat(100);
    l["TIPLIN"].setAsString("I");
    l.post();
}

} // namespace

// Whether a stored invoice opens depends on its type, on the register it is opened from and on its
// having lines. The invoices written here differ in just those points.
TEST(FacturaDirectaProgram, OpeningAStoredInvoiceOpensOnlyTheKindsWrittenThere)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeSales(root.general());
        data::Connection c(root.general());
        data::Table f(c, "Facturas.dbf");
        data::Table l(c, "DetFraCli.dbf");
        f.open();
        l.open();
        storedInvoice(f, l, "2026", "000042", "C", true);
        storedInvoice(f, l, "2026", "B00003", "2", true);
        storedInvoice(f, l, "2026", "000050", "A", false);
        storedInvoice(f, l, "2026", "000051", "A", true);
        storedInvoice(f, l, "PROF", "000007", "P", true);
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    struct Case {
        const char *serie, *numero;
        // Handed to AbreFactura as its last argument. For B00003 it alone decides: the same
        // invoice is refused with false and opened with true.
        bool registroDirectas;
        bool abre;
        const char *titulo;
    };
    // Numbers 000050 and 000051 are both of type A, and only the second has a line, so only that
    // one opens, with a title of its own. The proforma opens under the usual title even with the
    // flag false.
    const Case cases[] = {
        {"2026", "000042", false, false, ""},
        {"2026", "B00003", false, false, ""},
        {"2026", "B00003", true, true, "Factura Directa"},
        {"2026", "000050", false, false, ""},
        {"2026", "000051", false, true, "Facturación Por Administración"},
        {"PROF", "000007", false, true, "Factura Directa"},
    };
    for (const Case &k : cases) {
        // AbreFactura is not told which invoice to open. It works on the record the general module
        // stands on, so the locate has to come first.
        ASSERT_TRUE(dm.Facturas->locate("NUMEMP;SERIE;NUMFAC", {"001", k.serie, k.numero})) << k.numero;
        AbreFactura(main.MdiArea, dm, k.registroDirectas);
        settle();
        // The global pointer tells whether a window opened. This holds only if the case before
        // left it null, hence the close and the check at the end of the loop.
        EXPECT_EQ(bool(FrmFacturaDirecta), k.abre) << k.numero;
        if (!FrmFacturaDirecta)
            continue;
        TFrmFacturaDirecta &w = *FrmFacturaDirecta;
        EXPECT_EQ(w.windowTitle(), k.titulo) << k.numero;
        EXPECT_EQ(w.NumFraEdt->text(), k.numero);
        EXPECT_EQ(w.Lineas().recordCount(), 1) << k.numero;
        const bool proforma = QString(k.serie) == "PROF";
        EXPECT_EQ(w.ProformaRb->isChecked(), proforma) << k.numero;
        // isVisibleTo asks whether the button would show once its window does, so the answer does
        // not depend on the main window, which this test never shows itself.
        EXPECT_EQ(w.ConvertirBtn->isVisibleTo(&w), proforma) << k.numero;
        // A stored invoice can't be switched between firm and proforma with this button, whichever
        // of the two it is.
        EXPECT_FALSE(w.ProformaRb->isEnabled());
        // The record's series is 2026; the "B" expected in the combo is the first letter of its
        // number.
        if (QString(k.numero) == "B00003") {
            EXPECT_EQ(w.SerieCombo->currentText(), "B");
        }
        w.close();
        settle();
        EXPECT_FALSE(FrmFacturaDirecta);
    }
    // Refusals are silent: none of the cases, opened or not, may have shown a message or asked
    // anything.
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}

namespace {

// A price-base item and a material the lines can take.
void writeCatalogue(const QString &general)
{
    data::Connection c(general);
    {
        data::Table t(c, "DBCodpre.DBF");
        t.open();
        t.append();
        t["CAP"].setAsString("01");
        t["SUBCAP"].setAsString("01");
        t["CODIGO"].setAsString("E01DEM");
        // The short name is what the question to the clerk quotes, while the long text in DESC1 is
        // what goes to the line.
        t["DENOMPRE"].setAsString("Demolición de tabique");
        t["DESC1"].setAsString("Demolición de tabique de ladrillo hueco, con retirada de escombros");
        // On the invoice line PREMOB becomes the price, 12.5, and PREMAT the cost, 8.
        t["PREMOB"].setAsFloat(12.5);
        t["PREMAT"].setAsFloat(8);
        t.post();
    }
    data::Table m(c, "Materiales.dbf");
    m.open();
    m.append();
    // The search in the test gives only "200001" and must find this code with all its leading
    // zeros, which is also how the line has to store it.
    m["CODI"].setAsString("000000000200001");
    m["DESCRIPCIO"].setAsString("Cemento gris en sacos de 25 kg");
    m["PVP1"].setAsFloat(6.2);
    m["PCOSTE"].setAsFloat(4.1);
    m.post();
}

// Types `text` in the cell of `field` on `row`, as the grid's editor hands it over.
bool typeCell(DBGrid &g, int row, const char *field, const QString &text)
{
    const int col = g.Model()->ColumnOfField(field);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. The
    // result of setData goes back to the caller, since some tests expect the cell to refuse the
    // text.
    EXPECT_GE(col, 0) << field;
    return g.Model()->setData(g.Model()->index(row, col), text, Qt::EditRole);
}

// Reads the cell through the grid's model, so it gives what the clerk sees, such as "Exenta IVA",
// and not the "S" stored in the field.
QString cell(DBGrid &g, int row, const char *field, int role = Qt::DisplayRole)
{
    return g.Model()->data(g.Model()->index(row, g.Model()->ColumnOfField(field)), role).toString();
}

// True when the cell is painted with the tooltip background, which is how the grid marks cells
// that are not to be typed in. An ordinary cell may give no background at all, and that counts as
// false.
bool onHintColour(DBGrid &g, int row, const char *field)
{
    const QVariant bg = g.Model()->data(g.Model()->index(row, g.Model()->ColumnOfField(field)), Qt::BackgroundRole);
    return bg.isValid() && bg.value<QColor>() == QToolTip::palette().color(QPalette::ToolTipBase);
}

} // namespace

TEST(FacturaDirectaProgram, LinesTakePriceBaseItemsAndMaterialsAndShowTheirVatInWords)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeSales(root.general());
        writeCatalogue(root.general());
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();

    show1366(main);
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    DBGrid &g = *w.FacturaGrd;
    data::MemTable &l = w.Lineas();

    // A code typed on a line: only a line already written is offered the price-base item.
    struct Case {
        const char *name;
        bool written;
        const char *code;
        data::Answer answer;
        // The questions expected. An empty list means that nothing may be asked, even though an
        // answer is queued for each case.
        QStringList asked;
        const char *text;
        double pvp, pcost;
    };
    // Built from DENOMPRE in writeCatalogue; both texts have to change together.
    const QString question = "¿Desea añadir la partida Demolición de tabique a la factura ?";
    const Case cases[] = {
        {"new line", false, "E01DEM", data::Answer::Yes, {}, "", 0, 0},
        {"written, taken", true, "E01DEM", data::Answer::Yes, {question},
         "Demolición de tabique de ladrillo hueco, con retirada de escombros", 12.5, 8},
        {"written, declined", true, "E01DEM", data::Answer::No, {question}, "", 0, 0},
        {"not in the base", true, "X99", data::Answer::Yes, {}, "", 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from an empty table. A line still being edited has to be settled before
        // the table is emptied.
        RunDataAction([&] {
            l.checkBrowseMode();
            l.emptyTable();
        });
        // Leaves a new line still in insertion, which is the "new line" case. The post that
        // follows turns it into a line already written for the other three.
        w.NuevaLinea(false);
        if (k.written)
            l.post();
        answers.clear();
        // Queued before typing, because the question is asked while setData is still running.
        answers.answer(k.answer);
        ASSERT_TRUE(typeCell(g, 0, "CODIMAT", k.code));
        EXPECT_EQ(answers.texts(), k.asked);
        // The code stays on the line in every case, even if the item is declined or not in the
        // base. Only the text and the prices depend on the answer.
        EXPECT_EQ(l["CODIMAT"].asString(), k.code);
        EXPECT_EQ(l["TEXT"].asString(), k.text);
        EXPECT_DOUBLE_EQ(l["PVP"].asFloat(), k.pvp);
        EXPECT_DOUBLE_EQ(l["PCOST"].asFloat(), k.pcost);
        l.post();
    }
    answers.clear();

    // A coded line's text stays the code's, and shows so; calculated cells too.
    EXPECT_FALSE(typeCell(g, 0, "TEXT", "Otra cosa") && l["TEXT"].asString() == "Otra cosa");
    RunDataAction([&] { l.checkBrowseMode(); });
    EXPECT_EQ(l["TEXT"].asString(), "");
    EXPECT_TRUE(onHintColour(g, 0, "TEXT"));
    EXPECT_TRUE(onHintColour(g, 0, "POS"));
    EXPECT_TRUE(onHintColour(g, 0, "TOTFACT"));
    // The quantity is typed by the clerk even on a coded line, so it keeps the ordinary
    // background.
    EXPECT_FALSE(onHintColour(g, 0, "CANT"));

    // F3 on a line without a code: the material chosen fills it and the cursor goes to the
    // quantity.
    RunDataAction([&] {
        l.emptyTable();
    });
    w.NuevaLinea(false);
    ASSERT_TRUE(typeCell(g, 0, "TEXT", "cemento"));
    // The same column that was marked on the coded line is ordinary here, as this line has no code
    // yet. It is marked again once the material has filled it.
    EXPECT_FALSE(onHintColour(g, 0, "TEXT"));
    {
        // Set before the call because the material search is modal and BuscaMaterialLinea does not
        // return until it closes.
        workstest::ModalScript busca;
        busca.then([](QWidget &d) {
            auto *f = qobject_cast<TFrmBuscaMaterial *>(&d);
            ASSERT_TRUE(f);
            EXPECT_TRUE(f->BuscaCodigo("200001"));
        });
        w.BuscaMaterialLinea();
        settle();
    }
    // The material's line is stored already, without a post from the test, and it is still the one
    // line: the search fills it instead of adding another.
    EXPECT_FALSE(l.editing());
    ASSERT_EQ(l.recordCount(), 1);
    EXPECT_EQ(l["CODIMAT"].asString(), "000000000200001");
    EXPECT_EQ(l["TEXT"].asString(), "Cemento gris en sacos de 25 kg");
    EXPECT_DOUBLE_EQ(l["PVP"].asFloat(), 6.2);
    EXPECT_DOUBLE_EQ(l["PCOST"].asFloat(), 4.1);
    EXPECT_EQ(g.Model()->FieldAt(g.currentIndex().column())->fieldName(), "CANT");
    EXPECT_TRUE(onHintColour(g, 0, "TEXT"));
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();

    // The VAT column speaks in words; what is chosen there is the line's TIPLIN and moves the
    // line between the taxed and the exempt sums.
    ASSERT_TRUE(typeCell(g, 0, "CANT", "10"));
    // The totals are checked after the line is stored: 10 x 6,20 = 62,00 in the taxed sum.
    RunDataAction([&] { l.post(); });
    EXPECT_EQ(cell(g, 0, "TIPOLINEA"), "Aplicar IVA");
    EXPECT_EQ(w.SumConceptos->text(), "62,00");
    // The words are translated to the stored code on the way in, here to "S". The same 62,00 then
    // leaves the taxed sum and turns up whole in the exempt base.
    ASSERT_TRUE(typeCell(g, 0, "TIPOLINEA", "Exenta IVA"));
    RunDataAction([&] { l.post(); });
    EXPECT_EQ(l["TIPLIN"].asString(), "S");
    EXPECT_EQ(cell(g, 0, "TIPOLINEA"), "Exenta IVA");
    EXPECT_EQ(w.SumConceptos->text(), "0,00");
    EXPECT_EQ(w.BaseExentaLbl->text(), "62,00");
    // A word that is not in the column's list is refused, TIPLIN keeps its "S", and the one
    // message shown names the words that are valid.
    EXPECT_FALSE(typeCell(g, 0, "TIPOLINEA", "Sin IVA"));
    RunDataAction([&] { l.checkBrowseMode(); });
    EXPECT_EQ(l["TIPLIN"].asString(), "S");
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("Aplicar IVA"));
    answers.clear();

    settle();
    bvtest::Screenshot(main, "factura-directa-lineas");
}

TEST(FacturaDirectaProgram, NotesDirectPrintAndTheReceiptsStandOnTheirInvoice)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeSales(root.general());
        data::Connection c(root.general());
        data::Table f(c, "Facturas.dbf");
        data::Table l(c, "DetFraCli.dbf");
        f.open();
        l.open();
        // An invoice of another year, there so that the general module can be put on the wrong
        // record before the receipts are opened.
        storedInvoice(f, l, "2025", "000009", "D", true);
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    show1366(main);
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    w.CodClienteEdt->setText("00001");
    // Called by hand because setText only fills the box. No payment method is chosen in this test,
    // which is why the notice about due dates is expected later.
    w.ClienteCambiado();
    linea(w.Lineas(), 2, 300, "I", "Demolición de tabiquería");

    // The notes go through the notes editor, with the invoice's number on it.
    {
        workstest::ModalScript notas;
        notas.then([&](QWidget &d) {
            auto *v = qobject_cast<TFrmVerNotas *>(&d);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->windowTitle(), "Editor de notas de la Factura");
            EXPECT_EQ(v->ObraLbl->text(), "Fra. :");
            EXPECT_EQ(v->NomContacteLbl->text(), w.NumFraEdt->text() + "/" + w.SerieEdt->text());
            EXPECT_FALSE(v->AbrirNotaBtn->isVisible());
            EXPECT_FALSE(v->GuardarNotaBtn->isVisible());
            // The text goes from the editor to the window and reaches the file only when the
            // invoice is issued; it is read back from NOTAS further down.
            EXPECT_TRUE(v->NotasEdt->ReplaceText("Entregar en obra antes de las 9"));
            bvtest::Screenshot(*v, "factura-directa-notas");
            v->BitBtn1->click();
        });
        w.BitBtn1->click();
        settle();
        // Shows that the editor really opened. Without this the checks inside the script could be
        // skipped unnoticed.
        EXPECT_EQ(notas.seen(), 1);
    }

    // "Imprimir Directo a Impresora": the chooser's preview button prints too, and nothing is
    // previewed. The invoice is issued first, without the print question.
    w.ImprimirDirectoChk->setChecked(true);
    int printed = 0, previewed = 0;
    // The hooks take the place of the printer and the preview and just count, so the test needs no
    // printer.
    reports::ImpresoraHook = [&](report::Report &) { ++printed; };
    reports::VistaPreviaHook = [&](report::Report &) { ++previewed; };
    {
        workstest::ModalScript chooser;
        chooser.then([](QWidget &d) {
            auto *dlg = qobject_cast<TFrmSelectInformes *>(&d);
            ASSERT_TRUE(dlg);
            dlg->PrevBtn->click();
        });
        w.ImprimirBtn->click();
        settle();
    }
    // The hooks are global and hold references to this test's counters, so they are removed before
    // those go out of scope.
    reports::ImpresoraHook = nullptr;
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(previewed, 0);
    // No print question; only that the invoice of a client without a payment method has no
    // due dates.
    ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join("|").toStdString();
    EXPECT_TRUE(answers.texts().first().contains("no tiene vencimientos")) << answers.texts().join("|").toStdString();
    ASSERT_TRUE(w.Emitida());
    const QString numero = w.NumFraEdt->text(), serie = w.SerieEdt->text();
    {
        data::Table f(*dm.BravonettaGeneral, "Facturas.dbf");
        f.open();
        // An invoice is known by firm, series and number together; the number alone may repeat in
        // another series.
        ASSERT_TRUE(f.locate("NUMEMP;SERIE;NUMFAC", {"001", serie, numero}));
        EXPECT_EQ(f["NOTAS"].asString(), "Entregar en obra antes de las 9");
    }

    // The receipts window puts the general module on its invoice.
    ASSERT_TRUE(dm.Facturas->locate("NUMEMP;SERIE;NUMFAC", {"001", "2025", "000009"}));
    w.VencBtn->click();
    settle();
    ASSERT_TRUE(FrmVencimientosFactura);
    EXPECT_EQ(dm.Facturas->fieldByName("NUMFAC").asString(), numero);
    EXPECT_EQ(dm.Facturas->fieldByName("SERIE").asString(), serie);
}

TEST(FacturaDirectaProgram, PresupCopiesTheChosenBudgetAfterTheLinesWithChaptersAsHeadings)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeSales(root.general());
        data::Connection c(root.path() + "/Casa");
        data::Table p(c, "CODPRE.DBF");
        p.open();
        // Adds one budget row of the works 001/2026, budget 0001. By `nivel`, 0 is the budget
        // itself, 1 a chapter and 9 an item. The texts are UTF-8 literals and are converted
        // explicitly.
        auto row = [&](const char *cap, const char *subcap, const char *master, const char *codigo, const char *denom,
                       const char *desc1, int nivel, double orden, double cant, double premob, double medaux) {
            p.append();
            p["NOBRA"].setValue("001/2026");
            p["NUMPRE"].setValue("0001");
            p["CAP"].setValue(cap);
            p["SUBCAP"].setValue(subcap);
            p["MASTER"].setValue(master);
            p["CODIGO"].setValue(codigo);
            p["DENOMPRE"].setValue(QString::fromUtf8(denom));
            p["DESC1"].setValue(QString::fromUtf8(desc1));
            p["NIVEL"].setValue(nivel);
            p["ORDEN"].setValue(orden);
            p["CANT"].setValue(cant);
            p["PREMOB"].setValue(premob);
            p["MEDAUX"].setValue(medaux);
            p.post();
        };
        // The root row gives the name looked for in the tree, "0001 - Casa de campo". It is not
        // copied to the invoice.
        row("00", "0000", "00", "00", "Casa de campo", "", 0, 1, 1, 310, 0);
        // The chapter's price is the sum of its items, as the budget stores it.
        row("01", "0000", "00", "01", "Cimentación", "", 1, 1, 1, 310, 0);
        // The 5 in MEDAUX raises the price by 5 %, so 20 becomes 21 on the invoice and the item
        // comes to 10 x 21 = 210. With the other item's 2 x 50 that makes the chapter's 310.
        row("01", "0001", "01", "E01", "Excavación", "Excavación en zanjas a máquina", 9, 1, 10, 20, 5);
        // Has no long description, so its line on the invoice takes the short name instead.
        row("01", "0002", "01", "E02", "Hormigón de limpieza", "", 9, 2, 2, 50, 0);
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    registerWorks(program.session);
    // The works are registered with the program already running, so its list is read again for the
    // window to find them.
    program.session.general->DenomObras->refresh();

    show1366(main);
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    EXPECT_FALSE(w.FacturaPresupBtn->isEnabled()) << "no works, no budget to copy";
    // A line typed beforehand, to check that the copy goes after it and does not replace it.
    linea(w.Lineas(), 1, 100, "I", "Desplazamiento");
    w.BuscaObras->setText("001/2026");
    // setText alone does not tell the window that the works has changed. This call does, and the
    // budget button becomes available.
    w.ObraCambiada();
    ASSERT_TRUE(w.FacturaPresupBtn->isEnabled());

    // Declined at the question: nothing is copied.
    {
        workstest::ModalScript elige;
        elige.then([](QWidget &d) {
            auto *c = qobject_cast<TFrmImputaCostes *>(&d);
            ASSERT_TRUE(c);
            // The same budget is chosen in both rounds, and only the answer to the question
            // differs, so any change in the lines comes from the Yes.
            c->Arbol->setCurrentItem(c->BuscaNodo("0001 - Casa de campo"));
            c->AceptarBtn->click();
        });
        answers.answer(data::Answer::No);
        w.FacturaPresupBtn->click();
        settle();
    }
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea copiar los datos del Presupuesto seleccionado en la Factura ?"});
    EXPECT_EQ(w.Lineas().recordCount(), 1);
    answers.clear();

    {
        workstest::ModalScript elige;
        elige.then([](QWidget &d) {
            auto *c = qobject_cast<TFrmImputaCostes *>(&d);
            ASSERT_TRUE(c);
            c->Arbol->setCurrentItem(c->BuscaNodo("0001 - Casa de campo"));
            c->AceptarBtn->click();
        });
        answers.answer(data::Answer::Yes);
        w.FacturaPresupBtn->click();
        settle();
    }
    data::MemTable &l = w.Lineas();
    // One line typed and three copied: the chapter and its two items, without the root row.
    ASSERT_EQ(l.recordCount(), 4);
    struct Want {
        double ord;
        const char *text;
        double cant, pvp;
    };
    // The chapter goes in as a heading, with quantity and price 0 although the budget holds 1 x
    // 310 for it. With its price the items would count twice. The lines add up to 100 + 0 + 210 +
    // 100 = 410,00.
    const Want want[] = {{1, "Desplazamiento", 1, 100},
                         {2, "Cimentación", 0, 0},
                         {3, "Excavación en zanjas a máquina", 10, 21},
                         {4, "Hormigón de limpieza", 2, 50}};
    l.first();
    for (const Want &k : want) {
        SCOPED_TRACE(k.text);
        EXPECT_DOUBLE_EQ(l["ORD"].asFloat(), k.ord);
        EXPECT_EQ(l["TEXT"].asString(), k.text);
        EXPECT_DOUBLE_EQ(l["CANT"].asFloat(), k.cant);
        EXPECT_DOUBLE_EQ(l["PVP"].asFloat(), k.pvp);
        EXPECT_EQ(l["TIPLIN"].asString(), "I");
        // Only the copied lines are expected to carry today's date; the first one was stored by
        // the test without a date.
        if (k.ord > 1) {
            EXPECT_EQ(l["DATA"].asDate(), QDate::currentDate());
        }
        l.next();
    }
    EXPECT_EQ(w.SumConceptos->text(), "410,00");
    EXPECT_FALSE(w.Emitida());
}

TEST(FacturaDirectaProgram, TheGridsKeysMakeAndDropLinesAndEscOffersTheLineOrClosesTheWindow)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general()); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();

    TFrmFacturaDirecta *abierta = abreFacturaDirecta(main);
    ASSERT_TRUE(abierta);
    TFrmFacturaDirecta &w = *abierta;
    data::MemTable &l = w.Lineas();
    // The keys as the grid with the focus gets them.
    w.FacturaGrd->setFocus();
    // Sends the key press straight to the grid and lets the events run, so that what the key sets
    // off is finished before the next check.
    auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(w.FacturaGrd, &e);
        settle();
    };

    // Down on no line makes the first; Esc offers to save it, typed, and the window stays.
    key(Qt::Key_Down);
    ASSERT_EQ(l.state(), data::DatasetState::Insert);
    l["TEXT"].setAsString("Demolición de tabiquería");
    l["CANT"].setAsFloat(2);
    l["PVP"].setAsFloat(300);
    // Esc on a line being typed is about the line and not the window. With Yes it is stored, 2 x
    // 300 = 600,00, and only a later Esc closes the window.
    answers.answer(data::Answer::Yes);
    key(Qt::Key_Escape);
    EXPECT_EQ(answers.texts(), QStringList{"La línea de la factura tiene cambios sin guardar.\n¿ Desea Guardar los cambios ?"});
    answers.clear();
    EXPECT_FALSE(l.editing());
    EXPECT_EQ(l.recordCount(), 1);
    EXPECT_EQ(w.SumConceptos->text(), "600,00");
    ASSERT_TRUE(FrmFacturaDirecta) << "Esc with a line typed keeps the line and the window";

    // Insert puts a line before the current one; Ctrl+Del drops it after the question.
    key(Qt::Key_Insert);
    ASSERT_EQ(l.state(), data::DatasetState::Insert);
    l["TEXT"].setAsString("Desplazamiento");
    RunDataAction([&] { l.post(); });
    ASSERT_EQ(l.recordCount(), 2);
    // The new line has to come out first, ahead of the one that was current. Being on it also
    // makes it the line that Ctrl+Del drops.
    l.first();
    EXPECT_EQ(l["TEXT"].asString(), "Desplazamiento");
    answers.answer(data::Answer::Yes);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea eliminar la linea de la factura ? "});
    ASSERT_EQ(l.recordCount(), 1);
    EXPECT_EQ(l["TEXT"].asString(), "Demolición de tabiquería");

    // Nothing being typed: Esc closes the window, after the question that guards the lines
    // typed for a client or a works; No keeps it open.
    const bool asks = !w.CodClienteEdt->text().trimmed().isEmpty() || !QString(w.BuscaObras->text()).remove('/').trimmed().isEmpty();
    answers.clear();
    answers.answer(data::Answer::No);
    key(Qt::Key_Escape);
    // When the question comes, the first Esc is answered No and the window must survive, so a
    // second Esc with Yes closes it. Without a client or a works the first Esc has closed it
    // already and the queued No is not used.
    if (asks) {
        EXPECT_EQ(answers.texts(), QStringList{"¿ Desea salir de la ventana de Facturación Directa ?"});
        ASSERT_TRUE(FrmFacturaDirecta);
        answers.clear();
        answers.answer(data::Answer::Yes);
        key(Qt::Key_Escape);
    }
    settle();
    EXPECT_FALSE(FrmFacturaDirecta) << "Esc with nothing typed closes the window";
}
