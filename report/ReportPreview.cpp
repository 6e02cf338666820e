/*
 * Shows a prepared report one page at a time in a dialog whose tool bar moves between pages,
 * zooms, prints, exports, saves and opens. Navigation and zoom change m_page or m_zoom and end in
 * refresh(), which carries both to the spin box, the label and the page widget. The page widget
 * holds just an index and a scale and asks the Report for the page when it paints. Nothing here
 * polls the report, so pagesArrived() has to be called as pages are added and once more when the
 * preparation ends.
 */
#include "report/ReportPreview.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"

#include "widgets/MessageBox.h"
#include "widgets/ProgramSetup.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace report {

// Draws one page of the report by its number, looked up at each paint: pages keep arriving
// while the report is prepared, and the list holding them may move.
class PageView : public QWidget {
public:
    // The report is borrowed, not owned, and must outlive the widget, because painting reads from
    // it.
    PageView(Report *report, QWidget *parent) : QWidget(parent), m_report(report) {}

    // Takes a 0-based index, or -1 for no page. The size is cut to whole pixels and one is added
    // for the frame: an A4 page of 210 × 297 mm at 96 dpi is 793.7 × 1122.5 pixels, so the widget
    // becomes 794 × 1123.
    void show(int index, double pxPerMm)
    {
        m_index = index;
        m_pxPerMm = pxPerMm;
        if (const PreparedPage *page = current())
            setFixedSize(int(page->size.width() * pxPerMm) + 1, int(page->size.height() * pxPerMm) + 1);
        else
            setFixedSize(10, 10);
        // Two pages of equal size leave the widget's size unchanged, which alone would cause no
        // repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The page goes over the white paper and under the grey frame, so its objects cannot hide
        // the border.
        if (const PreparedPage *page = current())
            paintPage(p, *page, m_pxPerMm);
        p.setPen(Qt::gray);
        // A one-pixel outline falls one pixel beyond the rectangle's right and bottom, hence the
        // -1 that keeps it inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // Null for -1 and for a page that is not laid out yet. Use the pointer at once and do not
    // store it, as it points into the report's own list.
    const PreparedPage *current() const
    {
        if (m_index < 0 || m_index >= m_report->readyPageCount())
            return nullptr;
        return &m_report->prepared().pages[m_index];
    }

    Report *m_report;
    int m_index = -1;
    double m_pxPerMm = 1;
};

namespace {
// Screen millimetres at 100 %: the templates' 96 dpi grid.
constexpr double kScreenPxPerMm = 96.0 / 25.4;

// The icon theme has no picture of its own for a PDF file (its name for one is the plain
// document's): the document with a red band reading "PDF" across its foot, in the theme's red,
// at the sizes the theme comes in.
QIcon pdfIcon()
{
    const QIcon document = widgets::ThemeIcon(QStringLiteral("x-office-document"), QStyle::SP_FileIcon);
    // The lambda borrows document by reference, so it may run only until this function returns.
    return widgets::DrawnIcon([&document](QPainter &p, int size) {
        document.paint(&p, QRect(0, 0, size, size));
        // The proportions scale with the icon: at 22 pixels the band starts at 11.44, is 7.92 high
        // and leaves 2.64 below it. The half-pixel inset puts the one-pixel outline's sides on
        // whole pixels.
        const QRectF band(0.5, size * 0.52, size - 1.0, size * 0.36);
        p.setPen(QPen(QColor(0xa4, 0x00, 0x00), 1.0));
        p.setBrush(QColor(0xcc, 0x00, 0x00));
        p.drawRoundedRect(band, size / 11.0, size / 11.0);
        QFont font = p.font();
        font.setBold(true);
        // At 22 pixels the text is int(7.92 × 0.8) = 6 high; at 16 it would be 4 and is raised to
        // 5.
        font.setPixelSize(qMax(5, int(band.height() * 0.8)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(band, Qt::AlignCenter, QStringLiteral("PDF"));
    });
}
}

// Fills the controls first and connects them afterwards, so that setting them up does not run
// their handlers, then ends in pagesArrived() to show the state the report is in now. The report
// must outlive the dialog.
ReportPreview::ReportPreview(Report *report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(QStringLiteral("Vista Previa - ") + report->title());
    setModal(true);
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(22, 22));
    layout->addWidget(bar);
    // Each command shows a picture of the program's icon theme and keeps its name and its tip.
    auto command = [bar, this](const QIcon &icon, const QString &text, const QString &tip, auto &&run) {
        QAction *a = bar->addAction(icon, text);
        a->setToolTip(tip);
        // With this as the context object, the connection ends when the dialog is destroyed.
        connect(a, &QAction::triggered, this, std::forward<decltype(run)>(run));
        return a;
    };
    // The page arrows show their picture alone: their names are the arrows themselves, and the
    // tip says which page each goes to.
    auto arrow = [bar](QAction *a) {
        // The tool bar makes the button for an action by itself; the style set on that button
        // overrides the bar's text-under-icon for it alone.
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };

    arrow(command(widgets::ThemeIcon(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward), QStringLiteral("|<"), QStringLiteral("Primera página"),
                  [this] { setCurrentPage(1); }));
    // Needs no check at the first page: setCurrentPage brings 0 back to 1.
    arrow(command(widgets::ThemeIcon(QStringLiteral("go-previous"), QStyle::SP_ArrowLeft), QStringLiteral("<"), QStringLiteral("Página anterior"),
                  [this] { setCurrentPage(m_page - 1); }));
    m_pageSpin = new QSpinBox(this);
    m_pageSpin->setMinimum(1);
    bar->addWidget(m_pageSpin);
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    arrow(command(widgets::ThemeIcon(QStringLiteral("go-next"), QStyle::SP_ArrowRight), QStringLiteral(">"), QStringLiteral("Página siguiente"),
                  [this] { setCurrentPage(m_page + 1); }));
    arrow(command(widgets::ThemeIcon(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward), QStringLiteral(">|"), QStringLiteral("Última página"),
                  [this] { setCurrentPage(pageCount()); }));
    bar->addSeparator();
    m_zoomCombo = new QComboBox(this);
    // The data of an entry is its zoom factor when positive. The negative values are markers for
    // the handler below: -1 fits the page's width, -2 the whole page.
    for (int z : {50, 75, 100, 150, 200})
        m_zoomCombo->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    m_zoomCombo->addItem(QStringLiteral("Ancho de página"), -1.0);
    m_zoomCombo->addItem(QStringLiteral("Página completa"), -2.0);
    // Index 2 is 100 %, which agrees with m_zoom's initial 1.0.
    m_zoomCombo->setCurrentIndex(2);
    bar->addWidget(m_zoomCombo);
    bar->addSeparator();
    // Kept together so that pagesArrived() can switch them as one group. The navigation, zoom and
    // close commands stay out of it and work during the preparation.
    m_wholeReportActions = {
        command(widgets::ThemeIcon(QStringLiteral("document-print"), QStyle::SP_FileIcon), QStringLiteral("Imprimir"), QStringLiteral("Imprimir el informe"),
                [this] { printWithDialog(); }),
        command(pdfIcon(), QStringLiteral("PDF"), QStringLiteral("Exportación a formato PDF"),
                [this] { askPdf(); }),
        command(widgets::ThemeIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton), QStringLiteral("Exportar"), QStringLiteral("Exportar a RTF, HTML o texto"),
                [this] { askExport(); }),
        command(widgets::ThemeIcon(QStringLiteral("document-open"), QStyle::SP_DialogOpenButton), QStringLiteral("Abrir"), QStringLiteral("Abrir un informe preparado"),
                [this] { askLoad(); }),
        command(widgets::ThemeIcon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton), QStringLiteral("Guardar"), QStringLiteral("Guardar el informe preparado"),
                [this] { askSave(); }),
    };
    bar->addSeparator();
    // The theme has no picture for closing a window: the style's, as the program's other
    // "Cerrar" commands show.
    command(widgets::ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"), QStringLiteral("Cerrar"), [this] { reject(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the view and, as it is not set to resize its widget,
    // leaves it at the size PageView::show fixes.
    m_view = new PageView(m_report, m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v); });
    // A fit is worked out once, when its entry is chosen, and from then on is an ordinary factor
    // in m_zoom.
    connect(m_zoomCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        const double z = m_zoomCombo->currentData().toDouble();
        if (z > 0) {
            setZoom(z);
            return;
        }
        if (pageCount() == 0)
            return;
        // The page's size in pixels at 100 %. The check for zero pages must come first, since
        // m_page is 1 even when there is no page to index.
        const QSizeF s = m_report->prepared().pages[m_page - 1].size * kScreenPxPerMm;
        const QSize avail = m_scroll->viewport()->size();
        // Four pixels are kept free. With a viewport of 880 × 600 and an A4 page, the width gives
        // 876 / 793.7 = 1.10 and the height 596 / 1122.5 = 0.53; the whole page takes the smaller.
        setZoom(z == -1.0 ? (avail.width() - 4) / s.width() : qMin((avail.width() - 4) / s.width(), (avail.height() - 4) / s.height()));
    });
    pagesArrived();
}

