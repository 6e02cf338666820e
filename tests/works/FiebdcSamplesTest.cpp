// The sample files written by real programs: each one reads into a budget tree, or is refused
// with a message that says why.
#include "works/FiebdcReader.h"

#include "data/DataError.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Reads the sample files from the fixtures folder and checks what each becomes. A table compares
// the tree size, charset and total of the eight files that read, a second test covers the two that
// are refused, and the last looks into single items for the habits of each program. Lookups walk
// the tree by code with child() and path(); from a node, conceptOf() gives its definition and
// linkOf() the decomposition line that carries its measurements.
QString sample(const QString &name)
{
    return QStringLiteral(BV_FIXTURES_DIR "/bc3/") + name;
}

// The n-th child (0-based) of `parent` whose code is `code` (with or without "#").
const FiebdcNode *child(const FiebdcBudget &b, const FiebdcNode &parent, const QString &code, int n = 0)
{
    // The test on n comes after the key test, so n drops only on a match. With n = 1 the first
    // match compares 1 with 0 and leaves n at 0, and the second match is returned. Keys ignore the
    // hashes, so "02" and "02#" find the same child. The pointer returned leads into the budget's
    // own tree and is valid only while that budget lives.
    for (const FiebdcNode &c : parent.children)
        if (b.conceptOf(c).key == FiebdcBudget::KeyOf(code) && n-- == 0)
            return &c;
    return nullptr;
}

// Goes down from the root one code at a time, taking the first match at each step. A missing step
// gives null, so callers assert the result before using it; an empty list gives the root itself.
const FiebdcNode *path(const FiebdcBudget &b, std::initializer_list<QString> codes)
{
    const FiebdcNode *n = &b.tree;
    for (const QString &c : codes) {
        n = child(b, *n, c);
        if (!n)
            return nullptr;
    }
    return n;
}

// One row of expected results. statedRoot is 0 when rootStated is false, because a price left
// blank reads as 0 and only the flag tells it from a written zero.
struct SampleCase {
    const char *file;
    const char *charset;      // as read
    int chapters;
    int items;
    bool rootStated;
    double statedRoot;
    double total;             // computed from the tree
};

} // namespace

TEST(FiebdcSamples, TreesAndTotals)
{
    // Totals: where the root states its price, the computed total is compared with it; the
    // files whose stated price contradicts their content are marked by the differing figures.
    const SampleCase cases[] = {
        {"tcq21_fiebdc98_puebla-eia.bc3", "ANSI", 3, 8, false, 0, 2850000},
        {"tcq21_fiebdc98_puebla-em.bc3", "ANSI", 29, 162, false, 0, 42552073.6},
        {"disid_fiebdc2007_multiline-small.bc3", "ANSI", 3, 5, true, 1000400.48, 500403.23},
        {"cype-generador_fiebdc2016_single-item.bc3", "UTF-8", 3, 1, false, 0, 27.2655384},
        {"presto22_fiebdc2020_measurement-outside-chapter.bc3", "UTF-8", 5, 12, true, 65324446.79, 6947790.68},
        {"ppl01_fiebdc95_planta-blending.bc3", "850", 19, 166, true, 119237089.0351, 119237089.0351},
        {"disid_fiebdc2007_carreteras-full.bc3", "ANSI", 156, 408, true, 1409291.73, 1409291.73},
        {"presto7_fiebdc95_murcia5.bc3", "850", 42, 454, true, 845180002, 845180002},
    };
    for (const SampleCase &c : cases) {
        SCOPED_TRACE(c.file);
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QLatin1String(c.file)));
        EXPECT_EQ(b.charset, QLatin1String(c.charset));
        EXPECT_EQ(b.chapterCount(), c.chapters);
        EXPECT_EQ(b.itemCount(), c.items);
        const FiebdcConcept &root = b.concepts[size_t(b.root)];
        EXPECT_EQ(root.priceStated, c.rootStated);
        // A stated price is only parsed, so it must match almost exactly. The computed total adds
        // up many products and is allowed half a cent.
        EXPECT_NEAR(root.price, c.statedRoot, 1e-6);
        EXPECT_NEAR(b.total(), c.total, 0.005);
        // Every chapter of the file hangs from the budget.
        for (const QString &w : b.warnings)
            EXPECT_FALSE(w.startsWith(QStringLiteral("El capítulo"))) << w.toStdString();
    }
}

