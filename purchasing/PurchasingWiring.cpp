/*
 * Attaches the purchasing rules to the datasets of the general module. For suppliers it first
 * declares the look-up and calculated fields, then hangs the rules on the dataset events, and sets
 * labels and formats last, since these name fields declared before. The supplier rules are
 * functions that receive the module and the dataset; materials, warehouse and supplies are wired
 * by functions of their own, which WireGeneral calls in turn.
 */
#include "purchasing/PurchasingWiring.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/ReglasAlmacen.h"
#include "purchasing/SupplierRules.h"
#include "purchasing/Suministros.h"

namespace purchasing {

namespace {

// The supplier register and its price list: look-ups, the net price, labels and the rules.
void wireSuppliers(TDMGeneral &dm)
{
    // The handlers copy this pointer and run long after this function has returned, so the module
    // must outlive the events of its datasets.
    TDMGeneral *g = &dm;
    using data::FieldType;

    // A look-up field is added only when the dataset lacks it. It shows DESCRIP of the category
    // row whose CATEG equals the supplier's.
    if (!dm.Proveedores->findField(QStringLiteral("NomCategoria")))
        dm.Proveedores->addLookupField(QStringLiteral("NomCategoria"), FieldType::String, 40, QStringLiteral("CATEG"), *dm.Categorias,
                                       QStringLiteral("CATEG"), QStringLiteral("DESCRIP"));
    if (!dm.Proveedores->findField(QStringLiteral("NOMFORMAPAGO")))
        dm.Proveedores->addLookupField(QStringLiteral("NOMFORMAPAGO"), FieldType::String, 40, QStringLiteral("FPAGO"),
                                       *dm.FormaPagoAux, QStringLiteral("CODIGO"), QStringLiteral("DESC"));
    data::Table &pp = *dm.PreciosProveedor;
    if (!pp.findField(QStringLiteral("NOMPROVEEDOR")))
        pp.addLookupField(QStringLiteral("NOMPROVEEDOR"), FieldType::String, 80, QStringLiteral("CODIPRO"), *dm.ProveedoresAux,
                          QStringLiteral("CODI"), QStringLiteral("NOM"));
    if (!pp.findField(QStringLiteral("MATERIAL")))
        pp.addLookupField(QStringLiteral("MATERIAL"), FieldType::String, 80, QStringLiteral("CODMAT"), *dm.MaterialesAux,
                          QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"));
    // PNETO is not stored: onCalcFields below fills it. It has to be declared before the format
    // loop, which asks for it by name.
    if (!pp.findField(QStringLiteral("PNETO")))
        pp.addCalcField(QStringLiteral("PNETO"), FieldType::Currency);

    // Handlers are appended, with no check like the one the fields have, so a second run on the
    // same module would make each rule act twice.
    dm.Proveedores->onNewRecord += [g](data::Dataset &ds) { ProveedoresNewRecord(*g, ds); };
    dm.Proveedores->beforePost += [g](data::Dataset &ds) { ProveedoresBeforePost(*g, ds); };
    dm.Proveedores->beforeDelete += [g](data::Dataset &ds) { ProveedoresBeforeDelete(*g, ds); };
    dm.Proveedores->afterScroll += [g](data::Dataset &ds) { ProveedoresAfterScroll(*g, ds); };
    if (data::Field *codi = dm.Proveedores->findField(QStringLiteral("CODI")))
        codi->onSetText = [g](data::Field &f, const QString &text) { ProveedoresCODISetText(*g, f, text); };
    pp.onNewRecord += [g](data::Dataset &ds) { PreciosProveedorNewRecord(*g, ds); };
    pp.beforePost += [g](data::Dataset &ds) { PreciosProveedorBeforePost(*g, ds); };
    pp.beforeDelete += [g](data::Dataset &ds) { PreciosProveedorBeforeDelete(*g, ds); };
    pp.onCalcFields += [g](data::Dataset &ds) { PreciosProveedorCalcFields(*g, ds); };

    data::SetDisplayLabels(pp, {{"CODIPRO", "CODIGO"},
                                {"NOMPROVEEDOR", "PROVEEDOR"},
                                {"MATERIAL", "MATERIAL"},
                                {"REFPRO", "REFERENCIA"},
                                {"PCOST", "P.COSTE"},
                                {"DTO", "% DTO"},
                                {"PNETO", "P.NETO"},
                                {"PVP", "P.V.P."},
                                {"DATA", "FECHA"}});
    pp.fieldByName(QStringLiteral("DTO")).setDisplayFormat(QStringLiteral("##0.00"));
    // Unit prices take the company's unit-price decimals, the net price as well.
    for (const char *f : {"PCOST", "PVP", "PNETO"}) {
        data::Field &fld = pp.fieldByName(QLatin1String(f));
        fld.setDisplayFormat(dm.FormatoDecimales(2));
        // PNETO is calculated and never typed, so it takes the display format alone; PCOST and PVP
        // take both when they are stored fields.
        if (fld.kind() == data::FieldKind::Data)
            fld.setEditFormat(dm.FormatoDecimales(2));
    }
    data::SetDisplayLabels(*dm.Proveedores, {{"NOM", "NOMBRE"}, {"TEL1", "TEL. 1"}, {"TEL2", "TEL. 2"}});
}

} // namespace

void WireGeneral(TDMGeneral &dm)
{
    wireSuppliers(dm);
    WireMateriales(dm);
    WireAlmacen(dm);
    WireSuministros(dm);
}

void WireObra(works::TDMObra &)
{
}

} // namespace purchasing
