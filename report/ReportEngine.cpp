/*
 * Turns a report template and its datasets into prepared pages of positioned items. run compiles
 * the bands and links them to one another, decides where aggregates get their rows, then makes one
 * or two layout passes. In a pass, runDataBand walks the rows and hands bands to printFlowing,
 * which renders them, moves to a new column or page when they do not fit, and places the items.
 * Expressions come back to the engine for names, so answers depend on the current band, row and
 * page. A finished page is published once no kept-together row can still be rolled back onto it.
 */
#include "report/ReportEngine.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "report/ReportDataset.h"
#include "report/ReportError.h"
#include "report/ReportValues.h"

#include <QBuffer>
#include <cstring>
#include <algorithm>
#include <QImageReader>

namespace report {

namespace {

// Recognises a JPEG by its first three bytes, so the decoder is picked from the content. Shorter
// input gives false before any byte is read.
bool isJpegStream(const QByteArray &b)
{
    // The uchar casts matter where char is signed: there a byte of 0xFF reads as -1 and would not
    // equal the int 0xFF.
    return b.size() >= 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF;
}

bool isPngStream(const QByteArray &b)
{
    // The length of 8 is given explicitly so that the comparison covers exactly the PNG signature.
    return b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
}

// Empty bytes mean there is no picture and give a null image without an error. Bytes that are
// present but cannot be decoded throw, with where naming the field or object in the message.
QImage decodePicture(const QByteArray &bytes, const QString &where)
{
    if (bytes.isEmpty())
        return {};
    QImage img;
    if (isJpegStream(bytes))
        img.loadFromData(bytes, "JPEG");
    else if (isPngStream(bytes))
        img.loadFromData(bytes, "PNG");
    else
        img.loadFromData(bytes); // as stored: a bitmap or any format Qt recognises
    if (img.isNull())
        throw ReportError(QStringLiteral("%1 no contiene una imagen válida").arg(where));
    return img;
}

// Decides whether two values of a group condition belong to the same group. A null matches another
// null but not a value, two numbers compare by amount, so 1 and 1.0 stay together, and other pairs
// compare by their text.
bool sameGroupValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) != isNull(b))
        return false;
    if (isNumber(a) && isNumber(b))
        return toNumber(a) == toNumber(b);
    return toText(a) == toText(b);
}

// Shared by the scan in run that asks for a second pass and by specialKind, so a name added here
// works in both. Names must be in upper case, because specialKind receives upper-cased text, and
// are read as UTF-8 because of the accent.
const char *const kTotalPagesNames[] = {"TOTALPAGES", "TOTALPAGINAS", "TOTALPÁGINAS"};

// Takes a name off the set of names being resolved when resolveName ends, by return or by
// exception. Without it, one failed lookup would make later uses of the same name look circular.
struct ResolveGuard {
    QSet<QString> &set;
    QString key;
    ~ResolveGuard() { set.remove(key); }
};

} // namespace

// Holds references to the report's template and to its prepared pages, so the report must outlive
// the engine, and passes write straight into the report's own result.
Engine::Engine(Report &report)
    : m_report(report), m_t(report.m_template), m_out(report.m_prepared), m_measure(std::make_unique<TextMeasurer>())
{
}

Engine::~Engine()
{
    qDeleteAll(m_bands);
}

// Returns the first band of a type in template order, or null. A second title or page header is
// therefore not reached through this lookup.
Engine::CompiledBand *Engine::find(BandType type)
{
    for (CompiledBand *b : m_bands)
        if (b->band->type == type)
            return b;
    return nullptr;
}

