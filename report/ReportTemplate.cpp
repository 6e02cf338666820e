/*
 * Reads and writes report templates as XML, and translates band and object types to their stored
 * names and displayed captions. load() hands the file's bytes to fromXml(), where a Reader walks
 * them once from start to end and fills a ReportTemplate; save() writes what toXml() builds. The
 * two directions share nothing but the element and attribute names, so a property added to one
 * needs its counterpart in the other. Unknown elements are skipped and most absent attributes take
 * a default, while a wrong root, version, page size or type ends in a ReportError.
 */
#include "report/ReportTemplate.h"
#include "platform/CheckedSaveFile.h"
#include "report/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

namespace {

// The name is what templates store and what new bands are named after; the caption is Spanish text
// for display. Changing a name makes templates already saved with it fail to load.
struct BandTypeInfo {
    BandType type;
    const char *name;
    const char *caption;
};

// The order here is the order allBandTypes() returns. A type without a row would be written with
// an empty name, which the Reader rejects.
const BandTypeInfo kBandTypes[] = {
    {BandType::ReportTitle, "ReportTitle", "Título del informe"},
    {BandType::ReportSummary, "ReportSummary", "Resumen del informe"},
    {BandType::PageHeader, "PageHeader", "Cabecera de página"},
    {BandType::PageFooter, "PageFooter", "Pie de página"},
    {BandType::ColumnHeader, "ColumnHeader", "Cabecera de columna"},
    {BandType::ColumnFooter, "ColumnFooter", "Pie de columna"},
    {BandType::DataHeader, "DataHeader", "Cabecera de datos"},
    {BandType::Data, "Data", "Datos"},
    {BandType::DataFooter, "DataFooter", "Pie de datos"},
    {BandType::GroupHeader, "GroupHeader", "Cabecera de grupo"},
    {BandType::GroupFooter, "GroupFooter", "Pie de grupo"},
};

// Same split as for bands: name for the file and for new objects, caption for display.
struct ObjectTypeInfo {
    ObjectType type;
    const char *name;
    const char *caption;
};

// An object type needs its row here before it can be saved and read back.
const ObjectTypeInfo kObjectTypes[] = {
    {ObjectType::Text, "Text", "Texto"},
    {ObjectType::Picture, "Picture", "Imagen"},
    {ObjectType::Line, "Line", "Línea"},
    {ObjectType::Rectangle, "Rectangle", "Rectángulo"},
    {ObjectType::RoundRectangle, "RoundRectangle", "Rectángulo redondeado"},
    {ObjectType::RichText, "RichText", "Texto enriquecido"},
    {ObjectType::Barcode, "Barcode", "Código de barras"},
};

// Written as the root element and demanded by Reader::read(), so another value would turn away
// existing templates.
const char *kRoot = "BravonettaReport";

// Up to ten significant digits, with a point whatever the locale: 210 gives "210", 0.2 gives "0.2"
// and a third gives "0.3333333333". Reader::dbl reads this form back.
QString num(double v) { return QString::number(v, 'g', 10); }
// Reader::boolean takes only "1" as true, so the two must change together.
QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

QString variableKindName(VariableKind k)
{
    switch (k) {
    case VariableKind::Text: return QStringLiteral("text");
    case VariableKind::Field: return QStringLiteral("field");
    default: return QStringLiteral("expression");
    }
}

// Anything but "text" and "field", an absent kind included, is taken as an expression.
VariableKind variableKindFromName(const QString &s)
{
    if (s == QLatin1String("text"))
        return VariableKind::Text;
    if (s == QLatin1String("field"))
        return VariableKind::Field;
    return VariableKind::Expression;
}

// Writes one object inside the open Band element. Attributes left out for being empty come back
// from readObject as the same empty values.
void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    w.writeStartElement(QStringLiteral("Object"));
    w.writeAttribute(QStringLiteral("type"), objectTypeName(o.type));
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
    w.writeAttribute(QStringLiteral("width"), num(o.rect.width()));
    w.writeAttribute(QStringLiteral("height"), num(o.rect.height()));
    if (!o.displayFormat.isEmpty())
        w.writeAttribute(QStringLiteral("format"), o.displayFormat);
    w.writeAttribute(QStringLiteral("align"), QString::number(o.alignment));
    w.writeAttribute(QStringLiteral("wrap"), flag(o.wordWrap));
    w.writeAttribute(QStringLiteral("stretch"), flag(o.stretch));
    w.writeAttribute(QStringLiteral("frame"), QString::number(o.frameSides));
    w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
    // HexArgb keeps the transparency: opaque black is "#ff000000". The plain name() would drop the
    // alpha.
    w.writeAttribute(QStringLiteral("frameColor"), o.frameColor.name(QColor::HexArgb));
    // An invalid colour stands for no fill. It is left out, and readObject turns the absence into
    // an invalid colour again.
    if (o.fillColor.isValid())
        w.writeAttribute(QStringLiteral("fill"), o.fillColor.name(QColor::HexArgb));
    w.writeAttribute(QStringLiteral("font"), o.font.family);
    w.writeAttribute(QStringLiteral("fontSize"), num(o.font.pointSize));
    w.writeAttribute(QStringLiteral("bold"), flag(o.font.bold));
    w.writeAttribute(QStringLiteral("italic"), flag(o.font.italic));
    w.writeAttribute(QStringLiteral("underline"), flag(o.font.underline));
    w.writeAttribute(QStringLiteral("color"), o.font.color.name(QColor::HexArgb));
    w.writeAttribute(QStringLiteral("rotation"), QString::number(o.rotation));
    if (!o.field.isEmpty())
        w.writeAttribute(QStringLiteral("field"), o.field);
    w.writeAttribute(QStringLiteral("keepAspect"), flag(o.keepAspect));
    w.writeAttribute(QStringLiteral("radius"), num(o.cornerRadius));
    w.writeAttribute(QStringLiteral("module"), num(o.moduleWidth));
    w.writeAttribute(QStringLiteral("ratio"), num(o.ratio));
    if (!o.visibleWhen.isEmpty())
        w.writeAttribute(QStringLiteral("visibleWhen"), o.visibleWhen);
    // The child elements come after the last attribute, because the writer can add attributes only
    // directly after a start tag.
    if (!o.text.isEmpty())
        w.writeTextElement(QStringLiteral("Text"), o.text);
    // XML text cannot hold arbitrary bytes, so the picture travels as Base64.
    if (!o.picture.isEmpty())
        w.writeTextElement(QStringLiteral("Picture"), QString::fromLatin1(o.picture.toBase64()));
    w.writeEndElement();
}

