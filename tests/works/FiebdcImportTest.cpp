// Importing a FIEBDC-3 budget into a works folder: the rows it writes, the budget number it
// takes, what it refuses, and every sample file written by a real program.
#include "WorksTestRoot.h"

#include "bench/PriceBase.h"

#include "data/DataError.h"
#include "data/RowAccess.h"
#include "support/QtPrinters.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>
#include <cmath>
#include <map>

using workstest::TestRoot;

namespace {

struct Row {
    QString numpre, cap, subcap, codigo, master, ud, denompre, desc1, nobra, ver;
    int nivel = 0;
    double orden = 0, cant = 0, premob = 0, premat = 0, benind = 0, medaux = 0;
};

struct Line {
    QString numpre, cap, subcap, master, text, tipo, codigo;
    double orden = 0, cant = 0, factor = 0, precio = 0, pcost = 0;
    QVariant dim1, dim2, dim3;
};

class Works {
public:
    Works() : folder(root.makeWorks(QStringLiteral("Casa"))), connection(folder), tables(connection)
    {
        tables.open();
    }

    works::FiebdcImportResult import(const QByteArray &bc3, works::FiebdcImportOptions o = {})
    {
        o.version = QStringLiteral("3.1");
        const FiebdcBudget b = FiebdcReader::Read(bc3, QStringLiteral("prueba.bc3"));
        return works::ImportaPresupuestoFIEBDC(tables, QStringLiteral("332/2014"), b, o);
    }

    std::vector<Row> rows(const QString &numpre = {})
    {
        data::Table t(connection, QStringLiteral("CODPRE.DBF"));
        t.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        t.open();
        std::vector<Row> out;
        for (t.first(); !t.eof(); t.next()) {
            Row r;
            r.numpre = t[QStringLiteral("NUMPRE")].asString();
            if (!numpre.isEmpty() && r.numpre != numpre)
                continue;
            r.nobra = t[QStringLiteral("NOBRA")].asString();
            r.cap = t[QStringLiteral("CAP")].asString();
            r.subcap = t[QStringLiteral("SUBCAP")].asString();
            r.codigo = t[QStringLiteral("CODIGO")].asString();
            r.master = t[QStringLiteral("MASTER")].asString();
            r.ud = t[QStringLiteral("UD")].asString();
            r.denompre = t[QStringLiteral("DENOMPRE")].asString();
            r.desc1 = t[QStringLiteral("DESC1")].asString();
            r.ver = t[QStringLiteral("VER")].asString();
            r.nivel = t[QStringLiteral("NIVEL")].asInteger();
            r.orden = t[QStringLiteral("ORDEN")].asFloat();
            r.cant = t[QStringLiteral("CANT")].asFloat();
            r.premob = t[QStringLiteral("PREMOB")].asFloat();
            r.premat = t[QStringLiteral("PREMAT")].asFloat();
            r.benind = t[QStringLiteral("BENIND")].asFloat();
            r.medaux = t[QStringLiteral("MEDAUX")].asFloat();
            out.push_back(r);
        }
        return out;
    }

    std::vector<Line> lines(const QString &table)
    {
        data::Table t(connection, table);
        t.setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        t.open();
        const bool medic = t.findField(QStringLiteral("DIM1")) != nullptr;
        std::vector<Line> out;
        for (t.first(); !t.eof(); t.next()) {
            Line l;
            l.numpre = t[QStringLiteral("NUMPRE")].asString();
            l.cap = t[QStringLiteral("CAP")].asString();
            l.subcap = t[QStringLiteral("SUBCAP")].asString();
            l.master = t[QStringLiteral("MASTER")].asString();
            l.orden = t[QStringLiteral("ORDEN")].asFloat();
            l.cant = t[QStringLiteral("CANT")].asFloat();
            if (medic) {
                l.text = t[QStringLiteral("DESC")].asString();
                l.dim1 = t[QStringLiteral("DIM1")].value();
                l.dim2 = t[QStringLiteral("DIM2")].value();
                l.dim3 = t[QStringLiteral("DIM3")].value();
            } else {
                l.text = t[QStringLiteral("DESCLINEA")].asString();
                l.tipo = t[QStringLiteral("TIPO")].asString();
                l.codigo = t[QStringLiteral("CODIGO")].asString();
                l.factor = t[QStringLiteral("FACTOR")].asFloat();
                l.precio = t[QStringLiteral("PRECIO")].asFloat();
                l.pcost = t[QStringLiteral("PCOST")].asFloat();
            }
            out.push_back(l);
        }
        return out;
    }

    int count(const QString &table)
    {
        data::Table t(connection, table);
        t.open();
        return t.recordCount();
    }

    void append(const QString &table, const std::map<QString, QVariant> &values)
    {
        data::Table t(connection, table);
        t.open();
        t.append();
        for (const auto &[k, v] : values)
            t[k].setValue(v);
        t.post();
    }

    TestRoot root;
    QString folder;
    data::Connection connection;
    works::FiebdcImportTables tables;
};

const Row *find(const std::vector<Row> &rows, const QString &codigo)
{
    for (const Row &r : rows)
        if (r.codigo == codigo)
            return &r;
    return nullptr;
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const data::DataError &e) {
        return e.message();
    }
    return QString();
}