int ReportPreview::pageCount() const
{
    return m_report->readyPageCount();
}

// Leaves m_page alone, so the reader stays on the same page while the count grows.
void ReportPreview::pagesArrived()
{
    for (QAction *a : m_wholeReportActions)
        a->setEnabled(!m_report->preparing());
    refresh();
}

void ReportPreview::setCurrentPage(int page)
{
    // With 5 pages, 12 becomes 5 and 0 becomes 1. The inner qMax keeps the range valid when there
    // are no pages, and m_page then rests at 1.
    m_page = qBound(1, page, qMax(1, pageCount()));
    refresh();
}

void ReportPreview::setZoom(double zoom)
{
    // The lower limit also catches a fit computed for a viewport narrower than the four free
    // pixels, which would be negative.
    m_zoom = qBound(0.1, zoom, 8.0);
    refresh();
}

void ReportPreview::refresh()
{
    const int pages = pageCount();
    // Changing the maximum or the value emits valueChanged, whose handler calls setCurrentPage and
    // so comes back here.
    m_pageSpin->blockSignals(true);
    // The maximum goes first: setValue would otherwise cut m_page down to the old one.
    m_pageSpin->setMaximum(qMax(1, pages));
    m_pageSpin->setValue(m_page);
    m_pageSpin->blockSignals(false);
    // While the pages are still being prepared the count grows.
    m_pageLabel->setText(m_report->preparing() ? QStringLiteral(" de %1… ").arg(pages) : QStringLiteral(" de %1 ").arg(pages));
    m_view->show(pages == 0 ? -1 : m_page - 1, kScreenPxPerMm * m_zoom);
}

