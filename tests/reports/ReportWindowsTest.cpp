// The report chooser, the print-parameter dialog and the variables dialog: what they list,
// what their boxes switch, and that a typed apostrophe never reaches a value.
// BV_SCREENSHOTS=<folder> saves each window as the user sees it.
#include "support/TestDataRoot.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/ui/ReportsUiWiring.h"
#include "reports/ui/TFrmParamImp.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "reports/ui/TFrmVariables.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void shot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("BV_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

struct Catalogue {
    bvtest::TestDataRoot root;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    std::unique_ptr<TDMGeneral> dm;
    Catalogue()
    {
        root.withIni().withGeneral();
        dm = std::make_unique<TDMGeneral>(root.path(), reports::WireGeneral);
        DMGeneral = dm.get();
    }
    ~Catalogue() { DMGeneral = nullptr; }
};

TEST(ReportWindows, TheChooserListsOneTypeAndDocksTheBudgetOptions)
{
    Catalogue c;
    TFrmSelectInformes dlg;
    dlg.Tag = 0;
    dlg.TipoListadoPnl->show();
    dlg.Carga(0);
    ASSERT_EQ(dlg.InformeGrd->rowCount(), 3);
    EXPECT_EQ(dlg.InformeGrd->item(0, 0)->text(), "Presupuesto y Mediciones");
    EXPECT_FALSE(dlg.RecDock->isHidden());
    EXPECT_TRUE(dlg.PrevBtn->isEnabled());
    shot(dlg, "FrmSelectInformes");

    // Another type from the combo: its rows, no budget options.
    dlg.TipoInforme->setCurrentIndex(dlg.TipoInforme->findData(9));
    dlg.TipoInformeChange();
    ASSERT_EQ(dlg.InformeGrd->rowCount(), 1);
    EXPECT_EQ(dlg.FilaActual()->nombre, "Ficha de Obra");
    EXPECT_TRUE(dlg.RecDock->isHidden());
    // A type with no reports: nothing to design.
    ASSERT_GE(dlg.TipoInforme->findData(6), 0);
    dlg.TipoInforme->setCurrentIndex(dlg.TipoInforme->findData(6));
    dlg.TipoInformeChange();
    EXPECT_EQ(dlg.InformeGrd->rowCount(), 0);
    dlg.DisenyBtnClick();
    EXPECT_EQ(c.answers.texts().value(0), "No se ha seleccionado ningún informe o el fichero de informes está vacío");

    // The plain chooser refuses a type with no reports.
    c.answers.clear();
    reports::FilaCatalogo fila;
    EXPECT_EQ(EligeInforme(nullptr, 6, fila), 0);
    EXPECT_EQ(c.answers.texts().value(0), "No hay informes definidos para esta categoría [6]");
}

TEST(ReportWindows, BudgetOptionsSwitchTheirBoxes)
{
    TFrmParamImp dlg;
    dlg.Tag = 0;
    dlg.FechaPresentacion = QDate(2026, 3, 2);
    dlg.FormActivate();
    TImpPresupFrame *f = dlg.FramePresupuesto();
    ASSERT_TRUE(f);
    f->SetNombreInforme(QStringLiteral("Presupuesto y Mediciones"));
    EXPECT_EQ(f->CapInicialEdt->text(), "01");
    EXPECT_EQ(f->CapFinalEdt->text(), "99");
    EXPECT_FALSE(f->FechaPresentacionEdt->isEnabled());
    shot(dlg, "FrmParamImp");

    // Prices off grey the four kinds without changing their marks; on again as they were.
    f->MatChk->setChecked(false);
    f->ImprimirPrecios->click();
    for (QCheckBox *b : {f->MObraChk, f->MatChk, f->MaqChk, f->IndChk})
        EXPECT_FALSE(b->isEnabled());
    f->ImprimirPrecios->click();
    EXPECT_TRUE(f->MatChk->isEnabled());
    EXPECT_FALSE(f->MatChk->isChecked());
    EXPECT_TRUE(f->MObraChk->isChecked());
    // The date comes with its box.
    f->FechaPresChk->click();
    EXPECT_TRUE(f->FechaPresentacionEdt->isEnabled());
    EXPECT_EQ(f->FechaPresentacionEdt->date(), QDate(2026, 3, 2));
    // Chapter boxes take two letters or digits, nothing that could end a text.
    f->CapInicialEdt->clear();
    QTest::keyClicks(f->CapInicialEdt, QStringLiteral("0'5"));
    EXPECT_EQ(f->CapInicialEdt->text(), "05");

    // Another kind docks nothing.
    TFrmParamImp other;
    other.Tag = 5;
    other.FormActivate();
    EXPECT_EQ(other.FrameParametros(), nullptr);
}

TEST(ReportWindows, VariableValuesNeverCarryAnApostrophe)
{
    TFrmVariables dlg;
    dlg.Carga({QStringLiteral("OBRA"), QStringLiteral("NOTA")}, {QString(), QStringLiteral("l'obra")});
    EXPECT_EQ(dlg.Valores().value(1), QStringLiteral("l\u00B4obra"));
    shot(dlg, "FrmVariables");
    dlg.show();
    dlg.ValoresGrd->setCurrentCell(0, 1);
    dlg.ValoresGrd->editItem(dlg.ValoresGrd->item(0, 1));
    QApplication::processEvents();
    auto *editor = dlg.ValoresGrd->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("d'en"));
    EXPECT_EQ(editor->text(), QStringLiteral("d\u00B4en"));
}

} // namespace
