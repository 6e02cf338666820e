#pragma once
// The template expression language: numbers, 'strings', names (VAR, dataset.field,
// dataset."Field", [name], PAGE#), + - * / div mod, comparisons, and/or/not, and the
// functions IF, FORMATFLOAT, FORMATDATETIME, STR, INT, FRAC, COPY, UPPERCASE,
// LOWERCASE, TRIM, ROUND, ROUNDN and the band aggregates SUM, AVG, MIN, MAX, COUNT.
// Parsed once; names are resolved through the context every time it is evaluated.

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace report {

class ExpressionContext {
public:
    ExpressionContext();
    virtual ~ExpressionContext() = default;
    virtual QVariant resolveName(const QString &name) = 0;
    // A context whose names keep their meaning while it lives may look each name up once:
    // bindName gives a slot (0 or more) that later evaluations read through resolveSlot, or
    // -1 to be asked through resolveName every time.
    virtual int bindName(const QString &name) { return -1; }
    virtual QVariant resolveSlot(int slot) { return {}; }
    // Tells contexts apart for the names bound in an expression's nodes.
    quint64 contextId() const { return m_id; }

private:
    quint64 m_id;
};

struct ExprNode;
struct Aggregate;
struct ExpressionAccess;

class Expression {
public:
    Expression() = default;
    // Throws ReportError on a syntax error.
    static Expression parse(const QString &text);

    bool isEmpty() const { return !m_root; }
    const QString &text() const { return m_text; }
    QVariant evaluate(ExpressionContext &ctx) const;
    // The aggregates this expression holds (their state lives as long as it does).
    const std::vector<std::shared_ptr<Aggregate>> &aggregates() const { return m_aggregates; }
    // True when the text names `name` anywhere (used to spot TOTALPAGES).
    static bool mentions(const QString &text, const QString &name);

private:
    friend struct ExpressionAccess;
    QString m_text;
    std::shared_ptr<ExprNode> m_root;
    std::vector<std::shared_ptr<Aggregate>> m_aggregates;
};

// Running total of one SUM/AVG/MIN/MAX/COUNT call, fed by the data band it names (or
// the one the band holding it serves) and read when its footer prints.
struct Aggregate {
    enum Function { Sum, Avg, Min, Max, Count };
    Function function = Sum;
    Expression argument;    // empty for COUNT
    QString band;           // explicit band name; empty: the enclosing band's data band
    double sum = 0;
    qint64 count = 0;
    QVariant minimum, maximum;

    void reset();
    void add(const QVariant &value);
    QVariant result() const;
};

// ROUNDN: x × 100 rounded to the nearest integer, ties to even, divided by 100.
double roundN(double x);
// ROUND: nearest integer, ties to even.
double roundHalfEven(double x);

// A memo split into literal text and [expression] parts.
struct TextPart {
    bool isExpression = false;
    QString text;
    Expression expression;
};
QList<TextPart> parseMemo(const QString &memo);

} // namespace report
