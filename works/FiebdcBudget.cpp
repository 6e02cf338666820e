/*
 * Derives the figures of a budget already held in memory: prices, quantities, totals, row types
 * and counts. Prices are worked out from the bottom up: a concept's own price is used when the
 * file states one, otherwise its decomposition is summed from its children's prices, with
 * quantities that come from the measurements where there are some. Codes meet through keys without
 * their trailing "#", and one key may have several definitions, of which the latest answers a
 * search. Nothing is cached, so each request for a total or a derived price walks the concepts
 * again.
 */
#include "works/FiebdcBudget.h"

#include <algorithm>
#include <sys/mman.h>

namespace {

// One leading sign is accepted, but a sign alone is not a number.
bool isIntegerText(const QString &s)
{
    if (s.isEmpty())
        return false;
    int i = s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+') ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!s.at(i).isDigit())
            return false;
    return true;
}

} // namespace

char *FiebdcStore::newBlock(size_t size)
{
    void *p = nullptr;
    // Aligning to the block size lets whole large pages back the block. The advice covers only
    // complete multiples of 2 MB: for a 5 MB block, the first 4 MB. Memory from either branch can
    // be released with free, as the block's deleter does.
    if (size >= kLargestBlock) {
        if (posix_memalign(&p, kLargestBlock, size) != 0)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, size / kLargestBlock * kLargestBlock, MADV_HUGEPAGE);
#endif
    } else if (!(p = std::malloc(size))) {
        throw std::bad_alloc();
    }
    m_blocks.emplace_back(static_cast<char *>(p));
    return static_cast<char *>(p);
}

double FiebdcMeasurementLine::unitsOrOne() const
{
    // Blank and 0 units are treated alike: with a length of 3 they give 1, with no dimension other
    // than 0 they give 0.
    const double u = units().value_or(0);
    if (u != 0)
        return u;
    const auto nonZero = [](const std::optional<double> &d) { return d && *d != 0; };
    return nonZero(length()) || nonZero(width()) || nonZero(height()) ? 1 : 0;
}

std::optional<double> FiebdcLink::measuredQuantity() const
{
    if (measurements.empty())
        return std::nullopt;
    double sum = 0;
    for (const FiebdcMeasurement &m : measurements) {
        // A stated total wins over the lines, even when it is 0.
        if (const auto total = m.total()) {
            sum += *total;
            continue;
        }
        for (const FiebdcMeasurementLine &l : m.lines()) {
            double v = l.unitsOrOne();
            // Blank and 0 dimensions are skipped rather than multiplied: 2 units, length 3, no
            // width and height 0.5 give 3.
            for (const auto &d : {l.length(), l.width(), l.height()})
                if (d && *d != 0)
                    v *= *d;
            sum += v;
        }
    }
    return sum;
}

QString FiebdcConcept::tableType() const
{
    return isIntegerText(type()) ? type() : QStringLiteral("0");
}

bool FiebdcConcept::isBasicPrice() const
{
    // The unit is tested here because IsPercentage looks only at the key.
    if (unit() == QLatin1String("%") || FiebdcBudget::IsPercentage(key, unit()))
        return true;
    return tableType() != QLatin1String("0");
}

QString FiebdcConcept::DecompositionType(const QString &cType)
{
    // ~C types: 1 labour, 2 machinery, 3 materials, 0 unclassified, 4 and 5 waste.
    static const QString map[] = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2"),
                                  QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("3")};
    // The digit is the index into the map, so "3" gives "1" and "5" gives "3"; the range check
    // keeps the index inside its six entries.
    if (cType.size() == 1 && cType.at(0) >= QLatin1Char('0') && cType.at(0) <= QLatin1Char('5'))
        return map[cType.at(0).unicode() - '0'];
    return QString();
}

QString FiebdcBudget::KeyOf(const QString &code)
{
    qsizetype n = code.size();
    while (n > 0 && code.at(n - 1) == QLatin1Char('#'))
        --n;
    return code.left(n);
}

int FiebdcBudget::find(const QString &code) const
{
    const FiebdcDefinitions defs = definitionsOf(KeyOf(code.trimmed()));
    return defs.empty() ? -1 : defs.back();
}

void FiebdcBudget::addDefinition(int conceptIndex)
{
    const auto keyAt = [this](int i) -> const QString & { return concepts[size_t(i)].key; };
    // The table keeps the first definition and the later ones hang from its index: if concepts 4
    // and 9 share a key, the table finds 4, the list under 4 holds 9, and find() returns 9.
    const int first = m_definitions.find(concepts[size_t(conceptIndex)].key, keyAt);
    if (first < 0)
        m_definitions.insert(conceptIndex, keyAt);
    else
        m_moreDefinitions[first].push_back(conceptIndex);
}

const FiebdcLink *FiebdcBudget::linkOf(const FiebdcNode &n) const
{
    if (n.parentConcept < 0 || n.linkIndex < 0)
        return nullptr;
    return &concepts[size_t(n.parentConcept)].children[size_t(n.linkIndex)];
}

bool FiebdcBudget::IsPercentage(const QString &key, const QString &)
{
    // By its code, as the standard defines it: programs also write "%" as the unit of plain
    // concepts priced per unit (a test charged at 2.5 per line).
    return key.contains(QLatin1Char('%'));
}

QString FiebdcBudget::PercentageMask(const QString &key)
{
    // "MO%01" gives "MO"; "%01" gives an empty mask, which decompositionSum takes as every line
    // before it.
    const qsizetype at = key.indexOf(QLatin1Char('%'));
    return at < 0 ? QString() : key.left(at);
}

