// Two workstations over one material's stock, through the general module and its warehouse
// rules: workstation A deletes an exit document of 30 lines and is killed at a random moment;
// workstation B, open all along, then enters 100 units of the same material. B's write puts
// A's deletion back first and says so, and the stored stock always adds up to the movements.
//
// BV_KILL_ROUNDS sets the kills (a dozen by default).

#include "core/StartUpFixture.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/ReglasAlmacen.h"
#include "workreports/WorkReportsWiring.h"
#include "support/FileRows.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

const QString kMat = "000000000000123";
const QDate kDia(2026, 3, 10);
constexpr double kInicial = 1000;

class WarehouseKill : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        {
            data::Connection conn(root + "General_fox");
            data::Table t(conn, "Config.DBF");
            t.open();
            t.append();
            t["NUMERO"].setAsString("001");
            t["REDDECPU"].setAsInteger(2);
            t["REDDECTOT"].setAsInteger(2);
            t["STOCKEXIST"].setAsBoolean(true);
            t.post();
            data::Table obras(conn, "Obras.DBF");
            obras.open();
            obras.append();
            obras["NUMP"].setAsString("001/2026");
            obras["DENOM"].setAsString("Obra 001/2026");
            obras["ACTIVA"].setAsBoolean(true);
            obras.post();
            data::Table materiales(conn, "Materiales.dbf");
            materiales.open();
            materiales.append();
            materiales["CODI"].setAsString(kMat);
            materiales["DESCRIPCIO"].setAsString("CEMENTO");
            materiales["UNIDAD"].setAsString("KG");
            materiales["PCOSTE"].setAsFloat(2.5);
            materiales["STOCK"].setAsFloat(kInicial);
            materiales["CONTEXIST"].setAsBoolean(true);
            materiales["UBICACION"].setAsString("A1");
            materiales.post();
        }
        // The exit document, entered the window's way: 30 lines, each moving the stock and
        // writing its report line.
        open();
        document("1", "001/2026");
        for (int i = 1; i <= 30; ++i)
            line(kMat, i);
        dm.reset();
        base = root + "base_General_fox";
        bvtest::copyFolder(root + "General_fox", base);
    }
    void TearDown() override { dm.reset(); }

    void open()
    {
        dm = std::make_unique<TDMGeneral>(root, [](TDMGeneral &d) {
            workreports::WireGeneral(d);
            purchasing::WireGeneral(d);
        });
    }
    data::Dataset &cab() { return *dm->CabExistencias; }
    data::Dataset &det() { return *dm->DetExistencias; }

    int document(const QString &tipo, const QString &obra)
    {
        cab().append();
        cab()["TIPO"].setAsString(tipo);
        cab()["DATA"].setAsDateTime(kDia);
        cab()["OBRA"].setAsString(obra);
        cab()["NUMPRE"].setAsString("0001");
        cab()["TIPPART"].setAsString("A");
        cab().post();
        return cab()["NUM"].asInteger();
    }
    void line(const QString &codigo, double ud)
    {
        det().append();
        det()["CODART"].setAsString(codigo);
        det()["UD"].setAsFloat(ud);
        det().post();
    }

    // Workstation A: deletes the exit document once told to go (its module open before).
    void deleteTheExit(int ready, int go)
    {
        open();
        answers.answer(data::Answer::Yes);
        if (!cab().locate("TIPO", {"1"}))
            ::_exit(5);
        char byte = 1;
        if (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1)
            ::_exit(6);
        cab().deleteRecord();
    }

    // The stored stock against what the document lines move, read straight from the files: a
    // dataset's open would put a killed operation back first.
    struct Count {
        double stock = 0, movements = 0;
        int lines = 0;
    };
    Count count()
    {
        const QString folder = root + "General_fox";
        auto materiales = xbase::Table::open(bvtest::tableFile(folder, "Materiales.dbf").toStdString());
        auto lineas = xbase::Table::open(bvtest::tableFile(folder, "DetExistencias.dbf").toStdString());
        const auto text = [](xbase::Table &t, uint32_t r, const char *field) {
            return QString::fromStdString(t.value(r, field).text());
        };
        Count out;
        bool found = false;
        for (uint32_t r = 1; r <= materiales->recordCount(); ++r)
            if (!materiales->isDeleted(r) && text(*materiales, r, "CODI") == kMat) {
                out.stock = materiales->value(r, "STOCK").toDouble();
                found = true;
            }
        EXPECT_TRUE(found);
        out.movements = kInicial;
        for (uint32_t r = 1; r <= lineas->recordCount(); ++r) {
            if (lineas->isDeleted(r))
                continue;
            ++out.lines;
            if (text(*lineas, r, "UBICA") != purchasing::kSinUbicacion)
                out.movements += purchasing::EfectoStock(text(*lineas, r, "TIPO"), lineas->value(r, "UD").toDouble());
        }
        return out;
    }
    QStringList journals() const
    {
        return QDir(root + "General_fox").entryList({QStringLiteral("escritura-*.pending")}, QDir::Files);
    }

    std::unique_ptr<TDMGeneral> dm;
    QString base;
};

} // namespace

