#pragma once
// "Entrada de Partes de Trabajo": the window in which the daily work reports are typed. Its
// header is the report key (works, date, project, type), the number, the works name and the
// notes; below it the labour page edits the report's labour lines. The window edits the
// general module's Partes and PartesPersonal, whose rules number, price and total the report;
// what it decides about a works, its projects and a new report's type comes from
// workreports/ReglasVentanaPartes.h.
//
// A stored report is never re-keyed here: changing the works, date, project or type of the
// report shown moves to the stored report of the new key or starts a new one.

#include "core/ui/TMdiChild.h"
#include "workreports/EstadoSeguridad.h"
#include "workreports/MueveLineas.h"
#include "workreports/AsignaCoste.h"
#include "workreports/ReglasVentanaPartes.h"
#include "workreports/VentanaPartes.h"
#include "widgets/DatasetModel.h"

#include <QDate>
#include <QHash>
#include <QPointer>

class DBEdit;
class DBEditNum;
class DBGrid;
class DBMemo;
class DBText;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TDMGeneral;

namespace widgets {
class DocumentWindow;
}

class TFrmPartes : public TMdiChild, public workreports::VentanaPartes {
    Q_OBJECT
public:
    explicit TFrmPartes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmPartes() override;

    // The key typed or shown, and the works chosen with "Obra".
    QString ClaveObra() const { return m_clave.obra; }
    QDate ClaveFecha() const { return m_clave.fecha; }
    QString ObraPredeterminada;

    // --- Tool bar and header ---------------------------------------------------------------
    QToolBar *ToolBar = nullptr;
    QAction *BuscaBtn = nullptr, *NuevoParteBtn = nullptr, *ImprimirBtn = nullptr, *ObraPredBtn = nullptr,
            *FacturaBtn = nullptr, *DatosBtn = nullptr;
    QComboBox *BuscaObras = nullptr;
    QToolButton *BuscaObrasBtn = nullptr;
    QToolButton *FichaObraBtn = nullptr;
    DBText *NombreObra = nullptr, *NumPartLbl = nullptr;
    QDateEdit *FechaParteEdt = nullptr;
    QLabel *DiadeSemana = nullptr, *PresupLbl = nullptr, *EstadoLbl = nullptr;
    QLabel *PersonalImg = nullptr, *MaterialImg = nullptr, *IndustrialesImg = nullptr;
    QComboBox *NumPresupCombo = nullptr, *TipoParteCombo = nullptr, *TipoVisual = nullptr;
    QToolButton *BuscaDenomBtn = nullptr;
    DBEdit *ObsParteEdt = nullptr;
    QTabWidget *Paginas = nullptr;
    QMenu *ImprimirMenu = nullptr;

    // --- Labour page ------------------------------------------------------------------------
    DBEdit *CodiPersonal = nullptr;
    QToolButton *BuscaPersonalBtn = nullptr;
    DBText *NomPersonal = nullptr;
    DBEditNum *CanHFactEdt = nullptr, *CantHNEdt = nullptr, *CantHEEdt = nullptr, *PCosteEdt = nullptr,
              *PCostHEEdt = nullptr, *PVPEdt = nullptr, *DtoVtaEdt = nullptr;
    QLabel *HorasLbl = nullptr, *ExtrasLbl = nullptr;
    QPushButton *GuardaPersonalBtn = nullptr, *NuevoPersonalBtn = nullptr, *TarifaBtn = nullptr;
    QToolButton *CanviCatBtn = nullptr, *DietasBtn = nullptr, *FichaTrabajadorBtn = nullptr, *ComLinBtn = nullptr;
    QLabel *FormacionImg = nullptr, *MedicoImage = nullptr, *EpiImage = nullptr;
    DBGrid *PersonalFactGrd = nullptr;
    DBMemo *TrabajoMemo = nullptr;
    // The eight totals: labour on its page, the other kinds under the pages.
    QLabel *TotalMOBLbl = nullptr, *TotFactMOBLbl = nullptr, *TotCostMatLbl = nullptr, *TotFactMatLbl = nullptr,
           *TotCostMauxLbl = nullptr, *TotFactMauxLbl = nullptr, *TotCostIndLbl = nullptr, *TotFactIndLbl = nullptr;

