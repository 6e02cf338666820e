#pragma once
// A FIEBDC-3 (".bc3") budget as the file states it, before it is written into a works' tables:
// the concepts of the ~C/~T records, their decompositions (~D, ~Y), the measurement lines (~M),
// the ~V header and the ~K parameters, and the budget tree built from the root concept: chapters
// (nested as deep as the file nests them) and items, each with its factor and quantity.
//
// Codes are matched without their trailing "#" and without the synonyms after a "\" on ~C, since
// programs write "01#", "01" and "01##\" for the same concept in different records.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// A text of the budget as UTF-8, kept in the budget's FiebdcStore.
class FiebdcText {
public:
    FiebdcText() = default;
    FiebdcText(const char *data, size_t size) : m_data(data), m_size(uint32_t(size)) {}
    bool isEmpty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    const char *data() const { return m_data; }
    QString toString() const { return QString::fromUtf8(m_data, qsizetype(m_size)); }

private:
    const char *m_data = nullptr;
    uint32_t m_size = 0;
};

// Walks UTF-8 strictly (shortest forms, no surrogates, nothing past U+10FFFF), handing every
// character past ASCII to `other`; false at the first invalid byte or where `other` says so.
// Texts are mostly ASCII: that goes eight bytes at a time.
template <class Other> bool walkUtf8(const unsigned char *p, size_t n, Other &&other)
{
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (!other(cp))
            return false;
        i += len;
    }
    return true;
}

// Room for the texts and measurements of a budget: a few large blocks instead of one block for
// each, which a price base would need by the tens of thousands. What it hands out stays put
// until it goes, and is never destroyed one by one (it must need no destructor).
class FiebdcStore {
public:
    FiebdcText add(const char *bytes, size_t n)
    {
        char *to = allocate(n);
        if (n)
            std::memcpy(to, bytes, n);
        return FiebdcText(to, n);
    }
    // Room for `n` bytes aligned to `align` (a power of two), to be filled before use.
    char *allocate(size_t n, size_t align = 1)
    {
        if (n == 0)
            return nullptr;
        const size_t pad = size_t(-reinterpret_cast<uintptr_t>(m_next)) & (align - 1);
        if (n + pad <= m_left) {
            m_next += pad;
            m_left -= pad;
        } else {
            // Blocks grow with the budget, up to a size that wastes little at the end of one;
            // a text larger than that gets a block of its own.
            m_blockSize = std::min<size_t>(2 * m_blockSize, kLargestBlock);
            const size_t size = std::max(n, m_blockSize);
            char *block = newBlock(size);
            if (size > m_blockSize)
                return block;   // the current block keeps its room
            m_next = block;
            m_left = size;
        }
        char *to = m_next;
        m_next += n;
        m_left -= n;
        return to;
    }
    // The blocks of `other` become this store's, with what they hold where it is.
    void adopt(FiebdcStore &&other)
    {
        for (auto &block : other.m_blocks)
            m_blocks.push_back(std::move(block));
        other.m_blocks.clear();
        other.m_next = nullptr;
        other.m_left = 0;
    }
private:
    // Blocks of 2 MB and more take pages of that size where the system offers them: a large
    // budget fills them from start to end, and the first touch of every 4 KB page costs more
    // than filling it.
    static constexpr size_t kLargestBlock = size_t(2) << 20;
    char *newBlock(size_t size);
    struct Free {
        void operator()(char *p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<char[], Free>> m_blocks;
    char *m_next = nullptr;
    size_t m_left = 0;
    size_t m_blockSize = size_t(1) << 12;
};

// One line of a ~M record: type \ comment \ units \ length \ width \ height.
class FiebdcMeasurementLine {
public:
    enum Value { Units, Length, Width, Height };

    // Texts that many lines repeat are kept once by the budget (FiebdcBudget::words), and
    // blank ones not at all.
    const QString &type() const { return orBlank(m_type); }
    const QString &comment() const { return orBlank(m_comment); }
    void setType(const QString *t) { m_type = t; }
    void setComment(const QString *t) { m_comment = t; }

