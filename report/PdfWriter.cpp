#include "report/PdfWriter.h"
#include "platform/CheckedSaveFile.h"
#include "report/PageRenderer.h"
#include "report/ReportError.h"

#include <QBuffer>
#include <QFile>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <fontconfig/fontconfig.h>
#include <zlib.h>

namespace report {

namespace {

// Points per drawing unit (hundredths of a millimetre).
constexpr double kPointsPerUnit = 72.0 / 2540.0;
constexpr double kModuleMm = 25.4 / 96.0;

// --- Bytes -----------------------------------------------------------------------------------

// Appends numbers the way PDF reads them: up to four decimals, no exponent. `Out` is a
// QByteArray or, for the page being laid out, a std::string (cheaper to append to in the many
// small pieces a page is made of).
template <class Out>
void appendNumber(Out &out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    // std::llround, without the call: halves away from zero (exact below 2^52, where the
    // difference from the truncated value is exact).
    const double r = v * 10000.0;
    long long scaled;
    if (std::fabs(r) < 4503599627370496.0) {
        scaled = static_cast<long long>(r);
        const double rest = r - static_cast<double>(scaled);
        if (rest >= 0.5)
            ++scaled;
        else if (rest <= -0.5)
            --scaled;
    } else {
        scaled = std::llround(r);
    }
    char buf[40];
    char *end = buf + sizeof buf;
    char *p = end;
    const bool negative = scaled < 0;
    if (negative)
        scaled = -scaled;
    int frac = int(scaled % 10000);
    long long whole = scaled / 10000;
    if (frac) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = char('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative && (p[0] != '0' || p + 1 != end))
        *--p = '-';
    out.append(p, end - p);
}

template <class Out>
class BasicBytes {
public:
    Out data;
    BasicBytes &operator<<(const char *s)
    {
        data += s;
        return *this;
    }
    BasicBytes &operator<<(const QByteArray &s)
    {
        data.append(s.constData(), s.size());
        return *this;
    }
    BasicBytes &operator<<(double v)
    {
        appendNumber(data, v);
        return *this;
    }
    BasicBytes &operator<<(int v)
    {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        data.append(buf, r.ptr - buf);
        return *this;
    }
    BasicBytes &operator<<(char c)
    {
        data += c;
        return *this;
    }
};
// The contents of the page being laid out: appended to a few bytes at a time, tens of
// thousands of times a page, so without the checks a QByteArray or std::string makes on every
// append. take() hands the bytes over and starts afresh.
class PageBuffer {
public:
    void append(const char *s, size_t n)
    {
        if (n > m_bytes.size() - m_used)
            grow(n);
        std::memcpy(m_bytes.data() + m_used, s, n);
        m_used += n;
    }
    PageBuffer &operator+=(char c)
    {
        if (m_used == m_bytes.size())
            grow(1);
        m_bytes[m_used++] = c;
        return *this;
    }
    PageBuffer &operator+=(const char *s)
    {
        append(s, std::strlen(s));
        return *this;
    }
    void clear() { m_used = 0; }
    std::string take()
    {
        m_bytes.resize(m_used);
        m_used = 0;
        return std::exchange(m_bytes, std::string());
    }

private:
    void grow(size_t n) { m_bytes.resize(std::max<size_t>(m_used + n, std::max<size_t>(64 * 1024, m_bytes.size() * 2))); }

    std::string m_bytes;   // its size is the room; m_used of it are written
    size_t m_used = 0;
};

using Bytes = BasicBytes<QByteArray>;
using PageBytes = BasicBytes<PageBuffer>;

template <class Out>
void appendHex4(Out &out, unsigned v)
{
    static const char hex[] = "0123456789ABCDEF";
    const char b[4] = {hex[(v >> 12) & 15], hex[(v >> 8) & 15], hex[(v >> 4) & 15], hex[v & 15]};
    out.append(b, 4);
}

QByteArray deflate(const char *in, size_t n)
{
    uLongf size = compressBound(uLong(n));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(in), uLong(n), 3) != Z_OK)
        throw ReportError(QStringLiteral("No se puede comprimir el documento PDF"));
    out.truncate(qsizetype(size));
    return out;
}
QByteArray deflate(const QByteArray &in) { return deflate(in.constData(), size_t(in.size())); }
QByteArray deflate(const std::string &in) { return deflate(in.data(), in.size()); }

// A text string of the document's information: UTF-16 with its mark, in hexadecimal.
QByteArray textString(const QString &s)
{
    QByteArray out = "<FEFF";
    for (QChar c : s)
        appendHex4(out, c.unicode());
    out += '>';
    return out;
}

template <class Out>
void appendColor(Out &out, const QColor &c, const char *op)
{
    appendNumber(out, c.redF());
    out += ' ';
    appendNumber(out, c.greenF());
    out += ' ';
    appendNumber(out, c.blueF());
    out += ' ';
    out += op;
    out += '\n';
}

// --- TrueType ------------------------------------------------------------------------------

quint16 u16(const QByteArray &b, int at)
{
    if (at + 2 > b.size())
        return 0;
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}
qint16 s16(const QByteArray &b, int at) { return qint16(u16(b, at)); }
quint32 u32(const QByteArray &b, int at)
{
    if (at + 4 > b.size())
        return 0;
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) | uchar(b[at + 3]);
}
void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void put32(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}
void append16(QByteArray &b, quint16 v)
{
    b += char(v >> 8);
    b += char(v);
}
void append32(QByteArray &b, quint32 v)
{
    append16(b, quint16(v >> 16));
    append16(b, quint16(v));
}

quint32 tableChecksum(const QByteArray &t)
{
    quint32 sum = 0;
    const int n = int(t.size());
    for (int i = 0; i < n; i += 4) {
        quint32 w = 0;
        for (int k = 0; k < 4; ++k)
            w = (w << 8) | (i + k < n ? uchar(t[i + k]) : 0);
        sum += w;
    }
    return sum;
}

// One face of a font file (DejaVu Sans Bold, say): its tables, the glyphs the document used
// and the characters they stand for.
struct Face {
    // Outlines the document can carry: TrueType glyphs (subset) or a CFF table (whole, its
    // glyphs named by their numbers), as the OpenType fonts of most desktops have.
    bool embeddable = false;
    bool cff = false;
    QByteArray cffTable;
    // A Type 1 font (a face that comes only as a .pfb, .pfa or .t1 file): embedded whole as
    // simple fonts of up to 256 glyphs each, the glyphs named in their encodings. `clear` and
    // `encrypted` are its program's first two parts; `glyphNames` are by glyph number, as Qt
    // numbers them.
    bool type1 = false;
    bool symbolic = false;   // its own encoding is not the standard Latin one
    QByteArray clear, encrypted;
    std::vector<QByteArray> glyphNames;
    std::vector<int> codeOf;                  // by glyph: 256 * font + code, -1 not yet used
    std::vector<std::vector<quint32>> codes;  // by font: the glyph of each code
    std::vector<int> sliceObjects;            // by font after the first (that one is `object`)
    QByteArray head, hhea, maxp, hmtx, loca, glyf, cvt, fpgm, prep;
    int unitsPerEm = 1000;
    bool longLoca = false;
    int numGlyphs = 0;
    int numHMetrics = 0;
    double ascent = 0, descent = 0, capHeight = 0, italicAngle = 0;
    int bbox[4] = {0, 0, 0, 0};
    bool fixedPitch = false;
    QByteArray name;   // PostScript name
    std::vector<char> used;
    std::vector<char> mapped;   // glyphs whose characters are known
    QHash<quint32, QString> unicode;
    int object = 0;    // the Type0 font (a Type 1 face's first simple font)
    int resource = 0;  // /F<n>

    std::vector<double> widths1000;   // width1000() of every glyph, worked out once

    quint16 advance(quint32 g) const
    {
        if (numHMetrics <= 0)
            return 0;
        const int i = int(std::min<quint32>(g, quint32(numHMetrics - 1)));
        return u16(hmtx, 4 * i);
    }
    // The glyph's advance in thousandths of the em, as the document's widths give it.
    double width1000(quint32 g) const { return g < widths1000.size() ? widths1000[g] : std::round(advance(g) * 1000.0 / unitsPerEm); }
    quint32 glyphOffset(quint32 g) const { return longLoca ? u32(loca, int(4 * g)) : 2u * u16(loca, int(2 * g)); }

    void use(quint32 g)
    {
        if (g < used.size())
            used[g] = 1;
    }
    bool isMapped(quint32 g) const { return g < mapped.size() && mapped[g]; }
    void mapChar(quint32 g, const QString &chars)
    {
        if (isMapped(g) || unicode.contains(g))
            return;
        unicode.insert(g, chars);
        if (g < mapped.size())
            mapped[g] = 1;
    }
};

QByteArray postScriptName(const QByteArray &nameTable, const QRawFont &raw)
{
    const int count = u16(nameTable, 2), strings = u16(nameTable, 4);
    for (int i = 0; i < count; ++i) {
        const int r = 6 + 12 * i;
        const int platform = u16(nameTable, r), nameId = u16(nameTable, r + 6), length = u16(nameTable, r + 8),
                  offset = u16(nameTable, r + 10);
        if (nameId != 6 || strings + offset + length > nameTable.size())
            continue;
        const QByteArray raw16 = nameTable.mid(strings + offset, length);
        QByteArray out;
        if (platform == 3 || platform == 0) {
            for (int k = 0; k + 1 < raw16.size(); k += 2)
                out += char(raw16[k + 1]);
        } else {
            out = raw16;
        }
        QByteArray clean;
        for (char c : out)
            if (c > 32 && c < 127 && !strchr("[](){}<>/%#", c))
                clean += c;
        if (!clean.isEmpty())
            return clean;
    }
    QByteArray made;
    for (QChar c : raw.familyName() + QLatin1Char('-') + raw.styleName())
        if (c.unicode() > 32 && c.unicode() < 127 && !QByteArray("[](){}<>/%# ").contains(char(c.unicode())))
            made += char(c.unicode());
    return made;
}

// Skips a CFF INDEX at `at`; -1 when it runs past the table.
int skipCffIndex(const QByteArray &cff, int at)
{
    const int count = u16(cff, at);
    if (count == 0)
        return at + 2;
    const int offSize = at + 2 < cff.size() ? uchar(cff[at + 2]) : 0;
    if (offSize < 1 || offSize > 4)
        return -1;
    const int offsets = at + 3;
    const int lastAt = offsets + count * offSize;
    if (lastAt + offSize > cff.size())
        return -1;
    quint32 last = 0;
    for (int k = 0; k < offSize; ++k)
        last = (last << 8) | uchar(cff[lastAt + k]);
    const qint64 end = qint64(lastAt) + offSize - 1 + last;
    return end <= cff.size() ? int(end) : -1;
}

