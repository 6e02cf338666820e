#pragma once
// Exports of a prepared report: PDF (drawn with QPdfWriter, no printer needed), RTF,
// HTML and plain text. Each throws ReportError when the file cannot be written.

#include "report/PreparedReport.h"

namespace report {

void exportPdf(const PreparedReport &report, const QString &path);
void exportHtml(const PreparedReport &report, const QString &path);
void exportRtf(const PreparedReport &report, const QString &path);
void exportText(const PreparedReport &report, const QString &path);

QString toHtml(const PreparedReport &report);
QByteArray toRtf(const PreparedReport &report);
QString toPlainText(const PreparedReport &report);

} // namespace report