// A root named only by its code, a chapter with its text, a sub-chapter, items with factor,
// without quantity and with a two-value price, a measurement and a decomposition.
const QByteArray kBudget =
    "~V|Constructora|FIEBDC-3/2016|Prog||ANSI|\n"
    "~C|0##||||010124|0|\n"
    "~D|0##|C1#\\\\\\|\n"
    "~C|C1#||Cap\xEDtulo uno||||\n"
    "~T|C1#|Texto del cap\xEDtulo|\n"
    "~D|C1#|P1\\2\\3\\P2\\\\\\C2#\\\\\\|\n"
    "~C|P1|m2|Partida uno|10|010124|0|\n"
    "~D|P1|MO\\1\\0.5\\MAT\\\\2\\|\n"
    "~C|MO|h|Oficial|20||1|\n"
    "~C|MAT|kg|Cemento|4||3|\n"
    "~C|P2|ud|Partida dos|7||0|\n"
    "~C|C2#||Subcap\xEDtulo||||\n"
    "~D|C2#|P3\\\\4\\|\n"
    "~C|P3|m|Partida tres|12.50\\13|010124|0|\n"
    "~T|P3|Texto largo de la partida tres|\n"
    "~M|C1#\\P1|1\\|6|\\Linea A\\0\\2.5\\\\\\\\Linea B\\\\\\\\\\|\n";

} // namespace

TEST(FiebdcImport, WritesTheTreeWithSubChaptersTextsQuantitiesAndLines)
{
    Works w;
    const works::FiebdcImportResult res = w.import(kBudget);
    EXPECT_EQ(res.numPre, QStringLiteral("0001"));
    EXPECT_EQ(res.chapters, 2);
    EXPECT_EQ(res.items, 3);
    const std::vector<Row> rows = w.rows();
    ASSERT_EQ(rows.size(), 6u);

    const Row *root = find(rows, QStringLiteral("00"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->nivel, 0);
    EXPECT_EQ(root->denompre, QStringLiteral("BC30"));  // "0##" without summary
    EXPECT_EQ(root->master, QStringLiteral("00"));
    EXPECT_EQ(root->cap, QStringLiteral("00"));
    EXPECT_EQ(root->subcap, QStringLiteral("0000"));
    EXPECT_EQ(root->cant, 1.0);
    EXPECT_EQ(root->nobra, QStringLiteral("332/2014"));
    EXPECT_EQ(root->ver, QStringLiteral("3.1"));
    EXPECT_EQ(root->benind, 0.0);  // no ~K

    const Row *c1 = find(rows, QStringLiteral("C1"));
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->nivel, 1);
    EXPECT_EQ(c1->cap, QStringLiteral("01"));
    EXPECT_EQ(c1->master, QStringLiteral("00"));
    EXPECT_EQ(c1->denompre, QStringLiteral("Capítulo uno"));
    EXPECT_EQ(c1->desc1, QStringLiteral("Texto del capítulo"));

    // The chapter inside the chapter, with its item below it; its code extends its parent's,
    // so that the parent's total takes in its items.
    const Row *c2 = find(rows, QStringLiteral("C1.001"));
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->nivel, 2);
    EXPECT_EQ(c2->cap, QStringLiteral("01"));
    EXPECT_EQ(c2->master, QStringLiteral("C1"));
    EXPECT_EQ(c2->subcap, QStringLiteral("0000"));
    EXPECT_EQ(c2->orden, 30.0);
    const Row *p3 = find(rows, QStringLiteral("P3"));
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->master, QStringLiteral("C1.001"));
    EXPECT_EQ(p3->cap, QStringLiteral("01"));
    EXPECT_EQ(p3->subcap, QStringLiteral("0010"));
    EXPECT_EQ(p3->premob, 12.5);  // "12.50\13"
    EXPECT_EQ(p3->cant, 4.0);
    EXPECT_EQ(p3->desc1, QStringLiteral("Texto largo de la partida tres"));

    const Row *p1 = find(rows, QStringLiteral("P1"));
    const Row *p2 = find(rows, QStringLiteral("P2"));
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->nivel, 9);
    EXPECT_EQ(p1->cant, 12.0);  // factor 2 × the measurement's total 6 (the list says 3)
    EXPECT_EQ(p1->subcap, QStringLiteral("0010"));
    EXPECT_EQ(p1->ud, QStringLiteral("m2"));
    EXPECT_EQ(p2->cant, 0.0);  // listed without quantity
    EXPECT_EQ(p2->subcap, QStringLiteral("0020"));
    EXPECT_EQ(p2->master, QStringLiteral("C1"));
    // Basic prices are decomposition lines only.
    EXPECT_FALSE(find(rows, QStringLiteral("MO")));
    EXPECT_FALSE(find(rows, QStringLiteral("MAT")));

    const std::vector<Line> med = w.lines(QStringLiteral("MEDIC.DBF"));
    ASSERT_EQ(med.size(), 2u);
    EXPECT_EQ(med[0].master, QStringLiteral("C1"));
    EXPECT_EQ(med[0].subcap, QStringLiteral("0010"));
    EXPECT_EQ(med[0].text, QStringLiteral("Linea A"));
    EXPECT_EQ(med[0].cant, 1.0);  // units 0 with a length counts once
    EXPECT_EQ(med[0].dim1.toDouble(), 2.5);
    EXPECT_TRUE(med[0].dim2.isNull());
    EXPECT_EQ(med[0].orden, 0.0);
    EXPECT_EQ(med[1].cant, 0.0);  // every field blank
    EXPECT_TRUE(med[1].dim1.isNull() && med[1].dim2.isNull() && med[1].dim3.isNull());
    EXPECT_EQ(med[1].orden, 10.0);

    // Only the items get decomposition lines; the types follow the table of line types.
    const std::vector<Line> desc = w.lines(QStringLiteral("DESCOMP.DBF"));
    ASSERT_EQ(desc.size(), 2u);
    EXPECT_EQ(desc[0].master, QStringLiteral("C1"));
    EXPECT_EQ(desc[0].subcap, QStringLiteral("0010"));
    EXPECT_EQ(desc[0].codigo, QStringLiteral("MO"));
    EXPECT_EQ(desc[0].tipo, QStringLiteral("0"));
    EXPECT_EQ(desc[0].cant, 0.5);
    EXPECT_EQ(desc[0].factor, 1.0);
    EXPECT_EQ(desc[0].precio, 20.0);
    EXPECT_EQ(desc[0].text, QStringLiteral("Oficial"));
    EXPECT_EQ(desc[1].codigo, QStringLiteral("MAT"));
    EXPECT_EQ(desc[1].tipo, QStringLiteral("1"));
    EXPECT_EQ(desc[1].cant, 2.0);
    EXPECT_EQ(desc[1].orden, 20.0);
}

