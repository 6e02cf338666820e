// Two workstations over the same rows: one killed in the middle of an operation, the other
// writing afterwards. Nobody writes over the half-done state (the writer puts the dead
// operation back first), and putting an operation back never overwrites a row written since.
//
// BV_KILL_ROUNDS sets the kills (a few dozen by default).
#include "data/Connection.h"
#include "data/ConnectionBackend.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/RowLock.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "support/KillWarehouse.h"
#include "support/Processes.h"

#include "xbase/Table.h"
#include "xbase/Value.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A warehouse in small: the movements of a material and its stock, a client's receipts and
// balance. The stock and the balance are kept row by row, as the program keeps them.
struct Warehouse {
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }

    Warehouse()
    {
        data::Connection c(folder());
        bvtest::createKillWarehouse(c);
        // An exit document of 30 lines and its receipts, entered the program's way.
        for (int i = 1; i <= 30; ++i)
            enter(c, 1, -double(i), double(i) * 2);
    }

    static void enter(data::Connection &c, int doc, double ud, double importe)
    {
        bvtest::enterWarehouseLine(c, doc, ud, importe);
    }

    // Deletes document `doc` (the first `lines` of its lines); `beforeCommit` runs last.
    static void deleteDocument(const QString &folder, int doc, int ready = -1, int go = -1, int lines = 1 << 30,
                               const std::function<void(data::Connection &)> &beforeCommit = {})
    {
        bvtest::deleteWarehouseDocument(folder, doc, ready, go, lines, beforeCommit);
    }

    // What the stored stock and balance say against what the movements and receipts add up to,
    // read straight from the files: a dataset's open would put a killed operation back first.
    struct Count {
        double stock = 0, movements = 0, balance = 0, receipts = 0;
        int lines = 0;
    };
    Count count() const
    {
        Count out;
        const auto each = [&](const char *table, const std::function<void(xbase::Table &, uint32_t)> &row) {
            auto t = xbase::Table::open(QDir(folder()).filePath(QString::fromLatin1(table)).toStdString());
            for (uint32_t r = 1; r <= t->recordCount(); ++r)
                if (!t->isDeleted(r))
                    row(*t, r);
        };
        each("Movs.dbf", [&](xbase::Table &t, uint32_t r) {
            out.movements += t.value(r, "UD").toDouble();
            ++out.lines;
        });
        each("Recibos.dbf", [&](xbase::Table &t, uint32_t r) { out.receipts += t.value(r, "IMPORTE").toDouble(); });
        each("Stock.dbf", [&](xbase::Table &t, uint32_t r) { out.stock = t.value(r, "STOCK").toDouble(); });
        each("Clientes.dbf", [&](xbase::Table &t, uint32_t r) { out.balance = t.value(r, "SALDO").toDouble(); });
        return out;
    }

    // Journals of operations that wrote (a ".new" one, its maker killed before naming it,
    // protects nothing).
    QStringList journals(const QString &pattern = QStringLiteral("escritura-*.pending")) const
    {
        return QDir(folder()).entryList({pattern}, QDir::Files);
    }
};

using bvtest::spawn;
using bvtest::waitFor;

// Workstation A's operation in a kill round: the deletion of document 1.
bvtest::KillableOperation deletion(const Warehouse &w)
{
    return [folder = w.folder()](int ready, int go) { Warehouse::deleteDocument(folder, 1, ready, go); };
}

// How long the deletion takes whole, in a child as the killed ones run (the least of
// `tries`), each run checked to leave the document gone with what it moved.
qint64 deletionSpan(int tries)
{
    qint64 span = 0;
    for (int i = 0; i < tries; ++i) {
        Warehouse w;
        const qint64 took = bvtest::timeWhole(deletion(w));
        EXPECT_GT(took, 0);
        span = i == 0 ? took : std::min(span, took);
        const Warehouse::Count c = w.count();
        EXPECT_EQ(c.lines, 0);
        EXPECT_EQ(c.stock, 0);
        EXPECT_EQ(c.balance, 0);
    }
    return std::max<qint64>(span, 1000);
}

// Workstation B of a kill round: its tables open before A starts; told to go, it enters 100
// units and a receipt of 100 (in an operation of its own when `scoped`, with a lock wait of
// `waitMs` when given), and says what the program told it: its repairs, and the lock message
// when it was refused.
int entryOf100(bvtest::Workstation &self, const QString &folder, bool scoped, int waitMs = 0)
{
    if (waitMs > 0)
        data::setRowLockWait(waitMs);
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    data::Connection c(folder);
    data::Table stock(c, "Stock.dbf");
    stock.open();
    stock.first();
    (void)stock.fieldByName("STOCK").asFloat();
    if (!self.waitForGo())
        return 4;
    QString refused;
    try {
        std::optional<data::WriteScope> scope;
        if (scoped)
            scope.emplace(QStringLiteral("Entrada de almacén"));
        Warehouse::enter(c, 2, 100, 100);
        if (scope)
            scope->commit();
    } catch (const data::DataError &e) {
        if (!scoped || !e.message().contains(QStringLiteral("Error 5035 - Registro bloqueado por otro usuario")))
            throw;
        refused = e.message() + QLatin1Char('\n');
    }
    self.say((refused + answers.texts().join(QLatin1Char('\n'))).toUtf8());
    return 0;
}

