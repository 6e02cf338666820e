#pragma once
// The formula of a decomposition line ("2*3,5+sqrt(16)"): parsed once into a tree when it is
// set, evaluated on demand. Numbers use the system's decimal separator (the comma here).
//
//     TCalcExpress calc;
//     calc.SetFormula(QStringLiteral("2*3,5+sqrt(16)"));   // a parse error says "Error en la fórmula"
//     if (calc.Valid()) quantity = calc.Calc({0, 0});       // evaluation errors raise FormulaError
//
// Precedence from strongest: numbers, variables, parentheses and function calls; "^" (left to
// right, its exponent a number or variable, alone or in its own parentheses); "*" and "/"; the
// leading sign of a term (only at the start or after "("); "+" and "-". A "-" written right
// before a digit at the start or after "(" belongs to the number, so "-2^2" is 4.

#include "data/DataError.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// An evaluation that has no value (division by zero, square root of a negative number...).
class FormulaError : public data::DataError {
public:
    using data::DataError::DataError;
};

class TCalcExpress {
public:
    // Node and token kinds; the numbers are those the stored trees have always used.
    enum Kind {
        End = 0, LParen = 1, RParen = 2,
        Add = 3, Sub = 4, Mul = 5, Div = 6, Number = 7, Variable = 8, Neg = 9,
        Cos = 10, Sin, Tg, Ctg, Abs, Sgn, Sqrt, Ln, Exp, ArcSin, ArcCos, ArcTg, ArcCtg,
        Sh, Ch, Th, Cth, Heaviside = 27,
        Pow = 31
    };

    struct Node {
        int kind = Number;
        QString text;             // the number as written, or the variable's index
        long double value = 0;    // the number, or the variable's index
        std::unique_ptr<Node> first;
        std::unique_ptr<Node> second;
    };

    TCalcExpress();
    ~TCalcExpress();

    QString Formula() const { return m_formula; }
    // Lower-cases and parses `formula`. A parse error (or parentheses left open, or closed too
    // often) shows "Error en la fórmula" once and leaves no tree: Valid() is false, Calc gives 0.
    void SetFormula(const QString &formula);

    QStringList Variables() const { return m_variables; }
    // Copies the names and parses the formula again.
    void SetVariables(const QStringList &names);

    // Whether the last formula set parsed.
    bool Valid() const { return m_tree != nullptr; }

    // The formula's value, the variable of index i taking values[i]; 0 without a tree.
    // Throws FormulaError when the value does not exist.
    long double Calc(const std::vector<long double> &values) const;

    // The kind of function a lower-case name stands for, or -1.
    static int FunctionKind(const QString &name);

private:
    struct Parser;
    std::unique_ptr<Node> parse(bool *ok) const;

    QString m_formula;
    QStringList m_variables;
    std::unique_ptr<Node> m_tree;
};
