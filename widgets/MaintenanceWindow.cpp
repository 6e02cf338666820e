/*
 * Gives a plain QWidget the workings of a record-maintenance window over one dataset: layout, tool
 * bar, search, deletion and keys. The object belongs to the window and filters its events, so
 * buttons and shortcuts share the same Search and Close methods. Moves, saves and deletions run
 * inside RunDataAction. The dataset's change signal leads to updateActions, which keeps the
 * buttons in step with the editing state. The closing rules for Escape also take in the further
 * datasets listed as edited along with the main one.
 */
#include "widgets/MaintenanceWindow.h"

#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/LookupDialog.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowAccess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace widgets {

// Inside an MDI area the sub-window is what must close; closing only its content would leave the
// frame behind. Elsewhere the top-level window that holds the widget is closed.
void CloseWindow(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->window()->close();
}

// The body layout takes the stretch, so bars added above or below it keep their natural height.
MaintenanceWindow::MaintenanceWindow(QWidget *window, data::Dataset *ds)
    : QObject(window), m_window(window), m_ds(ds), m_layout(new QVBoxLayout(window)), m_body(new QVBoxLayout)
{
    m_body->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_body, 1);
    window->installEventFilter(this);
}

void MaintenanceWindow::SetStatusBar(QWidget *bar)
{
    m_layout->addWidget(bar);
}

QToolBar *MaintenanceWindow::AddToolBar(const MaintenanceToolBar &hints)
{
    data::Dataset *ds = m_ds;
    m_toolBar = new QToolBar(m_window);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // An action given no function starts disabled and unconnected; whoever wants it must connect
    // and enable it, as is done below for Borrar and Buscar.
    auto act = [this](const char *icon, QStyle::StandardPixmap fallback, const QString &hint, std::function<void()> fn) {
        QAction *a = m_toolBar->addAction(ThemeIcon(QLatin1String(icon), fallback), hint);
        a->setToolTip(hint);
        if (fn)
            connect(a, &QAction::triggered, this, [fn] { RunDataAction(fn); });
        else
            a->setEnabled(false);
        return a;
    };
    // The four moves call checkBrowseMode() first, so that a pending edit is dealt with before the
    // current row changes.
    act("go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [ds] { ds->checkBrowseMode(); ds->first(); });
    act("go-previous", QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [ds] { ds->checkBrowseMode(); ds->prior(); });
    act("go-next", QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [ds] { ds->checkBrowseMode(); ds->next(); });
    act("go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [ds] { ds->checkBrowseMode(); ds->last(); });
    act("edit-undo", QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar"), [ds] {
        if (ds->editing())
            ds->cancel();
    });
    act("view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Refrescar"), [ds] { ds->refresh(); });
    m_toolBar->addSeparator();
    QWidget *window = m_window;
    Nuevo = act("document-new", QStyle::SP_FileIcon, hints.nuevo, [ds, window] {
        if (Require(window, data::Operacion::Anadir))
            ds->append();
    });
    Nuevo->setText(QStringLiteral("&Nuevo"));
    Guardar = act("document-save", QStyle::SP_DialogSaveButton, hints.guardar, [ds] { ds->post(); });
    Borrar = act("edit-delete", QStyle::SP_TrashIcon, hints.borrar, {});
    // What the window's right refuses stays disabled, whatever the row's state.
    GuardAction(Nuevo, m_window, data::Operacion::Anadir);
    GuardAction(Guardar, m_window, data::Operacion::Modificar);
    GuardAction(Borrar, m_window, data::Operacion::Borrar);
    // Remembered for updateActions: without deletion, Borrar stays disabled and its state is not
    // touched there.
    m_deletes = hints.deletes;
    if (hints.deletes) {
        Borrar->setEnabled(true);
        // Delete runs its own question and tells its own failures.
        connect(Borrar, &QAction::triggered, this, [this] { Delete(); });
    }
    Buscar = act("edit-find", QStyle::SP_FileDialogContentsView, hints.buscar, {});
    Buscar->setEnabled(true);
    connect(Buscar, &QAction::triggered, this, [this] { Search(); });
    // Comes out disabled and without a handler; both are left to the window.
    if (hints.prints)
        Imprimir = act("document-print", QStyle::SP_DialogYesButton, QStringLiteral("&Imprimir"), {});
    Salir = act("application-exit", QStyle::SP_DialogCloseButton, hints.salir, [this] { Close(); });
    // Inserted at the top, so it does not matter whether the status bar was added before or after.
    m_layout->insertWidget(0, m_toolBar);
    if (ds)
        connect(ds, &data::Dataset::changed, m_toolBar, [this](data::Dataset::Change) { updateActions(); });
    // Sets the first states, since no change signal may have come yet.
    updateActions();
    return m_toolBar;
}

void MaintenanceWindow::updateActions()
{
    // Without a tool bar there are no actions to set.
    if (!m_ds || !Nuevo)
        return;
    // Nuevo and Guardar are opposites: during an edit only saving is offered, otherwise only
    // adding. Borrar also needs an open dataset with at least one row.
    const bool editing = m_ds->active() && m_ds->editing();
    Nuevo->setEnabled(!editing);
    Guardar->setEnabled(editing);
    if (m_deletes)
        Borrar->setEnabled(m_ds->active() && !editing && !m_ds->isEmpty());
}

void MaintenanceWindow::SetSearch(MaintenanceSearch search)
{
    m_search = std::move(search);
}

