// A workstation of the shared-folder check (scripts/share-check.sh): one scenario run against a
// folder given on the command line, usually on a network mount, with what it saw printed as
// "name=value" lines for the script to add up. Several of these run at once, through two
// mounts of one share, as the workstations of a firm do. It stands on the dataset layer alone
// (the storage engine and the all-or-nothing writes), so that it is built in moments; the
// numbers are taken the way the program's rules take them (the table locked, waited for, read
// again, the highest number plus one posted, the lock let go).
//
//   bv_share_worker setup ROOT                   the tables: invoices, work reports, rows, warehouse
//   bv_share_worker invoices ROOT N WHO          takes N invoice numbers of one series
//   bv_share_worker reports ROOT N WHO           takes N work-report numbers
//   bv_share_worker rows ROOT N WHO              appends N rows, edits each, adds 1 to a
//                                                shared counter each time
//   bv_share_worker count ROOT                   what the tables hold now
//   bv_share_worker killrounds ROOT_A ROOT_B N   A's warehouse deletion killed at a random
//                                                moment while B enters stock; checked after
//   bv_share_worker keptrounds ROOT_A ROOT_B N   the same, with A's journal kept open after
//                                                the kill, as a server keeps a handle whose
//                                                close never reached it
//   bv_share_worker lockwait ROOT_A ROOT_B       A holds a row, B writes it: B's wait and message
//   bv_share_worker certs ROOT N WHO             issues N certifications, each one operation over
//                                                two folders (the works' and the general one)
//   bv_share_worker certcount ROOT               what the certifications left: numbers, total,
//                                                journals
//
// The exit status is 0 when the scenario ran (its figures tell how well), 2 for a wrong
// command line.

#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "support/IssueCertification.h"
#include "support/JournalFiles.h"
#include "support/KillWarehouse.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

QString almacen(const QString &root)
{
    return root + QStringLiteral("/Almacen");
}

// ---- the warehouse in small: movements and stock, receipts and a balance, kept row by row.

void createWarehouse(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    data::Connection c(folder);
    bvtest::createKillWarehouse(c);
}

// One movement and one receipt with the stock and balance they move, in one operation.
void enter(const QString &folder, int doc, double ud, double importe)
{
    data::Connection c(folder);
    data::WriteScope scope(QStringLiteral("Entrada de almacén"));
    bvtest::enterWarehouseLine(c, doc, ud, importe);
    scope.commit();
}

void deleteDocument(const QString &folder, int doc, int ready = -1, int go = -1)
{
    bvtest::deleteWarehouseDocument(folder, doc, ready, go);
}

struct WarehouseCount : bvtest::KillWarehouseCount {
    int journals = 0;
    bool whole() const { return qFuzzyCompare(1 + stock, 1 + movements) && qFuzzyCompare(1 + balance, 1 + receipts); }
};

WarehouseCount countWarehouse(const QString &folder)
{
    WarehouseCount out;
    static_cast<bvtest::KillWarehouseCount &>(out) = bvtest::countKillWarehouse(folder);
    out.journals = int(QDir(folder).entryList({QStringLiteral("escritura-*.pending")}, QDir::Files).size());
    return out;
}

// ---- set-up

// ---- certifications: an operation over two folders, its number taken under the general
// folder's counter, its line in the works folder, the works' certified total in the general one.

QString obra(const QString &root)
{
    return root + QStringLiteral("/Obras/332");
}
QString general(const QString &root)
{
    return root + QStringLiteral("/General_fox");
}

