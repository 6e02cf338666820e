#pragma once
// Texts and numbers every part of the system uses: filling and cutting codes, removing
// and replacing characters, amount display formats, rounding, month bounds and whole
// numbers written in Spanish words for receipts and contracts. Positions are 1-based
// where a routine speaks of them; all routines are free functions without state.

#include <QDate>
#include <QString>
#include <cstdint>

namespace core {

// "0" put before `text` until it is `length` long; a longer text comes back as it is.
QString PadZeros(const QString &text, int length);

// `text` cut to its first `width` characters, or filled with spaces up to `width`:
// before the text when `side` is "I", after it for any other side.
QString PadText(const QString &text, const QString &side, int width);

// An account code typed with a point ("43.1") expanded to `length` characters: the
// point becomes as many zeros as the length needs ("4300000001").
QString ExpandDotCode(const QString &code, int length);

// "###,###,##0.00" with decimals, "##,###,###,##0" without.
QString AmountFormat(bool withDecimals);

// `text` without any `ch` (only the first character of `ch` counts).
QString RemoveChar(const QString &text, const QString &ch);
// `text` with every `ch` replaced by `replacement` (empty: removed).
QString ReplaceChar(const QString &text, const QString &ch, const QString &replacement);

bool IsDigit(QChar c);
// True when `text` is a 32-bit integer ("-12"); "", "12a" and "3.5" are not.
bool IsInteger(const QString &text);

// `value` rounded to `decimals` places: scaled in extended precision, rounded half to
// even on the value as stored (2.675 gives 2.67, 0.125 gives 0.12), scaled back.
// A value whose scaled form does not fit in 64 bits comes back unchanged.
double RoundDec(uint8_t decimals, double value);
double Round2Dec(double value);

// `value` in Spanish words in capitals, masculine hundreds when `gender` is exactly
// "M", feminine otherwise. The pieces are joined as they come, so the text may hold
// leading, trailing and doubled inner spaces (116 gives "CIENTO  DIECISEIS"); callers
// trim both ends. Thousands of millions are said in millions ("MIL DOSCIENTOS  DIEZ MILLONES "),
// a million millions is " UN BILLON ", a million billions " UN TRILLON ": every 64-bit value
// has its words.
QString NumberToWords(int64_t value, const QString &gender);

// An amount of money in words: whole units, then " CON " and the cents when there are
// any (10.29 gives "DIEZ CON VEINTINUEVE"). Cents are the amount rounded to cents.
// Amounts whose cents do not fit a 64-bit count raise ArgumentError.
QString AmountToWords(double amount);

// The whole units of `amount` without its sign, as NumberToWords takes them; ArgumentError
// (naming the amount) when no 64-bit count holds them.
int64_t WholeUnitsForWords(double amount);

// An amount in words as the printed documents write it: the whole units (cut, not rounded),
// then " CON " and the cents (the fraction times 100, rounded to two decimals and cut) when
// there are any; a negative amount (a credit note, its receipts) begins with "MENOS " and
// keeps its cents. Capitals, each run of words trimmed at both ends (inner doubled blanks kept).
QString SignedAmountToWords(double amount);

QDate FirstDayOfMonth(const QDate &date);
QDate LastDayOfMonth(const QDate &date);

} // namespace core
