// New works: the folder a typed name gives (and nothing that leads out of its root), the
// works made from the template with its register row, the documents folder, and codes that
// stay distinct when several workstations create works at once.

#include "WorksTestRoot.h"

#include "core/CodigoLibre.h"
#include "core/PimbrelError.h"
#include "data/Prompt.h"
#include "works/NewWorks.h"
#include "works/WorksRegister.h"
#include "support/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <unistd.h>

using workstest::addObra;
using workstest::TestRoot;

namespace {

// A register as the general module wires it: new-record defaults and the checked code.
struct Register {
    // Both tables read the same file through one connection: obras takes the new rows, while aux
    // is a second cursor that is handed to the two rules. Index and rules are set before either
    // table opens.
    explicit Register(data::Connection &gen)
    {
        obras = std::make_unique<data::Table>(gen, QStringLiteral("Obras.DBF"), QStringLiteral("Obras"));
        aux = std::make_unique<data::Table>(gen, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasAux"));
        for (data::Table *t : {obras.get(), aux.get()})
            t->setIndexName(QStringLiteral("NUMP"));
        // The handler captures this and reads aux each time a record is created, so a Register has
        // to stay where it was built; a moved one would leave the handler pointing at the old
        // object.
        obras->onNewRecord += [this](data::Dataset &ds) { works::ObrasNewRecord(ds, *aux); };
        works::EnlazaCodigoObraLibre(*obras, *aux);
        obras->open();
        aux->open();
    }
    std::unique_ptr<data::Table> obras, aux;
};

// Adds the Defs_Fox folder under the test root and returns that root, which is then passed as the
// data root. The failure test skips this call to get a root without a template.
QString templateRoot(TestRoot &root)
{
    root.makeWorks(QStringLiteral("Defs_Fox"));
    return root.root();
}

} // namespace

TEST(NewWorks, FolderNamesKeepOnlyWhatIsSafeInOnePathStep)
{
    TestRoot root;
    // The plain name and its _001 are both taken, so the first case has to go on to _002.
    QDir(root.root()).mkpath(QStringLiteral("CASALOPEZFASE1"));
    QDir(root.root()).mkpath(QStringLiteral("CASALOPEZFASE1_001"));
    QDir(root.root()).mkpath(QStringLiteral("Tmp"));
    QDir(root.root()).mkpath(QStringLiteral("piso"));
    struct Case {
        QString typed, expected;
    } cases[] = {
        {"CASA LOPEZ FASE 1", "CASALOPEZFASE1_002"},
        {"CASA (LOPEZ)-1/B", "CASALOPEZ1B"},
        {"../../etc", "etc"},
        {"..\\..\\x", "x"},
        {"a:b*c?d", "abcd"},
        {"~ALFA", "ALFA"},
        {"TMP", "TMP_001"},          // a reserved name is never a works
        {"PISO", "PISO_001"},        // folders differ in more than case
        {"....", ""},
    };
    // Traced: "CASA (LOPEZ)-1/B" loses the space, brackets, hyphen and slash and becomes
    // CASALOPEZ1B, with no suffix because no such folder exists. "...." leaves nothing at all, and
    // an empty result is no folder name, so the containment check is skipped for it.
    for (const Case &c : cases) {
        const QString got = works::NombreCarpetaNuevaObra(c.typed, root.root());
        EXPECT_EQ(got, c.expected) << c.typed.toStdString();
        if (!got.isEmpty())
            EXPECT_TRUE(works::DentroDeCarpeta(root.root(), got)) << got.toStdString();
    }
    EXPECT_FALSE(works::DentroDeCarpeta(root.root(), QStringLiteral("..")));
    // The path starts with a harmless step, but its two steps up end beside the root, so a check
    // of the beginning alone would let it through.
    EXPECT_FALSE(works::DentroDeCarpeta(root.root(), QStringLiteral("a/../../b")));
    EXPECT_EQ(works::NombreCarpetaSeguro(QStringLiteral(" .. ")), QString());
    // Unlike the works folder name, this form keeps spaces and brackets; the documents folder
    // below is named this way.
    EXPECT_EQ(works::NombreCarpetaSeguro(QStringLiteral("CASA (LOPEZ)")), QStringLiteral("CASA (LOPEZ)"));
}

TEST(NewWorks, CreatesTheFolderFromTheTemplateAndItsRegisterRow)
{
    TestRoot root;
    Register reg(root.makeGeneral());
    const QString dataRoot = templateRoot(root);
    works::DatosObraNueva datos{QStringLiteral("CASA LOPEZ FASE 1 CON UN NOMBRE MUY LARGO DE 45"), {}, {}, QStringLiteral("C")};
    const QString carpeta = works::CreaObraNueva(*reg.obras, dataRoot, datos, false);
    EXPECT_EQ(carpeta, QStringLiteral("CASALOPEZFASE1CONUNNOMBREMUYLARGODE45"));
    // Compares the lists of file names, not their contents.
    EXPECT_EQ(QDir(dataRoot + "/" + carpeta).entryList(QDir::Files), QDir(dataRoot + "/Defs_Fox").entryList(QDir::Files));
    data::Table &o = *reg.obras;
    EXPECT_EQ(o["UBICACION"].asString(), carpeta);
    // The typed name has 47 characters. Its first 42 end in the space after LARGO, so the stored
    // name is trimmed and stops there, while the folder name above keeps the whole text without
    // spaces.
    EXPECT_EQ(o["DENOM"].asString(), datos.nombre.left(42).trimmed());
    EXPECT_EQ(o["ESTADO"].asString(), "C");
    EXPECT_EQ(o["TIPO"].asString(), "");
    EXPECT_TRUE(o["ACTIVA"].asBoolean());
    EXPECT_EQ(o["NUMP"].asString(), works::CodigoObra(1, QDate::currentDate().year()));

    // From the works search: TIPO "P"; the same name gets the next folder.
    datos.estado = QStringLiteral("E");
    // The same table and name are used again, so the folder gets a suffix and the code goes from 1
    // to 2; the table is left on the row just made, which the next checks read.
    EXPECT_EQ(works::CreaObraNueva(*reg.obras, dataRoot, datos, true), carpeta + "_001");
    EXPECT_EQ(o["TIPO"].asString(), "P");
    EXPECT_EQ(o["NUMP"].asString(), works::CodigoObra(2, QDate::currentDate().year()));
}

TEST(NewWorks, AFailedCreationLeavesNeitherFolderNorRow)
{
    TestRoot root;
    Register reg(root.makeGeneral());
    // No template: nothing may stay behind.
    EXPECT_THROW(works::CreaObraNueva(*reg.obras, root.root(), {QStringLiteral("CASA"), {}, {}, QStringLiteral("E")}, false),
                 core::Error);
    EXPECT_FALSE(QFileInfo(root.root() + "/CASA").exists());
    // Read the table again so that the check looks at the stored rows.
    reg.obras->refresh();
    EXPECT_TRUE(reg.obras->isEmpty());
}

TEST(NewWorks, DocumentsFolderKeepsTheTypedNameButNeverLeavesItsRoot)
{
    TestRoot root;
    const QString docs = root.root() + "/Docs";
    QDir().mkpath(docs);
    // The fields are the name, the documents root, the subfolders and the state. Of the five
    // subfolders ".." yields no folder, "../FUERA" becomes FUERA and "A/B" becomes AB, which
    // leaves four.
    works::DatosObraNueva datos{QStringLiteral("CASA (LOPEZ) 1"), docs, {"PROYECTO", "PLANOS", "../FUERA", "..", "A/B"}, "E"};
    // An empty root means that no documents folder is wanted and gives an empty path; a root that
    // is given but does not exist is an error and is not created.
    EXPECT_EQ(works::CreaCarpetaDocumentosObra(QString(), datos), QString());
    EXPECT_THROW(works::CreaCarpetaDocumentosObra(root.root() + "/NoExiste", datos), core::Error);
    const QString made = works::CreaCarpetaDocumentosObra(docs, datos);
    EXPECT_EQ(made, docs + "/CASA (LOPEZ) 1");
    QStringList subs = QDir(made).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    subs.sort();
    EXPECT_EQ(subs, QStringList({"AB", "FUERA", "PLANOS", "PROYECTO"}));
    // This is where "../FUERA" would have landed if it had been followed from the new folder.
    EXPECT_FALSE(QFileInfo(docs + "/FUERA").exists());

    datos.nombre = QStringLiteral("../../ESCAPE");
    EXPECT_EQ(works::CreaCarpetaDocumentosObra(docs, datos), docs + "/ESCAPE");
    EXPECT_FALSE(QFileInfo(root.root() + "/../ESCAPE").exists());
}

TEST(NewWorks, ACodeTakenMeanwhileIsReplacedAndTheUserToldAFreeOneKept)
{
    data::ScriptedPrompt prompt;
    // Has to be in place before the posts below, since a changed code is reported through the
    // prompt and the test reads the texts from it.
    data::PromptScope scope(prompt);
    TestRoot root;
    data::Connection &gen = root.makeGeneral();
    Register a(gen);
    // A second connection to the same folder plays the other workstation.
    data::Connection other(root.general());
    Register b(other);
    a.obras->append();   // proposes 001
    b.obras->append();   // proposes 001 too
    // The order matters: b stores 001 first, so it is a that must give way when it posts.
    b.obras->post();
    a.obras->post();     // finds 001 taken under the lock
    const int y = QDate::currentDate().year();
    EXPECT_EQ(b.obras->fieldByName("NUMP").asString(), works::CodigoObra(1, y));
    EXPECT_EQ(a.obras->fieldByName("NUMP").asString(), works::CodigoObra(2, y));
    // One text for two posts: b kept its proposed code and was told nothing.
    EXPECT_EQ(prompt.texts(), QStringList{core::TextoCodigoCambiado(works::CodigoObra(1, y), works::CodigoObra(2, y))});
    // A code the caller chose stays while nobody holds it; one another workstation stored
    // first gives way as a proposed one does.
    prompt.clear();
    addObra(*a.obras, "500/2014");
    EXPECT_EQ(a.obras->fieldByName("NUMP").asString(), "500/2014");
    EXPECT_TRUE(prompt.texts().isEmpty());
    addObra(*b.obras, "500/2014");
    // The replacement is the next code of the current year, 3 after 1 and 2; the stored 500/2014
    // has no effect on that count.
    EXPECT_EQ(b.obras->fieldByName("NUMP").asString(), works::CodigoObra(3, y));
    EXPECT_EQ(prompt.texts(), QStringList{core::TextoCodigoCambiado("500/2014", works::CodigoObra(3, y))});
}

// Each child opens the general folder on its own, as another workstation would, and creates
// works as fast as it can.
TEST(NewWorks, SeveralProcessesCreatingWorksAtOnceGetDistinctCodes)
{
    TestRoot root;
    root.makeGeneral();
    const QString general = root.general();
    constexpr int kProcesses = 8;
    constexpr int kEach = 100;
    // The connection and the tables are built inside the child, so the children have only the
    // files in the general folder in common and distinct codes must come from what is stored
    // there.
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        data::Connection conn(general);
        Register reg(conn);
        for (int i = 0; i < kEach; ++i) {
            reg.obras->append();
            // Only the name is set; the code is left to the new-record default and to the check
            // made on post.
            reg.obras->fieldByName("DENOM").setAsString(QString("P%1 O%2").arg(p).arg(i));
            reg.obras->post();
        }
    });
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Connection conn(general);
    data::Table t(conn, "Obras.DBF");
    t.open();
    QSet<QString> codes;
    for (t.first(); !t.eof(); t.next()) {
        const QString c = t["NUMP"].asString();
        EXPECT_FALSE(codes.contains(c)) << c.toStdString();
        codes.insert(c);
    }
    // The two counts catch different failures: the record count shows rows that were lost, the
    // size of the set shows codes that were given twice. Both must be 8 * 100 = 800.
    EXPECT_EQ(t.recordCount(), kProcesses * kEach);
    EXPECT_EQ(codes.size(), kProcesses * kEach);
}
