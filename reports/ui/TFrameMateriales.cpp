/*
 * Collects the bounds and the sort order for a materials listing and runs it under a progress
 * window. The constructor builds the boxes, and the frame adds no defaults later, as it keeps the
 * base Inicia. Accion copies the texts into the options as they stand and takes the order from the
 * combo's item data, not from its caption.
 */
#include "reports/ui/TFrameMateriales.h"

#include "core/TDMGeneral.h"
#include "reports/MaterialReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/CajasListado.h"
#include "widgets/FormRows.h"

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
    // Caption and tag differ only in the first pair, CODIGO against CODI. Accion hands the tag to
    // the row builder, so a caption can change without touching the sort.
    static const std::pair<const char *, const char *> kOrdenes[] = {
        {"CODIGO", "CODI"},         {"DESCRIPCIO", "DESCRIPCIO"}, {"FAMILIA", "FAMILIA"},     {"FAM.ALFAB.", "FAM.ALFAB."},
        {"SUBFAM", "SUBFAM"},       {"UBICACION", "UBICACION"},   {"CODPROV", "CODPROV"},     {"PROV+DESC", "PROV+DESC"},
        {"PROV+FAM", "PROV+FAM"},   {"CODMATPROV", "CODMATPROV"}, {"COD.EAN", "COD.EAN"},     {"FECHASTOCK", "FECHASTOCK"}};
    for (const auto &[texto, tag] : kOrdenes)
        combo->addItem(QLatin1String(texto), QLatin1String(tag));
    combo->setCurrentIndex(0);
}

} // namespace reports

TFrameMateriales::TFrameMateriales(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameMateriales"));
    auto *v = new QVBoxLayout(this);
    // The four member pointers are passed for ParDeCodigos to fill; they are null until then, and
    // Accion reads the boxes through them.
    v->addWidget(reports::ParDeCodigos(this, this, QStringLiteral(" Selección de Material"), 15, reports::ReglasMaterial(false),
                                       CodiPersonal, CodiPersonalHasta, NomPersonalDesde, NomPersonalHasta));

    auto *orden = new QGroupBox(QStringLiteral(" Ordenación del Listado "), this);
    auto *ol = new QHBoxLayout(orden);
    OrdenCombo = new QComboBox(orden);
    reports::LlenaOrdenMateriales(OrdenCombo);
    ol->addWidget(OrdenCombo);
    ol->addStretch();
    v->addWidget(orden);

    v->addWidget(reports::ParDeCodigos(this, this, QStringLiteral(" Selección de Familias "), 3, reports::ReglasFamilia(),
                                       CodiFamDesde, CodiFamHasta, NomFamiliaDesde, NomFamiliaHasta));

    auto *ubica = new QGroupBox(QStringLiteral(" Ubicación "), this);
    widgets::FormRows ubicaciones(nullptr, ubica, new QGridLayout(ubica));
    // No ReglasCodigo is wired to the location boxes here, so what is typed in them goes to the
    // options without a name look-up from this frame.
    DesdeUbicaEdt = ubicaciones.AddCode({QStringLiteral("Desde "), 4}).edit;
    HastaUbicaEdt = ubicaciones.BesideCode({QStringLiteral("Hasta "), 4}).edit;
    v->addWidget(ubica);

    v->addWidget(reports::ParDeCodigos(this, this, QStringLiteral(" Selección de Subfamilias "), 3, reports::ReglasSubfamilia(),
                                       SubFamDesde, SubFamHasta, NomSubFamDesde, NomSubFamHasta));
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
        // Stays empty when the user stops the listing. That is the only sign this callback gets of
        // it, since ConProgreso returns nothing.
        std::optional<reports::InformePresupuesto> rows;
        reports::ConProgreso(QStringLiteral("Listado de Materiales"), [&](const reports::PasoListado &paso) {
            rows = reports::PreparaListadoMateriales(*g.BravonettaGeneral, op, paso);
        });
        // A listing stopped by the user shows nothing and says nothing.
        if (!rows)
            return false;
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        // rows is given up here, so the company table has to go in before this move.
        inf.Informe = std::move(*rows);
        return true;
    });
}
