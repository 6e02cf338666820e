/*
 * Sends the messages of the rules to the installed Prompt, or to a scripted one when none is
 * installed. The convenience methods only choose kind and buttons and end in message().
 * ScriptedPrompt records what it is told and answers questions from its queue, while the progress
 * objects it creates write into the prompt's own lists.
 */
#include "data/Prompt.h"

#include "data/DataError.h"

namespace data {

void Progress::checkCancelled()
{
    if (cancelled())
        throw OperationCancelled();
}

bool Prompt::confirm(const QString &text, const QString &cap)
{
    return message(MessageKind::Question, cap, text, Buttons::YesNo) == Answer::Yes;
}

Answer Prompt::ask(const QString &text, Buttons buttons, const QString &cap)
{
    return message(MessageKind::Question, cap, text, buttons);
}

void Prompt::inform(const QString &text, const QString &cap)
{
    message(MessageKind::Information, cap, text, Buttons::Ok);
}

void Prompt::warn(const QString &text, const QString &cap)
{
    message(MessageKind::Warning, cap, text, Buttons::Ok);
}

void Prompt::error(const QString &text, const QString &cap)
{
    message(MessageKind::Error, cap, text, Buttons::Ok);
}

namespace {
// One instance, built on first use, serves every caller, so its recorded entries add up.
ScriptedPrompt &defaultPrompt()
{
    static ScriptedPrompt p;
    return p;
}
Prompt *g_prompt = nullptr;
} // namespace

Prompt &prompt()
{
    return g_prompt ? *g_prompt : defaultPrompt();
}

Prompt *setPrompt(Prompt *p)
{
    Prompt *old = g_prompt;
    g_prompt = p;
    return old;
}

Answer ScriptedPrompt::message(MessageKind kind, const QString &caption, const QString &text, Buttons buttons)
{
    // Recorded before an answer is looked for, so a question that throws still shows in entries().
    m_entries.push_back({kind, caption, text});
    // A message with only an Ok button uses up no queued answer.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.empty())
        throw DataError(QStringLiteral("Pregunta sin respuesta prevista: ") + text);
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.text;
    return out;
}

namespace {
class ScriptedProgress : public Progress {
public:
    // Refers to the prompt's lists, so the prompt must outlive it. The cancel limit is copied:
    // cancelProgressAfter() has to come before beginProgress().
    ScriptedProgress(std::vector<int> &positions, QStringList &texts, int cancelAfter)
        : m_positions(positions), m_texts(texts), m_cancelAfter(cancelAfter)
    {
    }
    void setMaximum(int) override {}
    void setPosition(int position) override { m_position = position; m_positions.push_back(position); }
    void setText(const QString &text) override { m_texts << text; }
    // A limit of 3 cancels once position 3 is reported, 0 cancels at once, and a negative limit
    // never does.
    bool cancelled() override { return m_cancelAfter >= 0 && m_position >= m_cancelAfter; }

private:
    std::vector<int> &m_positions;
    QStringList &m_texts;
    int m_cancelAfter;
};
} // namespace

std::unique_ptr<Progress> ScriptedPrompt::beginProgress(const QString &title, int)
{
    m_entries.push_back({MessageKind::Information, QStringLiteral("Progreso"), title});
    return std::make_unique<ScriptedProgress>(m_positions, m_progressTexts, m_cancelAfter);
}

} // namespace data
