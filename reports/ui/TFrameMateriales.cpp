#include "reports/ui/TFrameMateriales.h"

#include "core/TDMGeneral.h"
#include "reports/MaterialReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/CajasListado.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace reports {

void LlenaOrdenMateriales(QComboBox *combo)
{
    static const std::pair<const char *, const char *> kOrdenes[] = {
        {"CODIGO", "CODI"},         {"DESCRIPCIO", "DESCRIPCIO"}, {"FAMILIA", "FAMILIA"},     {"FAM.ALFAB.", "FAM.ALFAB."},
        {"SUBFAM", "SUBFAM"},       {"UBICACION", "UBICACION"},   {"CODPROV", "CODPROV"},     {"PROV+DESC", "PROV+DESC"},
        {"PROV+FAM", "PROV+FAM"},   {"CODMATPROV", "CODMATPROV"}, {"COD.EAN", "COD.EAN"},     {"FECHASTOCK", "FECHASTOCK"}};
    for (const auto &[texto, tag] : kOrdenes)
        combo->addItem(QLatin1String(texto), QLatin1String(tag));
    combo->setCurrentIndex(0);
}

} // namespace reports

namespace {

// A group with a pair of code boxes ("Desde ", "Hasta ") checked by `reglas`.
QGroupBox *parDeCodigos(QWidget *parent, const QString &titulo, int longitud, const reports::ReglasCaja &reglas,
                        QLineEdit *&desde, QLineEdit *&hasta, QLabel *&nomDesde, QLabel *&nomHasta)
{
    auto *g = new QGroupBox(titulo, parent);
    auto *l = new QGridLayout(g);
    const reports::CajaCodigo d = reports::CajaCodigo::crea(g, l, 0, QStringLiteral("Desde "), longitud, false);
    const reports::CajaCodigo h = reports::CajaCodigo::crea(g, l, 1, QStringLiteral("Hasta "), longitud, false);
    l->setColumnStretch(3, 1);
    reports::ConectaCaja(parent, d, reglas);
    reports::ConectaCaja(parent, h, reglas);
    desde = d.edit;
    hasta = h.edit;
    nomDesde = d.nombre;
    nomHasta = h.nombre;
    desde->setObjectName(QStringLiteral("Desde"));
    hasta->setObjectName(QStringLiteral("Hasta"));
    return g;
}

} // namespace

TFrameMateriales::TFrameMateriales(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameMateriales"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(parDeCodigos(this, QStringLiteral(" Selección de Material"), 15, reports::ReglasMaterial(false), CodiPersonal,
                              CodiPersonalHasta, NomPersonalDesde, NomPersonalHasta));

    auto *orden = new QGroupBox(QStringLiteral(" Ordenación del Listado "), this);
    auto *ol = new QHBoxLayout(orden);
    OrdenCombo = new QComboBox(orden);
    reports::LlenaOrdenMateriales(OrdenCombo);
    ol->addWidget(OrdenCombo);
    ol->addStretch();
    v->addWidget(orden);

    v->addWidget(parDeCodigos(this, QStringLiteral(" Selección de Familias "), 3, reports::ReglasFamilia(), CodiFamDesde,
                              CodiFamHasta, NomFamiliaDesde, NomFamiliaHasta));

    auto *ubica = new QGroupBox(QStringLiteral(" Ubicación "), this);
    auto *ul = new QGridLayout(ubica);
    DesdeUbicaEdt = new QLineEdit(ubica);
    HastaUbicaEdt = new QLineEdit(ubica);
    for (QLineEdit *e : {DesdeUbicaEdt, HastaUbicaEdt}) {
        e->setMaxLength(4);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 6);
    }
    ul->addWidget(new QLabel(QStringLiteral("Desde "), ubica), 0, 0);
    ul->addWidget(DesdeUbicaEdt, 0, 1);
    ul->addWidget(new QLabel(QStringLiteral("Hasta "), ubica), 0, 2);
    ul->addWidget(HastaUbicaEdt, 0, 3);
    ul->setColumnStretch(4, 1);
    v->addWidget(ubica);

    v->addWidget(parDeCodigos(this, QStringLiteral(" Selección de Subfamilias "), 3, reports::ReglasSubfamilia(), SubFamDesde,
                              SubFamHasta, NomSubFamDesde, NomSubFamHasta));
    v->addStretch();
}

void TFrameMateriales::Accion(int tag)
{
    reports::OpcionesListadoMateriales op;
    op.orden = OrdenCombo->currentData().toString();
    op.desdeMaterial = CodiPersonal->text();
    op.hastaMaterial = CodiPersonalHasta->text();
    op.desdeFamilia = CodiFamDesde->text();
    op.hastaFamilia = CodiFamHasta->text();
    op.desdeUbicacion = DesdeUbicaEdt->text();
    op.hastaUbicacion = HastaUbicaEdt->text();
    op.desdeSubfamilia = SubFamDesde->text();
    op.hastaSubfamilia = SubFamHasta->text();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        reports::InformePresupuesto rows = reports::PreparaListadoMateriales(*g.BravonettaGeneral, op);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows.tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(rows);
        return true;
    });
}
