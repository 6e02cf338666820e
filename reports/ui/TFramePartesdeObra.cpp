/*
 * Gathers the filters for a listing of work reports from a tabbed form and runs it. The work and
 * date boxes come from m_obra and m_fechas, and the rest are made here. Inicia sets the defaults;
 * Opciones reads the form as query options and TextoSeleccion reads part of it as text. Accion
 * joins the two, then adds the data folder and the decimals from TDMGeneral inside the callback.
 * Results reach TDMInformes only when the run was not cancelled and found some reports.
 */
#include "reports/ui/TFramePartesdeObra.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportListing.h"
#include "reports/ui/CajasListado.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCodigoLibre = QStringLiteral("000000000000000");

reports::ReglasCodigo reglasProveedor()
{
    reports::ReglasCodigo r;
    r.nombre = [](const QString &c) { return reports::NombreEnTabla(QStringLiteral("Proveedor.DBF"), "CODI", "NOM", c); };
    r.noExiste = [] { return QStringLiteral("El proveedor NO existe"); };
    r.busca = [](QWidget *parent) {
        return reports::BuscaEnTabla(parent, QStringLiteral("Búsqueda de Industriales"), QStringLiteral("Proveedor.DBF"), "CODI",
                                     "NOM");
    };
    // With false, a text that is too short leaves the name in view until the box is empty.
    r.nombresJuntos = false;
    return r;
}

// The material boxes take the free-line code too.
reports::ReglasCaja reglasMaterialLibre()
{
    reports::ReglasCaja r = reports::ReglasMaterial(false);
    // Copied out before r.nombre is replaced, so that the new function still reaches the table
    // look-up; the lambda keeps its own copy after r is gone.
    const auto nombre = r.nombre;
    r.nombre = [nombre](const QString &c) -> std::optional<QString> {
        // An empty string is still a value, so the code counts as found with no name to show;
        // std::nullopt would mean that it does not exist.
        if (c.trimmed() == kCodigoLibre)
            return QString();
        return nombre(c);
    };
    return r;
}

} // namespace

