/*
 * Assembles a ReportTemplate in code. T wraps one text object; its formatting calls return the
 * same T, so they chain, and the result converts to a ReportObject when put in a band's list.
 * Builder appends each band to `t` in call order, and data, header and footer all go through
 * band(), which names the objects.
 */
#pragma once
// The pieces shipped templates are drawn with: a text object with its formatting calls, a
// line, and a builder of bands (data, header and footer bands naming their datasets), in
// millimetres on an A4 page.

#include "report/ReportTemplate.h"

#include <QColor>
#include <QList>
#include <QString>

namespace reports::kit {

using namespace report;

inline const QString kMoney = QStringLiteral("###,###,##0.00");
inline const QString kQty = QStringLiteral("###,###,##0.00");
inline const QColor kChapterFill(0xE4, 0xEA, 0xF4);
inline const QColor kTitleFill(0x1F, 0x3F, 0x77);

// Bits with Qt's alignment values: the low four bits hold the horizontal part, the higher ones the
// vertical part.
constexpr int kLeft = 0x0001, kRight = 0x0002, kHCenter = 0x0004, kVCenter = 0x0080, kTop = 0x0020;

struct T {
    ReportObject o;
    T(double x, double y, double w, double h, const QString &memo)
    {
        o.type = ObjectType::Text;
        o.rect = QRectF(x, y, w, h);
        o.text = memo;
        o.wordWrap = false;
        o.font.family = QStringLiteral("DejaVu Sans");
        o.font.pointSize = 8;
        o.alignment = kLeft | kVCenter;
    }
    T &fmt(const QString &f) { o.displayFormat = f; return *this; }
    // Assigns both parts of the alignment, as center() does, so a top() called earlier in the
    // chain is lost.
    T &right() { o.alignment = kRight | kVCenter; return *this; }
    T &center() { o.alignment = kHCenter | kVCenter; return *this; }
    // Keeps the horizontal bits and replaces the vertical ones: after right(), 0x0082 & 0x000F
    // leaves 0x0002, and adding kTop gives 0x0022.
    T &top() { o.alignment = (o.alignment & 0x000F) | kTop; return *this; }
    T &small() { o.font.pointSize = 7; return *this; }
    T &bold() { o.font.bold = true; return *this; }
    T &italic() { o.font.italic = true; return *this; }
    T &size(double pt) { o.font.pointSize = pt; return *this; }
    T &color(const QColor &c) { o.font.color = c; return *this; }
    T &fill(const QColor &c) { o.fillColor = c; return *this; }
    T &frame(int sides) { o.frameSides = sides; return *this; }
    // Wrapped text also turns on the object's stretch flag; the constructor leaves wrapping off.
    T &wrap() { o.wordWrap = true; o.stretch = true; return *this; }
    T &visible(const QString &expr) { o.visibleWhen = expr; return *this; }
    operator ReportObject() const { return o; }
};

inline ReportObject line(double x, double y, double w)
{
    ReportObject o;
    o.type = ObjectType::Line;
    o.rect = QRectF(x, y, w, 0);
    o.frameWidth = 0.3;
    return o;
}

class Builder {
public:
    ReportTemplate t;
    // Last object number given. It runs on across bands: after a first band of three objects, the
    // next band starts at Memo4.
    int n = 0;

    Band &band(BandType type, const QString &name, double height, QList<ReportObject> objects = {})
    {
        Band b;
        b.type = type;
        b.name = name;
        b.height = height;
        // Overwrites any name an object already had. The list is a by-value parameter, so the
        // caller's own objects keep theirs.
        for (ReportObject &o : objects)
            o.name = QStringLiteral("Memo%1").arg(++n);
        b.objects = objects;
        t.bands.append(b);
        // The reference points into `t.bands`; use it before adding another band, since a later
        // append may move the elements.
        return t.bands.last();
    }
    Band &data(const QString &name, const QString &dataset, const QString &master, double height,
               QList<ReportObject> objects)
    {
        Band &b = band(BandType::Data, name, height, objects);
        b.dataset = dataset;
        b.master = master;
        b.stretch = true;
        return b;
    }
    Band &footer(const QString &name, const QString &dataBand, double height, QList<ReportObject> objects)
    {
        Band &b = band(BandType::DataFooter, name, height, objects);
        b.dataBand = dataBand;
        return b;
    }
    Band &header(const QString &name, const QString &dataBand, double height, QList<ReportObject> objects)
    {
        Band &b = band(BandType::DataHeader, name, height, objects);
        b.dataBand = dataBand;
        return b;
    }
};

} // namespace reports::kit
