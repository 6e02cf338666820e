#pragma once
// A prepared report: its pages as display lists of positioned items (millimetres from
// the page's top left). The preview paints them, printing and the exports walk them,
// and they can be saved and loaded again without the data they came from.

#include "report/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <iterator>
#include <memory>
#include <vector>

namespace report {

enum class ItemKind { Text, Line, Rectangle, RoundRectangle, Picture, RichText, Barcode };

// How an item is drawn, apart from its place and its text. Every item one template object
// prints shares that object's look, so that a long report does not carry a copy per item; a
// picture's look holds the picture.
struct ItemLook {
    int alignment = 0x0001 | 0x0080;
    bool wordWrap = true;
    int frameSides = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    QColor fillColor;
    FontSpec font;
    int rotation = 0;
    QImage image;
    bool keepAspect = true;
    double cornerRadius = 3;
    double moduleWidth = 1;
    double ratio = 3;

    bool operator==(const ItemLook &o) const;
};

struct PreparedItem {
    ItemKind kind = ItemKind::Text;
    QRectF rect;                 // mm on the page; a line runs from top left to bottom right
    QString text;                // text, rich text (HTML) or bar-code digits
    std::shared_ptr<const ItemLook> look = defaultLook();

    // The item's own look to change, copied first when other items share it.
    ItemLook &ownLook();
    static const std::shared_ptr<const ItemLook> &defaultLook();
};

// An item as a page keeps it: its kind and place, and its text and look as the page holds them
// (valid while the page is not changed). Code that reads items takes it, and a PreparedItem
// passes for one.
struct ItemRef {
    ItemKind kind;
    QRectF rect;
    const QString &text;
    const std::shared_ptr<const ItemLook> &look;

    ItemRef(ItemKind kind, const QRectF &rect, const QString &text, const std::shared_ptr<const ItemLook> &look)
        : kind(kind), rect(rect), text(text), look(look)
    {
    }
    ItemRef(const PreparedItem &i) : kind(i.kind), rect(i.rect), text(i.text), look(i.look) {}
    operator PreparedItem() const { return PreparedItem{kind, rect, text, look}; }
};

// The items of a page. A long report keeps well over a million of them, and the items of a
// page repeat a few coordinates, texts and looks: each item is 16 bytes of indices into the
// page's own lists of the coordinates, texts and looks it uses, each held there once, and an
// item reads back exactly as it was added.
class PageItems {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ItemRef;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = ItemRef;
        const_iterator(const PageItems *items, qsizetype i) : m_items(items), m_i(i) {}
        ItemRef operator*() const { return (*m_items)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator &o) const { return m_i != o.m_i; }

    private:
        const PageItems *m_items;
        qsizetype m_i;
    };

    PageItems();
    ~PageItems();
    PageItems(const PageItems &other);
    PageItems(PageItems &&other) noexcept;
    PageItems &operator=(const PageItems &other);
    PageItems &operator=(PageItems &&other) noexcept;

    qsizetype size() const { return qsizetype(m_items.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_items.empty(); }
    qsizetype capacity() const { return qsizetype(m_items.capacity()); }
    ItemRef operator[](qsizetype i) const;
    ItemRef at(qsizetype i) const { return (*this)[i]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void append(const PreparedItem &item);
    void reserve(qsizetype n) { m_items.reserve(size_t(n)); }
    // Keeps the first `n` items (n <= size()).
    void truncate(qsizetype n);
    // Drops every item and lets their memory go.
    void clear();
    // The page is complete: the look-ups that adding needs go, and the lists keep no spare room
    // (adding again still works, a little slower the first time).
    void squeeze();

private:
    struct Packed {
        quint32 text;       // index in m_texts; kNoText for a null text
        quint32 lookKind;   // index in m_looks, the kind in the top bits
        quint16 x, y, w, h; // indices in m_numbers; kWide: the place is in m_wide
    };
    struct Lookup;
    Lookup &lookup();
    quint16 numberIndex(double v);
    quint32 textIndex(const QString &t);
    quint32 lookIndex(const std::shared_ptr<const ItemLook> &l);

    std::vector<Packed> m_items;
    std::vector<double> m_numbers;
    std::vector<QString> m_texts;
    std::vector<std::shared_ptr<const ItemLook>> m_looks;
    // Places of the items added once a page had used up the indices of its coordinates (tens
    // of thousands of different ones): by item, in the order of the items.
    std::vector<std::pair<quint32, QRectF>> m_wide;
    std::unique_ptr<Lookup> m_lookup; // while items are being added
};

struct PreparedPage {
    QSizeF size;                 // mm
    PageItems items;
};

class PreparedReport {
public:
    QString title;
    QList<PreparedPage> pages;
    // True when the pages came from a saved file rather than from preparing here.
    bool fromFile = false;

    int pageCount() const { return pages.size(); }
    bool isEmpty() const { return pages.isEmpty(); }

    // Own binary format; throws ReportError on a foreign or damaged file.
    void save(const QString &path) const;
    static PreparedReport load(const QString &path);
};

// A prepared item with the look of template object `o` (place, frame, fill, font, rotation,
// picture and bar-code settings); its kind and text are the caller's.
PreparedItem preparedItemLook(const ReportObject &o);
// The look of template object `o`, to share among the items it prints.
std::shared_ptr<const ItemLook> objectLook(const ReportObject &o);

// Plain texts of a page's items in reading order (top to bottom, left to right),
// one line per row of items. Exports and tests read pages through it.
QStringList pageTextLines(const PreparedPage &page);
QString itemPlainText(const ItemRef &item);

} // namespace report