// A table Filas of `rows` rows, NUM 0 in each, in `folder`.
void makeFilas(const QString &folder, uint32_t rows)
{
    data::Connection c(folder);
    c.createTable("Filas.dbf", "NUM,NUMERIC,8,0;", 0);
    data::Table t(c, "Filas.dbf");
    t.open();
    for (uint32_t r = 1; r <= rows; ++r) {
        t.append();
        t.fieldByName("NUM").setAsInteger(0);
        t.post();
    }
}

} // namespace

// Workstation A deletes an exit document and is killed at a random moment; workstation B, open
// all along, then enters 100 units of the same material and a receipt of the same client.
// B's write puts A's deletion back first (and says so), so B's work is written on the whole
// state; the stock and the balance always add up to the movements and receipts.
TEST(WriteScopeKill, TwoWorkstationsKeepTheStockAndTheBalance)
{
    const int rounds = bvtest::killRounds(24);
    Warehouse base;
    {
        const Warehouse::Count c = base.count();
        ASSERT_EQ(c.stock, c.movements);
        ASSERT_EQ(c.lines, 30);
    }
    const qint64 span = deletionSpan(3);
    ASSERT_FALSE(testing::Test::HasFailure());

    int killed = 0, putBackByTheWriter = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        Warehouse w;
        // B has the program open before A starts: its tables read, the stock row cached.
        bvtest::Workstation b([&](bvtest::Workstation &self) { return entryOf100(self, w.folder(), false); });
        bvtest::KilledRun a(deletion(w));
        const bool wasKilled = a.killWithin(span);
        killed += wasKilled;
        // Half-done: some lines gone, or the stock or the balance moved without them (a
        // journal with nothing written under it goes without a word).
        const Warehouse::Count killedAt = w.count();
        const bool halfDone = (killedAt.lines != 30 && killedAt.lines != 0) || killedAt.stock != killedAt.movements
                              || killedAt.balance != killedAt.receipts;
        ASSERT_TRUE(!halfDone || !w.journals().isEmpty());
        b.go();
        const QString bTold = QString::fromUtf8(b.heard());
        ASSERT_EQ(b.wait(), 0);
        if (halfDone) {
            ++putBackByTheWriter;
            EXPECT_TRUE(bTold.contains(QStringLiteral("se ha deshecho la operación «Eliminar el documento de almacén», "
                                                      "que quedó a medias")))
                << bTold.toStdString();
            EXPECT_FALSE(bTold.contains(QStringLiteral("Otro puesto escribió"))) << bTold.toStdString();
        }
        EXPECT_TRUE(w.journals().isEmpty()) << w.journals().join(' ').toStdString();

        // The next open has nothing left to do; the counts add up.
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        {
            data::Connection c(w.folder());
            EXPECT_TRUE(data::recoverInterruptedWrites(c).isEmpty());
        }
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
        EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
        const Warehouse::Count c = w.count();
        EXPECT_EQ(c.stock, c.movements);
        EXPECT_EQ(c.balance, c.receipts);
        EXPECT_TRUE(c.lines == 31 || c.lines == 1) << c.lines; // the document whole or gone, and B's line
    }
    std::printf("[kill] dos puestos (%lld us whole): %d rounds, %d killed, %d put back by the other workstation's write\n",
                static_cast<long long>(span), rounds, killed, putBackByTheWriter);
}

