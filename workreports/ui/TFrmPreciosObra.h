#pragma once
// "Precios de Obra": the labour rates of one works, one row per professional category with its
// cost and sale prices, edited here and written back on "&Aplicar" (replacing the works' rates,
// or only the project's), optionally put on the labour lines of the works' reports not invoiced.

#include "workreports/TarifasObra.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class TDMGeneral;

namespace workreports {
class CajaObra;
}

class TFrmPreciosObra : public QDialog {
    Q_OBJECT
public:
    TFrmPreciosObra(TDMGeneral &dm, QWidget *parent = nullptr);

    workreports::CajaObra *BuscaObras = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QLabel *DBText1 = nullptr;
    QCheckBox *SeparaObraChk = nullptr, *AplicaPartesChk = nullptr;
    QDateEdit *DataAplicacioEdt = nullptr, *HastaDateEdt = nullptr;
    QComboBox *TipoParteCombo = nullptr;
    QTableWidget *PreciosGrd = nullptr;
    QPushButton *GenerarBtn = nullptr, *AplicarBtn = nullptr, *BorrarBtn = nullptr, *CerrarBtn = nullptr;

    // The works search's choice: the works' rates into the grid.
    void CargaObra(const QString &codigo);
    void GenerarBtnClick();
    void AplicarBtnClick();
    void BorrarBtnClick();
    // The rows as the grid holds them.
    QVector<workreports::TarifaCategoria> Filas() const;

private:
    void muestra(const QVector<workreports::TarifaCategoria> &filas);
    void obraCambiada();
    workreports::OpcionesTarifas opciones() const;

    TDMGeneral &m_dm;
    QVector<workreports::TarifaCategoria> m_filas;
};
