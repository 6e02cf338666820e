// The PDF writer places every text where the preview and the printer draw it, and its files
// read back as the same text the pages hold.
#include "report/MemoryDataset.h"
#include "ReportFixture.h"
#include "report/PageRenderer.h"
#include "report/PdfWriter.h"
#include "report/Report.h"
#include "report/ReportExport.h"

#include "support/PdfText.h"
#include "support/QtPrinters.h"
#include "widgets/ProgramSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QPaintEngine>
#include <QRawFont>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextItem>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <tuple>

using namespace report;

namespace {

// A paint device that notes the text items QPainter hands its engine: where each starts on
// its baseline and what it says.
class TextRecorder : public QPaintDevice {
public:
    struct Item {
        QPointF start;
        QString text;
    };
    std::vector<Item> items;

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 100000;
        case PdmWidthMM:
        case PdmHeightMM: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder &r) : QPaintEngine(QPaintEngine::AllFeatures), m_r(r) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &ti) override { m_r.items.push_back({p, ti.text()}); }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder &m_r;
    };
    mutable Engine m_engine{*this};
};

FontSpec font(double points, bool bold = false, bool italic = false)
{
    FontSpec f;
    f.family = QStringLiteral("DejaVu Sans");
    f.pointSize = points;
    f.bold = bold;
    f.italic = italic;
    return f;
}

struct Case {
    const char *what;
    FontSpec font;
    QRectF rect;   // mm
    int flags;
    QString text;
};

// One of the system's Type 1 font files in style `style`: the URW sans where it is there (a
// face of all the Latin, Greek and Cyrillic letters), a .pfb before the other forms; empty
// where there is none.
QString systemType1File(const char *style)
{
    FcPattern *p = FcPatternBuild(nullptr, FC_FONTFORMAT, FcTypeString, "Type 1", FC_STYLE, FcTypeString, style, nullptr);
    FcObjectSet *what = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
    FcFontSet *set = FcFontList(nullptr, p, what);
    std::vector<std::tuple<bool, bool, QString>> files;   // not the URW sans, not a .pfb, file
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr, *family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
            const QString path = QString::fromUtf8(reinterpret_cast<const char *>(file));
            files.emplace_back(qstrcmp(reinterpret_cast<const char *>(family), "Nimbus Sans") != 0,
                               !path.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive), path);
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(what);
    FcPatternDestroy(p);
    std::sort(files.begin(), files.end());
    return files.empty() ? QString() : std::get<2>(files.front());
}

// A copy of the Type 1 file `source` in `dir`, its family renamed `family` (so that no OpenType
// or TrueType file of it exists), in the form `form`: "pfb" (segments with their headers), "t1"
// (clear text, then the encrypted part as bytes) or "pfa" (in hexadecimal). A .pfb source
// can be written in the three forms, any other only in its own. Empty where it cannot.
QString type1Copy(const QString &source, const QTemporaryDir &dir, const QByteArray &family, const QByteArray &form)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    std::vector<QByteArray> parts;   // clear text, encrypted part, closing (pfb only)
    const bool pfb = bytes.size() > 6 && uchar(bytes[0]) == 0x80;
    if (pfb) {
        for (qsizetype at = 0; at + 6 <= bytes.size() && uchar(bytes[at]) == 0x80 && bytes[at + 1] != 3;) {
            const qsizetype n = qsizetype(uchar(bytes[at + 2]) | (uchar(bytes[at + 3]) << 8) | (uchar(bytes[at + 4]) << 16));
            parts.push_back(bytes.mid(at + 6, n));
            at += 6 + n;
        }
        if (parts.size() != 3)
            return {};
    } else {
        if (!source.endsWith(QLatin1Char('.') + QString::fromLatin1(form)))
            return {};
        const qsizetype eexec = bytes.indexOf("eexec");
        if (eexec < 0)
            return {};
        parts = {bytes.left(eexec), bytes.mid(eexec)};
    }
    QByteArray &clear = parts[0];
    const qsizetype at = clear.indexOf("/FamilyName (");
    if (at < 0)
        return {};
    clear.replace(at, clear.indexOf(')', at) + 1 - at, "/FamilyName (" + family + ")");
    QByteArray out;
    if (!pfb) {
        out = parts[0] + parts[1];
    } else if (form == "pfb") {
        for (int k = 0; k < 3; ++k) {
            const qsizetype n = parts[size_t(k)].size();
            out += QByteArray("\x80", 1) + char(k == 1 ? 2 : 1) + char(n & 0xff) + char((n >> 8) & 0xff) + char((n >> 16) & 0xff) +
                   char(0) + parts[size_t(k)];
        }
        out += QByteArray("\x80\x03", 2);
    } else if (form == "t1") {
        out = parts[0] + parts[1] + parts[2];
    } else {
        out = parts[0];
        const QByteArray hex = parts[1].toHex();
        for (qsizetype i = 0; i < hex.size(); i += 64)
            out += hex.mid(i, 64) + '\n';
        out += parts[2];
    }
    const QString copy = dir.filePath(QString::fromLatin1(family).remove(QLatin1Char(' ')) + QLatin1Char('.') + QString::fromLatin1(form));
    QFile o(copy);
    if (!o.open(QIODevice::WriteOnly) || o.write(out) != out.size())
        return {};
    return copy;
}

} // namespace

