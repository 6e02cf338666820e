// The budget a firm sees after a FIEBDC-3 import is the budget in the file: its total in the
// program is the root price the file states (or a warning says why not), chapter subtotals are
// right, recalculating right after the import changes nothing, percentage lines and the ~K
// percentages land where they belong, and deep or odd files neither crash nor lose rows.
#include "WorksTestRoot.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "support/QtPrinters.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/TDMObraRecalculo.h"

#include <QHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using workstest::TestRoot;

namespace {

const QString kObra = QStringLiteral("332/2014");

QString sample(const char *name)
{
    return QStringLiteral(BV_FIXTURES_DIR "/bc3/") + QLatin1String(name);
}

double roundDec(int d, double v)
{
    const long double s = std::pow(10.0L, d);
    return double(std::nearbyintl(v * s) / s);
}

struct Row {
    QString numpre, cap, subcap, codigo, master, denompre;
    int nivel = 0;
    double cant = 0, premob = 0, medaux = 0, benind = 0;
    // What the program shows for an item: quantity x unit price with MEDAUX and BENIND.
    double amount() const
    {
        const double q = std::nearbyint(cant * 10000) / 10000;
        return roundDec(2, q * roundDec(2, roundDec(2, premob * (medaux / 100 + 1)) * (benind / 100 + 1)));
    }
};

struct DescLine {
    QString master, subcap, codigo, text;
    double cant = 0, factor = 0, precio = 0;
};

class Works {
public:
    Works() : folder(root.makeWorks(QStringLiteral("Casa"))) {}

    works::FiebdcImportResult import(const FiebdcBudget &b, works::FiebdcImportOptions o = {})
    {
        data::Connection c(folder);
        works::FiebdcImportTables t(c);
        t.open();
        o.version = QStringLiteral("3.1");
        return works::ImportaPresupuestoFIEBDC(t, kObra, b, o);
    }
    works::FiebdcImportResult import(const QByteArray &bc3, works::FiebdcImportOptions o = {})
    {
        return import(FiebdcReader::Read(bc3, QStringLiteral("prueba.bc3")), o);
    }

    std::unique_ptr<TDMObra> module()
    {
        auto dm = std::make_unique<TDMObra>();
        dm->setObjectName(QStringLiteral("Casa"));
        dm->CloseTables();
        dm->Conecta(folder);
        dm->OpenTables();
        return dm;
    }

    double total(const QString &numPre = QStringLiteral("0001")) { return module()->TotalPresupuesto(numPre, false).venta; }

    std::vector<Row> rows(const QString &numPre = QStringLiteral("0001"))
    {
        data::Connection c(folder);
        data::Table t(c, QStringLiteral("CODPRE.DBF"));
        t.open();
        std::vector<Row> out;
        for (t.first(); !t.eof(); t.next()) {
            Row r;
            r.numpre = t[QStringLiteral("NUMPRE")].asString();
            if (!numPre.isEmpty() && r.numpre != numPre)
                continue;
            r.cap = t[QStringLiteral("CAP")].asString();
            r.subcap = t[QStringLiteral("SUBCAP")].asString();
            r.codigo = t[QStringLiteral("CODIGO")].asString();
            r.master = t[QStringLiteral("MASTER")].asString();
            r.denompre = t[QStringLiteral("DENOMPRE")].asString();
            r.nivel = t[QStringLiteral("NIVEL")].asInteger();
            r.cant = t[QStringLiteral("CANT")].asFloat();
            r.premob = t[QStringLiteral("PREMOB")].asFloat();
            r.medaux = t[QStringLiteral("MEDAUX")].asFloat();
            r.benind = t[QStringLiteral("BENIND")].asFloat();
            out.push_back(r);
        }
        return out;
    }

    std::vector<DescLine> lines()
    {
        data::Connection c(folder);
        data::Table t(c, QStringLiteral("DESCOMP.DBF"));
        t.setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        t.open();
        std::vector<DescLine> out;
        for (t.first(); !t.eof(); t.next())
            out.push_back({t[QStringLiteral("MASTER")].asString(), t[QStringLiteral("SUBCAP")].asString(),
                           t[QStringLiteral("CODIGO")].asString(), t[QStringLiteral("DESCLINEA")].asString(),
                           t[QStringLiteral("CANT")].asFloat(), t[QStringLiteral("FACTOR")].asFloat(),
                           t[QStringLiteral("PRECIO")].asFloat()});
        return out;
    }

