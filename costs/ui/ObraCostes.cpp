/*
 * Settles which works the cost windows act on and where its folder is. The current works is taken
 * when there is one, else the user picks from the works table. An empty code means that nothing
 * was chosen, whereas a folder that cannot be found is raised as an exception.
 */
#include "costs/ui/ObraCostes.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "works/ui/EligeObra.h"

#include <QFileInfo>

namespace costs {

QString BuscaObraCostes(QWidget *parent, TDMGeneral &dm)
{
    if (dm.ObrasAux->isEmpty()) {
        data::prompt().error(QStringLiteral("El Fichero de Obras está Vacio"));
        return {};
    }
    const QVariant code = BuscaCodigo(parent, QStringLiteral("Búsqueda de Obras"), *dm.ObrasAux,
                                      GridColumns({{"NUMP", 10, "CODIGO"}, {"DENOM", 50, "DENOMINACION"}}),
                                      QStringLiteral("NUMP"), QStringLiteral("NUMP"));
    return code.isValid() ? code.toString().trimmed() : QString();
}

QString ObraParaCostes(QWidget *parent, TDMGeneral &dm)
{
    const QString actual = dm.ObraActual.trimmed();
    // A code of "/" counts as no current works, just like a blank one, and leads to the search.
    if (!actual.isEmpty() && actual != QLatin1String("/"))
        return actual;
    return BuscaObraCostes(parent, dm);
}

QString CarpetaObraCostes(TDMGeneral &dm, const QString &obra, QString *nombre)
{
    const QString carpeta = works::CarpetaDeCodigoObra(dm, obra, nombre);
    // Callers get either a folder that exists at this moment or a core::Refusal, so they need no
    // empty-path case of their own.
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        throw core::Refusal(QStringLiteral("La obra %1 no está en el fichero de obras o no se encuentra su carpeta.")
                                .arg(obra.trimmed()));
    return carpeta;
}

} // namespace costs