// Another xBase program (which knows nothing of journals) writes the stock row after the kill.
// The next open puts the rest of the operation back, but keeps that row as the other program
// left it and names it to the user.
TEST(WriteScopeKill, ARowWrittenSinceTheKillIsNamedNotOverwritten)
{
    Warehouse w;
    std::fflush(nullptr);
    const pid_t a = ::fork();
    ASSERT_GE(a, 0);
    if (a == 0) {
        int writes = 0;
        data::WriteScope::setWriteProbe([&](const QString &, bool) {
            if (++writes == 20)
                ::raise(SIGKILL);
        });
        Warehouse::deleteDocument(w.folder(), 1);
        ::_exit(0);
    }
    ASSERT_LT(waitFor(a), 0);
    ASSERT_EQ(w.journals().size(), 1);
    {
        auto other = xbase::Table::open(QDir(w.folder()).filePath("Stock.dbf").toStdString());
        std::vector<uint8_t> row(other->header().recordLength);
        other->readRecord(1, row.data());
        other->setValue(row.data(), 1, xbase::Value::fromDouble(777));
        other->update(1, row.data());
    }
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    {
        data::Connection c(w.folder());
        EXPECT_EQ(data::recoverInterruptedWrites(c), QStringList{QStringLiteral("Eliminar el documento de almacén")});
    }
    ASSERT_EQ(answers.texts().size(), 1);
    const QString text = answers.texts().value(0);
    EXPECT_TRUE(text.contains(QStringLiteral("se ha deshecho la operación «Eliminar el documento de almacén», que quedó a medias")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Otro puesto escribió después en Stock.dbf fila 1, que queda como él la dejó")))
        << text.toStdString();
    const Warehouse::Count c = w.count();
    EXPECT_EQ(c.stock, 777);
    EXPECT_EQ(c.lines, 30);
    EXPECT_EQ(c.balance, c.receipts); // the balance nobody else wrote went back
    EXPECT_TRUE(w.journals().isEmpty());
}

// A row an operation has written stays locked until it ends: another workstation's operation
// that writes the same stock row waits (it never reads the half-done value), and gets through
// on what the first one leaves, whether it commits or is put back. Past the wait it is
// refused with the lock message, and its own operation goes back whole. (So a scope put back
// in its own program never meets a row another workstation wrote in between.)
TEST(WriteScopeKill, AWorkstationWaitsForTheRowsOfARunningOperation)
{
    struct Case {
        const char *name;
        bool commit;
        int waitMs; // B's lock wait (0: the usual one)
    };
    for (const Case &k : {Case{"commit", true, 0}, Case{"rollback", false, 0}, Case{"refused", true, 150}}) {
        SCOPED_TRACE(k.name);
        Warehouse w;
        const Warehouse::Count before = w.count();
        // B has its tables open before A starts, and enters 100 units when told.
        bvtest::Workstation b([&](bvtest::Workstation &self) {
            if (k.waitMs > 0)
                data::setRowLockWait(k.waitMs);
            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            data::Connection c(w.folder());
            data::Table stock(c, "Stock.dbf");
            stock.open();
            if (!self.waitForGo())
                return 4;
            QString told;
            try {
                data::WriteScope scope(QStringLiteral("Entrada de almacén"));
                Warehouse::enter(c, 2, 100, 100);
                scope.commit();
            } catch (const data::DataError &e) {
                told = e.message();
            }
            told += answers.texts().join(QLatin1Char('\n'));
            self.say(told.toUtf8());
            return 0;
        });
        b.ready();
        data::Connection c(w.folder());
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        {
            data::WriteScope scope(QStringLiteral("Entrada de prueba"));
            Warehouse::enter(c, 3, 5, 5);
            b.go();
            // B is still waiting (or, with its short wait, was refused) while A runs.
            ::usleep(400000);
            if (k.waitMs == 0) {
                EXPECT_FALSE(b.saidOrEnded(0)) << "B wrote the stock row of a running operation";
            }
            if (k.commit)
                scope.commit();
            else
                EXPECT_TRUE(scope.rollback());
        }
        const QString bTold = QString::fromUtf8(b.heard());
        ASSERT_EQ(b.wait(), 0);
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
        const Warehouse::Count n = w.count();
        EXPECT_EQ(n.stock, n.movements);
        EXPECT_EQ(n.balance, n.receipts);
        if (k.waitMs == 0) {
            EXPECT_TRUE(bTold.isEmpty()) << bTold.toStdString();
            EXPECT_EQ(n.lines, before.lines + (k.commit ? 2 : 1));
            EXPECT_EQ(n.stock, before.stock + 100 + (k.commit ? 5 : 0));
        } else {
            EXPECT_TRUE(bTold.contains(QStringLiteral("Error 5035 - Registro bloqueado por otro usuario"))) << bTold.toStdString();
            EXPECT_EQ(n.lines, before.lines + 1); // A's line; B's went back with its operation
            EXPECT_EQ(n.stock, before.stock + 5);
        }
        EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
    }
}

// Workstation A deletes the first 15 lines of the exit document and is left at the moment of
// its death when its tables' locks went before its journal's: the stock and client rows are
// free while its journal, still held, names them. Workstation B, whose lock wait is short,
// enters 100 units of the same material. However long B has waited by then, it never writes
// on A's half state: A dies after B's wait is spent and B puts A back first, then writes; A
// never lets go and B is refused with the lock message, its own operation put back.
TEST(WriteScopeKill, ARowWhoseWriterDiesAfterTheWaitIsWrittenOnTheWholeStateOrRefused)
{
    constexpr int kWaitMs = 300;
    struct Case {
        const char *name;
        int killAfterMs; // after B starts; -1: only once B has ended
    };
    for (const Case &k : {Case{"A muere pasada la espera de B", kWaitMs + 150}, Case{"A no termina de morir", -1}}) {
        SCOPED_TRACE(k.name);
        Warehouse w;
        const Warehouse::Count before = w.count();
        bvtest::Workstation b([&](bvtest::Workstation &self) {
            data::setRowLockWait(kWaitMs);
            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            data::Connection c(w.folder());
            data::Table stock(c, "Stock.dbf");
            stock.open();
            if (!self.waitForGo())
                return 4;
            QString told;
            try {
                data::WriteScope scope(QStringLiteral("Entrada de almacén"));
                Warehouse::enter(c, 2, 100, 100);
                scope.commit();
            } catch (const data::DataError &e) {
                told = e.message() + QLatin1Char('\n');
            }
            told += answers.texts().join(QLatin1Char('\n'));
            self.say(told.toUtf8());
            return 0;
        });
        b.ready();
        bvtest::KilledRun a([folder = w.folder()](int ready, int go) {
            Warehouse::deleteDocument(folder, 1, -1, -1, 15, [&](data::Connection &c) {
                data::releaseKeptLock(*c.openStore("Stock.dbf"), 1);
                data::releaseKeptLock(*c.openStore("Clientes.dbf"), 1);
                char byte = 1;
                if (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1)
                    throw std::runtime_error("pipe");
                for (;;)
                    ::pause();
            });
        });
        ASSERT_EQ(w.count().lines, 15);
        QElapsedTimer timer;
        timer.start();
        b.go();
        if (k.killAfterMs >= 0) {
            ASSERT_TRUE(a.killIn(qint64(k.killAfterMs) * 1000));
        }
        const QString bTold = QString::fromUtf8(b.heard());
        ASSERT_EQ(b.wait(), 0);
        const qint64 bTook = timer.elapsed();
        if (k.killAfterMs < 0) {
            ASSERT_TRUE(a.killIn(0));
        }
        EXPECT_GE(bTook, kWaitMs);
        EXPECT_FALSE(bTold.contains(QStringLiteral("Otro puesto escribió"))) << bTold.toStdString();
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        QStringList undoneAfter;
        {
            data::Connection c(w.folder());
            undoneAfter = data::recoverInterruptedWrites(c);
        }
        EXPECT_FALSE(answers.texts().join('\n').contains(QStringLiteral("Otro puesto escribió")))
            << answers.texts().join('\n').toStdString();
        const Warehouse::Count n = w.count();
        EXPECT_EQ(n.stock, n.movements);
        EXPECT_EQ(n.balance, n.receipts);
        if (k.killAfterMs >= 0) {
            EXPECT_TRUE(bTold.contains(QStringLiteral("se ha deshecho la operación «Eliminar el documento de almacén», "
                                                      "que quedó a medias")))
                << bTold.toStdString();
            EXPECT_TRUE(undoneAfter.isEmpty());
            EXPECT_EQ(n.lines, before.lines + 1);
            EXPECT_EQ(n.stock, before.stock + 100);
        } else {
            EXPECT_TRUE(bTold.contains(QStringLiteral("Error 5035 - Registro bloqueado por otro usuario"))) << bTold.toStdString();
            EXPECT_EQ(undoneAfter, QStringList{QStringLiteral("Eliminar el documento de almacén")});
            EXPECT_EQ(n.lines, before.lines);
            EXPECT_EQ(n.stock, before.stock);
        }
        EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
    }
}

// A workstation that only reads never shows a killed operation's half state: opening a table,
// or refreshing one open all along, puts the operation back first and says so.
TEST(WriteScopeKill, AWorkstationThatOnlyReadsPutsAKilledOperationBackFirst)
{
    for (const bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "al refrescar" : "al abrir");
        Warehouse w;
        const Warehouse::Count before = w.count();
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        data::Connection c(w.folder());
        data::Table stock(c, "Stock.dbf");
        stock.open();
        ASSERT_EQ(stock.fieldByName("STOCK").asFloat(), before.stock);
        const pid_t a = spawn([&] {
            Warehouse::deleteDocument(w.folder(), 1, -1, -1, 15, [](data::Connection &) { ::raise(SIGKILL); });
            return 0;
        });
        ASSERT_LT(waitFor(a), 0);
        ASSERT_NE(w.count().stock, before.stock);
        ASSERT_EQ(w.journals().size(), 1);
        if (refresh) {
            stock.refresh();
            EXPECT_EQ(stock.fieldByName("STOCK").asFloat(), before.stock);
        } else {
            data::Table movs(c, "Movs.dbf");
            movs.open();
            int lines = 0;
            for (movs.first(); !movs.eof(); movs.next())
                ++lines;
            EXPECT_EQ(lines, before.lines);
        }
        EXPECT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts().join('\n').contains(
            QStringLiteral("se ha deshecho la operación «Eliminar el documento de almacén», que quedó a medias")))
            << answers.texts().join('\n').toStdString();
        EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
        const Warehouse::Count n = w.count();
        EXPECT_EQ(n.stock, before.stock);
        EXPECT_EQ(n.lines, before.lines);
    }
}

