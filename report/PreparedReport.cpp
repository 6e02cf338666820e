/*
 * Keeps the items of a page in packed form, saves and loads whole reports, and turns pages back
 * into plain text. append() stores an item as indices into the page's lists of distinct
 * coordinates, texts and looks; operator[] follows them back to an ItemRef. The hashed look-ups
 * that find repeats are built by the first append(); squeeze() and copying leave them out, and a
 * later append() rebuilds them from the lists. Texts and looks are matched by address, so space is
 * saved only when callers share them, which load() arranges for looks through one LookReader.
 */
#include "report/PreparedReport.h"
#include "platform/CheckedSaveFile.h"
#include "report/ReportError.h"

#include <QDataStream>
#include <QFile>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace report {

namespace {

const quint32 kMagic = 0x42565052; // "BVPR"
// load() refuses numbers above this one and reads the rest with a single layout, so it has to go
// up when the fields written change.
const quint16 kVersion = 1;

QDataStream &operator<<(QDataStream &s, const FontSpec &f)
{
    return s << f.family << f.pointSize << f.bold << f.italic << f.underline << f.color;
}

QDataStream &operator>>(QDataStream &s, FontSpec &f)
{
    return s >> f.family >> f.pointSize >> f.bold >> f.italic >> f.underline >> f.color;
}

QDataStream &operator<<(QDataStream &s, const ItemRef &i)
{
    // The look is written out in full with each item, mixed with the item's own kind, rect and
    // text. LookReader::read() must take the same fields in this very order, since the stream
    // carries no names or lengths to recover by.
    const ItemLook &l = *i.look;
    s << qint32(i.kind) << i.rect << i.text << qint32(l.alignment) << l.wordWrap << qint32(l.frameSides)
      << l.frameWidth << l.frameColor << l.fillColor << l.font << qint32(l.rotation) << l.image << l.keepAspect
      << l.cornerRadius << l.moduleWidth << l.ratio;
    return s;
}

// Looks read from a file, the same ones shared again as the preparation shared them.
class LookReader {
public:
    void read(QDataStream &s, PreparedItem &i)
    {
        // Read into qint32 because that is the width written, whatever the size of the members
        // they end up in.
        qint32 kind, align, frame, rot;
        ItemLook l;
        s >> kind >> i.rect >> i.text >> align >> l.wordWrap >> frame >> l.frameWidth >> l.frameColor >> l.fillColor
            >> l.font >> rot >> l.image >> l.keepAspect >> l.cornerRadius >> l.moduleWidth >> l.ratio;
        i.kind = ItemKind(kind);
        l.alignment = align;
        l.frameSides = frame;
        l.rotation = rot;
        i.look = shared(std::move(l));
    }

private:
    // Gives back a known look equal to `l`, or keeps `l` as a new one. PageItems compares looks by
    // address, so without this every item loaded would add its own entry to the page's list of
    // looks.
    std::shared_ptr<const ItemLook> shared(ItemLook &&l)
    {
        // Looks with a picture skip the search, as they are never put in the list either.
        if (l.image.isNull())
            for (const auto &known : m_looks)
                if (*known == l)
                    return known;
        auto made = std::make_shared<const ItemLook>(std::move(l));
        // Pictures are rarely alike, and a template has few objects: the list stays short.
        if (made->image.isNull() && m_looks.size() < 256)
            m_looks.push_back(made);
        return made;
    }
    std::vector<std::shared_ptr<const ItemLook>> m_looks;
};

} // namespace

namespace {

// Stands for a null text, which takes no entry in the list; an empty text that is not null is
// stored like any other.
constexpr quint32 kNoText = 0xFFFFFFFFu;
// Kind and look share 32 bits: the kind in the top 4, the index of the look in the lower 28. Kind
// 2 with look 5 is packed as 0x20000005.
constexpr int kKindShift = 28;
constexpr quint32 kLookMask = (1u << kKindShift) - 1;
// Marks an item whose rectangle is kept whole in m_wide. It is never a real index: numberIndex()
// stops at 65535 entries, so the last index is 65534.
constexpr quint16 kWide = 0xFFFF;

// Comparing bits keeps 0.0 and -0.0 apart and lets a NaN match itself, which == on doubles would
// not.
quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Slots are chosen by the low bits of the hash, and those are mostly zero in round doubles and in
// aligned addresses; this brings the high bits down into them.
size_t mix(quint64 k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return size_t(k);
}

// Indices of a list's entries by a hash of the entry: open addressing, at most half full.
class IndexSlots {
public:
    static constexpr quint32 kEmpty = 0xFFFFFFFFu;

