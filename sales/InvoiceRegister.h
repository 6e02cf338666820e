#pragma once
// The invoice register's rules over the general module's invoices (dm.Facturas): which
// invoices a tab shows for a year and a company, the totals of what is shown, the lock, the
// delete that frees the work reports an invoice billed, the selection of the relation of
// invoices and of the register's filter, and the search of an invoice by its number.

#include "data/Currency.h"

#include <QChar>
#include <QDate>
#include <QString>

class TDMGeneral;

namespace data {
class Dataset;
}

namespace sales {

// The register's tabs, in their order.
enum PestanaFacturas {
    PestanaAdministracion = 0,
    PestanaCertificaciones = 1,
    PestanaDirectas = 2,
    PestanaRectificativas = 3,
    PestanaProformas = 4,
    PestanaTodas = 5,
    PestanaPosicionGlobal = 6,
};

// The kind of invoice of tabs 0 to 4 ("A", "C", "D", "R", "P"); empty for the others.
QString TipoDePestana(int pestana);
// The tab of an invoice kind's first letter; -1 for any other letter.
int PestanaDeTipo(const QString &tipo);

struct SeleccionRegistro {
    int pestana = PestanaAdministracion;
    int anyo = 0;
    QString empresa;               // NUMEMP of the company shown
    bool todas = false;            // every company
    bool incluirProformas = false; // "Incluir Facturas Proforma" (tab "TODAS")
};

// Orders, ranges and filters `facturas` on what the tab shows.
void AplicaSeleccionRegistro(data::Dataset &facturas, const SeleccionRegistro &s);
// The filter of the "Incluir Facturas Proforma" box: nothing when ticked.
QString FiltroProformas(bool incluir);

struct TotalesRegistro {
    data::Currency basImp, totBen, totRet, totIva, totFactura;
};
// The sums of the invoices in view; the current row is kept.
TotalesRegistro SumaTotalesRegistro(data::Dataset &facturas);

// Locks the invoice `facturas` stands on, or unlocks it, after the question; true when changed.
bool CambiaBloqueoFactura(data::Dataset &facturas);

// Deletes the invoice `dm.Facturas` stands on, with its question. A locked invoice is refused
// ("No se puede borrar la factura. Está Bloqueada"). The work reports an administration or
// proforma invoice billed become invoiceable again, and the invoice goes with its client
// entry, lines and due dates by its delete rule: all of it or nothing. True when deleted.
bool BorraFacturaRegistro(TDMGeneral &dm);

// What the relation of invoices and the register's filter select.
struct ParametrosRelacion {
    QString empresa;
    int tipo = 0;            // 0 every kind; 1..5 "A", "C", "D", "R", "P"; past 5: no kind
    QDate desde, hasta;
    QString cliente, obra, presupuesto;
    int orden = 0;           // 0 client, 1 kind, 2 date, 3 works
};
// The kind of a kind index of the parameters; empty for "<Todas>" and past the list.
QString TipoDeIndice(int tipo);
// The order fields of an order index.
QString OrdenRelacion(int orden);
// The filter of the parameters (kind, dates, client, works, budget), typed texts quoted as
// literals; with `sinProformas` the series "PROF" is left out.
QString FiltroRelacion(const ParametrosRelacion &p, bool sinProformas);
// The parameters a relation starts with from the register: its company, the year's dates and
// the kind of its tab (no kind on "TODAS"; past the list on "Posición Global").
ParametrosRelacion ParametrosDesdeRegistro(const SeleccionRegistro &s);
// The register's "&Filtrar": order, company range and filter of the parameters on `facturas`.
void AplicaFiltroRegistro(data::Dataset &facturas, const ParametrosRelacion &p);

// The invoice-number search: positions dm.Facturas ("F"), dm.Saldos ("E") or
// dm.Vencimientos ("V") on the row of series `serie` and number `numero` (zero-padded to 6).
// False when there is none or the mode is unknown.
bool LocalizaFacturaPorNumero(TDMGeneral &dm, QChar modo, const QString &serie, const QString &numero);

} // namespace sales
