// The offers on budget chapters and items of a works: offer numbers per budget that never
// repeat, also between processes; budget rows taken once each; supplier price columns added
// to and removed from the works' lines file only while nobody else has it open.

#include "support/TestDataRoot.h"

#include "core/PimbrelError.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/OfertasCapPart.h"
#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using purchasing::AnadeColumnaProveedor;
using purchasing::QuitaColumnaProveedor;

// Each test gets a works of its own with two budgets and no offers yet. The helpers create offers,
// pick budget rows and read lines back, while the scripted prompt records the questions and
// messages the code shows.
class ChapterOffers : public ::testing::Test {
protected:
    void SetUp() override
    {
        root.withGeneral();
        works = root.addWorks("Casa");
        obra = std::make_unique<data::Connection>(works);
        data::Table p(*obra, "CODPRE.DBF");
        p.open();
        // Appends one budget row. Items pass a quantity and a price, which chapters and budget
        // heads leave at zero.
        auto row = [&](const char *numpre, const char *cap, const char *subcap, const char *master, const char *codigo,
                       const char *denom, int nivel, double orden, double cant = 0, double premat = 0) {
            p.append();
            p["NOBRA"].setValue("001/2026");
            p["NUMPRE"].setValue(numpre);
            p["CAP"].setValue(cap);
            p["SUBCAP"].setValue(subcap);
            p["MASTER"].setValue(master);
            p["CODIGO"].setValue(codigo);
            p["DENOMPRE"].setValue(QString::fromUtf8(denom));
            p["DESC1"].setValue(QStringLiteral("Texto completo: ") + QString::fromUtf8(denom));
            p["NIVEL"].setValue(nivel);
            p["ORDEN"].setValue(orden);
            p["CANT"].setValue(cant);
            p["PREMAT"].setValue(premat);
            p.post();
        };
        // NIVEL tells the rows apart: 0 heads the budget, 1 is a chapter, 9 an item. An item names
        // its chapter in MASTER, so E01 with MASTER 01 belongs to the chapter whose CODIGO is 01.
        row("0001", "00", "0000", "00", "00", "Vivienda", 0, 1);
        row("0001", "01", "0000", "00", "01", "Movimiento de tierras", 1, 1);
        row("0001", "01", "0001", "01", "E01", "Excavación en zanjas", 9, 1, 12.5, 18.3);
        row("0001", "01", "0002", "01", "E02", "Relleno de tierras", 9, 2, 4, 7.25);
        row("0001", "01", "0003", "01", "E03", "Transporte a vertedero", 9, 3, 30, 3.1);
        row("0001", "02", "0000", "00", "02", "Estructura", 1, 2);
        row("0001", "02", "0001", "02", "E10", "Forjado unidireccional", 9, 1, 120, 41.9);
        // Another budget of the same works uses the same chapter codes.
        row("0002", "00", "0000", "00", "00", "Garaje", 0, 1);
        row("0002", "01", "0000", "00", "01", "Demoliciones", 1, 1);
        row("0002", "01", "0001", "01", "D01", "Demolición de tabique", 9, 1, 8, 11);
    }

    // A cursor on the offers, numbered as the window numbers them.
    struct Ofertas {
        // Two cursors on the same file: cab edits the offers, while aux looks up the numbers
        // already used without moving cab from its record.
        data::Table cab, aux;
        explicit Ofertas(data::Connection &c) : cab(c, "CABOFERTA.dbf", "CabOferta"), aux(c, "CABOFERTA.dbf", "CabOfertaAux")
        {
            for (data::Table *t : {&cab, &aux})
                t->setIndexFieldNames("NUMPRE;CODOFERTA;DATAOFERTA");
            // Runs inside every cab.post(), where a number that is already taken gets replaced.
            // The handler keeps this, so an Ofertas object must not be copied or moved.
            cab.beforePost += [this](data::Dataset &ds) { purchasing::GuardaOfertaNueva(ds, aux); };
            cab.open();
            aux.open();
        }
        // Creates an offer and returns the number it was really saved under. A null propuesto
        // means asking for the next number; an empty but non-null string would be used as it is.
        QString nueva(const QString &numpre, const QString &propuesto = {})
        {
            cab.append();
            cab["NUMPRE"].setAsString(numpre);
            cab["CODOFERTA"].setAsString(propuesto.isNull() ? purchasing::SiguienteCodigoOferta(aux, numpre) : propuesto);
            cab.post();
            // Read back after the post, because the handler may have changed the proposed number.
            return cab["CODOFERTA"].asString();
        }
    };

