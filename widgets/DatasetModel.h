#pragma once
// The one table model of the program's grids: rows are the rows of a dataset's view, columns
// are fields. Rows are read for painting without moving the cursor; edits go through the
// dataset (edit state, the field's OnSetText / OnValidate / OnChange, the dataset's
// BeforePost when the row is left), so the rules run as they would from any window.
//
// While the dataset is inserting, the new row shows as an extra last row.

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QFont>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <unordered_map>
#include <vector>

struct GridColumn {
    GridColumn() = default;
    GridColumn(const QString &field, int widthChars = 0) : fieldName(field), width(widthChars) {}

    QString fieldName;
    int width = 0;              // characters; 0: the field's own display width
    QString title;              // empty: the field's display label
    bool readOnly = false;
    // A check box showing `checkedValue` as ticked (booleans: true / false).
    bool checkBox = false;
    QVariant checkedValue = true;
    QVariant uncheckedValue = false;
    // A drop-down list of these texts while editing.
    QStringList pickList;
    // The footer adds up the column over the whole view.
    bool footerSum = false;
    // A calculated field typed into while its row is edited: the value stands until the row's
    // fields are calculated again (the window turns it into the stored fields).
    bool calculatedEditable = false;
};

// Colours of one cell, set by a window's hook.
struct GridCellStyle {
    QColor background;
    QColor foreground;
    bool bold = false;
    // A picture shown in the cell before its text, or instead of it (a code drawn as its
    // picture) with `pictureOnly`.
    QIcon picture;
    bool pictureOnly = false;
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void SetDataset(data::Dataset *ds);
    data::Dataset *Dataset() const { return m_ds; }
    void SetColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &Columns() const { return m_columns; }
    data::Field *FieldAt(int column) const;
    int ColumnOfField(const QString &fieldName) const;
    bool ReadOnly() const { return m_readOnly; }
    // The window the grid is in lets its user change the rows (see widgets/WindowAccess.h).
    bool userMayChange() const;
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Hooks called with the painted row lent to the fields: a hook may read any field of the
    // row it is asked about.
    std::function<void(data::Field &field, GridCellStyle &style)> CellColors;
    std::function<QString(data::Field &field)> CellHint;

    // --- Current row ------------------------------------------------------------------
    // Model row of the cursor (the new row while inserting); -1 when there is none.
    int CurrentRow() const;
    // Moves the cursor to `row` (posting a pending edit first). When the dataset refuses to
    // leave the row (a refused post), the error is shown, the row stays in edit, and the
    // result is false.
    bool MoveToRow(int row);

    // --- Multi-selection (by bookmark: it survives refreshes) -------------------------
    bool IsSelected(int row) const;
    void SetSelected(int row, bool on);
    void ToggleSelected(int row) { SetSelected(row, !IsSelected(row)); }
    void SelectAll();
    void UnselectAll();
    QList<data::Bookmark> SelectedList() const;
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on);

    // --- Footers ------------------------------------------------------------------------
    // Text under the column: the window's text when set, else the sum for footerSum columns.
    QString FooterText(int column) const;
    void SetFooterValue(const QString &fieldName, const QString &text);

    // --- Rows kept for the next paint --------------------------------------------------
    // While a KeepRows lives, every row read is kept computed (its texts, styles and hints)
    // until the dataset changes or ForgetKeptRows(): the grid measures the rows in sight and
    // then paints the same rows, and a row's calculated fields and look-ups are worth
    // computing once for both. The grid forgets them after its paint, so that a later paint
    // reads its rows afresh as always.
    class KeepRows {
    public:
        explicit KeepRows(const DatasetModel &m) : m_model(m) { ++m_model.m_keeping; }
        ~KeepRows() { --m_model.m_keeping; }
        KeepRows(const KeepRows &) = delete;
        KeepRows &operator=(const KeepRows &) = delete;

    private:
        const DatasetModel &m_model;
    };
    void ForgetKeptRows() const { m_kept.clear(); }

    // --- QAbstractTableModel ----------------------------------------------------------
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Row indicator texts: current row while browsing, editing, inserting; selected row.
    static constexpr const char *kIndicatorBrowse = "\u25B6";
    static constexpr const char *kIndicatorEdit = "I";
    static constexpr const char *kIndicatorInsert = "*";
    static constexpr const char *kIndicatorSelected = "\u2713";

signals:
    // The cursor moved to `row` (or -1).
    void currentRowChanged(int row);
    void footersChanged();

private:
    struct CellCache {
        QString text;
        QVariant value;
        GridCellStyle style;
        bool styled = false;
        QString hint;
        bool hinted = false;
    };

    // The fields of the columns over the dataset shown (none without one).
    void resolveFields();
    void onChanged(data::Dataset::Change change);
    void resync(bool reset);
    void invalidate();
    const std::vector<CellCache> &rowCache(int row) const;
    bool isInsertRow(int row) const;
    void recomputeFooters();
    void setFieldFromCell(data::Field &f, const GridColumn &c, const QVariant &value, int role);

    QPointer<data::Dataset> m_ds;
    QMetaObject::Connection m_connection;
    QList<GridColumn> m_columns;
    std::vector<data::Field *> m_fields;
    bool m_readOnly = false;
    bool m_multiSelect = false;
    int m_rowCount = 0;
    int m_currentRow = -1;
    bool m_moving = false;
    QSet<data::Bookmark> m_selected;
    QMap<QString, QString> m_footerValues;
    std::vector<QString> m_footerSums;
    bool m_footersDirty = true;

    mutable int m_cacheRow = -1;
    mutable std::vector<CellCache> m_cache;
    mutable int m_keeping = 0;
    mutable std::unordered_map<int, std::vector<CellCache>> m_kept;
};
