#include "works/FiebdcImport.h"
#include "works/CabeEnCampo.h"
#include "works/PresupuestosCerrados.h"

#include "core/PimbrelFiles.h"
#include "core/PimbrelText.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/RecordCodec.h"
#include "data/Repair.h"
#include "xbase/Error.h"
#include "works/FiebdcReader.h"
#include "xbase/Codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace works {

namespace {

const QString kTreeOrder = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");
const QString kLineOrder = QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");

// --- What the tables can hold ------------------------------------------------------------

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
            if (!data::codec::storableText(d[i])) {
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

// Text whose every character the tables hold as it is: nothing in it is replaced, and its UTF-8
// bytes are what a QString of it gives back. Decoded here strictly (shortest forms, no
// surrogates, nothing past U+FFFF): anything else is left to QString, as before.
bool storableUtf8(const FiebdcText &utf8)
{
    return walkUtf8(reinterpret_cast<const unsigned char *>(utf8.data()), utf8.size(),
                    [](uint32_t c) { return c <= 0xFFFF && data::codec::storableText(QChar(char16_t(c))); });
}

// A code as the tables keep it (15 characters, characters they lack as "?").
QString FiebdcCode(const QString &key)
{
    return TextFitter::Again(key, 15);
}

// Amounts in messages, as the program shows them.
QString FiebdcImporte(double v)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), v);
}

// Quantities, factors and unit prices in messages: written the way the amounts beside them are
// (thousands grouped, decimal comma), with the decimals they have, up to six.
QString FiebdcCifra(double v)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.######"), v);
}

// --- The rows, planned twice: once to check them all before anything is written, and again
// as they are written, so that no table's rows are ever held whole ---------------------------

struct PresupRow {
    QString cap, subcap, codigo, master, ud, denompre;
    // DESC1 is the long text of this concept, decoded and fitted again as the row is written:
    // the rows would otherwise hold every long text in UTF-16 until the last one is written.
    int desc1 = -1;
    int nivel = 0;
    double orden = 0, cant = 0, premob = 0, premat = 0, medaux = 0;
};

// A measurement line's values are the file's, as they are: the row keeps the line itself.
struct MedRow {
    int orden = 0;
    const FiebdcMeasurementLine *line = nullptr;
};

// Lines take their type and text from their concept (Planner::lineText), which many lines share.
struct DescRow {
    int orden = 0;
    int child = -1;
    const FiebdcLink *link = nullptr;   // CODIGO: the code the list writes; null: the rounding line
    double cant = 0, factor = 1, precio = 0, pcost = 0;
};

// What a value becomes in an N field with `decimals` decimals.
double stored(double v, int decimals)
{
    static const double p10[] = {1, 1e1, 1e2, 1e3, 1e4};
    const double scale = p10[std::clamp(decimals, 0, 4)];
    return std::nearbyint(v * scale) / scale;
}

// The program's rounding of amounts: half to even, in long double.
double roundDec(int decimals, double v)
{
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long double x = static_cast<long double>(v) * scale;
    if (!std::isfinite(static_cast<double>(x)) || std::fabs(static_cast<double>(x)) > 9e15)
        return v;
    // rintl rounds as nearbyintl does (the current mode), without saving and restoring the
    // floating-point environment around it: it is called for every item, three times.
    return static_cast<double>(std::rintl(x) / scale);
}

// The chapters of the tree as rows are made for them: where their items go, and the figures
// the import's own check compares with the file's.
struct ChapterPlan {
    size_t row = 0;              // its PresupRow
    int nextOrder = 0;           // the next free item position for items of flattened chapters
    double stated = 0;           // the file's price for the chapter's whole amount
    bool priceStated = false;
    double imported = 0;         // the amount its items come to in the program
    double slack = 0;            // what the writing program's and this program's roundings allow
    double file = 0;             // the amount its items come to in the file's own figures
    double fileSlack = 0;        // what the writing program's rounding allows them
    int items = 0;
};

// Where the planned rows go, table by table, in the order they are written. A line comes with
// the item row it belongs to (whose prices are not final yet: only its keys are).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void presup(const PresupRow &r) = 0;
    virtual void medic(const PresupRow &item, const MedRow &r) = 0;
    virtual void descomp(const PresupRow &item, const DescRow &r) = 0;
};

// Counts the rows of each table.
class RowCounter : public RowSink {
public:
    void presup(const PresupRow &r) override
    {
        ++presupRows;
        if (r.nivel == 9)
            ++items;
        else if (r.nivel > 0)
            ++chapters;
    }
    void medic(const PresupRow &, const MedRow &) override { ++medicRows; }
    void descomp(const PresupRow &, const DescRow &) override { ++descompRows; }

    size_t presupRows = 0, medicRows = 0, descompRows = 0;
    int items = 0, chapters = 0;
};

class Planner {
public:
    // `keepTexts`: the rows are written, with every text; otherwise only counted, with the texts
    // that may lose characters looked at and those of items left out.
    Planner(const FiebdcBudget &b, const FiebdcImportOptions &o, RowSink &sink, bool keepTexts)
        : m_b(b), m_o(o), m_sink(sink), m_keepTexts(keepTexts)
    {
        m_usedChapterCodes.insert(QStringLiteral("00"));
    }

    void plan();

    QStringList warnings;
    TextFitter fit;
    // The budget's total as the program computes it from the planned rows, and the file's.
    double importedTotal = 0;
    QString totalWarning;   // empty when the file's figures and the rows agree

    // TIPO and DESCLINEA of a decomposition line.
    QString lineType(const DescRow &d) const
    {
        return d.child >= 0 ? m_b.concepts[size_t(d.child)].decompositionType() : QString();
    }
    QString lineCode(const DescRow &d) const { return d.link ? TextFitter::Again(m_b.codeOf(*d.link), 15) : QString(); }
    // The budget carries the ~K indirect costs in its items: the file's unit prices include them
    // or, where its chapters' and root's prices say they come on top of the unit prices, every
    // item adds them. Where the file states no such prices, some item's price is its
    // decomposition plus them, or no decomposition tells otherwise (the standard's meaning of CI).
    bool indirectInPrices() const
    {
        return m_ciStated != CiStated::Unknown || m_withIndirect > 0 || m_compared == 0;
    }
    const QString &lineText(const DescRow &d) const
    {
        static const QString none;
        static const QString rounding = QStringLiteral("Redondeo del precio del fichero");
        if (!d.link)
            return rounding;
        return d.child >= 0 ? m_lineTexts[size_t(d.child)] : none;
    }

private:
    void chapter(const FiebdcNode &n, size_t parent, double multiplier, const QString &code);
    void children(const FiebdcNode &n, size_t self, double multiplier);
    void item(const FiebdcNode &n, size_t parent, double multiplier, int order);
    std::vector<QString> subChapterCodes(const PresupRow &parent, const std::vector<const FiebdcNode *> &chapters);
    QString subcap(int order);
    double itemPrice(int conceptIndex) const;
    void check(double v, int length, int decimals, const QString &what, const QString &code);
    void fitLine(DescRow &d, const QString &code);
    void countCode(const FiebdcLink &l);
    // Counts what a row's long text loses to the table; the text itself is fitted when written.
    void fitText(PresupRow &r, int conceptIndex)
    {
        const FiebdcText &text = m_b.concepts[size_t(conceptIndex)].textUtf8;
        if (text.isEmpty())
            return;
        // Counted once: rows planned again to be written are counted already.
        if (!m_keepTexts && !storableUtf8(text))
            fit(m_b.concepts[size_t(conceptIndex)].text(), 0);
        r.desc1 = conceptIndex;
    }
    double rounded(double v, int decimals);
    // Where the file's stated prices of its chapters and root put the indirect costs.
    enum class CiStated { Unknown, InPrices, OnTop };
    CiStated ciFromStatedPrices() const;
    double fileAmount(const FiebdcNode &n, double multiplier, std::vector<std::pair<double, double>> &stated) const;
    void addAmount(size_t chapterRow, double amount, double slack, double fileAmount, double fileSlack);
    void compareTotals();

    // The row numbered `n` in CODPRE order, of the root or a chapter (an item's is gone once
    // written).
    const PresupRow &row(size_t n) const { return m_rows.find(n).value(); }
    // Numbers the row and hands it to the sink; the rows of the root and the chapters stay for
    // the rows below them and the check of the totals.
    size_t add(PresupRow &&r);

    const FiebdcBudget &m_b;
    const FiebdcImportOptions &m_o;
    RowSink &m_sink;
    QHash<size_t, PresupRow> m_rows;
    size_t m_rowCount = 0;
    QSet<QString> m_usedChapterCodes;
    const bool m_keepTexts;
    // A concept's summary as its decomposition lines keep it (when the rows are written),
    // fitted the first time a line names it, and the characters it loses (-1: not yet fitted),
    // which each later line counts again. The same for the codes the lines list.
    std::vector<QString> m_lineTexts;
    std::vector<int> m_lineReplaced, m_codeReplaced;
    std::vector<QString> m_subcaps;   // SUBCAP of the n-th position (order 10 × n)
    // Every concept's price, summed from its decomposition where the file states none.
    std::vector<double> m_prices;
    // The chapter rows by their PresupRow, and the chain of chapters above each one.
    QHash<size_t, ChapterPlan> m_chapters;
    QHash<size_t, size_t> m_parentChapter;
    std::vector<size_t> m_chapterOrder;   // chapter rows in tree order
    double m_ci = 0;                      // the ~K indirect costs
    CiStated m_ciStated = CiStated::Unknown;
    double m_fileRounding = 0.005;        // what the writing program's rounding moves an amount
    int m_withIndirect = 0;               // items whose price includes them
    int m_compared = 0;                   // items whose price could be compared with their lines
    int m_rounded = 0;                    // quantities with more decimals than their field
    int m_roundingLines = 0;
    int m_priceNotDecomposition = 0;      // items whose price is not their decomposition's
    int m_flattened = 0;
    int m_lineMeasurements = 0;           // measurement lines of links that are not items
};

