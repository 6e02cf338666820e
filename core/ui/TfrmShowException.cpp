/*
 * Shows an error's text in a modal dialog and acts on the error file behind it, printing it or
 * giving its path to a mail program. setError has to run before the dialog is shown, because the
 * buttons work on the path it stores. When the box is ticked, the program's windows are drawn into
 * one image, encoded in memory by libjpeg and written next to the error file. An Error thrown on
 * the way ends in a message box instead of leaving the dialog. The mail launcher and the company
 * name come from process-wide hooks.
 */
#include "core/ui/TfrmShowException.h"
#include "platform/CheckedSaveFile.h"

#include "core/PimbrelError.h"
#include "core/ui/TFrmErrorPrint.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace core {

namespace {

// The hook lives in a function-local static, so it is constructed on first use whatever the order
// of static initialisation. An empty launcher makes SendBtnClick start the program itself.
MailLauncher &mailLauncher()
{
    static MailLauncher launcher;
    return launcher;
}

// While no provider is set, SendBtnClick writes the mail with an empty company name.
CompanyNameProvider &companyName()
{
    static CompanyNameProvider provider;
    return provider;
}

// libjpeg reports errors by calling error_exit, which must not return.
struct JpegError {
    // Has to stay the first member: libjpeg hands back a pointer to this base, and jpegErrorExit
    // casts it to the whole JpegError to reach the jump buffer.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    // The 1 is what setjmp in compressJpeg returns the second time, which sends it into its
    // clean-up branch.
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// Compresses RGB888 rows; false on a libjpeg error. Only plain data here: longjmp
// skips destructors.
bool compressJpeg(const unsigned char *rgb, int width, int height, int stride, int quality, unsigned char **out,
                  unsigned long *outSize)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    // Armed before the compressor is created, so that an error in a later libjpeg call comes back
    // here. The first pass returns 0 and goes on below.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With a null pointer on entry libjpeg allocates the buffer itself and makes it grow; the
    // caller releases it with std::free.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE holds the quantisation values within the range that baseline JPEG allows.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are found by stride, not by width * 3, because QImage pads each row to a multiple
        // of four bytes: 5 pixels take 15 bytes but the next row starts at 16. The cast is needed
        // since libjpeg's row type is not const, though compressing just reads it.
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * size_t(stride));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

QString cut255(const QString &text)
{
    return text.left(255);
}

// Keeps the picture asked for; a failure is told and the dialog carries on.
QString keepCapture(const QString &errorFile)
{
    const QString picture = capturePicturePath(errorFile);
    try {
        saveJpeg(captureProgramWindows(), picture);
    } catch (const Error &e) {
        MessageBox::Error(e.message(), QStringLiteral("Error de Programa"));
        // The empty path tells SendBtnClick to mail the error file without a picture.
        return QString();
    }
    return picture;
}

} // namespace

TfrmShowException::TfrmShowException(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Error de Programa"));
    setObjectName(QStringLiteral("frmShowException"));

    Image = new QLabel(this);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    Image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(pal);
    Memo1->setMinimumSize(460, 220);

    BtnOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    SendBtn = new QPushButton(QStringLiteral("Enviar"), this);
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    ImprimirBtn = new QPushButton(QStringLiteral("Imprimir"), this);
    ImprimirBtn->setObjectName(QStringLiteral("ImprimirBtn"));
    ScreenShotChk = new QCheckBox(QStringLiteral("Adjuntar Captura de Pantalla"), this);
    ScreenShotChk->setObjectName(QStringLiteral("ScreenShotChk"));
    ScreenShotChk->setChecked(false); // a picture is taken only when the user asks

    auto *top = new QHBoxLayout;
    top->addWidget(Image);
    top->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ScreenShotChk);
    buttons->addStretch(1);
    buttons->addWidget(ImprimirBtn);
    buttons->addWidget(SendBtn);
    buttons->addWidget(BtnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { ImprimirBtnClick(); });
    connect(SendBtn, &QPushButton::clicked, this, [this] { SendBtnClick(); });
}

// Line ends are reduced to a single form and one is added when the text has none at its end, so
// the file label starts on its own line: "Fallo" becomes "Fallo", a break, then "(Fichero Error :
// ...)".
void TfrmShowException::setError(const QString &text, const QString &fileLabel, const QString &filePath)
{
    FicheroErrorActual = filePath;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!shown.endsWith(QLatin1Char('\n')))
        shown += QLatin1Char('\n');
    Memo1->setPlainText(shown + QStringLiteral("(Fichero Error : ") + fileLabel + QStringLiteral(")"));
    // Alignment applies to the paragraphs selected, hence the selection of the whole text first.
    // Moving the cursor to the start afterwards drops the selection and leaves the top of the text
    // in view.
    Memo1->selectAll();
    Memo1->setAlignment(Qt::AlignCenter);
    QTextCursor cursor = Memo1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    Memo1->setTextCursor(cursor);
}

void TfrmShowException::BtnOkClick()
{
    // A picture that could not be kept has already been reported, so the result is ignored and the
    // dialog closes anyway.
    if (ScreenShotChk->isChecked())
        keepCapture(FicheroErrorActual);
    accept();
}

