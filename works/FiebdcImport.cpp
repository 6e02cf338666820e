#include "works/FiebdcImport.h"

#include "core/PimbrelFiles.h"
#include "core/PimbrelText.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RecordCodec.h"
#include "xbase/Error.h"
#include "works/FiebdcReader.h"
#include "xbase/Codepage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace works {

namespace {

const QString kTreeOrder = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");
const QString kLineOrder = QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");

// --- What the tables can hold ------------------------------------------------------------

// Characters a Windows-1252 table can store.
bool storable(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    static const QSet<char16_t> upper = [] {
        QSet<char16_t> s;
        for (int b = 0x80; b < 0xA0; ++b) {
            const char byte = char(b);
            const QString t = QString::fromStdString(xbase::toUtf8(std::string_view(&byte, 1)));
            if (t.size() == 1 && t.at(0).unicode() >= 0x100)
                s.insert(t.at(0).unicode());
        }
        return s;
    }();
    return upper.contains(u);
}

// Texts as the tables take them: characters Windows-1252 lacks become "?" (counted), cut to
// the field's width (0: a memo, not cut).
class TextFitter {
public:
    QString operator()(const QString &text, int width) { return Fitted(text, width, &m_replaced); }
    // The same text again, its replacements counted already.
    static QString Again(const QString &text, int width)
    {
        int ignored = 0;
        return Fitted(text, width, &ignored);
    }
    static QString Fitted(const QString &text, int width, int *replaced)
    {
        QString s = width > 0 && text.size() > width ? text.left(width) : text;
        // Most texts need no change and keep sharing the budget's copy.
        const QChar *d = s.constData();
        const qsizetype n = s.size();
        qsizetype i = 0;
        while (i < n) {
            // Four ASCII characters at a time.
            if (i + 4 <= n) {
                uint64_t w;
                std::memcpy(&w, d + i, sizeof w);
                if ((w & 0xFF80FF80FF80FF80ULL) == 0) {
                    i += 4;
                    continue;
                }
            }
            if (!storable(d[i])) {
                s[i] = QLatin1Char('?');
                d = s.constData();
                ++*replaced;
            }
            ++i;
        }
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }
    int replaced() const { return m_replaced; }
    // A text fitted before is used again.
    void count(int replaced) { m_replaced += replaced; }

private:
    int m_replaced = 0;
};

// Numbers as an N(length, decimals) field stores them.
bool fits(double v, int length, int decimals)
{
    static const double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    if (!std::isfinite(v))
        return false;
    const int whole = length - decimals - (decimals > 0 ? 1 : 0);
    if (decimals < 0 || decimals > 20 || whole < 0 || whole > 20)
        return false;
    const double scale = p10[decimals];
    const double limit = p10[whole];
    const double r = std::nearbyint(v * scale) / scale;
    return v < 0 ? -r < limit / 10 : r < limit;
}

// --- The rows, planned before anything is written ------------------------------------------

struct PresupRow {
    QString cap, subcap, codigo, master, ud, denompre, desc1;
    int nivel = 0;
    double orden = 0, cant = 0, premob = 0, premat = 0;
};

// A measurement line's values are the file's, as they are: the row keeps the line itself.
struct MedRow {
    uint32_t row = 0;   // the item's PresupRow
    int orden = 0;
    const FiebdcMeasurementLine *line = nullptr;
};

// Lines take their type and text from their concept (Planner::lineText), which many lines share.
struct DescRow {
    uint32_t row = 0;
    int orden = 0;
    int child = -1;
    const FiebdcLink *link = nullptr;   // CODIGO: the code the list writes
    double cant = 0, factor = 1, precio = 0, pcost = 0;
};

class Planner {
public:
    Planner(const FiebdcBudget &b, const FiebdcImportOptions &o) : m_b(b), m_o(o)
    {
        m_usedChapterCodes.insert(QStringLiteral("00"));
    }

    void plan();

    std::vector<PresupRow> presup;
    std::vector<MedRow> medic;
    std::vector<DescRow> descomp;
    QStringList warnings;
    TextFitter fit;

    // TIPO and DESCLINEA of a decomposition line.
    QString lineType(const DescRow &d) const
    {
        return d.child >= 0 ? m_b.concepts[size_t(d.child)].decompositionType() : QString();
    }
    const QString &lineText(const DescRow &d) const
    {
        static const QString none;
        return d.child >= 0 ? m_lineTexts[size_t(d.child)].text : none;
    }

private:
    void chapter(const FiebdcNode &n, const PresupRow *parent, double multiplier);
    void item(const FiebdcNode &n, const PresupRow &parent, double multiplier);
    QString chapterCode(const FiebdcConcept &c);
    QString subcap(int order);
    void reserve();
    void count(const FiebdcNode &n, bool underRoot, size_t &rows, size_t &lines, size_t &parts) const;
    double itemPrice(int conceptIndex);
    void check(double v, int length, int decimals, const QString &what, const QString &code);
    void fitLine(DescRow &d, const QString &codigo, const QString &code);

