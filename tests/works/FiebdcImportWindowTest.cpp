// The import window: its controls as it opens, the missing file, a refused file (the window
// stays open), and an import of a sample that closes it.
#include "WorksTestRoot.h"

#include "data/Prompt.h"
#include "support/QtPrinters.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmImportaFIEBDC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using workstest::TestRoot;

namespace {

// Drives the import window against a works folder created on disk, with a scripted prompt
// recording the message boxes instead of showing them to a person. A test builds the fixture,
// opens the window over its TDMObra, fills the controls and calls Button1Click directly. The
// outcome is then read from the returned flag, the recorded texts, the window's visibility and the
// number of budget rows. A false result leaves the window open for another try, while true goes
// with a closed window.
struct WindowFixture {
    WindowFixture()
    {
        root.makeGeneral();
        const QString folder = root.makeWorks(QStringLiteral("Casa"));
        dm = std::make_unique<TDMObra>();
        dm->Conecta(folder);
    }

    // Counts through a Table of its own on the work's database, so the figure comes from
    // CODPRE.DBF and not from anything the window holds.
    int budgetRows()
    {
        data::Table t(*dm->DBObra, QStringLiteral("CODPRE.DBF"));
        t.open();
        return t.recordCount();
    }

    // Declaration order matters, since members are destroyed in reverse: scope is built from
    // answers and must end before it, and dm is connected to a folder made through root.
    TestRoot root;
    std::unique_ptr<TDMObra> dm;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
};

QString sample(const char *name)
{
    return QStringLiteral(BV_FIXTURES_DIR "/bc3/") + QLatin1String(name);
}

} // namespace

TEST(FrmImportaFIEBDC, OpensWithTheOptionsTicked)
{
    WindowFixture w;
    TFrmImportaFIEBDC f(*w.dm);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Importación FIEBDC"));
    EXPECT_EQ(f.TipPreuCombo->count(), 3);
    EXPECT_EQ(f.TipPreuCombo->currentText(), QStringLiteral("Precio de Presupuesto"));
    EXPECT_EQ(f.TipPreuCombo->itemText(1), QStringLiteral("Precio de Coste"));
    EXPECT_EQ(f.TipPreuCombo->itemText(2), QStringLiteral("Ambos"));
    for (QCheckBox *c : {f.DetMedChk, f.NuevoPresupChk, f.DescompChk})
        EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
    EXPECT_EQ(f.NuevoPresupChk->text(), QStringLiteral("Añadir nuevo Presupuesto"));

    // No file: a message and nothing else.
    EXPECT_FALSE(f.Button1Click());
    EXPECT_EQ(w.answers.texts(), QStringList{QStringLiteral("No se ha seleccionado ningún fichero FIEBDC para importar")});
    EXPECT_EQ(w.answers.entries().at(0).caption, QStringLiteral("Error"));
}

TEST(FrmImportaFIEBDC, RefusedFileLeavesTheWindowOpen)
{
    WindowFixture w;
    TFrmImportaFIEBDC f(*w.dm);
    f.CodigoObra = QStringLiteral("332/2014");
    f.show();
    // This sample's root concept has no ~D record, so the reader refuses the whole file.
    f.FilenameEdit1->setText(sample("anon_fiebdc2016_cp850_pasarela.bc3"));
    EXPECT_FALSE(f.Button1Click());
    ASSERT_EQ(w.answers.entries().size(), 1u);
    EXPECT_TRUE(w.answers.texts().at(0).contains(QStringLiteral("no tiene descomposición")));
    EXPECT_TRUE(f.isVisible());
    // Zero rows shows that the refusal left no partial budget behind.
    EXPECT_EQ(w.budgetRows(), 0);
}

TEST(FrmImportaFIEBDC, ImportsASampleAndCloses)
{
    WindowFixture w;
    TFrmImportaFIEBDC f(*w.dm);
    f.CodigoObra = QStringLiteral("332/2014");
    f.show();
    f.FilenameEdit1->setText(sample("tcq21_fiebdc98_puebla-eia.bc3"));
    // Index 2 is "Ambos", as the first test establishes; Opciones() must turn that position into
    // the matching enum value.
    f.TipPreuCombo->setCurrentIndex(2);
    EXPECT_EQ(f.Opciones().importarA, works::FiebdcTipoPrecio::Ambos);
    ASSERT_TRUE(f.Button1Click()) << w.answers.texts().join('\n').toStdString();
    // One box, with the total the budget comes to.
    ASSERT_EQ(w.answers.texts().size(), 1) << w.answers.texts().join('\n').toStdString();
    EXPECT_EQ(w.answers.texts().value(0),
              QStringLiteral("Proceso de Importación realizado correctamente\n\nTotal del presupuesto importado: 2.850.000,00"));
    EXPECT_EQ(w.answers.entries().at(0).caption, QStringLiteral("Información"));
    EXPECT_EQ(f.CabeceraPanel->text(), QStringLiteral("PROPIEDAD :  | VERSION BC3 : FIEBDC-3/98"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(w.budgetRows(), 1 + 3 + 8);  // root, three nested chapters, eight items
}
