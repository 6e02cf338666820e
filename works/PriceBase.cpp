/*
 * Keeps the rules of the price base: chapters, the items in them and the decomposition lines under
 * each item. Handlers attached by EnlazaBasePrecios run on dataset events to number new rows,
 * question deletions and recompute an item's prices once a line is posted or deleted. Numbering
 * works through second cursors (DBCapitulosAux, items(), DBDescompAux) rather than the datasets
 * being edited. A dataset's tag carries a passing mode between the rules, and what a before-insert
 * handler finds is kept in members for the after-insert handler that follows it.
 */
#include "works/PriceBase.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <cmath>
#include <exception>
#include <vector>

namespace works {

namespace {

const QString kCap = QStringLiteral("CAP");
const QString kSubcap = QStringLiteral("SUBCAP");
const QString kOrden = QStringLiteral("ORDEN");
const QString kItemOrder = QStringLiteral("CAP;SUBCAP");
const QString kLineOrder = QStringLiteral("CAP;SUBCAP;ORDEN");
// SUBCAP is text, so its numbers are padded with zeros to this width; without that "1000" would
// sort before "200". Material codes have the same limit.
constexpr int kSubcapWidth = 15;
// The gap left between consecutive items or lines, so that later ones can be put between them by
// halving it.
constexpr int kStep = 100;
// While a dataset's tag holds this value, the line deletion question, the price validation and the
// recalculation of the item are skipped, because the rules themselves are changing the rows.
constexpr int kBulk = 99;
// Put on a dataset's tag before an insertion that must go in front of the current row. The
// before-insert handler clears it.
constexpr int kInsertBefore = 1;

// Puts a dataset's mode mark back to 0 when the operation ends, however it ends.
class ModeReset {
public:
    explicit ModeReset(data::Dataset &ds, int mode = 0) : m_ds(ds) { ds.setTag(mode); }
    // The mark goes to 0, not to its earlier value, so two of these must not be nested on one
    // dataset.
    ~ModeReset() { m_ds.setTag(0); }
    ModeReset(const ModeReset &) = delete;
    ModeReset &operator=(const ModeReset &) = delete;

private:
    data::Dataset &m_ds;
};

// Removes a range set for a search when the scope ends.
class RangeScope {
public:
    RangeScope(data::Dataset &ds, const QVariantList &values) : m_ds(ds) { ds.setRange(values); }
    // Removing the range can throw, hence noexcept(false). During the unwinding of another
    // exception a second one would end the program, so in that case it is swallowed and the first
    // error goes on to the caller.
    ~RangeScope() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_ds.cancelRange();
            } catch (...) {
            }
            return;
        }
        m_ds.cancelRange();
    }
    RangeScope(const RangeScope &) = delete;
    RangeScope &operator=(const RangeScope &) = delete;

private:
    data::Dataset &m_ds;
    // The count is taken at construction and compared later, so a scope opened while another
    // exception is already unwinding still reports its own errors.
    int m_uncaught = std::uncaught_exceptions();
};

// Ranges and lookups here give their values in the order of the index fields, so the order must be
// right before they are used. It is set only when it differs.
void ensureOrder(data::Dataset &ds, const QString &fields)
{
    if (ds.indexFieldNames().compare(fields, Qt::CaseInsensitive) != 0)
        ds.setIndexFieldNames(fields);
}

// Half of a whole number, rounded to the nearest integer with halves to even.
qint64 halfToEven(qint64 n) { return qint64(std::nearbyint(double(n) / 2.0)); }

// The number between `before` (when there is one) and `current`: half the gap above `before`,
// or half of `current` when nothing comes before it.
qint64 numberBefore(bool hasBefore, qint64 before, qint64 current)
{
    // Between 100 and 200 this gives 150, and before a first item 100 it gives 50. Between 200 and
    // 201 the half gap 0.5 rounds to 0 and the result is 200, equal to `before`: callers read a
    // result not strictly between the two as no room.
    return hasBefore ? before + halfToEven(current - before) : current - halfToEven(current);
}

// The same halving for line orders, which are floating point. Only the half gap is rounded:
// between 100 and 300 the result is 200.
double orderBefore(bool hasBefore, double before, double current)
{
    return hasBefore ? before + std::nearbyint((current - before) / 2.0) : current - std::nearbyint(current / 2.0);
}

// 100 becomes "000000000000100".
QString subcapText(qint64 n) { return core::PadZeros(QString::number(n), kSubcapWidth); }

// Tells whether a lookup found a row; the lookups tested with it ask for a key field or a material
// code.
bool present(const QVariant &v) { return v.isValid() && !v.isNull(); }

} // namespace

// The data module is the parent, so it owns this object, and priceBaseRules finds it among the
// module's children.
PriceBaseRules::PriceBaseRules(TDMGeneral &dm) : QObject(&dm), m_dm(dm)
{
    setObjectName(QStringLiteral("PriceBaseRules"));
}

PriceBaseRules::~PriceBaseRules() = default;

// A separate cursor on the items table, made on first use and opened again if something closed it.
// Ranges and moves on it leave the row current in DBPartidas alone. Callers refresh it when they
// need rows posted through other cursors.
data::Table &PriceBaseRules::items()
{
    if (!m_items) {
        m_items = std::make_unique<data::Table>(*m_dm.BravonettaGeneral, QStringLiteral("DBCodpre.DBF"),
                                                QStringLiteral("DBPartidas"));
        m_items->setIndexFieldNames(kItemOrder);
    }
    if (!m_items->active())
        m_items->open();
    return *m_items;
}

