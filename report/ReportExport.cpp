/*
 * Writes a prepared report as PDF, HTML, RTF or plain text. The last three are built whole in
 * memory and then stored through writeFile. PDF has two routes: PdfWriter is tried first, and
 * QPdfWriter with a QPainter draws what PdfWriter declines. A Report not yet prepared is streamed
 * page by page into PdfWriter, and its pages are kept only if the second route is needed. Failures
 * surface as ReportError with a Spanish message.
 */
#include "report/ReportExport.h"
#include "platform/CheckedSaveFile.h"
#include "report/PageRenderer.h"
#include "report/PdfWriter.h"
#include "report/Report.h"
#include "report/ReportError.h"

#include <QBuffer>
#include <QPdfWriter>

namespace report {

namespace {

// The three steps are chained with short-circuit, so commit is reached only after the full byte
// count went in; a short write is reported like a failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    platform::CheckedSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\": %2").arg(path, f.errorString()));
}

// QString::number ignores the locale, so the decimal separator is a point, as CSS needs: 210 gives
// "210.00mm".
QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

QString cssColor(const QColor &c) { return c.name(QColor::HexRgb); }

// Takes Qt alignment flags and looks at the horizontal bits only; vertical flags may be set too
// and change nothing. With no match the text goes left.
QString alignCss(int a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

QString rtfEscape(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\line ");
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

} // namespace


namespace {

// Through Qt's PDF writer: what the own writer cannot write (rich text, fonts that are not
// TrueType) is drawn as the printer draws it.
void exportPdfThroughPainter(const PreparedReport &report, const QString &path)
{
    KeepHeapWhileWriting heap;
    // The declaration order matters: when an exception unwinds, the painter goes before the writer
    // and the writer before the file.
    platform::CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\": %2").arg(path, file.errorString()));
    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setTitle(Report::jobTitle(report.title));
    writer.setCreator(QStringLiteral("Bravonetta"));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Set before begin(), because the first page takes its size from here. first() needs a
    // non-empty report, which exportPdf checks.
    writer.setPageSize(QPageSize(report.pages.first().size, QPageSize::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\"").arg(path));
    // 600 dots per inch over 25.4 mm is about 23.62 pixels per mm, so a 210 mm page is about 4961
    // pixels wide.
    const double pxPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < report.pages.size(); ++i) {
        const PreparedPage &page = report.pages[i];
        if (i > 0) {
            // A new size applies from the next page on, so it has to be set before newPage().
            if (page.size != report.pages[i - 1].size)
                writer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
            writer.newPage();
        }
        paintPage(painter, page, pxPerMm);
    }
    // end() completes the PDF data in the file, so it has to come before commit().
    if (!painter.end() || !file.commit())
        throw ReportError(QStringLiteral("No se puede escribir el fichero \"%1\": %2").arg(path, file.errorString()));
}

} // namespace

namespace {

// Whether every object of the template can go through the own writer.
bool templateWritable(PdfWriter &writer, const ReportTemplate &t)
{
    for (const Band &b : t.bands)
        for (const ReportObject &o : b.objects) {
            ItemKind kind = ItemKind::Line;
            switch (o.type) {
            case ObjectType::Text: kind = ItemKind::Text; break;
            case ObjectType::RichText: kind = ItemKind::RichText; break;
            case ObjectType::Barcode: kind = ItemKind::Barcode; break;
            default: continue;
            }
            if (!writer.canWrite(kind, *objectLook(o)))
                return false;
        }
    return true;
}

} // namespace

void exportPdf(Report &report, const QString &path)
{
    {
        // The enclosing braces end the writer's life before the fallback opens the same path.
        PdfWriter writer(path, Report::jobTitle(report.title()));
        // Asking about the template first finds a look that PdfWriter declines before any page is
        // prepared.
        if (templateWritable(writer, report.reportTemplate())) {
            bool refused = false;
            const bool ok = report.prepareInto([&](const PreparedPage &page) {
                try {
                    writer.addPage(page);
                } catch (const ReportError &) {
                    // Tells a page the writer declines, which the fallback can draw, from other
                    // errors, which must reach the user. The rethrow hands the failure to
                    // prepareInto, and refused is tested once that has returned false.
                    refused = !writer.canWrite(page);
                    throw;
                }
            });
            if (ok) {
                writer.finish();
                return;
            }
            if (!refused)
                throw ReportError(report.stopped() ? QStringLiteral("Exportación interrumpida") : report.errorText());
        }
    }
    // What the own writer cannot write goes the long way: pages kept, drawn through Qt.
    if (!report.prepare())
        throw ReportError(report.stopped() ? QStringLiteral("Exportación interrumpida") : report.errorText());
    exportPdf(report.prepared(), path);
}

void exportPdf(const PreparedReport &report, const QString &path)
{
    // exportPdfThroughPainter reads pages.first(), so an empty report must stop here.
    if (report.pages.isEmpty())
        throw ReportError(QStringLiteral("El informe no tiene páginas que exportar"));
    {
        PdfWriter writer(path, Report::jobTitle(report.title));
        bool writable = true;
        // Every page is checked before the first is added, so the route is chosen while the writer
        // still holds no page.
        for (const PreparedPage &page : report.pages)
            if (!(writable = writer.canWrite(page)))
                break;
        if (writable) {
            for (const PreparedPage &page : report.pages)
                writer.addPage(page);
            writer.finish();
            return;
        }
    }
    exportPdfThroughPainter(report, path);
}

