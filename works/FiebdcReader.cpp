#include "works/FiebdcReader.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "xbase/Codepage.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Charset { Utf8, Cp850, Cp437, Cp1252 };

// Upper halves of the single-byte character sets.
using UpperHalf = std::array<char16_t, 128>;

UpperHalf fromXbase(xbase::Codepage cp)
{
    UpperHalf t{};
    for (int i = 0; i < 128; ++i) {
        const char b = char(0x80 + i);
        const QString s = QString::fromStdString(xbase::toUtf8(std::string_view(&b, 1), cp));
        t[size_t(i)] = s.isEmpty() ? u'?' : s.at(0).unicode();
    }
    return t;
}

UpperHalf cp437()
{
    static const char16_t chars[] =
        u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
        u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
    static_assert(sizeof(chars) / sizeof(chars[0]) == 129, "128 characters");
    UpperHalf t{};
    for (size_t i = 0; i < 128; ++i)
        t[i] = chars[i];
    return t;
}

const UpperHalf &table(Charset cs)
{
    static const UpperHalf t850 = fromXbase(xbase::Codepage::Oem850);
    static const UpperHalf t1252 = fromXbase(xbase::Codepage::Windows1252);
    static const UpperHalf t437 = cp437();
    switch (cs) {
    case Charset::Cp437: return t437;
    case Charset::Cp1252: return t1252;
    default: return t850;
    }
}

// Valid UTF-8 (no overlongs, no surrogates); `nonAscii` tells whether any byte is above 0x7F.
bool validUtf8(const unsigned char *p, qsizetype n, bool *nonAscii)
{
    *nonAscii = false;
    return walkUtf8(p, size_t(n), [&](uint32_t) { return *nonAscii = true; });
}

// Large blocks filled from start to end take pages of 2 MB where the system offers them: the
// first touch of every 4 KB page costs more than filling it. Only the whole pages inside the
// block are advised.
void adviseLargePages(void *p, size_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const auto b = reinterpret_cast<uintptr_t>(p);
    const uintptr_t from = (b + kHuge - 1) & ~(kHuge - 1), to = (b + n) & ~(kHuge - 1);
    if (from < to)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

struct Range {
    const char *b = nullptr;
    const char *e = nullptr;
    bool empty() const { return b == e; }
};

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1A' || c == '\0';
}

Range trimmed(Range r)
{
    while (r.b < r.e && isBlankByte(*r.b))
        ++r.b;
    while (r.e > r.b && isBlankByte(r.e[-1]))
        --r.e;
    return r;
}

// Sub-fields of a field, split at "\"; the piece after the last "\" is kept only when it is
// not blank (lists end with a "\").
void splitSub(Range f, std::vector<Range> &out, bool keepTrailingBlank = false)
{
    out.clear();
    const char *s = f.b;
    for (const char *p = f.b; p < f.e; ++p)
        if (*p == '\\') {
            out.push_back({s, p});
            s = p + 1;
        }
    Range last{s, f.e};
    if (keepTrailingBlank || !trimmed(last).empty())
        out.push_back(last);
}

// A missing field is an empty range with no bytes behind it: memchr is never given one.
const char *findByte(Range r, char c)
{
    if (r.empty())
        return nullptr;
    return static_cast<const char *>(std::memchr(r.b, c, size_t(r.e - r.b)));
}

Range firstSub(Range f)
{
    const char *bs = findByte(f, '\\');
    return {f.b, bs ? bs : f.e};
}

class Reader {
public:
    // `ownsBytes`: nobody else reads the bytes, and the pages already read may be given back.
    Reader(const QByteArray &bytes, const QString &fileName, data::Progress *progress, FiebdcBudget &b,
           bool ownsBytes = false)
        : m_data(bytes.constData()), m_size(bytes.size()), m_fileName(fileName), m_progress(progress), m_b(b),
          m_ownsBytes(ownsBytes)
    {
        // About one slot for every few hundred bytes: room for the words a file repeats.
        size_t count = 256;
        while (count < 8192 && count * 256 < size_t(m_size))
            count *= 2;
        m_shared.resize(count);
    }

    void run();

private:
    struct SharedSlot;

    // --- decoding -------------------------------------------------------------------------
    QString decode(Range r) const
    {
        const qsizetype n = r.e - r.b;
        if (n == 0)
            return QString::fromUtf8(r.b, 0);
        if (m_charset == Charset::Utf8) {
            QString s = QString::fromUtf8(r.b, n);   // ASCII reads the same in every charset
            if (m_hasC1)
                mapC1(s);
            return s;
        }
        QString s(n, Qt::Uninitialized);
        decodeBytes(r, s.data());
        return s;
    }

    // Programs that convert Windows-1252 text to UTF-8 byte by byte write its quotes, dashes and
    // euro sign as the C1 control characters U+0080..U+009F; they are read as the characters
    // they were.
    static void mapC1(QString &s)
    {
        const UpperHalf &t = table(Charset::Cp1252);
        for (QChar &c : s) {
            const char16_t u = c.unicode();
            if (u >= 0x80 && u < 0xA0 && t[u - 0x80] != u'?')
                c = QChar(t[u - 0x80]);
        }
    }

    // Single-byte charsets: one character per byte.
    void decodeBytes(Range r, QChar *d) const
    {
        const UpperHalf &t = *m_upper;
        const char *p = r.b;
        while (p < r.e) {
            if (r.e - p >= 8) {
                uint64_t w;
                std::memcpy(&w, p, 8);
                if ((w & 0x8080808080808080ULL) == 0) {
                    for (int k = 0; k < 8; ++k)
                        d[k] = QChar(char16_t(static_cast<unsigned char>(p[k])));
                    p += 8;
                    d += 8;
                    continue;
                }
            }
            const auto c = static_cast<unsigned char>(*p++);
            *d++ = c < 0x80 ? QChar(c) : QChar(t[c - 0x80]);
        }
    }

    static bool hasLineBreak(Range r)
    {
        if (r.e - r.b < 64) {
            for (const char *p = r.b; p < r.e; ++p)
                if (*p == '\n' || *p == '\r')
                    return true;
            return false;
        }
        return std::memchr(r.b, '\n', size_t(r.e - r.b)) || std::memchr(r.b, '\r', size_t(r.e - r.b));
    }

    // word(r) into `out`, reusing its room: for codes that are only looked up.
    void wordInto(Range r, QString &out) const
    {
        r = trimmed(r);
        const qsizetype n = r.e - r.b;
        if (n == 0 || m_charset == Charset::Utf8 || hasLineBreak(r)) {
            out = word(r);
            return;
        }
        out.resize(n);
        decodeBytes(r, out.data());
    }

    // Short words repeat all over a file (units, dates, types, the codes of the basic prices
    // every decomposition lists): a table of recent words by their bytes gives back the text
    // decoded the first time, shared, while the word still holds its slot (another word that
    // takes the slot is decoded anew, so the table stays small).
    QString sharedWord(Range r)
    {
        r = trimmed(r);
        return shared(r, 0, [this](Range w) { return word(w); });
    }

