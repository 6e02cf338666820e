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
#include <set>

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

struct ReportTable {
    const char *file;
    const char *key;   // field tying a line to its report (empty: the report table)
};
const ReportTable kReportTables[] = {{"Partes.dbf", ""}, {"PartePersonal.dbf", "NUMPART"}, {"ParteMaterial.dbf", "NUMPARTE"}};

// Rows of `table` that belong to the reports numbered `numbers` (or, for the report table,
// to works `codigo`), as record numbers.
std::vector<data::Bookmark> rowsOf(data::Table &t, const ReportTable &rt, const QString &codigo, const std::set<int> &numbers)
{
    std::vector<data::Bookmark> out;
    t.cancelRange();
    t.setFiltered(false);
    for (t.first(); !t.eof(); t.next()) {
        const bool mine = rt.key[0] == 0 ? t["NOBRA"].asString().trimmed() == codigo
                                          : numbers.count(t.fieldByName(QLatin1String(rt.key)).asInteger()) > 0;
        if (mine)
            out.push_back(t.bookmark());
    }
    return out;
}

// The work-report subsystem's archive runs its rules on every row (stock, warehouse links,
// totals, numbering); without it the explorer copies the three report tables itself.
void archivaPartes(const ExploradorObras &e, const QString &codigo, const QString &carpeta)
{
    if (serviciosPartes().archivaPartesObra)
        serviciosPartes().archivaPartesObra(codigo, carpeta);
    else if (e.general)
        ArchivaPartesObra(*e.general, codigo, carpeta);
}

// The reports back into the general database; true when the folder's archive tables are to go
// once the works stands again.
bool recuperaPartes(const ExploradorObras &e, const QString &codigo, const QString &carpeta)
{
    const ServiciosPartes &s = serviciosPartes();
    if (!s.recuperaPartesObra)
        return e.general && RecuperaPartesObra(*e.general, codigo, carpeta) >= 0;
    return s.recuperaPartesObra(codigo, carpeta);
}

// Back in the general database: an archive left behind would come back twice on the next
// delete and recovery. Removed after the operation stands: the files are not journaled.
void borraArchivo(const QString &carpeta)
{
    QStringList tablas = serviciosPartes().tablasArchivo;
    if (!serviciosPartes().recuperaPartesObra)
        for (const ReportTable &rt : kReportTables)
            tablas << QLatin1String(rt.file);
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
    if (!DentroDeCarpeta(e.carpetaObras, anterior) || !DentroDeCarpeta(e.carpetaObras, destino)
        || !root.rename(anterior, destino))
        throw core::Error(QStringLiteral("No se puede cambiar el nombre de la carpeta ") + anterior + QStringLiteral(" a ")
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
            root.rename(destino, anterior);
            throw;
        }
    }
    return destino;
}

int ArchivaPartesObra(data::Connection &general, const QString &codigo, const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw core::Error(QStringLiteral("La carpeta no existe"));
    data::Connection archive(folder);
    std::vector<std::unique_ptr<data::Table>> src, dst;
    for (const ReportTable &rt : kReportTables) {
        src.push_back(std::make_unique<data::Table>(general, QLatin1String(rt.file)));
        src.back()->open();
    }
    // The works' reports, refused as a whole when one of them is invoiced.
    std::set<int> numbers;
    data::Table &partes = *src[0];
    const std::vector<data::Bookmark> reports = rowsOf(partes, kReportTables[0], codigo, {});
    for (data::Bookmark b : reports) {
        partes.gotoBookmark(b);
        if (partes.fieldByName(QStringLiteral("FACT")).asBoolean())
            throw core::Error(QStringLiteral("No puede eliminarse un parte de obra facturado."));
        numbers.insert(partes.fieldByName(QStringLiteral("NUMPART")).asInteger());
    }
    // The archive is whole: one a killed operation left behind is made again.
    for (size_t i = 0; i < 3; ++i) {
        const QString file = QLatin1String(kReportTables[i].file);
        if (archive.tableExists(file))
            archive.deleteTable(file);
        archive.createTable(file, src[i]->store()->schema());
        dst.push_back(std::make_unique<data::Table>(archive, file));
        dst.back()->open();
    }
    std::vector<std::vector<data::Bookmark>> rows(3), copied(3);
    for (size_t i = 0; i < 3; ++i)
        rows[i] = i == 0 ? reports : rowsOf(*src[i], kReportTables[i], codigo, numbers);
    // Copy first; the general database loses the rows only once all of them are in the folder.
    try {
        for (size_t i = 0; i < 3; ++i)
            for (data::Bookmark b : rows[i]) {
                src[i]->gotoBookmark(b);
                dst[i]->append();
                for (const auto &f : src[i]->fields())
                    if (!f->isCalculated())
                        if (data::Field *t = dst[i]->findField(f->fieldName()))
                            t->setValue(f->value());
                dst[i]->post();
                copied[i].push_back(dst[i]->bookmark());
            }
    } catch (...) {
        for (size_t i = 0; i < 3; ++i)
            for (data::Bookmark b : copied[i])
                if (dst[i]->bookmarkValid(b)) {
                    dst[i]->gotoBookmark(b);
                    dst[i]->deleteRecord();
                }
        throw;
    }
    for (size_t i = 3; i-- > 0;) {
        data::TableLockGuard lock(*src[i]);
        for (data::Bookmark b : rows[i]) {
            src[i]->gotoBookmark(b);
            src[i]->deleteRecord();
        }
        lock.release();
    }
    return int(reports.size());
}

