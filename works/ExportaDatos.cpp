/*
 * Builds the list of budgets that can be exported and writes datasets out, as semicolon CSV or as
 * a DATAPACKET XML document. The list comes from walking the works, opening each one's CODPRE.DBF
 * in its own folder and appending a row per matching budget to a table created beforehand with the
 * same field names. Both writers walk the dataset from its first row and send the result through a
 * CheckedSaveFile, raising DataError when the file cannot be opened or committed. The text helpers
 * at the top prepare single values, for CSV cells or for XML attributes.
 */
#include "works/ExportaDatos.h"
#include "platform/CheckedSaveFile.h"

#include "core/CarpetaObra.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace works {

namespace {

// A cell a spreadsheet would take for a formula ("=", "+", "-", "@", or a tab or carriage
// return before one) opens as the text it is: a quote in front, as spreadsheets write it. A
// plain signed number stays a number.
QString celdaTexto(const QString &v)
{
    if (v.isEmpty())
        return v;
    const QChar c = v.front();
    const bool formula = c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
                         c == QLatin1Char('\t') || c == QLatin1Char('\r');
    if (!formula)
        return v;
    // Spanish-style numbers pass: -1.234,56 and +5 match and stay bare, while -A1, +34 600 or a
    // lone "-" do not and get the quote.
    static const QRegularExpression numero(QStringLiteral("^[+-][0-9][0-9.]*(,[0-9]+)?$"));
    if (numero.match(v).hasMatch())
        return v;
    return QLatin1Char('\'') + v;
}

// The formula guard runs first, so its quote ends up inside the CSV quoting: =A1;"x" becomes
// '=A1;"x" and then "'=A1;""x""". Values without a separator, double quote or line break go out
// unquoted.
QString csvTexto(const QString &valor)
{
    const QString v = celdaTexto(valor);
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n'))
        && !v.contains(QLatin1Char('\r')))
        return v;
    return QLatin1Char('"') + QString(v).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// XML 1.0 has no place for most control characters, not even escaped: they are dropped
// (tab and line breaks stay, escaped by the writer), as are lone surrogates.
QString textoXml(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // A valid pair is copied whole and the index moves past its low half, so any surrogate
        // reaching the test below is a lone one.
        if (c.isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) {
            out += c;
            out += v[++i];
            continue;
        }
        const char16_t u = c.unicode();
        // U+FFFE and U+FFFF are outside XML 1.0's character range too, so they go with the control
        // characters.
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

} // namespace

// An empty argument means no condition on that field, and both empty give an empty filter. With
// tipo P and estado A the result is (TIPO = 'P') AND (ESTADO='A').
QString FiltroObrasExportar(const QString &tipo, const QString &estado)
{
    const QString cond = tipo.isEmpty() ? QString() : QStringLiteral("TIPO = '") + tipo + QLatin1Char('\'');
    if (estado.isEmpty())
        return cond;
    if (cond.isEmpty())
        return QStringLiteral("ESTADO = '") + estado + QLatin1Char('\'');
    return QLatin1Char('(') + cond + QStringLiteral(") AND (ESTADO='") + estado + QStringLiteral("')");
}

// The field names are the ones LlenaObrasExportar looks up, and the width of DENOM is where it
// cuts the budget names. Fields have to be added before createTable.
void CreaTablaObrasExportar(data::MemTable &t)
{
    t.addField(QStringLiteral("CODIGO"), xbase::FieldType::Character, 13);
    t.addField(QStringLiteral("DENOM"), xbase::FieldType::Character, 42);
    t.addField(QStringLiteral("ESTADO"), xbase::FieldType::Character, 1);
    t.addField(QStringLiteral("TIPO"), xbase::FieldType::Character, 1);
    t.createTable();
}

// Returns the number of rows appended, not of works. `avance` gets the ordinal of the work,
// counting the skipped ones too: once with an empty text on reaching the work, then again with the
// name of each of its budgets.
int LlenaObrasExportar(data::Dataset &obras, const QString &carpetaObras, data::Dataset &destino,
                       const std::function<void(int, const QString &)> &avance)
{
    // Only a MemTable is emptied first; any other kind of dataset keeps its rows and the new ones
    // are added after them.
    data::MemTable *mem = dynamic_cast<data::MemTable *>(&destino);
    if (mem)
        mem->emptyTable();
    int n = 0, obra = 0;
    data::CursorGuard keep(obras);
    for (obras.first(); !obras.eof(); obras.next()) {
        ++obra;
        const QString ubicacion = obras["UBICACION"].asString().trimmed();
        if (avance)
            avance(obra, QString());
        if (!core::UbicacionObraValida(ubicacion))
            continue;
        const QString ruta = core::RutaCarpetaObra(carpetaObras, ubicacion);
        // A work whose folder is not there is passed over, so one missing folder does not stop the
        // list before a connection is tried on it.
        if (!QFileInfo(ruta).isDir())
            continue;
        data::Connection con(ruta);
        data::Table codpre(con, QStringLiteral("CODPRE.DBF"));
        codpre.open();
        codpre.setFilter(QStringLiteral("(NIVEL = 0) AND (ESTAT = '')"));
        codpre.setFiltered(true);
        // Both belong to the work, so they are read once and repeated on each of its budgets.
        const QString estado = obras["ESTADO"].asString().trimmed(), tipo = obras["TIPO"].asString().trimmed();
        // The list keeps the first characters of a longer budget name, as its field holds them.
        const int ancho = destino.fieldByName(QStringLiteral("DENOM")).size();
        for (codpre.first(); !codpre.eof(); codpre.next()) {
            const QString denom = codpre["DENOMPRE"].asString().trimmed();
            if (avance)
                avance(obra, denom);
            destino.append();
            destino.fieldByName(QStringLiteral("CODIGO"))
                .setAsString(codpre["NOBRA"].asString().trimmed() + QLatin1Char('.')
                             + codpre["NUMPRE"].asString().trimmed());
            // The second trim removes a space left at the end when the cut falls just after a
            // word. A width of zero or less means no cut.
            destino.fieldByName(QStringLiteral("DENOM")).setAsString(ancho > 0 ? denom.left(ancho).trimmed() : denom);
            destino.fieldByName(QStringLiteral("ESTADO")).setAsString(estado);
            destino.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
            destino.post();
            ++n;
        }
    }
    return n;
}

// The whole text is put together in memory before the file is opened, so an error while reading
// the rows leaves the target path untouched. Cells carry the field's display text, trimmed, in the
// order of `columnas`; an empty dataset still gives the heading line.
void EscribeCsv(data::Dataset &ds, const QList<ColumnaExport> &columnas, const QString &path)
{
    QString texto;
    QStringList titulos;
    for (const ColumnaExport &c : columnas)
        titulos << csvTexto(c.titulo);
    texto += titulos.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    {
        data::CursorGuard keep(ds);
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList valores;
            for (const ColumnaExport &c : columnas)
                valores << csvTexto(ds.fieldByName(c.campo).displayText().trimmed());
            texto += valores.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
    }
    platform::CheckedSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw data::DataError(QStringLiteral("No se puede escribir el fichero ") + path + QStringLiteral(": ") + out.errorString());
    // The UTF-8 byte order mark has to be the first bytes: spreadsheets use it to recognise the
    // encoding and show accented letters properly.
    out.write("\xEF\xBB\xBF");
    out.write(texto.toUtf8());
    if (!out.commit())
        throw data::DataError(QStringLiteral("No se puede escribir el fichero ") + path + QStringLiteral(": ") + out.errorString());
}

// Writes the field descriptions first and then one ROW element per record, with the values as
// attributes named after the fields. `utf8` only decides whether the declaration names the
// encoding; the content goes through the same writer either way.
void EscribePaqueteXml(data::Dataset &ds, const QString &path, bool utf8)
{
    platform::CheckedSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw data::DataError(QStringLiteral("No se puede escribir el fichero ") + path + QStringLiteral(": ") + out.errorString());
    QXmlStreamWriter xml(&out);
    if (utf8)
        xml.writeStartDocument(QStringLiteral("1.0"), true);
    else
        out.write("<?xml version=\"1.0\" standalone=\"yes\"?>");
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    // Holds the fields described in METADATA, so the rows below write exactly those and calculated
    // ones appear in neither place. The pointers still belong to the dataset.
    std::vector<data::Field *> campos;
    for (const auto &f : ds.fields()) {
        if (f->isCalculated())
            continue;
        campos.push_back(f.get());
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), f->fieldName());
        switch (f->dataType()) {
        case data::FieldType::String:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string"));
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(f->size()));
            break;
        case data::FieldType::Integer:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("i4"));
            break;
        case data::FieldType::Float:
        case data::FieldType::Currency:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("r8"));
            break;
        case data::FieldType::Date:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("date"));
            break;
        case data::FieldType::Boolean:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("boolean"));
            break;
        case data::FieldType::Memo:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("bin.hex"));
            xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
            break;
        case data::FieldType::Blob:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("bin.hex"));
            xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
            break;
        }
    }
    xml.writeEndElement();   // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement();   // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    {
        data::CursorGuard keep(ds);
        for (ds.first(); !ds.eof(); ds.next()) {
            // The attributes written after this call attach to the ROW just begun; the writer
            // closes it when the next element starts.
            xml.writeEmptyElement(QStringLiteral("ROW"));
            for (data::Field *f : campos) {
                // A null is shown by leaving its attribute out, which keeps it apart from a text
                // that is merely empty, written as an empty attribute.
                if (f->isNull())
                    continue;
                QString v;
                switch (f->dataType()) {
                case data::FieldType::Date:
                    v = f->asDate().toString(QStringLiteral("yyyyMMdd"));
                    break;
                case data::FieldType::Boolean:
                    v = f->asBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    break;
                case data::FieldType::Float:
                case data::FieldType::Currency:
                    // Fifteen significant digits hide binary residue: 0.1 + 0.2 goes out as 0.3.
                    // The decimal sign is a point whatever the locale.
                    v = QString::number(f->asFloat(), 'g', 15);
                    break;
                case data::FieldType::Integer:
                    v = QString::number(f->asInteger());
                    break;
                case data::FieldType::Blob:
                    v = QString::fromLatin1(f->value().toByteArray().toHex());
                    break;
                default:
                    // String and Memo values come through here, and are cleaned because a single
                    // forbidden character would make the whole document unreadable to an XML
                    // parser.
                    v = textoXml(f->asString().trimmed());
                }
                xml.writeAttribute(f->fieldName(), v);
            }
        }
    }
    xml.writeEndElement();   // ROWDATA
    xml.writeEndElement();   // DATAPACKET
    xml.writeEndDocument();
    // The order matters: if the writer has met an error, commit is not called at all.
    if (xml.hasError() || !out.commit())
        throw data::DataError(QStringLiteral("No se puede escribir el fichero ") + path + QStringLiteral(": ") + out.errorString());
}

} // namespace works
