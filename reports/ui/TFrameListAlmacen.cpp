#include "reports/ui/TFrameListAlmacen.h"

#include "core/TDMGeneral.h"
#include "reports/TDMInformes.h"
#include "reports/WarehouseListingRows.h"
#include "reports/ui/CajasListado.h"
#include "reports/ui/TFrameMateriales.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QButtonGroup *radios(QWidget *owner, QGroupBox *g, const QStringList &textos, int marcado)
{
    auto *grupo = new QButtonGroup(owner);
    auto *l = new QHBoxLayout(g);
    for (int i = 0; i < textos.size(); ++i) {
        auto *r = new QRadioButton(textos[i], g);
        grupo->addButton(r, i);
        l->addWidget(r);
    }
    l->addStretch();
    grupo->button(marcado)->setChecked(true);
    return grupo;
}

} // namespace

TFrameListAlmacen::TFrameListAlmacen(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameListAlmacen"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(reports::GrupoFechas(this, DesdeFecha, HastaFecha));

    auto *mat = new QGroupBox(QStringLiteral(" Selección de Material "), this);
    auto *ml = new QGridLayout(mat);
    const reports::CajaCodigo md = reports::CajaCodigo::crea(mat, ml, 0, QStringLiteral("Desde "), 15, false);
    const reports::CajaCodigo mh = reports::CajaCodigo::crea(mat, ml, 1, QStringLiteral("Hasta "), 15, false);
    ml->setColumnStretch(3, 1);
    reports::ConectaCaja(this, md, reports::ReglasMaterial(true));
    reports::ConectaCaja(this, mh, reports::ReglasMaterial(true));
    CodiMatDesde = md.edit;
    CodiMatHasta = mh.edit;
    NomPersonalDesde = md.nombre;
    NomPersonalHasta = mh.nombre;
    v->addWidget(mat);

    auto *mov = new QGroupBox(QStringLiteral(" Tipo de Movimientos "), this);
    TipMovGrp = radios(this, mov,
                       {QStringLiteral("&Entradas"), QStringLiteral("&Salidas"), QStringLiteral("&Devoluciones"), QStringLiteral("&Todos")},
                       3);
    v->addWidget(mov);
    auto *lis = new QGroupBox(QStringLiteral(" Tipo de Listado "), this);
    TipoList = radios(this, lis, {QStringLiteral("Por Documento"), QStringLiteral("Por Articulo")}, 0);
    v->addWidget(lis);

    FamiliasGrp = new QGroupBox(QStringLiteral(" Selección de Familias "), this);
    auto *fl = new QGridLayout(FamiliasGrp);
    const reports::CajaCodigo fd = reports::CajaCodigo::crea(FamiliasGrp, fl, 0, QStringLiteral("Desde "), 3, false);
    const reports::CajaCodigo fh = reports::CajaCodigo::crea(FamiliasGrp, fl, 1, QStringLiteral("Hasta "), 3, false);
    reports::ConectaCaja(this, fd, reports::ReglasFamilia());
    reports::ConectaCaja(this, fh, reports::ReglasFamilia());
    CodiFamDesde = fd.edit;
    CodiFamHasta = fh.edit;
    NomFamiliaDesde = fd.nombre;
    NomFamiliaHasta = fh.nombre;
    ExistenciasChk = new QCheckBox(QStringLiteral("Sólo artículos con Existencia <> 0"), FamiliasGrp);
    fl->addWidget(ExistenciasChk, 2, 0, 1, 4);
    fl->setColumnStretch(3, 1);
    v->addWidget(FamiliasGrp);

    OrdenGrp = new QGroupBox(QStringLiteral(" Ordenación del Listado "), this);
    auto *ol = new QHBoxLayout(OrdenGrp);
    OrdenCombo = new QComboBox(OrdenGrp);
    reports::LlenaOrdenMateriales(OrdenCombo);
    ol->addWidget(OrdenCombo);
    ol->addStretch();
    v->addWidget(OrdenGrp);
    v->addStretch();

    connect(TipoList, &QButtonGroup::idClicked, this, [this] { TipoListClick(); });
    TipoListClick();
}

void TFrameListAlmacen::TipoListClick()
{
    const bool porArticulo = TipoList->checkedId() == 1;
    FamiliasGrp->setVisible(porArticulo);
    OrdenGrp->setVisible(porArticulo);
}

void TFrameListAlmacen::Inicia()
{
    const QPair<QString, QString> mat = reports::PrimerYUltimoCodigo(QStringLiteral("Materiales.dbf"), "CODI");
    CodiMatDesde->setText(mat.first);
    CodiMatHasta->setText(mat.second);
    reports::PonFecha(DesdeFecha, QDate(QDate::currentDate().year(), 1, 1));
    reports::PonFecha(HastaFecha, QDate::currentDate());
}

void TFrameListAlmacen::Accion(int tag)
{
    reports::OpcionesListadoAlmacen op;
    op.desde = reports::FechaDe(DesdeFecha);
    op.hasta = reports::FechaDe(HastaFecha);
    op.movimientos = TipMovGrp->checkedId() < 0 ? 3 : TipMovGrp->checkedId();
    op.porArticulo = TipoList->checkedId() == 1;
    if (op.porArticulo) {
        op.desdeMaterial = CodiMatDesde->text();
        op.hastaMaterial = CodiMatHasta->text();
        op.desdeFamilia = CodiFamDesde->text();
        op.hastaFamilia = CodiFamHasta->text();
        op.orden = OrdenCombo->currentData().toString();
        op.soloConExistencias = ExistenciasChk->isChecked();
    }
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        inf.FechaDesde = op.desde;
        inf.FechaHasta = op.hasta;
        inf.SoloConExistencias = op.soloConExistencias;
        reports::InformePresupuesto rows = reports::PreparaListadoAlmacen(*g.BravonettaGeneral, op);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows.tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(rows);
        return true;
    });
}
