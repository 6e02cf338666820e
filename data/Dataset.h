#pragma once
// A cursor over a table: the common ground of Table (a file of a connection) and MemTable
// (rows in memory). See Table.h for how rules and tests use it.
//
// Many cursors may share one store; each has its own order, range, filter, position and state.
// What a cursor shows is its view: the live rows (deleted ones only when the connection shows
// them) in its order, inside its range, passing its filter. The view follows the order, range
// and filter as they change and this process's writes; Refresh (and First, Last) also take
// notice of other processes' writes.
//
// Where a tag of the table's index gives the order, the cursor walks the tag: a range is a
// scope on its keys, rows are read as they are reached, and the view keeps no more than the
// record numbers it has walked past (a grid asking for the row count walks it all). Orders no
// tag gives (and in-memory tables) sort record numbers once per change. Rows themselves are
// never copied: they are read from the store, which caches a bounded window of them.

#include "data/DataError.h"
#include "data/EventList.h"
#include "data/Field.h"
#include "data/Store.h"
#include "xbase/Expression.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace xbase {
class CdxCursor;
class IndexTag;
struct FieldDesc;
} // namespace xbase

namespace data {

enum class DatasetState { Inactive, Browse, Edit, Insert, CalcFields };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;   // texts: the field begins with the value
};

using Bookmark = uint32_t;     // a record number; 0 is no bookmark

