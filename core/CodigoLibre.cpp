#include "core/CodigoLibre.h"

#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/Prompt.h"

#include <set>

namespace core {

namespace {

// The datasets whose row GuardaConCodigoLibre is saving: their post runs beforePost again,
// which must then let the row through.
std::set<const data::Dataset *> &guardando()
{
    static std::set<const data::Dataset *> rows;
    return rows;
}

bool existe(data::Dataset &aux, const QString &campo, const QString &code)
{
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexFieldNames(campo);
    return aux.findKey({code});
}

} // namespace

void ConBloqueoTabla(data::Dataset &ds, const std::function<void()> &work, int esperaMs)
{
    data::lockTableWaiting(ds, esperaMs);
    try {
        // Whatever another workstation saved before we got the lock is read now.
        if (!ds.editing())
            ds.refresh();
        work();
    } catch (...) {
        try {
            ds.unlockTable();
        } catch (const std::exception &e) {
            // The first error is the one to tell; the second only goes to the log.
            qWarning("%s", e.what());
        }
        throw;
    }
    ds.unlockTable();
}

QString TextoCodigoCambiado(const QString &viejo, const QString &nuevo)
{
    return QStringLiteral("El código ") + viejo.trimmed() +
           QStringLiteral(" lo ha tomado otro puesto mientras se preparaba la ficha.\r\nSe ha guardado con el código ") +
           nuevo.trimmed() + QLatin1Char('.');
}

bool GuardaConCodigoLibre(data::Dataset &ds, data::Dataset &aux, const QString &campo,
                          const std::function<QString()> &siguiente,
                          const std::function<void(const QString &, const QString &)> &cambiado)
{
    if (ds.state() != data::DatasetState::Insert || guardando().count(&ds))
        return false;
    data::Field &f = ds.fieldByName(campo);
    const QString propuesto = f.asString();
    if (propuesto.trimmed().isEmpty())
        return false;
    QString guardado = propuesto;
    guardando().insert(&ds);
    struct Fin {
        const data::Dataset *ds;
        ~Fin() { guardando().erase(ds); }
    } fin{&ds};
    ConBloqueoTabla(aux, [&] {
        // Bounded: each turn takes a code the table did not hold a moment ago.
        for (int vuelta = 0; existe(aux, campo, guardado); ++vuelta) {
            if (vuelta > 1000)
                throw data::DataError(ds.name() + QStringLiteral(": no queda ningún código libre después de ") + guardado);
            const QString otro = siguiente();
            if (otro == guardado)
                throw data::DataError(ds.name() + QStringLiteral(": el código ") + guardado.trimmed() +
                                      QStringLiteral(" ya existe"));
            guardado = otro;
        }
        if (guardado != propuesto) {
            f.setText(guardado);
            if (cambiado)
                cambiado(propuesto, guardado);
        }
        ds.post();
    });
    if (guardado != propuesto)
        data::prompt().inform(TextoCodigoCambiado(propuesto, guardado));
    return true;
}

} // namespace core
