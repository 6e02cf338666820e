#include "xbase/Index.h"

#include "xbase/Codepage.h"
#include "xbase/Error.h"
#include "xbase/Lock.h"
#include "xbase/Repair.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

namespace xbase {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------
// IndexTag

TagDef IndexTag::def() const
{
    const CdxTagOptions &o = m_cdx->options();
    return {o.name, o.keyExpr, o.forExpr, o.descending, o.unique};
}

void IndexTag::keyOf(const RecordContext &ctx, char *out) const
{
    switch (m_type) {
    case KeyType::Character: {
        // Only a one-byte key can be a logical value's.
        if (keyLength() == 1 && m_key.type() == ExprType::Logical) {
            out[0] = m_key.evalBool(ctx) ? 'T' : 'F';
            return;
        }
        m_key.evalPadded(ctx, out);
        return;
    }
    case KeyType::Numeric:
        encodeNumberKey(m_key.evalNumber(ctx), reinterpret_cast<uint8_t *>(out));
        return;
    case KeyType::Date:
        encodeNumberKey(double(m_key.evalDate(ctx)), reinterpret_cast<uint8_t *>(out));
        return;
    }
}

std::string IndexTag::keyOf(const RecordContext &ctx) const
{
    std::string k(keyLength(), ' ');
    keyOf(ctx, k.data());
    return k;
}

bool IndexTag::includes(const RecordContext &ctx) const { return !m_for.valid() || m_for.evalBool(ctx); }

std::string IndexTag::keyFromValues(const std::vector<Value> &values, bool padLast) const
{
    if (m_type != KeyType::Character) {
        if (values.empty())
            return {};
        const Value &v = values[0];
        if (v.isNull())
            return encodeNumberKey(0.0);
        return encodeNumberKey(v.type() == Value::Type::Date ? double(v.julian()) : v.toDouble());
    }
    const std::vector<int> &fields = m_key.fieldIndexes();
    bool upper = m_key.text().size() >= 6 && std::equal(m_key.text().begin(), m_key.text().begin() + 6, "UPPER(",
                                                         [](char a, char b) { return std::toupper((unsigned char)a) == b; });
    std::string key;
    for (size_t i = 0; i < values.size() && i < fields.size(); ++i) {
        const FieldDesc &f = (*m_schema)[size_t(fields[i])];
        const Value &v = values[i];
        bool last = i + 1 == values.size();
        std::string part;
        switch (f.type) {
        case FieldType::Date: {
            if (v.isNull() || v.julian() == 0) {
                part = std::string(8, ' ');
            } else {
                int y, m, d;
                v.ymd(y, m, d);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
                part = buf;
            }
            break;
        }
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Integer:
        case FieldType::Double: {
            int width = f.type == FieldType::Numeric || f.type == FieldType::Float ? f.length : 10;
            int dec = f.type == FieldType::Numeric || f.type == FieldType::Float ? f.decimals : 0;
            char buf[400];
            const int n = formatFixed(v.isNull() ? 0.0 : v.toDouble(), dec, width, buf, sizeof buf);
            if (n < 0 || n > width)
                part = std::string(size_t(width), '*');
            else
                part.assign(buf, size_t(n));
            break;
        }
        case FieldType::Logical:
            part = v.toBool() ? "T" : "F";
            break;
        default:
            part = utf8ToCp1252(v.text(), f.name);
            if (upper)
                for (char &c : part)
                    c = char(cp1252Upper(uint8_t(c)));
            if (!last || padLast)
                part = encodeCharKey(part, f.length);
            break;
        }
        key += part;
    }
    if (key.size() > keyLength())
        key.resize(keyLength());
    return key;
}

// ---------------------------------------------------------------------------------
// IndexFile

IndexFile::IndexFile(Table &table, std::unique_ptr<CdxFile> cdx, bool halfWritten)
    : m_table(&table), m_cdx(std::move(cdx))
{
    // Another process changed the index: the records it changed along with their keys
    // must be read again too, or a tag would hold a key the cached record does not.
    m_cdx->setReloadListener([t = m_table] { t->forgetCachedRecords(); });
    if (!halfWritten)
        syncTags();
    m_table->addIndexMaintainer(this);
}

IndexFile::~IndexFile()
{
    if (m_cdx->bulk()) {
        // Closed while the table is locked whole: what the bulk holds goes out now, in its
        // order (records, this index and the others, header).
        try {
            m_table->flush();
        } catch (const std::exception &e) {
            // A destructor cannot throw: say it where it can be seen; a reindex repairs it.
            std::fprintf(stderr, "%s\n", e.what());
        }
        m_cdx->endBulk();
    }
    m_table->removeIndexMaintainer(this);
    if (m_temporary) {
        std::string p = m_cdx->path();
        m_cdx.reset();
        std::error_code ec;
        fs::remove(p, ec); // a leftover temporary file is harmless; nothing to tell the user
    }
}

CdxFile::Mode IndexFile::modeFor(const Table &table)
{
    if (table.readOnly())
        return CdxFile::Mode::ReadOnly;
    return table.exclusive() ? CdxFile::Mode::Exclusive : CdxFile::Mode::Shared;
}

static std::string structuralPath(const Table &table)
{
    // The name in the table's case first; an index another program named in the other case
    // is found too.
    return Table::resolvePath(Table::companionPath(table.path(), ".cdx"));
}

std::unique_ptr<IndexFile> IndexFile::openStructural(Table &table)
{
    std::string path = structuralPath(table);
    if (!fs::exists(path)) {
        if (table.header().tableFlags & 0x01)
            throw CorruptError("Tabla dañada " + fs::path(table.path()).filename().string()
                               + ": falta su fichero de índice " + fs::path(path).filename().string());
        return nullptr;
    }
    auto f = open(table, path);
    f->repairIfBehind();
    return f;
}

namespace {
// A file server may set a file's change time a while after the last write to it (Samba does,
// about 2 s later). On a network folder a time up to this much later than the one the index
// kept is taken for that delay, not for another program's write (count and date must agree
// too: the callers look at them first).
constexpr uint64_t kServerTimeDelayNs = 5'000'000'000ull;
CdxTableState stateOf(const TableHeader &h, uint64_t stamp = 0) { return {h.recordCount, h.lastUpdate(), stamp}; }
std::string fileNameOf(const std::string &path) { return fs::path(path).filename().string(); }
bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}
} // namespace

bool IndexFile::inStepWith(const TableHeader &table) const
{
    const std::optional<CdxTableState> known = m_cdx->tableState();
    return !known || (known->recordCount == table.recordCount && table.lastUpdate() <= known->lastUpdate);
}

