#pragma once
// "Imputación de Costes a Obra": where a cost goes. A tree for one works, in one of two modes:
// the works' cost structure ("C"), or its budgets (any other mode; "P" with multiple selection).
// Reached through SeleccionaCosteObra, which leaves the choice in TDMGeneral (CosteObra...
// CosteDesc, and Selected in mode "P"), or used directly: a window makes its own dialog,
// prepares it, puts the works code in and, after OK, reads the choice (PresupElegido,
// CapElegido, SubcapElegido) or the current row of CapCostes.
//
// The dialog works on tables of its own, opened on the works folder of the code shown.

#include "costs/ArbolCostes.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDMGeneral;

class TFrmImputaCostes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImputaCostes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmImputaCostes() override;

    // --- What the caller sets before showing ----------------------------------------------
    // "C" cost structure; "P" budgets, several nodes; anything else budgets, one node.
    void SetModo(const QString &modo);
    QString Modo() const { return m_modo; }
    // Items (NIVEL 9) listed in the cost structure.
    bool MostrarPartidas = false;
    // The row whose imputation "&Borrar" removes, and its kind ("" account entry, "O" labour,
    // "M" material, "I" subcontract line). "&Borrar" shows only when a row is named: without
    // one it would clear whatever row happens to be current elsewhere.
    void NombraImputado(data::Dataset *ds, const QString &tipoLinea);
    // Characters the imputed row keeps of an item number (6; 3 in account entries and
    // subcontract lines). An item whose number is longer is refused when picked, never cut.
    int AnchoPartida = 6;
    // The imputation the tree preselects (works, budget, chapter) and the selection panel shows.
    void MuestraImputacion(const costs::ImputacionActual &actual);
    void MuestraPanelObra(bool visible);
    // Puts a works code in the works box: the tables move to its folder and the tree is built.
    // False (and the tables stay) when it is no works of the register.
    bool PonObra(const QString &codigo);

    // --- The choice -----------------------------------------------------------------------
    QString PresupElegido, CapElegido, SubcapElegido, DescElegida;
    QString Obra() const { return m_obra; }

    // --- Data sets on the works folder (null until a works is put in) ----------------------
    data::Table *CapCostes = nullptr;
    data::Table *Presupuesto = nullptr;
    data::Table *Certificacion = nullptr;

    // --- Controls ---------------------------------------------------------------------------
    QFrame *PanelObra = nullptr;
    QComboBox *ObraEdt = nullptr;
    QToolButton *BuscaObraBtn = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QTreeWidget *Arbol = nullptr;
    QFrame *PanelDescripcion = nullptr;
    QPlainTextEdit *DescripcionMemo = nullptr;
    QFrame *PanelSeleccion = nullptr;
    QLabel *PresupSelLbl = nullptr, *CapSelLbl = nullptr, *DescPresupSelLbl = nullptr, *DescCapSelLbl = nullptr;
    QPushButton *DescripcionBtn = nullptr;
    QPushButton *RefrescarBtn = nullptr;
    QPushButton *BuscarBtn = nullptr;
    QPushButton *CrearBtn = nullptr;
    QPushButton *BorrarBtn = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;
    QAction *VerPartidasAct = nullptr;

    // --- Steps (the buttons' and the tree's) -------------------------------------------------
    void ConstruyeArbol();
    void NodoElegido(QTreeWidgetItem *item);
    // The node of the tree whose caption is `titulo`, or null.
    QTreeWidgetItem *BuscaNodo(const QString &titulo) const;
    // "&Aceptar"'s steps; `cerrar` false for a double click. False when closing is refused.
    bool Aceptar(bool cerrar = true);
    void Cancelar();
    void Borrar();
    void Buscar();
    void Refrescar();
    void CambiaDescripcion(bool on);
    void CambiaVerPartidas();

    // The node of an item of the tree, for tests and callers: index in the last tree built.
    const costs::ArbolCostes &ArbolActual() const { return m_arbol; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void abreTablas(const QString &carpeta);
    void actualizaPaneles();
    void muestraSeleccion();
    const costs::NodoCoste *nodo(QTreeWidgetItem *item) const;
    bool puedeCerrar();

    TDMGeneral &m_dm;
    QString m_modo;
    QString m_obra;
    std::unique_ptr<data::Connection> m_conn;
    std::unique_ptr<data::Table> m_capCostes, m_presupuesto, m_certificacion;
    costs::ArbolCostes m_arbol;
    costs::ImputacionActual m_actual;
    QPointer<data::Dataset> m_imputado;
    QString m_tipoLinea;
    bool m_construyendo = false;
    const costs::NodoCoste *m_elegido = nullptr;
};

// The dialog for works `obra` in mode `modo`, with items listed when `mostrarPartidas`, the works
// panel when `mostrarObra`, and budget `presup` alone when given. Returns the works code, or empty
// when cancelled; the choice goes to `dm.CosteObra`, `CostePresup`, `CosteCap`, `CosteSubcap`,
// `CosteDesc` (all emptied first) and, in mode "P", the chosen budget rows to `dm.Selected`.
// `imputado` (may be null) is the row "&Borrar" clears, of kind `tipoLinea`; the width of its item
// field (PARTCOST or SUBCAP) limits the item numbers that may be picked.
QString SeleccionaCosteObra(TDMGeneral &dm, QWidget *parent, const QString &obra, const QString &modo,
                            bool mostrarPartidas, bool mostrarObra, const QString &presup,
                            data::Dataset *imputado = nullptr, const QString &tipoLinea = {});
