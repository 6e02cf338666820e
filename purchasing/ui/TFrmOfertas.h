#pragma once
// "Ofertas Por Obra": for one works, the list of materials to buy and, page by page, each
// invited supplier's offer for them beside the card's and the supplier's list prices; one
// supplier can be accepted. Prints a supplier's offer or the comparison of all of them.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmOfertas : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmOfertas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmOfertas() override;

    QComboBox *ObraBox = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QToolButton *BuscaObraBtn = nullptr, *FichaObraBtn = nullptr;
    QTabBar *Paginas = nullptr;
    QToolButton *AnadeProvBtn = nullptr, *QuitaProvBtn = nullptr, *SeleccionaBtn = nullptr, *BorraTodoBtn = nullptr;
    QLineEdit *GrupoEdt = nullptr;
    DBGrid *OfertasGrd = nullptr;
    QToolButton *ImprimirBtn = nullptr, *PreciosBtn = nullptr, *CerrarBtn = nullptr;
    data::Table &Ofertas() const { return *m_ofertas; }

    // The supplier of the page shown (empty on "Materiales Seleccionados").
    QString ProveedorActual;
    QString Obra() const;

    // The works typed or chosen: its pages built again; false (and said) for a works that is
    // not in the register.
    bool CambiaObra();
    void CambiaPagina();
    // Adds supplier `codigo` (empty: the supplier search asks).
    void AnadeProveedor(const QString &codigo = {});
    void QuitaProveedor();
    void SeleccionaProveedor();
    void BorraOferta();
    void BuscaMaterialLinea();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void paginas();
    void muestra();
    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_mat, m_prov, m_precios, m_ofertas;
    QString m_obra;
};

extern QPointer<TFrmOfertas> FrmOfertas;

namespace purchasing {
TFrmOfertas *MuestraOfertas(QMdiArea *area, TDMGeneral &dm);
} // namespace purchasing
