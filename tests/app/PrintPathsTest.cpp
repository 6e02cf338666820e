// Print paths of the real program that used to end in an engine error: the main window's
// report-type chooser on types it cannot run from there, a catalogue row of a type without
// its own data reached from the material card, and the works card report, printed from the
// works search with the works' name and budget in its header and footer.

#include "RunningProgram.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TMdiChild.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "works/ui/TFrmBuscaObras.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using workstest::ModalScript;

struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program{answers, [](bvtest::TestDataRoot &root) {
                               writeWorksCard(root.path() + "/Casa", [](data::Table &f) {
                                   f["NOM1"].setAsString("Promociones Almansa, S.A.");
                                   f["EMPLA"].setAsString("Camino del Pozo 4");
                               });
                           }};
    Program()
    {
        registerWorks(program.session);
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        answers.clear();
        main().resize(1366, 768);
        main().show();
        settle();
    }
    ~Program()
    {
        reports::VistaPreviaHook = nullptr;
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TFrmMain &main() { return program.main(); }
    TDMGeneral &dm() { return *program.session.general; }
};

QString pdfText(report::Report &r)
{
    QTemporaryDir out;
    const QString pdf = out.filePath("informe.pdf");
    report::exportPdf(r.prepared(), pdf);
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The report-type chooser of the main window: the types it cannot run say why and keep their
// buttons off; the budget type runs as before.
TEST(PrintPaths, TheReportTypeChooserSaysWhichTypesItCannotRun)
{
    Program p;
    struct Seen {
        int tipo;
        bool prev, imp, aviso;
        QString texto;
    };
    QList<Seen> seen;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->TipoListadoPnl->isHidden());
        for (int tipo : {0, 1, 2, 3, 9, 13}) {
            const int i = dlg->TipoInforme->findData(tipo);
            ASSERT_GE(i, 0) << tipo;
            dlg->TipoInforme->setCurrentIndex(i);
            emit dlg->TipoInforme->activated(i);
            settle();
            seen << Seen{tipo, dlg->PrevBtn->isEnabled(), dlg->ImpBtn->isEnabled(), dlg->AvisoLbl->isVisible(),
                         dlg->AvisoLbl->text()};
            if (tipo == 1)
                dlg->grab().save(QDir::temp().filePath("elige_tipo_certificaciones.png"));
            // A type it cannot run: pressed all the same, the button only says why.
            if (!dlg->PrevBtn->isEnabled())
                dlg->PrevBtnClick(0);
        }
        dlg->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ToolButton13"));
    settle();
    ASSERT_EQ(seen.size(), 6);
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.tipo);
        // Materials run from the listing frame the chooser docks for them.
        const bool runs = s.tipo == 0 || s.tipo == 9 || s.tipo == 13;
        EXPECT_EQ(s.prev, runs);
        EXPECT_EQ(s.imp, runs);
        EXPECT_EQ(s.aviso, !runs);
        EXPECT_EQ(s.texto, runs ? QString() : reports::MotivoNoPreparable(s.tipo));
    }
    EXPECT_TRUE(seen[1].texto.startsWith("Las certificaciones se imprimen desde la ventana de Certificaciones"));
    EXPECT_TRUE(seen[2].texto.startsWith("Las facturas se imprimen desde"));
    // Pressed anyway, the types with rows said why and nothing reached the engine.
    EXPECT_EQ(p.answers.texts(), (QStringList{reports::MotivoNoPreparable(1), reports::MotivoNoPreparable(2),
                                              reports::MotivoNoPreparable(3)}))
        << p.answers.texts().join('|').toStdString();
}

// The material card's print drop-down with catalogue rows of its type: the shipped listing
// prints the materials without asking for a works or the budget options on the way; a row
// naming a template made for other data says so in Spanish and prints nothing.
TEST(PrintPaths, AMaterialListingRowPrintsWithoutAskingForAWorks)
{
    Program p;
    data::Table &inf = *p.dm().InfControl;
    inf.append();
    inf["TIPO"].setAsInteger(13);
    inf["NOMBRE"].setAsString("Listado de Materiales por Familia");
    inf["INFORME"].setAsString("PresupuestoPartidas.frf");
    inf.post();
    {
        data::Table fam(*p.dm().BravonettaGeneral, "Familias.dbf");
        fam.open();
        fam.append();
        fam["CODI"].setAsString("001");
        fam["DESC"].setAsString("Áridos");
        fam.post();
        data::Table mat(*p.dm().BravonettaGeneral, "Materiales.dbf");
        mat.open();
        mat.append();
        mat["CODI"].setAsString("000000000100001");
        mat["FAMILIA"].setAsString("001");
        mat["DESCRIPCIO"].setAsString("Arena de río lavada");
        mat.post();
        p.dm().Familias->refresh();
        p.dm().Materiales->refresh();
    }
    ASSERT_TRUE(p.main().Acciones->Trigger("MantenimientoMateriales"));
    settle();
    ASSERT_TRUE(p.main().MdiArea->activeSubWindow()) << p.answers.texts().join('|').toStdString();
    auto *card = qobject_cast<TMdiChild *>(p.main().MdiArea->activeSubWindow()->widget());
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->PrintMenu());
    auto entry = [&](const QString &text) -> QAction * {
        for (QAction *a : card->PrintMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    QAction *listado = entry("Listado de Materiales");
    QAction *ajeno = entry("Listado de Materiales por Familia");
    ASSERT_TRUE(listado);
    ASSERT_TRUE(ajeno);
    ModalScript script;   // any dialog would be an error: rejected and counted
    QString printed;
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        printed = pdfText(r);
    };
    listado->trigger();
    settle();
    EXPECT_EQ(script.seen(), 0) << script.titles().join('|').toStdString();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printed.contains("Arena de río lavada")) << printed.toStdString();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

    ajeno->trigger();
    settle();
    EXPECT_EQ(script.seen(), 0) << script.titles().join('|').toStdString();
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(p.answers.texts().size(), 1);
    EXPECT_TRUE(p.answers.texts().first().startsWith("No existe el conjunto de datos")) << p.answers.texts().first().toStdString();
}

// The works search's print button: the works card reports, on the works the list stands on,
// with the works and its budget in the page header and footer.
TEST(PrintPaths, TheWorksSearchPrintsTheWorksCardWithItsHeader)
{
    Program p;
    bool enabled = false;
    QStringList listed;
    QString printed;
    reports::VistaPreviaHook = [&](report::Report &r) { printed = pdfText(r); };
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *search = qobject_cast<TFrmBuscaObras *>(&w);
        ASSERT_TRUE(search);
        enabled = search->ImprimirBtn->isEnabled();
        search->grab().save(QDir::temp().filePath("busca_obras_imprimir.png"));
        search->ImprimirBtn->click();
        search->reject();
    });
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(chooser);
        for (const reports::FilaCatalogo &f : chooser->Filas())
            listed << f.nombre;
        chooser->PrevBtn->click();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("AbrirObra"));
    settle();
    EXPECT_TRUE(enabled);
    EXPECT_EQ(listed, QStringList{"Ficha de Obra"});
    const QString flat = printed.simplified();
    for (const char *want : {"FICHA DE OBRA", "Obra: 001/2026 Casa de campo", "Presupuesto: 0001", "Cliente: Promociones Almansa",
                             "Camino del Pozo 4", "001/2026 - Casa de campo", "Página 1 de 1"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
}

} // namespace
