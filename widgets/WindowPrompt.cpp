/*
 * Puts the program's questions on screen as modal message boxes and shows long jobs in a progress
 * window. Both run on the caller's thread: a question blocks until it is answered, while a job
 * keeps its window alive by reporting. Position and text updates and the poll for cancellation let
 * Qt handle waiting events, so painting and clicks get through without a return to the main loop.
 */
#include "widgets/WindowPrompt.h"

#include "widgets/MessageBox.h"
#include "widgets/TFrmProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace {

class WindowProgress : public data::Progress {
public:
    WindowProgress(const QString &title, int maximum)
    {
        m_form.setWindowTitle(title);
        m_form.ProgressBar1->setMaximum(maximum);
        m_form.show();
        QApplication::processEvents();
    }
    void setMaximum(int maximum) override { m_form.ProgressBar1->setMaximum(maximum); }
    void setPosition(int position) override
    {
        m_position = position;
        m_form.ProgressBar1->setValue(position);
        QApplication::processEvents();
    }
    void setText(const QString &text) override
    {
        m_form.LineaDetalleLbl->setText(text);
        QApplication::processEvents();
    }
    // Waiting events run before the flag is read, so a click still in the queue can count in this
    // same call.
    bool cancelled() override
    {
        QApplication::processEvents();
        return m_form.Cancelled();
    }

private:
    TFrmProgress m_form;
};

} // namespace

data::Answer WindowPrompt::message(data::MessageKind kind, const QString &caption, const QString &text,
                                   data::Buttons buttons)
{
    // An hourglass left by a long job must not hide the question.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageDialog box(kind, caption, text, buttons, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Override cursors form a stack: this takes off only the arrow pushed above and brings the
    // hourglass back.
    if (busy)
        QApplication::restoreOverrideCursor();
    return box.answer();
}

std::unique_ptr<data::Progress> WindowPrompt::beginProgress(const QString &title, int maximum)
{
    return std::make_unique<WindowProgress>(title, maximum);
}
