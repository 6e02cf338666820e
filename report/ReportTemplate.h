#pragma once
// The template of a report: page setup, bands with their objects, and the variables
// of the report's dictionary grouped in categories. Stored as versioned XML in files
// that keep the names the catalogue gives them ("Historico.frf").
//
// Geometry is in millimetres; an object's position is relative to its band's top left.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

enum class BandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    DataHeader,   // printed before the rows of its data band
    Data,         // one per row of its dataset; nested under a master data band
    DataFooter,   // after the rows of its data band
    GroupHeader,  // when its condition changes, within its data band
    GroupFooter,  // closes its group header
};

QString bandTypeName(BandType type);          // stable name used in files
BandType bandTypeFromName(const QString &name, bool *ok = nullptr);
QString bandTypeCaption(BandType type);        // caption shown to the user
QList<BandType> allBandTypes();

enum class ObjectType { Text, Picture, Line, Rectangle, RoundRectangle, RichText, Barcode };

QString objectTypeName(ObjectType type);
ObjectType objectTypeFromName(const QString &name, bool *ok = nullptr);
QString objectTypeCaption(ObjectType type);

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    bool operator==(const FontSpec &) const = default;
};

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    QRectF rect;                 // mm, relative to the band
    // Text and rich text: the memo with [expressions]; bar code: its text (usually one
    // [expression]); picture from a field: "dataset.field" in `field`.
    QString text;
    QString displayFormat;       // "###,###,##0.00", "dd/mm/yyyy"; empty: general form
    int alignment = 0x0001 | 0x0080; // Qt::AlignLeft | Qt::AlignTop
    bool wordWrap = true;
    bool stretch = false;        // grows downwards to fit its text
    int frameSides = 0;
    double frameWidth = 0.2;     // mm
    QColor frameColor = Qt::black;
    QColor fillColor;            // invalid: transparent
    FontSpec font;
    int rotation = 0;            // degrees, counter-clockwise: 0, 90, 180, 270
    QByteArray picture;          // embedded picture bytes
    QString field;               // picture from a blob field
    bool keepAspect = true;
    double cornerRadius = 3;     // rounded rectangle, mm
    double moduleWidth = 1;      // bar code
    double ratio = 3;            // bar code
    QString visibleWhen;         // expression; empty: always
    bool operator==(const ReportObject &) const = default;
};

struct Band {
    BandType type = BandType::Data;
    QString name;
    double height = 10;          // mm
    QString dataset;             // data bands: the engine data set walked
    QString master;              // data bands: master data band name; empty at top level
    QString dataBand;            // headers, footers, group headers: the data band served
    QString groupHeader;         // group footers: the group header closed
    QString condition;           // group headers: expression whose change starts a group
    bool pageBreakBefore = false;
    bool pageBreakAfter = false;
    bool printIfEmpty = false;
    bool stretch = false;
    bool keepTogether = false;
    QString visibleWhen;
    QList<ReportObject> objects;
    bool operator==(const Band &) const = default;
};

struct PageSetup {
    QString paper = QStringLiteral("A4");
    QSizeF size = QSizeF(210, 297); // mm, portrait
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int columns = 1;
    double columnGap = 0;
    QSizeF pageSize() const { return landscape ? size.transposed() : size; }
    bool operator==(const PageSetup &) const = default;
};

enum class VariableKind { Expression, Text, Field };

struct Variable {
    QString name;
    QString category;
    VariableKind kind = VariableKind::Expression;
    QString value;               // expression text, literal text, or "dataset.field"
    bool operator==(const Variable &) const = default;
};

class ReportTemplate {
public:
    static constexpr int FormatVersion = 1;

    PageSetup page;
    QList<Band> bands;
    QStringList categories;
    QList<Variable> variables;
    bool doublePass = false;     // forced second pass (TOTALPAGES in texts sets it too)

    // Throws ReportError with a Spanish message on a missing, foreign or damaged file.
    static ReportTemplate load(const QString &path);
    void save(const QString &path) const;
    static ReportTemplate fromXml(const QByteArray &xml, const QString &fileName);
    QByteArray toXml() const;

    int findVariable(const QString &name) const; // -1 when absent
    Band *findBand(const QString &name);
    const Band *findBand(const QString &name) const;
    QString uniqueBandName(BandType type) const;
    QString uniqueObjectName(ObjectType type) const;

    bool operator==(const ReportTemplate &) const = default;
};

} // namespace report
