#pragma once
// Paints prepared pages on any paint device (preview widget, printer, PDF writer,
// image) and measures text the same way the preparation lays it out, so that what
// is measured is what is drawn.

#include "report/PreparedReport.h"

#include <QFont>
#include <QPainter>
#include <memory>
#include <vector>

namespace report {

// Units used while drawing: hundredths of a millimetre. Fonts get a pixel size in
// these units, which keeps text metrics independent of the device's resolution.
constexpr double kUnitsPerMm = 100.0;

QFont makeFont(const FontSpec &spec);
// Heights of the texts of one report as Qt lays them out. A plain wrapped text's lines are
// told from the widths of its words, each measured once, where that is certain; Qt lays out
// the rest. Same answers, a fraction of the time on a long listing.
class TextMeasurer {
public:
    TextMeasurer();
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer &) = delete;
    TextMeasurer &operator=(const TextMeasurer &) = delete;

    // Height in mm that `text` needs in a box `widthMm` wide.
    double height(const QString &text, const FontSpec &font, double widthMm, bool wordWrap);
    // Lines a text breaks into in a box `widthMm` wide the quick way; 0 where that way cannot
    // tell for certain (Qt then measures it).
    int wrappedLineCount(const QString &text, const FontSpec &font, double widthMm);
    // Where each of those lines starts in `text` (a box `widthUnits` drawing units wide);
    // false, and no starts, where the quick way cannot tell.
    bool wrappedLineStarts(const QString &text, const FontSpec &font, double widthUnits, std::vector<int> &starts);

    class Font;

private:
    Font &fontOf(const FontSpec &spec);
    std::vector<std::unique_ptr<Font>> m_fonts;
};
double measureRichTextHeight(const QString &html, double widthMm);

// Draws `page` with its top left at the painter's origin; `pxPerMm` device pixels per mm.
void paintPage(QPainter &painter, const PreparedPage &page, double pxPerMm);

// Held while many pages go through Qt's PDF writer (PDF export; printing, which goes to
// the print system as PDF): the writer compresses every page through two 10 MB buffers
// that it frees again, and with the allocator's defaults each page hands that memory back
// to the system and faults it in again, which on a long report costs more than drawing.
// Meanwhile the heap keeps it; afterwards it goes back.
class KeepHeapWhileWriting {
public:
    KeepHeapWhileWriting();
    ~KeepHeapWhileWriting();
    KeepHeapWhileWriting(const KeepHeapWhileWriting &) = delete;
    KeepHeapWhileWriting &operator=(const KeepHeapWhileWriting &) = delete;
};

// EAN-13 modules (true = bar) of a 13-digit text, the digits taken as they stand;
// empty when the text is not 13 digits.
QList<bool> ean13Modules(const QString &digits);
// Draws an EAN-13 bar code of `digits` in `rect` (mm units of the painter), bars
// `moduleWidthMm` wide, the text under them as it stands.
void drawEan13(QPainter &painter, const QRectF &rect, const QString &digits, double moduleWidth, const FontSpec &font, double unitsPerMm);

} // namespace report