    // The same for one-line texts (the comments of measurement lines).
    QString sharedSummary(Range r)
    {
        return shared(r, 1, [this](Range w) { return summary(w); });
    }

    // The texts of measurements, kept once by the budget while a word holds its slot in the
    // same table; none when blank.
    const QString *internedWord(Range r)
    {
        r = trimmed(r);
        return interned(r, 2, [this](Range w) { return word(w); });
    }
    const QString *internedSummary(Range r)
    {
        return interned(r, 3, [this](Range w) { return summary(w); });
    }

    template <class Decode> QString shared(Range r, uint8_t kind, Decode &&decodeIt)
    {
        bool hit = false;
        SharedSlot *slot = slotOf(r, kind, hit);
        if (hit)
            return slot->text;
        QString w = decodeIt(r);
        if (slot)
            slot->text = w;
        return w;
    }

    template <class Decode> const QString *interned(Range r, uint8_t kind, Decode &&decodeIt)
    {
        bool hit = false;
        SharedSlot *slot = slotOf(r, kind, hit);
        if (hit)
            return slot->interned;
        QString w = decodeIt(r);
        const QString *t = w.isEmpty() ? nullptr : &m_b.words.emplace_back(std::move(w));
        if (slot) {
            slot->text = QString();
            slot->interned = t;
        }
        return t;
    }

    // The slot of the table for the bytes of `r`, taken for them unless `hit` (it holds them
    // already); none for words too long to share.
    SharedSlot *slotOf(Range r, uint8_t kind, bool &hit)
    {
        const size_t n = size_t(r.e - r.b);
        if (n == 0 || n > kSharedLength)
            return nullptr;
        uint64_t a = 0, z = 0;
        if (n >= 8) {
            std::memcpy(&a, r.b, 8);
            std::memcpy(&z, r.e - 8, 8);
        } else {
            std::memcpy(&a, r.b, n);
        }
        uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ ((z * 0xC2B2AE3D27D4EB4FULL) >> 7) ^ (n + kind) * 0x165667B19E3779F9ULL;
        h ^= h >> 32;
        SharedSlot &slot = m_shared[size_t(h) & (m_shared.size() - 1)];
        hit = slot.kind == kind && slot.size == n && std::memcmp(slot.bytes, r.b, n) == 0;
        if (!hit) {
            slot.bytes = r.b;
            slot.size = uint32_t(n);
            slot.kind = kind;
        }
        return &slot;
    }

    // The key of the code in `r` (the code without its trailing "#") into m_key, the "#" it
    // had into m_keyHashes; false when the code is blank.
    bool readKey(Range r)
    {
        wordInto(r, m_key);
        if (m_key.isEmpty())
            return false;
        qsizetype n = m_key.size();
        while (n > 0 && m_key.at(n - 1) == QLatin1Char('#'))
            --n;
        m_keyHashes = int(m_key.size() - n);
        m_key.truncate(n);
        return true;
    }

    // Codes, units, dates: trimmed, line breaks dropped.
    QString word(Range r) const
    {
        r = trimmed(r);
        if (!hasLineBreak(r))
            return decode(r);
        QString s = decode(r);
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        return s;
    }

    // Texts: CRLF read as LF, the line breaks before the closing "|" dropped.
    QString text(Range r) const
    {
        if (!hasLineBreak(r))
            return decode(r);
        QString s = decode(r);
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        while (s.endsWith(QLatin1Char('\n')))
            s.chop(1);
        return s;
    }

    // A text as the budget keeps it: UTF-8 text without line breaks is its own bytes, and
    // single-byte text without them goes to UTF-8 straight from its bytes.
    FiebdcText textUtf8(Range r, FiebdcStore &store) const
    {
        if (const auto n = plainUtf8Size(r)) {
            char *to = store.allocate(*n);
            writePlainUtf8(r, to);
            return FiebdcText(to, *n);
        }
        const QByteArray utf8 = text(r).toUtf8();
        return store.add(utf8.constData(), size_t(utf8.size()));
    }

    // The size in UTF-8 of a text without line breaks, which goes to UTF-8 straight from its
    // bytes (writePlainUtf8); none for the others, which text() reads.
    std::optional<size_t> plainUtf8Size(Range r) const
    {
        if (hasLineBreak(r))
            return std::nullopt;
        if (m_charset != Charset::Utf8)
            return singleByteUtf8Size(r);
        if (!m_hasC1)
            return size_t(r.e - r.b);
        return std::nullopt;
    }
    void writePlainUtf8(Range r, char *to) const
    {
        if (m_charset != Charset::Utf8)
            singleByteToUtf8(r, to);
        else if (r.e > r.b)
            std::memcpy(to, r.b, size_t(r.e - r.b));
    }

    // Texts are mostly ASCII: eight bytes at a time while they are.
    static bool ascii8(const char *p)
    {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return (w & 0x8080808080808080ULL) == 0;
    }

    size_t singleByteUtf8Size(Range r) const
    {
        size_t n = size_t(r.e - r.b);
        for (const char *p = r.b; p < r.e;) {
            if (r.e - p >= 8 && ascii8(p)) {
                p += 8;
                continue;
            }
            const auto c = static_cast<unsigned char>(*p++);
            if (c >= 0x80)
                n += m_upperUtf8[c - 0x80].size - 1;
        }
        return n;
    }

    void singleByteToUtf8(Range r, char *d) const
    {
        for (const char *p = r.b; p < r.e;) {
            if (r.e - p >= 8 && ascii8(p)) {
                std::memcpy(d, p, 8);
                p += 8;
                d += 8;
                continue;
            }
            const auto c = static_cast<unsigned char>(*p++);
            if (c < 0x80) {
                *d++ = char(c);
                continue;
            }
            const Utf8Char &u = m_upperUtf8[c - 0x80];
            for (uint8_t k = 0; k < u.size; ++k)
                *d++ = u.bytes[k];
        }
    }

    // Summaries stay one line: a line break inside becomes a space.
    QString summary(Range r) const
    {
        if (!hasLineBreak(r))
            return decode(r);
        QString s = text(r);
        while (s.startsWith(QLatin1Char('\n')))
            s.remove(0, 1);
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    }

    FiebdcText summaryUtf8(Range r, FiebdcStore &store) const
    {
        if (!hasLineBreak(r))
            return textUtf8(r, store);
        const QByteArray utf8 = summary(r).toUtf8();
        return store.add(utf8.constData(), size_t(utf8.size()));
    }

    qsizetype lineOf(const char *p) const
    {
        qsizetype line = 1 + m_linesDropped;
        for (const char *q = m_data + m_dropped; q < p; ++q)
            if (*q == '\n')
                ++line;
        return line;
    }

