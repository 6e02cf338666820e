#pragma once
// "Ver Notas del Contacto": the notes viewer. The caller binds NotasEdt to its dataset and
// memo field, sets the caption and NomContacteLbl, and shows it modally.
//
// GuardarNotaBtn saves the memo as the default note, "NotaFin.txt" in the data root, for
// every new budget; AbrirNotaBtn replaces the memo with a text file's lines (the record stays
// in edit state until the caller posts it).

#include <QDialog>
#include <functional>

class DBMemo;
class DBText;
class QLabel;
class QPushButton;

class TFrmVerNotas : public QDialog {
    Q_OBJECT
public:
    // `dataRoot`: the folder that holds the default note file.
    explicit TFrmVerNotas(const QString &dataRoot, QWidget *parent = nullptr);

    QLabel *ObraLbl = nullptr;
    DBText *NomContacteLbl = nullptr;
    DBMemo *NotasEdt = nullptr;
    QPushButton *AbrirNotaBtn = nullptr;
    QPushButton *GuardarNotaBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;

    // The default note file: "NotaFin.txt" in the data root.
    QString NotaFinPath() const;
    // The file picker of AbrirNotaBtn (filter "Ficheros de Texto|*.txt"); returns the chosen
    // file or an empty text. Tests put their own.
    std::function<QString()> OpenNotaFin;

    void GuardarNota();
    void AbrirNota();

    // Text files as the notes are kept: Windows-1252 with CRLF line ends; a text with
    // characters Windows-1252 cannot hold is written as UTF-8 with its byte-order mark
    // (read back by the mark), so that nothing typed is lost.
    static QByteArray EncodeNoteFile(const QString &text);
    static QString DecodeNoteFile(const QByteArray &bytes);

private:
    QString m_dataRoot;
};