// Does not return to the caller: after the message the abort exception ends the operation, and
// callers rely on that instead of returning themselves.
void PriceBaseRules::refuse(const QString &message)
{
    data::prompt().error(message);
    data::Abort();
}

// ---------------------------------------------------------------------------------------
// Chapters

QString PriceBaseRules::nextChapterNumber()
{
    data::Table &aux = *m_dm.DBCapitulosAux;
    ensureOrder(aux, kCap);
    aux.refresh();
    // The highest numbered chapter; a chapter whose code is not a number (older data) is
    // skipped rather than read as 0, which would give "01" again.
    int highest = 0;
    for (aux.first(); !aux.eof(); aux.next()) {
        bool ok = false;
        const int n = aux[kCap].asString().toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    // The number after the highest, not the first gap: chapters 01, 02 and 07 give 08. A gap below
    // 99 can therefore still be free when this refuses, which is why the message asks for a number
    // to be typed.
    const int next = highest + 1;
    // The number is two characters wide: "100" would not fit, and cutting it would reuse
    // an existing chapter.
    if (next > 99)
        refuse(QStringLiteral("La Base de Precios ya tiene el capítulo 99, el último número posible.\n"
                              "Escriba el número de un capítulo libre."));
    return core::PadZeros(QString::number(next), 2);
}

// Decides what a typed chapter number means. A number in use leads to that chapter, a free one
// names a new chapter, and a blank one takes the next number. "7" is padded first and treated as
// "07", so both spellings reach the same chapter.
void PriceBaseRules::DBCapitulosCAPSetText(data::Field &field, const QString &typed)
{
    data::Dataset &ds = field.dataSet();
    const QString t = typed.trimmed();
    if (!t.isEmpty()) {
        if (t.size() > 2)
            refuse(QStringLiteral("El número de capítulo tiene como máximo dos cifras (de 01 a 99)."));
        const QString cap = core::PadZeros(t, 2);
        // The row's own number typed again (a grid writing back every cell) is no change:
        // it must not throw away what was typed in the other columns.
        if (ds.state() == data::DatasetState::Edit && field.asString() == cap)
            return;
        data::Table &aux = *m_dm.DBCapitulosAux;
        ensureOrder(aux, kCap);
        aux.refresh();
        if (present(aux.lookup(kCap, {cap}, kCap))) {
            // Typing an existing number goes to that chapter instead of making a second one.
            if (ds.editing())
                ds.cancel();
            // The unfinished row was cancelled above, so the move has nothing to post. The abort
            // after it keeps the typed text from being written into the chapter that is now
            // current.
            ds.locate(kCap, {cap});
            data::Abort();
        }
        // A free number typed over an existing chapter starts a new one. The edit is dropped and a
        // row appended, so the old chapter keeps its number and its items; `field` then belongs to
        // the appended row.
        if (ds.state() == data::DatasetState::Edit) {
            ds.cancel();
            ds.append();
        }
        if (ds.editing())
            field.setText(cap);
        return;
    }
    const QString cap = nextChapterNumber();
    // A blank number starts a new chapter; renumbering an existing one would leave its items
    // behind under the old number.
    if (ds.state() == data::DatasetState::Browse ||
        (ds.state() == data::DatasetState::Edit && !field.asString().trimmed().isEmpty())) {
        if (ds.editing())
            ds.cancel();
        ds.append();
    }
    field.setText(cap);
}

void PriceBaseRules::DBCapitulosBeforePost(data::Dataset &ds)
{
    // Catches a DBCapitulos row posted without a number having been typed, so that it is not
    // stored with a blank one.
    data::Field &cap = ds.fieldByName(kCap);
    if (cap.asString().trimmed().isEmpty())
        cap.setText(nextChapterNumber());
}

void PriceBaseRules::DBCapitulosBeforeDelete(data::Dataset &ds)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el capitulo de la Base de Precios ?")))
        data::Abort();
    data::Table &it = items();
    // Items posted through DBPartidas must be seen here, or a chapter that has just received its
    // first item could be deleted from above it.
    it.refresh();
    if (present(it.lookup(kCap, {ds[kCap].asString()}, kCap)))
        refuse(QStringLiteral("No se puede eliminar un capitulo de la base de datos que tiene partidas asociadas"));
}

// Lets through the chapters that have rows in the certification table for the budget given by the
// view. Until a view is set, or while its table is closed, every chapter passes.
bool PriceBaseRules::DBCapitulosCertFilterRecord(data::Dataset &)
{
    if (!codCertView)
        return true;
    const CodCertView v = codCertView();
    if (!v.codCert || !v.codCert->active())
        return true;
    RangeScope limit(*v.codCert, {v.numPre, v.cap});
    // Evaluated before `limit` is destroyed, so the answer still refers to the rows inside the
    // range.
    return !v.codCert->isEmpty();
}

// ---------------------------------------------------------------------------------------
// Items

void PriceBaseRules::DBPartidasNewRecord(data::Dataset &ds)
{
    data::Table &chapters = *m_dm.DBCapitulos;
    // DBPartidasAfterInsert looks up the chapter's last item by this CAP, so it has to be filled
    // before that handler runs.
    if (chapters.active())
        ds.fieldByName(kCap).setValue(chapters.fieldByName(kCap).value());
}

