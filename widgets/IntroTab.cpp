/*
 * Keeps a single Enter-as-Tab switch for the application and sets it from the INTROTAB field of a
 * dataset. SigueIntroTab attaches a watcher to a window; at each activation the watcher reads the
 * field afresh and passes the result through AplicaIntroTab to the switch. Nothing is cached, so a
 * changed row takes effect the next time the window is activated.
 */
#include "widgets/IntroTab.h"

#include "data/Dataset.h"
#include "data/Field.h"
#include "widgets/TCtrlxTAB.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

namespace widgets {

namespace {

const QString kNombreSwitch = QStringLiteral("CtrlxTAB1");

// Watches one window: its activation turns the switch. Inside an MDI area the window itself
// is never activated, its sub-window is; the sub-window is only known once the window has been
// placed in it.
class SeguidorIntroTab : public QObject {
public:
    SeguidorIntroTab(QWidget *window, data::Dataset *configuracion)
        : QObject(window), m_window(window), m_configuracion(configuracion)
    {
        // The filter catches a later move into a sub-window; the call below covers a window that
        // is already in one.
        window->installEventFilter(this);
        engancha();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_window && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show))
            engancha();
        else if (watched == m_window && e->type() == QEvent::WindowActivate && !m_sub)
            aplica();
        // The watcher only looks on; the window still gets the event.
        return false;
    }

private:
    void engancha()
    {
        auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
        // Show can come many times for the same sub-window. Without this test each one would add
        // another connection, and the setting would be applied several times per activation.
        if (sub == m_sub)
            return;
        if (m_sub)
            disconnect(m_sub, nullptr, this, nullptr);
        m_sub = sub;
        if (sub)
            connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates antes, Qt::WindowStates ahora) {
                // Only the change to active counts: maximising a sub-window that is already active
                // has the flag in both states and does nothing.
                if ((ahora & Qt::WindowActive) && !(antes & Qt::WindowActive))
                    aplica();
            });
    }
    void aplica() { AplicaIntroTab(IntroTabDeEmpresa(m_configuracion)); }

    QWidget *m_window;
    // Becomes null if the dataset is destroyed before the window; the setting then reads as off.
    QPointer<data::Dataset> m_configuracion;
    QPointer<QMdiSubWindow> m_sub;
};

} // namespace

TCtrlxTAB *SwitchIntroTab()
{
    if (!qApp)
        return nullptr;
    // The object name is the only record of the switch, so it must be set on creation for later
    // calls to find it.
    if (auto *s = qApp->findChild<TCtrlxTAB *>(kNombreSwitch, Qt::FindDirectChildrenOnly))
        return s;
    auto *s = new TCtrlxTAB(qApp);
    s->setObjectName(kNombreSwitch);
    return s;
}

void AplicaIntroTab(bool on)
{
    if (TCtrlxTAB *s = SwitchIntroTab())
        s->SetActivate(on);
}

bool IntroTabDeEmpresa(data::Dataset *configuracion)
{
    if (!configuracion || !configuracion->active() || configuracion->isEmpty())
        return false;
    const data::Field *f = configuracion->findField(QStringLiteral("INTROTAB"));
    return f && f->asBoolean();
}

void SigueIntroTab(QWidget *window, data::Dataset *configuracion)
{
    // The window owns the watcher, which therefore needs no deleting here.
    new SeguidorIntroTab(window, configuracion);
}

} // namespace widgets
