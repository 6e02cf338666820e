#include "works/OpenWorks.h"

#include "data/WriteScope.h"

#include "works/FiebdcImport.h"

#include "core/CarpetaObra.h"
#include "core/DatabaseRebuild.h"
#include "core/PimbrelError.h"

#include "core/TDMGeneralModules.h"
#include "works/TDMObra.h"
#include "works/TDMObraConversion.h"
#include "works/WorksRegister.h"

#include "core/PimbrelFiles.h"
#include "data/Dataset.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace works {

namespace {
OpenWorksContext &ctxStorage()
{
    static OpenWorksContext ctx;
    return ctx;
}
} // namespace

void SetOpenWorksContext(const OpenWorksContext &context)
{
    ctxStorage() = context;
}

OpenWorksContext &openWorksContext()
{
    return ctxStorage();
}

QString RutaConexionObra(const OpenWorksContext &ctx, const QString &carpeta)
{
    const QString inRoot = core::RutaCarpetaObra(ctx.carpetaObras, carpeta);
    if (QFileInfo(inRoot).isDir() || ctx.carpetaDatos.isEmpty())
        return inRoot;
    return core::RutaCarpetaObra(ctx.carpetaDatos, carpeta);
}

TDMObra *AbreModuloObra(const OpenWorksContext &ctx, const QString &carpeta, QObject *owner, QString &carpetaObra,
                        QString &codigoObra)
{
    if (ctx.modulo.liberaInformes)
        ctx.modulo.liberaInformes();
    if (ctx.fichaObras)
        ctx.fichaObras->close();

    auto dm = std::make_unique<TDMObra>(ctx.modulo);
    dm->EnlacesFichaObra = ctx.fichaObra;
    dm->BasePrecios = ctx.basePrecios;
    dm->CloseTables();
    const QString name = NombreModuloObra(carpeta);
    dm->setObjectName(name);
    const QString ruta = RutaConexionObra(ctx, carpeta);
    if (!QFileInfo(ruta).isDir())
        throw core::Refusal(QStringLiteral("El directorio ") + ruta + QStringLiteral(" no existe"));
    // A damaged index would stop every read of its table, and the works could not open: the
    // table is sound, so its index is made again from it when the user agrees.
    QString danado;
    if (!OfreceReconstruirIndices(ruta, true, false, &danado))
        throw core::Refusal(danado);
    dm->Conecta(ruta);
    // A budget import killed part-way is undone before anything reads the budget tables.
    RecuperaImportacionFIEBDC(*dm->DBObra);
    // So is any other operation over several tables that a killed program left half-done.
    data::recoverInterruptedWrites(*dm->DBObra);
    dm->OpenTables();
    // Every window of the works then reads converted tables; the conversion runs once.
    if (const QString version = ctx.versionPrograma ? ctx.versionPrograma() : QString(); !version.isEmpty())
        ConvierteSiNecesario(*dm, version);

    dm->FitObra->first();
    const QString nump = dm->FitObra->isEmpty() ? QString() : dm->FitObra->fieldByName(QStringLiteral("NUMP")).asString();
    if (ctx.obras && ctx.obras->active()) {
        if (ctx.obras->locate(QStringLiteral("UBICACION"), {carpeta}))
            codigoObra = ctx.obras->fieldByName(QStringLiteral("NUMP")).asString();
    }
    // A works just made has no card yet (the card window fills it from the register): its
    // register code is the current works meanwhile, so that nothing asks for a works "".
    if (ctx.obraActual)
        *ctx.obraActual = nump.trimmed().isEmpty() ? codigoObra : nump;
    // The key callers find the module by: "c" in front exactly when the module name got it.
    if (NombreModuloLlevaPrefijo(carpeta))
        carpetaObra = QLatin1Char('c') + carpetaObra;

    // Only a module whose works opened completely is open: it joins the list now.
    TDMObra *module = dm.release();
    module->setParent(owner);
    RegistraObra(module);
    return module;
}

TDMObra *BuscaDMObra(const QString &key)
{
    const QString name = NombreBusquedaModulo(key);
    QObject *found = nullptr;
    for (QObject *m : core::DataModuleRegister::instance().modules())
        if (m->objectName() == name)
            found = m;
    return qobject_cast<TDMObra *>(found);
}

void RegistraObra(TDMObra *module)
{
    module->Register();
}

int ObrasAbiertas()
{
    return core::DataModuleRegister::instance().openWorksCount();
}

} // namespace works