// First half of numbering a new item. It runs while the row to insert before is still current,
// records it in m_itemAnchor and makes room if needed; DBPartidasAfterInsert then sets the number.
// The members are cleared first, so an insertion that was given up leaves nothing behind for this
// one.
void PriceBaseRules::DBPartidasBeforeInsert(data::Dataset &ds)
{
    m_itemBefore = false;
    m_itemAnchor = 0;
    if (ds.tag() != kInsertBefore)
        return;
    // The mark serves this one insertion, whatever becomes of it.
    ds.setTag(0);
    m_itemBefore = true;
    const data::Bookmark current = ds.bookmark();
    if (!current)
        return;
    data::Table &it = items();
    it.refresh();
    if (!it.bookmarkValid(current))
        return;
    // Two neighbours without a free number between them (200 and 201): the chapter's items
    // are numbered again in steps of 100 first, so that the new item gets a number of its own.
    const Neighbours nb = neighboursOf(it, current);
    const qint64 n = numberBefore(nb.hasBefore, nb.before, nb.current);
    // A number is free only strictly between its neighbours, and a SUBCAP that is not a number
    // also leads to renumbering. Without an item before, `before` is 0, so a first item numbered 1
    // has no room in front of it either.
    if (!nb.numbers || n <= nb.before || n >= nb.current) {
        renumberItems(nb.cap);
        ds.refresh();
    }
    // The anchor is a record number, which stays valid after renumbering because the items are
    // edited in place. If an early return leaves it at 0, the new item goes to the end of the
    // chapter.
    m_itemAnchor = current;
}

// Reads an item's number and that of the item before it in CAP;SUBCAP order, then puts the cursor
// back on the item. `numbers` is false when either text cannot be read as a whole number.
PriceBaseRules::Neighbours PriceBaseRules::neighboursOf(data::Table &it, data::Bookmark item)
{
    Neighbours nb;
    it.gotoBookmark(item);
    bool okCurrent = false, okBefore = true;
    nb.current = it[kSubcap].asString().toLongLong(&okCurrent);
    nb.cap = it[kCap].asString();
    it.prior();
    // The previous row counts only if it is a different record of the same chapter. At the start
    // of the table, or on the first item of a chapter, there is no item before.
    nb.hasBefore = !it.bof() && it.recNo() != item && it[kCap].asString() == nb.cap;
    nb.before = nb.hasBefore ? it[kSubcap].asString().toLongLong(&okBefore) : 0;
    nb.numbers = okCurrent && okBefore;
    it.gotoBookmark(item);
    return nb;
}

void PriceBaseRules::DBPartidasAfterInsert(data::Dataset &ds)
{
    // Copied and cleared at once, so that the next insertion starts without them whatever happens
    // below.
    const bool before = m_itemBefore;
    const data::Bookmark anchor = m_itemAnchor;
    m_itemBefore = false;
    m_itemAnchor = 0;
    data::Table &it = items();
    if (before && anchor && it.bookmarkValid(anchor)) {
        // The neighbours are read again because the before-insert step may have renumbered them.
        // Items 200 and 201 have become 100 and 200 by now, so a new item before the second gets
        // 150.
        const Neighbours nb = neighboursOf(it, anchor);
        if (nb.numbers) {
            ds.fieldByName(kSubcap).setText(subcapText(numberBefore(nb.hasBefore, nb.before, nb.current)));
            return;
        }
    }
    // After the chapter's last item; also when the row to go before has gone meanwhile, where
    // a fixed 100 could repeat a number in use.
    qint64 n = kStep;
    {
        it.refresh();
        RangeScope chapter(it, {ds[kCap].asString()});
        if (!it.isEmpty()) {
            // The range is sorted by SUBCAP and the numbers are zero-padded, so the last row holds
            // the highest. A chapter ending at 250 gives 350; an empty one keeps the 100 set
            // above.
            it.last();
            bool ok = false;
            const qint64 highest = it[kSubcap].asString().toLongLong(&ok);
            if (ok)
                n = highest + kStep;
        }
    }
    ds.fieldByName(kSubcap).setText(subcapText(n));
}

