// The works in course of the real program: a works just made by "&Nueva Obra..." is the works
// in course at once, and closing one of two open works leaves the other in course.

#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmEmiteCert.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmCreaObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/budget/TFrmListaConceptos.h"

#include <gtest/gtest.h>

#include "support/Screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Runs the whole program on a prepared data root and checks which works its commands act on once a
// works has been created or closed. Program lays out the folders, starts the program and clears
// the start-up's messages; the tests then fire the main window's named actions and read the result
// from the open windows, the Obras table and ObraActual. A modal dialog is driven by a ModalScript
// step, which has to be registered before the action that opens the dialog.
struct Program {
    // Declared before program, which is constructed from it: members are built in declaration
    // order and destroyed in reverse, so the prompt outlives the program that uses it.
    data::ScriptedPrompt answers;
    RunningProgram program{answers, [](bvtest::TestDataRoot &root) {
                               root.addWorks(QStringLiteral("Defs_Fox"));
                               writeWorksCard(root.addWorks(QStringLiteral("Nave")), [](data::Table &f) {
                                   f["NUMP"].setAsString("002/2026");
                                   f["DENOM"].setAsString("Nave");
                               });
                               writeWorksCard(root.path() + "/Casa");
                           }};
    Program()
    {
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        // Drops the start-up's messages, so a test that expects no texts sees only what its own
        // actions raise.
        answers.clear();
    }
    TFrmMain &main() { return program.main(); }
    TDMGeneral &dm() { return *program.session.general; }
    template <class T> QList<T *> ventanas()
    {
        QList<T *> out;
        // The MDI area holds wrappers, so the cast is tried on the widget inside each one; windows
        // of another type give null and are left out. The list is a snapshot: ask again after a
        // window closes.
        for (QMdiSubWindow *sub : main().MdiArea->subWindowList())
            if (auto *w = qobject_cast<T *>(sub->widget()))
                out << w;
        return out;
    }
};

// A figure as a box shows it ("21,00"), read back.
double importeEs(QString t)
{
    t = t.trimmed();
    // The dots go before the comma becomes one: "1.234,50" turns into "1234,50", then "1234.50".
    // In the other order "21,00" would end as 2100. Text that is not a number gives 0.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

} // namespace

TEST(ObrasAbiertas, ANewWorksIsTheWorksInCourseAtOnce)
{
    Program p;
    workstest::ModalScript script;
    script.then([](QWidget &w) {
        auto &d = dynamic_cast<TFrmCreaObra &>(w);
        d.NomCarpetaEdt->setText("NAVE INDUSTRIAL");
        d.AceptarBtnClick();
    });
    p.main().Acciones->Trigger("Nuevo");
    settle();
    ASSERT_EQ(script.seen(), 1);
    // The name was typed with a space, but the row is looked up without it. locate() also leaves
    // the table on that row, which the next line reads.
    ASSERT_TRUE(p.dm().Obras->locate("UBICACION", {"NAVEINDUSTRIAL"}));
    const QString codigo = p.dm().Obras->fieldByName("NUMP").asString().trimmed();
    // Without this check, two blank codes would pass the comparison below.
    EXPECT_FALSE(codigo.isEmpty());
    EXPECT_EQ(p.dm().ObraActual.trimmed(), codigo);

    // The commands on the works in course find it.
    p.answers.clear();
    p.main().Acciones->Trigger("RelacionPorConceptos");
    settle();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join("|").toStdString();
    EXPECT_EQ(p.ventanas<TFrmListaConceptos>().size(), 1);
}

