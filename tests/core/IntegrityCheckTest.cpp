// The integrity check over a general database holding the faults it repairs.

#include "core/DatabaseRebuild.h"
#include "core/IntegrityCheck.h"
#include "data/Connection.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// Builds the template database on the first call and hands the same path to later callers, so the
// costly rebuild happens once per test process. Tests must not write here: SetUp copies the files
// out, and a change to the template would leak into each later test. The static directory lives
// until the program ends.
QString emptyGeneralDatabase()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QDir().mkpath(dir.path() + "/General_fox");
        RebuildDatabase(dir.path() + "/General_fox", {}, false);
        made = true;
    }
    return dir.path() + "/General_fox";
}

class IntegrityCheckTest : public ::testing::Test {
protected:
    // Gives the test its own copy of the template and opens the tables over it. The order matters:
    // the files must be in place before the connection and tables use them, and the calculated
    // fields are declared while Obras is still closed.
    void SetUp() override
    {
        const QString from = emptyGeneralDatabase();
        folder = tmp.path() + "/General_fox";
        QDir().mkpath(folder);
        for (const QString &f : QDir(from).entryList(QDir::Files))
            QFile::copy(from + '/' + f, folder + '/' + f);
        conn = std::make_unique<data::Connection>(folder);

        // The general module's datasets the check works on, in the module's order.
        add("Obras", "Obras.DBF", "NUMP");
        // An empty order makes add() skip the index, leaving the table in record order. Config,
        // Partes and Facturas are each registered twice under different names, so two datasets
        // with separate positions work on one file.
        add("Configuracion", "Config.dbf", "");
        add("PartesAux", "Partes.dbf", "NOBRA;DATA");
        add("PartesPersonalAux", "PartePersonal.dbf", "NUMPART");
        add("ParteMaterialAux", "ParteMaterial.dbf", "NUMPARTE");
        add("Facturas", "Facturas.dbf", "NOBRA;SERIE;NUMFAC;DATAFAC");
        add("FacturasAux", "Facturas.dbf", "SERIE;NUMFAC");
        add("CabExistencias", "CabExistencias.dbf", "OBRA;TIPO;DATA");
        add("DetExistenciasAux", "DetExistencias.dbf", "NUM");
        add("DBCapitulos", "DBCAPITULO.dbf", "CAP");
        add("DBPartidas", "DBCodpre.DBF", "CAP;CODIGO");
        add("DBDescomp", "DBDESCOMP.DBF", "CAP;SUBCAP;ORDEN");
        add("ConfiguracionAux", "Config.DBF", "");
        add("PartesControl", "Partes.dbf", "NOBRA;NUMPRE;TIPO;DATA");
        add("TotalParte", "TotalParte.dbf", "NUMPART");

        // The works card's type and client, as the works register computes them.
        data::Table &obras = ds("Obras");
        obras.addCalcField("TIPOBRAFICHA", data::FieldType::String, 1);
        obras.addCalcField("CLIENTE", data::FieldType::String, 5);
        // The card is looked up whenever the fields are calculated, not here, so a test can fill
        // `cards` after SetUp has run. A work without a card gets an empty type and client.
        obras.onCalcFields += [this](data::Dataset &d) {
            const auto card = cards.find(d.fieldByName("NUMP").asString());
            d.fieldByName("TIPOBRAFICHA").setAsString(card == cards.end() ? QString() : card->second.first);
            d.fieldByName("CLIENTE").setAsString(card == cards.end() ? QString() : card->second.second);
        };
        for (auto &t : tables)
            t->open();
        ds("PartesAux").setIndexFieldNames("NOBRA;DATA");
    }

