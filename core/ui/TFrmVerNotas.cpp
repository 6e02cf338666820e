/*
 * Lays out a dialog around a data-bound memo and moves the memo's text to and from text files.
 * Saving runs the text through EncodeNoteFile and writes it to the path NotaFinPath gives; opening
 * gets a path from the OpenNotaFin picker and puts the file's bytes through DecodeNoteFile into
 * the memo. Both actions throw DataError when the file cannot be used, and the buttons run them
 * inside RunDataAction. Encoder and decoder must change together, since the second undoes the line
 * ends and the byte-order mark of the first.
 */
#include "core/ui/TFrmVerNotas.h"
#include "platform/CheckedSaveFile.h"

#include "data/DataError.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/MessageBox.h"
#include "xbase/Codepage.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmVerNotas::TFrmVerNotas(const QString &dataRoot, QWidget *parent) : QDialog(parent), m_dataRoot(dataRoot)
{
    setObjectName(QStringLiteral("FrmVerNotas"));
    setWindowTitle(QStringLiteral("Ver Notas del Contacto"));
    resize(468, 227);
    ObraLbl = new QLabel(QStringLiteral("OBRA"), this);
    NomContacteLbl = new DBText(this);
    NomContacteLbl->setObjectName(QStringLiteral("NomContacteLbl"));
    NomContacteLbl->SetDataField(QStringLiteral("DESC1"));
    NotasEdt = new DBMemo(this);
    NotasEdt->setObjectName(QStringLiteral("NotasEdt"));
    NotasEdt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AbrirNotaBtn = new QPushButton(QStringLiteral("Abrir"), this);
    AbrirNotaBtn->setToolTip(QStringLiteral("Seleccionar un fichero de texto con estilos de notas "));
    // Push buttons in a QDialog are auto-default, so with the focus here Enter would press this
    // button instead of "&Aceptar".
    AbrirNotaBtn->setAutoDefault(false);
    GuardarNotaBtn = new QPushButton(QStringLiteral("Guardar"), this);
    GuardarNotaBtn->setToolTip(QStringLiteral("Guardar la nota como predeterminada"));
    GuardarNotaBtn->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(GuardarNotaBtn, &QPushButton::clicked, this, [this] { RunDataAction([this] { GuardarNota(); }); });
    connect(AbrirNotaBtn, &QPushButton::clicked, this, [this] { RunDataAction([this] { AbrirNota(); }); });

    auto *top = new QHBoxLayout;
    top->addWidget(ObraLbl);
    top->addWidget(NomContacteLbl, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(AbrirNotaBtn);
    bottom->addWidget(GuardarNotaBtn);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(NotasEdt, 1);
    layout->addLayout(bottom);

    // The picker reads m_dataRoot when it is called, not now, and starts on the default note file.
    OpenNotaFin = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QDir(m_dataRoot).filePath(QStringLiteral("NotaFin.txt")),
                                            QStringLiteral("Ficheros de Texto (*.txt)"));
    };
}

QString TFrmVerNotas::NotaFinPath() const
{
    return QDir(m_dataRoot).filePath(QStringLiteral("NotaFin.txt"));
}

QByteArray TFrmVerNotas::EncodeNoteFile(const QString &text)
{
    QString crlf = text;
    // Line ends go down to LF first; otherwise a CRLF already in the text would become CR CR LF in
    // the next step.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // An unfinished last line gets its end, so "a\nb" is written as "a\r\nb\r\n"; an empty text
    // stays an empty file.
    if (!crlf.isEmpty() && !crlf.endsWith(QStringLiteral("\r\n")))
        crlf += QStringLiteral("\r\n");
    const QByteArray utf8 = crlf.toUtf8();
    try {
        const std::string bytes = xbase::utf8ToCp1252(std::string_view(utf8.constData(), size_t(utf8.size())));
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const std::exception &) {
        // One character that fails to convert turns the whole file into UTF-8, never a mix of both
        // encodings.
        return QByteArray("\xEF\xBB\xBF") + utf8;
    }
}

QString TFrmVerNotas::DecodeNoteFile(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = QString::fromStdString(xbase::toUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Takes off just one line end, the one EncodeNoteFile adds: "a\r\nb\r\n" comes back as "a\nb",
    // and blank lines before it stay.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void TFrmVerNotas::GuardarNota()
{
    if (!MessageBox::Confirm(QStringLiteral("¿ Está seguro que desea guardar la nota como predeterminada para TODOS los presupuestos ?")))
        return;
    platform::CheckedSaveFile file(NotaFinPath());
    // The steps run in this order and stop at the first failure, so commit is reached only after a
    // write that succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(EncodeNoteFile(NotasEdt->toPlainText())) < 0 || !file.commit())
        throw data::DataError(QStringLiteral("No se puede guardar la nota en %1: %2").arg(NotaFinPath(), file.errorString()));
}

void TFrmVerNotas::AbrirNota()
{
    // An unset picker counts as a cancelled one, and the memo keeps its text.
    const QString path = OpenNotaFin ? OpenNotaFin() : QString();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw data::DataError(QStringLiteral("No se puede abrir el fichero %1: %2").arg(path, file.errorString()));
    // Reached only once the file is open, so a file that cannot be opened leaves the memo
    // untouched.
    NotasEdt->ReplaceText(DecodeNoteFile(file.readAll()));
}
