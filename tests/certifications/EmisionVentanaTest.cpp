// The issue and the deletion of a certification in the real program: a works with a budget
// imported from a FIEBDC sample, "&Emitir Certificación..." with no works open (the works
// search comes first), the certification prepared from quantities certified in the
// certification window, a firm invoice issued through the invoice-data dialog, and
// "&Borrar Última Certificación Emitida..." deleting it again with its quantities.

#include "../app/RunningProgram.h"
#include "support/Settle.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmBorrarCertificacion.h"
#include "certifications/ui/TFrmCertific.h"
#include "certifications/ui/TFrmEmiteCert.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "sales/ui/TFrmModCabFra.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"
#include "works/FiebdcImport.h"
#include "works/OpenWorks.h"
#include "works/ui/BudgetTree.h"
#include "works/ui/MainWindowWiring.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString s(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString();
}

class EmisionVentana : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        program = std::make_unique<RunningProgram>(answers, [this](bvtest::TestDataRoot &root) { prepara(root); });
        StartUpSession &session = program->session;
        ASSERT_TRUE(session.main);
        data::Dataset &obras = *session.general->Obras;
        auto newRecord = obras.onNewRecord;
        obras.onNewRecord = nullptr;
        obras.append();
        obras.fieldByName("NUMP").setAsString("001/2026");
        obras.fieldByName("UBICACION").setAsString("Casa");
        obras.fieldByName("DENOM").setAsString("Casa de campo");
        obras.post();
        obras.onNewRecord = newRecord;
        session.general->ObrasAux->refresh();
        session.general->ObraActual = "001/2026";
        answers.answer(data::Answer::No);   // the start-up's question on the VAT rates
        settle();
        answers.clear();
        saved = works::EligeCarpetaObra;
        works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
        savedBusca = works::BuscaObrasAbrir;
        savedImprime = TFrmEmiteCert::ImprimeFactura;
        // The works search, as the user choosing "Casa" in it.
        works::BuscaObrasAbrir = [this] {
            ++busquedas;
            return works::AbreObraEnCarpeta(QStringLiteral("Casa"));
        };
    }
    void TearDown() override
    {
        works::EligeCarpetaObra = saved;
        works::BuscaObrasAbrir = savedBusca;
        TFrmEmiteCert::ImprimeFactura = savedImprime;
        program.reset();
        settle();
    }

    void prepara(bvtest::TestDataRoot &root)
    {
        const QString folder = root.path() + "/Casa";
        {
            data::Connection obra(folder);
            {
                // The works' base card, as a works made in the program has.
                data::Table base(obra, "FITPRE.DBF");
                base.open();
                base.append();
                base.fieldByName("NUMP").setAsString("001/2026");
                base.fieldByName("NUMERO").setAsString("0000");
                base.fieldByName("DENOM").setAsString("Casa de campo");
                base.post();
            }
            works::FiebdcImportTables t(obra);
            t.open();
            works::FiebdcImportOptions options;
            imported = works::ImportaFicheroFIEBDC(t, "001/2026",
                                                   QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_carreteras-full.bc3"), options);
            t.close();
            data::Table f(obra, "FITPRE.DBF");
            f.open();
            fichaImportada = f.locate("NUMERO", {imported.numPre});
            if (f.isEmpty()) {
                f.append();
                f.fieldByName("NUMP").setAsString("001/2026");
                f.fieldByName("NUMERO").setAsString(imported.numPre);
                f.fieldByName("DENOM").setAsString("Casa de campo");
                f.post();
            }
            for (f.first(); !f.eof(); f.next()) {
                f.edit();
                f.fieldByName("IVA").setAsFloat(21);
                f.fieldByName("CODICLI").setAsString("00007");
                f.post();
            }
        }
        data::Connection g(root.general());
        data::Table c(g, "Config.DBF");
        c.open();
        c.append();
        c.fieldByName("NUMERO").setAsString("001");
        c.fieldByName("RAZONSOC").setAsString("Construcciones Bravo");
        c.fieldByName("IVAGENERAL").setAsFloat(21);
        c.fieldByName("IVAREDUCID").setAsFloat(10);
        for (const char *f : {"DECCANTPRE", "DECPRPRE", "DECTOTPRE"})
            c.fieldByName(f).setAsInteger(2);
        c.post();
        data::Table cl(g, "CLIENTES.dbf");
        cl.open();
        cl.append();
        cl.fieldByName("CODI").setAsString("00007");
        cl.fieldByName("NOM").setAsString("Diputación Provincial");
        cl.post();
    }

    // Certifies `cant` units of the budget's first item in certification `n` (around the rules,
    // as the quantity dialog leaves them).
    void certifica(TDMObra &obra, int n, double cant, double total)
    {
        data::Table c(*obra.DBObra, "CODCERT.DBF");
        c.setIndexFieldNames("NUMPRE;MASTER;NIVEL;ORDEN");
        c.open();
        for (c.first(); !c.eof(); c.next())
            if (c.fieldByName("NIVEL").asInteger() == 9 && c.fieldByName("PREMOB").asFloat() > 0)
                break;
        ASSERT_FALSE(c.eof());
        c.edit();
        c.fieldByName("CANTCERT").setAsFloat(total);
        c.post();
        data::Table r(*obra.DBObra, "RESCERT.dbf");
        r.open();
        r.append();
        for (const char *f : {"NOBRA", "NUMPRE", "MASTER", "CAP", "SUBCAP", "NIVEL", "ORDEN"})
            r.fieldByName(f).setValue(c.fieldByName(f).value());
        r.fieldByName("NUMCERT").setAsInteger(n);
        r.fieldByName("CANT").setAsFloat(cant);
        r.post();
        item = s(c, "SUBCAP");
    }
    double cantcert(TDMObra &obra)
    {
        data::Table c(*obra.DBObra, "CODCERT.DBF");
        c.open();
        EXPECT_TRUE(c.locate("SUBCAP;NIVEL", {item, 9}));
        return c.fieldByName("CANTCERT").asFloat();
    }
    int filas(data::Connection &conn, const char *tabla)
    {
        data::Table t(conn, tabla);
        t.open();
        return t.recordCount();
    }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
    works::FiebdcImportResult imported;
    std::function<QString()> saved;
    std::function<bool()> savedBusca;
    decltype(TFrmEmiteCert::ImprimeFactura) savedImprime;
    int busquedas = 0;
    QString item;
    bool fichaImportada = false;
};

