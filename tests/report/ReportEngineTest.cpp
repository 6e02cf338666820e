// Preparation of banded reports: layout over pages, groups, aggregates, page numbers,
// the expression language and the order in which names resolve.
#include "ReportFixture.h"
#include "support/QtPrinters.h"

#include "report/PageRenderer.h"
#include "report/ReportError.h"
#include "report/ReportExpression.h"
#include "report/ReportValues.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

using namespace report;
using namespace fixture;

namespace {

// Prepares a one-band report printing `memo` and returns its first line.
QString printOne(Report &report, const QString &memo, const QString &format = QString())
{
    // Works on a copy of the report's template and replaces just its bands, so dictionary
    // variables and datasets set up by the calling test stay in force from one call to the next.
    ReportTemplate t = report.reportTemplate();
    t.bands = {band(BandType::ReportTitle, QStringLiteral("Titulo"), {text(memo, 150, format)})};
    report.setTemplate(t);
    // A failed preparation comes back as text too, so a caller can compare a printed line and an
    // error message with the same EXPECT_EQ.
    if (!report.prepare())
        return QStringLiteral("ERROR: ") + report.errorText();
    // Both value(0) calls yield an empty default when there is nothing at that index, so a report
    // without pages or lines gives an empty string instead of an out-of-range access.
    const QStringList lines = pageTextLines(report.prepared().pages.value(0));
    return lines.value(0);
}

// Context for expressions made of literals, operators and functions. An expression that does ask
// for a name fails with a ReportError carrying that name, rather than evaluating to some default.
struct NoNames : ExpressionContext {
    QVariant resolveName(const QString &name) override { throw ReportError(QStringLiteral("sin nombres: ") + name); }
};

// Runs parsing and evaluation in one go and lets the ReportError of either step through, which the
// syntax test relies on for errors that the text alone may not reveal.
QVariant eval(const QString &text)
{
    NoNames ctx;
    return Expression::parse(text).evaluate(ctx);
}

} // namespace

TEST(ReportPrepare, MasterDetailDetailListingWithGroupsTotalsAndPageNumbers)
{
    Listing l;
    ASSERT_TRUE(l.report.prepare()) << l.report.errorText().toStdString();
    EXPECT_EQ(pageTexts(l.report.prepared()), Listing::expectedPages());
    // The hook ran once per master row in each of the two passes TOTALPAGES needs.
    EXPECT_EQ(l.masterHookCalls, 6);
}

TEST(ReportPrepare, DetailWithoutHookRangePrintsEveryRowUnderEachMaster)
{
    // Taking the hook away stops the details from being limited as the master moves, and
    // cancelling the range drops any limit already set. P3 then prints once under each of the
    // three masters.
    Listing l;
    l.obras.setRowHook(nullptr);
    l.partidas.cancelRange();
    ASSERT_TRUE(l.report.prepare());
    int p3 = 0;
    for (const QStringList &page : pageTexts(l.report.prepared()))
        p3 += page.count(QStringLiteral("P3 1.000,00"));
    EXPECT_EQ(p3, 3); // the hook is what limits a master's details
}

TEST(ReportPrepare, KeepTogetherMovesAMasterRowWithItsDetailsToTheNextPage)
{
    Listing l;
    ReportTemplate t = Listing::makeTemplate();
    t.findBand(QStringLiteral("Obras"))->keepTogether = true;
    l.report.setTemplate(t);
    ASSERT_TRUE(l.report.prepare());
    const QList<QStringList> pages = pageTexts(l.report.prepared());
    // Fatal on purpose: the checks below index pages[0] and pages[1] directly. The same page's
    // last line is its footer, so the line at size - 2 is the last one of the body.
    ASSERT_EQ(pages.size(), 3);
    // O2 would be the last line of page 1 with its item on page 2: both move.
    EXPECT_EQ(pages[0].value(pages[0].size() - 2), QStringLiteral("Total obra 300,50"));
    EXPECT_EQ(pages[0].last(), QStringLiteral("Página 1 de 3"));
    EXPECT_EQ(pages[1].value(0), QStringLiteral("2. O2 Obra Dos"));
    EXPECT_EQ(pages[1].value(1), QStringLiteral("P3 1.000,00"));
    // Totals are counted once even though the row was laid out twice.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Total general 1.375,75 en 3 obras")));
}