class Dataset : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(Dataset &)>;
    // Every event is a list: rules and windows add their handlers with `+=` (EventList.h).
    using Events = EventList<Dataset &>;

    ~Dataset() override;
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    // The dataset's name as messages show it ("Partes").
    QString name() const { return objectName(); }
    void setName(const QString &name) { setObjectName(name); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // --- Open and close -----------------------------------------------------------------
    void open();
    void close();
    bool active() const { return m_state != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    DatasetState state() const { return m_state; }
    bool editing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    bool modified() const { return m_modified; }
    // While one lives, what is set on a new row counts as its defaults, not as a change: a
    // value proposed after the row began (a code proposed as its empty box is left) leaves the
    // row as unmodified as it was, so that New or a move gives up a row nobody typed into.
    // A new row the proposal itself begins is unmodified at the end.
    class Proposal {
    public:
        explicit Proposal(Dataset &ds)
            : m_ds(ds), m_wasInsert(ds.m_state == DatasetState::Insert), m_wasModified(ds.m_modified) {}
        ~Proposal()
        {
            if (m_ds.m_state == DatasetState::Insert)
                m_ds.m_modified = m_wasInsert && m_wasModified;
        }
        Proposal(const Proposal &) = delete;
        Proposal &operator=(const Proposal &) = delete;

    private:
        Dataset &m_ds;
        bool m_wasInsert;
        bool m_wasModified;
    };

    // --- Fields --------------------------------------------------------------------------
    const std::vector<std::unique_ptr<Field>> &fields() const { return m_fields; }
    Field *findField(const QString &name) const;
    Field &fieldByName(const QString &name) const;   // throws DataError naming the dataset
    Field &operator[](const QString &name) const { return fieldByName(name); }
    // Calculated and lookup fields are declared while the dataset is closed.
    Field &addCalcField(const QString &name, FieldType type, int size = 0, int decimals = 0);
    // `keyFields` of this dataset ("A;B") are sought as `lookupKeyFields` in `lookup`, whose
    // `resultField` becomes this field's value (null when not found). `lookup` keeps its position.
    Field &addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                          Dataset &lookup, const QString &lookupKeyFields, const QString &resultField);
    // Value of `resultField` of the first row of the view whose `keyFields` equal `values`,
    // without moving the cursor; null when there is none.
    QVariant lookup(const QString &keyFields, const QVariantList &values, const QString &resultField);
    // Whether the table holds a row whose `keyFields` ("A;B") equal `values`, whatever this
    // cursor's order, range and filter, without moving it or telling its controls: a seek on a
    // tag whose key begins with those fields (a pass over the table where none has them).
    // Deleted rows count only where the connection shows them. For checks made on every row
    // a grid paints, where moving a shared cursor would repaint whatever follows it.
    bool tableHasRow(const QString &keyFields, const QVariantList &values);

    // --- Navigation ----------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    // Rows in the view (range and filter applied).
    int recordCount();
    // Physical record number of the current row (0 while inserting).
    uint32_t recNo() const { return m_recno; }
    // Position in the view, 1-based (0 when empty or when the row is not in the view).
    int position();
    Bookmark bookmark() const { return m_state == DatasetState::Insert ? 0 : m_recno; }
    bool bookmarkValid(Bookmark b);
    // Moves to the bookmarked row; DataError "Registro no encontrado" when it is not in the view.
    void gotoBookmark(Bookmark b);
    // Re-reads the table: other processes' writes become visible; stays on the same row when
    // it is still in the view.
    void refresh();

    // --- Reading rows for display ---------------------------------------------------------
    // Grids paint rows they are not on. While `read` runs, the fields read the row at view
    // position `viewRow` (0-based; calculated and lookup fields computed for it); the cursor
    // does not move and no event but OnCalcFields fires. The current row, or the row being
    // edited, is back afterwards, also on exceptions. The current row of a dataset in edit
    // state reads as edited. DataError when `viewRow` is outside the view.
    void withRowAt(int viewRow, const std::function<void()> &read);
    QVariant valueAt(int viewRow, const Field &f);
    QString displayTextAt(int viewRow, const Field &f);
    // View position (0-based) of the current row; -1 when the view is empty or closed.
    int currentViewRow();

    // --- Editing -------------------------------------------------------------------------
    // Controls holding typed text not yet written to their field (an edit box, a grid cell)
    // register a writer. Post and CheckBrowseMode call every writer first, so that what the
    // user typed is posted; a writer that throws (a refused value) stops the post.
    int addRecordUpdater(std::function<void()> write);
    void removeRecordUpdater(int id);

    void append();
    void insert();
    void edit();               // takes the record lock
    void post();
    void cancel();
    void deleteRecord();
    // Locks the whole table for bulk work (nesting): nobody else can write it meanwhile, and
    // this process's appends and changes reach the file together (records, indexes, header)
    // at the last unlockTable, or when the dataset closes. LockConflictError when another
    // user holds a record or the table. In-memory tables need no lock.
    void lockTable();
    void unlockTable();
    bool tableLocked() const { return m_tableLocks > 0; }
    // Posts a pending edit (if modified; cancels an unmodified one).
    void checkBrowseMode();
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // --- Order, range, filter ------------------------------------------------------------
    // Order by a tag of the table (empty: physical order).
    void setIndexName(const QString &tag);
    QString indexName() const { return m_indexName; }
    // Order by fields "A;B;C" (empty: physical order). Equal keys stay in record order.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const { return m_indexFieldNames; }
    // The fields of the current order, when it is made of fields.
    QStringList orderFields() const;
    // Range on the leading fields of the order: rows whose first N key fields lie between
    // `low` and `high` (N = number of values; texts padded to their field's width). Given
    // while closed, it is the range the dataset opens on.
    void setRange(const QVariantList &low, const QVariantList &high);
    void setRange(const QVariantList &values) { setRange(values, values); }
    void cancelRange();
    bool hasRange() const { return m_rangeActive; }
    const QVariantList &rangeLow() const { return m_rangeLow; }
    const QVariantList &rangeHigh() const { return m_rangeHigh; }
    // Filter as an expression of the table's language ("TIPO = '0'", "NOT DESACT"), or a
    // callback reading the candidate row through the fields. Filtered switches it on and off.
    void setFilter(const QString &expression);
    QString filter() const { return m_filterText; }
    void setFilterCallback(std::function<bool(Dataset &)> accept);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // --- Searching -----------------------------------------------------------------------
    // First row of the view (from the top) whose fields ("A;B") match `values`. Moves there
    // and returns true, or stays and returns false.
    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = {});
    // Exact key on the leading order fields; moves and returns true, or stays and returns false.
    bool findKey(const QVariantList &values);
    // First row whose key is not below `values` (end of the view when none).
    void findNearest(const QVariantList &values);

    // --- Master-detail -------------------------------------------------------------------
    // This dataset follows `master`: its rows are those whose leading order fields equal the
    // master's `masterFields` ("A;B", mapped by position); new rows take the master's values.
    void setMasterSource(Dataset *master, const QString &masterFields);
    Dataset *masterSource() const { return m_master; }

    // --- Notifications -------------------------------------------------------------------
    // While disabled (nesting), controls (grids, edits) and details are not told about moves
    // and changes; the last EnableControls tells them once.
    void disableControls() { ++m_disableCount; }
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- Events --------------------------------------------------------------------------
    Events beforeOpen, afterOpen, beforeClose, afterClose;
    Events beforeInsert, afterInsert, onNewRecord;
    Events beforeEdit, afterEdit;
    Events beforePost, afterPost;
    Events beforeCancel, afterCancel;
    Events beforeDelete, afterDelete;
    Events beforeScroll, afterScroll;
    Events onCalcFields;

    // The store this cursor reads (shared with the other cursors of the same file).
    const std::shared_ptr<Store> &store() const { return m_store; }

    enum class Change { DataSet, Record, Scroll, State };

