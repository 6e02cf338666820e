#pragma once
// "Copiar Partidas...": where and what to paste from a clipboard of copied items, and, for a
// paste under a new code, that code, which must not exist in the price base yet. The caller
// prepares the dialog, shows it and does the paste itself with what was chosen.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TDMGeneral;

namespace data {
class Dataset;
}

class TFrmPastePartidas : public QDialog {
    Q_OBJECT
public:
    // Placements of "Tipo de Copia ".
    enum Colocacion { InsertarAlInicio = 0, AnadirAlFinal = 1, EntrePartidas = 2, SobreSeleccionada = 3 };

    explicit TFrmPastePartidas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmPastePartidas() override;

    QGroupBox *TipoInsertBox = nullptr;
    QButtonGroup *TipoInsert = nullptr;
    QLabel *PartidaLbl = nullptr;
    QLineEdit *PartidaEdt = nullptr;
    QLabel *CodiPartidaLbl = nullptr;
    QLineEdit *CodiPartidaEdt = nullptr;
    QToolButton *BuscaCodiBtn = nullptr;
    QCheckBox *MedicChk = nullptr, *PresupChk = nullptr, *DescomChk = nullptr;
    QGroupBox *DuplicarBox = nullptr;
    QLabel *CodigoLbl = nullptr, *DescLinLbl = nullptr;
    QPlainTextEdit *DescMemo = nullptr;
    // The table of copied rows (set by the caller).
    data::Dataset *OrigenSrc = nullptr;

    int Tipo() const;
    void SetTipo(int tipo);
    // Enables the new code box, its label and its search button.
    void HabilitaCodigo(bool on);
    // Fills the group of the item to duplicate.
    void MuestraOrigen(const QString &codigo, const QString &titulo, const QString &descripcion);

    void TipoInsertClick();
    void AceptarBtnClick();

private:
    TDMGeneral &m_dm;
};
