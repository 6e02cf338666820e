#pragma once
// What every document window shares (a warehouse document, a work report, an invoice): a tool
// bar of commands with their text under the picture, a header laid out as form rows over the
// header's dataset, the lines grid, and a line panel that is a second set of form rows over the
// lines' dataset with its buttons under it. The maintenance window underneath gives the body,
// the status line, the delete with its question and Esc.
//
//     m_doc = new widgets::DocumentWindow(this, dm.CabExistencias, dm.DetExistencias);
//     m_doc->AddToolBar({{"   F3   ", "Búsqueda de ...", {}, {}, [this] { Busca(); }},
//                        {"Nuevo", "Crear un nuevo documento", {}, {}, [this] { Nuevo(); }}, ...});
//     auto obra = m_doc->Header().AddCode({"&Obra : ", 10, {...}, cajaObras, "DENOMIN"});
//     auto fecha = m_doc->Header().BesideDate("&Fecha ", true);
//     m_doc->AddLinesGrid(columnas);
//     CodigoEdt = m_doc->Line().Add({"Código ", "CODART", 15}).Edit();
//     GuardarBtn = m_doc->AddLineButton("document-save", QStyle::SP_DialogSaveButton, "&Guardar");
//
// The window's own keys (SetWindowKeys) reach it wherever the focus is, before the focused box
// and before the main window's shortcuts of the same keys; F3 searches what the focused code
// box holds (SearchFocused) and else what the window's search command does.

#include "data/Access.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>
#include <QStyle>

#include <functional>
#include <memory>
#include <vector>

class DBGrid;
class QAction;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QVBoxLayout;

namespace data {
class Dataset;
}

namespace widgets {

class MaintenanceWindow;

// A command of the document tool bar: its text under the picture and its hint.
struct DocumentCommand {
    QString text;
    QString hint;
    QString icon;   // the theme's name; empty: the standard one of its place, or a generic one
    QStyle::StandardPixmap fallback = QStyle::SP_FileIcon;
    std::function<void()> run;   // empty: shown disabled
    // What the command does to the data, as the window's right allows it (widgets/
    // WindowAccess.h): refused, it stays disabled. Search, new, delete and print of the tool bar
    // go as such unless given.
    data::Operacion op = data::Operacion::Consultar;
};

// The tool bar's commands. Search, new, delete and print of a document are its parameters: a
// command without text is left out; their pictures are the standard ones unless given. The
// window's own commands go between delete and print (`beforePrint`) or after print (`after`).
struct DocumentToolBar {
    DocumentCommand search, newDocument, deleteDocument;
    QList<DocumentCommand> beforePrint;
    DocumentCommand print;
    QList<DocumentCommand> after;
};

// Lines typed in the grid itself (an invoice's), not in a line panel: the grid's own keys for
// them. Insert: a new line before the current one (`newLine(true)`); Down on the last line, or
// on none, while no line is being typed: a new one after it (`newLine(false)`); Ctrl+Del: the
// line goes; F3: the search of what the line holds. An empty one leaves its key to the grid.
struct TypedLines {
    std::function<void(bool before)> newLine;
    std::function<void()> deleteLine;
    std::function<void()> search;
};

class DocumentWindow : public QObject {
    Q_OBJECT
public:
    // Lays `window` out: tool bar (when made), header panel, lines grid (when made), line panel
    // (when it has rows or buttons), status line.
    DocumentWindow(QWidget *window, data::Dataset *header, data::Dataset *lines);

    MaintenanceWindow *Maintenance() const { return m_maintenance; }
    QVBoxLayout *Body() const;

    // The tool bar over the header; its actions in the order shown (standard ones left out are
    // not there). Search, NewDocument, DeleteDocument and Print are the standard ones' actions.
    QList<QAction *> AddToolBar(const DocumentToolBar &bar);
    QToolBar *ToolBar() const { return m_toolBar; }
    QAction *Search = nullptr, *NewDocument = nullptr, *DeleteDocument = nullptr, *Print = nullptr;

    QFrame *HeaderPanel() const { return m_headerPanel; }
    FormRows &Header() { return m_header; }
    // The header's rows with their labels in grid column `column` (room at their left for a
    // group of the window's own, an invoice's kind); before any row is added.
    FormRows &HeaderFrom(int column);

