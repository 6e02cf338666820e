// Changing a works' code: every table that carries it, nothing of other works, every check
// before the first write, a failure part-way undone, and refused while another program has
// the works open.

#include "WorksTestRoot.h"

#include "core/PimbrelError.h"
#include "data/Prompt.h"
#include "works/CambioCodigoObra.h"
#include "works/TDMObra.h"

#include <QDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using workstest::addObra;
using workstest::TestRoot;

namespace {

// Pairs a table file with the field that carries the works' code, since that field is called
// NOBRA, OBRA, NPRE or NUMP depending on the table.
struct Row {
    const char *table;
    const char *field;
};
// These tables are shared by all works, so a change must pick out the rows of one code. The tables
// in kWorks lie in the works' own folder. A table missing from both lists is not checked by
// expectCode, apart from the register, which it counts separately.
const Row kGeneral[] = {{"Partes.dbf", "NOBRA"},          {"ParteMaterial.dbf", "NOBRA"},
                        {"PartePersonal.dbf", "NOBRA"},    {"ParteIndustrial.dbf", "NOBRA"},
                        {"Facturas.dbf", "NOBRA"},         {"CabExistencias.dbf", "OBRA"},
                        {"Saldos.dbf", "OBRA"}};
const Row kWorks[] = {{"FITPRE.DBF", "NUMP"},     {"CODPRE.DBF", "NOBRA"},   {"DESCOMP.DBF", "NPRE"},
                      {"MEDIC.DBF", "NPRE"},      {"NotaPre.dbf", "NOBRA"},  {"CODCERT.DBF", "NOBRA"},
                      {"MEDICERT.DBF", "NOBRA"},  {"RESCERT.dbf", "NOBRA"},  {"NOTACERT.DBF", "NOBRA"},
                      {"TOTALES.DBF", "NPRE"},    {"TABCERT.DBF", "NOBRA"},  {"SUBCONT.DBF", "NOBRA"},
                      {"CAPCOST.DBF", "NOBRA"},   {"SEGUR.DBF", "NOBRA"},    {"DETSUPERF.DBF", "NOBRA"}};

void add(data::Connection &c, const char *table, const char *field, const QString &value, int n = 1)
{
    data::Table t(c, QLatin1String(table));
    t.open();
    for (int i = 0; i < n; ++i) {
        t.append();
        t.fieldByName(QLatin1String(field)).setAsString(value);
        // Cards get different numbers, 0000 for the first and 0001 for the second, so that two
        // rows of one works do not share a NUMERO.
        if (QLatin1String(table) == QLatin1String("FITPRE.DBF"))
            t.fieldByName("NUMERO").setAsString(QString("%1").arg(i, 4, 10, QChar('0')));
        t.post();
    }
}

// Opens its own Table on each call, so it does not depend on the position or state of one used
// elsewhere. Values are trimmed before the comparison, and each match adds 1.
int count(data::Connection &c, const char *table, const char *field, const QString &value)
{
    data::Table t(c, QLatin1String(table));
    t.open();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        n += t.fieldByName(QLatin1String(field)).asString().trimmed() == value;
    return n;
}

// Sets up two works: Casa with code 001/2026 and Otra with 002/2026. In every general table Casa
// has two rows and Otra one, so expectCode can tell a missed row from one changed by mistake. gen
// belongs to root, and works is declared after root so that it is destroyed first.
struct Fixture {
    TestRoot root;
    data::Connection *gen = nullptr;
    QString folder;
    std::unique_ptr<data::Connection> works;

    Fixture()
    {
        gen = &root.makeGeneral();
        folder = root.makeWorks("Casa");
        root.makeWorks("Otra");
        works = std::make_unique<data::Connection>(folder);
        data::Table obras(*gen, "Obras.DBF");
        obras.open();
        addObra(obras, "001/2026", "Casa", true, "Casa");
        addObra(obras, "002/2026", "Otra", true, "Otra");
        for (const Row &r : kGeneral) {
            add(*gen, r.table, r.field, "001/2026", 2);
            add(*gen, r.table, r.field, "002/2026");
        }
        for (const Row &r : kWorks)
            add(*works, r.table, r.field, "001/2026", 2);
    }
    // Every row of the works carries `code`; the other works keeps its own.
    void expectCode(const QString &code)
    {
        EXPECT_EQ(count(*gen, "Obras.DBF", "NUMP", code), 1);
        for (const Row &r : kGeneral) {
            EXPECT_EQ(count(*gen, r.table, r.field, code), 2) << r.table;
            EXPECT_EQ(count(*gen, r.table, r.field, "002/2026"), 1) << r.table;
        }
        for (const Row &r : kWorks)
            EXPECT_EQ(count(*works, r.table, r.field, code), 2) << r.table;
    }
};

// Fails at a given step, as a disk error part-way would.
class FailingProgress : public data::Progress {
public:
    explicit FailingProgress(int at) : m_at(at) {}
    void setMaximum(int) override {}
    void setPosition(int p) override
    {
        // Only the exact position throws. A step the operation never reports would let it finish,
        // and the test expecting an error would then fail.
        if (p == m_at)
            throw core::Error("Error de escritura simulado");
    }
    void setText(const QString &) override {}
    bool cancelled() override { return false; }

private:
    int m_at;
};

} // namespace