TEST(PdfWriter, PlacesTextsAsThePainterDoes)
{
    constexpr int L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter, T = Qt::AlignTop, V = Qt::AlignVCenter,
                  B = Qt::AlignBottom, W = Qt::TextWordWrap;
    const QString longText =
        QStringLiteral("Partida de obra 12 con su descripción resumida de unidad ejecutada, medida según documentación gráfica");
    const Case cases[] = {
        {"left, centred", font(8), QRectF(10, 20, 60, 5), L | V, QStringLiteral("CAPÍTULO DE OBRA 1")},
        {"right, a number", font(8), QRectF(172, 45, 28, 5), R | T, QStringLiteral("1.234.567,89")},
        {"centred, bottom", font(7), QRectF(52, 32, 8, 5), C | B, QStringLiteral("m2")},
        {"bold title", font(11, true), QRectF(130, 10, 70, 6), R | V, QStringLiteral("PRESUPUESTO Y MEDICIONES")},
        {"italic", font(7, false, true), QRectF(60, 51, 36, 4), L | V, QStringLiteral("Planta 1")},
        {"trailing blanks, right", font(7), QRectF(130, 16, 70, 4), R | V, QStringLiteral("C.I.F.: ")},
        {"leading blanks", font(7), QRectF(10, 16, 120, 4), L | V, QStringLiteral("   Calle Mayor 3")},
        {"only blanks", font(7), QRectF(10, 16, 120, 4), R | V, QStringLiteral("   ")},
        {"empty", font(8), QRectF(10, 16, 120, 4), L | V, QString()},
        {"longer than its box", font(7), QRectF(60, 51, 36, 4), L | V, longText},
        {"longer, right", font(7), QRectF(96, 51, 8, 4), R | V, QStringLiteral("1.234,56")},
        {"wrapped", font(8), QRectF(60, 45, 74, 5), L | T | W, longText},
        {"wrapped, short", font(8), QRectF(60, 45, 74, 5), L | T | W, QStringLiteral("Solera")},
        {"wrapped, centred", font(8), QRectF(60, 45, 74, 30), C | V | W, longText},
        {"ligatures", font(8), QRectF(10, 20, 120, 5), L | V, QStringLiteral("Edificio de oficinas, firme flexible, muflas")},
        {"line breaks", font(8), QRectF(10, 20, 120, 20), L | T, QStringLiteral("Primera línea\nSegunda línea\r\nTercera")},
        {"signs", font(8), QRectF(10, 20, 120, 5), L | V, QStringLiteral("Precio: 12,50 € (10 %) «ñandú» ≥ 3 m²")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF units(c.rect.x() * kUnitsPerMm, c.rect.y() * kUnitsPerMm, c.rect.width() * kUnitsPerMm,
                           c.rect.height() * kUnitsPerMm);
        TextRecorder rec;
        {
            QPainter p(&rec);
            p.setFont(makeFont(c.font));
            p.drawText(units, c.flags, c.text);
        }
        const std::vector<PdfTextLine> lines = pdfTextLines(c.font, units, c.flags, c.text);
        // Qt hands one item per line here (a single script and font per line).
        ASSERT_EQ(lines.size(), rec.items.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text.trimmed(), rec.items[i].text.trimmed()) << i;
            EXPECT_NEAR(lines[i].start.x(), rec.items[i].start.x(), 0.1) << i;
            EXPECT_NEAR(lines[i].start.y(), rec.items[i].start.y(), 0.1) << i;
        }
    }
}