TEST(ReportPrepare, PageBreaksPrintIfEmptyAndVisibleWhen)
{
    Listing l;
    ReportTemplate t = Listing::makeTemplate();
    t.page.size = QSizeF(170, 297);
    // The three works' totals each close a page, which leaves the zone and general totals alone on
    // a fourth. These settings must be made before setTemplate hands the template to the report.
    t.findBand(QStringLiteral("PiePartidas"))->pageBreakAfter = true; // each works' totals end a page
    t.findBand(QStringLiteral("Obras"))->visibleWhen = QStringLiteral("frObras.CODIGO <> 'O2'");
    t.findBand(QStringLiteral("Lineas"))->printIfEmpty = true;
    l.report.setTemplate(t);
    ASSERT_TRUE(l.report.prepare());
    const QList<QStringList> pages = pageTexts(l.report.prepared());
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[0].value(pages[0].size() - 2), QStringLiteral("Total obra 300,50"));
    // O2's row is hidden; its item prints, and its empty lines band prints once.
    EXPECT_EQ(pages[1], (QStringList{"P3 1.000,00", "-", "Total obra 1.000,00", "Página 2 de 4"}));
    // Hiding O2's row does not take it out of the aggregates: 300,50 + 1.000,00 + 75,25 =
    // 1.375,75, still counted over 3 works.
    EXPECT_EQ(pages[3], (QStringList{"Total zona SUR 75,25", "Total general 1.375,75 en 3 obras", "Página 4 de 4"}));
}

TEST(ReportPrepare, StretchedTextGrowsItsBand)
{
    Report r;
    ReportTemplate t;
    // Forty placeholder letters, each replaced by an eight-character word with its blank, make a
    // 320-character text. At a width of 30 it has to wrap into many lines.
    ReportObject memo = text(QString(40, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("palabra ")), 30);
    memo.wordWrap = true;
    memo.stretch = true;
    t.bands = {band(BandType::ReportTitle, QStringLiteral("A"), {memo}), band(BandType::ReportSummary, QStringLiteral("B"), {text(QStringLiteral("fin"))})};
    r.setTemplate(t);
    ASSERT_TRUE(r.prepare());
    const PageItems &items = r.prepared().pages[0].items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_GT(items[0].rect.height(), 20);
    // The second band must start where the grown first one ends. If the band kept its designed
    // height, the summary would be drawn over the wrapped text.
    EXPECT_NEAR(items[1].rect.top(), items[0].rect.bottom(), 0.01);
}

