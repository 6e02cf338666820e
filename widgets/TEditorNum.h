#pragma once
// The numeric edit box of the entry windows: amounts, percentages, quantities, prices.
// While focused it shows a plain editable number; otherwise it paints the value with
// its display format (",0.00", ",0.00 %"...). Only text that can still become a number
// with the allowed decimals can be typed.

#include <QLineEdit>

class TEditorNum : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditorNum(QWidget *parent = nullptr);

    // Reading takes the editing text into the value first; a text that is not a
    // number gives 0 without a message.
    double Value();
    void SetValue(double v);

    // Writing Text converts it with the text-to-value rules (raises on a non-number).
    void SetText(const QString &text);
    QString Text() const { return text(); }

    int DecimalPlaces() const { return m_decimalPlaces; }
    void SetDecimalPlaces(int n);
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &f);
    Qt::Alignment DisplayAlignment() const { return m_displayAlignment; }
    void SetDisplayAlignment(Qt::Alignment a);

    void Clear();
    void Reset();

    QString GetDisplayText() const;
    bool IsValidChar(QChar c) const;

    // The text-to-value steps; throws std::invalid_argument (Spanish message) on a non-number.
    static double TextToValue(const QString &text);
    // Steps 1 to 4 of the text-to-value rules (no conversion).
    static QString NormalizeText(const QString &text);

signals:
    // Fires when the user leaves the box with a valid number (the window's OnExit).
    void exited();

protected:
    // The format a data-aware box takes from its field while the window gave none of its own.
    bool DisplayFormatGiven() const { return m_displayFormatGiven; }
    void TakeFieldFormat(const QString &f);

    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void ReformatEditText();
    bool takeText(QString *error);
    void paste();

    double m_value = 0;
    int m_decimalPlaces = 2;
    QString m_displayFormat = QStringLiteral(",0.##");
    Qt::Alignment m_displayAlignment = Qt::AlignRight;
    bool m_reformatting = false;
    bool m_displayFormatGiven = false;
};