bool IndexFile::tableChangedInPlace() const
{
    // An SMB server sets a file's write time at the first write of each open and again when
    // that open is closed, whenever that is: the time moves as other workstations close the
    // table and says nothing of who wrote what. There no time is kept or looked at.
    const std::optional<CdxTableState> known = m_cdx->tableState();
    if (!known || known->tableStamp == 0 || m_table->smbLocked())
        return false;
    const uint64_t now = fileChangeStamp(m_table->fd(), m_table->onNetworkFolder());
    if (now == known->tableStamp)
        return false;
    return !(m_table->onNetworkFolder() && now > known->tableStamp && now - known->tableStamp <= kServerTimeDelayNs);
}

uint64_t IndexFile::keptStamp() const
{
    const std::optional<CdxTableState> known = m_cdx->tableState();
    return known ? known->tableStamp : 0;
}

uint64_t IndexFile::stampAfterWrite() const
{
    // Only a shared write has put everything in the table's file by the time the index takes
    // its state; an exclusive open or a bulk writes the table's header later, and a stamp
    // taken now would not be the file's.
    if (m_table->exclusive() || m_table->bulk() || m_cdx->bulk() || m_table->smbLocked())
        return 0;
    return fileChangeStamp(m_table->fd(), m_table->onNetworkFolder());
}

void IndexFile::noteTableState(const TableHeader &table, uint64_t stamp)
{
    if (m_cdx->mode() != CdxFile::Mode::ReadOnly)
        m_cdx->setTableState(stateOf(table, stamp));
}

bool IndexFile::agreesWithTable()
{
    // Every record of every tag found at its own key, and no more entries than records: the
    // index says exactly what the table holds. A unique tag keeps one record per key value,
    // so there the key is enough.
    syncTags();
    // The table as it is in the file now: its count (other workstations append) and its
    // records (a change in place leaves the header as it was, so the records this handle
    // read before would still be the old ones).
    m_table->refresh();
    m_table->forgetCachedRecords();
    const uint32_t count = m_table->recordCount();
    // One pass over the table for all the tags: each record, read once, is looked for in
    // every tag (a pass per tag read a large table as many times over).
    std::vector<CdxCursor> cursors;
    std::vector<uint64_t> included(m_tags.size(), 0);
    cursors.reserve(m_tags.size());
    for (auto &tag : m_tags)
        cursors.emplace_back(tag->cdx());
    RecordContext ctx;
    ctx.schema = &m_table->schema();
    for (uint32_t r = 1; r <= count; ++r) {
        ctx.record = m_table->record(r);
        ctx.recno = r;
        for (size_t t = 0; t < m_tags.size(); ++t) {
            IndexTag &tag = *m_tags[t];
            if (!tag.includes(ctx))
                continue;
            ++included[t];
            const std::string key = tag.keyOf(ctx);
            if (tag.cdx().options().unique ? !cursors[t].seek(key) : !cursors[t].gotoEntry(key, r))
                return false;
        }
    }
    for (size_t t = 0; t < m_tags.size(); ++t) {
        cursors[t].clearScope();
        if (!m_tags[t]->cdx().options().unique && cursors[t].keyCount() != included[t])
            return false;
    }
    return true;
}

void IndexFile::checkChangedInPlace()
{
    const std::string refusal = "El índice " + m_cdx->path() + " no está al día con la tabla " + m_table->name()
                                + " (otro programa cambió un registro sin actualizar el índice). Reindexe la tabla.";
    // Compared under the index's read lock: no writer of ours is half-way, and a bulk of ours
    // under way keeps its rows and keys out of the file until it writes them together.
    const bool agrees = m_cdx->readLocked([&] { return !tableChangedInPlace() || agreesWithTable(); });
    if (agrees) {
        // The file was only written the same way (or by a bulk of ours): the index takes the
        // file's time now, when it can have the table to itself for the moment, and is not
        // read whole again. Otherwise the next open looks again.
        bool took = false;
        if (m_cdx->mode() == CdxFile::Mode::ReadOnly || m_table->exclusive() || !m_table->tryHoldWholeFile(took))
            return;
        try {
            CdxFile::WriteGuard g(m_cdx.get());
            m_table->refresh();
            if (tableChangedInPlace() && inStepWith(m_table->headerNow()))
                noteTableState(m_table->headerNow(), stampAfterWrite());
        } catch (...) {
            m_table->releaseWholeFile(took);
            throw;
        }
        m_table->releaseWholeFile(took);
        return;
    }
    if (m_cdx->mode() == CdxFile::Mode::ReadOnly)
        throw CorruptError(refusal);
    const bool rebuilt = rebuildAlone(tagDefs(), refusal, [&] {
        m_cdx->refresh();
        return !inStepWith(m_table->headerNow()) || tableChangedInPlace();
    });
    if (rebuilt)
        reportRepair({m_table->name(), "su índice " + fileNameOf(m_cdx->path()) + " no estaba al día (otro "
                                       "programa cambió un registro sin actualizarlo) y se ha reconstruido"});
}

void IndexFile::repairIfBehind()
{
    // Under the index's read lock: our writers hold it from before a record changes until the
    // index has taken the table's new count and date, so the two are seen together.
    bool changedInPlace = false;
    const bool behind = m_cdx->readLocked([&] {
        if (!inStepWith(m_table->headerNow()))
            return true;
        changedInPlace = tableChangedInPlace();
        return false;
    });
    if (changedInPlace)
        checkChangedInPlace();
    if (!behind)
        return;
    const std::string refusal = "El índice " + m_cdx->path() + " no está al día con la tabla " + m_table->name()
                                + " (otro programa cambió la tabla sin actualizar el índice). Reindexe la tabla.";
    // Another workstation may have rebuilt it meanwhile: looked at again with the table held.
    const bool rebuilt = rebuildAlone(tagDefs(), refusal, [&] {
        m_cdx->refresh();
        return !inStepWith(m_table->headerNow());
    });
    if (rebuilt)
        reportRepair({m_table->name(), "su índice " + fileNameOf(m_cdx->path()) + " no estaba al día (otro "
                                       "programa cambió la tabla sin actualizarlo) y se ha reconstruido"});
}

bool IndexFile::rebuildAlone(const std::vector<TagDef> &defs, const std::string &refusal,
                             const std::function<bool()> &stillNeeded)
{
    if (m_table->readOnly())
        throw CorruptError(refusal);
    if (m_table->exclusive()) {
        rebuild(defs);
        return true;
    }
    // A shared open rebuilds only when it can have the table to itself for the while (the
    // table's file lock: nobody else writes it meanwhile); otherwise the user is told.
    bool took = false;
    if (!m_table->tryHoldWholeFile(took))
        throw CorruptError(refusal);
    bool rebuilt = false;
    try {
        if (!stillNeeded || stillNeeded()) {
            rebuild(defs);
            rebuilt = true;
        }
    } catch (...) {
        m_table->releaseWholeFile(took);
        throw;
    }
    m_table->releaseWholeFile(took);
    return rebuilt;
}

