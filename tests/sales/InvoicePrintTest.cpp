// Printing one sales invoice: a certification invoice goes through the chooser of its report
// type to a PDF that shows the firm, the client, the certification it bills (to origin, before,
// this one), VAT, retention, the total and its words; every kind of invoice finds a shipped
// template; series and numbers reach the certification table quoted; the reports module is
// left as it was, also when the print fails; a user without the print right gets nothing.
#include "support/TestDataRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/InvoiceReportData.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/ReportsUiWiring.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/SalesWiring.h"
#include "sales/ui/ImprimeFactura.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Prints sales invoices from a test data root and checks the PDF text, the report tables and the
// state left behind. The fixture writes the general and works tables, creates TDMGeneral over them
// and replaces the preview by a hook that counts calls and exports a PDF, which pdfText() turns
// back into words. Tests enter through ImprimeFactura, where a timer queued beforehand works the
// modal chooser, or call EjecutaInformeFactura and PreparaInformeFactura directly. DMGeneral,
// DMInformes and the hook are global, so the destructor takes them down in a fixed order.
struct InvoicePrinting {
    bvtest::TestDataRoot root;
    data::ScriptedPrompt answers;
    // Declared after answers, to which it refers: members are destroyed in reverse order, so the
    // scope ends while the prompt still exists.
    data::PromptScope scope{answers};
    std::unique_ptr<TDMGeneral> dm;
    QString folder;
    QTemporaryDir out;
    int previews = 0;
    QString lastTitle;

    InvoicePrinting()
    {
        root.withIni().withGeneral();
        folder = root.addWorks(QStringLiteral("Casa"));
        // Both fillers use connections of their own that close on return, so the rows are complete
        // before TDMGeneral is created over the same folder.
        general();
        obra();
        // The sales rules make the invoice's cents the print shows.
        dm = std::make_unique<TDMGeneral>(root.path(), [](TDMGeneral &g) {
            reports::WireGeneral(g);
            sales::WireGeneral(g);
        });
        // ImprimeFactura and EjecutaInformeFactura take no general module as an argument, so the
        // global has to point at this one before a test launches a print.
        DMGeneral = dm.get();
        // Stands in for the preview window, which would wait for a user. The PDF has one fixed
        // path, so a second print in the same test replaces the first and pdfText() reads the
        // latest.
        reports::VistaPreviaHook = [this](report::Report &r) {
            ++previews;
            lastTitle = r.title();
            report::exportPdf(r.prepared(), pdf());
            // When this variable names a folder, a copy of the print stays there under the
            // report's title for reading by eye; the test's own PDF goes with its temporary
            // folder.
            const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS");
            if (!keep.isEmpty()) {
                const QString copia = QDir(keep).filePath(r.title() + QStringLiteral(".pdf"));
                // QFile::copy refuses to overwrite, so a copy kept by an earlier run has to go
                // first.
                QFile::remove(copia);
                QFile::copy(pdf(), copia);
            }
        };
    }
    ~InvoicePrinting()
    {
        // The hook captured this object; left in place it would be called on a destroyed fixture
        // by the next print.
        reports::VistaPreviaHook = nullptr;
        // The reports module was built on the general one and has to go before it. After a launch
        // that removed its own module the pointer is null and the delete does nothing.
        delete DMInformes;
        dm.reset();
        DMGeneral = nullptr;
    }
    QString pdf() const { return out.path() + QStringLiteral("/factura.pdf"); }