    // The budget rows `codigos` of budget `numpre`, as the cost dialog leaves them.
    std::unique_ptr<data::MemTable> seleccion(const QString &numpre, const QStringList &codigos)
    {
        // Copies the chosen rows into a memory table with the layout of CODPRE. The budget is
        // compared as well as the code, since code 01 exists in both budgets.
        data::Table p(*obra, "CODPRE.DBF");
        p.open();
        auto sel = std::make_unique<data::MemTable>();
        sel->createFrom(p);
        sel->open();
        for (p.first(); !p.eof(); p.next())
            if (p["NUMPRE"].asString() == numpre && codigos.contains(p["CODIGO"].asString())) {
                // Fields are copied by name, so the copy does not depend on column order.
                sel->append();
                for (const auto &f : p.fields())
                    sel->fieldByName(f->fieldName()).setValue(f->value());
                sel->post();
            }
        return sel;
    }
    // Adds the chosen rows to an offer and returns how many lines were really added, which is
    // fewer than asked for when the offer already has some.
    int toma(data::Table &lineas, const QString &numpre, const QString &codoferta, const QStringList &codigos)
    {
        data::Table presup(*obra, "CODPRE.DBF", "Presup");
        presup.open();
        auto sel = seleccion(numpre, codigos);
        return purchasing::AnadeFilasPresupuesto(lineas, presup, *sel, numpre, codoferta);
    }
    // "CODIGO" of every line of one offer, in the lines order.
    QStringList lineasDe(const QString &numpre, const QString &codoferta)
    {
        // A new cursor each time, so the result shows what the file holds whatever range or
        // position the test's own cursors have.
        data::Table d(*obra, "DETOFERTA.dbf");
        d.setIndexFieldNames("NUMPRE;CODOFERTA;CODPROV;CODIGO;CAP;SUBCAP;MASTER;ORDEN");
        d.open();
        // The two values match the first two index fields. Within one offer and supplier the lines
        // then come by CODIGO, not in the order they were added.
        d.setRange({numpre, codoferta});
        QStringList out;
        for (d.first(); !d.eof(); d.next())
            out << d["CODIGO"].asString();
        return out;
    }
    QString ruta() const { return obra->tablePath("DETOFERTA.dbf"); }

    // Members are destroyed in reverse order, so root outlives the connection opened on its works.
    bvtest::TestDataRoot root;
    QString works;
    std::unique_ptr<data::Connection> obra;
    data::ScriptedPrompt answers;
    // Must follow answers, which it refers to from its construction on.
    data::PromptScope scope{answers};
};

// The next number is the highest of the budget plus one, padded to ten digits. Typing 7 after
// 0000000002 stores 7 unpadded, and the next is 0000000008; budget 0002 starts at 0000000001 on
// its own.
TEST_F(ChapterOffers, OfferNumbersCountPerBudgetAndATakenOneGivesWay)
{
    Ofertas o(*obra);
    struct Caso {
        const char *numpre, *propuesto, *guardado;
    };
    // Empty proposal: the window's own number. A hand-typed number counts as a number.
    for (const Caso &c : {Caso{"0001", nullptr, "0000000001"}, Caso{"0001", nullptr, "0000000002"},
                          Caso{"0002", nullptr, "0000000001"}, Caso{"0001", "7", "7"}, Caso{"0001", nullptr, "0000000008"}})
        EXPECT_EQ(o.nueva(c.numpre, c.propuesto ? QString(c.propuesto) : QString()), c.guardado) << c.numpre;
    // A number that was free is saved without a message.
    EXPECT_TRUE(answers.texts().isEmpty());

    // Another workstation saves the proposed number first: this offer takes the next one, and
    // the user hears of it.
    const QString propuesto = purchasing::SiguienteCodigoOferta(o.aux, "0001");
    // Proposing a number reserves nothing: it stays free until some offer is posted with it.
    EXPECT_EQ(propuesto, "0000000009");
    {
        // A second connection to the same works plays the other workstation.
        data::Connection otro(works);
        Ofertas o2(otro);
        EXPECT_EQ(o2.nueva("0001", propuesto), propuesto);
    }
    // The post finds 0000000009 taken, moves on to 0000000010 and tells the user once, naming the
    // new number.
    EXPECT_EQ(o.nueva("0001", propuesto), "0000000010");
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("0000000010"));
}

