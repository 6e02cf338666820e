#pragma once
// Writes prepared pages straight into a PDF file, page by page: texts as runs of glyphs of
// embedded fonts (TrueType subsets, OpenType CFF and Type 1 programs whole), with the map back
// to their characters, so that the text can be searched and copied; frames, lines, rectangles, fills and pictures, laid out as the
// preview and the printer lay them out (PageRenderer). A page is written as it comes: nothing
// of it needs to stay in memory afterwards.
//
// Pages with rich text, and texts in fonts it cannot embed (a CID-keyed CFF font, a bitmap
// font), are beyond it: canWrite() tells, and exportPdf() then draws the whole document
// through Qt's PDF writer instead.

#include "report/PreparedReport.h"

#include <QString>
#include <memory>
#include <vector>

namespace report {

class PdfWriter {
public:
    // Opens `path` for writing (the file appears whole when finish() succeeds); throws
    // ReportError when it cannot.
    PdfWriter(const QString &path, const QString &title);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Whether every item of `page` can be written here.
    bool canWrite(const PreparedPage &page);
    // Whether every item drawn with `look` can be written here.
    bool canWrite(ItemKind kind, const ItemLook &look);

    // Appends a page; throws ReportError when the file cannot be written, or when an item
    // turns out not to be writable (a fallback font it cannot embed).
    void addPage(const PreparedPage &page);
    int pageCount() const;

    // Writes the fonts, the page tree and the cross-reference table, and commits the file.
    void finish();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// One line of a text as the writer places it: the start of its baseline (drawing units,
// hundredths of a millimetre) and the characters it shows.
struct PdfTextLine {
    QPointF start;
    QString text;
};
// The lines of `text` in `rect` (units) with QPainter's text `flags`, placed as addPage places
// them, so that tests can hold them against Qt's own placing.
std::vector<PdfTextLine> pdfTextLines(const FontSpec &font, const QRectF &rect, int flags, const QString &text);
// For the tests of the quick way a plain wrapped text is placed (without Qt's layout): 0 where
// it leaves `text` to Qt (not plain, or on one line), 1 where it places every glyph, line and
// underline exactly where Qt does, -1 where it places anything otherwise.
int pdfQuickLinesAgree(const FontSpec &font, const QRectF &rect, int flags, const QString &text);

} // namespace report
