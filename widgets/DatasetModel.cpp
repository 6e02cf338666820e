/*
 * Presents a dataset as a Qt table model: the rows are the dataset's current view, plus one last
 * row while a record is being inserted. Cells are read by visiting a row through withRowAt and
 * caching all its columns, so the display roles of a row share one visit. Dataset changes arrive
 * at onChanged, which drops the cache and either repaints the current row or lets resync fit the
 * row count and cursor. Edits go the other way through setData, which brings the cursor to the row
 * before writing the field. Marked rows are held as bookmarks, not row numbers, so they survive a
 * reordering.
 */
#include "widgets/DatasetModel.h"

#include "widgets/WindowAccess.h"

#include "data/FormatFloat.h"
#include "widgets/DBFieldLink.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

namespace {

bool numeric(const data::Field &f)
{
    using T = data::FieldType;
    return f.dataType() == T::Float || f.dataType() == T::Currency || f.dataType() == T::Integer;
}

// Two blanks are equal, and a blank equals nothing else. A bool on either side compares both as
// truth values; failing that, a text on either side compares both as trimmed text, so "S " matches
// a checked value of "S". Other types can still meet as doubles, so integer 1 equals 1.0.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().trimmed() == b.toString().trimmed();
    return a == b || a.toDouble() == b.toDouble();
}

} // namespace

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::~DatasetModel() = default;

void DatasetModel::SetDataset(data::Dataset *ds)
{
    beginResetModel();
    if (m_connection)
        disconnect(m_connection);
    m_ds = ds;
    // The marks are bookmarks of the former dataset and would point at unrelated rows in the new
    // one.
    m_selected.clear();
    if (ds)
        m_connection = connect(ds, &data::Dataset::changed, this, &DatasetModel::onChanged);
    resolveFields();
    invalidate();
    m_footersDirty = true;
    m_rowCount = 0;
    m_currentRow = -1;
    if (ds && ds->active()) {
        // The record being inserted gets a row after the counted ones: with 5 records the model
        // has 6 rows and the current one is row 5.
        m_rowCount = ds->recordCount() + (ds->state() == data::DatasetState::Insert ? 1 : 0);
        m_currentRow = ds->state() == data::DatasetState::Insert ? m_rowCount - 1 : ds->currentViewRow();
    }
    endResetModel();
    emit footersChanged();
    emit currentRowChanged(m_currentRow);
}

void DatasetModel::SetColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    invalidate();
    m_footersDirty = true;
    endResetModel();
    emit footersChanged();
}

// Keeps m_fields parallel to m_columns, with a null entry where the dataset lacks the field, so
// one index serves both lists and readers must check for null.
void DatasetModel::resolveFields()
{
    m_fields.clear();
    for (GridColumn &c : m_columns) {
        data::Field *f = m_ds ? m_ds->findField(c.fieldName) : nullptr;
        m_fields.push_back(f);
        // A yes/no field shows as a tick, never as the words of its stored value.
        if (f && f->dataType() == data::FieldType::Boolean && c.pickList.isEmpty())
            c.checkBox = true;
    }
}

data::Field *DatasetModel::FieldAt(int column) const
{
    return column >= 0 && size_t(column) < m_fields.size() ? m_fields[size_t(column)] : nullptr;
}