// The calls are chained, each starting from the code the previous one left. A row whose key
// changes can move forwards or backwards in an index, so both directions are tried, and the last
// call shows that an unchanged code is accepted.
TEST(WorksCodeChange, RewritesEveryTableOfTheWorksAndNothingElse)
{
    Fixture f;
    works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "001/2026", "999/2025");   // sorts before
    f.expectCode("999/2025");
    works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "999/2025", "003/2027");   // sorts after
    f.expectCode("003/2027");
    works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "003/2027", "003/2027");   // itself
    f.expectCode("003/2027");
    EXPECT_EQ(count(*f.gen, "Obras.DBF", "NUMP", "002/2026"), 1);
}

TEST(WorksCodeChange, EveryCheckRunsBeforeTheFirstWrite)
{
    // One fixture serves all cases, and what prepare() writes stays. The invoiced report therefore
    // comes last, or it would give the other two cases a second reason to be refused.
    Fixture f;
    struct Case {
        const char *what;
        QString nuevo;
        std::function<void()> prepare;
    } cases[] = {
        {"code of another works", "002/2026", [] {}},
        {"malformed code", "12/2026", [] {}},
        {"invoiced report", "007/2026",
         [&f] {
             data::Table p(*f.gen, "Partes.dbf");
             p.open();
             // The first row belongs to 001/2026, because the fixture adds that works' reports
             // before the other's.
             p.first();
             p.edit();
             p.fieldByName("FACT").setAsBoolean(true);
             p.post();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        EXPECT_THROW(works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "001/2026", c.nuevo), core::Error);
        f.expectCode("001/2026");
    }
}

TEST(WorksCodeChange, AFailurePartWayPutsEverythingBack)
{
    // The steps lie at different depths of the operation, and each gets a fresh fixture so that
    // one rollback cannot hide the faults of another. Afterwards the old code must be back in
    // every table and the new one absent from the register.
    for (int at : {2, 8, 12, 20}) {
        SCOPED_TRACE(at);
        Fixture f;
        FailingProgress progress(at);
        EXPECT_THROW(works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "001/2026", "005/2026", &progress), core::Error);
        f.expectCode("001/2026");
        EXPECT_EQ(count(*f.gen, "Obras.DBF", "NUMP", "005/2026"), 0);
    }
}

TEST(WorksCodeChange, TheModuleOfTheWorksIsClosedMeanwhileAndOpenedAgain)
{
    Fixture f;
    TDMObra dm;
    dm.Conecta(f.folder);
    if (!dm.FitObra->active())
        dm.OpenTableDatasets();
    ASSERT_TRUE(dm.FitObra->active());
    // Passing the module lets the change close its tables and open them again. The check below
    // reads the card through the same FitObra, which must be active and show the new code.
    works::CambiaCodigoObra(*f.gen, f.folder, &dm, "001/2026", "004/2026");
    f.expectCode("004/2026");
    ASSERT_TRUE(dm.FitObra->active());
    dm.FitObra->first();
    EXPECT_EQ(dm.FitObra->fieldByName("NUMP").asString(), "004/2026");
}

TEST(WorksCodeChange, RefusedWhileAnotherProgramHasTheWorksOpen)
{
    Fixture f;
    // Two pipes put the processes in step: ready tells the parent that the child has the table
    // open, and done tells the child to let go.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child makes its own connection after the fork, so the table is held by a different
        // process and not by a copy of something the parent opened.
        data::Connection c(f.folder);
        data::Table t(c, "FITPRE.DBF");
        t.open();
        char b = 1;
        (void)!write(ready[1], &b, 1);
        (void)!read(done[0], &b, 1);
        // _exit() skips destructors, so the child does not tear down its copy of the fixture,
        // whose folders the parent is still using.
        _exit(0);
    }
    char b = 0;
    // Blocks until the child has opened the table, so the change is never tried too early.
    ASSERT_EQ(read(ready[0], &b, 1), 1);
    try {
        works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "001/2026", "006/2026");
        // A try block is used because the text of the error is checked as well, so reaching this
        // line has to be reported by hand.
        ADD_FAILURE() << "the change went through";
    } catch (const core::Error &e) {
        EXPECT_TRUE(e.message().contains("abierta en otro puesto")) << e.what();
    }
    (void)!write(done[1], &b, 1);
    int status = 0;
    // Once the child has ended, the system has closed its files, so the second attempt below does
    // not race with it.
    waitpid(pid, &status, 0);
    f.expectCode("001/2026");
    // Once the other program has closed it, the change goes through.
    works::CambiaCodigoObra(*f.gen, f.folder, nullptr, "001/2026", "006/2026");
    f.expectCode("006/2026");
}