    int count(const QString &table, const QString &numPre = {})
    {
        data::Connection c(folder);
        data::Table t(c, table);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            if (numPre.isEmpty() || t[QStringLiteral("NUMPRE")].asString() == numPre)
                ++n;
        return n;
    }

    TestRoot root;
    QString folder;
};

bool hasWarning(const QStringList &warnings, const QString &start)
{
    for (const QString &w : warnings)
        if (w.startsWith(start))
            return true;
    return false;
}

const QString kTotalWarning = QStringLiteral("El total del presupuesto importado");

} // namespace

TEST(FiebdcTotals, EverySampleComesInAtTheTotalItStatesOrSaysWhyNot)
{
    struct Case {
        const char *file;
        bool stated;
        double statedRoot;
        double imported;      // the budget's total in the program
        bool totalWarning;    // the file's items do not add up to its stated price
    };
    // Imported totals are the program's (unit prices rounded to 2 decimals, then x quantity):
    // where the file is consistent they are its stated price within its own rounding (murcia
    // rounds every amount to whole pesetas); carreteras, multiline-small and presto22 state
    // prices their items do not reach, and say so.
    const Case cases[] = {
        {"tcq21_fiebdc98_puebla-eia.bc3", false, 0, 2850000, false},
        {"tcq21_fiebdc98_puebla-em.bc3", false, 0, 42552073.60, false},
        {"disid_fiebdc2007_multiline-small.bc3", true, 1000400.48, 296, true},
        {"cype-generador_fiebdc2016_single-item.bc3", false, 0, 27.27, false},
        {"presto22_fiebdc2020_measurement-outside-chapter.bc3", true, 65324446.79, 261179.49, true},
        {"ppl01_fiebdc95_planta-blending.bc3", true, 119237089.0351, 119237102.45, false},
        {"disid_fiebdc2007_carreteras-full.bc3", true, 1409291.73, 199405.96, true},
        {"presto7_fiebdc95_murcia5.bc3", true, 845180002, 845180005.08, false},
    };
    std::printf("[table] %-52s %18s %18s %s\n", "file", "stated root", "imported total", "warning");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Works w;
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(c.file));
        const works::FiebdcImportResult res = w.import(b);
        const double total = w.total();
        const bool warned = hasWarning(res.warnings, kTotalWarning);
        std::printf("[table] %-52s %18s %18.2f %s\n", c.file,
                    c.stated ? qPrintable(QString::number(c.statedRoot, 'f', 2)) : "(not stated)", total,
                    warned ? qPrintable(res.warnings.first()) : "-");
        EXPECT_NEAR(total, c.imported, 0.011);
        EXPECT_NEAR(res.importedTotal, total, 0.011);   // the import's own check sees the program's figure
        EXPECT_EQ(warned, c.totalWarning);
        if (c.totalWarning) {
            // Both totals and where they part.
            EXPECT_EQ(res.warnings.first().left(kTotalWarning.size()), kTotalWarning);
            EXPECT_TRUE(res.warnings.first().contains(QStringLiteral("Primeros capítulos que difieren")))
                << res.warnings.first().toStdString();
        }
        // Percentages of ~K are never written into the items.
        for (const Row &r : w.rows())
            EXPECT_EQ(r.benind, 0.0);

        // Recalculating from the decompositions right after the import changes no total.
        works::RecalculaPresupuesto(w.folder, kObra, QStringLiteral("0001"), {});
        EXPECT_NEAR(w.total(), total, 0.005);
    }
}