TEST_F(EmisionVentana, IssueAFirmInvoiceAndDeleteItAgain)
{
    TFrmMain &main = program->main();
    main.resize(1366, 768);
    main.show();
    settle();
    ASSERT_TRUE(main.Acciones->Find("EmitirCertificacion")->isEnabled());
    ASSERT_TRUE(main.Acciones->Find("BorrarCertificacionEmitida")->isEnabled());

    // No works open: the works search first, then the window on the works chosen.
    EXPECT_EQ(works::ObrasAbiertas(), 0);
    EXPECT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
    settle();
    EXPECT_EQ(busquedas, 1);
    ASSERT_TRUE(FrmEmiteCert);
    TDMObra *obra = FrmEmiteCert->DMObra();
    ASSERT_TRUE(obra);
    EXPECT_EQ(FrmEmiteCert->windowTitle(), "Emisión de Certificación");
    EXPECT_EQ(FrmEmiteCert->NumeroObraLbl->text(), "001/2026");
    ASSERT_GT(FrmEmiteCert->PresupCombo->count(), 0);
    EXPECT_EQ(FrmEmiteCert->PresupuestoElegido(), imported.numPre);
    // Nothing certified yet: nothing to issue.
    EXPECT_FALSE(FrmEmiteCert->FacturarBtn->isEnabled());
    FrmEmiteCert->close();
    settle();
    EXPECT_FALSE(FrmEmiteCert);

    // The certification window builds the tree; quantities are certified.
    EXPECT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    certifica(*obra, 1, 1000, 1000);

    EXPECT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
    settle();
    EXPECT_EQ(busquedas, 1);   // a works is open: no search
    TFrmEmiteCert *w = FrmEmiteCert.data();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Preparada.preparada);
    EXPECT_TRUE(w->FacturarBtn->isEnabled());
    EXPECT_TRUE(w->GuardarCertBtn->isEnabled());
    EXPECT_EQ(w->CodClienteEdt->text(), "00007");
    EXPECT_EQ(w->NomClienteLbl->text(), "Diputación Provincial");
    EXPECT_TRUE(w->GenerarApuntChk->isEnabled());
    data::Table &tab = *obra->TabCert;
    ASSERT_TRUE(tab.editing());
    const double importe = tab.fieldByName("IMPORT").asFloat();
    EXPECT_GT(importe, 0);
    w->FirmeRb->click();
    settle();
    EXPECT_EQ(w->NumFraEdt->text(), "000001");
    EXPECT_EQ(w->SerieEdt->text(), QString::number(QDate::currentDate().year()));
    // The window at the program's size, looked at.
    settle();
    main.grab().save(QDir::tempPath() + "/emision_certificacion.png");

    // "&Emitir": the invoice data shown first (accepted as loaded), then the questions.
    QString serie = w->SerieEdt->text();
    bool dialogo = false;
    auto script = std::make_unique<workstest::ModalScript>();
    script->then([&](QWidget &d) {
        auto *dlg = qobject_cast<TFrmModCabFra *>(&d);
        ASSERT_TRUE(dlg);
        dialogo = true;
        EXPECT_EQ(dlg->windowTitle(), "Mostrar Datos de Factura");
        EXPECT_FALSE(dlg->ClienteGrp->isVisible());
        EXPECT_DOUBLE_EQ(dlg->BaseImpEdt->Value(), importe);
        EXPECT_DOUBLE_EQ(dlg->PorIVAEdt->Value(), 21);
        EXPECT_EQ(dlg->NumFraEdt->text(), "000001");
        dlg->grab().save(QDir::tempPath() + "/emision_datos_factura.png");
        static_cast<QDialog *>(dlg)->accept();
    });
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);   // issue; print
    QStringList impreso;
    TFrmEmiteCert::ImprimeFactura = [&](const QString &emp, const QString &ser, const QString &num, const QString &tipo,
                                        const QString &nobra, const QString &numPre, QWidget *) {
        impreso << emp << ser << num << tipo << nobra << numPre;
    };
    w->FacturarBtn->click();
    settle();
    script.reset();
    EXPECT_TRUE(dialogo);
    EXPECT_EQ(impreso, (QStringList{"001", serie, "000001", "C", "001/2026", imported.numPre}));
    data::Connection &general = *program->session.general->BravonettaGeneral;
    {
        data::Table f(general, "Facturas.dbf");
        f.open();
        ASSERT_EQ(f.recordCount(), 1);
        f.first();
        EXPECT_EQ(s(f, "NUMFAC"), "000001");
        EXPECT_EQ(s(f, "TIPFACT"), "C");
        EXPECT_EQ(s(f, "CLIENFAC"), "00007");
        EXPECT_EQ(s(f, "NOMFACT"), "Diputación Provincial");
    }
    EXPECT_EQ(filas(general, "Saldos.dbf"), 1);
    {
        data::Table t(*obra->DBObra, "TabCert.dbf");
        t.open();
        ASSERT_EQ(t.recordCount(), 1);
        t.first();
        EXPECT_TRUE(t.fieldByName("EMIT").asBoolean());
        EXPECT_EQ(s(t, "NUMFRAA"), "000001");
    }
    // Nothing more certified: the next certification has nothing to issue; the window
    // proposes the next number.
    EXPECT_FALSE(w->FacturarBtn->isEnabled());
    EXPECT_EQ(w->NumFraEdt->text(), "000002");

    // Certification 2, then its deletion with its quantities.
    certifica(*obra, 2, 500, 1500);
    w->PresupComboChange();
    EXPECT_TRUE(w->FacturarBtn->isEnabled());
    answers.clear();
    answers.answer(data::Answer::Yes).answer(data::Answer::No);
    {
        workstest::ModalScript script2;
        script2.then([](QWidget &d) { static_cast<QDialog &>(d).accept(); });
        w->FacturarBtn->click();
        settle();
    }
    EXPECT_EQ(filas(general, "Facturas.dbf"), 2);
    EXPECT_DOUBLE_EQ(cantcert(*obra), 1500);

    bool visto = false;
    workstest::ModalScript script3;
    script3.then([&](QWidget &d) {
        auto *dlg = qobject_cast<TFrmBorrarCertificacion *>(&d);
        ASSERT_TRUE(dlg);
        visto = true;
        EXPECT_EQ(dlg->windowTitle(), "Borrar Última Certificación Emitida");
        EXPECT_EQ(dlg->PresupuestoElegido(), imported.numPre);
        EXPECT_TRUE(dlg->BorrarBtn->isEnabled());
        EXPECT_EQ(dlg->ResumenCert->model()->rowCount(), 2);
        EXPECT_LE(dlg->sizeHint().width(), 1366);
        EXPECT_LE(dlg->sizeHint().height(), 768);
        dlg->grab().save(QDir::tempPath() + "/borrar_certificacion.png");
        dlg->BorraMedChk->setChecked(true);
        dlg->BorrarBtn->click();
        dlg->CerrarBtn->click();
    });
    answers.clear();
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);   // delete; its invoice too
    EXPECT_TRUE(main.Acciones->Trigger("BorrarCertificacionEmitida"));
    settle();
    EXPECT_TRUE(visto);
    EXPECT_TRUE(answers.texts().contains("¿ Desea eliminar la última certificación emitida ?"));
    EXPECT_EQ(filas(general, "Facturas.dbf"), 1);
    EXPECT_EQ(filas(general, "Saldos.dbf"), 1);
    EXPECT_EQ(filas(*obra->DBObra, "TabCert.dbf"), 1);
    EXPECT_DOUBLE_EQ(cantcert(*obra), 1000);
}