// A plain text wrapped over several lines is broken and placed without Qt's layout: every glyph,
// line start and underline must land exactly where Qt's layout puts them, in every font the
// desktop gives, size, width, alignment and box height (lines below a short box are not drawn).
// How many texts the quick way takes depends on the machine's fonts: the PDF benchmark tells.
TEST(PdfWriter, WrappedPlainTextsPlaceEveryGlyphWhereQtDoes)
{
    const QStringList texts = fixture::wrappedPlainTexts(60);
    const int aligns[] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignBottom};
    int tried = 0;
    for (const FontSpec &spec : fixture::fontSpecs({6.0, 8.0, 11.0})) {
        for (double widthMm : {18.0, 37.5, 74.0})
            for (double heightMm : {3.0, 50.0})
                for (int t = 0; t < texts.size(); ++t) {
                    const int flags = aligns[t % 3] | Qt::TextWordWrap;
                    const QRectF box(1000, 2000, widthMm * kUnitsPerMm, heightMm * kUnitsPerMm);
                    const int r = pdfQuickLinesAgree(spec, box, flags, texts[t]);
                    ASSERT_NE(r, -1) << qPrintable(spec.family) << " " << spec.pointSize << " " << spec.bold << spec.italic << " " << widthMm << " " << heightMm << " "
                                     << qPrintable(texts[t]);
                    ++tried;
                }
    }
    EXPECT_GT(tried, 0);
    // Left to Qt: not plain, justified, on one line.
    FontSpec spec;
    const QRectF box(0, 0, 3000, 5000);
    EXPECT_EQ(pdfQuickLinesAgree(spec, box, Qt::TextWordWrap, QStringLiteral("Precio 12,50 € por m² (incluido) y más texto aquí")), 0);
    EXPECT_EQ(pdfQuickLinesAgree(spec, box, Qt::TextWordWrap | Qt::AlignJustify, texts[0]), 0);
    EXPECT_EQ(pdfQuickLinesAgree(spec, box, Qt::TextWordWrap, QStringLiteral("Solera")), 0);
    EXPECT_EQ(pdfQuickLinesAgree(spec, box, Qt::AlignLeft, texts[0]), 0);
}

namespace {

// A listing of `rows` rows that runs over several pages: wrapped and clipped texts, accents,
// ligatures, signs, a framed and filled header, a line and a rectangle on each page.
struct LongListing {
    MemoryDataset rows{QStringLiteral("frFilas"), {QStringLiteral("N"), QStringLiteral("TEXTO"), QStringLiteral("IMPORTE")}};
    Report report;

