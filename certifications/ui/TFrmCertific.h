#pragma once
// TFrmCertific, "Confección de Certificaciones a Origen": the certifications to origin of one
// open works. On the left the certification tree (a mirror of the budgets kept in CODCERT);
// on the right the rows under the selected node ("&Partidas") and the decomposition of the
// current item ("&Descomposición"); below, the item's description and its quantities per
// certification ("Cantidades Certificadas").
//
// The window owns no data: it edits the certification datasets of the works module, whose
// rules (certifications/) number, re-sum and guard the rows. It tells them where new rows go
// (Estado(obra)) and shows what they ask for through certifications::VentanaCertific.
//
// The tree (works::BudgetTree) lists CODCERT: its nodes carry the record number of their row
// (bookmark and state index) and an image number: 0 budget, 1 chapter, 9 chapter with a note,
// 2 item.

#include "certifications/CertificacionReglas.h"
#include "works/RamaPresupuesto.h"
#include "works/TDMObra.h"
#include "works/ui/BudgetTreeWindow.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>

class DBGrid;
class DBMemo;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmPastePartidas;
class TFrmCertific : public BudgetTreeWindow, public certifications::VentanaCertific {
    Q_OBJECT
public:
    explicit TFrmCertific(QWidget *parent = nullptr);
    ~TFrmCertific() override;

    // Binds the window to a works module and runs the activation: the first build of the
    // certification from the budgets, the tree, the caption, the print menu.
    void Enlaza(TDMObra *dm);
    TDMObra *DMObra() const { return m_dm; }

    // --- Window state ----------------------------------------------------------------------
    QString CodigoObra;
    int NumCertActual = 1;
    QString EstadoPresup;   // "A" annulled, "L" locked, "C" an item of the budget selected
    QString PresupSel;
    double TotalPresSel = 0;
    double TotalCertSel = 0;
    bool PrimeraActivacion = true;

    // --- Components (the tree and its frame are BudgetTreeWindow's) -------------------------
    QTabWidget *PageControl = nullptr;
    QWidget *PartidasPage = nullptr, *DescomposicionPage = nullptr;
    QLabel *TituloSelecLbl = nullptr, *TotalLbl = nullptr;
    DBGrid *PartidasCertGrid = nullptr, *DescompCertGrid = nullptr, *CantCertGrid = nullptr;
    QToolBar *BotonesPartidas = nullptr;
    QTabWidget *TextosControl = nullptr;
    QWidget *DescripcionPage = nullptr, *CantidadesPage = nullptr;
    DBMemo *DescPartidaEdt = nullptr;
    QMenu *TreeMenu = nullptr, *NuevoBtnMenu = nullptr, *ImprimirMenu = nullptr, *EstadoMenu = nullptr,
          *TipoLineaMenu = nullptr;
    QAction *NuevoCapitulo = nullptr, *NuevaPartida = nullptr, *Borrar = nullptr, *ModificarNombre = nullptr,
            *Notas = nullptr, *FichaObra = nullptr, *CopiarPartida = nullptr, *PegarPartida = nullptr,
            *Recalcular = nullptr, *ActualizaTextosAcc = nullptr, *SeleccionarColumnas = nullptr,
            *RestaurarEsquema = nullptr, *CantCertEdt = nullptr, *ReiniciarBtn = nullptr, *CopiaExcel = nullptr,
            *ElegirColumnasDesc = nullptr;
    QAction *EstadoNormal = nullptr, *EstadoRevisar = nullptr, *EstadoRevisada = nullptr;

    // --- Tree ------------------------------------------------------------------------------
    void LeeArbol() override;
    void EstructuraTreeChange();
    void MuestraNodo(QTreeWidgetItem *node) override;
    // Rebuilds the tree and selects again the node with that label under that budget.
    void RecargaYSelecciona(const QString &numPre, const QString &etiqueta);

