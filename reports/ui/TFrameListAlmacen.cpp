/*
 * Builds the option panel of the warehouse movements listing and turns its state into report rows.
 * The constructor lays out the boxes, Inicia fills in the starting limits, and Accion copies the
 * controls into an options struct that the callback given to Ejecuta uses to prepare the rows. The
 * kind of list decides both which boxes are visible and which limits are passed on, but a template
 * can force the by-article form once it is known.
 */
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
#include <QVBoxLayout>

TFrameListAlmacen::TFrameListAlmacen(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameListAlmacen"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(reports::GrupoFechas(this, DesdeFecha, HastaFecha));

    // The NomPersonal labels go with the material codes here, not with personnel.
    QGroupBox *mat = reports::ParDeCodigos(this, this, QStringLiteral(" Selección de Material "), 15, reports::ReglasMaterial(true),
                                           CodiMatDesde, CodiMatHasta, NomPersonalDesde, NomPersonalHasta);
    v->addWidget(mat);

    auto *mov = new QGroupBox(QStringLiteral(" Tipo de Movimientos "), this);
    // Accion passes the button id on unchanged as the kind of movement, so the order of these
    // captions is part of the data: moving one changes what is listed.
    TipMovGrp = reports::Radios(
        this, mov, {QStringLiteral("&Entradas"), QStringLiteral("&Salidas"), QStringLiteral("&Devoluciones"), QStringLiteral("&Todos")}, 3);
    v->addWidget(mov);
    auto *lis = new QGroupBox(QStringLiteral(" Tipo de Listado "), this);
    TipoList = reports::Radios(this, lis, {QStringLiteral("Por Documento"), QStringLiteral("Por Articulo")}, 0);
    v->addWidget(lis);

    FamiliasGrp = reports::ParDeCodigos(this, this, QStringLiteral(" Selección de Familias "), 3, reports::ReglasFamilia(),
                                        CodiFamDesde, CodiFamHasta, NomFamiliaDesde, NomFamiliaHasta);
    ExistenciasChk = new QCheckBox(QStringLiteral("Sólo artículos con Existencia <> 0"), FamiliasGrp);
    // The cast is unchecked and relies on ParDeCodigos giving the group a QGridLayout. The check
    // box goes on row 2 and spans four columns.
    static_cast<QGridLayout *>(FamiliasGrp->layout())->addWidget(ExistenciasChk, 2, 0, 1, 4);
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
    // idClicked is emitted for clicks only, so the first state of the boxes has to be set by hand.
    TipoListClick();
}

// Hidden boxes keep their contents, and Accion still reads them when a template forces the
// by-article form.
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
    // Opened on 15 March, the interval runs from 1 January of that year to 15 March.
    reports::PonFecha(DesdeFecha, QDate(QDate::currentDate().year(), 1, 1));
    reports::PonFecha(HastaFecha, QDate::currentDate());
}

void TFrameListAlmacen::Accion(int tag)
{
    reports::OpcionesListadoAlmacen op;
    op.desde = reports::FechaDe(DesdeFecha);
    op.hasta = reports::FechaDe(HastaFecha);
    // checkedId() is -1 when no button is checked; that counts as 3, every kind of movement.
    op.movimientos = TipMovGrp->checkedId() < 0 ? 3 : TipMovGrp->checkedId();
    op.porArticulo = TipoList->checkedId() == 1;
    // Kept as a function because it is needed at two moments: now, if the user chose by article,
    // or inside the callback, when the template is known.
    auto porArticulo = [&] {
        op.porArticulo = true;
        op.desdeMaterial = CodiMatDesde->text();
        op.hastaMaterial = CodiMatHasta->text();
        op.desdeFamilia = CodiFamDesde->text();
        op.hastaFamilia = CodiFamHasta->text();
        op.orden = OrdenCombo->currentData().toString();
        op.soloConExistencias = ExistenciasChk->isChecked();
    };
    if (op.porArticulo)
        porArticulo();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &rep) {
        // A template that walks the materials lists by article, whatever kind of list is chosen.
        if (!op.porArticulo && reports::ConjuntosDeInforme(rep).contains(QStringLiteral("FRMATERIALES")))
            porArticulo();
        inf.FechaDesde = op.desde;
        inf.FechaHasta = op.hasta;
        inf.SoloConExistencias = op.soloConExistencias;
        // Stays empty when the preparation is stopped, which is how the callback tells a cancelled
        // run from a finished one.
        std::optional<reports::InformePresupuesto> rows;
        reports::ConProgreso(QStringLiteral("Listado de Control de Almacén"), [&](const reports::PasoListado &paso) {
            rows = reports::PreparaListadoAlmacen(*g.BravonettaGeneral, op, paso);
        });
        // A listing stopped by the user shows nothing and says nothing.
        if (!rows)
            return false;
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        // std::move is only a cast, so emp.name() is still read from the full table before the
        // assignment takes its contents.
        rows->tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(*rows);
        return true;
    });
}
