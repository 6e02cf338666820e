/*
 * Connects the work-report rules to the data module's datasets when WireGeneral is called. It
 * declares the lookup and calculated fields first, then creates ReglasPartes and ReglasPersonal
 * and hooks the report rules on the dataset events, so that inserting, posting or deleting through
 * a hooked dataset runs them. The same ReglasPartes object stands behind the functions placed in
 * serviciosPartes, through which other modules use the report rules. Those functions hold its
 * address, so they are emptied when it is destroyed.
 */
#include "workreports/WorkReportsWiring.h"

#include "core/PimbrelData.h"
#include "core/PimbrelError.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DeclaraCampos.h"
#include "data/Prompt.h"
#include "workreports/ArchivoPartes.h"
#include "workreports/Personal.h"
#include "workreports/ReglasPartes.h"
#include "workreports/ReglasPersonal.h"
#include "workreports/VentanaPartes.h"

#include <QDir>
#include <set>
#include <vector>

namespace workreports {

namespace {

using data::FieldType;

using data::declaraBusqueda;
using data::declaraCalculado;

void declaraCampos(TDMGeneral &dm)
{
    const auto C = FieldType::Currency;
    // The arguments are the new field with its type and size, the local key, the dataset searched,
    // its key and the field brought back. Here a report's NOBRA is looked for in NUMP of
    // DenomObras and the DENOM found there shows as DENOMIN.
    declaraBusqueda(dm.Partes, "DENOMIN", FieldType::String, 42, "NOBRA", dm.DenomObras, "NUMP", "DENOM");
    declaraBusqueda(dm.Partes, "TIPOOBRA", FieldType::String, 1, "NOBRA", dm.DenomObras, "NUMP", "TIPO");
    declaraBusqueda(dm.Partes, "CODCLI", FieldType::String, 5, "NOBRA", dm.DenomObras, "NUMP", "CODCLI");
    declaraCalculado(dm.PartesAux, "ESTAT", FieldType::String, 5);
    declaraCalculado(dm.PartesAux, "NOMPRESUP", FieldType::String, 40);
    declaraBusqueda(dm.PartesAux, "DENOMINACION", FieldType::String, 42, "NOBRA", dm.DenomObras, "NUMP", "DENOM");
    declaraCalculado(dm.PartesdeFactura, "TOTPARTE", C);
    // Both datasets run the same PartesPersonalCalcFields, so both need the two line totals. The
    // casts give the braced list one common pointer type.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.PartesPersonal), static_cast<data::Dataset *>(dm.PartesPersonalAux)}) {
        declaraCalculado(ds, "TOTLINFACT", C);
        declaraCalculado(ds, "TOTLINCOST", C);
    }
    declaraCalculado(dm.PartesPersonal, "TOTLINCOSTREAL", C);
    declaraCalculado(dm.PartesPersonal, "SOLOHORAS", FieldType::Boolean);
    declaraCalculado(dm.PartesPersonal, "NOMCATEGORIA", FieldType::String, 50);
    // The two key lists pair up by position, so MASTERCOST is matched with MASTER and PARTCOST
    // with SUBCAP; a field added to one needs its partner at the same place in the other.
    declaraBusqueda(dm.PartesPersonal, "PARTDESCCOST", FieldType::String, 240, "NUMPRE;MASTERCOST;CAPCOST;PARTCOST", dm.CapCost,
           "NUMPRE;MASTER;CAP;SUBCAP", "DENOMPRE");
    declaraBusqueda(dm.PartesPersonal, "NOMSUBCONT", FieldType::String, 60, "PROSUBC", dm.ProveedoresAux, "CODI", "NOM");
    declaraBusqueda(dm.PartesPersonal, "TIPOPERS", FieldType::Integer, 0, "CODI", dm.PersonalAux, "CODI", "TIPO");
    declaraCalculado(dm.ControlPersonal, "TOTHORAS", FieldType::Float);
    declaraBusqueda(dm.ControlPersonal, "DENOM", FieldType::String, 42, "NOBRA", dm.DenomObras, "NUMP", "DENOM");
    // An hours row shows the work text and the invoiced mark of its report, found by report
    // number.
    declaraBusqueda(dm.ControlPersonal, "TRABAJO", FieldType::Memo, 0, "NUMPART", dm.ContadorPartes, "NUMPART", "DESCTREB");
    declaraBusqueda(dm.ControlPersonal, "FACT", FieldType::Boolean, 0, "NUMPART", dm.ContadorPartes, "NUMPART", "FACT");
    declaraCalculado(dm.ParteMaterial, "PREUCOSTNET", FieldType::Float);
    declaraCalculado(dm.ParteMaterial, "lOFERTA", FieldType::Boolean);
    // The two have calculation rules of their own but share these two totals.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.ParteMaterial), static_cast<data::Dataset *>(dm.ParteMaterialAux)}) {
        declaraCalculado(ds, "TOTLINCOST", C);
        declaraCalculado(ds, "TOTLINFACT", C);
    }
    declaraBusqueda(dm.ParteMaterial, "REFFABRICANTE", FieldType::String, 25, "CODMAT", dm.MaterialesAux, "CODI", "CODI2");
    declaraBusqueda(dm.ParteMaterial, "DATAMAT", FieldType::Date, 0, "CODMAT", dm.MaterialesAux, "CODI", "FECHAMOD");
    declaraBusqueda(dm.ParteMaterial, "NOMPROVEEDOR", FieldType::String, 60, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    declaraBusqueda(dm.ParteMaterial, "PARTDESCCOST", FieldType::String, 240, "NUMPRE;MASTERCOST;CAPCOST;PARTCOST", dm.CapCost,
           "NUMPRE;MASTER;CAP;SUBCAP", "DENOMPRE");
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.ParteIndustriales), static_cast<data::Dataset *>(dm.ParteIndustrialesAux)}) {
        declaraCalculado(ds, "TOTCOST", C);
        declaraCalculado(ds, "TOTFACT", C);
    }
    declaraBusqueda(dm.ParteIndustriales, "NOMPROVEEDOR", FieldType::String, 60, "CODPROV", dm.ProveedoresAux, "CODI", "NOM");
    // Matched on three fields: unlike the labour and material lookups, MASTER takes no part here.
    declaraBusqueda(dm.ParteIndustriales, "PARTDESCCOST", FieldType::String, 240, "NUMPRE;CAPCOST;PARTCOST", dm.CapCost,
           "NUMPRE;CAP;SUBCAP", "DENOMPRE");
    declaraBusqueda(dm.TrabajoInd, "NOMPROV", FieldType::String, 60, "CODPROV", dm.ProveedoresAux, "CODI", "NOM");
    declaraCalculado(dm.ResumenCategoria, "TOTCOST", C);
    declaraCalculado(dm.ResumenCategoria, "TOTFACT", C);
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.Personal), static_cast<data::Dataset *>(dm.PersonalAux)})
        DeclaraNombreCompleto(*ds);
    // One category code gives two lookups: the short description here and the full one in
    // NOMCATEGORIA.
    declaraBusqueda(dm.Personal, "CATEGORIA", FieldType::String, 15, "CATEPRO", dm.ProfesionesAux, "CODI", "DESCCURTA");
    declaraBusqueda(dm.Personal, "NOMCATEGORIA", FieldType::String, 50, "CATEPRO", dm.ProfesionesAux, "CODI", "DESCRIPCIO");
    declaraBusqueda(dm.Personal, "NOMPROVEEDOR", FieldType::String, 60, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    declaraBusqueda(dm.Profesiones, "PVPGRUPO", FieldType::Float, 0, "GRUPO", dm.Grupos, "GRUPO", "PVP");
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.FormacionPRL), static_cast<data::Dataset *>(dm.RecMedico),
                              static_cast<data::Dataset *>(dm.EPI)})
        declaraCalculado(ds, "ORD", FieldType::Integer);
}

