/*
 * Keeps one price base item and its decomposition lines in two tables of a per-user folder and
 * writes them back on request. A copy drops both tables and makes them again before filling them;
 * the preview and the paste open the folder without creating it, and treat an absent folder, an
 * absent table and an empty table alike, as nothing copied. A paste posts the item first and
 * writes its lines afterwards, since the lines go into DBDescomp as it stands for the item just
 * posted.
 */
#include "works/PortapapelesBase.h"

#include "core/PimbrelData.h"
#include "core/PimbrelFiles.h"
#include "core/RunTempFolder.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/PriceBase.h"

#include <QDir>
#include <memory>

namespace works {

namespace {

const QString kItems = QStringLiteral("dbcodprepp.dbf");
const QString kLineas = QStringLiteral("dbdescompp.dbf");
const QString kErrorCopia = QStringLiteral("Error de Copia");
constexpr int kBulk = 99;

// The login code comes first, then USER, then USERNAME, then a fixed word. Characters other than
// letters, digits, underscore and hyphen become underscores, so "ana.b" gives "ana_b" and ".."
// gives "__".
QString usuario(TDMGeneral &dm)
{
    QString u;
    if (dm.Usuarios && dm.Usuarios->active() && !dm.Usuarios->isEmpty())
        u = core::UsuarioActual::De(*dm.Usuarios).codigo.trimmed();
    if (u.isEmpty())
        u = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QStringLiteral("usuario")));
    // One path step: nothing that leaves the folder or hides the file.
    QString safe;
    for (const QChar c : u)
        safe += c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ? c : QLatin1Char('_');
    // Empty here when USER is set to an empty string: the default of qEnvironmentVariable serves
    // only a variable that is not set.
    return safe.isEmpty() ? QStringLiteral("usuario") : safe;
}

// The tag mark of a dataset, put back whatever happens.
struct Marca {
    data::Dataset &ds;
    int antes;
    // The old tag is read in the initialiser list, before the body sets the new one; read later,
    // it would be `tag` itself and the destructor would restore nothing.
    Marca(data::Dataset &d, int tag) : ds(d), antes(d.tag()) { d.setTag(tag); }
    ~Marca() { ds.setTag(antes); }
};

} // namespace

QString CarpetaPortapapeles(TDMGeneral &dm, bool crea)
{
    // The user's own folder under the shared data root: readable by nobody else, and nothing
    // planted in it leads a copy elsewhere.
    const QString carpeta = core::AddBackslash(dm.CarpetaObras) + QStringLiteral("tmp/") + usuario(dm);
    core::CarpetaPropia(carpeta, crea);
    return carpeta;
}

void CopiaPartidaBase(TDMGeneral &dm)
{
    data::Table &item = *dm.DBPartidas;
    // Tested before any table is deleted, so a refused copy leaves the earlier clipboard as it
    // was.
    if (!item.active() || item.isEmpty())
        throw data::DataError(QStringLiteral("No hay ninguna partida que copiar"));
    data::Connection con(CarpetaPortapapeles(dm));
    // The tables are made anew instead of emptied, so their columns are those DBPartidas and
    // DBDescomp have now.
    for (const QString &t : {kItems, kLineas})
        if (con.tableExists(t))
            con.deleteTable(t);
    data::copyStructure(item, con, kItems);
    data::copyStructure(*dm.DBDescomp, con, kLineas);
    data::Table items(con, kItems, QStringLiteral("Portapapeles"));
    data::Table lineas(con, kLineas, QStringLiteral("PortapapelesLineas"));
    items.open();
    lineas.open();
    core::CopyRecord(item, items, 0, true, false);
    data::Table &desc = *dm.DBDescomp;
    data::ControlsGuard quiet(desc);
    // The loop moves the live dataset's own cursor, so its place is kept to go back to; 0 means
    // there was no line to return to.
    const data::Bookmark here = desc.isEmpty() ? 0 : desc.bookmark();
    for (desc.first(); !desc.eof(); desc.next())
        core::CopyRecord(desc, lineas, 0, true, false);
    if (here)
        desc.gotoBookmark(here);
}

bool PartidaCopiada(TDMGeneral &dm, QString &codigo, QString &titulo, QString &descripcion)
{
    const QString carpeta = CarpetaPortapapeles(dm, false);
    if (!QDir(carpeta).exists())
        return false;
    data::Connection con(carpeta);
    if (!con.tableExists(kItems))
        return false;
    data::Table items(con, kItems, QStringLiteral("Portapapeles"));
    items.open();
    if (items.isEmpty())
        return false;
    items.first();
    // The three outputs are written only on the way to `true`; the description is not trimmed.
    codigo = items["CODIGO"].asString().trimmed();
    titulo = items["DENOMPRE"].asString().trimmed();
    descripcion = items["DESC1"].asString();
    return true;
}