// The line tables hold quantities up to 99999.9999, factors up to 999.9999 and prices up to
// 9999999.9999, less than files in pesetas write. A line's amount is price × factor ×
// quantity, so powers of ten can move from an oversized field into one with room without
// changing it.
void Planner::fitLine(DescRow &d, const QString &code)
{
    const double factor = d.factor, cant = d.cant, precio = d.precio;
    const auto priceFits = [&](double scale) { return CabeEnCampo(d.precio * scale, 12, 4) && CabeEnCampo(d.pcost * scale, 12, 4); };
    const auto scalePrice = [&](double scale) {
        d.precio *= scale;
        d.pcost *= scale;
    };
    for (int guard = 0; guard < 24; ++guard) {
        const bool cantOk = CabeEnCampo(d.cant, 10, 4), priceOk = priceFits(1);
        if (cantOk && priceOk)
            break;
        bool moved = true;
        if (!cantOk && CabeEnCampo(d.factor * 10, 8, 4)) {
            d.cant /= 10;
            d.factor *= 10;
        } else if (!cantOk && priceFits(10)) {
            d.cant /= 10;
            scalePrice(10);
        } else if (cantOk && CabeEnCampo(d.factor * 10, 8, 4)) {
            scalePrice(0.1);
            d.factor *= 10;
        } else if (cantOk && CabeEnCampo(d.cant * 10, 10, 4)) {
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
                        .arg(lineCode(d), code, FiebdcCifra(cant), FiebdcCifra(factor), FiebdcCifra(precio),
                             FiebdcCifra(d.cant), FiebdcCifra(d.factor), FiebdcCifra(d.precio));
    check(d.cant, 10, 4, QStringLiteral("la cantidad del descompuesto"), code);
    check(d.factor, 8, 4, QStringLiteral("el factor del descompuesto"), code);
    check(d.precio, 12, 4, QStringLiteral("el precio del descompuesto"), code);
    check(d.pcost, 12, 4, QStringLiteral("el coste del descompuesto"), code);
}

// Counts what the code a decomposition line lists loses to its field: once for each code.
void Planner::countCode(const FiebdcLink &l)
{
    if (l.codeHashes != 0) {
        fit(m_b.codeOf(l), 15);
        return;
    }
    int &replaced = m_codeReplaced[size_t(l.key)];
    if (replaced < 0) {
        const int before = fit.replaced();
        fit(m_b.keyOf(l), 15);
        replaced = fit.replaced() - before;
    } else {
        fit.count(replaced);
    }
}

void Planner::check(double v, int length, int decimals, const QString &what, const QString &code)
{
    if (!CabeEnCampo(v, length, decimals))
        throw data::DataError(QStringLiteral("El valor %1 de %2 del concepto «%3» no cabe en la tabla "
                                             "(%4 cifras con %5 decimales): el presupuesto no se ha importado")
                                  .arg(data::FormatFloat(QStringLiteral("###,###,##0.") + QString(decimals, QLatin1Char('0')), v),
                                       what, code,
                                       QString::number(length - (decimals > 0 ? 1 : 0)), QString::number(decimals)));
}

size_t Planner::add(PresupRow &&r)
{
    const size_t n = m_rowCount++;
    m_sink.presup(r);
    if (r.nivel != 9)
        m_rows.insert(n, std::move(r));
    return n;
}

double Planner::itemPrice(int conceptIndex) const
{
    return conceptIndex < 0 ? 0 : m_prices[size_t(conceptIndex)];
}

// A quantity as its field keeps it; one that loses decimals is counted for the warning.
double Planner::rounded(double v, int decimals)
{
    const double r = stored(v, decimals);
    if (std::fabs(r - v) > 1e-9 * std::max(1.0, std::fabs(v)))
        ++m_rounded;
    return r;
}

void Planner::addAmount(size_t chapterRow, double amount, double slack, double fileAmount, double fileSlack)
{
    for (auto it = m_chapters.find(chapterRow); it != m_chapters.end();) {
        it->imported += amount;
        it->slack += slack;
        it->file += fileAmount;
        it->fileSlack += fileSlack;
        ++it->items;
        const auto up = m_parentChapter.constFind(it.key());
        if (up == m_parentChapter.constEnd())
            break;
        it = m_chapters.find(*up);
    }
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

void Planner::plan()
{
    m_prices = m_b.prices();
    {
        // Files that state whole prices (pesetas) round every amount to a whole unit.
        const FiebdcConcept &root = m_b.concepts[size_t(m_b.root)];
        m_fileRounding = root.priceStated && root.price == std::floor(root.price) ? 0.5 : 0.005;
    }
    m_ci = m_b.parameters.indirectCosts.value_or(0);
    m_ciStated = m_ci != 0 ? ciFromStatedPrices() : CiStated::Unknown;
    const FiebdcConcept &root = m_b.concepts[size_t(m_b.root)];
    PresupRow r;
    r.cap = QStringLiteral("00");
    r.subcap = QStringLiteral("0000");
    r.master = QStringLiteral("00");
    r.codigo = QStringLiteral("00");
    r.nivel = 0;
    r.orden = 0;
    r.cant = 1;
    if (m_o.descompuestos) {
        m_lineReplaced.assign(m_b.concepts.size(), -1);
        m_codeReplaced.assign(m_b.keys.size(), -1);
        if (m_keepTexts)
            m_lineTexts.resize(m_b.concepts.size());
    }
    QString name = root.summary();
    if (name.isEmpty()) {
        name = root.key;
        if (core::IsInteger(name))
            name = QStringLiteral("BC3") + name;
    }
    r.denompre = fit(name, 240);
    r.ud = fit(root.unit(), 3);
    fitText(r, m_b.root);
    const double price = root.priceStated ? root.price : 0;
    (m_o.importarA == FiebdcTipoPrecio::Presupuesto ? r.premob : r.premat) = price;
    check(price, 16, 4, QStringLiteral("el precio"), root.code);
    add(std::move(r));
    std::vector<const FiebdcNode *> top;
    for (const FiebdcNode &n : m_b.tree.children)
        top.push_back(&n);
    const std::vector<QString> codes = subChapterCodes(row(0), top);
    for (size_t i = 0; i < top.size(); ++i)
        chapter(*top[i], 0, 1, codes[i]);

    if (m_flattened > 0)
        warnings << QStringLiteral("%1 capítulos anidados más de lo que admiten los códigos de la tabla se han "
                                   "importado dentro de su capítulo superior, con sus partidas")
                        .arg(m_flattened);
    if (m_rounded > 0)
        warnings << QStringLiteral("%1 cantidades tenían más decimales de los que admite la tabla y se han "
                                   "redondeado")
                        .arg(m_rounded);
    if (m_lineMeasurements > 0)
        warnings << QStringLiteral("%1 líneas de medición (~M) miden líneas de descompuestos, no partidas del "
                                   "presupuesto, y no se han importado")
                        .arg(m_lineMeasurements);
    if (m_roundingLines > 0)
        warnings << QStringLiteral("%1 descompuestos no sumaban el precio que el fichero da a su partida: se les "
                                   "ha añadido una línea «Redondeo del precio del fichero» por la diferencia")
                        .arg(m_roundingLines);
    if (m_priceNotDecomposition > 0)
        warnings << QStringLiteral("%1 partidas tienen en el fichero un precio distinto de la suma de su "
                                   "descompuesto: se ha importado el precio del fichero, que «Recalcular» "
                                   "cambiaría por la suma del descompuesto")
                        .arg(m_priceNotDecomposition);
    if (m_ci != 0 && !indirectInPrices())
        warnings << QStringLiteral("Los precios del fichero no incluyen los costes indirectos del %1 % de su "
                                   "registro ~K: se han guardado como concepto final del presupuesto")
                        .arg(FiebdcCifra(m_ci));
    compareTotals();
}

// The amount of a chapter (or the root) in the file's own figures: its items' quantities times
// their prices, each chapter's quantity multiplying what is below it. Every chapter that states
// its price adds (stated price, amount) to `stated`.
double Planner::fileAmount(const FiebdcNode &n, double multiplier, std::vector<std::pair<double, double>> &stated) const
{
    if (n.kind == FiebdcNode::Item)
        return n.effectiveQuantity() * multiplier * itemPrice(n.conceptIndex);
    const double inner = n.kind == FiebdcNode::Root ? multiplier : multiplier * n.effectiveQuantity();
    double sum = 0;
    for (const FiebdcNode &child : n.children)
        sum += fileAmount(child, inner, stated);
    if (n.kind == FiebdcNode::Chapter && m_b.statesPrice(n.conceptIndex))
        stated.push_back({n.effectiveQuantity() * multiplier * m_b.conceptOf(n).price, sum});
    return sum;
}

// Programs that keep the indirect costs out of the unit prices add them to each chapter and to
// the budget: the prices the file states for those are the items' amounts plus CI. Each stated
// price is compared with its items' amount with and without CI; the nearer one, within a
// quarter of the CI amount (whatever the rounding of the writing program), is a vote; the file
// goes by the votes. A file that states no such price leaves it to the items' own prices.
Planner::CiStated Planner::ciFromStatedPrices() const
{
    std::vector<std::pair<double, double>> stated;
    const double whole = fileAmount(m_b.tree, 1, stated);
    if (m_b.statesPrice(m_b.root))
        stated.push_back({m_b.concepts[size_t(m_b.root)].price, whole});
    int inPrices = 0, onTop = 0;
    for (const auto &[price, amount] : stated) {
        const double without = std::fabs(amount - price), with = std::fabs(amount * (1 + m_ci / 100) - price);
        const double near = 0.25 * std::fabs(amount * m_ci / 100);
        if (near <= 0)
            continue;
        if (with < without && with <= near)
            ++onTop;
        else if (without <= with && without <= near)
            ++inPrices;
    }
    if (onTop > inPrices)
        return CiStated::OnTop;
    if (inPrices > 0)
        return CiStated::InPrices;
    return CiStated::Unknown;
}

// A chapter (or an item straight under the root, which gets a chapter of its own). `code` is
// the chapter's CODIGO, chosen with its siblings.
void Planner::chapter(const FiebdcNode &n, size_t parent, double multiplier, const QString &code)
{
    const FiebdcConcept &c = m_b.conceptOf(n);
    PresupRow r;
    r.codigo = code;
    r.subcap = QStringLiteral("0000");
    r.orden = n.order;
    if (!CabeEnCampo(r.orden, 10, 3))
        throw data::DataError(QStringLiteral("El capítulo «%1» %2 tiene más capítulos de los que caben en la tabla "
                                             "(99.999 como mucho): el presupuesto no se ha importado")
                                  .arg(row(parent).codigo, row(parent).denompre));
    r.cant = 1;
    r.ud = fit(c.unit(), 3);
    r.denompre = fit(c.summary(), 240);
    fitText(r, n.conceptIndex);
    if (parent == 0) {
        r.cap = core::PadZeros(QString::number(n.order / 10), 2);
        if (r.cap.size() > 3)
            throw data::DataError(QStringLiteral("El presupuesto tiene más de 999 capítulos en su primer nivel: "
                                                 "no se ha importado"));
        r.master = QStringLiteral("00");
        r.nivel = 1;
    } else {
        const PresupRow &p = row(parent);
        r.cap = p.cap;
        r.master = p.codigo;
        r.nivel = std::min(p.nivel + 1, 8);
    }
    const size_t self = add(std::move(r));
    ChapterPlan plan;
    plan.row = self;
    plan.nextOrder = 10 * (int(n.children.size()) + 1);
    if (n.kind == FiebdcNode::Item) {
        // Its own chapter holds it once; its quantity and price stay with the item row.
        plan.priceStated = m_b.statesPrice(n.conceptIndex);
        plan.stated = n.effectiveQuantity() * multiplier * itemPrice(n.conceptIndex);
    } else {
        plan.priceStated = m_b.statesPrice(n.conceptIndex);
        plan.stated = n.effectiveQuantity() * multiplier * c.price;
    }
    m_chapters.insert(self, plan);
    if (parent != 0)
        m_parentChapter.insert(self, parent);
    m_chapterOrder.push_back(self);
    if (n.kind == FiebdcNode::Item) {
        item(n, self, multiplier, n.order);
        return;
    }
    // The file may multiply a whole chapter; the tree has no such factor, so its items carry it.
    children(n, self, multiplier * n.effectiveQuantity());
}

// The rows below chapter `n`, whose row is `self`.
void Planner::children(const FiebdcNode &n, size_t self, double inner)
{
    std::vector<const FiebdcNode *> subChapters;
    for (const FiebdcNode &child : n.children)
        if (child.kind == FiebdcNode::Chapter)
            subChapters.push_back(&child);
    const std::vector<QString> codes = subChapterCodes(row(self), subChapters);
    size_t k = 0;
    for (const FiebdcNode &child : n.children) {
        if (child.kind != FiebdcNode::Chapter) {
            item(child, self, inner, child.order);
            continue;
        }
        const QString &code = codes[k++];
        if (!code.isNull()) {
            chapter(child, self, inner, code);
            continue;
        }
        // No code that extends this chapter's fits the table: the sub-chapter's items (and its
        // own sub-chapters') come in here, after this chapter's own items.
        ++m_flattened;
        std::vector<std::pair<const FiebdcNode *, double>> stack{{&child, inner * child.effectiveQuantity()}};
        while (!stack.empty()) {
            const auto [node, multiplier] = stack.back();
            stack.pop_back();
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
                if (it->kind == FiebdcNode::Chapter) {
                    ++m_flattened;
                    stack.push_back({&*it, multiplier * it->effectiveQuantity()});
                }
            }
            for (const FiebdcNode &g : node->children)
                if (g.kind != FiebdcNode::Chapter) {
                    ChapterPlan &plan = m_chapters[self];
                    const int order = plan.nextOrder;
                    plan.nextOrder += 10;
                    item(g, self, multiplier, order);
                }
        }
    }
}

// The codes of the sub-chapters of one chapter. A chapter's total sums the items whose MASTER
// begins with its code, so every sub-chapter's code must begin with its parent's and no
// sibling's code may begin with another's. The file's codes are kept when they are so built
// (as most programs build them: "01" > "01.02"); otherwise the group is numbered as the
// program numbers new sub-chapters (parent "." position), with fewer digits or none when the
// parent's code leaves no room. A null code: nothing fits, the chapter goes into its parent.
std::vector<QString> Planner::subChapterCodes(const PresupRow &parent, const std::vector<const FiebdcNode *> &chapters)
{
    std::vector<QString> codes;
    if (chapters.empty())
        return codes;
    // The first level is numbered as the program numbers it ("01", "02" ...); below it each
    // code extends its parent's.
    const bool top = parent.nivel == 0;
    const QString pc = top ? QString() : parent.codigo;
    bool keep = true;
    QSet<QString> group;
    for (const FiebdcNode *n : chapters) {
        const QString &key = m_b.conceptOf(*n).key;
        const QString code = FiebdcCode(key);
        if (code.size() != key.size() || code.size() <= pc.size() || !code.startsWith(pc) || m_usedChapterCodes.contains(code) ||
            group.contains(code)) {
            keep = false;
            break;
        }
        group.insert(code);
        codes.push_back(code);
    }
    for (size_t i = 0; keep && i < codes.size(); ++i)
        for (size_t j = 0; keep && j < codes.size(); ++j)
            if (i != j && codes[j].startsWith(codes[i]))
                keep = false;
    if (keep) {
        for (const QString &c : codes) {
            fit(c, 15);   // counts what a kept code loses
            m_usedChapterCodes.insert(c);
        }
        return codes;
    }
    codes.clear();
    const int needed = int(QString::number(chapters.size()).size());
    if (top) {
        for (size_t i = 0; i < chapters.size(); ++i) {
            QString code = core::PadZeros(QString::number(i + 1), std::max(2, needed));
            for (int n = 2; m_usedChapterCodes.contains(code); ++n)
                code = core::PadZeros(QString::number(i + 1), std::max(2, needed)) + QLatin1Char('-') + QString::number(n);
            m_usedChapterCodes.insert(code);
            codes.push_back(code);
        }
        return codes;
    }
    for (const auto &[separator, width] : {std::pair<QString, int>(QStringLiteral("."), std::max(3, needed)),
                                           std::pair<QString, int>(QStringLiteral("."), needed),
                                           std::pair<QString, int>(QString(), needed)}) {
        if (pc.size() + separator.size() + width > 15)
            continue;
        std::vector<QString> made;
        bool free = true;
        for (size_t i = 0; i < chapters.size() && free; ++i) {
            const QString code = pc + separator + core::PadZeros(QString::number(i + 1), width);
            free = !m_usedChapterCodes.contains(code);
            made.push_back(code);
        }
        if (!free)
            continue;
        for (const QString &c : made)
            m_usedChapterCodes.insert(c);
        return made;
    }
    return std::vector<QString>(chapters.size());
}

void Planner::item(const FiebdcNode &n, size_t parentRow, double multiplier, int order)
{
    const FiebdcConcept &c = m_b.conceptOf(n);
    const PresupRow &parent = row(parentRow);
    PresupRow r;
    r.cap = parent.cap;
    r.master = parent.codigo;
    r.nivel = 9;
    r.codigo = fit(c.key, 15);
    // An item's order and number are ten times its place in its chapter: ORDEN N(10,3) and
    // SUBCAP C(6) hold them up to the 99,999th item.
    if (!CabeEnCampo(order, 10, 3))
        throw data::DataError(QStringLiteral("El capítulo «%1» %2 tiene más partidas de las que caben en la tabla "
                                             "(99.999 como mucho): el presupuesto no se ha importado")
                                  .arg(parent.codigo, parent.denompre));
    r.subcap = subcap(order);
    r.orden = order;
    r.cant = rounded(n.effectiveQuantity() * multiplier, 3);
    r.ud = fit(c.unit(), 3);
    // Only a written row needs its item's text; counted, a text the tables hold loses nothing.
    if (m_keepTexts || !storableUtf8(c.summaryUtf8))
        r.denompre = fit(c.summary(), 240);
    fitText(r, n.conceptIndex);
    const double price = itemPrice(n.conceptIndex);
    check(r.cant, 16, 3, QStringLiteral("la cantidad"), c.code);
    check(price, 16, 4, QStringLiteral("el precio"), c.code);

    if (const FiebdcLink *l = m_b.linkOf(n)) {
        int pos = 0;
        for (const FiebdcMeasurement &m : l->measurements)
            for (const FiebdcMeasurementLine &line : m.lines()) {
                if (!m_o.medicionDetallada)
                    continue;
                MedRow mr;
                mr.orden = 10 * pos++;
                if (!CabeEnCampo(mr.orden, 10, 3))
                    throw data::DataError(QStringLiteral("La partida «%1» tiene más líneas de medición de las que caben en "
                                                         "la tabla (100.000 como mucho): el presupuesto no se ha importado")
                                              .arg(c.code));
                mr.line = &line;
                fit(line.comment(), 240);   // counts what the text loses; written from the line
                check(rounded(line.unitsOrOne(), 3), 12, 3, QStringLiteral("las unidades de la medición"), c.code);
                for (const auto &d : {line.length(), line.width()})
                    if (d)
                        check(rounded(*d, 3), 12, 3, QStringLiteral("una dimensión de la medición"), c.code);
                if (line.height())
                    check(rounded(*line.height(), 3), 13, 3, QStringLiteral("una dimensión de la medición"), c.code);
                m_sink.medic(r, mr);
            }
    }
    // Measurements the file gives for lines of this item's decomposition have no table here.
    if (m_o.medicionDetallada)
        for (const FiebdcLink &l : c.children)
            for (const FiebdcMeasurement &m : l.measurements)
                m_lineMeasurements += int(m.lines().size());

    // The unit price: the file's. Where the file's price is its decomposition plus the indirect
    // costs of its ~K record, the item keeps its direct cost in PREMOB and the indirect costs in
    // MEDAUX, which the program adds on top: the unit price shown is the file's and the lines
    // add up to PREMOB, so recalculating from the lines changes nothing.
    double premob = price, medaux = 0;
    if (m_o.descompuestos && !c.children.empty()) {
        // Ten times the place of each line, and one more for a rounding line: ORDEN N(10,3).
        if (!CabeEnCampo(10.0 * (double(c.children.size()) + 1), 10, 3))
            throw data::DataError(QStringLiteral("El descompuesto de «%1» tiene más líneas de las que caben en la tabla "
                                                 "(99.998 como mucho): el presupuesto no se ha importado")
                                      .arg(c.code));
        double sum = 0;   // the lines as the table keeps them, as a recalculation adds them
        std::vector<double> amounts;
        amounts.reserve(c.children.size());
        int pos = 0;
        for (const FiebdcLink &l : c.children) {
            ++pos;
            DescRow d;
            d.orden = 10 * pos;
            d.link = &l;
            countCode(l);
            d.cant = l.quantity;
            d.factor = l.factor;
            const bool percentage = m_b.isPercentageLink(l);
            if (l.child >= 0) {
                const FiebdcConcept &child = m_b.concepts[size_t(l.child)];
                d.child = l.child;
                int &replaced = m_lineReplaced[size_t(l.child)];
                if (replaced < 0) {
                    const int before = fit.replaced();
                    if (m_keepTexts)
                        m_lineTexts[size_t(l.child)] = fit(child.summary(), 240);
                    else if (!storableUtf8(child.summaryUtf8))
                        fit(child.summary(), 240);
                    replaced = fit.replaced() - before;
                } else {
                    fit.count(replaced);
                }
                d.precio = itemPrice(l.child);
            }
            if (percentage) {
                // Its price is the amount of the lines above it that its mask takes in.
                const QString mask = FiebdcBudget::PercentageMask(m_b.keyOf(l));
                double base = 0;
                for (size_t k = 0; k < amounts.size(); ++k)
                    if (mask.isEmpty() || m_b.keyOf(c.children[k]).startsWith(mask))
                        base += amounts[k];
                d.precio = base;
            }
            if (m_o.importarA == FiebdcTipoPrecio::Ambos)
                d.pcost = d.precio;
            fitLine(d, c.code);
            d.cant = rounded(d.cant, 4);
            d.factor = rounded(d.factor, 4);
            d.precio = stored(d.precio, 4);
            d.pcost = stored(d.pcost, 4);
            const double amount = d.precio * d.cant * (d.factor != 0 ? d.factor : 1);
            amounts.push_back(amount);
            sum += amount;
            m_sink.descomp(r, d);
        }
        if (m_ciStated == CiStated::OnTop) {
            medaux = m_ci;
        } else if (m_ci != 0 && m_b.statesPrice(n.conceptIndex)) {
            ++m_compared;
            if (std::fabs(sum * (1 + m_ci / 100) - price) < std::fabs(sum - price)) {
                medaux = m_ci;
                ++m_withIndirect;
            }
        }
        // Added on top of the file's price, the indirect costs leave it as it is.
        premob = stored(m_ciStated == CiStated::OnTop ? price : price / (1 + medaux / 100), 4);
        const double difference = std::fabs(premob - sum);
        if (difference >= 0.00005 && difference > 0.01 + 0.01 * std::fabs(premob)) {
            // Not the file's rounding: a price that contradicts its own decomposition stays the
            // file's, and the warning says that "Recalcular" would change it.
            ++m_priceNotDecomposition;
        } else if (difference >= 0.00005) {
            // The file rounds its prices: the difference goes into a line of its own, so the
            // lines still add up to the item's price.
            DescRow d;
            d.orden = 10 * (pos + 1);
            d.cant = 1;
            d.factor = 1;
            d.precio = stored(premob - sum, 4);
            if (m_o.importarA == FiebdcTipoPrecio::Ambos)
                d.pcost = d.precio;
            fitLine(d, c.code);
            m_sink.descomp(r, d);
            ++m_roundingLines;
        }
    }
    // Where the file adds the indirect costs to its chapters, every item carries them.
    if (m_ciStated == CiStated::OnTop)
        medaux = m_ci;
    r.premob = premob;
    r.medaux = medaux;
    if (m_o.importarA == FiebdcTipoPrecio::Ambos)
        r.premat = premob;
    check(premob, 16, 4, QStringLiteral("el precio"), c.code);

    // The amount the program shows for the item.
    const int dec = m_o.decimalesPrecio;
    const double totpreu = roundDec(dec, roundDec(dec, premob * (medaux / 100 + 1)));
    const double q = stored(r.cant, 4);
    // The writing program rounds each amount (to whole units when it writes whole prices), and
    // this program rounds the unit price before it multiplies.
    const double halfUnit = 0.5 * std::pow(10.0, -dec);
    // The same amount as the file figures it, with the file's own rounding (of the amount, and
    // of the unit price it states: to whole units only where it states whole prices) whatever
    // the works' decimals: a file whose items do not reach its stated prices is told so in
    // every works it goes into.
    const double fileHalfUnit = m_fileRounding >= 0.5 && price == std::floor(price) ? 0.5 : 0.005;
    addAmount(parentRow, roundDec(dec, totpreu * q), m_fileRounding + halfUnit * (std::fabs(q) + 1),
              n.effectiveQuantity() * multiplier * price * (m_ciStated == CiStated::OnTop ? 1 + m_ci / 100 : 1),
              m_fileRounding + fileHalfUnit * std::fabs(q));
    // After its lines: their keys are the item's, and its price comes from them.
    add(std::move(r));
}

// The budget's total in the program against the root price the file states, and the chapters
// whose stated prices their items do not reach.
void Planner::compareTotals()
{
    importedTotal = 0;
    for (size_t row : m_chapterOrder)
        if (!m_parentChapter.contains(row))
            importedTotal += m_chapters[row].imported;
    const FiebdcConcept &root = m_b.concepts[size_t(m_b.root)];
    ChapterPlan whole;
    for (size_t row : m_chapterOrder)
        if (!m_parentChapter.contains(row)) {
            whole.imported += m_chapters[row].imported;
            whole.slack += m_chapters[row].slack;
            whole.file += m_chapters[row].file;
            whole.fileSlack += m_chapters[row].fileSlack;
        }
    // Off in the program's figures (its rounding allowed for), or in the file's own.
    const auto tolerance = [](double slack, double v) { return 0.01 + slack + 1e-9 * std::fabs(v); };
    const auto importedDiffers = [&](const ChapterPlan &p, double stated) {
        return std::fabs(p.imported - stated) > tolerance(p.slack, stated);
    };
    const auto fileDiffers = [&](const ChapterPlan &p, double stated) {
        return std::fabs(p.file - stated) > tolerance(p.fileSlack, stated);
    };
    const auto differs = [&](const ChapterPlan &p, double stated) { return importedDiffers(p, stated) || fileDiffers(p, stated); };
    if (!m_b.statesPrice(m_b.root) || !differs(whole, root.price))
        return;
    QStringList differing;
    for (size_t row : m_chapterOrder) {
        const ChapterPlan &p = m_chapters[row];
        if (!p.priceStated || !differs(p, p.stated))
            continue;
        const PresupRow &r = this->row(row);
        // Where the file's items miss its price but the rounding brings the program's back to
        // it, the three figures show which one parts.
        const QString items = fileDiffers(p, p.stated) && !importedDiffers(p, p.stated)
                                  ? QStringLiteral(", sus partidas %1").arg(FiebdcImporte(p.file))
                                  : QString();
        differing << QStringLiteral("«%1» %2 (fichero %3%4, importado %5)")
                         .arg(r.codigo, r.denompre, FiebdcImporte(p.stated), items, FiebdcImporte(p.imported));
        if (differing.size() == 5)
            break;
    }
    if (importedDiffers(whole, root.price))
        totalWarning = QStringLiteral("El total del presupuesto importado (%1) no coincide con el precio que el fichero "
                                      "da a su raíz (%2): las partidas del fichero no suman los precios que indica.")
                           .arg(FiebdcImporte(importedTotal), FiebdcImporte(root.price));
    else
        // Two equal figures side by side would read as no fault: the file's own sum says it.
        totalWarning = QStringLiteral("El total del presupuesto importado (%1) llega al precio que el fichero da a su "
                                      "raíz (%2) solo por el redondeo: las partidas del fichero suman %3, no el precio "
                                      "que indica.")
                           .arg(FiebdcImporte(importedTotal), FiebdcImporte(root.price), FiebdcImporte(whole.file));
    if (!differing.isEmpty())
        totalWarning += QStringLiteral(" Primeros capítulos que difieren: ") + differing.join(QStringLiteral("; "));
}

// --- Writing -------------------------------------------------------------------------------

// Rows laid out as the table's records, one after another, with the memos of those that set
// their own.
struct EncodedRows {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<size_t, data::MemoMap>> memos;   // by row in the batch
    size_t rows = 0;

    void reserve(size_t) {}   // grows to a batch's size once, and is filled again
    void clear()
    {
        bytes.clear();
        memos.clear();
        rows = 0;
    }
    bool empty() const { return rows == 0; }
};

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
    // A memo's text given as UTF-8 (of characters the code page holds as they are).
    void setMemoUtf8(int f, const QByteArray &utf8)
    {
        if (!desc(f).isMemo()) {
            set(f, QString::fromUtf8(utf8));
            return;
        }
        m_memosChanged = true;
        m_memos[m_index[size_t(f)]] = utf8;
    }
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

    void post() { append(m_buf.data(), m_memos); }

    // The row as post() would write it, added to `out` instead (for another thread to write).
    void encodeInto(EncodedRows &out)
    {
        if (m_memosChanged)
            out.memos.emplace_back(out.rows, m_memos);
        out.bytes.insert(out.bytes.end(), m_buf.begin(), m_buf.end());
        ++out.rows;
    }
    // Rows encoded by encodeInto(), written as post() writes them.
    void postEncoded(EncodedRows &rows)
    {
        auto memo = rows.memos.begin();
        for (size_t i = 0; i < rows.rows; ++i) {
            uint8_t *record = rows.bytes.data() + i * m_buf.size();
            if (memo != rows.memos.end() && memo->first == i)
                append(record, (memo++)->second);
            else
                append(record, m_fixedMemos);
        }
    }

    // The same row through the cursor (fixed values included).
    struct Cursor {
        StoreRows &w;
        template <class T> void set(int f, const T &value) { w.m_fields[size_t(f)]->setValue(QVariant(value)); }
        void set(int f, const std::optional<double> &v) { w.m_fields[size_t(f)]->setValue(v ? QVariant(*v) : QVariant()); }
        void setMemoUtf8(int f, const QByteArray &utf8) { set(f, QString::fromUtf8(utf8)); }
    };
    Cursor cursor()
    {
        for (const auto &[f, value] : m_fixed)
            m_fields[size_t(f)]->setValue(value);
        return Cursor{*this};
    }

private:
    const xbase::FieldDesc &desc(int f) const { return m_store.schema()[size_t(m_index[size_t(f)])]; }

    void append(uint8_t *record, const data::MemoMap &memos)
    {
        try {
            m_store.appendRecord(record, memos);
        } catch (const xbase::LockError &) {
            throw data::LockConflictError(m_t.name());
        } catch (const xbase::Error &e) {
            throw data::DataError(QString::fromUtf8(e.what()));
        }
    }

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
        // One test over the whole text (memos are long), without a branch per character.
        const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
        bool bad = false;
        for (qsizetype k = 0; k < text.size(); ++k)
            bad |= (u[k] >= 0x80) & ((u[k] < 0xA0) | (u[k] > 0xFF));
        return !bad;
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

// The rows of one table on their way from the thread that plans them to the thread that writes
// them, a thousand at a time: the planner waits while the writer is that far behind, so only a
// few batches are ever held. The batches the writer is done with come back for the planner to
// fill again: new memory costs more than the rows put in it.
template <class B> class BatchQueue {
public:
    using Batch = B;
    static constexpr size_t kBatch = 1024;

    // For a writer that runs only when the planner is done (no thread for it): every batch waits.
    void unbounded() { m_held = SIZE_MAX; }

    // Hands the batch over; false when the writer has stopped (its error comes out of its job).
    bool push(Batch &&batch)
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_room.wait(l, [&] { return m_batches.size() < m_held || m_stopped; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_ready.notify_one();
        return true;
    }
    // push(), leaving `batch` empty for the next rows. A writer that stopped has its error
    // waiting in its job: the rows are dropped.
    bool handOver(Batch &batch)
    {
        const bool taken = push(std::move(batch));
        batch = Batch();
        {
            std::lock_guard<std::mutex> l(m_mutex);
            if (!m_spare.empty()) {
                batch = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        if (batch.empty())
            batch.reserve(kBatch);
        return taken;
    }
    // No more batches: the writer ends once it has written those it has.
    void close()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_closed = true;
        m_ready.notify_all();
    }
    // Nothing more to write, whatever is waiting: the writer failed, or the planner did.
    void stop()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_stopped = m_closed = true;
        m_batches.clear();
        m_room.notify_all();
        m_ready.notify_all();
    }
    // The next batch; false once the queue is closed and empty. The batch `out` held before
    // goes back, emptied, to be filled again.
    bool pop(Batch &out)
    {
        out.clear();
        std::unique_lock<std::mutex> l(m_mutex);
        if (m_spare.size() < 2)
            m_spare.push_back(std::move(out));
        m_ready.wait(l, [&] { return !m_batches.empty() || m_closed; });
        if (m_batches.empty())
            return false;
        out = std::move(m_batches.front());
        m_batches.pop_front();
        m_room.notify_one();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room, m_ready;
    std::deque<Batch> m_batches;
    std::vector<Batch> m_spare;
    size_t m_held = 4;
    bool m_closed = false, m_stopped = false;
};

template <class Row> using RowQueue = BatchQueue<std::vector<Row>>;

using EncodedQueue = BatchQueue<EncodedRows>;
constexpr size_t kEncodedBatch = 256;

// Takes the rows that come through `queue` in turn and gives each to `each` (false: stop taking),
// all but the table's last one (row `total` - 1), which is kept in `last` for the cursor.
// `shown` names the latest batch's first row, for the thread that shows the progress;
// `batchTaken` hears how many rows were taken after each batch.
template <class Row, class Name, class Each, class BatchTaken>
bool takeQueuedRows(RowQueue<Row> &queue, size_t total, Name &&name, std::mutex &shownMutex, QString &shown,
                    std::optional<Row> &last, Each &&each, BatchTaken &&batchTaken)
{
    typename RowQueue<Row>::Batch batch;
    size_t n = 0;
    while (queue.pop(batch)) {
        if (!batch.empty()) {
            const QString text = name(batch.front());
            std::lock_guard<std::mutex> l(shownMutex);
            shown = text;
        }
        for (Row &r : batch) {
            if (++n == total) {
                last = std::move(r);
                break;
            }
            if (!each(r))
                return false;
        }
        batchTaken(std::min(n, total));
    }
    return true;
}

// Writes the rows that come through `queue` straight to the store with `fill(sink, row)`, all but
// the table's last one, which is kept in `last` for the cursor. `done` counts them.
template <class Row, class Fill, class Name>
void writeQueuedRows(StoreRows &w, RowQueue<Row> &queue, size_t total, Fill &&fill, Name &&name,
                     std::atomic<size_t> &done, std::mutex &shownMutex, QString &shown, std::optional<Row> &last)
{
    try {
        takeQueuedRows(
            queue, total, name, shownMutex, shown, last,
            [&](Row &r) {
                w.begin();
                fill(w, r);
                w.post();
                return true;
            },
            [&](size_t n) { done.store(n, std::memory_order_relaxed); });
    } catch (...) {
        queue.stop();
        throw;
    }
}

// As writeQueuedRows, in two threads: this one lays the rows out as records and hands them to
// `records`, whose own thread (writeEncodedRows) puts them into the table. A stopped writer
// stops this one too; its error comes out of its own job.
template <class Row, class Fill, class Name>
void encodeQueuedRows(StoreRows &w, RowQueue<Row> &queue, EncodedQueue &records, size_t total, Fill &&fill,
                      Name &&name, std::mutex &shownMutex, QString &shown, std::optional<Row> &last)
{
    try {
        EncodedRows out;
        const bool handedOver = takeQueuedRows(
            queue, total, name, shownMutex, shown, last,
            [&](Row &r) {
                w.begin();
                fill(w, r);
                w.encodeInto(out);
                // Records are bigger than the rows they come from: fewer of them are held.
                return out.rows != kEncodedBatch || records.handOver(out);
            },
            [](size_t) {});
        if (!handedOver) {
            queue.stop();
            return;
        }
        if (!out.empty() && !records.handOver(out)) {
            queue.stop();
            return;
        }
        records.close();
    } catch (...) {
        queue.stop();
        records.stop();
        throw;
    }
}

void writeEncodedRows(StoreRows &w, EncodedQueue &records, std::atomic<size_t> &done)
{
    try {
        EncodedRows batch;
        size_t n = 0;
        while (records.pop(batch)) {
            w.postEncoded(batch);
            n += batch.rows;
            done.store(n, std::memory_order_relaxed);
        }
    } catch (...) {
        records.stop();
        throw;
    }
}

// The last row of a table through the cursor, so that it ends on that row as after a plain
// append and post.
template <class Row, class Fill> void writeLastRow(data::Table &t, StoreRows &w, const std::optional<Row> &row, Fill &&fill)
{
    if (row) {
        t.append();
        StoreRows::Cursor c = w.cursor();
        fill(c, *row);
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
    data::deleteRows(t);
}

bool hasRows(data::Connection &c, const QString &table)
{
    data::Table t(c, table);
    t.open();
    return !t.isEmpty();
}

// --- A budget written whole or not at all ----------------------------------------------------

const char *const kPhaseNew = "NUEVO";          // a new budget being written
const char *const kPhaseWrite = "ESCRIBE";      // the new budget of a replacement being written
const char *const kPhaseDelete = "BORRA";       // ... written whole; the old budgets going
const char *const kPhaseRenumber = "RENUMERA";  // ... the old ones gone; the new one taking "0001"

QString markPath(const data::Connection &c)
{
    return QDir(c.folder()).filePath(QStringLiteral("fiebdc-import.pending"));
}

// Rows of `table` with NUMPRE `numPre` (or, with `keep`, every row whose NUMPRE is not it)
// deleted, in physical order.
void deleteBudgetRows(data::Connection &c, const QString &table, const QString &numPre, bool keep = false)
{
    data::Table t(c, table);
    t.open();
    data::ControlsGuard controls(t);
    data::Field &n = t.fieldByName(QStringLiteral("NUMPRE"));
    for (t.first(); !t.eof();) {
        if ((n.asString().trimmed() == numPre) != keep)
            t.deleteRecord();
        else
            t.next();
    }
}

void renumberRows(data::Connection &c, const QString &table, const QString &from, const QString &to)
{
    data::Table t(c, table);
    t.open();
    data::ControlsGuard controls(t);
    data::Field &n = t.fieldByName(QStringLiteral("NUMPRE"));
    for (t.first(); !t.eof(); t.next())
        if (n.asString().trimmed() == from) {
            t.edit();
            n.setAsString(to);
            t.post();
        }
}

bool hasBudgetRows(data::Connection &c, const QString &table, const QString &numPre)
{
    data::Table t(c, table);
    t.open();
    data::Field &n = t.fieldByName(QStringLiteral("NUMPRE"));
    for (t.first(); !t.eof(); t.next())
        if (n.asString().trimmed() == numPre)
            return true;
    return false;
}

const QStringList &budgetTables()
{
    static const QStringList tables{QStringLiteral("CODPRE.DBF"), QStringLiteral("MEDIC.DBF"),
                                    QStringLiteral("DESCOMP.DBF"), QStringLiteral("CONCEPT.DBF")};
    return tables;
}

// Replacing: every budget but the new one goes, with the works' code list and templates.
void deleteOthers(data::Connection &c, const QString &numPre)
{
    for (const QString &table : budgetTables().mid(0, 3))
        deleteBudgetRows(c, table, numPre, true);
    if (hasRows(c, QStringLiteral("TOTALES.DBF"))) {
        deleteAll(c, QStringLiteral("TOTALES.DBF"));
        deleteAll(c, QStringLiteral("CONCDESCOMP.DBF"));
    }
    // The closing concepts of the budget being replaced give way to the file's, when it has any.
    if (numPre != QLatin1String("0001") && hasBudgetRows(c, QStringLiteral("CONCEPT.DBF"), numPre))
        deleteBudgetRows(c, QStringLiteral("CONCEPT.DBF"), QStringLiteral("0001"));
}

void renumber(data::Connection &c, const QString &numPre)
{
    if (numPre == QLatin1String("0001"))
        return;
    for (const QString &table : budgetTables())
        renumberRows(c, table, numPre, QStringLiteral("0001"));
}

// What putting back a mark did.
enum class Recuperacion { Nada, Deshecha, Terminada };

// Puts back the mark of an import that died (its tables in `tablas`); tells nothing.
Recuperacion recuperaMarca(data::Connection &dbObra, QStringList &tablas);

// The mark: a small file in the works folder naming the budget and the phase, held under an
// open-file-description lock while the import runs, so that an opening of the works while an
// import is alive leaves it alone.
class ImportMark {
public:
    explicit ImportMark(data::Connection &c) : m_connection(c), m_path(markPath(c))
    {
        // A mark left by an import that died is undone before this one starts.
        RecuperaImportacionFIEBDC(c);
        const QByteArray path = QFile::encodeName(m_path);
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throw data::DataError(QStringLiteral("No se puede crear la marca de importación «%1»: %2")
                                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_SETLK, &l) != 0) {
            ::close(m_fd);
            m_fd = -1;
            throw data::DataError(QStringLiteral("Otra importación FIEBDC está en curso en esta obra; "
                                                 "espere a que termine"));
        }
        struct stat st {};
        if (::fstat(m_fd, &st) == 0 && st.st_size > 0) {
            ::close(m_fd);
            m_fd = -1;
            throw data::DataError(QStringLiteral("La obra tiene una importación FIEBDC interrumpida sin deshacer: "
                                                 "cierre y vuelva a abrir la obra"));
        }
    }
    // An import that failed on the way undoes what it wrote at once; should that fail too, the
    // mark stays for the works' next opening.
    ~ImportMark()
    {
        if (m_fd < 0)
            return;
        struct stat st {};
        const bool written = ::fstat(m_fd, &st) == 0 && st.st_size > 0;
        if (!written)
            ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        if (written) {
            // The import's own error is what the user reads; putting its rows back is part of it.
            try {
                QStringList tablas;
                recuperaMarca(m_connection, tablas);
            } catch (...) {
            }
        }
    }
    void set(const QString &numPre, const char *phase)
    {
        const QByteArray text = "NUMPRE=" + numPre.toLatin1() + "\nFASE=" + phase + "\n";
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size())
            throw data::DataError(QStringLiteral("No se puede escribir la marca de importación «%1»").arg(m_path));
    }
    void done()
    {
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
    }

private:
    data::Connection &m_connection;
    QString m_path;
    int m_fd = -1;
};

// The file's ~K percentages that come on top of the budget's total, as its closing concepts.
void writeClosingConcepts(data::Connection &c, const QString &codigoObra, const QString &numPre,
                          const QList<FiebdcConceptoFinal> &conceptos)
{
    if (conceptos.isEmpty())
        return;
    data::Table t(c, QStringLiteral("CONCEPT.DBF"));
    t.open();
    int orden = 0;
    for (const FiebdcConceptoFinal &k : conceptos) {
        t.append();
        // The whole code; a folder whose table still keeps six characters keeps what fits.
        data::Field &obra = t.fieldByName(QStringLiteral("OBRA"));
        obra.setAsString(codigoObra.left(obra.size() > 0 ? obra.size() : codigoObra.size()));
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString(numPre);
        t.fieldByName(QStringLiteral("ORDEN")).setAsInteger(++orden);
        t.fieldByName(QStringLiteral("DESCRIP")).setAsString(k.descrip);
        t.fieldByName(QStringLiteral("PORCEN")).setAsFloat(k.porcen);
        t.fieldByName(QStringLiteral("ACUMULA")).setAsBoolean(false);
        t.fieldByName(QStringLiteral("DTO")).setAsBoolean(false);
        t.post();
    }
}

// The imported budget's own works-card row: the windows and printouts of a budget find its
// closing concepts, its VAT, its client and its heading through that row (a budget without one
// showed the works' first card and no closing concepts). It is made as the program makes a new
// budget's card, from the works' first card: the client and the parties, the works' decimals,
// currency and billing. What is the budget's own is not copied: its number, its name (the
// file's title, which the card hands to the budget's root whenever it is stored), its date and
// amount, and the profit and overheads, which the file brings as closing concepts (copied too
// they would be added twice). A row the works already has for that number is the user's and
// stays as it is; one left by budgets the import replaced takes the new budget's name.
void writeBudgetCard(data::Connection &c, const QString &numPre, const FiebdcParameters &k, bool replaced)
{
    if (!c.tableExists(QStringLiteral("FITPRE.DBF")))
        return;
    QString nombre;
    {
        data::Table p(c, QStringLiteral("CODPRE.DBF"));
        p.setIndexFieldNames(kTreeOrder);
        p.open();
        p.setRange({numPre});
        for (p.first(); !p.eof(); p.next())
            if (p.fieldByName(QStringLiteral("NIVEL")).asInteger() == 0) {
                nombre = p.fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed();
                break;
            }
    }
    data::Table f(c, QStringLiteral("FITPRE.DBF"));
    f.setIndexFieldNames(QStringLiteral("NUMP;NUMERO"));
    f.open();
    // The card's name is shorter than the budget's: what fits of it.
    const int largo = f.fieldByName(QStringLiteral("DENOM")).size();
    const QString denom = largo > 0 ? nombre.left(largo).trimmed() : nombre;
    if (f.locate(QStringLiteral("NUMERO"), {numPre})) {
        if (replaced && !nombre.isEmpty() && f.fieldByName(QStringLiteral("DENOM")).asString().trimmed() != denom) {
            f.edit();
            f.fieldByName(QStringLiteral("DENOM")).setAsString(denom);
            f.post();
        }
        return;
    }
    // A works without any card is named by the works register and stays so.
    if (f.isEmpty())
        return;
    f.first();
    static const QSet<QString> kPropios = {QStringLiteral("NUMERO"), QStringLiteral("DENOM"), QStringLiteral("DATAP"),
                                           QStringLiteral("IMPO"),   QStringLiteral("BENIND"), QStringLiteral("GASTOGEN"),
                                           QStringLiteral("BENPTO"), QStringLiteral("NOTAS"), QStringLiteral("SUPCONST"),
                                           QStringLiteral("NUMVIV")};
    QList<std::pair<QString, QVariant>> copia;
    for (const auto &field : f.fields())
        if (!kPropios.contains(field->fieldName().toUpper()) && field->dataType() != data::FieldType::Memo
            && field->dataType() != data::FieldType::Blob)
            copia.append({field->fieldName(), field->value()});
    f.append();
    auto set = [&](const char *field, const QVariant &v) { f.fieldByName(QLatin1String(field)).setValue(v); };
    for (const auto &[name, value] : copia)
        f.fieldByName(name).setValue(value);
    set("NUMERO", numPre);
    set("DENOM", denom);
    set("DATAP", QDate::currentDate());
    // What a new card takes when the first one leaves it empty.
    auto vacio = [&](const char *field) {
        const data::Field &v = f.fieldByName(QLatin1String(field));
        return v.isNull() || v.asString().trimmed().isEmpty();
    };
    if (vacio("ENEUROS")) {
        set("ENEUROS", true);
        set("DECPREC", 2);
    }
    if (vacio("MONEDA"))
        set("MONEDA", QStringLiteral("EUR"));
    if (f.fieldByName(QStringLiteral("VALMONEDA")).asFloat() == 0)
        set("VALMONEDA", 1.0);
    const QString tipoFact = f.fieldByName(QStringLiteral("TIPOFACT")).asString().trimmed();
    if (tipoFact.isEmpty() || tipoFact == QLatin1String("0"))
        set("TIPOFACT", QStringLiteral("P"));
    for (const char *flag : {"RETIVA", "ACEPT", "ACCBASE", "EXENTAIVA"})
        if (f.fieldByName(QLatin1String(flag)).isNull())
            set(flag, false);
    set("BENPTO", false);
    if (k.vat.value_or(0) != 0)
        set("IVA", *k.vat);
    f.post();
}

void setText(data::Progress *p, const QString &text)
{
    if (p)
        p->setText(text);
}

} // namespace

// --- An import killed part-way ----------------------------------------------------------------

namespace {

Recuperacion recuperaMarca(data::Connection &dbObra, QStringList &tablas)
{
    const QString path = markPath(dbObra);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Recuperacion::Nada;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
        ::close(fd);   // an import is running now
        return Recuperacion::Nada;
    }
    char buf[128] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    QString numPre, phase;
    for (const QByteArray &line : QByteArray(buf, int(std::max<ssize_t>(n, 0))).split('\n')) {
        if (line.startsWith("NUMPRE="))
            numPre = QString::fromLatin1(line.mid(7)).trimmed();
        else if (line.startsWith("FASE="))
            phase = QString::fromLatin1(line.mid(5)).trimmed();
    }
    // A mark without a budget: the import died before it wrote anything.
    Recuperacion hecho = Recuperacion::Nada;
    try {
        if (!numPre.isEmpty()) {
            if (phase == QLatin1String(kPhaseDelete)) {
                deleteOthers(dbObra, numPre);
                renumber(dbObra, numPre);
                tablas = budgetTables();
                tablas << QStringLiteral("TOTALES.DBF") << QStringLiteral("CONCDESCOMP.DBF");
                hecho = Recuperacion::Terminada;
            } else if (phase == QLatin1String(kPhaseRenumber)) {
                renumber(dbObra, numPre);
                tablas = budgetTables();
                hecho = Recuperacion::Terminada;
            } else {
                for (const QString &table : budgetTables())
                    deleteBudgetRows(dbObra, table, numPre);
                tablas = budgetTables();
                hecho = Recuperacion::Deshecha;
            }
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::unlink(name.constData());
    ::close(fd);
    return hecho;
}

} // namespace

bool RecuperaImportacionFIEBDC(data::Connection &dbObra)
{
    QStringList tablas;
    const Recuperacion hecho = recuperaMarca(dbObra, tablas);
    if (hecho == Recuperacion::Nada)
        return false;
    // Told like every other operation a killed program left half-done.
    const QString operacion = QStringLiteral("Importación FIEBDC");
    data::tellRepair(QStringLiteral("Se han reparado las tablas ") + data::spanishList(tablas) + QStringLiteral(": ") +
                     (hecho == Recuperacion::Deshecha
                          ? QStringLiteral("se ha deshecho la operación «%1», que quedó a medias.").arg(operacion)
                          : QStringLiteral("se ha terminado la operación «%1», que quedó a medias: el presupuesto "
                                           "importado sustituye a los anteriores.")
                                .arg(operacion)));
    return true;
}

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

QList<FiebdcConceptoFinal> FiebdcConceptosFinales(const FiebdcBudget &b, bool costesIndirectosEnPrecios)
{
    QList<FiebdcConceptoFinal> out;
    const FiebdcParameters &k = b.parameters;
    if (!costesIndirectosEnPrecios && k.indirectCosts.value_or(0) != 0)
        out.append({QStringLiteral("% COSTES INDIRECTOS"), *k.indirectCosts});
    if (k.overheads.value_or(0) != 0)
        out.append({QStringLiteral("% GASTOS GENERALES"), *k.overheads});
    if (k.profit.value_or(0) != 0)
        out.append({QStringLiteral("% BENEFICIO INDUSTRIAL"), *k.profit});
    return out;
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

    // Every row is planned and checked before the tables are touched; only their numbers are
    // kept. They are planned again, the same, as they are written.
    RowCounter counts;
    Planner plan(b, options, counts, false);
    plan.plan();
    result.importedTotal = plan.importedTotal;
    result.totalDiffers = !plan.totalWarning.isEmpty();
    if (result.totalDiffers)
        result.warnings << plan.totalWarning;
    result.warnings += b.warnings + plan.warnings;
    if (plan.fit.replaced() > 0)
        result.warnings << QStringLiteral("%1 caracteres que las tablas no admiten se han sustituido por «?»")
                               .arg(plan.fit.replaced());
    const QList<FiebdcConceptoFinal> conceptos = FiebdcConceptosFinales(b, plan.indirectInPrices());

    if (!options.nuevoPresupuesto) {
        // Replacing deletes every budget of the works: a closed or certified one stays.
        const QMap<QString, QString> cerrados = PresupuestosCerrados(t.connection());
        if (!cerrados.isEmpty())
            throw data::DataError(QStringLiteral("No se pueden sustituir los presupuestos de la obra porque el "
                                                 "presupuesto %1 está %2. Marque «Añadir nuevo "
                                                 "Presupuesto» para importar el fichero como un presupuesto nuevo.")
                                      .arg(cerrados.firstKey(), cerrados.first()));
    }

    // A budget half written must never stay: the mark says which budget is being written
    // until the last row is in, and the works' next opening undoes (or, once the new budget is
    // whole, finishes) what a killed import left. Replacing the budgets writes the new one
    // under a number of its own first, so the old ones stay until it is complete.
    ImportMark mark(t.connection());

    // The tables the import writes are locked whole while it writes them: nobody else changes
    // them half-way, and their rows reach the files in bulk when the locks go.
    std::vector<std::unique_ptr<data::TableLockGuard>> tableLocks;
    for (data::Table *ds : {t.Presup.get(), t.MedicionAux.get(), t.Descompuesto.get()})
        tableLocks.push_back(std::make_unique<data::TableLockGuard>(*ds));

    result.numPre = FiebdcNumeroPresupuesto(t, true);
    mark.set(result.numPre, options.nuevoPresupuesto ? kPhaseNew : kPhaseWrite);

    const QString version = (options.version.isNull()
                                 ? core::FileVersionText(QCoreApplication::applicationFilePath(), 2)
                                 : options.version)
                                .left(4);
    const QString obra = codigoObra.left(8);
    const QString &numPre = result.numPre;
    const QDate hoy = (options.ahora.isValid() ? options.ahora : QDateTime::currentDateTime()).date();

    {
        // The three tables are files of their own, each with its own store and lock: their rows
        // are written side by side by threads of their own while this one plans the rows again
        // (writing the tree rows here as well kept the planning, and with it every table, waiting
        // on CODPRE's memos and seven tags), then shows how far the others have got (the progress
        // belongs to this thread). The last row of each goes through its cursor here.
        data::Table &p = *t.Presup;
        data::Table &m = *t.MedicionAux;
        data::Table &d = *t.Descompuesto;
        data::ControlsGuard presupControls(p), medicControls(m), descompControls(d);

        // Tree rows.
        StoreRows wp(p);
        const int fNobra = wp.field(QStringLiteral("NOBRA")), fNumpre = wp.field(QStringLiteral("NUMPRE")),
                  fCap = wp.field(QStringLiteral("CAP")), fSubcap = wp.field(QStringLiteral("SUBCAP")),
                  fNivel = wp.field(QStringLiteral("NIVEL")), fCodigo = wp.field(QStringLiteral("CODIGO")),
                  fMaster = wp.field(QStringLiteral("MASTER")), fOrden = wp.field(QStringLiteral("ORDEN")),
                  fUd = wp.field(QStringLiteral("UD")), fCant = wp.field(QStringLiteral("CANT")),
                  fDenompre = wp.field(QStringLiteral("DENOMPRE")), fDesc1 = wp.field(QStringLiteral("DESC1")),
                  fPremob = wp.field(QStringLiteral("PREMOB")), fPremat = wp.field(QStringLiteral("PREMAT")),
                  fBenind = wp.field(QStringLiteral("BENIND")), fMedaux = wp.field(QStringLiteral("MEDAUX")),
                  fVer = wp.field(QStringLiteral("VER"));
        wp.fixed(fNobra, obra);
        wp.fixed(fNumpre, numPre);
        wp.fixed(fBenind, 0.0);
        wp.fixed(fVer, version);
        const auto fillPresup = [&](auto &row, const PresupRow &r) {
            row.set(fCap, r.cap);
            row.set(fSubcap, r.subcap);
            row.set(fNivel, r.nivel);
            row.set(fCodigo, r.codigo);
            row.set(fMaster, r.master);
            row.set(fOrden, r.orden);
            row.set(fUd, r.ud);
            row.set(fCant, r.cant);
            row.set(fDenompre, r.denompre);
            if (r.desc1 >= 0) {
                // Long texts are most of the file's bytes: one the tables hold as it is goes as
                // its UTF-8, without the trailing blanks fitting takes off.
                const FiebdcText &text = b.concepts[size_t(r.desc1)].textUtf8;
                if (storableUtf8(text)) {
                    size_t n = text.size();
                    while (n > 0 && text.data()[n - 1] == ' ')
                        --n;
                    // The budget's bytes, not a copy: it outlasts the rows written from it.
                    if (n > 0)
                        row.setMemoUtf8(fDesc1, QByteArray::fromRawData(text.data(), qsizetype(n)));
                } else {
                    const QString desc1 = TextFitter::Again(b.concepts[size_t(r.desc1)].text(), 0);
                    if (!desc1.isEmpty())
                        row.set(fDesc1, desc1);
                }
            }
            row.set(fPremob, r.premob);
            row.set(fPremat, r.premat);
            row.set(fMedaux, r.medaux);
        };

        // Measurement lines, with the keys of their item.
        struct MedLine {
            QString cap, subcap, master, codigo;   // CODIGO only names the item in the progress
            MedRow r;
        };
        std::optional<StoreRows> wm;
        int mNpre = 0, mNumpre = 0, mCap = 0, mSubcap = 0, mMaster = 0, mOrden = 0, mDesc = 0, mCant = 0, mDim1 = 0,
            mDim2 = 0, mDim3 = 0, mFormula = 0;
        if (counts.medicRows > 0) {
            wm.emplace(m);
            mNpre = wm->field(QStringLiteral("NPRE"));
            mNumpre = wm->field(QStringLiteral("NUMPRE"));
            mCap = wm->field(QStringLiteral("CAP"));
            mSubcap = wm->field(QStringLiteral("SUBCAP"));
            mMaster = wm->field(QStringLiteral("MASTER"));
            mOrden = wm->field(QStringLiteral("ORDEN"));
            mDesc = wm->field(QStringLiteral("DESC"));
            mCant = wm->field(QStringLiteral("CANT"));
            mDim1 = wm->field(QStringLiteral("DIM1"));
            mDim2 = wm->field(QStringLiteral("DIM2"));
            mDim3 = wm->field(QStringLiteral("DIM3"));
            mFormula = wm->field(QStringLiteral("FORMULA"));
            wm->fixed(mNpre, obra);
            wm->fixed(mNumpre, numPre);
            wm->fixed(mFormula, QString());
        }
        const auto fillMedic = [&](auto &row, const MedLine &l) {
            row.set(mCap, l.cap);
            row.set(mSubcap, l.subcap);
            row.set(mMaster, l.master);
            row.set(mOrden, double(l.r.orden));
            const FiebdcMeasurementLine &line = *l.r.line;
            row.set(mDesc, TextFitter::Again(line.comment(), 240));
            // As the plan counted them: rounded to the field's decimals.
            const auto dim = [](const std::optional<double> &v) {
                return v ? std::optional<double>(stored(*v, 3)) : std::nullopt;
            };
            row.set(mCant, stored(line.unitsOrOne(), 3));
            row.set(mDim1, dim(line.length()));
            row.set(mDim2, dim(line.width()));
            row.set(mDim3, dim(line.height()));
        };

        // Decomposition lines of the items, with the keys of their item and their text. The text
        // is the planner's own, kept for the whole import and never changed once a line names it:
        // a few texts (those of the basic prices) serve most lines, and a copy in every line would
        // have this thread and the one that lays the lines out counting their uses by turns.
        struct DescLine {
            QString cap, subcap, master;
            const QString *text;
            DescRow r;
        };
        std::optional<StoreRows> wd;
        int dNpre = 0, dNumpre = 0, dCap = 0, dSubcap = 0, dMaster = 0, dOrden = 0, dTipo = 0, dCodigo = 0,
            dDesclinea = 0, dCant = 0, dFactor = 0, dPrecio = 0, dPcost = 0, dData = 0;
        if (counts.descompRows > 0) {
            wd.emplace(d);
            dNpre = wd->field(QStringLiteral("NPRE"));
            dNumpre = wd->field(QStringLiteral("NUMPRE"));
            dCap = wd->field(QStringLiteral("CAP"));
            dSubcap = wd->field(QStringLiteral("SUBCAP"));
            dMaster = wd->field(QStringLiteral("MASTER"));
            dOrden = wd->field(QStringLiteral("ORDEN"));
            dTipo = wd->field(QStringLiteral("TIPO"));
            dCodigo = wd->field(QStringLiteral("CODIGO"));
            dDesclinea = wd->field(QStringLiteral("DESCLINEA"));
            dCant = wd->field(QStringLiteral("CANT"));
            dFactor = wd->field(QStringLiteral("FACTOR"));
            dPrecio = wd->field(QStringLiteral("PRECIO"));
            dPcost = wd->field(QStringLiteral("PCOST"));
            dData = wd->field(QStringLiteral("DATA"));
            wd->fixed(dNpre, obra);
            wd->fixed(dNumpre, numPre);
            wd->fixed(dData, hoy);
        }
        const auto fillDescomp = [&](auto &row, const DescLine &l) {
            const DescRow &r = l.r;
            row.set(dCap, l.cap);
            row.set(dSubcap, l.subcap);
            row.set(dMaster, l.master);
            row.set(dOrden, double(r.orden));
            row.set(dTipo, plan.lineType(r));
            row.set(dCodigo, plan.lineCode(r));
            row.set(dDesclinea, *l.text);
            row.set(dCant, r.cant);
            row.set(dFactor, r.factor);
            row.set(dPrecio, r.precio);
            row.set(dPcost, r.pcost);
        };

        RowQueue<PresupRow> presupQueue;
        RowQueue<MedLine> medicQueue;
        RowQueue<DescLine> descompQueue;
        EncodedQueue descompRecords;
        std::atomic<size_t> presupDone{0}, medicDone{0}, descompDone{0};
        std::mutex shownMutex;
        QString presupShown, medicShown, descompShown;
        std::optional<PresupRow> lastPresup;
        std::optional<MedLine> lastMedic;
        std::optional<DescLine> lastDescomp;
        // A thread that cannot be started leaves its table to this one, once every row is planned.
        const auto start = [](auto &&job) {
            try {
                return std::async(std::launch::async, job);
            } catch (const std::system_error &) {
                return std::async(std::launch::deferred, job);
            }
        };
        // The rows planned again, handed to their threads a batch at a time. The planner is
        // among what the threads use: the decomposition lines keep its texts.
        class Writer : public RowSink {
        public:
            RowQueue<PresupRow> *presupQueue = nullptr;
            RowQueue<MedLine> *medicQueue = nullptr;
            RowQueue<DescLine> *descompQueue = nullptr;
            std::function<const QString &(const DescRow &)> lineText;
            typename RowQueue<PresupRow>::Batch presupBatch;
            typename RowQueue<MedLine>::Batch medicBatch;
            typename RowQueue<DescLine>::Batch descompBatch;

            void presup(const PresupRow &r) override
            {
                presupBatch.push_back(r);
                if (presupBatch.size() == RowQueue<PresupRow>::kBatch)
                    presupQueue->handOver(presupBatch);
            }
            void medic(const PresupRow &item, const MedRow &r) override
            {
                medicBatch.push_back({item.cap, item.subcap, item.master, item.codigo, r});
                if (medicBatch.size() == RowQueue<MedLine>::kBatch)
                    medicQueue->handOver(medicBatch);
            }
            void descomp(const PresupRow &item, const DescRow &r) override
            {
                descompBatch.push_back({item.cap, item.subcap, item.master, &lineText(r), r});
                if (descompBatch.size() == RowQueue<DescLine>::kBatch)
                    descompQueue->handOver(descompBatch);
            }
        } writer;
        writer.presupQueue = &presupQueue;
        writer.medicQueue = &medicQueue;
        writer.descompQueue = &descompQueue;
        writer.presupBatch.reserve(RowQueue<PresupRow>::kBatch);
        writer.medicBatch.reserve(RowQueue<MedLine>::kBatch);
        writer.descompBatch.reserve(RowQueue<DescLine>::kBatch);
        Planner again(b, options, writer, true);
        writer.lineText = [&](const DescRow &r) -> const QString & { return again.lineText(r); };
        // Declared after everything the threads use, so that on the way out (an error) they are
        // waited for before any of it goes; and their queues stopped before that, so that they end.
        std::future<void> presupJob, medicJob, descompJob, descompWriteJob;
        struct StopQueues {
            RowQueue<PresupRow> &p;
            RowQueue<MedLine> &m;
            RowQueue<DescLine> &d;
            EncodedQueue &dr;
            ~StopQueues()
            {
                p.stop();
                m.stop();
                d.stop();
                dr.stop();
            }
        };
        // The tree rows, as the measurement lines: written by a thread of their own while this
        // one plans.
        presupJob = start([&] {
            writeQueuedRows(wp, presupQueue, counts.presupRows, fillPresup, [](const PresupRow &r) { return r.codigo; },
                            presupDone, shownMutex, presupShown, lastPresup);
        });
        if (wm)
            medicJob = start([&] {
                writeQueuedRows(*wm, medicQueue, counts.medicRows, fillMedic,
                                [](const MedLine &l) { return l.codigo; }, medicDone,
                                shownMutex, medicShown, lastMedic);
            });
        // The decomposition lines are the most: they are laid out as records by one thread and
        // written by another.
        if (wd) {
            descompJob = start([&] {
                encodeQueuedRows(*wd, descompQueue, descompRecords, counts.descompRows, fillDescomp,
                                 [&](const DescLine &l) { return plan.lineCode(l.r); }, shownMutex, descompShown,
                                 lastDescomp);
            });
            descompWriteJob = start([&] { writeEncodedRows(*wd, descompRecords, descompDone); });
        }
        StopQueues stopQueues{presupQueue, medicQueue, descompQueue, descompRecords};
        const auto deferred = [](const std::future<void> &job) {
            return job.valid() && job.wait_for(std::chrono::seconds(0)) == std::future_status::deferred;
        };
        if (deferred(presupJob))
            presupQueue.unbounded();
        if (deferred(medicJob))
            medicQueue.unbounded();
        if (deferred(descompJob))
            descompQueue.unbounded();
        if (deferred(descompWriteJob))
            descompRecords.unbounded();

        again.plan();
        if (!writer.presupBatch.empty())
            presupQueue.handOver(writer.presupBatch);
        if (!writer.medicBatch.empty())
            medicQueue.handOver(writer.medicBatch);
        if (!writer.descompBatch.empty())
            descompQueue.handOver(writer.descompBatch);
        presupQueue.close();
        medicQueue.close();
        descompQueue.close();

        // Waits for a table's thread, showing its rows as they go; its error, if any, comes out here.
        const auto finish = [&](std::future<void> &job, const std::atomic<size_t> &done, size_t total,
                                const QString &prefix, const QString &shown) {
            if (!job.valid())
                return;
            if (progress) {
                progress->setMaximum(int(total));
                size_t reached = 0;
                const auto show = [&] {
                    const size_t i = done.load(std::memory_order_relaxed);
                    if (i <= reached && reached > 0)
                        return;
                    // Named from the batch being written.
                    QString text;
                    {
                        std::lock_guard<std::mutex> l(shownMutex);
                        text = shown;
                    }
                    progress->setText(prefix + text);
                    progress->setPosition(int(i));
                    reached = std::max<size_t>(i, 1);
                };
                show();
                while (job.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
                    show();
                show();
            }
            job.get();
        };
        // Each table's last row goes in, and its lock with it (writing its files), as soon as
        // its rows are all written: the tree rows' and the measurements' while the decomposition
        // lines are still being written. Each table writes its own files, the three of them side
        // by side: a lock is let go on a thread of its own while this one goes on to the next
        // table. The locks are let go here rather than on the way out, so that a failure to write
        // is reported; one let go elsewhere is waited for before anything it uses goes.
        std::future<void> presupRelease, medicRelease;
        finish(presupJob, presupDone, counts.presupRows, QStringLiteral("Creando Estructura de Presupuesto... "),
               presupShown);
        writeLastRow(p, wp, lastPresup, fillPresup);
        result.items = counts.items;
        result.chapters = counts.chapters;
        presupRelease = start([&] { tableLocks[0]->release(); });
        finish(medicJob, medicDone, counts.medicRows, QStringLiteral("Importando Mediciones de Presupuesto... "),
               medicShown);
        if (wm) {
            writeLastRow(m, *wm, lastMedic, fillMedic);
            result.measurementLines = int(counts.medicRows);
        }
        medicRelease = start([&] { tableLocks[1]->release(); });
        finish(descompJob, descompDone, counts.descompRows,
               QStringLiteral("Importando Precios Descompuestos de Presupuesto... "), descompShown);
        finish(descompWriteJob, descompDone, counts.descompRows,
               QStringLiteral("Importando Precios Descompuestos de Presupuesto... "), descompShown);
        if (wd) {
            writeLastRow(d, *wd, lastDescomp, fillDescomp);
            result.decompositionLines = int(counts.descompRows);
        }
        tableLocks[2]->release();
        presupRelease.get();
        medicRelease.get();
    }
    tableLocks.clear();

    data::Connection &c = t.connection();
    writeClosingConcepts(c, codigoObra, result.numPre, conceptos);
    if (!options.nuevoPresupuesto) {
        // The new budget is whole: the old ones go and it takes their first number.
        mark.set(result.numPre, kPhaseDelete);
        setText(progress, QStringLiteral("Borrando los presupuestos de la obra..."));
        deleteOthers(c, result.numPre);
        mark.set(result.numPre, kPhaseRenumber);
        renumber(c, result.numPre);
        result.numPre = QStringLiteral("0001");
        mark.done();
        writeBudgetCard(c, result.numPre, b.parameters, true);
        // Rows went and changed under the import's own datasets.
        for (data::Table *ds : {t.Presup.get(), t.PresupAux.get(), t.MedicionAux.get(), t.Descompuesto.get(),
                                t.Conceptos.get(), t.ConcDescomp.get()})
            ds->refresh();
        return result;
    }
    mark.done();
    writeBudgetCard(c, result.numPre, b.parameters, false);
    return result;
}

FiebdcImportResult ImportaFicheroFIEBDC(FiebdcImportTables &t, const QString &codigoObra, const QString &fileName,
                                        const FiebdcImportOptions &options, data::Progress *progress)
{
    const FiebdcBudget b = FiebdcReader::ReadFile(fileName, progress);
    return ImportaPresupuestoFIEBDC(t, codigoObra, b, options, progress);
}

} // namespace works