TEST(FiebdcTotals, ChapterSubtotalsHoldWhateverCodesTheFileGivesItsChapters)
{
    // carreteras: 01 > CV502 (sub-chapter codes that do not extend their parent's), ppl: a
    // chapter code defined twice, murcia and puebla: codes that do.
    for (const char *file : {"disid_fiebdc2007_carreteras-full.bc3", "ppl01_fiebdc95_planta-blending.bc3",
                             "presto7_fiebdc95_murcia5.bc3", "tcq21_fiebdc98_puebla-em.bc3"}) {
        SCOPED_TRACE(file);
        Works w;
        w.import(FiebdcReader::ReadFile(sample(file)));
        const std::vector<Row> rows = w.rows();
        // The branch each chapter holds, from the rows' MASTER links.
        QHash<QString, QString> parentOf;
        for (const Row &r : rows)
            if (r.nivel > 0 && r.nivel < 9)
                parentOf.insert(r.codigo, r.master);
        QHash<QString, double> expected;
        for (const Row &r : rows) {
            if (r.nivel != 9)
                continue;
            for (QString ch = r.master; parentOf.contains(ch); ch = parentOf.value(ch))
                expected[ch] += r.amount();
        }
        auto dm = w.module();
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            EXPECT_NEAR(dm->TotalRama(QStringLiteral("0001"), it.key()).venta, it.value(), 0.005) << it.key().toStdString();
    }
    // carreteras: chapter 01's subtotal takes in its sub-chapters CV502 ... whose codes do not
    // begin with "01" in the file.
    Works w;
    w.import(FiebdcReader::ReadFile(sample("disid_fiebdc2007_carreteras-full.bc3")));
    const std::vector<Row> rows = w.rows();
    QString code01;
    for (const Row &r : rows)
        if (r.nivel == 1 && r.denompre == QStringLiteral("Carreteras"))
            code01 = r.codigo;
    ASSERT_FALSE(code01.isEmpty());
    auto dm = w.module();
    double subChapters = 0;
    int n = 0;
    for (const Row &r : rows)
        if (r.nivel == 2 && r.master == code01) {
            subChapters += dm->TotalRama(QStringLiteral("0001"), r.codigo).venta;
            ++n;
        }
    EXPECT_EQ(n, 37);
    EXPECT_GT(subChapters, 0);
    EXPECT_NEAR(dm->TotalRama(QStringLiteral("0001"), code01).venta, subChapters, 0.005);
}

TEST(FiebdcTotals, PercentageLinesArePercentagesOfTheLinesAboveThem)
{
    // "%CI" applies to every line above it; "MO%" (a mask, as some programs write them) only to
    // the lines whose codes begin with "MO".
    const QByteArray bc3 =
        "~C|R##||Obra|32.8||0|\n~D|R##|C#\\1\\1\\|\n~C|C#||Cap|32.8||0|\n~D|C#|P\\1\\1\\|\n"
        "~C|P|m2|Partida|32.8||0|\n"
        "~D|P|MAT\\1\\2\\MO1\\1\\2\\%CI\\1\\0.06\\MO%AUX\\1\\0.1\\|\n"
        "~C|MAT|kg|Cemento|10||3|\n~C|MO1|h|Peon|5||1|\n~C|%CI|%|Costes indirectos|6||0|\n"
        "~C|MO%AUX|%|Medios auxiliares|10||0|\n";
    Works w;
    const works::FiebdcImportResult res = w.import(bc3);
    EXPECT_FALSE(hasWarning(res.warnings, kTotalWarning));
    const std::vector<DescLine> lines = w.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].codigo, QStringLiteral("%CI"));
    EXPECT_DOUBLE_EQ(lines[2].precio, 30);   // 20 + 10
    EXPECT_DOUBLE_EQ(lines[2].cant, 0.06);
    EXPECT_EQ(lines[3].codigo, QStringLiteral("MO%AUX"));
    EXPECT_DOUBLE_EQ(lines[3].precio, 10);   // MO1 only
    EXPECT_NEAR(w.total(), 32.8, 1e-9);
    works::RecalculaPresupuesto(w.folder, kObra, QStringLiteral("0001"), {});
    EXPECT_NEAR(w.total(), 32.8, 1e-9);
    EXPECT_NEAR(w.rows()[2].premob, 32.8, 1e-9);
}