// Parses the expressions and links the bands once, before any pass. Compiled bands and objects
// keep pointers into the template, so its bands and objects must not be added, removed or moved
// while the engine is in use.
void Engine::compile()
{
    // Dataset and band names are keyed in upper case, which makes references between them
    // case-insensitive.
    for (ReportDataset *ds : m_report.m_datasets)
        m_datasets.insert(ds->name().toUpper(), ds);

    for (const Band &band : m_t.bands) {
        auto *cb = new CompiledBand;
        // The band joins m_bands before anything is parsed, so the destructor frees it even when a
        // bad expression throws below.
        m_bands.append(cb);
        cb->band = &band;
        try {
            cb->visible = Expression::parse(band.visibleWhen);
            if (band.type == BandType::GroupHeader)
                cb->condition = Expression::parse(band.condition);
        } catch (const ReportError &e) {
            throw ReportError(QStringLiteral("Banda %1: %2").arg(band.name, e.message()));
        }
        // Aggregates found in the band's condition for being visible and in its objects are
        // gathered in one list. resolveAggregates uses it to find their source rows, and
        // resetAggregates to clear them after printing.
        for (const auto &a : cb->visible.aggregates())
            cb->ownAggregates.push_back(a);
        for (const ReportObject &o : band.objects) {
            CompiledObject co;
            co.object = &o;
            co.look = objectLook(o);
            try {
                if (o.type == ObjectType::Text || o.type == ObjectType::RichText || o.type == ObjectType::Barcode)
                    co.parts = parseMemo(o.text);
                co.visible = Expression::parse(o.visibleWhen);
            } catch (const ReportError &e) {
                throw ReportError(QStringLiteral("Objeto %1 de la banda %2: %3").arg(o.name, band.name, e.message()));
            }
            for (const TextPart &p : co.parts)
                for (const auto &a : p.expression.aggregates())
                    cb->ownAggregates.push_back(a);
            for (const auto &a : co.visible.aggregates())
                cb->ownAggregates.push_back(a);
            cb->objects.append(co);
        }
        if (!band.name.isEmpty())
            m_byName.insert(band.name.toUpper(), cb);
    }

    // Finds the data band that another band refers to, and throws naming the referring band if the
    // name is unknown or belongs to a band of another type.
    auto dataBand = [&](const QString &name, const Band &from) -> CompiledBand * {
        CompiledBand *d = m_byName.value(name.toUpper());
        if (!d || d->band->type != BandType::Data)
            throw ReportError(QStringLiteral("La banda %1 no está unida a ninguna banda de datos").arg(from.name));
        return d;
    };
    // Linking needs a second loop because a band may refer to one that comes later in the
    // template, and m_byName is complete only now.
    for (CompiledBand *cb : m_bands) {
        const Band &b = *cb->band;
        switch (b.type) {
        case BandType::Data:
            cb->dataset = m_datasets.value(b.dataset.toUpper());
            if (!cb->dataset)
                throw ReportError(QStringLiteral("No existe el conjunto de datos \"%1\" de la banda %2").arg(b.dataset, b.name));
            // A detail band becomes a child of its master and is run from printDataRow for the
            // master's rows. pass starts just the data bands with no master, so a detail is not
            // also printed on its own.
            if (!b.master.isEmpty())
                dataBand(b.master, b)->children.append(cb);
            break;
        case BandType::DataHeader: dataBand(b.dataBand, b)->headers.append(cb); break;
        case BandType::DataFooter: dataBand(b.dataBand, b)->footers.append(cb); break;
        case BandType::GroupHeader: dataBand(b.dataBand, b)->groups.append(cb); break;
        case BandType::GroupFooter: {
            CompiledBand *h = m_byName.value(b.groupHeader.toUpper());
            if (!h || h->band->type != BandType::GroupHeader)
                throw ReportError(QStringLiteral("La banda %1 no está unida a ninguna cabecera de grupo").arg(b.name));
            h->groupFooter = cb;
            break;
        }
        default:
            break;
        }
    }
    m_title = find(BandType::ReportTitle);
    m_summary = find(BandType::ReportSummary);
    m_pageHeader = find(BandType::PageHeader);
    m_pageFooter = find(BandType::PageFooter);
    m_columnHeader = find(BandType::ColumnHeader);
    m_columnFooter = find(BandType::ColumnFooter);
}

// Chooses the data band whose rows feed an aggregate: the one it names, or else one worked out
// from where the aggregate stands. Must follow compile, which fills the names and the aggregate
// lists.
void Engine::resolveAggregates()
{
    CompiledBand *firstData = nullptr;
    for (CompiledBand *cb : m_bands)
        if (cb->band->type == BandType::Data && cb->band->master.isEmpty()) {
            firstData = cb;
            break;
        }
    for (CompiledBand *cb : m_bands) {
        for (const auto &agg : cb->ownAggregates) {
            CompiledBand *target = nullptr;
            if (!agg->band.isEmpty()) {
                target = m_byName.value(agg->band.toUpper());
                if (!target || target->band->type != BandType::Data)
                    throw ReportError(QStringLiteral("La banda de datos %1 no existe").arg(agg->band));
            } else {
                switch (cb->band->type) {
                case BandType::Data: target = cb; break;
                case BandType::DataHeader:
                case BandType::DataFooter:
                case BandType::GroupHeader: target = m_byName.value(cb->band->dataBand.toUpper()); break;
                // A group footer knows its header and the header knows its data band, so a sum in
                // the footer takes two lookups to reach the rows it adds up.
                case BandType::GroupFooter: {
                    CompiledBand *h = m_byName.value(cb->band->groupHeader.toUpper());
                    target = h ? m_byName.value(h->band->dataBand.toUpper()) : nullptr;
                    break;
                }
                // Title, summary, page and column bands belong to no data band, so their
                // aggregates take the first data band without a master.
                default: target = firstData; break;
                }
            }
            // Recorded even when no data band was found: such an aggregate gets no rows, but is
            // still reset by pass and saved by checkpoint.
            m_allAggregates.push_back(agg.get());
            if (target)
                m_feeds[target->band->name.toUpper()].push_back(agg.get());
        }
    }
    // The feeds are copied to the data bands so that printDataRow need not look up a name for
    // every row.
    for (CompiledBand *cb : m_bands)
        if (cb->band->type == BandType::Data)
            cb->feeds = m_feeds.value(cb->band->name.toUpper());
}