TEST_F(ChapterOffers, TwoProcessesCreatingOffersGetDistinctNumbers)
{
    // Three processes with eight offers each must give 24 offers, numbered 1 to 24.
    constexpr int kProcesses = 3, kEach = 8;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                // Each child has its own prompt for the messages about numbers that gave way, and
                // opens its own connection after the fork instead of using the inherited one.
                data::ScriptedPrompt quiet;
                data::PromptScope s(quiet);
                data::Connection c(works);
                Ofertas o(c);
                for (int i = 0; i < kEach; ++i)
                    o.nueva("0001");
            } catch (const std::exception &e) {
                fprintf(stderr, "proceso %d: %s\n", p, e.what());
                // A test failure recorded in a child would not reach the parent, so the exit code
                // carries it.
                rc = 1;
            }
            // Ends the child without running the destructors of the fixture copied by the fork, or
            // the rest of the test run. The child's own cursors and connection were already closed
            // on leaving the try block.
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal has no exit code, so a normal end is checked as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    data::Table t(*obra, "CABOFERTA.dbf");
    t.open();
    QSet<QString> numeros;
    for (t.first(); !t.eof(); t.next())
        numeros.insert(t["CODOFERTA"].asString());
    EXPECT_EQ(t.recordCount(), kProcesses * kEach);
    // As many distinct numbers as records means no repeats; the loop below adds that there are no
    // gaps from 0000000001 to 0000000024.
    EXPECT_EQ(numeros.size(), kProcesses * kEach);
    for (int n = 1; n <= kProcesses * kEach; ++n)
        EXPECT_TRUE(numeros.contains(QString::number(n).rightJustified(10, '0'))) << n;
}

// Choosing a chapter stands for all its items. The chapter row itself does not become a line, and
// items the offer already has are passed over.
TEST_F(ChapterOffers, AChapterBringsOnlyTheItemsTheOfferLacks)
{
    data::Table lineas(*obra, "DETOFERTA.dbf", "DetOfertaAux");
    lineas.setIndexFieldNames("NUMPRE;CODOFERTA;CODPROV;CODIGO;CAP;SUBCAP;MASTER;ORDEN");
    lineas.open();
    EXPECT_EQ(toma(lineas, "0001", "0000000001", {"E02"}), 1);
    // The chapter of E02: E01 and E03 come, E02 stays once; budget 0002's "01" stays out.
    EXPECT_EQ(toma(lineas, "0001", "0000000001", {"01"}), 2);
    EXPECT_EQ(lineasDe("0001", "0000000001"), QStringList({"E01", "E02", "E03"}));
    // Chapter 01 is already complete, so only E10 is new and the count is 1.
    EXPECT_EQ(toma(lineas, "0001", "0000000001", {"01", "E10"}), 1);
    // E10 is the only item of chapter 02, so both chapters are now complete and nothing is added.
    EXPECT_EQ(toma(lineas, "0001", "0000000001", {"01", "02"}), 0);
    EXPECT_EQ(lineasDe("0001", "0000000001"), QStringList({"E01", "E02", "E03", "E10"}));
    // Another offer of the budget holds its own copies.
    EXPECT_EQ(toma(lineas, "0001", "0000000002", {"E01"}), 1);
    EXPECT_EQ(lineasDe("0001", "0000000002"), QStringList({"E01"}));

    // What a line takes from its budget row.
    lineas.setRange({"0001", "0000000001"});
    // Offer 0000000002 has an E01 too, so the range set above keeps the search within the first
    // offer.
    ASSERT_TRUE(lineas.locate("CODIGO", {"E01"}));
    EXPECT_EQ(lineas["MASTER"].asString(), "01");
    EXPECT_EQ(lineas["NIVEL"].asInteger(), 9);
    EXPECT_EQ(lineas["DENOMPRE"].asString(), QString::fromUtf8("Excavación en zanjas"));
    // Names differ between the files: DESC comes from DESC1, and below CANTPRE comes from CANT and
    // PRECIO from PREMAT.
    EXPECT_EQ(lineas["DESC"].asString(), QString::fromUtf8("Texto completo: Excavación en zanjas"));
    EXPECT_DOUBLE_EQ(lineas["CANTPRE"].asFloat(), 12.5);
    EXPECT_DOUBLE_EQ(lineas["PRECIO"].asFloat(), 18.3);
    // A line taken from the budget has no supplier yet, and its date is that of the day it was
    // added.
    EXPECT_EQ(lineas["CODPROV"].asString(), "");
    EXPECT_EQ(lineas["DATAPET"].asDate(), QDate::currentDate());
}