    [[noreturn]] void fail(const QString &message) const { throw data::DataError(message); }

    // Numbers use "." whatever the locale; blank gives no value.
    std::optional<double> number(Range r) const
    {
        r = trimmed(r);
        if (r.empty())
            return std::nullopt;
        // Line breaks inside a number ("1\n2") are ignored like everywhere else in lists.
        char buf[64];
        size_t n = 0;
        for (const char *p = r.b; p < r.e; ++p)
            if (*p != '\r' && *p != '\n') {
                if (n == sizeof(buf) - 1) {
                    n = 0;
                    break;
                }
                buf[n++] = *p;
            }
        const char *s = buf;
        if (n > 0 && *s == '+')
            ++s;
        if (const auto v = plainDecimal(s, buf + n))
            return v;
        double v = 0;
        const auto res = std::from_chars(s, buf + n, v, std::chars_format::general);
        if (n == 0 || res.ec != std::errc() || res.ptr != buf + n)
            fail(QStringLiteral("Valor numérico no válido «%1» en el registro ~%2 de la línea %3 del fichero «%4»")
                     .arg(decode(r), QString(QChar::fromLatin1(m_letter)), QString::number(lineOf(r.b)), m_fileName));
        return v;
    }

    // Prices and quantities are nearly always short decimals ("15.37", "-2", "0.137"): with up to
    // fifteen digits, the digits as an integer over a power of ten are exact and their quotient
    // is the correctly rounded value, the same from_chars gives. Anything else: none.
    static std::optional<double> plainDecimal(const char *p, const char *e)
    {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const bool negative = p < e && *p == '-';
        if (negative)
            ++p;
        uint64_t m = 0;
        int digits = 0, decimals = -1;
        for (; p < e; ++p) {
            if (*p >= '0' && *p <= '9') {
                if (++digits > 15)
                    return std::nullopt;
                m = 10 * m + uint64_t(*p - '0');
                if (decimals >= 0)
                    ++decimals;
            } else if (*p == '.' && decimals < 0) {
                decimals = 0;
            } else {
                return std::nullopt;
            }
        }
        if (digits == 0)
            return std::nullopt;
        const double v = decimals > 0 ? double(m) / kPowers[decimals] : double(m);
        return negative ? -v : v;
    }

    // Numbers of ~K: a value that is not a number counts as absent.
    std::optional<double> lenientNumber(Range r) const
    {
        try {
            return number(r);
        } catch (const data::DataError &) {
            return std::nullopt;
        }
    }

    Range field(size_t i) const { return i < m_fields.size() ? m_fields[i] : Range{}; }

    // --- records ----------------------------------------------------------------------------
    bool isRecordStart(qsizetype i) const
    {
        if (i + 2 >= m_size || m_data[i] != '~')
            return false;
        const char l = m_data[i + 1];
        return ((l >= 'A' && l <= 'Z') || (l >= 'a' && l <= 'z')) && m_data[i + 2] == '|';
    }

    qsizetype nextRecord(qsizetype from) const
    {
        while (from < m_size) {
            const void *t = std::memchr(m_data + from, '~', size_t(m_size - from));
            if (!t)
                return m_size;
            const qsizetype i = static_cast<const char *>(t) - m_data;
            if (isRecordStart(i))
                return i;
            from = i + 1;
        }
        return m_size;
    }

    void chooseCharset();
    void record(qsizetype start, qsizetype end);
    QString progressText();
    void readV();
    void readK();
    void readC();
    void readDecomposition(bool append);
    void readT();
    void readM();
    void finish();
    void resolveLinks();
    void placeMeasurements();
    void buildTree();
    void buildChildren(FiebdcNode &node, const std::vector<char> &onPath);
    bool isChapterLink(const FiebdcNode &parent, const FiebdcConcept &child) const;

    // Deeper nesting than any budget has: a file that nests further is refused rather than
    // walked (and its tree freed) level by level.
    static constexpr size_t kMaxDepth = 200;
    static constexpr qsizetype kDropStep = qsizetype(8) << 20;

    int conceptFor(const QString &key);
    // The index in the budget's keys of a code a decomposition lists, added the first time.
    int keyIndex(QString &&key);
    int define(const QString &key);

    const char *m_data;
    qsizetype m_size;
    QString m_fileName;
    data::Progress *m_progress;
    FiebdcBudget &m_b;
    // The pages of the file before m_dropped went back to the system once everything before
    // them was read and its texts decoded: a price base is read while its budget grows, and
    // both whole would be the largest memory the import holds. m_linesDropped counts their
    // line breaks, for messages.
    bool m_ownsBytes = false;
    qsizetype m_dropped = 0;
    qsizetype m_linesDropped = 0;
    void dropBefore(qsizetype offset);
    Charset m_charset = Charset::Cp850;
    const UpperHalf *m_upper = &table(Charset::Cp850);
    // The upper half of the single-byte charset as UTF-8.
    struct Utf8Char {
        uint8_t size;
        char bytes[3];
    };
    std::array<Utf8Char, 128> m_upperUtf8{};
    char m_letter = 0;
    bool m_hasC1 = false;   // UTF-8 text holding U+0080..U+009F
    QString m_key;   // scratch for codes that are only looked up
    int m_keyHashes = 0;   // the "#" readKey took off

    static constexpr size_t kSharedLength = 32;
    struct SharedSlot {
        const char *bytes = nullptr;   // in the file's bytes
        uint32_t size = 0;
        uint8_t kind = 0xFF;           // 0 word, 1 summary, 2 and 3 the same kept by the budget; 0xFF empty
        QString text;
        const QString *interned = nullptr;
    };
    std::vector<SharedSlot> m_shared;   // a power of two
    std::vector<Range> m_fields;
    std::vector<Range> m_subs;
    std::vector<FiebdcLink> m_links;   // the links of the record being read

    struct PendingMeasurement {
        int parent;            // the parent's definition when the record was read, -1 when none
        QString childKey;
        int childKeyIndex = -1;   // where childKey is in the budget's keys; -1: no list names it
        FiebdcMeasurement measurement;
    };
    std::vector<PendingMeasurement> m_measurements;
    FiebdcKeyTable m_keyIndex;   // while reading: where each listed code is in the keys
    // The text of a key already in the budget (a concept's), to share, or `key` itself.
    QString sharedKey(const QString &key) const
    {
        const FiebdcDefinitions defs = m_b.definitionsOf(key);
        return defs.empty() ? QString(key.constData(), key.size()) : m_b.concepts[size_t(defs[0])].key;
    }

