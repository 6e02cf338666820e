// The module with Qt's PDF viewer (see widgets/PdfView.h), opened by the first view made.
#include "widgets/PdfView.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace {

class QtPdfView final : public PdfView {
public:
    explicit QtPdfView(QWidget *parent) : PdfView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_document = new QPdfDocument(this);
        m_view = new QPdfView(this);
        m_view->setDocument(m_document);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        layout->addWidget(m_view);
    }
    // Qt deletes child objects in the order they were made, the document before the view, so the
    // view must let go of it first.
    ~QtPdfView() override { m_view->setDocument(nullptr); }

    void showDocument(const QByteArray &pdf) override
    {
        // The document reads from the buffer, so it closes first; the buffer closes next because
        // QBuffer refuses new data while open. Empty input stops after this, with no document
        // loaded.
        m_document->close();
        m_buffer.close();
        m_bytes = pdf;
        if (pdf.isEmpty())
            return;
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_document->load(&m_buffer);
    }
    bool documentReady() const override { return m_document->status() == QPdfDocument::Status::Ready; }
    int pageCount() const override { return m_document->pageCount(); }

private:
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QByteArray m_bytes;
    QBuffer m_buffer;
};

} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by name. The parent deletes
// the view; without one the caller must.
extern "C" __attribute__((visibility("default"))) PdfView *bv_create_pdf_view(QWidget *parent)
{
    return new QtPdfView(parent);
}
