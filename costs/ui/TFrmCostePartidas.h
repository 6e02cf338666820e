#pragma once
// "Control de Coste Por Obra [Partidas]": the cost recorded in the work reports of a works
// against its budget and certification, budget item by budget item. Left, the cost structure
// down to the items; right, for the node chosen, its labour and material lines, their summaries
// by category and by material and, for an item, its decomposition, certified quantity, and the
// cost per certified unit against the budget per unit.
//
// Costs here are the work reports' only (no account entries); labour is every line's
// TOTLINCOST, as in the by-chapters window and the listings (costs/ControlCostes.h).

#include "costs/ControlCostes.h"
#include "costs/ui/VentanaCosteObra.h"
#include "data/MemTable.h"
#include "data/Table.h"

#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class QLabel;
class QMdiArea;
class QPlainTextEdit;
class QTabWidget;
class TDMGeneral;

class TFrmCostePartidas : public VentanaCosteObra {
    Q_OBJECT
public:
    explicit TFrmCostePartidas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmCostePartidas() override;

    // Shows works `obra`: its tables, the structure rebuilt from the budgets when empty (a
    // "COSTES" root when it has no budget), the tree with its first node chosen. False (told)
    // when the works cannot be shown.
    bool PonObra(const QString &obra);

    void CargarArbol() override;
    void MuestraNodo(QTreeWidgetItem *item) override;

    // The figures of the node shown.
    const costs::CostesPartes &Costes() const { return m_costes; }
    costs::Comparacion ComparaManoObra, ComparaMateriales, ComparaTotal;
    double CantCert() const { return m_cantCert; }

    // --- Data sets -------------------------------------------------------------------------
    data::Table *Certificacion = nullptr;
    data::Table *Descompuestos = nullptr;
    data::Table *Personal = nullptr;
    data::Table *Materiales = nullptr;
    data::Table *Trabajo = nullptr;
    data::MemTable *ResumenCategorias = nullptr;
    data::MemTable *ResumenMateriales = nullptr;

    // --- Controls ----------------------------------------------------------------------------
    QWidget *PartidaPanel = nullptr;
    QPlainTextEdit *DescPartidaMemo = nullptr;
    QLabel *CantPresupLbl = nullptr, *CantCertLbl = nullptr, *UdLbl = nullptr, *CosteLbl = nullptr,
           *CertificLbl = nullptr, *TotalCertLbl = nullptr, *TotalCosteCertLbl = nullptr, *TotalCostePartesLbl = nullptr;
    QTabWidget *Paginas = nullptr;
    QWidget *ManoObraPag = nullptr, *MaterialesPag = nullptr, *ResumenPag = nullptr;
    DBGrid *PersonalGrd = nullptr;
    DBGrid *MaterialesGrd = nullptr;
    DBGrid *CategoriasGrd = nullptr;
    DBGrid *ResumenMaterialesGrd = nullptr;
    DBGrid *DescompuestosGrd = nullptr;
    QWidget *DescompuestoPanel = nullptr;
    QWidget *ComparaManoObraPanel = nullptr, *ComparaMaterialesPanel = nullptr;
    QLabel *TotalManoObraLbl = nullptr, *TotalMaterialesLbl = nullptr;
    QLabel *MoPartesLbl = nullptr, *MoPresupLbl = nullptr, *MoPorcLbl = nullptr;
    QLabel *MatPartesLbl = nullptr, *MatPresupLbl = nullptr, *MatPorcLbl = nullptr;
    QLabel *DescPartesLbl = nullptr, *DescPresupLbl = nullptr, *DescPorcLbl = nullptr;
    QLabel *MedAuxLbl = nullptr, *ImpMedAuxLbl = nullptr;
    QLabel *TotalCosteLbl = nullptr;

protected:
    void abreOtras(data::Connection &conn) override;
    data::Dataset *certificacionEstructura() const override { return Certificacion; }

private:
    void muestraPartida(bool partida);
    void muestraResumenes();
    void muestraTrabajo();

    std::unique_ptr<data::Table> m_certificacion, m_descompuestos, m_personal, m_materiales, m_trabajo;
    std::unique_ptr<data::MemTable> m_resCat, m_resMat;
    costs::CostesPartes m_costes;
    double m_cantCert = 0;
};

extern QPointer<TFrmCostePartidas> FrmCostePartidas;

// Opens (or brings forward) the window inside `area` on the program's current works, or on one
// the works search asks for; nothing when the search is cancelled.
TFrmCostePartidas *MuestraCostePartidas(QMdiArea *area, TDMGeneral &dm);
