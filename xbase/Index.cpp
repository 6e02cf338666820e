#include "xbase/Index.h"

#include "xbase/Codepage.h"
#include "xbase/Error.h"
#include "xbase/Lock.h"
#include "xbase/Repair.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>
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
        if (m_key.type() == ExprType::Logical) {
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
CdxTableState stateOf(const TableHeader &h, uint64_t stamp = 0) { return {h.recordCount, h.lastUpdate(), stamp}; }
// The table file's change time in nanoseconds, 0 when it cannot be read.
uint64_t fileStamp(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 0;
    const uint64_t stamp = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    return stamp ? stamp : 1;
}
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
    const std::optional<CdxTableState> known = m_cdx->tableState();
    return known && known->tableStamp != 0 && fileStamp(m_table->fd()) != known->tableStamp;
}

uint64_t IndexFile::stampAfterWrite() const
{
    // Only a shared write has put everything in the table's file by the time the index takes
    // its state; an exclusive open or a bulk writes the table's header later, and a stamp
    // taken now would not be the file's.
    if (m_table->exclusive() || m_table->bulk() || m_cdx->bulk())
        return 0;
    return fileStamp(m_table->fd());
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
    const uint32_t count = m_table->recordCount();
    for (auto &tag : m_tags) {
        CdxCursor c(tag->cdx());
        const bool unique = tag->cdx().options().unique;
        uint64_t included = 0;
        RecordContext ctx;
        ctx.schema = &m_table->schema();
        for (uint32_t r = 1; r <= count; ++r) {
            ctx.record = m_table->record(r);
            ctx.recno = r;
            if (!tag->includes(ctx))
                continue;
            ++included;
            const std::string key = tag->keyOf(ctx);
            if (unique ? !c.seek(key) : !c.gotoEntry(key, r))
                return false;
        }
        c.clearScope();
        if (!unique && c.keyCount() != included)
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
        if (m_cdx->mode() == CdxFile::Mode::ReadOnly || m_table->exclusive()
            || !tryLockRange(m_table->fd(), lockbytes::kFileStart, lockbytes::kFileLength, true))
            return;
        try {
            CdxFile::WriteGuard g(m_cdx.get());
            m_table->refresh();
            if (tableChangedInPlace() && inStepWith(m_table->headerNow()))
                noteTableState(m_table->headerNow(), stampAfterWrite());
        } catch (...) {
            unlockRange(m_table->fd(), lockbytes::kFileStart, lockbytes::kFileLength);
            throw;
        }
        unlockRange(m_table->fd(), lockbytes::kFileStart, lockbytes::kFileLength);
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
    if (!tryLockRange(m_table->fd(), lockbytes::kFileStart, lockbytes::kFileLength, true))
        throw CorruptError(refusal);
    bool rebuilt = false;
    try {
        if (!stillNeeded || stillNeeded()) {
            rebuild(defs);
            rebuilt = true;
        }
    } catch (...) {
        unlockRange(m_table->fd(), lockbytes::kFileStart, lockbytes::kFileLength);
        throw;
    }
    unlockRange(m_table->fd(), lockbytes::kFileStart, lockbytes::kFileLength);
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
    rebuildAlone(defs, damaged);
    reportRepair({m_table->name(), "su índice " + fileNameOf(m_cdx->path()) + " había quedado a medio escribir "
                                   "(un programa se cerró mientras lo actualizaba) y se ha reconstruido"});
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
    m_cdx->refresh();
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
    const std::string beside = CdxFile::besidePath(m_cdx->path());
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
    } catch (...) {
        std::error_code ec;
        fs::remove(beside, ec);
        throw;
    }
    m_cdx->replaceWith(beside);
    syncTags();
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
        m_writeInStep = inStepWith(table.headerNow()) && !(bulk ? m_bulkChangedInPlace : tableChangedInPlace());
    } catch (...) {
        if (!m_cdx->bulk())
            m_cdx->endWrite();
        throw;
    }
}

void IndexFile::endUpdate(Table &table, bool completed)
{
    if (!completed)
        m_cdx->keepHalfWrittenMark();
    if (!m_cdx->bulk()) {
        if (completed && m_writeInStep)
            noteTableState(table.header(), stampAfterWrite());
        m_cdx->endWrite();
    }
}

void IndexFile::rebuild(Table &) { reindex(); }