void TfrmShowException::ImprimirBtnClick()
{
    // Prints what the file holds, read again from disk, and not the text shown in Memo1.
    QFile file(FicheroErrorActual);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        MessageBox::Error(QStringLiteral("No se puede abrir el fichero de error ") + FicheroErrorActual);
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Without this the split would yield an empty last line: "a", break, "b", break prints as two
    // lines, not three.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    try {
        printErrorLines(text.split(QLatin1Char('\n')), font());
    } catch (const Error &e) {
        MessageBox::Error(e.message());
    }
}

void TfrmShowException::SendBtnClick()
{
    QStringList attachments{FicheroErrorActual};
    if (ScreenShotChk->isChecked()) {
        const QString picture = keepCapture(FicheroErrorActual);
        if (!picture.isEmpty())
            attachments << picture;
    }
    try {
        // An address that is refused throws here, before any program is started.
        const QStringList args =
            errorMailArguments(supportAddress(), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                               companyName() ? companyName()() : QString(), attachments);
        const MailLauncher &launch = mailLauncher();
        // True from startDetached means that the process started; it says nothing about whether
        // the mail was sent.
        const bool started = launch ? launch(QStringLiteral("xdg-email"), args)
                                    : QProcess::startDetached(QStringLiteral("xdg-email"), args);
        if (!started)
            MessageBox::Error(QStringLiteral("Error MAPI al enviar e-mail"), QStringLiteral("Error de Programa"));
    } catch (const Error &e) {
        MessageBox::Error(e.message(), QStringLiteral("Error de Programa"));
    }
    accept();
}

void MuestraExcepcion(const QString &text, const QString &fileLabel, const QString &filePath)
{
    TfrmShowException dialog(nullptr);
    dialog.setError(text, fileLabel, filePath);
    dialog.setWindowModality(Qt::ApplicationModal);
    // exec returns once the dialog is closed, so the dialog can live on the stack and the caller
    // waits until then.
    dialog.exec();
}

QString supportAddress()
{
    QSettings settings(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    // The default stands in for a missing setting only. One stored as blank comes back empty after
    // trimming, and errorMailArguments then refuses it.
    return settings.value(QStringLiteral("Soporte/Email"), QStringLiteral("soporte@bravonetta.es")).toString().trimmed();
}

// Hands back the launcher replaced, so that a caller can restore it later with a second call.
MailLauncher setMailLauncher(MailLauncher launcher)
{
    MailLauncher previous = std::move(mailLauncher());
    mailLauncher() = std::move(launcher);
    return previous;
}

void setCompanyNameProvider(CompanyNameProvider provider)
{
    companyName() = std::move(provider);
}

QStringList errorMailArguments(const QString &address, const QString &programName, const QString &company,
                               const QStringList &attachments)
{
    // The address is a setting: only a plain address may reach the composer's command
    // line, never something it could read as an option or a URL with parameters.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._%+'-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    // The hyphen is tested apart because the pattern allows it in the first position too, where
    // the composer would take the text for an option.
    if (address.startsWith(QLatin1Char('-')) || !plain.match(address).hasMatch())
        throw Error(QStringLiteral("La dirección de correo del soporte técnico no es válida: ") + address);
    // The cut is made after joining, so the fixed words count towards the limit: "Cliente : "
    // takes 10 characters and leaves 245 for the company.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                     cut255(QStringLiteral("Error de Aplicación : ") + programName), QStringLiteral("--body"),
                     cut255(QStringLiteral("Cliente : ") + company)};
    for (const QString &file : attachments)
        args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    args << address;
    return args;
}

QString capturePicturePath(const QString &errorFilePath)
{
    const QFileInfo info(errorFilePath);
    // completeBaseName removes just the last suffix, so "err.01.txt" gives "err.01.jpg" and two
    // numbered error files do not share a picture.
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".jpg");
}

QImage captureProgramWindows()
{
    QList<QWidget *> windows;
    QRect area;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Desktop)
            continue;
        windows << w;
        // The picture covers the union of the window frames, so gaps between windows show the grey
        // fill.
        area |= w->frameGeometry();
    }
    // The active window (normally this dialog) last, so it is on top as on screen.
    if (QWidget *active = QApplication::activeWindow(); active && windows.removeOne(active))
        windows << active;
    // With no visible window the union is empty, and a painter could not work on an image of no
    // size.
    if (area.isEmpty())
        area = QRect(0, 0, 1, 1);
    QImage image(area.size(), QImage::Format_RGB888);
    image.fill(Qt::darkGray);
    QPainter painter(&image);
    // Desktop positions are shifted by the union's corner: with the area starting at x = -200, a
    // window at x = 100 is drawn at 300. geometry() is used because grab() renders the widget
    // without its frame.
    for (QWidget *w : windows)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    painter.end();
    return image;
}

void saveJpeg(const QImage &image, const QString &path, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool ok = !rgb.isNull()
        && compressJpeg(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), quality, &buffer, &size);
    platform::CheckedSaveFile file(path);
    // Each step runs only when the one before succeeded: a failed encoding does not open the file,
    // and a short write is not committed.
    const bool written = ok && file.open(QIODevice::WriteOnly)
        && file.write(reinterpret_cast<const char *>(buffer), qint64(size)) == qint64(size) && file.commit();
    // Released before the throw below, which would otherwise skip it; the buffer is libjpeg's, so
    // it is not for delete.
    std::free(buffer);
    if (!written)
        throw Error(QStringLiteral("No se puede guardar la captura de pantalla en ") + path
                    + (file.errorString().isEmpty() ? QString() : QStringLiteral(": ") + file.errorString()));
}

} // namespace core