    const FiebdcBudget &m_b;
    const FiebdcImportOptions &m_o;
    QSet<QString> m_usedChapterCodes;
    // A concept's summary as its decomposition lines keep it, fitted the first time a line
    // names it; each later line counts its replaced characters again.
    struct LineText {
        QString text;
        int replaced = 0;
        bool made = false;
    };
    std::vector<LineText> m_lineTexts;
    std::vector<QString> m_subcaps;   // SUBCAP of the n-th position (order 10 × n)
    // Prices summed from decompositions, once per concept: items and lines name the same
    // concepts again and again.
    std::vector<double> m_prices;
    std::vector<char> m_priced;
};

// The line tables hold quantities up to 99999.9999, factors up to 999.9999 and prices up to
// 9999999.9999, less than files in pesetas write. A line's amount is price × factor ×
// quantity, so powers of ten can move from an oversized field into one with room without
// changing it.
void Planner::fitLine(DescRow &d, const QString &codigo, const QString &code)
{
    const double factor = d.factor, cant = d.cant, precio = d.precio;
    const auto priceFits = [&](double scale) { return fits(d.precio * scale, 12, 4) && fits(d.pcost * scale, 12, 4); };
    const auto scalePrice = [&](double scale) {
        d.precio *= scale;
        d.pcost *= scale;
    };
    for (int guard = 0; guard < 24; ++guard) {
        const bool cantOk = fits(d.cant, 10, 4), priceOk = priceFits(1);
        if (cantOk && priceOk)
            break;
        bool moved = true;
        if (!cantOk && fits(d.factor * 10, 8, 4)) {
            d.cant /= 10;
            d.factor *= 10;
        } else if (!cantOk && priceFits(10)) {
            d.cant /= 10;
            scalePrice(10);
        } else if (cantOk && fits(d.factor * 10, 8, 4)) {
            scalePrice(0.1);
            d.factor *= 10;
        } else if (cantOk && fits(d.cant * 10, 10, 4)) {
            scalePrice(0.1);
            d.cant *= 10;
        } else {
            moved = false;  // no room anywhere: refused below
        }
        if (!moved)
            break;
    }
    if (d.factor != factor || d.cant != cant || d.precio != precio)
        warnings << QStringLiteral("La línea «%1» del descompuesto de «%2» no cabe en la tabla tal como está "
                                   "(cantidad %3, factor %4, precio %5): se ha importado con cantidad %6, "
                                   "factor %7 y precio %8, que dan el mismo importe")
                        .arg(codigo, code, QString::number(cant, 'g', 12), QString::number(factor, 'g', 12),
                             QString::number(precio, 'g', 12), QString::number(d.cant, 'g', 12),
                             QString::number(d.factor, 'g', 12), QString::number(d.precio, 'g', 12));
    check(d.cant, 10, 4, QStringLiteral("la cantidad del descompuesto"), code);
    check(d.factor, 8, 4, QStringLiteral("el factor del descompuesto"), code);
    check(d.precio, 12, 4, QStringLiteral("el precio del descompuesto"), code);
    check(d.pcost, 12, 4, QStringLiteral("el coste del descompuesto"), code);
}

void Planner::check(double v, int length, int decimals, const QString &what, const QString &code)
{
    if (!fits(v, length, decimals))
        throw data::DataError(QStringLiteral("El valor %1 de %2 del concepto «%3» no cabe en la tabla "
                                             "(%4 cifras con %5 decimales): el presupuesto no se ha importado")
                                  .arg(QString::number(v, 'f', decimals), what, code)
                                  .arg(length - (decimals > 0 ? 1 : 0))
                                  .arg(decimals));
}

// The rows the tree gives, counted before they are planned so that the arrays are laid out
// once (their rows hold strings: regrowing moves every one of them).
void Planner::count(const FiebdcNode &n, bool underRoot, size_t &rows, size_t &lines, size_t &parts) const
{
    ++rows;
    if (n.kind == FiebdcNode::Item) {
        if (underRoot)
            ++rows;   // its own chapter
        if (m_o.medicionDetallada)
            if (const FiebdcLink *l = m_b.linkOf(n))
                for (const FiebdcMeasurement &m : l->measurements)
                    lines += m.lines.size();
        if (m_o.descompuestos)
            parts += m_b.conceptOf(n).children.size();
        return;
    }
    for (const FiebdcNode &child : n.children)
        count(child, false, rows, lines, parts);
}

void Planner::reserve()
{
    size_t rows = 1, lines = 0, parts = 0;
    for (const FiebdcNode &n : m_b.tree.children)
        count(n, true, rows, lines, parts);
    presup.reserve(rows);
    medic.reserve(lines);
    descomp.reserve(parts);
    if (parts > 0)
        m_lineTexts.resize(m_b.concepts.size());
}

double Planner::itemPrice(int conceptIndex)
{
    if (conceptIndex < 0 || m_b.concepts[size_t(conceptIndex)].priceStated)
        return m_b.price(conceptIndex);
    if (m_priced.empty()) {
        m_priced.resize(m_b.concepts.size(), 0);
        m_prices.resize(m_b.concepts.size(), 0);
    }
    if (!m_priced[size_t(conceptIndex)]) {
        m_prices[size_t(conceptIndex)] = m_b.price(conceptIndex);
        m_priced[size_t(conceptIndex)] = 1;
    }
    return m_prices[size_t(conceptIndex)];
}

// Items at the same position share their SUBCAP text.
QString Planner::subcap(int order)
{
    const size_t n = order > 0 && order % 10 == 0 ? size_t(order / 10) : 0;
    if (n == 0)
        return core::PadZeros(QString::number(order), 4);
    if (m_subcaps.size() <= n)
        m_subcaps.resize(n + 1);
    QString &s = m_subcaps[n];
    if (s.isNull())
        s = core::PadZeros(QString::number(order), 4);
    return s;
}

QString Planner::chapterCode(const FiebdcConcept &c)
{
    const QString base = fit(c.key, 15);
    QString code = base;
    for (int n = 2; m_usedChapterCodes.contains(code); ++n) {
        const QString suffix = QLatin1Char('-') + QString::number(n);
        code = base.left(15 - suffix.size()) + suffix;
    }
    if (code != base)
        warnings << QStringLiteral("El capítulo «%1» aparece más de una vez; se ha importado como «%2»").arg(base, code);
    m_usedChapterCodes.insert(code);
    return code;
}

void Planner::plan()
{
    const FiebdcConcept &root = m_b.concepts[size_t(m_b.root)];
    PresupRow r;
    r.cap = QStringLiteral("00");
    r.subcap = QStringLiteral("0000");
    r.master = QStringLiteral("00");
    r.codigo = QStringLiteral("00");
    r.nivel = 0;
    r.orden = 0;
    r.cant = 1;
    reserve();
    QString name = root.summary;
    if (name.isEmpty()) {
        name = root.key;
        if (core::IsInteger(name))
            name = QStringLiteral("BC3") + name;
    }
    r.denompre = fit(name, 240);
    r.ud = fit(root.unit, 3);
    r.desc1 = fit(root.text, 0);
    const double price = root.priceStated ? root.price : 0;
    (m_o.importarA == FiebdcTipoPrecio::Presupuesto ? r.premob : r.premat) = price;
    check(price, 16, 4, QStringLiteral("el precio"), root.code);
    presup.push_back(std::move(r));
    for (const FiebdcNode &n : m_b.tree.children)
        chapter(n, nullptr, 1);
}

// A chapter (or an item straight under the root, which gets a chapter of its own).
void Planner::chapter(const FiebdcNode &n, const PresupRow *parent, double multiplier)
{
    const FiebdcConcept &c = m_b.conceptOf(n);
    PresupRow r;
    r.codigo = chapterCode(c);
    r.subcap = QStringLiteral("0000");
    r.orden = n.order;
    r.cant = 1;
    r.ud = fit(c.unit, 3);
    r.denompre = fit(c.summary, 240);
    r.desc1 = fit(c.text, 0);
    if (!parent) {
        r.cap = core::PadZeros(QString::number(n.order / 10), 2);
        if (r.cap.size() > 3)
            throw data::DataError(QStringLiteral("El presupuesto tiene más de 999 capítulos en su primer nivel: "
                                                 "no se ha importado"));
        r.master = QStringLiteral("00");
        r.nivel = 1;
    } else {
        r.cap = parent->cap;
        r.master = parent->codigo;
        r.nivel = std::min(parent->nivel + 1, 8);
    }
    presup.push_back(std::move(r));
    const PresupRow self = presup.back();
    if (n.kind == FiebdcNode::Item) {
        // Its own chapter holds it once; its quantity and price stay with the item row.
        item(n, self, multiplier);
        return;
    }
    // The file may multiply a whole chapter; the tree has no such factor, so its items carry it.
    const double inner = multiplier * n.effectiveQuantity();
    for (const FiebdcNode &child : n.children) {
        if (child.kind == FiebdcNode::Chapter)
            chapter(child, &self, inner);
        else
            item(child, self, inner);
    }
}

void Planner::item(const FiebdcNode &n, const PresupRow &parent, double multiplier)
{
    const FiebdcConcept &c = m_b.conceptOf(n);
    PresupRow r;
    r.cap = parent.cap;
    r.master = parent.codigo;
    r.nivel = 9;
    r.codigo = fit(c.key, 15);
    r.subcap = subcap(n.order);
    r.orden = n.order;
    r.cant = n.effectiveQuantity() * multiplier;
    r.ud = fit(c.unit, 3);
    r.denompre = fit(c.summary, 240);
    r.desc1 = fit(c.text, 0);
    const double price = itemPrice(n.conceptIndex);
    r.premob = price;
    if (m_o.importarA == FiebdcTipoPrecio::Ambos)
        r.premat = price;
    check(r.cant, 16, 3, QStringLiteral("la cantidad"), c.code);
    check(price, 16, 4, QStringLiteral("el precio"), c.code);
    const size_t index = presup.size();
    presup.push_back(std::move(r));

    if (m_o.medicionDetallada) {
        if (const FiebdcLink *l = m_b.linkOf(n)) {
            int pos = 0;
            for (const FiebdcMeasurement &m : l->measurements)
                for (const FiebdcMeasurementLine &line : m.lines) {
                    MedRow mr;
                    mr.row = uint32_t(index);
                    mr.orden = 10 * pos++;
                    mr.line = &line;
                    fit(line.comment, 240);   // counts what the text loses; written from the line
                    check(line.unitsOrOne(), 12, 3, QStringLiteral("las unidades de la medición"), c.code);
                    for (const auto &d : {line.length, line.width})
                        if (d)
                            check(*d, 12, 3, QStringLiteral("una dimensión de la medición"), c.code);
                    if (line.height)
                        check(*line.height, 13, 3, QStringLiteral("una dimensión de la medición"), c.code);
                    medic.push_back(std::move(mr));
                }
        }
    }

    if (m_o.descompuestos) {
        int pos = 0;
        for (const FiebdcLink &l : c.children) {
            ++pos;
            DescRow d;
            d.row = uint32_t(index);
            d.orden = 10 * pos;
            d.link = &l;
            const QString codigo = fit(l.childCode, 15);
            d.cant = l.quantity;
            d.factor = l.factor;
            if (l.child >= 0) {
                const FiebdcConcept &child = m_b.concepts[size_t(l.child)];
                d.child = l.child;
                LineText &t = m_lineTexts[size_t(l.child)];
                if (!t.made) {
                    const int before = fit.replaced();
                    t.text = fit(child.summary, 240);
                    t.replaced = fit.replaced() - before;
                    t.made = true;
                } else {
                    fit.count(t.replaced);
                }
                d.precio = child.priceStated ? child.price : itemPrice(l.child);
                if (m_o.importarA == FiebdcTipoPrecio::Ambos)
                    d.pcost = d.precio;
            }
            fitLine(d, codigo, c.code);
            descomp.push_back(std::move(d));
        }
    }
}

// --- Writing -------------------------------------------------------------------------------

// Rows go into a locked table straight through its store: the record bytes are the ones a
// cursor's append and post write (same conversions, same refusals with the same messages),
// without a cursor's per-field and per-row bookkeeping, which costs more than the row itself.
// The last row of each table still goes through the cursor, so that it ends on that row as
// after a plain append and post.
class StoreRows {
public:
    explicit StoreRows(data::Table &t)
        : m_t(t), m_store(*t.store()), m_buf(m_store.schema().recordLength()), m_template(m_buf.size())
    {
        data::codec::blankRecord(m_store.schema(), m_template.data());
    }

