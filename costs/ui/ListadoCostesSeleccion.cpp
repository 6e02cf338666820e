/*
 * Translates the selection of the reports menu into the options of the cost listing and runs it on
 * the works folder. Besides copying fields, it gathers the works' budgets when more than one may
 * be listed, and builds the filter that decides which labour lines are summed. The count of work
 * reports goes back to the caller through `partes`.
 */
#include "costs/ui/ListadoCostesSeleccion.h"

#include "core/TDMGeneral.h"
#include "costs/ListadoCostes.h"
#include "costs/ui/ObraCostes.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "reports/ReportRows.h"
#include "works/ProyectosObra.h"

#include <QDir>
#include <QHash>

namespace costs {

std::optional<reports::InformePresupuesto> ListadoCostesDeSeleccion(TDMGeneral &dm, const reports::SeleccionListadoCoste &sel,
                                                                    const reports::PasoListado &paso, int &partes)
{
    // Zeroed at once, so an early return does not leave the caller an old count.
    partes = 0;
    QString nombre;
    const QString carpeta = CarpetaObraCostes(dm, sel.obra, &nombre);
    if (carpeta.isEmpty() || !QDir(carpeta).exists())
        return reports::InformePresupuesto();
    OpcionesListadoCostes op;
    op.obra = sel.obra;
    op.numPre = sel.todas ? QString() : sel.numPre;
    op.todosLosPresupuestos = sel.todas;
    op.capituloSinImputar = true;
    op.desde = sel.desde;
    op.hasta = sel.hasta;
    op.decPrecio = sel.decPrecio;
    op.decTotal = sel.decTotal;
    op.estado = sel.estado;
    op.agrupaCategorias = sel.agrupaCategorias;
    op.avance = paso;
    op.partesSumados = &partes;
    if (sel.todas || sel.numPre.trimmed().isEmpty())
        for (const works::ProyectoObra &p : works::LeeProyectosObra(carpeta, sel.obra, nombre, false))
            op.presupuestosObra << p.numpre;

    // The labour summed: the workers between both codes (one code alone limits nothing), of the
    // contract chosen.
    QHash<QString, int> contrato;
    // Only contract values 0 and 1 select a type; with another value the staff table is not read
    // and the filter lets all contracts through.
    if (sel.contrato == 0 || sel.contrato == 1) {
        const reports::Rows personal =
            reports::readRows(*dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), {QStringLiteral("CODI"), QStringLiteral("TIPO")}, {});
        for (size_t r = 0; r < personal.rows.size(); ++r)
            contrato.insert(personal.s(r, "CODI"), personal.n(r, "TIPO"));
    }
    const QString desde = sel.desdeTrabajador.trimmed(), hasta = sel.hastaTrabajador.trimmed();
    const int tipo = sel.contrato;
    op.filtroPersonal = [=](const data::Dataset &l) {
        const QString c = l.fieldByName(QStringLiteral("CODI")).asString().trimmed();
        // Codes are compared as text, both ends included: from "010" to "020", "015" is summed,
        // but "9" is left out because it sorts after "020".
        if (!desde.isEmpty() && !hasta.isEmpty() && (c < desde || c > hasta))
            return false;
        // When a contract is chosen, a worker absent from the staff table is left out. Testing
        // `contains` first keeps the default 0 of `value` from passing as contract 0.
        return (tipo != 0 && tipo != 1) || (contrato.contains(c) && contrato.value(c) == tipo);
    };
    data::Connection conn(carpeta, dm.BravonettaGeneral->tipoConn());
    return PreparaListadoCostes(*dm.BravonettaGeneral, conn, op);
}

} // namespace costs
