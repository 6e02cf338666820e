#pragma once
// "Envío de Obra a Soporte Técnico": the user picks a works by its code and sends it with a comment.

#include <QDialog>
#include <functional>

class QLabel;
class QToolButton;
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
    // The box's search button (also F3).
    QToolButton *BuscaObraBtn = nullptr;
    QLabel *NombreObra = nullptr;
    QPlainTextEdit *ComentarioMemo = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void AceptarBtnClick();
    // The search button: the works search in selection mode; an empty register only says so.
    void BuscaObraClick();

    // Chooses a works of the register `obras` (positioned anywhere) and returns its code, or an
    // empty text when the user cancelled. The works subsystem puts its works search here; until
    // then a list of the register's works.
    static std::function<QString(data::Dataset &obras, QWidget *parent)> EligeObra;

private:
    void codeChanged(const QString &text);

    data::Dataset &m_denomObras;
    data::Dataset &m_obrasAux;
    QString m_dataRoot;
    QString m_companyName;
};