    explicit LongListing(int count, ObjectType textType = ObjectType::Text, const QString &family = QStringLiteral("DejaVu Sans"))
    {
        for (int i = 1; i <= count; ++i)
            rows.appendRow({i, QStringLiteral("Partida %1: edificio de oficinas, firme flexible, sección según plano nº %1 (m² · €)").arg(i),
                            i * 12.5});
        ReportTemplate t;
        ReportObject title;
        title.type = ObjectType::Text;
        title.rect = QRectF(0, 0, 190, 8);
        title.text = QStringLiteral("LISTADO DE PARTIDAS — Página [PAGE#] de [TOTALPAGES]");
        title.font.family = family;
        title.font.bold = true;
        title.fillColor = QColor(0xE4, 0xEA, 0xF4);
        title.frameSides = FrameAll;
        ReportObject rule;
        rule.type = ObjectType::Line;
        rule.rect = QRectF(0, 9, 190, 0);
        ReportObject box;
        box.type = ObjectType::RoundRectangle;
        box.rect = QRectF(150, 9.5, 40, 2);
        Band header;
        header.type = BandType::PageHeader;
        header.name = QStringLiteral("Cabecera");
        header.height = 12;
        header.objects = {title, rule, box};
        ReportObject n, texto, importe;
        texto.type = textType;
        for (ReportObject *o : {&n, &texto, &importe}) {
            o->font.family = family;
            o->font.pointSize = 8;
            o->wordWrap = false;
        }
        n.rect = QRectF(0, 0, 15, 5);
        n.text = QStringLiteral("[frFilas.N]");
        texto.rect = QRectF(15, 0, 120, 5);
        texto.text = QStringLiteral("[frFilas.TEXTO]");
        texto.wordWrap = true;
        texto.stretch = true;
        importe.rect = QRectF(150, 0, 20, 5);
        importe.text = QStringLiteral("[frFilas.IMPORTE]");
        importe.displayFormat = QStringLiteral("###,###,##0.00");
        importe.alignment = Qt::AlignRight | Qt::AlignVCenter;
        Band data;
        data.type = BandType::Data;
        data.name = QStringLiteral("Filas");
        data.dataset = QStringLiteral("frFilas");
        data.height = 5;
        data.objects = {n, texto, importe};
        t.bands = {header, data};
        report.addDataset(&rows);
        report.setTemplate(t);
        report.setTitle(QStringLiteral("Listado"));
    }
};

QStringList pdfPages(const QString &path)
{
    QPdfDocument doc;
    EXPECT_EQ(doc.load(path), QPdfDocument::Error::None);
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << doc.getAllText(i).text();
    return out;
}

QString withoutBlanks(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Every text of the page is in the file's text of the page, in the order the page holds them.
void expectTextsOf(const PreparedPage &page, const QString &pdfText)
{
    const QString all = withoutBlanks(pdfText);
    qsizetype at = 0;
    for (const PreparedItem &i : page.items) {
        const QString t = withoutBlanks(itemPlainText(i));
        if (t.isEmpty())
            continue;
        const qsizetype found = all.indexOf(t, at);
        ASSERT_GE(found, 0) << t.toStdString();
        at = found + t.size();
    }
}

} // namespace

TEST(PdfWriter, WrittenPagesReadBackAsTheirTexts)
{
    LongListing l(120);
    ASSERT_TRUE(l.report.prepare());
    ASSERT_GT(l.report.prepared().pageCount(), 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listado.pdf"));
    exportPdf(l.report.prepared(), path);
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), l.report.prepared().pageCount());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        expectTextsOf(l.report.prepared().pages[p], pages[p]);
    }
    // Rich text goes through Qt's own writer and still reads back.
    LongListing rich(30, ObjectType::RichText);
    ASSERT_TRUE(rich.report.prepare());
    exportPdf(rich.report.prepared(), path);
    EXPECT_TRUE(withoutBlanks(pdfPages(path).join(QString())).contains(QStringLiteral("Partida30:edificiodeoficinas")));
}

