// "&Borrar Última Certificación Emitida..." in the real program on a certification billed with a
// firm invoice: an invoice with later ones in its series stays (the series keeps no gaps; a
// rectifying invoice annuls it), the last one of its series goes after the user heard it was
// issued and printed.

#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmBorrarCertificacion.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/OpenWorks.h"
#include "works/ui/MainWindowWiring.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

void addRow(data::Connection &c, const char *table, const std::function<void(data::Table &)> &fill)
{
    data::Table t(c, QString::fromLatin1(table));
    t.open();
    t.append();
    fill(t);
    t.post();
}

int rows(data::Connection &c, const char *table)
{
    data::Table t(c, QString::fromLatin1(table));
    t.open();
    return t.recordCount();
}

struct Later {
    const char *name;
    const char *numEmp;   // the company of a later invoice; empty: none
    const char *serie;
    bool kept;
    const char *said;
};

class BorrarFacturada : public ::testing::TestWithParam<Later> {
protected:
    void SetUp() override
    {
        // Points Qt's standard paths at test locations, so the run does not touch the user's own
        // folders reached through them.
        QStandardPaths::setTestModeEnabled(true);
        program = std::make_unique<RunningProgram>(answers, [this](bvtest::TestDataRoot &root) { prepare(root); });
        ASSERT_TRUE(program->session.main);
        registerWorks(program->session);
        answers.answer(data::Answer::No);   // the start-up's question on the VAT rates
        settle();
        answers.clear();
        // BuscaObrasAbrir is shared by the whole process, so the previous function is kept for
        // TearDown to put back. The replacement goes straight to the Casa folder that prepare
        // filled.
        savedBusca = works::BuscaObrasAbrir;
        works::BuscaObrasAbrir = [] { return works::AbreObraEnCarpeta(QStringLiteral("Casa")); };
    }
    void TearDown() override
    {
        works::BuscaObrasAbrir = savedBusca;
        // The program goes first and the events it leaves are processed afterwards, while answers
        // still exists.
        program.reset();
        settle();
    }

    // Budget 0001 with certifications 1 and 2, billed with firm invoices 000001 and 000002 of
    // company 001 in series 2026, each with its client entry; and the later invoice the case
    // gives (a direct invoice of the same series, of another company or of another series).
    void prepare(bvtest::TestDataRoot &root)
    {
        const Later &later = GetParam();
        const QString folder = root.path() + "/Casa";
        writeWorksCard(folder, [](data::Table &f) { f["CODICLI"].setAsString("00007"); });
        data::Connection obra(folder);
        addRow(obra, "CODPRE.DBF", [](data::Table &t) {
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString("0001");
            t["NIVEL"].setAsInteger(0);
            t["CODIGO"].setAsString("0001");
            t["SUBCAP"].setAsString("0000");
            t["DENOMPRE"].setAsString("Reforma integral");
        });
        data::Connection g(root.general());
        addRow(g, "Config.DBF", [](data::Table &c) {
            c["NUMERO"].setAsString("001");
            c["RAZONSOC"].setAsString("Construcciones Bravo");
            c["IVAGENERAL"].setAsFloat(21);
            c["IVAREDUCID"].setAsFloat(10);
        });
        // Writes an invoice and its client entry as a pair, matched by company, series and number.
        // The test counts both tables, so an invoice written without its entry would upset the
        // expected counts.
        auto invoice = [&](const char *numEmp, const char *serie, const char *num, const char *tipo, const char *nobra) {
            addRow(g, "Facturas.dbf", [&](data::Table &f) {
                f["NUMEMP"].setAsString(numEmp);
                f["SERIE"].setAsString(serie);
                f["NUMFAC"].setAsString(num);
                f["TIPFACT"].setAsString(tipo);
                f["NOBRA"].setAsString(nobra);
                f["NUMPRE"].setAsString("0001");
                f["CLIENFAC"].setAsString("00007");
                f["IMPBRUT"].setAsFloat(1000);
                f["BASIMP"].setAsFloat(1000);
                f["LCK"].setAsBoolean(true);
            });
            addRow(g, "Saldos.dbf", [&](data::Table &s) {
                s["TIPCUEN"].setAsString("C");
                s["NUMEMP"].setAsString(numEmp);
                s["NUMAP"].setAsInteger(rows(g, "Saldos.dbf") + 1);
                s["CODI"].setAsString("00007");
                s["NUMFACT"].setAsString(num);
                s["SERIE"].setAsString(serie);
                // The invoice's 1000 plus 21% VAT, the IVAGENERAL of the company: 1000 + 210 =
                // 1210.
                s["DEBSAL"].setAsFloat(1210);
            });
        };
        for (int n = 1; n <= 2; ++n) {
            // The padding suits one digit: 1 gives 000001 and 2 gives 000002. The array is a named
            // variable so that constData stays valid during the call to invoice.
            const QByteArray num = QByteArray("00000") + QByteArray::number(n);
            invoice("001", "2026", num.constData(), "C", "001/2026");
            addRow(obra, "TABCERT.DBF", [&](data::Table &t) {
                t["NOBRA"].setAsString("001/2026");
                t["NUMPRE"].setAsString("0001");
                t["NUMCERT"].setAsInteger(n);
                // NETO and TOTACUM run up from the start while IMPORT is the single certification:
                // number 2 has 2000 accumulated, of which 1000 are its own.
                t["NETO"].setAsFloat(1000.0 * n);
                t["IMPORT"].setAsFloat(1000);
                t["TOTACUM"].setAsFloat(1000.0 * n);
                // SERIEA and NUMFRAA point to the invoice written just above, so certification 2
                // leads to 000002/2026, the number both expected messages quote.
                t["SERIEA"].setAsString("2026");
                t["NUMFRAA"].setAsString(QString::fromLatin1(num));
                t["PORCA"].setAsFloat(100);
                t["EMIT"].setAsBoolean(true);
            });
        }
        // The later invoice is numbered above 000002 wherever a case has one, so only its company
        // and series decide whether it follows the certification's invoice.
        if (*later.numEmp)
            invoice(later.numEmp, later.serie, "000003", "D", "");
    }