    // The index of the entry `same` accepts, or kEmpty with the slot noted for add().
    template <class Same>
    quint32 find(size_t hash, Same same)
    {
        if (m_slots.empty())
            m_slots.assign(64, kEmpty);
        // The size is a power of two (64, then doubled), so the mask replaces a remainder. The
        // probe ends because at least half of the slots stay empty.
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 at = m_slots[i];
            if (at == kEmpty) {
                m_free = i;
                return kEmpty;
            }
            if (same(at))
                return at;
        }
    }
    // Notes `index` in the slot find() left free; `hashOf` gives the hash of any entry, to
    // spread them again when the slots grow.
    template <class HashOf>
    void add(quint32 index, HashOf hashOf)
    {
        m_slots[m_free] = index;
        // With 64 slots, the 33rd entry makes them 128.
        if (++m_used * 2 > m_slots.size()) {
            std::vector<quint32> old(m_slots.size() * 2, kEmpty);
            old.swap(m_slots);
            const size_t mask = m_slots.size() - 1;
            for (quint32 at : old)
                if (at != kEmpty) {
                    size_t i = hashOf(at) & mask;
                    while (m_slots[i] != kEmpty)
                        i = (i + 1) & mask;
                    m_slots[i] = at;
                }
        }
    }

private:
    std::vector<quint32> m_slots;
    size_t m_free = 0;
    size_t m_used = 0;
};

// The list keeps a copy of each string, which shares its characters, so an address in use cannot
// be given to another text. Equal texts in separate buffers count as different and take two
// entries.
size_t textHash(const QString &t)
{
    return mix(quint64(quintptr(t.constData())) ^ (quint64(t.size()) << 48));
}

size_t lookHash(const ItemLook *l)
{
    return mix(quint64(quintptr(l)));
}

// A lasting object, so that operator[] can pick between it and a stored text by reference, without
// making a temporary string.
const QString &noText()
{
    static const QString none;
    return none;
}

} // namespace

// Texts are the same when they are the same characters in memory: a listing's items share the
// strings of their rows and of the figures formatted once.
struct PageItems::Lookup {
    IndexSlots numbers, texts, looks;
    std::vector<quint32> lastOfLook; // by look: its last item
};

// These are defined here because Lookup is complete only in this file, and destroying or moving
// its owner needs the whole type.
PageItems::PageItems() = default;
PageItems::~PageItems() = default;
PageItems::PageItems(PageItems &&other) noexcept = default;
PageItems &PageItems::operator=(PageItems &&other) noexcept = default;

// The look-ups are not copied; lookup() builds them again if the copy is added to.
PageItems::PageItems(const PageItems &other)
    : m_items(other.m_items), m_numbers(other.m_numbers), m_texts(other.m_texts), m_looks(other.m_looks), m_wide(other.m_wide)
{
}

PageItems &PageItems::operator=(const PageItems &other)
{
    if (this != &other) {
        m_items = other.m_items;
        m_numbers = other.m_numbers;
        m_texts = other.m_texts;
        m_looks = other.m_looks;
        m_wide = other.m_wide;
        // The old look-ups index the lists just replaced, and would give wrong entries for the new
        // ones.
        m_lookup.reset();
    }
    return *this;
}

ItemRef PageItems::operator[](qsizetype i) const
{
    // `i` must be below size(): it is not checked here.
    const Packed &p = m_items[size_t(i)];
    QRectF rect;
    if (p.x != kWide) {
        rect = QRectF(m_numbers[p.x], m_numbers[p.y], m_numbers[p.w], m_numbers[p.h]);
    } else {
        // m_wide is sorted by item number, since append() adds growing numbers and truncate()
        // removes from the end. Every item marked kWide has its entry there, so the search always
        // finds it.
        const auto at = std::lower_bound(m_wide.begin(), m_wide.end(), quint32(i),
                                         [](const std::pair<quint32, QRectF> &w, quint32 item) { return w.first < item; });
        rect = at->second;
    }
    return ItemRef(ItemKind(p.lookKind >> kKindShift), rect, p.text == kNoText ? noText() : m_texts[p.text],
                   m_looks[p.lookKind & kLookMask]);
}