// Two operations that each wait for a row the other wrote: the lock wait ends it with the
// lock message (neither hangs), the one refused goes back whole, and the stock and the
// balance still add up.
TEST(WriteScopeKill, TwoOperationsWaitingForEachOtherEndWithTheLockMessage)
{
    Warehouse w;
    const Warehouse::Count before = w.count();
    // Each writes its first row, says so, waits for the other's word, then writes its second.
    int aWrote[2], bWrote[2], aDone[2], bDone[2];
    for (int *p : {aWrote, bWrote, aDone, bDone})
        ASSERT_EQ(::pipe(p), 0);
    const auto operation = [&](bool stockFirst, int wrote, int other, int done) {
        return spawn([=, &w] {
            data::setRowLockWait(500);
            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            data::Connection c(w.folder());
            data::Table stock(c, "Stock.dbf"), clientes(c, "Clientes.dbf");
            stock.open();
            clientes.open();
            const auto add = [](data::Table &t, const char *field, double amount) {
                t.first();
                t.edit();
                t.fieldByName(field).setAsFloat(t.fieldByName(field).asFloat() + amount);
                t.post();
            };
            QString told;
            try {
                data::WriteScope scope(QStringLiteral("Traspaso"));
                if (stockFirst)
                    add(stock, "STOCK", 1);
                else
                    add(clientes, "SALDO", 1);
                char byte = 1;
                if (::write(wrote, &byte, 1) != 1 || ::read(other, &byte, 1) != 1)
                    return 4;
                if (stockFirst)
                    add(clientes, "SALDO", 1);
                else
                    add(stock, "STOCK", 1);
                scope.commit();
            } catch (const data::DataError &e) {
                told = e.message();
            }
            const QByteArray bytes = told.toUtf8();
            return ::write(done, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 5;
        });
    };
    QElapsedTimer timer;
    timer.start();
    const pid_t a = operation(true, aWrote[1], bWrote[0], aDone[1]);
    const pid_t b = operation(false, bWrote[1], aWrote[0], bDone[1]);
    for (int fd : {aWrote[0], aWrote[1], bWrote[0], bWrote[1], aDone[1], bDone[1]})
        ::close(fd);
    ASSERT_EQ(waitFor(a), 0);
    ASSERT_EQ(waitFor(b), 0);
    EXPECT_LT(timer.elapsed(), 20000);
    int refused = 0;
    for (int fd : {aDone[0], bDone[0]}) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        const QString told = QString::fromUtf8(buffer, n > 0 ? qsizetype(n) : 0);
        if (!told.isEmpty()) {
            ++refused;
            EXPECT_TRUE(told.contains(QStringLiteral("Error 5035 - Registro bloqueado por otro usuario"))) << told.toStdString();
        }
    }
    EXPECT_GE(refused, 1);
    const Warehouse::Count n = w.count();
    // Each operation moved both rows by one, or nothing.
    EXPECT_EQ(n.stock - before.stock, n.balance - before.balance);
    EXPECT_EQ(n.stock - before.stock, 2 - refused);
    EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
}