// Stretched texts are measured from the widths of their words where that is certain; the
// heights must be those Qt's own layout gives, in every font the desktop gives, size and width.
// How often the quick way answers depends on the machine's fonts: the PDF benchmark tells.
TEST(ReportMeasure, WrappedTextsMeasureAsQtLaysThemOut)
{
    // Plain words (the quick way's), and words Qt may break inside or that it leaves to Qt.
    const QStringList plain = QStringLiteral(
        "Partida de obra con su descripción resumida unidad ejecutada m2 fábrica ladrillo cerámico "
        "hueco doble cm, recibido mortero cemento según UNE; Tabique yeso laminado, aislamiento lana "
        "mineral: oficial 1ª peón especialista. Wall AVAL Tejado WAVY Fijación firme aflojar ñandú "
        "Ábside Óptimo fffi y o a VAT 24 125 3x4 ŀl ǅ")
                                  .split(QLatin1Char(' '));
    // Words with digits, hyphens, brackets, symbols and inner punctuation. They are kept apart
    // from the plain ones so that the loop below can decide which texts receive them.
    const QStringList mixed = QStringLiteral("M-5 UNE-EN 998-2 24x11,5x7 1.250,50 m² (incluido) 12€ 50%").split(QLatin1Char(' '));
    QStringList texts = {QStringLiteral("Ejecutada"), QStringLiteral("Palabralarguísimaquenocabeenningunacajadeestepapel y luego más"),
                         QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z"), QStringLiteral("1.000,00")};
    // A fixed seed and a generator written out here give the same texts on every run and platform,
    // so a reported failure can be repeated.
    quint32 seed = 12345;
    // Returns a number from 0 to below - 1; below must be positive. The state wraps modulo 2^32,
    // and the low eight bits are dropped because in such a generator they repeat with short
    // periods. The first call turns 12345 into 3554416254; shifted that is 13884438, and modulo 30
    // it gives 18, so the first text has 2 + 18 = 20 words.
    auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(below));
    };
    // Every third text, 50 of the 150, may take mixed words, about one in four; the other 100 are
    // purely plain. The condition draws from the generator just for those 50, so changing it
    // alters all the texts that follow.
    for (int t = 0; t < 150; ++t) {
        QStringList picked;
        const int n = 2 + next(30);
        for (int i = 0; i < n; ++i)
            picked << (t % 3 == 0 && next(4) == 0 ? mixed[next(int(mixed.size()))] : plain[next(int(plain.size()))]);
        texts << picked.join(QLatin1Char(' '));
    }
    // One measurer serves all the fonts, sizes and widths, so whatever it remembers from one
    // combination is exercised by the next ones.
    TextMeasurer measurer;
    for (const FontSpec &spec : fixture::fontSpecs({6.0, 8.0, 10.5, 14.0})) {
        const QFontMetricsF fm(makeFont(spec));
        // From a width narrower than a word, where breaks inside words are forced, to one that
        // holds many words. With the 4 fixed texts and 150 generated ones this makes 5 x 154 = 770
        // comparisons per font.
        for (double widthMm : {0.5, 12.0, 37.5, 74.0, 121.3})
            for (int t = 0; t < texts.size(); ++t) {
                const QString &text = texts[t];
                // The reference height comes from Qt itself. The rectangle is practically endless
                // downwards, so its width alone decides the wrapping, and alignment and flags must
                // stay those of the texts being measured.
                const QRectF qt = fm.boundingRect(QRectF(0, 0, widthMm * kUnitsPerMm, 1e9),
                                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
                // Compared exactly, without tolerance, since a small difference could move a line
                // to another page. It is fatal so that the first mismatch stops the test instead
                // of repeating itself over thousands of combinations.
                ASSERT_EQ(measurer.height(text, spec, widthMm, true), qt.height() / kUnitsPerMm)
                    << qPrintable(spec.family) << " " << spec.pointSize << " " << spec.bold << spec.italic << " " << widthMm << " " << qPrintable(text);
            }
        // No answer of the quick way differed from Qt's (it would have given the font up).
        EXPECT_EQ(measurer.wrappedLineCount(QStringLiteral("Partida de obra"), spec, 50), 1) << qPrintable(spec.family) << " " << spec.pointSize << " " << spec.bold << spec.italic;
    }
    // What the quick way must leave to Qt.
    FontSpec spec;
    // A count of 0 means that the quick way gives no answer, as opposed to a real count of 1 or
    // more. The null text belongs here too. "1.000,00" is also among the texts measured above, so
    // its height is checked against Qt as well.
    for (const QString &text : {QStringLiteral("Dos  espacios"), QStringLiteral(" Con blancos alrededor "), QStringLiteral("Línea uno\nLínea dos"),
                                QStringLiteral("Precio 12,50 € por m²"), QStringLiteral("con (paréntesis)"), QStringLiteral("ˈacento"),
                                QStringLiteral("1.000,00"), QString()})
        EXPECT_EQ(measurer.wrappedLineCount(text, spec, 50), 0) << qPrintable(text);
}

TEST(ReportPrepare, ColumnsFlowDownThenAcross)
{
    MemoryDataset ds(QStringLiteral("frNum"), {QStringLiteral("N")});
    for (int i = 1; i <= 6; ++i)
        ds.appendRow({i});
    Report r;
    r.addDataset(&ds);
    ReportTemplate t;
    // Six rows fill two columns of three. Rows 1 to 3 go down the first column at 10, and row 4
    // starts again at the top of the second, 40 further right at 50.
    t.page.size = QSizeF(100, 35); // three rows per column
    t.page.columns = 2;
    Band data = band(BandType::Data, QStringLiteral("D"), {text(QStringLiteral("[frNum.N]"), 40)});
    data.dataset = QStringLiteral("frNum");
    t.bands = {data};
    r.setTemplate(t);
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.prepared().pageCount(), 1);
    const PageItems &items = r.prepared().pages[0].items;
    ASSERT_EQ(items.size(), 6);
    EXPECT_DOUBLE_EQ(items[2].rect.left(), 10);
    EXPECT_DOUBLE_EQ(items[3].rect.left(), 50);
    EXPECT_DOUBLE_EQ(items[3].rect.top(), 10);
}