// A CFF table whose glyphs a PDF reader picks by glyph number: version 1, one font, and not
// CID-keyed (a CID-keyed one maps its glyphs through its own charset). Its Top DICT is walked
// for the ROS operator (12 30) that starts a CID-keyed font.
bool cffByGlyphNumber(const QByteArray &cff)
{
    if (cff.size() < 4 || uchar(cff[0]) != 1)
        return false;
    const int names = uchar(cff[2]);
    if (u16(cff, names) != 1)
        return false;
    const int topIndex = skipCffIndex(cff, names);
    if (topIndex < 0 || u16(cff, topIndex) != 1)
        return false;
    const int offSize = topIndex + 2 < cff.size() ? uchar(cff[topIndex + 2]) : 0;
    if (offSize < 1 || offSize > 4)
        return false;
    auto offset = [&](int i) {
        quint32 v = 0;
        for (int k = 0; k < offSize; ++k)
            v = (v << 8) | uchar(cff[topIndex + 3 + i * offSize + k]);
        return v;
    };
    const int data = topIndex + 3 + 2 * offSize - 1;
    const qint64 from = data + qint64(offset(0)), to = data + qint64(offset(1));
    if (from < 0 || to > cff.size() || from >= to)
        return false;
    // DICT data: operands (numbers) and operators; only the operator 12 30 matters here.
    for (qint64 p = from; p < to;) {
        const int b0 = uchar(cff[int(p)]);
        if (b0 == 12) {
            if (p + 1 < to && uchar(cff[int(p + 1)]) == 30)
                return false;
            p += 2;
        } else if (b0 <= 21) {
            p += 1;
        } else if (b0 == 28) {
            p += 3;
        } else if (b0 == 29) {
            p += 5;
        } else if (b0 == 30) {
            // A real number: nibbles up to the one that ends it (0xf).
            ++p;
            while (p < to && (uchar(cff[int(p)]) & 0x0f) != 0x0f && (uchar(cff[int(p)]) & 0xf0) != 0xf0)
                ++p;
            ++p;
        } else if (b0 >= 32 && b0 <= 246) {
            p += 1;
        } else if (b0 >= 247 && b0 <= 254) {
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}


// --- Type 1 --------------------------------------------------------------------------------

// Undoes the encryption of a Type 1 font's private part (key 55665); its first four bytes are
// the cipher's random start.
QByteArray type1Decrypt(const QByteArray &in, quint16 key)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    quint16 r = key;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const uchar c = uchar(in[i]);
        out[i] = char(c ^ (r >> 8));
        r = quint16((c + r) * 52845u + 22719u);
    }
    return out;
}

bool isPsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool isPsDelimiter(char c) { return isPsSpace(c) || strchr("()<>[]{}/%", c); }

// The next token of PostScript text from `at` (a name keeps its slash); empty at the end.
QByteArray psToken(const QByteArray &t, qsizetype &at)
{
    while (at < t.size() && isPsSpace(t[at]))
        ++at;
    if (at >= t.size())
        return {};
    const qsizetype from = at++;
    if (strchr("[]{}", t[from]))
        return t.mid(from, 1);
    while (at < t.size() && !isPsDelimiter(t[at]))
        ++at;
    return t.mid(from, at - from);
}

// The value that follows `/key` in a font's clear text, up to the end of its line.
QByteArray psValue(const QByteArray &clear, const char *key)
{
    const qsizetype at = clear.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + qsizetype(strlen(key));
    qsizetype end = clear.indexOf('\n', from);
    const qsizetype cr = clear.indexOf('\r', from);
    if (end < 0 || (cr >= 0 && cr < end))
        end = cr;
    return clear.mid(from, end < 0 ? -1 : end - from).trimmed();
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A Type 1 font file split into its clear text (up to and with "eexec" and the line's end) and
// its encrypted part as bytes (the zeros and cleartomark that close it are written afresh), whichever of the three forms it comes in: segments with headers
// (.pfb), the encrypted part as bytes (.t1) or in hexadecimal (.pfa).
bool splitType1(const QByteArray &file, QByteArray &clear, QByteArray &encrypted)
{
    clear.clear();
    encrypted.clear();
    if (file.size() > 6 && uchar(file[0]) == 0x80) {
        for (qsizetype at = 0; at + 6 <= file.size() && uchar(file[at]) == 0x80;) {
            const int type = uchar(file[at + 1]);
            if (type == 3)
                break;
            const qint64 n = qint64(uchar(file[at + 2])) | (qint64(uchar(file[at + 3])) << 8) | (qint64(uchar(file[at + 4])) << 16) |
                             (qint64(uchar(file[at + 5])) << 24);
            if (at + 6 + n > file.size())
                return false;
            const QByteArray part = file.mid(at + 6, qsizetype(n));
            if (type == 1 && encrypted.isEmpty())
                clear += part;
            else if (type == 2)
                encrypted += part;
            else if (type != 1)
                return false;
            at += 6 + qsizetype(n);
        }
        return !clear.isEmpty() && !encrypted.isEmpty();
    }
    if (!file.startsWith("%!"))
        return false;
    const qsizetype eexec = file.indexOf("eexec");
    if (eexec < 0)
        return false;
    qsizetype start = eexec + 5;
    while (start < file.size() && (file[start] == '\r' || file[start] == '\n' || file[start] == ' ' || file[start] == '\t'))
        ++start;
    clear = file.left(eexec + 5) + '\n';
    // The encrypted part ends where the 512 zeros before cleartomark start.
    qsizetype end = file.lastIndexOf("cleartomark");
    if (end < start)
        end = file.size();
    int zeros = 0;
    qsizetype trailer = end;
    while (trailer > start && (file[trailer - 1] == '0' || isPsSpace(file[trailer - 1]))) {
        zeros += file[trailer - 1] == '0';
        --trailer;
    }
    for (; zeros > 512 && trailer < end; ++trailer)
        zeros -= file[trailer] == '0';
    const bool hex = start + 4 <= file.size() && isHex(file[start]) && isHex(file[start + 1]) && isHex(file[start + 2]) &&
                     isHex(file[start + 3]);
    if (!hex) {
        encrypted = file.mid(start, trailer - start);
        return !encrypted.isEmpty();
    }
    int high = -1;
    for (qsizetype i = start; i < trailer; ++i) {
        const char c = file[i];
        if (isPsSpace(c))
            continue;
        if (!isHex(c))
            break;
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            encrypted += char(high * 16 + v);
            high = -1;
        }
    }
    return !encrypted.isEmpty();
}

// The glyph names of a Type 1 font by the numbers FreeType (and so Qt) gives its glyphs: the
// order of its CharStrings, with .notdef moved to number 0.
bool type1GlyphNames(const QByteArray &encrypted, std::vector<QByteArray> &names)
{
    names.clear();
    const QByteArray plain = type1Decrypt(encrypted, 55665);
    qsizetype at = plain.indexOf("/CharStrings");
    if (at < 0)
        return false;
    at += 12;
    for (QByteArray t = psToken(plain, at); t != "begin"; t = psToken(plain, at))
        if (t.isEmpty())
            return false;
    // Each glyph is "/name length RD <length bytes> ND", RD and ND by whatever names the font
    // gives them.
    for (;;) {
        const QByteArray t = psToken(plain, at);
        if (t == "end")
            break;
        if (t.isEmpty())
            return false;
        if (t.size() < 2 || t[0] != '/')
            continue;
        bool ok = false;
        const qsizetype length = psToken(plain, at).toLongLong(&ok);
        if (!ok || length < 0 || psToken(plain, at).isEmpty())
            return false;
        at += 1 + length;   // one blank, then the glyph's program
        if (at > plain.size())
            return false;
        names.push_back(t.mid(1));
    }
    if (names.empty())
        return false;
    const auto notdef = std::find(names.begin(), names.end(), QByteArray(".notdef"));
    if (notdef == names.end()) {
        names.push_back(names[0]);
        names[0] = ".notdef";
    } else {
        std::iter_swap(names.begin(), notdef);
    }
    return true;
}

// The Type 1 file of the face Qt took for `raw`, read into `f`: of the files fontconfig lists
// for its family and style, the one whose glyph numbers agree with Qt's for the letters and
// figures.
bool readType1(Face &f, const QRawFont &raw)
{
    FcPattern *pattern = FcPatternCreate();
    const QByteArray family = raw.familyName().toUtf8(), style = raw.styleName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style.constData()));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8 *>("Type 1"));
    FcObjectSet *what = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, what);
    FcObjectSetDestroy(what);
    FcPatternDestroy(pattern);
    QStringList files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files << QString::fromUtf8(reinterpret_cast<const char *>(file));
    }
    if (set)
        FcFontSetDestroy(set);

    std::optional<std::tuple<QByteArray, QByteArray, std::vector<QByteArray>>> symbols;
    bool symbolsAgree = true;
    static const char *const figures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
            continue;
        if (!splitType1(file.readAll(), f.clear, f.encrypted) || !type1GlyphNames(f.encrypted, f.glyphNames))
            continue;
        // The font's own encoding, where it gives one: "dup <code> /<name> put".
        QHash<int, QByteArray> own;
        for (qsizetype at = f.clear.indexOf("/Encoding"), n = 0; at >= 0 && n < 256; ++n) {
            at = f.clear.indexOf("dup ", at);
            if (at < 0)
                break;
            at += 4;
            const QByteArray code = psToken(f.clear, at), name = psToken(f.clear, at), put = psToken(f.clear, at);
            bool ok = false;
            const int c = code.toInt(&ok);
            if (ok && name.startsWith('/') && put == "put")
                own.insert(c, name.mid(1));
        }
        // A face with none of them (symbols) is taken where its files all name their glyphs
        // alike.
        bool agrees = true;
        int checked = 0;
        for (char16_t c = '0'; c <= 'z' && agrees; ++c) {
            if (!QChar(c).isLetterOrNumber())
                continue;
            quint32 g = 0;
            int count = 1;
            const QChar qc(c);
            if (!raw.glyphIndexesForChars(&qc, 1, &g, &count) || count != 1 || g == 0)
                continue;
            // Qt takes a symbol font's own encoding for the codes of these characters.
            const QByteArray expected = c <= '9' ? QByteArray(figures[c - '0']) : QByteArray(1, char(c));
            agrees = g < f.glyphNames.size() && (f.glyphNames[g] == expected || f.glyphNames[g] == own.value(int(c)));
            ++checked;
        }
        if (agrees && checked > 0)
            return true;
        if (agrees && !symbols) {
            symbols = {f.clear, f.encrypted, f.glyphNames};
        } else if (agrees && std::get<2>(*symbols) != f.glyphNames) {
            symbolsAgree = false;
        }
    }
    if (symbols && symbolsAgree) {
        std::tie(f.clear, f.encrypted, f.glyphNames) = *symbols;
        return true;
    }
    f.clear.clear();
    f.encrypted.clear();
    f.glyphNames.clear();
    return false;
}

