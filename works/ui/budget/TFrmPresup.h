#pragma once
// TFrmPresup, "Confección de Presupuestos": every budget of one open works. On the left the
// tree of budgets, chapters and items; on the right the rows under the selected node
// ("&Partidas"), the measurement lines ("&Mediciones ") and the decomposition lines
// ("&Descomposición") of the current item; below, the long description of the current row.
//
// The window owns no data: it edits the datasets of the works module (TDMObra), whose rules
// fill, number, total and guard the rows. The window tells the rules the level of the next
// new row and shows the tree and the totals they ask for (works::VentanaPresup).
//
// The tree (works::BudgetTree) lists CODPRE: its nodes carry the record number of their row
// (budget nodes -1 as their state index, but their record number as bookmark) and an image
// number: 0 budget, 1 chapter, 2 item, 7 locked, 8 annulled, 10 certified, 13 by
// administration, 14 chapter with a note, 15 by administration and invoiced.

#include "works/TDMObra.h"
#include "works/ui/BudgetTreeWindow.h"
#include "works/TDMObraPresupVentana.h"
#include "widgets/DatasetModel.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class DBGrid;
class DBMemo;
class QAction;
class TFrmVerNotas;
class TFrmNotasDBGeneral;
class TFrmPastePartidas;
class TFrmBuscaObras;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QPoint;
class QPushButton;
class QSplitter;

class TFrmPresup : public BudgetTreeWindow, public works::VentanaPresup {
    Q_OBJECT
public:
    explicit TFrmPresup(QWidget *parent = nullptr);
    ~TFrmPresup() override;

    // Binds the window to a works module (the navigator's): the grids, the labels, the rules'
    // link to the window. Builds the tree on the first binding.
    void Enlaza(TDMObra *dm);
    TDMObra *DMObra() const { return m_dm; }

    // State letter of the budget shown: empty open, "L" locked, "A" annulled, "D"/"F" by
    // administration.
    QString EstadoPresup;

    // --- Components (the tree and its frame are BudgetTreeWindow's) -----------------------
    QComboBox *TipoPresupuestoCombo = nullptr;
    QTabWidget *PresupControl = nullptr;
    QWidget *PartidasPage = nullptr, *MedicionesPage = nullptr, *DescomposicionPage = nullptr;
    QLabel *TituloSelecLbl = nullptr;
    QLabel *TotalLblW = nullptr;
    QLabel *TotalCostLblW = nullptr;
    DBGrid *PartidasGrid = nullptr;
    DBGrid *MedicionesGrid = nullptr;
    DBGrid *DescompuestoGrid = nullptr;
    QComboBox *TipoVistaCombo = nullptr;
    QLabel *Panel2Lbl = nullptr;
    QLabel *Panel3Lbl = nullptr;
    DBMemo *DescPartidaEdt = nullptr;
    QMenu *TreeMenu = nullptr;
    QMenu *NuevoBtnMenu = nullptr;

    // Menu entries (TreeMenu), by their handler's name.
    QAction *Anular1 = nullptr, *Bloquear1 = nullptr, *Recalcular1 = nullptr, *NuevoPresupuesto1 = nullptr,
            *NuevoCapitulo1 = nullptr, *NuevaPartida1 = nullptr, *ModificarNombre = nullptr, *Borrar1 = nullptr,
            *InsertarMenu = nullptr, *CambiarCodigo1 = nullptr, *AsignarNumero1 = nullptr, *ActualizarArbol1 = nullptr,
            *ReorganizarMed = nullptr, *SeleccionarColumnasVisibles1 = nullptr, *RestaurarEsquema2 = nullptr, *MediosAuxiliares1 = nullptr, *BuscaPtoBtn = nullptr,
            *CopyCap = nullptr, *ExportaMedExcel = nullptr, *ExportaDescompExcel = nullptr, *Notas1 = nullptr,
            *FichadelaObra1 = nullptr, *ConvertiraCaptulo1 = nullptr, *ConvertiraAdministracin1 = nullptr;
    QMenu *Estado1 = nullptr;   // "&Normal...", "&Revisar Precio...", "Revisar Medición..." (data 0, 1, 2)
    QMenu *Herramientas = nullptr;