// Numbers the chapter's items 100, 200, 300 and so on in their present order and moves each item's
// lines to the new key. Record numbers are collected first and rows changed afterwards, because
// editing a key field while walking an index on it would move rows under the cursor.
void PriceBaseRules::renumberItems(const QString &cap)
{
    data::Table &it = items();
    data::Table &lines = *m_dm.DBDescompAux;
    ensureOrder(lines, kLineOrder);
    struct Item {
        data::Bookmark item;
        QString oldSubcap, newSubcap;
        std::vector<data::Bookmark> lines;
    };
    std::vector<Item> list;
    {
        RangeScope chapter(it, {cap});
        qint64 k = 0;
        for (it.first(); !it.eof(); it.next())
            list.push_back({it.recNo(), it[kSubcap].asString(), subcapText(++k * kStep), {}});
    }
    {
        // DBDescompAux is shared by several rules, so its position and range are put back when the
        // block ends.
        data::CursorGuard keep(lines);
        lines.refresh();
        for (Item &item : list) {
            // All lines are gathered under the old numbers before anything is written. Otherwise,
            // once item 50 had become 100, its lines would be mixed with those of the old item
            // 100.
            RangeScope of(lines, {cap, item.oldSubcap});
            for (lines.first(); !lines.eof(); lines.next())
                item.lines.push_back(lines.recNo());
        }
    }
    // Items whose number rises go from the last one down, those whose number falls from the
    // first one up: no item ever takes a number another one still holds, so that an error
    // half-way leaves every item with its own number and its own lines.
    auto renumber = [&](const Item &item) {
        // The item is opened for editing before its lines are touched: if that fails, none of them
        // has moved yet. Its own number is posted last, after the lines.
        it.gotoBookmark(item.item);
        it.edit();
        try {
            data::CursorGuard keep(lines);
            for (data::Bookmark b : item.lines) {
                lines.gotoBookmark(b);
                lines.edit();
                lines.fieldByName(kSubcap).setText(item.newSubcap);
                lines.post();
            }
            it.fieldByName(kSubcap).setText(item.newSubcap);
            it.post();
        } catch (...) {
            if (it.editing())
                it.cancel();
            throw;
        }
    };
    RangeScope chapter(it, {cap});
    // Items 100, 150 and 200 are to become 100, 200 and 300: 200 moves to 300 first, which frees
    // 200 for item 150, and the first item is in neither loop. Comparing the texts compares the
    // numbers when both are padded to the same width.
    for (auto i = list.rbegin(); i != list.rend(); ++i)
        if (i->newSubcap > i->oldSubcap)
            renumber(*i);
    // Items 300 and 400 are to become 100 and 200, and the lower one goes first.
    for (const Item &item : list)
        if (item.newSubcap < item.oldSubcap)
            renumber(item);
}

void PriceBaseRules::DBPartidasCalcFields(data::Dataset &ds)
{
    if (!ds.isEmpty()) {
        const int row = ds.currentViewRow();
        // Counted from 1: the row in the view when the record is there, otherwise the dataset's
        // own position.
        ds.fieldByName(QStringLiteral("POS")).setValue(row >= 0 ? row + 1 : ds.position());
    }
    // MEDAUX is a percentage added to both prices: with 5 the factor is 1.05, and a PREMOB of 200
    // shows a TOTPREU of 210. The stored prices stay without it.
    const double aux = 1.0 + ds.fieldByName(QStringLiteral("MEDAUX")).asFloat() / 100.0;
    ds.fieldByName(QStringLiteral("TOTPREU")).setValue(ds.fieldByName(QStringLiteral("PREMOB")).asFloat() * aux);
    ds.fieldByName(QStringLiteral("TOTPREUCOST")).setValue(ds.fieldByName(QStringLiteral("PREMAT")).asFloat() * aux);
    ds.fieldByName(QStringLiteral("lDescomp"))
        .setValue(m_dm.DBDescompAux->active() && itemHasLines(ds[kCap].asString(), ds[kSubcap].asString()));
}

bool PriceBaseRules::itemHasLines(const QString &cap, const QString &subcap)
{
    data::Table &lines = *m_dm.DBDescompAux;
    if (!lines.active())
        return false;
    ensureOrder(lines, kLineOrder);
    // A rule may be walking the lines of one item right now: its range stays as it is.
    if (lines.hasRange() || lines.filtered()) {
        // A range set for another item would hide the lines looked for and wrongly give false. The
        // guard restores range, filter and position on return, so the walk in progress can go on.
        data::CursorGuard keep(lines);
        lines.cancelRange();
        lines.setFiltered(false);
        return present(lines.lookup(kItemOrder, {cap, subcap}, kCap));
    }
    return present(lines.lookup(kItemOrder, {cap, subcap}, kCap));
}

// Removes an item's lines through the auxiliary table, without a question for each one. The
// callers have already asked the user.
void PriceBaseRules::deleteItemLines(const QString &cap, const QString &subcap)
{
    data::Table &lines = *m_dm.DBDescompAux;
    data::Table &shown = *m_dm.DBDescomp;
    // Deletions or posts on the shown lines ask nothing and leave the item's price alone while
    // this mark stands. Recalculating here would post the item in the middle of its own edit or
    // deletion.
    ModeReset bulk(shown, kBulk);
    data::ControlsGuard quiet(shown);
    {
        data::CursorGuard keep(lines);
        ensureOrder(lines, kLineOrder);
        lines.refresh();
        RangeScope of(lines, {cap, subcap});
        data::deleteRows(lines);
    }
    // The rows were deleted through another cursor, so the shown table has to be read again,
    // except while a line in it is being edited.
    if (shown.active() && !shown.editing())
        shown.refresh();
}

void PriceBaseRules::DBPartidasPREMOBValidate(data::Field &field)
{
    data::Dataset &ds = field.dataSet();
    // DBDescompAfterPost sets this mark while it writes the prices it has summed. Without the
    // test, that write would offer to delete the very lines the price came from.
    if (ds.tag() == kBulk)
        return;
    const QString cap = ds[kCap].asString(), subcap = ds[kSubcap].asString();
    if (subcap.isEmpty() || !itemHasLines(cap, subcap))
        return;
    // An item with lines takes its price from them, so a price typed by hand and the lines cannot
    // both stay. Refusing drops the whole pending edit of the item, not just the price.
    if (!data::prompt().confirm(QStringLiteral("La partida tiene un descompuesto\n¿ Desea eliminarlo ?"))) {
        ds.cancel();
        data::Abort();
    }
    deleteItemLines(cap, subcap);
}

