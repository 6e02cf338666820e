#pragma once
// The error dialog ("Error de Programa"): shows the text of an unexpected error and
// the name of its error file, and can print the file, keep a picture of the program's
// windows beside it and mail both to technical support.
//
// The picture shows only this program's own windows (never the rest of the desktop,
// which may hold anything) and is taken only when the user ticks the box.

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace core {

class TfrmShowException : public QDialog {
public:
    explicit TfrmShowException(QWidget *parent = nullptr);

    QLabel *Image = nullptr;
    QTextEdit *Memo1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *SendBtn = nullptr;
    QPushButton *ImprimirBtn = nullptr;
    QCheckBox *ScreenShotChk = nullptr;

    // Full path of the error file the dialog shows.
    QString FicheroErrorActual;

    // Memo1 := text + "(Fichero Error : " + label + ")"; remembers `filePath`.
    void setError(const QString &text, const QString &fileLabel, const QString &filePath);

    // "&Aceptar": keeps the picture when asked for, then closes.
    void BtnOkClick();
    // "Imprimir": prints the error file with the dialog's font.
    void ImprimirBtnClick();
    // "Enviar": hands the file (and the picture when asked for) to the mail composer
    // addressed to support; closes in every case.
    void SendBtnClick();
};

// Shows the dialog modally for one error (no owner).
void MuestraExcepcion(const QString &text, const QString &fileLabel, const QString &filePath);

// E-mail address of technical support: the setting "Soporte/Email" of the program's
// settings store, or the maker's address when it is not set.
QString supportAddress();

// Starts the mail composer; true when it started. Replaceable for tests.
using MailLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;
MailLauncher setMailLauncher(MailLauncher launcher); // null: the desktop's xdg-email

// Name of the current company for the mail's body; set by the main window.
using CompanyNameProvider = std::function<QString()>;
void setCompanyNameProvider(CompanyNameProvider provider);

// The composer's argument list: subject "Error de Aplicación : " + program name,
// body "Cliente : " + company (both cut to 255 characters), the attachments, then the
// address. Throws core::Error for an address that is not a plain e-mail address.
QStringList errorMailArguments(const QString &address, const QString &programName, const QString &company,
                               const QStringList &attachments);

// The picture file kept beside an error file: same name, ".jpg".
QString capturePicturePath(const QString &errorFilePath);
// The visible top-level windows of this program, drawn where they stand on the
// desktop, in one picture.
QImage captureProgramWindows();
// Saves `image` as a baseline JPEG. Throws core::Error on failure.
void saveJpeg(const QImage &image, const QString &path, int quality = 90);

} // namespace core