void Engine::run()
{
    // The time is taken once, so DATE and TIME print the same on all pages and in both passes,
    // even if the preparation runs past midnight.
    m_now = m_report.m_fixedTime.isValid() ? m_report.m_fixedTime : QDateTime::currentDateTime();
    compile();
    resolveAggregates();
    // The template can ask for two passes. Otherwise they are made when the total of pages is
    // mentioned in an object's text or visibleWhen, or in a variable's value.
    bool twoPasses = m_t.doublePass;
    auto mentionsTotal = [](const QString &text) {
        for (const char *n : kTotalPagesNames)
            if (Expression::mentions(text, QString::fromUtf8(n)))
                return true;
        return false;
    };
    for (const Band &b : m_t.bands)
        for (const ReportObject &o : b.objects)
            twoPasses = twoPasses || mentionsTotal(o.text) || mentionsTotal(o.visibleWhen);
    for (const Variable &v : m_t.variables)
        twoPasses = twoPasses || mentionsTotal(v.value);

    m_lastPass = !twoPasses;
    pass();
    if (twoPasses) {
        // Second pass: the first one counted the pages TOTALPAGES prints.
        m_totalPages = m_out.pages.size();
        m_lastPass = true;
        pass();
    }
    publishReadyPages();
}

// Works out how many pages from the start are final, then hands over those not yet published.
// m_published only grows during a pass, so a page is not delivered twice in it.
void Engine::publishReadyPages()
{
    // The page still being filled is left out. An open row also holds back the page it started on:
    // if it began when there were 3 pages, page 3 may be rolled back, so at most 2 are ready.
    int ready = m_out.pages.size() - (m_pageOpen ? 1 : 0);
    if (!m_openRows.empty())
        ready = qMin(ready, m_openRows.front() - 1);
    if (ready <= m_published)
        return;
    // Pages written as they are made are not kept: in the last pass each final page goes to
    // the writer first; the first pass only counts them.
    if (m_report.m_pageSink)
        for (int i = m_published; i < ready; ++i) {
            PreparedPage &page = m_out.pages[i];
            if (m_lastPass)
                m_report.m_pageSink(page);
            // The count is kept because the items are about to be cleared, and startPage needs it
            // to reserve room for the next page.
            m_itemsPerPage = int(page.items.size());
            page.items.clear();
        }
    else
        for (int i = m_published; i < ready; ++i)
            m_out.pages[i].items.squeeze();
    m_published = ready;
    if (m_lastPass)
        m_report.pagesReady(ready);
}

// Lays out the whole report from a clean state. Aggregates, pages and counters left by a first
// pass would otherwise be carried into the second and change its totals and page numbers.
void Engine::pass()
{
    m_out = PreparedReport();
    m_out.title = m_report.title();
    m_published = 0;
    m_openRows.clear();
    m_lineThrough = 0;
    m_breakPending = false;
    m_currentData = nullptr;
    for (Aggregate *a : m_allAggregates)
        a->reset();
    startPage();
    for (CompiledBand *cb : m_bands)
        if (cb->band->type == BandType::Data && cb->band->master.isEmpty())
            runDataBand(*cb);
    if (m_summary)
        printFlowing(*m_summary);
    finishPage();
}

// Shares the width inside the margins among the columns after taking out the gaps. A page 210 wide
// with margins of 10, two columns and a gap of 5 gives (190 - 5) / 2 = 92.5. Zero columns counts
// as one.
double Engine::columnWidth() const
{
    const double usable = m_t.page.pageSize().width() - m_t.page.marginLeft - m_t.page.marginRight;
    const int n = qMax(1, m_t.page.columns);
    return (usable - m_t.page.columnGap * (n - 1)) / n;
}

// Left edge of the current column, with m_column counted from 0. For a column width of 92.5, a gap
// of 5 and a left margin of 10, the second column starts at 10 + 97.5 = 107.5.
double Engine::columnX() const
{
    return m_t.page.marginLeft + m_column * (columnWidth() + m_t.page.columnGap);
}

// Tells bands that take the width and position of the current column from those that span the page
// between its margins, such as the title and the summary.
bool Engine::flowsInColumns(const CompiledBand &b) const
{
    switch (b.band->type) {
    case BandType::Data:
    case BandType::DataHeader:
    case BandType::DataFooter:
    case BandType::GroupHeader:
    case BandType::GroupFooter:
    case BandType::ColumnHeader:
    case BandType::ColumnFooter:
        return true;
    default:
        return false;
    }
}

// Lowest position flowing bands may reach. A height of 297 with a bottom margin of 10, a page
// footer of 12 and a column footer of 5 gives 270. Footers count by their design height, even when
// their condition hides them.
double Engine::flowLimit() const
{
    double limit = m_t.page.pageSize().height() - m_t.page.marginBottom;
    if (m_pageFooter)
        limit -= m_pageFooter->band->height;
    if (m_columnFooter)
        limit -= m_columnFooter->band->height;
    return limit;
}

