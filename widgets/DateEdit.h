#pragma once
// The program's date box. A clerk types the date as digits, with or without separators
// ("14122026", "14/12/2026", "14-12-26", "1.2.26"), or moves it with the arrows or the
// calendar. The typed text is read when the box is left or Enter is pressed; a text that is no
// date, or a date outside the box's range, is told in a Spanish message and the box keeps the
// date it had (and the focus, to correct it).
//
// Entering the box selects its date, so that typing replaces it; the first key typed with the
// cursor at the end replaces the date as well. A box with a blank text (`setSpecialValueText`
// at its minimum date) takes an empty text as "no date". The calendar opens on the box's date,
// or on the current month while the box shows none.

#include <QDate>
#include <QDateEdit>

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    // A box showing today.
    explicit DateEdit(QWidget *parent = nullptr);
    DateEdit(const QDate &date, QWidget *parent = nullptr);

    // Reads a typed date: "DD/MM/YYYY", "DD/MM/YY", "D/M/YY", "DDMMYY", "DDMMYYYY" (also with
    // "-" or "."); a two-digit year below 50 is 20xx, from 50 up 19xx. A null QDate for an
    // empty text; data::DataError, with the Spanish message the user reads, for anything else.
    static QDate ParseDate(const QString &text);

    // Lets the box show no date: a blank text at `empty`, which becomes its minimum; the box
    // starts blank.
    void AllowBlank(const QDate &empty = QDate(1752, 9, 14));
    // The box shows no date: its blank text at its minimum date.
    bool IsBlank() const;
    // The date shown; a null date while the box shows none.
    QDate DateOrNull() const { return IsBlank() ? QDate() : date(); }
    // Shows `d`; a null date leaves a box that may be blank without a date.
    void SetDateOrNull(const QDate &d) { setDate(d.isValid() ? d : minimumDate()); }
    // Reads what was typed, as leaving the box does: false (after the message) when it is no
    // date the box takes.
    bool Commit();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    bool event(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setUp();
    void setTyping(bool on);
    bool blankText(const QString &text) const;

    bool m_typing = false;       // the text holds keys typed since the date was last shown
    bool m_telling = false;      // a message about the typed text is on screen
    QObject *m_calendar = nullptr;
};