TEST(FiebdcTotals, KPercentagesGoWhereThisProgramKeepsThem)
{
    struct Case {
        const char *name;
        const char *price;        // the item's price in the file
        double medaux;            // kept on the item
        QStringList concepts;     // closing concepts of the budget
        bool ciWarning;
    };
    const Case cases[] = {
        // 30 of direct cost plus CI 5 %: the item keeps 30 and MEDAUX 5, the total is the file's.
        {"prices with CI", "31.5", 5, {QStringLiteral("% GASTOS GENERALES 13"), QStringLiteral("% BENEFICIO INDUSTRIAL 6")}, false},
        // The prices leave CI out: it is kept as a closing concept, not lost.
        {"prices without CI", "30",
         0,
         {QStringLiteral("% COSTES INDIRECTOS 5"), QStringLiteral("% GASTOS GENERALES 13"),
          QStringLiteral("% BENEFICIO INDUSTRIAL 6")},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bc3 = QByteArray("~K|\\2\\2\\|5\\13\\6\\\\21|\n~C|R##||Obra|") + c.price +
                               "||0|\n~D|R##|C#\\1\\1\\|\n~C|C#||Cap|" + c.price +
                               "||0|\n~D|C#|P\\1\\2\\|\n~C|P|m2|Partida|" + c.price +
                               "||0|\n~D|P|MAT\\1\\2\\MO1\\1\\2\\|\n~C|MAT|kg|Cemento|10||3|\n~C|MO1|h|Peon|5||1|\n";
        Works w;
        const works::FiebdcImportResult res = w.import(bc3);
        const std::vector<Row> rows = w.rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_DOUBLE_EQ(rows[2].premob, 30);
        EXPECT_DOUBLE_EQ(rows[2].medaux, c.medaux);
        EXPECT_DOUBLE_EQ(rows[2].benind, 0);
        EXPECT_NEAR(w.total(), 2 * QByteArray(c.price).toDouble(), 1e-9);
        EXPECT_EQ(hasWarning(res.warnings, QStringLiteral("Los precios del fichero no incluyen los costes indirectos")),
                  c.ciWarning);
        data::Connection con(w.folder);
        data::Table k(con, QStringLiteral("CONCEPT.DBF"));
        k.setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;ORDEN"));
        k.open();
        QStringList concepts;
        for (k.first(); !k.eof(); k.next()) {
            EXPECT_EQ(k[QStringLiteral("NUMPRE")].asString(), QStringLiteral("0001"));
            concepts << k[QStringLiteral("DESCRIP")].asString() + QLatin1Char(' ') +
                            QString::number(k[QStringLiteral("PORCEN")].asFloat());
        }
        EXPECT_EQ(concepts, c.concepts);
        works::RecalculaPresupuesto(w.folder, kObra, QStringLiteral("0001"), {});
        EXPECT_NEAR(w.total(), 2 * QByteArray(c.price).toDouble(), 1e-9);
    }
}

// Where the file adds its indirect costs is read from the prices it states for its chapters
// and root: on top of the unit prices, every item carries them, even when one item happens to
// be priced as its decomposition plus CI; within the unit prices, only the items priced so
// carry them. Either way the budget comes to the file's total and no closing concept of CI
// is made.
TEST(FiebdcTotals, IndirectCostsWhereTheFilesStatedPricesPutThem)
{
    struct Case {
        const char *name;
        const char *chapter, *root;   // the stated prices
        double medauxA, premobB, medauxB;
        double total;
    };
    // A: 10 (its decomposition 10) x 10; B: 21 (its decomposition 20, plus 5 %) x 2.
    const Case cases[] = {
        {"CI on top of the unit prices", "149.10", "149.10", 5, 21, 5, 149.10},
        {"CI within the unit prices", "142", "142", 0, 20, 5, 142},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bc3 = QByteArray("~K|\\2\\2\\|5\\13\\6\\\\21|\n~C|R##||Obra|") + c.root +
                               "||0|\n~D|R##|C#\\1\\1\\|\n~C|C#||Cap|" + c.chapter +
                               "||0|\n~D|C#|A\\1\\10\\B\\1\\2\\|\n"
                               "~C|A|m2|Solera|10||0|\n~D|A|MAT\\1\\1\\|\n"
                               "~C|B|m2|Muro|21||0|\n~D|B|MAT\\1\\1\\MO1\\1\\2\\|\n"
                               "~C|MAT|kg|Cemento|10||3|\n~C|MO1|h|Peon|5||1|\n";
        Works w;
        const works::FiebdcImportResult res = w.import(bc3);
        EXPECT_FALSE(hasWarning(res.warnings, kTotalWarning)) << res.warnings.join('\n').toStdString();
        EXPECT_FALSE(hasWarning(res.warnings, QStringLiteral("Los precios del fichero no incluyen los costes indirectos")));
        EXPECT_NEAR(res.importedTotal, c.total, 1e-9);
        EXPECT_NEAR(w.total(), c.total, 1e-9);
        double medauxA = -1, premobB = -1, medauxB = -1;
        for (const Row &r : w.rows()) {
            if (r.codigo.trimmed() == QLatin1String("A"))
                medauxA = r.medaux;
            if (r.codigo.trimmed() == QLatin1String("B")) {
                premobB = r.premob;
                medauxB = r.medaux;
            }
        }
        EXPECT_DOUBLE_EQ(medauxA, c.medauxA);
        EXPECT_DOUBLE_EQ(premobB, c.premobB);
        EXPECT_DOUBLE_EQ(medauxB, c.medauxB);
        data::Connection con(w.folder);
        data::Table k(con, QStringLiteral("CONCEPT.DBF"));
        k.open();
        QStringList concepts;
        for (k.first(); !k.eof(); k.next())
            concepts << k[QStringLiteral("DESCRIP")].asString();
        EXPECT_EQ(concepts, (QStringList{QStringLiteral("% GASTOS GENERALES"), QStringLiteral("% BENEFICIO INDUSTRIAL")}));
    }
}

TEST(FiebdcTotals, SubChaptersWithoutHashAndMeasurementsThatHaveNoTable)
{
    // "S1" groups items but carries no "#": it is a sub-chapter, and the measurements of its
    // items come in. A measurement of a decomposition line has no table: counted, not dropped.
    const QByteArray bc3 =
        "~C|R##||Obra|||0|\n~D|R##|C#\\1\\1\\|\n~C|C#||Cap|||0|\n~D|C#|S1\\1\\1\\|\n"
        "~C|S1||Sub sin almohadilla|||0|\n~D|S1|P\\1\\3\\|\n"
        "~C|P|m2|Partida|10||0|\n~D|P|MAT\\1\\1\\|\n~C|MAT|kg|Cemento|10||3|\n"
        "~M|S1\\P|1\\|3|\\A\\1\\3\\\\\\|\n"
        "~M|P\\MAT|1\\|1|\\B\\1\\\\\\\\\\C\\1\\\\\\\\|\n";
    Works w;
    const works::FiebdcImportResult res = w.import(bc3);
    EXPECT_EQ(res.chapters, 2);
    EXPECT_EQ(res.items, 1);
    EXPECT_EQ(res.measurementLines, 1);
    EXPECT_TRUE(hasWarning(res.warnings, QStringLiteral("2 líneas de medición (~M) miden líneas de descompuestos")))
        << res.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_NEAR(w.total(), 30, 1e-9);
}

TEST(FiebdcTotals, ExtraDecimalsAreRoundedAndCountedAndC1CharactersMapped)
{
    const QByteArray bc3 =
        "~V||FIEBDC-3/2016||ANSI|\n~C|R##||Obra \xC2\x93" "cubierta\xC2\x94 \xC2\x96 fase|||0|\n~D|R##|C#\\1\\1\\|\n"
        "~C|C#||Cap \xC3\xA1|||0|\n~D|C#|P\\1\\1.23456\\|\n~C|P|m2|Partida|10||0|\n";
    Works w;
    const works::FiebdcImportResult res = w.import(bc3);
    EXPECT_TRUE(hasWarning(res.warnings, QStringLiteral("1 cantidades tenían más decimales")))
        << res.warnings.join(QLatin1Char('\n')).toStdString();
    const std::vector<Row> rows = w.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].denompre, QStringLiteral("Obra \u201Ccubierta\u201D \u2013 fase"));
    EXPECT_DOUBLE_EQ(rows[2].cant, 1.235);
}

