/*
 * Validates a works folder name and joins it to the data root; the path function runs the check
 * itself, so its callers need not.
 */
#include "core/CarpetaObra.h"

#include "core/PimbrelError.h"

#include <QDir>

namespace core {

bool UbicacionObraValida(const QString &ubicacion)
{
    const QString name = ubicacion.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The backslash is refused on every platform, even where file names may contain it.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString RutaCarpetaObra(const QString &dataRoot, const QString &ubicacion)
{
    if (!UbicacionObraValida(ubicacion))
        throw Refusal(QStringLiteral("La ubicación de la obra no es válida: %1").arg(ubicacion.trimmed()));
    return QDir::cleanPath(QDir(dataRoot).absolutePath()) + QLatin1Char('/') + ubicacion.trimmed();
}

} // namespace core