// One operation writing the same row through two opens of its table (two connections to the
// folder in one program): the rows it keeps locked do not stop it, and it goes back or stays
// whole.
TEST(WriteScopeKill, OneOperationWritesARowThroughTwoOpensOfItsTable)
{
    Warehouse w;
    const double stockBefore = w.count().stock;
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        data::Connection one(w.folder()), two(w.folder());
        data::Table first(one, "Stock.dbf"), second(two, "Stock.dbf");
        first.open();
        second.open();
        const auto add = [](data::Table &t, double units) {
            t.first();
            t.edit();
            t.fieldByName("STOCK").setAsFloat(t.fieldByName("STOCK").asFloat() + units);
            t.post();
        };
        data::WriteScope scope(QStringLiteral("Ajuste de existencias"));
        add(first, 1);
        add(second, 10);
        add(first, 100);
        if (commit)
            scope.commit();
        else
            EXPECT_TRUE(scope.rollback());
    }
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(w.count().stock, stockBefore + 111);
    EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
}

// An operation keeps the rows it writes locked one by one; past a thousand rows of one table
// it holds the whole table instead (a recalculation of thousands of rows keeps one lock, not
// thousands): another workstation writes a row the operation has not touched while it is
// short, not once it is long, and again once it ends.
TEST(WriteScopeKill, ALongOperationHoldsTheWholeTable)
{
    QTemporaryDir dir;
    const uint32_t rows = 1200;
    makeFilas(dir.path(), rows);
    int go[2], said[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(said), 0);
    // The other workstation adds one to the last row each time it is told, and says whether
    // it could.
    const pid_t other = spawn([&] {
        ::close(go[1]);
        ::close(said[0]);
        data::setRowLockWait(100);
        data::Connection c(dir.path());
        data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
        const int num = filas.index("NUM");
        for (char byte = 0; ::read(go[0], &byte, 1) == 1;) {
            char answer = 'y';
            try {
                filas.read(rows);
                filas.write(rows, {{num, filas.number(num) + 1}});
            } catch (const data::LockConflictError &) {
                answer = 'n';
            }
            if (::write(said[1], &answer, 1) != 1)
                return 5;
        }
        return 0;
    });
    ::close(go[0]);
    ::close(said[1]);
    const auto otherWrites = [&] {
        char answer = 0;
        if (::write(go[1], "x", 1) != 1 || ::read(said[0], &answer, 1) != 1)
            ADD_FAILURE() << "the other workstation did not answer";
        return answer == 'y';
    };
    {
        data::Connection c(dir.path());
        data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
        const int num = filas.index("NUM");
        data::WriteScope scope(QStringLiteral("Recálculo"));
        uint32_t r = 1;
        for (; r <= 10; ++r)
            filas.write(r, {{num, 7}});
        EXPECT_TRUE(otherWrites());
        for (; r <= 1100; ++r)
            filas.write(r, {{num, 7}});
        EXPECT_FALSE(otherWrites());
        scope.commit();
    }
    EXPECT_TRUE(otherWrites());
    ::close(go[1]);
    ASSERT_EQ(waitFor(other), 0);
    ::close(said[0]);
    data::Connection c(dir.path());
    data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
    const int num = filas.index("NUM");
    double written = 0;
    for (uint32_t r = 1; r <= 1100; ++r) {
        filas.read(r);
        written += filas.number(num);
    }
    EXPECT_EQ(written, 7 * 1100);
    filas.read(rows);
    EXPECT_EQ(filas.number(num), 2);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("escritura-*")}, QDir::Files).isEmpty());
}