TEST(FiebdcTotals, DeepNestingNeitherCrashesNorLosesAmounts)
{
    // 15,000 nested chapters: refused with a message that says why.
    {
        QByteArray bc3 = "~C|R##||Obra|||0|\n~D|R##|C0#\\1\\1\\|\n";
        for (int i = 0; i < 15000; ++i)
            bc3 += "~C|C" + QByteArray::number(i) + "#||c|||0|\n~D|C" + QByteArray::number(i) + "#|C" +
                   QByteArray::number(i + 1) + "#\\1\\1\\|\n";
        bc3 += "~C|C15000#||c|||0|\n~D|C15000#|P\\1\\1\\|\n~C|P|u|p|1||0|\n";
        try {
            FiebdcReader::Read(bc3, QStringLiteral("hondo.bc3"));
            ADD_FAILURE() << "read";
        } catch (const data::DataError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("anida sus capítulos a más de 200 niveles")))
                << e.message().toStdString();
        }
    }
    // 105,000 items each priced by the next: the price walk reaches the bottom.
    {
        QByteArray bc3 = "~C|R##||Obra|||0|\n~D|R##|C#\\1\\1\\|\n~C|C#||c|||0|\n~D|C#|I0\\1\\2\\|\n";
        const int n = 105000;
        for (int i = 0; i < n; ++i)
            bc3 += "~C|I" + QByteArray::number(i) + "|u|i|||0|\n~D|I" + QByteArray::number(i) + "|I" +
                   QByteArray::number(i + 1) + "\\1\\1\\|\n";
        bc3 += "~C|I" + QByteArray::number(n) + "|u|i|7.5||0|\n";
        const FiebdcBudget b = FiebdcReader::Read(bc3, QStringLiteral("hondo.bc3"));
        EXPECT_DOUBLE_EQ(b.total(), 15);
        Works w;
        w.import(b);
        EXPECT_NEAR(w.total(), 15, 1e-9);
    }
    // 40 nested chapters: deeper than codes of 15 characters can follow, so the deepest come in
    // inside the last chapter that fits, with every item and the right subtotals.
    {
        QByteArray bc3 = "~C|R##||Obra|80||0|\n~D|R##|C0#\\1\\1\\|\n";
        for (int i = 0; i < 40; ++i)
            bc3 += "~C|C" + QByteArray::number(i) + "#||c|||0|\n~D|C" + QByteArray::number(i) + "#|P" +
                   QByteArray::number(i) + "\\1\\1\\C" + QByteArray::number(i + 1) + "#\\1\\1\\|\n~C|P" +
                   QByteArray::number(i) + "|u|p|2||0|\n";
        bc3 += "~C|C40#||c|||0|\n";
        Works w;
        const works::FiebdcImportResult res = w.import(bc3);
        EXPECT_EQ(res.items, 40);
        EXPECT_FALSE(hasWarning(res.warnings, kTotalWarning));
        EXPECT_TRUE(res.warnings.join(QLatin1Char('\n')).contains(QStringLiteral("capítulos anidados más de lo que admiten")))
            << res.warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(w.total(), 80, 1e-9);
        const std::vector<Row> rows = w.rows();
        QHash<QString, QString> parentOf;
        for (const Row &r : rows)
            if (r.nivel > 0 && r.nivel < 9) {
                EXPECT_LE(r.codigo.size(), 15);
                parentOf.insert(r.codigo, r.master);
            }
        auto dm = w.module();
        for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
            double expected = 0;
            for (const Row &r : rows)
                if (r.nivel == 9)
                    for (QString ch = r.master; parentOf.contains(ch); ch = parentOf.value(ch))
                        if (ch == it.key())
                            expected += r.amount();
            EXPECT_NEAR(dm->TotalRama(QStringLiteral("0001"), it.key()).venta, expected, 1e-9) << it.key().toStdString();
        }
    }
}

