#pragma once
// "Suministros de Materiales": the supplies of one supplier, one works or a period, on five
// pages: material lines of work reports, warehouse entries, exits and returns, and the lines
// selected on the other pages. From it the purchasing staff check lines against delivery notes
// and invoices, attach them to a supplier invoice, correct quantities and prices, go to the
// documents behind a line, print and export the list.
//
// The window works on the supplies views of the general module (purchasing/Suministros.h). What
// it lists by is data (`ConfigSuministros`): the same window serves other kinds of supplies
// list with their own key, captions and lookup.

#include "core/ui/TMdiChild.h"
#include "purchasing/Suministros.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class DBGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;
class TDMGeneral;

namespace data {
class MemTable;
}

// What a supplies window lists by.
struct ConfigSuministros {
    // Supplies of a supplier, of a material (report lines, warehouse entries and the report
    // lines made by warehouse movements), or subcontract lines (one list).
    enum class Tipo { Proveedor, Material, Industrial };
    Tipo tipo = Tipo::Proveedor;
    QString titulo = QStringLiteral("Suministros de Materiales");
    QString nombreObjeto = QStringLiteral("FrmSuministros");
    // The key box: its label, code length (typed codes are padded with zeros on the left),
    // and the lookup: the dataset, its name field, the dialog's caption and the not-found text
    // before the code.
    QString etiquetaClave = QStringLiteral("&Proveedor");
    int longitudClave = 5;
    QString tituloBusqueda = QStringLiteral("Búsqueda de Proveedor");
    QString campoCodigo = QStringLiteral("CODI");
    QString campoNombre = QStringLiteral("NOM");
    QString noExiste = QStringLiteral("El Proveedor ");
    std::function<data::Dataset *(TDMGeneral &)> tablaClave;
    purchasing::ClaseSuministros clase;
    // Layout sections of the supplies, entries, exits, returns and selected grids (empty: the
    // layout is not stored).
    QStringList secciones = {QString(), QStringLiteral("SuministrosAlmacen"), QStringLiteral("SuministrosSalidasAlmacen"),
                             QStringLiteral("DevolucionesAlmacen"), QStringLiteral("SelectedSuministros")};
    // Caption of the column chooser's message on an unbound grid.
    QString captionColumnas = QStringLiteral("Error");

    static ConfigSuministros PorMaterial();
    static ConfigSuministros Industriales();
};

