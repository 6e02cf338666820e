/*
 * Runs a report through its stages: a loaded template and the bound datasets go into an engine
 * run, and the resulting pages are held for preview, printing or export. Preparation reports
 * progress through one callback, which is also the point where a stop request takes effect by an
 * internal exception. Printing first turns range, copies and collation into a list of page
 * indices, then sends the pages either to the PDF writer or to a painter on the printer. Loading a
 * template or failing to prepare drops the held pages, so they do not outlive what they were made
 * from.
 */
#include "report/Report.h"
#include "report/PageRenderer.h"
#include "report/ReportDesigner.h"
#include "report/PdfWriter.h"
#include "report/ReportEngine.h"
#include "report/ReportExport.h"
#include "report/ReportError.h"
#include "report/ReportPreview.h"

#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>

namespace report {

Report::Report(QObject *parent) : QObject(parent) {}
Report::~Report() = default;

void Report::loadFromFile(const QString &path)
{
    // Loading into a local first means that a throw here leaves the template, file name, title and
    // prepared pages as they were.
    ReportTemplate t = ReportTemplate::load(path);
    m_template = std::move(t);
    m_fileName = path;
    // Only the last extension is cut: "ventas.2.frf" gives the title "ventas.2".
    m_title = QFileInfo(path).completeBaseName();
    m_prepared = PreparedReport();
}

void Report::saveToFile(const QString &path) const
{
    m_template.save(path);
}

QStringList Report::variableNames() const
{
    QStringList names;
    for (const Variable &v : m_template.variables)
        names.append(v.name);
    return names;
}

QString Report::variableValue(const QString &name) const
{
    // An unknown name gives a null string, while a known variable gives its value text
    // unevaluated.
    const int i = m_template.findVariable(name);
    return i < 0 ? QString() : m_template.variables[i].value;
}

void Report::setVariableValue(const QString &name, const QString &value)
{
    const int i = m_template.findVariable(name);
    if (i >= 0) {
        m_template.variables[i].value = value;
        return;
    }
    Variable v;
    v.name = name;
    v.value = value;
    m_template.variables.append(v);
}

void Report::addDataset(ReportDataset *ds)
{
    // Null and repeated pointers are ignored, so the list can be walked without null checks.
    if (ds && !m_datasets.contains(ds))
        m_datasets.append(ds);
}

void Report::removeDataset(ReportDataset *ds)
{
    m_datasets.removeAll(ds);
}

// Names match without regard to case; when two datasets share a name, the one added first wins.
ReportDataset *Report::dataset(const QString &name) const
{
    for (ReportDataset *ds : m_datasets)
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

namespace {
// A printer that writes a PDF file ("print to file"): the own PDF writer writes it.
bool printsToPdfFile(const QPrinter &printer)
{
    // A PDF printer without a file name does not count and takes the painter route.
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

// Ends a preparation the user stopped; never leaves Report::prepare.
struct PreparationStopped {};

// Clears the flag on scope exit, so that preparing() also turns false when the engine throws.
struct PreparingFlag {
    bool &flag;
    explicit PreparingFlag(bool &f) : flag(f) { flag = true; }
    ~PreparingFlag() { flag = false; }
};
} // namespace

// The count is stored before the handler runs, so the handler can already ask readyPageCount() for
// it. The stop flag is tested after the handler, so a stop() made inside it ends the preparation
// at this same page.
void Report::pagesReady(int count)
{
    m_readyPages = count;
    if (onPagesReady)
        onPagesReady(count);
    if (m_stop)
        throw PreparationStopped();
}

// Success and failure both run onEndDoc, so whatever onBeginDoc set up can be undone there. The
// inner scope ends before onEndDoc, which therefore sees preparing() false and the full page
// count.
bool Report::prepare()
{
    m_error.clear();
    m_stop = false;
    m_stopped = false;
    m_readyPages = 0;
    try {
        if (onBeginDoc)
            onBeginDoc();
        {
            PreparingFlag preparing(m_preparing);
            Engine engine(*this);
            engine.run();
        }
        if (onEndDoc)
            onEndDoc();
        return true;
    } catch (const PreparationStopped &) {
        m_stopped = true;
    } catch (const ReportError &e) {
        m_error = e.message();
    } catch (const std::exception &e) {
        m_error = QString::fromStdString(e.what());
    }
    // A stopped or failed run keeps no partial pages.
    m_prepared = PreparedReport();
    if (onEndDoc) {
        try {
            onEndDoc();
        } catch (const std::exception &e) {
            m_error += QLatin1Char('\n') + QString::fromStdString(e.what());
        }
    }
    return false;
}

bool Report::prepareInto(const std::function<void(const PreparedPage &page)> &write)
{
    // The guard resets the sink however prepare() ends, so a later ordinary preparation does not
    // write into it.
    struct Sink {
        std::function<void(const PreparedPage &)> &sink;
        ~Sink() { sink = nullptr; }
    } sink{m_pageSink};
    m_pageSink = write;
    return prepare();
}

// With 5 pages, range 2 to 3 and 2 copies, the result is 1,2,1,2 collated and 1,1,2,2 not
// collated. Range ends outside the report are clipped to it, and a first page beyond the last one
// gives an empty list.
QList<int> Report::printOrder(int pageCount, int firstPage, int lastPage, bool collate, int copies)
{
    QList<int> order;
    if (pageCount <= 0)
        return order;
    const int first = qBound(1, firstPage, pageCount);
    const int last = lastPage <= 0 ? pageCount : qBound(1, lastPage, pageCount);
    copies = qMax(1, copies);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p)
                order.append(p - 1);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c)
                order.append(p - 1);
    }
    return order;
}

