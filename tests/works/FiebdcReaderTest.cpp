// How the reader takes what real files do: record boundaries, charsets, codes written in
// several ways, cut files, broken structures.
#include "works/FiebdcReader.h"

#include "data/DataError.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <charconv>
#include <gtest/gtest.h>

namespace {

// Feeds small hand-written FIEBDC texts to the reader and checks the budget that comes back:
// concepts, the tree hanging from the root, links with their measurements, warnings and total.
// Most cases stay in memory, while the ones about cut and very large files also go through the
// disk. Input that can't give a budget must raise data::DataError with a reason, whereas damage
// the reader can step over must end up in the warnings. In the test data a code ending in "##" is
// the root, one ending in "#" a chapter, and backslashes separate code, factor and quantity in ~D.
FiebdcBudget read(const QByteArray &bytes)
{
    return FiebdcReader::Read(bytes, QStringLiteral("prueba.bc3"));
}

// Gives an empty string when the read succeeds, so a contains() check on the result fails if a bad
// file is accepted. Only DataError is caught; another exception type escapes and fails the test.
QString errorOf(const QByteArray &bytes)
{
    try {
        read(bytes);
    } catch (const data::DataError &e) {
        return e.message();
    }
    return QString();
}

// Chapter 01# lists P1 with factor 2 and quantity 3, P2 with both fields blank, and MO with factor
// 1 and quantity 4. MO carries type 1 in its last ~C field, which is what sets it apart from the
// two items of type 0.
const QByteArray kSmall =
    "~V|Yo|FIEBDC-3/2016|Prog||ANSI|\n"
    "~K|\\2\\3\\3\\2\\2\\2\\2\\EUR\\|3\\13\\6\\\\21|\\2\\\\\\3\\\\2\\2\\2\\\\2\\3\\EUR\\||\n"
    "~C|OBRA##||Obra|100|010124|0|\n"
    "~D|OBRA##|01#\\\\\\|\n"
    "~C|01#||Capitulo|\\|010124||\n"
    "~D|01#|P1\\2\\3\\P2\\\\\\MO\\1\\4\\|\n"
    "~C|P1|m2|Partida uno|10|010124|0|\n"
    "~C|P2|ud|Partida dos|7||0|\n"
    "~C|MO|h|Oficial|20||1|\n";

} // namespace

TEST(FiebdcReader, FactorsQuantitiesAndParameters)
{
    const FiebdcBudget b = read(kSmall);
    const FiebdcNode &ch = b.tree.children.at(0);
    EXPECT_EQ(ch.kind, FiebdcNode::Chapter);
    EXPECT_EQ(ch.quantity, 1.0);  // a chapter listed without quantity counts once
    // MO gets no node of its own, yet its 1 × 4 × 20 = 80 still counts in the total below.
    ASSERT_EQ(ch.children.size(), 2u);  // labour is a decomposition line, not a budget row
    EXPECT_EQ(ch.children[0].factor, 2.0);
    // The effective quantity is factor times quantity, here 2 × 3 = 6.
    EXPECT_EQ(ch.children[0].effectiveQuantity(), 6.0);
    EXPECT_EQ(ch.children[1].quantity, 0.0);  // an item without quantity has none
    // Order numbers go up in tens, so the second item gets 20.
    EXPECT_EQ(ch.children[1].order, 20);
    // 2 × 3 × 10 + 0 × 7 + 1 × 4 × 20 (the chapter states no price)
    EXPECT_DOUBLE_EQ(b.total(), 140.0);
    EXPECT_TRUE(b.parameters.present);
    EXPECT_EQ(b.parameters.indirectCosts, 3.0);
    EXPECT_EQ(b.parameters.overheads, 13.0);
    EXPECT_EQ(b.parameters.profit, 6.0);
    // A blank ~K field stays without a value, which keeps "not stated" apart from a stated 0.
    EXPECT_FALSE(b.parameters.discount.has_value());
    EXPECT_EQ(b.parameters.vat, 21.0);
    EXPECT_EQ(b.parameters.currency, QStringLiteral("EUR"));
    // Renaming the record to an unknown kind makes the reader pass over it, so no parameters are
    // present. The copy is needed because replace() edits the array in place.
    EXPECT_FALSE(read(QByteArray(kSmall).replace("~K|", "~X|")).parameters.present);
}

