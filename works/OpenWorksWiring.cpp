/*
 * Connects the general module's register tables to the works rules and builds the context from
 * which works are opened. The event handlers and some context functions keep a pointer to the
 * module, so it must outlive their use.
 */
#include "works/OpenWorksWiring.h"

#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/TDMGeneralModules.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"

#include <QCoreApplication>

namespace works {

void EnlazaDMGeneral(TDMGeneral &dm)
{
    // Year first, then counter: ordering by the NUMP field would put 999/2014 after 001/2026.
    for (data::Table *t : {dm.Obras, dm.ObrasAux, dm.DenomObras})
        t->setIndexName(QStringLiteral("NUMP"));
    // Fields are declared only when absent, as the tables may already have them.
    if (!dm.Obras->findField(QStringLiteral("CODIGO")))
        DeclaraCamposObras(*dm.Obras);
    if (!dm.ObrasAux->findField(QStringLiteral("TIPOFICHAOBRA")))
        DeclaraCamposObrasAux(*dm.ObrasAux);
    TDMGeneral *g = &dm;
    dm.Obras->onNewRecord += [g](data::Dataset &ds) { ObrasNewRecord(ds, *g->ObrasAux); };
    EnlazaCodigoObraLibre(*dm.Obras, *dm.ObrasAux);
    dm.Obras->onCalcFields += [g](data::Dataset &ds) { ObrasCalcFields(ds, *g->FichaObras, g->CarpetaObras); };
    // Tag is read at each calculation, so a later change of it takes effect without wiring again.
    dm.ObrasAux->onCalcFields += [g](data::Dataset &ds) {
        ObrasAuxCalcFields(ds, *g->FichaObras, g->CarpetaObras, g->property("Tag").toInt());
    };

    OpenWorksContext ctx;
    // The folder paths are copied here, so a later change in the module does not reach the
    // context; dirData below reads the configuration at each call.
    ctx.carpetaObras = dm.CarpetaObras;
    ctx.carpetaDatos = dm.CarpetaDatos;
    ctx.dirData = [g] {
        data::Dataset *c = g->Configuracion;
        return c && c->active() && !c->isEmpty() ? c->fieldByName(QStringLiteral("DIRDATA")).asString().trimmed() : QString();
    };
    ctx.obras = dm.Obras;
    ctx.fichaObras = dm.FichaObras;
    // The address is passed because opening a works writes its code back into the general module.
    ctx.obraActual = &dm.ObraActual;
    ctx.presupuestoFicha = &dm.PresupuestoFicha;
    ctx.tituloPrograma = dm.TituloPrograma;
    ctx.modulo.tipoConn = dm.BravonettaGeneral->tipoConn();
    ctx.modulo.configuracion = dm.Configuracion;
    ctx.modulo.personalAux = dm.PersonalAux;
    ctx.modulo.materialesAux = dm.MaterialesAux;
    ctx.modulo.proveedoresAux = dm.ProveedoresAux;
    ctx.fichaObra = {dm.Obras, dm.Monedas, dm.FacturasAux, dm.Partes, dm.PartesAux, dm.PreciosProveedorAux,
                     dm.BravonettaGeneral.get(), dm.CarpetaObras, dm.CarpetaDatos};
    ctx.basePrecios = {dm.Partidas, dm.DBCapitulos, dm.DBPartidas, dm.DBDescomp, dm.CopiaTexto, dm.CopiaDesc};
    // The program frees the reports module itself (it owns it): ctx.modulo.liberaInformes.
    ctx.abreTablasInformes = [] {
        if (core::ReportsDataModule *r = core::reportsModule())
            r->OpenTables();
    };
    ctx.versionPrograma = [] { return core::FileVersionText(QCoreApplication::applicationFilePath(), 2); };
    // This replaces the whole context, and liberaInformes is empty in it, so the program must set
    // that function after this call.
    SetOpenWorksContext(ctx);
}

} // namespace works