std::unique_ptr<IndexFile> IndexFile::openOrCreateStructural(Table &table)
{
    std::string path = structuralPath(table);
    if (fs::exists(path)) {
        auto f = open(table, path);
        f->repairIfBehind();
        return f;
    }
    auto f = create(table, path);
    table.setStructuralIndexFlag(true);
    return f;
}

std::unique_ptr<IndexFile> IndexFile::open(Table &table, const std::string &cdxPath)
{
    bool halfWritten = false;
    auto cdx = CdxFile::open(cdxPath, modeFor(table), &halfWritten);
    std::unique_ptr<IndexFile> f(new IndexFile(table, std::move(cdx), halfWritten));
    if (halfWritten)
        f->repairHalfWritten();
    return f;
}

void IndexFile::repairHalfWritten()
{
    rebuildHalfWritten({});
}

bool IndexFile::repairLeftHalfWritten()
{
    if (m_cdx->mode() != CdxFile::Mode::Shared || m_table->readOnly() || !m_cdx->leftHalfWritten())
        return false;
    // Another workstation may have rebuilt it since: looked at again with the table held.
    m_cdx->tolerateLeftMark(true);
    bool rebuilt = false;
    try {
        rebuilt = rebuildHalfWritten([&] { return m_cdx->leftHalfWritten(); });
    } catch (...) {
        m_cdx->tolerateLeftMark(false);
        throw;
    }
    if (!rebuilt) {
        m_cdx->tolerateLeftMark(false);
        m_cdx->refresh();
    }
    return true;
}

bool IndexFile::rebuildHalfWritten(const std::function<bool()> &stillNeeded)
{
    // The tag definitions: from the complete file beside when a copy from it was cut short,
    // else from the file itself (a writer changes pages, never tag definitions, without the
    // mark being its own business: they are read back as they were).
    std::vector<TagDef> defs;
    bool haveDefs = false;
    if (m_cdx->copyWasUnderWay()) {
        try {
            auto beside = CdxFile::open(CdxFile::besidePath(m_cdx->path()), CdxFile::Mode::ReadOnly);
            for (CdxTag *t : beside->tags())
                defs.push_back({t->options().name, t->options().keyExpr, t->options().forExpr, t->descending(),
                                t->options().unique});
            haveDefs = true;
        } catch (const Error &) {
            // missing or incomplete: the file's own definitions, if they read
        }
    }
    const std::string damaged = "El índice " + m_cdx->path() + " está dañado: quedó a medio escribir (un programa "
                                "se cerró mientras lo actualizaba). Reindexe la tabla.";
    if (!haveDefs) {
        // Half copied over, its own definitions cannot be trusted either.
        if (m_cdx->copyWasUnderWay())
            throw CorruptError(damaged);
        for (CdxTag *t : m_cdx->tags())
            defs.push_back({t->options().name, t->options().keyExpr, t->options().forExpr, t->descending(),
                            t->options().unique});
    }
    if (!rebuildAlone(defs, damaged, stillNeeded))
        return false;
    reportRepair({m_table->name(), "su índice " + fileNameOf(m_cdx->path()) + " había quedado a medio escribir "
                                   "(un programa se cerró mientras lo actualizaba) y se ha reconstruido"});
    return true;
}

std::unique_ptr<IndexFile> IndexFile::create(Table &table, const std::string &cdxPath)
{
    CdxFile::Mode mode = modeFor(table);
    if (mode == CdxFile::Mode::ReadOnly)
        throw Error("La tabla " + table.name() + " está abierta sólo para lectura: no se puede crear " + cdxPath);
    return std::unique_ptr<IndexFile>(new IndexFile(table, CdxFile::create(cdxPath, mode)));
}

std::unique_ptr<IndexFile> IndexFile::createTemporary(Table &table, const TagDef &def)
{
    fs::path folder = fs::path(table.path()).parent_path();
    for (int n = 0; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "tmpidx%03d.cdx", n);
        fs::path p = folder / name;
        // O_EXCL claims the name against other processes choosing at the same moment.
        int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        ::close(fd);
        std::unique_ptr<IndexFile> f;
        try {
            f.reset(new IndexFile(table, CdxFile::create(p.string(), table.exclusive() ? CdxFile::Mode::Exclusive
                                                                                   : CdxFile::Mode::Shared)));
            f->m_temporary = true;
            f->createTag(def);
        } catch (...) {
            if (!f) {
                std::error_code ec;
                fs::remove(p, ec);
            }
            throw;
        }
        return f;
    }
    throw Error("No se puede crear un índice temporal en " + folder.string());
}

IndexTag IndexFile::makeTag(CdxTag *t)
{
    IndexTag it;
    it.m_cdx = t;
    it.m_schema = &m_table->schema();
    const CdxTagOptions &o = t->options();
    it.m_key = Expression::compile(o.keyExpr, m_table->schema());
    if (!o.forExpr.empty()) {
        it.m_for = Expression::compile(o.forExpr, m_table->schema());
        if (it.m_for.type() != ExprType::Logical)
            throw ExpressionError("La condición FOR de la etiqueta " + o.name + " (" + t->file().path()
                                      + ") no es lógica: " + o.forExpr,
                                  1);
    }
    switch (it.m_key.type()) {
    case ExprType::Numeric:
        it.m_type = KeyType::Numeric;
        break;
    case ExprType::Date:
        it.m_type = KeyType::Date;
        break;
    default:
        it.m_type = KeyType::Character;
        break;
    }
    t->setKeyType(it.m_type);
    return it;
}

void IndexFile::syncTags()
{
    m_cdx->refreshOnce();
    if (m_tagsEpoch == m_cdx->tagsEpoch())
        return;
    std::vector<CdxTag *> tags = m_cdx->tags();
    std::vector<std::unique_ptr<IndexTag>> next;
    for (CdxTag *t : tags) {
        std::unique_ptr<IndexTag> found;
        for (auto &o : m_tags)
            if (o && o->m_cdx == t && o->m_key.text() == t->options().keyExpr
                && (o->m_for.valid() ? o->m_for.text() : std::string()) == t->options().forExpr)
                found = std::move(o);
        if (!found)
            found = std::make_unique<IndexTag>(makeTag(t));
        next.push_back(std::move(found));
    }
    m_tags = std::move(next);
    m_tagsEpoch = m_cdx->tagsEpoch();
}

std::vector<TagDef> IndexFile::tagDefs()
{
    syncTags();
    std::vector<TagDef> r;
    for (auto &t : m_tags)
        r.push_back(t->def());
    return r;
}

bool IndexFile::hasTag(const std::string &name) { return m_cdx->tag(name) != nullptr; }

IndexTag &IndexFile::tag(const std::string &name)
{
    CdxTag *t = m_cdx->tag(name);
    if (!t)
        throw Error("La etiqueta " + name + " no existe en " + m_cdx->path());
    for (auto &it : m_tags)
        if (it->m_cdx == t)
            return *it;
    syncTags();
    for (auto &it : m_tags)
        if (it->m_cdx == t)
            return *it;
    throw Error("La etiqueta " + name + " no existe en " + m_cdx->path());
}

