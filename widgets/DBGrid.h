#pragma once
// The grid of the list and entry windows: a table view over a dataset through DatasetModel.
//
// - The grid and the cursor follow each other: selecting a row moves the cursor (posting a
//   pending edit; a refused post keeps the row and shows why), and moving the cursor
//   elsewhere selects its row.
// - Columns are designed by the window (SetDesignColumns); the user's layout (order, widths,
//   titles) is kept in the settings section the window names (SetIniAttributes) and comes
//   back on the next opening. Selected() lists the shown columns as "FIELD\twidth\ttitle\tF".
// - Figures first: a shown grid too narrow for its columns up to the last figure column (an
//   amount, a quantity, a percentage) narrows the text columns before it, the widest first,
//   so that the figures read whole without scrolling sideways; when that is not enough the
//   figure columns come down to what their cells, title and footer show, and last the text
//   columns to their titles. The columns keep their own widths (Columns(), the stored layout):
//   a wider grid shows them again.
// - Optional: footers (sums or texts set by the window), title-click sorting or a window's
//   own title-click handler, multi-selection by the row indicator, incremental search.

#include "widgets/ColumnLayout.h"
#include "widgets/DatasetModel.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <functional>

class DBGridFooter;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    DatasetModel *Model() const { return m_model; }
    void SetDataSource(data::Dataset *ds);
    data::Dataset *DataSource() const { return m_model->Dataset(); }

    // --- Columns ------------------------------------------------------------------------
    // The columns the window was designed with; shown at once, then replaced by the stored
    // layout when the grid has settings attributes. Without design columns the grid shows
    // every visible field of the dataset.
    void SetDesignColumns(const QList<GridColumn> &columns);
    QList<GridColumn> DesignColumns() const;
    void SetColumns(const QList<GridColumn> &columns);
    // The shown columns, in their on-screen order, with their current widths (characters).
    QList<GridColumn> Columns() const;
    // "FIELD\t<width>\t<title>\tF" per shown column (T instead of F: read-only).
    QStringList Selected() const;
    void ClearSelected();
    // Display width (characters) of a field: its column's width while shown or last shown,
    // else the width its type and size call for.
    int FieldDisplayWidth(const data::Field &f) const;
    static int DefaultDisplayWidth(const data::Field &f);
    int CharsToPixels(int chars) const;
    int PixelsToChars(int pixels) const;

    // --- Stored layout ------------------------------------------------------------------
    // Key "Bravonetta" or "Software\Bravonetta"; section "Partidas", "Mediciones"...
    void SetIniAttributes(const QString &key, const QString &section);
    QString IniKey() const { return m_iniKey; }
    QString IniSection() const { return m_iniSection; }
    bool IniEnabled() const { return !m_iniSection.isEmpty(); }
    // Shows the stored layout (fields the dataset lacks are left out); nothing stored keeps
    // the current columns.
    void LoadFromIniFile();
    // Shows `entries` as the columns (fields the dataset lacks are left out; check boxes,
    // lists and sums of a designed column of the same field are kept).
    void ApplyLayout(const QList<ColumnLayoutEntry> &entries);
    void SaveToIniFile();
    // Back to the design columns, stored as the layout.
    void RestoreDesignLayout();

    // --- Behaviour ----------------------------------------------------------------------
    void SetReadOnly(bool on);
    bool ReadOnly() const { return m_model->ReadOnly(); }
    // Title click: the window's handler when set, else ordering by the column's field when
    // SortOnTitleClick.
    std::function<void(const QString &fieldName)> TitleButtonClick;
    // After the user moved a column (the columns already in their new order).
    std::function<void()> ColumnMoved;
    // After the user left a cell's editor (its value already in the field).
    std::function<void(const QString &fieldName)> CellEditorExit;
    // Called after CellEditorExit when the cell was left with Enter (the typing confirmed).
    std::function<void(const QString &fieldName)> CellEditorConfirmed;
    // What the editor last closed showed (what the user typed, even when a rule of the field
    // did not take it).
    QString LastEditorText() const { return m_lastEditorText; }
    // A "..." button at the end of the cell editor of `fieldName` (an empty `click` removes
    // it): pressing it closes the editor without writing what it shows, then runs `click`.
    void SetEditorButton(const QString &fieldName, std::function<void()> click);
    bool SortOnTitleClick = false;
    void SetMultiSelect(bool on);
    bool MultiSelect() const { return m_model->MultiSelect(); }
    // Typing in a browsing grid finds the first row whose current column begins with the
    // typed text (case ignored); a pause of a second starts a new search.
    bool IncrementalSearch = false;
    QString SearchText() const { return m_searchText; }
    void SetShowFooter(bool on);
    bool ShowFooter() const { return m_showFooter; }
    QString FooterText(int column) const { return m_model->FooterText(column); }

    // The marked rows (the current row when none is marked) as text for the clipboard: each
    // shown cell's text followed by a tab, each row ended by "\r".
    QString SelectedRowsText() const;

    // The editor open in a cell, if any (for tests and the record writer).
    QWidget *OpenEditor() const { return m_editor; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void updateGeometries() override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridDelegate;
    int titleWidth(int column) const;
    void applyWidths();
    void fitFigures();
    const QList<int> &cifrasALaVista(const QList<int> &vistas);
    void fitFiguresLater();
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved();
    void onTitleClicked(int logical);
    void onIndicatorClicked(int row);
    void followCursor(int row);
    void writeOpenEditor();
    void beginRowEdit(const QModelIndex &index, bool firstKey);
    // The edit a cell's first key started, given up (Esc in that cell).
    void cancelRowEditByCell();
    void placeFooter();
    bool incrementalSearch(QKeyEvent *e);
    QList<GridColumn> allFieldColumns() const;

    DatasetModel *m_model;
    DBGridFooter *m_footer = nullptr;
    QList<GridColumn> m_design;
    bool m_hasDesign = false;
    QMap<QString, int> m_fieldWidths;
    QString m_iniKey, m_iniSection;
    bool m_showFooter = false;
    bool m_following = false;
    bool m_applyingWidths = false;
    // The width each column asks for (pixels, by model column), and the columns the grid's
    // width made narrower than that; the viewport width they were fitted to (-1: not fitted).
    QList<int> m_wanted;
    QSet<int> m_narrowed;
    int m_fittedWidth = -1;
    bool m_fitPending = false;
    // What the figures in sight and the footers need (pixels, by model column), measured on
    // the rows from the first to the last in sight; good until what the rows show changes.
    QList<int> m_figureRoom;
    std::pair<int, int> m_measuredRows{-1, -1};
    bool m_measured = false;
    QPointer<QWidget> m_editor;
    // The row was put in edit by the open cell's first key, nothing else written into it yet.
    bool m_rowEditByCell = false;
    QPersistentModelIndex m_editorIndex;
    int m_updaterId = 0;
    QPointer<data::Dataset> m_updaterDataset;
    QString m_searchText;
    QString m_lastEditorText;
    QMap<QString, std::function<void()>> m_editorButtons;
    QElapsedTimer m_searchClock;
    int m_searchColumn = -1;
};
