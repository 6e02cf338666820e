#pragma once
// How rules talk to the user without showing windows.
//
// A rule that asks or tells calls data::prompt(): the program installs an implementation with
// message boxes and a progress window; tests install a ScriptedPrompt that answers from a queue
// and records what was asked.
//
//     if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la empresa ?")))
//         data::Abort();
//
// Captions are the system's own: "Confirmación", "Pregunta", "Error de Datos", "Error",
// "Información", "Aviso".

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace data {

namespace caption {
inline const QString Confirmacion = QStringLiteral("Confirmación");
inline const QString Pregunta = QStringLiteral("Pregunta");
inline const QString ErrorDatos = QStringLiteral("Error de Datos");
inline const QString Error = QStringLiteral("Error");
inline const QString Informacion = QStringLiteral("Información");
inline const QString Aviso = QStringLiteral("Aviso");
} // namespace caption

enum class MessageKind { Question, Information, Warning, Error };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// A running long operation. Rules call step() between records and stop when cancelled()
// (checkCancelled() throws OperationCancelled for them).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void setText(const QString &text) = 0;
    virtual bool cancelled() = 0;
    void step() { setPosition(++m_position); }
    void checkCancelled();

protected:
    int m_position = 0;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    // The one primitive every message goes through.
    virtual Answer message(MessageKind kind, const QString &caption, const QString &text, Buttons buttons) = 0;
    virtual std::unique_ptr<Progress> beginProgress(const QString &title, int maximum) = 0;

    // Yes/No question; true for Yes.
    bool confirm(const QString &text, const QString &cap = caption::Confirmacion);
    // Free question with the buttons given.
    Answer ask(const QString &text, Buttons buttons = Buttons::YesNo, const QString &cap = caption::Pregunta);
    void inform(const QString &text, const QString &cap = caption::Informacion);
    void warn(const QString &text, const QString &cap = caption::Aviso);
    void error(const QString &text, const QString &cap = caption::Error);
};

// The prompt rules use. Never null: without an installed one, a ScriptedPrompt that answers
// nothing (and so fails loudly when asked) is used.
Prompt &prompt();
// Installs `p` (not owned); nullptr restores the default. Returns the previous one.
Prompt *setPrompt(Prompt *p);

// Answers from a queue; records every message. An unexpected question (empty queue) throws
// DataError with the question's text, so that a test sees which question it did not foresee.
class ScriptedPrompt : public Prompt {
public:
    struct Entry {
        MessageKind kind;
        QString caption;
        QString text;
    };

    ScriptedPrompt &answer(Answer a) { m_answers.push_back(a); return *this; }
    // Cancel the next progress after `steps` steps (-1: never).
    void cancelProgressAfter(int steps) { m_cancelAfter = steps; }

    Answer message(MessageKind kind, const QString &caption, const QString &text, Buttons buttons) override;
    std::unique_ptr<Progress> beginProgress(const QString &title, int maximum) override;

    const std::vector<Entry> &entries() const { return m_entries; }
    QStringList texts() const;
    size_t pendingAnswers() const { return m_answers.size(); }
    void clear() { m_entries.clear(); m_answers.clear(); m_progressTexts.clear(); }
    // Positions reported by progress bars, for tests of long operations.
    const std::vector<int> &progressPositions() const { return m_positions; }
    // Detail texts progress bars showed, in order.
    const QStringList &progressTexts() const { return m_progressTexts; }

private:
    std::deque<Answer> m_answers;
    std::vector<Entry> m_entries;
    std::vector<int> m_positions;
    QStringList m_progressTexts;
    int m_cancelAfter = -1;
};

// Installs a prompt for a scope (tests, or a window running a rule with its own prompt).
class PromptScope {
public:
    explicit PromptScope(Prompt &p) : m_previous(setPrompt(&p)) {}
    ~PromptScope() { setPrompt(m_previous); }
    PromptScope(const PromptScope &) = delete;
    PromptScope &operator=(const PromptScope &) = delete;

private:
    Prompt *m_previous;
};

} // namespace data
