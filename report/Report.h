#pragma once
// The report: a template, the datasets it prints, its events, and the prepared pages.
// Every print path loads a template, binds datasets, prepares and then previews,
// prints or exports the prepared pages.

#include "report/PreparedReport.h"
#include "report/ReportDataset.h"
#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

class QPrinter;
class QWidget;

namespace report {

// What the designer may show and do; the caller decides, from the program's mode and
// the user's rights.
struct DesignOptions {
    bool warehouseOnly = false;  // the program runs in warehouse-only mode
    bool canPrint = true;        // the logged-in user has the print right
    // Datasets the field dialog and expression editor offer (the reports data module's
    // own); none of the general or per-works modules.
    QList<ReportDataset *> datasets;
};

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Template -----------------------------------------------------------------
    // Loads a template; the file name (without folder and extension) becomes the title.
    // Throws ReportError, leaving the previous template in place.
    void loadFromFile(const QString &path);
    void saveToFile(const QString &path) const;
    const QString &fileName() const { return m_fileName; }
    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setTemplate(const ReportTemplate &t) { m_template = t; }
    QString title() const { return m_title; }
    void setTitle(const QString &t) { m_title = t; }

    // Variables of the dictionary --------------------------------------------------
    int findVariable(const QString &name) const { return m_template.findVariable(name); }
    QStringList variableNames() const;
    QString variableValue(const QString &name) const;
    // Sets the value text of a variable, adding it when missing.
    void setVariableValue(const QString &name, const QString &value);

    // Datasets -------------------------------------------------------------------
    // The report does not own them; they must outlive preparation.
    void addDataset(ReportDataset *ds);
    void removeDataset(ReportDataset *ds);
    void clearDatasets() { m_datasets.clear(); }
    ReportDataset *dataset(const QString &name) const;
    const QList<ReportDataset *> &datasets() const { return m_datasets; }

    // Events ---------------------------------------------------------------------
    // Answers a name before the dictionary does; a null or invalid answer passes on.
    std::function<QVariant(const QString &name)> onGetValue;
    std::function<void()> onBeginDoc;
    std::function<void()> onEndDoc;
    // Percentage of the print job done, after each printed page.
    std::function<void(int percent)> onProgress;
    // While preparing: the number of leading pages that are final, each time it grows (in
    // the last pass, when there are two). The handler may read those pages, process events
    // and call stop(), which ends the preparation: prepare() then returns false with no
    // error text and stopped() true.
    std::function<void(int readyPages)> onPagesReady;

    // Asks a running print job to stop after the current page, or a preparation after the
    // current page.
    void stop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    // The last preparation ended by stop().
    bool stopped() const { return m_stopped; }

    // Preparation ----------------------------------------------------------------
    // Prepares the pages. False on failure, with the engine's message in errorText().
    bool prepare();
    // Prepares the pages and hands each one to `write` as soon as it is final, keeping none of
    // them (prepared() holds the pages without their items afterwards): for writing a long
    // report straight into a file. False as prepare().
    bool prepareInto(const std::function<void(const PreparedPage &page)> &write);
    const QString &errorText() const { return m_error; }
    // True while prepare() runs.
    bool preparing() const { return m_preparing; }
    // The pages that can be shown: while preparing, those already final; else every page.
    int readyPageCount() const { return m_preparing ? m_readyPages : m_prepared.pageCount(); }
    const PreparedReport &prepared() const { return m_prepared; }
    PreparedReport &prepared() { return m_prepared; }
    void setPrepared(const PreparedReport &p) { m_prepared = p; }
    // Date and time the last preparation ran with (DATE and TIME); settable for tests.
    void setPreparationTime(const QDateTime &dt) { m_fixedTime = dt; }

    // Printing -------------------------------------------------------------------
    // The order pages are printed in: 0-based indices of the prepared pages, the range
    // (1-based, inclusive; 0 or less for "to the end") clipped to the prepared pages;
    // collated: every page of a copy in turn; not collated: each page `copies` times.
    static QList<int> printOrder(int pageCount, int firstPage, int lastPage, bool collate, int copies);
    static QString jobTitle(const QString &title);
    // Prints the prepared pages on `printer`, copies made by repeating pages. False when
    // stopped or when the printer fails.
    bool printPrepared(QPrinter &printer, int firstPage = 1, int lastPage = 0, bool collate = true, int copies = 1);
    // Prepares and prints every page once on `printer` ("print directly").
    bool print(QPrinter &printer);
    // Prepares and prints the pages the print dialog chose. Printing the whole report once
    // into a PDF file writes each page as soon as it is made. Throws ReportError with the
    // engine's message when the preparation fails.
    bool prepareAndPrint(QPrinter &printer, int firstPage = 1, int lastPage = 0, bool collate = true, int copies = 1);

    // Windows ----------------------------------------------------------------------
    // Shows the preview modally as soon as the first page is prepared, the other pages
    // arriving while the user looks at it (printing and exports wait for the last one);
    // shows the engine's error when preparing fails. Returns false on failure, or when the
    // user closed the preview before the preparation ended.
    bool showPreview(QWidget *parent = nullptr);
    // Shows the already prepared pages.
    void showPreparedReport(QWidget *parent = nullptr);
    // Opens the modal designer on the template; returns true when it was saved.
    // Refused (false, nothing shown) in warehouse-only mode or without the print right.
    bool design(const DesignOptions &options, QWidget *parent = nullptr);

private:
    friend class Engine;
    void pagesReady(int count);
    ReportTemplate m_template;
    QString m_fileName;
    QString m_title;
    QList<ReportDataset *> m_datasets;
    PreparedReport m_prepared;
    QString m_error;
    bool m_stop = false;
    bool m_stopped = false;
    bool m_preparing = false;
    int m_readyPages = 0;
    QDateTime m_fixedTime;
    std::function<void(const PreparedPage &)> m_pageSink;
};

} // namespace report