int RecuperaPartesObra(data::Connection &general, const QString &codigo, const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw core::Error(QStringLiteral("La carpeta no existe"));
    std::unique_ptr<data::Connection> archive = std::make_unique<data::Connection>(folder);
    if (!archive->tableExists(QStringLiteral("Partes.dbf")))
        return -1;
    int moved = 0;
    {
        std::vector<std::unique_ptr<data::Table>> src, dst;
        for (const ReportTable &rt : kReportTables) {
            if (!archive->tableExists(QLatin1String(rt.file)))
                continue;
            src.push_back(std::make_unique<data::Table>(*archive, QLatin1String(rt.file)));
            src.back()->open();
            dst.push_back(std::make_unique<data::Table>(general, QLatin1String(rt.file)));
            dst.back()->open();
        }
        // Reports of the works still in the general database give way to the archived ones.
        std::set<int> numbers;
        {
            data::Table &partes = *dst[0];
            const std::vector<data::Bookmark> stale = rowsOf(partes, kReportTables[0], codigo, {});
            for (data::Bookmark b : stale) {
                partes.gotoBookmark(b);
                numbers.insert(partes.fieldByName(QStringLiteral("NUMPART")).asInteger());
            }
            for (size_t i = dst.size(); i-- > 0;) {
                std::vector<data::Bookmark> rows;
                if (i == 0)
                    rows = stale;
                else
                    rows = rowsOf(*dst[i], kReportTables[i], codigo, numbers);
                for (data::Bookmark b : rows) {
                    dst[i]->gotoBookmark(b);
                    dst[i]->deleteRecord();
                }
            }
        }
        for (size_t i = 0; i < src.size(); ++i)
            for (src[i]->first(); !src[i]->eof(); src[i]->next()) {
                dst[i]->append();
                for (const auto &f : src[i]->fields())
                    if (!f->isCalculated())
                        if (data::Field *t = dst[i]->findField(f->fieldName()))
                            t->setValue(f->value());
                dst[i]->post();
                if (i == 0)
                    ++moved;
            }
    }
    return moved;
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
    reparaCarpeta(root.filePath(carpeta));
    // The rename, the archive and the register row stand or go together, also when the
    // program is killed half-way: the rename comes first, so the archive is written in the
    // folder's new place.
    data::WriteScope scope(QStringLiteral("Eliminar la obra"));
    data::WriteScope::beforeRename(carpetaDiario(e), root.absoluteFilePath(carpeta), root.absoluteFilePath(nuevo));
    if (!root.rename(carpeta, nuevo))
        throw core::Error(QStringLiteral("No se puede cambiar el nombre de la carpeta ") + carpeta + QStringLiteral(" a ")
                          + nuevo);
    if (conFila) {
        archivaPartes(e, codigo, root.filePath(nuevo));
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
    reparaCarpeta(root.filePath(carpeta));
    // As the deletion: rename, register row and reports together, the rename first.
    data::WriteScope scope(QStringLiteral("Recuperar la obra"));
    data::WriteScope::beforeRename(carpetaDiario(e), root.absoluteFilePath(carpeta), root.absoluteFilePath(nombre));
    if (!root.rename(carpeta, nombre))
        throw core::Error(QStringLiteral("No se puede recuperar la obra: ya existe una carpeta ") + nombre);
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
                sinArchivo = recuperaPartes(e, codigo, root.filePath(nombre));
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
