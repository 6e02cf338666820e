// One works whose card cannot be read (damaged, emptied, or on a file the system refuses to
// write) does not stop the program's start for everybody: the program starts, says which works
// it is, shows the other works' cards, and refuses to open that works naming it.

#include "RunningProgram.h"

#include "support/Unwritable.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/OpenWorks.h"
#include "works/ui/TFrmDatos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace {

enum class Estropeo { Danada, Vacia, SoloLectura };

struct Caso {
    Estropeo estropeo;
    const char *nombre;
};

class UnreadableWorksCard : public testing::TestWithParam<Caso> {};

QString fichero(const QString &folder, const char *name)
{
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        if (f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(f);
    return {};
}

TEST_P(UnreadableWorksCard, TheProgramStartsAndNamesTheWorks)
{
    data::ScriptedPrompt answers;
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    std::unique_ptr<bvtest::Unwritable> soloLectura;
    bool sePuede = true;
    RunningProgram program(answers, [&](bvtest::TestDataRoot &root) {
        const QString otra = root.addWorks("Otra");
        writeWorksCard(otra, [](data::Table &f) {
            f["NUMP"].setAsString("001/2026");
            f["DENOM"].setAsString("Reforma de la otra");
        });
        writeWorksCard(root.path() + "/Casa", [](data::Table &f) { f["NUMP"].setAsString("002/2026"); });
        {
            data::Connection c(root.general());
            data::Table o(c, "Obras.DBF");
            o.open();
            for (const auto &[nump, carpeta, denom] : {std::tuple{"001/2026", "Otra", "Reforma de la otra"},
                                                       std::tuple{"002/2026", "Casa", "Casa de campo"}}) {
                o.append();
                o["NUMP"].setAsString(nump);
                o["UBICACION"].setAsString(carpeta);
                o["DENOM"].setAsString(denom);
                o["ACTIVA"].setAsBoolean(true);
                o.post();
            }
        }
        const QString dbf = fichero(otra, "FITPRE.DBF");
        ASSERT_FALSE(dbf.isEmpty());
        switch (GetParam().estropeo) {
        case Estropeo::Danada: {
            // The header says a record length the fields do not add up to.
            QFile f(dbf);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(10);
            f.write("\x01\x00", 2);
            break;
        }
        case Estropeo::Vacia:
            ASSERT_TRUE(QFile(dbf).resize(0));
            break;
        case Estropeo::SoloLectura:
            soloLectura = std::make_unique<bvtest::Unwritable>(dbf);
            sePuede = soloLectura->holds();
            break;
        }
    });
    // The file is writable again before the program's data root goes.
    struct Libera {
        std::unique_ptr<bvtest::Unwritable> &u;
        ~Libera()
        {
            if (u)
                u->release();
        }
    } libera{soloLectura};
    if (!sePuede)
        GTEST_SKIP() << "no way to make a file unwritable here";
    ASSERT_TRUE(program.session.main);
    settle();
    TDMGeneral &dm = *program.session.general;

    // A card that cannot be written is still read: the register shows it, and only opening
    // the works (which writes) is refused. A damaged or emptied one is told once and marked.
    const bool legible = GetParam().estropeo == Estropeo::SoloLectura;
    const QString told = answers.texts().join("\n");
    EXPECT_EQ(told.count("No se puede leer la ficha de la obra 001/2026"), legible ? 0 : 1) << told.toStdString();
    EXPECT_EQ(told.count("No se puede leer la ficha de la obra"), legible ? 0 : 1) << told.toStdString();

    // The register shows the other works' card, and marks the one it cannot read.
    data::Dataset &obras = *dm.Obras;
    ASSERT_TRUE(obras.locate("NUMP", {"002/2026"}));
    EXPECT_EQ(obras.fieldByName("DENOMFITXA").asString().trimmed(), "Casa de campo");
    ASSERT_TRUE(obras.locate("NUMP", {"001/2026"}));
    if (legible)
        EXPECT_EQ(obras.fieldByName("DENOMFITXA").asString().trimmed(), "Reforma de la otra");
    else
        EXPECT_TRUE(obras.fieldByName("Emplazamiento").asString().startsWith("No se puede leer la ficha de la obra"))
            << obras.fieldByName("Emplazamiento").asString().toStdString();

    // Opening it from the register is refused, naming it; nothing of it stays open.
    answers.clear();
    AbrirNavegadorObra(-1);
    settle();
    EXPECT_EQ(works::ObrasAbiertas(), 0);
    const QString refused = answers.texts().join("\n");
    EXPECT_TRUE(refused.contains("No se ha podido abrir la obra 001/2026 (carpeta Otra)")) << refused.toStdString();
    if (FrmDatos)
        FrmDatos->close();
    settle();

    // The other works opens.
    ASSERT_TRUE(obras.locate("NUMP", {"002/2026"}));
    answers.clear();
    AbrirNavegadorObra(-1);
    settle();
    EXPECT_EQ(works::ObrasAbiertas(), 1) << answers.texts().join("\n").toStdString();
    if (FrmDatos)
        FrmDatos->close();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Cards, UnreadableWorksCard,
                         testing::Values(Caso{Estropeo::Danada, "Danada"}, Caso{Estropeo::Vacia, "Vacia"},
                                         Caso{Estropeo::SoloLectura, "SoloLectura"}),
                         [](const testing::TestParamInfo<Caso> &i) { return std::string(i.param.nombre); });

} // namespace