    // Schema index of a field of the table (a missing field throws as the cursor does).
    int field(const QString &name)
    {
        const data::Field &f = m_t[name];
        const int i = m_store.schema().indexOf(f.fieldName().toStdString());
        if (i < 0)
            throw data::DataError(m_t.name() + QStringLiteral(": no tiene el campo ") + name);
        if (size_t(i) >= m_context.size())
            m_context.resize(size_t(i) + 1);
        m_context[size_t(i)] = m_t.name() + QLatin1Char('.') + f.fieldName();
        m_fields.push_back(&m_t[name]);
        m_index.push_back(i);
        m_numbers.emplace_back();
        m_texts.emplace_back();
        return int(m_index.size()) - 1;
    }

    // A value every row has: converted once, into the record each row starts from.
    void fixed(int f, const QVariant &value)
    {
        m_fixed.emplace_back(f, value);
        write(f, m_template.data(), m_fixedMemos, value);
        m_memosChanged = true;
    }

    void begin()
    {
        std::memcpy(m_buf.data(), m_template.data(), m_buf.size());
        // Most tables set no memo of their own in a row: the shared ones stay as they are.
        if (m_memosChanged) {
            m_memos = m_fixedMemos;
            m_memosChanged = false;
        }
    }
    void set(int f, const QVariant &value)
    {
        if (desc(f).isMemo())
            m_memosChanged = true;
        write(f, m_buf.data(), m_memos, value);
    }
    // Numbers and plain texts are laid out here the way the record codec lays them out; anything
    // else (and anything the codec would refuse) goes through the codec.
    void set(int f, double v)
    {
        const xbase::FieldDesc &d = desc(f);
        // The same few values come back row after row (orders, factors, the prices of the
        // basic prices): their bytes are laid out once per field.
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        NumberSlot *slot = nullptr;
        if (d.length <= sizeof(NumberSlot::bytes)) {
            std::vector<NumberSlot> &cache = m_numbers[size_t(f)];
            if (cache.empty())
                cache.resize(kNumberSlots);
            slot = &cache[size_t((bits * 0x9E3779B97F4A7C15ULL) >> 58)];
            if (slot->length == d.length && slot->bits == bits) {
                std::memcpy(m_buf.data() + d.offset, slot->bytes, d.length);
                return;
            }
        }
        if (data::codec::tryWriteNumber(d, m_buf.data(), v)) {
            if (slot) {
                slot->bits = bits;
                slot->length = uint8_t(d.length);
                std::memcpy(slot->bytes, m_buf.data() + d.offset, d.length);
            }
            return;
        }
        set(f, QVariant(v));
    }
    void set(int f, int v) { set(f, double(v)); }
    // Blank: no value.
    void set(int f, const std::optional<double> &v)
    {
        if (v)
            set(f, *v);
        else
            set(f, QVariant());
    }
    void set(int f, const QString &text)
    {
        const xbase::FieldDesc &d = desc(f);
        // Rows of one item or chapter share its texts: the last one of each field is kept (a
        // copy, so that its characters stay as they were) with the bytes it gave.
        TextSlot &last = m_texts[size_t(f)];
        if (!last.text.isNull() && last.text.constData() == text.constData() && last.text.size() == text.size()) {
            std::memcpy(m_buf.data() + d.offset, last.bytes.data(), last.bytes.size());
            return;
        }
        if (data::codec::tryWriteLatin1Text(d, m_buf.data(), text)) {
            if (!text.isNull()) {
                last.text = text;
                last.bytes.assign(m_buf.data() + d.offset, m_buf.data() + d.offset + d.length);
            }
            return;
        }
        set(f, QVariant(text));
    }