IndexTag &IndexFile::createTag(const TagDef &def)
{
    // Compile first: a wrong expression must not leave an empty tag behind.
    Expression key = Expression::compile(def.key, m_table->schema());
    if (key.type() == ExprType::Character && key.width() > 240)
        throw Error("La clave de la etiqueta " + def.name + " mide " + std::to_string(key.width())
                    + " bytes; el máximo es 240 (" + m_cdx->path() + ")");
    if (!def.forExpr.empty())
        Expression::compile(def.forExpr, m_table->schema());
    CdxTagOptions o;
    o.name = def.name;
    o.keyExpr = def.key;
    o.forExpr = def.forExpr;
    o.descending = def.descending;
    o.unique = def.unique;
    o.keyLength = key.type() == ExprType::Character ? key.width() : key.type() == ExprType::Logical ? 1 : 8;
    o.keyType = key.type() == ExprType::Numeric ? KeyType::Numeric
                : key.type() == ExprType::Date  ? KeyType::Date
                                                : KeyType::Character;
    CdxFile::WriteGuard g(m_cdx.get());
    // Under the index lock no writer of ours is half-way: the table as it stands now is whole.
    m_table->refresh();
    const TableHeader table = m_table->headerNow();
    bool alone = true; // the new tag is the file's only one: built now, it is in step
    for (CdxTag *other : m_cdx->tags())
        if (!other->dropped() && !sameName(other->name(), o.name))
            alone = false;
    const bool inStep = alone || (inStepWith(table) && !tableChangedInPlace());
    CdxTag &t = m_cdx->addTag(o);
    syncTags();
    IndexTag &it = tag(t.name());
    buildTags({&it}, *m_cdx);
    if (inStep)
        noteTableState(table, stampAfterWrite());
    return it;
}

void IndexFile::dropTag(const std::string &name)
{
    m_cdx->dropTag(name);
    syncTags();
}

void IndexFile::reindex()
{
    struct FlushAfter {
        CdxFile *f;
        ~FlushAfter() noexcept(false)
        {
            if (!std::uncaught_exceptions())
                f->flush(); // a rebuilt file goes to disk at once, even when opened exclusively
        }
    } flushAfter{m_cdx.get()};
    std::vector<TagDef> defs;
    for (CdxTag *t : m_cdx->tags())
        defs.push_back({t->options().name, t->options().keyExpr, t->options().forExpr, t->descending(),
                        t->options().unique});
    rebuild(defs);
}

void IndexFile::rebuild(const std::vector<TagDef> &defs)
{
    if (m_cdx->mode() == CdxFile::Mode::ReadOnly)
        throw Error("El índice " + m_cdx->path() + " está abierto sólo para lectura");
    if (m_cdx->bulk())
        m_table->flush(); // the rows the bulk holds go into the file the new index is read from
    // The index lock from here to the swap: writers of the table take it before they write,
    // so the table stays as it is read.
    CdxFile::WriteGuard g(m_cdx.get());
    m_table->refresh();
    const std::string beside = rebuildPath();
    const bool inTheFolder = beside == CdxFile::besidePath(m_cdx->path());
    try {
        auto built = CdxFile::create(beside, CdxFile::Mode::Exclusive);
        // Held while it is written, so that a cleanup of leftovers elsewhere leaves it alone.
        tryLockRange(built->fd(), lockbytes::kOpenMark, 1, true);
        std::vector<IndexTag> tags;
        for (const TagDef &d : defs) {
            Expression key = Expression::compile(d.key, m_table->schema());
            CdxTagOptions o;
            o.name = d.name;
            o.keyExpr = d.key;
            o.forExpr = d.forExpr;
            o.descending = d.descending;
            o.unique = d.unique;
            o.keyLength = key.type() == ExprType::Character ? key.width() : key.type() == ExprType::Logical ? 1 : 8;
            o.keyType = key.type() == ExprType::Numeric ? KeyType::Numeric
                        : key.type() == ExprType::Date  ? KeyType::Date
                                                        : KeyType::Character;
            tags.push_back(makeTag(&built->addTag(o)));
        }
        std::vector<IndexTag *> all;
        for (auto &t : tags)
            all.push_back(&t);
        buildTags(all, *built);
        built->setTableState(stateOf(m_table->headerNow(), stampAfterWrite()));
        built->flush();
    } catch (const CorruptError &e) {
        std::error_code ec;
        fs::remove(beside, ec);
        throw CorruptError(namingTheIndex(e.what(), beside));
    } catch (const LockError &) {
        std::error_code ec;
        fs::remove(beside, ec);
        throw;
    } catch (const Error &e) {
        std::error_code ec;
        fs::remove(beside, ec);
        throw Error(namingTheIndex(e.what(), beside));
    } catch (...) {
        std::error_code ec;
        fs::remove(beside, ec);
        throw;
    }
    const auto dropCopy = [&] {
        if (!inTheFolder) {
            std::error_code ec;
            fs::remove(beside, ec); // nobody else reads a copy outside the folder
        }
    };
    try {
        m_cdx->replaceWith(beside);
    } catch (const CorruptError &e) {
        dropCopy();
        throw CorruptError(namingTheIndex(e.what(), beside));
    } catch (const LockError &) {
        dropCopy();
        throw;
    } catch (const Error &e) {
        dropCopy();
        throw Error(namingTheIndex(e.what(), beside));
    } catch (...) {
        dropCopy();
        throw;
    }
    syncTags();
}

std::string IndexFile::rebuildPath() const
{
    // Beside the index, where a copy cut short is found again; in a folder that lets its
    // tables and indexes be written but no file be made, in the machine's temporary folder
    // (the new index is copied into the old file, never renamed over it).
    const std::string beside = CdxFile::besidePath(m_cdx->path());
    const int probe = ::open(beside.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (probe >= 0) {
        ::close(probe);
        return beside;
    }
    if (errno != EACCES && errno != EPERM)
        return beside; // the build says why
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    static std::atomic<unsigned> s_count{0};
    return (folder / (fs::path(m_cdx->path()).stem().string() + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++s_count) + ".$cdx"))
        .string();
}

std::string IndexFile::namingTheIndex(std::string message, const std::string &built) const
{
    // A message of the file being built names the index the user knows instead.
    for (const auto &[from, to] : {std::pair{built, m_cdx->path()},
                                   std::pair{fs::path(built).filename().string(), fs::path(m_cdx->path()).filename().string()}}) {
        for (size_t at = message.find(from); !from.empty() && at != std::string::npos; at = message.find(from, at + to.size()))
            message.replace(at, from.size(), to);
    }
    return message;
}