signals:
    // For windows: the view changed (DataSet), the current row's values changed (Record), the
    // cursor moved (Scroll), the state changed (State). Held back while controls are disabled.
    void changed(data::Dataset::Change change);

protected:
    explicit Dataset(QObject *parent = nullptr);
    // Attaches the store (closed dataset only). Field objects of the same name keep their
    // settings and events.
    void attachStore(std::shared_ptr<Store> store);
    // Hidden records (deleted) shown? Tables ask their connection.
    virtual bool showDeleted() const { return false; }
    // Expression tag orders (tags defined by the store).
    virtual void beforeOpenStore() {}

private:
    friend class Field;
    friend class WriteScope;
    struct OrderDef;
    // A row of a tag view as the walk knows it: record number, view position (-1 unknown)
    // and the tag key it had when reached.
    struct RowRef {
        uint32_t recno = 0;
        int pos = -1;
        std::string key;
    };

    // Fields access for Field.
    QVariant fieldValue(const Field &f) const;
    void setFieldValue(Field &f, const QVariant &value);
    const QString &context(const Field &f) const;

    void checkActive() const;
    void ensureView();
    void rebuildView();
    void buildSortedView();
    void compileOrder();
    void setOrder(const QString &tag, const QString &fields);
    std::string keyOf(const uint8_t *record) const;
    std::string rangeKey(const QVariantList &values) const;
    std::string tagKeyOf(const uint8_t *record, uint32_t recno) const;
    bool tagCandidates(xbase::IndexTag &tag, const std::vector<int> &fields, const std::vector<int> &valueIndex,
                       size_t keyWidth, const QVariantList &values, std::vector<uint32_t> &candidates);
    bool lookupByTag(xbase::IndexTag &tag, const std::vector<int> &fields, const std::vector<int> &valueIndex, size_t keyWidth,
                     const std::vector<const xbase::FieldDesc *> &descs, const QVariantList &values, uint32_t &found,
                     std::vector<uint8_t> &row);
    std::string tagRangeKey(const QVariantList &values);
    std::string seekKey(const QVariantList &values);
    bool acceptRecord(const uint8_t *record, uint32_t recno);
    bool tagView() const { return m_walkTag != nullptr; }
    // Tag views: the view as far as `count` rows from its top (false when it has fewer).
    bool ensurePrefix(size_t count);
    void completeView();
    bool acceptEntry(uint32_t recno);
    bool rowInView(uint32_t recno);
    void scopeCursor(xbase::CdxCursor &c) const;
    // Tag views: one row on (dir 1) or back (-1) from `row`; false at the end of the view.
    bool stepRow(RowRef &row, int dir);
    bool walkCursor(xbase::CdxCursor &c, int dir, RowRef &row);
    bool lastRow(RowRef &row);
    void loadRow(int pos);
    void loadRef(const RowRef &row);
    void landOnViewRow(uint32_t recno);
    // Builds the view again and shows the current row as the file holds it (or the nearest
    // one), telling the controls and the details.
    void showRowAgain();
    void readViewRecord(uint32_t recno, uint8_t *out);
    void computeCalcFields();
    void emptyBuffer();
    void afterMove(bool scrolled);
    void notify(Change change);
    void syncDetails();
    void applyMasterRange();
    void detachDetail(Dataset *d);
    int findInView(uint32_t recno);
    [[noreturn]] void lockFailed();
    void writeEdit();
    // The write scope numbered `scope` put its rows back (WriteScope::enlist).
    void scopeUndone(uint64_t scope);
    void requireBrowseOrEdit() const;

    // The walk's own bookkeeping (Dataset.cpp): which rows of the table pass the view's
    // tests, when a walk over many of them is cheaper from a pass in record order.
    struct Walk;
    std::unique_ptr<Walk> m_walk;

    std::shared_ptr<Store> m_store;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Field *> m_dataFields;     // by schema index
    std::vector<Field *> m_calcFields;
    std::vector<QVariant> m_calcValues;
    int m_tag = 0;
    bool m_readOnly = false;

    DatasetState m_state = DatasetState::Inactive;
    std::vector<uint8_t> m_buf;            // current row or the row being edited
    std::vector<uint8_t> m_scratch;
    std::vector<uint8_t> m_probe;          // a row being tested for the view
    MemoMap m_memoEdits;
    bool m_modified = false;
    uint32_t m_recno = 0;
    bool m_locked = false;
    int m_tableLocks = 0;
    uint32_t m_recnoBeforeInsert = 0;
    uint64_t m_editScope = 0;              // the write scope the edit began under, 0 none

    // View: record numbers from its top, all of them (sorted views) or as far as the walk of
    // the tag has gone (tag views, m_viewComplete false until the end is reached).
    std::vector<uint32_t> m_view;
    bool m_viewComplete = true;
    xbase::IndexTag *m_walkTag = nullptr;
    std::unique_ptr<xbase::CdxCursor> m_fill;   // where the walk of the view goes on
    bool m_fillStarted = false;
    std::string m_curKey;                   // tag views: key of the current row when reached
    int m_pos = 0;                          // view position of the current row; -1 unknown
    bool m_bof = true, m_eof = true;
    bool m_viewDirty = true;
    uint64_t m_viewVersion = 0;

    // Order.
    QString m_indexName, m_indexFieldNames;
    std::unique_ptr<OrderDef> m_order;
    bool m_orderDirty = true;

    // Range.
    bool m_rangeActive = false;
    QVariantList m_rangeLow, m_rangeHigh;
    std::string m_rangeLowKey, m_rangeHighKey;   // in the encoding of the view's keys
    bool m_ranged = false;

    // Filter.
    QString m_filterText;
    xbase::Expression m_filterExpr;
    std::function<bool(Dataset &)> m_filterCallback;
    bool m_filtered = false;
    bool m_inFilter = false;

    // Master-detail.
    QPointer<Dataset> m_master;
    QStringList m_masterFields;
    std::vector<Dataset *> m_details;
    bool m_detailsPending = false;

    int m_disableCount = 0;
    bool m_pendingNotify = false;

    // Controls' writers of pending text.
    void updateRecord();
    std::vector<std::pair<int, std::function<void()>>> m_recordUpdaters;
    int m_nextUpdaterId = 1;
    bool m_updatingRecord = false;
};

