// A locked, annulled, by-administration or (with BLPRECERT) certified budget cannot change:
// the check sits on the module's datasets, the auxiliary views included, so that every path
// that writes a budget's rows through them (the budget window, its tools, drag and drop,
// adjustments, renumbering) meets it, not only the window's own grids.

#include "data/DataError.h"
#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

QString TDMObra::EstadoCierre(const QString &numPre)
{
    if (numPre.trimmed().isEmpty() || !DBObra)
        return {};
    data::Table &r = *TotPresup;
    if (!r.active())
        r.open();
    data::CursorGuard keep(r);
    r.setFiltered(false);
    r.setIndexFieldNames(QLatin1String(works::presup::kOrdenArbol));
    r.setRange({numPre, QStringLiteral("00"), 0});
    QString estado;
    if (!r.isEmpty()) {
        r.first();
        estado = r["ESTAT"].asString().trimmed();
        if (estado.isEmpty() && r.fieldByName(QStringLiteral("LOCK")).asBoolean())
            estado = QStringLiteral("L");
        if (!r.fieldByName(QStringLiteral("LOCK")).asBoolean() && estado != QLatin1String("D") &&
            estado != QLatin1String("F"))
            estado.clear();   // a review mark on an open root closes nothing
    }
    if (estado.isEmpty()) {
        data::Dataset *config = m_enlaces.configuracion;
        data::Field *bl = config && config->active() && !config->isEmpty() ? config->findField(QStringLiteral("BLPRECERT")) : nullptr;
        if (bl && bl->asBoolean()) {
            if (!TabCertAux->active())
                TabCertAux->open();
            data::CursorGuard keep(*TabCertAux);
            TabCertAux->cancelRange();
            TabCertAux->setFiltered(false);
            TabCertAux->setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
            if (TabCertAux->findKey({numPre}))
                estado = QStringLiteral("L");
        }
    }
    return estado;
}

void TDMObra::compruebaAbierto(const QString &numPre, bool borrando)
{
    const QString estado = EstadoCierre(numPre);
    // A budget by administration goes whole (its rows with it) when the window deletes it.
    if (estado.isEmpty() || (borrando && estado == QLatin1String("D")))
        return;
    throw data::DataError(QStringLiteral("No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto ") +
                          numPre.trimmed());
}

void TDMObra::wireCierre()
{
    // The module wires this first: the check runs before every other rule on the row, so
    // nothing is written for a row of a closed budget.
    auto antes = [this](data::Dataset::Events &event, bool borrando, bool raizLibre) {
        event += [this, borrando, raizLibre](data::Dataset &ds) {
            // The root row carries the state itself: locking and unlocking write it.
            const bool hayFila = !borrando || !ds.isEmpty();
            if (hayFila && !(raizLibre && ds.fieldByName(QStringLiteral("NIVEL")).asInteger() == 0))
                compruebaAbierto(ds["NUMPRE"].asString(), borrando);
        };
    };
    // TotPresup is left out: it is the view the check itself reads the state through. So is
    // PresupCalculs: it carries what follows an edit already checked (totals rolled up to the
    // parents, the card's name on the root) and the version stamp of an older works, which
    // every budget takes, closed or not.
    for (data::Table *filas : {Presup, PresupAux, PointerPresup, CapitulosPresup, PartidasContrata, ListaPresup}) {
        antes(filas->beforePost, false, true);
        antes(filas->beforeDelete, true, true);
    }
    for (data::Table *lineas : {Medicion, MedicionAux, Descompuesto, DescompuestoAux}) {
        antes(lineas->beforePost, false, false);
        antes(lineas->beforeDelete, true, false);
    }
}