void IndexFile::beginUpdate(Table &table)
{
    if (m_cdx->bulk())
        m_cdx->beginBulkWrite();
    else
        m_cdx->beginWrite();
    // The caller holds the table's header lock (or its file lock): the header on disk is the
    // table before this write. Another program's change since our last write leaves the index
    // behind; this write must not make it look in step.
    try {
        // A record another program changed in place is seen by the file's change time only:
        // such a write leaves the old state (and time) in the index for the next open.
        const bool bulk = m_cdx->bulk() || table.bulk();
        const bool changedInPlace = bulk ? m_bulkChangedInPlace : tableChangedInPlace();
        m_keepStamp = changedInPlace && m_table->onNetworkFolder();
        m_writeInStep = inStepWith(table.headerNow()) && (!changedInPlace || m_keepStamp);
    } catch (...) {
        if (!m_cdx->bulk())
            m_cdx->endWrite();
        throw;
    }
    m_updating = true;
}

void IndexFile::endUpdate(Table &table, bool completed)
{
    m_updating = false;
    if (!completed)
        m_cdx->keepHalfWrittenMark();
    if (!m_cdx->bulk()) {
        if (completed && m_writeInStep)
            noteTableState(table.header(), m_keepStamp ? keptStamp() : stampAfterWrite());
        m_cdx->endWrite();
    }
}

void IndexFile::rebuild(Table &) { reindex(); }

namespace {

// How the system answers a request for 2 MiB pages (transparent huge pages): not at all, with
// a huge page only when one is free, or by compacting memory on the spot when none is
// (defrag "always", "madvise", "defer+madvise"). A page cache that fills memory (a file
// server's, a desktop's after a day) leaves few free, and then the first touch of each huge
// page waits for the compaction, milliseconds each, far more than the faults of ordinary
// pages it was to save.
enum class HugePages { None, WhenFree, Compacting };

HugePages hugePagePolicy()
{
    static const HugePages policy = [] {
        const auto chosen = [](const char *path) {
            std::ifstream f(path);
            std::string line;
            std::getline(f, line);
            const auto a = line.find('['), b = line.find(']');
            return a != std::string::npos && b != std::string::npos && b > a ? line.substr(a + 1, b - a - 1)
                                                                                : std::string();
        };
        const std::string enabled = chosen("/sys/kernel/mm/transparent_hugepage/enabled");
        const std::string defrag = chosen("/sys/kernel/mm/transparent_hugepage/defrag");
        if (enabled != "always" && enabled != "madvise")
            return HugePages::None;
        return defrag == "defer" || defrag == "never" ? HugePages::WhenFree : HugePages::Compacting;
    }();
    return policy;
}

// How many times programs have waited for the system to compact memory (/proc/vmstat's
// compact_stall); -1 when it does not say.
long compactionStalls()
{
    std::ifstream f("/proc/vmstat");
    std::string name;
    long value = 0;
    while (f >> name >> value)
        if (name == "compact_stall")
            return value;
    return -1;
}

int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether to ask for huge pages now. Where the system compacts memory for them, they are
// asked for as long as nobody has had to wait for a compaction since the last time this
// process looked: a wait seen means memory is full (of page cache, typically) and the first
// touch of each huge page would wait too, so ordinary pages are taken for the next minute.
bool askHugePages()
{
    switch (hugePagePolicy()) {
    case HugePages::None: return false;
    case HugePages::WhenFree: return true;
    case HugePages::Compacting: break;
    }
    static std::atomic<long> seen{-1};
    static std::atomic<int64_t> ordinaryUntil{0};
    const long now = compactionStalls();
    const long before = seen.exchange(now);
    if (now < 0)
        return false;
    if (before >= 0 && now > before)
        ordinaryUntil.store(steadyNow() + int64_t(60) * 1000000000);
    return steadyNow() >= ordinaryUntil.load();
}

// Scratch memory for a rebuild: tens of megabytes used once. Fresh memory costs a page
// fault per 4 KiB page when first touched, which on a loaded or virtual machine outweighs
// the sorting itself; large buffers therefore ask for 2 MiB pages (one fault each) where
// the system gives them without compacting memory for them (askHugePages), and ordinary
// pages otherwise.
template <class T> class Scratch {
public:
    Scratch() = default;
    explicit Scratch(size_t n) { allocate(n); }
    ~Scratch() { release(); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    Scratch(Scratch &&o) noexcept { *this = std::move(o); }
    Scratch &operator=(Scratch &&o) noexcept
    {
        if (this != &o) {
            release();
            std::swap(m_base, o.m_base);
            std::swap(m_mapLen, o.m_mapLen);
            std::swap(m_data, o.m_data);
            std::swap(m_size, o.m_size);
        }
        return *this;
    }

    void allocate(size_t n)
    {
        release();
        m_size = n;
        const size_t bytes = std::max<size_t>(n, 1) * sizeof(T);
        constexpr size_t kHuge = size_t(2) << 20;
        if (bytes >= kHuge) {
            const size_t len = (bytes + kHuge - 1) / kHuge * kHuge + kHuge;
            void *p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                auto aligned = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~uintptr_t(kHuge - 1);
#ifdef MADV_HUGEPAGE
                if (askHugePages())
                    ::madvise(reinterpret_cast<void *>(aligned), len - (aligned - reinterpret_cast<uintptr_t>(p)),
                              MADV_HUGEPAGE);
#endif
                m_base = p;
                m_mapLen = len;
                m_data = reinterpret_cast<T *>(aligned);
                return;
            }
        }
        m_data = static_cast<T *>(::operator new(bytes));
    }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    size_t size() const { return m_size; }
    void shrink(size_t n) { m_size = std::min(m_size, n); }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }

private:
    void release()
    {
        if (m_base)
            ::munmap(m_base, m_mapLen);
        else if (m_data)
            ::operator delete(m_data);
        m_base = nullptr;
        m_mapLen = 0;
        m_data = nullptr;
        m_size = 0;
    }
    void *m_base = nullptr;
    size_t m_mapLen = 0;
    T *m_data = nullptr;
    size_t m_size = 0;
};

// The bytes that differ between the keys of a tag, gathered a few hundred keys at a time
// while they are still in the cache from being made (a pass over all of them at the end
// would read every key from memory again). Eight bytes at a time, the last word overlapping
// the one before when the length is no multiple of eight.
class VaryingBytes {
public:
    explicit VaryingBytes(size_t kl) : m_kl(kl)
    {
        const size_t words = kl >= 8 ? (kl + 7) / 8 : (kl ? 1 : 0);
        m_at.resize(words);
        for (size_t w = 0; w < words; ++w)
            m_at[w] = kl < 8 ? 0 : w + 1 == words ? kl - 8 : w * 8;
        m_first.assign(words, 0);
        m_diff.assign(words, 0);
    }

