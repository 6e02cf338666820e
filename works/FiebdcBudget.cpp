#include "works/FiebdcBudget.h"

#include <algorithm>

namespace {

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

bool isPercentage(const FiebdcConcept &c)
{
    return c.unit == QLatin1String("%") || c.key.startsWith(QLatin1Char('%'));
}

} // namespace

double FiebdcMeasurementLine::unitsOrOne() const
{
    const double u = units.value_or(0);
    if (u != 0)
        return u;
    const auto nonZero = [](const std::optional<double> &d) { return d && *d != 0; };
    return nonZero(length) || nonZero(width) || nonZero(height) ? 1 : 0;
}

QString FiebdcConcept::tableType() const
{
    return isIntegerText(type) ? type : QStringLiteral("0");
}

bool FiebdcConcept::isBasicPrice() const
{
    if (unit == QLatin1String("%"))
        return true;
    return tableType() != QLatin1String("0");
}

QString FiebdcConcept::DecompositionType(const QString &cType)
{
    // ~C types: 1 labour, 2 machinery, 3 materials, 0 unclassified, 4 and 5 waste.
    static const QString map[] = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2"),
                                  QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("3")};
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
    const auto it = definitions.constFind(KeyOf(code.trimmed()));
    return it == definitions.constEnd() || it->empty() ? -1 : it->back();
}

const FiebdcLink *FiebdcBudget::linkOf(const FiebdcNode &n) const
{
    if (n.parentConcept < 0 || n.linkIndex < 0)
        return nullptr;
    return &concepts[size_t(n.parentConcept)].children[size_t(n.linkIndex)];
}

double FiebdcBudget::price(int conceptIndex) const
{
    // The concepts being summed are marked by the path down to them (a few levels), not by a
    // mark per concept of the file: a price is asked for every item.
    std::vector<int> path;
    return price(conceptIndex, path);
}

double FiebdcBudget::price(int conceptIndex, std::vector<int> &path) const
{
    if (conceptIndex < 0)
        return 0;
    const FiebdcConcept &c = concepts[size_t(conceptIndex)];
    if (c.priceStated)
        return c.price;
    if (std::find(path.begin(), path.end(), conceptIndex) != path.end())
        return 0;  // a decomposition that contains itself; reported while the tree is built
    path.push_back(conceptIndex);
    double sum = 0;
    for (const FiebdcLink &l : c.children) {
        if (l.child < 0)
            continue;
        const FiebdcConcept &child = concepts[size_t(l.child)];
        double q = l.quantity;
        if (!l.quantityStated && child.hashes > 0)
            q = 1;
        // A percentage line's quantity is the fraction of the lines above it.
        if (isPercentage(child))
            sum += l.factor * q * sum;
        else
            sum += l.factor * q * price(l.child, path);
    }
    path.pop_back();
    return sum;
}

double FiebdcBudget::total() const
{
    double sum = 0;
    for (const FiebdcNode &n : tree.children)
        sum += n.effectiveQuantity() * price(n.conceptIndex);
    return sum;
}

namespace {
void count(const FiebdcNode &n, int &chapters, int &items)
{
    if (n.kind == FiebdcNode::Chapter)
        ++chapters;
    else if (n.kind == FiebdcNode::Item)
        ++items;
    for (const FiebdcNode &c : n.children)
        count(c, chapters, items);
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