    // The header panel in a group captioned `title`, at its place (a window whose header is
    // the origin of what it lists). Made once the lines grid is.
    QGroupBox *CaptionHeader(const QString &title);

    // The lines: rows chosen whole, read-only (lines are typed in the line panel), below the
    // header, taking the spare height.
    // With `typed` (a newLine given), the lines are typed in the grid instead: cells chosen one
    // by one, editable, and the grid's keys of TypedLines.
    DBGrid *AddLinesGrid(const QList<GridColumn> &columns, const TypedLines &typed = {});
    DBGrid *LinesGrid() const { return m_grid; }

    QFrame *LinePanel() const { return m_linePanel; }
    FormRows &Line() { return m_line; }
    // A button of the line panel's bottom row, right-aligned in the order added.
    // `op`: what it does to the document (the line panel's save and new change it).
    QPushButton *AddLineButton(const QString &icon, QStyle::StandardPixmap fallback, const QString &text,
                               data::Operacion op = data::Operacion::Consultar);

    // The document's commands as push buttons, `perRow` to a row, at the left of a row under the
    // lines and the line panel (a window without a tool bar); Foot() is that row, for what the
    // window puts beside them (its totals). A hidden button leaves its cell empty.
    QList<QPushButton *> AddFootButtons(const QList<DocumentCommand> &buttons, int perRow);
    QHBoxLayout *Foot();

    // Lines kept on pages, one kind of line each (a work report's labour, materials,
    // subcontract): tabs under the header taking the spare height, in place of the lines grid
    // and the line panel. Each page has a line panel of its own, rows over its lines' dataset,
    // and under it what the window puts in `layout` (its grid, its totals). F3 searches the
    // code box with the focus on any of them (SearchFocused); Esc while one of their lines is
    // typed is the window's to answer, as for the line panel.
    struct LinePage {
        QWidget *page = nullptr;
        QFrame *panel = nullptr;
        FormRows *rows = nullptr;
        QVBoxLayout *layout = nullptr;
    };
    LinePage AddLinePage(const QString &title, data::Dataset *lines);
    QTabWidget *Pages() const { return m_pages; }

    // A column at the right of the lines grid and the line panel (an invoice's calculations and
    // data beside the lines it bills); the grid and the panel keep the spare width, in a group
    // captioned `linesTitle` when one is given. LinesColumn() holds them, to add more under them.
    QVBoxLayout *AddSideColumn(const QString &linesTitle = {});
    QVBoxLayout *LinesColumn() const { return m_linesColumn; }

    // While `on`, the number of a document not yet stored blinks, bold.
    void BlinkNumber(QWidget *number, bool on);
    // Run on each blink as well (a window that shows nothing of a document not yet stored
    // clears what it shows there).
    void SetBlinkTick(std::function<void()> tick) { m_blinkTick = std::move(tick); }

    // The window's keys (key and its exact Ctrl/Shift/Alt modifiers): `run` gets them wherever
    // the focus is in the window. Taken by the controls made so far.
    void SetWindowKeys(const QList<QKeyCombination> &keys, std::function<void(QKeyEvent *)> run);
    bool IsWindowKey(const QKeyEvent *e) const;
    // F3: the search of the code box with the focus (header, then line panel); false when the
    // focus is in none.
    bool SearchFocused();

    QWidget *Window() const { return m_window; }

private:
    QWidget *m_window;
    MaintenanceWindow *m_maintenance;
    QToolBar *m_toolBar = nullptr;
    QFrame *m_headerPanel;
    FormRows m_header;
    DBGrid *m_grid = nullptr;
    QFrame *m_linePanel;
    FormRows m_line;
    QHBoxLayout *m_lineButtons;
    QTimer *m_blink = nullptr;
    std::function<void()> m_blinkTick;
    QList<QKeyCombination> m_keys;
    QHBoxLayout *m_foot = nullptr;
    QTabWidget *m_pages = nullptr;
    std::vector<std::unique_ptr<FormRows>> m_pageRows;
    QVBoxLayout *m_linesColumn = nullptr;
};

} // namespace widgets
