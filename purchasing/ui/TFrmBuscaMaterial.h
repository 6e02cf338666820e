#pragma once
// "Búsqueda de Materiales": the modal search that hands a material code back to whoever
// asked (the material card, the budget, price base and certification windows...). It reads
// the materials through cursors of its own, so the general module's datasets keep their
// position and order.

#include <QDialog>

#include <memory>

class DBGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmBuscaMaterial : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaMaterial(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmBuscaMaterial() override;

    data::Table &Materiales() const { return *m_mat; }

    QLineEdit *ValorEdt = nullptr;
    QComboBox *OrdenCombo = nullptr;
    DBGrid *Grid = nullptr;
    QTabBar *ModoTab = nullptr;   // 0 " Busqueda ", 1 " Filtro "
    QToolButton *FamiliasBtn = nullptr, *CodigoBtn = nullptr, *FiltroBtn = nullptr;
    QMenu *FamiliasMenu = nullptr;
    QCheckBox *DesactualizadosChk = nullptr;
    QLabel *ContadorLbl = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // Only the materials of `familia`, in family and code order.
    void RestringeFamilia(const QString &familia);
    // Description order, on the first description at or after `texto`.
    void Posiciona(const QString &texto);
    // What the search box does with `texto` (search or filter, by the tab).
    void ValorCambiado(const QString &texto);
    // Rebuilds the families menu (one entry per family by description, then "Mostrar Todas").
    void CargaFamilias();
    // Only the materials of the family with this description; an empty one shows them all.
    void FiltraFamilia(const QString &descripcion);
    void MostrarTodas();
    // F5: the code asked for (padded to 15) and, when found, the window closes with it.
    void BuscaCodigo();
    bool BuscaCodigo(const QString &tecleado);
    // F6: the rows whose column `campo` holds `texto` (in capitals).
    void FiltroPalabras();
    void FiltraPalabras(const QString &campo, const QString &texto);
    // The code of the current row.
    QString Codigo() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void done(int r) override;

private:
    void cuenta(bool minuscula = false);
    void cambiaOrden();
    void filaCambiada();

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_fam, m_mat;
    QString m_campo;   // the field the search box looks in
};

namespace purchasing {
// Opens the search (restricted to `familia`, positioned on `texto`) and answers the chosen
// material's code, empty when cancelled.
QString BuscaMaterial(TDMGeneral &dm, QWidget *parent, const QString &familia = {}, const QString &texto = {});
} // namespace purchasing
