/*
 * Turns Enter into Tab through an event filter on the whole application. SetActivate installs or
 * removes the filter, and the destructor removes it too. For each Enter press that arrives at the
 * focused widget, eventFilter asks EnterStays; if the widget doesn't need the key, a Tab press is
 * sent in its place.
 */
#include "widgets/TCtrlxTAB.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

TCtrlxTAB::TCtrlxTAB(QObject *parent) : QObject(parent)
{
    SetActivate(true);
}

TCtrlxTAB::~TCtrlxTAB()
{
    SetActivate(false);
}

void TCtrlxTAB::SetActivate(bool on)
{
    // m_active changes only together with the filter, so it tells whether the filter is installed.
    if (on == m_active || !qApp)
        return;
    m_active = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TCtrlxTAB::EnterStays(QWidget *w)
{
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->view() && combo->view()->isVisible();
    if (w->property(kKeepsEnterProperty).toBool())
        return true;
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
        return true;
    if (auto *date = qobject_cast<QDateTimeEdit *>(w))
        return date->calendarPopup() && date->calendarWidget() && date->calendarWidget()->isVisible();
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        // Tested before isWindow(), since the lookup dialog is itself the window where the climb
        // ends.
        if (p->property(kLookupDialogProperty).toBool())
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

bool TCtrlxTAB::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Key events reach several receivers on their way up; act once, at the focused control.
    if (!focus || watched != focus || EnterStays(focus))
        return false;
    const bool back = key->modifiers() & Qt::ShiftModifier;
    // Enter on the keypad carries KeypadModifier, which a Tab doesn't; Shift stays for Backtab.
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                  key->modifiers() & ~Qt::KeypadModifier);
    QCoreApplication::sendEvent(focus, &tab);
    // Swallows the Enter, so it doesn't also press a default button.
    return true;
}