    // Declared before program so that it is destroyed after it, as the program is given it to ask
    // its questions.
    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
    std::function<bool()> savedBusca;
};

TEST_P(BorrarFacturada, AFirmInvoiceGoesOnlyWhenItIsTheLastOfItsSeries)
{
    const Later &later = GetParam();
    TFrmMain &main = program->main();
    main.resize(1366, 768);
    main.show();
    settle();
    data::Connection &general = *program->session.general->BravonettaGeneral;
    // Counted rather than fixed, since a case holds two or three invoices depending on whether it
    // has a later one.
    const int invoicesBefore = rows(general, "Facturas.dbf");
    const int entriesBefore = rows(general, "Saldos.dbf");

    bool seen = false;
    workstest::ModalScript script;
    script.then([&](QWidget &d) {
        auto *dlg = qobject_cast<TFrmBorrarCertificacion *>(&d);
        ASSERT_TRUE(dlg);
        // Set only after the cast succeeds; a failed ASSERT in the lambda does not stop the test,
        // so the check after Trigger does.
        seen = true;
        EXPECT_EQ(dlg->PresupuestoElegido(), "0001");
        ASSERT_TRUE(dlg->BorrarBtn->isEnabled());
        dlg->BorrarBtn->click();
        dlg->CerrarBtn->click();
    });
    // Delete; then, when asked, unlock and delete the invoice.
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    ASSERT_TRUE(main.Acciones->Trigger("BorrarCertificacionEmitida"));
    settle();
    ASSERT_TRUE(seen);
    // What opening the works told comes first.
    const QStringList said = answers.texts();
    // indexOf gives -1 when the question was never asked. The two asserts keep the reads below
    // inside the list, and the text right after the question is the one that tells a refusal from
    // an offer to delete.
    const qsizetype asked = said.indexOf("¿ Desea eliminar la última certificación emitida ?");
    ASSERT_GE(asked, 0);
    ASSERT_GT(said.size(), asked + 1);
    EXPECT_EQ(said.at(asked + 1).toStdString(), later.said);

    data::Connection casa(program->root.path() + "/Casa");
    // A refusal must leave all three tables as they were: invoice, client entry and certification.
    // Otherwise one row goes from each, so the certifications fall from 2 to 1.
    if (later.kept) {
        EXPECT_EQ(answers.entries().at(asked + 1).caption.toStdString(), "Error");
        EXPECT_EQ(rows(general, "Facturas.dbf"), invoicesBefore);
        EXPECT_EQ(rows(general, "Saldos.dbf"), entriesBefore);
        EXPECT_EQ(rows(casa, "TABCERT.DBF"), 2);
    } else {
        EXPECT_EQ(rows(general, "Facturas.dbf"), invoicesBefore - 1);
        EXPECT_EQ(rows(general, "Saldos.dbf"), entriesBefore - 1);
        EXPECT_EQ(rows(casa, "TABCERT.DBF"), 1);
    }
}

const char kRefused[] = "La certificación está facturada con la factura 000002/2026, que no es la última de su serie, y no "
                        "puede borrarse.\r\nPara anularla emita una factura rectificativa.";
const char kAsked[] = "La certificación está facturada (000002/2026).\r\nLa factura 000002/2026 ya se emitió e imprimió.\r\n"
                      "¿ Desea desbloquear y eliminar la factura ?";

// Only the first case shares both company 001 and series 2026 with the certification's invoice, so
// it alone is refused; the others change one of the two or have no later invoice. The names become
// part of the test names, where GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Series, BorrarFacturada,
                         ::testing::Values(Later{"LaterInTheSameSeries", "001", "2026", true, kRefused},
                                           Later{"NoneLater", "", "", false, kAsked},
                                           Later{"LaterOfAnotherCompany", "002", "2026", false, kAsked},
                                           Later{"LaterOfAnotherSeries", "001", "2027", false, kAsked}),
                         [](const ::testing::TestParamInfo<Later> &i) { return std::string(i.param.name); });

} // namespace