// Goes forward through the XML once, so one Reader serves for one read(). Each read function is
// entered on its element's start tag and must leave the stream at the matching end tag, or the
// caller's loop would lose its place. Attributes belong to the current start tag and have to be
// fetched before moving on to children or text.
class Reader {
public:
    // The file name is used only in error messages.
    Reader(const QByteArray &xml, QString fileName) : r(xml), file(std::move(fileName)) {}

    ReportTemplate read()
    {
        ReportTemplate t;
        // Whatever bands a new template starts with must not mix with those of the file.
        t.bands.clear();
        // Empty input and input that is not XML also end here, since no start element can be read
        // from them.
        if (!r.readNextStartElement() || r.name() != QLatin1String(kRoot))
            throw ReportError(QStringLiteral("El fichero \"%1\" no es una plantilla de informe de Bravonetta.").arg(file));
        bool ok = false;
        const int version = r.attributes().value(QStringLiteral("version")).toInt(&ok);
        // An absent version, one that is not a number and 0 are all refused.
        if (!ok || version < 1)
            damaged(QStringLiteral("versión de formato ausente"));
        // A later format could hold elements this Reader skips, and the next save would then drop
        // them.
        if (version > ReportTemplate::FormatVersion)
            throw ReportError(QStringLiteral("La plantilla \"%1\" es de una versión posterior del formato (%2) y no se puede abrir con esta versión del programa.")
                                  .arg(file).arg(version));
        // Has to be read before the loop below moves off the root element.
        t.doublePass = attr(QStringLiteral("doublePass")) == QLatin1String("1");
        // The elements may come in any order. Bands keep the order of the file, several
        // dictionaries add up, and of several Page elements the last one wins.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Page"))
                readPage(t.page);
            else if (r.name() == QLatin1String("Dictionary"))
                readDictionary(t);
            else if (r.name() == QLatin1String("Band"))
                t.bands.append(readBand());
            else
                r.skipCurrentElement();
        }
        // readNextStartElement returns false both at the end of an element and on malformed XML.
        // The loops in the functions below therefore just stop early on an error, and this check
        // is what keeps a half-read template from being returned.
        if (r.hasError())
            damaged(r.errorString());
        return t;
    }