TFramePartesdeObra::TFramePartesdeObra(QWidget *parent) : TFrameListadoObra(parent)
{
    setObjectName(QStringLiteral("FramePartesdeObra"));
    auto *v = new QVBoxLayout(this);

    // A second pointer to the box m_obra already holds, not a new widget.
    NumPreEdt = m_obra.numero;
    v->addWidget(m_obra.grupo);

    auto *medio = new QHBoxLayout;
    medio->addWidget(m_fechas.grupo);
    auto *tipo = new QGroupBox(QStringLiteral(" Tipo de Parte "), this);
    auto *tl = new QVBoxLayout(tipo);
    TipoParteCombo = new QComboBox(tipo);
    TipoParteCombo->addItems({QStringLiteral("Administración"), QStringLiteral("Presupuesto"), QStringLiteral("No Facturable"),
                              QStringLiteral("Administración Ampliada 1"), QStringLiteral("Administración Ampliada 2"),
                              QStringLiteral("Administración Ampliada 3"), QStringLiteral("<Todos>")});
    TipoParteCombo->setCurrentIndex(6);
    tl->addWidget(TipoParteCombo);
    tl->addStretch();
    medio->addWidget(tipo);
    auto *estado = new QGroupBox(QStringLiteral(" Estado del Parte "), this);
    EstadoGrp = reports::Radios(this, estado, {QStringLiteral("Pendiente"), QStringLiteral("Facturado"), QStringLiteral("Todos")}, 2,
                                true);
    medio->addWidget(estado);
    v->addLayout(medio);

    OpcionesParteControl = new QTabWidget(this);
    auto *mo = new QWidget(OpcionesParteControl);
    auto *ml = new QVBoxLayout(mo);
    AgrupaMOChk = new QCheckBox(QStringLiteral("Agrupar Mano de Obra Por Categorías"), mo);
    ml->addWidget(AgrupaMOChk);
    QGroupBox *pers = reports::ParTrabajadores(this, mo, CodiPersonal, CodiPersonalHasta, NomPersonalDesde, NomPersonalHasta);
    ml->addWidget(pers);
    auto *subc = new QGroupBox(QStringLiteral(" Subcontrata "), mo);
    auto *sl = new QGridLayout(subc);
    const reports::CajaCodigo sc = reports::CajaCodigo::crea(subc, sl, 0, QString(), 5, true);
    // The box stands in as its own partner, as there is no range here: one code and one name
    // label.
    reports::ConectaCodigo(this, sc, sc, reglasProveedor());
    CodiSubcontrata = sc.edit;
    NomSubcontrata = sc.nombre;
    ml->addWidget(subc);
    ml->addStretch();
    OpcionesParteControl->addTab(mo, QStringLiteral("Mano de Obra "));

    auto *mat = new QWidget(OpcionesParteControl);
    auto *mtl = new QVBoxLayout(mat);
    auto *ordMat = new QGroupBox(QStringLiteral(" Ordenación de Materiales (Sólo Resumen)"), mat);
    OrdenaMatGrp = reports::Radios(this, ordMat, {QStringLiteral("Alfabético"), QStringLiteral("Por Código")}, 0);
    mtl->addWidget(ordMat);
    QGroupBox *selMat = reports::ParDeCodigos(this, mat, QStringLiteral(" Selección de Material"), 15, reglasMaterialLibre(),
                                              CodiMaterialDesde, CodiMaterialHasta, NomMaterialDesde, NomMaterialHasta);
    mtl->addWidget(selMat);
    SoloPVPCeroChk = new QCheckBox(QStringLiteral("Listar Sólo PVP = 0"), mat);
    SoloPCOSTECeroChk = new QCheckBox(QStringLiteral("Listar Sólo P.COSTE = 0"), mat);
    mtl->addWidget(SoloPVPCeroChk);
    mtl->addWidget(SoloPCOSTECeroChk);
    mtl->addStretch();
    OpcionesParteControl->addTab(mat, QStringLiteral("Materiales"));

    auto *ind = new QWidget(OpcionesParteControl);
    auto *il = new QVBoxLayout(ind);
    auto *indG = new QGroupBox(QStringLiteral(" Industriales "), ind);
    auto *igl = new QGridLayout(indG);
    const reports::CajaCodigo pr = reports::CajaCodigo::crea(indG, igl, 0, QString(), 5, true);
    reports::ConectaCodigo(this, pr, pr, reglasProveedor());
    DesdeEdt = pr.edit;
    NomProveedorDesde = pr.nombre;
    il->addWidget(indG);
    il->addStretch();
    OpcionesParteControl->addTab(ind, QStringLiteral("Industriales"));

    auto *exi = new QWidget(OpcionesParteControl);
    auto *el = new QHBoxLayout(exi);
    el->addWidget(new QLabel(QStringLiteral("Fecha Límite Inventario : "), exi));
    DataInventari = reports::CajaDia(exi);
    el->addWidget(DataInventari);
    el->addStretch();
    OpcionesParteControl->addTab(exi, QStringLiteral("Existencias   "));
    v->addWidget(OpcionesParteControl);

    auto *abajo = new QHBoxLayout;
    auto *notas = new QGroupBox(QStringLiteral(" Notas "), this);
    auto *nl = new QHBoxLayout(notas);
    NotasEdt = new QLineEdit(notas);
    nl->addWidget(NotasEdt);
    abajo->addWidget(notas, 1);
    auto *orden = new QGroupBox(QStringLiteral(" Ordenación del Informe"), this);
    auto *orl = new QHBoxLayout(orden);
    OrdenCombo = new QComboBox(orden);
    OrdenCombo->addItems({QStringLiteral("Ordenado por Fecha"), QStringLiteral("Ordenado por Tipo de Obra y Fecha")});
    orl->addWidget(OrdenCombo);
    abajo->addWidget(orden);
    v->addLayout(abajo);
    v->addStretch();

}

void TFramePartesdeObra::Inicia()
{
    m_obra.inicia(DMGeneral ? DMGeneral->ObraActual : QString());
    TDMGeneral *dm = DMGeneral;
    // The tick follows the company's FACTAG field. With no open configuration, no row or no such
    // field, it keeps its present state.
    if (dm && dm->Configuracion && dm->Configuracion->active() && !dm->Configuracion->isEmpty())
        if (const data::Field *f = dm->Configuracion->findField(QStringLiteral("FACTAG")))
            AgrupaMOChk->setChecked(f->asBoolean());
    DataInventari->setDate(QDate::currentDate());
    DesdeFecha->setDate(QDate(QDate::currentDate().year(), 1, 1));
    HastaFecha->setDate(QDate::currentDate());
    // Has to come after the default dates: a later setDate would overwrite any start date the
    // limit had put in the box.
    m_fechas.aplicaLimite();
}