// Opens a page and prints its fixed top: the title on the first page, above the page header, then
// the page header and the first column's header.
void Engine::startPage()
{
    PreparedPage page;
    page.size = m_t.page.pageSize();
    // Pages of a listing hold about as many items as the one before: room for them at once
    // rather than growing item by item.
    if (!m_out.pages.isEmpty())
        page.items.reserve(m_out.pages.last().items.isEmpty() ? m_itemsPerPage : m_out.pages.last().items.size());
    // The page is added before its headers are rendered, because PAGE# is the number of pages so
    // far and place writes to the last one.
    m_out.pages.append(std::move(page));
    m_pageOpen = true;
    m_column = 0;
    m_y = m_t.page.marginTop;
    // Stays false while the headers print. A band too tall for the space under them is then
    // printed there instead of leaving a page with headers alone.
    m_contentOnPage = false;
    const double fullWidth = m_t.page.pageSize().width() - m_t.page.marginLeft - m_t.page.marginRight;
    if (m_out.pages.size() == 1 && m_title && bandVisible(*m_title)) {
        RenderedBand r = render(*m_title, fullWidth);
        place(r, m_t.page.marginLeft, m_y);
        m_y += r.height;
        // The break is only noted here, so the page header still prints under the title and the
        // first flowing band moves to page 2.
        if (m_title->band->pageBreakAfter)
            m_breakPending = true;
    }
    if (m_pageHeader && bandVisible(*m_pageHeader)) {
        RenderedBand r = render(*m_pageHeader, fullWidth);
        place(r, m_t.page.marginLeft, m_y);
        m_y += r.height;
    }
    // Taken after the full-width bands, so later columns start below the page header and not at
    // the margin.
    m_columnTop = m_y;
    if (m_columnHeader && bandVisible(*m_columnHeader)) {
        RenderedBand r = render(*m_columnHeader, columnWidth());
        place(r, columnX(), m_y);
        m_y += r.height;
    }
}

// Closes the page with its footers. The column footer goes straight under the last band, while the
// page footer sits at a fixed distance from the bottom edge. A page already closed is left alone.
void Engine::finishPage()
{
    if (!m_pageOpen)
        return;
    if (m_columnFooter && bandVisible(*m_columnFooter)) {
        RenderedBand r = render(*m_columnFooter, columnWidth());
        place(r, columnX(), m_y);
        // Clearing after printing makes a total in this footer cover just the rows since the
        // footer last printed.
        resetAggregates(*m_columnFooter);
    }
    if (m_pageFooter && bandVisible(*m_pageFooter)) {
        const double fullWidth = m_t.page.pageSize().width() - m_t.page.marginLeft - m_t.page.marginRight;
        RenderedBand r = render(*m_pageFooter, fullWidth);
        place(r, m_t.page.marginLeft, m_t.page.pageSize().height() - m_t.page.marginBottom - m_pageFooter->band->height);
        resetAggregates(*m_pageFooter);
    }
    // Must come before publishing, which holds back the last page while it is marked open.
    m_pageOpen = false;
    publishReadyPages();
}

void Engine::newPage()
{
    finishPage();
    startPage();
}

// Goes to the next column of the same page while there is one, closing the old column with its
// footer and opening the new one with its header. After the last column it starts a page.
void Engine::nextColumnOrPage()
{
    if (m_column + 1 < qMax(1, m_t.page.columns)) {
        if (m_columnFooter && bandVisible(*m_columnFooter)) {
            RenderedBand r = render(*m_columnFooter, columnWidth());
            place(r, columnX(), m_y);
            resetAggregates(*m_columnFooter);
        }
        ++m_column;
        m_y = m_columnTop;
        m_contentOnPage = false;
        if (m_columnHeader && bandVisible(*m_columnHeader)) {
            RenderedBand r = render(*m_columnHeader, columnWidth());
            place(r, columnX(), m_y);
            m_y += r.height;
        }
        return;
    }
    newPage();
}

bool Engine::bandVisible(CompiledBand &b)
{
    return b.visible.isEmpty() || toBool(b.visible.evaluate(*this));
}

// Prints a band at the current position and moves down by its real height. Hidden bands return
// first, so they take no space and trigger no page break.
void Engine::printFlowing(CompiledBand &b)
{
    if (!bandVisible(b))
        return;
    // A break asked for after a band waits until another visible band needs printing, so a report
    // that ends with such a band gets no extra page.
    if (m_breakPending) {
        m_breakPending = false;
        newPage();
    }
    if (b.band->pageBreakBefore && m_contentOnPage)
        newPage();
    const bool inColumns = flowsInColumns(b);
    const double width = inColumns ? columnWidth() : m_t.page.pageSize().width() - m_t.page.marginLeft - m_t.page.marginRight;
    RenderedBand r = render(b, width);
    // The small tolerance keeps rounding in the summed heights from rejecting a band that fits
    // exactly. The band moves at most once: if it is too tall even for a fresh page, it is placed
    // there all the same.
    if (m_y + r.height > flowLimit() + 1e-9 && m_contentOnPage) {
        nextColumnOrPage();
        r = render(b, width); // again: PAGE# and friends changed
    }
    place(r, inColumns ? columnX() : m_t.page.marginLeft, m_y);
    m_y += r.height;
    m_contentOnPage = true;
    if (b.band->pageBreakAfter)
        m_breakPending = true;
}

