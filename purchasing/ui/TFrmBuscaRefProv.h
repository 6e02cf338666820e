#pragma once
// "Búsqueda de Mateiales por Referencia de Proveedor": the supplier price list browsed by the
// suppliers' own references, optionally one supplier's only; answers the material the chosen
// reference belongs to.

#include <QDialog>

#include <memory>

class DBGrid;
class QLabel;
class QLineEdit;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmBuscaRefProv : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaRefProv(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmBuscaRefProv() override;

    QLineEdit *ValorEdt = nullptr;
    DBGrid *Grid = nullptr;
    QToolButton *ProveedorBtn = nullptr;
    QLabel *ContadorLbl = nullptr;
    data::Table &Precios() const { return *m_precios; }

    // The material of the current row.
    QString Codigo() const;
    // Only supplier `codigo`'s rows (empty: every supplier again).
    void FiltraProveedor(const QString &codigo);

private:
    void cuenta();
    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_mat, m_prov, m_precios;
};

namespace purchasing {
// The search by supplier reference: the chosen row's material code, empty when cancelled.
QString BuscaReferenciaProveedor(TDMGeneral &dm, QWidget *parent);
} // namespace purchasing
