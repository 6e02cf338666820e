// The works explorer's folder work: listing, unique names, new works from the template,
// rename, delete and erase of a folder; a failure changes nothing in the register. A works with
// work reports moves them through the work-report rules (tests/workreports).

#include "WorksTestRoot.h"

#include "core/PimbrelError.h"
#include "data/DataError.h"
#include "data/WriteScope.h"
#include "works/WorksExplorer.h"
#include "works/WorksRegister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using workstest::addObra;
using workstest::TestRoot;

namespace {

struct Explorer {
    TestRoot root;
    data::Connection *gen = nullptr;
    std::unique_ptr<data::Table> obras, aux, partes, personal, material;

    Explorer()
    {
        gen = &root.makeGeneral();
        obras = std::make_unique<data::Table>(*gen, QStringLiteral("Obras.DBF"), QStringLiteral("Obras"));
        aux = std::make_unique<data::Table>(*gen, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasAux"));
        for (data::Table *t : {obras.get(), aux.get()})
            t->setIndexName(QStringLiteral("NUMP"));
        obras->onNewRecord += [this](data::Dataset &ds) { works::ObrasNewRecord(ds, *aux); };
        works::EnlazaCodigoObraLibre(*obras, *aux);
        obras->open();
        aux->open();
        partes = std::make_unique<data::Table>(*gen, QStringLiteral("Partes.dbf"));
        personal = std::make_unique<data::Table>(*gen, QStringLiteral("PartePersonal.dbf"));
        material = std::make_unique<data::Table>(*gen, QStringLiteral("ParteMaterial.dbf"));
        for (data::Table *t : {partes.get(), personal.get(), material.get()})
            t->open();
        root.makeWorks(QStringLiteral("Defs_Fox"));
    }
    works::ExploradorObras e() { return {root.root(), obras.get(), gen}; }
    QString path(const QString &f) const { return root.root() + "/" + f; }

    void works(const QString &nump, const QString &folder)
    {
        root.makeWorks(folder);
        addObra(*obras, nump, folder, true, folder);
    }
    void report(const QString &nobra, int numpart, bool fact = false, int lines = 1)
    {
        partes->append();
        partes->fieldByName("NOBRA").setAsString(nobra);
        partes->fieldByName("NUMPART").setAsInteger(numpart);
        partes->fieldByName("FACT").setAsBoolean(fact);
        partes->post();
        for (int i = 0; i < lines; ++i) {
            personal->append();
            personal->fieldByName("NOBRA").setAsString(nobra);
            personal->fieldByName("NUMPART").setAsInteger(numpart);
            personal->post();
            material->append();
            material->fieldByName("NOBRA").setAsString(nobra);
            material->fieldByName("NUMPARTE").setAsInteger(numpart);
            material->post();
        }
    }
    int count(data::Table &t, const char *field, const QString &value)
    {
        t.refresh();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t.fieldByName(field).asString().trimmed() == value;
        return n;
    }
    // Journals of unfinished operations left in the general folder.
    QStringList journals() const
    {
        return QDir(root.general()).entryList({"escritura-*"}, QDir::Files | QDir::Hidden);
    }
    bool inRegister(const QString &folder)
    {
        obras->setFiltered(false);
        obras->refresh();
        return obras->locate("UBICACION", {folder});
    }
};

} // namespace

TEST(WorksExplorer, ListsWorksFoldersAndMakesNamesUnique)
{
    Explorer x;
    for (const char *f : {"ALFA", "~BETA", "tmp", "Informes", "Nueva", "Nueva_01"})
        QDir(x.root.root()).mkpath(f);
    EXPECT_EQ(works::ListaCarpetasObras(x.root.root(), false), QStringList({"ALFA", "Nueva", "Nueva_01"}));
    EXPECT_EQ(works::ListaCarpetasObras(x.root.root(), true), QStringList({"ALFA", "Nueva", "Nueva_01", "~BETA"}));
    EXPECT_EQ(works::NombreCarpetaUnica(x.root.root(), "Nueva"), "Nueva_02");
    EXPECT_EQ(works::NombreCarpetaUnica(x.root.root(), "beta"), "beta_01");   // a deleted works counts
    EXPECT_EQ(works::NombreCarpetaUnica(x.root.root(), "alfa"), "alfa_01");
    EXPECT_EQ(works::NombreCarpetaUnica(x.root.root(), "Gamma"), "Gamma");
    EXPECT_EQ(works::NombreCarpetaExplorador("Casa (Lopez), 1!"), "CasaLopez1");
    EXPECT_EQ(works::NombreCarpetaExplorador("../../etc"), "etc");
    EXPECT_EQ(works::NombreCarpetaExplorador("~X/Y"), "XY");
}

TEST(WorksExplorer, NewWorksAndRenameKeepTheRegisterInStep)
{
    Explorer x;
    const QString nueva = works::CreaObraExplorador(x.e(), "Nueva");
    EXPECT_EQ(nueva, "Nueva");
    EXPECT_EQ(QDir(x.path(nueva)).entryList(QDir::Files), QDir(x.path("Defs_Fox")).entryList(QDir::Files));
    ASSERT_TRUE(x.inRegister("Nueva"));
    const QString code = x.obras->fieldByName("NUMP").asString();
    EXPECT_EQ(works::CreaObraExplorador(x.e(), "nueva"), "nueva_01");

    EXPECT_EQ(works::RenombraCarpetaObra(x.e(), "Nueva", "Chalet"), "Chalet");
    EXPECT_TRUE(QFileInfo(x.path("Chalet")).isDir());
    EXPECT_FALSE(QFileInfo(x.path("Nueva")).exists());
    ASSERT_TRUE(x.inRegister("Chalet"));
    EXPECT_EQ(x.obras->fieldByName("NUMP").asString(), code);
    // To its own name, or one differing only in case: "_01".
    EXPECT_EQ(works::RenombraCarpetaObra(x.e(), "Chalet", "CHALET"), "CHALET_01");

    // A rename the file system refuses (a file of that name is in the way) is reported; the
    // register keeps the old name.
    QFile blocker(x.path("Casa"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(works::RenombraCarpetaObra(x.e(), "CHALET_01", "Casa"), core::Error);
    EXPECT_TRUE(x.inRegister("CHALET_01"));
    EXPECT_FALSE(x.inRegister("Casa"));
    EXPECT_TRUE(QFileInfo(x.path("Casa")).isFile());
    EXPECT_TRUE(x.journals().isEmpty());

    // A register row that cannot be written takes the folder's new name back with it.
    data::WriteScope::setWriteProbe([](const QString &table, bool restoring) {
        if (!restoring && table.endsWith("Obras.DBF", Qt::CaseInsensitive))
            throw data::DataError("Obras.DBF: error de escritura");
    });
    EXPECT_THROW(works::RenombraCarpetaObra(x.e(), "CHALET_01", "Villa"), data::DataError);
    data::WriteScope::setWriteProbe({});
    EXPECT_TRUE(QFileInfo(x.path("CHALET_01")).isDir());
    EXPECT_FALSE(QFileInfo(x.path("Villa")).exists());
    EXPECT_TRUE(x.inRegister("CHALET_01"));
    EXPECT_FALSE(x.inRegister("Villa"));
    EXPECT_TRUE(x.journals().isEmpty());
    EXPECT_TRUE(QFileInfo(x.path("Casa")).isFile());
}

TEST(WorksExplorer, AWorksOfTheRegisterIsNeitherDeletedNorBroughtBackWithoutTheWorkReportRules)
{
    // The work-report rules move a works' reports into its folder and back (the explorer with
    // them: tests/workreports); a program without them leaves such a works alone.
    Explorer x;
    x.works("001/2026", "ALFA");
    x.report("001/2026", 1);
    EXPECT_THROW(works::EliminaObra(x.e(), "ALFA"), core::Error);
    EXPECT_TRUE(QFileInfo(x.path("ALFA")).isDir());
    EXPECT_TRUE(x.inRegister("ALFA"));
    EXPECT_EQ(x.count(*x.partes, "NOBRA", "001/2026"), 1);
    QDir(x.root.root()).mkpath("~BETA");
    EXPECT_THROW(works::RecuperaObra(x.e(), "~BETA"), core::Error);
    EXPECT_TRUE(QFileInfo(x.path("~BETA")).isDir());
    EXPECT_FALSE(QFileInfo(x.path("BETA")).exists());
}

TEST(WorksExplorer, DeleteAndEraseAFolderWithoutRegisterRow)
{
    Explorer x;
    QDir(x.root.root()).mkpath("SUELTA");
    QDir(x.root.root()).mkpath("~SUELTA");   // taken: the deleted folder becomes ~SUELTA1
    EXPECT_EQ(works::EliminaObra(x.e(), "SUELTA"), "~SUELTA1");
    EXPECT_FALSE(QFileInfo(x.path("SUELTA")).exists());
    EXPECT_THROW(works::BorraObraDefinitiva(x.e(), "SUELTA"), core::Error);   // only deleted works
    works::BorraObraDefinitiva(x.e(), "~SUELTA1");
    EXPECT_FALSE(QFileInfo(x.path("~SUELTA1")).exists());

    // A folder rename the file system refuses (a file of the new name is in the way) changes
    // nothing.
    QDir(x.root.root()).mkpath("OTRA");
    QFile blocker(x.path("~OTRA"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(works::EliminaObra(x.e(), "OTRA"), core::Error);
    EXPECT_TRUE(QFileInfo(x.path("OTRA")).isDir());
    EXPECT_TRUE(QFileInfo(x.path("~OTRA")).isFile());
    EXPECT_TRUE(x.journals().isEmpty());
}