    // The long texts (~T), decoded by several threads while the records after them are read:
    // they are most of a price base's bytes, and nothing before the end needs them. The texts
    // read up to a point go as a batch, decoded into a store of its own; the batch's texts are
    // given to their concepts (and the pages of the file they came from go back to the system)
    // once it is done.
    struct PendingText {
        int conceptIndex;
        Range bytes;
    };
    std::vector<PendingText> m_texts;
    struct TextBatch {
        std::vector<PendingText> texts;
        std::vector<FiebdcText> decoded;   // by texts
        FiebdcStore store;
        qsizetype upTo = 0;                // the offset the texts were read up to
        std::future<void> job;
    };
    void decodeBatch(TextBatch &batch) const;
    void startTexts(qsizetype upTo);
    void collectTexts(bool drop);
    void pollTexts(qsizetype offset);
    qsizetype m_polled = 0;
    // Last: a batch still being decoded is waited for before anything it reads goes.
    std::unique_ptr<TextBatch> m_decoding;
};

void Reader::chooseCharset()
{
    bool nonAscii = false;
    const bool utf8 = validUtf8(reinterpret_cast<const unsigned char *>(m_data), m_size, &nonAscii);
    // The declared charset: field 5 of the first ~V record.
    QString declared;
    for (qsizetype i = nextRecord(0); i < m_size; i = nextRecord(i + 1)) {
        if (m_data[i + 1] != 'V' && m_data[i + 1] != 'v')
            continue;
        const qsizetype end = nextRecord(i + 1);
        int n = 0;
        const char *s = m_data + i + 3;
        for (const char *p = s; p < m_data + end; ++p)
            if (*p == '|') {
                if (++n == 5) {
                    declared = QString::fromLatin1(trimmed({s, p}).b, trimmed({s, p}).e - trimmed({s, p}).b);
                    break;
                }
                s = p + 1;
            }
        break;
    }
    m_b.declaredCharset = declared;
    const QString d = declared.toUpper();
    if (utf8 && nonAscii) {
        m_charset = Charset::Utf8;   // whatever it declares: programs write UTF-8 and say ANSI
    } else if (d == QLatin1String("ANSI")) {
        m_charset = Charset::Cp1252;
    } else if (d == QLatin1String("437")) {
        m_charset = Charset::Cp437;
    } else if (d == QLatin1String("UTF-8") || d == QLatin1String("UTF8")) {
        m_charset = utf8 ? Charset::Utf8 : Charset::Cp1252;
        if (!utf8)
            m_b.warnings << QStringLiteral("El fichero declara UTF-8 pero no lo es; se ha leído como ANSI");
    } else {
        if (!d.isEmpty() && d != QLatin1String("850"))
            m_b.warnings << QStringLiteral("Juego de caracteres «%1» desconocido; se ha leído como 850").arg(declared);
        m_charset = Charset::Cp850;
    }
    switch (m_charset) {
    case Charset::Utf8: m_b.charset = QStringLiteral("UTF-8"); break;
    case Charset::Cp1252: m_b.charset = QStringLiteral("ANSI"); break;
    case Charset::Cp437: m_b.charset = QStringLiteral("437"); break;
    case Charset::Cp850: m_b.charset = QStringLiteral("850"); break;
    }
    if (m_charset != Charset::Utf8) {
        m_upper = &table(m_charset);
        for (size_t i = 0; i < 128; ++i) {
            const char16_t u = (*m_upper)[i];
            Utf8Char &c = m_upperUtf8[i];
            if (u < 0x80) {
                c = {1, {char(u)}};
            } else if (u < 0x800) {
                c = {2, {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))}};
            } else {
                c = {3, {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))}};
            }
        }
    } else
        for (const char *p = m_data; (p = static_cast<const char *>(std::memchr(p, '\xC2', size_t(m_data + m_size - p))));) {
            ++p;
            if (p < m_data + m_size && static_cast<unsigned char>(*p) >= 0x80 && static_cast<unsigned char>(*p) < 0xA0) {
                m_hasC1 = true;
                break;
            }
        }
}

void Reader::run()
{
    chooseCharset();
    if (m_progress)
        m_progress->setMaximum(int(std::min<qsizetype>(m_size, INT_MAX)));
    qsizetype start = nextRecord(0);
    if (start >= m_size)
        fail(QStringLiteral("El fichero «%1» no contiene registros FIEBDC-3").arg(m_fileName));
    qsizetype reported = 0;
    // Roughly one concept per few hundred bytes in price bases; saves regrowing the arrays.
    m_b.concepts.reserve(size_t(m_size / 256));
    adviseLargePages(m_b.concepts.data(), m_b.concepts.capacity() * sizeof(FiebdcConcept));
    while (start < m_size) {
        const qsizetype end = nextRecord(start + 3);
        record(start, end);
        if (m_progress && end - reported >= (1 << 16)) {
            const QString shown = progressText();
            if (!shown.isNull())
                m_progress->setText(shown);
            m_progress->setPosition(int(std::min<qsizetype>(end, INT_MAX)));
            reported = end;
        }
        start = end;
        if (m_ownsBytes && start - m_polled >= (1 << 16)) {
            m_polled = start;
            pollTexts(start);
        }
    }
    if (m_progress)
        m_progress->setPosition(int(std::min<qsizetype>(m_size, INT_MAX)));
    finish();
}