void PriceBaseRules::DBPartidasBeforeDelete(data::Dataset &ds)
{
    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la partida ?"), data::Buttons::YesNoCancel,
                           data::caption::Confirmacion) != data::Answer::Yes)
        data::Abort();
    const QString subcap = ds[kSubcap].asString();
    // The lines go before the item does, since they are found by its key. A blank number gives no
    // key to find them by.
    if (!subcap.isEmpty())
        deleteItemLines(ds[kCap].asString(), subcap);
}

// ---------------------------------------------------------------------------------------
// Lines

void PriceBaseRules::DBDescompNewRecord(data::Dataset &ds)
{
    data::Table &item = *m_dm.DBPartidas;
    if (item.active()) {
        // The line is tied to the item current in DBPartidas by both key fields; later searches
        // for an item's lines depend on this pair.
        ds.fieldByName(kCap).setValue(item.fieldByName(kCap).value());
        ds.fieldByName(kSubcap).setValue(item.fieldByName(kSubcap).value());
    }
    ds.fieldByName(QStringLiteral("TIPO")).setValue(QStringLiteral("0"));
    ds.fieldByName(QStringLiteral("DATA")).setValue(QDate::currentDate());
    // The prices are multiplied by the factor, so 1 leaves them as they are, while 0 would make
    // the line's totals 0.
    ds.fieldByName(QStringLiteral("FACTOR")).setValue(1.0);
    ds.fieldByName(QStringLiteral("PRECIO")).setValue(0.0);
    ds.fieldByName(QStringLiteral("PCOST")).setValue(0.0);
}

void PriceBaseRules::DBDescompBeforeInsert(data::Dataset &ds)
{
    const bool before = ds.tag() == kInsertBefore;
    if (before)
        ds.setTag(0);   // the mark serves this one insertion, whatever becomes of it
    m_lineBefore = before;
    m_lineAnchor = 0;
    data::Table &lines = *m_dm.DBDescompAux;
    ensureOrder(lines, kLineOrder);
    lines.refresh();
    const data::Bookmark current = ds.bookmark();
    if (!current || !lines.bookmarkValid(current))
        return;
    lines.gotoBookmark(current);
    // Kept for an ordinary insertion too, because the new line is then placed after this one.
    m_lineAnchor = current;
    if (!before)
        return;
    // As with items: no room before the current line renumbers the item's lines first.
    const QString cap = lines[kCap].asString(), subcap = lines[kSubcap].asString();
    const double a = lines.fieldByName(kOrden).asFloat();
    lines.prior();
    const bool hasBefore = !lines.bof() && lines.recNo() != current && lines[kCap].asString() == cap &&
                           lines[kSubcap].asString() == subcap;
    const double b = hasBefore ? lines.fieldByName(kOrden).asFloat() : 0.0;
    const double n = orderBefore(hasBefore, b, a);
    // With orders 100 and 101 the half gap rounds to 0 and `n` is 100, which is not above `b`. The
    // lines are renumbered to 100 and 200, and DBDescompAfterInsert then finds 150.
    if (n <= b || n >= a) {
        renumberLines(cap, subcap);
        ds.refresh();
    }
    lines.gotoBookmark(current);
}

void PriceBaseRules::renumberLines(const QString &cap, const QString &subcap)
{
    data::Table &lines = *m_dm.DBDescompAux;
    // The records are listed before any is changed: ORDEN is part of the index, so writing it
    // during the walk could skip a line or meet it twice.
    std::vector<data::Bookmark> list;
    {
        RangeScope of(lines, {cap, subcap});
        for (lines.first(); !lines.eof(); lines.next())
            list.push_back(lines.recNo());
    }
    double k = 0;
    for (data::Bookmark b : list) {
        lines.gotoBookmark(b);
        lines.edit();
        lines.fieldByName(kOrden).setValue(++k * kStep);
        lines.post();
    }
}

void PriceBaseRules::DBDescompAfterInsert(data::Dataset &ds)
{
    const bool before = m_lineBefore;
    const data::Bookmark anchor = m_lineAnchor;
    m_lineBefore = false;
    m_lineAnchor = 0;
    data::Table &lines = *m_dm.DBDescompAux;
    // Used when no current line was found, as for the first line of an item.
    double orden = kStep;
    if (anchor && lines.bookmarkValid(anchor)) {
        // The order is read again here, not carried over from the before-insert step, which may
        // have changed it by renumbering.
        lines.gotoBookmark(anchor);
        const double a = lines.fieldByName(kOrden).asFloat();
        if (before) {
            const QString cap = lines[kCap].asString(), subcap = lines[kSubcap].asString();
            lines.prior();
            const bool hasBefore = !lines.bof() && lines.recNo() != anchor && lines[kCap].asString() == cap &&
                                   lines[kSubcap].asString() == subcap;
            orden = orderBefore(hasBefore, hasBefore ? lines.fieldByName(kOrden).asFloat() : 0.0, a);
        } else {
            orden = a + kStep;
        }
    }
    ds.fieldByName(kOrden).setValue(orden);
}

