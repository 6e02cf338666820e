#pragma once
// The pocket calculator's arithmetic and tape, apart from its window so that every
// key sequence can be checked without one.

#include <QString>
#include <QStringList>

class SMICalcEngine {
public:
    enum class Status { First, Typing, Error };
    enum class Outcome { None, CloseOk, CloseCancel, Beep };

    static constexpr double kPesetasPerEuro = 166.386;

    SMICalcEngine();

    // Starts with `value` shown and kept as the operand; euros chooses the currency.
    void Start(double value, bool euros, bool modal);

    // One key of the key step: "0".."9", ",", "+", "-", "*", "/", "%", "=", "\b",
    // "C", "E", "P", "Q", "R", "_". Copy and paste come through Copy()/Paste().
    Outcome Key(QChar key);
    void Paste(const QString &clipboardText);

    QString Display() const { return m_display; }
    double DisplayValue() const;
    Status status() const { return m_status; }
    const QStringList &Tape() const { return m_tape; }
    bool Euros() const { return m_currency == QLatin1Char('E'); }

    // Maps a key typed on the keyboard to the key step's key (Tab/Enter are "=",
    // Esc is "C", "." and "," the decimal key); returns a null QChar for other keys.
    static QChar KeyboardKey(QChar typed);

private:
    void showValue(double v);
    void setError();
    void startNumber();

    QString m_display = QStringLiteral("0");
    Status m_status = Status::First;
    double m_operand = 0;
    QChar m_pending;  // '+', '-', '*', '/', '=' or null
    QChar m_lastKey;
    QChar m_currency = QLatin1Char('E');
    bool m_modal = false;
    QStringList m_tape;
};