bool FiebdcBudget::isPercentageLink(const FiebdcLink &l) const
{
    return IsPercentage(keyOf(l), l.child >= 0 ? concepts[size_t(l.child)].unit() : QString());
}

double FiebdcBudget::decompositionSum(int conceptIndex, const std::vector<double> &prices) const
{
    // With lines MO1 = 10 and MT1 = 20, a line "MO%" of 0.05 adds 0.5 (on MO1 alone), and a
    // following "%" of 0.02 adds 0.61, since its base of 30.5 includes the earlier percentage.
    const FiebdcConcept &c = concepts[size_t(conceptIndex)];
    double sum = 0;
    // The amounts of the lines so far, for the percentage lines that follow with a mask.
    std::vector<double> amounts;
    amounts.reserve(c.children.size());
    for (const FiebdcLink &l : c.children) {
        double amount = 0;
        if (isPercentageLink(l)) {
            const QString mask = PercentageMask(keyOf(l));
            double base = 0;
            if (mask.isEmpty()) {
                base = sum;
            } else {
                for (size_t k = 0; k < amounts.size(); ++k)
                    if (keyOf(c.children[k]).startsWith(mask))
                        base += amounts[k];
            }
            amount = l.factor * l.quantity * base;
        } else if (l.child >= 0) {
            const FiebdcConcept &child = concepts[size_t(l.child)];
            // A child written with "#" whose quantity is blank and unmeasured counts once; a
            // stated 0 stays 0.
            const double q = !l.quantityStated && l.measurements.empty() && child.hashes > 0 ? 1 : l.quantityToUse();
            amount = l.factor * q * prices[size_t(l.child)];
        }
        // Undefined children push their 0 too, so that amounts[k] always belongs to children[k].
        amounts.push_back(amount);
        sum += amount;
    }
    return sum;
}

std::vector<double> FiebdcBudget::prices() const
{
    const size_t n = concepts.size();
    std::vector<double> out(n, 0);
    // 0 not seen, 1 on the walk's stack, 2 priced.
    std::vector<char> state(n, 0);
    struct Frame {
        int index;
        size_t next;
    };
    std::vector<Frame> stack;
    for (size_t start = 0; start < n; ++start) {
        if (state[start] == 2)
            continue;
        stack.push_back({int(start), 0});
        state[start] = 1;
        while (!stack.empty()) {
            // This reference dies when a push makes the stack grow, so the loop below leaves at
            // once after pushing and the frame is fetched again.
            Frame &f = stack.back();
            const FiebdcConcept &c = concepts[size_t(f.index)];
            // A stated price ends the walk here; the children get theirs when the outer loop
            // reaches them.
            if (statesPrice(f.index)) {
                out[size_t(f.index)] = c.price;
                state[size_t(f.index)] = 2;
                stack.pop_back();
                continue;
            }
            // Children first; one that is on the stack already (a loop) keeps its 0.
            bool descended = false;
            while (f.next < c.children.size()) {
                // The position advances before descending, so the frame resumes at the next child.
                const int child = c.children[f.next++].child;
                if (child >= 0 && state[size_t(child)] == 0) {
                    state[size_t(child)] = 1;
                    stack.push_back({child, 0});
                    descended = true;
                    break;
                }
            }
            if (descended)
                continue;
            // Every defined child is priced by now, except those still on the stack, which read as
            // 0. In a loop the result therefore depends on which concept the walk entered first.
            out[size_t(f.index)] = decompositionSum(f.index, out);
            state[size_t(f.index)] = 2;
            stack.pop_back();
        }
    }
    return out;
}

bool FiebdcBudget::statesPrice(int conceptIndex) const
{
    const FiebdcConcept &c = concepts[size_t(conceptIndex)];
    // A stated 0 holds only for a concept without children.
    return c.priceStated && (c.price != 0 || c.children.empty());
}

double FiebdcBudget::price(int conceptIndex) const
{
    if (conceptIndex < 0)
        return 0;
    if (statesPrice(conceptIndex))
        return concepts[size_t(conceptIndex)].price;
    // This prices the whole budget to return one figure; for many concepts, call prices() once and
    // index the result.
    return prices()[size_t(conceptIndex)];
}

double FiebdcBudget::total() const
{
    const std::vector<double> p = prices();
    double sum = 0;
    // Only the first level is added, because a chapter's price already includes what lies beneath
    // it.
    for (const FiebdcNode &n : tree.children)
        sum += n.effectiveQuantity() * p[size_t(n.conceptIndex)];
    return sum;
}

namespace {
void count(const FiebdcNode &root, int &chapters, int &items)
{
    // An explicit stack keeps deep nesting off the call stack; the root node counts as neither
    // kind.
    std::vector<const FiebdcNode *> stack{&root};
    while (!stack.empty()) {
        const FiebdcNode *n = stack.back();
        stack.pop_back();
        if (n->kind == FiebdcNode::Chapter)
            ++chapters;
        else if (n->kind == FiebdcNode::Item)
            ++items;
        for (const FiebdcNode &c : n->children)
            stack.push_back(&c);
    }
}
} // namespace

int FiebdcBudget::chapterCount() const
{
    int c = 0, i = 0;
    count(tree, c, i);
    return c;
}

int FiebdcBudget::itemCount() const
{
    int c = 0, i = 0;
    count(tree, c, i);
    return i;
}
