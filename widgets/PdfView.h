#pragma once
// A view of a PDF document held in memory, pages one under the other, fitted to its width.
//
// Qt's PDF viewer brings a dozen libraries of its own (its renderer, networking, Kerberos...):
// linked to the program they were loaded at every start for the one window that shows a
// document. The viewer lives in a module beside the program instead (widgets/pdfview/), opened
// when the first view is made. This class is all the program and the module share: inline, so
// that the module needs nothing of the program.

#include <QByteArray>
#include <QWidget>

class PdfView : public QWidget {
public:
    // The module's view; without the module, a view that says why in place of the document.
    static PdfView *Create(QWidget *parent);

    // Shows `pdf` (an empty one clears the view). The bytes are copied.
    virtual void showDocument(const QByteArray &pdf) = 0;
    // A document is shown, read whole and without errors.
    virtual bool documentReady() const = 0;
    // Its pages (0 while none is shown).
    virtual int pageCount() const = 0;

protected:
    explicit PdfView(QWidget *parent) : QWidget(parent) {}
};

// The routine the module exports to make a view.
extern "C" using PdfViewFactory = PdfView *(QWidget *parent);
#define BV_PDF_VIEW_FACTORY "bv_create_pdf_view"