// An operation that says it writes most of a table (a recalculation) holds it whole from the
// start: no other workstation writes any of its rows until the operation ends, and what it
// wrote is there after the commit, gone after a rollback. A row whose values stay as they were
// is not written. When another workstation holds a row just then, the operation goes on row
// by row and holds only the rows it writes.
TEST(WriteScopeKill, AnOperationThatAsksHoldsTheWholeTableFromTheStart)
{
    struct Case {
        const char *name;
        bool otherHoldsARow;
        bool commit;
    };
    for (const Case &k : {Case{"held, committed", false, true}, Case{"held, put back", false, false},
                          Case{"another holds a row", true, true}}) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const uint32_t rows = 50, unchanged = 20;
        makeFilas(dir.path(), rows);
        int go[2], said[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(said), 0);
        // The other workstation, told: 'e' edits the last row (holding it) and 'c' cancels that
        // edit; 'l' adds one to the last row and 'u' to the row left unchanged. It says whether
        // it could.
        const pid_t other = spawn([&] {
            ::close(go[1]);
            ::close(said[0]);
            data::setRowLockWait(100);
            data::Connection c(dir.path());
            data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
            data::Table editing(c, "Filas.dbf");
            editing.open();
            const int num = filas.index("NUM");
            for (char byte = 0; ::read(go[0], &byte, 1) == 1;) {
                char answer = 'y';
                try {
                    if (byte == 'e') {
                        editing.last();
                        editing.edit();
                    } else if (byte == 'c') {
                        editing.cancel();
                    } else {
                        const uint32_t r = byte == 'l' ? rows : unchanged;
                        filas.read(r);
                        filas.write(r, {{num, filas.number(num) + 1}});
                    }
                } catch (const data::LockConflictError &) {
                    answer = 'n';
                }
                if (::write(said[1], &answer, 1) != 1)
                    return 5;
            }
            return 0;
        });
        ::close(go[0]);
        ::close(said[1]);
        const auto otherDoes = [&](char what) {
            char answer = 0;
            if (::write(go[1], &what, 1) != 1 || ::read(said[0], &answer, 1) != 1)
                ADD_FAILURE() << "the other workstation did not answer";
            return answer == 'y';
        };
        int lastRow = 0, unchangedRow = 0;
        {
            data::Connection c(dir.path());
            data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
            const int num = filas.index("NUM");
            if (k.otherHoldsARow)
                ASSERT_TRUE(otherDoes('e'));
            data::WriteScope scope(QStringLiteral("Recálculo"));
            EXPECT_EQ(filas.holdTable(), !k.otherHoldsARow);
            if (k.otherHoldsARow)
                ASSERT_TRUE(otherDoes('c'));
            for (uint32_t r = 1; r <= 10; ++r)
                filas.write(r, {{num, 7}});
            filas.write(unchanged, {{num, 0}});
            // Held whole, neither row can be written; row by row, neither was written here.
            const bool free = k.otherHoldsARow;
            EXPECT_EQ(otherDoes('l'), free);
            EXPECT_EQ(otherDoes('u'), free);
            lastRow = unchangedRow = free ? 1 : 0;
            if (k.commit)
                scope.commit();
            else
                EXPECT_TRUE(scope.rollback());
        }
        EXPECT_TRUE(otherDoes('l'));
        ++lastRow;
        ::close(go[1]);
        ASSERT_EQ(waitFor(other), 0);
        ::close(said[0]);
        data::Connection c(dir.path());
        data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
        const int num = filas.index("NUM");
        for (uint32_t r = 1; r <= 10; ++r) {
            filas.read(r);
            EXPECT_EQ(filas.number(num), k.commit ? 7 : 0) << "row " << r;
        }
        filas.read(unchanged);
        EXPECT_EQ(filas.number(num), unchangedRow);
        filas.read(rows);
        EXPECT_EQ(filas.number(num), lastRow);
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("escritura-*")}, QDir::Files).isEmpty());
    }
}

