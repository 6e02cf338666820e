/*
 * Collects the choices for the cost listing of one works and joins two sets of rows into a single
 * report: the cost chapters, from a function installed through ListadoCosteServicio(), and the
 * cost of each worker, from the personnel report. Accion takes a Seleccion, stops early if the
 * function or the works is lacking, and does the rest in the callback given to Ejecuta. Both sets
 * are asked for with the same works, dates, worker limits and contract, so that they can stand
 * side by side.
 */
#include "reports/ui/TFrameListCost.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/PersonnelReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/CajasListado.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace reports {

// Returns a reference so that the cost subsystem can assign its function to it. The static is
// built on the first call, so it may be set from any other start-up code whatever the order of
// initialisation.
PreparaListadoCoste &ListadoCosteServicio()
{
    static PreparaListadoCoste servicio;
    return servicio;
}

} // namespace reports

namespace {

// The personnel rows of the cost listing under names of their own: its header is the listing's.
void anadeCostesPersonal(reports::InformePresupuesto &personal, reports::InformePresupuesto &out)
{
    const reports::ReportTable &cab = personal.tabla(QStringLiteral("Cabecera"));
    // Same fields and master as the source, under a new name: stored as "Cabecera" it would
    // replace a header already in `out`.
    reports::ReportTable costes(QStringLiteral("CabeceraPersonal"), cab.fields(), cab.master());
    for (int r = 0; r < cab.rowCount(); ++r) {
        // Rows are copied in order and with their parent, so row r of the copy stands for row r of
        // the source.
        const int row = costes.addRow(cab.parentOf(r));
        for (const QString &f : cab.fields())
            costes.set(row, f, cab.value(r, f));
    }
    out.tablas[costes.name()] = std::move(costes);
    // These tables are handed over by move, so `personal` must be treated as used up after this
    // call.
    for (const char *t : {"FrPersonal", "frAnticipos", "frControlPersonal"})
        out.tablas[QLatin1String(t)] = std::move(personal.tabla(QLatin1String(t)));
}

} // namespace

TFrameListCost::TFrameListCost(QWidget *parent) : TFrameListadoObra(parent)
{
    setObjectName(QStringLiteral("FrameListCost"));
    auto *v = new QVBoxLayout(this);

    // A second pointer to the label that m_obra already holds, not another widget.
    DBText1 = m_obra.numero;
    v->addWidget(m_obra.grupo);

    auto *medio = new QHBoxLayout;
    medio->addWidget(m_fechas.grupo);
    auto *estado = new QGroupBox(QStringLiteral(" Estado del Parte "), this);
    EstadoGrp = reports::Radios(this, estado, {QStringLiteral("Pendiente"), QStringLiteral("Facturado"), QStringLiteral("Todos")}, 2);
    medio->addWidget(estado, 1);
    v->addLayout(medio);

    QGroupBox *pers = reports::ParTrabajadores(this, this, CodiPersonal, CodiPersonalHasta, NomPersonalDesde, NomPersonalHasta);
    v->addWidget(pers);
    auto *cont = new QGroupBox(QStringLiteral(" Tipo de Contratación"), this);
    TipoContGrp = reports::Radios(this, cont, {QStringLiteral("Propio"), QStringLiteral("Subcontratado"), QStringLiteral("Todos")}, 2);
    v->addWidget(cont);
    auto *opc = new QGroupBox(QStringLiteral(" Opciones de Mano de Obra "), this);
    auto *opl = new QHBoxLayout(opc);
    AgrupaMOChk = new QCheckBox(QStringLiteral("Agrupar Mano de Obra Por Categorías"), opc);
    opl->addWidget(AgrupaMOChk);
    v->addWidget(opc);
    v->addStretch();
}

void TFrameListCost::Inicia()
{
    m_obra.inicia(QString());
    m_fechas.aplicaLimite();
}

// Only reads the controls. The two decimal counts keep their default of 2 here; Accion sets them
// from TDMGeneral.
reports::SeleccionListadoCoste TFrameListCost::Seleccion() const
{
    reports::SeleccionListadoCoste s;
    s.obra = m_obra.codigoObra();
    s.numPre = NumPresupCombo->currentData().toString();
    s.todas = TodasChk->isChecked();
    if (FechasChk->isChecked()) {
        s.desde = DesdeFecha->date();
        s.hasta = HastaFecha->date();
    } else {
        // A fixed wide interval instead of null dates, so that the cost function and the personnel
        // options get two valid dates whether or not the box is ticked.
        s.desde = QDate(1980, 1, 1);
        s.hasta = QDate::currentDate();
    }
    const int e = EstadoGrp->checkedId();
    // Id 0 gives "P" and id 1 gives "F"; id 2, or -1 with nothing checked, gives an empty text,
    // which means both states.
    s.estado = e == 0 ? QStringLiteral("P") : e == 1 ? QStringLiteral("F") : QString();
    s.desdeTrabajador = CodiPersonal->text().trimmed();
    s.hastaTrabajador = CodiPersonalHasta->text().trimmed();
    s.contrato = TipoContGrp->checkedId() < 0 ? 2 : TipoContGrp->checkedId();
    s.agrupaCategorias = AgrupaMOChk->isChecked();
    return s;
}

void TFrameListCost::Accion(int tag)
{
    reports::SeleccionListadoCoste sel = Seleccion();
    // Calling an empty std::function would throw, so the listing ends here, without a message,
    // until the cost subsystem is wired.
    if (!reports::ListadoCosteServicio())
        return;
    // A cost listing is of one works: without it there is nothing to list, and the user hears why.
    if (sel.obra.isEmpty()) {
        data::prompt().error(QStringLiteral("No se ha seleccionado ninguna obra. Impresión Imposible"), QStringLiteral("Error"));
        ObraOrigenEdt->setFocus();
        return;
    }
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        sel.decPrecio = g.DecPrecio;
        sel.decTotal = g.DecTotal;
        std::optional<reports::InformePresupuesto> rows;
        // Filled by the cost function. It separates two outcomes: empty `rows` means stopped,
        // while rows with a count of 0 mean that no work report met the conditions.
        int partes = 0;
        reports::ConProgreso(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), [&](const reports::PasoListado &paso) {
            rows = reports::ListadoCosteServicio()(g, sel, paso, partes);
        });
        // A cancelled listing shows nothing and says nothing.
        if (!rows)
            return false;
        if (partes == 0) {
            data::prompt().warn(QStringLiteral("No hay ningún valor que cumpla las condiciones"), data::caption::ErrorDatos);
            return false;
        }
        // Each worker of the range with his cost in the works over the interval.
        reports::OpcionesPersonal op;
        op.rango = true;
        op.desde = sel.desdeTrabajador;
        op.hasta = sel.hastaTrabajador;
        op.intervalo = true;
        op.fechaDesde = sel.desde;
        op.fechaHasta = sel.hasta;
        op.contrato = sel.contrato;
        op.obra = sel.obra;
        reports::InformePresupuesto personal = reports::PreparaInformePersonal(*g.BravonettaGeneral, op);
        // Must come before *rows is moved into inf.Informe below.
        anadeCostesPersonal(personal, *rows);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        // `inf` is written only after the checks have passed, so a false return leaves its earlier
        // dates and rows in place.
        inf.FechaDesde = sel.desde;
        inf.FechaHasta = sel.hasta;
        inf.Informe = std::move(*rows);
        return true;
    });
}
