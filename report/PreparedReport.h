#pragma once
// A prepared report: its pages as display lists of positioned items (millimetres from
// the page's top left). The preview paints them, printing and the exports walk them,
// and they can be saved and loaded again without the data they came from.

#include "report/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>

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

struct PreparedPage {
    QSizeF size;                 // mm
    QList<PreparedItem> items;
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
QString itemPlainText(const PreparedItem &item);

} // namespace report
