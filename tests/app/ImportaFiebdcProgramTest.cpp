// The FIEBDC-3 import of the real program: a file whose items do not reach the price it states
// for its budget is told so at every import, into every works, in one box that fits the screen
// and comes after the checks, with the total the budget window then shows, in the program's
// number format.

#include "support/Screenshot.h"
#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "widgets/MessageBox.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmImportaFIEBDC.h"
#include "works/ui/budget/TFrmPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The budget states 100 for its ten units of A at 9.804: its items come to 98.04, 1.96 % less.
const char kFichero[] = "~V|Prueba|FIEBDC-3/2016|Prog||ANSI|\n"
                        "~C|R##||Presupuesto|100||0|\n"
                        "~D|R##|C1#\\\\1\\|\n"
                        "~C|C1#||Capitulo|100||0|\n"
                        "~D|C1#|A\\\\10\\|\n"
                        "~C|A|m2|Solado|9.804||0|\n";

} // namespace

TEST(ImportaFiebdcProgram, AFileWhoseItemsMissItsPriceIsToldSoAtEveryImport)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeWorksCard(root.path() + "/Casa");
        writeWorksCard(root.addWorks("Nave"), [](data::Table &f) { f["NUMP"].setAsString("002/2026"); });
    });
    ASSERT_TRUE(program.session.main);
    answers.answer(data::Answer::No);   // the start-up's question about the VAT rates
    settle();
    // A company at the program's settings: no budget decimals set, so budgets round to cents.
    data::Table &empresa = *program.session.general->Configuracion;
    if (empresa.isEmpty()) {
        empresa.append();
        empresa["NUMERO"].setAsString("001");
        empresa["RAZONSOC"].setAsString("Construcciones Norte, S.L.");
    } else {
        empresa.edit();
    }
    empresa["DECPRPRE"].setAsInteger(0);
    empresa.post();
    QTemporaryDir dir;
    const QString fichero = dir.filePath("presupuesto.bc3");
    {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFichero);
    }

    QString aviso;
    for (const char *obra : {"Casa", "Nave"}) {
        SCOPED_TRACE(obra);
        ASSERT_TRUE(works::AbreObraEnCarpeta(QString::fromLatin1(obra)));
        settle();
        answers.clear();
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *d = qobject_cast<TFrmImportaFIEBDC *>(&w);
            ASSERT_TRUE(d);
            d->FilenameEdit1->setText(fichero);
            d->Button1Click();
        });
        program.main().Acciones->Trigger("ImportarBC3");
        settle();
        ASSERT_EQ(script.seen(), 1);
        // One box, after the checks: the outcome with what the file did not bring as it was.
        const QStringList texts = answers.texts();
        ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
        aviso = texts.last();
        EXPECT_TRUE(aviso.startsWith("Proceso de Importación realizado con avisos")) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains("precio que el fichero da a su raíz (100,00)")) << aviso.toStdString();
        // The figure that parts is named.
        EXPECT_TRUE(aviso.contains("importado 98,00")) << aviso.toStdString();
    }
    // The warning as the program shows it.
    MessageDialog box(data::MessageKind::Warning, data::caption::Aviso, aviso, data::Buttons::Ok);
    box.show();
    settle();
    bvtest::Screenshot(box, QStringLiteral("importa_fiebdc_aviso"));
}

namespace {

// The amounts a text writes as the program does ("1.409.291,73"), read back.
QList<double> importes(const QString &texto)
{
    QList<double> out;
    static const QRegularExpression re(QStringLiteral("\\d{1,3}(?:\\.\\d{3})*,\\d{2}"));
    for (auto it = re.globalMatch(texto); it.hasNext();) {
        QString n = it.next().captured();
        n.remove(QLatin1Char('.'));
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        out << n.toDouble();
    }
    return out;
}

} // namespace

TEST(ImportaFiebdcProgram, TheBoxGivesOnceTheTotalTheBudgetWindowShows)
{
    data::ScriptedPrompt answers;
    // The works rounds its prices to cents, the company's to three decimals: the budget
    // window goes by the works' card.
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeWorksCard(root.path() + "/Casa", [](data::Table &f) { f["REDPREC"].setAsInteger(2); });
    });
    ASSERT_TRUE(program.session.main);
    answers.answer(data::Answer::No);   // the start-up's question about the VAT rates
    settle();
    data::Table &empresa = *program.session.general->Configuracion;
    if (empresa.isEmpty()) {
        empresa.append();
        empresa["NUMERO"].setAsString("001");
        empresa["RAZONSOC"].setAsString("Construcciones Norte, S.L.");
    } else {
        empresa.edit();
    }
    empresa["DECPRPRE"].setAsInteger(3);
    empresa.post();
    TFrmMain &main = program.main();
    main.resize(1366, 768);
    main.show();
    settle();
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();
    answers.clear();

    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto *d = qobject_cast<TFrmImportaFIEBDC *>(&w);
        ASSERT_TRUE(d);
        d->FilenameEdit1->setText(QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_carreteras-full.bc3"));
        bvtest::Screenshot(*d, QStringLiteral("importa_fiebdc_ventana"));
        d->Button1Click();
    });
    main.Acciones->Trigger("ImportarBC3");
    settle();
    ASSERT_EQ(script.seen(), 1);
    const QStringList texts = answers.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    const QString caja = texts.first();
    EXPECT_TRUE(caja.startsWith("Proceso de Importación realizado con avisos")) << caja.toStdString();
    // Every amount in the program's format: thousands grouped from the first.
    EXPECT_TRUE(caja.contains("(1.409.291,73)")) << caja.toStdString();
    EXPECT_FALSE(caja.contains(QRegularExpression(QStringLiteral("\\d{4},\\d\\d")))) << caja.toStdString();
    EXPECT_FALSE(caja.contains(QRegularExpression(QStringLiteral("\\d{4}\\.\\d{3}")))) << caja.toStdString();
    // One imported total: the one named before the root price.
    const QList<double> cifras = importes(caja.section(QStringLiteral("raíz"), 0, 0));
    ASSERT_EQ(cifras.size(), 1) << caja.toStdString();
    EXPECT_EQ(caja.count(QStringLiteral("Proceso de Importación")), 1);
    {
        MessageDialog box(data::MessageKind::Warning, data::caption::Aviso, caja, data::Buttons::Ok);
        box.show();
        settle();
        bvtest::Screenshot(box, QStringLiteral("importa_fiebdc_resultado"));
    }

    // The budget window shows that total.
    answers.clear();
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarPresupuesto"));
    settle();
    TFrmPresup *w = FrmPresup.data();
    ASSERT_TRUE(w);
    settle();
    const QList<double> total = importes(w->TotalLblW->text());
    ASSERT_EQ(total.size(), 1) << w->TotalLblW->text().toStdString();
    EXPECT_DOUBLE_EQ(total.first(), cifras.first()) << caja.toStdString();
    EXPECT_NEAR(total.first(), 199405.96, 0.005);
}