TEST(FiebdcImport, OptionsPriceTargetAndWhatIsLeftOut)
{
    const QByteArray priced = QByteArray(kBudget).replace("~C|0##||||010124|0|", "~C|0##||||010124|0|")
                                  .replace("~C|0##||", "~C|0##|||100|");
    {
        // "Precio de Coste": the root's price is the cost; the concepts' prices stay sale prices.
        Works w;
        works::FiebdcImportOptions o;
        o.importarA = works::FiebdcTipoPrecio::Coste;
        w.import(priced, o);
        const std::vector<Row> rows = w.rows();
        EXPECT_EQ(find(rows, QStringLiteral("00"))->premat, 100.0);
        EXPECT_EQ(find(rows, QStringLiteral("00"))->premob, 0.0);
        EXPECT_EQ(find(rows, QStringLiteral("P1"))->premob, 10.0);
        EXPECT_EQ(find(rows, QStringLiteral("P1"))->premat, 0.0);
    }
    {
        Works w;
        works::FiebdcImportOptions o;
        o.importarA = works::FiebdcTipoPrecio::Ambos;
        o.medicionDetallada = false;
        o.descompuestos = false;
        w.import(priced, o);
        const std::vector<Row> rows = w.rows();
        EXPECT_EQ(find(rows, QStringLiteral("00"))->premat, 100.0);
        EXPECT_EQ(find(rows, QStringLiteral("P1"))->premob, 10.0);
        EXPECT_EQ(find(rows, QStringLiteral("P1"))->premat, 10.0);
        EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF")), 0);
        EXPECT_EQ(w.count(QStringLiteral("DESCOMP.DBF")), 0);
    }
}

TEST(FiebdcImport, ProfitAndRootNames)
{
    // The ~K percentages never reach the rows' BENIND: they are the budget's closing concepts.
    struct Case {
        const char *k;
        const char *root;
        const char *summary;
        double benind;
        const char *name;
    };
    const Case cases[] = {
        {"", "0##", "", 0, "BC30"},
        {"~K|\\2\\3\\3\\2\\2\\2\\2\\EUR\\|3\\13\\6\\\\21|\\2\\\\\\3\\\\2\\2\\2\\\\2\\3\\EUR\\||\n", "123##", "", 0, "BC3123"},
        {"~K|\\\\\\\\\\\\\\| 5|\n", "OBRA##", "", 0, "OBRA"},  // a lone value is the indirect costs
        {"~K|\\2\\3\\|\\\\7.5\\|\n", "OBRA##", "Reforma de la nave", 0, "Reforma de la nave"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.root);
        const QByteArray root(c.root);
        const QByteArray bc3 = QByteArray(c.k) + "~C|" + root + "||" + c.summary + "|||0|\n~D|" + root +
                               "|01#\\1\\1\\|\n~C|01#||Uno||||\n~D|01#|A\\1\\2\\|\n~C|A|m|Partida|3||0|\n";
        Works w;
        w.import(bc3);
        const std::vector<Row> rows = w.rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(find(rows, QStringLiteral("00"))->denompre, QLatin1String(c.name));
        for (const Row &r : rows)
            EXPECT_EQ(r.benind, c.benind);
    }
}