    // `name` is what ds() searches for, and is separate from `file`, since several names can share
    // a file. The table stays closed; SetUp opens them together at the end.
    void add(const char *name, const char *file, const char *order)
    {
        auto t = std::make_unique<data::Table>(*conn, file, name);
        if (*order)
            t->setIndexFieldNames(order);
        tables.push_back(std::move(t));
    }
    // Throws for an unknown name, so a typing error fails the test instead of yielding a null
    // table. The reference stays good if more tables are added, because the vector holds pointers
    // and only those move.
    data::Table &ds(const QString &name)
    {
        for (auto &t : tables)
            if (t->name() == name)
                return *t;
        throw std::runtime_error("no dataset");
    }
    // Appends a row with the values given (null QVariant leaves the field blank).
    void row(const QString &name, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        data::Table &t = ds(name);
        t.append();
        for (const auto &[field, value] : values)
            t.fieldByName(field).setValue(value);
        t.post();
    }
    // Passes raw pointers in the order of the add() calls; the fixture keeps ownership, so the
    // check must not outlive it.
    core::IntegrityCheck check()
    {
        std::vector<data::Dataset *> list;
        for (auto &t : tables)
            list.push_back(t.get());
        return core::IntegrityCheck(list, *conn);
    }
    // Reads `field` of every row of `file`, deleted ones included, in record order.
    QStringList column(const QString &file, const QString &field)
    {
        // Uses a new table without index or master, so the result doesn't depend on the order,
        // position or links of the fixture's own datasets. A null field reads as "<null>", which
        // keeps a blank number or date apart from an empty text.
        data::Table t(*conn, file);
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << (t.fieldByName(field).isNull() ? QStringLiteral("<null>") : t.fieldByName(field).asString());
        return out;
    }
    // For runs that should succeed: the scripted prompt catches the closing message, and exactly
    // one is expected. The ASSERT guards the entries()[0] reads below it, but leaves only this
    // helper; the calling test carries on.
    void run(const core::IntegrityOptions &o)
    {
        data::PromptScope scope(answers);
        check().run(o);
        ASSERT_EQ(answers.entries().size(), 1u);
        EXPECT_EQ(answers.entries()[0].caption, "Información");
        EXPECT_EQ(answers.entries()[0].text, "Proceso de comprobación realizado correctamente.");
        EXPECT_FALSE(conn->showDeleted());
    }

    // Members are destroyed in reverse order, so the tables go before the connection they refer
    // to, and the directory goes last, once nothing has its files open. Keep this order when
    // adding members.
    QTemporaryDir tmp;
    QString folder;
    std::unique_ptr<data::Connection> conn;
    std::vector<std::unique_ptr<data::Table>> tables;
    // Work number to its card's type and client, in that order.
    std::map<QString, std::pair<QString, QString>> cards;
    data::ScriptedPrompt answers;
};

const QDate kDay(2024, 3, 1);

// The rows are ones that the Configuracion, Facturas and Obras options would change, as the tests
// below show, so a repair that ran unasked would be noticed here.
TEST_F(IntegrityCheckTest, NothingTickedChangesNothingAndStillReports)
{
    row("Configuracion", {{"NUMERO", QString()}, {"NOMBRE", "Sin número"}});
    row("Facturas", {{"NUMFAC", "000001"}, {"BASIMP", 1150.0}, {"PORBENIND", 15.0}});
    row("DBPartidas", {{"CAP", "01"}, {"SUBCAP", "12"}});
    run({});
    EXPECT_EQ(column("Config.DBF", "NUMERO"), QStringList{""});
    EXPECT_EQ(column("Facturas.dbf", "IMPBRUT"), QStringList{"<null>"});
    EXPECT_EQ(column("DBCodpre.DBF", "SUBCAP"), QStringList{"12"});
}

TEST_F(IntegrityCheckTest, ContactsAndInvoicesFillBlankNumbersAndGrossAmounts)
{
    // IMPBRUT blank: the empty-value repair makes it 0, then the gross amount is worked out.
    row("Facturas", {{"NUMEMP", "001"}, {"NUMFAC", "000001"}, {"BASIMP", 1150.0}, {"PORBENIND", 15.0}});
    // Already has a gross amount: kept.
    row("Facturas", {{"NUMEMP", "001"}, {"NUMFAC", "000002"}, {"IMPBRUT", 70.0}, {"BASIMP", 100.0}, {"PORBENIND", 0.0}});
    // No company: takes "001".
    row("Facturas", {{"NUMFAC", "000003"}, {"IMPBRUT", 5.0}});

    run({.Facturas = true});

    // The first amount is the base with its percentage taken out: 1150 / (1 + 15/100) = 1000. The
    // second stays 70 although its base of 100 at 0 percent would give 100.
    EXPECT_EQ(column("Facturas.dbf", "IMPBRUT"), (QStringList{"1000", "70", "5"}));
    EXPECT_EQ(column("Facturas.dbf", "NUMEMP"), (QStringList{"001", "001", "001"}));
    // Other blank numerics became 0, blank logicals false; dates stay empty.
    data::Table f(*conn, "Facturas.dbf");
    f.open();
    f.first();
    // Looks at the first invoice only, which was added with most of its fields blank.
    for (const auto &field : f.fields()) {
        if (field->dataType() == data::FieldType::Date || field->dataType() == data::FieldType::Memo
            || field->dataType() == data::FieldType::Blob)
            continue;
        EXPECT_FALSE(field->isNull()) << field->fieldName().toStdString();
    }
    EXPECT_TRUE(f.fieldByName("DATAFAC").isNull());
}