    // Takes in the `n` keys from `keys` on (in a row, m_kl bytes each).
    void add(const unsigned char *keys, size_t n)
    {
        if (n == 0)
            return;
        if (!m_any) {
            m_any = true;
            for (size_t w = 0; w < m_at.size(); ++w)
                m_first[w] = word(keys, m_at[w]);
        }
        const size_t kl = m_kl;
        for (size_t w = 0; w < m_at.size(); ++w) {
            const uint64_t first = m_first[w];
            uint64_t diff = 0;
            const unsigned char *k = keys + m_at[w];
            if (kl >= 8) {
                for (size_t i = 0; i < n; ++i, k += kl) {
                    uint64_t x;
                    std::memcpy(&x, k, 8);
                    diff |= x ^ first;
                }
            } else {
                for (size_t i = 0; i < n; ++i, k += kl)
                    diff |= word(k, 0) ^ first;
            }
            m_diff[w] |= diff;
        }
    }

    std::vector<bool> varies() const
    {
        std::vector<bool> v(m_kl, false);
        for (size_t w = 0; w < m_at.size(); ++w) {
            unsigned char d[8];
            std::memcpy(d, &m_diff[w], 8);
            for (size_t b = 0; b < 8 && m_at[w] + b < m_kl; ++b)
                if (d[b])
                    v[m_at[w] + b] = true;
        }
        return v;
    }

private:
    uint64_t word(const unsigned char *key, size_t at) const
    {
        uint64_t x = 0;
        if (m_kl >= 8)
            std::memcpy(&x, key + at, 8);
        else
            std::memcpy(&x, key, m_kl);
        return x;
    }

    size_t m_kl;
    bool m_any = false;
    std::vector<size_t> m_at;
    std::vector<uint64_t> m_first, m_diff;
};

// The order of `n` keys of `kl` bytes by key bytes, then position (= record order).
//
// Bytes the same in every key take no part in the order (the zeros before a code, the blanks
// after the longest name): the keys are compared on the rest only, eight bytes at a time held
// in an integer. A range of keys is split by its first byte that differs, a byte at a time,
// into 256 buckets through a second buffer; buckets of a few keys are finished by insertion,
// and keys that tie on their eight bytes go on to the next eight. Every step keeps the order
// the keys came in among equals, so equal keys stay in record order without being compared.
// A key's bytes are looked at a few times in all, where a sort by comparisons looks at each
// key twenty times over and mispredicts half its branches.
class KeySorter {
    struct Item {
        uint64_t bytes; // eight key bytes from the chunk being compared, the first the highest
        uint32_t index;
        uint32_t unused;
    };

public:
    // Bytes of working memory (`work`) the sort of up to `n` keys needs.
    static size_t workBytes(size_t n) { return 2 * n * sizeof(Item); }
    explicit KeySorter(void *work) : m_items(static_cast<Item *>(work)) {}

    // The keys to sort: `kl` bytes each, of which `varies` tells the ones that differ
    // between some of them (the others take no part in the order).
    void prepare(const char *keys, size_t kl, const std::vector<bool> &varies)
    {
        m_keys = reinterpret_cast<const unsigned char *>(keys);
        m_kl = kl;
        findChunks(varies);
    }

    // Fills order[0, n) with the positions of keys [0, n) in key order, and same[i] with
    // whether the key at order[i] equals the one before it.
    void sort(size_t n, uint32_t *order, uint8_t *same)
    {
        for (size_t i = 0; i < n; ++i)
            m_items[i].index = uint32_t(i);
        sortItems(n, order, same);
    }

    // The same for the keys at positions[0, n) (in ascending order).
    void sortAmong(const uint32_t *positions, size_t n, uint32_t *order, uint8_t *same)
    {
        for (size_t i = 0; i < n; ++i)
            m_items[i].index = positions[i];
        sortItems(n, order, same);
    }

private:
    // Below this many keys a range is finished by insertion.
    static constexpr size_t kInsertBelow = 48;

    // Where each eight bytes compared start: the first byte that differs between two keys,
    // then the first such byte past the eight before, and so on.
    void findChunks(const std::vector<bool> &varies)
    {
        m_chunks.clear();
        for (size_t b = 0; b < m_kl;) {
            if (!varies[b]) {
                ++b;
                continue;
            }
            m_chunks.push_back(b);
            b += 8;
        }
    }

    // The eight bytes of key `index` from `off` as one number (zeros past the key's end).
    uint64_t chunkOf(uint32_t index, size_t off) const
    {
        const unsigned char *k = m_keys + size_t(index) * m_kl;
        uint64_t v;
        if (off + 8 <= m_kl) {
            std::memcpy(&v, k + off, 8);
            if constexpr (std::endian::native == std::endian::little)
                v = __builtin_bswap64(v);
            return v;
        }
        if (m_kl >= 8) {
            // The key's last eight bytes, moved up over the bytes before `off`.
            std::memcpy(&v, k + m_kl - 8, 8);
            if constexpr (std::endian::native == std::endian::little)
                v = __builtin_bswap64(v);
            return v << (8 * (off + 8 - m_kl));
        }
        v = 0;
        for (size_t b = off; b < off + 8; ++b)
            v = (v << 8) | (b < m_kl ? k[b] : 0);
        return v;
    }