TEST(FiebdcImport, AddsABudgetOrReplacesThemAll)
{
    Works w;
    w.import(kBudget);
    w.import(kBudget);
    ASSERT_EQ(w.rows(QStringLiteral("0002")).size(), 6u);
    w.append(QStringLiteral("TOTALES.DBF"), {{QStringLiteral("NUMPRE"), QStringLiteral("0001")},
                                             {QStringLiteral("CODIGO"), QStringLiteral("MO")}});
    w.append(QStringLiteral("CONCDESCOMP.DBF"), {{QStringLiteral("MASTER"), QStringLiteral("P1")},
                                                 {QStringLiteral("CODIGO"), QStringLiteral("MO")}});

    // Ticked: 0003 beside the others, which stay as they were.
    const works::FiebdcImportResult third = w.import(kBudget);
    EXPECT_EQ(third.numPre, QStringLiteral("0003"));
    EXPECT_EQ(w.rows(QStringLiteral("0001")).size(), 6u);
    EXPECT_EQ(w.rows(QStringLiteral("0002")).size(), 6u);
    EXPECT_EQ(w.rows(QStringLiteral("0003")).size(), 6u);
    EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF")), 6);
    EXPECT_EQ(w.count(QStringLiteral("DESCOMP.DBF")), 6);
    EXPECT_EQ(w.count(QStringLiteral("TOTALES.DBF")), 1);

    // Unticked: only the new 0001 is left, with its own lines.
    works::FiebdcImportOptions o;
    o.nuevoPresupuesto = false;
    EXPECT_EQ(w.import(kBudget, o).numPre, QStringLiteral("0001"));
    const std::vector<Row> all = w.rows();
    EXPECT_EQ(all.size(), 6u);
    for (const Row &r : all)
        EXPECT_EQ(r.numpre, QStringLiteral("0001"));
    EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF")), 2);
    EXPECT_EQ(w.count(QStringLiteral("DESCOMP.DBF")), 2);
    EXPECT_EQ(w.count(QStringLiteral("TOTALES.DBF")), 0);
    EXPECT_EQ(w.count(QStringLiteral("CONCDESCOMP.DBF")), 0);
}

TEST(FiebdcImport, CertifiedBudgetsAreNeverReplaced)
{
    // An issued certification, or a quantity certified on an item, makes the budget certified.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        Works w;
        w.import(kBudget);
        w.import(kBudget);
        if (how == 0)
            w.append(QStringLiteral("TabCert.dbf"), {{QStringLiteral("NUMPRE"), QStringLiteral("0002")},
                                                     {QStringLiteral("NUMCERT"), 1}});
        else
            w.append(QStringLiteral("CODCERT.DBF"), {{QStringLiteral("NUMPRE"), QStringLiteral("0002")},
                                                     {QStringLiteral("CODIGO"), QStringLiteral("P1")},
                                                     {QStringLiteral("NIVEL"), 9},
                                                     {QStringLiteral("CANTCERT"), 2.0}});
        works::FiebdcImportOptions o;
        o.nuevoPresupuesto = false;
        const QString msg = errorOf([&] { w.import(kBudget, o); });
        EXPECT_TRUE(msg.contains(QStringLiteral("el presupuesto 0002 está certificado"))) << msg.toStdString();
        EXPECT_EQ(w.rows().size(), 12u);
        EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF")), 4);
        // Adding a budget beside a certified one is fine.
        EXPECT_EQ(w.import(kBudget).numPre, QStringLiteral("0003"));
    }
}

TEST(FiebdcImport, RefusedFilesWriteNothing)
{
    struct Case {
        const char *what;
        QByteArray bc3;
        const char *message;
    };
    const Case cases[] = {
        {"cut", QByteArray(kBudget) + "~C|P4|m|Partida cu", "está incompleto"},
        {"root without ~D", "~C|R##||Raiz||||\n~C|01#||Uno||||\n~D|01#|A\\1\\2\\|\n~C|A|m|Partida|3||0|\n",
         "no tiene descomposición"},
        {"no root", "~C|01#||Uno||||\n~D|01#|A\\1\\2\\|\n~C|A|m|Partida|3||0|\n", "no tiene concepto raíz"},
        {"too large", "~C|R##||Raiz||||\n~D|R##|01#\\\\\\|\n~C|01#||Uno||||\n~D|01#|A\\1\\1e20\\|\n~C|A|m|P|3||0|\n",
         "no cabe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Works w;
        w.import(kBudget);
        works::FiebdcImportOptions o;
        o.nuevoPresupuesto = false;
        const QString msg = errorOf([&] { w.import(c.bc3, o); });
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.message))) << msg.toStdString();
        EXPECT_EQ(w.rows().size(), 6u);  // the budget that was there is still there
    }
}

