// The proforma of the work done on a works: what its pending reports of the period add up to
// (labour by category or group, materials at their first line's prices, auxiliary means by
// description), who it is made out to, its amounts and period header, and that it is made in
// memory: nothing appears in the general folder and no report changes.
#include "support/TestDataRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/InvoiceSummary.h"
#include "sales/ProformaObra.h"
#include "sales/SalesWiring.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each test builds a throwaway company folder through the Proformas fixture, adds report rows to
// it and checks the tables that come back in memory. Rows go in through the fixture's own
// connection; the module under test is opened only when a proforma or a period is first asked for,
// and then stays open until the client on the works card is rewritten. PreparaProforma turns a
// request into named tables, which celda and filas read by table name, row and field.
// LeeObraProforma gives the period and budgets to offer for a works. The table-driven tests create
// a new fixture for each case, so no row passes from one case to the next.
const QString kObra = QStringLiteral("001/2026");
const QDate d1(2026, 3, 2), d2(2026, 3, 9), d3(2026, 3, 16);

// The order of the members matters, since they are destroyed in reverse: the module and the
// connection go before the prompt scope, the scope before the answers it refers to, and the folder
// last.
struct Proformas {
    bvtest::TestDataRoot root;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    std::unique_ptr<data::Connection> c;
    std::unique_ptr<TDMGeneral> dm;
    QString carpeta;

    // Seeds what the tests take for granted. Budgets 0001 and 0002 both exist in CODPRE, but only
    // 0001 has a row in FITPRE, and that row has no client code; the tests of who the proforma is
    // made out to depend on both gaps.
    Proformas()
    {
        root.withIni().withGeneral();
        carpeta = root.addWorks(QStringLiteral("Casa"));
        c = std::make_unique<data::Connection>(root.general());
        fila(*c, "Config.DBF", {{"NUMERO", "001"}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0}, {"REDDECPU", 2}});
        fila(*c, "Obras.DBF", {{"NUMP", kObra}, {"UBICACION", "Casa"}, {"DENOM", "Vivienda en Chinchilla"}});
        fila(*c, "Clientes.DBF", {{"CODI", "00007"}, {"NOM", "Promociones Almansa, S.A."}, {"CIF", "A02000111"}});
        fila(*c, "Clientes.DBF", {{"CODI", "00009"}, {"NOM", "Juan Martínez"}, {"CIF", "12345678Z"}});
        // OF1 and OF2 share a group that has a price in GRUPOS, so grouped labour can merge them.
        // PEO has no group.
        fila(*c, "Profesiones.dbf", {{"CODI", "OF1"}, {"DESCCURTA", "Oficial 1ª"}, {"GRUPO", "OFICIALES"}});
        fila(*c, "Profesiones.dbf", {{"CODI", "OF2"}, {"DESCCURTA", "Oficial 2ª"}, {"GRUPO", "OFICIALES"}});
        fila(*c, "Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
        fila(*c, "GRUPOS.dbf", {{"GRUPO", "OFICIALES"}, {"PVP", 30.0}});
        // The works folder has its own connection, which ends with the constructor. The one on the
        // general folder stays open for the rows that each test adds.
        data::Connection obra(carpeta);
        fila(obra, "CODPRE.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Reforma"}});
        fila(obra, "CODPRE.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0002"}, {"NIVEL", 0}, {"DENOMPRE", "Ampliación"}});
        fila(obra, "FITPRE.DBF", {{"NUMERO", "0001"}, {"IVA", 21.0}, {"NOM1", "Titular de la obra"}, {"NIF1", "B0000000"}});
    }
    ~Proformas()
    {
        dm.reset();
    }

    // Appends one row through a table object of its own, so every call is a complete open, append
    // and post. Text given as a plain literal becomes a QString read as UTF-8, which keeps the
    // accents.
    static void fila(data::Connection &con, const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        data::Table t(con, QLatin1String(tabla));
        t.open();
        t.append();
        for (const auto &[f, v] : campos)
            t[QLatin1String(f)].setValue(v);
        t.post();
    }

    // With the defaults this is a pending report of budget 0001. The tests vary one argument at a
    // time to take a report out of the proforma.
    void parte(int num, const QDate &fecha, const char *tipo = "A", bool fact = false, const char *numPre = "0001")
    {
        fila(*c, "Partes.dbf", {{"NOBRA", kObra}, {"NUMPART", num}, {"NUMPRE", numPre}, {"TIPO", tipo}, {"DATA", fecha},
                                {"FACT", fact}});
    }
    // A labour row holds no report number. What it shares with its report is works, budget, type
    // and date, so a test must give the same date and type to both calls. The cost is half the
    // sale price, so a result built on the cost would show: 11 instead of 22.
    void personal(const QDate &fecha, const char *cat, double cant, double venta, const char *tipo = "A")
    {
        fila(*c, "PartePersonal.dbf", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPO", tipo}, {"DATA", fecha}, {"CODCATE", cat},
                                       {"CANTFACT", cant}, {"PREUCOSTHN", venta / 2}, {"PREUFACT", venta}});
    }
    // Here the type of the report goes into TIPPART, because TIPO holds the kind of line: M for
    // materials, X for auxiliary means. In the labour table TIPO is the type of the report.
    void material(const QDate &fecha, const char *tipoLinea, const QString &codigo, const char *desc, double cant, double venta,
                  const char *tipo = "A")
    {
        fila(*c, "ParteMaterial.dbf", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPPART", tipo}, {"DATA", fecha},
                                       {"TIPO", tipoLinea}, {"CODMAT", codigo}, {"DESC", desc}, {"CANT", cant},
                                       {"PREUCOST", venta / 2}, {"PREUFACT", venta}});
    }

    // Opened on first use, so that a test can fill the tables beforehand. Later calls get the same
    // module until clienteFicha drops it.
    TDMGeneral &modulo()
    {
        if (!dm)
            dm = std::make_unique<TDMGeneral>(root.path(), sales::WireGeneral);
        return *dm;
    }

    // The request that the tests start from: budget 0001, 2 to 16 March, 21 % VAT. The client, the
    // discount and the overheads are not set here; a test that needs them fills them in.
    sales::PeticionProforma peticion() const
    {
        sales::PeticionProforma p;
        p.nobra = kObra;
        p.numPre = QStringLiteral("0001");
        p.desde = d1;
        p.hasta = d3;
        p.numero = QStringLiteral("P-17");
        p.fecha = QDate(2026, 3, 31);
        p.porIva = 21;
        return p;
    }
    // The client of the works card's first row, written with the module closed so that the
    // next proforma reads it afresh.
    void clienteFicha(const QString &codigo)
    {
        dm.reset();
        data::Connection obra(carpeta);
        data::Table t(obra, QStringLiteral("FITPRE.DBF"));
        t.open();
        // The constructor stored a single row here, so the first row is both the one of budget
        // 0001 and the one that budget 0002 falls back on. An empty code takes the client off the
        // card again.
        t.first();
        t.edit();
        t[QStringLiteral("CODICLI")].setValue(codigo);
        t.post();
    }
    sales::Proforma prepara(const sales::PeticionProforma &p) { return sales::PreparaProforma(modulo(), p); }
    sales::Proforma prepara() { return prepara(peticion()); }
};