void makeType1Face(Face &f, const QRawFont &raw)
{
    if (!readType1(f, raw))
        return;
    f.type1 = true;
    f.unitsPerEm = 1000;
    f.numGlyphs = int(f.glyphNames.size());
    QRawFont em = raw;
    em.setPixelSize(1000);
    std::vector<quint32> glyphs(f.glyphNames.size());
    for (size_t g = 0; g < glyphs.size(); ++g)
        glyphs[g] = quint32(g);
    std::vector<QPointF> advances(glyphs.size());
    if (!em.advancesForGlyphIndexes(glyphs.data(), advances.data(), int(glyphs.size()), QRawFont::UseDesignMetrics))
        return;
    f.widths1000.resize(glyphs.size());
    for (size_t g = 0; g < glyphs.size(); ++g)
        f.widths1000[g] = std::round(advances[g].x() * 1000.0 / em.pixelSize());
    f.ascent = std::round(em.ascent() * 1000.0 / em.pixelSize());
    f.descent = -std::round(em.descent() * 1000.0 / em.pixelSize());
    f.capHeight = std::round(em.capHeight() * 1000.0 / em.pixelSize());
    QByteArray box = psValue(f.clear, "/FontBBox");
    box.replace('{', ' ').replace('}', ' ').replace('[', ' ').replace(']', ' ');
    const QList<QByteArray> corners = box.simplified().split(' ');
    for (int i = 0; i < 4 && i < corners.size(); ++i)
        f.bbox[i] = int(std::lround(corners[i].toDouble()));
    f.italicAngle = psValue(f.clear, "/ItalicAngle").split(' ').value(0).toDouble();
    f.fixedPitch = psValue(f.clear, "/isFixedPitch").startsWith("true");
    f.symbolic = !psValue(f.clear, "/Encoding").startsWith("StandardEncoding");
    QByteArray name = psValue(f.clear, "/FontName").split(' ').value(0);
    if (name.startsWith('/'))
        name = name.mid(1);
    for (char c : name)
        if (c > 32 && c < 127 && !strchr("[](){}<>/%#", c))
            f.name += c;
    if (f.name.isEmpty())
        f.name = "Type1Font";
    f.used.assign(f.glyphNames.size(), 0);
    f.mapped.assign(f.used.size(), 0);
    f.codeOf.assign(f.used.size(), -1);
    f.embeddable = true;
}

std::unique_ptr<Face> makeFace(const QRawFont &raw)
{
    auto f = std::make_unique<Face>();
    f->head = raw.fontTable("head");
    f->hhea = raw.fontTable("hhea");
    f->maxp = raw.fontTable("maxp");
    f->hmtx = raw.fontTable("hmtx");
    f->loca = raw.fontTable("loca");
    f->glyf = raw.fontTable("glyf");
    if (f->loca.isEmpty() || f->glyf.isEmpty()) {
        f->cffTable = raw.fontTable("CFF ");
        f->cff = cffByGlyphNumber(f->cffTable);
        if (!f->cff)
            f->cffTable.clear();
    }
    if (f->head.isEmpty() && f->glyf.isEmpty() && f->cffTable.isEmpty()) {
        makeType1Face(*f, raw);
        return f;
    }
    if (f->head.size() < 54 || f->hhea.size() < 36 || f->maxp.size() < 6 || f->hmtx.isEmpty()
        || (!f->cff && (f->loca.isEmpty() || f->glyf.isEmpty())))
        return f;
    f->cvt = raw.fontTable("cvt ");
    f->fpgm = raw.fontTable("fpgm");
    f->prep = raw.fontTable("prep");
    f->unitsPerEm = std::max<int>(16, u16(f->head, 18));
    for (int i = 0; i < 4; ++i)
        f->bbox[i] = s16(f->head, 36 + 2 * i);
    f->longLoca = s16(f->head, 50) == 1;
    f->numGlyphs = u16(f->maxp, 4);
    f->numHMetrics = u16(f->hhea, 34);
    f->ascent = s16(f->hhea, 4) * 1000.0 / f->unitsPerEm;
    f->descent = s16(f->hhea, 6) * 1000.0 / f->unitsPerEm;
    const QByteArray os2 = raw.fontTable("OS/2");
    f->capHeight = f->ascent;
    const QByteArray post = raw.fontTable("post");
    if (post.size() >= 16) {
        f->italicAngle = qint32(u32(post, 4)) / 65536.0;
        f->fixedPitch = u32(post, 12) != 0;
    }
    f->name = postScriptName(raw.fontTable("name"), raw);
    f->widths1000.resize(size_t(std::max(0, f->numGlyphs)));
    for (size_t g = 0; g < f->widths1000.size(); ++g)
        f->widths1000[g] = std::round(f->advance(quint32(g)) * 1000.0 / f->unitsPerEm);
    f->used.assign(size_t(std::max(1, f->numGlyphs)), 0);
    f->mapped.assign(f->used.size(), 0);
    f->used[0] = 1;
    f->embeddable = f->numGlyphs > 0 && f->numHMetrics > 0;
    return f;
}

// The face's font file with only the glyphs used (the others empty, so that glyph numbers
// stay those of the original file and the document can name them directly).
QByteArray subsetFont(Face &f)
{
    // Composite glyphs need their parts.
    std::vector<quint32> pending;
    for (quint32 g = 0; g < f.used.size(); ++g)
        if (f.used[g])
            pending.push_back(g);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        const quint32 start = f.glyphOffset(g), end = f.glyphOffset(g + 1);
        if (end <= start || end > quint32(f.glyf.size()) || s16(f.glyf, int(start)) >= 0)
            continue;
        int p = int(start) + 10;
        for (;;) {
            const quint16 flags = u16(f.glyf, p);
            const quint16 part = u16(f.glyf, p + 2);
            if (part < f.used.size() && !f.used[part]) {
                f.used[part] = 1;
                pending.push_back(part);
            }
            p += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                p += 2;
            else if (flags & 0x40)
                p += 4;
            else if (flags & 0x80)
                p += 8;
            if (!(flags & 0x20) || p >= int(end))
                break;
        }
    }
    QByteArray glyf, loca;
    for (int g = 0; g < f.numGlyphs; ++g) {
        append32(loca, quint32(glyf.size()));
        if (!f.used[size_t(g)])
            continue;
        const quint32 start = f.glyphOffset(quint32(g)), end = f.glyphOffset(quint32(g) + 1);
        if (end > start && end <= quint32(f.glyf.size())) {
            glyf += f.glyf.mid(int(start), int(end - start));
            while (glyf.size() % 4)
                glyf += char(0);
        }
    }
    append32(loca, quint32(glyf.size()));
    QByteArray head = f.head;
    put32(head, 8, 0);
    put16(head, 50, 1);

    std::map<QByteArray, QByteArray> tables{{"glyf", glyf}, {"head", head}, {"hhea", f.hhea}, {"hmtx", f.hmtx},
                                            {"loca", loca}, {"maxp", f.maxp}};
    if (!f.cvt.isEmpty())
        tables.emplace("cvt ", f.cvt);
    if (!f.fpgm.isEmpty())
        tables.emplace("fpgm", f.fpgm);
    if (!f.prep.isEmpty())
        tables.emplace("prep", f.prep);
    const int n = int(tables.size());
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, quint16(n));
    append16(out, quint16(power * 16));
    append16(out, quint16(log2));
    append16(out, quint16(n * 16 - power * 16));
    quint32 offset = quint32(12 + 16 * n);
    int headAt = 0;
    QByteArray body;
    for (const auto &[tag, data] : tables) {
        out += tag;
        append32(out, tableChecksum(data));
        append32(out, offset + quint32(body.size()));
        append32(out, quint32(data.size()));
        if (tag == "head")
            headAt = int(offset) + int(body.size());
        body += data;
        while (body.size() % 4)
            body += char(0);
    }
    out += body;
    put32(out, headAt + 8, 0xB1B0AFBAu - tableChecksum(out));
    return out;
}

// Compresses one page's contents at a time on a thread of its own, while the writer lays out
// the next page: compressing is a fifth of the writing, and pages come one after another.
// Where no thread can be started, pages are compressed where they are handed in.
class PageDeflater {
public:
    ~PageDeflater()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Starts compressing `data`; the previous page's result must have been taken.
    void submit(std::string &&data)
    {
        if (!m_thread.joinable() && !m_noThread) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error &) {
                m_noThread = true;
            }
        }
        if (m_noThread) {
            m_output.reset();
            m_error = nullptr;
            try {
                m_output = deflate(data);
            } catch (...) {
                m_error = std::current_exception();
            }
            return;
        }
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_input = std::move(data);
            m_hasInput = true;
            m_output.reset();
            m_error = nullptr;
        }
        m_changed.notify_all();
    }

    // The compressed bytes of the page last submitted, once they are ready; its error, if any,
    // comes out here.
    QByteArray take()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_changed.wait(l, [this] { return m_output.has_value() || m_error; });
        if (m_error) {
            std::exception_ptr e = std::exchange(m_error, nullptr);
            std::rethrow_exception(e);
        }
        QByteArray out = std::move(*m_output);
        m_output.reset();
        return out;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        for (;;) {
            m_changed.wait(l, [this] { return m_hasInput || m_stop; });
            if (m_stop)
                return;
            std::string input = std::move(m_input);
            m_hasInput = false;
            l.unlock();
            std::optional<QByteArray> out;
            std::exception_ptr error;
            try {
                out = deflate(input);
            } catch (...) {
                error = std::current_exception();
            }
            input = std::string();
            l.lock();
            m_output = std::move(out);
            m_error = error;
            m_changed.notify_all();
        }
    }

    std::thread m_thread;
    bool m_noThread = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_input;
    bool m_hasInput = false, m_stop = false;
    std::optional<QByteArray> m_output;
    std::exception_ptr m_error;
};

// Characters the Latin ligatures of a font stand for, so that a ligature glyph reads back as
// its letters.
const QString *ligatureText(char16_t c)
{
    static const QString texts[] = {QStringLiteral("ff"), QStringLiteral("fi"), QStringLiteral("fl"), QStringLiteral("ffi"),
                                    QStringLiteral("ffl"), QStringLiteral("ft"), QStringLiteral("st")};
    return c >= 0xFB00 && c <= 0xFB06 ? &texts[c - 0xFB00] : nullptr;
}

} // namespace

// --- The writer --------------------------------------------------------------------------------

struct PdfWriter::Impl {
    platform::CheckedSaveFile file;
    QString title;
    QByteArray pending;      // bytes not yet handed to the file
    qint64 written = 0;      // bytes handed to the file
    std::vector<qint64> offsets{0};
    std::vector<int> pages;
    int catalog = 0, pageTree = 0, resources = 0;