void PriceBaseRules::DBDescompCalcFields(data::Dataset &ds)
{
    const int row = ds.currentViewRow();
    ds.fieldByName(QStringLiteral("POS")).setValue(ds.isEmpty() ? 1 : (row >= 0 ? row + 1 : ds.position()));
    const QString tipo = ds[QStringLiteral("TIPO")].asString().trimmed();
    if (!tipo.isEmpty())
        ds.fieldByName(QStringLiteral("INDEXTIPO")).setValue(tipo.toInt());
    const double factor = ds.fieldByName(QStringLiteral("FACTOR")).asFloat();
    const double cant = ds.fieldByName(QStringLiteral("CANT")).asFloat();
    // Each price is multiplied by the factor first and by the quantity afterwards: PRECIO 10,
    // FACTOR 1.5 and CANT 4 give PREVTA 15 and TOTPREU 60. DBDescompAfterPost multiplies the same
    // values, so an item's price is the sum of these totals.
    const double prevta = ds.fieldByName(QStringLiteral("PRECIO")).asFloat() * factor;
    const double precost = ds.fieldByName(QStringLiteral("PCOST")).asFloat() * factor;
    ds.fieldByName(QStringLiteral("PREVTA")).setValue(prevta);
    ds.fieldByName(QStringLiteral("PRECOST")).setValue(precost);
    ds.fieldByName(QStringLiteral("TOTPREU")).setValue(prevta * cant);
    ds.fieldByName(QStringLiteral("TOTCOST")).setValue(precost * cant);
}

// Finds the material meant by a typed text, trying CODI2, then EAN, then a supplier's reference,
// and last the material code itself. It returns the code if that material exists, otherwise an
// empty text, with `code` left holding what was tried so that CodigoLineaTecleado can store it.
QString PriceBaseRules::materialDeTexto(const QString &typed, QString &code)
{
    data::Table &materials = *m_dm.MaterialesAux;
    data::Table &supplierPrices = *m_dm.PreciosProveedorAux;
    const QString t = typed.trimmed();
    constexpr int kReferenceWidth = 25;   // CODI2, EAN and REFPRO
    code.clear();
    // A blank entry matches no reference: materials without a second code or an EAN would
    // otherwise all answer to it.
    if (!t.isEmpty() && t.size() <= kReferenceWidth) {
        QVariant v = materials.lookup(QStringLiteral("CODI2"), {t}, QStringLiteral("CODI"));
        if (!present(v))
            v = materials.lookup(QStringLiteral("EAN"), {t}, QStringLiteral("CODI"));
        if (!present(v) && supplierPrices.active())
            v = supplierPrices.lookup(QStringLiteral("REFPRO"), {t}, QStringLiteral("CODMAT"));
        if (present(v))
            code = v.toString().trimmed();
    }
    if (code.isEmpty()) {
        code = t;
        // A numeric code may be typed without its leading zeros: "123" is looked up as
        // "000000000000123". Other text is tried as typed.
        const QString padded = core::PadZeros(t, kSubcapWidth);
        bool isNumber = false;
        padded.toInt(&isNumber);
        if (isNumber)
            code = padded;
    }
    if (code.isEmpty() || code.size() > kSubcapWidth)
        return {};
    const QString codi = QStringLiteral("CODI");
    // This also covers a code that came from a supplier's price row: it counts only if the
    // materials table has it.
    return present(materials.lookup(codi, {code}, codi)) ? code : QString();
}

void PriceBaseRules::DBDescompCODIGOSetText(data::Field &field, const QString &typed)
{
    data::Dataset &ds = field.dataSet();
    QString tried;
    const QString code = materialDeTexto(typed, tried);
    if (code.isEmpty())
        return;   // no such material: the line keeps its code
    if (!ds.editing())
        return;
    data::Table &materials = *m_dm.MaterialesAux;
    const QString codi = QStringLiteral("CODI");
    // Choosing a material replaces the line's description, both prices and type with the
    // material's own, including values typed there before.
    field.setText(code);
    ds.fieldByName(QStringLiteral("DESCLINEA")).setValue(materials.lookup(codi, {code}, QStringLiteral("DESCRIPCIO")));
    ds.fieldByName(QStringLiteral("PCOST")).setValue(materials.lookup(codi, {code}, QStringLiteral("PCOSTE")));
    ds.fieldByName(QStringLiteral("PRECIO")).setValue(materials.lookup(codi, {code}, QStringLiteral("PVP1")));
    ds.fieldByName(QStringLiteral("TIPO")).setValue(materials.lookup(codi, {code}, QStringLiteral("TIPO")));
}

// Stores a code that belongs to no material, which DBDescompCODIGOSetText ignores. For a blank
// text, an empty dataset or a known material it does nothing.
void PriceBaseRules::CodigoLineaTecleado(data::Dataset &ds, const QString &typed)
{
    QString tried;
    if (typed.trimmed().isEmpty() || ds.isEmpty() || !materialDeTexto(typed, tried).isEmpty())
        return;
    // A code longer than the column is cut by no one: it is refused like any other too long text.
    if (tried.size() > kSubcapWidth)
        throw data::DataError(QStringLiteral("El código ") + tried + QStringLiteral(" es demasiado largo"));
    // Leaving the cell with the same code must not put the line into edit mode, as posting it
    // would recalculate the item.
    if (ds.fieldByName(QStringLiteral("CODIGO")).asString().trimmed() == tried)
        return;
    if (!ds.editing())
        ds.edit();
    ds.fieldByName(QStringLiteral("CODIGO")).setValue(tried);
}

// Runs the same recalculation as a post, with the flag telling it to use the key saved before the
// deletion. The flag is cleared on errors too, or the next post would update the wrong item.
void PriceBaseRules::DBDescompAfterDelete(data::Dataset &ds)
{
    m_afterDelete = true;
    try {
        DBDescompAfterPost(ds);
    } catch (...) {
        m_afterDelete = false;
        throw;
    }
    m_afterDelete = false;
}

