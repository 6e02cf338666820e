// Supplies seen through the general module's supply views, as the supplies window drives them:
// the amounts shown, what an edit through a view does (prices, stock, report totals, the lock of
// checked lines, invoiced reports), the window's filter, and checking lines against delivery
// notes and supplier invoices with the supplier's account entry.

#include "core/Servicios.h"
#include "core/ServiciosPartes.h"
#include "core/StartUpFixture.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/Suministros.h"
#include "purchasing/SuministrosIndustriales.h"
#include "purchasing/SuministrosMaterial.h"
#include "purchasing/SuministrosParte.h"
#include "sales/SalesWiring.h"
#include "workreports/WorkReportsWiring.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>

namespace {

using purchasing::CriteriosSuministros;
using purchasing::EstadoSuministros;
using purchasing::FacturaProveedor;
using purchasing::MarcaSuministros;

// Fifteen digits is the full length of a material code. SetUp stores a card for this one, so tests
// on stock and prices have a row to look at.
const QString kMat = "000000000000123";
// The code of free lines, all zeros. It has no card in the materials table.
const QString kLibre = "000000000000000";
// Reports and lines share this date by default. Since a report is also found by works, budget,
// type and date, a default line matches a default report even when their numbers differ.
const QDate kDia(2026, 3, 10);

// Wires work reports, purchasing and sales together, because one edit of a supply line reaches the
// report's totals, the price list and the supplier's account. It is a named function so that the
// second workstation's module gets the same rules.
void wiring(TDMGeneral &d)
{
    workreports::WireGeneral(d);
    purchasing::WireGeneral(d);
    sales::WireGeneral(d);
}

// Runs the supply rules against a real database with one works, two suppliers and one stocked
// material. The helpers supply, subcontract, report and addRow write rows past the rules; the
// tests then act through the module's views or the purchasing functions, and check the outcome
// with read and count, which open the table afresh. Lines are identified throughout by record
// number, which the views also accept as a bookmark.
class Supplies : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        {
            // The configuration row is written before the module exists, through a connection of
            // its own. The braces close that connection before TDMGeneral opens the same folder.
            data::Connection conn(root + "General_fox");
            data::Table t(conn, "Config.DBF");
            t.open();
            t.append();
            t["NUMERO"].setAsString("001");
            t["REDDECPU"].setAsInteger(2);
            t["REDDECTOT"].setAsInteger(2);
            t.post();
        }
        dm = std::make_unique<TDMGeneral>(root, wiring);
        addRow("Obras.DBF", {{"NUMP", "001/2026"}, {"DENOM", "Casa de campo"}, {"ACTIVA", true}});
        addRow("PROVEEDOR.dbf", {{"CODI", "00007"}, {"NOM", "Cementos del Norte"}});
        addRow("PROVEEDOR.dbf", {{"CODI", "00008"}, {"NOM", "Áridos Sur"}});
        // The stock starts at 100 and CONTEXIST is set, so stock tests can compare with 100 before
        // and after a change.
        addRow("Materiales.dbf", {{"CODI", kMat}, {"DESCRIPCIO", "CEMENTO"}, {"PCOSTE", 9.0}, {"PVP1", 14.0}, {"STOCK", 100.0}, {"CONTEXIST", true}});
    }
    void TearDown() override { dm.reset(); }

    // Edits the first configuration row through the module's own dataset, so that the rules see
    // the new value without a refresh.
    void config(const char *field, const QVariant &value)
    {
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c[field].setValue(value);
        c.post();
    }
    void refreshAll()
    {
        // Closed datasets are passed over, and so is one holding an edit, whose pending values a
        // refresh could disturb.
        for (data::Dataset *d : dm->Datasets())
            if (d->active() && !d->editing())
                d->refresh();
    }
    // Writes one row from field and value pairs through a separate table, then refreshes the
    // module so that its open views show the row. Fields not listed keep what append gives them.
    void addRow(const char *table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t[f].setValue(v);
        t.post();
        refreshAll();
    }
    // A report (header and totals row as the report rules keep them) with one material line.
    int report(int num, bool fact = false)
    {
        addRow("Partes.dbf", {{"NUMPART", num}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia}, {"FACT", fact}});
        return num;
    }
    // A supply line written past the rules; answers its record number.
    uint32_t supply(const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        t.open();
        t.append();
        // The defaults describe a pending line of supplier 00007. NUMPARTE is not among them, so a
        // line belongs to no report number unless the caller gives one.
        const std::vector<std::pair<const char *, QVariant>> base = {
            {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", kDia}, {"CODIPRO", "00007"},
            {"CODMAT", kMat}, {"TIPO", "M"}, {"DESC", "CEMENTO"}, {"CANT", 1.0}, {"PREUCOST", 10.0}, {"COMP", false}, {"COMPFRA", false}};
        for (const auto &[f, v] : base)
            t[f].setValue(v);
        // The caller's values go in after the defaults, so a field named in both ends up with the
        // caller's.
        for (const auto &[f, v] : values)
            t[f].setValue(v);
        t.post();
        const uint32_t recno = t.recNo();
        refreshAll();
        return recno;
    }
    data::Table &sum() { return *dm->Suministros; }
    // A subcontract line written past the rules; answers its record number.
    uint32_t subcontract(const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, "ParteIndustrial.dbf");
        t.open();
        t.append();
        const std::vector<std::pair<const char *, QVariant>> base = {
            {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia}, {"CODPROV", "00007"},
            {"DESCIND", "Alicatado"}, {"CANT", 1.0}, {"PCOST", 10.0}, {"COMP", false}};
        for (const auto &[f, v] : base)
            t[f].setValue(v);
        for (const auto &[f, v] : values)
            t[f].setValue(v);
        t.post();
        const uint32_t recno = t.recNo();
        refreshAll();
        return recno;
    }
    data::Table &ind() { return *dm->SuministrosIndustriales; }
    // The rows a view lists, as `campo` of each.
    static QStringList column(data::Dataset &ds, const char *campo)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds[campo].asString().trimmed();
        return out;
    }
    void go(uint32_t recno)
    {
        // A filter or range left by an earlier step could hide the line, so both are lifted before
        // the refresh and the jump to its record number.
        sum().setFiltered(false);
        sum().cancelRange();
        sum().refresh();
        sum().gotoBookmark(recno);
    }
    // Opens the table anew, so the answer is what was stored and not a value still held in a
    // view's edit. A calculated field of the views cannot be read this way.
    QVariant read(const char *table, uint32_t recno, const char *field)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        t.gotoBookmark(recno);
        return t[field].value();
    }
    // Counts the stored rows, whatever filter or range the module's views have on at the time.
    int count(const char *table)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.recordCount();
    }
    // The rows the supplies view lists, as "CODMAT@dd" of each.
    QStringList listed()
    {
        QStringList out;
        for (sum().first(); !sum().eof(); sum().next())
            out << sum()["NUMDOCPRO"].asString() + "@" + QString::number(sum().fieldByName("DATA").asDate().day());
        return out;
    }
    FacturaProveedor invoice(const QString &prov = "00007")
    {
        FacturaProveedor f;
        f.numero = "F-301";
        f.concepto = "Cemento marzo";
        f.proveedor = prov;
        f.obra = "001/2026";
        f.numEmp = "001";
        f.fecha = QDate(2026, 3, 31);
        f.base = 100;
        f.ivaPct = 21;
        f.irpfPct = 15;
        // The amounts come from the production function: base 100 with 21 % and 15 % gives 21 and
        // 15, and a total of 100 + 21 - 15 = 106. The field apunte keeps its default, with which
        // attaching writes the account entry.
        const purchasing::ImportesFactura i = purchasing::CalculaImportesFactura(f.base, f.irpfPct, f.ivaPct);
        f.importeIva = i.iva;
        f.importeIrpf = i.irpf;
        f.total = i.total;
        return f;
    }

    std::unique_ptr<TDMGeneral> dm;
};