// Returns true only when the chosen row was found in the main dataset. Cancelling, a refusal by
// `beforeLocate` and a code that is not there all give false.
bool MaintenanceWindow::Search()
{
    const MaintenanceSearch &s = m_search;
    if (!s.aux || !m_ds)
        return false;
    // Only an open look-up dataset can be reported as empty; a closed one goes on to the dialog.
    if (!s.emptyMessage.isEmpty() && s.aux->active() && s.aux->isEmpty()) {
        QApplication::beep();
        data::prompt().inform(s.emptyMessage);
        return false;
    }
    const QVariant code = BuscaCodigo(m_window, s.caption, *s.aux, s.columns, s.keyField, s.order);
    if (!code.isValid())
        return false;
    // Kept apart from `found` so that a refusal ends quietly instead of showing the not-found
    // message.
    bool stopped = false;
    bool found = false;
    RunDataAction([&] {
        // When set, it takes the place of checkBrowseMode(), so it has to deal with any pending
        // edit itself.
        if (s.beforeLocate) {
            if (!s.beforeLocate(*m_ds)) {
                stopped = true;
                return;
            }
        } else {
            m_ds->checkBrowseMode();
        }
        found = m_ds->locate(s.keyField, {code});
    });
    if (stopped)
        return false;
    if (found) {
        if (s.focusFound)
            s.focusFound->setFocus();
        return true;
    }
    // An empty message makes a failed search silent, and the focus then stays where it is.
    if (!s.notFound.isEmpty()) {
        QApplication::beep();
        data::prompt().error(s.notFound, s.notFoundCaption);
        if (s.focusNotFound)
            s.focusNotFound->setFocus();
    }
    return false;
}

void MaintenanceWindow::Delete()
{
    if (!m_ds)
        return;
    // The right is not asked for when there is nothing to delete; that case ends at the second
    // emptiness test.
    if (!m_ds->isEmpty() && !Require(m_window, data::Operacion::Borrar))
        return;
    RunDataAction([this] {
        m_ds->checkBrowseMode();
        // Tested again after checkBrowseMode(), so that deleteRecord() is not reached without a
        // row.
        if (m_ds->isEmpty())
            return;
        // Its result is not used: the only way it can keep the row is by throwing, which skips the
        // deletion.
        if (m_deleteQuestion)
            m_deleteQuestion(*m_ds);
        m_ds->deleteRecord();
    });
}

// Works for a QLineEdit only; other widgets are ignored without notice.
void MaintenanceWindow::RequireCode(QWidget *codeBox, const QString &field)
{
    auto *edit = qobject_cast<QLineEdit *>(codeBox);
    if (!edit)
        return;
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
        // Complains only during an edit and only if both the field and the box are blank. Looking
        // at the box as well lets through a code that is typed but not yet in the field; a box
        // holding just spaces counts as blank.
        if (!m_ds || !m_ds->editing() || !m_ds->fieldByName(field).asString().isEmpty() || !edit->text().trimmed().isEmpty())
            return;
        QApplication::beep();
        data::prompt().error(QStringLiteral("El codigo no puede estar en blanco. \r\nPor favor, repita"), data::caption::ErrorDatos);
        edit->setFocus();
    });
}

bool MaintenanceWindow::Editing() const
{
    if (m_ds && m_ds->active() && m_ds->editing())
        return true;
    // Null entries are skipped, so a dataset missing from the list does not count as edited.
    for (const auto &ds : m_alsoEdited)
        if (ds && ds->active() && ds->editing())
            return true;
    return false;
}

void MaintenanceWindow::Close()
{
    CloseWindow(m_window);
}

// Qt passes a key to the window when the focused child has left it unaccepted, so a control that
// uses a key itself keeps it. Returning true ends the key here; false lets the window handle it.
bool MaintenanceWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    auto handled = [event] {
        event->accept();
        return true;
    };
    // Ctrl+B searches from anywhere in the window. F3 does so only if no search box is set or the
    // focus is in it.
    if (HasSearch() && ((key->key() == Qt::Key_B && ctrl)
                        || (key->key() == Qt::Key_F3 && (!m_searchBox || m_window->focusWidget() == m_searchBox)))) {
        Search();
        return handled();
    }
    if (key->key() == Qt::Key_Escape) {
        // In this mode the first Escape saves and a second one closes. The key is consumed even if
        // saving fails, so the window stays open with the edit.
        if (m_escape == Escape::PostOrClose) {
            if (!Editing()) {
                Close();
                return handled();
            }
            RunDataAction([this] {
                // The main dataset is saved before the others. All run in one action, so an
                // exception from one leaves those after it unsaved.
                if (m_ds && m_ds->active() && m_ds->editing())
                    m_ds->post();
                for (const auto &ds : m_alsoEdited)
                    if (ds && ds->active() && ds->editing())
                        ds->post();
            });
            return handled();
        }
        if (!Editing()) {
            Close();
            return handled();
        }
        if (m_escape == Escape::Cancel) {
            RunDataAction([this] { m_ds->cancel(); });
            return handled();
        }
        // The window offers to save.
        return false;
    }
    if (m_pageKeys && m_ds && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
        // Inside a grid or a memo the keys move there, not to another row.
        QWidget *f = m_window->focusWidget();
        if (qobject_cast<QAbstractItemView *>(f) || qobject_cast<QPlainTextEdit *>(f) || qobject_cast<QTextEdit *>(f))
            return false;
        const bool up = key->key() == Qt::Key_PageUp;
        RunDataAction([this, up] {
            m_ds->checkBrowseMode();
            up ? m_ds->prior() : m_ds->next();
        });
        return handled();
    }
    return false;
}

} // namespace widgets