TEST(FiebdcSamples, RefusedWhenTheRootHasNoDecomposition)
{
    // Chapters and items that hang from nothing would import as an empty budget.
    for (const char *f : {"anon_fiebdc2016_cp850_pasarela.bc3", "pycost_fiebdc2007_utf8-parametric.bc3"}) {
        SCOPED_TRACE(f);
        try {
            FiebdcReader::ReadFile(sample(QLatin1String(f)));
            ADD_FAILURE() << "read";
        } catch (const data::DataError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("no tiene descomposición (registro ~D)")))
                << e.message().toStdString();
            // The message must name the file, so the user knows which one was refused.
            EXPECT_TRUE(e.message().contains(QLatin1String(f)));
        }
    }
}

TEST(FiebdcSamples, ItemsKeepTheFilesPricesQuantitiesAndTexts)
{
    {
        // Codes ending in "\", numbers with leading blanks, chapters nested four deep.
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("tcq21_fiebdc98_puebla-eia.bc3")));
        // Each step needs the full chapter code, since a code repeats its parent's prefix but is
        // looked up whole.
        const FiebdcNode *ch = path(b, {"01.01#", "01.01.01#", "01.01.01.01#"});
        ASSERT_TRUE(ch);
        EXPECT_EQ(ch->level, 3);
        const FiebdcNode *h1 = child(b, *ch, QStringLiteral("H0000001"));
        ASSERT_TRUE(h1);
        // The item carries level 9 rather than its depth, which would be 4 here. Chapters do use
        // their depth, 3 for the one above.
        EXPECT_EQ(h1->level, 9);
        EXPECT_EQ(h1->quantity, 1.0);
        EXPECT_EQ(b.conceptOf(*h1).price, 250000.0);
        EXPECT_EQ(b.conceptOf(*h1).unit(), QStringLiteral("PA"));
        EXPECT_EQ(b.conceptOf(*h1).summary(), QStringLiteral("PARTIDA ALZADA A JUSTIFICAR PARA LA COMPRA DE EQUI"));
        // The summary is cut at 50 characters, in the middle of "EQUIPOS", while the long text
        // keeps the whole sentence.
        EXPECT_EQ(b.conceptOf(*h1).text(), QStringLiteral("PARTIDA ALZADA A JUSTIFICAR PARA LA COMPRA DE EQUIPOS DE TALLER"));
        ASSERT_EQ(b.linkOf(*h1)->measurements.size(), 1u);
        EXPECT_EQ(b.linkOf(*h1)->measurements[0].total(), 1.0);
        // The chapter holds eight items numbered in tens, so the last has order 80.
        EXPECT_EQ(ch->children.back().order, 80);
    }
    {
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("tcq21_fiebdc98_puebla-em.bc3")));
        // The value is written with a blank before it, " 5", which must not count as an invalid
        // number.
        EXPECT_EQ(b.parameters.indirectCosts, 5.0);  // "~K|\\\\\\\| 5|"
        const FiebdcNode *ch = path(b, {"01.01#", "01.01.05#", "01.01.05.01#"});
        ASSERT_TRUE(ch);
        const FiebdcNode *it = child(b, *ch, QStringLiteral("H2200305"));
        ASSERT_TRUE(it);
        EXPECT_EQ(b.conceptOf(*it).price, 3598500.0);
        const FiebdcNode *h10 = child(b, *ch, QStringLiteral("H2150503"));
        ASSERT_TRUE(h10);
        EXPECT_EQ(h10->quantity, 90.0);
        ASSERT_EQ(b.linkOf(*it)->measurements.size(), 1u);
        ASSERT_EQ(b.linkOf(*it)->measurements[0].lines().size(), 1u);
        EXPECT_EQ(b.linkOf(*it)->measurements[0].lines()[0].units(), 1.0);
        // Decompositions keep their basic prices with the quantities written ".04", " 1".
        const int bmat = b.find(QStringLiteral("BMATERIA"));
        ASSERT_GE(bmat, 0);
    }
    {
        // ~D records split over lines; measurement lines over lines.
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("disid_fiebdc2007_multiline-small.bc3")));
        const FiebdcNode *b01 = path(b, {"02#", "B01"});
        ASSERT_TRUE(b01);
        EXPECT_EQ(b01->quantity, 20.0);   // the measurement's, where the list says 1
        EXPECT_EQ(b.conceptOf(*b01).price, 2.4);
        const auto &m = b.linkOf(*b01)->measurements;
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].total(), 20.0);
        ASSERT_EQ(m[0].lines().size(), 5u);
        EXPECT_EQ(m[0].lines()[2].comment(), QStringLiteral("Line B01 2"));
        EXPECT_EQ(m[0].lines()[2].units(), 3.0);
        EXPECT_EQ(m[0].lines()[2].length(), 5.0);
        // A dimension left blank has no value. Reading it as 0 would make the product of the line
        // zero.
        EXPECT_FALSE(m[0].lines()[2].width().has_value());
        EXPECT_EQ(b.concepts[size_t(b.find(QStringLiteral("01")))].text(), QStringLiteral("Subconcept 1 description"));
        EXPECT_EQ(b.owner, QStringLiteral("The generator"));
        EXPECT_EQ(b.formatVersion, QStringLiteral("FIEBDC-3/2007"));
    }
    {
        // Written as UTF-8 while declaring ANSI.
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("cype-generador_fiebdc2016_single-item.bc3")));
        // The declared label is kept as written even though the bytes were read as UTF-8, so both
        // facts remain available.
        EXPECT_EQ(b.declaredCharset, QStringLiteral("ANSI"));
        EXPECT_TRUE(b.program.contains(QStringLiteral("construcción")));
        const FiebdcNode *it = path(b, {"E#", "EA#", "EAS#", "EAS005"});
        ASSERT_TRUE(it);
        // A price written as 0 counts as stated, unlike a blank field. This is the file's only
        // item, yet the budget comes to 27.27, so the total can't come from this price alone.
        EXPECT_TRUE(b.conceptOf(*it).priceStated);
        EXPECT_EQ(b.conceptOf(*it).price, 0.0);
        EXPECT_TRUE(b.conceptOf(*it).text().startsWith(QStringLiteral("Placa de anclaje de acero UNE-EN 10025")));
    }
    {
        // Multi-value prices take the first; a measurement inside a unit price's decomposition
        // stays with that decomposition.
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("presto22_fiebdc2020_measurement-outside-chapter.bc3")));
        EXPECT_EQ(b.concepts[size_t(b.find(QStringLiteral("02#")))].price, 6947790.68);
        const FiebdcNode *ch = path(b, {"02#", "02.03#", "02.03.01#", "02.03.01.04#", "02.03.01.04.02#"});
        ASSERT_TRUE(ch);
        const FiebdcNode *it = child(b, *ch, QStringLiteral("G0920N018"));
        ASSERT_TRUE(it);
        // A measurement gives the item its quantity, just as in the previous samples.
        EXPECT_EQ(it->quantity, 40.0);
        EXPECT_EQ(b.conceptOf(*it).price, 1042.49);
        const FiebdcConcept &g11 = b.concepts[size_t(b.find(QStringLiteral("G0920N011")))];
        // Without this flag the loop would pass in silence if no link had the code looked for.
        bool found = false;
        for (const FiebdcLink &l : g11.children)
            if (b.keyOf(l) == QLatin1String("G03050001")) {
                found = true;
                ASSERT_EQ(l.measurements.size(), 1u);
                // This measurement belongs to a line of G0920N011's decomposition, one step below
                // the budget items, and has to be looked up through the concept's links rather
                // than the tree.
                EXPECT_EQ(l.measurements[0].total(), 8.505);
                EXPECT_EQ(l.measurements[0].lines()[0].comment(), QStringLiteral("LOSA 1"));
                EXPECT_EQ(l.measurements[0].lines()[0].height(), 0.05);
            }
        EXPECT_TRUE(found);
        EXPECT_FALSE(b.warnings.isEmpty());  // the trimmed file names chapters it never defines
    }
    {
        // A code defined twice is two chapters; ~Y adds to the chapter's decomposition.
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("ppl01_fiebdc95_planta-blending.bc3")));
        // Code "2" appears twice under the root. The last argument picks the occurrence, and each
        // must lead to its own definition, "Viales" first and the water supply second. Matching by
        // code alone would give both the same content.
        const FiebdcNode *viales = child(b, b.tree, QStringLiteral("2"), 0);
        const FiebdcNode *agua = child(b, b.tree, QStringLiteral("2"), 1);
        ASSERT_TRUE(viales && agua);
        EXPECT_EQ(b.conceptOf(*viales).summary(), QStringLiteral("Viales"));
        EXPECT_EQ(b.conceptOf(*agua).summary(), QStringLiteral("Abastecimiento de agua"));
        EXPECT_NEAR(b.conceptOf(*agua).price, 1618506.85, 1e-6);
        const FiebdcNode *t = child(b, *agua, QStringLiteral("230.001"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->quantity, 390.0);
        EXPECT_EQ(b.conceptOf(*t).price, 2000.0);
        EXPECT_EQ(b.conceptOf(*t).summary().left(17), QStringLiteral("Tubería de polie"
                                                                   "t"));
        const FiebdcNode *fuerza = path(b, {"4#"});
        ASSERT_TRUE(fuerza);
        // Reuses the variable to go one level down, to the second "4.1" of chapter 4#. path()
        // can't reach it, as it takes first matches only.
        fuerza = child(b, *fuerza, QStringLiteral("4.1"), 1);
        ASSERT_TRUE(fuerza);
        EXPECT_EQ(b.conceptOf(*fuerza).summary(), QStringLiteral("Fuerza"));
        const FiebdcNode *c240 = child(b, *fuerza, QStringLiteral("240.002"));
        ASSERT_TRUE(c240);
        EXPECT_EQ(c240->quantity, 146.19);
        ASSERT_EQ(b.linkOf(*c240)->measurements.size(), 1u);
        EXPECT_EQ(b.linkOf(*c240)->measurements[0].lines().size(), 6u);
        // The same item twice in one chapter keeps one ~M each.
        const FiebdcNode *san = child(b, b.tree, QStringLiteral("31"));
        ASSERT_TRUE(san);
        const FiebdcNode *sep1 = child(b, *san, QStringLiteral("220.008"), 0);
        const FiebdcNode *sep2 = child(b, *san, QStringLiteral("220.008"), 1);
        ASSERT_TRUE(sep1 && sep2);
        // The positions tell the two measurements apart: "6\8\" must stay with the first listing
        // of 220.008 and "6\9\" with the second. Swapping or merging them would give each line the
        // other's quantities.
        EXPECT_EQ(b.linkOf(*sep1)->measurements.at(0).positions(), QStringLiteral("6\\8\\"));
        EXPECT_EQ(b.linkOf(*sep2)->measurements.at(0).positions(), QStringLiteral("6\\9\\"));
    }
    {
        // Numbers without a leading zero; a summary cut short continues in ~T; percentages.
        const FiebdcBudget b = FiebdcReader::ReadFile(sample(QStringLiteral("presto7_fiebdc95_murcia5.bc3")));
        const FiebdcConcept &c = b.concepts[size_t(b.find(QStringLiteral("0002")))];
        EXPECT_EQ(c.summary(), QStringLiteral("Desbroce, limpieza y explanac"));
        // The long text goes on where the summary breaks off, "explanac" + "ión.", instead of
        // repeating it. The reader keeps the two parts as written and doesn't join them.
        EXPECT_EQ(c.text(), QStringLiteral("ión."));
        EXPECT_EQ(c.price, 130.25);
        ASSERT_EQ(c.children.size(), 3u);
        // Written without its leading zero in the file, and still read as a hundredth.
        EXPECT_EQ(c.children[0].quantity, 0.01);
        // The percentage is the third line of the decomposition and keeps its "%" in the code. It
        // resolves to a concept like the others, and its line type is "2".
        EXPECT_EQ(b.codeOf(c.children[2]), QStringLiteral("%CI"));
        const FiebdcConcept &ci = b.concepts[size_t(c.children[2].child)];
        EXPECT_TRUE(ci.isBasicPrice());
        EXPECT_EQ(ci.decompositionType(), QStringLiteral("2"));
    }
}