TEST(FiebdcReader, PricesReadAsTheNearestDoubleHoweverTheyAreWritten)
{
    // Every way a price can be written gives the double nearest to the decimal it writes,
    // bit for bit: short decimals, the longest a double holds exactly and beyond, signs,
    // a point at either end, exponents, a line break inside.
    const char *const prices[] = {"0.1", "0.3", "15.37", "-2", "-0", "+2.5", "1.", ".5", "-.5", "007.250",
                                  "123456789012345", "1234567890123456", "12345678901234567890",
                                  "9.999999999999999", "0.000000000000001", "0.0000000000000001",
                                  "99999999999999.9", "1e3", "2.5E-3", "1\n2.75"};
    // Builds one root whose single ~D lists P0 to P19, one concept for each price, so that all the
    // spellings go through the same read.
    QByteArray file = "~C|R##||R||||\n~D|R##|";
    for (size_t i = 0; i < std::size(prices); ++i)
        file += "P" + QByteArray::number(qulonglong(i)) + "\\1\\1\\";
    file += "|\n";
    for (size_t i = 0; i < std::size(prices); ++i)
        file += "~C|P" + QByteArray::number(qulonglong(i)) + "|u|p|" + QByteArray(prices[i]) +
                "||0|\n";
    const FiebdcBudget b = read(file);
    for (size_t i = 0; i < std::size(prices); ++i) {
        // The expected value needs tidying first, because from_chars stops at a line break and
        // doesn't accept a leading plus. "1\n2.75" is therefore compared as 12.75, and "+2.5" as
        // 2.5.
        std::string text = QByteArray(prices[i]).replace("\n", "").toStdString();
        if (text.front() == '+')
            text.erase(0, 1);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const int c = b.find(QStringLiteral("P%1").arg(i));
        ASSERT_GE(c, 0) << prices[i];
        EXPECT_TRUE(b.concepts[size_t(c)].priceStated) << prices[i];
        // Comparing bits is stricter than ==, which would treat -0 and 0 as equal and hide a lost
        // sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(b.concepts[size_t(c)].price), std::bit_cast<uint64_t>(expected)) << prices[i];
    }
    // A second decimal point must be refused, not read as 1.2 with the rest dropped.
    EXPECT_NE(errorOf("~C|R##||R||||\n~D|R##|P\\1\\1\\|\n~C|P|u|p|1.2.3||0|\n"), QString());
}

TEST(FiebdcReader, RecordsStartAtTheTildeWhateverTheLines)
{
    const FiebdcBudget lf = read(kSmall);
    QByteArray crlf = kSmall;
    crlf.replace("\n", "\r\n");
    QByteArray oneLine = kSmall;
    oneLine.replace("\n", "");
    QByteArray broken = kSmall;
    // Puts breaks in awkward places: after a bar, between P1 and its factor, and just before the
    // bar that closes the summary. The factor must still read as 2 and the summary must lose its
    // trailing break.
    broken.replace("|P1\\2", "|\nP1\\\r\n2").replace("Partida uno|", "Partida uno\n|");
    for (const QByteArray &bytes : {crlf, oneLine, broken}) {
        const FiebdcBudget b = read(bytes);
        EXPECT_DOUBLE_EQ(b.total(), lf.total());
        EXPECT_EQ(b.itemCount(), 2);
        EXPECT_EQ(b.concepts[size_t(b.find(QStringLiteral("P1")))].summary(), QStringLiteral("Partida uno"));
    }
}

