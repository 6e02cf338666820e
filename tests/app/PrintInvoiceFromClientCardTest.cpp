// The client card of the real program prints the invoice double-clicked in its "Facturas"
// list: the chooser lists the reports of the invoice's kind and its preview shows the invoice.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmClientes.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QTimer>

namespace {

// Stores one client, one works and one invoice in the general data and the certification behind
// that invoice in the works folder, then prints the invoice from the client card. The rows are
// tied only by repeated codes: client 00001, works 001/2026, budget 0001 and invoice 2026 /
// 000042, so a code changed in one table must change in the others. The double click opens a modal
// chooser, which a timer armed beforehand reads and answers. The preview hook exports the PDF
// whose text is checked.
void writeSales(const QString &general, const QString &works)
{
    data::Connection c(general);
    {
        data::Table t(c, "Clientes.DBF");
        t.open();
        t.append();
        t["CODI"].setAsString("00001");
        t["NOM"].setAsString("Promociones Almansa, S.A.");
        t.post();
    }
    {
        data::Table t(c, "Obras.DBF");
        t.open();
        t.append();
        t["NUMP"].setAsString("001/2026");
        t["UBICACION"].setAsString("Casa");
        t["DENOM"].setAsString("Vivienda en Chinchilla");
        t.post();
    }
    data::Table f(c, "Facturas.dbf");
    f.open();
    f.append();
    f["NUMEMP"].setAsString("001");
    f["SERIE"].setAsString("2026");
    f["NUMFAC"].setAsString("000042");
    // For this kind the chooser is expected to offer a single report, the certification invoice.
    f["TIPFACT"].setAsString("C");
    f["NOBRA"].setAsString("001/2026");
    f["NUMPRE"].setAsString("0001");
    f["CLIENFAC"].setAsString("00001");
    f["NOMFACT"].setAsString("Promociones Almansa, S.A.");
    // Takes the current year, so the invoice belongs to the year of the run. Before 31 March its
    // date lies ahead.
    f["DATAFAC"].setAsDateTime(QDate(QDate::currentDate().year(), 3, 31));
    // These figures give the printed total: 5,000 plus 21% (1,050) less 5% withheld (250) is
    // 5,800.
    f["IMPBRUT"].setAsFloat(5000);
    f["BASIMP"].setAsFloat(5000);
    f["PORIVA"].setAsFloat(21);
    f["PORRET"].setAsFloat(5);
    f.post();
    data::Connection o(works);
    data::Table t(o, "TABCERT.DBF");
    t.open();
    t.append();
    t["NOBRA"].setAsString("001/2026");
    t["NUMPRE"].setAsString("0001");
    // Reaches the page as "nº 3 de las obras", which shows that the certification was found from
    // the invoice.
    t["NUMCERT"].setAsInteger(3);
    t["NETO"].setAsFloat(5000);
    t["IMPORT"].setAsFloat(5000);
    t["PORCA"].setAsFloat(100);
    // Series and number repeat those of the invoice and tie this certification to it.
    t["SERIEA"].setAsString("2026");
    t["NUMFRAA"].setAsString("000042");
    t["EMIT"].setAsBoolean(true);
    t.post();
}

} // namespace

TEST(PrintInvoiceFromClientCard, DoubleClickOnAnInvoicePrintsItThroughItsChooser)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general(), root.path() + "/Casa"); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();

    main.Acciones->Trigger("Clientes");
    settle();
    ASSERT_TRUE(FrmClientes);
    TFrmClientes &card = *FrmClientes;
    // Checks that the stored invoice reached the client's list before any of the card's controls
    // are used.
    ASSERT_EQ(program.session.general->FacturasCli->recordCount(), 1);
    card.Paginas->setCurrentIndex(1);
    // A QTabWidget keeps its pages in an inner stack, so the tab widget is the grid's grandparent.
    auto *tabs = qobject_cast<QTabWidget *>(card.FacturasGrd->parentWidget()->parentWidget());
    ASSERT_TRUE(tabs);
    tabs->setCurrentWidget(card.FacturasGrd);
    settle();

    QTemporaryDir out;
    const QString pdf = out.filePath("factura.pdf");
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
    };
    QStringList listed;
    // Armed before the double click because the modal chooser holds that call. It runs in the
    // chooser's own event loop, notes the reports offered and presses the preview button. If no
    // chooser is up it returns, and the empty list fails the check below.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        for (const reports::FilaCatalogo &f : dlg->Filas())
            listed << f.nombre;
        dlg->grab().save(QDir::temp().filePath("elige_informe_factura.png"));
        dlg->PrevBtn->click();
    });
    const QModelIndex first = card.FacturasGrd->model()->index(0, 0);
    ASSERT_TRUE(first.isValid());
    // Emits the grid's signal directly, so no mouse position or visible row is needed.
    emit card.FacturasGrd->doubleClicked(first);
    settle();
    // The hook refers to locals of this test, so it is cleared as soon as the printing is over.
    reports::VistaPreviaHook = nullptr;

    EXPECT_EQ(listed, QStringList{"Facturas de Certificación"});
    ASSERT_EQ(previews, 1) << answers.texts().join("|").toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(60000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // The texts come from different tables: number, client name and total from the invoice, the
    // ordinal from the certification and the description from the works row.
    for (const char *want : {"000042", "Promociones Almansa, S.A.", "nº 3 de las obras", "Vivienda en Chinchilla", "5.800,00",
                             "CINCO MIL OCHOCIENTOS EUROS"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
}