// The handlers keep a reference to `r`, so it has to live as long as these datasets can raise
// events.
void enganchaPartes(TDMGeneral &dm, ReglasPartes &r)
{
    using D = data::Dataset;
    using F = data::Field;
    // A line's write holds its report's header from its before-post or before-delete rule to
    // the end of its after-work (the totals), however that ends, or to its cancel.
    const auto yLuegoSuelta = [&r](void (ReglasPartes::*despues)(D &)) {
        // Taking the after-rule as a member pointer lets one wrapper serve all the line tables.
        // The guard is built before the rule runs, so its destructor releases the header both on a
        // normal return and when the rule throws.
        return [&r, despues](D &ds) {
            struct Suelta {
                ReglasPartes &r;
                ~Suelta() { r.SueltaCabecera(); }
            } suelta{r};
            (r.*despues)(ds);
        };
    };
    // A cancelled line has no after-work, so the release is all there is to do.
    const auto suelta = [&r](D &) { r.SueltaCabecera(); };
    dm.Partes->onNewRecord += [&r](D &ds) { r.PartesNewRecord(ds); };
    dm.Partes->beforeInsert += [&r](D &ds) { r.PartesBeforeInsert(ds); };
    // The window is looked up each time the event fires and not captured, because it can open,
    // close or lose the focus after the wiring.
    dm.Partes->afterInsert += [](D &) {
        if (VentanaPartes *v = VentanaActiva())
            v->EstadoParte(true);
    };
    dm.Partes->afterCancel += [](D &) {
        if (VentanaPartes *v = VentanaActiva())
            v->EstadoParte(false);
    };
    dm.Partes->beforePost += [&r](D &ds) { r.PartesBeforePost(ds); };
    dm.Partes->afterPost += [&r](D &ds) { r.PartesAfterPost(ds); };
    dm.Partes->beforeDelete += [&r](D &ds) { r.PartesBeforeDelete(ds); };
    dm.Partes->afterDelete += [&r](D &ds) { r.PartesAfterDelete(ds); };
    // Field handlers are assigned with =, not added with += as the dataset events are: a later
    // assignment to the same field would replace this one.
    dm.Partes->fieldByName(QStringLiteral("NOBRA")).onValidate = [&r](F &f) { r.PartesNOBRAValidate(f); };
    dm.PartesAux->onCalcFields += [&r](D &ds) { r.PartesAuxCalcFields(ds); };
    dm.PartesdeFactura->onCalcFields += [&r](D &ds) { r.PartesdeFacturaCalcFields(ds); };
    dm.TotalParte->onNewRecord += [&r](D &ds) { r.TotalParteNewRecord(ds); };
    dm.DataParte->onNewRecord += [&r](D &ds) { r.DataParteNewRecord(ds); };

    data::Table *pp = dm.PartesPersonal;
    pp->onNewRecord += [&r](D &ds) { r.PartesPersonalNewRecord(ds); };
    // A typed worker code goes to the rule as text, and the rule decides what is stored in the
    // field.
    pp->fieldByName(QStringLiteral("CODI")).onSetText = [&r](F &f, const QString &t) { r.PartesPersonalCODISetText(f, t); };
    pp->onCalcFields += [&r](D &ds) { r.PartesPersonalCalcFields(ds); };
    dm.PartesPersonalAux->onCalcFields += [&r](D &ds) { r.PartesPersonalCalcFields(ds); };
    // Normal plus extra hours: 8 and 1.5 give 9.5.
    dm.ControlPersonal->onCalcFields += [](D &ds) {
        ds.fieldByName(QStringLiteral("TOTHORAS"))
            .setAsFloat(ds.fieldByName(QStringLiteral("CANTHN")).asFloat() + ds.fieldByName(QStringLiteral("CANTHE")).asFloat());
    };
    pp->beforeEdit += [&r](D &ds) { r.PartesPersonalBeforeEdit(ds); };
    pp->beforePost += [&r](D &ds) { r.PartesPersonalBeforePost(ds); };
    pp->beforeDelete += [&r](D &ds) { r.PartesPersonalBeforeDelete(ds); };
    // Post, cancel and delete each have to end in a release. A line table hooked without one of
    // the three would leave the report's header held after that way out.
    pp->afterPost += yLuegoSuelta(&ReglasPartes::PartesPersonalAfterPost);
    pp->afterCancel += suelta;
    pp->afterDelete += yLuegoSuelta(&ReglasPartes::PartesPersonalAfterDelete);

    data::Table *pm = dm.ParteMaterial;
    pm->onNewRecord += [&r](D &ds) { r.ParteMaterialNewRecord(ds); };
    pm->fieldByName(QStringLiteral("CODMAT")).onSetText = [&r](F &f, const QString &t) { r.ParteMaterialCODMATSetText(f, t); };
    pm->fieldByName(QStringLiteral("PREUCOST")).onValidate = [&r](F &f) { r.ParteMaterialPREUCOSTValidate(f); };
    pm->onCalcFields += [&r](D &ds) { r.ParteMaterialCalcFields(ds); };
    // The auxiliary view has its own calculation rule, unlike labour and subcontract lines, whose
    // two datasets share one.
    dm.ParteMaterialAux->onCalcFields += [&r](D &ds) { r.ParteMaterialAuxCalcFields(ds); };
    pm->beforeEdit += [&r](D &ds) { r.ParteMaterialBeforeEdit(ds); };
    pm->beforePost += [&r](D &ds) { r.ParteMaterialBeforePost(ds); };
    pm->afterPost += yLuegoSuelta(&ReglasPartes::ParteMaterialAfterPost);
    pm->afterCancel += suelta;
    pm->beforeDelete += [&r](D &ds) { r.ParteMaterialBeforeDelete(ds); };
    pm->afterDelete += yLuegoSuelta(&ReglasPartes::ParteMaterialAfterDelete);
    // Deletes through the auxiliary dataset run their own rule, and no after-delete is hooked for
    // them here.
    dm.ParteMaterialAux->beforeDelete += [&r](D &ds) { r.ParteMaterialAuxBeforeDelete(ds); };
    // A line deleted from the supplies view is a report line deleted: stock, warehouse link and
    // the report's totals follow.
    dm.Suministros->beforeDelete += [&r](D &ds) { r.ParteMaterialBeforeDelete(ds); };
    // The after-work comes in the same releasing wrapper as for ParteMaterial, since the
    // before-delete rule hooked on this view is the same one.
    dm.Suministros->afterDelete += yLuegoSuelta(&ReglasPartes::ParteMaterialAfterDelete);

    data::Table *pi = dm.ParteIndustriales;
    pi->onNewRecord += [&r](D &ds) { r.ParteIndustrialesNewRecord(ds); };
    pi->fieldByName(QStringLiteral("CODPROV")).onSetText = [&r](F &f, const QString &t) { r.ParteIndustrialesCODPROVSetText(f, t); };
    pi->onCalcFields += [&r](D &ds) { r.ParteIndustrialesCalcFields(ds); };
    // The same rule as the main dataset, which is why both declare TOTCOST and TOTFACT.
    dm.ParteIndustrialesAux->onCalcFields += [&r](D &ds) { r.ParteIndustrialesCalcFields(ds); };
    pi->beforeEdit += [&r](D &ds) { r.PartesPersonalBeforeEdit(ds); };
    pi->beforePost += [&r](D &ds) { r.ParteIndustrialesBeforePost(ds); };
    pi->beforeDelete += [&r](D &ds) { r.ParteIndustrialesBeforeDelete(ds); };
    pi->afterPost += yLuegoSuelta(&ReglasPartes::ParteIndustrialesAfterPost);
    pi->afterCancel += suelta;
    pi->afterDelete += yLuegoSuelta(&ReglasPartes::ParteIndustrialesAfterDelete);
    // Work texts have new-record and before-post rules only; they do not go through the header
    // release used for the lines.
    dm.TrabajoInd->onNewRecord += [&r](D &ds) { r.TrabajoIndNewRecord(ds); };
    dm.TrabajoInd->beforePost += [&r](D &ds) { r.TrabajoIndBeforePost(ds); };

    dm.ResumenCategoria->onCalcFields += [](D &ds) {
        // Quantity times unit price, multiplied as floating point and turned into currency at the
        // end: 7.5 hours at a cost of 18.40 give 138.00.
        const double cant = ds.fieldByName(QStringLiteral("CANT")).asFloat();
        ds.fieldByName(QStringLiteral("TOTCOST")).setAsCurrency(data::Currency::fromDouble(cant * ds.fieldByName(QStringLiteral("PCOST")).asFloat()));
        ds.fieldByName(QStringLiteral("TOTFACT")).setAsCurrency(data::Currency::fromDouble(cant * ds.fieldByName(QStringLiteral("PFACT")).asFloat()));
    };
}

} // namespace

