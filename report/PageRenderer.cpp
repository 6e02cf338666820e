#include "report/PageRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>
#include <cmath>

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

double measureTextHeight(const QString &text, const FontSpec &font, double widthMm, bool wordWrap)
{
    const QFontMetricsF fm(makeFont(font));
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    const QRectF r = fm.boundingRect(QRectF(0, 0, widthMm * kUnitsPerMm, 1e9), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return r.height() / kUnitsPerMm;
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