void createCertifications(const QString &root)
{
    for (const QString &folder : {obra(root), general(root)}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    data::Connection w(obra(root)), g(general(root));
    bvtest::createCertificationTables(w, g);
}

int certs(const QString &root, int n, const QString &who)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    QElapsedTimer timer;
    timer.start();
    data::Connection w(obra(root)), g(general(root));
    data::Table contador(g, "Contador.dbf"), totales(g, "TotObra.dbf"), lineas(w, "DetCert.dbf");
    for (data::Table *t : {&contador, &totales, &lineas})
        t->open();
    int issued = 0, failed = 0;
    QStringList got;
    for (int i = 0; i < n; ++i) {
        try {
            const int number = bvtest::issueOneCertification(contador, lineas, totales, who);
            got << QString::number(number);
            ++issued;
        } catch (const std::exception &e) {
            ++failed;
            for (data::Table *t : {&contador, &totales, &lineas})
                if (t->state() != data::DatasetState::Browse)
                    t->cancel();
            say(QStringLiteral("error=%1").arg(QString::fromUtf8(e.what()).simplified()));
        }
    }
    // Whatever the program told (a repair, a false alarm) is a fault here: nothing was left half done.
    for (const QString &told : prompt.texts())
        say(QStringLiteral("told=%1").arg(told.simplified()));
    say(QStringLiteral("certs who=%1 issued=%2 failed=%3 told=%4 secs=%5 numbers=%6")
            .arg(who).arg(issued).arg(failed).arg(prompt.texts().size()).arg(seconds(timer), 0, 'f', 2).arg(got.join(',')));
    return 0;
}

int certcount(const QString &root)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    data::Connection w(obra(root)), g(general(root));
    data::Table lineas(w, "DetCert.dbf"), totales(g, "TotObra.dbf");
    lineas.open();
    totales.open();
    QSet<int> numbers;
    int rowsIn = 0, highest = 0;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const int number = lineas.fieldByName("NUMCERT").asInteger();
        numbers.insert(number);
        highest = std::max(highest, number);
        ++rowsIn;
    }
    totales.first();
    const int journals = int(QDir(obra(root)).entryList({QStringLiteral("escritura-*.pending")}, QDir::Files).size()
                             + QDir(general(root)).entryList({QStringLiteral("escritura-*.pending")}, QDir::Files).size());
    say(QStringLiteral("certcount rows=%1 distinct=%2 highest=%3 total=%4 journals=%5 whole=%6")
            .arg(rowsIn).arg(numbers.size()).arg(highest).arg(totales.fieldByName("TOTAL").asFloat(), 0, 'f', 2)
            .arg(journals)
            .arg(rowsIn == numbers.size() && highest == rowsIn && qFuzzyCompare(1 + totales.fieldByName("TOTAL").asFloat(), 1 + 100.0 * rowsIn) && journals == 0));
    return 0;
}

int setup(const QString &root)
{
    QDir().mkpath(root);
    data::Connection c(root);
    // Invoices: one series, a six-digit number kept as text, as the invoice register keeps it.
    c.createTable("Facturas.dbf", "SERIE,CHARACTER,4,0;NUMFAC,CHARACTER,6,0;QUIEN,CHARACTER,8,0;", 0);
    c.createTag("Facturas.dbf", "NUMERO", "SERIE+NUMFAC");
    // Work reports: a whole number.
    c.createTable("Partes.dbf", "NUMPART,INTEGER,4,0;QUIEN,CHARACTER,8,0;FECHA,DATE,8,0;", 0);
    c.createTag("Partes.dbf", "NUMPART", "NUMPART");
    c.createTable("Filas.dbf", "CLAVE,CHARACTER,12,0;QUIEN,CHARACTER,8,0;VECES,NUMERIC,6,0;TOTAL,NUMERIC,10,0;", 0);
    c.createTag("Filas.dbf", "CLAVE", "CLAVE");
    data::Table t(c, "Filas.dbf");
    t.open();
    t.append();   // row 1: the counter every workstation adds to
    t.fieldByName("CLAVE").setAsString("CONTADOR");
    t.fieldByName("TOTAL").setAsInteger(0);
    t.post();
    createWarehouse(almacen(root));
    createCertifications(root);
    say(QStringLiteral("setup=ok"));
    return 0;
}

