#pragma once
// What every maintenance window over one dataset shares, so that a new one is its rows, its
// rules' calls and what is truly its own: its own tool bar (when it has one), the body (a grid
// and/or a form), the status line, the search of a code, the delete with its check and
// question, and the keys.
//
//     m = new widgets::MaintenanceWindow(this, ds);
//     m->SetSearch({QStringLiteral("Búsqueda de Bancos"), dm.BancosAux, columns, "BANC", "NOMBANC"});
//     m->Body()->addLayout(form.Grid());
//     m->SetStatusBar(new BarraEstadoDatos(ds, this));
//
// Keys, seen after the focused control has passed them on: F3 and Ctrl+B search; Esc closes
// the window while nothing is being edited, and while something is, either leaves it to the
// window (which offers to save) or cancels the edit (or, SetEscape, posts it and stays open
// either way); with PageKeys, Page Up and Page Down
// outside grids and memos go to the previous and next row.

#include "data/Dataset.h"
#include "data/Prompt.h"
#include "widgets/DatasetModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace widgets {

// The search of a code: the look-up dialog over `aux` and the move of the window's dataset to
// the chosen row.
struct MaintenanceSearch {
    QString caption;                // "Búsqueda de ..."
    data::Dataset *aux = nullptr;   // what the dialog lists
    QList<GridColumn> columns;
    QString keyField;               // the code, in `aux` and in the window's dataset
    QString order;                  // the dialog's order while it is open
    // `aux` empty: a beep and this information instead of the dialog (empty: the dialog shows).
    QString emptyMessage;
    // The chosen code is not in the window's dataset: a beep and this error (empty: silence).
    QString notFound;
    QString notFoundCaption = data::caption::Error;
    // Run before the move; false stops it. Without it, a pending edit is posted.
    std::function<bool(data::Dataset &)> beforeLocate;
    QPointer<QWidget> focusFound, focusNotFound;
};

// Hints of the maintenance tool bar's buttons.
struct MaintenanceToolBar {
    QString nuevo, guardar, borrar, buscar, salir;
    bool deletes = false;   // the delete button deletes (else it is shown disabled)
    bool prints = false;    // a print button, disabled (no printout of its own yet)
};

class MaintenanceWindow : public QObject {
    Q_OBJECT
public:
    // PostOrClose: Esc keeps what is being typed (posts it) and the window stays, as in a
    // document whose lines are typed in its grid; with nothing being typed it closes the window
    // (whose close question guards what was typed before).
    enum class Escape { AskToSave, Cancel, PostOrClose };

    // Lays `window` out: tool bar (when made), body, status line.
    MaintenanceWindow(QWidget *window, data::Dataset *ds);

    data::Dataset *DataSource() const { return m_ds; }
    QWidget *Window() const { return m_window; }
    QVBoxLayout *Body() const { return m_body; }
    void SetStatusBar(QWidget *bar);

    // The tool bar over the body: the record navigator (first, prior, next, last, cancel,
    // refresh), then new, save, delete, search, print and exit. New is enabled while browsing,
    // save while editing, delete while browsing a row.
    QToolBar *AddToolBar(const MaintenanceToolBar &hints);
    QToolBar *ToolBar() const { return m_toolBar; }
    QAction *Nuevo = nullptr, *Guardar = nullptr, *Borrar = nullptr, *Buscar = nullptr, *Imprimir = nullptr,
            *Salir = nullptr;

    void SetSearch(MaintenanceSearch search);
    bool HasSearch() const { return m_search.aux != nullptr; }
    // The search: the dialog, then the move (see MaintenanceSearch). True when it moved.
    bool Search();
    // F3 searches only while the focus is in `box` (null: anywhere).
    void SetSearchKeyIn(QWidget *box) { m_searchBox = box; }

    // The check and question before a row goes; either may tell the user and abort.
    void SetDeleteQuestion(std::function<void(data::Dataset &)> question) { m_deleteQuestion = std::move(question); }
    // Deletes the row shown after its question; nothing on an empty dataset.
    void Delete();

    // What Esc does while the dataset (or one of `alsoEdited`) is being edited.
    void SetEscape(Escape e) { m_escape = e; }
    void AlsoEdited(data::Dataset *ds) { m_alsoEdited.emplace_back(ds); }
    void SetPageKeys(bool on) { m_pageKeys = on; }

    // A code box that may not be left blank while the row is edited: a beep, "El codigo no
    // puede estar en blanco..." and the focus back.
    void RequireCode(QWidget *codeBox, const QString &field);

    // Closes the window (its MDI sub-window, or the window it is the body of).
    void Close();
    bool Editing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateActions();

    QWidget *m_window;
    QPointer<data::Dataset> m_ds;
    QVBoxLayout *m_layout;
    QVBoxLayout *m_body;
    QToolBar *m_toolBar = nullptr;
    MaintenanceSearch m_search;
    QPointer<QWidget> m_searchBox;
    std::function<void(data::Dataset &)> m_deleteQuestion;
    Escape m_escape = Escape::AskToSave;
    std::vector<QPointer<data::Dataset>> m_alsoEdited;
    bool m_pageKeys = false;
    bool m_deletes = false;
};

// Closes a window shown as an MDI child (its sub-window) or on its own.
void CloseWindow(QWidget *window);

} // namespace widgets