// Shifts the items from band coordinates to page coordinates and appends them to the last page.
// The rendered band is left empty, so it cannot be placed twice.
void Engine::place(RenderedBand &r, double x, double y)
{
    // The band's items move onto the page: a long report places hundreds of thousands.
    PageItems &items = m_out.pages.last().items;
    // A page is reserved at the size of the one before; one that takes more grows by a little,
    // not by half its size again, as every page of a long report stays in memory.
    if (items.capacity() - items.size() < qsizetype(r.items.size()))
        items.reserve(items.size() + std::max(qsizetype(r.items.size()), items.size() / 16 + 8));
    for (PreparedItem &it : r.items) {
        it.rect.translate(x, y);
        items.append(it);
    }
    r.items.clear();
    // Its room serves the next band.
    m_spare.push_back(std::move(r.items));
}

void Engine::resetAggregates(CompiledBand &b)
{
    for (const auto &a : b.ownAggregates)
        a->reset();
}

// Records where a kept-together row begins, so that rollback can undo it. Aggregates are copied by
// value, because printing the row feeds some and any footer printed on the way clears others.
Engine::Checkpoint Engine::checkpoint()
{
    Checkpoint c;
    c.pages = m_out.pages.size();
    c.items = m_out.pages.last().items.size();
    c.y = m_y;
    c.column = m_column;
    c.atTop = !m_contentOnPage;
    c.aggregates.reserve(m_allAggregates.size());
    for (Aggregate *a : m_allAggregates)
        c.aggregates.push_back(*a);
    return c;
}

// Drops the pages and items added since the checkpoint and restores position and aggregates. The
// starting page must still have its items, which printDataRow ensures by listing it in m_openRows
// so that it is not published.
void Engine::rollback(const Checkpoint &c)
{
    while (m_out.pages.size() > c.pages)
        m_out.pages.removeLast();
    m_out.pages.last().items.truncate(c.items);
    m_y = c.y;
    m_column = c.column;
    // The page was closed when the row ran over it. Marking it open again lets the newPage that
    // follows print its footers anew, as the earlier ones were cut off.
    m_pageOpen = true;
    m_contentOnPage = !c.atTop;
    // The caller starts a page at once, so a break still pending would add another.
    m_breakPending = false;
    for (size_t i = 0; i < m_allAggregates.size(); ++i)
        *m_allAggregates[i] = c.aggregates[i];
}

// Prints a data band over all the rows of its dataset, with headers, groups and footers. It calls
// itself for details through printDataRow, so the band that was current is kept in outer and put
// back at the end.
void Engine::runDataBand(CompiledBand &db)
{
    ReportDataset *ds = db.dataset;
    CompiledBand *outer = m_currentData;
    m_currentData = &db;
    // LINE# starts again on each run, so a detail's lines are numbered from 1 for each master row.
    db.line = 0;
    ds->first();
    if (ds->eof()) {
        // An empty dataset may still print its headers, one data band and its footers. Group bands
        // are left out, and fields read as empty because the dataset is at its end.
        if (db.band->printIfEmpty) {
            for (CompiledBand *h : db.headers)
                printFlowing(*h);
            printFlowing(db);
            for (CompiledBand *f : db.footers) {
                printFlowing(*f);
                resetAggregates(*f);
            }
        }
        m_currentData = outer;
        return;
    }
    for (CompiledBand *h : db.headers)
        printFlowing(*h);
    std::vector<QVariant> values;
    // The starting value of each group condition is stored at the group's own index, outermost
    // first, to be compared with later rows.
    for (CompiledBand *g : db.groups) {
        values.push_back(g->condition.evaluate(*this));
        printFlowing(*g);
    }
    // Footers show the last row of what they close, not the row that closed it.
    const bool hasFooters = !db.footers.empty()
        || std::any_of(db.groups.begin(), db.groups.end(), [](CompiledBand *g) { return g->groupFooter; });
    ReportDataset::HeldRow lastRow;
    // Releases the held row if printing throws. It is declared after lastRow and so destroyed
    // before it, which keeps the dataset from pointing at a row that is gone.
    struct HoldGuard {
        ReportDataset *ds;
        ~HoldGuard() { ds->holdRow(nullptr); }
    } holdGuard{ds};
    for (;;) {
        m_currentData = &db;
        ++db.line;
        ++m_lineThrough;
        printDataRow(db);
        m_currentData = &db;
        // The row is copied before next moves on, and just when a footer exists to read it.
        if (hasFooters)
            lastRow = ds->copyRow();
        ds->next();
        if (ds->eof())
            break;
        // Finds the outermost group whose value changed. Groups inside it restart too, even if
        // their own value is the same: the same city name under a new country is a new group.
        int changed = -1;
        for (int i = 0; i < int(db.groups.size()); ++i)
            if (!sameGroupValue(db.groups[i]->condition.evaluate(*this), values[i])) {
                changed = i;
                break;
            }
        if (changed >= 0) {
            ds->holdRow(&lastRow);
            // Footers close from the innermost group outwards. With country at 0 and city at 1, a
            // new country prints the city footer, then the country footer, then the country and
            // city headers.
            for (int j = int(db.groups.size()) - 1; j >= changed; --j)
                if (CompiledBand *f = db.groups[j]->groupFooter) {
                    printFlowing(*f);
                    resetAggregates(*f);
                }
            // Must be released before the conditions are evaluated again, or they would read the
            // old row and store its values for the new group.
            ds->holdRow(nullptr);
            for (int j = changed; j < int(db.groups.size()); ++j) {
                values[j] = db.groups[j]->condition.evaluate(*this);
                resetAggregates(*db.groups[j]);
                printFlowing(*db.groups[j]);
            }
        }
    }
    // The dataset is now at its end, so the remaining footers can read field values only through
    // the held copy.
    ds->holdRow(&lastRow);
    for (int j = int(db.groups.size()) - 1; j >= 0; --j)
        if (CompiledBand *f = db.groups[j]->groupFooter) {
            printFlowing(*f);
            resetAggregates(*f);
        }
    for (CompiledBand *f : db.footers) {
        printFlowing(*f);
        resetAggregates(*f);
    }
    ds->holdRow(nullptr);
    m_currentData = outer;
}