// The look-ups over the lists, made on first use. After a rebuild lastOfLook is empty, which only
// costs append() its shortcut until each look is seen again.
PageItems::Lookup &PageItems::lookup()
{
    if (!m_lookup) {
        // Added to again after squeeze() or a copy: the look-ups are built from the lists.
        m_lookup = std::make_unique<Lookup>();
        for (quint32 k = 0; k < m_numbers.size(); ++k) {
            const quint64 b = bitsOf(m_numbers[k]);
            if (m_lookup->numbers.find(mix(b), [&](quint32 at) { return bitsOf(m_numbers[at]) == b; }) == IndexSlots::kEmpty)
                m_lookup->numbers.add(k, [&](quint32 at) { return mix(bitsOf(m_numbers[at])); });
        }
        for (quint32 k = 0; k < m_texts.size(); ++k) {
            const QString &t = m_texts[k];
            if (m_lookup->texts.find(textHash(t), [&](quint32 at) {
                    return m_texts[at].constData() == t.constData() && m_texts[at].size() == t.size();
                }) == IndexSlots::kEmpty)
                m_lookup->texts.add(k, [&](quint32 at) { return textHash(m_texts[at]); });
        }
        for (quint32 k = 0; k < m_looks.size(); ++k) {
            const ItemLook *l = m_looks[k].get();
            if (m_lookup->looks.find(lookHash(l), [&](quint32 at) { return m_looks[at].get() == l; }) == IndexSlots::kEmpty)
                m_lookup->looks.add(k, [&](quint32 at) { return lookHash(m_looks[at].get()); });
        }
    }
    return *m_lookup;
}

// Coordinates are the same when their bits are: what is read back is what was added. kWide
// once the page has no index left for another one.
quint16 PageItems::numberIndex(double v)
{
    const quint64 b = bitsOf(v);
    IndexSlots &known = lookup().numbers;
    const quint32 found = known.find(mix(b), [&](quint32 at) { return bitsOf(m_numbers[at]) == b; });
    if (found != IndexSlots::kEmpty)
        return quint16(found);
    if (m_numbers.size() >= kWide)
        return kWide;
    // Stored before add(), which may hash the new entry while growing.
    m_numbers.push_back(v);
    const quint32 index = quint32(m_numbers.size() - 1);
    known.add(index, [&](quint32 at) { return mix(bitsOf(m_numbers[at])); });
    return quint16(index);
}

quint32 PageItems::textIndex(const QString &t)
{
    if (t.isNull())
        return kNoText;
    IndexSlots &known = lookup().texts;
    const quint32 found = known.find(textHash(t), [&](quint32 at) {
        return m_texts[at].constData() == t.constData() && m_texts[at].size() == t.size();
    });
    if (found != IndexSlots::kEmpty)
        return found;
    m_texts.push_back(t);
    const quint32 index = quint32(m_texts.size() - 1);
    known.add(index, [&](quint32 at) { return textHash(m_texts[at]); });
    return index;
}

// Looks are compared by address, not by content: two equal looks made apart get two entries.
quint32 PageItems::lookIndex(const std::shared_ptr<const ItemLook> &l)
{
    IndexSlots &known = lookup().looks;
    const quint32 found = known.find(lookHash(l.get()), [&](quint32 at) { return m_looks[at] == l; });
    if (found != IndexSlots::kEmpty)
        return found;
    // The highest index that fits in the 28 bits is kLookMask itself, so the list may hold one
    // entry more than that. It throws before the item is stored.
    if (m_looks.size() > kLookMask)
        throw ReportError(QStringLiteral("La página tiene demasiados objetos distintos"));
    m_looks.push_back(l);
    const quint32 index = quint32(m_looks.size() - 1);
    known.add(index, [&](quint32 at) { return lookHash(m_looks[at].get()); });
    return index;
}