private:
    // The line reported is where the stream stands at the call, which for a bad attribute is its
    // element's start tag.
    [[noreturn]] void damaged(const QString &why)
    {
        throw ReportError(QStringLiteral("La plantilla \"%1\" está dañada (línea %2): %3").arg(file).arg(r.lineNumber()).arg(why));
    }
    // An absent attribute and an empty one both give an empty string.
    QString attr(const QString &n) const { return r.attributes().value(n).toString(); }
    // The default serves for an absent attribute and for one that does not parse. Numbers need a
    // decimal point: "12.5" is read, while "12,5" gives the default.
    double dbl(const QString &n, double def = 0) const
    {
        if (!r.attributes().hasAttribute(n))
            return def;
        bool ok = false;
        const double v = r.attributes().value(n).toDouble(&ok);
        return ok ? v : def;
    }
    // Whole numbers only: "3" is read, "3.0" gives the default.
    int integer(const QString &n, int def = 0) const
    {
        if (!r.attributes().hasAttribute(n))
            return def;
        bool ok = false;
        const int v = r.attributes().value(n).toInt(&ok);
        return ok ? v : def;
    }
    // The default applies only when the attribute is absent. Any value other than "1", such as
    // "true", is false even where the default is true.
    bool boolean(const QString &n, bool def = false) const
    {
        if (!r.attributes().hasAttribute(n))
            return def;
        return r.attributes().value(n) == QLatin1String("1");
    }
    // Accepts the "#AARRGGBB" form the writer uses, so "#80ff0000" is a half-transparent red, and
    // falls back to the default for text that is no colour.
    QColor color(const QString &n, QColor def) const
    {
        if (!r.attributes().hasAttribute(n))
            return def;
        QColor c = QColor::fromString(r.attributes().value(n).toString());
        return c.isValid() ? c : def;
    }

    // Without attributes the page is a portrait A4 of 210 × 297 mm with margins of 10 and a single
    // column.
    void readPage(PageSetup &p)
    {
        p.paper = attr(QStringLiteral("paper"));
        p.size = QSizeF(dbl(QStringLiteral("width"), 210), dbl(QStringLiteral("height"), 297));
        p.landscape = boolean(QStringLiteral("landscape"));
        p.marginLeft = dbl(QStringLiteral("left"), 10);
        p.marginTop = dbl(QStringLiteral("top"), 10);
        p.marginRight = dbl(QStringLiteral("right"), 10);
        p.marginBottom = dbl(QStringLiteral("bottom"), 10);
        // Zero or a negative count becomes one column.
        p.columns = qMax(1, integer(QStringLiteral("columns"), 1));
        p.columnGap = dbl(QStringLiteral("columnGap"));
        // Catches values that parse but make no page, such as width="0"; width="abc" has already
        // become 210.
        if (p.size.width() <= 0 || p.size.height() <= 0)
            damaged(QStringLiteral("tamaño de página no válido"));
        // Moves to Page's end tag, which the loop in read() relies on.
        r.skipCurrentElement();
    }

    // Appends to the template's lists, so categories and variables keep the order of the file.
    void readDictionary(ReportTemplate &t)
    {
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Category")) {
                t.categories.append(attr(QStringLiteral("name")));
                r.skipCurrentElement();
            } else if (r.name() == QLatin1String("Variable")) {
                Variable v;
                v.name = attr(QStringLiteral("name"));
                v.category = attr(QStringLiteral("category"));
                v.kind = variableKindFromName(attr(QStringLiteral("kind")));
                // The text comes last because reading it leaves the start tag and its attributes
                // behind. It also consumes the end tag, so no skip follows as it does for a
                // Category. A child element inside a Variable is an error, reported by read().
                v.value = r.readElementText();
                t.variables.append(v);
            } else {
                r.skipCurrentElement();
            }
        }
    }

    Band readBand()
    {
        Band b;
        bool ok = false;
        b.type = bandTypeFromName(attr(QStringLiteral("type")), &ok);
        // An unknown type stops the load instead of being skipped, as bandTypeFromName would
        // otherwise pass it off as a data band.
        if (!ok)
            damaged(QStringLiteral("tipo de banda desconocido \"%1\"").arg(attr(QStringLiteral("type"))));
        b.name = attr(QStringLiteral("name"));
        b.height = dbl(QStringLiteral("height"), 10);
        // The dataset and the other bands are referred to by name; the names are taken as written,
        // without looking them up.
        b.dataset = attr(QStringLiteral("dataset"));
        b.master = attr(QStringLiteral("master"));
        b.dataBand = attr(QStringLiteral("dataBand"));
        b.groupHeader = attr(QStringLiteral("groupHeader"));
        b.condition = attr(QStringLiteral("condition"));
        b.pageBreakBefore = boolean(QStringLiteral("breakBefore"));
        b.pageBreakAfter = boolean(QStringLiteral("breakAfter"));
        b.printIfEmpty = boolean(QStringLiteral("printIfEmpty"));
        b.stretch = boolean(QStringLiteral("stretch"));
        b.keepTogether = boolean(QStringLiteral("keepTogether"));
        b.visibleWhen = attr(QStringLiteral("visibleWhen"));
        // Objects keep the order of the file.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Object"))
                b.objects.append(readObject());
            else
                r.skipCurrentElement();
        }
        return b;
    }

    ReportObject readObject()
    {
        ReportObject o;
        bool ok = false;
        o.type = objectTypeFromName(attr(QStringLiteral("type")), &ok);
        // Here too an unknown type ends the load, since the fallback would make the object a text.
        if (!ok)
            damaged(QStringLiteral("tipo de objeto desconocido \"%1\"").arg(attr(QStringLiteral("type"))));
        o.name = attr(QStringLiteral("name"));
        o.rect = QRectF(dbl(QStringLiteral("x")), dbl(QStringLiteral("y")), dbl(QStringLiteral("width")), dbl(QStringLiteral("height")));
        o.displayFormat = attr(QStringLiteral("format"));
        // The default is the value a new ReportObject already has.
        o.alignment = integer(QStringLiteral("align"), o.alignment);
        // Wrapping, like keepAspect below, is on when the attribute is absent; the other flags are
        // off.
        o.wordWrap = boolean(QStringLiteral("wrap"), true);
        o.stretch = boolean(QStringLiteral("stretch"));
        o.frameSides = integer(QStringLiteral("frame"));
        o.frameWidth = dbl(QStringLiteral("frameWidth"), 0.2);
        o.frameColor = color(QStringLiteral("frameColor"), Qt::black);
        // The default is an invalid colour, which means no fill.
        o.fillColor = color(QStringLiteral("fill"), QColor());
        o.font.family = attr(QStringLiteral("font"));
        // Covers an empty attribute as well as an absent one.
        if (o.font.family.isEmpty())
            o.font.family = QStringLiteral("Arial");
        o.font.pointSize = dbl(QStringLiteral("fontSize"), 10);
        o.font.bold = boolean(QStringLiteral("bold"));
        o.font.italic = boolean(QStringLiteral("italic"));
        o.font.underline = boolean(QStringLiteral("underline"));
        o.font.color = color(QStringLiteral("color"), Qt::black);
        o.rotation = integer(QStringLiteral("rotation"));
        o.field = attr(QStringLiteral("field"));
        o.keepAspect = boolean(QStringLiteral("keepAspect"), true);
        o.cornerRadius = dbl(QStringLiteral("radius"), 3);
        o.moduleWidth = dbl(QStringLiteral("module"), 1);
        o.ratio = dbl(QStringLiteral("ratio"), 3);
        o.visibleWhen = attr(QStringLiteral("visibleWhen"));
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Text"))
                o.text = r.readElementText();
            else if (r.name() == QLatin1String("Picture"))
                o.picture = QByteArray::fromBase64(r.readElementText().toLatin1());
            else
                r.skipCurrentElement();
        }
        return o;
    }

    QXmlStreamReader r;
    QString file;
};

} // namespace