TEST(FiebdcImport, AChapterOfMoreItemsThanTheTableNumbersIsRefusedBeforeAnyRowIsWritten)
{
    // Items are numbered ten times their place: the 100,000th needs ORDEN 1,000,000 and a
    // seven-character SUBCAP, more than the table holds.
    QByteArray bc3 = "~C|R##||Raiz||||\n~D|R##|01#\\\\\\|\n~C|01#||Uno||||\n~C|A|m|Partida|3||0|\n~D|01#|";
    for (int i = 0; i < 100000; ++i)
        bc3 += "A\\\\1\\";
    bc3 += "|\n";
    Works w;
    w.import(kBudget);
    const std::vector<Row> before = w.rows();
    const QString msg = errorOf([&] { w.import(bc3); });
    EXPECT_TRUE(msg.contains(QStringLiteral("El capítulo «01» Uno tiene más partidas de las que caben en la tabla")))
        << msg.toStdString();
    EXPECT_EQ(w.rows().size(), before.size());
    // Not even deleted rows: the file holds the rows it held.
    data::RowAccess stored(w.connection.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("Presup"));
    EXPECT_EQ(stored.count(), uint32_t(before.size()));

    // One item fewer fits: 99,999 are numbered up to 999990.
    bc3.replace("A\\\\1\\|", "|");
    const works::FiebdcImportResult r = w.import(bc3);
    EXPECT_EQ(r.items, 99999);
}