void Reader::dropBefore(qsizetype offset)
{
#ifdef MADV_DONTNEED
    // The texts read before `offset` were the only bytes there still needed: decoded by now.
    constexpr uintptr_t kPage = uintptr_t(2) << 20;   // whole large pages, which the buffer may use
    const auto base = reinterpret_cast<uintptr_t>(m_data);
    const uintptr_t from = (base + uintptr_t(m_dropped) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (base + uintptr_t(offset)) & ~(kPage - 1);
    if (to <= from)
        return;
    const char *const end = reinterpret_cast<const char *>(to);
    for (const char *q = m_data + m_dropped; (q = static_cast<const char *>(std::memchr(q, '\n', size_t(end - q))));)
        ++m_linesDropped, ++q;
    m_dropped = qsizetype(to - base);
    // Words of the table that point into those pages are decoded anew when they come again.
    for (SharedSlot &slot : m_shared)
        if (slot.bytes && slot.bytes < end)
            slot = SharedSlot{};
    ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#else
    (void)offset;
#endif
}

// What the progress shows of the record just read (its fields are still at hand).
QString Reader::progressText()
{
    switch (m_letter) {
    case 'C':
        return QStringLiteral("C ") + word(firstSub(field(0))) + QLatin1Char(' ') + word(field(1)) + summary(field(2));
    case 'D': {
        splitSub(field(1), m_subs);
        return QStringLiteral("D ") + word(firstSub(field(0))) + QLatin1Char('.') +
               (m_subs.empty() ? QString() : word(m_subs[0]));
    }
    case 'T':
        return QStringLiteral("T ") + word(firstSub(field(0))) + QStringLiteral(" | ") + summary(field(1)).left(80);
    case 'M': {
        splitSub(field(3), m_subs);
        return QStringLiteral("M ") + word(field(0)) + QLatin1Char(' ') +
               (m_subs.size() > 1 ? summary(m_subs[1]) : QString());
    }
    default:
        return QString();
    }
}

void Reader::record(qsizetype start, qsizetype end)
{
    m_letter = char(m_data[start + 1] & ~0x20);
    const char *b = m_data + start + 3;
    const char *e = m_data + end;
    m_fields.clear();
    const char *s = b;
    while (s < e) {
        const void *bar = std::memchr(s, '|', size_t(e - s));
        if (!bar)
            break;
        const char *p = static_cast<const char *>(bar);
        m_fields.push_back({s, p});
        s = p + 1;
    }
    // What follows the last "|" must be blank: otherwise the record was cut.
    if (!trimmed({s, e}).empty()) {
        if (end >= m_size)
            fail(QStringLiteral("El fichero «%1» está incompleto: el registro ~%2 de la línea %3 se corta "
                                "al final del fichero")
                     .arg(m_fileName, QString(QChar::fromLatin1(m_letter)), QString::number(lineOf(m_data + start))));
        m_fields.push_back({s, e});
        m_b.warnings << QStringLiteral("El registro ~%1 de la línea %2 no termina en «|»")
                            .arg(QString(QChar::fromLatin1(m_letter)), QString::number(lineOf(m_data + start)));
    }
    switch (m_letter) {
    case 'V': readV(); break;
    case 'K': readK(); break;
    case 'C': readC(); break;
    case 'D': readDecomposition(false); break;
    case 'Y': readDecomposition(true); break;
    case 'T': readT(); break;
    case 'M': readM(); break;
    default: break;  // ~L, ~P, ~A, ~G, ~E, ~X ...: not part of a budget's structure
    }
}

void Reader::readV()
{
    m_b.owner = text(field(0)).trimmed();
    m_b.formatVersion = word(firstSub(field(1)));
    m_b.program = text(field(2)).trimmed();
    m_b.comment = text(field(5)).trimmed();
}

void Reader::readK()
{
    FiebdcParameters &k = m_b.parameters;
    k.present = true;
    splitSub(field(0), m_subs, true);
    for (const Range &r : m_subs)
        k.decimals << word(r);
    splitSub(field(1), m_subs, true);
    std::optional<double> *targets[] = {&k.indirectCosts, &k.overheads, &k.profit, &k.discount, &k.vat};
    for (size_t i = 0; i < m_subs.size() && i < 5; ++i)
        *targets[i] = lenientNumber(m_subs[i]);
    for (size_t f : {size_t(0), size_t(2)}) {
        splitSub(field(f), m_subs);
        for (const Range &r : m_subs) {
            const QString w = word(r);
            bool isNumber = false;
            w.toDouble(&isNumber);
            if (!w.isEmpty() && !isNumber)
                k.currency = w;
        }
    }
}

int Reader::define(const QString &key)
{
    const FiebdcDefinitions defs = m_b.definitionsOf(key);
    if (!defs.empty() && !m_b.concepts[size_t(defs.back())].defined)
        return defs.back();   // named by an earlier record: this is its definition
    const int i = int(m_b.concepts.size());
    m_b.concepts.emplace_back();
    m_b.concepts.back().key = defs.empty() ? key : m_b.concepts[size_t(defs[0])].key;
    m_b.addDefinition(i);
    return i;
}

int Reader::conceptFor(const QString &key)
{
    const FiebdcDefinitions defs = m_b.definitionsOf(key);
    if (!defs.empty())
        return defs.back();
    // `key` may be the scratch text: the budget keeps a copy of its own.
    const QString owned(key.constData(), key.size());
    const int i = int(m_b.concepts.size());
    m_b.concepts.emplace_back();
    m_b.concepts.back().key = owned;
    m_b.concepts.back().code = owned;
    m_b.addDefinition(i);
    return i;
}

void Reader::readC()
{
    const QString code = word(firstSub(field(0)));
    if (code.isEmpty()) {
        m_b.warnings << QStringLiteral("Registro ~C sin código en la línea %1").arg(lineOf(field(0).b));
        return;
    }
    const QString key = FiebdcBudget::KeyOf(code);
    const int i = define(key);
    FiebdcConcept &c = m_b.concepts[size_t(i)];
    c.defined = true;
    c.code = code;
    c.hashes = int(code.size() - key.size());
    c.setUnit(internedWord(field(1)));
    c.summaryUtf8 = summaryUtf8(field(2), m_b.textStore);
    const std::optional<double> price = number(firstSub(field(3)));
    c.price = price.value_or(0);
    c.priceStated = price.has_value();
    c.setDate(internedWord(firstSub(field(4))));
    c.setType(internedWord(field(5)));
    if (c.hashes >= 2 && m_b.root < 0)
        m_b.root = i;
}

void Reader::readDecomposition(bool append)
{
    if (!readKey(firstSub(field(0))))
        return;
    FiebdcConcept *c = &m_b.concepts[size_t(conceptFor(m_key))];
    splitSub(field(1), m_subs, true);
    m_links.clear();
    // Chapters list codes of their own; the decompositions of items list basic prices that
    // many items share.
    const bool shared = m_keyHashes == 0;
    // code \ factor \ quantity \ ... ; a final group without its "\" still counts.
    for (size_t g = 0; g < m_subs.size(); g += 3) {
        const QString childCode = shared ? sharedWord(m_subs[g]) : word(m_subs[g]);
        if (childCode.isEmpty())
            continue;
        FiebdcLink l;
        QString key = FiebdcBudget::KeyOf(childCode);
        l.codeHashes = uint16_t(childCode.size() - key.size());
        l.key = keyIndex(std::move(key));
        if (g + 1 < m_subs.size())
            l.factor = number(m_subs[g + 1]).value_or(1);
        if (g + 2 < m_subs.size()) {
            const auto q = number(m_subs[g + 2]);
            l.quantity = q.value_or(0);
            l.quantityStated = q.has_value();
        }
        m_links.push_back(l);
    }
    c->children.set(m_links, append, m_b.store);
}

int Reader::keyIndex(QString &&key)
{
    const auto keyAt = [this](int i) -> const QString & { return m_b.keys[size_t(i)]; };
    const int known = m_keyIndex.find(key, keyAt);
    if (known >= 0)
        return known;
    const int i = int(m_b.keys.size());
    // A code already defined shares its text with the definitions.
    const FiebdcDefinitions defs = m_b.definitionsOf(key);
    m_b.keys.push_back(defs.empty() ? std::move(key) : m_b.concepts[size_t(defs[0])].key);
    m_keyIndex.insert(i, keyAt);
    return i;
}

void Reader::readT()
{
    if (!readKey(firstSub(field(0))))
        return;
    m_texts.push_back({conceptFor(m_key), field(1)});
}

void Reader::readM()
{
    const Range f = field(0);
    const char *bs = findByte(f, '\\');
    Range parent, child = f;
    if (bs) {
        const char *sep = bs;
        parent = {f.b, sep};
        child = firstSub({sep + 1, f.e});
    }
    if (!readKey(child))
        return;
    PendingMeasurement pm;
    // The child is most often defined already: its key is shared with the definitions.
    pm.childKey = sharedKey(m_key);
    pm.parent = readKey(parent) ? conceptFor(m_key) : -1;
    pm.measurement.setPositions(internedWord(field(1)));
    pm.measurement.setTotal(number(firstSub(field(2))));
    splitSub(field(3), m_subs, true);
    // Six sub-fields a line; a last piece left blank after the final "\" is none.
    size_t lines = (m_subs.size() + 5) / 6;
    if (lines > 0 && m_subs.size() % 6 == 1 && trimmed(m_subs.back()).empty())
        --lines;
    // The lines go straight to the budget's store, side by side.
    auto *room = reinterpret_cast<FiebdcMeasurementLine *>(
        m_b.store.allocate(lines * sizeof(FiebdcMeasurementLine), alignof(FiebdcMeasurementLine)));
    size_t n = 0;
    for (size_t g = 0; g < m_subs.size() && n < lines; g += 6) {
        // The piece after the last "\" is no line unless it holds something.
        if (g + 1 >= m_subs.size() && trimmed(m_subs[g]).empty())
            break;
        FiebdcMeasurementLine &line = *new (room + n++) FiebdcMeasurementLine;
        line.setType(internedWord(m_subs[g]));
        if (g + 1 < m_subs.size())
            line.setComment(internedSummary(m_subs[g + 1]));
        for (size_t k = 0; k < 4 && g + 2 + k < m_subs.size(); ++k)
            line.setValue(FiebdcMeasurementLine::Value(k), number(m_subs[g + 2 + k]));
    }
    pm.measurement.setLines(room, n);
    m_measurements.push_back(std::move(pm));
}

// A batch of texts starts decoding in the background once the records read since the last one
// span a step of the file; one that is done is taken in as the reading goes on, and one still
// running a step later is waited for, so that no more than about two steps of the file are held.
void Reader::pollTexts(qsizetype offset)
{
    if (m_decoding) {
        const bool done = m_decoding->job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (!done && offset - m_decoding->upTo < kDropStep)
            return;
        collectTexts(true);
    }
    if (offset - m_dropped >= kDropStep)
        startTexts(offset);
}

void Reader::startTexts(qsizetype upTo)
{
    // A concept given two texts keeps the last one: within the batch here, across batches as
    // they are taken in, in order.
    std::vector<char> given(m_b.concepts.size(), 0);
    for (auto t = m_texts.rbegin(); t != m_texts.rend(); ++t) {
        char &g = given[size_t(t->conceptIndex)];
        if (g)
            t->conceptIndex = -1;
        g = 1;
    }
    auto batch = std::make_unique<TextBatch>();
    batch->texts = std::move(m_texts);
    m_texts = {};
    batch->upTo = upTo;
    TextBatch *b = batch.get();
    const auto job = [this, b] { decodeBatch(*b); };
    try {
        batch->job = std::async(std::launch::async, job);
    } catch (const std::system_error &) {
        batch->job = std::async(std::launch::deferred, job);
    }
    m_decoding = std::move(batch);
}

// Waits for the batch being decoded and gives its texts to their concepts; with `drop`, the
// pages of the file before the point it was read up to go back to the system.
void Reader::collectTexts(bool drop)
{
    if (!m_decoding)
        return;
    const std::unique_ptr<TextBatch> batch = std::move(m_decoding);
    batch->job.get();
    for (size_t i = 0; i < batch->texts.size(); ++i)
        if (batch->texts[i].conceptIndex >= 0)
            m_b.concepts[size_t(batch->texts[i].conceptIndex)].textUtf8 = batch->decoded[i];
    m_b.textStore.adopt(std::move(batch->store));
    if (drop)
        dropBefore(batch->upTo);
}

// Runs beside the reading of the records: reads only the file's bytes and the charset, and
// writes only the batch.
void Reader::decodeBatch(TextBatch &batch) const
{
    const std::vector<PendingText> &texts = batch.texts;
    batch.decoded.assign(texts.size(), FiebdcText());
    // All the texts go to one block of their exact size: the threads
    // first size the texts of their share, then write them where the sizes before them end.
    // Texts with line breaks are read by text() while sizing, and kept until written.
    constexpr size_t kPerThread = 4096;
    const size_t threads = std::clamp<size_t>(texts.size() / kPerThread, 1, 4);
    const size_t share = (texts.size() + threads - 1) / threads;
    std::vector<size_t> sizes(texts.size(), 0);
    std::vector<std::vector<std::pair<size_t, QByteArray>>> stashes(threads);
    const auto inParallel = [threads](const auto &job) {
        std::vector<std::future<void>> jobs;
        for (size_t k = 1; k < threads; ++k) {
            try {
                jobs.push_back(std::async(std::launch::async, job, k));
            } catch (const std::system_error &) {
                jobs.push_back(std::async(std::launch::deferred, job, k));
            }
        }
        job(size_t(0));
        for (std::future<void> &j : jobs)
            j.get();
    };
    inParallel([&](size_t k) {
        const size_t to = std::min(texts.size(), (k + 1) * share);
        for (size_t i = k * share; i < to; ++i) {
            if (texts[i].conceptIndex < 0)
                continue;
            if (const auto n = plainUtf8Size(texts[i].bytes)) {
                sizes[i] = *n;
            } else {
                stashes[k].emplace_back(i, text(texts[i].bytes).toUtf8());
                sizes[i] = size_t(stashes[k].back().second.size());
            }
        }
    });
    size_t total = 0;
    for (size_t &n : sizes)
        total += std::exchange(n, total);   // from here on, where each text starts
    char *const all = batch.store.allocate(total);
    inParallel([&](size_t k) {
        const size_t to = std::min(texts.size(), (k + 1) * share);
        auto stashed = stashes[k].cbegin();
        for (size_t i = k * share; i < to; ++i) {
            if (texts[i].conceptIndex < 0)
                continue;
            const size_t end = i + 1 < sizes.size() ? sizes[i + 1] : total;
            if (stashed != stashes[k].cend() && stashed->first == i) {
                if (end > sizes[i])
                    std::memcpy(all + sizes[i], stashed->second.constData(), end - sizes[i]);
                ++stashed;
            } else {
                writePlainUtf8(texts[i].bytes, all + sizes[i]);
            }
            batch.decoded[i] = FiebdcText(all + sizes[i], end - sizes[i]);
        }
    });
}

void Reader::finish()
{
    // The last texts are decoded while the links, measurements and tree are made, which never
    // look at them.
    collectTexts(false);
    startTexts(m_size);
    m_texts.shrink_to_fit();
    // The codes the measurements name, looked up while the index of the listed codes is at
    // hand: from here on links and measurements are matched by the code's place in the keys.
    const auto keyAt = [this](int i) -> const QString & { return m_b.keys[size_t(i)]; };
    for (PendingMeasurement &pm : m_measurements)
        pm.childKeyIndex = m_keyIndex.find(pm.childKey, keyAt);
    resolveLinks();
    placeMeasurements();
    buildTree();
    collectTexts(false);
}

void Reader::resolveLinks()
{
    // Codes defined after the list that names them share their text from here on; the index
    // of the keys is no longer needed.
    m_keyIndex.clear();
    for (QString &key : m_b.keys)
        key = sharedKey(key);
    m_b.keys.shrink_to_fit();
    // Each code's definitions, looked up once: the lists name the same codes many times.
    std::vector<FiebdcDefinitions> definitions(m_b.keys.size());
    for (size_t k = 0; k < m_b.keys.size(); ++k)
        definitions[k] = m_b.definitionsOf(m_b.keys[k]);
    QHash<int, int> seen;
    for (FiebdcConcept &c : m_b.concepts) {
        if (c.children.empty())
            continue;
        seen.clear();
        for (FiebdcLink &l : c.children) {
            const FiebdcDefinitions defs = definitions[size_t(l.key)];
            if (defs.empty())
                continue;
            // Only a code defined more than once needs to know which time the list names it.
            const int n = defs.size() == 1 ? 1 : ++seen[l.key];
            const int i = defs[size_t(std::min<qsizetype>(n, qsizetype(defs.size())) - 1)];
            if (m_b.concepts[size_t(i)].defined)
                l.child = i;
        }
    }
}

void Reader::placeMeasurements()
{
    // The n-th ~M of one parent and child belongs to the n-th time the parent lists the child;
    // counted on the first link of the parent to the child.
    QHash<const FiebdcLink *, int> seen;
    seen.reserve(qsizetype(m_measurements.size()));
    // Where each measurement goes, and how many each link gets: they are laid out side by side.
    std::vector<FiebdcLink *> targets(m_measurements.size(), nullptr);
    QHash<const FiebdcLink *, int> room;
    room.reserve(qsizetype(m_measurements.size()));
    // The first decomposition listing each code (by its place in the keys), for measurements
    // that name no parent; made when one needs it.
    std::vector<int> firstParent;
    bool firstParentMade = false;
    constexpr int kNamedUnplaced = 5;
    int unplaced = 0;
    size_t unplacedLines = 0;
    for (size_t i = 0; i < m_measurements.size(); ++i) {
        const PendingMeasurement &pm = m_measurements[i];
        int parent = pm.parent;
        if (parent < 0) {
            if (!firstParentMade) {
                firstParent.assign(m_b.keys.size(), -1);
                for (size_t c = 0; c < m_b.concepts.size(); ++c)
                    for (const FiebdcLink &l : m_b.concepts[c].children)
                        if (firstParent[size_t(l.key)] < 0)
                            firstParent[size_t(l.key)] = int(c);
                firstParentMade = true;
            }
            parent = pm.childKeyIndex >= 0 ? firstParent[size_t(pm.childKeyIndex)] : -1;
        }
        FiebdcLink *target = nullptr;
        if (parent >= 0) {
            FiebdcLinks &links = m_b.concepts[size_t(parent)].children;
            // A code no list names matches no link.
            const int key = pm.childKeyIndex;
            auto l = links.begin();
            while (l != links.end() && l->key != key)
                ++l;
            if (l != links.end()) {
                const int n = ++seen[&*l];
                int k = 0;
                for (; l != links.end(); ++l)
                    if (l->key == key) {
                        target = &*l;
                        if (++k == n)
                            break;
                    }
            }
        }
        if (!target) {
            // Named one by one up to a few, then counted: a file may have hundreds.
            if (++unplaced <= kNamedUnplaced)
                m_b.warnings << QStringLiteral("La medición de «%1» en «%2» no corresponde a ninguna descomposición; "
                                               "sus %3 líneas no se han importado")
                                    .arg(pm.childKey, parent >= 0 ? m_b.concepts[size_t(parent)].key : QString(),
                                         QString::number(pm.measurement.lines().size()));
            unplacedLines += pm.measurement.lines().size();
            continue;
        }
        targets[i] = target;
        ++room[target];
    }
    for (size_t i = 0; i < m_measurements.size(); ++i)
        if (FiebdcLink *target = targets[i])
            target->measurements.append(m_measurements[i].measurement, size_t(room.value(target)), m_b.store);
    if (unplaced > kNamedUnplaced)
        m_b.warnings << QStringLiteral("%1 registros ~M con %2 líneas de medición no corresponden a ninguna "
                                       "descomposición y no se han importado")
                            .arg(QString::number(unplaced), QString::number(unplacedLines));
    m_measurements = {};
}

void Reader::buildTree()
{
    if (m_b.root < 0)
        fail(QStringLiteral("El fichero «%1» no tiene concepto raíz (un código terminado en «##»): "
                            "no contiene ningún presupuesto que importar")
                 .arg(m_fileName));
    const FiebdcConcept &root = m_b.concepts[size_t(m_b.root)];
    if (root.children.empty())
        fail(QStringLiteral("El concepto raíz «%1» del fichero «%2» no tiene descomposición (registro ~D): "
                            "sus capítulos y partidas no cuelgan de él y el presupuesto no se puede importar")
                 .arg(root.code, m_fileName));
    m_b.tree = FiebdcNode{};
    m_b.tree.kind = FiebdcNode::Root;
    m_b.tree.conceptIndex = m_b.root;
    std::vector<char> onPath(m_b.concepts.size(), 0);
    // Depth first without recursion: a node's children are laid out whole when the walk enters
    // it (so pointers to them stay put), then its chapters are entered one by one.
    struct Frame {
        FiebdcNode *node;
        size_t next;
    };
    std::vector<Frame> stack;
    const auto enter = [&](FiebdcNode &n) {
        if (stack.size() >= kMaxDepth)
            fail(QStringLiteral("El fichero «%1» anida sus capítulos a más de %2 niveles: "
                                "el presupuesto no se puede importar")
                     .arg(m_fileName, QString::number(kMaxDepth)));
        onPath[size_t(n.conceptIndex)] = 1;
        buildChildren(n, onPath);
        stack.push_back({&n, 0});
    };
    enter(m_b.tree);
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next < f.node->children.size()) {
            FiebdcNode &c = f.node->children[f.next++];
            if (c.kind == FiebdcNode::Chapter)
                enter(c);
            continue;
        }
        onPath[size_t(f.node->conceptIndex)] = 0;
        stack.pop_back();
    }
    if (m_b.tree.children.empty())
        fail(QStringLiteral("Ninguno de los conceptos que cuelgan de la raíz «%1» del fichero «%2» está "
                            "definido: el presupuesto no se puede importar")
                 .arg(root.code, m_fileName));
    // Chapters the tree never reached would be lost without a word.
    std::vector<char> reached(m_b.concepts.size(), 0);
    std::vector<const FiebdcNode *> walk{&m_b.tree};
    while (!walk.empty()) {
        const FiebdcNode *n = walk.back();
        walk.pop_back();
        reached[size_t(n->conceptIndex)] = 1;
        for (const FiebdcNode &c : n->children)
            walk.push_back(&c);
    }
    for (size_t i = 0; i < m_b.concepts.size(); ++i)
        if (m_b.concepts[i].isChapter() && !reached[i])
            m_b.warnings << QStringLiteral("El capítulo «%1» no cuelga del presupuesto").arg(m_b.concepts[i].code);
}