TEST(FiebdcReader, CodesMatchWithoutTheirHashesAndSynonyms)
{
    // The same concept is written R## and R, A and A#, B# and B, some with a trailing backslash
    // left by an empty synonym list. All spellings must meet in one concept, or the chain R, A, B,
    // X would break. Blank factors count as 1, so the total is 1 × 1 × 2 × 5 = 10; the price is
    // written " 5\" with a leading blank and a separator after it.
    const FiebdcBudget b = read("~C|R##\\|||\\|\\||\n~D|R|A\\\\1\\|\n~C|A#\\||Cap|\\|\\||\n"
                                "~D|A|B#\\\\1\\|\n~C|B#||Sub|||\n~D|B#|X\\\\2\\|\n~C|X\\|u|Equis| 5\\|\\|0|\n"
                                "~T|X|Texto largo|\n~T|B#|Texto del subcapitulo|\n");
    ASSERT_EQ(b.tree.children.size(), 1u);
    const FiebdcNode &a = b.tree.children[0];
    ASSERT_EQ(a.children.size(), 1u);
    const FiebdcNode &sub = a.children[0];
    EXPECT_EQ(sub.kind, FiebdcNode::Chapter);  // a chapter inside a chapter is kept
    // The level counts chapters down from the root, so a chapter inside a chapter is at 2.
    EXPECT_EQ(sub.level, 2);
    EXPECT_EQ(b.conceptOf(sub).text(), QStringLiteral("Texto del subcapitulo"));
    ASSERT_EQ(sub.children.size(), 1u);
    EXPECT_EQ(b.conceptOf(sub.children[0]).price, 5.0);
    EXPECT_EQ(b.conceptOf(sub.children[0]).text(), QStringLiteral("Texto largo"));
    EXPECT_DOUBLE_EQ(b.total(), 10.0);
}

TEST(FiebdcReader, CharsetFromTheHeaderUnlessTheBytesAreUtf8)
{
    // A null charset drops the field from ~V altogether, which is how the first case gets a header
    // that names no charset.
    const auto file = [](const QByteArray &charset, const QByteArray &summary) {
        QByteArray v = charset.isNull() ? QByteArray("~V|Yo|FIEBDC-3/95|Prog|\n")
                                        : "~V|Yo|FIEBDC-3/95|Prog||" + charset + "|\n";
        // The long text says the same: it is converted apart from the summaries.
        return v + "~C|R##||" + summary + "|1||0|\n~T|R##|" + summary + "|\n~D|R##|A\\1\\1\\|\n~C|A||a|1||0|\n";
    };
    // The byte 0x9B separates the two DOS pages, being ø in 850 and ¢ in 437, while 0xA2 is ó in
    // both. 0x80 gives € only if ANSI is taken as Windows-1252, not Latin-1. The last field is the
    // charset actually used: bytes C3 B3 form valid UTF-8 and win over the label, and a lone F3
    // does not, so a "utf-8" label falls back to ANSI.
    const struct {
        QByteArray charset;
        QByteArray summary;
        const char *expected;
        const char *read;
    } cases[] = {
        {QByteArray(), "Cami\xA2n", "Camión", "850"},     // no charset: 850
        {"850", "Cami\xA2n \x9B", "Camión ø", "850"},
        {"437", "Cami\xA2n \x9B \xC4", "Camión ¢ ─", "437"},
        {"ANSI", "Cami\xF3n \x80", "Camión €", "ANSI"},
        {"ANSI", "Cami\xC3\xB3n", "Camión", "UTF-8"},    // UTF-8 bytes behind an ANSI label
        {"850", "Cami\xC3\xB3n", "Camión", "UTF-8"},
        {"utf-8", "Camion", "Camion", "UTF-8"},
        {"utf-8", "Cami\xF3n", "Camión", "ANSI"},         // says UTF-8 but is not
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const FiebdcBudget b = read(file(c.charset, c.summary));
        EXPECT_EQ(b.concepts[size_t(b.root)].summary(), QString::fromUtf8(c.expected));
        EXPECT_EQ(b.concepts[size_t(b.root)].text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(b.charset, QLatin1String(c.read));
    }
}

TEST(FiebdcReader, StructuresThatCannotBeImportedAreRefusedWithTheReason)
{
    // The cases go from no records at all, through a missing "##" root, a root without ~D and a
    // root whose only child is undefined, to bad numbers. The decimal separator is a point, so
    // "1,5" is an error rather than 1.5, and the line named is the one where the record stands: 2
    // for the ~D, 1 for the first ~C.
    const struct {
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"", "no contiene registros FIEBDC-3"},
        {"solo texto sin registros\n", "no contiene registros FIEBDC-3"},
        {"~C|A#||Cap|1||0|\n~D|A#|B\\1\\1\\|\n~C|B||b|1||0|\n", "no tiene concepto raíz"},
        {"~C|R##||Raiz|1||0|\n~C|A#||Cap|1||0|\n", "no tiene descomposición (registro ~D)"},
        {"~C|R##||Raiz|1||0|\n~D|R##|A\\1\\1\\|\n", "Ninguno de los conceptos que cuelgan de la raíz"},
        {"~C|R##||Raiz|1||0|\n~D|R##|A\\1\\1,5\\|\n~C|A||a|1||0|\n", "Valor numérico no válido «1,5» en el registro ~D de la línea 2"},
        {"~C|R##||Raiz|doce||0|\n", "Valor numérico no válido «doce» en el registro ~C de la línea 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const QString e = errorOf(c.bytes);
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.message))) << e.toStdString();
    }
}

