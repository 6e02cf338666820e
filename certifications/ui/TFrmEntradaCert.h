#pragma once
// TFrmEntradaCert, "Entrada de detalle de Certificación": the quantity certified on one item,
// typed, as a percentage of the budget quantity, or from measurement lines ("Detallada",
// TFrmMediCert). The rules are certifications::EntradaCertificacion; the dialog shows its
// fields and calls it. The caller runs Acepta() after OK.
//
// TFrmMediCert, "Medición Detallada de la Certificación": the item's certified measurement
// lines (edited in place through the works module's Medicert) and, read-only, its budget
// measurement lines.

#include "certifications/EntradaCertificacion.h"

#include <QDialog>
#include <memory>

class DBGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TEditorNum;
class QAction;
namespace data {
class Table;
}

class TFrmEntradaCert : public QDialog {
    Q_OBJECT
public:
    TFrmEntradaCert(certifications::EntradaCertificacion &entrada, QWidget *parent = nullptr);

    QLineEdit *NumCertEdt = nullptr;
    QDateEdit *FechaEdt = nullptr;
    QLineEdit *DescripEdt = nullptr;
    TEditorNum *MedicionEdt = nullptr;
    QLabel *TotOrigenLbl = nullptr, *MedPresupLbl = nullptr;
    TEditorNum *PrecioUnitEdt = nullptr, *PorMAUX = nullptr, *PorBIEdt = nullptr, *TotalPrecio = nullptr;
    QToolButton *PorcentBtn = nullptr;
    TEditorNum *PorcentEdt = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr, *BorrarMedBtn = nullptr, *MedDetBtn = nullptr;
    QTableWidget *DetalleGrd = nullptr;
    QWidget *PreciosGrp = nullptr;
    QLabel *PorBILbl = nullptr;

    // "Detallada": the measurement dialog on the item.
    void MedDetBtnClick();
    void BorrarMedBtnClick();
    // The percentage edit was left: the percentage rule.
    void PorcentEdtExit();

protected:
    void accept() override;

private:
    void muestraLista();
    void muestraEstado();
    void leeLista();
    certifications::EntradaCertificacion &m_e;
    bool m_listaEditable = false;
    bool m_cargando = false;
};

class TFrmMediCert : public QDialog {
    Q_OBJECT
public:
    TFrmMediCert(certifications::EntradaCertificacion &entrada, int numCert, QWidget *parent = nullptr);
    ~TFrmMediCert() override;

    QLabel *PartidaLbl = nullptr, *CantidadLbl = nullptr;
    QTabWidget *Paginas = nullptr;
    DBGrid *MedicionesDetGrid = nullptr;
    DBGrid *MedDetPresupGrid = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr, *BorrarMedBtn = nullptr, *ExcelBtn = nullptr;
    QAction *Copiar = nullptr;

    // "Borrar Medición": every line of the certification prepared, each through its rule.
    void BorrarMedBtnClick();
    void ExcelBtnClick();

protected:
    void accept() override;
    void reject() override;

private:
    void actualizaCantidad();
    certifications::EntradaCertificacion &m_e;
    int m_numCert;
    std::unique_ptr<data::Table> m_presupuesto;
};