TEST_F(WarehouseKill, AWorkstationWritingAfterAKillNeverLosesTheStock)
{
    const int rounds = bvtest::killRounds(12);
    {
        const Count c = count();
        ASSERT_EQ(c.lines, 30);
        ASSERT_DOUBLE_EQ(c.stock, c.movements);
    }
    const auto reset = [&] {
        QDir(root + "General_fox").removeRecursively();
        bvtest::copyFolder(base, root + "General_fox");
    };
    const bvtest::KillableOperation deletion = [&](int ready, int go) { deleteTheExit(ready, go); };
    // How long the deletion takes whole, from the moment it is asked for.
    qint64 span = 0;
    for (int i = 0; i < 2; ++i) {
        reset();
        const qint64 took = bvtest::timeWhole(deletion);
        ASSERT_GT(took, 0);
        span = i == 0 ? took : std::min(span, took);
        const Count c = count();
        ASSERT_EQ(c.lines, 0);
        ASSERT_DOUBLE_EQ(c.stock, kInicial);
    }

    int halfDone = 0, indexLeftDamaged = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        reset();
        // B opens the program before A starts, and enters its document after A's kill.
        bvtest::Workstation b([&](bvtest::Workstation &self) {
            open();
            if (!self.waitForGo())
                return 4;
            answers.clear();
            try {
                document("0", {});
                line(kMat, 100);
            } catch (const std::exception &e) {
                // An index the kill left half-written is rebuilt where B meets it, and told:
                // never the index error.
                if (!QString::fromUtf8(e.what()).contains(QStringLiteral("Reindexe la tabla")))
                    throw;
                std::fprintf(stderr, "%s\n", e.what());
                dm.reset();
                return 7;
            }
            self.say(answers.texts().join(QLatin1Char('\n')).toUtf8());
            dm.reset();
            return 0;
        });
        b.ready(); // B's program is open
        bvtest::KilledRun(deletion).killWithin(span);
        // Half-done: some lines gone, or the stock moved without them.
        const Count killedAt = count();
        const bool left = (killedAt.lines != 30 && killedAt.lines != 0) || killedAt.stock != killedAt.movements;
        ASSERT_TRUE(!left || !journals().isEmpty());
        halfDone += left;
        b.go();
        const QByteArray texts = b.heard();
        const int bStatus = b.wait();
        indexLeftDamaged += bStatus == 7;
        ASSERT_EQ(bStatus, 0) << "7: B was told the index error";
        const QString told = QString::fromUtf8(texts);
        if (left) {
            EXPECT_TRUE(told.contains(QStringLiteral(
                "se ha deshecho la operación «Eliminar el documento de almacén», que quedó a medias")))
                << told.toStdString();
        }
        EXPECT_TRUE(journals().isEmpty()) << journals().join(' ').toStdString();

        // The next start has nothing left to put back, and the stock adds up.
        answers.clear();
        open();
        dm.reset();
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
        const Count c = count();
        EXPECT_DOUBLE_EQ(c.stock, c.movements);
        EXPECT_TRUE(c.lines == 31 || c.lines == 1) << c.lines;
    }
    std::printf("[kill] almacén, dos puestos (%lld us whole): %d rounds, %d left half-done and put back by the "
                "other workstation, %d with an index left half-written\n",
                static_cast<long long>(span), rounds, halfDone, indexLeftDamaged);
}