TEST(FiebdcReader, LoopsAndUndefinedChildrenAreReportedNotFollowed)
{
    // A# lists B#, and B# lists A# again, so following the links blindly would never end. The
    // second A# is dropped with a warning, as is N, which has no ~C. What remains is R, A, B and
    // X, with blank chapter quantities counting as 1: 2 × 3 = 6. Z# is defined but nothing lists
    // it, so it only earns a warning.
    const FiebdcBudget b = read("~C|R##||Raiz|||0|\n~D|R##|A#\\\\\\|\n~C|A#||A|||\n~D|A#|B#\\\\\\N\\1\\1\\|\n"
                                "~C|B#||B|||\n~D|B#|A#\\\\\\X\\1\\2\\|\n~C|X||x|3||0|\n~C|Z#||Suelto|||\n");
    EXPECT_DOUBLE_EQ(b.total(), 6.0);
    const QString all = b.warnings.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("«A#» se contiene a sí mismo"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("«N» de la descomposición de «A#» no está definido")));
    EXPECT_TRUE(all.contains(QStringLiteral("El capítulo «Z#» no cuelga del presupuesto")));
}

TEST(FiebdcReader, RecordsInAnyOrderAndSkippedKinds)
{
    // ~D and ~T before their ~C; ~L, ~P and ~A read over.
    const FiebdcBudget b = read("~D|R##|A\\1\\2\\|\n~T|A|Texto|\n~L||MS\\Seccion\\|\n~P|A$|#1 x\n\\y\\|\n"
                                "~A|A|palabra\\|\n~C|A|u|a|4||0|\n~C|R##||Raiz|||0|\n");
    ASSERT_EQ(b.itemCount(), 1);
    EXPECT_EQ(b.conceptOf(b.tree.children[0]).text(), QStringLiteral("Texto"));
    EXPECT_DOUBLE_EQ(b.total(), 8.0);
}