TEST(ReportPrepare, MissingDatasetFailsWithTheEngineText)
{
    Report r;
    ReportTemplate t;
    Band data = band(BandType::Data, QStringLiteral("D"), {});
    data.dataset = QStringLiteral("frNoHay");
    t.bands = {data};
    r.setTemplate(t);
    bool ended = false;
    // The end-of-document event has to fire for a failed preparation as well, so that whoever
    // opened something for the report can close it. The failure must also leave no pages behind.
    r.onEndDoc = [&] { ended = true; };
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.errorText(), QStringLiteral("No existe el conjunto de datos \"frNoHay\" de la banda D"));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(r.prepared().isEmpty());
}

TEST(ReportExpressions, OperatorsAndFunctions)
{
    // Halves round to the even neighbour: 2.5 gives 2 but 3.5 gives 4. The ROUNDN cases use 0.125
    // and 0.375 because binary doubles hold them exactly, so they are true ties at two decimals:
    // 12.5 goes to 12 and 37.5 to 38. COPY counts from 1, so position 3 of 'Bravonetta' is its
    // first 'a', and a start past the end gives an empty text. INT cuts towards zero.
    struct Case {
        const char *expr;
        QVariant expected;
    } cases[] = {
        {"1 + 2 * 3", 7.0},
        {"(1 + 2) * 3", 9.0},
        {"10 div 3", 3.0},
        {"10 mod 3", 1.0},
        {"7 / 2", 3.5},
        {"-2 + 5", 3.0},
        {"'obra' + ' ' + 'nueva'", QStringLiteral("obra nueva")},
        {"'it''s'", QStringLiteral("it's")},
        {"1 < 2 and 'b' > 'a'", true},
        {"not (1 = 1) or 2 <> 2", false},
        {"IF(3 >= 4, 'si', 'no')", QStringLiteral("no")},
        {"COPY('Bravonetta', 3, 4)", QStringLiteral("avon")},
        {"COPY('abc', 5, 2)", QString()},
        {"UPPERCASE('año')", QStringLiteral("AÑO")},
        {"lowercase('ÁBC')", QStringLiteral("ábc")},
        {"TRIM('  a b  ')", QStringLiteral("a b")},
        {"INT(-3.7)", -3.0},
        {"FRAC(3.75)", 0.75},
        {"STR(1.5)", QStringLiteral("1,5")},
        {"FORMATFLOAT('###,###,##0.00', 1234567.891)", QStringLiteral("1.234.567,89")},
        {"ROUND(2.5)", 2.0},
        {"ROUND(3.5)", 4.0},
        {"ROUNDN(0.125)", 0.12},
        {"roundn(0.375)", 0.38},
        {"RoundN(-0.125)", -0.12},
    };
    // The sources are read as UTF-8 because the letter-case examples contain accented letters. The
    // mixed spellings of ROUNDN and lowercase show that function names ignore case.
    for (const Case &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.expr)), c.expected) << c.expr;
}

TEST(ReportExpressions, DatesAndFormats)
{
    Report r;
    // A fixed moment replaces the clock, so DATE and TIME have known values. Day, month, hour and
    // minute are all below ten, which makes missing or unwanted leading zeros visible.
    r.setPreparationTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
    EXPECT_EQ(printOne(r, QStringLiteral("[DATE]")), QStringLiteral("05/03/2024"));
    // The inner quotes make "de" literal text; without them its d would be read as a day. A single
    // d prints 5, not 05, and mmmm the month's name.
    EXPECT_EQ(printOne(r, QStringLiteral("[FORMATDATETIME('d \"de\" mmmm \"de\" yyyy', DATE)]")), QStringLiteral("5 de marzo de 2024"));
    // After hh, mm means minutes and gives 07, while in the mm/yyyy format of the next check the
    // same letters give the month, 03.
    EXPECT_EQ(printOne(r, QStringLiteral("[FORMATDATETIME('hh:mm', TIME)]")), QStringLiteral("09:07"));
    EXPECT_EQ(printOne(r, QStringLiteral("[DATE]"), QStringLiteral("mm/yyyy")), QStringLiteral("03/2024"));
    EXPECT_EQ(printOne(r, QStringLiteral("Importe: [1234.5]"), QStringLiteral("###,###,##0.00")), QStringLiteral("Importe: 1.234,50"));
}