// New numbers follow the highest one in use, not the first gap: with 001 and 003 taken, the blanks
// become 004 and 005 in record order, and 002 stays unused.
TEST_F(IntegrityCheckTest, CompaniesWithoutNumberTakeFreeNumbers)
{
    row("Configuracion", {{"NUMERO", "001"}, {"NOMBRE", "Primera"}});
    row("Configuracion", {{"NUMERO", QString()}, {"NOMBRE", "Sin número A"}});
    row("Configuracion", {{"NUMERO", "003"}, {"NOMBRE", "Tercera, desactivada"}});
    row("Configuracion", {{"NUMERO", QString()}, {"NOMBRE", "Sin número B"}});
    run({.Configuracion = true});
    EXPECT_EQ(column("Config.DBF", "NUMERO"), (QStringList{"001", "004", "003", "005"}));
}

// With no number in use to count from, numbering starts at 001.
TEST_F(IntegrityCheckTest, FirstCompanyWithoutNumberGetsOne)
{
    row("Configuracion", {{"NUMERO", QString()}, {"NOMBRE", "Única"}});
    run({.Configuracion = true});
    EXPECT_EQ(column("Config.DBF", "NUMERO"), QStringList{"001"});
}

// A blank ACTIVA becomes true and a blank TIPO takes the card's, but values already there stay:
// the second work keeps "A" against the card's "C". The client differs: the card's replaces the
// stored one, 00001 becoming 00002, unless the card has none.
TEST_F(IntegrityCheckTest, WorksRegisterFollowsItsWorksCards)
{
    cards["001/2024"] = {"P", "00002"};
    cards["002/2024"] = {"C", ""};   // card unreadable: no client
    row("Obras", {{"NUMP", "001/2024"}, {"CODCLI", "00001"}});
    row("Obras", {{"NUMP", "002/2024"}, {"CODCLI", "00009"}, {"TIPO", "A"}, {"ACTIVA", false}});
    run({.Obras = true});
    EXPECT_EQ(column("Obras.DBF", "ACTIVA"), (QStringList{"True", "False"}));
    EXPECT_EQ(column("Obras.DBF", "TIPO"), (QStringList{"P", "A"}));
    EXPECT_EQ(column("Obras.DBF", "CODCLI"), (QStringList{"00002", "00009"}));
}

// Numbers are trimmed, then filled with zeros on the left: "12" gets thirteen zeros and " 7"
// fourteen. One already fifteen long is unchanged.
TEST_F(IntegrityCheckTest, PriceBaseItemNumbersArePaddedToFifteen)
{
    row("DBCapitulos", {{"CAP", "01"}});
    row("DBPartidas", {{"CAP", "01"}, {"SUBCAP", "12"}, {"CODIGO", "A"}});
    row("DBPartidas", {{"CAP", "01"}, {"SUBCAP", "123456789012345"}, {"CODIGO", "B"}});
    row("DBDescomp", {{"CAP", "01"}, {"SUBCAP", " 7"}, {"ORDEN", 1.0}});
    // Linked as master and detail, the " 7" line matches neither item and would be out of view.
    // The check must reach it all the same, and put both links back afterwards, as the last two
    // expectations require.
    ds("DBPartidas").setMasterSource(&ds("DBCapitulos"), "CAP");
    ds("DBDescomp").setMasterSource(&ds("DBPartidas"), "CAP;SUBCAP");
    run({.Obras = true});
    EXPECT_EQ(column("DBCodpre.DBF", "SUBCAP"), (QStringList{"000000000000012", "123456789012345"}));
    EXPECT_EQ(column("DBDESCOMP.DBF", "SUBCAP"), QStringList{"000000000000007"});
    EXPECT_EQ(ds("DBPartidas").masterSource(), &ds("DBCapitulos"));
    EXPECT_EQ(ds("DBDescomp").masterSource(), &ds("DBPartidas"));
}

TEST_F(IntegrityCheckTest, StockLinesTakeTheirDocumentsWorks)
{
    row("CabExistencias", {{"NUM", 5}, {"OBRA", "002/2024"}, {"TIPO", "0"}});
    row("DetExistenciasAux", {{"NUM", 5}});
    row("DetExistenciasAux", {{"NUM", 9}});
    row("DetExistenciasAux", {{"NUM", 5}, {"NOBRA", "003/2024"}});
    run({.Partes = true});
    EXPECT_EQ(column("DetExistencias.dbf", "NOBRA"), (QStringList{"002/2024", "", "003/2024"}));
    EXPECT_EQ(ds("CabExistencias").indexFieldNames(), "OBRA;TIPO;DATA");
}

