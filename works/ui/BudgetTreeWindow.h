#pragma once
// Base of the windows over a works' budget tree (the budget editor, the certification window,
// and those that list a budget's chapters and items the same way). It lays out what they share:
//
//   [tree button] works code  works name ...........................  [window's tool bar]
//   [ControlPanel: "Ir al Resumen por Capítulos", shown while the tree is hidden]
//   +-- PanelArbre ----------+-- the window's own pages (Derecha()) ---------------------+
//   | EstructuraTree          |                                                           |
//   | "Actualizar Arbol"      |                                                           |
//   | (window's extras)       |                                                           |
//   +-------------------------+-----------------------------------------------------------+
//
// and the tree's behaviour: the tree button and F8 show or hide the tree (building it when
// empty), choosing a node runs the window's MuestraNodo (errors shown, a silent abort shows
// nothing), "Ir al Resumen por Capítulos" goes to the first node. The window fills the tree
// (CargarArbol) through EstructuraTree->Load with its own BudgetTree::Rules.

#include "core/ui/TMdiChild.h"
#include "works/ui/BudgetTree.h"
#include "works/ui/TFrmDatos.h"

#include <QStyle>
#include <functional>
#include <optional>
#include <initializer_list>

class DBGrid;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;

class BudgetTreeWindow : public TMdiChild {
    Q_OBJECT
public:
    // --- Components --------------------------------------------------------------------------
    QToolButton *VerArbreBtn = nullptr;
    QLabel *NumeroObraDbLbl = nullptr, *DenominacionObraDBLbl = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QWidget *ControlPanel = nullptr;
    QWidget *PanelArbre = nullptr;
    works::BudgetTree *EstructuraTree = nullptr;
    QPushButton *ActBtnPnl = nullptr;

    // --- Tree --------------------------------------------------------------------------------
    // Builds the tree again from the window's table (the hourglass shown, choosing nodes doing
    // nothing meanwhile).
    void CargarArbol();
    // Shows the rows under `node` (null: nothing selected).
    virtual void MuestraNodo(QTreeWidgetItem *node) = 0;
    QTreeWidgetItem *NodoSeleccionado() const;
    QTreeWidgetItem *NodoDeRegistro(uint32_t recno) const { return EstructuraTree->NodeOf(recno); }
    QTreeWidgetItem *NodoPresupuesto(const QString &numPre) const { return EstructuraTree->BudgetNode(numPre); }
    static int ImagenNodo(const QTreeWidgetItem *node) { return works::BudgetTree::ImageOf(node); }
    static uint32_t RegistroNodo(const QTreeWidgetItem *node) { return works::BudgetTree::RecordOf(node); }
    // Makes `node` current and shows it (once).
    void SeleccionaYMuestra(QTreeWidgetItem *node);

    // The picture of a decomposition line's type: "0" labour, "1" materials, "2" machinery,
    // "3" subcontract work.
    static QIcon LineTypePicture(int tipo);

protected:
    // `nombre` and `titulo`: the window's object name and its caption until it is bound.
    BudgetTreeWindow(QWidget *parent, const char *nombre, const char *titulo);

    // The right-hand side of the window, for its pages (a vertical layout without margins).
    QWidget *Derecha() const { return m_derecha; }
    // A page of the window: a bold title (its header row leaves room for the window's labels
    // on the right) over a grid with footers; without `titulo`, the grid alone. Names are the
    // objects' names.
    struct Pagina {
        QWidget *page = nullptr;
        QHBoxLayout *cabecera = nullptr;
        QLabel *titulo = nullptr;
        DBGrid *grid = nullptr;
    };
    Pagina NuevaPagina(const char *pagina, const char *titulo, const char *rejilla);
    // The window's pages over its texts (the item's description...) in a splitter named `nombre`
    // that fills Derecha(); the pages take the larger part.
    QSplitter *PaginasSobreTextos(QWidget *paginas, QWidget *textos, const char *nombre);
    QVBoxLayout *PanelArbreLayout() const { return m_panelArbre; }
    QSplitter *SplitterArbol() const { return m_split; }

    // An action of the window's menus and tool bars: its icon from the theme (with a fallback),
    // and `run` with its errors shown. An action that changes the works names its operation:
    // it stays disabled while the window's right refuses it, and refuses when reached by a key.
    QAction *Accion(const char *name, const char *caption, const char *theme, QStyle::StandardPixmap fallback,
                    std::function<void()> run, std::optional<data::Operacion> op = std::nullopt);
    // Shows `campos` of `ds` with `formato` ("###,###,##0.00"), and types them so when they are
    // stored fields.
    static void FormatoCampos(data::Dataset &ds, std::initializer_list<const char *> campos, const QString &formato);
    // The line types of a decomposition ("Mano de Obra...", "Materiales...", "Maquinaria...",
    // "Industriales...", data 0 to 3) added to `menu`, each choosing its type through `elige`.
    void MenuTiposLinea(QMenu *menu, std::function<void(int tipo)> elige);

    // Fills EstructuraTree (its rules set, `Load` run).
    virtual void LeeArbol() = 0;
    // The note of a budget or chapter (NOBRA, NUMPRE, CAP, "0000") in `notas`, in edit: the
    // stored one, or a new one with those keys. True when it is new.
    static bool EditaNota(data::Table &notas, const QString &nobra, const QString &numpre, const QString &cap);
    // The window's delete, which Del in the tree runs.
    QAction *AccionBorrar = nullptr;

    // The tree's Tag: 9 while it is built, 1 while a node is shown (choosing nodes meanwhile
    // does nothing), 0 otherwise.
    int m_treeTag = 0;

    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *m_derecha = nullptr;
    QVBoxLayout *m_panelArbre = nullptr;
    QSplitter *m_split = nullptr;
};

// Registers the window class `W` (a BudgetTreeWindow with `Enlaza(TDMObra *)`) as the works
// windows' `tag`: made for a navigator, bound to its works module.
template <class W>
void RegistraVentanaArbol(int tag)
{
    RegistraVentanaObra(tag, {[](TFrmDatos &) -> TMdiChild * { return new W; },
                              [](TMdiChild &w, TDMObra *dm) {
                                  if (auto *p = qobject_cast<W *>(&w))
                                      p->Enlaza(dm);
                              }});
}