TEST(ReportExpressions, SyntaxErrorsAreReported)
{
    for (const char *bad : {"1 +", "(1", "'abc", "1 $ 2", "FOO(1"})
        EXPECT_THROW(Expression::parse(QString::fromLatin1(bad)), ReportError) << bad;
    // Both texts are well formed, unlike those in the loop, so they go through eval, where the
    // error may come from evaluating as well as from parsing.
    EXPECT_THROW(eval(QStringLiteral("1 / 0")), ReportError);
    EXPECT_THROW(eval(QStringLiteral("NOSUCHFUNC(1)")), ReportError);
}

// The event is asked first, then the dictionary, then dataset fields and built-in names. Each
// check picks a name known at two of these levels, or at a lower one alone, so a change of order
// shows up as a different text.
TEST(ReportNames, ResolveInTheDocumentedOrder)
{
    Listing l;
    Report &r = l.report;
    l.obras.setRowHook(nullptr);
    l.partidas.addCalculatedField(QStringLiteral("DOBLE"), [](const MemoryDataset &ds) {
        return QVariant(toNumber(ds.value(QStringLiteral("IMPORTE"))) * 2);
    });
    l.partidas.setFieldVisible(QStringLiteral("IMPORTE"), false);
    ReportTemplate t;
    // Adds to the local template, so these calls have to come before setTemplate. From then on
    // printOne carries the variables along while it swaps the bands.
    auto var = [&](const char *name, VariableKind kind, const char *value) {
        Variable v;
        v.name = QString::fromLatin1(name);
        v.kind = kind;
        v.value = QString::fromUtf8(value);
        t.variables.append(v);
    };
    var("EVENTO", VariableKind::Text, "del diccionario");
    var("TEXTO", VariableKind::Text, "del diccionario");
    var("frObras.NOMBRE", VariableKind::Text, "el diccionario antes que el campo");
    var("DATE", VariableKind::Text, "el diccionario antes que la fecha");
    var("EXPR", VariableKind::Expression, "2 * 21");
    var("OCULTO", VariableKind::Field, "frPartidas.IMPORTE");
    var("CALCULADO", VariableKind::Field, "frPartidas.DOBLE");
    r.setTemplate(t);
    r.onGetValue = [](const QString &name) -> QVariant {
        if (name == QLatin1String("EVENTO"))
            return QStringLiteral("del evento");
        return QVariant(); // null: the dictionary answers
    };
    // Placing both datasets on their first row gives the field checks below a known current
    // record: work O1 and a first item whose IMPORTE is 100.5.
    l.obras.first();
    l.partidas.first();
    EXPECT_EQ(printOne(r, QStringLiteral("[EVENTO]|[TEXTO]")), QStringLiteral("del evento|del diccionario"));
    EXPECT_EQ(printOne(r, QStringLiteral("[frObras.NOMBRE]")), QStringLiteral("el diccionario antes que el campo"));
    EXPECT_EQ(printOne(r, QStringLiteral("[DATE]")), QStringLiteral("el diccionario antes que la fecha"));
    EXPECT_EQ(printOne(r, QStringLiteral("[EXPR]")), QStringLiteral("42"));
    EXPECT_EQ(printOne(r, QStringLiteral("[frObras.CODIGO]")), QStringLiteral("O1"));
    // Hidden fields print empty, never 0; calculated dictionary fields print their text.
    EXPECT_EQ(printOne(r, QStringLiteral("<[OCULTO]>"), QStringLiteral("#0.00")), QStringLiteral("<>"));
    // The same hidden field read directly instead of through a dictionary entry. The surrounding
    // signs prove that something was printed, and the number format would show a zero if the value
    // were taken as 0.
    EXPECT_EQ(printOne(r, QStringLiteral("<[frPartidas.IMPORTE]>"), QStringLiteral("#0.00")), QStringLiteral("<>"));
    // 100.5 x 2 = 201. The calculation still reads IMPORTE although the field is hidden: hiding
    // affects what is printed by name, not what other code gets from the dataset.
    EXPECT_EQ(printOne(r, QStringLiteral("[CALCULADO]")), QStringLiteral("201"));
    EXPECT_EQ(printOne(r, QStringLiteral("[PAGE#]/[COPY#]")), QStringLiteral("1/1"));
    EXPECT_EQ(printOne(r, QStringLiteral("[EXPR + 1]")), QStringLiteral("43"));
}