namespace {

// Scratch memory for a rebuild: tens of megabytes used once. Fresh memory costs a page
// fault per 4 KiB page when first touched, which on a loaded or virtual machine outweighs
// the sorting itself; large buffers therefore ask for 2 MiB pages (one fault each) where
// the system offers them, and fall back to ordinary pages otherwise.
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

// The order of `n` keys of `kl` bytes by key bytes, then position (= record order).
// Keys are compared sixteen bytes at a time held in integers: sorted on their first
// sixteen bytes, then each run that ties there on the next sixteen, and so on. Long keys
// that share a long start (names, descriptions) never fall back to byte comparisons.
// Runs are split a byte at a time from the first of their sixteen, in place, passing over
// the bytes every key of the run has the same: a key's bytes are looked at a few times in
// all, where a sort by comparisons looks at each key twenty times over and mispredicts half
// its branches.
struct SortItem {
    uint64_t p0, p1;
    uint32_t index;
};

void loadPrefix(SortItem &it, const char *keys, size_t kl, size_t off)
{
    const unsigned char *k = reinterpret_cast<const unsigned char *>(keys) + size_t(it.index) * kl;
    if (off + 16 <= kl) {
        uint64_t p0, p1;
        std::memcpy(&p0, k + off, 8);
        std::memcpy(&p1, k + off + 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
            p0 = __builtin_bswap64(p0);
            p1 = __builtin_bswap64(p1);
        }
        it.p0 = p0;
        it.p1 = p1;
        return;
    }
    uint64_t p0 = 0, p1 = 0;
    for (size_t b = off; b < off + 8; ++b)
        p0 = (p0 << 8) | (b < kl ? k[b] : 0);
    for (size_t b = off + 8; b < off + 16; ++b)
        p1 = (p1 << 8) | (b < kl ? k[b] : 0);
    it.p0 = p0;
    it.p1 = p1;
}

bool prefixLess(const SortItem &a, const SortItem &b)
{
    if (a.p0 != b.p0)
        return a.p0 < b.p0;
    if (a.p1 != b.p1)
        return a.p1 < b.p1;
    return a.index < b.index;
}

// Below this many keys a bucket is sorted by comparisons.
constexpr size_t kRadixFrom = 64;

// Byte `place` (0: the most significant) of an item's sixteen.
inline unsigned prefixByte(const SortItem &it, int place)
{
    return unsigned((place < 8 ? it.p0 >> (56 - 8 * place) : it.p1 >> (56 - 8 * (place - 8))) & 0xFF);
}

// Sorts [a, a + n) on (p0, p1), and on index among equals when `last` (no key bytes follow
// these sixteen: otherwise the next sixteen decide between them), where every item has the
// same bytes before `place`: split in place by its first byte that is not the same for
// every item into 256 buckets, each then sorted on the bytes after it, down to buckets small
// enough to sort by comparisons.
void radixRun(SortItem *a, size_t n, int place, bool last)
{
    if (n < kRadixFrom) {
        std::sort(a, a + n, prefixLess);
        return;
    }
    uint64_t d0 = 0, d1 = 0;
    for (size_t i = 1; i < n; ++i) {
        d0 |= a[i].p0 ^ a[0].p0;
        d1 |= a[i].p1 ^ a[0].p1;
    }
    place = std::max(place, d0 ? __builtin_clzll(d0) / 8 : d1 ? 8 + __builtin_clzll(d1) / 8 : 16);
    if (place == 16) {
        if (last)
            std::sort(a, a + n, [](const SortItem &x, const SortItem &y) { return x.index < y.index; });
        return;
    }
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i)
        ++count[prefixByte(a[i], place)];
    size_t start[257], next[256];
    start[0] = 0;
    for (int v = 0; v < 256; ++v) {
        start[v + 1] = start[v] + count[v];
        next[v] = start[v];
    }
    for (int v = 0; v < 256; ++v) {
        while (next[v] < start[v + 1]) {
            SortItem item = a[next[v]];
            unsigned b = prefixByte(item, place);
            while (b != unsigned(v)) {
                std::swap(item, a[next[b]++]);
                b = prefixByte(item, place);
            }
            a[next[v]++] = item;
        }
    }
    for (int v = 0; v < 256; ++v)
        if (count[v] > 1)
            radixRun(a + start[v], count[v], place + 1, last);
}

void sortRun(SortItem *begin, SortItem *end, const char *keys, size_t kl, size_t off)
{
    radixRun(begin, size_t(end - begin), 0, off + 16 >= kl);
    if (off + 16 >= kl)
        return;
    for (SortItem *run = begin; run != end;) {
        SortItem *next = run + 1;
        while (next != end && next->p0 == run->p0 && next->p1 == run->p1)
            ++next;
        if (next - run > 1) {
            for (SortItem *it = run; it != next; ++it)
                loadPrefix(*it, keys, kl, off + 16);
            sortRun(run, next, keys, kl, off + 16);
        }
        run = next;
    }
}

