#include "reports/ReportRows.h"

#include "data/RowAccess.h"

#include <algorithm>

namespace reports {

// Reads every live record of `file` whose `keyField` (when given) equals `key`, keeping
// `fields` (memo fields by their text). A table the works folder lacks gives no rows.
Rows readRows(data::Connection &c, const QString &file, const QStringList &fields, const QStringList &memos,
              const char *keyField, const QString &key)
{
    Rows out;
    out.fields = fields;
    for (int i = 0; i < fields.size(); ++i)
        out.col.insert(fields[i], i);
    if (!c.tableExists(file))
        return out;
    data::RowAccess rows(c.openStore(file), file);
    std::vector<int> idx;
    std::vector<bool> memo;
    for (const QString &f : fields) {
        int i = -1;
        try {
            i = rows.index(f.toLatin1().constData());
        } catch (...) {
            i = -1; // older works folders may lack a column; it reads as blank
        }
        idx.push_back(i);
        memo.push_back(memos.contains(f));
    }
    int keyIdx = -1;
    if (keyField)
        keyIdx = rows.index(keyField);
    const uint32_t count = rows.count();
    for (uint32_t r = 1; r <= count; ++r) {
        if (!rows.read(r))
            continue;
        if (keyIdx >= 0 && rows.text(keyIdx).trimmed() != key)
            continue;
        QVariantList row;
        row.reserve(fields.size());
        for (size_t i = 0; i < idx.size(); ++i) {
            if (idx[i] < 0)
                row.append(QVariant());
            else if (memo[i])
                row.append(rows.memo(idx[i]));
            else {
                QVariant v = rows.value(idx[i]);
                if (v.typeId() == QMetaType::QString)
                    v = v.toString().trimmed();
                row.append(v);
            }
        }
        out.rows.push_back(std::move(row));
        out.recno.push_back(r);
    }
    return out;
}


ArbolFilas OrdenArbol(const Rows &rows)
{
    const size_t total = rows.rows.size();
    ArbolFilas arbol;
    std::vector<int> &orden = arbol.orden;
    orden.resize(total);
    for (size_t i = 0; i < total; ++i)
        orden[i] = int(i);
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        const QString ma = rows.s(size_t(a), "MASTER"), mb = rows.s(size_t(b), "MASTER");
        if (ma != mb)
            return ma < mb;
        const int na = rows.n(size_t(a), "NIVEL"), nb = rows.n(size_t(b), "NIVEL");
        if (na != nb)
            return na < nb;
        return rows.d(size_t(a), "ORDEN") < rows.d(size_t(b), "ORDEN");
    });
    for (int i : orden)
        if (rows.n(size_t(i), "NIVEL") > 0)
            arbol.hijos[rows.s(size_t(i), "MASTER")].append(i);
    return arbol;
}

} // namespace reports