    // --- Tree ----------------------------------------------------------------------------
    void LeeArbol() override;
    void EstructuraTreeChange() override;
    void MuestraNodo(QTreeWidgetItem *node) override;
    // "Actualizar Arbol": rebuilds and shows the first node.
    void ActBtnPnlClick();
    // Rebuilds and selects again the node of that budget (or the first one).
    void RecargaYSelecciona(const QString &numPre);

    // --- Column views and totals ---------------------------------------------------------
    void TipoVistaComboChange() override;
    // The items grid's footers from the totals (computed, not read back from the labels).
    void ActualizaPies();
    // Grids read-only while the budget shown is closed.
    void AplicaPermisos();
    // "Seleccionar Columnas Visibles...": the column chooser on the items grid; a designed column
    // the user takes out stays out (apart from the columns a view hides), and the layout is stored.
    void SeleccionarColumnasVisibles1Click();
    // "Restaurar Esquema...": the items grid's designed columns, stored again.
    void RestaurarEsquema2Click();
    // Tools: the auxiliary means of a whole chapter, the grids to a workbook, a budget found by
    // its name.
    void MediosAuxiliaresalcaptulo1Click();
    void ExportPtoBtnClick();
    void ExportaMedExcelClick();
    void ExportaDescompExcelClick();
    void BuscaPtoBtnClick();
    // "Convertir en Capítulo..." (tag 1) and "Convertir en Partida..." (tag 0): only the level
    // changes; codes, numbers and lines stay.
    void ConvertiraCaptulo1Click(int tag);
    void ConvertiraAdministracin1Click();
    // Leaving the benefit or auxiliary-means cell ("BENIND", "MEDAUX"): on a chapter the value
    // may go to every row below it; an item's benefit is posted at once.
    void PorcentajeCapitulo(const QString &campo);
    // Colours of the items grid: lines' quantities and prices in red, review marks on the
    // position, chapters in bold, closed budgets greyed.
    void ColoresPartidas(data::Field &f, GridCellStyle &s);
    // "Notas...": the note of the budget or of the chapter shown, in the notes viewer.
    void Notas1Click();
    // "Estado": the review mark (0 normal, 1 review price, 2 review measurement) of the row.
    void Normal1Click(int tag);
    // Tests answer the notes viewer (true for OK) without showing it.
    std::function<bool(TFrmVerNotas &)> RespondeNotas;
    // Tests answer the number asked and choose the budget without showing the dialogs.
    std::function<bool(const QString &prompt, double &value)> RespondeNumero;
    std::function<QVariant(data::Dataset &lista)> EligePresupuesto;
    // The window's settings (tree panel, splitters, views), read at creation, stored on close.
    void CargaAjustes();
    void GuardaAjustes();

    // --- Commands ------------------------------------------------------------------------
    // "Nuevo Presupuesto...", "Nuevo Capítulo...", "Nueva Partida..." (tag 0, 1, 9).
    void NuevoPresupuesto1Click(int tag);
    void InsertarMenuClick();
    void ModificarNombreClick();
    void Bloquear1Click();
    void Anular1Click();
    void Recalcular1Click();
    // "Borrar..." and the Delete button: the current row of the active page.
    void LocBorrarBtnClick();
    void BorraNodoSeleccionado();
    // The current decomposition line takes `formula`, its note and the formula's value as
    // its quantity; a formula that does not parse (or has no value) leaves the line as it
    // was and gives false. EditaFormulaLinea opens the formula editor on the line first.
    bool AplicaFormulaLinea(const QString &formula, const QString &nota);

