/*
 * Fills an RTF contract template and writes the result to disk. GeneraContrato reads the template
 * and hands RellenaPlantillaRtf a lookup function; the filler finds each tag, asks for its value
 * and escapes it through EscapaRtf. A lookup answers either a text, which may be empty and then
 * blanks the tag, or no value, which leaves the tag in place. The remaining functions format
 * amounts and dates and check file names.
 */
#include "works/ContratoSubcontrata.h"
#include "platform/CheckedSaveFile.h"

#include "core/PimbrelText.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/FormatFloat.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

namespace works {

QString ImporteEnLetras(double importe)
{
    const QString texto = core::SignedAmountToWords(importe);
    if (texto.isEmpty())
        return texto;
    return texto.left(1) + texto.mid(1).toLower();
}

QString FechaContrato(const QDate &fecha)
{
    static const char *const meses[] = {"enero", "febrero", "marzo",     "abril",   "mayo",      "junio",
                                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // An invalid QDate has month 0, which would index the names at -1.
    if (!fecha.isValid())
        return QString();
    return QStringLiteral("%1 de %2 de %3")
        .arg(fecha.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(meses[fecha.month() - 1]))
        .arg(fecha.year());
}

QString NombreFicheroSeguro(const QString &nombre)
{
    QString out;
    // Other characters are dropped, not replaced: "Obras/Norte, S.L." becomes "ObrasNorte S.L.".
    for (const QChar c : nombre.trimmed())
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('-')
            || c == QLatin1Char('_'))
            out += c;
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("Contrato") : out;
}

bool DocumentoAbrible(const QString &path)
{
    static const QStringList tipos = {"doc", "docx", "rtf", "odt", "txt", "pdf", "xls", "xlsx", "ods",
                                      "csv", "jpg", "jpeg", "png", "bmp", "tif", "tiff", "dwg", "dxf"};
    const QFileInfo fi(path.trimmed());
    // Only the last suffix counts, in any case: "plano.PDF" passes, "plano.pdf.exe" does not.
    return !path.trimmed().isEmpty() && fi.isFile() && tipos.contains(fi.suffix().toLower());
}

QString EscapaRtf(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\par ");
        else if (c == QLatin1Char('\r'))
            continue;
        else if (u < 0x80)
            out += c;
        else
            // The signed 16-bit code the format asks for, then a plain fallback character.
            out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
    }
    return out;
}

QString RellenaPlantillaRtf(const QString &plantilla, const std::function<std::optional<QString>(const QString &)> &valor)
{
    // Braces and backslashes are outside the name's characters, so a tag split by RTF formatting
    // codes is not recognised.
    static const QRegularExpression campo(QStringLiteral("\\[\\[([A-Za-z0-9_. ]+)\\]\\]"));
    QString out;
    qsizetype desde = 0;
    for (auto it = campo.globalMatch(plantilla); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Text is copied from the template between matches and values go straight to the output,
        // so a value that itself contains a tag is not expanded again.
        out += plantilla.mid(desde, m.capturedStart() - desde);
        const std::optional<QString> v = valor(m.captured(1).trimmed());
        out += v ? EscapaRtf(*v) : m.captured(0);
        desde = m.capturedEnd();
    }
    out += plantilla.mid(desde);
    return out;
}

void GeneraContrato(const DatosContrato &datos)
{
    QFile in(datos.plantilla);
    if (!in.open(QIODevice::ReadOnly))
        throw data::DataError(QStringLiteral("No se puede leer la plantilla ") + datos.plantilla);
    // RTF is 7-bit text; anything above is read as the Windows code page the files come from.
    QStringDecoder cp1252("windows-1252");
    const QString plantilla = cp1252.isValid() ? QString(cp1252.decode(in.readAll())) : QString::fromLatin1(in.readAll());

    data::Dataset *sub = nullptr;
    for (const auto &[nombre, ds] : datos.datasets)
        if (nombre == QLatin1String("SubCont"))
            sub = ds;
    // A missing dataset, row or field gives no value, so the search can go on; a null field gives
    // an empty text, which ends it.
    auto campoDe = [](data::Dataset *ds, const QString &campo) -> std::optional<QString> {
        if (!ds || !ds->active() || ds->isEmpty())
            return std::nullopt;
        data::Field *f = ds->findField(campo);
        if (!f)
            return std::nullopt;
        return f->isNull() ? QString() : f->displayText().trimmed();
    };
    // While SubCont is active, its four variables are tried before the datasets, so a field called
    // the same is reached only by its qualified name. The figure and the words both read IMPCONT.
    auto valor = [&](const QString &nombre) -> std::optional<QString> {
        if (sub && sub->active()) {
            if (nombre == QLatin1String("fecha"))
                return FechaContrato(sub->fieldByName(QStringLiteral("FECCONT")).asDate());
            if (nombre == QLatin1String("Importe"))
                return data::FormatFloat(QStringLiteral("###,###,##0.00"), sub->fieldByName(QStringLiteral("IMPCONT")).asFloat());
            if (nombre == QLatin1String("CONCEPTO"))
                return sub->fieldByName(QStringLiteral("OBJETOCONT")).asString().trimmed();
            if (nombre == QLatin1String("ImporteLetras"))
                return ImporteEnLetras(sub->fieldByName(QStringLiteral("IMPCONT")).asFloat());
        }
        if (nombre == QLatin1String("ESPECIALIDAD"))
            return datos.especialidad;
        const qsizetype punto = nombre.indexOf(QLatin1Char('.'));
        // A qualified name is answered by the first dataset of that name alone; it does not fall
        // through to the others.
        if (punto > 0) {
            const QString ds = nombre.left(punto), campo = nombre.mid(punto + 1);
            for (const auto &[n, d] : datos.datasets)
                if (n.compare(ds, Qt::CaseInsensitive) == 0)
                    return campoDe(d, campo);
            return std::nullopt;
        }
        // The order of datos.datasets decides which one supplies a field several of them have.
        for (const auto &[n, d] : datos.datasets)
            if (auto v = campoDe(d, nombre))
                return v;
        return std::nullopt;
    };
    const QString texto = RellenaPlantillaRtf(plantilla, valor);

    platform::CheckedSaveFile out(datos.salida);
    if (!out.open(QIODevice::WriteOnly))
        throw data::DataError(QStringLiteral("No se puede escribir el fichero ") + datos.salida + QStringLiteral(": ") + out.errorString());
    // Encoded in the code page it was read with, to keep the template's own accented letters;
    // merged values are already ASCII.
    QStringEncoder enc("windows-1252");
    out.write(enc.isValid() ? QByteArray(enc.encode(texto)) : texto.toLatin1());
    if (!out.commit())
        throw data::DataError(QStringLiteral("No se puede escribir el fichero ") + datos.salida + QStringLiteral(": ") + out.errorString());
}

} // namespace works
