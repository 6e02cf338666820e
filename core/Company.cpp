/*
 * Numbers companies, lists the report types and turns typed addresses and paths into links. A new
 * number is the highest one found plus one, checked against the three-digit limit when it becomes
 * text. The link functions share one convention: an invalid QUrl means refusal, so callers test
 * the result before opening it.
 */
#include "core/Company.h"

#include "core/PimbrelError.h"
#include "core/PimbrelText.h"
#include "data/Dataset.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace core {

int HighestCompanyNumber(data::Dataset &companies)
{
    if (!companies.active())
        companies.open();
    data::CursorGuard keep(companies);
    // Starting at 0 makes the first company "001". Text that is not a number is skipped.
    int highest = 0;
    for (companies.first(); !companies.eof(); companies.next()) {
        bool ok = false;
        const int n = companies.fieldByName(QStringLiteral("NUMERO")).asString().trimmed().toInt(&ok);
        if (ok)
            highest = std::max(highest, n);
    }
    return highest;
}

QString CompanyNumberText(int n)
{
    // With 999 in use the next number is 1000, which is refused here.
    if (n < 1 || n > 999)
        throw Refusal(QStringLiteral("No quedan números de empresa libres (%1)").arg(n));
    return PadZeros(QString::number(n), 3);
}

QString NextCompanyNumber(data::Dataset &companies)
{
    // Gaps are not filled: with 1, 2 and 7 taken the result is "008".
    return CompanyNumberText(HighestCompanyNumber(companies) + 1);
}

const std::vector<ReportType> &ReportTypes()
{
    static const std::vector<ReportType> types = [] {
        static const char *const captions[] = {
            "Presupuestos", "Certificaciones", "Facturas de Certificación", "Facturas por Administración",
            "Listados de Partes de Trabajo", "Control de Coste de Personal", "Comparativas", "Listados de Coste",
            "Listados", "Ficha de Obra", "Listados de Proveedores", "Listados de Clientes", "Listados de Personal",
            "Listados de Materiales", "Listados de Auxiliares", "Listados de Control de Almacén", "Extractos",
            "Vencimientos", "Documentos de Almacén", "Documentos de Parte de Trabajo", "Posición Global",
            "Facturas Directas", "Suministros de Materiales", "Relación de Facturas", "Recibos",
            "Facturas Proforma", "Ofertas", "Relación de Conceptos de Presupuesto",
            "Listados de Seguridad y Salud", "Base de Precios"};
        std::vector<ReportType> v;
        // The code is the caption's position before sorting: "Presupuestos" is 0,
        // "Certificaciones" 1. Add new types at the end, since inserting one shifts every code
        // after it.
        int code = 0;
        for (const char *c : captions)
            v.push_back({code++, QString::fromUtf8(c)});
        // Spanish collation places accented letters where a reader expects them, not by character
        // code.
        QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
        std::stable_sort(v.begin(), v.end(),
                         [&](const ReportType &a, const ReportType &b) { return collator.compare(a.caption, b.caption) < 0; });
        return v;
    }();
    return types;
}

namespace {

// The format category covers invisible characters, such as direction marks, that make an address
// read differently from what it holds.
bool hasControlOrBlank(const QString &s)
{
    for (QChar c : s)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

} // namespace

QUrl CompanyMailUrl(const QString &email)
{
    const QString address = email.trimmed();
    if (address.isEmpty() || hasControlOrBlank(address))
        return {};
    // Characters that would add recipients, headers or a body to the composer are refused.
    static const QString forbidden = QStringLiteral("?&#%<>\"',;:/\\()[]");
    for (QChar c : address)
        if (forbidden.contains(c))
            return {};
    // Refuses a missing "@", one at either end and a second one.
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || at == address.size() - 1)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    return url.isValid() ? url : QUrl();
}

QUrl CompanyWebUrl(const QString &web)
{
    QString text = web.trimmed();
    if (text.isEmpty() || hasControlOrBlank(text))
        return {};
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

QUrl LinkedDocumentUrl(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QFileInfo info(path);
    // Launcher files start the program they name when "opened"; a linked document never is one.
    if (!info.exists() || !info.isFile() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return {};
    // Made absolute so that the link does not depend on the working directory.
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

} // namespace core