    // --- Materials and auxiliary-means pages ------------------------------------------------------
    // Both edit the report's material lines (ParteMaterial): kind "M" (and the never written
    // "Q") on the first, "X" on the second; the page shown filters the lines.
    QWidget *PersonalPage = nullptr, *MaterialesPage = nullptr, *MediosPage = nullptr;
    DBEdit *BuscaCodiMatEdt = nullptr, *UDEdt = nullptr, *DescripcionEdt = nullptr, *NumAlbProv = nullptr,
           *RefProvEdt = nullptr;
    QLineEdit *CodiProveedor = nullptr;
    QToolButton *BuscaCodiMatBtn = nullptr, *BuscaProveedorBtn = nullptr, *FichaProBtn = nullptr, *DescMatBtn = nullptr;
    QPushButton *FichaBtn = nullptr, *PreciosProvBtn = nullptr, *GuardaMaterialBtn = nullptr, *NuevoMaterialBtn = nullptr;
    DBText *DBText1 = nullptr, *NomProveedorLbl = nullptr;
    DBEditNum *CantMatEdt = nullptr, *PCosteMatEdt = nullptr, *PorDtoEdt = nullptr, *PFactMatEdt = nullptr,
              *PorDtoVtaEdt = nullptr;
    QLabel *NumAlbLbl = nullptr, *RefProvLbl = nullptr;
    QCheckBox *NouMatChk = nullptr, *ActPreciosChk = nullptr;
    DBGrid *MaterialesGrd = nullptr;
    QMenu *OpcionesMateriales = nullptr;
    QAction *IraldocumentodeMovimientodeAlmacn1 = nullptr, *FichaProducto1 = nullptr, *VerAlbaran1 = nullptr;
    DBEdit *BuscaCodiMatAux = nullptr, *DescripcionAuxEdt = nullptr;
    QToolButton *BuscaCodiMatAuxBtn = nullptr, *DescMAuxBtn = nullptr;
    DBEditNum *RxDBCalcEdit2 = nullptr, *PCostMAuxEdt = nullptr, *PVPFactMAuxEdt = nullptr;
    QPushButton *GuardarAuxBtn = nullptr, *NuevoAuxBtn = nullptr;
    DBGrid *MediosAuxGrid = nullptr;
    DBMemo *TrabajoAuxMemo = nullptr;

    // --- Day, keys, work done -----------------------------------------------------------------------
    QAction *CambiaBtn = nullptr, *TrabajoBtn = nullptr, *ResumenBtn = nullptr, *NuevaAdmonBtn = nullptr;
    QLabel *PCosteLbl = nullptr, *AtencionImg = nullptr, *AtencionLbl = nullptr;
    QTimer *TimerAtencion = nullptr;
    // The date changed: the day's name, its holiday, the hours of the day.
    void FechaParteChange();
    // "    F2    ": the next page; the pending line of the page left is stored first.
    void CambiaBtnClick();
    // "  F10  ": the text of the work done.
    void TrabajoBtnClick();
    // "&Res" (F11): the summary of the report shown; afterwards the window shows the report
    // as the summary left it.
    void ResumenBtnClick();
    // "Nueva": a new project by administration in the works shown; the window goes on with a
    // report of it.
    void NuevaAdmonBtnClick();
    // Ctrl+Del: the current line of the page shown goes (its rules ask); never on an invoiced
    // report.
    void BorraLineaPagina();
    // A stored report marked invoiced is shown: nothing of it may be deleted from here.
    bool ParteFacturado() const;
    // The line dataset of the page shown.
    data::Dataset *DatasetPagina() const;
    // The client data of a new project, edited in the header card dialog; false when it was
    // not accepted.
    bool ClienteProyecto(const QString &carpeta, QVariantHash &cliente);

    // --- Moving lines to another project, splitting hours ------------------------------------------
    QAction *CambiarTrabajadordePresupuesto1 = nullptr, *SepararHoras1 = nullptr, *CambiarsuministrodePresupuesto1 = nullptr,
            *MenuItem4 = nullptr;
    // The selected lines of the page of `clase` (the current one when none is selected) go to
    // the project chosen in "Búsqueda de Presupuesto".
    void CambiaLineasPresupuesto(workreports::ClaseLinea clase);
    void SepararHoras1Click();
    // "Búsqueda de Presupuesto" over the works' projects: the NUMPRE chosen (invalid: none).
    QVariant BuscaPresup();
    // --- Cost assignment ---------------------------------------------------------------------------
    QAction *CosteBtn = nullptr, *AsignarcomocostedePartida1 = nullptr, *AsignarcomocostedePartida2 = nullptr,
            *AsignarcomocostedePartida3 = nullptr;
    // The same per-line assignment from a button beside each page's line: labour, materials,
    // subcontract.
    QToolButton *CosteParte = nullptr, *CosteMatBtn = nullptr, *SpeedButton2 = nullptr;
    // "&Coste": every line of the report, of every kind, takes the chapter chosen.
    void CosteBtnClick();
    // "Asignar como coste de Partida...": the selected lines of the page (the current one when
    // none is selected; on the subcontract page the current one) take the chapter chosen.
    void CosteParteClick(workreports::ClaseLinea clase);
    // Tests answer the project search.
    std::function<QVariant(const QVector<ProyectoObra> &)> EligePresupuesto;
    // The warning about material lines of the report kept under another project.
    void AvisoMateriales();
    // Double click on the warning: those lines move to the report's project.
    void AtencionImgDblClick();