TEST(FiebdcTotals, MessagesKeepTextsFromTheFileWhole)
{
    // A "%1" in a code or a value must not shift the texts that follow it in the message.
    struct Case {
        QByteArray bc3;
        QString fileName;
        QString expected;
    };
    const Case cases[] = {
        {"~C|R##||Obra|||0|\n~C|A|u|x|1%2||0|\n", QStringLiteral("p%1.bc3"),
         QStringLiteral("Valor numérico no válido «1%2» en el registro ~C de la línea 2 del fichero «p%1.bc3»")},
        {"~C|R##||Obra|||0|\n~C|A|u|x", QStringLiteral("c%2%1.bc3"),
         QStringLiteral("El fichero «c%2%1.bc3» está incompleto: el registro ~C de la línea 2 se corta")},
        {"~C|R%1##||Obra|||0|\n", QStringLiteral("r%2.bc3"),
         QStringLiteral("El concepto raíz «R%1##» del fichero «r%2.bc3» no tiene descomposición")},
    };
    for (const Case &c : cases) {
        try {
            FiebdcReader::Read(c.bc3, c.fileName);
            ADD_FAILURE() << c.expected.toStdString();
        } catch (const data::DataError &e) {
            EXPECT_TRUE(e.message().startsWith(c.expected)) << e.message().toStdString();
        }
    }
    // The import's refusal of a value that does not fit names the code as the file writes it.
    Works w;
    try {
        w.import(QByteArray("~C|R%1%2##||Obra|1e20||0|\n~D|R%1%2##|C#\\1\\1\\|\n~C|C#||c|||0|\n~D|C#|P\\1\\1\\|\n"
                            "~C|P|u|p|1||0|\n"));
        ADD_FAILURE() << "imported";
    } catch (const data::DataError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("del concepto «R%1%2##» no cabe en la tabla (15 cifras con 4 decimales)")))
            << e.message().toStdString();
    }
}