// The amounts are calculated by the views. For the supply, 10 less 15 % is 8.5, times 3 is 25.5,
// and the sale is 12 x 3 = 36. For the warehouse exit, 10 less 10 % is 9, times 2 is 18, and the
// sale is 15 x 2 = 30.
TEST_F(Supplies, AmountsShownByTheViews)
{
    go(supply({{"PREUCOST", 10.0}, {"DTO", 15.0}, {"CANT", 3.0}, {"PREUFACT", 12.0}}));
    EXPECT_DOUBLE_EQ(sum()["PREUCOSTNET"].asFloat(), 8.5);
    EXPECT_DOUBLE_EQ(sum()["TOTCOST"].asFloat(), 25.5);
    EXPECT_DOUBLE_EQ(sum()["TOTPVP"].asFloat(), 36);
    // The supplier's name and the works' description are not stored by the test's line: the view
    // looks them up by CODIPRO and NOBRA.
    EXPECT_EQ(sum()["NOMPROV"].asString().trimmed(), "Cementos del Norte");
    EXPECT_EQ(sum()["DENOMIN"].asString().trimmed(), "Casa de campo");

    // Warehouse exits: the net cost, totals and the kind in words.
    addRow("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 4}, {"CODART", kMat}, {"UD", 2.0}, {"PCOST", 10.0}, {"PORDESC", 10.0},
                                  {"PVP", 15.0}, {"CODIPRO", "00007"}, {"FECHA", kDia}});
    data::Dataset &s = *dm->SalidasAlmacen;
    s.first();
    ASSERT_FALSE(s.eof());
    EXPECT_EQ(s["TIPOSALIDA"].asString(), "SALIDA");
    EXPECT_DOUBLE_EQ(s["PREUCOST"].asFloat(), 9);
    EXPECT_DOUBLE_EQ(s["TOTCOST"].asFloat(), 18);
    EXPECT_DOUBLE_EQ(s["TOTFACT"].asFloat(), 30);
}

// Posting through the view has to do the same follow-up work as an edit in the report: the totals
// become 4 x 11 = 44, and the supplier's price row, which did not exist before, is created at 11.
TEST_F(Supplies, AnEditThroughTheViewPricesAndTotalsAsInTheReport)
{
    report(5);
    const uint32_t r = supply({{"NUMPARTE", 5}, {"CANT", 2.0}, {"PREUCOST", 10.0}});
    go(r);
    sum().edit();
    sum()["CANT"].setAsFloat(4);
    sum()["PREUCOST"].setAsFloat(11);
    sum().post();
    // The report's totals follow the line.
    data::Table tot(*dm->BravonettaGeneral, "TotalParte.dbf");
    tot.open();
    ASSERT_TRUE(tot.locate("NUMPART", {5}));
    EXPECT_DOUBLE_EQ(tot["TCOSTMAT"].asFloat(), 44);
    // The supplier's price list learns the price.
    data::Table pp(*dm->BravonettaGeneral, "PRECPROV.dbf");
    pp.open();
    ASSERT_TRUE(pp.locate("CODIPRO;CODMAT", {"00007", kMat}));
    EXPECT_DOUBLE_EQ(pp["PCOST"].asFloat(), 11);

    // A price of 0 does not replace the supplier's price.
    sum().edit();
    sum()["PREUCOST"].setAsFloat(0);
    sum().post();
    // This table was opened before the second post, so it is refreshed to be sure the price
    // compared is the one stored now.
    pp.refresh();
    ASSERT_TRUE(pp.locate("CODIPRO;CODMAT", {"00007", kMat}));
    EXPECT_DOUBLE_EQ(pp["PCOST"].asFloat(), 11);
}

// A price is learned only for a real material bought from a known supplier. The two pairs break
// one condition each: a free line with a supplier, and a real material without one.
TEST_F(Supplies, FreeLinesAndLinesWithoutSupplierTouchNoPrices)
{
    // The price settings are switched on first, so that an unchanged price is due to the line
    // itself and not to updating being off.
    config("ACTPREUS", true);
    config("ACTPREMAT", true);
    config("TIPACTPREU", 1);
    report(5);
    for (const auto &[codmat, prov] : {std::pair{kLibre, QString("00007")}, std::pair{kMat, QString()}}) {
        go(supply({{"NUMPARTE", 5}, {"CODMAT", codmat}, {"CODIPRO", prov}}));
        sum().edit();
        sum()["PREUCOST"].setAsFloat(3);
        sum().post();
    }
    // No price row was made for either line, and the material's card keeps its cost of 9 although
    // both lines were posted at 3.
    EXPECT_EQ(count("PRECPROV.dbf"), 0);
    data::Table m(*dm->BravonettaGeneral, "Materiales.dbf");
    m.open();
    ASSERT_TRUE(m.locate("CODI", {kMat}));
    EXPECT_DOUBLE_EQ(m["PCOSTE"].asFloat(), 9);
}