    // A blank value is none.
    std::optional<double> value(Value v) const
    {
        return m_stated & (1u << v) ? std::optional<double>(m_values[v]) : std::nullopt;
    }
    void setValue(Value v, std::optional<double> x)
    {
        m_values[v] = x.value_or(0);
        m_stated = uint8_t(x ? m_stated | (1u << v) : m_stated & ~(1u << v));
    }
    std::optional<double> units() const { return value(Units); }
    std::optional<double> length() const { return value(Length); }
    std::optional<double> width() const { return value(Width); }
    std::optional<double> height() const { return value(Height); }

    // The units a measurement table stores: 0 when blank, 1 when blank or 0 while a dimension
    // is not 0 (a line giving only a length counts once).
    double unitsOrOne() const;

    static const QString &orBlank(const QString *t)
    {
        static const QString blank;
        return t ? *t : blank;
    }

private:
    // The four numbers side by side, and which of them the line states: a price base has
    // several lines for every item.
    double m_values[4] = {};
    const QString *m_type = nullptr;
    const QString *m_comment = nullptr;
    uint8_t m_stated = 0;
};

// One ~M record: the measurement of a child inside its parent. Its lines lie side by side in
// the budget's store.
class FiebdcMeasurement {
public:
    const QString &positions() const { return FiebdcMeasurementLine::orBlank(m_positions); }   // field 2 as written
    std::optional<double> total() const { return m_totalStated ? std::optional<double>(m_total) : std::nullopt; }   // field 3
    std::span<const FiebdcMeasurementLine> lines() const { return {m_lines, m_lineCount}; }

    void setPositions(const QString *t) { m_positions = t; }
    void setTotal(std::optional<double> t)
    {
        m_total = t.value_or(0);
        m_totalStated = t.has_value();
    }
    void setLines(const FiebdcMeasurementLine *lines, size_t count)
    {
        m_lines = lines;
        m_lineCount = uint32_t(count);
    }

private:
    const QString *m_positions = nullptr;
    double m_total = 0;
    const FiebdcMeasurementLine *m_lines = nullptr;
    uint32_t m_lineCount = 0;
    bool m_totalStated = false;
};
static_assert(std::is_trivially_destructible_v<FiebdcMeasurementLine>);
static_assert(std::is_trivially_destructible_v<FiebdcMeasurement>);

// The measurements of one link. A price base has several links for every item and most have
// none: they take one word, and the ones that come lie side by side in the budget's store after
// their count and room.
class FiebdcMeasurements {
public:
    bool empty() const { return m_block == nullptr; }
    size_t size() const { return m_block ? m_block->size : 0; }
    const FiebdcMeasurement &operator[](size_t i) const { return items()[i]; }
    const FiebdcMeasurement &at(size_t i) const
    {
        if (i >= size())
            throw std::out_of_range("FiebdcMeasurements::at");
        return items()[i];
    }
    const FiebdcMeasurement *begin() const { return m_block ? items() : nullptr; }
    const FiebdcMeasurement *end() const { return begin() + size(); }

    // Room for `capacity` measurements in `store`, the first time; then one more of them.
    void append(const FiebdcMeasurement &m, size_t capacity, FiebdcStore &store)
    {
        if (!m_block) {
            m_block = reinterpret_cast<Block *>(
                store.allocate(sizeof(Block) + capacity * sizeof(FiebdcMeasurement), alignof(Block)));
            m_block->size = 0;
            m_block->capacity = uint32_t(capacity);
        }
        if (m_block->size >= m_block->capacity)
            throw std::length_error("FiebdcMeasurements::append");
        new (items() + m_block->size) FiebdcMeasurement(m);
        ++m_block->size;
    }

private:
    struct alignas(8) Block {
        uint32_t size;       // the measurements follow
        uint32_t capacity;
    };
    static_assert(alignof(FiebdcMeasurement) <= alignof(Block) && sizeof(Block) % alignof(FiebdcMeasurement) == 0);
    FiebdcMeasurement *items() const { return reinterpret_cast<FiebdcMeasurement *>(m_block + 1); }