    void post()
    {
        try {
            m_store.appendRecord(m_buf.data(), m_memos);
        } catch (const xbase::LockError &) {
            throw data::LockConflictError(m_t.name());
        } catch (const xbase::Error &e) {
            throw data::DataError(QString::fromUtf8(e.what()));
        }
    }

    // The same row through the cursor (fixed values included).
    struct Cursor {
        StoreRows &w;
        template <class T> void set(int f, const T &value) { w.m_fields[size_t(f)]->setValue(QVariant(value)); }
        void set(int f, const std::optional<double> &v) { w.m_fields[size_t(f)]->setValue(v ? QVariant(*v) : QVariant()); }
    };
    Cursor cursor()
    {
        for (const auto &[f, value] : m_fixed)
            m_fields[size_t(f)]->setValue(value);
        return Cursor{*this};
    }

private:
    const xbase::FieldDesc &desc(int f) const { return m_store.schema()[size_t(m_index[size_t(f)])]; }

    void write(int f, uint8_t *record, data::MemoMap &memos, const QVariant &value)
    {
        const int i = m_index[size_t(f)];
        const xbase::FieldDesc &d = m_store.schema()[size_t(i)];
        if (d.isMemo()) {
            QByteArray bytes;
            if (value.isValid() && !value.isNull()) {
                const QString text = value.toString();
                if (!latin1(text))
                    data::codec::encodeText(text, m_context[size_t(i)]); // refuses what the code page cannot hold
                bytes = text.toUtf8();
            }
            memos[i] = bytes;
        } else {
            data::codec::writeValue(d, record, value, m_context[size_t(i)]);
        }
    }

