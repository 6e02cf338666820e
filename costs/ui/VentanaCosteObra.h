#pragma once
// What the two cost windows of a works (by chapters and by budget items) have in common: the
// works shown at the top, the works' cost structure (CAPCOST.DBF of its folder) drawn as a tree
// on the left, the chapter commands given on that tree (Insert or "Nuevo Capítulo", Delete,
// "Reestruct."), Esc and "Cerrar". Each window puts its own figures to the right of the tree,
// below it, and its own buttons in the bottom bar, and says what choosing a node shows.

#include "core/ui/TMdiChild.h"
#include "costs/ArbolCostes.h"
#include "costs/ui/ObraCostes.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <QPointer>
#include <functional>
#include <memory>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TDMGeneral;

class VentanaCosteObra : public TMdiChild {
    Q_OBJECT
public:
    QString CodigoObra() const { return m_obra; }

    // Draws the tree again from the structure, with the window's figures.
    virtual void CargarArbol() = 0;
    // Shows the figures of the node `item` stands for.
    virtual void MuestraNodo(QTreeWidgetItem *item) = 0;

    // A hand-made chapter through "Nuevo Capítulo de Coste" (Insert on the tree); Delete on the
    // tree deletes the chapter chosen when it is hand-made; "Reestruct." rebuilds the structure
    // from the budgets, keeping hand-made chapters. The tree is drawn again after each.
    void NuevoCapitulo();
    void BorraCapitulo();
    void Reestructura();

    // The node of the tree whose caption is `titulo`, or null.
    QTreeWidgetItem *BuscaNodo(const QString &titulo) const;

    // Tests answer the window's dialogs instead of the user: the hook gets the dialog filled and
    // returns the result it wants (it may type into it first).
    std::function<int(QDialog &)> RespondeDialogo;

    data::Table *CapCostes = nullptr;
    data::Table *Presupuesto = nullptr;

    QLineEdit *ObraEdt = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QTreeWidget *EstructuraTree = nullptr;
    QPushButton *AltaCapBtn = nullptr;
    QPushButton *ReestructBtn = nullptr;
    QPushButton *CerrarBtn = nullptr;

protected:
    VentanaCosteObra(TDMGeneral &dm, QWidget *parent);
    ~VentanaCosteObra() override;

    // Opens works `obra`: its folder's tables, the works' code and name at the top, the general
    // module's works list on it; then `despues` (inside the same data action) and the tree.
    // False (told) when the works cannot be shown.
    bool abreObra(const QString &obra, const std::function<void()> &despues);
    // More tables of the works folder for the window, opened on `conn` when the works changes;
    // the window lets its old ones go here, while their folder is still open.
    virtual void abreOtras(data::Connection &conn);
    // The certification the restructure copies certified-only items from; none by default.
    virtual data::Dataset *certificacionEstructura() const { return nullptr; }

    // The structure's nodes drawn again (items with `conPartidas`), signals held meanwhile.
    void dibujaArbol(bool conPartidas);
    const costs::NodoCoste *nodo(QTreeWidgetItem *item) const;
    // CapCostes on the row of node `n`, its range and filter lifted; false when `n` has no row
    // or it is gone.
    bool situaEnNodo(const costs::NodoCoste &n);
    int ejecuta(QDialog &dlg);

    // The bottom bar: "Nuevo Capítulo", the window's `otros`, "Reestruct." (hint
    // `ayudaReestruct`), then "Cerrar" at the right.
    void ponPie(const QList<QPushButton *> &otros, const QString &ayudaReestruct);

    // A framed, right-aligned box for a figure, `chars` characters wide.
    static QLabel *Caja(QWidget *parent, int chars);

    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    TDMGeneral &m_dm;
    QString m_obra;
    costs::ArbolCostes m_arbol;
    QVBoxLayout *Principal = nullptr;   // top bar, tree and right side; the window adds below
    QHBoxLayout *Cabecera = nullptr;    // the top bar
    QWidget *Derecha = nullptr;         // right of the tree, the window's own
    QVBoxLayout *DerechaLayout = nullptr;

private:
    void abreTablas(const QString &carpeta);

    std::unique_ptr<data::Connection> m_conn;
    std::unique_ptr<data::Table> m_capCostes, m_presupuesto;
};

// Opens (or brings forward) window `W` inside `area` on the program's current works, or on one
// the works search asks for; nothing when the search is cancelled or a new window cannot show
// the works. `nueva` tells whether the window was made now.
template <class W>
W *MuestraVentanaCosteObra(QMdiArea *area, TDMGeneral &dm, QPointer<W> &global, bool *nueva = nullptr)
{
    const QString obra = costs::ObraParaCostes(area, dm);
    if (obra.isEmpty())
        return nullptr;
    const bool hecha = !global;
    W *w = ShowMdiChild(area, global, dm);
    if (!w->PonObra(obra) && hecha) {
        w->close();
        return nullptr;
    }
    if (nueva)
        *nueva = hecha;
    return w;
}