// The file's ~K gives 13 % overheads and 6 % profit, imported as the budget's closing
// concepts. The certification, the invoice-data box the user accepts, the invoice, its entry
// and the issue window are one figure: the certified amount with those concepts.
TEST_F(EmisionVentana, TheCertificationTheBoxAndTheInvoiceAreOneFigure)
{
    // The import gave the budget its own works card, so its closing concepts are found.
    EXPECT_TRUE(fichaImportada);
    TFrmMain &main = program->main();
    main.resize(1366, 768);
    main.show();
    settle();
    EXPECT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    TDMObra *obra = FrmCertific->DMObra();
    ASSERT_TRUE(obra);
    certifica(*obra, 1, 3, 3);

    // The independent figures: the certified item from its stored row, then the concepts.
    double neto = 0;
    {
        data::Table c(*obra->DBObra, "CODCERT.DBF");
        c.open();
        for (c.first(); !c.eof(); c.next())
            if (c.fieldByName("NIVEL").asInteger() == 9)
                neto += data::RoundDec(data::RoundDec(c.fieldByName("PREMOB").asFloat(), 2) * c.fieldByName("CANTCERT").asFloat(), 2);
    }
    double porcen = 0;
    {
        data::Table k(*obra->DBObra, "CONCEPT.DBF");
        k.open();
        for (k.first(); !k.eof(); k.next())
            porcen += k.fieldByName("PORCEN").asFloat();
    }
    ASSERT_DOUBLE_EQ(porcen, 19);
    auto texto = [](double x) { return data::FormatFloat("###,###,##0.00", x); };

    EXPECT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
    settle();
    TFrmEmiteCert *w = FrmEmiteCert.data();
    ASSERT_TRUE(w);
    ASSERT_TRUE(obra->TabCert->editing());
    // The certification: the items with 13 % and 6 % on them.
    const double certificado = obra->TabCert->fieldByName("IMPORT").asFloat();
    EXPECT_GT(neto, 0);
    EXPECT_NEAR(certificado, data::RoundDec(neto * 1.19, 2), 0.0101);
    const double iva = data::RoundDec(certificado * 0.21, 2);
    w->FirmeRb->click();
    settle();

    QString totalCaja, ivaCaja;
    workstest::ModalScript script;
    script.then([&](QWidget &d) {
        auto *dlg = qobject_cast<TFrmModCabFra *>(&d);
        ASSERT_TRUE(dlg);
        totalCaja = dlg->TotFacturaLbl->text().trimmed();
        ivaCaja = dlg->TotIvaLbl->text().trimmed();
        dlg->grab().save(QDir::tempPath() + "/emision_datos_factura_conceptos.png");
        static_cast<QDialog *>(dlg)->accept();
    });
    // The invoice printed through its chooser's preview, as the user prints it.
    script.then([](QWidget &d) {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(&d);
        ASSERT_TRUE(dlg);
        dlg->PrevBtn->click();
    });
    QString impreso;
    reports::VistaPreviaHook = [&](report::Report &r) {
        impreso = bvtest::PdfText(r);
        const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS");
        if (!keep.isEmpty())
            report::exportPdf(r.prepared(), QDir(keep).filePath("factura_certificacion.pdf"));
    };
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);   // issue; print
    w->FacturarBtn->click();
    settle();
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(totalCaja, texto(certificado + iva));
    EXPECT_EQ(ivaCaja, texto(iva));
    // On paper: the work done, what the concepts add, nothing deducted yet ("0,00", never
    // "-0,00"), the amount of this certification and the invoice's total, as the box said.
    ASSERT_FALSE(impreso.isEmpty()) << answers.texts().join("|").toStdString();
    for (const QString &want : {texto(neto), texto(certificado - neto), texto(certificado), totalCaja, ivaCaja})
        EXPECT_TRUE(impreso.contains(want)) << want.toStdString() << "\n" << impreso.toStdString();
    EXPECT_FALSE(impreso.contains("-0,00")) << impreso.toStdString();

    data::Connection &general = *program->session.general->BravonettaGeneral;
    data::Table f(general, "Facturas.dbf");
    f.open();
    ASSERT_EQ(f.recordCount(), 1);
    f.first();
    const double base = f.fieldByName("BASIMP").asFloat();
    EXPECT_NEAR(base, certificado, 0.00001);
    EXPECT_EQ(texto(base + data::RoundDec(base * f.fieldByName("PORIVA").asFloat() / 100, 2)), totalCaja);
    data::Table saldos(general, "Saldos.dbf");
    saldos.open();
    ASSERT_EQ(saldos.recordCount(), 1);
    saldos.first();
    EXPECT_EQ(texto(saldos.fieldByName("DEBSAL").asFloat()), totalCaja);
    EXPECT_NEAR(saldos.fieldByName("IMPORTE").asFloat(), certificado, 0.00001);
    data::Table t(*obra->DBObra, "TabCert.dbf");
    t.open();
    t.first();
    EXPECT_NEAR(t.fieldByName("IMPORT").asFloat(), base, 0.00001);
    main.grab().save(QDir::tempPath() + "/emision_certificacion_emitida.png");
}