bool PegaPartidaBase(TDMGeneral &dm, const OpcionesPegado &o)
{
    const QString carpeta = CarpetaPortapapeles(dm, false);
    if (!QDir(carpeta).exists()) {
        data::prompt().message(data::MessageKind::Error, kErrorCopia, QStringLiteral("No Se ha copiado ningún Registro. (DNE)"),
                               data::Buttons::Ok);
        return false;
    }
    data::Connection con(carpeta);
    if (!con.tableExists(kItems)) {
        data::prompt().message(data::MessageKind::Error, kErrorCopia, QStringLiteral("No Se ha copiado ningún Registro (FBU)"),
                               data::Buttons::Ok);
        return false;
    }
    data::Table origen(con, kItems, QStringLiteral("Portapapeles"));
    origen.open();
    if (origen.isEmpty()) {
        data::prompt().message(data::MessageKind::Error, kErrorCopia, QStringLiteral("No Se ha copiado ningún Registro (FBU)"),
                               data::Buttons::Ok);
        return false;
    }
    origen.first();

    data::Table &item = *dm.DBPartidas;
    if (dm.DBCapitulos->isEmpty())
        throw data::DataError(QStringLiteral("No hay ningún capítulo donde pegar la partida"));
    // Placements 0 to 2 leave a new row in edit state, while the default leaves the current item
    // as it is; the `editing()` tests below rely on that difference.
    switch (o.colocacion) {
    case 0:
        item.first();
        item.insert();
        break;
    case 1:
        item.last();
        item.append();
        break;
    case 2:
        if (!item.locate(QStringLiteral("SUBCAP"), {o.despues.trimmed()}))
            throw data::DataError(QStringLiteral("No existe la partida ") + o.despues.trimmed() + QStringLiteral(" en el capítulo"));
        item.insert();
        break;
    default:
        if (item.isEmpty())
            throw data::DataError(QStringLiteral("No hay ninguna partida seleccionada"));
        break;
    }
    try {
        if (o.precio) {
            if (!item.editing())
                item.edit();
            for (const char *f : {"DENOMPRE", "DESC1"})
                item.fieldByName(QLatin1String(f)).setValue(origen.fieldByName(QLatin1String(f)).value());
            if (!o.codigoNuevo.isEmpty())
                item.fieldByName(QStringLiteral("CODIGO")).setValue(o.codigoNuevo);
            // With the decomposition pasted too, the prices are not copied: they are left to
            // follow from the lines. The `findField` tests pass over a price column that either
            // table lacks.
            if (!o.descompuesto)
                for (const char *f : {"PREMOB", "PREMAT", "PREOFI", "MEDAUX"})
                    if (origen.findField(QLatin1String(f)) && item.findField(QLatin1String(f)))
                        item.fieldByName(QLatin1String(f)).setAsFloat(origen.fieldByName(QLatin1String(f)).asFloat());
        } else if (!o.codigoNuevo.isEmpty() && item.editing()) {
            // Without the price option a new code goes only to a row already in edit state, as one
            // just inserted is; an existing item at rest keeps its code.
            item.fieldByName(QStringLiteral("CODIGO")).setValue(o.codigoNuevo);
        }
        if (item.editing())
            item.post();
    } catch (...) {
        if (item.editing())
            item.cancel();
        throw;
    }

    if (o.descompuesto) {
        data::Table &desc = *dm.DBDescomp;
        desc.refresh();
        bool borradas = false;
        if (!desc.isEmpty()) {
            // Answering No does not end the paste: the old lines stay and the copied ones are
            // appended to them.
            if (data::prompt().ask(QStringLiteral("   El descompuesto no está vacio\r\n¿ Desea eliminar la descomposición ?"),
                                   data::Buttons::YesNo, data::caption::Confirmacion)
                == data::Answer::Yes) {
                // The mark covers the deletion alone; it is gone before the copied lines are
                // posted below.
                Marca bulk(desc, kBulk);
                data::deleteRows(desc);
                borradas = true;
            }
        }
        data::Table lineas(con, kLineas, QStringLiteral("PortapapelesLineas"));
        lineas.open();
        for (lineas.first(); !lineas.eof(); lineas.next()) {
            desc.append();
            // The order is cut to a whole number, so 3.7 is written as 3.
            desc.fieldByName(QStringLiteral("ORDEN")).setAsFloat(double(qint64(lineas.fieldByName(QStringLiteral("ORDEN")).asFloat())));
            for (const char *f : {"TIPO", "CODIGO", "DESCLINEA"})
                desc.fieldByName(QLatin1String(f)).setValue(lineas[f].asString());
            for (const char *f : {"CANT", "FACTOR", "PRECIO", "PCOST"})
                desc.fieldByName(QLatin1String(f)).setAsFloat(lineas.fieldByName(QLatin1String(f)).asFloat());
            desc.post();
        }
        // Lines deleted in bulk price nothing by themselves: with no copied line to post, the
        // item is priced again from what it holds now.
        if (borradas && lineas.isEmpty())
            if (PriceBaseRules *rules = priceBaseRules(dm))
                rules->DBDescompAfterDelete(desc);
    }
    return true;
}

} // namespace works