void PriceBaseRules::DBDescompBeforeDelete(data::Dataset &ds)
{
    // Saved while the row still exists, because DBDescompAfterPost can no longer read the key once
    // it is gone.
    m_deletedCap = ds[kCap].asString();
    m_deletedSubcap = ds[kSubcap].asString();
    if (ds.tag() == kBulk)
        return;
    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la linea seleccionada del descompuesto ?"),
                           data::Buttons::YesNoCancel, data::caption::Confirmacion) != data::Answer::Yes)
        data::Abort();
}

// Sums the lines of the item into its sale and cost prices and stamps the current date on it.
void PriceBaseRules::DBDescompAfterPost(data::Dataset &ds)
{
    if (ds.tag() == kBulk)
        return;
    // After a delete the current row is another line (or none): the item is the deleted one's.
    const QString cap = m_afterDelete ? m_deletedCap : ds[kCap].asString();
    const QString subcap = m_afterDelete ? m_deletedSubcap : ds[kSubcap].asString();
    if (subcap.isEmpty())
        return;
    // Posting the item makes its lines start again from the first one; the line the user
    // was on stays current.
    const data::Bookmark current = ds.bookmark();

    // These stay 0 when no line is left, so deleting the last line sets both item prices to 0.
    double sale = 0, cost = 0;
    {
        data::Table &lines = *m_dm.DBDescompAux;
        data::CursorGuard keep(lines);
        ensureOrder(lines, kLineOrder);
        // The change was made through DBDescomp; without this the sums could miss it.
        lines.refresh();
        RangeScope of(lines, {cap, subcap});
        for (lines.first(); !lines.eof(); lines.next()) {
            // A line with CANT 2, FACTOR 1.5 and PRECIO 10 adds 30 to the sale price. Nothing is
            // rounded here.
            const double q = lines.fieldByName(QStringLiteral("CANT")).asFloat() *
                             lines.fieldByName(QStringLiteral("FACTOR")).asFloat();
            sale += q * lines.fieldByName(QStringLiteral("PRECIO")).asFloat();
            cost += q * lines.fieldByName(QStringLiteral("PCOST")).asFloat();
        }
    }

    data::Table &item = *m_dm.DBPartidas;
    const bool wasEditing = item.editing();
    try {
        // The item is searched for only when it is not being edited. One that is being edited is
        // taken as the owner of the line, and the cursor stays on it.
        if (!wasEditing && (item[kCap].asString() != cap || item[kSubcap].asString() != subcap) &&
            !item.locate(kItemOrder, {cap, subcap}))
            throw data::DataError(QStringLiteral("No se encuentra la partida %1 del capítulo %2").arg(subcap, cap));
        ModeReset bulk(item, kBulk);
        item.edit();
        item.fieldByName(QStringLiteral("PREMOB")).setValue(sale);
        item.fieldByName(QStringLiteral("PREMAT")).setValue(cost);
        item.fieldByName(QStringLiteral("DATA")).setValue(QDate::currentDate());
        // Cleared before posting, so that only the price writes above run in bulk mode. The guard
        // still clears it if one of them throws.
        item.setTag(0);
        item.post();
        if (current && ds.active() && !ds.editing() && ds.bookmark() != current && ds.bookmarkValid(current))
            ds.gotoBookmark(current);
    } catch (const data::AbortError &) {
        // Only an edit begun here is undone; one the user already had open is left to them. The
        // abort then passes on without the error text added below.
        if (!wasEditing && item.editing())
            item.cancel();
        throw;
    } catch (const data::DataError &e) {
        // The line is stored; the item's price could not follow. Say so rather than leave a
        // price that no longer matches its lines without a word.
        if (!wasEditing && item.editing())
            item.cancel();
        throw data::DataError(QStringLiteral("No se ha podido actualizar el precio de la partida con su descompuesto:\n") +
                              e.message());
    }
}

// ---------------------------------------------------------------------------------------
// Wiring

PriceBaseRules *priceBaseRules(TDMGeneral &dm)
{
    // Gives null until EnlazaBasePrecios has created the rules for this data module.
    for (QObject *child : dm.children())
        if (auto *r = dynamic_cast<PriceBaseRules *>(child))
            return r;
    return nullptr;
}