// ---- the numbering race

// Takes the next number of `table` (tag `tag`, number field `field`) and posts a row with it,
// as the program's numbering does: the whole table locked (waited for up to 20 s), read again
// for what others saved before, the highest number plus one, the row posted, the lock let go.
int takeNumber(data::Table &rows, data::Table &aux, const QString &field, const QString &who, bool text)
{
    data::lockTableWaiting(aux, 20000);
    int next = 0;
    try {
        aux.refresh();
        aux.setIndexName(text ? QStringLiteral("NUMERO") : QStringLiteral("NUMPART"));
        aux.last();
        next = aux.isEmpty() ? 1 : (text ? aux.fieldByName(field).asString().toInt() : aux.fieldByName(field).asInteger()) + 1;
        rows.append();
        if (text) {
            rows.fieldByName("SERIE").setAsString("2026");
            rows.fieldByName(field).setAsString(QStringLiteral("%1").arg(next, 6, 10, QChar('0')));
        } else {
            rows.fieldByName(field).setAsInteger(next);
            rows.fieldByName("FECHA").setAsDateTime(QDate(2026, 5, 5));
        }
        rows.fieldByName("QUIEN").setAsString(who);
        rows.post();
    } catch (...) {
        if (rows.state() != data::DatasetState::Browse)
            rows.cancel();
        try {
            aux.unlockTable();
        } catch (...) {
        }
        throw;
    }
    aux.unlockTable();
    return next;
}

int numbers(const QString &root, const QString &kind, int n, const QString &who)
{
    const bool invoices = kind == QLatin1String("invoices");
    const QString table = invoices ? QStringLiteral("Facturas.dbf") : QStringLiteral("Partes.dbf");
    const QString field = invoices ? QStringLiteral("NUMFAC") : QStringLiteral("NUMPART");
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    QElapsedTimer timer;
    timer.start();
    data::Connection conn(root);
    data::Table rows(conn, table, QStringLiteral("Filas"));
    data::Table aux(conn, table, QStringLiteral("Aux"));
    rows.open();
    aux.open();
    int taken = 0, failed = 0;
    QStringList got;
    for (int i = 0; i < n; ++i) {
        try {
            got << QString::number(takeNumber(rows, aux, field, who, invoices));
            ++taken;
        } catch (const std::exception &e) {
            ++failed;
            say(QStringLiteral("error=%1").arg(QString::fromUtf8(e.what()).simplified()));
        }
    }
    say(QStringLiteral("%1 who=%2 taken=%3 failed=%4 secs=%5 numbers=%6")
            .arg(kind, who).arg(taken).arg(failed).arg(seconds(timer), 0, 'f', 2).arg(got.join(',')));
    return 0;
}

int rows(const QString &root, int n, const QString &who)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    QElapsedTimer timer;
    timer.start();
    data::Connection c(root);
    data::Table t(c, "Filas.dbf");
    t.open();
    int posted = 0, edited = 0, counted = 0, failed = 0;
    for (int i = 0; i < n; ++i) {
        const QString key = QStringLiteral("%1-%2").arg(who).arg(i);
        try {
            t.append();
            t.fieldByName("CLAVE").setAsString(key);
            t.fieldByName("QUIEN").setAsString(who);
            t.fieldByName("VECES").setAsInteger(0);
            t.post();
            ++posted;
            // Found again through the index, as the next read of a window finds it.
            t.refresh();
            if (!t.locate(QStringLiteral("CLAVE"), {key}))
                throw data::DataError(QStringLiteral("la fila %1 recién grabada no se encuentra").arg(key));
            t.edit();
            t.fieldByName("VECES").setAsInteger(t.fieldByName("VECES").asInteger() + 1);
            t.post();
            ++edited;
            if (!t.locate(QStringLiteral("CLAVE"), {QStringLiteral("CONTADOR")}))
                throw data::DataError(QStringLiteral("no se encuentra el contador"));
            t.edit();
            t.fieldByName("TOTAL").setAsInteger(t.fieldByName("TOTAL").asInteger() + 1);
            t.post();
            ++counted;
        } catch (const std::exception &e) {
            ++failed;
            if (t.state() != data::DatasetState::Browse)
                t.cancel();
            say(QStringLiteral("error=%1").arg(QString::fromUtf8(e.what()).simplified()));
        }
    }
    t.refresh();
    int seen = 0;
    for (t.first(); !t.eof(); t.next())
        seen += t.fieldByName("CLAVE").asString() != QLatin1String("CONTADOR");
    say(QStringLiteral("rows who=%1 posted=%2 edited=%3 counted=%4 failed=%5 seen_at_end=%6 secs=%7")
            .arg(who).arg(posted).arg(edited).arg(counted).arg(failed).arg(seen).arg(seconds(timer), 0, 'f', 2));
    return 0;
}