TEST(ObrasAbiertas, ClosingOneOfTwoWorksLeavesTheOtherInCourse)
{
    Program p;
    registerWorks(p.program.session);
    {
        data::Dataset &obras = *p.dm().Obras;
        auto newRecord = obras.onNewRecord;
        // The new-record handler is set aside so that the row holds just the values given here,
        // and is put back after the post for the program's own appends.
        obras.onNewRecord = nullptr;
        obras.append();
        obras.fieldByName("NUMP").setAsString("002/2026");
        obras.fieldByName("UBICACION").setAsString("Nave");
        obras.fieldByName("DENOM").setAsString("Nave");
        obras.fieldByName("ACTIVA").setAsBoolean(true);
        obras.post();
        obras.onNewRecord = newRecord;
    }
    ASSERT_TRUE(works::AbreObraEnCarpeta("Casa"));
    settle();
    // Nave is opened second, so closing it has to hand the course back to Casa.
    ASSERT_TRUE(works::AbreObraEnCarpeta("Nave"));
    settle();
    ASSERT_EQ(p.ventanas<TFrmDatos>().size(), 2);
    // The works opened last is closed from its navigator; the focus is elsewhere.
    TFrmDatos *nave = nullptr;
    for (TFrmDatos *nav : p.ventanas<TFrmDatos>())
        if (nav->CarpetaObra == "Nave")
            nave = nav;
    ASSERT_TRUE(nave);
    nave->Outlook1ItemClick(6);
    settle();
    ASSERT_EQ(p.ventanas<TFrmDatos>().size(), 1);
    // With no subwindow active, the commands below cannot take their works from the window in
    // front.
    p.main().MdiArea->setActiveSubWindow(nullptr);

    p.answers.clear();
    EXPECT_TRUE(p.main().Acciones->Find("FichadeObra")->isEnabled());
    p.main().Acciones->Trigger("FichadeObra");
    settle();
    ASSERT_TRUE(FrmFichaObra) << p.answers.texts().join("|").toStdString();
    // The data module's name is derived from the works' folder, so it shows whose card was opened.
    EXPECT_EQ(FrmFichaObra->DMObra->objectName(), works::NombreModuloObra("Casa"));
    p.main().Acciones->Trigger("EmitirCertificacion");
    settle();
    EXPECT_EQ(p.ventanas<TFrmEmiteCert>().size(), 1) << p.answers.texts().join("|").toStdString();
    EXPECT_EQ(p.dm().ObraActual, "001/2026");
}

TEST(ObrasAbiertas, ANewWorksCardTakesTheCompanysVat)
{
    Program p;
    // A company with its general VAT rate.
    data::Table &empresa = *p.dm().Configuracion;
    // Both branches leave the row open for writing, so the rate and the post below serve a new
    // company and an existing one.
    if (empresa.isEmpty()) {
        empresa.append();
        empresa["NUMERO"].setAsString("001");
        empresa["RAZONSOC"].setAsString("Construcciones Norte, S.L.");
    } else {
        empresa.edit();
    }
    empresa["IVAGENERAL"].setAsFloat(21);
    empresa.post();

    TFrmMain &main = p.main();
    main.resize(1366, 768);
    main.show();
    QApplication::setActiveWindow(&main);
    settle();

    workstest::ModalScript script;
    script.then([](QWidget &w) {
        auto &d = dynamic_cast<TFrmCreaObra &>(w);
        d.NomCarpetaEdt->setText("ALMACEN NORTE");
        d.AceptarBtnClick();
    });
    main.Acciones->Trigger("Nuevo");
    settle();
    ASSERT_EQ(script.seen(), 1);
    ASSERT_TRUE(p.dm().Obras->locate("UBICACION", {"ALMACENNORTE"}));

    // The works opens on its new card, with the company's rate.
    ASSERT_TRUE(FrmFichaObra);
    settle();
    ASSERT_TRUE(FrmFichaObra->DMObra);
    data::Table &ficha = *FrmFichaObra->DMObra->FitObra;
    // The rate is checked in the card's record and again in the box, read back as a number so that
    // "21,00" and "21" both pass.
    EXPECT_DOUBLE_EQ(ficha["IVA"].asFloat(), 21);
    EXPECT_EQ(importeEs(FrmFichaObra->IVAEdt->text()), 21) << FrmFichaObra->IVAEdt->text().toStdString();
    settle();
    bvtest::Screenshot(main, QStringLiteral("nueva_obra_ficha"));
}