TEST(FiebdcReader, EveryLongTextOfALargeFileStaysWithItsConcept)
{
    // Enough texts to be read by several threads: plain ones, accented ones, ones with line
    // breaks inside and before the closing bar, empty ones, and a concept given two texts.
    const auto textOf = [](int i) -> QByteArray {
        // The rules combine: 35 gets both the accent and the second line, while multiples of 11
        // end up empty whatever was added before, 0 and 55 among them.
        QByteArray t = "Texto " + QByteArray::number(i);
        if (i % 5 == 0)
            t += " cami\xF3n";
        if (i % 7 == 0)
            t += "\r\nsegunda l\xEDnea\r\n";
        if (i % 11 == 0)
            t.clear();
        return t;
    };
    constexpr int kConcepts = 9000;
    QByteArray file = "~V||FIEBDC-3/2016|||ANSI|\n~C|R##||Raiz|||0|\n~D|R##|";
    for (int i = 0; i < kConcepts; ++i)
        file += "P" + QByteArray::number(i) + "\\1\\1\\";
    file += "|\n";
    for (int i = 0; i < kConcepts; ++i)
        file += "~C|P" + QByteArray::number(i) + "|u|p|1||0|\n~T|P" + QByteArray::number(i) + "|" + textOf(i) + "|\n";
    file += "~T|P3|Otro texto|\n";
    const FiebdcBudget b = read(file);
    for (int i = 0; i < kConcepts; ++i) {
        // P3 has a second ~T at the end of the file, and the later text wins even if another
        // thread read the first. Latin-1 serves for the expected value because these accented
        // bytes mean the same in the ANSI page.
        QString expected = i == 3 ? QStringLiteral("Otro texto") : QString::fromLatin1(textOf(i));
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Line breaks come back as a single \n, and those before the closing bar are dropped: text
        // 7 ends at "segunda línea" with nothing after it.
        while (expected.endsWith(QLatin1Char('\n')))
            expected.chop(1);
        const int c = b.find(QStringLiteral("P%1").arg(i));
        ASSERT_GE(c, 0) << i;
        ASSERT_EQ(b.concepts[size_t(c)].text(), expected) << i;
    }
}

TEST(FiebdcReader, MeasurementLinesAndTypes)
{
    // A line with no values at all counts 0 units, not 1, so a bare comment line adds nothing.
    // Once a dimension is given, missing units are taken as 1, and stated units replace that.
    FiebdcMeasurementLine l;
    EXPECT_EQ(l.unitsOrOne(), 0.0);
    l.setValue(FiebdcMeasurementLine::Length, 2.5);
    EXPECT_EQ(l.unitsOrOne(), 1.0);  // a length alone counts once
    l.setValue(FiebdcMeasurementLine::Units, 3);
    EXPECT_EQ(l.unitsOrOne(), 3.0);
    // Pairs a concept's type with the type of its decomposition line. The numbers aren't the same
    // on both sides: 0 and 1 swap, 3 joins 0 under "1", and 4 and 5 share "3". Types without a
    // counterpart give an empty string.
    const struct {
        const char *c;
        const char *line;
    } types[] = {{"0", "1"}, {"1", "0"}, {"2", "2"}, {"3", "1"}, {"4", "3"}, {"5", "3"}, {"6", ""}, {"%", ""}, {"", ""}};
    for (const auto &t : types)
        EXPECT_EQ(FiebdcConcept::DecompositionType(QLatin1String(t.c)), QLatin1String(t.line)) << t.c;
}

