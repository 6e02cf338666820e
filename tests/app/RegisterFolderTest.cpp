// A works register row whose folder text climbs out of the data root ("../fuera") names no
// works folder: the real program opens nothing there and reads nothing from it, on each path
// that opens a works from the register.

#include "RunningProgram.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/OpenWorks.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

TEST(RegisterFolder, AFolderOutsideTheDataRootIsNeverOpened)
{
    data::ScriptedPrompt answers;
    QString fuera, ubicacion;
    RunningProgram program(answers, [&](bvtest::TestDataRoot &root) {
        ubicacion = "../" + QFileInfo(root.path()).fileName() + "_fuera";
        fuera = root.addWorks(ubicacion);
        writeWorksCard(fuera, [](data::Table &f) { f["DENOM"].setAsString("Obra de fuera"); });
    });
    QDir cleanup(QDir::cleanPath(fuera));
    ASSERT_TRUE(QFileInfo(fuera + "/FITPRE.DBF").exists() || QFileInfo(fuera + "/FitPre.DBF").exists());
    registerWorks(program.session, [&](data::Dataset &o) {
        o.fieldByName("NUMP").setAsString("009/2026");
        o.fieldByName("UBICACION").setAsString(ubicacion);
        o.fieldByName("DENOM").setAsString("Registro con ruta");
    });
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    // The register's card fields come from no folder.
    data::Dataset &obras = *dm.Obras;
    ASSERT_TRUE(obras.locate("NUMP", {"009/2026"}));
    EXPECT_TRUE(obras.fieldByName("DENOMFITXA").asString().trimmed().isEmpty());

    // The works navigator of the register's row, and the opening by folder name.
    AbrirNavegadorObra(-1);
    settle();
    EXPECT_EQ(works::ObrasAbiertas(), 0);
    EXPECT_FALSE(FrmDatos);
    works::AbreObraEnCarpeta(ubicacion);
    settle();
    EXPECT_EQ(works::ObrasAbiertas(), 0);
    EXPECT_GE(answers.texts().size(), 2) << answers.texts().join("|").toStdString();
    EXPECT_THROW(works::RutaConexionObra(works::openWorksContext(), ubicacion), core::Refusal);

    // Nothing of the outside folder was written.
    data::Connection c(fuera);
    data::Table ficha(c, "FITPRE.DBF");
    ficha.open();
    EXPECT_EQ(ficha.recordCount(), 1);
    EXPECT_EQ(ficha["DENOM"].asString(), "Obra de fuera");
    cleanup.removeRecursively();
}

TEST(RegisterFolder, OnlyOneFolderNameIsAWorksFolder)
{
    for (const char *bad : {"", "  ", ".", "..", "../fuera", "Casa/..", "/etc", "a\\b", "Casa\tB"})
        EXPECT_FALSE(core::UbicacionObraValida(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"Casa", "Reforma Calle Mayor  ", "Nave-2026", "Año_ñ"})
        EXPECT_TRUE(core::UbicacionObraValida(QString::fromUtf8(good))) << good;
    EXPECT_EQ(core::RutaCarpetaObra("/datos/", " Casa "), "/datos/Casa");
    EXPECT_THROW(core::RutaCarpetaObra("/datos", "../etc"), core::Refusal);
}

} // namespace