TEST(FiebdcImport, ChaptersSharingACodeKeepTheirOwnItems)
{
    // Items directly under the root get a chapter of their own; a chapter code used twice
    // becomes two chapters, numbered as the program numbers its first-level chapters.
    const QByteArray bc3 = "~C|R##||Raiz||||\n~D|R##|01#\\\\\\01#\\\\\\S\\\\2\\|\n"
                           "~C|01#||Primero||||\n~D|01#|A\\\\1\\|\n"
                           "~C|01#||Segundo||||\n~D|01#|B\\\\1\\|\n"
                           "~C|A|m|A|1||0|\n~C|B|m|B|2||0|\n~C|S|ud|Suelta|5||0|\n";
    Works w;
    w.import(bc3);
    const std::vector<Row> rows = w.rows();
    const Row *first = find(rows, QStringLiteral("01"));
    const Row *second = find(rows, QStringLiteral("02"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->denompre, QStringLiteral("Primero"));
    EXPECT_EQ(second->denompre, QStringLiteral("Segundo"));
    EXPECT_EQ(second->cap, QStringLiteral("02"));
    EXPECT_EQ(find(rows, QStringLiteral("A"))->master, QStringLiteral("01"));
    EXPECT_EQ(find(rows, QStringLiteral("B"))->master, QStringLiteral("02"));
    const Row *own = find(rows, QStringLiteral("03"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->nivel, 1);
    EXPECT_EQ(own->denompre, QStringLiteral("Suelta"));
    const Row *loose = find(rows, QStringLiteral("S"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->nivel, 9);
    EXPECT_EQ(loose->master, QStringLiteral("03"));
    EXPECT_EQ(loose->cant, 2.0);
    EXPECT_EQ(loose->premob, 5.0);
    EXPECT_EQ(loose->cap, QStringLiteral("03"));
}

TEST(FiebdcImport, OversizedDecompositionLinesKeepTheirAmount)
{
    // Pesetas: 14,500,000 units at 1 and one unit at 25,000,000 do not fit the line fields as
    // written; powers of ten move into the factor and the amounts stay.
    const QByteArray bc3 = "~C|R##||Raiz||||\n~D|R##|01#\\\\\\|\n~C|01#||Uno||||\n~D|01#|A\\1\\|\n"
                           "~C|A|PA|Tasas|39500000||0|\n~D|A|SINDESCO\\1\\14500000\\GRUA\\1\\1\\|\n"
                           "~C|SINDESCO||Sin descomposicion|1||0|\n~C|GRUA|ud|Grua|25000000||2|\n";
    Works w;
    const works::FiebdcImportResult res = w.import(bc3);
    EXPECT_EQ(res.warnings.size(), 2);
    const std::vector<Line> lines = w.lines(QStringLiteral("DESCOMP.DBF"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].cant * lines[0].factor * lines[0].precio, 14500000.0);
    EXPECT_LE(lines[0].cant, 99999.9999);
    EXPECT_DOUBLE_EQ(lines[1].cant * lines[1].factor * lines[1].precio, 25000000.0);
    EXPECT_LE(lines[1].precio, 9999999.9999);
}

// --- The sample files -------------------------------------------------------------------------

namespace {

QString sample(const char *name)
{
    return QStringLiteral(BV_FIXTURES_DIR "/bc3/") + QLatin1String(name);
}

// The total the program shows for the budget: quantity × price (with the auxiliary means the
// item keeps) over the items.
double importedTotal(const std::vector<Row> &rows)
{
    double t = 0;
    for (const Row &r : rows)
        if (r.nivel == 9)
            t += r.cant * r.premob * (1 + r.medaux / 100);
    return t;
}

// The same from the file's tree: every item with its quantity times those of its chapters.
double itemsTotal(const FiebdcBudget &b, const FiebdcNode &n, double multiplier = 1)
{
    double t = 0;
    for (const FiebdcNode &c : n.children)
        t += c.kind == FiebdcNode::Item ? multiplier * c.effectiveQuantity() * b.price(c.conceptIndex)
                                        : itemsTotal(b, c, multiplier * c.effectiveQuantity());
    return t;
}

} // namespace

// Long texts and summaries in UTF-8: what Windows-1252 holds (accents, "€", "—", quotes) is kept
// as it is, what it lacks becomes "?" and is counted once, and trailing blanks go. The last row
// of the table is written apart from the others, so the cases are on both.
TEST(FiebdcImport, TextsKeepWhatTheTablesHoldAndCountWhatTheyLack)
{
    struct Case {
        const char *code;
        QString summary, text;     // as in the file
        QString denompre, desc1;   // as the table keeps them
        int lacking;               // characters replaced in both
    };
    const std::vector<Case> cases = {
        {"P1", QStringLiteral("Hormigón Ø20"), QStringLiteral("Hormigón armado Ø 20 — 5 € «sic» ‘a’   "),
         QStringLiteral("Hormigón Ø20"), QStringLiteral("Hormigón armado Ø 20 — 5 € «sic» ‘a’"), 0},
        {"P2", QStringLiteral("Resistencia ≥ 25"), QStringLiteral("Resistencia ≥ 25 MPa en Ω"),
         QStringLiteral("Resistencia ? 25"), QStringLiteral("Resistencia ? 25 MPa en ?"), 3},
        {"P3", QStringLiteral("Plain"), QStringLiteral("Plain text  "), QStringLiteral("Plain"),
         QStringLiteral("Plain text"), 0},
        {"P4", QStringLiteral("Ladrillo cerámico"), QStringLiteral("Ladrillo cerámico “perforado” ŠŽ"),
         QStringLiteral("Ladrillo cerámico"), QStringLiteral("Ladrillo cerámico “perforado” ŠŽ"), 0},
    };
    for (int last = 0; last < int(cases.size()); ++last) {
        // Each case once as the table's last row.
        std::vector<const Case *> order;
        for (const Case &c : cases)
            if (&c != &cases[size_t(last)])
                order.push_back(&c);
        order.push_back(&cases[size_t(last)]);
        QString bc3 = QStringLiteral("~V|Constructora|FIEBDC-3/2016|Prog||UTF-8|\n~C|0##||||010124|0|\n"
                                     "~D|0##|C1#\\\\\\|\n~C|C1#||Uno||||\n~D|C1#|");
        for (const Case *c : order)
            bc3 += QLatin1String(c->code) + QStringLiteral("\\\\1\\");
        bc3 += QStringLiteral("|\n");
        for (const Case *c : order)
            bc3 += QStringLiteral("~C|%1|m|%2|1||0|\n~T|%1|%3|\n").arg(QLatin1String(c->code), c->summary, c->text);
        SCOPED_TRACE(cases[size_t(last)].code);
        Works w;
        const works::FiebdcImportResult res = w.import(bc3.toUtf8());
        int lacking = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.code);
            const std::vector<Row> rows = w.rows();
            const Row *r = find(rows, QLatin1String(c.code));
            ASSERT_TRUE(r);
            EXPECT_EQ(r->denompre, c.denompre);
            EXPECT_EQ(r->desc1, c.desc1);
            lacking += c.lacking;
        }
        EXPECT_TRUE(res.warnings.contains(
            QStringLiteral("%1 caracteres que las tablas no admiten se han sustituido por «?»").arg(lacking)))
            << res.warnings.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(FiebdcImport, EverySampleImportsOrIsRefusedWithAReason)
{
    struct Sample {
        const char *file;
        const char *refusal;   // null: imports
    };
    const Sample samples[] = {
        {"tcq21_fiebdc98_puebla-eia.bc3", nullptr},
        {"tcq21_fiebdc98_puebla-em.bc3", nullptr},
        {"disid_fiebdc2007_multiline-small.bc3", nullptr},
        {"cype-generador_fiebdc2016_single-item.bc3", nullptr},
        {"presto22_fiebdc2020_measurement-outside-chapter.bc3", nullptr},
        {"ppl01_fiebdc95_planta-blending.bc3", nullptr},
        {"disid_fiebdc2007_carreteras-full.bc3", nullptr},
        {"presto7_fiebdc95_murcia5.bc3", nullptr},
        {"anon_fiebdc2016_cp850_pasarela.bc3", "no tiene descomposición (registro ~D)"},
        {"pycost_fiebdc2007_utf8-parametric.bc3", "no tiene descomposición (registro ~D)"},
    };
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.file);
        Works w;
        works::FiebdcImportOptions o;
        o.version = QStringLiteral("3.1");
        if (s.refusal) {
            const QString msg =
                errorOf([&] { works::ImportaFicheroFIEBDC(w.tables, QStringLiteral("332/2014"), sample(s.file), o); });
            EXPECT_TRUE(msg.contains(QString::fromUtf8(s.refusal))) << msg.toStdString();
            EXPECT_EQ(w.count(QStringLiteral("CODPRE.DBF")), 0);
            std::printf("[sample] %s: refused: %s\n", s.file, qPrintable(msg));
            continue;
        }
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(s.file));
        const works::FiebdcImportResult res =
            works::ImportaFicheroFIEBDC(w.tables, QStringLiteral("332/2014"), sample(s.file), o);
        const std::vector<Row> rows = w.rows();

        // The file's chapters and items, each item under a chapter row of the same budget.
        EXPECT_GE(res.chapters, b.chapterCount());
        EXPECT_EQ(res.items, b.itemCount());
        QHash<QString, const Row *> chapters;
        for (const Row &r : rows)
            if (r.nivel > 0 && r.nivel < 9) {
                EXPECT_FALSE(chapters.contains(r.codigo)) << r.codigo.toStdString();
                chapters.insert(r.codigo, &r);
            }
        EXPECT_EQ(int(chapters.size()), res.chapters);
        QSet<QString> itemKeys;
        for (const Row &r : rows) {
            if (r.nivel == 0)
                continue;
            if (r.nivel == 1) {
                EXPECT_EQ(r.master, QStringLiteral("00"));
                continue;
            }
            const Row *parent = chapters.value(r.master);
            ASSERT_TRUE(parent) << r.codigo.toStdString() << " under " << r.master.toStdString();
            EXPECT_EQ(r.cap, parent->cap);
            if (r.nivel == 9) {
                // Measurement and decomposition lines are keyed by MASTER and SUBCAP.
                EXPECT_FALSE(itemKeys.contains(r.master + '|' + r.subcap));
                itemKeys.insert(r.master + '|' + r.subcap);
            } else {
                EXPECT_EQ(r.nivel, std::min(parent->nivel + 1, 8));
            }
        }
        // Every measurement and decomposition line belongs to an item.
        for (const QString &table : {QStringLiteral("MEDIC.DBF"), QStringLiteral("DESCOMP.DBF")})
            for (const Line &l : w.lines(table))
                EXPECT_TRUE(itemKeys.contains(l.master + '|' + l.subcap)) << table.toStdString();

        // No item lost and no quantity changed: the imported total is the items' total of the
        // file, up to the rounding of quantities and prices to the table's decimals.
        const double total = importedTotal(rows);
        const double fileItems = itemsTotal(b, b.tree);
        EXPECT_NEAR(total, fileItems, std::max(0.01, std::abs(fileItems) * 1e-7));
        const FiebdcConcept &root = b.concepts[size_t(b.root)];
        std::printf("[sample] %s: %d chapters, %d items, %d measurement lines, %d decomposition lines, "
                    "%lld warnings; imported total %.2f; items in the file %.2f; chapters' stated prices %.2f; "
                    "root stated %s; imported - stated %s\n",
                    s.file, res.chapters, res.items, res.measurementLines, res.decompositionLines,
                    static_cast<long long>(res.warnings.size()), total, fileItems, b.total(),
                    root.priceStated ? qPrintable(QString::number(root.price, 'f', 2)) : "(not stated)",
                    root.priceStated ? qPrintable(QString::number(total - root.price, 'f', 2)) : "-");
        for (const QString &warning : res.warnings)
            std::printf("[sample]     %s\n", qPrintable(warning));
    }
}

