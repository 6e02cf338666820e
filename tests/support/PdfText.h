#pragma once
// The text of a prepared report as its PDF reads (written to a temporary file and read back
// with pdftotext), white space folded: what a test of a print looks for.

#include "report/Report.h"
#include "report/ReportExport.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace bvtest {

// The text of a PDF file the program wrote, white space folded.
inline QString PdfFileText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

inline QString PdfText(report::Report &r)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("listado.pdf"));
    report::exportPdf(r.prepared(), pdf);
    return PdfFileText(pdf);
}

} // namespace bvtest
