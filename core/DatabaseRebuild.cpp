#include "core/DatabaseRebuild.h"

#include "core/TableDescriptors.h"
#include "core/TableDescriptorsObra.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/Store.h"
#include "xbase/FieldList.h"
#include "xbase/Index.h"
#include "xbase/Table.h"
#include "xbase/Value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace rebuild {
std::function<void(const QString &)> g_betweenRenames;
}

int RebuildReport::lostValueCount() const
{
    int n = 0;
    for (const auto &t : tables)
        for (const auto &[field, count] : t.lostValues)
            n += count;
    return n;
}

QStringList RebuildReport::lostValueLines() const
{
    QStringList lines;
    for (const auto &t : tables)
        for (const auto &[field, count] : t.lostValues)
            lines << QStringLiteral("%1: %2 valor(es) del campo %3 no se han podido convertir y han quedado vacíos")
                         .arg(t.fileName)
                         .arg(count)
                         .arg(field);
    return lines;
}

void RebuildReport::add(const RebuildReport &other)
{
    tables.insert(tables.end(), other.tables.begin(), other.tables.end());
    stopped = stopped || other.stopped;
}

QString LostValuesNotice(const RebuildReport &report)
{
    QStringList lines = report.lostValueLines();
    if (lines.isEmpty())
        return {};
    constexpr int kShown = 20;
    const int more = int(lines.size()) - kShown;
    if (more > 0) {
        lines = lines.mid(0, kShown);
        lines << QStringLiteral("... y %1 línea(s) más").arg(more);
    }
    return QStringLiteral("La reconstrucción de las tablas no ha podido convertir %1 valor(es), que han quedado vacíos:\r\n")
               .arg(report.lostValueCount())
        + lines.join(QStringLiteral("\r\n"));
}