    // Faces by family, style, weight and slant; fonts by what a look asks for.
    std::vector<std::unique_ptr<Face>> faces;
    QHash<QString, Face *> faceByKey;
    struct Font {
        QFont font;
        QRawFont raw;
        Face *face = nullptr;
        double pixelSize = 0;
        double ascent = 0, descent = 0, leading = 0;
        double underlinePos = 0, lineWidth = 0;
        bool simple = false;   // laid out here glyph by glyph (no hinting, TrueType)
        // For simpleGlyphs(), filled as characters and glyphs are met: the glyph of each
        // character below U+0300 (0: none, kUnknownGlyph: not asked yet), each glyph's advance
        // alone (NaN: not asked yet) and what kerning adds to the first glyph of a pair.
        std::vector<quint32> glyphOfChar;
        std::vector<double> advanceOf;
        QHash<quint32, double> kerningOf;
        std::vector<std::unique_ptr<double[]>> kernedBefore;   // by character, then the next
        // What the report asked for, where the font was made from a report's look: a plain
        // text wrapped over several lines is then broken into lines here (see placeLines).
        std::optional<FontSpec> spec;
        int linesChecked = 0;       // wrapped texts whose lines matched Qt's
        bool linesByQt = false;     // one did not: Qt lays out every wrapped text in it
        // A character's advance as Qt's layout gives it, alone (NaN: not asked yet) and, by
        // the character that follows it, with their kerning (rows made as first needed).
        std::unique_ptr<QFontMetricsF> metrics;
        std::vector<double> laidOutAlone;
        std::vector<std::unique_ptr<double[]>> laidOutBefore;
        std::vector<double> overhangOf;   // how far a character's glyph reaches past its advance
    };
    static constexpr quint32 kUnknownGlyph = 0xFFFFFFFFu;
    std::vector<std::unique_ptr<Font>> fonts;
    std::vector<std::pair<FontSpec, Font *>> fontBySpec;
    std::vector<std::pair<QString, Font *>> fontByQFont;
    std::unordered_map<const ItemLook *, std::pair<std::shared_ptr<const ItemLook>, Font *>> fontByLook;

    std::vector<std::pair<qint64, int>> images;   // QImage cache key -> resource number
    std::vector<int> imageObjects;

    // The page being written.
    PageBytes page;
    Face *currentFace = nullptr;
    double currentSize = -1;
    int currentSlice = 0;

    // The last page added, its contents being compressed: written whole (contents, then the
    // page) before anything else goes into the file, so that the file is the same as if it had
    // been written at once.
    PageDeflater deflater;
    struct PendingPage {
        int contents = 0, object = 0;
        QByteArray dict;
    };
    std::optional<PendingPage> pendingPage;
    void writePendingPage()
    {
        if (!pendingPage)
            return;
        const PendingPage p = std::move(*pendingPage);
        pendingPage.reset();
        const QByteArray body = deflater.take();
        streamBody(p.contents, QByteArray(), body, true);
        begin(p.object);
        out(p.dict);
        end();
    }

