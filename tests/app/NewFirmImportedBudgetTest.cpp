// A new firm, at the settings the program gives a new company (no budget decimals set), imports
// a FIEBDC-3 budget whose ~K record gives indirect costs of 2 % (added by the file to its
// chapters, not to its unit prices) and 13 % overheads and 6 % profit. The budget is then priced
// as the file says and comes to one total wherever it is shown: the import's box, the budget
// editor's footer and the file's own root price; the summary window, the printed summary and
// the certification of the whole budget with its closing concepts. The budget keeps the file's
// title after the summary stores its amount, and its certification is issued to the works'
// client with no further step.

#include "RunningProgram.h"
#include "UserInput.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmCertific.h"
#include "certifications/ui/TFrmEmiteCert.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "sales/ui/TFrmModCabFra.h"
#include "core/ui/NavigationBar.h"
#include "works/OpenWorks.h"
#include "works/ui/WorksNavigation.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmImportaFIEBDC.h"
#include "works/ui/TFrmResumenPresup.h"
#include "works/ui/budget/TFrmPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kTitulo = QStringLiteral("Conservación, reparación y mejora de carreteras provinciales");

// The root states 3.590,40. Chapter FIRMES states its items' 2.020,00 plus 2 %: 2.060,40;
// SEÑALIZACION 1.500,00 plus 2 %: 1.530,00. Item B alone is priced as its decomposition plus
// 2 % (25 for 25,50): the file adds the indirect costs to its chapters all the same.
QByteArray fichero()
{
    const QString text = QStringLiteral("~V|Prueba|FIEBDC-3/2016|Prog||ANSI|\r\n"
                                        "~K|\\2\\3\\3\\2\\2\\2\\2\\EUR\\|2\\13\\6\\\\21|\r\n"
                                        "~C|OBRA##||%1|3590.40||0|\r\n"
                                        "~D|OBRA##|C1#\\\\1\\C2#\\\\1\\|\r\n"
                                        "~C|C1#||FIRMES|2060.40||0|\r\n"
                                        "~D|C1#|A\\\\100\\B\\\\40\\|\r\n"
                                        "~C|C2#||SEÑALIZACION|1530||0|\r\n"
                                        "~D|C2#|D\\\\200\\|\r\n"
                                        "~C|A|m2|Fresado de firme|10||0|\r\n"
                                        "~D|A|MQ1\\1\\1\\|\r\n"
                                        "~C|MQ1|h|Fresadora|10||2|\r\n"
                                        "~C|B|t|Mezcla bituminosa en caliente|25.5||0|\r\n"
                                        "~D|B|MO1\\1\\2\\MT1\\1\\1\\|\r\n"
                                        "~C|MO1|h|Peón|7.5||1|\r\n"
                                        "~C|MT1|t|Áridos|10||3|\r\n"
                                        "~C|D|m|Marca vial|7.5||0|\r\n")
                             .arg(kTitulo);
    return text.toLatin1();   // cp1252, as the file says
}

double importe(const QString &texto)
{
    QString n = texto.trimmed();
    n.remove(QLatin1Char('.'));
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    return n.toDouble();
}

QString cifra(double v)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), v);
}

// The works as the works card window leaves it: its card "0000" with the client and the
// holder's data, and the decimals a new company gives a card (none).
void prepara(bvtest::TestDataRoot &root)
{
    {
        data::Connection obra(root.path() + "/Casa");
        data::Table f(obra, "FITPRE.DBF");
        f.open();
        f.append();
        f["NUMP"].setAsString("001/2026");
        f["NUMERO"].setAsString("0000");
        f["DENOM"].setAsString("Carreteras provinciales 2026");
        f["TIPOFACT"].setAsString("P");
        f["ENEUROS"].setAsBoolean(true);
        f["MONEDA"].setAsString("EUR");
        f["VALMONEDA"].setAsFloat(1);
        f["CODICLI"].setAsString("00001");
        f["NOM1"].setAsString("Diputación Provincial de Soria");
        f["NIF1"].setAsString("P4200000A");
        f["DIR"].setAsString("Calle Caballeros 17");
        f["CP"].setAsString("42002");
        f["POBLACIO"].setAsString("Soria");
        f["IVA"].setAsFloat(21);
        for (const char *d : {"REDCANT", "REDPREC", "REDTOTAL"})
            f[d].setAsInteger(0);
        f.post();
    }
    data::Connection g(root.general());
    data::Table c(g, "CLIENTES.dbf");
    c.open();
    c.append();
    c["CODI"].setAsString("00001");
    c["NOM"].setAsString("Diputación Provincial de Soria");
    c["CIF"].setAsString("P4200000A");
    c.post();
}

} // namespace