namespace {

std::string local(const QString &path) { return QFile::encodeName(path).toStdString(); }

QString withSlash(const QString &folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

// The file on disk that `path` names, the file name matched without regard to case
// (tables come from Windows machines); empty when there is none.
QString existingFile(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.isFile())
        return path;
    const QDir dir = fi.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return QString();
}

// `path` with its extension replaced ("Partes.dbf" -> "Partes" + ext).
QString withExtension(const QString &path, const QString &ext)
{
    const QFileInfo fi(path);
    return fi.path() + '/' + fi.completeBaseName() + ext;
}

void removeIfPresent(const QString &path)
{
    const QString found = existingFile(path);
    if (!found.isEmpty() && !QFile::remove(found))
        throw data::DataError(QStringLiteral("No se ha podido borrar el fichero %1").arg(found));
}

void syncFd(int fd, const QString &path)
{
    if (::fsync(fd) != 0)
        throw data::DataError(QStringLiteral("No se ha podido escribir el fichero %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(local(folder).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies `from` to `to` (overwriting) and makes sure the copy is on disk before returning.
void copyFileDurably(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw data::DataError(QStringLiteral("No se ha podido leer el fichero %1").arg(from));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw data::DataError(QStringLiteral("No se ha podido crear el fichero %1").arg(to));
    QByteArray buf;
    while (!(buf = in.read(1 << 20)).isEmpty()) {
        if (out.write(buf) != buf.size())
            throw data::DataError(QStringLiteral("No se ha podido escribir el fichero %1").arg(to));
    }
    if (in.error() != QFile::NoError)
        throw data::DataError(QStringLiteral("No se ha podido leer el fichero %1").arg(from));
    if (!out.flush())
        throw data::DataError(QStringLiteral("No se ha podido escribir el fichero %1").arg(to));
    syncFd(out.handle(), to);
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(local(from).c_str(), local(to).c_str()) != 0)
        throw data::DataError(QStringLiteral("No se ha podido renombrar %1 como %2: %3")
                                  .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  return std::toupper(static_cast<unsigned char>(x))
                         == std::toupper(static_cast<unsigned char>(y));
              });
}

bool isOfferLines(const QString &fileName)
{
    return fileName.compare(QLatin1String("DETOFERTA.dbf"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace rebuild {

xbase::Schema ModelSchema(const QString &fileName, const QString &fieldList,
                          const xbase::Schema *stored)
{
    xbase::Schema model = xbase::parseFieldList(fieldList.toStdString());
    if (!stored || !isOfferLines(fileName))
        return model;
    // The offer window adds one price column per supplier to the offer lines. The
    // descriptor cannot list them; a rebuild that dropped them would lose the prices.
    std::vector<xbase::FieldDesc> fields = model.fields();
    bool added = false;
    for (const xbase::FieldDesc &f : stored->fields()) {
        if (f.name.size() > 3 && sameName(f.name.substr(0, 3), "PR_") && model.indexOf(f.name) < 0) {
            xbase::FieldDesc copy = f;
            copy.offset = 0;
            fields.push_back(copy);
            added = true;
        }
    }
    return added ? xbase::Schema(std::move(fields)) : model;
}

} // namespace rebuild

namespace {

// ---------------------------------------------------------------------------------------
// Value conversion for the row copy. `ok` turns false when the target cannot hold the value.

bool parseNumber(const std::string &text, double &out)
{
    QString t = QString::fromStdString(text).trimmed();
    if (t.isEmpty())
        return false;
    t.replace(',', '.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

xbase::Value convertValue(const xbase::Value &v, const xbase::FieldDesc &target, bool &ok)
{
    using T = xbase::FieldType;
    using VT = xbase::Value::Type;
    ok = true;
    if (v.isNull())
        return v;
    switch (target.type) {
    case T::Character:
    case T::Memo:
        switch (v.type()) {
        case VT::String:
        case VT::Bytes: return xbase::Value::fromString(v.text());
        case VT::Int: return xbase::Value::fromString(std::to_string(v.toInt()));
        case VT::Double: {
            // Keep the digits the value had: shortest text that reads back the same.
            QString s = QString::number(v.toDouble(), 'g', 15);
            return xbase::Value::fromString(s.toStdString());
        }
        case VT::Bool: return xbase::Value::fromString(v.toBool() ? "T" : "F");
        case VT::Date: {
            int y, m, d;
            v.ymd(y, m, d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
            return xbase::Value::fromString(buf);
        }
        default: break;
        }
        break;
    case T::Numeric:
    case T::Float:
    case T::Double:
    case T::Integer:
        switch (v.type()) {
        case VT::Int:
        case VT::Double: return v;
        case VT::Bool: return xbase::Value::fromInt(v.toBool() ? 1 : 0);
        case VT::String: {
            if (QString::fromStdString(v.text()).trimmed().isEmpty())
                return xbase::Value::null();
            double d = 0;
            if (parseNumber(v.text(), d))
                return xbase::Value::fromDouble(d);
            break;
        }
        default: break;
        }
        break;
    case T::Date:
        if (v.type() == VT::Date)
            return v;
        if (v.type() == VT::String) {
            const std::string s = QString::fromStdString(v.text()).trimmed().toStdString();
            if (s.empty())
                return xbase::Value::null();
            int32_t jd = 0;
            if (s.size() == 8 && std::all_of(s.begin(), s.end(), ::isdigit))
                jd = xbase::julianFromDbf(s.c_str());
            else
                jd = xbase::julianFromDmy(s);
            if (jd > 0)
                return xbase::Value::fromDate(jd);
        }
        break;
    case T::Logical:
        switch (v.type()) {
        case VT::Bool: return v;
        case VT::Int:
        case VT::Double: return xbase::Value::fromBool(v.toDouble() != 0);
        case VT::String: {
            const QString s = QString::fromStdString(v.text()).trimmed().toUpper();
            if (s.isEmpty())
                return xbase::Value::null();
            if (s == "T" || s == "Y" || s == "S" || s == "1" || s == "TRUE" || s == ".T.")
                return xbase::Value::fromBool(true);
            if (s == "F" || s == "N" || s == "0" || s == "FALSE" || s == ".F.")
                return xbase::Value::fromBool(false);
            break;
        }
        default: break;
        }
        break;
    case T::Binary:
    case T::Image:
        if (v.type() == VT::Bytes || v.type() == VT::String)
            return xbase::Value::fromBytes(v.text());
        break;
    }
    ok = false;
    return xbase::Value::null();
}

// The written value reads back as what was meant: a text cut by a narrower CHARACTER
// field, or a number rounded away by fewer decimals beyond its last digit, is a loss.
bool keptWhole(const xbase::Value &meant, const xbase::Value &stored, const xbase::FieldDesc &target)
{
    using T = xbase::FieldType;
    using VT = xbase::Value::Type;
    if (meant.isNull())
        return true;
    if (target.type == T::Character && (meant.type() == VT::String))
        return QString::fromStdString(meant.text()).trimmed() == QString::fromStdString(stored.text()).trimmed();
    if ((target.type == T::Integer) && (meant.type() == VT::Double || meant.type() == VT::Int))
        return stored.toDouble() == meant.toDouble();
    return true;
}

// ---------------------------------------------------------------------------------------
// Tags

struct TagDef {
    QString name;
    QString key;
    quint8 options;
};

// A new structural index with the descriptor's tags, built from the table's rows as they
// stand (the reindex). A table without tags is left without index file.
void createTags(xbase::Table &table, const QString &tablePath, const std::vector<TagDef> &tags)
{
    removeIfPresent(withExtension(tablePath, QStringLiteral(".CDX")));
    if (tags.empty()) {
        table.setStructuralIndexFlag(false);
        return;
    }
    auto index = xbase::IndexFile::openOrCreateStructural(table);
    for (const TagDef &t : tags) {
        xbase::TagDef def;
        def.name = t.name.toStdString();
        def.key = t.key.toStdString();
        def.descending = (t.options & ADS_DESCENDING) != 0;
        def.unique = (t.options & ADS_UNIQUE) != 0;
        index->createTag(def);
    }
}

std::vector<TagDef> tagsOf(const AdsTBLDesc &d)
{
    std::vector<TagDef> tags;
    for (const AdsTagDesc &t : d.Tags)
        tags.push_back({t.TagName, t.KeyExpression, t.Options});
    return tags;
}

// ---------------------------------------------------------------------------------------
// Restructure

struct BusyGuard {
    const RebuildBusyHook &hook;
    explicit BusyGuard(const RebuildBusyHook &h) : hook(h) { if (hook) hook(true); }
    ~BusyGuard() { if (hook) hook(false); }
};

// Copies the rows of `stored` (natural order, deleted marks kept) into a new table with
// `model`'s fields, then swaps it in place of the stored table. The old files stay as
// ".~DBF"/".~FPT".
void restructure(const QString &storedPath, std::unique_ptr<xbase::Table> &stored,
                 const xbase::Schema &model, quint16 memoBlockSize, RebuildTableReport &report)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw data::DataError(QStringLiteral("No se ha podido crear la carpeta temporal: %1").arg(work.errorString()));
    const QString fileName = QFileInfo(storedPath).fileName();
    const QString modelPath = work.path() + '/' + fileName;

    const QString storedMemo = existingFile(withExtension(storedPath, ".FPT"));
    const bool storedUsesMemo = stored->schema().hasMemo() && stored->hasMemo();
    const bool keepOldBlocks = model.hasMemo() && storedUsesMemo && !storedMemo.isEmpty();
    // The new memo file starts as a copy of the old one and the copied memos are appended
    // to it: the old table still reads its own blocks from the new file, so the table stays
    // whole whichever of the two renames below happened last. The pack that follows a
    // rebuild drops the dead blocks.
    const quint16 blockSize = keepOldBlocks ? stored->memoBlockSize() : memoBlockSize;
    xbase::Table::create(local(modelPath), model, blockSize);
    if (keepOldBlocks)
        copyFileDurably(storedMemo, withExtension(modelPath, ".fpt")); // over the one just created

    {
        auto target = xbase::Table::open(local(modelPath), {true, false, xbase::Codepage::Windows1252});
        const xbase::Schema &src = stored->schema();
        std::vector<std::pair<int, int>> pairs;   // stored index -> model index
        for (size_t i = 0; i < src.size(); ++i) {
            const int j = model.indexOf(src[i].name);
            if (j >= 0)
                pairs.emplace_back(int(i), j);
        }
        std::map<QString, int> lost;
        const uint32_t count = stored->recordCount();
        std::vector<uint8_t> rec;
        for (uint32_t r = 1; r <= count; ++r) {
            const bool deleted = stored->isDeleted(r);
            rec = target->blankRecord();
            for (auto [i, j] : pairs) {
                const xbase::FieldDesc &tf = model[size_t(j)];
                xbase::Value v = stored->value(r, i);
                bool ok = false;
                const xbase::Value c = convertValue(v, tf, ok);
                if (ok) {
                    try {
                        target->setValue(rec.data(), j, c);
                        if (!tf.isMemo() && !keptWhole(c, xbase::readField(tf, rec.data()), tf))
                            ok = false;
                    } catch (const xbase::Error &) {
                        // Does not fit the new field: the field stays empty, and is counted.
                        target->setValue(rec.data(), j, xbase::Value::null());
                        ok = false;
                    }
                }
                if (!ok)
                    ++lost[QString::fromStdString(tf.name)];
            }
            const uint32_t n = target->append(rec.data());
            if (deleted)
                target->setDeleted(n, true);
            ++report.rowsCopied;
        }
        for (const auto &[field, n] : lost)
            report.lostValues.emplace_back(field, n);
    }
    stored.reset();

    // Stage the new files beside the table, complete and on disk, before touching it.
    const QString folder = QFileInfo(storedPath).path();
    const QString newDbf = withExtension(storedPath, ".~NDBF");
    const QString newFpt = withExtension(storedPath, ".~NFPT");
    const QString modelMemo = existingFile(withExtension(modelPath, ".FPT"));
    copyFileDurably(existingFile(modelPath), newDbf);
    if (!modelMemo.isEmpty())
        copyFileDurably(modelMemo, newFpt);

    // Keep the previous files.
    copyFileDurably(storedPath, withExtension(storedPath, ".~DBF"));
    if (!storedMemo.isEmpty())
        copyFileDurably(storedMemo, withExtension(storedPath, ".~FPT"));

    // Swap: memo file first (the old table does not mind it, see above), then the table.
    // A new memo file takes the name other engines look for (lower-case extension); an
    // existing one keeps its own.
    const QString memoPath = storedMemo.isEmpty() ? withExtension(storedPath, ".fpt") : storedMemo;
    if (!modelMemo.isEmpty())
        renameOver(newFpt, memoPath);
    if (rebuild::g_betweenRenames)
        rebuild::g_betweenRenames(storedPath);
    renameOver(newDbf, storedPath);
    if (modelMemo.isEmpty() && !storedMemo.isEmpty())
        QFile::remove(storedMemo);   // the new layout has no memo; its copy is in ".~FPT"
    syncFolder(folder);
    report.restructured = true;
}

// ---------------------------------------------------------------------------------------
// Warehouse links across a pack

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Where each live record of `t` lands when the table is packed; empty when nothing moves.
std::unordered_map<uint32_t, uint32_t> recordMapAfterPack(xbase::Table &t)
{
    std::unordered_map<uint32_t, uint32_t> map;
    uint32_t nuevo = 0;
    bool mueve = false;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (t.isDeleted(r)) {
            mueve = true;
            continue;
        }
        map[r] = ++nuevo;
    }
    if (!mueve)
        map.clear();
    return map;
}

void repointWarehouseLinks(xbase::Table &lineas, const std::unordered_map<uint32_t, uint32_t> &map)
{
    const int numDoc = lineas.schema().indexOf("NUMDOC");
    const int numRec = lineas.schema().indexOf("NUMRECMOV");
    if (numDoc < 0 || numRec < 0)
        return;
    std::vector<uint8_t> buf(lineas.header().recordLength);
    for (uint32_t r = 1; r <= lineas.recordCount(); ++r) {
        lineas.readRecord(r, buf.data());
        if (lineas.value(buf.data(), numDoc).toInt() == 0)
            continue;
        const auto viejo = uint32_t(lineas.value(buf.data(), numRec).toInt());
        const auto it = map.find(viejo);
        if (it == map.end() || it->second == viejo)
            continue;
        lineas.setValue(buf.data(), numRec, xbase::Value::fromDouble(double(it->second)));
        lineas.update(r, buf.data());
    }
}

// A works' closing concepts were once kept with six characters of the works code ("001/20"):
// once the field is wide enough, those rows get the whole code of the works card of their
// folder, so that the card's link (on the whole code) finds them again.
void completeCutWorksCodes(xbase::Table &conceptos, const QString &folder)
{
    const int obra = conceptos.schema().indexOf("OBRA");
    const QString ficha = existingFile(folder + QStringLiteral("FITPRE.DBF"));
    if (obra < 0 || ficha.isEmpty())
        return;
    std::string codigo;
    {
        auto f = xbase::Table::open(local(ficha), {false, true, xbase::Codepage::Windows1252});
        const int nump = f->schema().indexOf("NUMP");
        for (uint32_t r = 1; nump >= 0 && r <= f->recordCount() && codigo.empty(); ++r)
            if (!f->isDeleted(r))
                codigo = QString::fromStdString(f->value(r, nump).text()).trimmed().toStdString();
    }
    if (codigo.empty() || codigo.size() > conceptos.schema()[size_t(obra)].length)
        return;
    std::vector<uint8_t> buf(conceptos.header().recordLength);
    for (uint32_t r = 1; r <= conceptos.recordCount(); ++r) {
        conceptos.readRecord(r, buf.data());
        const std::string v = QString::fromStdString(conceptos.value(buf.data(), obra).text()).trimmed().toStdString();
        if (v.empty() || v.size() >= codigo.size() || codigo.compare(0, v.size(), v) != 0)
            continue;
        conceptos.setValue(buf.data(), obra, xbase::Value::fromString(codigo));
        conceptos.update(r, buf.data());
    }
}

// ---------------------------------------------------------------------------------------
// The two walks

template <class Builder>
struct Walk {
    Builder builder;
    void build(int n);
};

template <>
void Walk<TableDescriptors>::build(int n) { builder.BuildTableDesc(n); }
template <>
void Walk<TableDescriptorsObra>::build(int n) { builder.BuildTableDescObra(n); }

template <class Builder>
RebuildReport rebuildFolder(const QString &folderIn, const RebuildProgress &progress, bool pack,
                            const RebuildBusyHook &busy, rebuild::Schema mode, const QStringList &only = {})
{
    RebuildReport report;
    Walk<Builder> walk;
    const int total = walk.builder.TableCount();
    const QString folder = withSlash(folderIn);
    if (progress && !progress(0, total, QString())) {
        report.stopped = true;
        return report;
    }
    BusyGuard guard(busy);
    // Warehouse document lines renumbered by the pack, old record number to new: the report
    // lines that name them by record number (ParteMaterial.NUMRECMOV, walked later in the same
    // run) are pointed at the new numbers before their own tags are made.
    std::unordered_map<uint32_t, uint32_t> mapaLineas;
    for (int n = 0; n < total; ++n) {
        walk.build(n);
        const AdsTBLDesc &d = walk.builder.Desc();
        if (progress && !progress(n + 1, total, d.FileName)) {
            report.stopped = true;
            break;
        }
        if (!only.isEmpty() && !only.contains(d.FileName, Qt::CaseInsensitive)) {
            walk.builder.ReleaseTags();
            continue;
        }
        RebuildTableReport tr;
        tr.fileName = d.FileName;
        const QString found = existingFile(folder + d.FileName);
        if (!found.isEmpty()) {
            auto stored = xbase::Table::open(local(found), {true, false, xbase::Codepage::Windows1252});
            removeIfPresent(withExtension(found, ".CDX"));
            const xbase::Schema model = rebuild::ModelSchema(d.FileName, d.FieldList, &stored->schema());
            if (rebuild::FieldsDiffer(model, stored->schema(), mode))
                restructure(found, stored, model, d.MemoBlockSize, tr);
            if (!stored)
                stored = xbase::Table::open(local(found), {true, false, xbase::Codepage::Windows1252});
            if (tr.restructured && mode == rebuild::Schema::Obra && sameName(d.FileName, "CONCEPT.DBF"))
                completeCutWorksCodes(*stored, folder);
            if (pack && sameName(d.FileName, "DetExistencias.dbf"))
                mapaLineas = recordMapAfterPack(*stored);
            if (!mapaLineas.empty() && sameName(d.FileName, "ParteMaterial.dbf"))
                repointWarehouseLinks(*stored, mapaLineas);
            if (pack)
                stored->pack();
            createTags(*stored, found, tagsOf(d));
        } else {
            const QString path = folder + d.FileName;
            removeIfPresent(withExtension(path, ".CDX"));
            removeIfPresent(withExtension(path, ".FPT"));
            xbase::Table::create(local(path), d.FieldList.toStdString(), d.MemoBlockSize);
            auto table = xbase::Table::open(local(path), {true, false, xbase::Codepage::Windows1252});
            createTags(*table, path, tagsOf(d));
            tr.created = true;
        }
        walk.builder.ReleaseTags();
        report.tables.push_back(std::move(tr));
    }
    return report;
}

} // namespace

bool CheckDatabase(const QString &folderIn, const RebuildProgress &progress, const RebuildBusyHook &busy)
{
    TableDescriptors builder;
    const int total = TableDescriptors::Count;
    const QString folder = withSlash(folderIn);
    if (progress && !progress(0, total, QString()))
        return false;
    BusyGuard guard(busy);
    for (int n = 0; n < total; ++n) {
        builder.BuildTableDesc(n);
        const AdsTBLDesc &d = builder.Desc();
        // Stopped early: nothing known to differ so far.
        if (progress && !progress(n + 1, total, d.FileName))
            return false;
        const QString found = existingFile(folder + d.FileName);
        if (found.isEmpty())
            return true;
        auto stored = xbase::Table::open(local(found), {false, true, xbase::Codepage::Windows1252});
        const xbase::Schema model = rebuild::ModelSchema(d.FileName, d.FieldList, &stored->schema());
        builder.ReleaseTags();
        if (rebuild::FieldsDiffer(model, stored->schema(), rebuild::Schema::General))
            return true;
    }
    return false;
}

RebuildReport RebuildDatabase(const QString &folder, const RebuildProgress &progress, bool pack,
                              const RebuildBusyHook &busy)
{
    return rebuildFolder<TableDescriptors>(folder, progress, pack, busy, rebuild::Schema::General);
}

RebuildReport RebuildObra(const QString &folder, const RebuildProgress &progress, bool pack,
                          const RebuildBusyHook &busy, const QStringList &only)
{
    return rebuildFolder<TableDescriptorsObra>(folder, progress, pack, busy, rebuild::Schema::Obra, only);
}

// ---------------------------------------------------------------------------------------
// Damaged indexes

namespace {

// Calls `each` with the descriptor of every table of the general or works folder.
void forEachDescriptor(bool obra, const std::function<void(const AdsTBLDesc &)> &each)
{
    if (obra) {
        Walk<TableDescriptorsObra> walk;
        for (int n = 0; n < walk.builder.TableCount(); ++n) {
            walk.build(n);
            each(walk.builder.Desc());
            walk.builder.ReleaseTags();
        }
    } else {
        Walk<TableDescriptors> walk;
        for (int n = 0; n < walk.builder.TableCount(); ++n) {
            walk.build(n);
            each(walk.builder.Desc());
            walk.builder.ReleaseTags();
        }
    }
}

// Reads the structural index of `table`: the header and directory always, then each tag's
// ends, or every key in order. Raises the engine's error when something cannot be read.
void leeIndice(xbase::Table &table, bool completo)
{
    std::unique_ptr<xbase::IndexFile> index = xbase::IndexFile::openStructural(table);
    if (!index)
        return;
    const uint32_t count = table.header().recordCount;
    for (const xbase::TagDef &def : index->tagDefs()) {
        xbase::CdxCursor c = index->cursor(def.name);
        if (!completo) {
            c.first();
            c.last();
            continue;
        }
        std::string prev;
        bool havePrev = false;
        for (bool ok = c.first(); ok; ok = c.next()) {
            if (c.recno() == 0 || c.recno() > count)
                throw xbase::CorruptError("El índice " + index->path() + " está dañado: la etiqueta " + def.name +
                                          " nombra el registro " + std::to_string(c.recno()) +
                                          ", que la tabla no tiene");
            // Walked in logical order: a descending tag goes down.
            if (havePrev && (def.descending ? c.key() > prev : c.key() < prev))
                throw xbase::CorruptError("El índice " + index->path() + " está dañado: las claves de la etiqueta " +
                                          def.name + " están desordenadas");
            prev = c.key();
            havePrev = true;
        }
    }
}

// The table at `path` opened on its own and its structural index read (quick or whole): what
// the engine said when the index is damaged; nothing when it is sound, busy elsewhere, or the
// table itself cannot be read (that is not for an index rebuild).
std::optional<QString> examinaIndice(const QString &path, bool completo)
{
    std::unique_ptr<xbase::Table> table;
    try {
        table = xbase::Table::open(local(path), {false, false, xbase::Codepage::Windows1252});
    } catch (const xbase::Error &) {
        return std::nullopt;
    }
    try {
        leeIndice(*table, completo);
    } catch (const xbase::LockError &) {
        // Busy elsewhere is not damage.
    } catch (const xbase::Error &e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace

std::vector<IndiceDanado> IndicesDanados(const QString &folderIn, bool obra, bool completo)
{
    // What the engine puts right on its own as the tables open (an index behind its table)
    // is told as at any other open.
    data::listenToEngineRepairs();
    const QString folder = withSlash(folderIn);
    std::vector<IndiceDanado> out;
    forEachDescriptor(obra, [&](const AdsTBLDesc &d) {
        const QString found = existingFile(folder + d.FileName);
        if (found.isEmpty() || d.Tags.empty())
            return;
        if (std::optional<QString> detalle = examinaIndice(found, completo))
            out.push_back({d.FileName, *detalle});
    });
    return out;
}

namespace {

// One table of the quick check on open: its handle, and what reading its tags' ends found.
struct EndsCheck {
    QString fileName;
    std::shared_ptr<data::Store> store;
    std::optional<QString> danado;     // what the engine said; the handle is then let go
    std::vector<xbase::CdxTag *> tags; // read by the reader below
    std::exception_ptr failure;        // anything else, raised where the table's turn comes
};

// Reads the ends of the tags of each table handed to it, on a thread of its own, while the
// caller opens the next tables: reading them is most of what a start reads of a table that
// holds rows, and opening the tables costs as much again without depending on the rows. Only
// the reader touches a handed table's index until it is done with it, and the caller looks
// at a table's outcome only after finish().
class EndsReader {
public:
    EndsReader()
    {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // No thread to be had: each table is read as it is handed.
        }
    }
    ~EndsReader() { finish(); }

    void hand(EndsCheck *check)
    {
        if (!m_thread.joinable()) {
            readEnds(*check);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(check);
        }
        m_wake.notify_one();
    }
    // The tables the reader has not begun are read here rather than waited for: on a busy
    // machine the reader may have had little of the processor meanwhile.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        for (;;) {
            EndsCheck *check = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty()) {
                    m_done = true;
                } else {
                    check = m_queue.back();
                    m_queue.pop_back();
                }
            }
            if (!check)
                break;
            readEnds(*check);
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    void run()
    {
        for (;;) {
            EndsCheck *check = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                check = m_queue.front();
                m_queue.pop_front();
            }
            readEnds(*check);
        }
    }
    static void readEnds(EndsCheck &check)
    {
        try {
            // Every tag's ends under one hold of the index's shared lock: each page comes
            // from the file once, instead of a look in the empty cache, a lock and a read a
            // page.
            check.tags.front()->file().readLocked([&] {
                for (xbase::CdxTag *tag : check.tags) {
                    xbase::CdxCursor c(*tag);
                    c.first();
                    c.last();
                }
            });
        } catch (const xbase::LockError &) {
            // Busy elsewhere is not damage.
        } catch (const xbase::Error &e) {
            check.danado = QString::fromUtf8(e.what());
        } catch (...) {
            check.failure = std::current_exception();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<EndsCheck *> m_queue;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

std::vector<IndiceDanado> IndicesDanadosAlAbrir(data::Connection &connection, const QStringList &tables,
                                                std::vector<std::shared_ptr<data::Store>> &kept)
{
    data::listenToEngineRepairs();
    std::vector<std::unique_ptr<EndsCheck>> checks;
    QStringList seen;
    {
        EndsReader reader;
        for (const QString &name : tables) {
            const QString path = connection.tablePath(name);
            if (path.isEmpty() || seen.contains(path))
                continue;
            seen << path;
            auto check = std::make_unique<EndsCheck>();
            check->fileName = name;
            EndsCheck &c = *checks.emplace_back(std::move(check));
            try {
                c.store = connection.openStore(name);
            } catch (const std::exception &) {
                // The connection's error does not say whether the table or its index failed.
                c.danado = examinaIndice(path, false);
                continue;
            }
            try {
                for (const data::TagInfo &t : c.store->tags())
                    if (xbase::IndexTag *tag = c.store->indexTag(t.name))
                        c.tags.push_back(&tag->cdx());
            } catch (const xbase::LockError &) {
                continue;
            } catch (const xbase::Error &e) {
                c.danado = QString::fromUtf8(e.what());
                continue;
            } catch (...) {
                c.failure = std::current_exception();
                break;
            }
            if (!c.tags.empty())
                reader.hand(&c);
        }
    }
    // In the order of the tables, as one pass over them would have found it.
    std::vector<IndiceDanado> out;
    for (const std::unique_ptr<EndsCheck> &c : checks) {
        if (c->failure)
            std::rethrow_exception(c->failure);
        if (c->danado)
            out.push_back({c->fileName, *c->danado});
        else if (c->store)
            kept.push_back(std::move(c->store));
    }
    return out;
}

void ReconstruyeIndice(const QString &folderIn, const QString &fileName, bool obra)
{
    const QString folder = withSlash(folderIn);
    bool done = false;
    forEachDescriptor(obra, [&](const AdsTBLDesc &d) {
        if (done || d.FileName.compare(fileName, Qt::CaseInsensitive) != 0)
            return;
        done = true;
        const QString found = existingFile(folder + d.FileName);
        if (found.isEmpty())
            throw data::DataError(QStringLiteral("No existe la tabla %1").arg(folder + d.FileName));
        // Exclusive: nobody reads the old index while it is replaced.
        auto table = xbase::Table::open(local(found), {true, false, xbase::Codepage::Windows1252});
        createTags(*table, found, tagsOf(d));
    });
    if (!done)
        throw data::DataError(QStringLiteral("La tabla %1 no es de las que el programa conoce").arg(fileName));
}

bool OfreceReconstruirIndices(const QString &folder, bool obra, bool completo, QString *primero)
{
    return OfreceReconstruirIndices(folder, obra, IndicesDanados(folder, obra, completo), primero);
}

bool OfreceReconstruirIndices(const QString &folder, bool obra, const std::vector<IndiceDanado> &danados,
                              QString *primero)
{
    if (danados.empty())
        return true;
    if (primero)
        *primero = danados.front().detalle;
    QStringList tablas, detalles;
    for (const IndiceDanado &i : danados) {
        tablas << i.fileName;
        detalles << i.detalle;
    }
    const bool uno = danados.size() == 1;
    const QString pregunta =
        (uno ? QStringLiteral("El índice de la tabla %1 está dañado:\r\n")
             : QStringLiteral("Los índices de las tablas %1 están dañados:\r\n"))
            .arg(tablas.join(QStringLiteral(", "))) +
        detalles.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
        (uno ? QStringLiteral("La tabla está bien y su índice se puede reconstruir a partir de ella.\r\n"
                              "¿ Desea reconstruirlo ahora ?")
             : QStringLiteral("Las tablas están bien y sus índices se pueden reconstruir a partir de ellas.\r\n"
                              "¿ Desea reconstruirlos ahora ?"));
    const data::Answer a =
        data::prompt().message(data::MessageKind::Warning, data::caption::Aviso, pregunta, data::Buttons::YesNo);
    if (a != data::Answer::Yes)
        return false;
    for (const IndiceDanado &i : danados) {
        ReconstruyeIndice(folder, i.fileName, obra);
        data::reportRepair(i.fileName, QStringLiteral("su índice estaba dañado y se ha reconstruido a partir de la tabla"));
    }
    return true;
}