void WireGeneral(TDMGeneral &dm)
{
    // The fields come first because the calculation handlers hooked below write into them, as
    // TOTHORAS and TOTCOST show.
    declaraCampos(dm);
    // One object for the events and the services alike, so whatever it keeps between calls, such
    // as the header held for a line, is common to both.
    auto *reglas = new ReglasPartes(dm);
    reglas->Engancha();
    enganchaPartes(dm, *reglas);
    auto *personal = new ReglasPersonal(dm);
    personal->Engancha();
    // The questions about unsaved rows name what the user sees, not the tables.
    for (auto [ds, nombre] : {std::pair<data::Dataset *, const char *>{dm.Partes, "el parte"},
                              {dm.PartesPersonal, "la línea de mano de obra del parte"},
                              {dm.ParteMaterial, "la línea de materiales del parte"},
                              {dm.ParteIndustriales, "la línea de industriales del parte"},
                              {dm.TrabajoInd, "el trabajo realizado por el industrial"}})
        if (ds)
            core::NombraParaUsuarios(*ds, QString::fromUtf8(nombre));

    // Filled once per wiring; wiring another data module would overwrite these functions with ones
    // bound to its own rules.
    ServiciosPartes &s = serviciosPartes();
    // The lambdas copy the pointer and not a reference to the local variable, which is gone when
    // this function returns.
    s.guardaParteNuevo = [reglas](data::Dataset &partes) { return reglas->GuardaParteNuevo(partes); };
    s.reescribeTotales = [reglas](int numPart) { reglas->ReescribeTotales(numPart); };
    s.mueveStock = [reglas](const QString &codMat, double anterior, double actual) { reglas->MueveStock(codMat, anterior, actual); };
    s.lineaMaterialGuardada = [reglas](data::Dataset &linea, double anterior, bool precios) {
        reglas->LineaMaterialGuardada(linea, anterior, precios);
    };
    s.proyectosObra = [reglas](const QString &obra, const QString &estados, bool conObraEntera) {
        return reglas->ProyectosObra(obra, estados, conObraEntera);
    };

    // The works explorer moves a deleted works' reports into its folder and back through the
    // report rules.
    TDMGeneral *pdm = &dm;
    // The progress bar belongs to this call: the archive function gets a bare pointer, valid until
    // it returns, and the bar goes away even if archiving throws.
    s.archivaPartesObra = [pdm](const QString &codigo, const QString &carpeta) {
        auto barra = data::prompt().beginProgress(QStringLiteral("Archivando partes de obra"), 0);
        ArchivaPartesObra(*pdm, codigo, carpeta, barra.get(), QDate(1980, 1, 1), true);
    };
    // Unlike archiving, this one hands its result back to the caller.
    s.recuperaPartesObra = [pdm](const QString &codigo, const QString &carpeta) {
        auto barra = data::prompt().beginProgress(QStringLiteral("Recuperando partes de obra"), 0);
        return RecuperaPartesObra(*pdm, codigo, carpeta, barra.get());
    };
    // Taken once, at wiring time, as a value and not as a function to be called.
    s.tablasArchivo = TablasArchivoPartes();
    // The services name this module: they go with it.
    QObject::connect(reglas, &QObject::destroyed, [] { serviciosPartes() = {}; });
}

// There is nothing to hook on the works module here, so the call has no effect.
void WireObra(works::TDMObra &)
{
}

} // namespace workreports