// Gives fields their column captions; fields the dataset does not have are passed over.
inline void SetDisplayLabels(Dataset &ds, std::initializer_list<std::pair<const char *, const char *>> labels)
{
    for (const auto &[field, label] : labels)
        if (Field *f = ds.findField(QLatin1String(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
}

// Restores a dataset's or a field's Tag mark when the scope ends, also on exceptions.
template <class T>
class TagGuard {
public:
    TagGuard(T &obj, int tag) : m_obj(obj), m_old(obj.tag()) { obj.setTag(tag); }
    ~TagGuard() { m_obj.setTag(m_old); }
    TagGuard(const TagGuard &) = delete;
    TagGuard &operator=(const TagGuard &) = delete;

private:
    T &m_obj;
    int m_old;
};

// DisableControls for a scope.
class ControlsGuard {
public:
    explicit ControlsGuard(Dataset &ds) : m_ds(ds) { ds.disableControls(); }
    ~ControlsGuard() { m_ds.enableControls(); }
    ControlsGuard(const ControlsGuard &) = delete;
    ControlsGuard &operator=(const ControlsGuard &) = delete;

private:
    Dataset &m_ds;
};

// lockTable for a scope. The release writes the bulk: call release() to hear of a failure
// (a destructor cannot report one; it only prints it).
class TableLockGuard {
public:
    explicit TableLockGuard(Dataset &ds) : m_ds(&ds) { ds.lockTable(); }
    ~TableLockGuard();
    void release();
    TableLockGuard(const TableLockGuard &) = delete;
    TableLockGuard &operator=(const TableLockGuard &) = delete;

private:
    Dataset *m_ds;
};

// Saves order, range, filter and position; restores them when the scope ends, also on
// exceptions (the rules that search a shared dataset put it back as the window had it).
class CursorGuard {
public:
    explicit CursorGuard(Dataset &ds);
    ~CursorGuard() noexcept(false);
    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;

private:
    Dataset &m_ds;
    QString m_indexName, m_indexFieldNames, m_filter;
    bool m_filtered;
    bool m_range;
    QVariantList m_low, m_high;
    Bookmark m_bookmark;
    int m_uncaught;
};

} // namespace data