// Straight into a file: the pages go to the writer as they are made, none kept, and the file
// holds what the kept pages would have written.
TEST(PdfWriter, StraightIntoAFileWritesWhatThePagesHold)
{
    LongListing kept(150), straight(150);
    kept.report.setPreparationTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    straight.report.setPreparationTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    ASSERT_TRUE(kept.report.prepare());
    QStringList handed;
    ASSERT_TRUE(straight.report.prepareInto([&](const PreparedPage &page) { handed << pageTextLines(page).join(QLatin1Char('\n')); }));
    ASSERT_EQ(handed.size(), kept.report.prepared().pageCount());
    for (int p = 0; p < handed.size(); ++p) {
        EXPECT_EQ(handed[p], pageTextLines(kept.report.prepared().pages[p]).join(QLatin1Char('\n'))) << p;
        EXPECT_TRUE(straight.report.prepared().pages[p].items.isEmpty()) << "a page handed over is not kept";
    }

    QTemporaryDir dir;
    exportPdf(kept.report.prepared(), dir.filePath(QStringLiteral("kept.pdf")));
    LongListing again(150);
    again.report.setPreparationTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    exportPdf(again.report, dir.filePath(QStringLiteral("straight.pdf")));
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("straight.pdf"))), pdfPages(dir.filePath(QStringLiteral("kept.pdf"))));
}

namespace {

// Whether fontconfig has the face `raw` in an OpenType or TrueType file.
bool hasSfntFile(const QRawFont &raw)
{
    const QByteArray family = raw.familyName().toUtf8(), style = raw.styleName().toUtf8();
    FcPattern *p = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.constData(), FC_STYLE, FcTypeString,
                                  style.constData(), nullptr);
    FcObjectSet *what = FcObjectSetBuild(FC_FONTFORMAT, nullptr);
    FcFontSet *set = FcFontList(nullptr, p, what);
    bool found = false;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *format = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
            (qstrcmp(reinterpret_cast<const char *>(format), "CFF") == 0 || qstrcmp(reinterpret_cast<const char *>(format), "TrueType") == 0))
            found = true;
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(what);
    FcPatternDestroy(p);
    return found;
}

} // namespace

// The fonts a firm's templates name: where the system has their faces in an OpenType or
// TrueType file (the URW base-35 fonts come in those beside Type 1 files of the same faces),
// the program's own writer embeds them, bold included, and the pages read back as their texts.
TEST(PdfWriter, TemplatesInArialTimesAndCourierAreWrittenWithTheirFacesEmbedded)
{
    widgets::PreferOpenTypeFonts();
    QTemporaryDir dir;
    for (const char *family : {"Arial", "Times New Roman", "Courier New"}) {
        SCOPED_TRACE(family);
        LongListing l(90, ObjectType::Text, QString::fromLatin1(family));
        ASSERT_TRUE(l.report.prepare());
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(family)));
        exportPdf(l.report.prepared(), path);
        // In the order the page holds them, and as pdftotext reads them (word by word: a
        // wrapped text's second line comes after the amount beside its first).
        const QStringList pages = pdfPages(path), read = bvtest::PdfPages(path);
        ASSERT_EQ(pages.size(), l.report.prepared().pageCount());
        ASSERT_EQ(read.size(), pages.size());
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            expectTextsOf(l.report.prepared().pages[p], pages[p]);
            for (const PreparedItem &i : l.report.prepared().pages[p].items)
                for (const QString &word : itemPlainText(i).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    EXPECT_TRUE(read[p].contains(word)) << word.toStdString();
        }
        QFont plain(QString::fromLatin1(family)), bold = plain;
        bold.setBold(true);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (hasSfntFile(QRawFont::fromFont(plain)) && hasSfntFile(QRawFont::fromFont(bold))) {
            QPdfDocument doc;
            ASSERT_EQ(doc.load(path), QPdfDocument::Error::None);
            EXPECT_EQ(doc.metaData(QPdfDocument::MetaDataField::Producer).toString(), QStringLiteral("Bravonetta"))
                << "written by Qt's PDF engine";
            EXPECT_TRUE(bytes.contains("/FontFile2") || bytes.contains("/FontFile3"));
        }
    }
}

