#pragma once
// "Envío de Obra a Soporte Técnico": the user picks a works by its code and sends it with a comment.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace data {
class Dataset;
}

class TFrmEnviaObra : public QDialog {
    Q_OBJECT
public:
    // `denomObras` and `obrasAux`: the general data module's works-register datasets;
    // `dataRoot`: TDMGeneral.CarpetaObras; `companyName`: NOMBRE of the company.
    TFrmEnviaObra(data::Dataset &denomObras, data::Dataset &obrasAux, QString dataRoot, QString companyName,
                  QWidget *parent = nullptr);

    QLineEdit *BuscaObraCoste = nullptr;
    QLabel *NombreObra = nullptr;
    QPlainTextEdit *ComentarioMemo = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void AceptarBtnClick();

private:
    void codeChanged(const QString &text);

    data::Dataset &m_denomObras;
    data::Dataset &m_obrasAux;
    QString m_dataRoot;
    QString m_companyName;
};