    // --- Subcontract page ---------------------------------------------------------------------------
    QWidget *IndustrialesPage = nullptr;
    DBEdit *CodiProvEdt = nullptr, *DescIndEdt = nullptr;
    QToolButton *BuscaProvIndBtn = nullptr, *DescIndustBtn = nullptr;
    DBText *NomProveedorDB = nullptr;
    DBEditNum *CantInd = nullptr, *PCostInd = nullptr, *DtoCosteIndustriales = nullptr, *PFactInd = nullptr,
              *DtoVentaIndustruales = nullptr;
    QPushButton *GuardarIndBtn = nullptr, *NuevoIndBtn = nullptr;
    DBMemo *TrabajoIndustrial = nullptr;
    DBGrid *IndustrialesGrd = nullptr;
    // Leaving the supplier box with `texto` in it.
    void BuscaProveedorIndustrial();
    void NuevoIndBtnClick();
    void GuardarIndBtnClick();

    // The page shown changed: display mode, the material lines' filter.
    void PartesControlTabChange();
    // Leaving the code box of the page shown (`aux` the auxiliary-means page's) with `texto`
    // in it.
    void BuscaCodiMatEdt2Exit(bool aux, const QString &texto);
    // The line or the code shown changed: buttons, the new-material box, colours.
    void BuscaCodiMatEdt2Change();
    void BuscaCodiMatEdtCustomDlg();
    void BuscaCodiMatAuxCustomDlg();
    // Leaving the supplier box; its text changed (offers and supplier prices of the material).
    void CodiProveedorExit();
    void CodiProveedorChange();
    void BuscaProveedor();
    void FichaProBtnClick();
    void FichaBtnClick();
    void PreciosProvBtnClick();
    // "&Guardar" and "&Nuevo" of both pages.
    void GuardaMaterialBtnClick();
    void NuevoMaterialBtnClick();
    // The grid menu opens: its entries follow the line and the rows selected.
    void OpcionesMaterialesPopup();
    // The warehouse exit document of the report's works and date.
    void IraldocumentodeMovimientodeAlmacn1Click();
    // The extended text of the current line (1 materials, 2 auxiliary means, 3 subcontract).
    void DescIndustBtnClick(int tag);
    bool ActualizaPreciosMateriales() const override;
    bool PaginaMateriales() const override;

    // --- What the rules read and tell --------------------------------------------------------
    bool EsFormaActiva() const override;
    QDate FechaParte() const override;
    QString ClavePresup() const override { return m_clave.presup; }
    QString ClaveTipo() const override { return m_clave.tipo; }
    void MuestraTotales(workreports::TipoTotal tipo, data::Currency coste, data::Currency venta) override;
    void AntesDeInsertarParte() override;
    void EstadoParte(bool insertando) override;
    void ParteBorrado(const QString &obra, bool nuevoParte) override;
    void LineaNueva(workreports::TipoTotal tipo) override;
    void CodigoRechazado(workreports::TipoTotal tipo) override;
    void PreciosDeTarifa(bool deTarifa) override;
    void SoloHoras(bool oculta) override;

    // --- Header -------------------------------------------------------------------------------
    // A new report for the default works (the window's first showing).
    void ParteInicial();
    // Leaving the works box: the works is checked (state, billing type), its projects listed and
    // the key looked for. False when the works was refused (the box is emptied).
    bool BuscaObrasExit();
    // The key of the boxes: its stored report is shown, or a new report started.
    void FechaParteExit();
    // A project of the list (index into it) was chosen.
    void EligeProyecto(int indice);
    // The type box changed.
    void TipoParteComboChange();
    // "Parte": a new report.
    void NuevoParteBtnClick();
    // The report shown is stored (or replaced by the stored report of its key) before its lines
    // are typed or it is printed. False when it could not be.
    bool ComprometeCabecera();
    // Shows the report `Partes` stands on.
    void MuestraParte();
    // Moves to the stored report of the key; false when there is none.
    bool AbreParte(const QString &obra, const QString &presup, const QString &tipo, const QDate &fecha);