int count(const QString &root)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    for (const auto &[table, field] : {std::pair{"Facturas.dbf", "NUMFAC"}, std::pair{"Partes.dbf", "NUMPART"}}) {
        data::Connection conn(root);
        data::Table t(conn, QString::fromLatin1(table));
        t.open();
        QSet<QString> keys;
        int rowsIn = 0, duplicates = 0;
        for (t.first(); !t.eof(); t.next()) {
            const QString key = t.fieldByName(QLatin1String(field)).asString();
            duplicates += keys.contains(key);
            keys.insert(key);
            ++rowsIn;
        }
        say(QStringLiteral("count %1 rows=%2 duplicates=%3").arg(QLatin1String(table)).arg(rowsIn).arg(duplicates));
    }
    data::Connection c(root);
    data::Table t(c, "Filas.dbf");
    t.open();
    int filas = 0, noEdit = 0, total = 0;
    QSet<QString> keys;
    int dup = 0;
    for (t.first(); !t.eof(); t.next()) {
        const QString key = t.fieldByName("CLAVE").asString();
        if (key == QLatin1String("CONTADOR")) {
            total = t.fieldByName("TOTAL").asInteger();
            continue;
        }
        dup += keys.contains(key);
        keys.insert(key);
        ++filas;
        noEdit += t.fieldByName("VECES").asInteger() != 1;
    }
    say(QStringLiteral("count Filas.dbf rows=%1 duplicates=%2 rows_not_edited_once=%3 counter=%4").arg(filas).arg(dup).arg(noEdit).arg(total));
    return 0;
}

// ---- the kill of a multi-table write with the other workstation writing

// Once the operation has its journal, a child of the program keeps the journal's open file (and
// nothing else) until `release` is readable or half a minute has gone by: the handle a server
// keeps after the program is killed, its lock with it.
void keepJournalOnceMade(int release)
{
    auto forked = std::make_shared<bool>(false);
    data::WriteScope::setWriteProbe([forked, release](const QString &, bool) {
        if (*forked)
            return;
        bool any = false;
        for (int fd = 3; fd < 1024 && !any; ++fd)
            any = bvtest::isJournalFd(fd);
        if (!any)
            return;
        *forked = true;
        bvtest::keepJournalsInAChild(release);
    });
}