// A child of the root or of a chapter is a chapter when the file says so with "#"; some
// programs leave sub-chapters without it, and then the structure tells: a concept without a
// unit whose decomposition lists items or chapters (not only basic prices) groups them.
bool Reader::isChapterLink(const FiebdcNode &parent, const FiebdcConcept &c) const
{
    if (c.hashes > 0)
        return true;
    if (parent.kind == FiebdcNode::Item || c.children.empty() || !c.unit().isEmpty() || c.isBasicPrice())
        return false;
    for (const FiebdcLink &l : c.children) {
        if (l.child < 0)
            continue;
        const FiebdcConcept &g = m_b.concepts[size_t(l.child)];
        if (g.hashes > 0 || !g.isBasicPrice())
            return true;
    }
    return false;
}

// Lays out the rows right below `node`; its chapters' own rows are laid out when the walk
// enters them.
void Reader::buildChildren(FiebdcNode &node, const std::vector<char> &onPath)
{
    const FiebdcConcept &parent = m_b.concepts[size_t(node.conceptIndex)];
    node.children.reserve(parent.children.size());
    for (size_t k = 0; k < parent.children.size(); ++k) {
        const FiebdcLink &l = parent.children[k];
        if (l.child < 0) {
            m_b.warnings << QStringLiteral("El concepto «%1» de la descomposición de «%2» no está definido")
                                .arg(m_b.codeOf(l), parent.code);
            continue;
        }
        const FiebdcConcept &c = m_b.concepts[size_t(l.child)];
        FiebdcNode n;
        n.conceptIndex = l.child;
        n.order = int(10 * (k + 1));
        n.factor = l.factor;
        n.quantity = l.quantityToUse();
        n.parentConcept = node.conceptIndex;
        n.linkIndex = int(k);
        if (isChapterLink(node, c)) {
            if (onPath[size_t(l.child)]) {
                m_b.warnings << QStringLiteral("El capítulo «%1» se contiene a sí mismo").arg(c.code);
                continue;
            }
            n.kind = FiebdcNode::Chapter;
            n.level = node.level + 1;
            if (!l.quantityStated && l.measurements.empty())
                n.quantity = 1;
        } else if (!c.isBasicPrice()) {
            n.kind = FiebdcNode::Item;
            n.level = 9;
        } else {
            continue;  // basic prices and percentages are decomposition lines only
        }
        node.children.push_back(std::move(n));
    }
}

