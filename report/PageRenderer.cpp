#include "report/PageRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace report {

namespace {

// A bar-code module of width 1 is one screen pixel of the templates' 96 dpi grid.
constexpr double kModuleMm = 25.4 / 96.0;
constexpr double kDocPixelMm = 25.4 / 96.0;

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

void drawFrame(QPainter &p, const ItemLook &i, const QRectF &r)
{
    if (!i.frameSides)
        return;
    QPen pen(i.frameColor, i.frameWidth * kUnitsPerMm);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (i.frameSides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (i.frameSides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (i.frameSides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (i.frameSides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
}

// The painter's font, set again only when an item asks for another: a page sets the same
// few fonts on hundreds of items, and each new font costs the device a font look-up.
class FontState {
public:
    void apply(QPainter &p, const FontSpec &spec)
    {
        if (m_set && sameFont(spec, m_spec))
            return;
        m_spec = spec;
        m_set = true;
        p.setFont(makeFont(spec));
    }

private:
    static bool sameFont(const FontSpec &a, const FontSpec &b)
    {
        return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline
            && a.family == b.family;
    }
    FontSpec m_spec;
    bool m_set = false;
};

void drawText(QPainter &p, FontState &fonts, const ItemRef &item, const QRectF &r)
{
    const ItemLook &i = *item.look;
    fonts.apply(p, i.font);
    p.setPen(i.font.color);
    int flags = i.alignment;
    if (i.wordWrap)
        flags |= Qt::TextWordWrap;
    if (i.rotation % 360 == 0) {
        p.drawText(r, flags, item.text);
        return;
    }
    p.save();
    p.translate(r.center());
    p.rotate(-i.rotation);
    QRectF box(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    if (i.rotation % 180 != 0)
        box = QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width());
    p.drawText(box, flags, item.text);
    p.restore();
}

const char *const kLeftOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};
const char *const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

QString rightCode(int d)
{
    QString s = QString::fromLatin1(kLeftOdd[d]);
    for (QChar &c : s)
        c = c == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QString leftEven(int d)
{
    QString r = rightCode(d);
    std::reverse(r.begin(), r.end());
    return r;
}

} // namespace

KeepHeapWhileWriting::KeepHeapWhileWriting()
{
#ifdef __GLIBC__
    // Buffers up to 32 MB come from the heap, and up to 64 MB free at its top stay there.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

KeepHeapWhileWriting::~KeepHeapWhileWriting()
{
#ifdef __GLIBC__
    // The allocator's starting values.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
#endif
}

QFont makeFont(const FontSpec &spec)
{
    QFont f(spec.family);
    f.setPixelSize(qMax(1, qRound(spec.pointSize * 25.4 / 72.0 * kUnitsPerMm)));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// How many lines Qt breaks a plain text into, told from the widths of its words, each asked
// of Qt once, rather than from shaping the whole text every time: a long listing measures
// the wrapped description of every row, and the words repeat from row to row.
//
// It answers only where the answer is certain: words of letters, digits and , . ; : one
// space apart (where Qt may break a line only at the spaces), every character in the font
// itself, and no word ending so near the box's edge that a glyph's overhang may push it
// over. Anything else is left to Qt.
class TextMeasurer::Font {
public:
    explicit Font(const FontSpec &spec)
        : spec(spec), m_font(makeFont(spec)), m_fm(m_font), m_raw(QRawFont::fromFont(m_font))
    {
        m_space = m_fm.horizontalAdvance(QStringLiteral(" "));
        // The glyphs of the Latin ligatures (ff, fi, fl, ffi, ffl, ſt, st), which the shaper
        // puts in place of their letters.
        for (char16_t l = 0xFB00; l <= 0xFB06; ++l)
            if (m_raw.supportsCharacter(QChar(l)))
                m_ligatureOverhang = std::max(m_ligatureOverhang, -std::min(0.0, m_fm.rightBearing(QChar(l))));
        m_overhangOf.assign(0x0250, 0.0);
        m_lineHeight = m_fm.ascent() + m_fm.descent();
        m_usable = m_raw.isValid();
    }

    const FontSpec spec;
    const QFontMetricsF &metrics() const { return m_fm; }

    // Whether its answers have been held against Qt's own often enough to be taken alone:
    // the first texts it can answer for in each font are measured by Qt as well.
    bool trusted() const { return m_checked >= kChecks; }
    void check(const QString &text, double width, double qtHeight)
    {
        if (m_checked >= kChecks)
            return;
        const int n = lines(text, width);
        if (n == 0)
            return;
        if (height(n) == qtHeight) {
            ++m_checked;
        } else {
            m_usable = false;   // a font it does not read right: Qt measures everything in it
        }
    }

    // The height (units) of `lines` lines, as Qt stacks them: each line's ascent and
    // descent, the leading between lines, and each line started on a whole unit.
    double height(int lines) const
    {
        const double leading = m_fm.leading();
        double h = -leading;
        for (int i = 0; i < lines; ++i) {
            h += leading;
            h = std::ceil(h);
            h += m_lineHeight;
        }
        return h;
    }

    // Lines of `text` in a box `width` units wide; 0 where it cannot tell. `starts`, when
    // given, gets where each line starts in the text.
    int lines(const QString &text, double width, std::vector<int> *starts = nullptr)
    {
        const int n = int(text.size());
        const QChar *c = text.constData();
        if (!m_usable || n == 0 || c[0] == QLatin1Char(' ') || c[n - 1] == QLatin1Char(' '))
            return 0;
        // The width Qt breaks at, in its fixed point (64ths, cut towards zero).
        const double limit = std::trunc(width * 64) / 64;
        int lines = 1;
        double line = 0;
        if (starts) {
            starts->clear();
            starts->push_back(0);
        }
        // Qt lets a glyph's ink past its advance count at the box's edge: the most any glyph
        // of the text so far reaches past its advance.
        double overhang = 0;
        for (int start = 0; start < n;) {
            int end = start;
            while (end < n && c[end] != QLatin1Char(' ')) {
                if (!plain(c[end], end + 1 == n || c[end + 1] == QLatin1Char(' ')))
                    return 0;
                overhang = std::max(overhang, m_overhangOf[c[end].unicode()]);
                if ((c[end] == QLatin1Char('f') || c[end] == QLatin1Char('s')) && end + 1 < n && c[end + 1].isLetter())
                    overhang = std::max(overhang, m_ligatureOverhang);
                ++end;
            }
            if (end + 1 < n && c[end + 1] == QLatin1Char(' '))
                return 0;
            const double word = wordWidth(QStringView(c + start, end - start));
            if (start == 0) {
                line = word;
            } else {
                const double wider = line + kerningAfter(c[start - 2]) + m_space + kerningBefore(c[start]) + word;
                if (wider > limit) {
                    ++lines;   // the word starts the next line, however wide it is
                    line = word;
                    if (starts)
                        starts->push_back(start);
                } else if (wider + overhang + 1 < limit) {
                    line = wider;
                } else {
                    return 0;
                }
            }
            start = end + 1;
        }
        return lines;
    }

private:
    // Latin letters and digits, and a word's closing , . ; or : (Qt may break a line after
    // one inside a word, as in 1.000,00).
    bool plain(QChar ch, bool last)
    {
        const char16_t u = ch.unicode();
        if (u >= 0x0250)
            return false;
        if (m_inFont.empty())
            m_inFont.assign(0x0250, -1);
        signed char &known = m_inFont[u];
        if (known < 0) {
            const bool punctuation = u == ',' || u == '.' || u == ';' || u == ':';
            const bool shape = punctuation || (u >= '0' && u <= '9') || ch.isLetter();
            known = shape && m_raw.supportsCharacter(ch) ? (punctuation ? 2 : 1) : 0;
            if (known)
                m_overhangOf[u] = -std::min(0.0, m_fm.rightBearing(ch));
        }
        return known == 1 || (known == 2 && last);
    }
    double wordWidth(QStringView word)
    {
        // Without an f (the only letter the usual fonts join with the next into a ligature),
        // a word is as wide as its characters' advances with the kerning of each pair: no
        // look-up of the word, and none of Qt's shaping for the many words seen once (numbers,
        // codes). The first words of each font are measured by Qt as well.
        if (m_pairsUsable && !word.contains(u'f')) {
            const double w = pairWidth(word);
            if (m_pairsChecked >= kPairChecks)
                return w;
            const double qt = m_fm.horizontalAdvance(word.toString());
            if (qt == w)
                ++m_pairsChecked;
            else
                m_pairsUsable = false;
            return qt;
        }
        auto it = m_words.constFind(QString::fromRawData(word.data(), word.size()));
        if (it != m_words.constEnd())
            return *it;
        // A long listing's words are few; its numbers and codes are many, and seldom repeat.
        if (m_words.size() >= 20000)
            m_words.clear();
        return *m_words.insert(word.toString(), m_fm.horizontalAdvance(word.toString()));
    }
    // Characters' advances as Qt lays them out (all below U+0250): alone, and followed by
    // another, with the kerning of the pair (rows made as first needed).
    double pairWidth(QStringView word)
    {
        const qsizetype n = word.size();
        double w = 0;
        for (qsizetype i = 0; i + 1 < n; ++i)
            w += advanceBefore(word[i].unicode(), word[i + 1].unicode());
        return w + advanceAlone(word[n - 1].unicode());
    }
    double advanceAlone(char16_t a)
    {
        if (m_alone.empty())
            m_alone.assign(0x0250, std::nan(""));
        double &known = m_alone[a];
        if (std::isnan(known))
            known = m_fm.horizontalAdvance(QString(QChar(a)));
        return known;
    }
    double advanceBefore(char16_t a, char16_t b)
    {
        if (m_followedBy.empty())
            m_followedBy.resize(0x0250);
        std::unique_ptr<double[]> &row = m_followedBy[a];
        if (!row) {
            row = std::make_unique<double[]>(0x0250);
            std::fill(row.get(), row.get() + 0x0250, std::nan(""));
        }
        double &known = row[b];
        if (std::isnan(known)) {
            const QChar pair[2] = {QChar(a), QChar(b)};
            known = m_fm.horizontalAdvance(QString(pair, 2)) - advanceAlone(b);
        }
        return known;
    }

    // What the font's kerning adds between a word's last letter and a space, and between a
    // space and a word's first letter.
    double kerningAfter(QChar ch) { return kerning(m_after, ch, false); }
    double kerningBefore(QChar ch) { return kerning(m_before, ch, true); }
    double kerning(std::vector<double> &known, QChar ch, bool spaceFirst)
    {
        if (known.empty())
            known.assign(0x0250, std::nan(""));
        double &k = known[ch.unicode()];
        if (std::isnan(k)) {
            const QString pair = spaceFirst ? QLatin1Char(' ') + QString(ch) : QString(ch) + QLatin1Char(' ');
            k = m_fm.horizontalAdvance(pair) - m_space - m_fm.horizontalAdvance(QString(ch));
        }
        return k;
    }

    QFont m_font;
    QFontMetricsF m_fm;
    QRawFont m_raw;
    bool m_usable = false;
    static constexpr int kChecks = 16;
    int m_checked = 0;
    double m_space = 0, m_ligatureOverhang = 0, m_lineHeight = 0;
    std::vector<double> m_overhangOf;   // how far each character's glyph reaches past its advance
    std::vector<signed char> m_inFont;
    std::vector<double> m_after, m_before;
    QHash<QString, double> m_words;
    std::vector<double> m_alone;
    std::vector<std::unique_ptr<double[]>> m_followedBy;
    static constexpr int kPairChecks = 64;
    int m_pairsChecked = 0;
    bool m_pairsUsable = true;
};

TextMeasurer::TextMeasurer() = default;
TextMeasurer::~TextMeasurer() = default;

TextMeasurer::Font &TextMeasurer::fontOf(const FontSpec &spec)
{
    for (const auto &f : m_fonts)
        if (f->spec == spec)
            return *f;
    m_fonts.push_back(std::make_unique<Font>(spec));
    return *m_fonts.back();
}

double TextMeasurer::height(const QString &text, const FontSpec &font, double widthMm, bool wordWrap)
{
    Font &f = fontOf(font);
    if (wordWrap) {
        const int lines = f.lines(text, widthMm * kUnitsPerMm);
        if (lines > 0 && f.trusted())
            return f.height(lines) / kUnitsPerMm;
    }
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    const QRectF r = f.metrics().boundingRect(QRectF(0, 0, widthMm * kUnitsPerMm, 1e9), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    if (wordWrap)
        f.check(text, widthMm * kUnitsPerMm, r.height());
    return r.height() / kUnitsPerMm;
}

int TextMeasurer::wrappedLineCount(const QString &text, const FontSpec &font, double widthMm)
{
    return fontOf(font).lines(text, widthMm * kUnitsPerMm);
}

bool TextMeasurer::wrappedLineStarts(const QString &text, const FontSpec &font, double widthUnits, std::vector<int> &starts)
{
    if (fontOf(font).lines(text, widthUnits, &starts) > 0)
        return true;
    starts.clear();
    return false;
}

double measureRichTextHeight(const QString &html, double widthMm)
{
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(widthMm / kDocPixelMm);
    return doc.size().height() * kDocPixelMm;
}

QList<bool> ean13Modules(const QString &digits)
{
    QList<bool> m;
    if (digits.size() != 13)
        return m;
    for (QChar c : digits)
        if (!c.isDigit())
            return m;
    QString bits = QStringLiteral("101");
    const QString parity = QString::fromLatin1(kParity[digits[0].digitValue()]);
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[i].digitValue();
        bits += parity[i - 1] == QLatin1Char('L') ? QString::fromLatin1(kLeftOdd[d]) : leftEven(d);
    }
    bits += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        bits += rightCode(digits[i].digitValue());
    bits += QStringLiteral("101");
    for (QChar b : bits)
        m.append(b == QLatin1Char('1'));
    return m;
}

void drawEan13(QPainter &p, const QRectF &r, const QString &digits, double moduleWidth, const FontSpec &font, double unitsPerMm)
{
    const QList<bool> modules = ean13Modules(digits);
    const double mw = moduleWidth * kModuleMm * unitsPerMm;
    QFont f = QFont(font.family);
    f.setPixelSize(qMax(1, qRound(font.pointSize * 25.4 / 72.0 * unitsPerMm)));
    const double textH = QFontMetricsF(f).height();
    const double barsH = qMax(r.height() - textH, r.height() * 0.5);
    const double totalW = modules.size() * mw;
    double x = r.left() + qMax(0.0, (r.width() - totalW) / 2);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int i = 0; i < modules.size(); ++i) {
        if (modules[i]) {
            // Guard bars run a little longer, as printed EAN symbols show them.
            const bool guard = i < 3 || (i >= 45 && i < 50) || i >= 92;
            p.drawRect(QRectF(x + i * mw, r.top(), mw, guard ? barsH + textH / 2 : barsH));
        }
    }
    p.setFont(f);
    p.setPen(font.color);
    p.drawText(QRectF(r.left(), r.top() + barsH, r.width(), textH), Qt::AlignHCenter | Qt::AlignTop, digits);
    p.restore();
}

void paintPage(QPainter &p, const PreparedPage &page, double pxPerMm)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(pxPerMm / kUnitsPerMm, pxPerMm / kUnitsPerMm);
    FontState fonts;
    for (const ItemRef &item : page.items) {
        const ItemLook &i = *item.look;
        const QRectF r = units(item.rect);
        switch (item.kind) {
        case ItemKind::Text:
            if (i.fillColor.isValid())
                p.fillRect(r, i.fillColor);
            drawText(p, fonts, item, r);
            drawFrame(p, i, r);
            break;
        case ItemKind::RichText: {
            if (i.fillColor.isValid())
                p.fillRect(r, i.fillColor);
            QTextDocument doc;
            doc.setHtml(item.text);
            // Rich text is laid out on the 96 dpi grid its HTML sizes were written for.
            const double k = kDocPixelMm * kUnitsPerMm;
            doc.setTextWidth(r.width() / k);
            p.save();
            p.translate(r.topLeft());
            p.scale(k, k);
            doc.drawContents(&p, QRectF(0, 0, r.width() / k, r.height() / k));
            p.restore();
            drawFrame(p, i, r);
            break;
        }
        case ItemKind::Line: {
            QPen pen(i.frameColor, qMax(1.0, i.frameWidth * kUnitsPerMm));
            p.setPen(pen);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ItemKind::Rectangle:
        case ItemKind::RoundRectangle: {
            p.setPen(i.frameSides || i.frameWidth > 0 ? QPen(i.frameColor, i.frameWidth * kUnitsPerMm) : QPen(Qt::NoPen));
            p.setBrush(i.fillColor.isValid() ? QBrush(i.fillColor) : QBrush(Qt::NoBrush));
            if (item.kind == ItemKind::RoundRectangle)
                p.drawRoundedRect(r, i.cornerRadius * kUnitsPerMm, i.cornerRadius * kUnitsPerMm);
            else
                p.drawRect(r);
            p.setBrush(Qt::NoBrush);
            break;
        }
        case ItemKind::Picture:
            if (!i.image.isNull()) {
                QRectF target = r;
                if (i.keepAspect) {
                    QSizeF s = QSizeF(i.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.topLeft(), s);
                }
                p.drawImage(target, i.image);
            }
            drawFrame(p, i, r);
            break;
        case ItemKind::Barcode:
            drawEan13(p, r, item.text, i.moduleWidth, i.font, kUnitsPerMm);
            break;
        }
    }
    p.restore();
}

} // namespace report