// Gives an empty string for a type that has no row in the table.
QString bandTypeName(BandType type)
{
    for (const auto &i : kBandTypes)
        if (i.type == type)
            return QString::fromLatin1(i.name);
    return {};
}

// The match is exact, case included: "data" is not "Data". An unknown name also returns Data, so
// only ok tells it from a real data band; ok may be null for callers that do not care.
BandType bandTypeFromName(const QString &name, bool *ok)
{
    for (const auto &i : kBandTypes)
        if (name == QLatin1String(i.name)) {
            if (ok)
                *ok = true;
            return i.type;
        }
    if (ok)
        *ok = false;
    return BandType::Data;
}

QString bandTypeCaption(BandType type)
{
    // Captions are decoded as UTF-8 because they hold accented letters; the stored names are plain
    // ASCII and go through Latin-1.
    for (const auto &i : kBandTypes)
        if (i.type == type)
            return QString::fromUtf8(i.caption);
    return {};
}

QList<BandType> allBandTypes()
{
    QList<BandType> l;
    for (const auto &i : kBandTypes)
        l.append(i.type);
    return l;
}

QString objectTypeName(ObjectType type)
{
    for (const auto &i : kObjectTypes)
        if (i.type == type)
            return QString::fromLatin1(i.name);
    return {};
}

