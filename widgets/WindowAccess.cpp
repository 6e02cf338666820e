#include "widgets/WindowAccess.h"

#include "data/Prompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace widgets {

namespace {

// The access a window carries, as a child object of it (it goes with the window).
class AccessHolder : public QObject {
public:
    AccessHolder(QWidget *window, data::Acceso a) : QObject(window), acceso(std::move(a))
    {
        setObjectName(name());
        count(+1);
    }
    static QString name() { return QStringLiteral("bvAccesoVentana"); }
    ~AccessHolder() override { count(-1); }
    void set(data::Acceso a)
    {
        count(-1);
        acceso = std::move(a);
        count(+1);
    }
    data::Acceso acceso;
    static int readOnly;     // holders that let nothing change
    static int restricted;   // holders that refuse something

private:
    void count(int d)
    {
        if (!acceso)
            return;
        if (!acceso(data::Operacion::Modificar) && !acceso(data::Operacion::Anadir))
            readOnly += d;
        for (int op = 0; op <= int(data::Operacion::Renumerar); ++op)
            if (!acceso(data::Operacion(op))) {
                restricted += d;
                break;
            }
    }
};
int AccessHolder::readOnly = 0;
int AccessHolder::restricted = 0;

AccessHolder *holderOf(const QWidget *w)
{
    // Not a QObject class of its own: found by its name.
    return w ? dynamic_cast<AccessHolder *>(w->findChild<QObject *>(AccessHolder::name(), Qt::FindDirectChildrenOnly))
             : nullptr;
}

QPointer<QWidget> g_userWindow;

class InputWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Wheel:
        // The focus moves before the press that moved it is seen here: a window that stores
        // its row when a box of it takes the focus (leaving its header for its lines) writes
        // then, on behalf of the window the focus went to.
        case QEvent::FocusIn:
            if (watched->isWidgetType())
                noteInput(static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void noteInput(QWidget *w)
    {
        if (QWidget *carrier = AccessWindow(w)) {
            g_userWindow = carrier;
            return;
        }
        // A dialog, a message box or a menu that belongs to no such window is opened on
        // behalf of the window the user was in; the main window itself (its menus, bars and
        // work area) is nobody's.
        QWidget *top = w->window();
        if (!top || qobject_cast<QMainWindow *>(top))
            g_userWindow = nullptr;
    }
};

// Watches one action or button for GuardAction / GuardButton.
class EnableGuard : public QObject {
public:
    EnableGuard(QObject *target, QWidget *window, data::Operacion op)
        : QObject(target), m_target(target), m_window(window), m_op(op)
    {
        if (auto *a = qobject_cast<QAction *>(target))
            connect(a, &QAction::changed, this, [this] { apply(); });
        else
            target->installEventFilter(this);
        connect(&AccessNotifier::instance(), &AccessNotifier::AccessChanged, this, [this] { apply(); });
        apply();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::EnabledChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        if (!m_target || Allows(m_window, m_op))
            return;
        if (auto *a = qobject_cast<QAction *>(m_target.data())) {
            if (a->isEnabled())
                a->setEnabled(false);
        } else if (auto *w = qobject_cast<QWidget *>(m_target.data()); w && w->isEnabled()) {
            w->setEnabled(false);
        }
    }
    QPointer<QObject> m_target;
    QPointer<QWidget> m_window;
    data::Operacion m_op;
};

} // namespace

void GuardAction(QAction *action, QWidget *window, data::Operacion op)
{
    if (action)
        new EnableGuard(action, window, op);
}

void GuardButton(QAbstractButton *button, data::Operacion op)
{
    if (button)
        new EnableGuard(button, button, op);
}

void SetWindowAccess(QWidget *window, data::Acceso acceso)
{
    if (!window)
        return;
    if (AccessHolder *h = holderOf(window))
        h->set(std::move(acceso));
    else
        new AccessHolder(window, std::move(acceso));
    emit AccessNotifier::instance().AccessChanged(window);
}

data::Acceso AccessOf(const QWidget *w)
{
    QWidget *carrier = AccessWindow(w);
    return carrier ? holderOf(carrier)->acceso : data::Acceso();
}

QWidget *AccessWindow(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (AccessHolder *h = holderOf(p); h && h->acceso)
            return const_cast<QWidget *>(p);
    return nullptr;
}

bool Allows(const QWidget *w, data::Operacion op)
{
    if (AccessHolder::restricted == 0)
        return true;
    QWidget *carrier = AccessWindow(w);
    if (!carrier)
        return true;
    return holderOf(carrier)->acceso(op);
}

bool Require(const QWidget *w, data::Operacion op)
{
    if (Allows(w, op))
        return true;
    QApplication::beep();
    data::prompt().error(data::SinPermisos(), data::caption::ErrorDatos);
    return false;
}

int ReadOnlyWindows()
{
    return AccessHolder::readOnly;
}

QWidget *UserWindow()
{
    return g_userWindow.data();
}

UserWindowScope::UserWindowScope(QWidget *window) : m_previous(g_userWindow.data())
{
    g_userWindow = window;
}

UserWindowScope::~UserWindowScope()
{
    g_userWindow = m_previous;
}

void WatchUserWindow()
{
    static InputWatch *watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new InputWatch(qApp);
    qApp->installEventFilter(watch);
}

AccessNotifier &AccessNotifier::instance()
{
    static AccessNotifier n;
    return n;
}

} // namespace widgets
