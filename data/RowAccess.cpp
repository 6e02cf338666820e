#include "data/RowAccess.h"

#include "data/Access.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/RecordCodec.h"
#include "data/RowLock.h"
#include "data/WriteScope.h"
#include "xbase/Error.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace data {

RowAccess::RowAccess(std::shared_ptr<Store> store, QString name)
    : m_store(std::move(store)), m_name(std::move(name)), m_rec(m_store->schema().recordLength()), m_row(m_rec.data())
{
    m_store->syncWithDisk();
}

// The dataset's cursor has taken note of the table already; syncing here would move the
// ground under a row being edited.
RowAccess::RowAccess(const Dataset &ds)
    : m_store(ds.store()), m_name(ds.name()), m_rec(m_store->schema().recordLength()), m_row(m_rec.data())
{
}

uint32_t RowAccess::count()
{
    m_store->syncWithDisk();
    return m_store->recordCount();
}

bool RowAccess::read(uint32_t r)
{
    const size_t reclen = m_rec.size();
    const bool current = m_blockVersion == m_store->localVersion();
    if (!(current && r - m_blockFirst < m_blockCount) && r == m_lastRead + 1 && reclen > 0 && !m_rowByRow) {
        // A pass in file order: the rows from here on are read a block at a time, straight
        // from the file into the same buffer (what this process's writes changed comes back
        // with them).
        const uint32_t rows = uint32_t(std::max<size_t>(1, kBlockBytes / reclen));
        m_block.resize(size_t(rows) * reclen);
        m_blockVersion = m_store->localVersion();
        m_blockFirst = r;
        try {
            m_blockCount = m_store->readRecords(r, rows, m_block.data());
        } catch (const std::exception &) {
            // A row of the block cannot be read (a row another workstation never finished
            // writing): the pass goes on row by row, so that the error names that row and
            // the rows before it are read.
            m_blockCount = 0;
            m_rowByRow = true;
        }
    }
    m_lastRead = r;
    if (m_blockVersion == m_store->localVersion() && r - m_blockFirst < m_blockCount) {
        m_row = m_block.data() + size_t(r - m_blockFirst) * reclen;
    } else {
        m_store->readRecord(r, m_rec.data());
        m_row = m_rec.data();
    }
    return m_row[0] != '*';
}

int RowAccess::index(const char *name) const
{
    const int i = m_store->schema().indexOf(name);
    if (i < 0)
        throw DataError(QStringLiteral("%1: no existe el campo %2").arg(m_name, QLatin1String(name)));
    return i;
}

QVariant RowAccess::value(int field) const
{
    return codec::readValue(m_store->schema()[size_t(field)], m_row);
}

QString RowAccess::memo(int field) const
{
    return QString::fromUtf8(m_store->readMemo(m_row, field));
}

const QString &RowAccess::context(int field)
{
    if (m_contexts.empty())
        m_contexts.resize(m_store->schema().size());
    QString &c = m_contexts[size_t(field)];
    if (c.isEmpty())
        c = m_name + QLatin1Char('.') + QString::fromStdString(m_store->schema()[size_t(field)].name);
    return c;
}

void RowAccess::write(uint32_t r, const std::vector<std::pair<int, QVariant>> &values)
{
    checkWrite(m_store->filePath());
    try {
        lockRowForWrite(m_store, r);
    } catch (const xbase::LockError &) {
        throw LockConflictError(m_name);
    }
    try {
        m_was.resize(m_rec.size());
        m_store->readRecord(r, m_was.data());
        m_new = m_was;
        for (const auto &[field, value] : values) {
            const xbase::FieldDesc &d = m_store->schema()[size_t(field)];
            // A number goes by the fast path when it can (the same bytes); else writeValue decides.
            if (value.typeId() == QMetaType::Double && codec::tryWriteNumber(d, m_new.data(), value.toDouble()))
                continue;
            codec::writeValue(d, m_new.data(), value, context(field));
        }
        // The same bytes: nothing to write, nothing for a scope to keep.
        if (m_new != m_was) {
            WriteScope::beforeWrite(m_store, r, {}, m_was.data(), m_new.data());
            const bool current = m_blockVersion == m_store->localVersion();
            m_store->writeRecord(r, m_new.data(), {});
            // The block read ahead stays good when this write is all that changed.
            if (current && r - m_blockFirst < m_blockCount) {
                std::memcpy(m_block.data() + size_t(r - m_blockFirst) * m_rec.size(), m_new.data(), m_rec.size());
                m_blockVersion = m_store->localVersion();
            }
        }
    } catch (const xbase::Error &e) {
        m_store->unlockRecord(r);
        throw DataError(QString::fromUtf8(e.what()));
    } catch (...) {
        m_store->unlockRecord(r);
        throw;
    }
    m_store->unlockRecord(r);
}

bool RowAccess::holdTable()
{
    return WriteScope::holdTable(m_store);
}

} // namespace data