namespace {

// Every row of a table in file order, every field as text, a deleted row as "(deleted)".
QString tableText(data::Connection &c, const QString &table)
{
    auto store = c.openStore(table);
    data::RowAccess rows(store, table);
    const auto &schema = store->schema();
    QString out;
    for (uint32_t r = 1; r <= rows.count(); ++r) {
        if (!rows.read(r)) {
            out += QStringLiteral("(deleted)\n");
            continue;
        }
        QStringList fields;
        for (size_t f = 0; f < schema.size(); ++f)
            fields << QString::fromStdString(schema[f].name) + QLatin1Char('=') +
                          (schema[f].isMemo() ? rows.memo(int(f)) : rows.value(int(f)).toString());
        out += fields.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

// The rows of a generated price base (the benchmarks' 1 MB one: 1,920 items, each with its
// decomposition and measurement) byte for byte as the import has always written them: imported
// as a new budget, again as a second one with the prices as costs too, then replacing both.
// The three tables are written side by side; nothing of that may show in the rows. A deliberate
// change to what the import writes changes the digests, which are then taken anew.
TEST(FiebdcImport, AGeneratedPriceBaseWritesTheRowsItAlwaysHas)
{
    QByteArray bc3;
    bench::priceBase(1000 * 1000, [&](const QByteArray &chunk) { bc3 += chunk; });
    Works w;
    works::FiebdcImportOptions o;
    o.ahora = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
    struct Round {
        works::FiebdcTipoPrecio importarA;
        bool nuevo;
        const char *numPre;
    };
    for (const Round &round : {Round{works::FiebdcTipoPrecio::Presupuesto, true, "0001"},
                               Round{works::FiebdcTipoPrecio::Ambos, true, "0002"},
                               Round{works::FiebdcTipoPrecio::Ambos, false, "0001"}}) {
        o.importarA = round.importarA;
        o.nuevoPresupuesto = round.nuevo;
        o.version = QStringLiteral("1.0");
        const works::FiebdcImportResult r = works::ImportaPresupuestoFIEBDC(
            w.tables, QStringLiteral("332/2014"), FiebdcReader::Read(bc3, QStringLiteral("base.bc3")), o);
        EXPECT_EQ(r.numPre, QLatin1String(round.numPre));
        EXPECT_EQ(r.chapters, 53);
        EXPECT_EQ(r.items, 1920);
        EXPECT_EQ(r.measurementLines, 3840);
        EXPECT_EQ(r.decompositionLines, 7680);
    }
    const struct {
        const char *table;
        int lines;
        const char *sha256;
    } expected[] = {
        {"CODPRE.DBF", 5922, "488e48e66469e92f80bdad9532ad685dbf4103e3e15a4957995ec6c75b1b931c"},
        {"MEDIC.DBF", 11520, "8ce3aab12960e7408fcd0f433bdfac375bb14e09415a63b4ea634618c7d1d239"},
        {"DESCOMP.DBF", 23040, "3b3418beeefcb0103c471a1c4ee09dfa974c10ada07ba900093cc18affcf448b"},
        {"CONCEPT.DBF", 6, "d45a6f8606f5323933bc4a09c510e293cc3d4fd3160d62c858bb965efb9e3607"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.table);
        const QString text = tableText(w.connection, QLatin1String(e.table));
        EXPECT_EQ(text.count(QLatin1Char('\n')), e.lines);
        EXPECT_EQ(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex(), QByteArray(e.sha256));
    }
}

// Every sample that imports writes the rows it has always written, byte for byte, in all four
// tables, with the same total and warnings: the import is free to change how it gets there, not
// what it writes.
TEST(FiebdcImport, EverySampleWritesTheRowsItAlwaysHas)
{
    struct Expected {
        const char *file;
        const char *codpre, *medic, *descomp, *concepts, *warnings;
    };
    const Expected expected[] = {
        {"cype-generador_fiebdc2016_single-item.bc3", "ea70d07ab7d917f401a04e7921a51a5e", "c7709967e4f1e4914c96dd61da8ff497", "0680785fc544ed0fe8a19925fa5b081e", "e3b0c44298fc1c149afbf4c8996fb924", "e3b0c44298fc1c149afbf4c8996fb924"},
        {"disid_fiebdc2007_carreteras-full.bc3", "9b0513521386ed16f6ba602ca00e3691", "6741f7f32352f03f92b06864682592da", "e3b0c44298fc1c149afbf4c8996fb924", "d15f44c0ed0374e5273b0e0b9b9ab4f2", "67485cb987ea823586f9bdc589a77fc0"},
        {"disid_fiebdc2007_multiline-small.bc3", "7e62314fa318062417e32fd4414dbbb0", "f187bab97a140c5b5bd04ef3df32aecf", "e3b0c44298fc1c149afbf4c8996fb924", "d15f44c0ed0374e5273b0e0b9b9ab4f2", "e8ed688eb7d1dccff9f3eab7cf845e81"},
        {"ppl01_fiebdc95_planta-blending.bc3", "3b3f4a6617d9f4ee28b7ae6a4e79b3e4", "e06507a5c30e64a89782c438945d4253", "0ab0ee1afadb505e5a5d814331cf0ab9", "e3b0c44298fc1c149afbf4c8996fb924", "7402ae108ba40c64422dfaf1dd2c2011"},
        {"presto22_fiebdc2020_measurement-outside-chapter.bc3", "27b41bcfd44b25fd716cb703918904ef", "4813364101e53101fa577548ce239c62", "60a1dd9361923bc0a4f96c76155d094e", "e3b0c44298fc1c149afbf4c8996fb924", "43ad71fbee9c4e36d39cce8e1351c040"},
        {"presto7_fiebdc95_murcia5.bc3", "bb3f4bbaf02840afb9fb519ef130ec7d", "f4b5f05b18e670e1d69ac4f69d8fed3c", "48e897b80c53a08d541691567c32626f", "e3b0c44298fc1c149afbf4c8996fb924", "360f44ebb50303108ddd0ed5848bf4a0"},
        {"tcq21_fiebdc98_puebla-eia.bc3", "1c78039902092a4034eefe4a8c291e69", "e3b0c44298fc1c149afbf4c8996fb924", "e3b0c44298fc1c149afbf4c8996fb924", "e3b0c44298fc1c149afbf4c8996fb924", "e3b0c44298fc1c149afbf4c8996fb924"},
        {"tcq21_fiebdc98_puebla-em.bc3", "a6421e0ef3cb9ef47b6a4e6ce0b8a9de", "947ef3957781482063966d1176686af5", "97c327454c1c59742a9c39d73e2e0652", "e3b0c44298fc1c149afbf4c8996fb924", "48e5ea6ae5e4b73e1c8a11797573bc5b"},
    };
    const auto sha = [](const QString &text) {
        return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.file);
        Works w;
        works::FiebdcImportOptions o;
        o.version = QStringLiteral("3.1");
        o.ahora = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        const works::FiebdcImportResult r =
            works::ImportaFicheroFIEBDC(w.tables, QStringLiteral("332/2014"), sample(e.file), o);
        const QByteArray got[] = {sha(tableText(w.connection, QStringLiteral("CODPRE.DBF"))),
                                  sha(tableText(w.connection, QStringLiteral("MEDIC.DBF"))),
                                  sha(tableText(w.connection, QStringLiteral("DESCOMP.DBF"))),
                                  sha(tableText(w.connection, QStringLiteral("CONCEPT.DBF"))),
                                  sha(r.warnings.join(QLatin1Char('\n')))};
        const char *want[] = {e.codpre, e.medic, e.descomp, e.concepts, e.warnings};
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(got[k], QByteArray(want[k])) << k;
    }
}
