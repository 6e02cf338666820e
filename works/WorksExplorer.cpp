#include "works/WorksExplorer.h"

#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "core/ServiciosPartes.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "works/NewWorks.h"
#include "works/WorksRegister.h"

#include <QDir>
#include <QFileInfo>

namespace works {

namespace {

// The register row of folder `carpeta` (filter and range off); false when there is none.
bool buscaFila(data::Dataset &obras, const QString &carpeta)
{
    obras.cancelRange();
    obras.setFiltered(false);
    obras.refresh();
    for (obras.first(); !obras.eof(); obras.next())
        if (obras["UBICACION"].asString().trimmed() == carpeta)
            return true;
    return false;
}

bool existeSinCaso(const QDir &root, const QString &name)
{
    for (const QString &e : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The works' work reports move into its folder and back through the work-report rules
// (stock, warehouse links, totals, numbering): a works with a register row is neither deleted
// nor brought back without them, so that its reports are never left behind or half moved.
const ServiciosPartes &archivoPartes(const QString &accion)
{
    const ServiciosPartes &s = serviciosPartes();
    if (!s.archivaPartesObra || !s.recuperaPartesObra)
        throw core::Error(QStringLiteral("No se puede %1 la obra: los partes de trabajo no están disponibles.").arg(accion));
    return s;
}

// Back in the general database: an archive left behind would come back twice on the next
// delete and recovery. Removed after the operation stands: the files are not journaled.
void borraArchivo(const QString &carpeta)
{
    const QStringList tablas = serviciosPartes().tablasArchivo;
    data::Connection archivo(carpeta);
    for (const QString &t : tablas)
        if (archivo.tableExists(t))
            archivo.deleteTable(t);
}

// The folder whose journal keeps the works folder's renames: the general database's, which
// the program opens (and puts back) at every start.
QString carpetaDiario(const ExploradorObras &e)
{
    return e.general ? e.general->folder() : QString();
}

// Renames folder `de` of the data root to `a` as a step of the open write scope, put back
// with its rows. The journal keeps the rename before it is made, so a name already taken (by a
// file, say) is refused first: a rename the system refused must not be "put back" over
// whatever holds that name.
void renombraEnOperacion(const ExploradorObras &e, const QString &de, const QString &a, const QString &error)
{
    const QDir root(e.carpetaObras);
    const QFileInfo destino(root.filePath(a));
    if (destino.exists() || destino.isSymLink())
        throw core::Error(error);
    data::WriteScope::beforeRename(carpetaDiario(e), root.absoluteFilePath(de), root.absoluteFilePath(a));
    if (!QDir(e.carpetaObras).rename(de, a))
        throw core::Error(error);
}

// Rows of a killed operation left in the works folder (its archive tables) put back first.
void reparaCarpeta(const QString &carpeta)
{
    data::Connection c(carpeta);
    data::recoverInterruptedWrites(c);
}

} // namespace

QStringList ListaCarpetasObras(const QString &dataRoot, bool verBorrados)
{
    QDir root(dataRoot);
    if (!root.exists())
        throw core::Error(QStringLiteral("No se puede acceder a la carpeta de obras (") + dataRoot + QLatin1Char(')'));
    QStringList out;
    for (const QString &e : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        if (CarpetaReservada(e))
            continue;
        if (e.startsWith(QLatin1Char('~')) && !verBorrados)
            continue;
        out << e;
    }
    return out;
}

QString NombreCarpetaUnica(const QString &dataRoot, const QString &name)
{
    const QStringList entries = QDir(dataRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    auto taken = [&](const QString &candidate) {
        if (CarpetaReservada(candidate))
            return true;
        for (QString e : entries) {
            if (e.startsWith(QLatin1Char('~')))
                e.remove(0, 1);
            if (e.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QString candidate = name;
    for (int n = 1; taken(candidate); ++n)
        candidate = name + QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0'));
    return candidate;
}

QString NombreCarpetaExplorador(const QString &typed)
{
    QString out;
    for (const QChar c : typed)
        if (!QStringLiteral(" .()çÇ-´,;?¨%!|").contains(c))
            out += c;
    out = NombreCarpetaSeguro(out);
    while (out.startsWith(QLatin1Char('~')))
        out.remove(0, 1);
    return out;
}

QString CreaObraExplorador(const ExploradorObras &e, const QString &name)
{
    const QString safe = NombreCarpetaExplorador(name);
    if (safe.isEmpty())
        throw core::Error(QStringLiteral("Nombre de obra no válido"));
    const QString carpeta = NombreCarpetaUnica(e.carpetaObras, safe);
    const QString ruta = QDir(e.carpetaObras).filePath(carpeta);
    const QString plantilla = CarpetaPlantillaObras(e.carpetaObras);
    if (!QFileInfo(plantilla).isDir())
        throw core::Error(QStringLiteral("No existe la plantilla de obras (") + plantilla + QLatin1Char(')'));
    if (!DentroDeCarpeta(e.carpetaObras, carpeta) || !QDir().mkpath(ruta))
        throw core::Error(QStringLiteral("No se puede crear la carpeta de la obra (") + ruta + QLatin1Char(')'));
    try {
        if (!core::CopyFolderFiles(plantilla, ruta, QStringLiteral("*.*")))
            throw core::Error(QStringLiteral("La plantilla de obras está vacía (") + plantilla + QLatin1Char(')'));
        data::Dataset &o = *e.obras;
        o.append();
        o.fieldByName(QStringLiteral("DENOM")).setAsString(carpeta.left(42));
        o.fieldByName(QStringLiteral("UBICACION")).setAsString(carpeta);
        o.post();
        o.refresh();
    } catch (...) {
        if (e.obras->editing())
            e.obras->cancel();
        QDir(ruta).removeRecursively();
        throw;
    }
    return carpeta;
}

QString RenombraCarpetaObra(const ExploradorObras &e, const QString &anterior, const QString &nuevo)
{
    const QString safe = NombreCarpetaExplorador(nuevo);
    if (safe.isEmpty())
        throw core::Error(QStringLiteral("Nombre de obra no válido"));
    const QString destino = NombreCarpetaUnica(e.carpetaObras, safe);
    QDir root(e.carpetaObras);
    if (!DentroDeCarpeta(e.carpetaObras, anterior) || !DentroDeCarpeta(e.carpetaObras, destino))
        throw core::Error(QStringLiteral("No se puede cambiar el nombre de la carpeta ") + anterior + QStringLiteral(" a ")
                          + destino);
    // The rename and the register row stand or go together, as the delete's: a row that cannot
    // be written puts the folder's name back with it, and a name that cannot go back is told.
    data::WriteScope scope(QStringLiteral("Cambiar el nombre de la obra"));
    renombraEnOperacion(e, anterior, destino,
                        QStringLiteral("No se puede cambiar el nombre de la carpeta ") + anterior + QStringLiteral(" a ")
                            + destino);
    data::Dataset &o = *e.obras;
    data::CursorGuard keep(o);
    if (buscaFila(o, anterior)) {
        try {
            o.edit();
            o.fieldByName(QStringLiteral("UBICACION")).setAsString(destino);
            o.post();
        } catch (...) {
            if (o.editing())
                o.cancel();
            throw;
        }
    }
    scope.commit();
    return destino;
}

QString EliminaObra(const ExploradorObras &e, const QString &carpeta)
{
    QDir root(e.carpetaObras);
    if (carpeta.startsWith(QLatin1Char('~')) || !DentroDeCarpeta(e.carpetaObras, carpeta) || !root.exists(carpeta))
        throw core::Error(QStringLiteral("La carpeta no existe"));
    QString nuevo = QLatin1Char('~') + carpeta;
    for (int n = 1; existeSinCaso(root, nuevo); ++n) {
        if (n > 98)
            throw core::Error(QStringLiteral("No se puede eliminar la obra ") + carpeta
                              + QStringLiteral(": no queda ningún nombre libre para la carpeta borrada"));
        nuevo += QString::number(n);
    }
    data::Dataset &o = *e.obras;
    data::CursorGuard keep(o);
    const bool conFila = buscaFila(o, carpeta);
    const QString codigo = conFila ? o["NUMP"].asString().trimmed() : QString();
    const ServiciosPartes *partes = conFila ? &archivoPartes(QStringLiteral("eliminar")) : nullptr;
    reparaCarpeta(root.filePath(carpeta));
    // The rename, the archive and the register row stand or go together, also when the
    // program is killed half-way: the rename comes first, so the archive is written in the
    // folder's new place.
    data::WriteScope scope(QStringLiteral("Eliminar la obra"));
    renombraEnOperacion(e, carpeta, nuevo,
                        QStringLiteral("No se puede cambiar el nombre de la carpeta ") + carpeta + QStringLiteral(" a ")
                            + nuevo);
    if (partes) {
        partes->archivaPartesObra(codigo, root.filePath(nuevo));
        buscaFila(o, carpeta);
        o.deleteRecord();
    }
    scope.commit();
    return nuevo;
}

QString RecuperaObra(const ExploradorObras &e, const QString &carpeta)
{
    QDir root(e.carpetaObras);
    if (!carpeta.startsWith(QLatin1Char('~')) || !DentroDeCarpeta(e.carpetaObras, carpeta) || !root.exists(carpeta))
        throw core::Error(QStringLiteral("La carpeta no existe"));
    const QString nombre = carpeta.mid(1);
    if (nombre.isEmpty() || existeSinCaso(root, nombre))
        throw core::Error(QStringLiteral("No se puede recuperar la obra: ya existe una carpeta ") + nombre);
    const ServiciosPartes *partes = e.general ? &archivoPartes(QStringLiteral("recuperar")) : nullptr;
    reparaCarpeta(root.filePath(carpeta));
    // As the deletion: rename, register row and reports together, the rename first.
    data::WriteScope scope(QStringLiteral("Recuperar la obra"));
    renombraEnOperacion(e, carpeta, nombre, QStringLiteral("No se puede recuperar la obra: ya existe una carpeta ") + nombre);
    data::Dataset &o = *e.obras;
    bool sinArchivo = false;
    {
        QString codigo;
        if (e.general) {
            // The deleted register row comes back with its old code.
            const bool shown = e.general->showDeleted();
            e.general->setShowDeleted(true);
            try {
                data::Table reg(*e.general, QStringLiteral("Obras.DBF"));
                reg.open();
                for (reg.first(); !reg.eof(); reg.next())
                    if (reg["UBICACION"].asString().trimmed() == nombre) {
                        e.general->recall(QStringLiteral("Obras.DBF"), reg.recNo());
                        reg.refresh();
                        reg.edit();
                        reg.fieldByName(QStringLiteral("ACTIVA")).setAsBoolean(true);
                        reg.post();
                        codigo = reg["NUMP"].asString().trimmed();
                        break;
                    }
            } catch (...) {
                e.general->setShowDeleted(shown);
                throw;
            }
            e.general->setShowDeleted(shown);
            o.refresh();
            if (!codigo.isEmpty())
                sinArchivo = partes->recuperaPartesObra(codigo, root.filePath(nombre));
        }
    }
    scope.commit();
    if (sinArchivo)
        borraArchivo(root.filePath(nombre));
    return nombre;
}

void BorraObraDefinitiva(const ExploradorObras &e, const QString &carpeta)
{
    QDir root(e.carpetaObras);
    if (!carpeta.startsWith(QLatin1Char('~')) || !DentroDeCarpeta(e.carpetaObras, carpeta) || !root.exists(carpeta))
        throw core::Error(QStringLiteral("La carpeta no existe"));
    QDir dir(root.filePath(carpeta));
    QStringList fallos;
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!dir.remove(f))
            fallos << QStringLiteral("No Puedo Borrar el fichero ") + f;
    if (!root.rmdir(carpeta))
        fallos << QStringLiteral("No Puedo Borrar la Carpeta ") + carpeta;
    if (!fallos.isEmpty())
        throw core::Error(fallos.join(QStringLiteral("\r\n")));
    data::Dataset &o = *e.obras;
    data::CursorGuard keep(o);
    if (buscaFila(o, carpeta))
        o.deleteRecord();
}

} // namespace works
