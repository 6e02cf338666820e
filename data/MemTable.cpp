/*
 * Builds datasets whose rows live in a MemoryStore. addField() gathers field descriptions, or
 * createFrom() replaces them with those of another dataset's schema, and createTable() attaches an
 * empty store made from them, so the fields must be settled first. loadFrom() then fills the table
 * one appended and posted row at a time.
 */
#include "data/MemTable.h"

#include "data/RecordCodec.h"

namespace data {

MemTable::MemTable(const QString &name, QObject *parent) : Dataset(parent)
{
    setName(name);
}

void MemTable::addField(const QString &name, xbase::FieldType type, int length, int decimals)
{
    xbase::FieldDesc f;
    f.name = name.toUpper().toStdString();
    f.type = type;
    f.length = uint16_t(length);
    f.decimals = uint8_t(decimals);
    switch (type) {
    case xbase::FieldType::Date: f.length = 8; break;
    case xbase::FieldType::Logical: f.length = 1; break;
    case xbase::FieldType::Integer: f.length = 4; break;
    case xbase::FieldType::Double: f.length = 8; break;
    case xbase::FieldType::Memo:
    case xbase::FieldType::Binary:
    case xbase::FieldType::Image: f.length = 10; break;
    default:
        // Types without a fixed width come here, so leaving out the length, which then is 0, is an
        // error.
        if (length <= 0)
            throw DataError(QStringLiteral("%1: el campo %2 necesita una longitud").arg(this->name(), name));
    }
    m_defs.push_back(f);
}

void MemTable::createTable()
{
    attachStore(std::make_shared<MemoryStore>(name(), xbase::Schema(m_defs)));
}

void MemTable::createFrom(const Dataset &source)
{
    if (!source.store())
        throw DataError(source.name() + QStringLiteral(": la tabla no está abierta"));
    m_defs = source.store()->schema().fields();
    createTable();
}

void MemTable::emptyTable()
{
    const bool wasActive = active();
    if (wasActive)
        close();
    // The cast relies on the store being the one createTable() attached.
    std::static_pointer_cast<MemoryStore>(store())->clear();
    if (wasActive)
        open();
}

void MemTable::loadFrom(Dataset &source)
{
    ControlsGuard guard(*this);
    source.first();
    while (!source.eof()) {
        append();
        // Calculated and lookup fields are skipped, and a field that source lacks keeps what
        // append() gave it.
        for (const auto &f : fields())
            if (f->kind() == FieldKind::Data)
                if (Field *s = source.findField(f->fieldName()))
                    f->setValue(s->value());
        post();
        source.next();
    }
}

void copyStructure(const Dataset &source, Connection &target, const QString &tableName)
{
    if (!source.store())
        throw DataError(source.name() + QStringLiteral(": la tabla no está abierta"));
    target.createTable(tableName, source.store()->schema());
}

} // namespace data
