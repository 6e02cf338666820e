/*
 * Turns a typed web or mail address into a full link, or an empty string when it is not
 * acceptable. Both public functions share one routine and differ only in the default scheme and
 * the schemes allowed.
 */
#include "core/Enlaces.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace core {

namespace {

QString enlace(const QString &typed, const QString &defaultScheme, const QStringList &allowed)
{
    QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    const bool mail = defaultScheme == QLatin1String("mailto");
    // "name:..." names a scheme, except a web address with a port ("host:8080").
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    if (!scheme.match(t).hasMatch())
        t = defaultScheme + (mail ? QStringLiteral(":") : QStringLiteral("://")) + t;
    // Strict mode makes malformed text invalid instead of having Qt correct it.
    const QUrl url(t, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    if (!url.isValid() || !allowed.contains(s))
        return {};
    // A mailto link has no host; its address is in the path, so an @ found only in a query such as
    // ?cc= does not count.
    if (mail)
        return url.path().contains(QLatin1Char('@')) ? url.toString() : QString();
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    return url.toString();
}

} // namespace

QString EnlaceWeb(const QString &typed)
{
    return enlace(typed, QStringLiteral("http"), {QStringLiteral("http"), QStringLiteral("https")});
}

QString EnlaceCorreo(const QString &typed)
{
    return enlace(typed, QStringLiteral("mailto"), {QStringLiteral("mailto")});
}

} // namespace core