void EnlazaBasePrecios(TDMGeneral &dm)
{
    PriceBaseRules *r = priceBaseRules(dm);
    if (!r)
        r = new PriceBaseRules(dm);

    data::Table *descomp = dm.DBDescomp, *descompAux = dm.DBDescompAux, *partidas = dm.DBPartidas;

    using data::FieldType;
    // POS stands for the whole group: if it exists, the other calculated fields were added with it
    // and must not be added twice.
    if (!partidas->findField(QStringLiteral("POS"))) {
        partidas->addCalcField(QStringLiteral("POS"), FieldType::Integer);
        partidas->addCalcField(QStringLiteral("TOTPREU"), FieldType::Float, 0, 4).setDisplayLabel(QStringLiteral("TOTAL PVP"));
        partidas->addCalcField(QStringLiteral("TOTPREUCOST"), FieldType::Float, 0, 4)
            .setDisplayLabel(QStringLiteral("TOTAL COSTE"));
        partidas->addCalcField(QStringLiteral("lDescomp"), FieldType::Boolean);
    }
    if (!descomp->findField(QStringLiteral("POS"))) {
        descomp->addCalcField(QStringLiteral("POS"), FieldType::Integer);
        descomp->addCalcField(QStringLiteral("INDEXTIPO"), FieldType::Integer).setDisplayLabel(QStringLiteral("TIP"));
        descomp->addCalcField(QStringLiteral("PREVTA"), FieldType::Float, 0, 4);
        descomp->addCalcField(QStringLiteral("PRECOST"), FieldType::Float, 0, 4);
        descomp->addCalcField(QStringLiteral("TOTPREU"), FieldType::Float, 0, 4).setDisplayLabel(QStringLiteral("TOT.PRECIO"));
        descomp->addCalcField(QStringLiteral("TOTCOST"), FieldType::Float, 0, 4).setDisplayLabel(QStringLiteral("TOT.COSTE"));
        // Shows the material's CODI2, found through the line's CODIGO, without storing it in the
        // line.
        descomp->addLookupField(QStringLiteral("REFFABRICANTE"), FieldType::String, 25, QStringLiteral("CODIGO"),
                                *dm.MaterialesAux, QStringLiteral("CODI"), QStringLiteral("CODI2"))
            .setDisplayLabel(QStringLiteral("REF.FABRICANTE"));
    }

    // A field the table does not have is passed over, so a table lacking one of these columns
    // still gets its other labels.
    auto label = [](data::Table *t, const char *field, const char *text, const char *format = nullptr) {
        if (data::Field *f = t->findField(QLatin1String(field))) {
            f->setDisplayLabel(QString::fromUtf8(text));
            if (format)
                f->setDisplayFormat(QLatin1String(format));
        }
    };
    label(dm.DBCapitulos, "DESCAP", "DESCRIPCION");
    label(partidas, "DENOMPRE", "TITULO");
    label(partidas, "PREMOB", "PRECIO");
    label(partidas, "PREMAT", "P.COSTE");
    label(partidas, "MEDAUX", "% M.AUX");
    label(partidas, "DATA", "FECHA");
    label(descomp, "DESCLINEA", "DESCRIPCION");
    label(descomp, "CANT", "CANT", "###,##0.000");
    label(descomp, "FACTOR", "FACTOR", "##0.00");
    label(descomp, "PRECIO", "P.V.P.");
    label(descomp, "PCOST", "P.COSTE");

    if (dm.DBCapitulosAux->indexFieldNames().compare(kCap, Qt::CaseInsensitive) != 0)
        dm.DBCapitulosAux->setIndexFieldNames(kCap);

    // Both chapter datasets share the number handler. DBCapitulosCert gets only this and the
    // filter, while numbering on post and the deletion check belong to DBCapitulos.
    auto capText = [r](data::Field &f, const QString &t) { r->DBCapitulosCAPSetText(f, t); };
    dm.DBCapitulos->fieldByName(kCap).onSetText = capText;
    dm.DBCapitulosCert->fieldByName(kCap).onSetText = capText;
    dm.DBCapitulos->beforePost += [r](data::Dataset &ds) { r->DBCapitulosBeforePost(ds); };
    dm.DBCapitulos->beforeDelete += [r](data::Dataset &ds) { r->DBCapitulosBeforeDelete(ds); };
    dm.DBCapitulosCert->setFilterCallback([r](data::Dataset &ds) { return r->DBCapitulosCertFilterRecord(ds); });

    partidas->onNewRecord += [r](data::Dataset &ds) { r->DBPartidasNewRecord(ds); };
    partidas->beforeInsert += [r](data::Dataset &ds) { r->DBPartidasBeforeInsert(ds); };
    partidas->afterInsert += [r](data::Dataset &ds) { r->DBPartidasAfterInsert(ds); };
    partidas->onCalcFields += [r](data::Dataset &ds) { r->DBPartidasCalcFields(ds); };
    partidas->beforeDelete += [r](data::Dataset &ds) { r->DBPartidasBeforeDelete(ds); };
    auto priceValidate = [r](data::Field &f) { r->DBPartidasPREMOBValidate(f); };
    // Both prices come from the lines, so typing either one leads to the same question.
    partidas->fieldByName(QStringLiteral("PREMOB")).onValidate = priceValidate;
    partidas->fieldByName(QStringLiteral("PREMAT")).onValidate = priceValidate;

    descomp->onNewRecord += [r](data::Dataset &ds) { r->DBDescompNewRecord(ds); };
    descomp->beforeInsert += [r](data::Dataset &ds) { r->DBDescompBeforeInsert(ds); };
    descomp->afterInsert += [r](data::Dataset &ds) { r->DBDescompAfterInsert(ds); };
    descomp->onCalcFields += [r](data::Dataset &ds) { r->DBDescompCalcFields(ds); };
    descomp->fieldByName(QStringLiteral("CODIGO")).onSetText = [r](data::Field &f, const QString &t) {
        r->DBDescompCODIGOSetText(f, t);
    };
    descomp->afterPost += [r](data::Dataset &ds) { r->DBDescompAfterPost(ds); };
    descomp->afterDelete += [r](data::Dataset &ds) { r->DBDescompAfterDelete(ds); };
    // Needed together with the afterDelete handler above, which recalculates the item whose key
    // this one saves.
    descomp->beforeDelete += [r](data::Dataset &ds) { r->DBDescompBeforeDelete(ds); };
}

} // namespace works