    // --- objects ---
    int reserve()
    {
        offsets.push_back(-1);
        return int(offsets.size()) - 1;
    }
    static constexpr qsizetype kFlushAt = 1 << 20;
    void write(const char *data, qsizetype size)
    {
        if (file.write(data, size) != size)
            throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\": %2").arg(file.fileName(), file.errorString()));
        written += size;
    }
    void flushPending()
    {
        if (pending.isEmpty())
            return;
        write(pending.constData(), pending.size());
        // The buffer keeps its room for the next megabyte.
        pending.resize(0);
    }
    void out(const QByteArray &b)
    {
        if (pending.size() + b.size() > kFlushAt)
            flushPending();
        // A page's stream goes to the file as it is rather than copied into the buffer first.
        if (b.size() >= kFlushAt / 16) {
            flushPending();
            write(b.constData(), b.size());
            return;
        }
        if (pending.capacity() < kFlushAt)
            pending.reserve(kFlushAt);
        pending.append(b);
    }
    void begin(int object)
    {
        writePendingPage();
        offsets[size_t(object)] = written + pending.size();
        out(QByteArray::number(object) + " 0 obj\n");
    }
    void end() { out("endobj\n"); }
    void stream(int object, const QByteArray &dict, const QByteArray &data, bool compress = true)
    {
        writePendingPage();
        streamBody(object, dict, compress ? deflate(data) : data, compress);
    }
    void streamBody(int object, const QByteArray &dict, const QByteArray &body, bool compressed)
    {
        begin(object);
        out("<<" + dict + (compressed ? " /Filter /FlateDecode" : "") + " /Length " + QByteArray::number(body.size()) + ">>\nstream\n");
        out(body);
        out("\nendstream\n");
        end();
    }

    // A report's few colours, each written out once: "r g b rg" (fill) or "RG" (stroke).
    struct ColorText {
        QColor color;
        bool stroke = false;
        std::string text;
    };
    std::vector<ColorText> colorTexts;
    void pageColor(const QColor &color, const char *op)
    {
        const bool stroke = op[0] == 'R';
        for (const ColorText &known : colorTexts)
            if (known.stroke == stroke && known.color == color) {
                page.data.append(known.text.data(), known.text.size());
                return;
            }
        if (colorTexts.size() >= 32)
            colorTexts.clear();
        ColorText made{color, stroke, std::string()};
        appendColor(made.text, color, op);
        page.data.append(made.text.data(), made.text.size());
        colorTexts.push_back(std::move(made));
    }

    // --- fonts ---
    Face *faceOf(const QRawFont &raw)
    {
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                            QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
        if (Face *f = faceByKey.value(key))
            return f;
        faces.push_back(makeFace(raw));
        Face *f = faces.back().get();
        f->resource = int(faces.size());
        if (f->embeddable)
            f->object = reserve();
        faceByKey.insert(key, f);
        return f;
    }

    Font *fontOf(const QFont &qfont, bool simpleAllowed)
    {
        const QString key = qfont.toString() + QString::number(qfont.hintingPreference());
        for (const auto &[k, f] : fontByQFont)
            if (k == key)
                return f;
        auto f = std::make_unique<Font>();
        f->font = qfont;
        f->raw = QRawFont::fromFont(qfont);
        f->face = faceOf(f->raw);
        f->pixelSize = f->raw.pixelSize();
        const QFontMetricsF fm(qfont);
        f->ascent = fm.ascent();
        f->descent = fm.descent();
        f->leading = fm.leading();
        f->underlinePos = fm.underlinePos();
        f->lineWidth = fm.lineWidth();
        f->simple = simpleAllowed && f->face->embeddable && qfont.hintingPreference() == QFont::PreferNoHinting;
        fonts.push_back(std::move(f));
        fontByQFont.emplace_back(key, fonts.back().get());
        return fonts.back().get();
    }

    Font *fontOf(const FontSpec &spec)
    {
        for (const auto &[s, f] : fontBySpec)
            if (s == spec)
                return f;
        Font *f = fontOf(makeFont(spec), true);
        if (!f->spec)
            f->spec = spec;
        fontBySpec.emplace_back(spec, f);
        return f;
    }

    Font *fontOf(const std::shared_ptr<const ItemLook> &look)
    {
        auto it = fontByLook.find(look.get());
        if (it != fontByLook.end())
            return it->second.second;
        Font *f = fontOf(look->font);
        fontByLook.emplace(look.get(), std::make_pair(look, f));
        return f;
    }

    void setFont(Face *face, double size, int slice = 0)
    {
        if (face == currentFace && size == currentSize && slice == currentSlice)
            return;
        page << "/F" << face->resource;
        if (slice > 0)
            page << '_' << slice;
        page << ' ' << size << " Tf\n";
        currentFace = face;
        currentSize = size;
        currentSlice = slice;
    }
    // The code of glyph `g` of a Type 1 face (256 * its font + the code in it), given on first
    // use: each font of the face holds 256 glyphs.
    int type1Code(Face &face, quint32 g)
    {
        if (g >= face.codeOf.size())
            g = 0;
        int &code = face.codeOf[g];
        if (code < 0) {
            if (face.codes.empty() || face.codes.back().size() == 256) {
                face.codes.emplace_back();
                face.codes.back().reserve(256);
                if (face.codes.size() > 1)
                    face.sliceObjects.push_back(reserve());
            }
            code = int(256 * (face.codes.size() - 1) + face.codes.back().size());
            face.codes.back().push_back(g);
            face.used[g] = 1;
        }
        return code;
    }
    // Text state lasts until the graphics state it was set in is restored.
    void restore()
    {
        page << "Q\n";
        currentFace = nullptr;
        currentSize = -1;
    }

    // --- text ---
    // Glyphs of `text` in `f` one per character, when the font has them all and nothing in
    // the text asks for more than that (ligatures, controls, other scripts' shaping).
    bool simpleGlyphs(Font &f, const QString &text, std::vector<quint32> &glyphs, std::vector<QPointF> &advances)
    {
        const int n = int(text.size());
        const QChar *c = text.constData();
        for (int i = 0; i < n; ++i) {
            const char16_t u = c[i].unicode();
            if (u < 0x20 || u >= 0x0300 || (u >= 0x7F && u < 0xA0))
                return false;
            if (u == 'f' && i + 1 < n && (c[i + 1] == QLatin1Char('f') || c[i + 1] == QLatin1Char('i') || c[i + 1] == QLatin1Char('l')))
                return false;
        }
        if (f.glyphOfChar.empty())
            f.glyphOfChar.assign(0x0300, kUnknownGlyph);
        glyphs.resize(size_t(n));
        advances.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            quint32 &known = f.glyphOfChar[c[i].unicode()];
            if (known == kUnknownGlyph) {
                quint32 g = 0;
                int count = 1;
                f.raw.glyphIndexesForChars(&c[i], 1, &g, &count);
                known = count == 1 ? g : 0;
            }
            if (known == 0)
                return false;
            glyphs[size_t(i)] = known;
        }
        for (int i = 0; i < n; ++i) {
            const double a = i + 1 < n ? kernedAdvance(f, c[i].unicode(), c[i + 1].unicode(), glyphs[size_t(i)], glyphs[size_t(i) + 1])
                                       : advanceAlone(f, glyphs[size_t(i)]);
            if (std::isnan(a))
                return false;
            advances[size_t(i)] = QPointF(a, 0);
        }
        return true;
    }
    // The advance of character `a`'s glyph `ga` followed by `b`'s glyph `gb`, with their
    // kerning: kept by the two characters (NaN where Qt has none).
    double kernedAdvance(Font &f, char16_t a, char16_t b, quint32 ga, quint32 gb)
    {
        if (f.kernedBefore.empty())
            f.kernedBefore.resize(0x0300);
        std::unique_ptr<double[]> &row = f.kernedBefore[a];
        if (!row) {
            row = std::make_unique<double[]>(0x0300);
            std::fill(row.get(), row.get() + 0x0300, std::nan(""));
        }
        double &known = row[b];
        if (std::isnan(known)) {
            const double alone = advanceAlone(f, ga);
            if (std::isnan(alone))
                return alone;
            const double k = kerning(f, ga, gb, alone);
            if (std::isnan(k))
                return k;
            known = alone + k;
        }
        return known;
    }

    // Qt's kerned advances of a run of glyphs (design metrics) are each glyph's own advance
    // plus the kerning of that glyph with the next: both are asked of Qt once per glyph and
    // per pair, which gives the same advances as asking for the whole run every time, at a
    // fraction of the cost (Qt loads every glyph again). NaN where Qt has no advance.
    double advanceAlone(Font &f, quint32 g)
    {
        if (g >= f.advanceOf.size()) {
            if (g > 0xFFFF)
                return advancesOf(f, &g, 1, false)[0];
            f.advanceOf.resize(size_t(g) + 1, std::nan(""));
        }
        double &known = f.advanceOf[g];
        if (std::isnan(known))
            known = advancesOf(f, &g, 1, false)[0];
        return known;
    }
    double kerning(Font &f, quint32 a, quint32 b, double aloneA)
    {
        const quint32 pair[2] = {a, b};
        if (a > 0xFFFF || b > 0xFFFF)
            return advancesOf(f, pair, 2, true)[0] - aloneA;
        const quint32 key = (a << 16) | b;
        auto it = f.kerningOf.constFind(key);
        if (it == f.kerningOf.constEnd())
            it = f.kerningOf.insert(key, advancesOf(f, pair, 2, true)[0] - aloneA);
        return *it;
    }
    std::array<double, 2> advancesOf(Font &f, const quint32 *g, int n, bool kerned)
    {
        QPointF a[2];
        QRawFont::LayoutFlags flags = QRawFont::UseDesignMetrics;
        if (kerned)
            flags |= QRawFont::KernedAdvances;
        if (!f.raw.advancesForGlyphIndexes(g, a, n, flags))
            return {std::nan(""), std::nan("")};
        return {a[0].x(), a[1].x()};
    }

    // Glyphs at their positions (units, from the baseline's start) in font `f`, with the
    // characters each stands for already noted in the face.
    void showGlyphs(Font &f, double x, double y, const quint32 *glyphs, const QPointF *positions, int n, const QColor &color)
    {
        if (n <= 0)
            return;
        Face *face = f.face;
        const double size = f.pixelSize / 100.0;   // units per em, in the page's mm
        pageColor(color, "rg");
        page << "BT\n";
        setFont(face, size, face->type1 ? type1Code(*face, glyphs[0]) / 256 : 0);
        page << "1 0 0 -1 " << (x + positions[0].x()) / 100.0 << ' ' << (y + positions[0].y()) / 100.0 << " Tm\n[<";
        double pen = positions[0].x();   // where the next glyph goes without adjustment
        double lineY = positions[0].y();
        for (int i = 0; i < n; ++i) {
            const quint32 g = glyphs[i];
            int code = -1;
            if (face->type1) {
                code = type1Code(*face, g);
                if (code / 256 != currentSlice) {
                    // The glyph is in another of the face's fonts: the run goes on in that one.
                    page << ">] TJ\n";
                    setFont(face, size, code / 256);
                    page << "[<";
                }
            } else {
                face->use(g);
            }
            if (positions[i].y() != lineY) {
                // A glyph off the line (rare: marks placed by the shaper): a run of its own.
                page << ">] TJ\n1 0 0 -1 " << (x + positions[i].x()) / 100.0 << ' ' << (y + positions[i].y()) / 100.0 << " Tm\n[<";
                pen = positions[i].x();
                lineY = positions[i].y();
            }
            const double gap = positions[i].x() - pen;
            if (std::fabs(gap) > 0.0005) {
                page << '>';
                appendNumber(page.data, -gap / f.pixelSize * 1000.0);
                page << '<';
            }
            if (code >= 0) {
                static const char hex[] = "0123456789ABCDEF";
                const char b[2] = {hex[(code >> 4) & 15], hex[code & 15]};
                page.data.append(b, 2);
            } else {
                appendHex4(page.data, g);
            }
            pen = positions[i].x() + face->width1000(g) / 1000.0 * f.pixelSize;
        }
        page << ">] TJ\nET\n";
    }

    void underline(Font &f, double x, double baseline, double width, const QColor &color)
    {
        pageColor(color, "rg");
        page << (x / 100.0) << ' ' << (baseline + f.underlinePos - f.lineWidth / 2) / 100.0 << ' ' << width / 100.0 << ' '
             << f.lineWidth / 100.0 << " re f\n";
    }

    // Characters of the glyphs of one run laid out by Qt: those that map one to one, and
    // the Latin ligatures.
    void mapRunChars(Font &run, const QString &text, const QList<quint32> &glyphs)
    {
        Face *face = run.face;
        if (std::all_of(glyphs.begin(), glyphs.end(), [face](quint32 g) { return face->isMapped(g); }))
            return;
        QHash<quint32, QString> mine;
        const QChar *c = text.constData();
        for (int i = 0; i < text.size(); ++i) {
            int len = c[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            quint32 g = 0;
            int count = 1;
            run.raw.glyphIndexesForChars(&c[i], len, &g, &count);
            if (g)
                mine.insert(g, QString(&c[i], len));
            i += len - 1;
        }
        for (quint32 g : glyphs) {
            if (face->unicode.contains(g))
                continue;
            auto it = mine.constFind(g);
            if (it != mine.constEnd()) {
                face->mapChar(g, *it);
                continue;
            }
            bool found = false;
            // A soft hyphen where a line breaks shows as a hyphen.
            if (text.contains(QChar(0x00AD))) {
                quint32 hg = 0;
                int count = 1;
                const QChar hyphen(u'-');
                run.raw.glyphIndexesForChars(&hyphen, 1, &hg, &count);
                if (hg == g) {
                    face->mapChar(g, QStringLiteral("-"));
                    found = true;
                }
            }
            for (char16_t l = 0xFB00; l <= 0xFB06 && !found; ++l) {
                quint32 lg = 0;
                int count = 1;
                const QChar lc(l);
                run.raw.glyphIndexesForChars(&lc, 1, &lg, &count);
                if (lg == g) {
                    face->mapChar(g, *ligatureText(l));
                    found = true;
                }
            }
            // Nothing to read it back as (a glyph the shaper made): asked no more.
            if (!found && g < face->mapped.size())
                face->mapped[g] = 1;
        }
    }

    // A text placed in its box: runs of glyphs at their places, whether it must be clipped to
    // its box, its underlines, and (for the tests) where each line starts and what it says.
    struct PlacedRun {
        Font *font = nullptr;
        double x = 0, y = 0;   // the origin its positions are measured from
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    // Kept from text to text, so that its room is not asked for again for every text.
    struct PlacedText {
        std::vector<PlacedRun> runs;
        size_t count = 0;                 // runs in use
        bool clip = false;
        std::vector<QRectF> underlines;   // x, baseline, width
        bool keepLines = false;
        std::vector<PdfTextLine> lines;

        void reset()
        {
            count = 0;
            clip = false;
            underlines.clear();
            lines.clear();
        }
        PlacedRun &add(Font *font, double x, double y)
        {
            if (count == runs.size())
                runs.emplace_back();
            PlacedRun &run = runs[count++];
            run.font = font;
            run.x = x;
            run.y = y;
            run.glyphs.clear();
            run.positions.clear();
            return run;
        }
    };
    PlacedText placed;
    std::vector<quint32> scratchGlyphs;
    std::vector<QPointF> scratchAdvances;
    TextMeasurer measurer;
    std::vector<int> lineStarts;
    PlacedText checked;

    // A text in rectangle `r` (units) as QPainter::drawText(r, flags, text) places it.
    void placeText(Font &f, const QRectF &r, int flags, const QString &source, PlacedText &out)
    {
        out.reset();
        if (source.isEmpty())
            return;
        const bool wrap = flags & Qt::TextWordWrap;
        std::vector<quint32> &glyphs = scratchGlyphs;
        std::vector<QPointF> &advances = scratchAdvances;
        if (f.simple && simpleGlyphs(f, source, glyphs, advances)) {
            const int n = int(glyphs.size());
            double natural = 0;
            for (int i = 0; i < n; ++i)
                natural += advances[size_t(i)].x();
            // A line's width leaves its trailing blanks out.
            double width = natural;
            for (int i = n - 1; i >= 0 && source[i] == QLatin1Char(' '); --i)
                width -= advances[size_t(i)].x();
            if (!wrap || width <= r.width() - 0.01) {
                const double height = f.ascent + f.descent;
                double yoff = 0, xoff = 0, xoffBounds = 0;
                if (flags & Qt::AlignBottom)
                    yoff = r.height() - height;
                else if (flags & Qt::AlignVCenter)
                    yoff = (r.height() - height) / 2;
                // The box the text takes leaves trailing blanks out; where it is drawn counts them.
                if (flags & Qt::AlignRight) {
                    xoffBounds = r.width() - width;
                    xoff = r.width() - natural;
                } else if (flags & Qt::AlignHCenter) {
                    xoffBounds = (r.width() - width) / 2;
                    xoff = (r.width() - natural) / 2;
                }
                out.clip = !r.contains(QRectF(r.x() + xoffBounds, r.y() + yoff, width, height));
                for (int i = 0; i < n; ++i)
                    if (!f.face->isMapped(glyphs[size_t(i)]))
                        f.face->mapChar(glyphs[size_t(i)], QString(source[i]));
                const double baseline = r.y() + yoff + f.ascent;
                PlacedRun &run = out.add(&f, r.x() + xoff, baseline);
                run.glyphs.assign(glyphs.begin(), glyphs.end());
                run.positions.resize(size_t(n));
                double x = 0;
                for (int i = 0; i < n; ++i) {
                    run.positions[size_t(i)] = QPointF(x, 0);
                    x += advances[size_t(i)].x();
                }
                if (width > 0)
                    out.underlines.push_back(QRectF(r.x() + xoff, baseline, width, 0));
                if (out.keepLines)
                    out.lines.push_back({QPointF(r.x() + xoff, baseline), source});
                return;
            }
            if (placeLines(f, r, flags, source, out))
                return;
        }
        layoutText(f, r, flags, source, out);
    }

    // A plain text wrapped over several lines, its glyphs in scratchGlyphs and
    // scratchAdvances: broken where Qt breaks it (where that is certain, see TextMeasurer)
    // and each line placed as Qt places it, without laying the text out through Qt. A long
    // listing has a wrapped description on every row. The first texts of each font go
    // through Qt as well, and one that comes out otherwise leaves the font's texts to Qt.
    static constexpr int kLineChecks = 16;
    bool placeLines(Font &f, const QRectF &r, int flags, const QString &source, PlacedText &out)
    {
        if (!f.spec || f.linesByQt || (flags & Qt::AlignJustify))
            return false;
        if (!measurer.wrappedLineStarts(source, *f.spec, r.width(), lineStarts))
            return false;
        if (f.linesChecked >= kLineChecks) {
            placeLinesHere(f, r, flags, source, out);
            return true;
        }
        checked.keepLines = out.keepLines;
        placeLinesHere(f, r, flags, source, checked);
        layoutText(f, r, flags, source, out);
        if (samePlaces(checked, out))
            ++f.linesChecked;
        else
            f.linesByQt = true;
        return true;
    }

    // The advance Qt's layout gives character c[i] of a text n long (characters below
    // U+0300, each with a glyph of the font's own): the glyph's, with the kerning of the pair
    // it makes with the next character. Asked of Qt once per character and per pair.
    static constexpr char16_t kPlainChars = 0x0300;
    double laidOutAlone(Font &f, char16_t a)
    {
        if (f.laidOutAlone.empty())
            f.laidOutAlone.assign(kPlainChars, std::nan(""));
        double &known = f.laidOutAlone[a];
        if (std::isnan(known))
            known = f.metrics->horizontalAdvance(QString(QChar(a)));
        return known;
    }
    double laidOutAdvance(Font &f, const QChar *c, int i, int n)
    {
        if (!f.metrics)
            f.metrics = std::make_unique<QFontMetricsF>(f.font);
        const char16_t a = c[i].unicode();
        if (i + 1 >= n)
            return laidOutAlone(f, a);
        const char16_t b = c[i + 1].unicode();
        if (f.laidOutBefore.empty())
            f.laidOutBefore.resize(kPlainChars);
        std::unique_ptr<double[]> &row = f.laidOutBefore[a];
        if (!row) {
            row = std::make_unique<double[]>(kPlainChars);
            std::fill(row.get(), row.get() + kPlainChars, std::nan(""));
        }
        double &known = row[b];
        if (std::isnan(known))
            known = f.metrics->horizontalAdvance(QString(c + i, 2)) - laidOutAlone(f, b);
        return known;
    }

    // How far the glyph of `a` reaches past its advance (none: 0).
    double overhang(Font &f, char16_t a)
    {
        if (f.overhangOf.empty())
            f.overhangOf.assign(kPlainChars, std::nan(""));
        double &known = f.overhangOf[a];
        if (std::isnan(known))
            known = -std::min(0.0, f.metrics->rightBearing(QChar(a)));
        return known;
    }

    void placeLinesHere(Font &f, const QRectF &r, int flags, const QString &source, PlacedText &out)
    {
        out.reset();
        const std::vector<quint32> &glyphs = scratchGlyphs;
        const int n = int(source.size());
        const QChar *c = source.constData();
        std::vector<double> &advances = laidOut;
        advances.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            advances[size_t(i)] = laidOutAdvance(f, c, i, n);
        const int count = int(lineStarts.size());
        // Stacked as Qt stacks lines; those that start below the box are not drawn.
        double height = -f.leading, width = 0;
        int shown = 0;
        lineTops.clear();
        lineWidths.clear();
        naturalWidths.clear();
        for (int k = 0; k < count; ++k) {
            height += f.leading;
            height = std::ceil(height);
            lineTops.push_back(height);
            height += f.ascent + f.descent;
            // A line's width leaves out the blank it breaks at.
            const int end = k + 1 < count ? lineStarts[size_t(k) + 1] - 1 : n;
            double w = 0;
            for (int i = lineStarts[size_t(k)]; i < end; ++i)
                w += advances[size_t(i)];
            lineWidths.push_back(w);
            // Qt counts how far the last glyph reaches past its advance in the width of the
            // text's last line only: where it breaks a line, it takes the blank's, which is none.
            const double natural = k + 1 == count ? w + overhang(f, c[end - 1].unicode()) : w;
            naturalWidths.push_back(natural);
            width = qMax(width, natural);
            ++shown;
            if (height >= r.height())
                break;
        }
        const double yoff = alignedTop(r, flags, height);
        out.clip = !r.contains(QRectF(r.x() + alignedLeft(r, flags, width), r.y() + yoff, width, height));
        for (int k = 0; k < shown; ++k) {
            const int start = lineStarts[size_t(k)];
            const int end = k + 1 < count ? lineStarts[size_t(k) + 1] - 1 : n;   // without the blank it breaks at
            const double advance = lineWidths[size_t(k)];
            const double x = r.x() + alignedLeft(r, flags, advance), y = r.y() + yoff;
            const double baseline = lineTops[size_t(k)] + f.ascent;
            PlacedRun &run = out.add(&f, x, y);
            run.glyphs.assign(glyphs.begin() + start, glyphs.begin() + end);
            run.positions.resize(size_t(end - start));
            double pen = 0;
            for (int i = start; i < end; ++i) {
                const quint32 g = glyphs[size_t(i)];
                if (!f.face->isMapped(g))
                    f.face->mapChar(g, QString(source[i]));
                run.positions[size_t(i - start)] = QPointF(pen, baseline);
                pen += advances[size_t(i)];
            }
            if (naturalWidths[size_t(k)] > 0)
                out.underlines.push_back(QRectF(x, y + lineTops[size_t(k)] + f.ascent, naturalWidths[size_t(k)], 0));
            if (out.keepLines)
                out.lines.push_back({QPointF(x, y + lineTops[size_t(k)] + f.ascent), source.mid(start, (k + 1 < count ? end + 1 : end) - start)});
        }
    }
    std::vector<double> lineTops, lineWidths, naturalWidths, laidOut;

    // Where lines `height` high in all, or one `width` wide, start in box `r` by the text's
    // alignment flags, from the box's top and left, as Qt places them.
    static double alignedTop(const QRectF &r, int flags, double height)
    {
        if (flags & Qt::AlignBottom)
            return r.height() - height;
        if (flags & Qt::AlignVCenter)
            return (r.height() - height) / 2;
        return 0;
    }
    static double alignedLeft(const QRectF &r, int flags, double width)
    {
        if (flags & Qt::AlignRight)
            return r.width() - width;
        if (flags & Qt::AlignHCenter)
            return (r.width() - width) / 2;
        return 0;
    }

    // Bit for bit: Qt's own comparisons of points and rectangles allow for rounding.
    static bool samePoint(const QPointF &a, const QPointF &b) { return a.x() == b.x() && a.y() == b.y(); }
    static bool sameRect(const QRectF &a, const QRectF &b)
    {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    }
    static bool samePlaces(const PlacedText &a, const PlacedText &b)
    {
        if (a.count != b.count || a.clip != b.clip || a.underlines.size() != b.underlines.size())
            return false;
        for (size_t k = 0; k < a.underlines.size(); ++k)
            if (!sameRect(a.underlines[k], b.underlines[k]))
                return false;
        for (size_t k = 0; k < a.count; ++k) {
            const PlacedRun &x = a.runs[k], &y = b.runs[k];
            if (x.font != y.font || x.x != y.x || x.y != y.y || x.glyphs != y.glyphs || x.positions.size() != y.positions.size())
                return false;
            for (size_t i = 0; i < x.positions.size(); ++i)
                if (!samePoint(x.positions[i], y.positions[i]))
                    return false;
        }
        if (a.keepLines) {
            if (a.lines.size() != b.lines.size())
                return false;
            for (size_t k = 0; k < a.lines.size(); ++k)
                if (!samePoint(a.lines[k].start, b.lines[k].start) || a.lines[k].text != b.lines[k].text)
                    return false;
        }
        return true;
    }

    // Qt's own layout: lines broken at the box's width and at line breaks, glyphs from its
    // shaper (ligatures, fallback fonts for characters the font lacks).
    void layoutText(Font &f, const QRectF &r, int flags, const QString &source, PlacedText &out)
    {
        const bool wrap = flags & Qt::TextWordWrap;
        QString text = source;
        for (QChar &c : text) {
            if (c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
            else if (c == QLatin1Char('\n'))
                c = QChar::LineSeparator;
        }
        QTextLayout layout(text, f.font);
        // The glyphs shaped to break the lines are the ones drawn: kept, rather than shaped
        // again when the runs are asked for.
        layout.setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        if (flags & Qt::AlignJustify)
            option.setAlignment(Qt::AlignJustify);
        layout.setTextOption(option);
        const double lineWidth = wrap ? qMax<double>(0, r.width()) : double(0x01000000);
        double height = -f.leading, width = 0;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            height += f.leading;
            height = std::ceil(height);
            line.setPosition(QPointF(0, height));
            // The line's own height, not QTextLine::height(), which rounds it up.
            height += line.ascent() + line.descent();
            width = qMax(width, line.naturalTextWidth());
            if (height >= r.height())
                break;
        }
        layout.endLayout();
        const double yoff = alignedTop(r, flags, height);
        out.clip = !r.contains(QRectF(r.x() + alignedLeft(r, flags, width), r.y() + yoff, width, height));
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double advance = line.horizontalAdvance();
            const double x = r.x() + alignedLeft(r, flags, advance), y = r.y() + yoff;
            for (const QGlyphRun &run : line.glyphRuns()) {
                Font *runFont = runFontOf(f, run.rawFont());
                const QList<quint32> g = run.glyphIndexes();
                const QList<QPointF> p = run.positions();
                mapRunChars(*runFont, text, g);
                PlacedRun &placedRun = out.add(runFont, x, y);
                placedRun.glyphs.assign(g.begin(), g.end());
                placedRun.positions.assign(p.begin(), p.end());
            }
            if (line.naturalTextWidth() > 0)
                out.underlines.push_back(QRectF(x + line.x(), y + line.y() + line.ascent(), line.naturalTextWidth(), 0));
            if (out.keepLines)
                out.lines.push_back({QPointF(x + line.x(), y + line.y() + line.ascent()), source.mid(line.textStart(), line.textLength())});
        }
    }

    // A text in rectangle `r` (units) as QPainter::drawText(r, flags, text) draws it.
    void drawText(Font &f, const QRectF &r, int flags, const QString &source, const QColor &color, bool underlined)
    {
        placeText(f, r, flags, source, placed);
        if (placed.clip)
            page << "q " << r.x() / 100.0 << ' ' << r.y() / 100.0 << ' ' << r.width() / 100.0 << ' ' << r.height() / 100.0 << " re W n\n";
        for (size_t k = 0; k < placed.count; ++k) {
            const PlacedRun &run = placed.runs[k];
            if (!run.font->face->embeddable)
                throw ReportError(QStringLiteral("La fuente \"%1\" no se puede incrustar en el PDF").arg(run.font->raw.familyName()));
            showGlyphs(*run.font, run.x, run.y, run.glyphs.data(), run.positions.data(), int(run.glyphs.size()), color);
        }
        if (underlined)
            for (const QRectF &u : placed.underlines)
                underline(f, u.x(), u.y(), u.width(), color);
        if (placed.clip)
            restore();
    }

    // The font of a run Qt laid out: the item's own, or a fallback font at the same size.
    Font *runFontOf(Font &f, const QRawFont &raw)
    {
        if (raw.familyName() == f.raw.familyName() && raw.styleName() == f.raw.styleName() && raw.weight() == f.raw.weight()
            && raw.style() == f.raw.style())
            return &f;
        const QString key = QStringLiteral("raw:") + raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                            QString::number(raw.pixelSize());
        for (const auto &[k, font] : fontByQFont)
            if (k == key)
                return font;
        auto made = std::make_unique<Font>();
        made->raw = raw;
        made->face = faceOf(raw);
        made->pixelSize = raw.pixelSize();
        fonts.push_back(std::move(made));
        fontByQFont.emplace_back(key, fonts.back().get());
        return fonts.back().get();
    }

    // A Type 1 face's program, whole, and its simple fonts (each with the names of its
    // glyphs by code, their widths and the characters they stand for); the fonts' entries in
    // the pages' resources.
    QByteArray writeType1(Face &f)
    {
        if (f.codes.empty()) {
            begin(f.object);   // reserved when the face was met, though none of its glyphs was shown
            out("null\n");
            end();
            return {};
        }
        // The program's third part: the zeros and cleartomark that close the private part.
        QByteArray closing;
        for (int i = 0; i < 8; ++i)
            closing += QByteArray(64, '0') + '\n';
        closing += "cleartomark\n";
        const int fileObj = reserve();
        stream(fileObj,
               "/Length1 " + QByteArray::number(f.clear.size()) + " /Length2 " + QByteArray::number(f.encrypted.size()) +
                   " /Length3 " + QByteArray::number(closing.size()),
               f.clear + f.encrypted + closing);
        const int descriptor = reserve();
        begin(descriptor);
        Bytes fd;
        fd << "<</Type /FontDescriptor /FontName /" << f.name << " /Flags "
           << ((f.symbolic ? 4 : 32) | (f.fixedPitch ? 1 : 0) | (f.italicAngle != 0 ? 64 : 0)) << " /FontBBox [" << f.bbox[0] << ' '
           << f.bbox[1] << ' ' << f.bbox[2] << ' ' << f.bbox[3] << "] /ItalicAngle " << f.italicAngle << " /Ascent " << f.ascent
           << " /Descent " << f.descent << " /CapHeight " << f.capHeight << " /StemV 80 /FontFile " << fileObj << " 0 R>>\n";
        out(fd.data);
        end();
        QByteArray entries;
        for (size_t k = 0; k < f.codes.size(); ++k) {
            const std::vector<quint32> &glyphs = f.codes[k];
            const int n = int(glyphs.size());
            Bytes font;
            font << "<</Type /Font /Subtype /Type1 /BaseFont /" << f.name << " /FirstChar 0 /LastChar " << (n - 1) << " /Widths [";
            for (quint32 g : glyphs)
                font << f.width1000(g) << ' ';
            font << "] /Encoding <</Type /Encoding /Differences [0";
            for (quint32 g : glyphs)
                font << " /" << f.glyphNames[g];
            font << "]>> /FontDescriptor " << descriptor << " 0 R";
            QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                              "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                              "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                              "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
            std::vector<int> known;
            for (int c = 0; c < n; ++c)
                if (f.unicode.contains(glyphs[size_t(c)]))
                    known.push_back(c);
            static const char hex[] = "0123456789ABCDEF";
            for (size_t i = 0; i < known.size(); i += 100) {
                const size_t m = std::min<size_t>(100, known.size() - i);
                cmap += QByteArray::number(qulonglong(m)) + " beginbfchar\n";
                for (size_t j = i; j < i + m; ++j) {
                    const int c = known[j];
                    cmap += '<';
                    cmap += hex[c >> 4];
                    cmap += hex[c & 15];
                    cmap += "> <";
                    for (QChar u : f.unicode.value(glyphs[size_t(c)]))
                        appendHex4(cmap, u.unicode());
                    cmap += ">\n";
                }
                cmap += "endbfchar\n";
            }
            cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
            const int toUnicode = reserve();
            stream(toUnicode, QByteArray(), cmap);
            font << " /ToUnicode " << toUnicode << " 0 R>>\n";
            const int object = k == 0 ? f.object : f.sliceObjects[k - 1];
            begin(object);
            out(font.data);
            end();
            entries += "/F" + QByteArray::number(f.resource) + (k ? '_' + QByteArray::number(qulonglong(k)) : QByteArray()) + ' ' +
                       QByteArray::number(object) + " 0 R ";
        }
        return entries;
    }

    // --- shapes ---
    void line(const QPointF &a, const QPointF &b, const QColor &color, double width, int cap)
    {
        pageColor(color, "RG");
        page << width / 100.0 << " w " << cap << " J\n"
             << a.x() / 100.0 << ' ' << a.y() / 100.0 << " m " << b.x() / 100.0 << ' ' << b.y() / 100.0 << " l S\n";
    }

    void fillRect(const QRectF &r, const QColor &color)
    {
        pageColor(color, "rg");
        page << r.x() / 100.0 << ' ' << r.y() / 100.0 << ' ' << r.width() / 100.0 << ' ' << r.height() / 100.0 << " re f\n";
    }

    void frame(const ItemLook &i, const QRectF &r)
    {
        if (!i.frameSides)
            return;
        const double w = i.frameWidth * kUnitsPerMm;
        if (i.frameSides & FrameTop)
            line(r.topLeft(), r.topRight(), i.frameColor, w, 2);
        if (i.frameSides & FrameBottom)
            line(r.bottomLeft(), r.bottomRight(), i.frameColor, w, 2);
        if (i.frameSides & FrameLeft)
            line(r.topLeft(), r.bottomLeft(), i.frameColor, w, 2);
        if (i.frameSides & FrameRight)
            line(r.topRight(), r.bottomRight(), i.frameColor, w, 2);
    }

    void rectangle(const ItemRef &item, const QRectF &r)
    {
        const ItemLook &i = *item.look;
        const bool stroke = i.frameSides || i.frameWidth > 0;
        const bool fill = i.fillColor.isValid();
        if (!stroke && !fill)
            return;
        if (stroke) {
            pageColor(i.frameColor, "RG");
            page << i.frameWidth * kUnitsPerMm / 100.0 << " w 2 J 2 j\n";
        }
        if (fill)
            pageColor(i.fillColor, "rg");
        const QRectF n = r.normalized();
        if (item.kind == ItemKind::RoundRectangle) {
            const double rx = qMin(i.cornerRadius * kUnitsPerMm, n.width() / 2) / 100.0;
            const double ry = qMin(i.cornerRadius * kUnitsPerMm, n.height() / 2) / 100.0;
            const double x0 = n.left() / 100.0, y0 = n.top() / 100.0, x1 = n.right() / 100.0, y1 = n.bottom() / 100.0;
            const double k = 0.5522847498;
            page << x0 + rx << ' ' << y0 << " m " << x1 - rx << ' ' << y0 << " l " << x1 - rx + k * rx << ' ' << y0 << ' ' << x1 << ' '
                 << y0 + ry - k * ry << ' ' << x1 << ' ' << y0 + ry << " c " << x1 << ' ' << y1 - ry << " l " << x1 << ' '
                 << y1 - ry + k * ry << ' ' << x1 - rx + k * rx << ' ' << y1 << ' ' << x1 - rx << ' ' << y1 << " c " << x0 + rx << ' '
                 << y1 << " l " << x0 + rx - k * rx << ' ' << y1 << ' ' << x0 << ' ' << y1 - ry + k * ry << ' ' << x0 << ' '
                 << y1 - ry << " c " << x0 << ' ' << y0 + ry << " l " << x0 << ' ' << y0 + ry - k * ry << ' ' << x0 + rx - k * rx
                 << ' ' << y0 << ' ' << x0 + rx << ' ' << y0 << " c h ";
        } else {
            page << n.x() / 100.0 << ' ' << n.y() / 100.0 << ' ' << n.width() / 100.0 << ' ' << n.height() / 100.0 << " re ";
        }
        page << (stroke && fill ? "B\n" : stroke ? "S\n" : "f\n");
    }

    int imageResource(const QImage &image)
    {
        for (const auto &[key, res] : images)
            if (key == image.cacheKey())
                return res;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        QByteArray pixels;
        pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
        int mask = 0;
        if (image.hasAlphaChannel()) {
            const QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
            QByteArray a;
            a.reserve(qsizetype(alpha.width()) * alpha.height());
            for (int y = 0; y < alpha.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
                for (int x = 0; x < alpha.width(); ++x)
                    a += char(qAlpha(line[x]));
            }
            mask = reserve();
            stream(mask, "/Type /XObject /Subtype /Image /Width " + QByteArray::number(alpha.width()) + " /Height " +
                             QByteArray::number(alpha.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                   a);
        }
        const int object = reserve();
        stream(object,
               "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height " + QByteArray::number(rgb.height()) +
                   " /ColorSpace /DeviceRGB /BitsPerComponent 8" + (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()),
               pixels);
        imageObjects.push_back(object);
        const int res = int(imageObjects.size());
        images.emplace_back(image.cacheKey(), res);
        return res;
    }

    void picture(const ItemLook &i, const QRectF &r)
    {
        if (i.image.isNull())
            return;
        QRectF target = r;
        if (i.keepAspect)
            target = QRectF(r.topLeft(), QSizeF(i.image.size()).scaled(r.size(), Qt::KeepAspectRatio));
        const int res = imageResource(i.image);
        page << "q " << target.width() / 100.0 << " 0 0 " << -target.height() / 100.0 << ' ' << target.x() / 100.0 << ' '
             << target.bottom() / 100.0 << " cm /Im" << res << " Do\n";
        restore();
    }

    void barcode(const ItemRef &item, const QRectF &r)
    {
        const ItemLook &i = *item.look;
        const QList<bool> modules = ean13Modules(item.text);
        const double mw = i.moduleWidth * kModuleMm * kUnitsPerMm;
        QFont qf(i.font.family);
        qf.setPixelSize(qMax(1, qRound(i.font.pointSize * 25.4 / 72.0 * kUnitsPerMm)));
        Font *f = fontOf(qf, false);
        const double textH = f->ascent + f->descent;
        const double barsH = qMax(r.height() - textH, r.height() * 0.5);
        const double totalW = modules.size() * mw;
        const double x = r.left() + qMax(0.0, (r.width() - totalW) / 2);
        page << "0 0 0 rg\n";
        for (int k = 0; k < modules.size(); ++k) {
            if (!modules[k])
                continue;
            const bool guard = k < 3 || (k >= 45 && k < 50) || k >= 92;
            page << (x + k * mw) / 100.0 << ' ' << r.top() / 100.0 << ' ' << mw / 100.0 << ' ' << (guard ? barsH + textH / 2 : barsH) / 100.0
                 << " re f\n";
        }
        drawText(*f, QRectF(r.left(), r.top() + barsH, r.width(), textH), Qt::AlignHCenter | Qt::AlignTop, item.text, i.font.color,
                 false);
    }

    void textItem(const ItemRef &item, const QRectF &r)
    {
        const ItemLook &i = *item.look;
        if (i.fillColor.isValid())
            fillRect(r, i.fillColor);
        Font *f = fontOf(item.look);
        int flags = i.alignment;
        if (i.wordWrap)
            flags |= Qt::TextWordWrap;
        if (i.rotation % 360 == 0) {
            drawText(*f, r, flags, item.text, i.font.color, i.font.underline);
        } else {
            // Turned about the box's centre, counter-clockwise on the page.
            const double a = -i.rotation * M_PI / 180.0;
            const double c = std::cos(a), s = std::sin(a);
            const QPointF centre = r.center();
            page << "q " << c << ' ' << s << ' ' << -s << ' ' << c << ' ' << centre.x() / 100.0 << ' ' << centre.y() / 100.0 << " cm\n";
            QRectF box(-r.width() / 2, -r.height() / 2, r.width(), r.height());
            if (i.rotation % 180 != 0)
                box = QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width());
            drawText(*f, box, flags, item.text, i.font.color, i.font.underline);
            restore();
        }
        frame(i, r);
    }

    void lineItem(const ItemRef &item, const QRectF &r)
    {
        const ItemLook &i = *item.look;
        line(r.topLeft(), r.bottomRight(), i.frameColor, qMax(1.0, i.frameWidth * kUnitsPerMm), 2);
    }
};

