#pragma once
// The material offers of a works (OFERTAS.dbf): the works' list of materials to buy (rows
// without supplier) and, for each supplier invited, that supplier's row for every material of
// the list; at most one supplier of a works is accepted (SELECTED on all its rows). Every
// change over several rows is all or nothing.

#include <QString>
#include <QVector>

namespace data {
class Connection;
class Dataset;
} // namespace data

namespace purchasing {

// One supplier of a works' offer, in supplier order.
struct ProveedorOferta {
    QString codigo;
    bool seleccionado = false;
};

class OfertasObra {
public:
    explicit OfertasObra(data::Connection &general);

    // The suppliers with rows in works `obra`'s offer.
    QVector<ProveedorOferta> Proveedores(const QString &obra) const;
    // Whether supplier `proveedor` has rows in the works' offer.
    bool TieneProveedor(const QString &obra, const QString &proveedor) const;
    // Gives supplier `proveedor` a row (its offer name `grupo`) for every material of the
    // works' list it has none for; quantity and prices stay empty. Returns the rows added.
    int Sincroniza(const QString &obra, const QString &proveedor, const QString &grupo);

    enum class Aceptacion { Hecha, YaAceptada };
    // Marks every row of `proveedor` accepted, unless another supplier of the works is.
    Aceptacion Acepta(const QString &obra, const QString &proveedor);

    enum class Retirada { Hecha, Seleccionado };
    // Deletes the supplier's rows of the works, unless it is the accepted one.
    Retirada RetiraProveedor(const QString &obra, const QString &proveedor);
    // Deletes every row of the works: the list and every supplier's offer.
    int BorraOferta(const QString &obra);
    // A material leaves the works' list: its rows of every supplier of this works go with it.
    int BorraMaterialDeProveedores(const QString &obra, const QString &codmat);

private:
    data::Connection &m_general;
};

// The supplier price columns of an offer row: the supplier's reference, its cost and net
// price for the material; nothing found (or a row of the list) leaves them empty.
struct PrecioProveedorOferta {
    bool encontrado = false;
    QString referencia;
    double coste = 0, neto = 0;
};
PrecioProveedorOferta PrecioDeProveedor(data::Dataset &precios, const QString &proveedor, const QString &codmat);

} // namespace purchasing