TEST(FiebdcReader, MeasurementsAndRepeatedCodesFindTheirLink)
{
    // The n-th ~M of a parent and child goes to the n-th time the parent lists the child (the
    // last one when there are more); one without a parent goes to the first decomposition
    // listing the child; the n-th listing of a code defined twice is its n-th definition.
    const FiebdcBudget b = read("~C|R##||Raiz|||0|\n~D|R##|A#\\1\\1\\B#\\1\\1\\|\n"
                                "~C|A#||A|||\n~D|A#|P\\1\\1\\Q\\1\\2\\P\\1\\3\\|\n"
                                "~C|B#||B|||\n~D|B#|Q\\1\\5\\X\\1\\1\\X\\1\\1\\X\\1\\1\\|\n"
                                "~C|P|m|p|1||0|\n~C|Q|m|q|1||0|\n~C|X|u|x uno|10||0|\n~C|X|u|x dos|20||0|\n"
                                "~M|A#\\P|1\\|1|\\uno\\1\\\\\\\\|\n~M|A#\\P|3\\|2|\\dos\\2\\\\\\\\|\n"
                                "~M|A#\\P|3\\|3|\\tres\\3\\\\\\\\|\n~M|Q|1\\|4|\\sin padre\\4\\\\\\\\|\n"
                                "~M|B#\\P|1\\|5|\\nada\\5\\\\\\\\|\n");
    const auto totals = [&](const FiebdcLink &l) {
        // Collects the totals of one link in file order, with -1 standing for a measurement that
        // states none, so it can't pass for a real figure.
        std::vector<double> t;
        for (const FiebdcMeasurement &m : l.measurements)
            t.push_back(m.total().value_or(-1));
        return t;
    };
    const FiebdcLinks &a = b.concepts[size_t(b.find(QStringLiteral("A")))].children;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(totals(a[0]), std::vector<double>({1}));
    EXPECT_EQ(totals(a[1]), std::vector<double>({4}));
    EXPECT_EQ(totals(a[2]), std::vector<double>({2, 3}));
    ASSERT_EQ(a[2].measurements[0].lines().size(), 1u);
    EXPECT_EQ(a[2].measurements[0].lines()[0].comment(), QStringLiteral("dos"));
    const FiebdcLinks &bl = b.concepts[size_t(b.find(QStringLiteral("B")))].children;
    ASSERT_EQ(bl.size(), 4u);
    EXPECT_TRUE(bl[0].measurements.empty());
    const auto summaryOf = [&](const FiebdcLink &l) { return b.concepts[size_t(l.child)].summary(); };
    EXPECT_EQ(summaryOf(bl[1]), QStringLiteral("x uno"));
    EXPECT_EQ(summaryOf(bl[2]), QStringLiteral("x dos"));
    EXPECT_EQ(summaryOf(bl[3]), QStringLiteral("x dos"));
    // B never lists P, so its ~M has no link to go to. The reader drops it but says how many lines
    // were lost.
    EXPECT_TRUE(b.warnings.contains(QStringLiteral("La medición de «P» en «B» no corresponde a ninguna descomposición; "
                                                   "sus 1 líneas no se han importado")))
        << b.warnings.join(QLatin1Char('\n')).toStdString();
    // Quantities from the measurements where a link has them: 1 + 4 + (2 + 3) (A) + 5 + 10 + 20 + 20 (B)
    EXPECT_DOUBLE_EQ(b.total(), 65.0);
}

TEST(FiebdcReader, ACutFileGivesAMessageWhereverItIsCut)
{
    const QStringList files = QDir(QStringLiteral(BV_FIXTURES_DIR "/bc3")).entryList({QStringLiteral("*.bc3")});
    // Without this count an empty or misplaced folder would let the loop pass with nothing
    // checked.
    ASSERT_EQ(files.size(), 10);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(QStringLiteral(BV_FIXTURES_DIR "/bc3/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // Cuts each file at 39 evenly spaced points, from 1/40 to 39/40 of its length.
        for (int k = 1; k < 40; ++k) {
            const QByteArray cut = all.left(all.size() * k / 40);
            // Text that ends in a bar may be a complete record, so no particular message is
            // required there. The read still runs, and anything thrown other than DataError fails
            // the test.
            const bool insideRecord = !cut.trimmed().endsWith('|');
            const QString e = errorOf(cut);
            if (insideRecord) {
                // The cut must be the reason given, not a side effect such as a half-written
                // number or a missing decomposition.
                EXPECT_TRUE(e.contains(QStringLiteral("está incompleto"))) << k << " " << e.toStdString();
            }
        }
    }
    // Read from disk like the import does: a copy cut in the middle of its last ~D.
    QTemporaryDir dir;
    QFile src(QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_multiline-small.bc3"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray bytes = src.readAll();
    QFile dst(dir.filePath(QStringLiteral("cortado.bc3")));
    ASSERT_TRUE(dst.open(QIODevice::WriteOnly));
    dst.write(bytes.left(bytes.indexOf("\\02#")));
    // Closing flushes the buffered bytes, so the reader finds the whole cut copy on disk.
    dst.close();
    try {
        FiebdcReader::ReadFile(dst.fileName());
        ADD_FAILURE() << "a cut file was read";
    } catch (const data::DataError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El fichero «cortado.bc3» está incompleto: el registro ~D de la "
                                              "línea 4 se corta al final del fichero"));
    }
    // A file that can't be opened is reported with the same exception type, so callers need a
    // single handler.
    EXPECT_THROW(FiebdcReader::ReadFile(dir.filePath(QStringLiteral("no-existe.bc3"))), data::DataError);
}