// Prints a row and its details, trying a second time on a new page when keepTogether is set and
// they ran over the page they began on.
void Engine::printDataRow(CompiledBand &db)
{
    const bool keep = db.band->keepTogether;
    Checkpoint cp;
    if (keep) {
        cp = checkpoint();
        // Keeps the starting page from being published while the row is open. Nested rows add
        // theirs behind it, so the front is that of the outermost row.
        m_openRows.push_back(cp.pages);
    }
    auto body = [&]() {
        m_currentData = &db;
        printFlowing(db);
        // The row is added after the band has printed and before its details run, so a footer
        // closing the group includes it. COUNT needs no argument, so none is evaluated.
        for (Aggregate *a : db.feeds)
            a->add(a->function == Aggregate::Count ? QVariant() : a->argument.evaluate(*this));
        for (CompiledBand *child : db.children)
            runDataBand(*child);
        m_currentData = &db;
    };
    body();
    // Running into the next column of the same page does not count. A row that started with
    // nothing above it stays split, since a new page would give it no more room.
    if (keep && m_out.pages.size() > cp.pages && !cp.atTop) {
        // The row and its details did not fit where they started: move them whole.
        rollback(cp);
        newPage();
        body();
    }
    if (keep) {
        // With the row settled, the pages it held back can go out, unless an outer row is still
        // open.
        m_openRows.pop_back();
        publishReadyPages();
    }
}

// Builds a band's items in the band's own coordinates, leaving out hidden objects. The height
// starts at the design height and grows with stretched objects, so it is known before a place is
// chosen.
Engine::RenderedBand Engine::render(CompiledBand &b, double width)
{
    RenderedBand r;
    if (!m_spare.empty()) {
        r.items = std::move(m_spare.back());
        m_spare.pop_back();
    }
    r.height = b.band->height;
    for (const CompiledObject &co : b.objects) {
        if (!co.visible.isEmpty() && !toBool(co.visible.evaluate(*this)))
            continue;
        renderObject(co, r);
    }
    Q_UNUSED(width);
    return r;
}

// Keeps the text of numbers already formatted for this object. The number alone serves as key
// because the display format is fixed for the object. Nulls and values that are not numbers skip
// the cache.
QString Engine::formatNumber(const CompiledObject &co, const QVariant &v)
{
    if (isNull(v) || !isNumber(v))
        return formatValue(v, co.object->displayFormat);
    const double d = toNumber(v);
    quint64 bits;
    // The key is the bit pattern of the double, so lookups are exact and even a NaN finds its own
    // entry.
    std::memcpy(&bits, &d, sizeof bits);
    auto it = co.numberTexts.constFind(bits);
    if (it != co.numberTexts.constEnd())
        return *it;
    // Amounts seldom repeat once a listing is past its first pages: the cache stays small.
    if (co.numberTexts.size() >= 4096)
        co.numberTexts.clear();
    return *co.numberTexts.insert(bits, formatValue(v, co.object->displayFormat));
}

// Joins the fixed text and the expression values of a memo.
QString Engine::memoText(const CompiledObject &co, bool html)
{
    // Most memos are one [expression]: its text as it comes.
    if (co.parts.size() == 1 && co.parts.front().isExpression && !html)
        return formatNumber(co, co.parts.front().expression.evaluate(*this));
    QString out;
    for (const TextPart &p : co.parts) {
        if (!p.isExpression) {
            out += p.text;
            continue;
        }
        const QString v = formatNumber(co, p.expression.evaluate(*this));
        // In rich text, values are escaped so that a field holding A < B prints as written, while
        // the memo's fixed text keeps its own markup.
        out += html ? v.toHtmlEscaped() : v;
    }
    return out;
}

