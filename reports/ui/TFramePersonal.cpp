/*
 * Gathers a worker range, dates or filters, and a contract type from the form, and turns them into
 * the tables of one of two personnel reports. The constructor builds the controls of both reports;
 * Inicia then shows the groups that fit Tag and fills the defaults, so Tag has to be set before it
 * runs. Accion copies the controls into one options value and gives Ejecuta a callback that
 * computes the optional category summary, then the rows, and stores the finished set in
 * inf.Informe.
 */
#include "reports/ui/TFramePersonal.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/PersonnelReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/CajasListado.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFramePersonal::TFramePersonal(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FramePersonal"));
    auto *v = new QVBoxLayout(this);

    QGroupBox *sel = reports::ParTrabajadores(this, this, CodiPersonal, CodiPersonalHasta, NomPersonalDesde, NomPersonalHasta);
    v->addWidget(sel);

    IntervaloGrp = new QGroupBox(QStringLiteral(" Intervalo "), this);
    widgets::FormRows intervalo(nullptr, IntervaloGrp, new QGridLayout(IntervaloGrp));
    DesdeFecEdt = intervalo.AddDate(QStringLiteral("Desde ")).edit;
    HastaFecEdt = intervalo.AddDate(QStringLiteral("Hasta ")).edit;
    v->addWidget(IntervaloGrp);

    OrdenacionGrp = new QGroupBox(QStringLiteral(" Opciones "), this);
    auto *ol = new QHBoxLayout(OrdenacionGrp);
    ol->addWidget(new QLabel(QStringLiteral("Orden "), OrdenacionGrp));
    OrdenCombo = new QComboBox(OrdenacionGrp);
    // Accion passes the item's data ("CODI" or "NOM") on as the order, not the caption, so a
    // caption can change without touching the sort.
    OrdenCombo->addItem(QStringLiteral("CODIGO"), QStringLiteral("CODI"));
    OrdenCombo->addItem(QStringLiteral("APELLIDOS Y NOMBRE"), QStringLiteral("NOM"));
    ol->addWidget(OrdenCombo);
    ol->addStretch();
    v->addWidget(OrdenacionGrp);

    TipoPersonalGrp = new QGroupBox(QStringLiteral(" Tipo de Personal "), this);
    // The ids 0, 1 and 2 follow the order of these captions and go unchanged into op.activos, so
    // reordering them would change which workers are listed.
    TipoPersonal =
        reports::Radios(this, TipoPersonalGrp, {QStringLiteral("En Activo"), QStringLiteral("No Activos"), QStringLiteral("Todos")}, 2);
    v->addWidget(TipoPersonalGrp);
    auto *cont = new QGroupBox(QStringLiteral(" Tipo de Contratación"), this);
    TipoCont = reports::Radios(this, cont, {QStringLiteral("Propio"), QStringLiteral("Subcontratado"), QStringLiteral("Todos")}, 2);
    v->addWidget(cont);
    CalculTotCatChk = new QCheckBox(QStringLiteral("Calcular Totales por Categoria"), this);
    v->addWidget(CalculTotCatChk);
    v->addStretch();
}

void TFramePersonal::Inicia()
{
    // The labour cost works on an interval; the list of workers on their state and order.
    IntervaloGrp->setVisible(Tag != 12);
    OrdenacionGrp->setVisible(Tag == 12);
    TipoPersonalGrp->setVisible(Tag == 12);

    const QPair<QString, QString> trabajadores = reports::PrimerYUltimoCodigo(QStringLiteral("Personal.dbf"), "CODI");
    CodiPersonal->setText(trabajadores.first);
    CodiPersonalHasta->setText(trabajadores.second);
    // addMonths clamps the day: on 31 March it gives the last day of February, and in January it
    // steps back to December of the year before. Only its year and month are used, so the interval
    // runs from day 1 to daysInMonth.
    const QDate mesAnterior = QDate::currentDate().addMonths(-1);
    DesdeFecEdt->setDate(QDate(mesAnterior.year(), mesAnterior.month(), 1));
    HastaFecEdt->setDate(QDate(mesAnterior.year(), mesAnterior.month(), mesAnterior.daysInMonth()));

    // Set after the default dates because setMinimumDate raises an earlier date: with a limit on
    // the 15th of last month, the interval starts on the 15th instead of the 1st.
    if (const std::optional<QDate> limite = reports::FechaLimiteUsuario())
        DesdeFecEdt->setMinimumDate(*limite);
}

// The parameter tag is the action asked for and goes straight to Ejecuta; the member Tag is the
// report type and decides which options are read. The callback captures op and resumen by
// reference, so it has to run before this method returns.
void TFramePersonal::Accion(int tag)
{
    reports::OpcionesPersonal op;
    op.rango = true;
    op.desde = CodiPersonal->text().trimmed();
    op.hasta = CodiPersonalHasta->text().trimmed();
    op.intervalo = Tag != 12;
    if (op.intervalo) {
        op.fechaDesde = DesdeFecEdt->date();
        op.fechaHasta = HastaFecEdt->date();
    } else {
        op.activos = TipoPersonal->checkedId() < 0 ? 2 : TipoPersonal->checkedId();
        op.orden = OrdenCombo->currentData().toString();
    }
    op.contrato = TipoCont->checkedId() < 0 ? 2 : TipoCont->checkedId();
    const bool resumen = CalculTotCatChk->isChecked();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        inf.FechaDesde = op.fechaDesde;
        inf.FechaHasta = op.fechaHasta;
        // Starts as an empty summary rather than as no value, so that leaving the box unticked is
        // not taken for a stopped calculation in the test below.
        std::optional<reports::ResumenFactura> categorias = reports::ResumenFactura();
        if (resumen)
            reports::ConProgreso(QStringLiteral("Calculando Resumen Por Categrías"), [&](const reports::PasoListado &paso) {
                categorias = reports::ResumenCategoriasPersonal(*g.BravonettaGeneral, op, paso);
            });
        // A listing stopped by the user shows nothing and says nothing.
        if (!categorias)
            return false;
        std::optional<reports::InformePresupuesto> rows;
        reports::ConProgreso(op.intervalo ? QStringLiteral("Calculando Coste de Personal") : QStringLiteral("Listado de Personal"),
                             [&](const reports::PasoListado &paso) {
                                 rows = reports::PreparaInformePersonal(*g.BravonettaGeneral, op, paso);
                             });
        if (!rows)
            return false;
        // The category and company tables join the rows before the whole set is moved into
        // inf.Informe; after that move rows no longer holds them.
        reports::TablasResumenFactura(*categorias, g.DecPrecio, g.DecTotal, rows->tablas);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(*rows);
        return true;
    });
}
