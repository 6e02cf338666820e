/*
 * Shows the text of Notas.txt in a read-only box, read once while the dialog is constructed, or a
 * fixed sentence when the file cannot be opened.
 */
#include "core/ui/TFrmNotasVersion.h"

#include "core/PimbrelFiles.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

TFrmNotasVersion::TFrmNotasVersion(const QString &programFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNotasVersion"));
    setWindowTitle(QStringLiteral("Notas a la Versión"));
    setWindowFlags(Qt::Tool);
    auto *lay = new QVBoxLayout(this);
    NotasVersion = new QPlainTextEdit(this);
    NotasVersion->setReadOnly(true);
    lay->addWidget(NotasVersion, 1);
    auto *row = new QHBoxLayout;
    ImprimirBtn = new QPushButton(QStringLiteral("&Imprimir"), this);
    ImprimirBtn->setToolTip(QStringLiteral("Imprime las Notas a la versión en la impresora predeterminada"));
    ImprimirBtn->setEnabled(false);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ImprimirBtn);
    row->addStretch(1);
    row->addWidget(AceptarBtn);
    lay->addLayout(row);
    resize(560, 420);

    NotasVersion->clear();
    QFile f(core::AddBackslash(programFolder) + QStringLiteral("Notas.txt"));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        // The bytes are tried as UTF-8 first and, on an invalid sequence, the whole file is read
        // again as Latin-1. For example "ón" in Latin-1 is F3 6E: F3 announces a longer sequence
        // that 6E cannot continue, so the fallback applies. Plain ASCII gives the same text either
        // way.
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        NotasVersion->setPlainText(text);
    } else {
        NotasVersion->setPlainText(QStringLiteral("No hay \"Notas a la Versión\" actualizadas"));
    }
}