// The two locks act at different moments. A line checked by delivery note refuses edit itself, so
// the view stays browsing; a line of an invoiced report can be opened, and post refuses it if the
// quantity has changed.
TEST_F(Supplies, CheckedLinesAndInvoicedReports)
{
    // Checked by delivery note: the edit is refused and said; nothing changes.
    const uint32_t comp = supply({{"COMP", true}, {"CANT", 2.0}});
    go(comp);
    EXPECT_THROW(sum().edit(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "El suministro está comprobado por albarán: no se puede modificar.");
    EXPECT_FALSE(sum().editing());
    // Checked by invoice only: editable.
    report(6);
    go(supply({{"COMPFRA", true}, {"NUMPARTE", 6}}));
    sum().edit();
    sum()["NUMDOCPRO"].setAsString("A-77");
    sum().post();
    EXPECT_EQ(sum()["NUMDOCPRO"].asString(), "A-77");

    // A line of an invoiced report: the cost may be corrected, the quantity not.
    report(9, /*fact=*/true);
    const uint32_t fact = supply({{"NUMPARTE", 9}, {"CANT", 2.0}});
    go(fact);
    // FACT belongs to the report's header, not to the line: the view has to fetch it through
    // NUMPARTE.
    EXPECT_TRUE(sum()["FACT"].asBoolean());
    sum().edit();
    sum()["PREUCOST"].setAsFloat(12);
    sum().post();
    EXPECT_DOUBLE_EQ(read("ParteMaterial.dbf", fact, "PREUCOST").toDouble(), 12);
    // Emptied here so that the count at the end covers the refused quantity alone: one message,
    // not one per field or per check.
    answers.clear();
    sum().edit();
    sum()["CANT"].setAsFloat(5);
    EXPECT_THROW(sum().post(), data::AbortError);
    // The refused post leaves the view still editing. Without the cancel a later move would try to
    // write the quantity again.
    sum().cancel();
    EXPECT_DOUBLE_EQ(read("ParteMaterial.dbf", fact, "CANT").toDouble(), 2);
    EXPECT_EQ(answers.texts().size(), 1);
}

// Every line differs in date, flags or supplier, so each criterion picks out its own set. The
// view's order is compared too, and the function's result tells whether there was anything to
// filter by.
TEST_F(Supplies, FilterByCriteria)
{
    supply({{"NUMDOCPRO", "A-1234"}, {"DATA", QDate(2026, 3, 5)}});
    supply({{"NUMDOCPRO", "B-99"}, {"DATA", QDate(2026, 3, 12)}});
    supply({{"NUMDOCPRO", "C-12"}, {"DATA", QDate(2026, 3, 20)}, {"COMP", true}, {"COMPFRA", true}});
    supply({{"NUMDOCPRO", "D-5"}, {"DATA", QDate(2026, 3, 21)}, {"COMPFRA", true}});
    supply({{"NUMDOCPRO", "E-6"}, {"DATA", QDate(2026, 3, 22)}, {"COMP", true}});
    supply({{"NUMDOCPRO", "F-7"}, {"DATA", QDate(2026, 3, 23)}, {"CODIPRO", "00008"}});
    // A default ClaseSuministros filters by supplier, so clave holds a supplier's code here.
    const purchasing::ClaseSuministros porProveedor;

    struct Case {
        const char *name;
        CriteriosSuministros c;
        QStringList expected;
    };
    // The state is left at its default, which lists pending lines: C, D and E are dated in range
    // but each carries a check flag, so B and F remain.
    CriteriosSuministros desde;
    desde.desde = QDate(2026, 3, 10);
    CriteriosSuministros factura;
    factura.clave = "00007";
    factura.estado = EstadoSuministros::ComprobadosFactura;
    // The delivery-note state leaves out lines also checked by invoice: C has both flags and is
    // listed under the invoice, so E alone is expected.
    CriteriosSuministros albaran;
    albaran.clave = "00007";
    albaran.estado = EstadoSuministros::ComprobadosAlbaran;
    CriteriosSuministros texto;
    texto.albaran = "12";
    texto.estado = EstadoSuministros::Todos;
    // Inside a filter expression an apostrophe could end the quoted text early. The call must
    // still succeed and match nothing.
    CriteriosSuministros comilla;
    comilla.clave = "00007";
    comilla.albaran = "O'12";
    const Case cases[] = {
        // A from date alone: from that date, in date order, every supplier.
        {"from date", desde, {"B-99@12", "F-7@23"}},
        {"checked by invoice, whatever COMP", factura, {"C-12@20", "D-5@21"}},
        {"checked by delivery note", albaran, {"E-6@22"}},
        {"delivery-note text anywhere", texto, {"A-1234@5", "C-12@20"}},
        {"an apostrophe is text", comilla, {}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(purchasing::FiltraSuministros(*dm, porProveedor, c.c)) << c.name;
        EXPECT_EQ(listed(), c.expected) << c.name;
    }
    // The order left by the last case, which had a supplier: by supplier and then date. The
    // date-only case above had to list both suppliers in plain date order.
    EXPECT_EQ(sum().indexFieldNames(), "CODIPRO;DATA");
    // No criteria: nothing filters.
    EXPECT_FALSE(purchasing::FiltraSuministros(*dm, porProveedor, CriteriosSuministros{}));
}

// Tax and withholding are rounded to cents before they enter the total, so the total always equals
// the amounts shown: 33.33 + 7.00 = 40.33, and 33.33 - 5.00 = 28.33 where the raw withholding is
// 4.9995.
TEST_F(Supplies, InvoiceAmounts)
{
    struct Case {
        double base, irpf, iva;
        double eIrpf, eIva, eTotal;
    };
    const Case cases[] = {
        {100, 15, 21, 15.00, 21.00, 106.00},
        {33.33, 0, 21, 0, 7.00, 40.33},     // 6.9993 shown and stored as 7.00
        {33.33, 15, 0, 5.00, 0, 28.33},     // the withholding in cents, as totalled
    };
    for (const Case &c : cases) {
        const purchasing::ImportesFactura i = purchasing::CalculaImportesFactura(c.base, c.irpf, c.iva);
        EXPECT_DOUBLE_EQ(i.irpf, c.eIrpf) << c.base;
        EXPECT_DOUBLE_EQ(i.iva, c.eIva) << c.base;
        EXPECT_DOUBLE_EQ(i.total, c.eTotal) << c.base;
    }
    // The base adds each line rounded to cents: 18 + 3.33.
    const uint32_t a = supply({{"CANT", 2.0}, {"PREUCOST", 10.0}, {"DTO", 10.0}});
    const uint32_t b = supply({{"CANT", 1.0}, {"PREUCOST", 3.333}, {"DTO", 0.0}});
    // The field names are parameters because subcontract lines keep their cost in PCOST and go
    // through the same function.
    EXPECT_DOUBLE_EQ(purchasing::BaseLineas(sum(), {a, b}, "CANT", "PREUCOST", "DTO"), 21.33);
}

// Attaching sets both flags, the invoice's number and date, the entry's number and the cost
// chapter on each line, and adds one entry to the supplier's account. The function returns the
// entry's number, which is what ties the lines to it in NUMAP.
TEST_F(Supplies, AttachWritesLinesAndEntryTogether)
{
    const uint32_t conPre = supply({{"NUMPRE", "0002"}});
    // This line has no budget and does have a chapter. It shows the two opposite treatments: an
    // empty budget takes the fallback 0001, while the chapter 07 is overwritten by the invoice's
    // empty one.
    const uint32_t sinPre = supply({{"NUMPRE", ""}, {"CAPCOST", "07"}});
    FacturaProveedor f = invoice();
    f.capitulo = "";   // no cost chapter chosen: the lines' chapter goes
    const int numAp = purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, f, "0001", {conPre, sinPre}, {});
    EXPECT_EQ(numAp, 1);   // an empty ledger starts at 1
    for (uint32_t r : {conPre, sinPre}) {
        EXPECT_TRUE(read("ParteMaterial.dbf", r, "COMP").toBool());
        EXPECT_TRUE(read("ParteMaterial.dbf", r, "COMPFRA").toBool());
        EXPECT_EQ(read("ParteMaterial.dbf", r, "NUMFRAPRO").toString().trimmed(), "F-301");
        EXPECT_EQ(read("ParteMaterial.dbf", r, "FECFRAPRO").toDate(), QDate(2026, 3, 31));
        EXPECT_EQ(read("ParteMaterial.dbf", r, "NUMAP").toInt(), 1);
        EXPECT_EQ(read("ParteMaterial.dbf", r, "CAPCOST").toString().trimmed(), "");
    }
    EXPECT_EQ(read("ParteMaterial.dbf", conPre, "NUMPRE").toString(), "0002");   // kept
    EXPECT_EQ(read("ParteMaterial.dbf", sinPre, "NUMPRE").toString(), "0001");   // the fallback

    data::Table s(*dm->BravonettaGeneral, "Saldos.dbf");
    s.open();
    // One entry for the two lines together. Its credit is the invoice total of 106, with the base,
    // withholding and tax kept apart, and its concept is built from the invoice's number and text.
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["TIPCUEN"].asString(), "P");
    EXPECT_EQ(s["CODI"].asString(), "00007");
    EXPECT_EQ(s["CONCEPTO"].asString().trimmed(), "S/Fra. F-301 - Cemento marzo");
    EXPECT_DOUBLE_EQ(s["HABSAL"].asFloat(), 106);
    EXPECT_DOUBLE_EQ(s["IMPORTE"].asFloat(), 100);
    EXPECT_DOUBLE_EQ(s["IMPORTIRPF"].asFloat(), 15);
    EXPECT_DOUBLE_EQ(s["IMPORTEIVA"].asFloat(), 21);

    // Without the account entry: lines attached with NUMAP 0, no entry.
    const uint32_t otra = supply({});
    // With apunte off the lines are still marked as invoiced, but there is no entry to point to,
    // so both the result and NUMAP are 0.
    f.apunte = false;
    EXPECT_EQ(purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, f, "0001", {otra}, {}), 0);
    EXPECT_EQ(read("ParteMaterial.dbf", otra, "NUMAP").toInt(), 0);
    EXPECT_TRUE(read("ParteMaterial.dbf", otra, "COMPFRA").toBool());
    EXPECT_EQ(count("Saldos.dbf"), 1);
}

