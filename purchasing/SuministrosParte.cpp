#include "purchasing/SuministrosParte.h"

#include "core/Servicios.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Table.h"
#include "data/WriteScope.h"

namespace purchasing {

namespace {

QString texto(data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asString();
}

// The report headers in key order, on a cursor of the rule's own: the windows' cursors on the
// headers keep their row.
class Cabeceras {
public:
    explicit Cabeceras(TDMGeneral &dm) : m_partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"))
    {
        m_partes.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
        m_partes.open();
    }
    bool busca(const QString &obra, const QString &presup, const QString &tipo, const QDate &fecha)
    {
        return m_partes.findKey({obra, presup, tipo, fecha});
    }
    data::Table &tabla() { return m_partes; }

private:
    data::Table m_partes;
};

} // namespace

int AsignaPresupuestoParte(TDMGeneral &dm, int numParte, const QString &presupuesto)
{
    // Report 0 is every line of no report: they have no budget of a report to follow.
    if (numParte == 0 || presupuesto.trimmed().isEmpty())
        return 0;
    data::WriteScope scope(QStringLiteral("Asignar el presupuesto del parte a sus líneas"));
    data::Dataset &aux = *dm.ParteMaterialAux;
    int cambiadas = 0;
    {
        data::CursorGuard keep(aux);
        data::TagGuard<data::Dataset> marca(aux, 1);
        aux.setFiltered(false);
        aux.setIndexFieldNames(QStringLiteral("NUMPARTE"));
        aux.setRange({numParte});
        for (aux.first(); !aux.eof(); aux.next()) {
            if (texto(aux, "NUMPRE") == presupuesto)
                continue;
            aux.edit();
            aux.fieldByName(QStringLiteral("NUMPRE")).setAsString(presupuesto);
            aux.post();
            ++cambiadas;
        }
    }
    scope.commit();
    return cambiadas;
}

ResultadoLinea BorraSuministroSinParte(TDMGeneral &dm, uint32_t linea)
{
    data::Dataset &s = *dm.Suministros;
    if (!s.bookmarkValid(linea))
        return ResultadoLinea::NoEsta;
    s.gotoBookmark(linea);
    {
        // The report may have been made meanwhile at another workstation: the line is its.
        Cabeceras partes(dm);
        if (partes.busca(texto(s, "NOBRA"), texto(s, "NUMPRE"), texto(s, "TIPPART"), s.fieldByName(QStringLiteral("DATA")).asDate()))
            return ResultadoLinea::TieneParte;
    }
    // Deleted as a report line, the user asked already: its stock and warehouse link go with it.
    data::WriteScope scope(QStringLiteral("Borrar un suministro sin parte"));
    {
        data::TagGuard<data::Dataset> marca(s, 1);
        s.deleteRecord();
    }
    scope.commit();
    return ResultadoLinea::Hecho;
}

ResultadoLinea BorraIndustrialSinParte(TDMGeneral &dm, uint32_t linea)
{
    data::Dataset &s = *dm.SuministrosIndustriales;
    if (!s.bookmarkValid(linea))
        return ResultadoLinea::NoEsta;
    s.gotoBookmark(linea);
    if (s.fieldByName(QStringLiteral("NUMPARTE")).asInteger() != 0)
        return ResultadoLinea::TieneParte;
    data::WriteScope scope(QStringLiteral("Borrar una línea de industrial sin parte"));
    s.deleteRecord();
    scope.commit();
    return ResultadoLinea::Hecho;
}

CambioParte CambiaParteSuministro(TDMGeneral &dm, uint32_t linea, const core::ClaveParte &clave)
{
    const ServiciosPartes &sp = serviciosPartes();
    if (!sp.guardaParteNuevo || !sp.reescribeTotales)
        throw data::DataError(QStringLiteral("Servicio no disponible: partes de trabajo"));
    data::Dataset &s = *dm.Suministros;
    // The line is found before anything is written: no report is made for a line that went.
    if (!s.bookmarkValid(linea))
        return {ResultadoLinea::NoEsta};
    s.gotoBookmark(linea);
    const int anterior = s.fieldByName(QStringLiteral("NUMPARTE")).asInteger();

    CambioParte r;
    data::WriteScope scope(QStringLiteral("Cambiar el parte del suministro"));
    {
        Cabeceras cab(dm);
        data::Table &partes = cab.tabla();
        if (cab.busca(clave.obra, clave.presup, clave.tipo, clave.fecha)) {
            r.parte = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
        } else {
            partes.append();
            partes.fieldByName(QStringLiteral("NUMPART")).setAsInteger(0);
            partes.fieldByName(QStringLiteral("NOBRA")).setAsString(clave.obra);
            partes.fieldByName(QStringLiteral("NUMPRE")).setAsString(clave.presup);
            partes.fieldByName(QStringLiteral("TIPO")).setAsString(clave.tipo);
            partes.fieldByName(QStringLiteral("DATA")).setAsDateTime(clave.fecha);
            partes.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
            r.parte = sp.guardaParteNuevo(partes);
            r.nuevo = true;
        }
    }
    {
        data::TagGuard<data::Dataset> marca(s, -1);
        // Making the report may have moved the view: the line is looked for again.
        if (!s.bookmarkValid(linea))
            throw data::DataError(QStringLiteral("El suministro ya no está en la lista; refresque la ventana."));
        s.gotoBookmark(linea);
        // An edit begun under the scope is not left pending when the scope is put back.
        s.edit();
        if (texto(s, "NUMPRE").trimmed().isEmpty())
            s.fieldByName(QStringLiteral("NUMPRE")).setAsString(clave.presup);
        s.fieldByName(QStringLiteral("TIPPART")).setAsString(clave.tipo);
        s.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(r.parte);
        s.post();
    }
    sp.reescribeTotales(anterior);
    if (r.parte != anterior)
        sp.reescribeTotales(r.parte);
    scope.commit();
    return r;
}

} // namespace purchasing
