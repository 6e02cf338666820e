/*
 * Runs a calculator as a state machine fed one key at a time. The display text is the working
 * value: results are written to it as formatted text and read back from it for the next step, so
 * they carry the rounding of the current currency's format. An operator first completes the
 * pending operation with the number just typed, then becomes the pending one itself, which makes
 * chains run left to right without precedence. Start sets currency, mode and first value, and the
 * outcome of Key tells the window when to beep or close.
 */
#include "core/ui/SMICalcEngine.h"

#include "data/FormatFloat.h"

#include <QLocale>
#include <cmath>

namespace {
const QChar kDecimal = QLatin1Char(',');

// Ties go to the even neighbour, as the system rounds money everywhere.
double roundHalfEven(long double v)
{
    return static_cast<double>(std::nearbyintl(v));
}
} // namespace

SMICalcEngine::SMICalcEngine() = default;

void SMICalcEngine::Start(double value, bool euros, bool modal)
{
    m_currency = euros ? QLatin1Char('E') : QLatin1Char('P');
    m_modal = modal;
    m_status = Status::First;
    // The currency must be set by now, as it selects the format. The operand below keeps the value
    // unrounded.
    showValue(value);
    m_operand = value;
}

double SMICalcEngine::DisplayValue() const
{
    if (m_status == Status::Error)
        return 0;
    QString t = m_display.trimmed();
    // Dots are thousands marks here and the comma is the decimal sign: "1.234,56" reads as
    // 1234.56. Text that does not parse counts as 0.
    t.remove(QLatin1Char('.'));
    t.replace(kDecimal, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? v : 0;
}

// Euros show two decimals and pesetas none. As later steps read the display, 10 / 3 in euros gives
// 3,33, and that times 3 gives 9,99.
void SMICalcEngine::showValue(double v)
{
    m_display = data::FormatFloat(Euros() ? QStringLiteral("0.00") : QStringLiteral("0."), v);
}

void SMICalcEngine::setError()
{
    m_status = Status::Error;
    m_display = QStringLiteral("Error");
}

// The first key after a result or an operator replaces the display; while typing, the text stays
// and grows.
void SMICalcEngine::startNumber()
{
    if (m_status == Status::First) {
        m_display = QStringLiteral("0");
        m_status = Status::Typing;
    }
}

QChar SMICalcEngine::KeyboardKey(QChar typed)
{
    if (typed == QLatin1Char(',') || typed == QLatin1Char('.'))
        return kDecimal;
    if (typed == QLatin1Char('\t') || typed == QLatin1Char('\r') || typed == QLatin1Char('\n'))
        return QLatin1Char('=');
    if (typed == QChar(0x1B))
        return QLatin1Char('C');
    const QChar up = typed.toUpper();
    static const QString keys = QStringLiteral("0123456789_./*-+Q%R=\bCEP");
    return keys.contains(up) ? up : QChar();
}

SMICalcEngine::Outcome SMICalcEngine::Key(QChar key)
{
    key = key.toUpper();
    if (key == QLatin1Char('.'))
        key = kDecimal;
    Outcome outcome = Outcome::None;
    // After an error only "C" is accepted; other keys leave both the display and the last key as
    // they were.
    if (m_status == Status::Error && key != QLatin1Char('C'))
        return Outcome::None;

    const bool isOperator = QStringLiteral("+-*/%=").contains(key);
    if (key == kDecimal) {
        startNumber();
        if (!m_display.contains(kDecimal))
            m_display += kDecimal;
    } else if (key == QLatin1Char('\b')) {
        startNumber();
        // A lone digit, with or without sign, becomes "0", so that neither an empty text nor a
        // bare "-" is left. A finished result is already "0" at this point.
        if (m_display.size() == 1 || (m_display.size() == 2 && m_display.startsWith(QLatin1Char('-'))))
            m_display = QStringLiteral("0");
        else
            m_display.chop(1);
    } else if (isOperator) {
        double r = 0;
        bool typed = false;
        // Calculates only if a number was typed since the last operator; otherwise the new
        // operator just replaces the pending one. Thus 5 + * 3 = gives 15, and 2 + 3 * 4 = gives
        // 20.
        if (m_status == Status::Typing) {
            m_status = Status::First;
            typed = true;
            r = DisplayValue();
            // For a sum or difference the percentage is taken of the operand: 200 + 10 % makes r
            // 20 and shows 220. For a product or quotient it is a plain fraction: 200 * 10 % makes
            // r 0.1 and shows 20.
            if (key == QLatin1Char('%')) {
                if (m_pending == QLatin1Char('*') || m_pending == QLatin1Char('/'))
                    r = r / 100;
                else if (m_pending == QLatin1Char('+') || m_pending == QLatin1Char('-'))
                    r = m_operand * r / 100;
            }
            if (m_pending == QLatin1Char('*'))
                showValue(m_operand * r);
            else if (m_pending == QLatin1Char('+'))
                showValue(m_operand + r);
            else if (m_pending == QLatin1Char('-'))
                showValue(m_operand - r);
            else if (m_pending == QLatin1Char('/')) {
                if (r == 0) {
                    setError();
                    outcome = Outcome::Beep;
                } else {
                    showValue(m_operand / r);
                }
            } else if (key == QLatin1Char('%')) {
                showValue(r);
            }
        }
        const QString amountFmt = QStringLiteral("###,###,##0.00");
        if (key == QLatin1Char('='))
            m_tape << data::FormatFloat(amountFmt, DisplayValue()) + QStringLiteral(" =");
        else
            m_tape << data::FormatFloat(amountFmt, (typed && r != 0) ? r : m_operand) + QLatin1Char(' ') + key;
        // In modal use a second "=" straight after the first accepts the result and closes.
        if (key == QLatin1Char('=') && m_modal && m_lastKey == QLatin1Char('='))
            outcome = Outcome::CloseOk;
        m_pending = key;
        m_operand = DisplayValue();
    } else if (key == QLatin1Char('C')) {
        // An error reads as 0 too, but there the first "C" must clear rather than close. Otherwise
        // "C" on a zero display cancels.
        const bool wasZero = m_status != Status::Error && DisplayValue() == 0;
        m_status = Status::First;
        m_tape.clear();
        if (!wasZero) {
            m_display = QStringLiteral("0");
            // "=" matches no arithmetic branch, so the next operator takes the typed number as it
            // is.
            m_pending = QLatin1Char('=');
        } else {
            outcome = Outcome::CloseCancel;
        }
    } else if (key.isDigit()) {
        startNumber();
        // Drops the leading zero, so "0" then "7" gives "7"; "0," is left alone.
        if (m_display == QLatin1String("0"))
            m_display.clear();
        // The sign gets one extra place, so negative numbers may be as long as positive ones. The
        // decimal comma uses up a place.
        const int limit = m_display.startsWith(QLatin1Char('-')) ? 26 : 25;
        if (!m_display.contains(QLatin1Char('E')) && m_display.size() < limit)
            m_display += key;
        else
            outcome = Outcome::Beep;
    } else if ((key == QLatin1Char('E') || key == QLatin1Char('P')) && key != m_currency) {
        // Read before the currency changes, written after it, so the result takes the new format.
        // 1000 pesetas become 6,01 euros, and 6,01 euros become 1000 pesetas again (999.98
        // rounded).
        const long double v = DisplayValue();
        m_currency = key;
        if (key == QLatin1Char('E'))
            showValue(roundHalfEven(v / kPesetasPerEuro * 100) / 100);
        else
            showValue(roundHalfEven(v * kPesetasPerEuro));
    } else if (key == QLatin1Char('Q')) {
        m_status = Status::First;
        const double v = DisplayValue();
        if (v < 0) {
            setError();
            outcome = Outcome::Beep;
        } else {
            showValue(std::sqrt(v));
        }
    } else if (key == QLatin1Char('R')) {
        m_status = Status::First;
        const double v = DisplayValue();
        if (v == 0) {
            setError();
            outcome = Outcome::Beep;
        } else {
            showValue(1 / v);
        }
    } else if (key == QLatin1Char('_')) {
        showValue(-DisplayValue());
    }
    m_lastKey = key;
    return outcome;
}

// Comma and dot both count as the decimal sign here: "12,5" and "12.5" give 12.5. A null text
// changes nothing, while an empty or unreadable one shows 0.
void SMICalcEngine::Paste(const QString &clipboardText)
{
    if (clipboardText.isNull())
        return;
    QString t = clipboardText.trimmed();
    t.replace(kDecimal, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    showValue(ok ? v : 0);
}