int killrounds(const QString &rootA, const QString &rootB, int rounds, bool keepHandle)
{
    // Each round has a warehouse of its own: a file just removed may linger on a share.
    const auto folders = [&](int r) {
        const QString name = QStringLiteral("/Almacen-%1").arg(r);
        return std::pair{rootA + name, rootB + name};
    };
    // How long the deletion takes whole, unkilled: the kills fall within it.
    QString folderA = folders(-1).first;
    createWarehouse(folderA);
    for (int i = 1; i <= 30; ++i)
        enter(folderA, 1, -double(i), double(i) * 2);
    QElapsedTimer whole;
    whole.start();
    deleteDocument(folderA, 1);
    const qint64 span = std::max<qint64>(whole.elapsed(), 50);
    say(QStringLiteral("kill span_ms=%1").arg(span));
    int whole_ = 0, bRefused = 0, bWrote = 0, journalsLeft = 0, stockWhole = 0, goneAfterRelease = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto [a_, folderB] = folders(r);
        folderA = a_;
        createWarehouse(folderA);
        for (int i = 1; i <= 30; ++i)
            enter(folderA, 1, -double(i), double(i) * 2);
        int readyA[2], goA[2], readyB[2], goB[2], release[2];
        if (::pipe(readyA) || ::pipe(goA) || ::pipe(readyB) || ::pipe(goB) || ::pipe(release))
            return 3;
        std::fflush(nullptr);
        const pid_t a = ::fork();
        if (a == 0) {
            if (keepHandle)
                keepJournalOnceMade(release[0]);
            try {
                deleteDocument(folderA, 1, readyA[1], goA[0]);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        const pid_t b = ::fork();
        if (b == 0) {
            data::ScriptedPrompt prompt;
            data::PromptScope scope(prompt);
            char byte = 1;
            if (::write(readyB[1], &byte, 1) != 1 || ::read(goB[0], &byte, 1) != 1)
                ::_exit(3);
            try {
                enter(folderB, 2, 100, 100);
            } catch (const std::exception &e) {
                std::fprintf(stdout, "b_error=%s\n", e.what());
                std::fflush(stdout);
                ::_exit(7);
            }
            ::_exit(0);
        }
        char byte = 0;
        if (::read(readyA[0], &byte, 1) != 1 || ::read(readyB[0], &byte, 1) != 1)
            return 3;
        const int delay = int(QRandomGenerator::global()->bounded(int(span)));
        (void)!::write(goA[1], &byte, 1);
        (void)!::write(goB[1], &byte, 1);
        QThread::msleep(ulong(delay));
        ::kill(a, SIGKILL);
        int status = 0;
        ::waitpid(a, &status, 0);
        const bool aKilled = WIFSIGNALED(status);
        ::waitpid(b, &status, 0);
        const int bStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        for (int fd : {readyA[0], readyA[1], goA[0], goA[1], readyB[0], readyB[1], goB[0], goB[1]})
            ::close(fd);
        bWrote += bStatus == 0;
        bRefused += bStatus != 0;
        // The next open through B's mount puts a dead operation back before reading.
        WarehouseCount after;
        QString fault;
        try {
            {
                data::ScriptedPrompt prompt;
                data::PromptScope scope(prompt);
                enter(folderB, 3, 0, 0);   // a write of B's: it meets any journal left and puts it back
            }
            after = countWarehouse(folderB);
        } catch (const std::exception &e) {
            fault = QString::fromUtf8(e.what()).simplified();
        }
        // With the handle kept, the server may list a journal removed meanwhile until the
        // handle goes: it must be gone a moment after it does, with nobody having put it back.
        int journalsAfterRelease = after.journals;
        if (keepHandle) {
            (void)!::write(release[1], &byte, 1);
            for (int waited = 0; waited < 50 && journalsAfterRelease != 0; ++waited) {
                QThread::msleep(100);
                journalsAfterRelease = countWarehouse(folderB).journals;
            }
            goneAfterRelease += journalsAfterRelease == 0;
        }
        ::close(release[0]);
        ::close(release[1]);
        const bool ok = fault.isEmpty() && after.whole() && (keepHandle ? journalsAfterRelease : after.journals) == 0;
        whole_ += ok;
        journalsLeft += after.journals != 0;
        stockWhole += after.whole();
        say(QStringLiteral("kill round=%1 delay_ms=%2 a_killed=%3 b_status=%4 lines=%5 stock=%6 movements=%7 balance=%8 "
                           "receipts=%9 journals=%10 whole=%11%12%13")
                .arg(r).arg(delay).arg(aKilled).arg(bStatus).arg(after.lines).arg(after.stock).arg(after.movements)
                .arg(after.balance).arg(after.receipts).arg(after.journals).arg(ok)
                .arg(keepHandle ? QStringLiteral(" journals_after_release=%1").arg(journalsAfterRelease) : QString())
                .arg(fault.isEmpty() ? QString() : QStringLiteral(" fault=") + fault));
    }
    // A round is whole when the stock adds up and no journal is left behind: both told apart too.
    say(QStringLiteral("kill rounds=%1 whole=%2 stock_whole=%3 journal_left=%4 b_wrote=%5 b_refused=%6%7")
            .arg(rounds).arg(whole_).arg(stockWhole).arg(journalsLeft).arg(bWrote).arg(bRefused)
            .arg(keepHandle ? QStringLiteral(" kept_handle=1 gone_after_release=%1").arg(goneAfterRelease) : QString()));
    return 0;
}

// ---- the lock wait

int lockwait(const QString &rootA, const QString &rootB)
{
    constexpr int kHoldMs = 8000;
    int ready[2];
    if (::pipe(ready))
        return 3;
    std::fflush(nullptr);
    const pid_t a = ::fork();
    if (a == 0) {
        data::Connection c(rootA);
        data::Table t(c, "Filas.dbf");
        t.open();
        data::WriteScope scope(QStringLiteral("Fila retenida"));
        t.first();
        t.edit();
        t.fieldByName("VECES").setAsInteger(t.fieldByName("VECES").asInteger() + 1);
        t.post();   // the row stays locked until the operation ends
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        QThread::msleep(kHoldMs);
        scope.commit();
        ::_exit(0);
    }
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1)
        return 3;
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    data::Connection c(rootB);
    data::Table t(c, "Filas.dbf");
    t.open();
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        t.first();
        t.edit();
        t.fieldByName("VECES").setAsInteger(t.fieldByName("VECES").asInteger() + 1);
        t.post();
        message = QStringLiteral("(escrita sin esperar al otro puesto)");
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what()).simplified();
        if (t.state() != data::DatasetState::Browse)
            t.cancel();
    }
    const double waited = seconds(timer);
    int status = 0;
    ::waitpid(a, &status, 0);
    say(QStringLiteral("lockwait waited_s=%1 held_s=%2 message=%3").arg(waited, 0, 'f', 2).arg(kHoldMs / 1000).arg(message));
    return 0;
}

