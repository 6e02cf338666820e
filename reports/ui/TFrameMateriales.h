#pragma once
// The materials listing frame (report type 13): the materials of a code, family, location and
// subfamily interval, in the order chosen (by location and code when a location bound is given).

#include "reports/ui/TFrameListado.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TFrameMateriales : public TFrameListado {
    Q_OBJECT
public:
    explicit TFrameMateriales(QWidget *parent = nullptr);

    QLineEdit *CodiPersonal = nullptr, *CodiPersonalHasta = nullptr;   // material interval
    QLabel *NomPersonalDesde = nullptr, *NomPersonalHasta = nullptr;
    QComboBox *OrdenCombo = nullptr;                                    // the tag in its item data
    QLineEdit *CodiFamDesde = nullptr, *CodiFamHasta = nullptr;
    QLabel *NomFamiliaDesde = nullptr, *NomFamiliaHasta = nullptr;
    QLineEdit *DesdeUbicaEdt = nullptr, *HastaUbicaEdt = nullptr;
    QLineEdit *SubFamDesde = nullptr, *SubFamHasta = nullptr;
    QLabel *NomSubFamDesde = nullptr, *NomSubFamHasta = nullptr;

    void Accion(int tag) override;
};

namespace reports {
// The orders of the materials list: caption and tag of Materiales.dbf, the code first.
void LlenaOrdenMateriales(QComboBox *combo);
}