// A deleted offer's lines go with it: the next offer, which takes its number again, starts empty.
TEST_F(ChapterOffers, DeletingAnOfferTakesItsLinesAlong)
{
    Ofertas o(*obra);
    data::Table lineas(*obra, "DETOFERTA.dbf", "DetOfertaAux");
    lineas.open();
    // Runs before the record goes, while its budget and offer number can still be read to find the
    // lines. The handler refers to o and lineas, which must both live as long as offers are
    // deleted.
    o.cab.beforeDelete += [&](data::Dataset &ds) { purchasing::BorraOferta(ds, o.aux, lineas); };
    EXPECT_EQ(o.nueva("0001"), "0000000001");
    EXPECT_EQ(o.nueva("0001"), "0000000002");
    toma(lineas, "0001", "0000000001", {"E01"});
    toma(lineas, "0001", "0000000002", {"01"});
    ASSERT_TRUE(o.cab.locate("CODOFERTA", {"0000000002"}));
    o.cab.deleteRecord();
    EXPECT_EQ(o.cab.recordCount(), 1);
    EXPECT_TRUE(lineasDe("0001", "0000000002").isEmpty());
    EXPECT_EQ(lineasDe("0001", "0000000001"), QStringList({"E01"}));
    // With 0000000001 the highest left, 0000000002 is given out again. Lines left behind would
    // have turned up in this new offer.
    EXPECT_EQ(o.nueva("0001"), "0000000002");
    EXPECT_TRUE(lineasDe("0001", "0000000002").isEmpty());
}

TEST_F(ChapterOffers, ASupplierColumnBelongsToTheFileAndKeepsItsFormatAndThePrices)
{
    // Both cursors go into every column change, since the file's layout changes under them and
    // each must be reopened on the new one.
    data::Table det(*obra, "DETOFERTA.dbf", "DetOferta"), aux(*obra, "DETOFERTA.dbf", "DetOfertaAux");
    for (data::Table *t : {&det, &aux}) {
        t->setIndexFieldNames("NUMPRE;CODOFERTA;CODPROV;CODIGO;CAP;SUBCAP;MASTER;ORDEN");
        t->open();
    }
    toma(aux, "0001", "0000000001", {"01"});
    // Three items from budget 0001 and one from 0002 make the four records counted further down.
    toma(aux, "0002", "0000000001", {"01"});
    AnadeColumnaProveedor(*obra, "00007", {&det, &aux});
    // The column is named PR_ plus the supplier's code, and the list gives back the code alone.
    EXPECT_EQ(purchasing::ProveedoresConColumna(det), QStringList({"00007"}));
    // The cursors came back open, on the new layout: a typed price stays through the next column.
    ASSERT_TRUE(det.active());
    det.setRange({"0001", "0000000001"});
    ASSERT_TRUE(det.locate("CODIGO", {"E01"}));
    det.edit();
    // Four decimals on purpose, as many as the column keeps, so any rounding on the way would
    // show.
    det["PR_00007"].setAsFloat(17.4567);
    det.post();
    AnadeColumnaProveedor(*obra, "00012", {&det, &aux});
    EXPECT_EQ(purchasing::ProveedoresConColumna(aux), QStringList({"00007", "00012"}));
    // A supplier has at most one column; a second request is refused, not ignored.
    EXPECT_THROW(AnadeColumnaProveedor(*obra, "00012", {&det, &aux}), core::Refusal);

    {
        // Every offer of every budget sees the column; the file keeps its rows and its format.
        xbase::OpenOptions ro;
        ro.readOnly = true;
        // Opened directly through xbase, below the data layer, to see the layout really written to
        // disk.
        auto t = xbase::Table::open(ruta().toStdString(), ro);
        const int i = t->schema().indexOf("PR_00007");
        ASSERT_GE(i, 0);
        EXPECT_EQ(t->schema()[size_t(i)].type, xbase::FieldType::Double);
        EXPECT_EQ(t->schema()[size_t(i)].decimals, 4);
        EXPECT_EQ(t->recordCount(), 4u);
    }
    det.cancelRange();
    det.setRange({"0002", "0000000001"});
    EXPECT_EQ(det.recordCount(), 1);
    // Rows that existed before the column have no price in it; both null and zero count as none.
    EXPECT_TRUE(det["PR_00012"].isNull() || det["PR_00012"].asFloat() == 0);
    det.setRange({"0001", "0000000001"});
    ASSERT_TRUE(det.locate("CODIGO", {"E01"}));
    EXPECT_DOUBLE_EQ(det["PR_00007"].asFloat(), 17.4567);
}