    void load(Item *a, size_t n, size_t chunk)
    {
        // The keys of a range lie all over memory: each is asked for a few items ahead.
        constexpr size_t kAhead = 8;
        const size_t off = m_chunks[chunk];
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(m_keys + size_t(a[i + kAhead].index) * m_kl + off);
            a[i].bytes = chunkOf(a[i].index, off);
        }
    }

    void sortItems(size_t n, uint32_t *order, uint8_t *same)
    {
        m_tmp = m_items + n;
        m_order = order;
        m_same = same;
        Item *a = m_items;
        if (n < 2 || m_chunks.empty()) {
            for (size_t i = 0; i < n; ++i) {
                order[i] = a[i].index;
                same[i] = i > 0;
            }
            return;
        }
        for (size_t i = 0; i < n; ++i)
            a[i].bytes = chunkOf(a[i].index, m_chunks[0]);
        run(a, n, 0, 0);
    }

    // Where [a, a + n) lies in the other buffer, and in the order.
    Item *mirror(Item *a) const { return a < m_tmp ? m_tmp + (a - m_items) : m_items + (a - m_tmp); }
    size_t placeOf(Item *a) const { return size_t(a < m_tmp ? a - m_items : a - m_tmp); }
    // A range sorted on every chunk: its order, and which keys equal the one before (the
    // first never does: a range is split off from its neighbours by a byte that differs).
    void done(Item *a, size_t n) const
    {
        const size_t at = placeOf(a);
        uint32_t *o = m_order + at;
        uint8_t *same = m_same + at;
        for (size_t i = 0; i < n; ++i) {
            o[i] = a[i].index;
            same[i] = i > 0 && a[i].bytes == a[i - 1].bytes;
        }
    }
    void single(Item *a) const
    {
        const size_t at = placeOf(a);
        m_order[at] = a->index;
        m_same[at] = 0;
    }

    // Sorts [a, a + n), which holds chunk `chunk` of its keys and has the same bytes before
    // byte `place` of it, on the key bytes from that chunk on, and writes its part of the
    // order. A split goes into the same stretch of the other buffer and the buckets are
    // sorted where they landed: the two buffers take turns, nothing is copied back.
    void run(Item *a, size_t n, size_t chunk, int place)
    {
        if (n < kInsertBelow) {
            for (size_t i = 1; i < n; ++i) {
                const Item x = a[i];
                size_t j = i;
                for (; j > 0 && a[j - 1].bytes > x.bytes; --j)
                    a[j] = a[j - 1];
                a[j] = x;
            }
            ties(a, n, chunk);
            return;
        }
        // Byte `place` is counted first: it mostly differs. When it does not, one pass finds
        // the first that does (or none: the next chunk decides). The lowest and highest value
        // seen bound the buckets looked at after: a range of digits has ten, not 256.
        uint32_t count[256];
        unsigned lo = 255, hi = 0;
        auto countAt = [&](int p) {
            std::memset(count, 0, sizeof count);
            const int sh = 56 - 8 * p;
            unsigned l = 255, h = 0;
            for (size_t i = 0; i < n; ++i) {
                const unsigned v = unsigned(a[i].bytes >> sh) & 0xFF;
                ++count[v];
                l = std::min(l, v);
                h = std::max(h, v);
            }
            lo = l;
            hi = h;
            return l != h;
        };
        if (place >= 8 || !countAt(place)) {
            uint64_t diff = 0;
            const uint64_t first = a[0].bytes;
            for (size_t i = 1; i < n; ++i)
                diff |= a[i].bytes ^ first;
            if (diff == 0) {
                if (chunk + 1 < m_chunks.size()) {
                    load(a, n, chunk + 1);
                    run(a, n, chunk + 1, 0);
                } else {
                    done(a, n);
                }
                return;
            }
            place = __builtin_clzll(diff) / 8;
            countAt(place);
        }
        const int shift = 56 - 8 * place;
        uint32_t start[256];
        uint32_t at = 0;
        for (unsigned v = lo; v <= hi; ++v) {
            start[v] = at;
            at += count[v];
        }
        Item *t = mirror(a);
        for (size_t i = 0; i < n; ++i) {
            const Item x = a[i];
            t[start[(x.bytes >> shift) & 0xFF]++] = x;
        }
        size_t from = 0;
        for (unsigned v = lo; v <= hi; ++v) {
            if (count[v] > 1)
                run(t + from, count[v], chunk, place + 1);
            else if (count[v] == 1)
                single(t + from);
            from += count[v];
        }
    }

    // [a, a + n) sorted on chunk `chunk`: the keys that tie on it sorted on the chunks after.
    void ties(Item *a, size_t n, size_t chunk)
    {
        if (chunk + 1 >= m_chunks.size()) {
            done(a, n);
            return;
        }
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && a[j].bytes == a[i].bytes)
                ++j;
            if (j - i > 1) {
                load(a + i, j - i, chunk + 1);
                run(a + i, j - i, chunk + 1, 0);
            } else {
                single(a + i);
            }
            i = j;
        }
    }

    const unsigned char *m_keys = nullptr;
    size_t m_kl = 0;
    std::vector<size_t> m_chunks;
    Item *m_items = nullptr, *m_tmp = nullptr;
    uint32_t *m_order = nullptr;
    uint8_t *m_same = nullptr;
};

} // namespace

