// The shipped report templates of a new database: listed once in the catalogue however many
// workstations start it at once, a template that cannot be written is told (and written at a
// later start), and a start that finds one left empty or unreadable writes it again.
#include "support/Processes.h"
#include "support/TestDataRoot.h"
#include "support/Unwritable.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/ReportTemplate.h"
#include "reports/ui/ReportsUiWiring.h"
#include "reports/ui/ShippedTemplates.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace {

struct NewDatabase {
    bvtest::TestDataRoot root;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};

    NewDatabase() { root.withIni().withGeneral(); }
    QString informes() const { return root.ini().informes; }
    QString plantilla(const QString &fichero) const { return QDir(informes()).filePath(fichero); }

    // Starts the general module as the program does and closes it again.
    void start() { TDMGeneral dm(root.path(), reports::WireGeneral); }

    // INFORME -> rows of the catalogue naming it.
    QMap<QString, int> catalogue() const
    {
        data::Connection c(root.general());
        data::Table t(c, "INFCONTROL.dbf");
        t.open();
        QMap<QString, int> rows;
        for (t.first(); !t.eof(); t.next())
            ++rows[t["INFORME"].asString().trimmed()];
        return rows;
    }
    // The shipped templates whose file is not the shipped one.
    QStringList notAsShipped() const
    {
        QStringList out;
        for (const reports::PlantillaServida &s : reports::PlantillasServidas()) {
            try {
                if (report::ReportTemplate::load(plantilla(s.fichero)) == s.plantilla)
                    continue;
            } catch (const std::exception &) {
            }
            out << s.fichero;
        }
        return out;
    }
};

TEST(ShippedTemplates, WorkstationsStartingANewDatabaseAtOnceListEachTemplateOnce)
{
    NewDatabase db;
    const QList<reports::PlantillaServida> servidas = reports::PlantillasServidas();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> workstations;
    for (int p = 0; p < 8; ++p)
        workstations.push_back(bvtest::spawn([&] {
            ::close(go[1]);
            char byte;
            (void)::read(go[0], &byte, 1);   // all go together when the test closes the pipe
            data::ScriptedPrompt quiet;
            data::PromptScope s(quiet);
            TDMGeneral dm(db.root.path(), reports::WireGeneral);
            return 0;
        }));
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : workstations)
        EXPECT_EQ(bvtest::waitFor(pid), 0);

    const QMap<QString, int> rows = db.catalogue();
    int total = 0;
    for (int n : rows)
        total += n;
    EXPECT_EQ(total, servidas.size());
    for (const reports::PlantillaServida &s : servidas)
        EXPECT_EQ(rows.value(s.fichero), 1) << s.fichero.toStdString();
    EXPECT_EQ(db.notAsShipped(), QStringList());
}

// A reports folder nobody may write (a full disk does the same): the start says which
// templates it could not write, and goes on; the first start that can writes them.
TEST(ShippedTemplates, ATemplateThatCannotBeWrittenIsToldAndWrittenAtALaterStart)
{
    NewDatabase db;
    ASSERT_TRUE(QDir().mkpath(db.informes()));
    {
        bvtest::Unwritable ro(db.informes());
        if (!ro.holds())
            GTEST_SKIP() << "no way to make a folder unwritable here";
        db.start();
    }
    const QString told = db.answers.texts().join('\n');
    EXPECT_TRUE(told.contains("No se han podido escribir las plantillas de informe que vienen con el programa")) << told.toStdString();
    EXPECT_TRUE(told.contains("PresupuestoMediciones.frf")) << told.toStdString();
    EXPECT_EQ(db.catalogue().size(), reports::PlantillasServidas().size());
    EXPECT_EQ(db.notAsShipped().size(), reports::PlantillasServidas().size());

    db.answers.clear();
    db.start();
    EXPECT_EQ(db.notAsShipped(), QStringList());
    EXPECT_EQ(db.answers.texts(), QStringList());
    int total = 0;
    for (int n : db.catalogue())
        total += n;
    EXPECT_EQ(total, reports::PlantillasServidas().size());
}

// Templates a write left at 0 bytes, or cut short, are written again at the next start and
// the user is told which; the unreadable one is kept beside. A firm's own changed template,
// which reads, stays as the firm left it.
TEST(ShippedTemplates, AStartWritesAgainAShippedTemplateLeftEmptyOrUnreadable)
{
    NewDatabase db;
    db.start();
    ASSERT_EQ(db.notAsShipped(), QStringList());
    const QList<reports::PlantillaServida> servidas = reports::PlantillasServidas();
    ASSERT_GE(servidas.size(), 8);

    QStringList vacias;
    for (int i = servidas.size() - 5; i < servidas.size(); ++i) {
        vacias << servidas[i].fichero;
        QFile f(db.plantilla(servidas[i].fichero));
        ASSERT_TRUE(f.resize(0));
    }
    const QString cortada = servidas[0].fichero;
    {
        QFile f(db.plantilla(cortada));
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    const reports::PlantillaServida &propia = servidas[1];
    report::ReportTemplate cambiada = propia.plantilla;
    cambiada.bands.removeLast();
    cambiada.save(db.plantilla(propia.fichero));

    db.start();
    EXPECT_EQ(db.notAsShipped(), QStringList{propia.fichero});
    EXPECT_TRUE(report::ReportTemplate::load(db.plantilla(propia.fichero)) == cambiada);
    EXPECT_TRUE(QFile::exists(db.plantilla(cortada) + ".ilegible"));
    const QString told = db.answers.texts().join('\n');
    EXPECT_TRUE(told.contains("estaban vacías o no se podían leer")) << told.toStdString();
    for (const QString &f : vacias + QStringList{cortada})
        EXPECT_TRUE(told.contains(f)) << f.toStdString() << "\n" << told.toStdString();
    EXPECT_FALSE(told.contains(propia.fichero)) << told.toStdString();

    // Nothing to write again: nothing is said.
    db.answers.clear();
    db.start();
    EXPECT_EQ(db.answers.texts(), QStringList());
}

} // namespace