    void general()
    {
        data::Connection c(root.general());
        {
            data::Table t(c, QStringLiteral("Config.DBF"));
            t.open();
            t.append();
            t[QStringLiteral("NUMERO")].setAsString(QStringLiteral("001"));
            t[QStringLiteral("RAZONSOC")].setAsString(QStringLiteral("Construcciones Peñalba, S.L."));
            t[QStringLiteral("CIF")].setAsString(QStringLiteral("B12345678"));
            t[QStringLiteral("DIRECC")].setAsString(QStringLiteral("Calle Mayor, 12"));
            t[QStringLiteral("POBLACION")].setAsString(QStringLiteral("Albacete"));
            t[QStringLiteral("IVAGENERAL")].setAsFloat(21);
            t[QStringLiteral("IVAREDUCID")].setAsFloat(10);
            t.post();
        }
        {
            data::Table t(c, QStringLiteral("Obras.DBF"));
            t.open();
            t.append();
            t[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
            // The same folder name as given to addWorks in the constructor, which is where obra()
            // writes the certifications.
            t[QStringLiteral("UBICACION")].setAsString(QStringLiteral("Casa"));
            t[QStringLiteral("DENOM")].setAsString(QStringLiteral("Vivienda unifamiliar en Chinchilla"));
            t.post();
        }
        {
            data::Table t(c, QStringLiteral("Clientes.DBF"));
            t.open();
            t.append();
            t[QStringLiteral("CODI")].setAsString(QStringLiteral("00007"));
            t[QStringLiteral("NOM")].setAsString(QStringLiteral("Promociones Almansa, S.A."));
            t.post();
        }
        data::Table f(c, QStringLiteral("Facturas.dbf"));
        f.open();
        // Certification 2 billed firm: 15,000 to origin after 10,000; VAT 21 %, retention 5 %.
        f.append();
        f[QStringLiteral("NUMEMP")].setAsString(QStringLiteral("001"));
        f[QStringLiteral("SERIE")].setAsString(QStringLiteral("2026"));
        f[QStringLiteral("NUMFAC")].setAsString(QStringLiteral("000042"));
        f[QStringLiteral("TIPFACT")].setAsString(QStringLiteral("C"));
        f[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
        f[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        f[QStringLiteral("DENOMPRE")].setAsString(QStringLiteral("Proyecto de ejecución"));
        f[QStringLiteral("DATAFAC")].setAsDateTime(QDate(2026, 3, 31));
        f[QStringLiteral("CLIENFAC")].setAsString(QStringLiteral("00007"));
        f[QStringLiteral("NOMFACT")].setAsString(QStringLiteral("Promociones Almansa, S.A."));
        // The client's row in Clientes has no tax number, so finding this one in the print shows
        // that the invoice's own client fields are used.
        f[QStringLiteral("NIFFACT")].setAsString(QStringLiteral("A02000111"));
        f[QStringLiteral("DIRFACT")].setAsString(QStringLiteral("Avenida de España, 3"));
        f[QStringLiteral("POBFACT")].setAsString(QStringLiteral("Almansa"));
        // The row stores the base and the percentages but no totals. The print has to reach 5000 +
        // 1050 VAT (21 %) - 250 retention (5 %) = 5800.
        f[QStringLiteral("IMPBRUT")].setAsFloat(5000);
        f[QStringLiteral("BASIMP")].setAsFloat(5000);
        f[QStringLiteral("PORIVA")].setAsFloat(21);
        f[QStringLiteral("PORRET")].setAsFloat(5);
        f[QStringLiteral("DESCFP")].setAsString(QStringLiteral("Transferencia a 30 días"));
        f.post();
        // A direct invoice with one line.
        f.append();
        f[QStringLiteral("NUMEMP")].setAsString(QStringLiteral("001"));
        f[QStringLiteral("SERIE")].setAsString(QStringLiteral("2026"));
        f[QStringLiteral("NUMFAC")].setAsString(QStringLiteral("000043"));
        f[QStringLiteral("TIPFACT")].setAsString(QStringLiteral("D"));
        f[QStringLiteral("DATAFAC")].setAsDateTime(QDate(2026, 4, 2));
        f[QStringLiteral("NOMFACT")].setAsString(QStringLiteral("Juan Martínez"));
        // Agrees with the single line below, 2 x 150 = 300. With 21 % VAT (63) the total is 363,
        // the figure looked for in words and digits.
        f[QStringLiteral("IMPBRUT")].setAsFloat(300);
        f[QStringLiteral("BASIMP")].setAsFloat(300);
        f[QStringLiteral("PORIVA")].setAsFloat(21);
        f.post();
        data::Table d(c, QStringLiteral("DetFraCli.dbf"));
        d.open();
        d.append();
        // Company, series and number together tie the line to its invoice; a line that differs in
        // one of them would not be printed with it.
        d[QStringLiteral("NUMEMP")].setAsString(QStringLiteral("001"));
        d[QStringLiteral("SERIE")].setAsString(QStringLiteral("2026"));
        d[QStringLiteral("NUMFAC")].setAsString(QStringLiteral("000043"));
        d[QStringLiteral("ORD")].setAsFloat(1);
        d[QStringLiteral("TEXT")].setAsString(QStringLiteral("Reparación de canalón"));
        d[QStringLiteral("CANT")].setAsFloat(2);
        d[QStringLiteral("PVP")].setAsFloat(150);
        d.post();
    }

    void obra()
    {
        data::Connection c(folder);
        data::Table t(c, QStringLiteral("TABCERT.DBF"));
        t.open();
        // For a certification, neto and acum are amounts to origin and import is what it adds by
        // itself. Certification 2 is 15000 to origin less 10000 before it, so 5000.
        auto cert = [&](int n, double neto, double import, double acum, const char *numFra, bool liq) {
            t.append();
            t[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            t[QStringLiteral("NUMCERT")].setAsInteger(n);
            t[QStringLiteral("NETO")].setAsFloat(neto);
            t[QStringLiteral("IMPORT")].setAsFloat(import);
            t[QStringLiteral("TOTACUM")].setAsFloat(acum);
            t[QStringLiteral("PORCA")].setAsFloat(100);
            t[QStringLiteral("SERIEA")].setAsString(QStringLiteral("2026"));
            // Series and number of the invoice that bills the certification: this pair is how the
            // print gets from invoice 000042 to certification 2.
            t[QStringLiteral("NUMFRAA")].setAsString(QLatin1String(numFra));
            // The month follows the number: 28 March for certification 1 and 28 April for 2.
            // Numbers above 10 would give no valid date.
            t[QStringLiteral("DATA")].setAsDateTime(QDate(2026, 2 + n, 28));
            t[QStringLiteral("EMIT")].setAsBoolean(true);
            t[QStringLiteral("LIQ")].setAsBoolean(liq);
            t.post();
        };
        // Needed though its invoice is never printed: it supplies the earlier amount of 10000 that
        // certification 2 deducts.
        cert(1, 10000, 10000, 10000, "000041", false);
        cert(2, 15000, 5000, 15000, "000042", false);
        data::Table f(c, QStringLiteral("FITPRE.DBF"));
        f.open();
        f.append();
        f[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
        f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
        f[QStringLiteral("DENOM")].setAsString(QStringLiteral("Vivienda unifamiliar"));
        f[QStringLiteral("ENEUROS")].setAsBoolean(true);
        f.post();
    }

    // Relies on the external pdftotext, whose "-" argument sends the text to standard output. If
    // the tool cannot run the result is empty and the checks for wanted text fail. simplified()
    // turns runs of blanks and line breaks into one space, so a phrase is found even when the
    // layout spreads it out or wraps it.
    QString pdfText() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

// The key repeats the row written in general(), including works and budget, which lead to the
// certification table.
const reports::ClaveFactura kCertificacion{QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("000042"),
                                           QStringLiteral("C"),   QStringLiteral("001/2026"), QStringLiteral("0001")};

// Presses a button of the chooser as soon as it shows.
void pulsaEnElSelector(const QString &boton, QString *listed = nullptr)
{
    // Has to be queued before the call that opens the chooser, because that call blocks. The timer
    // fires once an event loop runs, which is the dialog's own. The label is captured by value
    // since the caller's string may be gone by then, while listed has to live until the dialog
    // closes.
    QTimer::singleShot(0, [boton, listed] {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // The rows are read before the click, which may close the dialog.
        if (listed)
            for (const reports::FilaCatalogo &f : dlg->Filas())
                *listed += f.nombre + QLatin1Char('|');
        // Button texts are compared with their mnemonic sign, so the caller has to pass "&Prev."
        // and not "Prev.". A label that matches no button presses nothing and leaves the dialog
        // waiting.
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            if (b->text() == boton)
                b->click();
    });
}

TEST(InvoicePrint, ACertificationInvoicePrintsThroughItsChooserToAPdf)
{
    InvoicePrinting p;
    QString listed;
    pulsaEnElSelector(QStringLiteral("&Prev."), &listed);
    sales::ImprimeFactura(QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("000042"), QStringLiteral("C"),
                          QStringLiteral("001/2026"), QStringLiteral("0001"), nullptr);
    // Stops here if nothing was printed, as there would be no PDF to read; the messages shown to
    // the user are added to explain why.
    ASSERT_EQ(p.previews, 1) << p.answers.texts().join(QLatin1Char('\n')).toStdString();
    // Each name is followed by a bar, so equality also proves that the chooser offered a single
    // report.
    EXPECT_EQ(listed, QStringLiteral("Facturas de Certificación|"));
    const QString text = p.pdfText();
    // The earlier certification and the retention are printed as negative amounts, so the column
    // adds up: 15.000,00 - 10.000,00 = 5.000,00, then + 1.050,00 - 250,00 = 5.800,00.
    for (const char *want : {"Construcciones Peñalba, S.L.", "B12345678", "Promociones Almansa, S.A.", "A02000111", "000042",
                             "31/03/2026", "nº 2 de las obras", "Vivienda unifamiliar en Chinchilla",
                             "Importe de la obra ejecutada a origen", "15.000,00", "-10.000,00", "IMPORTE DE ESTA CERTIFICACIÓN",
                             "5.000,00", "BASE IMPONIBLE", "I.V.A. 21", "1.050,00", "Retención de garantía 5", "-250,00",
                             "TOTAL FACTURA", "5.800,00", "CINCO MIL OCHOCIENTOS EUROS", "Transferencia a 30 días",
                             "entrega a cuenta"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want), Qt::CaseInsensitive)) << want << "\n" << text.toStdString();
    // Nothing of a discount that is not there.
    EXPECT_FALSE(text.contains(QStringLiteral("Descuento")));
    // The module is gone with the print, as after every launch.
    EXPECT_EQ(DMInformes, nullptr);
}

TEST(InvoicePrint, EveryKindOfInvoiceFindsItsShippedTemplate)
{
    InvoicePrinting p;
    const struct {
        const char *tipo;
        int informe;
        const char *nombre;
    } kinds[] = {{"D", 21, "Facturas Directas"}, {"R", 21, "Facturas Directas"}, {"3", 21, "Facturas Directas"},
                 {"C", 2, "Facturas de Certificación"}, {"P", 25, "Facturas Proforma"}, {"A", 3, "Facturas por Administración"},
                 {"X", 3, "Facturas por Administración"}};
    // Several kinds share a report type: D, R and 3 use 21, while A and X use 3. The number is
    // checked first, then used to read the catalogue of company 001.
    for (const auto &k : kinds) {
        EXPECT_EQ(reports::TipoInformeFactura(QLatin1String(k.tipo)), k.informe) << k.tipo;
        const QList<reports::FilaCatalogo> filas = reports::FilasCatalogo(k.informe, QStringLiteral("001"));
        // The invoice's own template comes first (proformas also have the one of work done).
        ASSERT_FALSE(filas.isEmpty()) << k.tipo;
        EXPECT_EQ(filas[0].nombre, QString::fromUtf8(k.nombre));
    }
    // A direct invoice prints its lines.
    const reports::ClaveFactura directa{QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("000043"),
                                        QStringLiteral("D"), {}, {}};
    // Launched with a catalogue row, so no chooser opens and no timer is needed. The key has no
    // works or budget, which a direct invoice does without.
    ASSERT_TRUE(reports::EjecutaInformeFactura(reports::FilasCatalogo(21).value(0), directa,
                                               reports::AccionInforme::VistaPrevia, nullptr));
    const QString text = p.pdfText();
    EXPECT_TRUE(text.contains(QStringLiteral("Reparación de canalón"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("300,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("363,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("TRESCIENTOS SESENTA Y TRES EUROS"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST(InvoicePrint, TheCertificationRowIsFoundByQuotedSeriesAndNumber)
{
    InvoicePrinting p;
    data::Connection general(p.root.general());
    data::Connection obra(p.folder);
    reports::OpcionesFactura op;
    // Prepares the report's tables without printing, so the figures can be checked as numbers and
    // not as formatted text.
    reports::InformePresupuesto inf = reports::PreparaInformeFactura(general, &obra, kCertificacion, op);
    const reports::ReportTable &cert = inf.tabla(QStringLiteral("frTabCert"));
    // The works hold two certifications; one row means that series and number singled out the one
    // billed by 000042.
    ASSERT_EQ(cert.rowCount(), 1);
    EXPECT_EQ(cert.value(0, QStringLiteral("NUMCERT")).toInt(), 2);
    // The "before" figures are those of certification 1, brought into the row of certification 2;
    // DEDUCIR is the same amount with its sign turned.
    EXPECT_DOUBLE_EQ(cert.value(0, QStringLiteral("NETOANT")).toDouble(), 10000);
    EXPECT_DOUBLE_EQ(cert.value(0, QStringLiteral("TOTACUMANT")).toDouble(), 10000);
    EXPECT_DOUBLE_EQ(cert.value(0, QStringLiteral("DEDUCIR")).toDouble(), -10000);
    const reports::ReportTable &fac = inf.tabla(QStringLiteral("frFacturas"));
    ASSERT_EQ(fac.rowCount(), 1);
    EXPECT_DOUBLE_EQ(fac.value(0, QStringLiteral("IMPIVA")).toDouble(), 1050);
    // Positive in the table, although the print shows it as -250,00.
    EXPECT_DOUBLE_EQ(fac.value(0, QStringLiteral("TOTRET")).toDouble(), 250);
    EXPECT_DOUBLE_EQ(fac.value(0, QStringLiteral("TOTFACTURA")).toDouble(), 5800);
    EXPECT_EQ(fac.value(0, QStringLiteral("TIPOFRA")).toString(), QStringLiteral("Certificación"));
    EXPECT_EQ(inf.tabla(QStringLiteral("FrObras")).rowCount(), 1);

    // A series or number carrying quotes matches nothing and breaks nothing.
    for (const char *numero : {"000042' OR NUMFRAA <> '", "0\"4'2"}) {
        // The first number would match nearly every row if it were pasted bare into the condition.
        // The second holds both kinds of quote, so wrapping it in either one without escaping
        // would break the expression.
        reports::ClaveFactura k = kCertificacion;
        k.numFac = QLatin1String(numero);
        EXPECT_NO_THROW({
            reports::InformePresupuesto x = reports::PreparaInformeFactura(general, &obra, k, op);
            EXPECT_EQ(x.tabla(QStringLiteral("frTabCert")).rowCount(), 0) << numero;
        });
    }
    // An invoice without works reads no works card.
    reports::InformePresupuesto sin = reports::PreparaInformeFactura(general, nullptr, kCertificacion, op);
    // The key still names the works, but without a connection to them both tables are present and
    // empty.
    EXPECT_EQ(sin.tabla(QStringLiteral("FrObras")).rowCount(), 0);
    EXPECT_EQ(sin.tabla(QStringLiteral("frTabCert")).rowCount(), 0);
}

TEST(InvoicePrint, TheReportsModuleIsLeftAsItWasEvenWhenThePrintFails)
{
    InvoicePrinting p;
    // The constructor registers the object as DMInformes, as asserted below, so the launch finds a
    // module already open. The fixture's destructor deletes it.
    auto *inf = new TDMInformes(*p.dm);
    // Marker values that differ from the budget 0001 of the printed invoice, so a value left over
    // from the print would show.
    inf->NumPresup = QStringLiteral("0009");
    inf->PresupFicha = QStringLiteral("0008");
    inf->Informe.ejecucion = 123;
    // A template that cannot be read.
    reports::FilaCatalogo rota = reports::FilasCatalogo(2).value(0);
    // Overwrites the template file the catalogue row points to. It is closed before the launch so
    // that the text has reached the disk.
    QFile f(reports::FicheroInforme(rota));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("no es una plantilla");
    f.close();
    // The failure comes back as false with a message to the user, not as an exception.
    EXPECT_FALSE(reports::EjecutaInformeFactura(rota, kCertificacion, reports::AccionInforme::VistaPrevia, nullptr));
    EXPECT_FALSE(p.answers.texts().isEmpty());
    ASSERT_EQ(DMInformes, inf);
    EXPECT_EQ(inf->NumPresup, QStringLiteral("0009"));
    EXPECT_EQ(inf->PresupFicha, QStringLiteral("0008"));
    EXPECT_EQ(inf->Informe.ejecucion, 123);

    // And after a print that worked.
    const reports::ClaveFactura directa{QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("000043"),
                                        QStringLiteral("D"), {}, {}};
    ASSERT_TRUE(reports::EjecutaInformeFactura(reports::FilasCatalogo(21).value(0), directa,
                                               reports::AccionInforme::VistaPrevia, nullptr));
    EXPECT_EQ(inf->NumPresup, QStringLiteral("0009"));
    EXPECT_EQ(inf->Informe.ejecucion, 123);
    // The table loaded for the print is taken out again, not just the scalar fields restored.
    EXPECT_EQ(inf->Informe.tablas.count(QStringLiteral("frFacturas")), 0u);
}

TEST(InvoicePrint, AUserWithoutThePrintRightGetsNoChooserAndNoPrint)
{
    InvoicePrinting p;
    data::Table &usr = *p.dm->Usuarios;
    usr.append();
    usr[QStringLiteral("CODIGO")].setAsString(QStringLiteral("PEP"));
    usr[QStringLiteral("LIMPRIMIR")].setAsBoolean(false);
    usr.post();
    bool chooser = false;
    // Should the chooser open after all, it is recorded and rejected; without the reject the modal
    // loop would hang the test.
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget())) {
            chooser = true;
            dlg->reject();
        }
    });
    sales::ImprimeFactura(QStringLiteral("001"), QStringLiteral("2026"), QStringLiteral("000042"), QStringLiteral("C"),
                          QStringLiteral("001/2026"), QStringLiteral("0001"), nullptr);
    // With no dialog there was no event loop, so the timer is still waiting. It has to run here,
    // while the captured local still exists.
    QApplication::processEvents();
    EXPECT_FALSE(chooser);
    EXPECT_EQ(p.previews, 0);
    EXPECT_FALSE(p.answers.texts().isEmpty());
    // A launch that skips the chooser is refused as well, so the right is not checked in
    // ImprimeFactura alone.
    EXPECT_FALSE(reports::EjecutaInformeFactura(reports::FilasCatalogo(2).value(0), kCertificacion,
                                                reports::AccionInforme::VistaPrevia, nullptr));
    EXPECT_EQ(p.previews, 0);
}

} // namespace
