#pragma once
// "Mantenimiento de Clientes": the client card. One client at a time of the general module's
// Clientes under the table rules (codes, tax id, delete), with its further addresses, its
// account entries of the year and the balance before it, its invoices, its works and notes
// (the third-party card's pages, core/ui/ThirdPartyCard.h).
//
// While the card exists, new client rows take the next code (the new-record rule asks the
// card). Web and mail links open only as http/https or mailto addresses.

#include "core/ui/ThirdPartyCard.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class DBGrid;
class QMdiArea;
class QWidget;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmClientes : public ThirdPartyCard {
    Q_OBJECT
public:
    explicit TFrmClientes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmClientes() override;

    // Opens a checked link with the desktop; false when it could not (tests replace it).
    static std::function<bool(const QUrl &)> AbrirUrl;

    DBGrid *FacturasGrd = nullptr;
    DBGrid *ObrasGrd = nullptr;

    // Balances, invoice sums, addresses and works of the client shown.
    void CodigoEdtChange() override;
    void NuevoCliente();        // F2
    void SegundoTitularClick();
    // The header dialog on the invoice chosen in the "Facturas" list.
    void CambiarDatosFactura();
    // "Acceder a la Factura..." of the statement: the entry's invoice in the direct-invoice window.
    void AccederFactura();
    // Double click on the "Facturas" list: the invoice chosen, printed through the chooser of
    // its kind's reports.
    void ImprimeFacturaActual();
    // "Anticipos": the client's prices window on the client shown.
    void PreciosClick();
    // A supplier with the client's data, in a category chosen from the categories.
    void CrearProveedorClick();
    // Double click on the "Obras" list: that works opened as the works register opens it.
    void AbreObraActual();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QMdiArea *areaMdi() const;
    QWidget *paginaContabilidad();
    QWidget *paginaObras();

    std::unique_ptr<data::Table> m_obras;
    // The card of each works the site is read from (pointed at each works' folder in turn).
    std::unique_ptr<data::Table> m_fichaObras;
};

extern QPointer<TFrmClientes> FrmClientes;