// Two kinds of failure, one found by the checks and one in the middle of writing. After either,
// the table must look as if nothing had been tried: no entry, no flags and no entry number.
TEST_F(Supplies, AnAttachIsAllOrNothing)
{
    const uint32_t a = supply({});
    const uint32_t b = supply({});
    // Another supplier's line among the selection: refused before anything is written.
    const uint32_t ajena = supply({{"CODIPRO", "00008"}});
    // The valid line goes first in the list on purpose: if lines were checked and written one by
    // one, it would already be marked when the other supplier's line is reached.
    EXPECT_THROW(purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, invoice(), "0001", {a, ajena}, {}),
                 data::AbortError);
    EXPECT_NE(answers.texts().value(0).indexOf("no es del proveedor 00007"), -1);
    EXPECT_EQ(count("Saldos.dbf"), 0);
    EXPECT_FALSE(read("ParteMaterial.dbf", a, "COMPFRA").toBool());

    // A write failing on the second line takes back the first and the entry.
    int writes = 0;
    // The probe is told of each write. Writes that restore old values are let through, or undoing
    // would fail as well, and the counter rises only for ParteMaterial because the conditions
    // before it short-circuit. The entry's own write is therefore not counted.
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("ParteMaterial", Qt::CaseInsensitive) && ++writes == 2)
            throw data::DataError("disco lleno");
    });
    EXPECT_THROW(purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, invoice(), "0001", {a, b}, {}),
                 data::DataError);
    // The probe is set through a static function and keeps a reference to writes. Left in place it
    // would outlive this test's variables and be called by the next test's writes.
    data::WriteScope::setWriteProbe({});
    // The view holds no edit of the line that failed: the next move would write it.
    EXPECT_FALSE(sum().editing());
    EXPECT_EQ(count("Saldos.dbf"), 0);
    EXPECT_FALSE(read("ParteMaterial.dbf", a, "COMPFRA").toBool());
    EXPECT_EQ(read("ParteMaterial.dbf", a, "NUMAP").toInt(), 0);
}

// Separates the three operations on a line: attaching links it to an invoice, marking changes
// flags and keeps an existing link, and removing clears flags and link but leaves the cost chapter
// and the entry.
TEST_F(Supplies, MarkingKeepsTheInvoiceLinkAndRemovingUnlinks)
{
    const uint32_t r = supply({});
    FacturaProveedor f = invoice();
    f.capitulo = "03";
    ASSERT_EQ(purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, f, "0001", {r}, {}), 1);
    // Marking again by delivery note or invoice sets flags only.
    for (MarcaSuministros m : {MarcaSuministros::Albaran, MarcaSuministros::Factura}) {
        // An empty invoice is passed on purpose: if marking copied its fields, the number F-301,
        // the entry number and the chapter 03 would be wiped.
        purchasing::MarcaSuministrosLineas(*dm, m, FacturaProveedor{}, "0001", {r}, {});
        EXPECT_EQ(read("ParteMaterial.dbf", r, "NUMFRAPRO").toString().trimmed(), "F-301");
        EXPECT_EQ(read("ParteMaterial.dbf", r, "NUMAP").toInt(), 1);
        EXPECT_EQ(read("ParteMaterial.dbf", r, "CAPCOST").toString(), "03");
        EXPECT_TRUE(read("ParteMaterial.dbf", r, "COMPFRA").toBool());
    }
    // A pending line marked by delivery note only gets COMP.
    const uint32_t p = supply({});
    purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Albaran, FacturaProveedor{}, "0001", {p}, {});
    EXPECT_TRUE(read("ParteMaterial.dbf", p, "COMP").toBool());
    EXPECT_FALSE(read("ParteMaterial.dbf", p, "COMPFRA").toBool());

    // Removing from the invoice: back to pending, the entry stays with its amounts.
    purchasing::EliminaDeFacturaLineas(*dm, {r}, {});
    EXPECT_FALSE(read("ParteMaterial.dbf", r, "COMP").toBool());
    EXPECT_FALSE(read("ParteMaterial.dbf", r, "COMPFRA").toBool());
    EXPECT_EQ(read("ParteMaterial.dbf", r, "NUMFRAPRO").toString().trimmed(), "");
    EXPECT_EQ(read("ParteMaterial.dbf", r, "NUMAP").toInt(), 0);
    EXPECT_EQ(read("ParteMaterial.dbf", r, "CAPCOST").toString(), "03");
    // The entry survives the removal of its only line: taking a line off an invoice does not touch
    // the supplier's account.
    EXPECT_EQ(count("Saldos.dbf"), 1);
}

// Warehouse entries go in the second list of record numbers. Attaching sets just their two flags;
// the invoice number and entry number they already carry must stay, unlike those of a supply line.
TEST_F(Supplies, WarehouseEntriesTakeTheFlagsOnly)
{
    addRow("DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 3}, {"CODART", kMat}, {"UD", 5.0}, {"PCOST", 10.0}, {"CODIPRO", "00007"},
                                  {"NUMALB", "A-1"}, {"FECHA", kDia}, {"NUMFRAPRO", "VIEJA"}, {"NUMAP", 4}});
    data::Dataset &e = *dm->EntradasAlmacen;
    e.first();
    const uint32_t r = e.bookmark();
    purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, invoice(), "0001", {}, {r});
    EXPECT_TRUE(read("DetExistencias.dbf", r, "COMP").toBool());
    EXPECT_TRUE(read("DetExistencias.dbf", r, "COMPFRA").toBool());
    EXPECT_EQ(read("DetExistencias.dbf", r, "NUMFRAPRO").toString().trimmed(), "VIEJA");
    EXPECT_EQ(read("DetExistencias.dbf", r, "NUMAP").toInt(), 4);
    // The stock of the entry's material is as it was.
    data::Table m(*dm->BravonettaGeneral, "Materiales.dbf");
    m.open();
    ASSERT_TRUE(m.locate("CODI", {kMat}));
    // Marking is an edit of a stock movement, and must not count its 5 units again: the stock
    // stays at 100, not 105. The fixture's own row was written past the rules and did not move it
    // either.
    EXPECT_DOUBLE_EQ(m["STOCK"].asFloat(), 100);
    purchasing::EliminaDeFacturaLineas(*dm, {}, {r});
    EXPECT_FALSE(read("DetExistencias.dbf", r, "COMP").toBool());
    EXPECT_FALSE(read("DetExistencias.dbf", r, "COMPFRA").toBool());
}

