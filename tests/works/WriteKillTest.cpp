// Operations over several tables killed at a random moment: after the folder's next open every
// table holds the rows of before the operation or of after it, never a mix, every index walks
// every row, and the user is told each time something was undone.
//
// BV_KILL_ROUNDS sets the kills per operation (a few dozen by default; a long run takes 1000).
#include "WorksTestRoot.h"
#include "support/FileRows.h"
#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "workreports/WorkReportsWiring.h"

#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/WriteScope.h"
#include "works/AjustePresupuesto.h"
#include "works/CambioCodigoObra.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/TDMObraRecalculo.h"
#include "works/WorksExplorer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using workstest::TestRoot;

namespace {

const QString kObra = QStringLiteral("332/2014");

QByteArray budget(int chapters, int items)
{
    QByteArray out = "~V||FIEBDC-3/2016||ANSI|\n~C|R##||Obra|||0|\n";
    QByteArray rootList;
    for (int c = 1; c <= chapters; ++c) {
        const QByteArray cap = "C" + QByteArray::number(c);
        rootList += cap + "#\\1\\1\\";
        out += "~C|" + cap + "#||Capitulo|||0|\n~D|" + cap + "#|";
        QByteArray rows;
        for (int i = 1; i <= items; ++i) {
            const QByteArray item = cap + "P" + QByteArray::number(i);
            out += item + "\\1\\2\\";
            rows += "~C|" + item + "|m2|Partida|17||0|\n~D|" + item + "|MAT\\1\\1\\MO\\1\\1\\|\n~M|" + cap + "#\\" +
                    item + "|1\\|2|\\a\\1\\2\\\\\\\\b\\0\\\\\\\\|\n";
        }
        out += "|\n" + rows;
    }
    out += "~D|R##|" + rootList + "|\n~C|MAT|kg|Cemento|10||3|\n~C|MO|h|Peon|7||1|\n";
    return out;
}

// Every live row of a table in file order, and whether each index tag walks as many rows,
// straight from the files: a dataset's open would put a killed operation back first.
QString tableText(data::Connection &c, const QString &table)
{
    return bvtest::fileRows(c.folder(), table).join(QLatin1Char('\n'));
}

const QStringList kWorksTables{QStringLiteral("CODPRE.DBF"), QStringLiteral("DESCOMP.DBF"), QStringLiteral("MEDIC.DBF"),
                               QStringLiteral("FITPRE.DBF"), QStringLiteral("TOTALES.DBF"), QStringLiteral("CONCEPT.DBF")};
const QStringList kGeneralTables{QStringLiteral("Obras.DBF"), QStringLiteral("Partes.dbf"), QStringLiteral("Facturas.dbf")};

struct KillLoop {
    TestRoot root;
    QString base;       // the works before the operation
    QString baseGeneral;
    bool withGeneral = false;

    QString state(const QString &works, const QString &general)
    {
        QString out;
        {
            data::Connection c(works);
            for (const QString &t : kWorksTables)
                out += t + QLatin1Char('\n') + tableText(c, t) + QLatin1Char('\n');
        }
        if (withGeneral) {
            data::Connection g(general);
            for (const QString &t : kGeneralTables)
                out += t + QLatin1Char('\n') + tableText(g, t) + QLatin1Char('\n');
        }
        return out;
    }

    void copy(const QString &to, const QString &toGeneral)
    {
        QDir(to).removeRecursively();
        bvtest::copyFolder(base, to);
        if (withGeneral) {
            QDir(toGeneral).removeRecursively();
            bvtest::copyFolder(baseGeneral, toGeneral);
        }
    }

    // Runs `op` in a child process, killed `killAfter` microseconds at random (0: never)
    // after it starts; its exit status, or -1 when it was killed. `timer` starts with it.
    int child(const std::function<void(const QString &, const QString &)> &op, const QString &works,
              const QString &general, QElapsedTimer *timer, qint64 killAfter = 0)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return -2;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            try {
                (void)::write(ready[1], "x", 1);
                op(works, general);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        (void)::read(ready[0], &byte, 1);
        ::close(ready[0]);
        if (timer)
            timer->start();
        if (killAfter > 0) {
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(quint64(killAfter * 11 / 10 + 1))));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
    }