int usage()
{
    std::fprintf(stderr, "uso: bv_share_worker setup|invoices|reports|rows|count|killrounds|keptrounds|lockwait|certs|certcount ...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() < 2)
        return usage();
    const QString mode = a[0], root = QDir::cleanPath(a[1]);
    try {
        if (mode == QLatin1String("setup"))
            return setup(root);
        if ((mode == QLatin1String("invoices") || mode == QLatin1String("reports")) && a.size() == 4)
            return numbers(root, mode, a[2].toInt(), a[3]);
        if (mode == QLatin1String("rows") && a.size() == 4)
            return rows(root, a[2].toInt(), a[3]);
        if (mode == QLatin1String("count"))
            return count(root);
        if ((mode == QLatin1String("killrounds") || mode == QLatin1String("keptrounds")) && a.size() == 4)
            return killrounds(root, QDir::cleanPath(a[2]), a[3].toInt(), mode == QLatin1String("keptrounds"));
        if (mode == QLatin1String("lockwait") && a.size() == 3)
            return lockwait(root, QDir::cleanPath(a[2]));
        if (mode == QLatin1String("certs") && a.size() == 4)
            return certs(root, a[2].toInt(), a[3]);
        if (mode == QLatin1String("certcount"))
            return certcount(root);
    } catch (const std::exception &e) {
        say(QStringLiteral("fatal=%1").arg(QString::fromUtf8(e.what()).simplified()));
        return 1;
    }
    return usage();
}