// The entry number has to come from the ledger as it is at the moment of writing. A number taken
// from what the second module saw on opening would be 1 again, and lines of two invoices would
// share it.
TEST_F(Supplies, TwoWorkstationsAttachingGetDistinctEntries)
{
    const uint32_t a = supply({});
    const uint32_t b = supply({});
    // The second workstation's module opened before the first one wrote anything.
    TDMGeneral otro(root, wiring);
    EXPECT_EQ(purchasing::MarcaSuministrosLineas(*dm, MarcaSuministros::Adjuntar, invoice(), "0001", {a}, {}), 1);
    // Only the supplies are refreshed by hand, not Saldos: finding the first workstation's entry
    // is left to the function.
    otro.Suministros->refresh();
    EXPECT_EQ(purchasing::MarcaSuministrosLineas(otro, MarcaSuministros::Adjuntar, invoice(), "0001", {b}, {}), 2);
    EXPECT_EQ(read("ParteMaterial.dbf", b, "NUMAP").toInt(), 2);
    EXPECT_EQ(count("Saldos.dbf"), 2);
}

// --- A line and its report -------------------------------------------------------------------

TEST_F(Supplies, TheLinesOfAReportTakeItsBudget)
{
    struct Case {
        const char *name;
        int parte;
        QString presupuesto;
        bool falla;            // the second line's write fails
        int cambiadas;         // -1: the rule fails
        QStringList despues;   // NUMPRE of two lines of report 5, one of no report, one of report 6
    };
    // The starting budgets, in the order the lines are created below. A case expecting no change,
    // or a full undo, compares with this list.
    const QStringList antes = {"0002", "0003", "0002", "0002"};
    const Case cases[] = {
        {"report 5 follows its header", 5, "0001", false, 2, {"0001", "0001", "0002", "0002"}},
        {"a line with the budget already is left", 5, "0003", false, 1, {"0003", "0003", "0002", "0002"}},
        {"the lines of no report are no report's", 0, "0003", false, 0, antes},
        {"an empty budget changes nothing", 5, "  ", false, 0, antes},
        {"a write failing on the second line takes back the first", 5, "0001", true, -1, antes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t lineas[] = {supply({{"NUMPARTE", 5}, {"NUMPRE", "0002"}}), supply({{"NUMPARTE", 5}, {"NUMPRE", "0003"}}),
                                   supply({{"NUMPARTE", 0}, {"NUMPRE", "0002"}}), supply({{"NUMPARTE", 6}, {"NUMPRE", "0002"}})};
        int escritas = 0;
        // Installed after the four lines exist, so the count starts with the rule's own writes:
        // the first line of report 5 passes and the second one fails.
        if (c.falla)
            data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
                if (!restoring && table.contains("ParteMaterial", Qt::CaseInsensitive) && ++escritas == 2)
                    throw data::DataError("disco lleno");
            });
        if (c.cambiadas < 0)
            EXPECT_THROW(purchasing::AsignaPresupuestoParte(*dm, c.parte, c.presupuesto), data::DataError);
        else
            EXPECT_EQ(purchasing::AsignaPresupuestoParte(*dm, c.parte, c.presupuesto), c.cambiadas);
        // Taken off before the clean-up below, which also writes to ParteMaterial.
        data::WriteScope::setWriteProbe({});
        QStringList despues;
        for (uint32_t l : lineas)
            despues << read("ParteMaterial.dbf", l, "NUMPRE").toString();
        EXPECT_EQ(despues, c.despues);
        // Each case starts from its own lines.
        data::Connection conn(root + "General_fox");
        data::Table t(conn, "ParteMaterial.dbf");
        t.open();
        // The step is first and not next, because the row just visited has been deleted. The loop
        // ends when the table is empty and the cursor is at the end.
        for (t.first(); !t.eof(); t.first())
            t.deleteRecord();
        refreshAll();
    }
}

