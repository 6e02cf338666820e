#pragma once
// Lets posted events and deferred deletions run, as the event loop would between user actions.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}