// Reads [from, to) of the file into `out`; false on an error or a short read (the file
// shrank), left to the plain reading to report.
bool readPart(int fd, char *out, qint64 from, qint64 to)
{
    while (from < to) {
        const ssize_t n = ::pread(fd, out + from, size_t(to - from), off_t(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
    }
    return true;
}

// The whole file. Its buffer is the largest block the import asks for, filled at once: in
// pages of 2 MB, it is filled with a fraction of the page faults. Copying a large file in and
// giving its buffer its pages is a good part of the reading, and nothing can be read before
// it ends: a few threads take a share of the file each.
QByteArray readAllOf(QFile &f)
{
    const qint64 size = f.size();
    if (size <= 0 || size >= qint64(std::numeric_limits<qsizetype>::max() / 2))
        return f.readAll();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    adviseLargePages(bytes.data(), size_t(size));
    constexpr qint64 kShare = qint64(4) << 20;
    const int fd = f.handle();
    const int parts = fd < 0 ? 1 : int(std::min<qint64>(3, size / kShare));
    if (parts > 1) {
        // Shares end where the buffer's large pages do, so that no page is filled by two threads.
        constexpr qint64 kPage = qint64(2) << 20;
        const qint64 skew = qint64((uintptr_t(kPage) - (reinterpret_cast<uintptr_t>(bytes.data()) & uintptr_t(kPage - 1)))
                                   & uintptr_t(kPage - 1));
        std::vector<qint64> ends;
        for (int i = 1; i < parts; ++i)
            ends.push_back(std::min(size, skew + (size * i / parts - skew + kPage - 1) / kPage * kPage));
        ends.push_back(size);
        std::vector<std::future<bool>> others;
        bool ok = true;
        for (int i = 1; i < parts; ++i) {
            const qint64 from = ends[size_t(i) - 1], to = ends[size_t(i)];
            try {
                others.push_back(std::async(std::launch::async, readPart, fd, bytes.data(), from, to));
            } catch (const std::system_error &) {
                ok = ok && readPart(fd, bytes.data(), from, to);
            }
        }
        ok = readPart(fd, bytes.data(), 0, ends[0]) && ok;
        for (std::future<bool> &o : others)
            ok = o.get() && ok;
        // A file that grew since its size was taken is read to its end, as it is.
        if (ok && f.seek(size)) {
            bytes += f.readAll();
            return bytes;
        }
        // Anything else is read again the plain way, which tells what went wrong.
        if (!f.seek(0))
            return f.readAll();
    }
    qsizetype read = 0;
    while (read < bytes.size()) {
        const qint64 n = f.read(bytes.data() + read, bytes.size() - read);
        if (n <= 0)
            break;
        read += qsizetype(n);
    }
    bytes.truncate(read);
    // A file that grew since its size was taken is read to its end, as it is.
    if (read == qsizetype(size) && f.error() == QFileDevice::NoError)
        bytes += f.readAll();
    return bytes;
}

} // namespace

FiebdcBudget FiebdcReader::Read(const QByteArray &bytes, const QString &fileName, data::Progress *progress)
{
    FiebdcBudget b;
    Reader(bytes, fileName, progress, b).run();
    return b;
}

FiebdcBudget FiebdcReader::ReadFile(const QString &path, data::Progress *progress)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw data::DataError(QStringLiteral("No se puede abrir el fichero FIEBDC «%1»: %2").arg(path, f.errorString()));
    const QByteArray bytes = readAllOf(f);
    if (f.error() != QFileDevice::NoError)
        throw data::DataError(QStringLiteral("No se puede leer el fichero FIEBDC «%1»: %2").arg(path, f.errorString()));
    FiebdcBudget b;
    Reader(bytes, QFileInfo(path).fileName(), progress, b, true).run();
    return b;
}