std::vector<PdfTextLine> pdfTextLines(const FontSpec &font, const QRectF &rect, int flags, const QString &text)
{
    PdfWriter::Impl w;
    PdfWriter::Impl::PlacedText placed;
    placed.keepLines = true;
    w.placeText(*w.fontOf(font), rect, flags, text, placed);
    return placed.lines;
}

int pdfQuickLinesAgree(const FontSpec &font, const QRectF &rect, int flags, const QString &text)
{
    PdfWriter::Impl w;
    PdfWriter::Impl::Font &f = *w.fontOf(font);
    if (!(flags & Qt::TextWordWrap) || (flags & Qt::AlignJustify) || !f.simple || !w.simpleGlyphs(f, text, w.scratchGlyphs, w.scratchAdvances)
        || !w.measurer.wrappedLineStarts(text, font, rect.width(), w.lineStarts) || w.lineStarts.size() < 2)
        return 0;
    PdfWriter::Impl::PlacedText quick, qt;
    quick.keepLines = qt.keepLines = true;
    w.placeLinesHere(f, rect, flags, text, quick);
    w.layoutText(f, rect, flags, text, qt);
    return PdfWriter::Impl::samePlaces(quick, qt) ? 1 : -1;
}

PdfWriter::PdfWriter(const QString &path, const QString &title) : d(std::make_unique<Impl>())
{
    d->file.setFileName(path);
    d->title = title;
    if (!d->file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\": %2").arg(path, d->file.errorString()));
    d->out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    d->catalog = d->reserve();
    d->pageTree = d->reserve();
    d->resources = d->reserve();
}