    // --- Measurement and decomposition lines (TFrmPresupLineas.cpp) ------------------------
    // The pages' tool bars: the lines' navigator ("+" a new line), the renumbering and the
    // workbook, and the moves through the items of the chapter.
    QToolBar *MedNavegador = nullptr, *DescNavegador = nullptr;
    // The measurement grid's menu: "Subtotal Parcial" (1), "Subtotal A Origen..." (0),
    // "&Cancelar Subtotal..." (2), "&Restaurar Esquema...".
    QMenu *MedicionesMenu = nullptr;
    // The decomposition grid's menu: "Mano de Obra...", "Materiales...", "Maquinaria...",
    // "Industriales..." (0 to 3), "&Notas de Linea", "&Elegir columnas visibles...".
    QMenu *TipoLinea = nullptr;
    QAction *NotasdeLinea1 = nullptr, *Elegircolumnasvisibles1 = nullptr, *RestaurarEsquema1 = nullptr;
    // The current measurement line's subtotal mark: "T" (0), "P" (1), none (2); posted.
    void SubtotalAOrigen1Click(int tag);
    // The current decomposition line's type ("0" labour to "3" subcontract work); the line stays
    // in edit.
    void ManodeObra1Click(int tag);
    // The current decomposition line's note, in the notes dialog.
    void NotasdeLinea1Click();
    // Entering a lines grid of an item that has no lines, in an open budget, starts its first.
    void LineasGridEnter(DBGrid *grid);
    // Ins and the navigator's "+": a new line (a measurement line before the current one).
    void InsertaLinea(DBGrid *grid);
    // The supplier search of a decomposition line (the C.PROV cell's button, F3 there).
    void ProveedorEdtCustomDlg();
    // A formula typed in a line (measurement or decomposition): its value becomes the line's
    // quantity; a formula that does not parse or has no value leaves the quantity as it was.
    void FormulaEdtExit(DBGrid *grid);
    // The line footers: the item's quantity, price and cost under the lines.
    void ActualizaPiesLineas();
    // Tests answer the line notes dialog (true for OK) and the supplier search.
    std::function<bool(TFrmNotasDBGeneral &)> RespondeNotasLinea;
    std::function<QVariant(data::Dataset &proveedores)> EligeProveedor;

    // --- Codes and numbering ---------------------------------------------------------------
    // "Reorganizar las mediciones...": the lines of the current item on the page shown
    // (measurements or decomposition) numbered 10, 20, 30... in their order.
    void ReorganizarMedClick();
    // "Cambiar Código de Capítulo...": the chapter of the selected node, its children and their
    // lines take the new code. Refused for a code another chapter of the budget has.
    void CambiarCodigoCapituloClick();
    // "Asignar Número...": the budget of the selected node takes the number of a works card;
    // its rows, lines, notes, concepts and card follow. Refused for a number in use.
    void AsignarNumeroClick();
    // "Elimina los descompuestos...": every decomposition line of the budget of the selected
    // budget node goes, and its items are priced again from what is left. "Descompuestos
    // eliminados" is told only when the lines went.
    void BorrarDescompuestosBtnClick();
    QAction *BorrarDescompuestosBtn = nullptr;
    // "Ver Resumen de Obra": the summary of the budget shown.
    QAction *ResumenBtn = nullptr;
    // "Base de Datos de Precios" (TFrmPresupBase.cpp): the current item filled from a price
    // base item, or written into the price base.
    QMenu *BaseDatosPrecios = nullptr;
    QAction *InsertarpreciodeBasedePrecios1 = nullptr, *CopiarPrecioaBasedePrecios1 = nullptr;
    void InsertarpreciodeBasedePrecios1Click();
    void CopiarPrecioaBasedePrecios1Click();
    // Chooses one of `items` (caption, prompt); empty when cancelled. Tests answer here.
    std::function<QString(const QString &caption, const QStringList &items)> EligeDeLista;
    // Asks a text (InputBoxQuery unless a test answers through RespondeNombre).
    bool PideTexto(const QString &caption, const QString &prompt, QString &answer);
    void EditaFormulaLinea();
    // The material search of a decomposition line's code (its button, F3): the code chosen
    // goes through the line's code rule; nothing chosen changes nothing.
    void BuscaCodiMatEdtCustomDlg();
    // The material card on the current decomposition line's material (double click); false
    // when the line's code is no material.
    bool AbreMaterialLinea();