QString Report::jobTitle(const QString &title)
{
    return QStringLiteral("Informe: ") + (title.isEmpty() ? QStringLiteral("Sin título") : title);
}

bool Report::printPrepared(QPrinter &printer, int firstPage, int lastPage, bool collate, int copies)
{
    m_stop = false;
    const QList<int> order = printOrder(m_prepared.pageCount(), firstPage, lastPage, collate, copies);
    // Nothing to print counts as success, and order.first() below relies on the list not being
    // empty.
    if (order.isEmpty())
        return true;
    // Copies are made by repeating pages, never by the printer's own count.
    printer.setCopyCount(1);
    printer.setDocName(jobTitle(m_title));
    if (findVariable(QStringLiteral("CPY")) < 0)
        setVariableValue(QStringLiteral("CPY"), QString());
    if (printsToPdfFile(printer)) {
        PdfWriter writer(printer.outputFileName(), jobTitle(m_title));
        bool writable = true;
        // Every page is checked before the first is written, so the choice between PDF writer and
        // painter is made for the whole job.
        for (int k = 0; k < order.size() && writable; ++k)
            writable = writer.canWrite(m_prepared.pages[order[k]]);
        if (writable) {
            for (int k = 0; k < order.size(); ++k) {
                setVariableValue(QStringLiteral("CPY"), QString::number(qMax(1, copies)));
                writer.addPage(m_prepared.pages[order[k]]);
                if (onProgress)
                    onProgress((k + 1) * 100 / order.size());
                if (m_stop)
                    return false;
            }
            writer.finish();
            return true;
        }
    }
    // The first page's size must be set before the painter begins. Full-page mode puts the origin
    // at the paper's corner, from which item positions are measured.
    const QSizeF first = m_prepared.pages[order.first()].size;
    printer.setPageSize(QPageSize(first, QPageSize::Millimeter));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    KeepHeapWhileWriting heap;
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("No se puede imprimir en la impresora \"%1\"").arg(printer.printerName()));
    // At 600 dots per inch this is about 23.6 pixels per millimetre.
    const double pxPerMm = printer.resolution() / 25.4;
    for (int k = 0; k < order.size(); ++k) {
        const PreparedPage &page = m_prepared.pages[order[k]];
        setVariableValue(QStringLiteral("CPY"), QString::number(qMax(1, copies)));
        if (k > 0) {
            // A new size applies from the next page on, so it is set before newPage().
            if (page.size != m_prepared.pages[order[k - 1]].size)
                printer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
            if (!printer.newPage()) {
                painter.end();
                return false;
            }
        }
        paintPage(painter, page, pxPerMm);
        if (onProgress)
            onProgress((k + 1) * 100 / order.size());
        if (m_stop) {
            printer.abort();
            painter.end();
            return false;
        }
    }
    return painter.end();
}

bool Report::prepareAndPrint(QPrinter &printer, int firstPage, int lastPage, bool collate, int copies)
{
    // Any range or repetition needs the kept pages, so only one whole copy can go straight to the
    // file.
    if (printsToPdfFile(printer) && firstPage <= 1 && lastPage <= 0 && copies <= 1) {
        exportPdf(*this, printer.outputFileName());
        return true;
    }
    if (!prepare())
        throw ReportError(m_error);
    return printPrepared(printer, firstPage, lastPage, collate, copies);
}

bool Report::print(QPrinter &printer)
{
    if (!prepare())
        throw ReportError(m_error);
    return printPrepared(printer, 1, 0, true, 1);
}

bool Report::showPreview(QWidget *parent)
{
    ReportPreview preview(this, parent);
    bool shown = false, closed = false;
    QObject::connect(&preview, &QDialog::finished, &preview, [&closed] { closed = true; });
    QElapsedTimer sinceEvents;
    // The caller's handler is chained and put back afterwards, because the replacement refers to
    // locals of this function.
    const std::function<void(int)> caller = onPagesReady;
    // The first page shows as soon as it is laid out; the user reads it while the rest are
    // prepared, events handled between pages a few times a second.
    onPagesReady = [&](int ready) {
        if (caller)
            caller(ready);
        preview.pagesArrived();
        if (!shown) {
            shown = true;
            preview.show();
            QCoreApplication::processEvents();
            sinceEvents.start();
        } else if (sinceEvents.elapsed() >= 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        if (closed)
            stop();
    };
    const bool ok = prepare();
    onPagesReady = caller;
    if (!ok) {
        // The user closed the window, so there is no error to show.
        if (m_stopped)
            return false;
        preview.hide();
        MessageBox::Error(m_error);
        return false;
    }
    // Preparation is over, so this last call lets the preview see the full page count.
    preview.pagesArrived();
    if (!closed)
        preview.exec();
    return true;
}

void Report::showPreparedReport(QWidget *parent)
{
    ReportPreview preview(this, parent);
    preview.exec();
}

bool Report::design(const DesignOptions &options, QWidget *parent)
{
    if (options.warehouseOnly || !options.canPrint)
        return false;
    ReportDesigner designer(this, options, parent);
    designer.exec();
    return designer.saved();
}

} // namespace report
