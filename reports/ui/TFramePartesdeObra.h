#pragma once
// The work-report listing frame (report type 4): the reports of a works (one budget or all),
// an interval, a kind and a state, with their labour, material and subcontract lines narrowed by
// workers, subcontractor, materials, industrial and note, and the summaries of what they hold.

#include "reports/ui/TFrameListado.h"

#include "reports/WorkReportListing.h"
#include "reports/ui/CajasListado.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

class TFramePartesdeObra : public TFrameListadoObra {
    Q_OBJECT
public:
    explicit TFramePartesdeObra(QWidget *parent = nullptr);

    QLabel *NumPreEdt = nullptr;   // the chosen budget's number
    QComboBox *TipoParteCombo = nullptr;
    QButtonGroup *EstadoGrp = nullptr;     // 0 "Pendiente", 1 "Facturado", 2 "Todos"
    QTabWidget *OpcionesParteControl = nullptr;
    QCheckBox *AgrupaMOChk = nullptr;
    QLineEdit *CodiPersonal = nullptr, *CodiPersonalHasta = nullptr, *CodiSubcontrata = nullptr;
    QLabel *NomPersonalDesde = nullptr, *NomPersonalHasta = nullptr, *NomSubcontrata = nullptr;
    QButtonGroup *OrdenaMatGrp = nullptr;  // 0 "Alfabético", 1 "Por Código"
    QLineEdit *CodiMaterialDesde = nullptr, *CodiMaterialHasta = nullptr;
    QLabel *NomMaterialDesde = nullptr, *NomMaterialHasta = nullptr;
    QCheckBox *SoloPVPCeroChk = nullptr, *SoloPCOSTECeroChk = nullptr;
    QLineEdit *DesdeEdt = nullptr;
    QLabel *NomProveedorDesde = nullptr;
    QDateEdit *DataInventari = nullptr;
    QLineEdit *NotasEdt = nullptr;
    QComboBox *OrdenCombo = nullptr;

    // The works in use and its budgets, the company's grouping of labour, the date limit of a
    // user not exempt from it.
    void Inicia() override;
    void Accion(int tag) override;

    // The selection the controls hold.
    reports::OpcionesPartes Opciones() const;
    // The header text of the selection: the interval, the industrial, the note.
    QString TextoSeleccion() const;
};