// Case is ignored, and the first of several columns on the same field wins.
int DatasetModel::ColumnOfField(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Following the dataset

void DatasetModel::invalidate()
{
    m_cacheRow = -1;
    m_kept.clear();
}

void DatasetModel::onChanged(data::Dataset::Change change)
{
    using C = data::Dataset::Change;
    invalidate();
    // Orders, ranges and filters tell of their new view as a move to its first row: the
    // rows shown are checked on every move.
    if (change == C::Scroll) {
        resync(false);
        return;
    }
    m_footersDirty = true;
    // A change within the record leaves the row count alone, so repainting the current row is
    // enough.
    if (change == C::Record) {
        const int row = CurrentRow();
        if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        emit footersChanged();
        return;
    }
    resync(false);
}

// Brings row count, cells and cursor in line with the dataset. Without a reset, rows are added or
// removed only at the end and all remaining cells are announced as changed: going from 10 rows to
// 8 removes rows 8 and 9, whichever records really went. That lets the view keep its selection and
// open editor, which a model reset would drop.
void DatasetModel::resync(bool reset)
{
    int count = 0;
    int current = -1;
    if (m_ds && m_ds->active()) {
        // Fields may be other objects after a reopen on another table.
        for (int i = 0; i < m_columns.size(); ++i)
            m_fields[size_t(i)] = m_ds->findField(m_columns[i].fieldName);
        const bool inserting = m_ds->state() == data::DatasetState::Insert;
        count = m_ds->recordCount() + (inserting ? 1 : 0);
        current = inserting ? count - 1 : m_ds->currentViewRow();
    }
    invalidate();
    if (reset) {
        beginResetModel();
        m_rowCount = count;
        endResetModel();
    } else if (count > m_rowCount) {
        beginInsertRows({}, m_rowCount, count - 1);
        m_rowCount = count;
        endInsertRows();
    } else if (count < m_rowCount) {
        beginRemoveRows({}, count, m_rowCount - 1);
        m_rowCount = count;
        endRemoveRows();
    }
    if (m_rowCount > 0 && !m_columns.isEmpty()) {
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
    }
    m_footersDirty = true;
    emit footersChanged();
    const bool moved = current != m_currentRow;
    // Stored before the signal goes out, so a slot that answers by calling MoveToRow with this row
    // finds the cursor already there and the exchange ends.
    m_currentRow = current;
    if (moved || reset)
        emit currentRowChanged(current);
}

int DatasetModel::CurrentRow() const
{
    if (!m_ds || !m_ds->active())
        return -1;
    // Asked of the dataset directly, since m_currentRow can lag behind until the change to insert
    // state has been handled.
    if (m_ds->state() == data::DatasetState::Insert)
        return m_rowCount - 1;
    return m_currentRow;
}

bool DatasetModel::isInsertRow(int row) const
{
    return m_ds && m_ds->active() && m_ds->state() == data::DatasetState::Insert && row == m_rowCount - 1;
}

// Moves the dataset's cursor to a view row. The target's bookmark is read before checkBrowseMode,
// because ending a pending edit can reorder the view and make the row number mean another record.
// The result is true only if the cursor ends on the number asked for, so it is false when the
// record was reached but now sits on another row.
bool DatasetModel::MoveToRow(int row)
{
    if (!m_ds || !m_ds->active() || row < 0 || row >= m_rowCount)
        return false;
    if (row == CurrentRow())
        return true;
    // Moving makes the dataset signal changes, and a slot may ask for another move in answer; that
    // nested request is refused so the outer one can finish.
    if (m_moving)
        return false;
    m_moving = true;
    bool ok;
    if (isInsertRow(row)) {
        ok = false;   // the new row is reached by inserting, not by moving
    } else {
        ok = RunDataAction([&] {
            data::Bookmark target = 0;
            m_ds->withRowAt(row, [&] { target = m_ds->recNo(); });
            m_ds->checkBrowseMode();
            if (m_ds->bookmarkValid(target))
                m_ds->gotoBookmark(target);
        });
    }
    m_moving = false;
    // Wherever the cursor ended, the view follows it.
    const int current = CurrentRow();
    // A failed move is signalled even if the row is the same as before: the view may already have
    // selected the clicked row and must be brought back.
    if (current != m_currentRow || !ok) {
        m_currentRow = current;
        emit currentRowChanged(current);
    }
    return ok && CurrentRow() == row;
}

// ---------------------------------------------------------------------------------------
// Reading cells

const std::vector<DatasetModel::CellCache> &DatasetModel::rowCache(int row) const
{
    // The last row read is tried first, then the rows kept while m_keeping is above zero. The
    // result refers to storage that reading another row or invalidate() can overwrite, so callers
    // take what they need from it at once.
    if (m_cacheRow == row)
        return m_cache;
    if (!m_kept.empty())
        if (auto kept = m_kept.find(row); kept != m_kept.end())
            return kept->second;
    m_cache.assign(m_fields.size(), CellCache());
    auto fill = [&] {
        // Runs with the dataset placed on the row, so the CellColors and CellHint handlers can
        // look at other fields of the same record.
        for (size_t c = 0; c < m_fields.size(); ++c) {
            data::Field *f = m_fields[c];
            if (!f)
                continue;
            CellCache &cell = m_cache[c];
            const GridColumn &col = m_columns[qsizetype(c)];
            if (col.checkBox)
                cell.value = f->value();
            else
                cell.text = f->displayText();
            if (CellColors) {
                CellColors(*f, cell.style);
                cell.styled = true;
            }
            if (CellHint) {
                cell.hint = CellHint(*f);
                cell.hinted = true;
            }
        }
    };
    try {
        // The new record has no place in the view yet, so its fields are read where the dataset
        // stands.
        if (isInsertRow(row))
            fill();
        else
            m_ds->withRowAt(row, fill);
    } catch (const std::exception &e) {
        // A row that cannot be read shows so in every cell, with the reason as its hint.
        const QString reason = dynamic_cast<const data::DataError *>(&e)
                                   ? static_cast<const data::DataError &>(e).message()
                                   : QString::fromUtf8(e.what());
        // Cells filled before the failure are wiped too, so no row shows half its values. The
        // error row is cached like a good one and is not read again until another row takes its
        // place or the cache is dropped.
        for (CellCache &cell : m_cache) {
            cell = CellCache();
            cell.text = QStringLiteral("#Error");
            cell.hint = reason;
            cell.hinted = true;
        }
    }
    m_cacheRow = row;
    if (m_keeping > 0)
        m_kept[row] = m_cache;
    return m_cache;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size() || !m_ds ||
        !m_ds->active())
        return {};
    const GridColumn &col = m_columns[index.column()];
    data::Field *f = FieldAt(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // A check-box column gives no text, or the view would write the stored value beside the
        // tick.
        if (col.checkBox || !f)
            return {};
        const CellCache &cell = rowCache(index.row())[size_t(index.column())];
        if (cell.styled && cell.style.pictureOnly && !cell.style.picture.isNull())
            return {};
        return cell.text;
    }
    case Qt::DecorationRole: {
        if (col.checkBox || !f)
            return {};
        const CellCache &cell = rowCache(index.row())[size_t(index.column())];
        return cell.styled && !cell.style.picture.isNull() ? QVariant(cell.style.picture) : QVariant();
    }
    case Qt::EditRole: {
        // Read from the field and not from the cache, which holds the formatted display text; an
        // editor needs the plain value. Booleans keep their own type, everything else goes out as
        // text.
        if (!f)
            return {};
        QVariant v;
        auto read = [&] { v = f->dataType() == data::FieldType::Boolean ? f->value() : QVariant(f->asString()); };
        try {
            if (isInsertRow(index.row()))
                read();
            else
                m_ds->withRowAt(index.row(), read);
        } catch (const std::exception &) {
            return {};
        }
        return v;
    }
    case Qt::CheckStateRole: {
        if (!col.checkBox || !f)
            return {};
        // Only a match with the column's checked value ticks the box; a value that is neither the
        // checked nor the unchecked one shows unticked.
        return sameValue(rowCache(index.row())[size_t(index.column())].value, col.checkedValue) ? Qt::Checked
                                                                                                : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        if (col.checkBox)
            return int(Qt::AlignCenter);
        return int((f && numeric(*f) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const CellCache &cell = rowCache(index.row())[size_t(index.column())];
        // A colour given by CellColors comes before the highlight of a marked row, so its meaning
        // stays visible while the row is marked.
        if (cell.styled && cell.style.background.isValid())
            return cell.style.background;
        if (m_multiSelect && IsSelected(index.row()))
            return QGuiApplication::palette().color(QPalette::Highlight);
        return {};
    }
    case Qt::ForegroundRole: {
        const CellCache &cell = rowCache(index.row())[size_t(index.column())];
        if (cell.styled && cell.style.foreground.isValid())
            return cell.style.foreground;
        // A cell with a background of its own keeps it in a marked row, so its text keeps the
        // ordinary colour (the highlight's white would vanish on a light cell).
        if (m_multiSelect && IsSelected(index.row()) && !(cell.styled && cell.style.background.isValid()))
            return QGuiApplication::palette().color(QPalette::HighlightedText);
        return {};
    }
    case Qt::FontRole: {
        const CellCache &cell = rowCache(index.row())[size_t(index.column())];
        if (cell.styled && cell.style.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    case Qt::ToolTipRole: {
        const CellCache &cell = rowCache(index.row())[size_t(index.column())];
        return cell.hinted && !cell.hint.isEmpty() ? QVariant(cell.hint) : QVariant();
    }
    default:
        return {};
    }
}

// A cell can be changed only when the model, the column, the field, the dataset and the user's
// rights all allow it; a calculated field also needs its column to open it. Check-box columns get
// the checkable flag instead of the editable one, so no text editor opens over the tick. setData
// tests these same flags, so a new restriction belongs here.
Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &col = m_columns[index.column()];
    data::Field *f = FieldAt(index.column());
    const bool editable = f && m_ds && !m_readOnly && !col.readOnly && !f->readOnly() &&
                          (!f->isCalculated() || col.calculatedEditable) &&
                          !m_ds->readOnly() && userMayChange();
    if (editable)
        fl |= col.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

// Rights are not asked for when the dataset has no store, when the store has no file path, or when
// the model's parent is not a widget.
bool DatasetModel::userMayChange() const
{
    // A table of the firm's data shown in a window whose user may only look; the grid is the
    // model's parent.
    if (!m_ds || !m_ds->store() || m_ds->store()->filePath().isEmpty())
        return true;
    auto *view = qobject_cast<const QWidget *>(QObject::parent());
    return !view || widgets::Allows(view, data::Operacion::Modificar);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        const GridColumn &col = m_columns[section];
        if (role == Qt::DisplayRole) {
            // An empty title falls back to the field's label, and to the bare field name when the
            // dataset lacks the field.
            if (!col.title.isEmpty())
                return col.title;
            data::Field *f = FieldAt(section);
            return f ? f->displayLabel() : col.fieldName;
        }
        return {};
    }
    if (role != Qt::DisplayRole || section < 0 || section >= m_rowCount)
        return {};
    QString text;
    if (section == CurrentRow() && m_ds) {
        switch (m_ds->state()) {
        case data::DatasetState::Insert: text = QString::fromUtf8(kIndicatorInsert); break;
        case data::DatasetState::Edit: text = QString::fromUtf8(kIndicatorEdit); break;
        default: text = QString::fromUtf8(kIndicatorBrowse); break;
        }
    }
    // Appended to the state sign, so a current row that is also marked shows both.
    if (m_multiSelect && IsSelected(section))
        text += QString::fromUtf8(kIndicatorSelected);
    return text;
}

// ---------------------------------------------------------------------------------------
// Editing

void DatasetModel::setFieldFromCell(data::Field &f, const GridColumn &c, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        f.setValue(on ? c.checkedValue : c.uncheckedValue);
    } else if (value.typeId() == QMetaType::QString) {
        f.setAsString(value.toString());
    } else {
        // The check comes before the store, so if it throws the field keeps its value. The text
        // passed along is the number in the user's locale with two decimals: 2.5 becomes "2,50" in
        // a Spanish one.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            f.checkWholeNumber(value.toDouble(), QLocale().toString(value.toDouble(), 'f', 2));
        f.setValue(value);
    }
}

// Writes one cell into its field without posting, so the row is left in edit state. False means
// the cell is closed to changes, the role is not one that writes, the cursor could not reach the
// row, or the write failed.
bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole)
        return false;
    const GridColumn &col = m_columns[index.column()];
    data::Field *f = FieldAt(index.column());
    // An editor closed without a change leaves the row as it was (no edit state).
    if (role == Qt::EditRole && sameValue(data(index, Qt::EditRole), value))
        return true;
    // The dataset edits only the record under its cursor. Getting there can end another row's
    // pending edit, and if that is refused nothing is written here.
    if (index.row() != CurrentRow() && !MoveToRow(index.row()))
        return false;
    const bool ok = RunDataAction([&] {
        if (!m_ds->editing())
            m_ds->edit();
        setFieldFromCell(*f, col, value, role);
    });
    // Done after a failure too, since edit() may have succeeded before the value was refused. The
    // whole row is repainted because calculated fields can change along with this one.
    invalidate();
    const int row = CurrentRow();
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, int(m_columns.size()) - 1));
    return ok;
}