void ReportPreview::printWithDialog()
{
    // Printing, exports and files take every page: they wait for the preparation's end.
    if (m_report->preparing())
        return;
    if (pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The range stays at 1 to 0 unless the user picked pages or the current page.
    int first = 1, last = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    const int copies = printer.copyCount();
    const bool collate = printer.collateCopies();
    // Errors are shown here because an exception must not travel from a slot into Qt's event loop.
    try {
        m_report->printPrepared(printer, first, last, collate, copies);
    } catch (const ReportError &e) {
        MessageBox::Error(e.message());
    }
}

// Only what follows the last dot counts, in any case: "ventas.PDF" goes to exportPdf. A path
// without an extension ends in the ReportError. It does not look at preparing(); askExport does so
// before calling it.
void ReportPreview::exportTo(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const PreparedReport &pr = m_report->prepared();
    if (ext == QLatin1String("pdf"))
        exportPdf(pr, path);
    else if (ext == QLatin1String("rtf"))
        exportRtf(pr, path);
    else if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        exportHtml(pr, path);
    else if (ext == QLatin1String("txt"))
        exportText(pr, path);
    else
        throw ReportError(QStringLiteral("Formato de exportación desconocido: \"%1\"").arg(ext));
}

void ReportPreview::savePrepared(const QString &path)
{
    m_report->prepared().save(path);
}

void ReportPreview::loadPrepared(const QString &path)
{
    // The file is read before anything is replaced, so when load throws, the report shown, its
    // title and the page stay as they were.
    m_report->setPrepared(PreparedReport::load(path));
    m_report->setTitle(m_report->prepared().title);
    // The opened report may have fewer pages than the one before it.
    m_page = 1;
    refresh();
}

void ReportPreview::askPdf()
{
    // The button's state dates from the last pagesArrived(); this asks the report itself.
    if (m_report->preparing())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportación a formato PDF"), m_report->title() + QStringLiteral(".pdf"),
                                                      QStringLiteral("Documento PDF (*.pdf)"));
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty())
        return;
    try {
        exportPdf(m_report->prepared(), path);
    } catch (const ReportError &e) {
        MessageBox::Error(e.message());
    }
}

void ReportPreview::askExport()
{
    if (m_report->preparing())
        return;
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Exportar el informe"), m_report->title(),
        QStringLiteral("Documento RTF (*.rtf);;Página HTML (*.html *.htm);;Texto (*.txt);;Documento PDF (*.pdf)"), &filter);
    if (path.isEmpty())
        return;
    try {
        // exportTo chooses the format from the path's extension; its error for an unknown one is
        // shown below.
        exportTo(path);
    } catch (const ReportError &e) {
        MessageBox::Error(e.message());
    }
}

void ReportPreview::askSave()
{
    if (m_report->preparing())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar el informe preparado"), m_report->title() + QStringLiteral(".frp"),
                                                      QStringLiteral("Informe preparado (*.frp)"));
    if (path.isEmpty())
        return;
    try {
        savePrepared(path);
    } catch (const ReportError &e) {
        MessageBox::Error(e.message());
    }
}

void ReportPreview::askLoad()
{
    // Opening replaces the report's pages, which must not happen while they are still being laid
    // out.
    if (m_report->preparing())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Abrir un informe preparado"), QString(),
                                                      QStringLiteral("Informe preparado (*.frp)"));
    if (path.isEmpty())
        return;
    try {
        loadPrepared(path);
    } catch (const ReportError &e) {
        MessageBox::Error(e.message());
    }
}

} // namespace report
