#pragma once
// Shows the hourglass for a scope and restores the cursor whatever happens.

#include <QApplication>

class HourglassGuard {
public:
    HourglassGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassGuard()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    // Gives the default cursor back early (before a message box, say).
    void Release()
    {
        if (m_active) {
            QApplication::restoreOverrideCursor();
            m_active = false;
        }
    }
    HourglassGuard(const HourglassGuard &) = delete;
    HourglassGuard &operator=(const HourglassGuard &) = delete;

private:
    bool m_active = true;
};