TEST(NewFirmImportedBudget, PricedAsTheFileSaysWithOneTotalEverywhere)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, prepara);
    ASSERT_TRUE(program.session.main);
    TDMGeneral &dm = *program.session.general;
    registerWorks(program.session);
    // The firm's company, made as the company window makes one: its name and VAT rates typed,
    // every other setting as the program gives it (the budget decimals 0).
    {
        data::Table &empresa = *dm.Configuracion;
        ASSERT_TRUE(empresa.isEmpty());
        empresa.append();
        empresa["RAZONSOC"].setAsString("Construcciones Norte, S.L.");
        empresa["IVAGENERAL"].setAsFloat(21);
        empresa["IVAREDUCID"].setAsFloat(10);
        empresa.post();
        for (const char *f : {"DECCANTPRE", "DECPRPRE", "DECTOTPRE"})
            ASSERT_EQ(empresa[f].asInteger(), 0) << f;
    }
    dm.ObraActual = "001/2026";
    TFrmMain &main = program.main();
    main.resize(1366, 768);
    main.show();
    settle();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();

    QTemporaryDir dir;
    const QString bc3 = dir.filePath("carreteras.bc3");
    {
        QFile f(bc3);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fichero());
    }
    const double declarado = 3590.40;   // the file's root price
    // 13 % and 6 %, each on the budget.
    const double conConceptos = declarado + data::RoundDec(declarado * 0.13, 4) + data::RoundDec(declarado * 0.06, 4);

    // The import, as the user runs it.
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    answers.clear();
    {
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *d = qobject_cast<TFrmImportaFIEBDC *>(&w);
            ASSERT_TRUE(d);
            apptest::escribe(d->FilenameEdit1, bc3);
            apptest::clic(d->Button1);
        });
        ASSERT_TRUE(main.Acciones->Trigger("ImportarBC3"));
        settle();
        ASSERT_EQ(script.seen(), 1);
    }
    ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join("|").toStdString();
    const QString caja = answers.texts().first();
    EXPECT_TRUE(caja.contains("Total del presupuesto importado: 3.590,40")) << caja.toStdString();
    // The file agrees with itself on its total: no word that it does not add up.
    EXPECT_FALSE(caja.contains("no coincide")) << caja.toStdString();
    EXPECT_FALSE(caja.contains("no suman")) << caja.toStdString();
    EXPECT_FALSE(caja.contains("COSTES INDIRECTOS")) << caja.toStdString();
    answers.clear();

    // What the import wrote: every item carries the 2 % on top of the file's price, the budget's
    // card is the works' first card's (client, holder, decimals) under the budget's name.
    TDMObra *obra = nullptr;
    {
        data::Connection con(program.root.path() + "/Casa");
        data::Table p(con, "CODPRE.DBF");
        p.open();
        int items = 0;
        for (p.first(); !p.eof(); p.next())
            if (p["NIVEL"].asInteger() == 9) {
                ++items;
                EXPECT_DOUBLE_EQ(p["MEDAUX"].asFloat(), 2) << p["CODIGO"].asString().toStdString();
                if (p["CODIGO"].asString().trimmed() == "B")
                    EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), 25.5);
            }
        EXPECT_EQ(items, 3);
        data::Table f(con, "FITPRE.DBF");
        f.open();
        ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
        EXPECT_EQ(f["CODICLI"].asString(), "00001");
        EXPECT_EQ(f["NOM1"].asString(), "Diputación Provincial de Soria");
        EXPECT_EQ(f["DENOM"].asString(), kTitulo.left(42).trimmed());
        EXPECT_DOUBLE_EQ(f["BENIND"].asFloat(), 0);   // the file's profit is a closing concept
        data::Table k(con, "CONCEPT.DBF");
        k.open();
        EXPECT_EQ(k.recordCount(), 2);
    }

    // The budget editor's footer: the import's total, the file's.
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarPresupuesto"));
    settle();
    ASSERT_TRUE(FrmPresup);
    TFrmPresup &presup = *FrmPresup;
    obra = presup.DMObra();
    ASSERT_TRUE(obra);
    ASSERT_GE(presup.EstructuraTree->topLevelItemCount(), 1);
    presup.EstructuraTree->setCurrentItem(presup.EstructuraTree->topLevelItem(0));
    settle();
    EXPECT_EQ(presup.NumPresup, "0001");
    EXPECT_EQ(presup.TotalLblW->text(), cifra(declarado));
    bvtest::Screenshot(main, QStringLiteral("presupuesto_importado_empresa_nueva"));

    // Ctrl+R: the summary, its total with the closing concepts each on the budget.
    QString valores;
    double totalResumen = 0;
    {
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *r = qobject_cast<TFrmResumenPresup *>(&w);
            ASSERT_TRUE(r);
            valores = r->Valores->toPlainText();
            totalResumen = r->TotalPresup;
            bvtest::Screenshot(*r, QStringLiteral("resumen_presupuesto_importado"));
            r->reject();
        });
        QApplication::setActiveWindow(presup.window());
        presup.EstructuraTree->setFocus();
        QTest::keyClick(presup.EstructuraTree, Qt::Key_R, Qt::ControlModifier);
        settle();
        ASSERT_EQ(script.seen(), 1);
    }
    EXPECT_EQ(valores.split('\n'),
              (QStringList{cifra(declarado), cifra(declarado * 0.13), cifra(declarado * 0.06), cifra(conConceptos)}));
    EXPECT_NEAR(totalResumen, conConceptos, 1e-6);
    // The summary stored the budget's amount on its card; the budget kept the file's title.
    {
        data::Connection con(program.root.path() + "/Casa");
        data::Table f(con, "FITPRE.DBF");
        f.open();
        ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
        EXPECT_DOUBLE_EQ(f["IMPO"].asFloat(), declarado);
        data::Table p(con, "CODPRE.DBF");
        p.open();
        ASSERT_TRUE(p.locate("NUMPRE;NIVEL", {"0001", 0}));
        EXPECT_EQ(p["DENOMPRE"].asString().trimmed(), kTitulo);
    }

    // The printed summary: the chapters as the file states them and the same total.
    QString impreso;
    {
        main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(presup.parentWidget()));
        settle();
        QToolButton *print = main.DBNavegacionBar->ImprimirBtn;
        ASSERT_TRUE(print->menu());
        QAction *resumen = nullptr;
        for (QAction *a : print->menu()->actions())
            if (a->text() == QStringLiteral("Resumen de Presupuesto por Capítulos"))
                resumen = a;
        ASSERT_TRUE(resumen);
        reports::ParametrosHook = [](TFrmParamImp &) { return true; };
        reports::VistaPreviaHook = [&](report::Report &r) {
            const QString shots = qEnvironmentVariable("BV_SCREENSHOTS");
            impreso = bvtest::PdfPages(r, shots.isEmpty() ? QString() : shots + "/resumen_capitulos_importado.pdf").join(' ');
        };
        resumen->trigger();
        settle();
        reports::ParametrosHook = nullptr;
        reports::VistaPreviaHook = nullptr;
    }
    ASSERT_FALSE(impreso.isEmpty()) << answers.texts().join("|").toStdString();
    for (const QString &want : {cifra(2060.40), cifra(1530), cifra(declarado), cifra(conConceptos),
                                QStringLiteral("Diputación Provincial de Soria")})
        EXPECT_TRUE(impreso.contains(want)) << want.toStdString() << "\n" << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(kTitulo.left(30))) << impreso.toStdString();
    answers.clear();

    // The whole budget certified: what the certification bills is the summary's total.
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    {
        data::Table c(*obra->DBObra, "CODCERT.DBF");
        c.open();
        data::Table r(*obra->DBObra, "RESCERT.dbf");
        r.open();
        int items = 0;
        for (c.first(); !c.eof(); c.next()) {
            if (c["NIVEL"].asInteger() != 9)
                continue;
            ++items;
            data::Table p(*obra->DBObra, "CODPRE.DBF");
            p.open();
            ASSERT_TRUE(p.locate("NUMPRE;CODIGO", {"0001", c["CODIGO"].asString()}));
            c.edit();
            c["CANTCERT"].setAsFloat(p["CANT"].asFloat());
            c.post();
            r.append();
            for (const char *f : {"NOBRA", "NUMPRE", "MASTER", "CAP", "SUBCAP", "NIVEL", "ORDEN"})
                r.fieldByName(f).setValue(c.fieldByName(f).value());
            r["NUMCERT"].setAsInteger(1);
            r["CANT"].setAsFloat(p["CANT"].asFloat());
            r.post();
        }
        ASSERT_EQ(items, 3);
    }
    ASSERT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
    settle();
    TFrmEmiteCert *w = FrmEmiteCert.data();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->CodClienteEdt->text(), "00001");
    ASSERT_TRUE(obra->TabCert->editing());
    const double certificado = obra->TabCert->fieldByName("IMPORT").asFloat();
    EXPECT_EQ(cifra(certificado), cifra(conConceptos));
    EXPECT_DOUBLE_EQ(certificado, data::RoundDec(totalResumen, 2));   // the row keeps cents
    // A client typed as "1" is client 00001.
    apptest::escribe(w->CodClienteEdt, "1");
    EXPECT_EQ(w->CodClienteEdt->text(), "00001");
    EXPECT_EQ(w->NomClienteLbl->text(), "Diputación Provincial de Soria");
    w->FirmeRb->click();
    settle();
    bvtest::Screenshot(main, QStringLiteral("emision_presupuesto_importado"));
    {
        workstest::ModalScript script;
        script.then([](QWidget &d) {
            ASSERT_TRUE(qobject_cast<TFrmModCabFra *>(&d));
            static_cast<QDialog &>(d).accept();
        });
        answers.answer(data::Answer::Yes).answer(data::Answer::No);   // issue; do not print
        w->FacturarBtn->click();
        settle();
    }
    EXPECT_FALSE(answers.texts().join("|").contains("Facturación Imposible")) << answers.texts().join("|").toStdString();
    data::Table facturas(*dm.BravonettaGeneral, "Facturas.dbf");
    facturas.open();
    ASSERT_EQ(facturas.recordCount(), 1) << answers.texts().join("|").toStdString();
    facturas.first();
    EXPECT_EQ(facturas["CLIENFAC"].asString(), "00001");
    EXPECT_EQ(facturas["NOMFACT"].asString(), "Diputación Provincial de Soria");
    EXPECT_EQ(cifra(facturas["BASIMP"].asFloat()), cifra(conConceptos));
    EXPECT_EQ(facturas["DENOMPRE"].asString().trimmed(), kTitulo);
}