namespace {

// Records what the import shows while it runs.
class RecordingProgress : public data::Progress {
public:
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString &text) override { texts << text; }
    bool cancelled() override { return false; }
    QStringList texts;
};

bool anyStartsWith(const QStringList &texts, const QString &start, qsizetype longer = 0)
{
    for (const QString &t : texts)
        if (t.startsWith(start) && t.size() > start.size() + longer)
            return true;
    return false;
}

} // namespace

TEST(FiebdcTotals, ProgressNamesTheRecordsAndRowsAsItGoes)
{
    Works w;
    data::Connection c(w.folder);
    works::FiebdcImportTables t(c);
    t.open();
    RecordingProgress p;
    works::FiebdcImportOptions o;
    o.version = QStringLiteral("3.1");
    works::ImportaFicheroFIEBDC(t, kObra, sample("presto7_fiebdc95_murcia5.bc3"), o, &p);
    const QStringList &s = p.texts;
    EXPECT_TRUE(anyStartsWith(s, QStringLiteral("C ")) || anyStartsWith(s, QStringLiteral("D ")) ||
                anyStartsWith(s, QStringLiteral("T ")) || anyStartsWith(s, QStringLiteral("M ")))
        << s.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anyStartsWith(s, QStringLiteral("Creando Estructura de Presupuesto... ")));
    EXPECT_TRUE(anyStartsWith(s, QStringLiteral("Importando Mediciones de Presupuesto... ")));
    EXPECT_TRUE(anyStartsWith(s, QStringLiteral("Importando Precios Descompuestos de Presupuesto... ")));
}

namespace {

// A budget large enough that a kill lands in the middle of writing it.
QByteArray bigBudget()
{
    QByteArray out = "~V||FIEBDC-3/2016||ANSI|\n~C|R##||Obra grande|||0|\n";
    QByteArray rootList;
    for (int c = 1; c <= 20; ++c) {
        const QByteArray cap = "C" + QByteArray::number(c);
        rootList += cap + "#\\1\\1\\";
        out += "~C|" + cap + "#||Capitulo|||0|\n~D|" + cap + "#|";
        QByteArray items;
        for (int i = 1; i <= 60; ++i) {
            const QByteArray item = cap + "P" + QByteArray::number(i);
            out += item + "\\1\\2\\";
            items += "~C|" + item + "|m2|Partida|17||0|\n~D|" + item + "|MAT\\1\\1\\MO\\1\\1\\|\n~M|" + cap + "#\\" +
                     item + "|1\\|2|\\a\\1\\2\\\\\\\\b\\0\\\\\\\\|\n";
        }
        out += "|\n" + items;
    }
    out += "~D|R##|" + rootList + "|\n~C|MAT|kg|Cemento|10||3|\n~C|MO|h|Peon|7||1|\n";
    return out;
}

struct Counts {
    int rows = 0, medic = 0, descomp = 0;
};

} // namespace