reports::OpcionesPartes TFramePartesdeObra::Opciones() const
{
    reports::OpcionesPartes op;
    op.nobra = m_obra.codigoObra();
    // With FechasChk off, op.desde and op.hasta keep their defaults, and the dates still held by
    // the boxes are not passed on.
    if (FechasChk->isChecked()) {
        op.desde = DesdeFecha->date();
        op.hasta = HastaFecha->date();
    }
    reports::SeleccionPartes &s = op.seleccion;
    // numPre is filled only when a work is given, the combo is enabled and TodasChk is off.
    // Otherwise it keeps its default, so an item left selected in a disabled combo does not count.
    if (!op.nobra.isEmpty() && NumPresupCombo->isEnabled() && !TodasChk->isChecked())
        s.numPre = NumPresupCombo->currentData().toString();
    static const char *kTipos[] = {"A", "P", "N", "1", "2", "3"};
    const int t = TipoParteCombo->currentIndex();
    if (t >= 0 && t < 6)
        s.tipo = QLatin1String(kTipos[t]);
    s.estado = EstadoGrp->checkedId() < 0 ? 2 : EstadoGrp->checkedId();
    s.limiteFacturacion = DataInventari->date();
    s.desdeTrabajador = CodiPersonal->text().trimmed();
    s.hastaTrabajador = CodiPersonalHasta->text().trimmed();
    s.subcontrata = CodiSubcontrata->text().trimmed();
    s.industrial = DesdeEdt->text().trimmed();
    s.nota = NotasEdt->text().trimmed();
    s.desdeMaterial = CodiMaterialDesde->text().trimmed();
    s.hastaMaterial = CodiMaterialHasta->text().trimmed();
    s.soloPvpCero = SoloPVPCeroChk->isChecked();
    s.soloCosteCero = SoloPCOSTECeroChk->isChecked();
    op.porTipo = OrdenCombo->currentIndex() == 1;
    op.totalesGuardados = true;
    return op;
}

QString TFramePartesdeObra::TextoSeleccion() const
{
    // Each later part brings its own line break: with the dates off and a note X, the result is a
    // line break followed by "Nota : X". The industrial's name is taken from its label, so it is
    // whatever the last look-up put there.
    QString col1;
    if (FechasChk->isChecked())
        col1 = QStringLiteral("Desde : ") + DesdeFecha->date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" hasta : ") +
               HastaFecha->date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString industrial = DesdeEdt->text().trimmed();
    if (!industrial.isEmpty())
        col1 += QStringLiteral("\nIndustrial : ") + industrial + QStringLiteral(" - ") + NomProveedorDesde->text();
    const QString nota = NotasEdt->text().trimmed();
    if (!nota.isEmpty())
        col1 += QStringLiteral("\nNota : ") + nota;
    return col1;
}

void TFramePartesdeObra::Accion(int tag)
{
    reports::OpcionesListadoPartes op;
    op.partes = Opciones();
    op.agrupaCategorias = AgrupaMOChk->isChecked();
    op.materialesPorCodigo = OrdenaMatGrp->checkedId() == 1;
    op.cabecera = TextoSeleccion();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        // The folder and the decimals come through g, which only the callback has, and they must
        // be in op before PreparaListadoPartes reads it.
        op.partes.carpetaDatos = g.CarpetaObras;
        op.decPrecio = g.DecPrecio;
        op.decTotal = g.DecTotal;
        std::optional<reports::InformePresupuesto> rows;
        reports::ConProgreso(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), [&](const reports::PasoListado &paso) {
            rows = reports::PreparaListadoPartes(*g.BravonettaGeneral, op, paso);
        });
        // No value means that the user stopped the run, which is told as an error, while a
        // finished run with no reports gets a warning below. This callback has not changed inf in
        // either case.
        if (!rows) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("Informe cancelado por el usuario"), QStringLiteral("Error"));
            return false;
        }
        if (rows->tabla(QStringLiteral("FrPartes")).rowCount() == 0) {
            data::prompt().warn(QStringLiteral("No hay ningún parte que cumpla las condiciones"));
            return false;
        }
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        // Both values are taken from op rather than from the form, so they match the rows even if
        // a box changed while the progress window ran the event loop.
        inf.NumPresup = op.partes.nobra;
        inf.PresupFicha = op.partes.seleccion.numPre;
        // Comes last because it gives up rows, which the row count check and the company table
        // above still need.
        inf.Informe = std::move(*rows);
        return true;
    });
}