class TFrmSuministros : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmSuministros(TDMGeneral &dm, ConfigSuministros config = {}, QWidget *parent = nullptr);
    ~TFrmSuministros() override;

    enum Pagina { PagSuministros = 0, PagEntradas, PagSalidas, PagDevoluciones, PagSeleccionados };

    // Criteria panel.
    QLineEdit *ClaveEdt = nullptr;
    QToolButton *ClaveBtn = nullptr, *ObraBtn = nullptr, *PresupBtn = nullptr, *FiltroBtn = nullptr;
    QLabel *NombreClaveLbl = nullptr, *NombreObraLbl = nullptr, *PresupLbl = nullptr;
    QComboBox *ObraBox = nullptr, *PresupBox = nullptr, *EstadoBox = nullptr;
    QCheckBox *TodosChk = nullptr;
    QDateEdit *DesdeEdt = nullptr, *HastaEdt = nullptr;
    QLineEdit *AlbaranEdt = nullptr;
    // Pages.
    QTabWidget *Paginas = nullptr;
    DBGrid *SuministrosGrd = nullptr, *EntradasGrd = nullptr, *SalidasGrd = nullptr, *DevolucionesGrd = nullptr,
           *SeleccionadosGrd = nullptr;
    // Bottom bar.
    QToolButton *ImprimirBtn = nullptr, *FiltroDescBtn = nullptr, *CancelarFiltrosBtn = nullptr, *BuscaAlbaranBtn = nullptr,
                *PreciosBtn = nullptr, *ExcelBtn = nullptr, *CerrarBtn = nullptr;
    QLabel *TotalLbl = nullptr;
    QProgressBar *Progreso = nullptr;
    // Context menu of the grids.
    QMenu *GridMenu = nullptr;
    QAction *FiltrarCampoAct = nullptr, *FiltroAvanzadoAct = nullptr, *CancelarFiltrosAct = nullptr,
            *MarcarAlbaranAct = nullptr, *MarcarFacturaAct = nullptr, *AdjuntarAct = nullptr, *EliminarFacturaAct = nullptr,
            *ColumnasAct = nullptr, *IrParteAct = nullptr, *IrMaterialAct = nullptr, *ResumenAct = nullptr,
            *SeparadorFacturaAct = nullptr;

    const ConfigSuministros &Config() const { return m_config; }
    data::MemTable &Seleccionados() const { return *m_seleccionados; }
    // The criteria as the panel holds them.
    purchasing::CriteriosSuministros Criterios() const;
    // The filter of the supplies view left by the last "Apply the filter".
    QString FiltroAplicado() const { return m_filtroAplicado; }
    double TotalSeleccion(Pagina p) const;

    // --- Operations --------------------------------------------------------------------
    void AplicaFiltro();
    // The key box left: padded, looked up, its name shown or the not-found message.
    bool SaleClave();
    // The works box left: looked up, its name and budgets shown.
    bool SaleObra();
    void BuscaClave();
    void BuscaObra();
    void BuscaPresupuesto();
    void FiltrarPorCampo();
    void FiltroDescripcion(const QString &texto = {});
    void CancelaFiltros();
    void LimpiaFiltros();
    void BuscaAlbaran(const QString &texto = {});
    // The indicator of row `row` of a grid was pressed: its selection toggles.
    void SeleccionaFila(DBGrid *grid, int row);
    // The grid's top-left button: everything or nothing selected.
    void SeleccionaTodo(DBGrid *grid);
    void MuestraSeleccionados();
    // Invoice commands.
    void Marca(purchasing::MarcaSuministros marca);
    void EliminaDeFactura();
    // The context menu's entries as they stand for the active page and the criteria.
    void PreparaMenu();
    void ExportaExcel(const QString &fichero = {});
    void Imprimir();
    // Line commands.
    void IrAlParte();
    void IrAlMaterial();
    void IrALaEntrada();
    void VerResumenParte();
    void PreciosProveedor();

    // Hooks of the caller for the modal steps (tests answer them; the program shows dialogs).
    // The supplier-invoice dialog filled with `f`: the accepted values, or none on cancel.
    std::function<std::optional<purchasing::FacturaProveedor>(const purchasing::FacturaProveedor &f, bool proveedorEditable)>
        PideFactura;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construyeCriterios();
    void construyePaginas();
    void construyeBarra();
    void construyeMenu();
    DBGrid *gridActivo() const;
    DBGrid *gridDePagina(int p) const;
    data::Dataset *vista(int p) const;
    void enlazaGrids();
    void cargaPresupuestos(const QString &obra);
    void actualizaTotales();
    void actualizaPaginaSeleccionados();
    void editableSegunCelda(DBGrid *grid);
    QVector<uint32_t> marcas(DBGrid *grid) const;
    void limpiaSeleccion(DBGrid *grid);
    void refrescaVistas();
    std::optional<purchasing::FacturaProveedor> pideFactura(const purchasing::FacturaProveedor &f, bool editable);
    void cambioPagina(int p);
    void aplicaFiltro(bool nuevaSeleccion);
    // Every filter and range of the window's lists off, the lists quiet meanwhile.
    void quitaFiltros();
    // The report lines the window lists (supply lines or subcontract lines).
    data::Dataset &lineas() const;
    bool esMaterial() const { return m_config.tipo == ConfigSuministros::Tipo::Material; }
    bool esIndustrial() const { return m_config.tipo == ConfigSuministros::Tipo::Industrial; }
    bool saleMaterial();
    // A title click: the grid's list ordered by that column, holding the same lines (the range
    // becomes part of the filter).
    void ordenaPorColumna(DBGrid *grid, const QString &campo);
    void irAlParteIndustrial();

    TDMGeneral &m_dm;
    ConfigSuministros m_config;
    std::unique_ptr<data::MemTable> m_seleccionados;
    QString m_filtroAplicado;
    QString m_obraPresupuestos;
    bool m_enlazados = false;
    double m_totalSuministros = 0, m_totalEntradas = 0;
    // What a cancelled invoice dialog had typed, offered again by the next one.
    QString m_numeroRecordado, m_conceptoRecordado;
    QDate m_fechaRecordada;
};

extern QPointer<TFrmSuministros> FrmSuministros;
extern QPointer<TFrmSuministros> FrmSuministrosMaterial;
extern QPointer<TFrmSuministros> FrmSuministrosIndustrial;

namespace purchasing {
// Opens the supplies window (or brings the open one forward); true when it was created.
bool MuestraSuministros(QMdiArea *area, TDMGeneral &dm);
// The supplies of one material ("Suministros de Materiales", by material).
bool MuestraSuministrosMaterial(QMdiArea *area, TDMGeneral &dm);
// The subcontract lines ("Suministros de Industriales").
bool MuestraSuministrosIndustrial(QMdiArea *area, TDMGeneral &dm);

} // namespace purchasing
