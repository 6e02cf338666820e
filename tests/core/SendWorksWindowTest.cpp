// "Envío de Obra a Soporte Técnico": choosing the works with the search button or F3, an empty
// register, and a wrong code refused as the user's mistake, not as a fault of the program.

#include "UsersTestSupport.h"

#include "core/PimbrelError.h"
#include "core/ui/TFrmEnviaObra.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Two table objects over the same Obras.DBF on one connection. The window takes both by reference,
// so a WorksDb has to be declared before the window and outlive it.
struct WorksDb : GeneralDb {
    std::unique_ptr<data::Table> obras = std::make_unique<data::Table>(*conn, QStringLiteral("Obras.DBF"));
    std::unique_ptr<data::Table> obrasAux = std::make_unique<data::Table>(*conn, QStringLiteral("Obras.DBF"));
    WorksDb()
    {
        obras->open();
        obrasAux->open();
    }
    void addWorks(const QString &nump, const QString &denom, const QString &folder)
    {
        obras->append();
        obras->fieldByName(QStringLiteral("NUMP")).setAsString(nump);
        obras->fieldByName(QStringLiteral("DENOM")).setAsString(denom);
        obras->fieldByName(QStringLiteral("UBICACION")).setAsString(folder);
        obras->post();
        // The row was posted through the other table object, so this one is refreshed before a
        // window uses it.
        obrasAux->refresh();
    }
};

// Puts the static hook back when the test ends, also when an ASSERT leaves it early. Otherwise the
// hook would keep a lambda that refers to a counter on a stack frame already gone.
struct HookBack {
    decltype(TFrmEnviaObra::EligeObra) saved = TFrmEnviaObra::EligeObra;
    ~HookBack() { TFrmEnviaObra::EligeObra = saved; }
};

} // namespace

TEST(SendWorksWindow, SearchButtonAndF3ChooseTheWorksAndAnEmptyRegisterSaysSo)
{
    HookBack back;
    int searches = 0;
    // Stands in for the search window: it counts its calls and answers with the code that addWorks
    // stores below.
    TFrmEnviaObra::EligeObra = [&](data::Dataset &, QWidget *) {
        ++searches;
        return QStringLiteral("001/2026");
    };
    WorksDb db;
    {
        TFrmEnviaObra w(*db.obras, *db.obrasAux, db.dir.path(), QStringLiteral("Ribera"));
        w.BuscaObraBtn->click();
        // With no works to choose from, the button shows the message and does not reach the hook.
        EXPECT_EQ(searches, 0);
        ASSERT_EQ(db.answers.entries().size(), 1u);
        EXPECT_EQ(db.answers.entries()[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(db.answers.entries()[0].text, QStringLiteral("El Fichero de Obras está Vacio"));
    }

    db.addWorks(QStringLiteral("001/2026"), QStringLiteral("Reforma Calle Mayor"), QStringLiteral("Reforma"));
    TFrmEnviaObra w(*db.obras, *db.obrasAux, db.dir.path(), QStringLiteral("Ribera"));
    w.show();
    w.BuscaObraBtn->click();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(w.BuscaObraCoste->text(), QStringLiteral("001/2026"));
    EXPECT_EQ(w.NombreObra->text().trimmed(), QStringLiteral("Reforma Calle Mayor"));

    w.activateWindow();
    w.BuscaObraCoste->setFocus();
    // Keys go to the focused window, and some platforms do not activate one. There the F3 check is
    // skipped rather than failed.
    if (QTest::qWaitForWindowActive(&w)) {
        QTest::keyClick(w.BuscaObraCoste, Qt::Key_F3);
        EXPECT_EQ(searches, 2);
    }
}

TEST(SendWorksWindow, AWrongCodeIsRefusedBeforeAnythingIsAsked)
{
    WorksDb db;
    db.addWorks(QStringLiteral("001/2026"), QStringLiteral("Reforma Calle Mayor"), QStringLiteral("Reforma"));
    TFrmEnviaObra w(*db.obras, *db.obrasAux, db.dir.path(), QStringLiteral("Ribera"));
    w.BuscaObraCoste->setText(QStringLiteral("999/2026"));
    // Called directly, not through a click, so the exception reaches EXPECT_THROW without crossing
    // Qt's signal delivery.
    EXPECT_THROW(w.AceptarBtnClick(), core::Refusal);
    EXPECT_TRUE(db.answers.entries().empty());
}
