#pragma once
// Message boxes of the windows, in Spanish with the system's captions ("Confirmación",
// "Pregunta", "Error de Datos", "Error", "Información", "Aviso").
//
// They go through data::prompt(), like the rules' questions: the program installs a
// WindowPrompt (modal boxes), tests a data::ScriptedPrompt that answers from a queue.

#include "data/Prompt.h"

#include <QString>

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