void PageItems::append(const PreparedItem &item)
{
    const quint32 look = lookIndex(item.look);
    // lookIndex() has just gone through lookup(), so m_lookup is set.
    Lookup &known = *m_lookup;
    if (known.lastOfLook.size() <= look)
        known.lastOfLook.resize(look + 1, IndexSlots::kEmpty);
    // An object prints its items in the same column, at the same size, often with the same
    // text, and the items of a band share their top: the item before and the last one of the
    // same look answer most of an item before any look-up.
    const quint32 last = known.lastOfLook[look];
    // Only a hint: kEmpty, or a number left behind by truncate(), may be out of range or even
    // point to an item of another look. That does no harm, because each value is compared before
    // its index is reused.
    const Packed *same = last < m_items.size() ? &m_items[last] : nullptr;
    const Packed *before = m_items.empty() ? nullptr : &m_items.back();
    // The index for one side of the rectangle, tried against the same side of those two items
    // first. Items marked kWide are passed over, as their fields index nothing.
    auto place = [&](double v, quint16 Packed::*part) {
        if (same && same->*part != kWide && bitsOf(m_numbers[same->*part]) == bitsOf(v))
            return same->*part;
        if (before && before->*part != kWide && bitsOf(m_numbers[before->*part]) == bitsOf(v))
            return before->*part;
        return numberIndex(v);
    };
    Packed p;
    p.x = place(item.rect.x(), &Packed::x);
    p.y = place(item.rect.y(), &Packed::y);
    p.w = place(item.rect.width(), &Packed::w);
    p.h = place(item.rect.height(), &Packed::h);
    // One side without an index sends the whole rectangle to m_wide, and all four fields are
    // marked because operator[] tests only x.
    if (p.x == kWide || p.y == kWide || p.w == kWide || p.h == kWide) {
        p.x = p.y = p.w = p.h = kWide;
        // The size before push_back() is the number this item is about to get; the same holds for
        // lastOfLook below.
        m_wide.emplace_back(quint32(m_items.size()), item.rect);
    }
    // The null test matters because a null and an empty text can share the same address and size;
    // without it a null text could come back as an empty one.
    if (same && same->text != kNoText && m_texts[same->text].constData() == item.text.constData()
        && m_texts[same->text].size() == item.text.size() && !item.text.isNull())
        p.text = same->text;
    else
        p.text = textIndex(item.text);
    p.lookKind = look | (quint32(item.kind) << kKindShift);
    known.lastOfLook[look] = quint32(m_items.size());
    m_items.push_back(p);
}

void PageItems::truncate(qsizetype n)
{
    if (n >= size())
        return;
    // Numbers, texts and looks of the removed items stay in their lists, so the look-ups remain
    // valid and later items can use them again.
    m_items.resize(size_t(n));
    while (!m_wide.empty() && m_wide.back().first >= quint32(n))
        m_wide.pop_back();
}

void PageItems::clear()
{
    *this = PageItems();
}

// Meant for a page that is complete: it frees the look-ups and the spare capacity. Adding
// afterwards is allowed, at the price of rebuilding the look-ups.
void PageItems::squeeze()
{
    m_lookup.reset();
    m_items.shrink_to_fit();
    m_numbers.shrink_to_fit();
    m_texts.shrink_to_fit();
    m_looks.shrink_to_fit();
    m_wide.shrink_to_fit();
}

// LookReader merges looks that compare equal here, so a field left out would make loaded items
// take on another item's value for it.
bool ItemLook::operator==(const ItemLook &o) const
{
    return alignment == o.alignment && wordWrap == o.wordWrap && frameSides == o.frameSides && frameWidth == o.frameWidth
        && frameColor == o.frameColor && fillColor == o.fillColor && font == o.font && rotation == o.rotation
        && image == o.image && keepAspect == o.keepAspect && cornerRadius == o.cornerRadius
        && moduleWidth == o.moduleWidth && ratio == o.ratio;
}

const std::shared_ptr<const ItemLook> &PreparedItem::defaultLook()
{
    static const std::shared_ptr<const ItemLook> look = std::make_shared<const ItemLook>();
    return look;
}

// The look to modify for this item alone: a shared one is copied first, so that other holders keep
// theirs. Call it again after copying the item, since the copy shares the look and would change
// too.
ItemLook &PreparedItem::ownLook()
{
    if (look.use_count() > 1 || look == defaultLook()) {
        auto copy = std::make_shared<ItemLook>(*look);
        // Taken before the move, which empties `copy`; `look` itself only gives const access.
        ItemLook &ref = *copy;
        look = std::move(copy);
        return ref;
    }
    return const_cast<ItemLook &>(*look);
}

void PreparedReport::save(const QString &path) const
{
    platform::CheckedSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("No se puede guardar el informe \"%1\": %2").arg(path, f.errorString()));
    QDataStream s(&f);
    // Fixed here and in load(), so that Qt's types are encoded alike whichever Qt version runs the
    // program.
    s.setVersion(QDataStream::Qt_6_4);
    s << kMagic << kVersion << title << qint32(pages.size());
    for (const PreparedPage &p : pages) {
        s << p.size << qint32(p.items.size());
        for (const ItemRef &i : p.items)
            s << i;
    }
    // A failed stream skips commit(), so a report written in part is not committed.
    if (s.status() != QDataStream::Ok || !f.commit())
        throw ReportError(QStringLiteral("No se puede guardar el informe \"%1\": %2").arg(path, f.errorString()));
}