// Workstation A deletes the exit document and is killed at a random moment; workstation B
// enters 100 units of the same material WHILE A runs, in an operation of its own. B waits
// for the stock row A holds, and once A is gone puts A's deletion back and writes on the
// whole state: the stock always adds up to the movements, B's units are never lost, and
// nothing is left to name as written by another workstation. An index A left half-written
// is rebuilt where B meets it, and told; B's write goes on.
//
// Then the same at the end of B's lock wait: A's deletion is a long operation (it holds the
// stock row a while before it commits) and is killed within the last 50 ms of B's wait (or
// just past it). B
// either takes the row as A dies and puts A back first, or is refused with the lock message
// and its own operation goes back; never a write on A's half state.
TEST(WriteScopeKill, AWorkstationWritingWhileAnotherIsKilledNeverLosesTheStock)
{
    const int rounds = bvtest::killRounds(24);
    const int endRounds = std::max(1, rounds / 6);
    constexpr int kEndWaitMs = 200;
    const qint64 span = deletionSpan(1);
    ASSERT_FALSE(testing::Test::HasFailure());
    int killed = 0, waitedForA = 0, indexRepaired = 0, refused = 0;
    for (int round = 0; round < rounds + endRounds; ++round) {
        const bool atWaitsEnd = round >= rounds;
        SCOPED_TRACE(testing::Message() << "round " << round << (atWaitsEnd ? " at the end of B's wait" : ""));
        Warehouse w;
        bvtest::Workstation b([&](bvtest::Workstation &self) {
            return entryOf100(self, w.folder(), true, atWaitsEnd ? kEndWaitMs : 0);
        });
        b.ready();
        bool wasKilled = false;
        if (!atWaitsEnd) {
            bvtest::KilledRun a(deletion(w));
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(quint64(span / 2 + 1))));
            b.go(); // B starts while A runs
            wasKilled = a.killWithin(span);
        } else {
            bvtest::KilledRun a([folder = w.folder()](int ready, int go) {
                Warehouse::deleteDocument(folder, 1, ready, go, 1 << 30, [](data::Connection &) { ::usleep(3000000); });
            });
            ::usleep(useconds_t(span * 2 + 20000)); // A has deleted the lines and holds the rows
            b.go();
            // Within the last 50 ms of B's wait, or just past it (B's wait begins a little
            // after the word to go).
            wasKilled = a.killIn((kEndWaitMs + 20 - qint64(QRandomGenerator::global()->bounded(70))) * 1000);
        }
        SCOPED_TRACE(wasKilled ? "A killed" : "A ended");
        killed += wasKilled;
        const QString bTold = QString::fromUtf8(b.heard());
        ASSERT_EQ(b.wait(), 0);
        const bool bRefused = bTold.contains(QStringLiteral("Error 5035 - Registro bloqueado por otro usuario"));
        EXPECT_TRUE(!bRefused || atWaitsEnd) << bTold.toStdString();
        refused += bRefused;
        waitedForA += bTold.contains(QStringLiteral("que quedó a medias"));
        indexRepaired += bTold.contains(QStringLiteral("había quedado a medio escribir"));
        EXPECT_FALSE(bTold.contains(QStringLiteral("Otro puesto escribió"))) << bTold.toStdString();
        EXPECT_FALSE(bTold.contains(QStringLiteral("Reindexe"))) << bTold.toStdString();
        // B may have been through before A wrote the row (A waited for B then), or refused:
        // A's operation is left for the next open, which puts it back whole.
        // A journal A had only begun (killed before its first change was recorded) holds
        // nothing to put back: it goes without a word.
        const bool left = !w.journals().isEmpty();
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        bool putBack = false;
        {
            data::Connection c(w.folder());
            putBack = !data::recoverInterruptedWrites(c).isEmpty();
        }
        EXPECT_TRUE(left || !putBack);
        EXPECT_EQ(answers.texts().isEmpty(), !putBack) << answers.texts().join('\n').toStdString();
        EXPECT_FALSE(answers.texts().join('\n').contains(QStringLiteral("Otro puesto escribió")));
        EXPECT_TRUE(w.journals(QStringLiteral("escritura-*")).isEmpty());
        const Warehouse::Count c = w.count();
        EXPECT_EQ(c.stock, c.movements);
        EXPECT_EQ(c.balance, c.receipts);
        const int bLines = bRefused ? 0 : 1;
        EXPECT_TRUE(c.lines == 30 + bLines || c.lines == bLines) << c.lines; // the document whole or gone, and B's line
        EXPECT_EQ(c.stock, (c.lines > 1 ? -465 : 0) + 100 * bLines); // B's 100 units are there unless it was refused
    }
    std::printf("[kill] escritura durante la operación (%lld us whole): %d rounds (%d at the end of the other's wait), "
                "%d killed, %d put back by B, %d refused, %d with an index repaired by B\n",
                static_cast<long long>(span), rounds + endRounds, endRounds, killed, waitedForA, refused, indexRepaired);
}