// Works as bandTypeFromName does, with Text as the value returned for an unknown name.
ObjectType objectTypeFromName(const QString &name, bool *ok)
{
    for (const auto &i : kObjectTypes)
        if (name == QLatin1String(i.name)) {
            if (ok)
                *ok = true;
            return i.type;
        }
    if (ok)
        *ok = false;
    return ObjectType::Text;
}

QString objectTypeCaption(ObjectType type)
{
    for (const auto &i : kObjectTypes)
        if (i.type == type)
            return QString::fromUtf8(i.caption);
    return {};
}

// Throws ReportError when the file cannot be opened, and passes on those of fromXml(). Messages
// about the content show the file's name without its folder.
ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("No se puede abrir la plantilla \"%1\": %2").arg(path, f.errorString()));
    return fromXml(f.readAll(), QFileInfo(path).fileName());
}

ReportTemplate ReportTemplate::fromXml(const QByteArray &xml, const QString &fileName)
{
    Reader reader(xml, fileName);
    return reader.read();
}

// Builds the whole document in memory, which lets save() write it in one piece. The version
// written is the current FormatVersion, so a template read from an older format is stored in the
// new one.
QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QString::fromLatin1(kRoot));
    w.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    // Written only when set; the Reader takes its absence as false.
    if (doublePass)
        w.writeAttribute(QStringLiteral("doublePass"), QStringLiteral("1"));

    w.writeStartElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("paper"), page.paper);
    w.writeAttribute(QStringLiteral("width"), num(page.size.width()));
    w.writeAttribute(QStringLiteral("height"), num(page.size.height()));
    w.writeAttribute(QStringLiteral("landscape"), flag(page.landscape));
    w.writeAttribute(QStringLiteral("left"), num(page.marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(page.marginTop));
    w.writeAttribute(QStringLiteral("right"), num(page.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(page.marginBottom));
    w.writeAttribute(QStringLiteral("columns"), QString::number(page.columns));
    w.writeAttribute(QStringLiteral("columnGap"), num(page.columnGap));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Dictionary"));
    // Categories are written on their own and not derived from the variables, so one that no
    // variable uses is kept too.
    for (const QString &c : categories) {
        w.writeStartElement(QStringLiteral("Category"));
        w.writeAttribute(QStringLiteral("name"), c);
        w.writeEndElement();
    }
    for (const Variable &v : variables) {
        w.writeStartElement(QStringLiteral("Variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        if (!v.category.isEmpty())
            w.writeAttribute(QStringLiteral("category"), v.category);
        w.writeAttribute(QStringLiteral("kind"), variableKindName(v.kind));
        // The value is the element's text, where readDictionary looks for it, while name, category
        // and kind are attributes.
        w.writeCharacters(v.value);
        w.writeEndElement();
    }
    w.writeEndElement();

    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("Band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        // Leaves out empty strings, which attr() gives back as empty when the attribute is absent.
        auto opt = [&](const char *n, const QString &v) {
            if (!v.isEmpty())
                w.writeAttribute(QString::fromLatin1(n), v);
        };
        opt("dataset", b.dataset);
        opt("master", b.master);
        opt("dataBand", b.dataBand);
        opt("groupHeader", b.groupHeader);
        opt("condition", b.condition);
        opt("visibleWhen", b.visibleWhen);
        w.writeAttribute(QStringLiteral("breakBefore"), flag(b.pageBreakBefore));
        w.writeAttribute(QStringLiteral("breakAfter"), flag(b.pageBreakAfter));
        w.writeAttribute(QStringLiteral("printIfEmpty"), flag(b.printIfEmpty));
        w.writeAttribute(QStringLiteral("stretch"), flag(b.stretch));
        w.writeAttribute(QStringLiteral("keepTogether"), flag(b.keepTogether));
        // Objects become children of the Band, so they follow its last attribute.
        for (const ReportObject &o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void ReportTemplate::save(const QString &path) const
{
    // Written beside the old file and swapped in whole, so a failed save never leaves a
    // half-written template behind.
    platform::CheckedSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("No se puede guardar la plantilla \"%1\": %2").arg(path, f.errorString()));
    f.write(toXml());
    if (!f.commit())
        throw ReportError(QStringLiteral("No se puede guardar la plantilla \"%1\": %2").arg(path, f.errorString()));
}

// Ignores case and returns the first match, or -1 when there is none.
int ReportTemplate::findVariable(const QString &name) const
{
    for (int i = 0; i < variables.size(); ++i)
        if (variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Ignores case, returns the first match and gives null when there is none. The pointer leads into
// bands, so adding or removing a band can leave it dangling.
Band *ReportTemplate::findBand(const QString &name)
{
    for (Band &b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const Band *ReportTemplate::findBand(const QString &name) const
{
    // Shares the search above, which only compares names, and returns its result as const.
    return const_cast<ReportTemplate *>(this)->findBand(name);
}

// Takes the lowest free number, so gaps are filled: with Data1 and Data3 present the result is
// Data2. As findBand ignores case, a band called "data1" also occupies Data1. The loop ends
// because the bands are finite.
QString ReportTemplate::uniqueBandName(BandType type) const
{
    for (int i = 1;; ++i) {
        const QString n = bandTypeName(type) + QString::number(i);
        if (!findBand(n))
            return n;
    }
}

// Looks through the objects of all bands, so the name is unique in the whole template and not just
// in one band. The name is not reserved: when adding several objects, insert each one before
// asking for the next name, or the same one comes back.
QString ReportTemplate::uniqueObjectName(ObjectType type) const
{
    for (int i = 1;; ++i) {
        const QString n = objectTypeName(type) + QString::number(i);
        bool used = false;
        for (const Band &b : bands)
            for (const ReportObject &o : b.objects)
                used = used || o.name.compare(n, Qt::CaseInsensitive) == 0;
        if (!used)
            return n;
    }
}

} // namespace report
