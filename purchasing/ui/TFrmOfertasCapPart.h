#pragma once
// "Ofertas por Obra [Capítulos | Partidas]": for one budget of a works, its offers; each holds
// budget rows taken from the cost dialog and one price column per invited supplier. The
// offers are the works folder's own tables, opened when a works is chosen.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class DBGrid;
struct GridColumn;
class DBMemo;
class QComboBox;
class QLabel;
class QToolButton;
class TDMGeneral;

namespace data {
class Connection;
class Table;
} // namespace data

class TFrmOfertasCapPart : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmOfertasCapPart(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmOfertasCapPart() override;

    QComboBox *ObraBox = nullptr, *PresupCombo = nullptr;
    QLabel *NombreObraLbl = nullptr, *NumPresupLbl = nullptr;
    QToolButton *BuscaObraBtn = nullptr, *BuscaPresupBtn = nullptr;
    DBGrid *OfertasGrd = nullptr, *LineasGrd = nullptr;
    QToolButton *AnadeProvBtn = nullptr, *QuitaProvBtn = nullptr, *PartidasBtn = nullptr, *TextoBtn = nullptr;
    DBMemo *TextoMemo = nullptr;
    QToolButton *ImprimirBtn = nullptr, *CerrarBtn = nullptr;

    // Closed until a works is chosen.
    data::Table *CabOferta() const { return m_cab.get(); }
    data::Table *DetOferta() const { return m_det.get(); }

    QString CodigoObra;
    QString CarpetaObra;
    // The budget the offers grid shows.
    QString Presupuesto() const;

    // The works typed into or chosen in the box: its tables and budgets; false (and said) for
    // a code that is not in the register, which changes nothing.
    bool CambiaObra();
    void CambiaPresupuesto();
    // "Selección del Presupuesto": the works' budgets in a look-up dialog.
    void BuscaPresupuesto();
    // Takes budget rows into the current offer through the cost dialog.
    void SeleccionaPartidas();
    // The supplier dialogs ask when `codigo` is empty.
    void AnadeProveedor(const QString &codigo = {});
    void QuitaProveedor(const QString &codigo = {});
    // The suppliers with a price column, in column order.
    QStringList ProveedoresOferta() const;
    // The award dialog of the offer's CODPROV column.
    void EligeContratista();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void abreTablas(const QString &carpeta);
    void cierraTablas();
    void CreaColumnasProveedores();
    void muestra();
    QString tituloColumna(const QString &codprov);
    QString filtroProveedores(bool conColumna) const;
    QVariant proveedorOfertado(const QString &titulo, const QList<GridColumn> &columnas);
    std::vector<data::Table *> cursoresLineas() const;
    void reestructura(const std::function<void()> &cambio);

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_prov;
    std::unique_ptr<data::Connection> m_conn;
    std::unique_ptr<data::Table> m_cab, m_cabAux, m_det, m_detAux, m_presup;
};

extern QPointer<TFrmOfertasCapPart> FrmOfertasCapPart;

namespace purchasing {
TFrmOfertasCapPart *MuestraOfertasCapPart(QMdiArea *area, TDMGeneral &dm);
// The budget rows chosen in the works' cost dialog (budget mode, items shown, budget `presup`
// preselected) go to dm.Selected; false when cancelled. Filled by the costs subsystem's wiring;
// empty in a program without it.
extern std::function<bool(QWidget *parent, TDMGeneral &dm, const QString &obra, const QString &presup)> SeleccionaFilasPresupuesto;
} // namespace purchasing