    // --- Drag and drop (TFrmPresupArrastre.cpp) -------------------------------------------
    // The tree: the row `origen` (a CODPRE record) dropped at `punto` of the tree's viewport.
    void EstructuraTreeDragDrop(data::Bookmark origen, const QPoint &punto);
    // The items and decomposition grids: their one marked row dropped at `punto`.
    void PartidasGridDragDrop(const QPoint &punto);
    void DescompuestoGridDragDrop(const QPoint &punto);
    // --- Copies (TFrmPresupPortapapeles.cpp) ------------------------------------------------
    // "Copiar Partida...", "Pegar Partida...", "Copiar Capítulo...", "Pegar Capítulo...",
    // "Duplicar Presupuesto..." and the tool button "Copiar Presupuesto desde otra Obra...".
    QAction *CopiarPartida1 = nullptr, *PegarPartida1 = nullptr, *CopiarCaptulo1 = nullptr, *PegarCaptulo1 = nullptr,
            *EnlamismaObra1 = nullptr, *CopiarPresupBtn = nullptr;
    void CopiarPartida1Click();
    void PegarPartida1Click();
    void CopiarCaptulo1Click();
    void PegarCaptulo1Click();
    void EnlamismaObra1Click();
    void CopiarPresupClick();
    // Shows the paste dialog and the works search (tests fill them in and answer instead).
    std::function<int(TFrmPastePartidas &)> EjecutaPegado;
    std::function<int(TFrmBuscaObras &)> EjecutaBuscaObras;

    // --- works::VentanaPresup ------------------------------------------------------------
    void RefrescaPartidas() override;
    void PartidasEditables() override;
    bool PideNombre(const QString &caption, const QString &prompt, QString &answer) override;
    void AbreFichaObra() override;
    std::vector<data::Bookmark> RamaSeleccionada() override;
    bool ConstruyendoArbol() const override { return m_treeTag == 9; }
    bool ActualizaNodo(const QString &prefijo, uint32_t recno, const QString &texto) override;
    void AnadeNodo(uint32_t recno, data::Bookmark bookmark, const QString &texto, int imagen) override;
    bool NodoTieneHijos(uint32_t recno) override;
    void QuitaNodo(uint32_t recno) override;
    QString TotalLbl() const override;
    void MuestraTotales(const QString &total, const QString &coste) override;

    // Answers the name questions instead of the input box (tests, scripted runs).
    std::function<bool(const QString &prompt, QString &answer)> RespondeNombre;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // The tree as wide as its texts need, on a window whose user has not given it a width.
    void anchoArbol();
    bool m_anchoArbolHecho = false;
    // A grid's columns (the items grid's before a view hides some): the stored layout over the
    // design.
    QList<GridColumn> columnasDe(DBGrid *grid) const;
    // The designed columns the user took out of a grid (upper-case field names).
    QSet<QString> columnasQuitadas(const DBGrid *grid) const;
    // The column chooser on a grid, and its designed columns back.
    void eligeColumnas(DBGrid *grid);
    void restauraEsquema(DBGrid *grid);
    // The window's own question before a chapter or an item goes.
    static QString preguntaBorrado(data::Dataset &fila);
    void exportaGrid(DBGrid *grid, const QString &fichero, const QStringList &ademas = {});
    void construye();
    void construyeMenus();
    void construyeMenuBasePrecios();
    void construyeArrastre();
    void construyeMenuPortapapeles();
    void construyeLineas();
    QToolBar *barraLineas(QWidget *page, DBGrid *grid);
    void coloresMedicion(data::Field &f, GridCellStyle &s);
    void coloresDescompuesto(data::Field &f, GridCellStyle &s);
    uint32_t filaPartidaActual();
    void muestraPaginasLineas(QTreeWidgetItem *node);
    void calculaTotales(QTreeWidgetItem *node);
    void ponTotales(const QString &total, const QString &coste);
    // Whether the totals a rule just gave are those of `node` (an item posted right under it).
    bool sumaDelNodo(QTreeWidgetItem *node);
    void actualizaCabeceraPartida();
    void confirmaMedicion();
    // Which entries of the pop-up menu show, for the tree (`arbol`) or the items grid.
    void treeMenuPopup(bool arbol);
    QString estadoDeRaiz(const QString &numPre);
    bool presupuestoCertificado(const QString &numPre);
    bool bloqueaCertificados() const;
    bool localizaRaiz(data::Table &aux, const QString &numPre);
    void desenlaza();

    QPointer<TDMObra> m_dm;
    QString m_total, m_coste;
    int m_paginaAnterior = 0;
    double m_totalVenta = 0, m_totalCoste = 0;
    TDMObra::LineasPresupuesto m_lineas;
};

// The budget window created last (null when none is alive).
extern QPointer<TFrmPresup> FrmPresup;

namespace works {
// Registers the budget window as the works windows' tag 1.
void RegistraVentanaPresupuesto();
} // namespace works
