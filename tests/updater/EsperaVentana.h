#pragma once
// The update window transfers on a thread of its own: tests let its event loop run until the
// check or download under way has ended and its result is in the window.

#include "updater/ui/TFrmActualiza.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace test_support {

// True once the window is idle again (false after `ms` milliseconds of waiting).
inline bool espera(TFrmActualiza &w, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (w.Ocupada() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
    return !w.Ocupada();
}

} // namespace test_support
