/*
 * Makes PDF views through a factory taken from a shared module, which is looked for and opened on
 * the first request. The outcome, a factory or an error text, is kept for the life of the process,
 * and later views reuse it. When there is no factory, Create() returns a plain widget showing the
 * error, so callers get a view either way.
 */
#include "widgets/PdfView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <mutex>

namespace {

const char kModule[] = "bv_pdfview.so";

// Shown in place of the document when the viewer's module cannot be opened.
class MissingPdfView final : public PdfView {
public:
    MissingPdfView(QWidget *parent, const QString &why) : PdfView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(QStringLiteral("No se puede mostrar el documento PDF: %1").arg(why), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    void showDocument(const QByteArray &) override {}
    bool documentReady() const override { return false; }
    int pageCount() const override { return 0; }
};

struct Module {
    PdfViewFactory *factory = nullptr;
    QString error;
};

// Beside the program; the test programs, one folder over, find the one beside the programs.
const Module &module()
{
    static Module m;
    static std::once_flag once;
    // Runs once even with several threads calling; a failure is kept too and not tried again.
    std::call_once(once, [] {
        const QDir here(QCoreApplication::applicationDirPath());
        QStringList tried;
        // Only a missing file moves the search on to the next folder. A file that exists but fails
        // to load ends it, with its own error.
        for (const QString &folder : {here.path(), here.filePath(QStringLiteral("../bin"))}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(kModule));
            if (!QFileInfo::exists(path)) {
                tried << path;
                continue;
            }
            // RTLD_NOW resolves the module's functions here, so an unresolved one is reported as
            // an error now and not on a later call. The handle is never closed, because the
            // factory points into the module.
            void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                m.error = QString::fromLocal8Bit(::dlerror());
                return;
            }
            m.factory = reinterpret_cast<PdfViewFactory *>(::dlsym(handle, BV_PDF_VIEW_FACTORY));
            if (!m.factory)
                m.error = QStringLiteral("%1 no es el módulo del visor").arg(path);
            return;
        }
        m.error = QStringLiteral("no se encuentra el módulo del visor (%1)").arg(tried.join(QStringLiteral(", ")));
    });
    return m;
}

} // namespace

PdfView *PdfView::Create(QWidget *parent)
{
    const Module &m = module();
    if (m.factory)
        return m.factory(parent);
    return new MissingPdfView(parent, m.error);
}