// Deletes a line whose report no longer exists and gives its units back to the stock, as one
// operation. The result tells apart a line deleted, one that does belong to a report, and one no
// longer there; a checked line is refused with an exception instead.
TEST_F(Supplies, ALineOfNoReportIsDeletedWithItsStock)
{
    // Opens the card afresh at each call, so that the figure is the stored one after a delete or
    // an undo.
    const auto stock = [&] {
        data::Table m(*dm->BravonettaGeneral, "Materiales.dbf");
        m.open();
        EXPECT_TRUE(m.locate("CODI", {kMat}));
        return m["STOCK"].asFloat();
    };
    // Report 2 is gone; its line of 4 units of a material that keeps stock.
    const uint32_t sinParte = supply({{"NUMPARTE", 2}, {"CANT", 4.0}, {"NUMPRE", "0009"}});
    go(sinParte);

    // A write failing half-way (the line itself, after the stock moved) leaves both as they were.
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("ParteMaterial", Qt::CaseInsensitive))
            throw data::DataError("disco lleno");
    });
    EXPECT_THROW(purchasing::BorraSuministroSinParte(*dm, sinParte), data::DataError);
    data::WriteScope::setWriteProbe({});
    EXPECT_EQ(count("ParteMaterial.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock(), 100);

    // Refused: a checked line (the delete rules say why), a line whose report exists after all.
    const uint32_t comprobada = supply({{"NUMPARTE", 3}, {"COMP", true}, {"NUMPRE", "0009"}});
    answers.clear();
    EXPECT_THROW(purchasing::BorraSuministroSinParte(*dm, comprobada), data::AbortError);
    EXPECT_EQ(answers.texts().size(), 1);
    config("STOCKPART", true);
    report(7);
    // There is no report number 4, yet the line's works, budget, type and date are those of report
    // 7. A matching key is enough to count as having a report, even when the number leads nowhere.
    const uint32_t conParte = supply({{"NUMPARTE", 4}});   // the key of report 7
    EXPECT_EQ(purchasing::BorraSuministroSinParte(*dm, conParte), purchasing::ResultadoLinea::TieneParte);
    EXPECT_EQ(count("ParteMaterial.dbf"), 3);

    // Deleted: the stock comes back; a second try finds the line gone.
    answers.clear();
    // The 4 units go back to the material, 100 + 4 = 104, and no message or question appears, so
    // any confirmation is left to the caller.
    EXPECT_EQ(purchasing::BorraSuministroSinParte(*dm, sinParte), purchasing::ResultadoLinea::Hecho);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    EXPECT_EQ(count("ParteMaterial.dbf"), 2);
    EXPECT_DOUBLE_EQ(stock(), 104);
    EXPECT_EQ(purchasing::BorraSuministroSinParte(*dm, sinParte), purchasing::ResultadoLinea::NoEsta);

    // A subcontract line: only one of no report number goes.
    const uint32_t ind0 = subcontract({{"NUMPARTE", 0}});
    const uint32_t ind9 = subcontract({{"NUMPARTE", 9}});
    // No report 9 exists in this test, but for subcontract lines any number other than 0 counts as
    // having a report. Here the key is not looked at to find one.
    EXPECT_EQ(purchasing::BorraIndustrialSinParte(*dm, ind9), purchasing::ResultadoLinea::TieneParte);
    EXPECT_EQ(purchasing::BorraIndustrialSinParte(*dm, ind0), purchasing::ResultadoLinea::Hecho);
    EXPECT_EQ(count("ParteIndustrial.dbf"), 1);
    EXPECT_EQ(purchasing::BorraIndustrialSinParte(*dm, ind0), purchasing::ResultadoLinea::NoEsta);
}

// Moving a line to another report finds or makes that report, rewrites the line and updates the
// totals of both reports. The cost totals are followed at each step: 23 in report 5, then 20 and
// 3, then 0 and 23.
TEST_F(Supplies, ALineMovedToAnotherReportTakesItsTotalsAlong)
{
    // Answers 0 when the report has no totals row, so a missing row and a row of zero cost look
    // alike to the checks below.
    const auto coste = [&](int parte) {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        return t.locate("NUMPART", {parte}) ? t["TCOSTMAT"].asFloat() : 0.0;
    };
    report(5);
    const uint32_t a = supply({{"NUMPARTE", 5}, {"CANT", 2.0}, {"PREUCOST", 10.0}});
    const uint32_t b = supply({{"NUMPARTE", 5}, {"CANT", 1.0}, {"PREUCOST", 3.0}, {"NUMPRE", ""}});
    // The totals service is a function object filled in by the wiring, so it is checked before the
    // call. It is called by hand because supply writes past the rules and leaves no totals: 2 x 10
    // + 1 x 3 = 23.
    ASSERT_TRUE(serviciosPartes().reescribeTotales);
    serviciosPartes().reescribeTotales(5);
    ASSERT_DOUBLE_EQ(coste(5), 23);
    const int partes = count("Partes.dbf");
    // The key of the target report: works, budget, type and date. It differs from report 5 in both
    // budget and type, so no report matches it yet.
    const core::ClaveParte otroTipo{"001/2026", "0002", "P", kDia};

    // A write failing half-way (the line, after its new report was made) leaves no report made,
    // and the view holds no edit the next move would write.
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("ParteMaterial", Qt::CaseInsensitive))
            throw data::DataError("disco lleno");
    });
    EXPECT_THROW(purchasing::CambiaParteSuministro(*dm, b, otroTipo), data::DataError);
    data::WriteScope::setWriteProbe({});
    EXPECT_FALSE(sum().editing());
    // The new report had been made when the line's write failed, so an unchanged count shows that
    // it was taken back together with the line.
    EXPECT_EQ(count("Partes.dbf"), partes);
    EXPECT_EQ(read("ParteMaterial.dbf", b, "NUMPARTE").toInt(), 5);
    EXPECT_DOUBLE_EQ(coste(5), 23);

    // To a key of no report: one is made; the line takes its type, number and (having none) budget.
    const purchasing::CambioParte hecho = purchasing::CambiaParteSuministro(*dm, b, otroTipo);
    EXPECT_EQ(hecho.estado, purchasing::ResultadoLinea::Hecho);
    EXPECT_TRUE(hecho.nuevo);
    EXPECT_NE(hecho.parte, 5);
    EXPECT_EQ(count("Partes.dbf"), partes + 1);
    EXPECT_EQ(read("ParteMaterial.dbf", b, "NUMPARTE").toInt(), hecho.parte);
    EXPECT_EQ(read("ParteMaterial.dbf", b, "TIPPART").toString(), "P");
    EXPECT_EQ(read("ParteMaterial.dbf", b, "NUMPRE").toString(), "0002");
    EXPECT_DOUBLE_EQ(coste(5), 20);
    EXPECT_DOUBLE_EQ(coste(hecho.parte), 3);

    // To that report again, from the other line: found, not made; a budget of its own stays.
    const purchasing::CambioParte otra = purchasing::CambiaParteSuministro(*dm, a, otroTipo);
    EXPECT_FALSE(otra.nuevo);
    EXPECT_EQ(otra.parte, hecho.parte);
    EXPECT_EQ(count("Partes.dbf"), partes + 1);
    // This line came with budget 0001 and keeps it, although its new report has 0002. Only a line
    // with an empty budget takes the report's.
    EXPECT_EQ(read("ParteMaterial.dbf", a, "NUMPRE").toString(), "0001");
    EXPECT_DOUBLE_EQ(coste(5), 0);
    EXPECT_DOUBLE_EQ(coste(hecho.parte), 23);

    // A line gone from the list: refused before anything is made.
    EXPECT_EQ(purchasing::CambiaParteSuministro(*dm, 999, core::ClaveParte{"001/2026", "0001", "N", kDia}).estado,
              purchasing::ResultadoLinea::NoEsta);
    EXPECT_EQ(count("Partes.dbf"), partes + 1);
}

// --- By material ----------------------------------------------------------------------------

TEST_F(Supplies, TypedTextGivesTheMaterialsCode)
{
    addRow("Materiales.dbf", {{"CODI", "000000000000456"}, {"DESCRIPCIO", "ARENA"}, {"CODI2", "FAB-9"}, {"EAN", "8412345678905"}});
    addRow("PRECPROV.dbf", {{"CODIPRO", "00007"}, {"CODMAT", "000000000000456"}, {"REFPRO", "NORTE-1"}});
    const struct {
        const char *tecleado, *codigo;
    } cases[] = {
        {"0", "000000000000000"},          // the free lines
        {"8412345678905", "000000000000456"},   // EAN
        {"FAB-9", "000000000000456"},           // manufacturer's code
        {"NORTE-1", "000000000000456"},         // a supplier's reference
        {"123", "000000000000123"},             // a number, padded
        {"125", ""},                            // no such material
        {"ABC", ""},
        {"999999999999999", "999999999999999"}, // fifteen characters stand as they are
    };
    // The padded number 125 gives an empty text because no card has that code, while a text
    // already fifteen characters long is returned even without a card. A caller cannot take a
    // non-empty answer as proof that the material exists.
    for (const auto &c : cases)
        EXPECT_EQ(purchasing::ResuelveCodigoMaterial(*dm, c.tecleado), c.codigo) << c.tecleado;
}