    // --- Report search, default works, header card ---------------------------------------------
    void BuscaBtnClick();
    void ObraPredBtnClick();
    void DatosBtnClick();
    void FichaObraBtnClick();

    // --- Printing ---------------------------------------------------------------------------
    void ImprimirBtnClick();
    // The drop-down entry `nombre`: previews (or prints, `imprime`) the report shown.
    void ImprimirParte(const QString &nombre, bool imprime);
    void FacturaBtnClick();

    // --- Labour page --------------------------------------------------------------------------
    void NuevoPersonalBtnClick();
    void GuardaPersonalBtnClick();
    void CodiPersonalExit();
    void BuscaPersonal();
    void CantHNEdtExit(DBEditNum *edit);
    void CambiarCategoria();
    void DietasBtnClick();
    void ComLinBtnClick();
    void TarifaBtnClick();
    void FichaTrabajadorBtnClick();
    // The worker of the line changed: extra hours and the safety pictures follow.
    void CodiPersonalChange();
    void TipoVisualChange();

    const workreports::ProyectosParte &Proyectos() const { return m_proyectos; }
    const workreports::EstadosSeguridad &EstadosTrabajador() const { return m_estados; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The window's keys, wherever the focus is.
    void TeclaVentana(QKeyEvent *e);
    // Closing: what is typed and not stored is offered for saving, each question over the
    // report it is about. False when the user chose to stay.
    bool confirmaCambios();
    QWidget *creaPaginaPersonal();
    QWidget *creaPaginaMateriales();
    QWidget *creaPaginaMedios();
    QWidget *creaPaginaIndustriales();
    QWidget *piePagina(const QString &coste, QLabel *costeLbl, const QString &venta, QLabel *ventaLbl, QWidget *pagina);
    void colorCoste(bool oferta);
    void refrescaLineas();
    void muestraProveedorLinea();
    void aplicaModoVisual(DBGrid *grid, const QStringList &coste, const QStringList &venta);
    // The columns of a grid the user lays out, with those the display mode hides back in place.
    QList<GridColumn> columnasUsuario(DBGrid *grid) const;
    // "Elegir Columnas visibles..." on `grid`, under the display mode in force.
    void eligeColumnas(DBGrid *grid);
    void cargaProyectos(const QString &obra);
    void muestraProyecto(const QString &numPre);
    void muestraTipo(const QString &tipo);
    void muestraDia();
    void totalesACero();
    void muestraTotalesParte();
    void aspectoFacturado(bool facturado);
    void tituloObra();
    void datosObra(const QString &obra);
    void estadoBotones();
    QString obraCaja() const;

    TDMGeneral &m_dm;
    workreports::ClaveParte m_clave;
    workreports::ProyectosParte m_proyectos;
    QString m_obraProyectos;   // the works whose projects the list holds
    QString m_obraConfirmada;  // the works last accepted for reports (state, billing type)
    workreports::EstadoSeguridad m_seguridad;
    workreports::EstadosSeguridad m_estados;
    QString m_codiMostrado = QStringLiteral("-");
    QDate m_fechaMostrada;
    widgets::DocumentWindow *m_doc = nullptr;
    bool m_muestra = false;    // filling the boxes from the report: no key step
    bool m_codigoRechazado = false;   // the code rule refused the typed code: no free line
    workreports::TotalesParte m_mostrados;   // the eight totals shown
    int m_modoGuardado = -1;                 // the display mode stored in the settings
    // The grids whose columns the user chooses (materials, subcontract): their columns as the
    // user laid them out, and those of them the display mode keeps out of view.
    struct ColumnasUsuario {
        QList<GridColumn> columnas;
        QStringList ocultas;
    };
    QHash<DBGrid *, ColumnasUsuario> m_columnasUsuario;
};

extern QPointer<TFrmPartes> FrmPartes;

namespace workreports {

// The main menu's "Partes de Trabajo...": the window made (with a new report of the default
// works) or brought forward.
TFrmPartes *MuestraEntradaPartes(QMdiArea *area, TDMGeneral &dm);
// The window on the stored report of a key; false (the window left as it was) when the key
// has no report.
bool AbreParte(QMdiArea *area, TDMGeneral &dm, const QString &obra, const QString &presup, const QString &tipo,
               const QDate &fecha);

} // namespace workreports