QString toPlainText(const PreparedReport &report)
{
    QString out;
    for (int i = 0; i < report.pages.size(); ++i) {
        // A form feed separates pages and does not follow the last; a report without pages gives
        // an empty string.
        if (i > 0)
            out += QLatin1Char('\f');
        for (const QString &line : pageTextLines(report.pages[i]))
            out += line + QLatin1Char('\n');
    }
    return out;
}

void exportText(const PreparedReport &report, const QString &path)
{
    writeFile(path, toPlainText(report).toUtf8());
}

// Each page becomes a relatively positioned div and each item an absolutely positioned element
// inside it, placed in millimetres. Items keep their order, so later ones lie over earlier ones.
QString toHtml(const PreparedReport &report)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
             .arg(report.title.toHtmlEscaped());
    h += QStringLiteral("<style>\n.page{position:relative;margin:10px auto;background:#fff;border:1px solid #999;overflow:hidden}\n"
                        ".it{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre-wrap}\n</style>\n</head>\n<body>\n");
    for (const PreparedPage &p : report.pages) {
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n").arg(mm(p.size.width()), mm(p.size.height()));
        for (const ItemRef &item : p.items) {
            const ItemLook &i = *item.look;
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(mm(item.rect.left()), mm(item.rect.top()), mm(qAbs(item.rect.width())), mm(qAbs(item.rect.height())));
            // Used by text, barcodes, rich text and pictures; lines and rectangles build their
            // border from frameWidth below and ignore frameSides.
            QString border;
            const QString b = QStringLiteral("%1 solid %2").arg(mm(i.frameWidth), cssColor(i.frameColor));
            if (i.frameSides & FrameLeft) border += QStringLiteral("border-left:%1;").arg(b);
            if (i.frameSides & FrameTop) border += QStringLiteral("border-top:%1;").arg(b);
            if (i.frameSides & FrameRight) border += QStringLiteral("border-right:%1;").arg(b);
            if (i.frameSides & FrameBottom) border += QStringLiteral("border-bottom:%1;").arg(b);
            if (i.fillColor.isValid())
                style += QStringLiteral("background:%1;").arg(cssColor(i.fillColor));
            switch (item.kind) {
            case ItemKind::Text:
            case ItemKind::Barcode:
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;text-align:%4;")
                             .arg(i.font.family.toHtmlEscaped())
                             .arg(i.font.pointSize)
                             .arg(cssColor(i.font.color), alignCss(i.alignment));
                if (i.font.bold) style += QStringLiteral("font-weight:bold;");
                if (i.font.italic) style += QStringLiteral("font-style:italic;");
                if (i.font.underline) style += QStringLiteral("text-decoration:underline;");
                // Overrides the pre-wrap of the .it class, which would break long lines.
                if (!i.wordWrap) style += QStringLiteral("white-space:pre;");
                // The three-argument arg() replaces the markers in one pass, so a %1 inside the
                // item's text stays as it is.
                h += QStringLiteral("<div class=\"it\" style=\"%1%2\">%3</div>\n").arg(style, border, item.text.toHtmlEscaped());
                break;
            case ItemKind::RichText:
                h += QStringLiteral("<div class=\"it\" style=\"%1%2\">%3</div>\n").arg(style, border, item.text);
                break;
            case ItemKind::Line:
                h += QStringLiteral("<div class=\"it\" style=\"%1border-top:%2 solid %3\"></div>\n")
                         .arg(style, mm(i.frameWidth), cssColor(i.frameColor));
                break;
            case ItemKind::Rectangle:
            case ItemKind::RoundRectangle:
                h += QStringLiteral("<div class=\"it\" style=\"%1border:%2 solid %3;%4\"></div>\n")
                         .arg(style, mm(i.frameWidth), cssColor(i.frameColor),
                              item.kind == ItemKind::RoundRectangle ? QStringLiteral("border-radius:%1;").arg(mm(i.cornerRadius)) : QString());
                break;
            case ItemKind::Picture: {
                // The picture is embedded as base64 and needs no file of its own. A null image
                // leaves the data empty.
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                if (!i.image.isNull())
                    i.image.save(&buf, "PNG");
                h += QStringLiteral("<img class=\"it\" style=\"%1%2\" src=\"data:image/png;base64,%3\" alt=\"\">\n")
                         .arg(style, border, QString::fromLatin1(png.toBase64()));
                break;
            }
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

void exportHtml(const PreparedReport &report, const QString &path)
{
    writeFile(path, toHtml(report).toUtf8());
}

QByteArray toRtf(const PreparedReport &report)
{
    QString r = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\uc1\\fs20\n");
    for (int p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            r += QStringLiteral("\\page\n");
        for (const QString &line : pageTextLines(report.pages[p]))
            r += QStringLiteral("{\\pard ") + rtfEscape(line) + QStringLiteral("\\par}\n");
    }
    r += QStringLiteral("}\n");
    return r.toLatin1();
}

void exportRtf(const PreparedReport &report, const QString &path)
{
    writeFile(path, toRtf(report));
}

} // namespace report
