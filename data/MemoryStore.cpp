/*
 * Holds a table's records back to back in one byte vector, record n starting at (n - 1) *
 * recordLength(), and the memo contents in a separate list that records point into by number.
 * Access to a single record throws when its number is outside 1 to m_count, and each change to the
 * rows ends in bump().
 */
#include "data/Store.h"

#include "data/DataError.h"

#include <cstring>

namespace data {

uint32_t Store::readRecords(uint32_t first, uint32_t count, uint8_t *out)
{
    const uint32_t n = recordCount();
    uint32_t done = 0;
    // Stops at the last record: of 10 records, first 8 and count 5 read three and return 3. A
    // first of 0 reads none, and r >= 1 also ends the loop should r wrap round.
    for (uint32_t r = first; r >= 1 && r <= n && done < count; ++r, ++done)
        readRecord(r, out + size_t(done) * m_schema.recordLength());
    return done;
}

MemoryStore::MemoryStore(QString name, xbase::Schema schema, std::vector<TagInfo> tags)
    : m_name(std::move(name)), m_tags(std::move(tags))
{
    m_schema = std::move(schema);
}

void MemoryStore::readRecord(uint32_t recno, uint8_t *out)
{
    if (recno < 1 || recno > m_count)
        throw DataError(QStringLiteral("%1: registro %2 inexistente").arg(m_name).arg(recno));
    const size_t len = m_schema.recordLength();
    std::memcpy(out, m_data.data() + (recno - 1) * len, len);
}

// The memo pointer of an in-memory record is the 1-based slot of m_memos, in ASCII; blank for none.
QByteArray MemoryStore::readMemo(const uint8_t *record, int field)
{
    const auto &f = m_schema[field];
    size_t slot = 0;
    // Blanks are skipped, so a right-aligned "   12" gives slot 12 and an empty pointer gives 0,
    // which reads as no memo.
    for (uint16_t i = 0; i < f.length; ++i) {
        const char c = static_cast<char>(record[f.offset + i]);
        if (c >= '0' && c <= '9')
            slot = slot * 10 + size_t(c - '0');
    }
    if (slot == 0 || slot > m_memos.size())
        return {};
    return m_memos[slot - 1];
}

void MemoryStore::storeMemos(uint8_t *record, const MemoMap &memos)
{
    for (const auto &[field, bytes] : memos) {
        const auto &f = m_schema[field];
        std::memset(record + f.offset, ' ', f.length);
        if (bytes.isEmpty())
            continue;
        // New contents take a new slot even on a rewrite; older slots stay until clear(), so
        // pointers already stored keep their meaning.
        m_memos.push_back(bytes);
        const QByteArray ptr = QByteArray::number(qulonglong(m_memos.size())).rightJustified(f.length, ' ');
        std::memcpy(record + f.offset, ptr.constData(), f.length);
    }
}

uint32_t MemoryStore::appendRecord(uint8_t *record, const MemoMap &memos)
{
    storeMemos(record, memos);
    const size_t len = m_schema.recordLength();
    m_data.insert(m_data.end(), record, record + len);
    ++m_count;
    bump();
    return static_cast<uint32_t>(m_count);
}

void MemoryStore::writeRecord(uint32_t recno, uint8_t *record, const MemoMap &memos)
{
    if (recno < 1 || recno > m_count)
        throw DataError(QStringLiteral("%1: registro %2 inexistente").arg(m_name).arg(recno));
    storeMemos(record, memos);
    const size_t len = m_schema.recordLength();
    std::memcpy(m_data.data() + (recno - 1) * len, record, len);
    bump();
}

void MemoryStore::clear()
{
    m_data.clear();
    m_memos.clear();
    m_count = 0;
    bump();
}

void MemoryStore::pack()
{
    const size_t len = m_schema.recordLength();
    size_t out = 0;
    // Moves the kept records down in place; out never passes i, so nothing unread is overwritten.
    // With record 2 of 3 marked '*', the old record 3 becomes record 2.
    for (size_t i = 0; i < m_count; ++i) {
        const uint8_t *rec = m_data.data() + i * len;
        if (rec[0] == '*')
            continue;
        if (out != i)
            std::memmove(m_data.data() + out * len, rec, len);
        ++out;
    }
    m_count = out;
    m_data.resize(out * len);
    bump();
}

void MemoryStore::recall(uint32_t recno)
{
    if (recno < 1 || recno > m_count)
        throw DataError(QStringLiteral("%1: registro %2 inexistente").arg(m_name).arg(recno));
    m_data[(recno - 1) * m_schema.recordLength()] = ' ';
    bump();
}

} // namespace data
