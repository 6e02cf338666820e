#pragma once
// "Movimientos de Almacen": the warehouse keeper's window for the documents of one kind
// (entries, exits to works, returns from works, returns to suppliers). It edits the general
// module's CabExistencias and DetExistencias, whose rules move the stock and write the work
// reports; the window chooses the works, the date and the project, types lines in its line
// panel, finds documents, prints them and re-links them to their reports.

#include "core/ui/TMdiChild.h"
#include "purchasing/ReglasAlmacen.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QVector>

#include <functional>

class DBComboBox;
class DBEdit;
class DBEditNum;
class DBGrid;
class DBText;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class TDMGeneral;
struct ProyectoObra;
namespace widgets {
class DocumentWindow;
}

class TFrmMovimientosAlmacen : public TMdiChild, public purchasing::VentanaAlmacen {
    Q_OBJECT
public:
    explicit TFrmMovimientosAlmacen(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmMovimientosAlmacen() override;

    int TipoMovimiento_ = 0;
    bool CabeceraSalida = false;

    QToolBar *ToolBar = nullptr;
    QAction *BuscarBtn = nullptr, *NuevoDocBtn = nullptr, *BorrarBtn = nullptr, *ActualizarBtn = nullptr,
            *ImprimirBtn = nullptr, *ObservBtn = nullptr;
    QFrame *CabeceraPanel = nullptr, *LineaPanel = nullptr;
    QLabel *ObraLbl = nullptr, *NumLbl = nullptr, *DiaSemanaLbl = nullptr, *PresupLbl = nullptr, *UbicaLbl = nullptr;
    QComboBox *BuscaObras = nullptr;
    QToolButton *BuscaObrasBtn = nullptr;
    DBText *NombreObraTxt = nullptr, *NumeroTxt = nullptr;
    QDateEdit *FechaEdt = nullptr;
    DBGrid *MovimientosGrd = nullptr;
    DBEdit *BuscaCodiMatEdt = nullptr, *UbicacionEdt = nullptr, *ProveedorEdt = nullptr, *AlbaranEdt = nullptr;
    QToolButton *BuscaMaterialBtn = nullptr, *BuscaProveedorBtn = nullptr, *BuscaPresupBtn = nullptr;
    DBText *DescripcionTxt = nullptr, *NombreProveedorTxt = nullptr;
    DBEditNum *CantidadEdt = nullptr, *PCompraEdt = nullptr, *DescuentoEdt = nullptr, *PFacturaEdt = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    DBComboBox *TipoParteCombo = nullptr;
    QCheckBox *ActualizaPreciosChk = nullptr;
    QPushButton *GuardarBtn = nullptr, *NuevoBtn = nullptr, *FichaBtn = nullptr, *PreciosBtn = nullptr;
    QMenu *GridMenu = nullptr;
    QAction *AbreParteAct = nullptr;

    // --- What the rules read ----------------------------------------------------------------
    bool EsFormaActiva() const override;
    int TipoMovimiento() const override { return TipoMovimiento_; }
    QString ObraVentana() const override;
    QString ProyectoVentana() const override;
    void CodigoRechazado() override;
    void CodigoResuelto(const QString &codigo) override;
    void LineaGuardada() override;

    // Lays the window out for kind `tipo` and shows its document of the date box.
    void Prepara(int tipo);
    // The document of the boxes (works, kind, date): shown when it exists; else, with the
    // header browsed, a new one is started.
    void BuscaDocumento(bool creaSiFalta);
    // The works box was given a whole code (typed or chosen): checked, its projects listed,
    // the header takes it. False when refused.
    bool ObraTecleada(const QString &codigo);
    // Leaving the works box: the works' state is settled. False when the works cannot take
    // documents (the box is emptied).
    bool SaleDeObra();
    // The header panel was left: the header is saved and the lines take over.
    void SaleDeCabecera();
    void NuevoDocumento();
    void NuevaLinea();
    void GuardaLinea();
    void EliminaLinea();
    void BorraDocumento();
    void BuscaMovimientos();
    void Actualiza();
    void Observaciones();
    void Imprime();
    // Activation: the print drop-down of the main window is refilled with the catalogue's
    // warehouse-document reports; each previews the document shown.
    void Activa();
    // An entry of the print drop-down: report `nombre` on the document shown.
    void ImprimeInforme(const QString &nombre);
    void AbreParteLinea();
    void FichaMaterial();
    // The searches of the line panel's material, supplier and budget, and the budget chosen.
    void BuscaMaterial();
    void BuscaProveedor();
    void BuscaPresupuesto();
    void EligeProyecto(int index);
    // One of the window's keys (F3, F4, F10, Ctrl+N, Ctrl+G, Ctrl+D, Ctrl+Del, Ctrl+F12), wherever
    // the focus is in it.
    void TeclaVentana(QKeyEvent *e);
    // The text delivery note of the shown document, one line of text each.
    QStringList AlbaranTexto();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void estadoCabecera();
    void estadoLineas();
    void llenaProyectos(const QString &obra);
    void borraVacio();
    QString tipoObra(const QString &obra);

    TDMGeneral &m_dm;
    QVector<ProyectoObra> m_proyectos;
    widgets::DocumentWindow *m_doc = nullptr;
    bool m_cerrando = false;
    bool m_sigueActivacion = false;
};

extern QPointer<TFrmMovimientosAlmacen> FrmMovimientosAlmacenVentana;

// "Búsqueda de Movimientos [...]": the documents of one kind; answers the chosen one's NUM.
class TFrmBuscaMovimientos : public QDialog {
    Q_OBJECT
public:
    TFrmBuscaMovimientos(TDMGeneral &dm, int tipo, QWidget *parent = nullptr);
    ~TFrmBuscaMovimientos() override;
    DBGrid *Grid = nullptr;
    QLineEdit *NumeroEdt = nullptr;
    QLabel *EncontradoLbl = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;
    int Elegido() const { return m_elegido; }

private:
    TDMGeneral &m_dm;
    int m_elegido = -1;
};

namespace purchasing {

// Opens (or brings forward) the document window for kind `tipo` (0 to 4).
TFrmMovimientosAlmacen *MuestraMovimientosAlmacen(QMdiArea *area, TDMGeneral &dm, int tipo);

// "Recálculo de Documentos de Almacén", modal.
void MuestraRecDocAlmacen(QWidget *parent, TDMGeneral &dm);

} // namespace purchasing