    // Runs `op` (on a works folder and a general folder) once whole, then `rounds` times
    // killed at a random moment of it, opening the folders again after each kill.
    void run(const std::function<void(const QString &, const QString &)> &op, const char *name)
    {
        const int rounds = qEnvironmentVariableIsSet("BV_KILL_ROUNDS") ? qEnvironmentVariableIntValue("BV_KILL_ROUNDS") : 24;
        const QString works = root.root() + QStringLiteral("/Obra"), general = root.root() + QStringLiteral("/Gen");
        copy(works, general);
        const QString before = state(works, general);
        // Whole in a child, as the killed ones run: the shortest of three runs there.
        qint64 span = 0;
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                copy(works, general);
            QElapsedTimer timer;
            ASSERT_EQ(child(op, works, general, &timer), 0);
            const qint64 took = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
            span = i == 0 ? took : std::min(span, took);
        }
        const QString after = state(works, general);
        ASSERT_NE(before, after) << name << " changed nothing";

        int killedMidway = 0, undone = 0, told = 0, finished = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            copy(works, general);
            const int status = child(op, works, general, nullptr, span);
            if (status >= 0) {
                EXPECT_EQ(status, 0);
                ++finished;
                continue;
            }
            const QString killed = state(works, general);
            if (killed != before && killed != after)
                ++killedMidway;

            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            QStringList ops;
            {
                data::Connection w(works);
                ops += data::recoverInterruptedWrites(w);
            }
            if (withGeneral) {
                data::Connection g(general);
                ops += data::recoverInterruptedWrites(g);
            }
            const QString reopened = state(works, general);
            EXPECT_TRUE(reopened == before || reopened == after) << name << ": half-done after the next open";
            if (killed != reopened) {
                ++undone;
                EXPECT_FALSE(ops.isEmpty()) << name << ": undone without a word";
                EXPECT_FALSE(answers.texts().isEmpty()) << name << ": undone without a word";
            }
            int operationMessages = 0;
            for (const QString &text : answers.texts())
                operationMessages += text.contains(QStringLiteral("que quedó a medias"));
            told += operationMessages;
            // One operation, one message, over however many folders it wrote (an index the kill
            // left half-written is rebuilt and told by the index layer on its own).
            EXPECT_LE(operationMessages, 1) << answers.texts().join('\n').toStdString();
            EXPECT_EQ(QDir(works).entryList({QStringLiteral("escritura-*")}).size(), 0);
        }
        std::printf("[kill] %s (%lld us whole): %d rounds, %d finished before the kill, %d killed mid-write, "
                    "%d undone at the next open, %d messages\n",
                    name, static_cast<long long>(span), rounds, finished, killedMidway, undone, told);
    }
};

// A works with an imported budget; the decomposition prices moved afterwards, so that a
// recalculation has every item to rewrite.
void makeBudget(KillLoop &k, int chapters, int items)
{
    k.base = k.root.makeWorks(QStringLiteral("Base"));
    data::Connection c(k.base);
    works::FiebdcImportTables t(c);
    t.open();
    works::FiebdcImportOptions o;
    o.version = QStringLiteral("3.1");
    works::ImportaPresupuestoFIEBDC(t, kObra, FiebdcReader::Read(budget(chapters, items), QStringLiteral("b.bc3")), o);
}

std::unique_ptr<TDMObra> module(const QString &folder)
{
    auto dm = std::make_unique<TDMObra>();
    dm->setObjectName(QStringLiteral("Obra"));
    dm->CloseTables();
    dm->Conecta(folder);
    dm->OpenTables();
    return dm;
}

} // namespace

TEST(WriteKill, BudgetAdjustment)
{
    KillLoop k;
    makeBudget(k, 4, 25);
    k.run(
        [](const QString &works, const QString &) {
            auto dm = module(works);
            works::OpcionesAjuste o;
            o.regla = works::AjusteSobreVenta;
            o.global = 10;
            works::AjustaPresupuesto(*dm, QStringLiteral("0001"), o);
        },
        "ajuste");
}

TEST(WriteKill, BudgetRecalculation)
{
    KillLoop k;
    makeBudget(k, 10, 60);
    {
        data::Connection c(k.base);
        data::RowAccess lineas(c.openStore(QStringLiteral("DESCOMP.DBF")), QStringLiteral("Descompuesto"));
        const int precio = lineas.index("PRECIO");
        for (uint32_t r = 1; r <= lineas.count(); ++r)
            if (lineas.read(r))
                lineas.write(r, {{precio, lineas.number(precio) + 1}});
    }
    k.run([](const QString &works, const QString &) {
        works::RecalculaPresupuesto(works, kObra, QStringLiteral("0001"), {});
    }, "recalculo");
}