// A column counts as having prices as soon as one line has one: only the first of the three lines
// gets 9.5 here.
TEST_F(ChapterOffers, RemovingAColumnWithPricesAsksFirst)
{
    data::Table det(*obra, "DETOFERTA.dbf", "DetOferta");
    det.setIndexFieldNames("NUMPRE;CODOFERTA;CODPROV;CODIGO;CAP;SUBCAP;MASTER;ORDEN");
    det.open();
    toma(det, "0001", "0000000001", {"01"});
    AnadeColumnaProveedor(*obra, "00007", {&det});
    AnadeColumnaProveedor(*obra, "00012", {&det});
    det.first();
    det.edit();
    det["PR_00007"].setAsFloat(9.5);
    det.post();

    // Without prices the column goes without a question.
    EXPECT_TRUE(QuitaColumnaProveedor(*obra, "00012", {&det}));
    EXPECT_TRUE(answers.texts().isEmpty());
    // With prices: No keeps it, Yes removes it with its prices.
    answers.answer(data::Answer::No);
    // The answer has to be given to the prompt before the call, which asks while it runs. No
    // returns false and leaves the file as it was.
    EXPECT_FALSE(QuitaColumnaProveedor(*obra, "00007", {&det}));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains(QString::fromUtf8("¿ Desea eliminar su columna")));
    EXPECT_EQ(purchasing::ProveedoresConColumna(det), QStringList({"00007"}));
    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(QuitaColumnaProveedor(*obra, "00007", {&det}));
    EXPECT_TRUE(purchasing::ProveedoresConColumna(det).isEmpty());
    // Only the column goes; the three lines stay.
    EXPECT_EQ(det.recordCount(), 3);
    // Removing a column that is no longer there is refused without a question.
    EXPECT_THROW(QuitaColumnaProveedor(*obra, "00007", {&det}), core::Refusal);
}

// Another workstation (a process of its own) has the lines file open: neither an added nor a
// removed column is written, the user is told why, and this program's cursors carry on.
TEST_F(ChapterOffers, ARestructureIsRefusedWhileAnotherProcessHasTheFileOpen)
{
    data::Table det(*obra, "DETOFERTA.dbf", "DetOferta");
    det.open();
    toma(det, "0001", "0000000001", {"01"});
    AnadeColumnaProveedor(*obra, "00007", {&det});
    // Taken after the first column is in place, so any later change to the record width would
    // alter the size.
    const auto tamano = QFileInfo(ruta()).size();

    // Two pipes keep the processes in step: abierta tells the parent that the child has the file
    // open, fin tells the child that it may end.
    int abierta[2], fin[2];
    ASSERT_EQ(pipe(abierta), 0);
    ASSERT_EQ(pipe(fin), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            data::Connection c(works);
            data::Table t(c, "DETOFERTA.dbf");
            t.open();
            // The byte is sent only once the table is open. The read then blocks, which keeps t
            // open until the parent writes to fin.
            char b = 1;
            (void)!write(abierta[1], &b, 1);
            (void)!read(fin[0], &b, 1);
        } catch (...) {
            rc = 1;
        }
        _exit(rc);
    }
    char b = 0;
    // Waits for the child's byte; without it the change could be tried before the file is open
    // over there.
    ASSERT_EQ(read(abierta[0], &b, 1), 1);
    // Adding and removing are both tried, and after each refusal the cursor must be open with its
    // three lines and its one column.
    for (bool anade : {true, false}) {
        try {
            if (anade)
                AnadeColumnaProveedor(*obra, "00012", {&det});
            else
                QuitaColumnaProveedor(*obra, "00007", {&det});
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << "not refused";
        } catch (const core::Refusal &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8("abiertas en otro puesto"))) << e.what();
        }
        EXPECT_TRUE(det.active());
        EXPECT_EQ(det.recordCount(), 3);
        EXPECT_EQ(purchasing::ProveedoresConColumna(det), QStringList({"00007"}));
    }
    (void)!write(fin[1], &b, 1);
    int status = 0;
    // Waiting for the child to end makes sure its table is closed before the change is tried
    // again.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(QFileInfo(ruta()).size(), tamano);
    // Once the other one let go, the same change goes through.
    AnadeColumnaProveedor(*obra, "00012", {&det});
    EXPECT_EQ(purchasing::ProveedoresConColumna(det), QStringList({"00007", "00012"}));
}

} // namespace