// Makes the prepared item for an object from its fixed look and its current content.
void Engine::renderObject(const CompiledObject &co, RenderedBand &out)
{
    const ReportObject &o = *co.object;
    PreparedItem it;
    it.rect = o.rect;
    it.look = co.look;
    switch (o.type) {
    case ObjectType::Text:
        it.kind = ItemKind::Text;
        it.text = memoText(co, false);
        if (o.stretch) {
            // Measuring text is repeated work in a listing, so heights are kept by text. Font,
            // width and wrapping belong to the object and need not be in the key.
            auto known = co.textHeights.constFind(it.text);
            if (known == co.textHeights.constEnd()) {
                if (co.textHeights.size() >= 4096)
                    co.textHeights.clear();
                known = co.textHeights.insert(it.text, m_measure->height(it.text, o.font, o.rect.width(), o.wordWrap));
            }
            const double h = *known;
            // Stretching only makes an object taller; short text leaves the designed height.
            if (h > it.rect.height())
                it.rect.setHeight(h);
        }
        break;
    case ObjectType::RichText:
        it.kind = ItemKind::RichText;
        it.text = memoText(co, true);
        if (o.stretch) {
            const double h = measureRichTextHeight(it.text, o.rect.width());
            if (h > it.rect.height())
                it.rect.setHeight(h);
        }
        break;
    case ObjectType::Barcode:
        it.kind = ItemKind::Barcode;
        it.text = memoText(co, false).trimmed();
        break;
    case ObjectType::Picture:
        it.kind = ItemKind::Picture;
        if (!o.field.isEmpty()) {
            const QVariant v = resolveName(o.field);
            QImage image = decodePicture(v.toByteArray(), QStringLiteral("El campo %1").arg(o.field));
            if (!image.isNull())
                it.ownLook().image = std::move(image);
        } else if (!o.picture.isEmpty()) {
            it.ownLook().image = decodePicture(o.picture, QStringLiteral("La imagen %1").arg(o.name));
        }
        break;
    case ObjectType::Line: it.kind = ItemKind::Line; break;
    case ObjectType::Rectangle: it.kind = ItemKind::Rectangle; break;
    case ObjectType::RoundRectangle: it.kind = ItemKind::RoundRectangle; break;
    }
    // An object at 4 that has grown to a height of 9 ends at 13, so a band designed at 10 becomes
    // 13 high and the next band starts below it.
    out.height = qMax(out.height, it.rect.bottom());
    out.items.push_back(std::move(it));
}

// Reads a field by dataset and name. found tells a field that exists but has no value from an
// unknown one, so the caller tries other meanings only for the latter.
QVariant Engine::fieldValue(const QString &datasetName, const QString &field, bool asDictionaryField, bool *found)
{
    *found = false;
    ReportDataset *ds = m_datasets.value(datasetName.toUpper());
    if (!ds || !ds->hasField(field))
        return {};
    *found = true;
    // A hidden field counts as found. Through a variable it gives empty text, and by direct name
    // an invalid value.
    if (!ds->fieldVisible(field))
        return asDictionaryField ? QVariant(QString()) : QVariant();
    // Comes before the test for the end of the data: the last footers print when the dataset has
    // already ended, and would otherwise come out empty.
    if (const ReportDataset::HeldRow *held = ds->heldRow())
        return ds->heldValue(*held, field, asDictionaryField);
    if (ds->eof())
        return {};
    if (asDictionaryField && ds->fieldCalculated(field))
        return ds->text(field);
    return ds->value(field);
}

namespace {
enum Special {
    NoSpecial,
    SpecialValue,
    SpecialPage,
    SpecialDate,
    SpecialTime,
    SpecialLine,
    SpecialLineThrough,
    SpecialColumn,
    SpecialCurrent,
    SpecialTotalPages,
    SpecialCopy
};
} // namespace

// Maps an upper-cased name, English or Spanish, to its kind, or to NoSpecial so that the caller
// can go on looking.
int Engine::specialKind(const QString &u)
{
    if (u == QLatin1String("VALUE"))
        return SpecialValue;
    if (u == QLatin1String("PAGE#") || u == QLatin1String("PAGINA#") || u == QStringLiteral("PÁGINA#"))
        return SpecialPage;
    if (u == QLatin1String("DATE") || u == QLatin1String("FECHA"))
        return SpecialDate;
    if (u == QLatin1String("TIME") || u == QLatin1String("HORA"))
        return SpecialTime;
    if (u == QLatin1String("LINE#") || u == QLatin1String("LINEA#") || u == QStringLiteral("LÍNEA#"))
        return SpecialLine;
    if (u == QLatin1String("LINETHROUGH#"))
        return SpecialLineThrough;
    if (u == QLatin1String("COLUMN#") || u == QLatin1String("COLUMNA#"))
        return SpecialColumn;
    if (u == QLatin1String("CURRENT#") || u == QLatin1String("ACTUAL#"))
        return SpecialCurrent;
    for (const char *n : kTotalPagesNames)
        if (u == QString::fromUtf8(n))
            return SpecialTotalPages;
    if (u == QLatin1String("COPY#") || u == QLatin1String("COPIA#"))
        return SpecialCopy;
    return NoSpecial;
}

QVariant Engine::specialValue(int kind)
{
    switch (kind) {
    // The open page is already in the list, so this is the number of the page being printed, from
    // 1.
    case SpecialPage: return int(m_out.pages.size());
    case SpecialDate: return m_now.date();
    case SpecialTime: return m_now.time();
    case SpecialLine: return m_currentData ? m_currentData->line : 0;
    case SpecialLineThrough: return m_lineThrough;
    case SpecialColumn: return m_column + 1;
    case SpecialCurrent: return m_currentData && m_currentData->dataset ? m_currentData->dataset->recordNumber() : 0;
    // Filled in by run between the passes, from the number of pages the first one made.
    case SpecialTotalPages: return m_totalPages;
    case SpecialCopy: return 1;
    default: return {};
    }
}