TEST(WriteKill, WorksCodeChange)
{
    KillLoop k;
    k.withGeneral = true;
    makeBudget(k, 4, 40);
    data::Connection &gen = k.root.makeGeneral();
    k.baseGeneral = k.root.general();
    {
        data::Table obras(gen, QStringLiteral("Obras.DBF"));
        obras.open();
        workstest::addObra(obras, kObra, QStringLiteral("Obra"), true, QStringLiteral("Obra"));
        workstest::addObra(obras, QStringLiteral("002/2026"), QStringLiteral("Otra"), true, QStringLiteral("Otra"));
        data::Table partes(gen, QStringLiteral("Partes.dbf"));
        partes.open();
        for (int i = 0; i < 60; ++i) {
            partes.append();
            partes.fieldByName(QStringLiteral("NOBRA")).setAsString(i % 3 ? kObra : QStringLiteral("002/2026"));
            partes.post();
        }
    }
    k.run(
        [](const QString &works, const QString &general) {
            data::Connection g(general);
            works::CambiaCodigoObra(g, works, nullptr, kObra, QStringLiteral("007/2026"));
        },
        "cambio de codigo");
}

// The real path: opening the works (AbreModuloObra) puts back an adjustment killed half-way
// before any window reads the budget, and tells the user which operation it undid.
TEST(WriteKill, OpeningTheWorksPutsBackAKilledOperation)
{
    KillLoop k;
    makeBudget(k, 2, 10);
    const QString works = k.root.root() + QStringLiteral("/Obra");
    k.copy(works, {});
    const QString before = k.state(works, {});
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int writes = 0;
        data::WriteScope::setWriteProbe([&](const QString &, bool) {
            if (++writes == 7)
                ::raise(SIGKILL);
        });
        auto dm = module(works);
        works::OpcionesAjuste o;
        o.regla = works::AjusteSobreVenta;
        o.global = 10;
        works::AjustaPresupuesto(*dm, QStringLiteral("0001"), o);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(k.state(works, {}), before);

    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    works::OpenWorksContext ctx;
    ctx.carpetaObras = k.root.root();
    QObject owner;
    QString carpetaObra = QStringLiteral("Obra"), codigoObra;
    ASSERT_TRUE(works::AbreModuloObra(ctx, QStringLiteral("Obra"), &owner, carpetaObra, codigoObra));
    EXPECT_EQ(answers.texts().size(), 1) << answers.texts().join('\n').toStdString();
    EXPECT_TRUE(answers.texts().value(0).contains(
        QStringLiteral("se ha deshecho la operación «Ajuste del presupuesto», que quedó a medias")))
        << answers.texts().join('\n').toStdString();
    EXPECT_EQ(k.state(works, {}), before);
}

// The works explorer's delete and restore of a works killed at a random moment: after the next
// start (the general folder, then each works folder as it is next opened) the folder's name, the
// register row, the works' reports and, for a deleted works, their archive are all as before or
// all as after.
namespace {

struct ExplorerKill {
    TestRoot root;
    QString copia;

    ExplorerKill()
    {
        data::Connection &gen = root.makeGeneral();
        root.makeWorks(QStringLiteral("ALFA"));
        data::Table obras(gen, QStringLiteral("Obras.DBF"));
        obras.open();
        workstest::addObra(obras, kObra, QStringLiteral("ALFA"), true, QStringLiteral("Alfa"));
        workstest::addObra(obras, QStringLiteral("002/2026"), QStringLiteral("BETA"), true, QStringLiteral("Beta"));
        data::Table partes(gen, QStringLiteral("Partes.dbf")), personal(gen, QStringLiteral("PartePersonal.dbf"));
        partes.open();
        personal.open();
        for (int n = 1; n <= 30; ++n) {
            partes.append();
            partes.fieldByName(QStringLiteral("NOBRA")).setAsString(n % 5 ? kObra : QStringLiteral("002/2026"));
            partes.fieldByName(QStringLiteral("NUMPART")).setAsInteger(n);
            partes.fieldByName(QStringLiteral("DATA")).setValue(QDate(2026, 1, 1).addDays(n));
            partes.post();
            for (int l = 0; l < 3; ++l) { // three labour lines each
                personal.append();
                personal.fieldByName(QStringLiteral("NOBRA")).setAsString(n % 5 ? kObra : QStringLiteral("002/2026"));
                personal.fieldByName(QStringLiteral("NUMPART")).setAsInteger(n);
                personal.post();
            }
        }
        copia = root.root() + QStringLiteral("_copia");
    }