void IndexFile::buildTags(const std::vector<IndexTag *> &tags, CdxFile &file)
{
    // One pass over the table evaluates the key of every record for every tag, into one
    // block of memory laid out tag after tag; then each tag in turn is sorted and written
    // bottom-up through the same sorting memory. One block asked for once costs a handful of
    // page faults, where buffers per tag (fresh each time from the system) cost thousands.
    const uint32_t count = m_table->recordCount();
    struct Keys {
        IndexTag *tag;
        size_t kl;
        size_t keysAt, recnosAt; // offsets in the block (recnos only for a FOR condition)
        size_t n = 0;
        VaryingBytes varying;
        size_t varied = 0; // keys taken in by `varying` so far
        // A tag sorted before this one whose key begins every key of this one (both taking
        // every row): this one's order is that one's with its ties sorted on the rest.
        int prefix = -1;
        std::unique_ptr<uint32_t[]> keptOrder; // the order, kept for a tag that is a prefix
        std::unique_ptr<uint8_t[]> keptSame;
    };
    std::vector<Keys> keys;
    size_t bytes = 0;
    auto take = [&bytes](size_t b) {
        const size_t at = bytes;
        bytes += (b + 63) & ~size_t(63);
        return at;
    };
    bool allRows = false;
    for (IndexTag *t : tags) {
        const bool filtered = t->m_for.valid();
        allRows = allRows || !filtered;
        keys.push_back({t, t->keyLength(), take(size_t(count) * t->keyLength()),
                        filtered ? take(size_t(count) * sizeof(uint32_t)) : 0, 0, VaryingBytes(t->keyLength())});
    }
    // Record numbers of the tags that take every row: 1, 2, 3...
    const size_t everyRowAt = allRows ? take(size_t(count) * sizeof(uint32_t)) : 0;
    const size_t orderAt = take(size_t(count) * sizeof(uint32_t));
    const size_t sameAt = take(size_t(count));
    const size_t workAt = take(KeySorter::workBytes(count));
    Scratch<unsigned char> block(bytes);
    unsigned char *const base = block.data();
    auto recnosOf = [&](const Keys &k) {
        return reinterpret_cast<uint32_t *>(base + (k.tag->m_for.valid() ? k.recnosAt : everyRowAt));
    };

    // Pairs of tags taking every row where the first, sorted earlier, has the shorter key:
    // it may be how the other's keys begin (a code, and the code with a date after it). A
    // pair stays while every row bears that out; most fall at the first row.
    struct Pair {
        size_t shorter, longer;
    };
    std::vector<Pair> pairs;
    for (size_t a = 0; a < keys.size(); ++a)
        for (size_t b = a + 1; b < keys.size(); ++b)
            if (!keys[a].tag->m_for.valid() && !keys[b].tag->m_for.valid() && keys[a].kl < keys[b].kl)
                pairs.push_back({a, b});

    RecordContext ctx;
    ctx.schema = &m_table->schema();
    for (uint32_t r = 1; r <= count; ++r) {
        ctx.record = m_table->record(r);
        ctx.recno = r;
        for (Keys &k : keys) {
            if (k.tag->m_for.valid()) {
                if (!k.tag->m_for.evalBool(ctx))
                    continue;
                recnosOf(k)[k.n] = r;
            }
            unsigned char *const key = base + k.keysAt + k.n * k.kl;
            k.tag->keyOf(ctx, reinterpret_cast<char *>(key));
            ++k.n;
        }
        if (r % 256 == 0 || r == count)
            for (Keys &k : keys) {
                k.varying.add(base + k.keysAt + k.varied * k.kl, k.n - k.varied);
                k.varied = k.n;
            }
        for (size_t p = 0; p < pairs.size();) {
            const Keys &a = keys[pairs[p].shorter], &b = keys[pairs[p].longer];
            const size_t at = size_t(r - 1);
            if (std::memcmp(base + a.keysAt + at * a.kl, base + b.keysAt + at * b.kl, a.kl) == 0) {
                ++p;
            } else {
                pairs[p] = pairs.back();
                pairs.pop_back();
            }
        }
    }
    if (allRows) {
        uint32_t *every = reinterpret_cast<uint32_t *>(base + everyRowAt);
        for (uint32_t r = 0; r < count; ++r)
            every[r] = r + 1;
    }
    for (const Pair &p : pairs) {
        Keys &b = keys[p.longer];
        if (b.prefix < 0 || keys[size_t(b.prefix)].kl < keys[p.shorter].kl)
            b.prefix = int(p.shorter);
    }
    for (const Keys &k : keys)
        if (k.prefix >= 0 && !keys[size_t(k.prefix)].keptOrder) {
            keys[size_t(k.prefix)].keptOrder.reset(new uint32_t[count]);
            keys[size_t(k.prefix)].keptSame.reset(new uint8_t[count]);
        }

    KeySorter sorter(base + workAt);
    std::vector<uint8_t> pages; // the pages of each tag on their way out, one buffer for all
    uint32_t *const order = reinterpret_cast<uint32_t *>(base + orderAt);
    uint8_t *const same = base + sameAt;
    CdxFile::WriteGuard g(&file);
    for (Keys &k : keys) {
        const char *kb = reinterpret_cast<const char *>(base + k.keysAt);
        size_t n = k.n;
        uint32_t *o = k.keptOrder ? k.keptOrder.get() : order;
        uint8_t *sm = k.keptSame ? k.keptSame.get() : same;
        std::vector<bool> varies = k.varying.varies();
        if (k.prefix < 0) {
            sorter.prepare(kb, k.kl, varies);
            sorter.sort(n, o, sm);
        } else {
            // Within a run of keys the same over the prefix's length, only the bytes after it
            // decide; a run of one is already in place.
            const Keys &a = keys[size_t(k.prefix)];
            std::fill(varies.begin(), varies.begin() + std::ptrdiff_t(a.kl), false);
            sorter.prepare(kb, k.kl, varies);
            const uint32_t *ao = a.keptOrder.get();
            const uint8_t *as = a.keptSame.get();
            // The runs' keys lie all over memory: each is asked for some entries ahead.
            constexpr size_t kAhead = 64;
            auto ahead = [&](size_t x) {
                if (x + kAhead < n)
                    __builtin_prefetch(kb + size_t(ao[x + kAhead]) * k.kl + a.kl);
            };
            for (size_t p = 0; p < n;) {
                size_t q = p + 1;
                ahead(p);
                while (q < n && as[q])
                    ahead(q++);
                if (q - p == 1) {
                    o[p] = ao[p];
                    sm[p] = 0;
                } else {
                    sorter.sortAmong(ao + p, q - p, o + p, sm + p);
                }
                p = q;
            }
        }
        if (k.tag->cdx().options().unique) {
            // Only the first record of each key value (into the common order: a kept one
            // stays whole for the tags after).
            size_t u = 0;
            for (size_t e = 0; e < n; ++e)
                if (!sm[e])
                    order[u++] = o[e];
            n = u;
            o = order;
        }
        k.tag->cdx().build(kb, recnosOf(k), n, o, &pages);
    }
}

void IndexFile::recordAppended(Table &table, uint32_t recno, const uint8_t *record)
{
    RecordContext ctx{&table.schema(), record, recno};
    char buf[256];
    CdxFile::WriteGuard g(m_cdx.get());
    syncTags();
    for (auto &t : m_tags) {
        if (!t->includes(ctx))
            continue;
        t->keyOf(ctx, buf);
        t->cdx().insert(std::string_view(buf, t->keyLength()), recno);
    }
}

void IndexFile::recordChanged(Table &table, uint32_t recno, const uint8_t *oldRecord, const uint8_t *newRecord)
{
    RecordContext before{&table.schema(), oldRecord, recno};
    RecordContext after{&table.schema(), newRecord, recno};
    char a[256], b[256];
    CdxFile::WriteGuard g(m_cdx.get());
    syncTags();
    for (auto &t : m_tags) {
        const size_t kl = t->keyLength();
        bool wasIn = t->includes(before), isIn = t->includes(after);
        if (wasIn)
            t->keyOf(before, a);
        if (isIn)
            t->keyOf(after, b);
        bool same = wasIn && isIn && std::memcmp(a, b, kl) == 0;
        if (same)
            continue;
        if (wasIn)
            t->cdx().remove(std::string_view(a, kl), recno);
        if (isIn)
            t->cdx().insert(std::string_view(b, kl), recno);
    }
}

void IndexFile::beginBulk(Table &)
{
    // The bulk's own records reach the file before the index takes its state: whether someone
    // else changed the table is seen now, with the table's file lock just taken.
    m_cdx->refresh();
    m_bulkChangedInPlace = tableChangedInPlace();
    m_cdx->beginBulk();
}
void IndexFile::writeBulk(Table &table)
{
    // The table's header in memory is the one the bulk leaves (written right after); its
    // file's change time is known once that header is in (bulkWritten). A flush with nothing
    // to write leaves the state as it is.
    if (m_updating && m_writeInStep)
        noteTableState(table.header(), m_keepStamp ? keptStamp() : 0);
    m_cdx->writeBulk();
}
void IndexFile::bulkWritten(Table &table)
{
    // Records and header are in the table's file: the state noted above takes the file's
    // change time now, before readers come back, so that a record another program changes in
    // place after the bulk is seen as after any other write of ours.
    if (m_updating && m_writeInStep && !m_keepStamp && !table.smbLocked() && !table.headerPending() &&
        m_cdx->mode() != CdxFile::Mode::ReadOnly)
        m_cdx->setTableStamp(fileChangeStamp(table.fd(), table.onNetworkFolder()));
    m_cdx->bulkWritten();
}
void IndexFile::endBulk(Table &) { m_cdx->endBulk(); }
size_t IndexFile::bulkBacklog() const { return m_cdx->pendingPages(); }
void IndexFile::syncWithDisk(Table &) { m_cdx->refreshOnce(); }

IndexedTable openIndexed(const std::string &path, const OpenOptions &options)
{
    IndexedTable t;
    t.table = Table::open(path, options);
    t.index = IndexFile::openStructural(*t.table);
    return t;
}

} // namespace xbase