    // --- Commands --------------------------------------------------------------------------
    // The quantity dialog on the items grid's current item.
    void CantCertEdtCustomDlg();
    // "&Nuevo Capítulo..." (1), "&Nueva Partida..." (9).
    void NuevoClick(int tag);
    // "Borrar...": the selected node (tree focused) or the grid's current row.
    void BorrarClick();
    // F3 on the code of an item only in the certification: its code, prices, texts and lines
    // from an item of the price base.
    void BuscaCodigoBase();
    void ModificarNombreClick();
    void NotasClick();
    // "Estado": 0 normal, 2 to be reviewed, 3 reviewed.
    void EstadoClick(int tag);
    void FichaObraClick();
    void CopiarPartidaClick();
    // Tests answer the paste dialog instead of the user (true for Aceptar).
    std::function<bool(TFrmPastePartidas &)> RespondePegar;
    void PegarPartidaClick();
    void ActBtnPnlClick();
    void ReiniciarBtnClick();
    void RecalcularClick();
    void ActualizaTextosClick();
    void CopiaExcelClick();
    void SeleccionarColumnasClick();
    void RestaurarEsquemaClick();
    // Line type of the current decomposition line ("0" to "3").
    void TipoLineaClick(int tag);
    // The decomposition grid takes the focus: an item of the certification only without lines
    // gets its first one.
    void DescompCertGridEnter();
    // The material search of a decomposition line's code (its button, F3 in the lines grid):
    // the code chosen goes through the line's code rule.
    void BuscaCodiMatEdtCustomDlg();
    // Double click on a decomposition line of a material: the material card on it; false when
    // the line's code is no material.
    bool AbreMaterialLinea();

    // Asks a text (InputBoxQuery unless a test answers through RespondeNombre).
    std::function<bool(const QString &prompt, QString &answer)> RespondeNombre;
    // The print options dialog (tests look at it instead of running it).
    std::function<void(QWidget &dialogo)> MuestraDialogoImpresion;

    // --- certifications::VentanaCertific ---------------------------------------------------
    int NivelNuevo() const override { return m_nivelNuevo; }
    void FocoDescripcion() override;
    bool ActualizaNodo(uint32_t recno, const QString &texto) override;
    void AnadeNodo(uint32_t recno, data::Bookmark marca, const QString &texto, int imagen) override;
    void QuitaNodo(uint32_t recno) override;
    void SuspendeCambioArbol(bool suspendido) override;
    double PieImportePresupuesto() const override { return TotalPresSel; }
    double PieImporteCertificado() const override { return TotalCertSel; }
    void MuestraTotales(const QString &total, const QString &porEjec) override;
    void ActualizaPieDescompuesto() override;

    void SetNivelNuevo(int n) { m_nivelNuevo = n; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void construyeMenus();
    void desenlaza();
    void calculaNumero(const QString &numPre);
    void calculaTotales();
    void muestraPies();
    void columnasVisibles(bool codigo, bool cantidades, bool presupuesto);
    void filaCambiada();
    void refrescaCantidades();
    void menuArbol();
    void cargaMenuImprimir();
    void imprime(const QString &nombre, const QString &informe);
    bool pideTexto(const QString &prompt, QString &answer);
    QString estadoDeRaiz(const QString &numPre);
    void ejecuta(const std::function<void()> &accion);

    // The works code and name over the tree, from the works' card.
    void muestraCabecera();

    QPointer<TDMObra> m_dm;
    int m_nivelNuevo = 0;
    // The header's hooks on the card's table.
    int m_cabeceraAbre = 0, m_cabeceraGraba = 0;
    // What the totals are summed over: the budget, or a chapter of it.
    works::NodoRama m_totNodo;
};

// The certification window created or brought forward last (null when none is alive).
extern QPointer<TFrmCertific> FrmCertific;

namespace certifications {
// Registers the certification window as the works windows' tag 2.
void RegistraVentanaCertificacion();
} // namespace certifications