// A journal left by an earlier version (no after-images) is still put back, every row.
TEST(WriteScopeKill, AnOlderJournalIsStillPutBack)
{
    Warehouse w;
    const Warehouse::Count before = w.count();
    std::vector<uint8_t> was;
    {
        auto t = xbase::Table::open(QDir(w.folder()).filePath("Clientes.dbf").toStdString());
        was.resize(t->header().recordLength);
        t->readRecord(1, was.data());
        std::vector<uint8_t> row(was);
        t->setValue(row.data(), 1, xbase::Value::fromDouble(1));
        t->update(1, row.data());
    }
    const auto put32 = [](QByteArray &out, uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.append(b, 4);
    };
    QByteArray journal("BVESCRITURA1\nW");
    const QByteArray op = QStringLiteral("Ajuste antiguo").toUtf8();
    put32(journal, uint32_t(op.size()));
    journal += op;
    journal += 'I';
    put32(journal, 12);
    journal += "Clientes.dbf";
    put32(journal, 1);
    put32(journal, uint32_t(was.size()));
    journal.append(reinterpret_cast<const char *>(was.data()), qsizetype(was.size()));
    put32(journal, 0);
    {
        QFile f(QDir(w.folder()).filePath("escritura-00000000000000aa.pending"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal);
    }
    ASSERT_EQ(w.count().balance, 1);
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    {
        data::Connection c(w.folder());
        EXPECT_EQ(data::recoverInterruptedWrites(c), QStringList{QStringLiteral("Ajuste antiguo")});
    }
    EXPECT_EQ(w.count().balance, before.balance);
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral(
                  "Se ha reparado la tabla Clientes.dbf: se ha deshecho la operación «Ajuste antiguo», que quedó a medias.")});
    EXPECT_TRUE(w.journals().isEmpty());
}

// An operation that came to hold its table whole after another workstation's operation on it
// was killed puts that one back through the table it holds: what it put back must reach the
// file before the killed one's journal goes, or a kill of the second program would leave the
// first operation half done with nothing left to undo it.
TEST(WriteScopeKill, WhatAHeldTableOperationPutsBackSurvivesItsOwnKill)
{
    QTemporaryDir dir;
    const uint32_t rows = 3000, killedRow = rows;
    makeFilas(dir.path(), rows);
    int aSaid[2], bGo[2], bSaid[2];
    ASSERT_EQ(::pipe(aSaid), 0);
    ASSERT_EQ(::pipe(bGo), 0);
    ASSERT_EQ(::pipe(bSaid), 0);
    // Workstation A: writes the last row in an operation of its own and waits to be killed.
    const pid_t a = spawn([&] {
        data::Connection c(dir.path());
        data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
        data::WriteScope scope(QStringLiteral("Primera"));
        filas.write(killedRow, {{filas.index("NUM"), 9}});
        if (::write(aSaid[1], "w", 1) != 1)
            return 5;
        for (;;)
            ::pause();
    });
    char byte = 0;
    ASSERT_EQ(::read(aSaid[0], &byte, 1), 1);
    // Workstation B: writes rows one by one past the point where it tries for the whole table
    // (refused: A holds a row), is told A is gone, goes on until it holds the table and has
    // written under it, and is killed in turn.
    const pid_t b = spawn([&] {
        data::setRowLockWait(100);
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        data::Connection c(dir.path());
        data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
        const int num = filas.index("NUM");
        data::WriteScope scope(QStringLiteral("Segunda"));
        uint32_t r = 1;
        for (; r <= 1200; ++r)
            filas.write(r, {{num, 1}});
        if (::write(bSaid[1], "1", 1) != 1 || ::read(bGo[0], &byte, 1) != 1)
            return 5;
        for (; r <= 2100; ++r)
            filas.write(r, {{num, 1}});
        if (::write(bSaid[1], "2", 1) != 1)
            return 5;
        for (;;)
            ::pause();
    });
    ASSERT_EQ(::read(bSaid[0], &byte, 1), 1);
    ::kill(a, SIGKILL);
    ASSERT_LT(waitFor(a), 0);
    ASSERT_EQ(::write(bGo[1], "g", 1), 1);
    ASSERT_EQ(::read(bSaid[0], &byte, 1), 1);
    ::kill(b, SIGKILL);
    ASSERT_LT(waitFor(b), 0);

    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    data::Connection c(dir.path());
    // B put A's operation back; only B's is left to undo.
    EXPECT_EQ(data::recoverInterruptedWrites(c), QStringList{QStringLiteral("Segunda")});
    data::RowAccess filas(c.openStore("Filas.dbf"), QStringLiteral("Filas"));
    const int num = filas.index("NUM");
    for (uint32_t r : {1u, 1200u, 2100u, killedRow}) {
        filas.read(r);
        EXPECT_EQ(filas.number(num), 0) << "row " << r;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("escritura-*")}, QDir::Files).isEmpty());
}
