#pragma once
// The warehouse movements listing frame (report type 15): the movements of a date interval and
// kind, by document or by article (then of a family interval, in the order chosen, and, when
// asked, only of articles whose stock is not zero).

#include "reports/ui/TFrameListado.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;

class TFrameListAlmacen : public TFrameListado {
    Q_OBJECT
public:
    explicit TFrameListAlmacen(QWidget *parent = nullptr);

    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;
    QLineEdit *CodiMatDesde = nullptr, *CodiMatHasta = nullptr;
    QLabel *NomPersonalDesde = nullptr, *NomPersonalHasta = nullptr;
    QButtonGroup *TipMovGrp = nullptr;   // 0 "&Entradas", 1 "&Salidas", 2 "&Devoluciones", 3 "&Todos"
    QButtonGroup *TipoList = nullptr;    // 0 "Por Documento", 1 "Por Articulo"
    QGroupBox *FamiliasGrp = nullptr, *OrdenGrp = nullptr;
    QLineEdit *CodiFamDesde = nullptr, *CodiFamHasta = nullptr;
    QLabel *NomFamiliaDesde = nullptr, *NomFamiliaHasta = nullptr;
    QCheckBox *ExistenciasChk = nullptr;
    QComboBox *OrdenCombo = nullptr;

    // The first and the last material, this year up to today.
    void Inicia() override;
    void Accion(int tag) override;

private:
    void TipoListClick();
};