TEST(FiebdcTotals, AnImportKilledPartWayLeavesNoHalfBudget)
{
    const FiebdcBudget b = FiebdcReader::Read(bigBudget(), QStringLiteral("grande.bc3"));
    // A budget comes whole: 1 root, 20 chapters, 1200 items, their 2400 measurement and 2400
    // decomposition lines, or not at all.
    const Counts whole{1 + 20 + 1200, 2400, 2400};
    int interrupted = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const bool replace = round % 2 == 1;
        Works w;
        w.import(b);   // budget 0001, complete
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                works::FiebdcImportOptions o;
                o.nuevoPresupuesto = !replace;
                w.import(b, o);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(20000, 400000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            ++interrupted;
        else
            EXPECT_EQ(WEXITSTATUS(status), 0);

        // The works' next opening finds the mark and undoes (or finishes) what was left, and
        // says so whenever the import had written anything.
        QFile markFile(w.folder + QStringLiteral("/fiebdc-import.pending"));
        const bool marked = markFile.exists() && markFile.size() > 0;
        {
            data::ScriptedPrompt told;
            data::PromptScope scope(told);
            data::Connection c(w.folder);
            EXPECT_EQ(works::RecuperaImportacionFIEBDC(c), marked);
            // (An index the kill left half-written is told on its own, by the engine.)
            const QStringList texts = told.texts();
            const auto importTold = std::count_if(texts.begin(), texts.end(), [](const QString &t) {
                return t.contains(QStringLiteral("«Importación FIEBDC»"));
            });
            EXPECT_EQ(importTold, marked ? 1 : 0) << texts.join('|').toStdString();
        }
        EXPECT_FALSE(QFile::exists(w.folder + QStringLiteral("/fiebdc-import.pending")));
        const QStringList budgets = [&] {
            QStringList out;
            for (const Row &r : w.rows(QString()))
                if (!out.contains(r.numpre))
                    out << r.numpre;
            out.sort();
            return out;
        }();
        if (replace) {
            EXPECT_EQ(budgets, QStringList{QStringLiteral("0001")});
        } else {
            EXPECT_TRUE(budgets == QStringList{QStringLiteral("0001")} ||
                        budgets == (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}))
                << budgets.join(QLatin1Char(',')).toStdString();
        }
        for (const QString &n : budgets) {
            EXPECT_EQ(int(w.rows(n).size()), whole.rows) << n.toStdString();
            EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF"), n), whole.medic) << n.toStdString();
            EXPECT_EQ(w.count(QStringLiteral("DESCOMP.DBF"), n), whole.descomp) << n.toStdString();
        }
    }
    std::printf("[kill] %d of 16 imports killed part-way\n", interrupted);
}

TEST(FiebdcTotals, OpeningTheWorksUndoesAnInterruptedImport)
{
    const QByteArray bc3 = "~C|R##||Obra|||0|\n~D|R##|C#\\1\\1\\|\n~C|C#||Cap|||0|\n~D|C#|P\\1\\2\\|\n"
                           "~C|P|m2|Partida|10||0|\n~D|P|MAT\\1\\1\\|\n~C|MAT|kg|Cemento|10||3|\n"
                           "~M|C#\\P|1\\|2|\\a\\2\\\\\\\\|\n";
    Works w;
    w.import(bc3);
    w.import(bc3);
    // What a kill leaves: budget 0002 written and its mark still there.
    {
        QFile mark(w.folder + QStringLiteral("/fiebdc-import.pending"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("NUMPRE=0002\nFASE=NUEVO\n");
    }
    works::OpenWorksContext ctx;
    ctx.carpetaObras = w.root.root();
    QObject owner;
    QString carpetaObra = QStringLiteral("Casa"), codigoObra;
    data::ScriptedPrompt told;
    data::PromptScope scope(told);
    ASSERT_TRUE(works::AbreModuloObra(ctx, QStringLiteral("Casa"), &owner, carpetaObra, codigoObra));
    EXPECT_FALSE(QFile::exists(w.folder + QStringLiteral("/fiebdc-import.pending")));
    // Told like every other operation undone at the open.
    EXPECT_EQ(told.texts(), QStringList{QStringLiteral("Se han reparado las tablas CODPRE.DBF, MEDIC.DBF, DESCOMP.DBF y "
                                                       "CONCEPT.DBF: se ha deshecho la operación «Importación FIEBDC», "
                                                       "que quedó a medias.")});
    EXPECT_EQ(w.rows(QStringLiteral("0002")).size(), 0u);
    EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF"), QStringLiteral("0002")), 0);
    EXPECT_EQ(w.count(QStringLiteral("DESCOMP.DBF"), QStringLiteral("0002")), 0);
    EXPECT_EQ(w.rows(QStringLiteral("0001")).size(), 3u);
    EXPECT_EQ(w.count(QStringLiteral("MEDIC.DBF"), QStringLiteral("0001")), 1);

    // An import killed before it wrote anything leaves an empty mark: it goes without a word.
    told.clear();
    {
        QFile mark(w.folder + QStringLiteral("/fiebdc-import.pending"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }
    data::Connection c(w.folder);
    EXPECT_FALSE(works::RecuperaImportacionFIEBDC(c));
    EXPECT_FALSE(QFile::exists(w.folder + QStringLiteral("/fiebdc-import.pending")));
    EXPECT_TRUE(told.texts().isEmpty()) << told.texts().join('|').toStdString();
}
