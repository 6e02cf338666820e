#pragma once
// The cost listing frame (report type 7): one works, one budget or all of them, optionally an
// interval and the state of its work reports, the workers and contract of the labour summed and
// its grouping. The cost chapters and their entries come from the cost subsystem, which gives the
// frame its rows through ListadoCosteServicio(); the frame adds each listed worker's cost.

#include "reports/ui/TFrameListado.h"

#include "reports/WorksReportRows.h"
#include "reports/ui/CajasListado.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace reports {

struct SeleccionListadoCoste {
    QString obra;
    QString numPre;                 // the budget shown; empty: none
    bool todas = false;             // every budget of the works
    QDate desde, hasta;             // always both (without an interval: 1 January 1980 to today)
    QString estado;                 // "P" not invoiced, "F" invoiced, empty both
    QString desdeTrabajador, hastaTrabajador;
    int contrato = 2;               // 0 own staff, 1 subcontracted, 2 all
    bool agrupaCategorias = false;
    int decPrecio = 2, decTotal = 2;
};

// The rows of the cost chapters, their entries and the work-report summaries of a selection, and
// the number of work reports summed in `partes`; nullopt when stopped. Set by the cost subsystem
// when it is wired; empty before.
using PreparaListadoCoste = std::function<std::optional<InformePresupuesto>(TDMGeneral &, const SeleccionListadoCoste &,
                                                                            const PasoListado &, int &partes)>;
PreparaListadoCoste &ListadoCosteServicio();

} // namespace reports

class TFrameListCost : public TFrameListadoObra {
    Q_OBJECT
public:
    explicit TFrameListCost(QWidget *parent = nullptr);

    QLabel *DBText1 = nullptr;   // the chosen budget's number
    QButtonGroup *EstadoGrp = nullptr;    // 0 "Pendiente", 1 "Facturado", 2 "Todos"
    QLineEdit *CodiPersonal = nullptr, *CodiPersonalHasta = nullptr;
    QLabel *NomPersonalDesde = nullptr, *NomPersonalHasta = nullptr;
    QButtonGroup *TipoContGrp = nullptr;  // 0 "Propio", 1 "Subcontratado", 2 "Todos"
    QCheckBox *AgrupaMOChk = nullptr;

    // The date limit of a user not exempt from it; the works is typed or searched.
    void Inicia() override;
    void Accion(int tag) override;

    reports::SeleccionListadoCoste Seleccion() const;
};