    // Characters the code page holds as the same byte: ASCII and U+00A0..U+00FF.
    static bool latin1(char16_t u) { return u < 0x80 || (u >= 0xA0 && u <= 0xFF); }
    static bool latin1(const QString &text)
    {
        for (QChar c : text)
            if (!latin1(c.unicode()))
                return false;
        return true;
    }

    data::Table &m_t;
    data::Store &m_store;
    std::vector<uint8_t> m_buf, m_template;
    data::MemoMap m_memos, m_fixedMemos;
    bool m_memosChanged = true;   // m_memos is not m_fixedMemos
    std::vector<std::pair<int, QVariant>> m_fixed;
    std::vector<QString> m_context;
    std::vector<data::Field *> m_fields;
    std::vector<int> m_index;

    static constexpr size_t kNumberSlots = 64;
    struct NumberSlot {
        uint64_t bits = 0;
        uint8_t length = 0;   // 0: empty
        uint8_t bytes[23];
    };
    std::vector<std::vector<NumberSlot>> m_numbers;   // by field as numbered by field()
    struct TextSlot {
        QString text;
        std::vector<uint8_t> bytes;
    };
    std::vector<TextSlot> m_texts;
};

// Writes `rows` with `fill(sink, row)`: all but the last straight to the store, the last
// through the cursor.
template <class Rows, class Fill> void writeRows(data::Table &t, StoreRows &w, const Rows &rows, Fill &&fill)
{
    const size_t n = rows.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        w.begin();
        fill(w, rows[i], i);
        w.post();
    }
    if (n > 0) {
        t.append();
        StoreRows::Cursor c = w.cursor();
        fill(c, rows[n - 1], n - 1);
        t.post();
    }
}

// Every row of a table, through a cursor of its own in physical order (no order to keep up
// while rows go).
void deleteAll(data::Connection &c, const QString &table)
{
    data::Table t(c, table);
    t.open();
    data::ControlsGuard controls(t);
    t.first();
    while (!t.eof())
        t.deleteRecord();
}