void sortKeys(const char *keys, size_t n, size_t kl, Scratch<uint32_t> &order)
{
    Scratch<SortItem> items(n);
    for (size_t i = 0; i < n; ++i) {
        items[i].index = uint32_t(i);
        loadPrefix(items[i], keys, kl, 0);
    }
    sortRun(items.data(), items.data() + n, keys, kl, 0);
    order.allocate(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].index;
}

} // namespace

void IndexFile::buildTags(const std::vector<IndexTag *> &tags, CdxFile &file)
{
    // One pass over the table into memory, then every tag's keys evaluated and sorted on
    // its own thread (each with its own copy of the expressions), then written bottom-up.
    const uint32_t count = m_table->recordCount();
    const size_t rl = m_table->schema().recordLength();
    Scratch<uint8_t> records(size_t(count) * rl);
    for (uint32_t r = 1; r <= count; ++r)
        std::memcpy(records.data() + size_t(r - 1) * rl, m_table->record(r), rl);

    struct Work {
        Scratch<char> keys;
        Scratch<uint32_t> recnos;
        Scratch<uint32_t> order;
        size_t n = 0;
        std::exception_ptr error;
    };
    std::vector<Work> work(tags.size());
    auto run = [&](size_t i) {
        try {
            IndexTag tag = *tags[i]; // private copy of the compiled expressions
            const size_t kl = tag.keyLength();
            Work &w = work[i];
            w.keys.allocate(size_t(count) * kl);
            w.recnos.allocate(count);
            RecordContext ctx;
            ctx.schema = &m_table->schema();
            size_t n = 0;
            for (uint32_t r = 1; r <= count; ++r) {
                ctx.record = records.data() + size_t(r - 1) * rl;
                ctx.recno = r;
                if (!tag.includes(ctx))
                    continue;
                tag.keyOf(ctx, w.keys.data() + n * kl);
                w.recnos[n++] = r;
            }
            sortKeys(w.keys.data(), n, kl, w.order);
            if (tag.cdx().options().unique) {
                // Only the first record of each key value.
                Scratch<uint32_t> &o = w.order;
                size_t k = 0;
                for (size_t e = 0; e < n; ++e)
                    if (k == 0 || std::memcmp(w.keys.data() + size_t(o[e]) * kl, w.keys.data() + size_t(o[k - 1]) * kl, kl) != 0)
                        o[k++] = o[e];
                n = k;
            }
            w.n = n;
        } catch (...) {
            work[i].error = std::current_exception();
        }
    };
    auto write = [&](size_t i) {
        if (work[i].error)
            std::rethrow_exception(work[i].error);
        tags[i]->cdx().build(work[i].keys.data(), work[i].recnos.data(), work[i].n, work[i].order.data());
        work[i] = Work(); // its memory back before the next tag is written
    };
    if (tags.size() > 1 && count > 2000) {
        // Each tag is written as soon as its thread is done, while the others still sort.
        std::vector<std::thread> threads;
        for (size_t i = 0; i < tags.size(); ++i)
            threads.emplace_back(run, i);
        size_t joined = 0;
        try {
            CdxFile::WriteGuard g(&file);
            for (; joined < threads.size(); ++joined) {
                threads[joined].join();
                write(joined);
            }
        } catch (...) {
            for (size_t i = joined; i < threads.size(); ++i)
                if (threads[i].joinable())
                    threads[i].join();
            throw;
        }
    } else {
        for (size_t i = 0; i < tags.size(); ++i)
            run(i);
        CdxFile::WriteGuard g(&file);
        for (size_t i = 0; i < tags.size(); ++i)
            write(i);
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
    // The table's header in memory is the one the bulk leaves (written right after).
    if (m_writeInStep)
        noteTableState(table.header(), 0);
    m_cdx->writeBulk();
}
void IndexFile::bulkWritten(Table &) { m_cdx->bulkWritten(); }
void IndexFile::endBulk(Table &) { m_cdx->endBulk(); }
size_t IndexFile::bulkBacklog() const { return m_cdx->pendingPages(); }
void IndexFile::syncWithDisk(Table &) { m_cdx->refresh(); }

IndexedTable openIndexed(const std::string &path, const OpenOptions &options)
{
    IndexedTable t;
    t.table = Table::open(path, options);
    t.index = IndexFile::openStructural(*t.table);
    return t;
}

} // namespace xbase
