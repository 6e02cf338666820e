#pragma once
// The direct invoice: an invoice written line by line in its window, without work reports or
// certifications behind it. The window keeps its lines in memory (a MemTable with the
// structure of DetFraCli) and hands them, with what its header shows, to the issue below.
//
// The issue writes the invoice row, its lines and its client entry as one write scope: all of
// it or nothing. An invoice saved again under the key it has is rewritten in place; any other
// save is a new invoice under a number taken under the invoices' lock, and the invoice it
// replaces (a proforma converted to a firm invoice, the old key of an invoice moved to another
// company) goes only once the new one stands.

#include "sales/InvoiceTotals.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDMGeneral;

namespace data {
class Dataset;
class MemTable;
} // namespace data

namespace sales {

// The key of a stored invoice; empty number: none.
struct ClaveFactura {
    QString numEmp, serie, numero;
    bool vacia() const { return numero.trimmed().isEmpty(); }
    bool operator==(const ClaveFactura &o) const
    {
        return numEmp.trimmed() == o.numEmp.trimmed() && serie.trimmed() == o.serie.trimmed() &&
               numero.trimmed() == o.numero.trimmed();
    }
};

// The kinds the window offers: proforma or firm; firm in plain numbering, letter series A, B
// or C (1 to 3), or rectifying.
struct TipoFacturaDirecta {
    bool proforma = false;
    bool rectificativa = false;
    int serieLetra = 0;   // 0 none, 1 "A", 2 "B", 3 "C"
};

// TIPFACT of the kind: "P", "R", "D", "1", "2" or "3".
QString LetraTipoFactura(const TipoFacturaDirecta &t);

// The number the window shows for a new invoice of kind `tipFact` of company `numEmp`: the
// series ("PROF" or the year of `hoy`) and the next free number of that kind.
ClaveFactura NumeroPropuesto(TDMGeneral &dm, const QString &numEmp, const QString &tipFact, const QDate &hoy);

// What the window's header shows when the invoice is issued.
struct FacturaDirecta {
    ClaveFactura clave;           // company, series and number shown
    bool numeroTecleado = false;  // the user typed the number: it is never replaced by another
    QString tipFact;              // LetraTipoFactura
    QDate fecha;
    QString cliente, nobra, numPre, formaPago, referencia, notas;
    QString moneda = QStringLiteral("EUR");
    double valor = 1;
    Porcentajes p;
    bool retIva = false;
    // An amount paid on account that the invoice deducts (given in its header dialog) and its
    // text: kept, and counted, whenever the invoice is saved again.
    Currency aCuenta;
    QString descACuenta;
    // The stored invoice the window holds (loaded, or issued before): saved again under the
    // same key it is rewritten; under another key it is removed once the new one stands.
    ClaveFactura guardada;
};

// The working lines of the window: a MemTable with DetFraCli's fields and the calculated
// POS (position), TOTFACT and TOTCOST (quantity times unit sale or cost price) and TIPOLINEA
// (TIPLIN in words: typing one of the two words sets TIPLIN), open, in ORD order.
void CreaLineasFactura(TDMGeneral &dm, data::MemTable &lineas);

// A line's VAT kind in words, as the totals count it: "Aplicar IVA" for "I" or empty,
// "Exenta IVA" for any other TIPLIN.
QString TextoTipoLinea(const QString &tipLin);
// TIPLIN of "Aplicar IVA" ("I") or "Exenta IVA" ("S"); the letters themselves are taken too.
// Anything else is refused (data::DataError) and TIPLIN keeps its value.
QString TipoLineaDeTexto(const QString &texto);

// A price-base item as an invoice line takes it: its name, sale and cost price.
struct PartidaBaseFactura {
    bool existe = false;
    QString codigo, nombre, desc1;   // nombre: its summary (DENOMPRE)
    double premob = 0, premat = 0;
};
PartidaBaseFactura LeePartidaBase(TDMGeneral &dm, const QString &codigo);

// A material as an invoice line takes it: its description, sale price (PVP1) and cost.
struct MaterialFactura {
    bool existe = false;
    QString codigo, descripcion;
    double pvp = 0, pcoste = 0;
};
MaterialFactura LeeMaterialFactura(TDMGeneral &dm, const QString &codigo);

// A client as an invoice written for it takes it: its name, default VAT (IVADEF) and payment
// method (FPAGO).
struct ClienteFactura {
    bool existe = false;
    QString nombre, formaPago;
    double ivaDefecto = 0;
};
ClienteFactura LeeClienteFactura(TDMGeneral &dm, const QString &codigo);

// A line's sale total: its amount in cents (ImporteLinea).
Currency TotalLinea(double cant, double pvp, int decPrecio);

// The sums of the working lines: taxed (TIPLIN "I" or empty) and exempt (any other).
struct SumasLineas {
    Currency gravadas, exentas;
    int lineas = 0;
};
SumasLineas SumaLineas(data::Dataset &lineas, int decPrecio);

// The ORD of a line appended after the last, or inserted before the line at `ordActual`.
double OrdenLineaNueva(data::Dataset &lineas);
double OrdenLineaInsertada(double ordActual);

// The refusal of an issue, before anything is written: "La fecha de la factura no puede estar
// en blanco", "No se ha asignado ningún cliente. Facturación Imposible", "La factura no tiene
// ningún detalle"; empty when the invoice can be issued. `campo` names what to focus:
// "fecha", "cliente" or "lineas".
QString CompruebaFacturaDirecta(const FacturaDirecta &f, data::Dataset &lineas, QString *campo = nullptr);

struct FacturaEmitida {
    ClaveFactura clave;
    TotalesFactura totales;
    bool nueva = false;   // a row was appended (else the stored one was rewritten)
    // A new firm invoice without due dates for want of a payment method: what the user was told.
    QString avisoVencimientos;
};

// Issues (or saves again) the invoice: the row with the header and the totals of the lines,
// the lines numbered 1, 2, 3... in working order, the client entry; then removes the invoice
// it replaces. A typed number another invoice holds is refused with "El Número de Factura YA
// Existe" (data::DataError) and nothing is written; a refusal of the check above too. A new
// firm invoice without a payment method is issued without due dates, and the user is told.
FacturaEmitida EmiteFacturaDirecta(TDMGeneral &dm, const FacturaDirecta &f, data::Dataset &lineas,
                                   const QDate &hoy = QDate::currentDate());

// A stored invoice as the window loads it: its header and, into `lineas` (emptied first), its
// lines in ORD order. False when the invoice is not stored.
bool CargaFacturaDirecta(TDMGeneral &dm, const ClaveFactura &clave, FacturaDirecta &f, data::Dataset &lineas);

// Budget `numPre` of the works in folder `carpetaObra` appended to the working lines, after
// the last, in budget order: each item a line dated `hoy` with its text (DESC1, its summary
// when empty), quantity and unit sale price with the auxiliary means. A chapter row holds
// the sum of its items as its price, so it comes in as a heading line of text alone, without
// quantity or price, lest the items be billed twice. `paso` is told each row's summary before
// it is read and may stop the copy by returning false. Returns the lines appended.
int CopiaPresupuestoEnLineas(const QString &carpetaObra, const QString &numPre, data::Dataset &lineas,
                             const QDate &hoy, const std::function<bool(const QString &)> &paso = {});

// What a works gives a direct invoice: the percentages and client of its data sheet
// (FITPRE.DBF of its folder), the holder lines, and the budgets it can be billed on.
struct DatosObraFactura {
    bool existe = false;        // the works is in the register
    QString carpeta;            // its folder; empty when it is not there
    QString denom;
    double benInd = 0, iva = 0, garantia = 0;
    bool retIva = false;
    QString cliente;
    QStringList titular;        // "NOM1 - NIF1", "NOM2 - NIF2", DIR, "CP POBLACIO"
    struct Presupuesto {
        QString numPre, denomPre;
    };
    QList<Presupuesto> presupuestos;   // in NUMPRE order; annulled ones left out
};
DatosObraFactura LeeDatosObraFactura(TDMGeneral &dm, const QString &nobra);

} // namespace sales