TEST(ReportNames, SelfReferenceAndUnknownNamesStopThePreparation)
{
    struct Case {
        const char *memo;
        const char *error;
    } cases[] = {
        {"[TOTAL]", "No Existe el Identificador : TOTAL"},
        {"[A]", "No Existe el Identificador : A"},
        {"[NOEXISTE]", "No Existe el Identificador : NOEXISTE"},
        {"[frObras.NOCAMPO]", "No Existe el Identificador : frObras.NOCAMPO"},
    };
    Listing l;
    ReportTemplate t;
    // These variables are initialised by position, so the values must follow the order in which
    // Variable declares its members.
    Variable total{QStringLiteral("TOTAL"), QString(), VariableKind::Expression, QStringLiteral("[TOTAL] + 1")};
    // A needs B, and B needs A while A is still being resolved. The error names the variable that
    // closes the circle, hence A and not B, with the same words as for an unknown name.
    Variable a{QStringLiteral("A"), QString(), VariableKind::Expression, QStringLiteral("B * 2")};
    Variable b{QStringLiteral("B"), QString(), VariableKind::Expression, QStringLiteral("A")};
    t.variables = {total, a, b};
    l.report.setTemplate(t);
    // One report goes through four failing preparations, so an error must not leave a name marked
    // as in progress or an old message behind for the next case.
    for (const Case &c : cases)
        EXPECT_EQ(printOne(l.report, QString::fromLatin1(c.memo)), QStringLiteral("ERROR: ") + QString::fromLatin1(c.error)) << c.memo;
}

TEST(ReportNames, LineAndRecordNumbers)
{
    Listing l;
    ReportTemplate t = Listing::makeTemplate();
    t.findBand(QStringLiteral("Lineas"))->objects[0].text = QStringLiteral("[LINE#]/[CURRENT#]/[LINETHROUGH#] [frLineas.TEXTO]");
    l.report.setTemplate(t);
    ASSERT_TRUE(l.report.prepare());
    // The first two numbers restart with each parent row, but LINETHROUGH# goes on: 3 and 4 for L1
    // and L2, then 6 for L3 after the move to P2.
    const QStringList page1 = pageTexts(l.report.prepared())[0];
    EXPECT_TRUE(page1.contains(QStringLiteral("1/1/3 L1")));
    EXPECT_TRUE(page1.contains(QStringLiteral("2/2/4 L2")));
    EXPECT_TRUE(page1.contains(QStringLiteral("1/1/6 L3"))); // numbering restarts under P2
}

TEST(ReportObjects, PicturesFromBlobFieldsJpegThenPng)
{
    // Makes an image in memory in the named format. The sizes differ between rows so that an item
    // can be matched to its record; sizes are compared and not pixels, because JPEG is lossy.
    auto encode = [](const char *format, QSize size) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    };
    // Declared before the report, which receives its address, so the dataset is destroyed after
    // it. The row appended further down is seen by the second prepare without registering the
    // dataset again.
    MemoryDataset ds(QStringLiteral("frFotos"), {QStringLiteral("FOTO")});
    ds.appendRow({encode("JPEG", QSize(8, 4))});
    ds.appendRow({encode("PNG", QSize(3, 5))});
    ds.appendRow({QByteArray()});
    Report r;
    r.addDataset(&ds);
    ReportTemplate t;
    ReportObject pic;
    pic.type = ObjectType::Picture;
    pic.rect = QRectF(0, 0, 20, 20);
    pic.field = QStringLiteral("frFotos.FOTO");
    Band data = band(BandType::Data, QStringLiteral("D"), {pic}, 20);
    data.dataset = QStringLiteral("frFotos");
    t.bands = {data};
    r.setTemplate(t);
    ASSERT_TRUE(r.prepare()) << r.errorText().toStdString();
    const PageItems &items = r.prepared().pages[0].items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].look->image.size(), QSize(8, 4));
    EXPECT_EQ(items[1].look->image.size(), QSize(3, 5));
    // An empty field still produces its item, just with a null image; bytes that are present but
    // cannot be decoded, as below, stop the preparation.
    EXPECT_TRUE(items[2].look->image.isNull());

    ds.appendRow({QByteArray("no es una imagen")});
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.errorText(), QStringLiteral("El campo frFotos.FOTO no contiene una imagen válida"));
}

