#pragma once
// Message boxes of the windows, in Spanish with the system's captions ("Confirmación",
// "Pregunta", "Error de Datos", "Error", "Información", "Aviso").
//
// They go through data::prompt(), like the rules' questions: the program installs a
// WindowPrompt (modal boxes, MessageDialog below), tests a data::ScriptedPrompt that answers
// from a queue.

#include "data/Prompt.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QScrollArea;

class MessageBox {
public:
    static void Error(const QString &text, const QString &caption = data::caption::Error);
    static void DataError(const QString &text);
    static void Information(const QString &text);
    static void Warning(const QString &text);
    // Yes/No question; true for Yes.
    static bool Confirm(const QString &text, const QString &caption = data::caption::Confirmacion);
    static data::Answer Ask(const QString &text, data::Buttons buttons,
                            const QString &caption = data::caption::Pregunta);
};

// The program's own message box: icon, text and Spanish buttons. It never grows past the
// screen: a long text (a list of warnings, say) scrolls inside the box, whose buttons stay in
// reach. The text is shown as it is, never read as markup.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(data::MessageKind kind, const QString &caption, const QString &text, data::Buttons buttons,
                  QWidget *parent = nullptr);

    // The button pressed (Esc: Cancel, else No, else Ok).
    data::Answer answer() const { return m_answer; }
    // Presses the button that agrees (Yes or Ok), as an unattended run does.
    void agree();

    QLabel *Texto = nullptr;
    QScrollArea *Desplaza = nullptr;
    QDialogButtonBox *Botones = nullptr;

protected:
    void reject() override;

private:
    void elige(data::Answer a);
    data::Answer m_escape = data::Answer::Ok;
    data::Answer m_answer = data::Answer::Cancel;
};
