#pragma once
// Invoicing of a works' daily work reports (works billed by administration): the reports still
// open, what a selection of them amounts to, the invoice issued from them, and the closing of
// reports without an invoice. The window of the same name shows the list and the totals; what
// it writes is done here.
//
// An invoice of reports is one operation: its row, its client entry, the marks on every report
// billed and (when the company groups labour into lines) its lines are written together or not
// at all. Several workstations may tick the same report: the reports are checked open again
// under the lock of the reports' table before anything is written, so a report is billed or
// closed once, and the workstation that came second is told which reports were taken.

#include "sales/DirectInvoice.h"
#include "sales/InvoiceTotals.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class TDMGeneral;

namespace data {
class Connection;
class Dataset;
class Table;
} // namespace data

namespace sales {

// A work report offered for invoicing, with its stored totals (TotalParte.dbf).
struct ParteOfrecido {
    int numPart = 0;
    QString nobra, numPre, tipo;
    QDate fecha;
    QString notas;
    bool conTotales = false;   // it has a TotalParte.dbf row
    Currency manoObra, materiales, auxiliares, industriales;
    Currency total() const { return manoObra + materiales + auxiliares + industriales; }
};

// Which reports of a works are offered.
struct SeleccionPartes {
    QString obra;
    // Budget whose reports are offered; empty: every report of the works.
    QString numPre;
    // Closing: every report not invoiced yet. Invoicing: those of the billable kinds "A", "1",
    // "2", "3" and "4" only.
    bool cierre = false;
    QDate desde, hasta;   // report dates, both included; invalid: no limit
};

// The reports `s` selects, in date order.
QVector<ParteOfrecido> PartesOfrecidos(data::Connection &general, const SeleccionPartes &s);

// What ticked reports add to the invoice. Without grouping, each report counts its stored
// totals (0 without a totals row). With grouping (labour billed by category group), each labour
// line counts its hours billed at its group's price when the group has a price, else its own
// amount; materials, auxiliary means and subcontract work count their stored totals. A report
// counts the same whether it is ticked alone or with every other one.
class ImportesPartes {
public:
    explicit ImportesPartes(data::Connection &general);
    ~ImportesPartes();
    ImportesPartes(const ImportesPartes &) = delete;
    ImportesPartes &operator=(const ImportesPartes &) = delete;

    Currency Importe(const ParteOfrecido &p, bool agrupa);

private:
    struct Cursores;
    std::unique_ptr<Cursores> m_c;
};

// The works card row of budget `numPre` (FITPRE.DBF of the works' folder, NUMERO): its client,
// its retention flag and the holder data a printed proforma without client shows. With `primeraFila`,
// the card's first row when there is no budget or the budget has no row of its own.
struct FichaPresupuesto {
    bool existe = false;
    QString cliente;
    bool retIva = false;
    QString nom1, nif1, dir, cp, poblacio, telef1, nom2;
};
FichaPresupuesto LeeFichaPresupuesto(TDMGeneral &dm, const QString &obra, const QString &numPre, bool primeraFila = false);

// The invoice the window issues from the ticked reports.
struct FacturaDePartes {
    bool proforma = false;
    QString numEmp, serie, numero;   // as the window shows them; a number in use gives way
    QDate fecha;
    QString obra;
    QString numPre;                  // the budget chosen; empty: none
    QString denomPre;                // the reference text, else the budget's or works' name
    QString cliente;
    QString formaPago, descFormaPago;
    QString notas;
    Currency bruto;                  // the selection total, rounded to cents
    Porcentajes p;
    bool retIva = false;
    bool agrupa = false;             // labour grouped (AGMOB)
    bool lineasAgrupadas = false;    // the company writes the grouped summary as invoice lines
};

struct PartesFacturados {
    ClaveFactura clave;
    TotalesFactura totales;
    int apunte = 0;     // the client entry's number
    int lineas = 0;     // invoice lines written
    // A firm invoice without due dates for want of a payment method: what the user was told.
    QString avisoVencimientos;
};

// Issues the invoice of reports `partes` (report numbers). Refused with a data::DataError,
// nothing written, without a client (CompruebaClienteFactura), and, naming them, when a report
// is no longer open (another workstation billed or closed it). The rows of `dm`'s datasets over the tables written are read again after.
// A firm invoice without a payment method is issued without due dates, and the user is told.
PartesFacturados FacturaPartes(TDMGeneral &dm, const FacturaDePartes &f, const QList<int> &partes);

// Closes reports `partes` without an invoice on `fecha`: marked invoiced with that date and no
// company, series or number. Refused as above when one is no longer open.
void BloqueaPartes(TDMGeneral &dm, const QList<int> &partes, const QDate &fecha);

// Rebuilds the stored totals of `partes` (in the list's order) from their lines: a second header
// of the same works, budget, kind and date goes (its lines stay), the lines of the report's key
// take the report's number, and the totals row is written again from the lines' amounts.
// `avance` follows each report. One operation.
void RecalculaPartes(TDMGeneral &dm, const QVector<ParteOfrecido> &partes, const std::function<void(int hechos)> &avance = {});

} // namespace sales