TEST(ReportObjects, Ean13DrawsTheStoredDigits)
{
    const QList<bool> m = ean13Modules(QStringLiteral("5901234123457"));
    // 3 modules of start guard, 6 digits of 7, 5 of centre guard, 6 more digits of 7 and 3 of end
    // guard: 3 + 42 + 5 + 42 + 3 = 95. The centre guard therefore begins at 45 and the end guard
    // at 92. The first of the thirteen digits has no bars of its own; it selects the parities of
    // the left half.
    ASSERT_EQ(m.size(), 95);
    // Start guard, first left digit (9 with parity L: 0001011), centre and end guards.
    const QList<bool> start = {true, false, true, false, false, false, true, false, true, true};
    EXPECT_EQ(m.mid(0, 10), start);
    EXPECT_EQ(m.mid(45, 5), (QList<bool>{false, true, false, true, false}));
    EXPECT_EQ(m.mid(92, 3), (QList<bool>{true, false, true}));
    // A wrong check digit is drawn as stored, not corrected.
    EXPECT_EQ(ean13Modules(QStringLiteral("5901234123450")).size(), 95);
    // Twelve digits are not completed with a computed check digit, and letters are refused: both
    // give no modules at all.
    EXPECT_TRUE(ean13Modules(QStringLiteral("590123412345")).isEmpty());
    EXPECT_TRUE(ean13Modules(QStringLiteral("59012341234AB")).isEmpty());
}

// Pages reach the preview while the rest are prepared: each one handed over is final (a
// keep-together row moving to the next page never takes back a page already shown), the
// count grows to the whole report, and the first pass of a two-pass report shows nothing.
TEST(ReportPrepare, PagesAreHandedOverFinalAsTheyArePrepared)
{
    for (bool keep : {false, true}) {
        Listing l;
        ReportTemplate t = Listing::makeTemplate();
        t.findBand(QStringLiteral("Obras"))->keepTogether = keep;
        l.report.setTemplate(t);
        QList<int> counts;
        QList<QStringList> seen;
        l.report.onPagesReady = [&](int ready) {
            EXPECT_TRUE(l.report.preparing());
            EXPECT_EQ(l.report.readyPageCount(), ready);
            counts.append(ready);
            // Reads the pages at the moment they are handed over, however many arrive in one call.
            // Comparing these texts with the finished report afterwards is what reveals a page
            // changed after being shown.
            while (seen.size() < ready)
                seen.append(pageTextLines(l.report.prepared().pages[seen.size()]));
        };
        ASSERT_TRUE(l.report.prepare()) << l.report.errorText().toStdString();
        EXPECT_FALSE(l.report.preparing());
        // Three calls in total for three pages; a first pass that also announced its pages would
        // add more entries here.
        EXPECT_EQ(counts, (QList<int>{1, 2, 3})) << keep;
        // What was shown is what the finished report holds, totals of the last pass included.
        EXPECT_EQ(seen, pageTexts(l.report.prepared())) << keep;
        // Page 1 already knows the final count when it is handed over, which is possible because
        // it comes from the second pass.
        EXPECT_EQ(seen.value(0).last(), QStringLiteral("Página 1 de 3"));
        EXPECT_EQ(l.report.readyPageCount(), 3);
    }
}

TEST(ReportPrepare, StopWhilePagesArriveEndsThePreparationWithoutError)
{
    Listing l;
    int calls = 0;
    bool endDoc = false;
    l.report.onEndDoc = [&] { endDoc = true; };
    l.report.onPagesReady = [&](int) {
        ++calls;
        // Stopping from inside the callback is allowed. No further page is announced after it,
        // prepare returns false, and stopped() with an empty errorText tells this apart from a
        // failure.
        l.report.stop();
    };
    EXPECT_FALSE(l.report.prepare());
    EXPECT_TRUE(l.report.stopped());
    EXPECT_TRUE(l.report.errorText().isEmpty());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(endDoc);
    // The page already announced no longer counts as ready once the preparation has been
    // abandoned.
    EXPECT_EQ(l.report.readyPageCount(), 0);
    // The next preparation runs whole again.
    l.report.onPagesReady = nullptr;
    // With the callback removed nothing calls stop again, so the flag from the earlier run must
    // have been cleared by prepare itself for the full listing to come out.
    ASSERT_TRUE(l.report.prepare());
    EXPECT_FALSE(l.report.stopped());
    EXPECT_EQ(pageTexts(l.report.prepared()), Listing::expectedPages());
}