bool hasRows(data::Connection &c, const QString &table)
{
    data::Table t(c, table);
    t.open();
    return !t.isEmpty();
}

// A budget is certified once a certification has been issued on it (TABCERT) or a quantity
// has been certified on one of its items (CODCERT).
QString certifiedBudget(data::Connection &c)
{
    data::Table tabCert(c, QStringLiteral("TabCert.dbf"), QStringLiteral("TabCert"));
    tabCert.open();
    tabCert.first();
    if (!tabCert.eof())
        return tabCert.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
    data::Table codCert(c, QStringLiteral("CODCERT.dbf"), QStringLiteral("Certific"));
    codCert.open();
    data::Field &cant = codCert.fieldByName(QStringLiteral("CANTCERT"));
    for (codCert.first(); !codCert.eof(); codCert.next())
        if (cant.asFloat() != 0)
            return codCert.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
    return QString();
}

void setText(data::Progress *p, const QString &text)
{
    if (p)
        p->setText(text);
}

} // namespace

// --- Tables ----------------------------------------------------------------------------------

FiebdcImportTables::FiebdcImportTables(data::Connection &dbObra) : m_connection(dbObra)
{
    Presup = std::make_unique<data::Table>(dbObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presup"));
    Presup->setIndexFieldNames(kTreeOrder);
    PresupAux = std::make_unique<data::Table>(dbObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("PresupAux"));
    PresupAux->setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
    Medicion = std::make_unique<data::Table>(dbObra, QStringLiteral("MEDIC.DBF"), QStringLiteral("Medicion"));
    Medicion->setIndexFieldNames(kLineOrder);
    Medicion->setMasterSource(Presup.get(), QStringLiteral("NOBRA;NUMPRE;MASTER;SUBCAP"));
    MedicionAux = std::make_unique<data::Table>(dbObra, QStringLiteral("MEDIC.DBF"), QStringLiteral("MedicionAux"));
    MedicionAux->setIndexFieldNames(kLineOrder);
    Descompuesto = std::make_unique<data::Table>(dbObra, QStringLiteral("DESCOMP.DBF"), QStringLiteral("Descompuesto"));
    Descompuesto->setIndexFieldNames(kLineOrder);
    Conceptos = std::make_unique<data::Table>(dbObra, QStringLiteral("TOTALES.DBF"), QStringLiteral("Conceptos"));
    ConcDescomp = std::make_unique<data::Table>(dbObra, QStringLiteral("CONCDESCOMP.DBF"), QStringLiteral("ConcDescomp"));
}

FiebdcImportTables::~FiebdcImportTables()
{
    // Details before their master.
    Medicion.reset();
}

void FiebdcImportTables::open()
{
    for (data::Table *t : {Presup.get(), PresupAux.get(), Medicion.get(), MedicionAux.get(), Descompuesto.get(),
                           Conceptos.get(), ConcDescomp.get()})
        t->open();
}

void FiebdcImportTables::close()
{
    for (data::Table *t : {Medicion.get(), Presup.get(), PresupAux.get(), MedicionAux.get(), Descompuesto.get(),
                           Conceptos.get(), ConcDescomp.get()})
        t->close();
}

// --- Rules -----------------------------------------------------------------------------------

QString FiebdcCabecera(const FiebdcBudget &b)
{
    return QStringLiteral("PROPIEDAD : ") + b.owner + QStringLiteral(" | VERSION BC3 : ") + b.formatVersion;
}

double FiebdcBeneficio(const FiebdcBudget &b)
{
    return b.parameters.profit.value_or(0);
}

QString FiebdcNumeroPresupuesto(FiebdcImportTables &t, bool nuevoPresupuesto)
{
    data::Table &p = *t.PresupAux;
    data::CursorGuard guard(p);
    p.cancelRange();
    p.setFiltered(false);
    p.setIndexFieldNames(kTreeOrder);
    if (p.isEmpty() || !nuevoPresupuesto)
        return QStringLiteral("0001");
    p.last();
    bool ok = false;
    const int last = p.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed().toInt(&ok);
    if (!ok)
        throw data::DataError(QStringLiteral("El último número de presupuesto de la obra («%1») no es un número")
                                  .arg(p.fieldByName(QStringLiteral("NUMPRE")).asString()));
    if (last >= 9999)
        throw data::DataError(QStringLiteral("La obra ya tiene el presupuesto 9999: no se pueden añadir más"));
    return core::PadZeros(QString::number(last + 1), 4);
}

FiebdcImportResult ImportaPresupuestoFIEBDC(FiebdcImportTables &t, const QString &codigoObra, const FiebdcBudget &b,
                                            const FiebdcImportOptions &options, data::Progress *progress)
{
    if (b.root < 0 || b.tree.children.empty())
        throw data::DataError(QStringLiteral("El fichero no contiene ningún capítulo ni partida que importar"));

    for (data::Table *ds : {t.Presup.get(), t.PresupAux.get(), t.Medicion.get(), t.MedicionAux.get(),
                            t.Descompuesto.get(), t.Conceptos.get(), t.ConcDescomp.get()})
        if (!ds->active())
            ds->open();

    FiebdcImportResult result;
    result.benind = FiebdcBeneficio(b);

    // Every row is planned and checked before the tables are touched.
    Planner plan(b, options);
    plan.plan();
    result.warnings = b.warnings + plan.warnings;
    if (plan.fit.replaced() > 0)
        result.warnings << QStringLiteral("%1 caracteres que las tablas no admiten se han sustituido por «?»")
                               .arg(plan.fit.replaced());

    if (!options.nuevoPresupuesto) {
        const QString certified = certifiedBudget(t.connection());
        if (!certified.isNull())
            throw data::DataError(QStringLiteral("No se pueden sustituir los presupuestos de la obra porque el "
                                                 "presupuesto %1 está certificado. Marque «Añadir nuevo "
                                                 "Presupuesto» para importar el fichero como un presupuesto nuevo.")
                                      .arg(certified));
    }

    // The tables the import writes are locked whole while it writes them: nobody else changes
    // them half-way, and their rows reach the files in bulk when the locks go.
    std::vector<std::unique_ptr<data::TableLockGuard>> tableLocks;
    for (data::Table *ds : {t.Presup.get(), t.MedicionAux.get(), t.Descompuesto.get()})
        tableLocks.push_back(std::make_unique<data::TableLockGuard>(*ds));
    if (!options.nuevoPresupuesto)
        for (data::Table *ds : {t.Conceptos.get(), t.ConcDescomp.get()})
            tableLocks.push_back(std::make_unique<data::TableLockGuard>(*ds));

    result.numPre = FiebdcNumeroPresupuesto(t, options.nuevoPresupuesto);
    if (!options.nuevoPresupuesto) {
        setText(progress, QStringLiteral("Borrando los presupuestos de la obra..."));
        data::Connection &c = t.connection();
        deleteAll(c, QStringLiteral("CODPRE.DBF"));
        deleteAll(c, QStringLiteral("MEDIC.DBF"));
        deleteAll(c, QStringLiteral("DESCOMP.DBF"));
        if (hasRows(c, QStringLiteral("TOTALES.DBF"))) {
            deleteAll(c, QStringLiteral("TOTALES.DBF"));
            deleteAll(c, QStringLiteral("CONCDESCOMP.DBF"));
        }
        for (data::Table *ds : {t.Presup.get(), t.PresupAux.get(), t.MedicionAux.get(), t.Descompuesto.get(),
                                t.Conceptos.get(), t.ConcDescomp.get()})
            ds->refresh();
    }

    const QString version = (options.version.isNull()
                                 ? core::FileVersionText(QCoreApplication::applicationFilePath(), 2)
                                 : options.version)
                                .left(4);
    const QString obra = codigoObra.left(8);
    const QString &numPre = result.numPre;
    const QDate hoy = (options.ahora.isValid() ? options.ahora : QDateTime::currentDateTime()).date();

    // The tree rows.
    {
        data::Table &p = *t.Presup;
        data::ControlsGuard controls(p);
        StoreRows w(p);
        const int fNobra = w.field(QStringLiteral("NOBRA")), fNumpre = w.field(QStringLiteral("NUMPRE")),
                  fCap = w.field(QStringLiteral("CAP")), fSubcap = w.field(QStringLiteral("SUBCAP")),
                  fNivel = w.field(QStringLiteral("NIVEL")), fCodigo = w.field(QStringLiteral("CODIGO")),
                  fMaster = w.field(QStringLiteral("MASTER")), fOrden = w.field(QStringLiteral("ORDEN")),
                  fUd = w.field(QStringLiteral("UD")), fCant = w.field(QStringLiteral("CANT")),
                  fDenompre = w.field(QStringLiteral("DENOMPRE")), fDesc1 = w.field(QStringLiteral("DESC1")),
                  fPremob = w.field(QStringLiteral("PREMOB")), fPremat = w.field(QStringLiteral("PREMAT")),
                  fBenind = w.field(QStringLiteral("BENIND")), fMedaux = w.field(QStringLiteral("MEDAUX")),
                  fVer = w.field(QStringLiteral("VER"));
        if (progress)
            progress->setMaximum(int(plan.presup.size()));
        w.fixed(fNobra, obra);
        w.fixed(fNumpre, numPre);
        w.fixed(fBenind, result.benind);
        w.fixed(fMedaux, 0.0);
        w.fixed(fVer, version);
        writeRows(p, w, plan.presup, [&](auto &row, const PresupRow &r, size_t i) {
            const int n = int(i) + 1;
            if (progress && (n & 255) == 0) {
                progress->setText(QStringLiteral("Creando Estructura de Presupuesto... ") + r.codigo);
                progress->setPosition(n);
            }
            row.set(fCap, r.cap);
            row.set(fSubcap, r.subcap);
            row.set(fNivel, r.nivel);
            row.set(fCodigo, r.codigo);
            row.set(fMaster, r.master);
            row.set(fOrden, r.orden);
            row.set(fUd, r.ud);
            row.set(fCant, r.cant);
            row.set(fDenompre, r.denompre);
            if (!r.desc1.isEmpty())
                row.set(fDesc1, r.desc1);
            row.set(fPremob, r.premob);
            row.set(fPremat, r.premat);
        });
        for (const PresupRow &r : plan.presup) {
            if (r.nivel == 9)
                ++result.items;
            else if (r.nivel > 0)
                ++result.chapters;
        }
    }

    // Measurement lines.
    if (!plan.medic.empty()) {
        setText(progress, QStringLiteral("Importando Mediciones de Presupuesto..."));
        data::Table &m = *t.MedicionAux;
        data::ControlsGuard controls(m);
        StoreRows w(m);
        const int fNpre = w.field(QStringLiteral("NPRE")), fNumpre = w.field(QStringLiteral("NUMPRE")),
                  fCap = w.field(QStringLiteral("CAP")), fSubcap = w.field(QStringLiteral("SUBCAP")),
                  fMaster = w.field(QStringLiteral("MASTER")), fOrden = w.field(QStringLiteral("ORDEN")),
                  fDesc = w.field(QStringLiteral("DESC")), fCant = w.field(QStringLiteral("CANT")),
                  fDim1 = w.field(QStringLiteral("DIM1")), fDim2 = w.field(QStringLiteral("DIM2")),
                  fDim3 = w.field(QStringLiteral("DIM3")), fFormula = w.field(QStringLiteral("FORMULA"));
        w.fixed(fNpre, obra);
        w.fixed(fNumpre, numPre);
        w.fixed(fFormula, QString());
        writeRows(m, w, plan.medic, [&](auto &row, const MedRow &r, size_t) {
            const PresupRow &item = plan.presup[r.row];
            row.set(fCap, item.cap);
            row.set(fSubcap, item.subcap);
            row.set(fMaster, item.master);
            row.set(fOrden, double(r.orden));
            const FiebdcMeasurementLine &line = *r.line;
            row.set(fDesc, TextFitter::Again(line.comment, 240));
            row.set(fCant, line.unitsOrOne());
            row.set(fDim1, line.length);
            row.set(fDim2, line.width);
            row.set(fDim3, line.height);
        });
        result.measurementLines = int(plan.medic.size());
    }

    // Decomposition lines of the items.
    if (!plan.descomp.empty()) {
        setText(progress, QStringLiteral("Importando Precios Descompuestos de Presupuesto..."));
        data::Table &d = *t.Descompuesto;
        data::ControlsGuard controls(d);
        StoreRows w(d);
        const int fNpre = w.field(QStringLiteral("NPRE")), fNumpre = w.field(QStringLiteral("NUMPRE")),
                  fCap = w.field(QStringLiteral("CAP")), fSubcap = w.field(QStringLiteral("SUBCAP")),
                  fMaster = w.field(QStringLiteral("MASTER")), fOrden = w.field(QStringLiteral("ORDEN")),
                  fTipo = w.field(QStringLiteral("TIPO")), fCodigo = w.field(QStringLiteral("CODIGO")),
                  fDesclinea = w.field(QStringLiteral("DESCLINEA")), fCant = w.field(QStringLiteral("CANT")),
                  fFactor = w.field(QStringLiteral("FACTOR")), fPrecio = w.field(QStringLiteral("PRECIO")),
                  fPcost = w.field(QStringLiteral("PCOST")), fData = w.field(QStringLiteral("DATA"));
        w.fixed(fNpre, obra);
        w.fixed(fNumpre, numPre);
        w.fixed(fData, hoy);
        writeRows(d, w, plan.descomp, [&](auto &row, const DescRow &r, size_t) {
            const PresupRow &item = plan.presup[r.row];
            row.set(fCap, item.cap);
            row.set(fSubcap, item.subcap);
            row.set(fMaster, item.master);
            row.set(fOrden, double(r.orden));
            row.set(fTipo, plan.lineType(r));
            row.set(fCodigo, TextFitter::Again(r.link->childCode, 15));
            row.set(fDesclinea, plan.lineText(r));
            row.set(fCant, r.cant);
            row.set(fFactor, r.factor);
            row.set(fPrecio, r.precio);
            row.set(fPcost, r.pcost);
        });
        result.decompositionLines = int(plan.descomp.size());
    }
    // Released here rather than on the way out, so that a failure to write is reported.
    for (auto &lock : tableLocks)
        lock->release();
    return result;
}

FiebdcImportResult ImportaFicheroFIEBDC(FiebdcImportTables &t, const QString &codigoObra, const QString &fileName,
                                        const FiebdcImportOptions &options, data::Progress *progress)
{
    const FiebdcBudget b = FiebdcReader::ReadFile(fileName, progress);
    return ImportaPresupuestoFIEBDC(t, codigoObra, b, options, progress);
}

} // namespace works