// Report 1 matches the invoice on company, series and number, and its total, tied by NUMPART, ends
// with the same date. Both datasets must get their index order back after the run.
TEST_F(IntegrityCheckTest, InvoicedReportsAndTheirTotalsTakeTheInvoiceDate)
{
    row("Facturas", {{"NUMEMP", "001"}, {"SERIE", "A"}, {"NUMFAC", "000010"}, {"DATAFAC", kDay}});
    row("PartesAux", {{"NUMPART", 1}, {"NOBRA", "001/2024"}, {"FACT", true}, {"NUMEMP", "001"}, {"SERIE", "A"}, {"NUMFACT", "000010"}});
    // Invoiced, but its invoice is not on file: no date to copy.
    row("PartesAux", {{"NUMPART", 2}, {"NOBRA", "001/2024"}, {"FACT", true}, {"NUMEMP", "001"}, {"SERIE", "A"}, {"NUMFACT", "000099"}});
    row("TotalParte", {{"NUMPART", 1}, {"FACT", true}});
    row("TotalParte", {{"NUMPART", 2}, {"FACT", true}});
    run({.Inventario = true});
    EXPECT_EQ(column("Partes.dbf", "DATAFACT"), (QStringList{"01/03/2024", "<null>"}));
    EXPECT_EQ(column("TotalParte.dbf", "DATAFACT"), (QStringList{"01/03/2024", "<null>"}));
    EXPECT_EQ(ds("Facturas").indexFieldNames(), "NOBRA;SERIE;NUMFAC;DATAFAC");
    EXPECT_EQ(ds("PartesAux").indexFieldNames(), "NOBRA;DATA");
}

TEST_F(IntegrityCheckTest, OrphanLinesRecallTheirDeletedHeader)
{
    // Report 7 was deleted, leaving its labour and material lines with an older budget number.
    row("PartesAux", {{"NUMPART", 7}, {"NOBRA", "001/2024"}, {"NUMPRE", "0002"}, {"TIPO", "A"}, {"DATA", kDay}});
    row("PartesAux", {{"NUMPART", 8}, {"NOBRA", "001/2024"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDay}});
    // Both reports share work and date, so the index doesn't tell them apart; the ASSERT makes
    // sure that 7 is the one deleted.
    ds("PartesAux").first();
    ASSERT_EQ(ds("PartesAux").fieldByName("NUMPART").asInteger(), 7);
    ds("PartesAux").deleteRecord();
    row("PartesPersonalAux", {{"NUMPART", 7}, {"NOBRA", "001/2024"}, {"NUMPRE", "0009"}, {"TIPO", "A"}, {"DATA", kDay}});
    // In material lines the report's type is in TIPPART, which holds the header's "A"; TIPO has a
    // value of its own here.
    row("ParteMaterialAux", {{"NUMPARTE", 7}, {"NOBRA", "001/2024"}, {"NUMPRE", "0009"}, {"TIPO", "M"}, {"TIPPART", "A"}, {"DATA", kDay}});
    // Its header is alive and matches: left alone.
    row("PartesPersonalAux", {{"NUMPART", 8}, {"NOBRA", "001/2024"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDay}});

    run({.DetPartes = true});

    data::Table partes(*conn, "Partes.dbf");
    partes.setIndexFieldNames("NUMPART");
    partes.open();
    EXPECT_EQ(partes.recordCount(), 2);   // report 7 is back
    EXPECT_TRUE(partes.locate("NUMPART", {7}));
    EXPECT_EQ(column("PartePersonal.dbf", "NUMPRE"), (QStringList{"0002", "0001"}));
    EXPECT_EQ(column("ParteMaterial.dbf", "NUMPRE"), QStringList{"0002"});
}

TEST_F(IntegrityCheckTest, ARefusedPostingEndsTheRunWithShowDeletedOff)
{
    row("PartesAux", {{"NUMPART", 7}, {"NOBRA", "001/2024"}, {"NUMPRE", "0002"}, {"TIPO", "A"}, {"DATA", kDay}});
    ds("PartesAux").first();
    ds("PartesAux").deleteRecord();
    row("PartesPersonalAux", {{"NUMPART", 7}, {"NOBRA", "001/2024"}, {"NUMPRE", "0009"}, {"TIPO", "A"}, {"DATA", kDay}});
    // Hooked up only after the line has been added, as row() posts too and would throw here.
    ds("PartesPersonalAux").beforePost += [](data::Dataset &) { throw data::DataError("Registro bloqueado"); };
    // run() can't serve here, since it expects the closing message. The error must reach the
    // caller, with showDeleted switched off on the way out and no success reported.
    data::PromptScope scope(answers);
    EXPECT_THROW(check().run({.DetPartes = true}), data::DataError);
    EXPECT_FALSE(conn->showDeleted());
    EXPECT_TRUE(answers.entries().empty());
}

} // namespace