    Block *m_block = nullptr;
};

// One child of a decomposition (~D or ~Y): code \ factor \ quantity.
struct FiebdcLink {
    double factor = 1;               // blank: 1
    double quantity = 0;             // blank: 0
    FiebdcMeasurements measurements;
    // The code without its trailing "#", as an index into FiebdcBudget::keys: a price base has
    // several links for every item, most of them to the same few basic prices.
    int key = -1;
    int child = -1;                  // index into FiebdcBudget::concepts; -1: never defined
    uint16_t codeHashes = 0;         // the "#" the list writes after the key
    bool quantityStated = false;

    double effectiveQuantity() const { return factor * quantity; }
    // The quantity the measurements give (each ~M's total, or the sum of its lines when it
    // states none); none without measurements. The file's prices follow it where it differs
    // from the quantity of the list.
    std::optional<double> measuredQuantity() const;
    double quantityToUse() const { return measuredQuantity().value_or(quantity); }
};
static_assert(std::is_trivially_copyable_v<FiebdcLink> && std::is_trivially_destructible_v<FiebdcLink>);

// The links of a decomposition, side by side in the budget's store: a price base has a
// decomposition for nearly every concept.
class FiebdcLinks {
public:
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    FiebdcLink *begin() { return m_data; }
    FiebdcLink *end() { return m_data + m_size; }
    const FiebdcLink *begin() const { return m_data; }
    const FiebdcLink *end() const { return m_data + m_size; }
    FiebdcLink &operator[](size_t i) { return m_data[i]; }
    const FiebdcLink &operator[](size_t i) const { return m_data[i]; }

    // `links` instead of these, or after them (`append`), in room of `store`.
    void set(const std::vector<FiebdcLink> &links, bool append, FiebdcStore &store)
    {
        const size_t kept = append ? m_size : 0, n = kept + links.size();
        FiebdcLink *to = n ? reinterpret_cast<FiebdcLink *>(store.allocate(n * sizeof(FiebdcLink), alignof(FiebdcLink)))
                           : nullptr;
        if (kept)
            std::memcpy(static_cast<void *>(to), m_data, kept * sizeof(FiebdcLink));
        if (!links.empty())
            std::memcpy(static_cast<void *>(to + kept), links.data(), links.size() * sizeof(FiebdcLink));
        m_data = to;
        m_size = uint32_t(n);
    }

private:
    FiebdcLink *m_data = nullptr;
    uint32_t m_size = 0;
};

// A concept (~C) with its long text (~T) and its decomposition.
struct FiebdcConcept {
    QString code;                    // first code of the ~C field, trimmed, "#" kept
    QString key;                     // code without the trailing "#"
    // The summary and the ~T, kept as UTF-8 in the budget's store: texts are most of a price
    // base's bytes and UTF-16 would take twice their room while the whole budget is in memory.
    // summary() and text() give them decoded.
    FiebdcText summaryUtf8;
    FiebdcText textUtf8;
    double price = 0;                // first value of the price field
    int hashes = 0;                  // trailing "#": 2 the root, 1 a chapter, 0 anything else
    bool priceStated = false;        // false when the field is blank
    bool defined = false;            // false: only named by other records, no ~C
    FiebdcLinks children;

    QString summary() const { return summaryUtf8.toString(); }
    QString text() const { return textUtf8.toString(); }
    // Words that concepts repeat are kept once by the budget (FiebdcBudget::words), and blank
    // ones not at all.
    const QString &unit() const { return FiebdcMeasurementLine::orBlank(m_unit); }
    const QString &date() const { return FiebdcMeasurementLine::orBlank(m_date); }
    const QString &type() const { return FiebdcMeasurementLine::orBlank(m_type); }   // ~C type field as written (trimmed)
    void setUnit(const QString *w) { m_unit = w; }
    void setDate(const QString *w) { m_date = w; }
    void setType(const QString *w) { m_type = w; }
    bool isRoot() const { return hashes >= 2; }
    bool isChapter() const { return hashes == 1; }
    // The type a budget row keeps: the ~C type when it is an integer, "0" otherwise.
    QString tableType() const;
    // A basic price (labour, machinery, material...) or a percentage: not a budget row, only a
    // decomposition line.
    bool isBasicPrice() const;
    // The decomposition-line type ("0" labour, "1" materials, "2" machinery, "3" industrial;
    // empty when the ~C type has no equivalent).
    QString decompositionType() const { return DecompositionType(type()); }
    static QString DecompositionType(const QString &cType);

private:
    const QString *m_unit = nullptr;
    const QString *m_date = nullptr;
    const QString *m_type = nullptr;
};

// A row of the budget tree.
struct FiebdcNode {
    enum Kind { Root, Chapter, Item };
    Kind kind = Root;
    int conceptIndex = -1;                // index into FiebdcBudget::concepts
    int level = 0;                   // 0 root, 1.. chapters by depth, 9 items
    int order = 0;                   // 10 × position in the parent's list (10, 20 ...)
    double factor = 1;
    double quantity = 1;             // chapters without a stated quantity count once
    int parentConcept = -1;          // the decomposition holding this row's link
    int linkIndex = -1;              // ... and the link's position in it
    std::vector<FiebdcNode> children;