QVariant Engine::specialValue(const QString &u, bool *found)
{
    const int kind = specialKind(u);
    *found = kind != NoSpecial;
    return specialValue(kind);
}

// Names of fields and special values mean the same thing all through a preparation (the
// datasets, their fields and the dictionary do not change while it runs): each is looked up
// once, in the order resolveName looks, and read straight afterwards. Names the report's
// own handler answers, variables and expressions are resolved every time.
int Engine::bindName(const QString &name)
{
    if (m_report.onGetValue)
        return -1;
    const QString trimmed = name.trimmed();
    // Variables come before fields in resolveName, so a variable whose name looks like a dataset
    // and field must not be bound to the field.
    if (m_t.findVariable(trimmed) >= 0)
        return -1;
    const QString key = trimmed.toUpper();
    BoundName b;
    const int dot = key.indexOf(QLatin1Char('.'));
    ReportDataset *ds = dot > 0 ? m_datasets.value(trimmed.left(dot).toUpper()) : nullptr;
    if (ds && ds->hasField(trimmed.mid(dot + 1))) {
        b.kind = BoundName::Field;
        b.dataset = ds;
        b.field = trimmed.mid(dot + 1);
        b.index = ds->fieldIndex(b.field);
        b.visible = ds->fieldVisible(b.field);
    } else {
        b.kind = BoundName::Special;
        b.special = specialKind(key);
        if (b.special == NoSpecial)
            return -1;
    }
    m_bound.push_back(std::move(b));
    return int(m_bound.size()) - 1;
}

// Reads a name bound by bindName without searching again. The order of the tests matches
// fieldValue: hidden, held row, end of data, then the current row.
QVariant Engine::resolveSlot(int slot)
{
    const BoundName &b = m_bound[size_t(slot)];
    if (b.kind == BoundName::Special)
        return specialValue(b.special);
    if (!b.visible)
        return QVariant();
    ReportDataset *ds = b.dataset;
    if (const ReportDataset::HeldRow *held = ds->heldRow())
        return ds->heldValue(*held, b.field, false);
    if (ds->eof())
        return {};
    return b.index >= 0 ? ds->valueAt(b.index) : ds->value(b.field);
}

// Works out a name in a fixed order: the report's handler, variables, dataset fields, special
// values, and last the name itself as an expression. A null from the handler means it has no
// answer.
QVariant Engine::resolveName(const QString &name)
{
    const QString key = name.trimmed().toUpper();
    // A name met again while it is still being worked out can never resolve.
    if (m_resolving.contains(key))
        throw ReportError(QStringLiteral("No Existe el Identificador : ") + name);
    m_resolving.insert(key);
    ResolveGuard guard{m_resolving, key};

    if (m_report.onGetValue) {
        const QVariant v = m_report.onGetValue(name);
        if (!isNull(v))
            return v;
    }

    const int var = m_t.findVariable(name.trimmed());
    if (var >= 0) {
        const Variable &v = m_t.variables[var];
        switch (v.kind) {
        case VariableKind::Text:
            return v.value;
        // A variable of this kind holds dataset.field, with quotes around the field removed. One
        // that leads to no known field throws and does not fall through to the later meanings.
        case VariableKind::Field: {
            const int dot = v.value.indexOf(QLatin1Char('.'));
            if (dot > 0) {
                bool found = false;
                QString field = v.value.mid(dot + 1);
                field.remove(QLatin1Char('"'));
                const QVariant r = fieldValue(v.value.left(dot).trimmed(), field.trimmed(), true, &found);
                if (found)
                    return r;
            }
            throw ReportError(QStringLiteral("No Existe el Identificador : ") + v.value);
        }
        case VariableKind::Expression: {
            if (v.value.trimmed().isEmpty())
                return QVariant();
            // The prefix keeps variables apart from plain names in the same cache. The variable's
            // text is part of the key, so a changed text is parsed afresh.
            auto it = m_expressionCache.find(QStringLiteral("\x01") + key + QLatin1Char('=') + v.value);
            if (it == m_expressionCache.end())
                it = m_expressionCache.insert(QStringLiteral("\x01") + key + QLatin1Char('=') + v.value, Expression::parse(v.value));
            // Evaluation may resolve further names and insert them in the cache, so it works on a
            // copy that does not depend on the iterator staying valid.
            const Expression e = *it;
            return e.evaluate(*this);
        }
        }
    }

    const int dot = key.indexOf(QLatin1Char('.'));
    // A dot in first place leaves no dataset name, so it is not treated as a field reference.
    if (dot > 0) {
        bool found = false;
        const QString trimmed = name.trimmed();
        const QVariant r = fieldValue(trimmed.left(dot), trimmed.mid(dot + 1), false, &found);
        if (found)
            return r;
    }

    bool special = false;
    const QVariant s = specialValue(key, &special);
    if (special)
        return s;

    auto it = m_expressionCache.find(key);
    if (it == m_expressionCache.end())
        it = m_expressionCache.insert(key, Expression::parse(name));
    // Copied for the same reason as above. If the expression is just the same unknown name, asking
    // for it again meets the check at the top and throws.
    const Expression e = *it;
    return e.evaluate(*this);
}

} // namespace report