PdfWriter::~PdfWriter() = default;

bool PdfWriter::canWrite(ItemKind kind, const ItemLook &look)
{
    if (kind == ItemKind::RichText)
        return false;
    if (kind == ItemKind::Text)
        return d->fontOf(look.font)->face->embeddable;
    if (kind == ItemKind::Barcode) {
        QFont qf(look.font.family);
        qf.setPixelSize(qMax(1, qRound(look.font.pointSize * 25.4 / 72.0 * kUnitsPerMm)));
        return d->fontOf(qf, false)->face->embeddable;
    }
    return true;
}

bool PdfWriter::canWrite(const PreparedPage &page)
{
    const ItemLook *last = nullptr;
    ItemKind lastKind = ItemKind::Line;
    for (const ItemRef &i : page.items) {
        if (i.look.get() == last && i.kind == lastKind)
            continue;
        if (!canWrite(i.kind, *i.look))
            return false;
        last = i.look.get();
        lastKind = i.kind;
    }
    return true;
}

int PdfWriter::pageCount() const
{
    return int(d->pages.size());
}

void PdfWriter::addPage(const PreparedPage &page)
{
    Impl &w = *d;
    w.page.data.clear();
    w.currentFace = nullptr;
    w.currentSize = -1;
    const double heightPt = page.size.height() / 25.4 * 72.0;
    // Millimetres with the y axis downwards, as the pages are laid out.
    w.page << 72.0 / 25.4 << " 0 0 " << -72.0 / 25.4 << " 0 " << heightPt << " cm\n";
    for (const ItemRef &item : page.items) {
        const QRectF r(item.rect.x() * kUnitsPerMm, item.rect.y() * kUnitsPerMm, item.rect.width() * kUnitsPerMm,
                       item.rect.height() * kUnitsPerMm);
        switch (item.kind) {
        case ItemKind::Text: w.textItem(item, r); break;
        case ItemKind::Line: w.lineItem(item, r); break;
        case ItemKind::Rectangle:
        case ItemKind::RoundRectangle: w.rectangle(item, r); break;
        case ItemKind::Picture:
            w.picture(*item.look, r);
            w.frame(*item.look, r);
            break;
        case ItemKind::Barcode: w.barcode(item, r); break;
        case ItemKind::RichText:
            throw ReportError(QStringLiteral("El texto enriquecido no se puede escribir directamente en el PDF"));
        }
    }
    // The page goes out when its contents are compressed, while the next one is laid out.
    w.writePendingPage();
    const int contents = w.reserve();
    const int object = w.reserve();
    QByteArray dict = "<</Type /Page /Parent " + QByteArray::number(w.pageTree) + " 0 R /Resources " + QByteArray::number(w.resources) +
                      " 0 R /MediaBox [0 0 ";
    appendNumber(dict, page.size.width() / 25.4 * 72.0);
    dict += ' ';
    appendNumber(dict, heightPt);
    dict += "] /Contents " + QByteArray::number(contents) + " 0 R>>\n";
    w.deflater.submit(w.page.data.take());
    w.pendingPage = Impl::PendingPage{contents, object, std::move(dict)};
    w.pages.push_back(object);
    Q_UNUSED(kPointsPerUnit);
}

