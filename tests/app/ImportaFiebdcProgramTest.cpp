// The FIEBDC-3 import of the real program: a file whose items do not reach the price it states
// for its budget is told so at every import, whether the works it goes into rounds its prices
// to cents or to whole units, in a warning box that fits the screen.

#include "support/Screenshot.h"
#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "widgets/MessageBox.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmImportaFIEBDC.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The budget states 100 for its ten units of A at 9.804: its items come to 98.04, 1.96 % less.
// Rounded to whole units the price would be 10, and the total would look right.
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
    // A company that rounds budget prices to whole units: the program's own total of the file
    // then reaches the price the file states.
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
        const QStringList texts = answers.texts();
        ASSERT_GE(texts.size(), 2) << texts.join("|").toStdString();
        EXPECT_EQ(texts.value(texts.size() - 2), "Proceso de Importación realizado correctamente");
        aviso = texts.last();
        EXPECT_TRUE(aviso.contains("no coincide con el precio que el fichero da a su raíz (100,00)")) << aviso.toStdString();
    }
    // The warning as the program shows it.
    MessageDialog box(data::MessageKind::Warning, data::caption::Aviso, aviso, data::Buttons::Ok);
    box.show();
    settle();
    bvtest::Screenshot(box, QStringLiteral("importa_fiebdc_aviso"));
}
