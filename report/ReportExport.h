#pragma once
// Exports of a prepared report: PDF (drawn with QPdfWriter, no printer needed), RTF,
// HTML and plain text. Each throws ReportError when the file cannot be written.

#include "report/PreparedReport.h"

namespace report {

class Report;

void exportPdf(const PreparedReport &report, const QString &path);
// Prepares `report` straight into a PDF file: each page is written as soon as it is final and
// not kept, so that a report of thousands of pages takes the memory of a few. Throws
// ReportError with the engine's message when the preparation fails.
void exportPdf(Report &report, const QString &path);
void exportHtml(const PreparedReport &report, const QString &path);
void exportRtf(const PreparedReport &report, const QString &path);
void exportText(const PreparedReport &report, const QString &path);

QString toHtml(const PreparedReport &report);
QByteArray toRtf(const PreparedReport &report);
QString toPlainText(const PreparedReport &report);

} // namespace report