    double effectiveQuantity() const { return factor * quantity; }
};

// The ~K parameters, sub-field by sub-field.
struct FiebdcParameters {
    bool present = false;
    QStringList decimals;            // field 1 (and field 3 of the newer versions) as written
    QString currency;
    std::optional<double> indirectCosts;   // CI
    std::optional<double> overheads;       // GG
    std::optional<double> profit;          // BI
    std::optional<double> discount;        // BAJA
    std::optional<double> vat;             // IVA
};

// The definitions (indexes into FiebdcBudget::concepts) of one key, in file order: nearly always
// one.
class FiebdcDefinitions {
public:
    FiebdcDefinitions() = default;
    FiebdcDefinitions(int first, const std::vector<int> *more) : m_first(first), m_more(more) {}
    bool empty() const { return m_first < 0; }
    size_t size() const { return m_first < 0 ? 0 : 1 + (m_more ? m_more->size() : 0); }
    int back() const { return m_more && !m_more->empty() ? m_more->back() : m_first; }
    int operator[](size_t i) const { return i == 0 ? m_first : (*m_more)[i - 1]; }

private:
    int m_first = -1;
    const std::vector<int> *m_more = nullptr;
};

// Indexes found by the text of their key, the caller saying which key each index has: open
// addressing over one array of indexes. A price base has tens of thousands of codes, and a hash
// of strings would keep a node and spare room for each of them.
class FiebdcKeyTable {
public:
    template <class KeyAt> int find(QStringView key, KeyAt &&keyAt) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        const size_t h = HashOf(key);
        // A slot keeps its key's hash: a key is only fetched and compared when its hash is the
        // one looked for, not at every slot a probe passes.
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            const Slot &slot = m_slots[s];
            if (slot.index < 0)
                return -1;
            if (slot.hash == uint32_t(h) && Same(keyAt(slot.index), key))
                return slot.index;
        }
    }
    // `index`'s key must not be in the table yet.
    template <class KeyAt> void insert(int index, KeyAt &&keyAt)
    {
        if (2 * (m_count + 1) > m_slots.size()) {
            std::vector<Slot> old(std::max<size_t>(2 * m_slots.size(), 256));
            old.swap(m_slots);
            for (const Slot &slot : old)
                if (slot.index >= 0)
                    place(slot);
        }
        place({index, uint32_t(HashOf(keyAt(index)))});
        ++m_count;
    }
    void clear()
    {
        m_slots = {};
        m_count = 0;
    }

private:
    struct Slot {
        int index = -1;   // -1 free
        uint32_t hash = 0;
    };

    // Codes are short: a plain multiplicative hash of their characters does, and costs a
    // fraction of a general-purpose one.
    static size_t HashOf(QStringView key)
    {
        uint64_t h = 0xCBF29CE484222325ULL ^ uint64_t(key.size());
        for (const QChar c : key)
            h = (h ^ c.unicode()) * 0x100000001B3ULL;
        return size_t(h ^ (h >> 29));
    }
    static bool Same(QStringView a, QStringView b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
    }

    void place(Slot slot)
    {
        const size_t mask = m_slots.size() - 1;
        size_t s = slot.hash & mask;
        while (m_slots[s].index >= 0)
            s = (s + 1) & mask;
        m_slots[s] = slot;
    }