// A works card without VAT (IVA 0) is an exempt works: "Mostrar Datos de Factura" opens with the
// exemption ticked and the invoice bills the certification without VAT, never at 21 %.
TEST_F(EmisionVentana, ACardWithoutVatProposesTheExemption)
{
    TFrmMain &main = program->main();
    main.resize(1366, 768);
    main.show();
    settle();
    EXPECT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    TDMObra *obra = FrmCertific->DMObra();
    ASSERT_TRUE(obra);
    certifica(*obra, 1, 3, 3);
    {
        data::Table f(*obra->DBObra, "FITPRE.DBF");
        f.open();
        for (f.first(); !f.eof(); f.next()) {
            f.edit();
            f.fieldByName("IVA").setAsFloat(0);
            f.post();
        }
    }
    EXPECT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
    settle();
    TFrmEmiteCert *w = FrmEmiteCert.data();
    ASSERT_TRUE(w);
    ASSERT_TRUE(obra->TabCert->editing());
    const double certificado = obra->TabCert->fieldByName("IMPORT").asFloat();
    ASSERT_GT(certificado, 0);
    auto texto = [](double x) { return data::FormatFloat("###,###,##0.00", x); };
    w->FirmeRb->click();
    settle();

    bool exenta = false, ivaEditable = true;
    QString totalCaja;
    workstest::ModalScript script;
    script.then([&](QWidget &d) {
        auto *dlg = qobject_cast<TFrmModCabFra *>(&d);
        ASSERT_TRUE(dlg);
        exenta = dlg->ExentaIVAChk->isChecked();
        ivaEditable = dlg->PorIVAEdt->isEnabled();
        totalCaja = dlg->TotFacturaLbl->text().trimmed();
        bvtest::Screenshot(*dlg, "mostrar-datos-factura-exenta");
        static_cast<QDialog *>(dlg)->accept();
    });
    answers.answer(data::Answer::Yes).answer(data::Answer::No);   // issue; not printed
    w->FacturarBtn->click();
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(exenta);
    EXPECT_FALSE(ivaEditable);
    EXPECT_EQ(totalCaja, texto(certificado));

    data::Connection &general = *program->session.general->BravonettaGeneral;
    data::Table f(general, "Facturas.dbf");
    f.open();
    ASSERT_EQ(f.recordCount(), 1) << answers.texts().join("|").toStdString();
    f.first();
    EXPECT_TRUE(f.fieldByName("EXENTAIVA").asBoolean());
    EXPECT_DOUBLE_EQ(f.fieldByName("PORIVA").asFloat(), 0);
    data::Table saldos(general, "Saldos.dbf");
    saldos.open();
    ASSERT_EQ(saldos.recordCount(), 1);
    saldos.first();
    EXPECT_EQ(texto(saldos.fieldByName("DEBSAL").asFloat()), texto(certificado));
}