// The same filter with the material as its key. An empty code is a real choice here and lists the
// lines without a material, while the all-zero code lists the free lines; the two must not be
// mixed.
TEST_F(Supplies, FilterByMaterial)
{
    supply({{"NUMDOCPRO", "M-1"}, {"DATA", QDate(2026, 3, 5)}});
    // This line carries warehouse movement numbers, which is how the filter for exits recognises
    // it.
    supply({{"NUMDOCPRO", "M-2"}, {"DATA", QDate(2026, 3, 12)}, {"NUMRECMOV", 7}, {"NUMDOC", 4}});
    supply({{"NUMDOCPRO", "M-3"}, {"DATA", QDate(2026, 3, 12)}, {"NOBRA", "002/2026"}});
    supply({{"NUMDOCPRO", "L-1"}, {"DATA", QDate(2026, 3, 6)}, {"CODMAT", kLibre}});
    supply({{"NUMDOCPRO", "V-1"}, {"DATA", QDate(2026, 3, 7)}, {"CODMAT", ""}});
    const purchasing::ClaseSuministros porMaterial = purchasing::ClasePorMaterial();

    struct Case {
        const char *name;
        QString clave, obra;
        bool salidas;
        QStringList expected;
    };
    const Case cases[] = {
        {"every line of the material", kMat, "", false, {"M-1@5", "M-2@12", "M-3@12"}},
        {"of one works", kMat, "001/2026", false, {"M-1@5", "M-2@12"}},
        {"exits: made by warehouse movements", kMat, "", true, {"M-2@12"}},
        {"free lines", kLibre, "", false, {"L-1@6"}},
        {"no code: the lines without one", "", "", false, {"V-1@7"}},
    };
    for (const Case &c : cases) {
        CriteriosSuministros k;
        k.clave = c.clave;
        k.obra = c.obra;
        k.soloMovimientos = c.salidas;
        k.estado = EstadoSuministros::Todos;
        ASSERT_TRUE(purchasing::FiltraSuministros(*dm, porMaterial, k)) << c.name;
        EXPECT_EQ(listed(), c.expected) << c.name;
    }

    // The entries: kind "0" only, whatever the state; without a works the dates limit every
    // entry, those of a works too.
    for (const auto &[tipo, obra, dia] : {std::tuple{"0", "", 5}, std::tuple{"0", "001/2026", 20}, std::tuple{"0", "001/2026", 2},
                                          std::tuple{"1", "001/2026", 6}})
        addRow("DetExistencias.dbf", {{"TIPO", tipo}, {"NUM", dia}, {"CODART", kMat}, {"UD", 1.0}, {"NOBRA", obra},
                                      {"FECHA", QDate(2026, 3, dia)}, {"CODIPRO", "00007"}});
    CriteriosSuministros k;
    k.clave = kMat;
    k.estado = EstadoSuministros::Todos;
    k.desde = QDate(2026, 3, 4);
    k.hasta = QDate(2026, 3, 25);
    ASSERT_TRUE(purchasing::FiltraSuministros(*dm, porMaterial, k));
    EXPECT_EQ(column(*dm->EntradasAlmacen, "NUM"), QStringList({"5", "20"}));
    // Naming the works drops entry 5, which has none. Entry 20 stays, being both of the works and
    // within the dates.
    k.obra = "001/2026";
    ASSERT_TRUE(purchasing::FiltraSuministros(*dm, porMaterial, k));
    EXPECT_EQ(column(*dm->EntradasAlmacen, "NUM"), QStringList({"20"}));
}

// --- Subcontract lines ------------------------------------------------------------------------

TEST_F(Supplies, SubcontractAmountsAndInvoicedReports)
{
    report(9, /*fact=*/true);
    const uint32_t r = subcontract({{"NUMPARTE", 9}, {"PCOST", 12.3457}, {"DTO", 10.0}, {"CANT", 3.0}, {"PFACT", 3.5}});
    ind().refresh();
    ind().gotoBookmark(r);
    // The net cost 11.11113 is rounded to 11.1111 before it is multiplied.
    EXPECT_NEAR(ind()["TOTCOST"].asFloat(), 33.3333, 1e-9);
    EXPECT_DOUBLE_EQ(ind()["TOTPVP"].asFloat(), 10.5);
    EXPECT_TRUE(ind()["FACT"].asBoolean());
    // The invoice base rounds each line to cents: 33.33 + 5.12 (5.125 half to even).
    const uint32_t b = subcontract({{"CANT", 1.0}, {"PCOST", 5.125}});
    EXPECT_DOUBLE_EQ(purchasing::BaseLineas(ind(), {r, b}, "CANT", "PCOST", "DTO"), 38.45);
    // Creating the second line refreshed the view and the sum visited both lines, so the cursor is
    // put back on the first before it is edited.
    ind().gotoBookmark(r);

    // An invoiced report: cost and discount may be corrected, quantity and sale price not.
    ind().edit();
    ind()["PCOST"].setAsFloat(12);
    ind().post();
    EXPECT_DOUBLE_EQ(read("ParteIndustrial.dbf", r, "PCOST").toDouble(), 12);
    // Each field is tried in an edit of its own and cancelled after the refusal, so one field's
    // rejection cannot hide that the other was accepted.
    for (const char *campo : {"CANT", "PFACT"}) {
        ind().edit();
        ind()[campo].setAsFloat(5);
        EXPECT_THROW(ind().post(), data::AbortError) << campo;
        ind().cancel();
    }
    EXPECT_DOUBLE_EQ(read("ParteIndustrial.dbf", r, "CANT").toDouble(), 3);
    EXPECT_DOUBLE_EQ(read("ParteIndustrial.dbf", r, "PFACT").toDouble(), 3.5);

}

// Checks which combinations of supplier, works, budget, dates and state select subcontract lines.
// The expected lists are in date order, as in A, C, B, E for 5, 12 and 20 March and 1 April.
TEST_F(Supplies, FilterSubcontractLines)
{
    subcontract({{"DESCIND", "A"}, {"DATA", QDate(2026, 3, 5)}, {"NUMPRE", "0001"}});
    subcontract({{"DESCIND", "B"}, {"DATA", QDate(2026, 3, 20)}, {"NUMPRE", "0001"}, {"COMP", true}});
    // Another budget, dated between: a range over supplier, works, budget and date would cut it.
    subcontract({{"DESCIND", "C"}, {"DATA", QDate(2026, 3, 12)}, {"NUMPRE", "0002"}});
    subcontract({{"DESCIND", "D"}, {"DATA", QDate(2026, 3, 12)}, {"CODPROV", "00008"}});
    subcontract({{"DESCIND", "E"}, {"DATA", QDate(2026, 4, 1)}, {"NOBRA", "002/2026"}});

    struct Case {
        const char *name;
        QString prov, obra, pre;
        QDate desde, hasta;
        EstadoSuministros estado;
        QStringList expected;
    };
    const QDate d4(2026, 3, 4), d25(2026, 3, 25);
    // An empty text or date means no limit on that field. Line D belongs to supplier 00008 and
    // line E to other works, so they show up only where neither condition excludes them.
    const Case cases[] = {
        {"supplier, works and budget", "00007", "001/2026", "0001", {}, {}, EstadoSuministros::Todos, {"A", "B"}},
        {"supplier and works, every budget within the dates", "00007", "001/2026", "", d4, d25, EstadoSuministros::Todos, {"A", "B", "C"}},
        {"pending only", "00007", "001/2026", "", d4, d25, EstadoSuministros::Pendientes, {"A", "C"}},
        {"checked", "00007", "", "", {}, {}, EstadoSuministros::ComprobadosAlbaran, {"B"}},
        {"checked by invoice lists every line", "00007", "", "", {}, {}, EstadoSuministros::ComprobadosFactura, {"A", "C", "B", "E"}},
        {"dates only, whatever supplier or works", "", "", "", QDate(2026, 3, 10), d25, EstadoSuministros::Todos, {"C", "D", "B"}},
        {"works and budget", "", "001/2026", "0002", {}, {}, EstadoSuministros::Todos, {"C"}},
    };
    for (const Case &c : cases) {
        CriteriosSuministros k;
        k.clave = c.prov;
        k.obra = c.obra;
        k.presupuesto = c.pre;
        k.desde = c.desde;
        k.hasta = c.hasta;
        k.estado = c.estado;
        ASSERT_TRUE(purchasing::FiltraSuministrosIndustriales(*dm, k)) << c.name;
        EXPECT_EQ(column(ind(), "DESCIND"), c.expected) << c.name;
    }
    CriteriosSuministros vacio;
    // Asking for every state is not a criterion by itself: with nothing else given, the function
    // answers false, as it does for supplies.
    vacio.estado = EstadoSuministros::Todos;
    EXPECT_FALSE(purchasing::FiltraSuministrosIndustriales(*dm, vacio));
}

