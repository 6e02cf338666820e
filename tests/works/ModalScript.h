#pragma once
// Answers the modal windows a command opens, in order: each step gets the next modal window
// that shows up (a dialog shown with exec()) and may fill it, accept or close it. A window
// left open by its step is rejected, so a test never hangs on one.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

namespace workstest {

class ModalScript {
public:
    using Step = std::function<void(QWidget &)>;
    ModalScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ModalScript &then(Step s)
    {
        m_steps.push_back(std::move(s));
        return *this;
    }
    // A step that rejects the window.
    ModalScript &cancel()
    {
        return then([](QWidget &w) {
            if (auto *d = qobject_cast<QDialog *>(&w))
                d->reject();
            else
                w.close();
        });
    }
    int seen() const { return m_seen; }
    QStringList titles() const { return m_titles; }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        for (const QPointer<QWidget> &p : m_handled)
            if (p == w)
                return;
        m_handled << w;
        ++m_seen;
        m_titles << w->windowTitle();
        if (m_steps.empty()) {
            QPointer<QWidget> target(w);
            QTimer::singleShot(0, [target] {
                if (auto *d = qobject_cast<QDialog *>(target.data()))
                    d->reject();
            });
            return;
        }
        Step s = std::move(m_steps.front());
        m_steps.pop_front();
        // A step may open a modal window of its own; the polling timer must stay free to
        // answer it (a timer is not fired again while its own slot runs).
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, [s = std::move(s), target] {
            // The window system makes the shown window the active one a moment later; until
            // then a click gives no focus and keys have nowhere to go.
            QElapsedTimer espera;
            espera.start();
            while (target && !target->isActiveWindow() && espera.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (target)
                s(*target);
            // A step that failed (or forgot to close its window) would leave the command
            // waiting for ever: the window still open a moment after its step is rejected.
            QTimer::singleShot(500, [target] {
                if (target && target->isVisible())
                    if (auto *d = qobject_cast<QDialog *>(target.data()))
                        d->reject();
            });
        });
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    QList<QPointer<QWidget>> m_handled;
    int m_seen = 0;
    QStringList m_titles;
};

} // namespace workstest