PreparedReport PreparedReport::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("No se puede abrir el informe \"%1\": %2").arg(path, f.errorString()));
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_4);
    // A file too short to hold the mark leaves zero here, and is refused as not being a report.
    quint32 magic = 0;
    quint16 version = 0;
    s >> magic >> version;
    if (magic != kMagic)
        throw ReportError(QStringLiteral("El fichero \"%1\" no es un informe preparado de Bravonetta.").arg(path));
    if (version > kVersion)
        throw ReportError(QStringLiteral("El informe \"%1\" es de una versión posterior del programa.").arg(path));
    PreparedReport r;
    // One reader for all the pages, so that they share their looks too.
    LookReader looks;
    qint32 n = 0;
    s >> r.title >> n;
    // Checking the status in both loops stops at the first failed read, instead of running on
    // through a large count from a damaged file. What was read until then is dropped by the throw
    // below.
    for (qint32 p = 0; p < n && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        qint32 count = 0;
        s >> page.size >> count;
        for (qint32 k = 0; k < count && s.status() == QDataStream::Ok; ++k) {
            PreparedItem item;
            looks.read(s, item);
            page.items.append(item);
        }
        page.items.squeeze();
        r.pages.append(std::move(page));
    }
    if (s.status() != QDataStream::Ok || n < 0)
        throw ReportError(QStringLiteral("El informe \"%1\" está dañado.").arg(path));
    r.fromFile = true;
    return r;
}

// The characters an item shows, or for a barcode its content. Rich text is parsed as HTML to lose
// its tags; other kinds give an empty string, which pageTextLines() skips.
QString itemPlainText(const ItemRef &item)
{
    switch (item.kind) {
    case ItemKind::Text:
    case ItemKind::Barcode:
        return item.text;
    case ItemKind::RichText: {
        QTextDocument doc;
        doc.setHtml(item.text);
        return doc.toPlainText();
    }
    default:
        return QString();
    }
}

// Joins the texts of a page into rows, top to bottom and left to right, with one space between
// items. Tops at 10.0 and 10.4 make one line; one at 11.0 starts the next.
QStringList pageTextLines(const PreparedPage &page)
{
    struct Entry {
        double y, x, bottom;
        QString text;
    };
    std::vector<Entry> entries;
    for (const ItemRef &i : page.items) {
        const QString t = itemPlainText(i);
        if (t.trimmed().isEmpty())
            continue;
        entries.push_back({i.rect.top(), i.rect.left(), i.rect.bottom(), t});
    }
    // Tops within 0.5 count as level and are ordered by x; items level in both keep their order on
    // the page.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (std::abs(a.y - b.y) > 0.5)
            return a.y < b.y;
        return a.x < b.x;
    });
    QStringList lines;
    // Far above any real top, it means that no row has begun, so no empty line is added before the
    // first and none for a page without text.
    double rowY = -1e9;
    QString current;
    for (const Entry &e : entries) {
        // Measured from the first item of the row, not from the previous one, so a row cannot
        // drift downwards.
        if (std::abs(e.y - rowY) > 0.5) {
            if (rowY > -1e9)
                lines.append(current);
            current.clear();
            rowY = e.y;
        } else {
            current += QLatin1Char(' ');
        }
        // Line breaks inside an item become spaces, so a wrapped text still gives a single line.
        current += e.text.simplified();
    }
    if (rowY > -1e9)
        lines.append(current);
    return lines;
}

// Makes a new look at each call, without a picture. Items of the same object should share one
// result, as PageItems tells looks apart by address.
std::shared_ptr<const ItemLook> objectLook(const ReportObject &o)
{
    auto l = std::make_shared<ItemLook>();
    l->alignment = o.alignment;
    l->wordWrap = o.wordWrap;
    l->frameSides = o.frameSides;
    l->frameWidth = o.frameWidth;
    l->frameColor = o.frameColor;
    l->fillColor = o.fillColor;
    l->font = o.font;
    l->rotation = o.rotation;
    l->keepAspect = o.keepAspect;
    l->cornerRadius = o.cornerRadius;
    l->moduleWidth = o.moduleWidth;
    l->ratio = o.ratio;
    return l;
}

// Fills in only the place and the look; kind and text keep their defaults until the caller sets
// them.
PreparedItem preparedItemLook(const ReportObject &o)
{
    PreparedItem it;
    it.rect = o.rect;
    it.look = objectLook(o);
    return it;
}

} // namespace report
