#pragma once
// The preview window of a prepared report: page navigation, zoom, print through the
// print dialog, exports (PDF, RTF, HTML, text), and saving or loading prepared pages.

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace report {

class Report;
class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(Report *report, QWidget *parent = nullptr);

    // The pages shown so far: while the report is being prepared, those already laid out.
    int pageCount() const;
    // More pages were prepared, or the preparation ended: updates the page count and the
    // commands that need every page (print, exports, saving, opening another).
    void pagesArrived();
    int currentPage() const { return m_page; } // 1-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // File actions, also reachable from the tool bar; they throw ReportError.
    void exportTo(const QString &path);     // by extension: .pdf .rtf .htm/.html .txt
    void savePrepared(const QString &path);
    void loadPrepared(const QString &path);

private:
    void refresh();
    void printWithDialog();
    void askExport();
    void askPdf();
    void askSave();
    void askLoad();

    Report *m_report;
    PageView *m_view;
    QScrollArea *m_scroll;
    QSpinBox *m_pageSpin;
    QLabel *m_pageLabel;
    QComboBox *m_zoomCombo;
    QList<QAction *> m_wholeReportActions;
    int m_page = 1;
    double m_zoom = 1.0;
};

} // namespace report