void PdfWriter::finish()
{
    Impl &w = *d;
    w.writePendingPage();
    // Fonts.
    QByteArray fontDict;
    for (const auto &face : w.faces) {
        Face &f = *face;
        if (!f.embeddable || !f.object)
            continue;
        if (f.type1) {
            fontDict += w.writeType1(f);
            continue;
        }
        const QByteArray program = f.cff ? f.cffTable : subsetFont(f);
        // Subset tag: six letters from the glyphs chosen.
        quint32 h = 2166136261u;
        for (size_t g = 0; g < f.used.size(); ++g)
            if (f.used[g])
                h = (h ^ quint32(g)) * 16777619u;
        QByteArray tag;
        for (int k = 0; k < 6; ++k) {
            tag += char('A' + h % 26);
            h /= 26;
        }
        // A CFF font goes whole: no subset tag on its name.
        const QByteArray base = f.cff ? f.name : tag + '+' + f.name;
        const int fileObj = w.reserve();
        if (f.cff)
            w.stream(fileObj, "/Subtype /CIDFontType0C", program);
        else
            w.stream(fileObj, "/Length1 " + QByteArray::number(program.size()), program);
        const int descriptor = w.reserve();
        w.begin(descriptor);
        Bytes fd;
        fd << "<</Type /FontDescriptor /FontName /" << base << " /Flags " << (4 | (f.fixedPitch ? 1 : 0) | (f.italicAngle != 0 ? 64 : 0))
           << " /FontBBox [" << f.bbox[0] * 1000.0 / f.unitsPerEm << ' ' << f.bbox[1] * 1000.0 / f.unitsPerEm << ' '
           << f.bbox[2] * 1000.0 / f.unitsPerEm << ' ' << f.bbox[3] * 1000.0 / f.unitsPerEm << "] /ItalicAngle " << f.italicAngle
           << " /Ascent " << f.ascent << " /Descent " << f.descent << " /CapHeight " << f.capHeight << " /StemV 80 "
           << (f.cff ? "/FontFile3 " : "/FontFile2 ") << fileObj
           << " 0 R>>\n";
        w.out(fd.data);
        w.end();
        // Widths of the glyphs used, in runs of consecutive numbers.
        Bytes widths;
        widths << "[";
        for (int g = 0; g < int(f.used.size());) {
            if (!f.used[size_t(g)]) {
                ++g;
                continue;
            }
            widths << g << " [";
            while (g < int(f.used.size()) && f.used[size_t(g)]) {
                widths << f.width1000(quint32(g)) << ' ';
                ++g;
            }
            widths << "]";
        }
        widths << "]";
        const int cid = w.reserve();
        w.begin(cid);
        // Glyph numbers are the CIDs: a TrueType font maps them through /Identity, a CFF font
        // that is not CID-keyed takes them as its glyph numbers.
        w.out("<</Type /Font /Subtype " + QByteArray(f.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + base +
              " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " +
              QByteArray::number(descriptor) + " 0 R" + QByteArray(f.cff ? "" : " /CIDToGIDMap /Identity") + " /W " + widths.data +
              ">>\n");
        w.end();
        // The characters each glyph stands for.
        std::vector<quint32> mapped;
        for (auto it = f.unicode.constBegin(); it != f.unicode.constEnd(); ++it)
            mapped.push_back(it.key());
        std::sort(mapped.begin(), mapped.end());
        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        for (size_t k = 0; k < mapped.size(); k += 100) {
            const size_t n = std::min<size_t>(100, mapped.size() - k);
            cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
            for (size_t j = k; j < k + n; ++j) {
                cmap += '<';
                appendHex4(cmap, mapped[j]);
                cmap += "> <";
                for (QChar c : f.unicode.value(mapped[j]))
                    appendHex4(cmap, c.unicode());
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        const int toUnicode = w.reserve();
        w.stream(toUnicode, QByteArray(), cmap);
        w.begin(f.object);
        w.out("<</Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) +
              " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>\n");
        w.end();
        fontDict += "/F" + QByteArray::number(f.resource) + ' ' + QByteArray::number(f.object) + " 0 R ";
    }
    w.begin(w.resources);
    QByteArray res = "<</ProcSet [/PDF /Text /ImageB /ImageC] /Font <<" + fontDict + ">>";
    if (!w.imageObjects.empty()) {
        res += " /XObject <<";
        for (size_t i = 0; i < w.imageObjects.size(); ++i)
            res += "/Im" + QByteArray::number(qulonglong(i + 1)) + ' ' + QByteArray::number(w.imageObjects[i]) + " 0 R ";
        res += ">>";
    }
    w.out(res + ">>\n");
    w.end();

    w.begin(w.pageTree);
    QByteArray kids = "<</Type /Pages /Count " + QByteArray::number(qulonglong(w.pages.size())) + " /Kids [";
    for (int p : w.pages)
        kids += QByteArray::number(p) + " 0 R ";
    w.out(kids + "]>>\n");
    w.end();
    w.begin(w.catalog);
    w.out("<</Type /Catalog /Pages " + QByteArray::number(w.pageTree) + " 0 R>>\n");
    w.end();
    const int info = w.reserve();
    w.begin(info);
    w.out("<</Title " + textString(w.title) + " /Creator " + textString(QStringLiteral("Bravonetta")) + " /Producer " +
          textString(QStringLiteral("Bravonetta")) + " /CreationDate (D:" +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ")>>\n");
    w.end();

    const qint64 xref = w.written + w.pending.size();
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(w.offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < w.offsets.size(); ++i)
        table += QByteArray::number(qMax<qint64>(0, w.offsets[i])).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<</Size " + QByteArray::number(qulonglong(w.offsets.size())) + " /Root " + QByteArray::number(w.catalog) +
             " 0 R /Info " + QByteArray::number(info) + " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    w.out(table);
    w.flushPending();
    if (!w.file.commit())
        throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\": %2").arg(w.file.fileName(), w.file.errorString()));
}

} // namespace report