// ---------------------------------------------------------------------------------------
// Multi-selection

bool DatasetModel::IsSelected(int row) const
{
    // With no marks the answer comes without visiting the row, which matters because painting asks
    // this cell by cell. A row that cannot be read counts as unmarked.
    if (m_selected.isEmpty() || !m_ds || isInsertRow(row) || row < 0 || row >= m_rowCount)
        return false;
    data::Bookmark b = 0;
    try {
        m_ds->withRowAt(row, [&] { b = m_ds->recNo(); });
    } catch (const std::exception &) {
        return false;
    }
    return m_selected.contains(b);
}

void DatasetModel::SetSelected(int row, bool on)
{
    // The record being inserted cannot be marked, as withRowAt has no view row to read its
    // bookmark from.
    if (!m_multiSelect || !m_ds || isInsertRow(row) || row < 0 || row >= m_rowCount)
        return;
    data::Bookmark b = 0;
    m_ds->withRowAt(row, [&] { b = m_ds->recNo(); });
    if (on)
        m_selected.insert(b);
    else
        m_selected.remove(b);
    emit headerDataChanged(Qt::Vertical, row, row);
    if (!m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DatasetModel::SelectAll()
{
    if (!m_multiSelect || !m_ds || !m_ds->active())
        return;
    // The view's rows are added to the marks already held; marks on records outside the current
    // view stay in the set.
    const int n = m_ds->recordCount();
    for (int r = 0; r < n; ++r)
        m_ds->withRowAt(r, [&] { m_selected.insert(m_ds->recNo()); });
    resync(false);
}

void DatasetModel::UnselectAll()
{
    m_selected.clear();
    resync(false);
}

QList<data::Bookmark> DatasetModel::SelectedList() const
{
    QList<data::Bookmark> out;
    if (!m_ds || !m_ds->active())
        return out;
    // In the view's order; rows that left the view are no longer selected.
    const int n = m_ds->recordCount();
    // Stops once every mark has been found: with 3 marks, the last on row 10 of 5000, 11 rows are
    // read. If a marked record has left the view, the count is not reached and the whole view is
    // walked.
    for (int r = 0; r < n && out.size() < m_selected.size(); ++r)
        m_ds->withRowAt(r, [&] {
            if (m_selected.contains(m_ds->recNo()))
                out << m_ds->recNo();
        });
    return out;
}

void DatasetModel::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    // The marks are dropped, so turning multi-selection on again starts with none.
    if (!on)
        m_selected.clear();
    if (m_rowCount > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
}

// ---------------------------------------------------------------------------------------
// Footers

void DatasetModel::SetFooterValue(const QString &fieldName, const QString &text)
{
    // The upper-case key matches the lookup in FooterText. A text set here replaces the column's
    // sum, even when it is empty, and stays through SetColumns and SetDataset.
    m_footerValues[fieldName.toUpper()] = text;
    emit footersChanged();
}

void DatasetModel::recomputeFooters()
{
    m_footerSums.assign(size_t(m_columns.size()), QString());
    // Cleared before the early returns, so a closed dataset or a grid without sums is not worked
    // out again at each call. A failed sum likewise stays "#Error" until the next change.
    m_footersDirty = false;
    if (!m_ds || !m_ds->active())
        return;
    std::vector<int> sumCols;
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].footerSum && FieldAt(c))
            sumCols.push_back(c);
    if (sumCols.empty())
        return;
    // Adding in long double and converting once at the end keeps rounding errors down over many
    // rows, on platforms where that type is wider than double.
    std::vector<long double> sums(sumCols.size(), 0);
    auto add = [&] {
        for (size_t k = 0; k < sumCols.size(); ++k)
            sums[k] += FieldAt(sumCols[k])->asFloat();
    };
    try {
        const int n = m_ds->recordCount();
        for (int r = 0; r < n; ++r)
            m_ds->withRowAt(r, add);
        // The loop covers only the counted rows; the record being inserted is added from where the
        // dataset stands, so the totals include it before it is posted.
        if (m_ds->state() == data::DatasetState::Insert)
            add();
    } catch (const std::exception &) {
        // One unreadable row spoils all the sums, because a total with rows left out would look
        // like a right one.
        for (int c : sumCols)
            m_footerSums[size_t(c)] = QStringLiteral("#Error");
        return;
    }
    for (size_t k = 0; k < sumCols.size(); ++k) {
        data::Field *f = FieldAt(sumCols[k]);
        QString format = f->displayFormat();
        // A field without a format of its own gets two fixed decimals if it is currency and up to
        // two otherwise, so 1234.5 ends in ".50" in the first case and ".5" in the second, with
        // whatever separators FormatFloat writes.
        if (format.isEmpty())
            format = f->currency() ? QStringLiteral("###,###,##0.00") : QStringLiteral(",0.##");
        m_footerSums[size_t(sumCols[k])] = data::FormatFloat(format, double(sums[k]));
    }
}

QString DatasetModel::FooterText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    auto it = m_footerValues.constFind(m_columns[column].fieldName.toUpper());
    if (it != m_footerValues.constEnd())
        return *it;
    if (!m_columns[column].footerSum)
        return {};
    // The sums are worked out at the first reading after a change, not at the change itself, so
    // several changes in a row cost one pass over the rows if no footer is read in between.
    if (m_footersDirty)
        const_cast<DatasetModel *>(this)->recomputeFooters();
    return m_footerSums.size() > size_t(column) ? m_footerSums[size_t(column)] : QString();
}