// Rows count from 0. A table that the proforma does not hold makes at() throw, so tests first
// assert that there are reports or rows.
QVariant celda(const sales::Proforma &p, const char *tabla, int fila, const char *campo)
{
    return p.informe.tablas.at(QLatin1String(tabla)).value(fila, QLatin1String(campo));
}
int filas(const sales::Proforma &p, const char *tabla)
{
    return p.informe.tablas.at(QLatin1String(tabla)).rowCount();
}

TEST(Proforma, SummaryRowsOfTheReports)
{
    // Lines with this code are not one article: as materials each keeps its own row, as auxiliary
    // means they are joined by description.
    const QString libre = reports::kCodigoGenerico;
    struct Caso {
        const char *nombre;
        std::function<void(Proformas &)> datos;
        bool agrupar;
        const char *tabla;
        int filas;
        double cant0, precio0;   // quantity and sale price of the first row
        const char *nombre0 = nullptr;   // the first row's printed name, when it matters
    };
    const std::vector<Caso> casos = {
        {"one material code in two reports: one row, quantity summed, the first line's price",
         [](Proformas &f) {
             // 10 + 30 = 40 at 8, the price of the first line. The later 9 is ignored, and so is
             // the weighted average, which would be 8.75.
             f.parte(1, d1);
             f.parte(2, d2);
             f.material(d1, "M", QStringLiteral("CEM01"), "Cemento", 10, 8);
             f.material(d2, "M", QStringLiteral("CEM01"), "Cemento", 30, 9);
         },
         false, "frResumenMaterial", 1, 40, 8},
        {"two free-code material lines: two rows",
         [&](Proformas &f) {
             // Same code and same description, yet the first row stays at 2 units at 15. Joined,
             // they would be a single row of 5.
             f.parte(1, d1);
             f.material(d1, "M", libre, "Arena", 2, 15);
             f.material(d1, "M", libre, "Arena", 3, 16);
         },
         false, "frResumenMaterial", 2, 2, 15},
        {"two free-code auxiliary lines of one description: one row",
         [&](Proformas &f) {
             // The same free code as above, but on lines of kind X: 1 + 3 = 4 in one row, at the
             // first price, 60.
             f.parte(1, d1);
             f.parte(2, d2);
             f.material(d1, "X", libre, "Andamio", 1, 60);
             f.material(d2, "X", libre, "Andamio", 3, 64);
         },
         false, "frResumen", 1, 4, 60},
        {"grouped labour of a group in GRUPOS: its PVP, whatever the lines' prices",
         [](Proformas &f) {
             // Both categories belong to OFICIALES, so 8 + 4 = 12 hours go in one row at 30, which
             // is neither line's price.
             f.parte(1, d1);
             f.personal(d1, "OF1", 8, 22);
             f.personal(d1, "OF2", 4, 25);
         },
         true, "frResumenCategorias", 1, 12, 30},
        {"labour not grouped: one row per category at its first line's price",
         [](Proformas &f) {
             // OF1 adds up 8 + 2 = 10 over two reports and keeps 22 from the first. OF2 makes the
             // second row.
             f.parte(1, d1);
             f.parte(2, d2);
             f.personal(d1, "OF1", 8, 22);
             f.personal(d2, "OF1", 2, 26);
             f.personal(d1, "OF2", 4, 25);
         },
         false, "frResumenCategorias", 2, 10, 22},
        {"labour not grouped: two categories of one short name stay apart, in code order, by their full name",
         [](Proformas &f) {
             // AY2 is stored first and also worked first, so only sorting by code puts AY1, with
             // its 4 hours at 17, in the first row.
             Proformas::fila(*f.c, "Profesiones.dbf", {{"CODI", "AY2"}, {"DESCCURTA", "Ayudante"}, {"DESCRIPCIO", "Ayudante de electricista"}});
             Proformas::fila(*f.c, "Profesiones.dbf", {{"CODI", "AY1"}, {"DESCCURTA", "Ayudante"}, {"DESCRIPCIO", "Ayudante de fontanero"}});
             f.parte(1, d1);
             f.personal(d1, "AY2", 8, 18);
             f.personal(d1, "AY1", 4, 17);
         },
         false, "frResumenCategorias", 2, 4, 17, "Ayudante de fontanero"},
        {"a report of type 4 is left out",
         [](Proformas &f) {
             // The type 4 report is pending and within the period, so only its type keeps its 30
             // units out of the 10 expected.
             f.parte(1, d1);
             f.parte(2, d2, "4");
             f.material(d1, "M", QStringLiteral("CEM01"), "Cemento", 10, 8);
             f.material(d2, "M", QStringLiteral("CEM01"), "Cemento", 30, 9, "4");
         },
         false, "frResumenMaterial", 1, 10, 8},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        Proformas f;
        k.datos(f);
        sales::PeticionProforma p = f.peticion();
        p.agrupar = k.agrupar;
        const sales::Proforma r = f.prepara(p);
        // Without reports there are no tables at all, and reading one would throw. A failed
        // assertion here ends the whole test, so the cases after it do not run.
        ASSERT_GT(r.partes, 0);
        ASSERT_EQ(filas(r, k.tabla), k.filas);
        EXPECT_DOUBLE_EQ(celda(r, k.tabla, 0, "CANT").toDouble(), k.cant0);
        // The sale price has another field name in the labour table than in the other two.
        const char *precio = QLatin1String(k.tabla) == QLatin1String("frResumenCategorias") ? "PFACT" : "PVENTA";
        EXPECT_DOUBLE_EQ(celda(r, k.tabla, 0, precio).toDouble(), k.precio0);
        if (k.nombre0)
            EXPECT_EQ(celda(r, k.tabla, 0, "GRUPO").toString(), QString::fromUtf8(k.nombre0));
    }
}