// Takes subcontract lines through attaching, marking, removing and the deletion of the entry. They
// have the single flag COMP, so being checked by delivery note and by invoice look the same in the
// table.
TEST_F(Supplies, SubcontractLinesAttachedMarkedAndRemoved)
{
    const uint32_t conPre = subcontract({{"NUMPRE", "0002"}, {"CANT", 3.0}, {"PCOST", 12.3457}, {"DTO", 10.0}});
    const uint32_t sinPre = subcontract({{"NUMPRE", ""}, {"CAPCOST", "05"}});
    FacturaProveedor f = invoice();
    f.capitulo = "03";
    // No budget chosen in the dialog: an empty budget takes the last selected line's.
    EXPECT_EQ(purchasing::MarcaIndustrialesLineas(*dm, MarcaSuministros::Adjuntar, f, "0007", {conPre, sinPre}), 1);
    for (uint32_t r : {conPre, sinPre}) {
        EXPECT_TRUE(read("ParteIndustrial.dbf", r, "COMP").toBool());
        EXPECT_EQ(read("ParteIndustrial.dbf", r, "CAPCOST").toString(), "03");
        EXPECT_EQ(read("ParteIndustrial.dbf", r, "NUMAP").toInt(), 1);
    }
    EXPECT_EQ(read("ParteIndustrial.dbf", conPre, "NUMPRE").toString(), "0002");
    EXPECT_EQ(read("ParteIndustrial.dbf", sinPre, "NUMPRE").toString(), "0007");
    // The dialog's budget when it chose one.
    const uint32_t otra = subcontract({{"NUMPRE", ""}});
    // A budget in the invoice wins over the fallback argument: the line gets 0003 and not 0007.
    f.presupuesto = "0003";
    f.apunte = false;
    EXPECT_EQ(purchasing::MarcaIndustrialesLineas(*dm, MarcaSuministros::Adjuntar, f, "0007", {otra}), 0);
    EXPECT_EQ(read("ParteIndustrial.dbf", otra, "NUMPRE").toString(), "0003");
    EXPECT_EQ(count("Saldos.dbf"), 1);

    // Marking keeps the cost chapter; by invoice it sets the flag alone.
    const uint32_t albaran = subcontract({{"NUMPRE", ""}, {"CAPCOST", "05"}});
    const uint32_t factura = subcontract({{"NUMPRE", ""}, {"CAPCOST", "05"}});
    purchasing::MarcaIndustrialesLineas(*dm, MarcaSuministros::Albaran, FacturaProveedor{}, "0001", {albaran});
    purchasing::MarcaIndustrialesLineas(*dm, MarcaSuministros::Factura, FacturaProveedor{}, "0001", {factura});
    EXPECT_TRUE(read("ParteIndustrial.dbf", albaran, "COMP").toBool());
    EXPECT_EQ(read("ParteIndustrial.dbf", albaran, "CAPCOST").toString(), "05");
    // The two kinds of marking differ in the budget: by delivery note an empty one is filled with
    // the fallback, by invoice it stays empty.
    EXPECT_EQ(read("ParteIndustrial.dbf", albaran, "NUMPRE").toString(), "0001");
    EXPECT_TRUE(read("ParteIndustrial.dbf", factura, "COMP").toBool());
    EXPECT_EQ(read("ParteIndustrial.dbf", factura, "CAPCOST").toString(), "05");
    EXPECT_EQ(read("ParteIndustrial.dbf", factura, "NUMPRE").toString().trimmed(), "");

    // Removing: back to pending, no entry; the entry stays in the ledger.
    purchasing::EliminaDeFacturaIndustriales(*dm, {conPre});
    EXPECT_FALSE(read("ParteIndustrial.dbf", conPre, "COMP").toBool());
    EXPECT_EQ(read("ParteIndustrial.dbf", conPre, "NUMAP").toInt(), 0);
    EXPECT_EQ(count("Saldos.dbf"), 1);

    // Deleting the entry unlinks the lines still attached with it.
    data::Table &sal = *dm->Saldos;
    sal.refresh();
    ASSERT_TRUE(sal.locate("NUMAP", {1}));
    // Deleting an entry asks for confirmation, so the reply is queued first. The line sinPre is
    // the one to check, since conPre was already unlinked above.
    answers.answer(data::Answer::Yes);
    sal.deleteRecord();
    EXPECT_FALSE(read("ParteIndustrial.dbf", sinPre, "COMP").toBool());
    EXPECT_EQ(read("ParteIndustrial.dbf", sinPre, "NUMAP").toInt(), 0);
}

// The same guarantee as for supplies: a line of another supplier is refused before any write, and
// a failure on the second line undoes the first one and the account entry.
TEST_F(Supplies, ASubcontractAttachIsAllOrNothing)
{
    const uint32_t a = subcontract({});
    const uint32_t b = subcontract({});
    const uint32_t ajena = subcontract({{"CODPROV", "00008"}});
    EXPECT_THROW(purchasing::MarcaIndustrialesLineas(*dm, MarcaSuministros::Adjuntar, invoice(), "0001", {a, ajena}),
                 data::AbortError);
    EXPECT_NE(answers.texts().value(0).indexOf("no es del proveedor 00007"), -1);
    EXPECT_EQ(count("Saldos.dbf"), 0);
    EXPECT_FALSE(read("ParteIndustrial.dbf", a, "COMP").toBool());

    int writes = 0;
    // Watches ParteIndustrial this time and fails its second write, letting restoring writes
    // through so that the undo can finish.
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("ParteIndustrial", Qt::CaseInsensitive) && ++writes == 2)
            throw data::DataError("disco lleno");
    });
    EXPECT_THROW(purchasing::MarcaIndustrialesLineas(*dm, MarcaSuministros::Adjuntar, invoice(), "0001", {a, b}), data::DataError);
    data::WriteScope::setWriteProbe({});
    EXPECT_EQ(count("Saldos.dbf"), 0);
    EXPECT_FALSE(read("ParteIndustrial.dbf", a, "COMP").toBool());
    EXPECT_EQ(read("ParteIndustrial.dbf", a, "NUMAP").toInt(), 0);
}

} // namespace