    void copy()
    {
        QDir(copia).removeRecursively();
        bvtest::copyFolder(root.root(), copia);
        for (const QString &f : QDir(root.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            bvtest::copyFolder(root.root() + QLatin1Char('/') + f, copia + QLatin1Char('/') + f);
    }

    // As the program runs it: the general module with the work-report rules, which move the
    // works' reports.
    static void op(const QString &raiz, bool recuperar)
    {
        core::DbFileIni ini = core::DbFileIni::defaults(raiz);
        ini.path = raiz + QStringLiteral("/General_Fox");
        ini.usr = QStringLiteral("0");
        ini.write(raiz);
        TDMGeneral dm(raiz, workreports::WireGeneral);
        const works::ExploradorObras e{dm.CarpetaObras, dm.Obras, dm.BravonettaGeneral.get()};
        if (recuperar)
            works::RecuperaObra(e, QStringLiteral("~ALFA"));
        else
            works::EliminaObra(e, QStringLiteral("ALFA"));
    }

    QString state()
    {
        const QStringList folders = works::ListaCarpetasObras(copia, true);
        QString out = folders.join(QLatin1Char(' ')) + QLatin1Char('\n');
        {
            data::Connection g(copia + QStringLiteral("/General_Fox"));
            for (const char *t : {"Obras.DBF", "Partes.dbf", "PartePersonal.dbf"})
                out += QLatin1String(t) + QLatin1Char('\n') + tableText(g, QLatin1String(t)) + QLatin1Char('\n');
        }
        // A deleted works' archive is what brings its reports back; an active works' folder
        // may keep one, unread, which the next delete makes again.
        for (const QString &f : folders) {
            if (!f.startsWith(QLatin1Char('~')))
                continue;
            data::Connection w(copia + QLatin1Char('/') + f);
            for (const char *t : {"Partes.dbf", "PartePersonal.dbf"}) {
                // A kill while the archive table was being made leaves it unreadable until
                // the next start renames the folder back.
                QString text;
                try {
                    text = tableText(w, QLatin1String(t));
                } catch (const std::exception &e) {
                    text = QStringLiteral("[%1]").arg(QString::fromUtf8(e.what()));
                }
                out += f + QLatin1Char('/') + QLatin1String(t) + QLatin1Char('\n') + text + QLatin1Char('\n');
            }
        }
        return out;
    }

    void run(bool recuperar, const char *name)
    {
        KillLoop k;
        const int rounds = qEnvironmentVariableIsSet("BV_KILL_ROUNDS") ? qEnvironmentVariableIntValue("BV_KILL_ROUNDS") : 24;
        const auto whole = [recuperar](const QString &raiz, const QString &) { op(raiz, recuperar); };
        copy();
        const QString before = state();
        qint64 span = 0;
        for (int i = 0; i < 3; ++i) {
            copy();
            QElapsedTimer timer;
            ASSERT_EQ(k.child(whole, copia, {}, &timer), 0);
            const qint64 took = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
            span = i == 0 ? took : std::min(span, took);
        }
        const QString after = state();
        ASSERT_NE(before, after);

        int killedMidway = 0, undone = 0, finished = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            copy();
            const int status = k.child(whole, copia, {}, nullptr, span);
            if (status >= 0) {
                EXPECT_EQ(status, 0);
                ++finished;
                continue;
            }
            const QString killed = state();
            if (killed != before && killed != after)
                ++killedMidway;
            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            QStringList ops;
            {
                data::Connection g(copia + QStringLiteral("/General_Fox"));
                ops += data::recoverInterruptedWrites(g);
            }
            for (const QString &f : works::ListaCarpetasObras(copia, true)) {
                data::Connection w(copia + QLatin1Char('/') + f);
                ops += data::recoverInterruptedWrites(w);
            }
            const QString reopened = state();
            EXPECT_TRUE(reopened == before || reopened == after) << name << ": half-done after the next open\n"
                                                                 << reopened.toStdString();
            if (killed != reopened) {
                ++undone;
                EXPECT_FALSE(answers.texts().isEmpty()) << name << ": undone without a word";
            }
            QDirIterator it(copia, {QStringLiteral("escritura-*")}, QDir::Files, QDirIterator::Subdirectories);
            EXPECT_FALSE(it.hasNext()) << name << ": a journal left behind";
        }
        std::printf("[kill] %s (%lld us whole): %d rounds, %d finished before the kill, %d killed mid-write, "
                    "%d undone at the next open\n",
                    name, static_cast<long long>(span), rounds, finished, killedMidway, undone);
        QDir(copia).removeRecursively();
    }
};

} // namespace

TEST(WriteKill, DeletingAWorksInTheExplorer)
{
    ExplorerKill x;
    x.run(false, "eliminar la obra");
}

TEST(WriteKill, BringingBackAWorksInTheExplorer)
{
    ExplorerKill x;
    // The base holds the works deleted, its reports archived in its folder.
    ExplorerKill::op(x.root.root(), false);
    x.run(true, "recuperar la obra");
}