TEST(Proforma, NothingToPrintWithoutPendingReportsOfTheKindsSummed)
{
    struct Caso {
        const char *nombre;
        std::function<void(Proformas &)> datos;
    };
    const std::vector<Caso> casos = {
        {"only invoiced reports", [](Proformas &f) { f.parte(1, d1, "A", true); }},
        {"only reports of type P", [](Proformas &f) { f.parte(1, d1, "P"); }},
        {"only reports of type N", [](Proformas &f) { f.parte(1, d1, "N"); }},
        {"only reports of another budget", [](Proformas &f) { f.parte(1, d1, "A", false, "0002"); }},
        {"only reports outside the period", [](Proformas &f) { f.parte(1, QDate(2026, 4, 1)); }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        Proformas f;
        k.datos(f);
        // Every case has this line, dated inside the period and of budget 0001. The result is
        // empty because no report qualifies, not for want of lines.
        f.material(d1, "M", QStringLiteral("CEM01"), "Cemento", 10, 8);
        const sales::Proforma r = f.prepara();
        EXPECT_EQ(r.partes, 0);
        EXPECT_TRUE(r.informe.tablas.empty());
    }
}

// Follows one set of reports through the choice of client: the code on the works card comes first,
// then the typed one, then the holder named on the card. The amounts are checked once, in the
// first step, as the later ones change only the client or the budget.
TEST(Proforma, MadeOutToTheBudgetsClientWithTheInvoiceAmountsAndThePeriod)
{
    Proformas f;
    f.parte(1, d1);
    // A report of type 1 counts like one of type A; its labour line further down carries the same
    // type.
    f.parte(2, d2, "1");
    f.parte(3, d3, "A", true);   // invoiced: not on it
    f.material(d1, "M", QStringLiteral("CEM01"), "Cemento", 100, 8);   // 800
    f.personal(d2, "PEO", 10, 20, "1");                               // 200
    sales::PeticionProforma p = f.peticion();
    p.cliente = QStringLiteral("00009");
    p.porDto = 10;
    p.porBenInd = 15;
    p.cabecera = QStringLiteral("Certificación de trabajos de marzo");

    // Without a client on the works card, the typed one.
    sales::Proforma r = f.prepara(p);
    ASSERT_EQ(r.partes, 2);
    // 800 + 200, before discount, overheads and VAT.
    EXPECT_DOUBLE_EQ(r.total, 1000);
    EXPECT_EQ(celda(r, "frFacturas", 0, "NOMFACT").toString(), QStringLiteral("Juan Martínez"));
    EXPECT_EQ(celda(r, "frFacturas", 0, "NUMFAC").toString(), QStringLiteral("P-17"));
    EXPECT_EQ(celda(r, "frFacturas", 0, "NUMPRE").toString(), QStringLiteral("0001"));
    EXPECT_EQ(celda(r, "frFacturas", 0, "DENOMPRE").toString(), QStringLiteral("Reforma"));
    EXPECT_EQ(celda(r, "frFacturas", 0, "PORRET").toDouble(), 0);
    // 1,000 less 10 % is 900, 15 % of overheads on it 135: base 1,035, VAT 217.35.
    EXPECT_DOUBLE_EQ(celda(r, "frFacturas", 0, "IMPBRUT").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(celda(r, "frFacturas", 0, "IMPDTO").toDouble(), 100);
    // Overheads are worked out after the discount. On the gross 1,000 they would be 150, and the
    // base 1,050.
    EXPECT_DOUBLE_EQ(celda(r, "frFacturas", 0, "TOTBEN").toDouble(), 135);
    EXPECT_DOUBLE_EQ(celda(r, "frFacturas", 0, "BASIMP").toDouble(), 1035);
    EXPECT_DOUBLE_EQ(celda(r, "frFacturas", 0, "IMPIVA").toDouble(), 217.35);
    // 1,035 + 217.35, with nothing taken off, as PORRET is 0.
    EXPECT_DOUBLE_EQ(celda(r, "frFacturas", 0, "TOTFACTURA").toDouble(), 1252.35);
    // The header ends on 16 March, the last day requested, although the last report on the
    // proforma is of 9 March.
    EXPECT_EQ(celda(r, "Cabecera", 0, "COL1").toString(), QStringLiteral("Trabajos realizados entre 02/03/2026 y 16/03/2026"));
    EXPECT_EQ(celda(r, "Cabecera", 0, "COL2").toString(), p.cabecera);
    ASSERT_EQ(filas(r, "frPartesdeFactura"), 2);
    EXPECT_EQ(celda(r, "frPartesdeFactura", 1, "NUMPART").toInt(), 2);

    // The works card's client of the budget wins over the code typed.
    f.clienteFicha(QStringLiteral("00007"));
    r = f.prepara(p);
    EXPECT_EQ(celda(r, "frFacturas", 0, "NOMFACT").toString(), QStringLiteral("Promociones Almansa, S.A."));
    EXPECT_EQ(celda(r, "frFacturas", 0, "NIFFACT").toString(), QStringLiteral("A02000111"));

    // No client at all: the holder of the works card.
    f.clienteFicha(QString());
    // The typed code has to go as well as the one on the card; left in, it would be used again as
    // in the first step.
    p.cliente.clear();
    r = f.prepara(p);
    EXPECT_EQ(celda(r, "frFacturas", 0, "NOMFACT").toString(), QStringLiteral("Titular de la obra"));

    // A budget without a row of its own on the works card: the card's first row.
    f.parte(4, d1, "A", false, "0002");
    // Report 4 was added while the module was open and is still found. It has no lines, yet it
    // counts as a report, and those of 0001 are no longer taken.
    p.numPre = QStringLiteral("0002");
    r = f.prepara(p);
    ASSERT_EQ(r.partes, 1);
    EXPECT_EQ(celda(r, "frFacturas", 0, "NOMFACT").toString(), QStringLiteral("Titular de la obra"));
    EXPECT_EQ(celda(r, "frFacturas", 0, "NIFFACT").toString(), QStringLiteral("B0000000"));
    f.clienteFicha(QStringLiteral("00007"));
    r = f.prepara(p);
    EXPECT_EQ(r.cliente, QStringLiteral("00007"));
    EXPECT_EQ(celda(r, "frFacturas", 0, "NOMFACT").toString(), QStringLiteral("Promociones Almansa, S.A."));
}

TEST(Proforma, WritesNothing)
{
    Proformas f;
    f.parte(1, d1);
    f.material(d1, "M", QStringLiteral("CEM01"), "Cemento", 10, 8);
    // One entry per file of the general folder with its name, size and time of change to the
    // millisecond. Sorting by name makes two lists comparable.
    auto huella = [&] {
        QStringList out;
        for (const QFileInfo &i : QDir(f.root.general()).entryInfoList(QDir::Files, QDir::Name))
            out << i.fileName() + QLatin1Char(' ') + QString::number(i.size()) + QLatin1Char(' ') +
                       i.lastModified().toString(Qt::ISODateWithMs);
        return out;
    };
    // Opened before the first listing, so that anything opening the module does to the files is
    // not put down to the proforma.
    f.modulo();
    const QStringList antes = huella();
    const sales::Proforma r = f.prepara();
    // Makes sure that a proforma was really made; with an empty one the comparison would prove
    // nothing.
    ASSERT_EQ(r.partes, 1);
    EXPECT_EQ(huella(), antes);
    // The report stays pending: a second proforma takes it again.
    EXPECT_EQ(f.prepara().partes, 1);
}

TEST(Proforma, PeriodOfferedForAWorks)
{
    Proformas f;
    f.parte(1, d1, "A", true);
    f.parte(2, d2);
    f.parte(3, d3, "A", true);
    // With false the period covers all the reports, invoiced ones included: 2 to 16 March. With
    // true, further down, only report 2 is pending, so both ends are 9 March.
    sales::ObraProforma o = sales::LeeObraProforma(f.modulo(), kObra, false);
    ASSERT_TRUE(o.existe);
    EXPECT_EQ(o.desde, d1);
    EXPECT_EQ(o.hasta, d3);
    EXPECT_DOUBLE_EQ(o.porIva, 21);
    // Budget 0002 is listed although it has no reports and no row on the works card.
    ASSERT_EQ(o.presupuestos.size(), 2);
    EXPECT_EQ(o.presupuestos[0].numPre, QStringLiteral("0001"));
    // Another works chosen: the pending reports' period.
    o = sales::LeeObraProforma(f.modulo(), kObra, true);
    EXPECT_TRUE(o.hayPendientes);
    EXPECT_EQ(o.desde, d2);
    EXPECT_EQ(o.hasta, d2);
}

// The usual rates are the two of the company, whatever they are; 0 is not among them and counts as
// unusual too.
TEST(Proforma, UnusualVatRate)
{
    sales::PorcentajesEmpresaProforma e;
    e.ivaGeneral = 21;
    e.ivaReducido = 10;
    EXPECT_FALSE(sales::IvaProformaInusual(e, 21));
    EXPECT_FALSE(sales::IvaProformaInusual(e, 10));
    EXPECT_TRUE(sales::IvaProformaInusual(e, 5));
    EXPECT_TRUE(sales::IvaProformaInusual(e, 0));
}

} // namespace