    std::vector<Slot> m_slots;   // a power of two, at most half of them taken
    size_t m_count = 0;
};

class FiebdcBudget {
public:
    // The concepts' texts and the links' measurements point into the budget's own stores: it
    // moves, it is not copied.
    FiebdcBudget() = default;
    FiebdcBudget(FiebdcBudget &&) = default;
    FiebdcBudget &operator=(FiebdcBudget &&) = default;
    FiebdcBudget(const FiebdcBudget &) = delete;
    FiebdcBudget &operator=(const FiebdcBudget &) = delete;

    // ~V
    QString owner;
    QString formatVersion;
    QString program;
    QString declaredCharset;         // as the file states it (may be empty)
    QString charset;                 // what was used to read it: "UTF-8", "850", "437", "ANSI"
    QString comment;

    FiebdcParameters parameters;
    std::vector<FiebdcConcept> concepts;
    int root = -1;                   // index of the root concept
    FiebdcNode tree;                 // the root node
    QStringList warnings;            // what was tolerated: undefined children, loops...
    std::vector<QString> keys;       // every code the decompositions list, once, without its "#"
    FiebdcStore textStore;           // the concepts' summaries and long texts
    FiebdcStore store;               // the decompositions' links, their measurements and lines
    std::deque<QString> words;       // the words of concepts and measurements, each kept once

    // The code a decomposition line lists, without its "#" and as the list writes it.
    const QString &keyOf(const FiebdcLink &l) const { return keys[size_t(l.key)]; }
    QString codeOf(const FiebdcLink &l) const
    {
        return l.codeHashes == 0 ? keyOf(l) : keyOf(l) + QString(l.codeHashes, QLatin1Char('#'));
    }

    // Latest definition of a code (with or without its "#"), or -1.
    int find(const QString &code) const;
    // Every definition of a key, in file order.
    FiebdcDefinitions definitionsOf(QStringView key) const
    {
        const int first = m_definitions.find(key, [this](int i) -> const QString & { return concepts[size_t(i)].key; });
        if (first < 0 || m_moreDefinitions.isEmpty())
            return FiebdcDefinitions(first, nullptr);
        const auto it = m_moreDefinitions.constFind(first);
        return FiebdcDefinitions(first, it == m_moreDefinitions.constEnd() ? nullptr : &*it);
    }
    // The concept `conceptIndex`, its key set, as the latest definition of its key.
    void addDefinition(int conceptIndex);

    const FiebdcConcept &conceptOf(const FiebdcNode &n) const { return concepts[size_t(n.conceptIndex)]; }
    const FiebdcLink *linkOf(const FiebdcNode &n) const;

    // The price of a concept: the stated one, or the sum of its decomposition when the file
    // leaves it blank (percentage lines apply to the lines before them).
    double price(int conceptIndex) const;
    // The file states the concept's price: a blank price does not, and neither does a 0 over a
    // decomposition (generators write 0 and leave the price to the decomposition).
    bool statesPrice(int conceptIndex) const;
    // Every concept's price at once, walked without recursion (decompositions may nest as
    // deep as a file likes); a decomposition that contains itself counts 0 where it recurs.
    std::vector<double> prices() const;
    // The decomposition of a concept summed from its lines, whatever price it states, with
    // `prices` as the lines' prices.
    double decompositionSum(int conceptIndex, const std::vector<double> &prices) const;

    // A percentage line: its code holds a "%" (what stands before it is the mask of the codes
    // it applies to). Its amount is factor x quantity x the lines above it
    // whose codes begin with the mask.
    static bool IsPercentage(const QString &key, const QString &unit);
    static QString PercentageMask(const QString &key);
    bool isPercentageLink(const FiebdcLink &l) const;
    // The budget's total from its tree: factor × quantity × price over the root's children.
    double total() const;

    // Counts of the tree, for the import's summary and tests.
    int chapterCount() const;
    int itemCount() const;

    static QString KeyOf(const QString &code);

private:
    FiebdcKeyTable m_definitions;                      // the first definition of each key
    QHash<int, std::vector<int>> m_moreDefinitions;    // by the first: the later ones, in file order
};