// A face that comes only as a Type 1 file is embedded by the program's own writer too: the
// file's program whole, its glyphs by name, and the characters they stand for, so that the
// pages read back as their texts, accents and signs included. More than 256 different glyphs
// of one face take several of its fonts, switched between within a line.
TEST(PdfWriter, FacesThatComeOnlyAsType1FilesAreEmbedded)
{
    const QString regularFile = systemType1File("Regular"), boldFile = systemType1File("Bold");
    if (regularFile.isEmpty())
        GTEST_SKIP() << "no Type 1 font file on this machine";
    QTemporaryDir dir;
    int forms = 0;
    for (const char *form : {"pfb", "t1", "pfa"}) {
        SCOPED_TRACE(form);
        const QByteArray family = "Bv Tipo Uno " + QByteArray(form).toUpper();
        const QString regular = type1Copy(regularFile, dir, family, form);
        if (regular.isEmpty())
            continue;
        ++forms;
        ASSERT_GE(QFontDatabase::addApplicationFont(regular), 0);
        if (!boldFile.isEmpty()) {
            const QString bold = type1Copy(boldFile, dir, family, form);
            if (!bold.isEmpty())
                QFontDatabase::addApplicationFont(bold);
        }
        const QString name = QString::fromLatin1(family);
        const QRawFont raw = QRawFont::fromFont(QFont(name));
        ASSERT_EQ(raw.familyName(), name);
        ASSERT_TRUE(raw.fontTable("head").isEmpty()) << "not the Type 1 copy";

        // Every letter of the face from the Latin, Greek and Cyrillic blocks, in words of twelve.
        QString letters;
        for (char16_t c = 0xA1; c < 0x0500; ++c)
            if (QChar(c).isLetter() && raw.supportsCharacter(QChar(c)))
                letters += QChar(c);
        QStringList words;
        for (qsizetype i = 0; i < letters.size(); i += 12)
            words << letters.mid(i, 12);

        LongListing l(40, ObjectType::Text, name);
        l.rows.appendRow({41, QStringLiteral("Año: señal, café y Ártico, 1.234,56 €"), 1.5});
        for (qsizetype i = 0; i < words.size(); i += 6)
            l.rows.appendRow({42 + int(i), words.mid(i, 6).join(QLatin1Char(' ')), 2.5});
        ASSERT_TRUE(l.report.prepare());
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(form)));
        exportPdf(l.report.prepared(), path);

        QPdfDocument doc;
        ASSERT_EQ(doc.load(path), QPdfDocument::Error::None);
        EXPECT_EQ(doc.metaData(QPdfDocument::MetaDataField::Producer).toString(), QStringLiteral("Bravonetta"))
            << "written by Qt's PDF engine";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains("/Subtype /Type1"));
        EXPECT_TRUE(bytes.contains("/FontFile "));
        EXPECT_TRUE(bytes.contains("/Length2 "));
        if (letters.size() > 256)
            EXPECT_TRUE(bytes.contains("_1 ")) << "all of the face's glyphs in one font of 256";

        // The embedded programs load: a reader that cannot load one says so on its error output.
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), path,
                                                  dir.filePath(QStringLiteral("page-%1").arg(QString::fromLatin1(form)))});
        if (render.waitForStarted() && render.waitForFinished(60000))
            EXPECT_EQ(QString::fromUtf8(render.readAllStandardError()), QString());

        const QStringList pages = pdfPages(path), read = bvtest::PdfPages(path);
        ASSERT_EQ(read.size(), l.report.prepared().pageCount());
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            expectTextsOf(l.report.prepared().pages[p], pages[p]);
            for (const PreparedItem &i : l.report.prepared().pages[p].items)
                for (const QString &word : itemPlainText(i).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    EXPECT_TRUE(read[p].contains(word)) << word.toStdString();
        }
        const QString all = read.join(QLatin1Char(' '));
        for (const char *word : {"Año:", "señal,", "café", "Ártico,", "1.234,56 €"})
            EXPECT_TRUE(all.contains(QString::fromUtf8(word))) << word;
        for (const QString &word : words)
            EXPECT_TRUE(all.contains(word)) << word.toStdString();
    }
    if (forms == 0)
        GTEST_SKIP() << "no Type 1 font file here in a form the test can copy: " << regularFile.toStdString();
}