TEST(FiebdcReader, ALargeFileReadFromDiskKeepsItsTextsAndItsLineNumbers)
{
    // A file of tens of megabytes is read from disk while the pages already read are given
    // back: what comes after them must still find its texts, its shared words and its line
    // numbers. Every concept takes two lines; a text given again later replaces the first.
    constexpr int kConcepts = 260000;
    // Only P0 hangs from the root. The other concepts must still be kept and found, although
    // nothing lists them.
    QByteArray file = "~V||FIEBDC-3/2016|||ANSI|\n~C|R##||Ra\xEDz|||0|\n~D|R##|P0\\1\\1\\|\n";
    file.reserve(kConcepts * 90);
    for (int i = 0; i < kConcepts; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Two texts out of three carry an accented byte, so plain and converted texts alternate
        // through the whole file.
        file += "~C|P" + n + "|m2|Partida " + n + "|1.5||0|\n~T|P" + n + "|Texto de la partida " + n +
                (i % 3 ? " con cami\xF3n" : "") + "|\n";
    }
    file += "~T|P7|Texto nuevo|\n";
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are on disk before ReadFile opens the
    // path. Each call overwrites the same file.
    const auto write = [&](const QByteArray &bytes) {
        QFile f(dir.filePath(QStringLiteral("grande.bc3")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // 18 << 20 is 18,874,368 bytes. If the records were made shorter, the file could fall below
    // the size this test depends on, and it would pass without exercising it.
    ASSERT_GT(file.size(), 18 << 20);   // given back twice on the way
    {
        // The enclosing braces destroy this budget before grande.bc3 is written again below.
        const FiebdcBudget b = FiebdcReader::ReadFile(write(file));
        // The picks run from the first concept to the last, so both early and late parts of the
        // file are covered. P7 is the telling one: defined near the start, it takes its text from
        // the very last record.
        for (const int i : {0, 1, 7, 12345, 100000, 200001, kConcepts - 1}) {
            const FiebdcConcept &c = b.concepts[size_t(b.find(QStringLiteral("P%1").arg(i)))];
            EXPECT_EQ(c.text(), i == 7 ? QStringLiteral("Texto nuevo")
                                       : QStringLiteral("Texto de la partida %1%2").arg(i).arg(i % 3 ? QStringLiteral(" con camión") : QString()))
                << i;
            EXPECT_EQ(c.summary(), QStringLiteral("Partida %1").arg(i));
            EXPECT_EQ(c.unit(), QStringLiteral("m2"));
            EXPECT_EQ(c.price, 1.5);
        }
    }
    // A number that is not one, on the last line.
    const qsizetype lines = file.count('\n');
    try {
        FiebdcReader::ReadFile(write(file + "~C|MAL|u|mal|1,5||0|\n"));
        ADD_FAILURE() << "a wrong number was read";
    } catch (const data::DataError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Valor numérico no válido «1,5» en el registro ~C de la línea %1 del "
                                              "fichero «grande.bc3»")
                                   .arg(lines + 1));
    }
}
