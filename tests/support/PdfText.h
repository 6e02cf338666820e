#pragma once
// The text of a printed page as its PDF reads (pdftotext, the way a user's PDF reader or a
// search in it sees the page): what a test of a print looks for. Pages come apart where the PDF
// breaks them; the "fi" and "fl" ligatures some fonts set read back as their two letters.

#include "report/Report.h"
#include "report/ReportExport.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bvtest {

// The text of the PDF file `pdf` as pdftotext lays it out (lines and columns kept), ligatures
// read as letters; pages end with a form feed.
inline QString PdfLayoutText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput())
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"));
}

// Each page's text of the PDF file `pdf`, white space folded.
inline QStringList PdfPages(const QString &pdf)
{
    QStringList pages = PdfLayoutText(pdf).split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages)
        p = p.simplified();
    return pages;
}

// The text of a PDF file the program wrote, white space folded.
inline QString PdfFileText(const QString &pdf)
{
    return PdfPages(pdf).join(QLatin1Char(' '));
}

// The pages of a prepared report, exported as the preview's PDF export writes them; `guardar`
// keeps a copy of the PDF there when not empty.
inline QStringList PdfPages(report::Report &r, const QString &guardar = {})
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("listado.pdf"));
    report::exportPdf(r.prepared(), pdf);
    if (!guardar.isEmpty()) {
        QFile::remove(guardar);
        QFile::copy(pdf, guardar);
    }
    return PdfPages(pdf);
}

inline QString PdfText(report::Report &r)
{
    return PdfPages(r).join(QLatin1Char(' '));
}

} // namespace bvtest