// A budget edited before its certification was ever opened leaves mirror rows for the items
// it touched and no budget root: "Confeccionar Certificación" builds the tree all the same.
TEST_F(EmisionVentana, TheCertificationWindowShowsTheBudgetAfterAnEditOfIt)
{
    TFrmMain &main = program->main();
    main.resize(1366, 768);
    main.show();
    settle();
    EXPECT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
    settle();
    ASSERT_TRUE(FrmEmiteCert);
    TDMObra *obra = FrmEmiteCert->DMObra();
    ASSERT_TRUE(obra);
    FrmEmiteCert->close();
    settle();

    // An item's name changed through the budget's dataset, as the budget editor does.
    data::Table &p = *obra->Presup;
    p.cancelRange();
    p.setFiltered(false);
    p.first();
    while (!p.eof() && p.fieldByName("NIVEL").asInteger() != 9)
        p.next();
    ASSERT_FALSE(p.eof());
    p.edit();
    p.fieldByName("DENOMPRE").setAsString("Partida revisada");
    p.post();
    auto raices = [&] {
        data::Table c(*obra->DBObra, "CODCERT.DBF");
        c.open();
        int filas = 0, raiz = 0;
        for (c.first(); !c.eof(); c.next()) {
            ++filas;
            raiz += c.fieldByName("NIVEL").asInteger() == 0;
        }
        return std::pair{filas, raiz};
    };
    const auto antes = raices();
    EXPECT_EQ(antes.second, 0) << antes.first << " rows";

    EXPECT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    EXPECT_EQ(raices().second, 1);
    ASSERT_GT(FrmCertific->EstructuraTree->topLevelItemCount(), 0);
    EXPECT_GT(FrmCertific->PartidasCertGrid->model()->rowCount(), 0);
    main.grab().save(QDir::tempPath() + "/certificacion_tras_importar.png");
}

} // namespace
