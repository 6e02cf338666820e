#pragma once
// The issue of a certification: the amount certified to origin of a budget (items, industrial
// profit and closing concepts), the open certification's TABCERT row prepared with the amount
// of this certification (the recalculation of one certification is RecalculaImporteCertificacion,
// CertificacionPresupuesto.h), and the issue itself: the sales invoice (firm, kind "C", or proforma, kind "P" in "PROF"), the
// proforma's line, the client's account entry and the issued mark of the row.
//
// An issue is all or nothing: the invoice, its line, the entry and the mark are written in one
// write scope (data/WriteScope.h), and when one of them fails what the earlier ones wrote is
// put back, so no invoice stands without its certification and no certification is marked
// without its invoice; a row that cannot go back is told as undone in part. Invoice and entry numbers are taken under the tables' locks with the key checked
// (sales/InvoiceNumbering.h), so two workstations issuing at once never share a number.
//
// The certification's own number is only a proposal while the window shows it: another
// workstation may prepare the same certification of the same budget. So a new certification
// row is saved under TabCert's table lock after the budget's rows were read again, and the
// issue writes its invoice under that same lock; a number somebody saved or issued meanwhile
// stops the save or the issue with TextoCertificacionTomada, and nothing is billed twice.
//
// The window (certifications/ui/TFrmEmiteCert) holds the choices; the rules ask and tell
// through data::prompt() and reach the invoice-data dialog and the printing through
// InterfazEmision.

#include "works/TDMObraFwd.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class TDMGeneral;

namespace data {
class Dataset;
}

namespace certifications {

// A closing concept of a budget (CONCEPT.DBF).
struct ConceptoCierre {
    double porcen = 0;
    double importe = 0;
    bool dto = false;
    bool acumula = false;
};

// The total to origin from the net: the industrial profit (`benInd` unless `benPto`), then
// the closing concepts in order; a concept with ACUMULA makes the following percentages apply
// to the running total (works::AplicaConceptosCierre, the rule every total of a budget
// follows). `moneda`: the sums are kept in fixed point of four decimals.
double TotalConConceptos(double neto, double benInd, bool benPto, const std::vector<ConceptoCierre> &conceptos,
                         bool moneda);

// The closing concepts of budget `numPre` of the works, in ORDEN order.
std::vector<ConceptoCierre> ConceptosCierre(TDMObra &obra, const QString &numPre);

struct TotalOrigen {
    double neto = 0;    // sum of the certified item amounts
    double total = 0;   // with industrial profit and closing concepts
};
// The amounts to origin of budget `numPre` as certified now.
TotalOrigen CalculaTotalOrigen(TDMObra &obra, const QString &numPre);

struct Preparacion {
    int numero = 1;             // the open certification's number
    double totalAnterior = 0;   // TOTACUM of the certification before it
    TotalOrigen origen;
    QString cliente;            // CODICLI of the budget's works card
    bool preparada = false;     // something new to certify: the row is in insert or edit
};
// Chooses budget `numPre`: orders and ranges TabCert to it (which saves a pending row) and,
// when the total to origin differs from the last issued one, leaves the open certification's
// row in insert or edit with its amounts, closing date `cierre`, not issued.
Preparacion PreparaCertificacion(TDMObra &obra, const QString &numPre, const QDate &cierre);

// What the window chose for the invoice.
struct DatosEmision {
    QString numEmp;
    bool firme = false;
    QDate fechaFactura, fechaCierre;
    QString numero;            // firm invoice: the number shown (typed or proposed)
    QString numeroPropuesto;   // the number the window proposed; another one was typed
    QString serie;             // firm invoice: the year
    QString cliente;
    QString formaPago, descFormaPago;
    bool generarApunte = true;
    bool liquidacion = false;
    double porIva = 0, porRetencion = 0, porIrpf = 0, porBenInd = 0, porDescuento = 0;
    double valorCambio = 1;
    QString moneda;
    bool exentaIva = false;
    bool retIva = false;
    double importeACuenta = 0;
    QString descACuenta;
    QString notas;
};

struct ResultadoEmision {
    bool emitida = false;
    QString serie, numero;
    int apunte = 0;
    // A firm invoice without due dates for want of a payment method: what the user was told.
    QString avisoVencimientos;
};

struct InterfazEmision {
    // The invoice-data dialog on the window's choices; false (Cancel) stops the issue.
    std::function<bool(DatosEmision &)> datosFactura;
    // The firm invoice just issued is printed.
    std::function<void(const ResultadoEmision &)> imprime;
};

// The next firm number the window proposes: the company's last number of the year's series
// among invoices that are not rectifying nor of the letter series, plus 1, six digits.
QString NumeroFirmePropuesto(TDMGeneral &dm, const QString &numEmp, const QString &serie);

// The VAT of an invoice from a works card's rate: a rate other than the company's general
// and reduced ones becomes the reduced rate when it is 8, the general rate otherwise.
double IvaEmision(double ivaFicha, double ivaGeneral, double ivaReducido);

// The VAT an invoice of a certification is proposed with. The window's choice (`porIva`,
// `exenta`: what the user left in the invoice-data dialog, 0 and false when nothing yet) is
// kept as it is; without one the works card decides: exempt when it says so or when its rate
// is 0 (a works billed without VAT is an exempt one, never one at the general rate), else its
// rate as IvaEmision maps it.
struct IvaPropuesto {
    double iva = 0;
    bool exenta = false;
};
IvaPropuesto PropuestaIva(double porIva, bool exenta, double ivaFicha, bool exentaFicha, double ivaGeneral,
                          double ivaReducido);

// Issues the open certification of `numPre` (TabCert on its row, as prepared). Stops with
// nothing written on the refusals and when the user says No or Cancel; on a failure of any
// write, what the issue wrote is put back and the error goes on to the caller.
ResultadoEmision EmiteCertificacion(TDMGeneral &dm, TDMObra &obra, const QString &numPre, DatosEmision &d,
                                    const InterfazEmision &ui);

// What a workstation is told when the certification it prepared was saved or issued by
// another one meanwhile.
QString TextoCertificacionTomada(int numCert, const QString &numPre);

// The budget's stored rows (read again) already hold certification `numCert` of `numPre`, or
// one after it; `soloEmitida`: only an issued row with that number counts (the open row that this
// workstation reuses and holds locked).
bool CertificacionTomada(TDMObra &obra, const QString &numPre, int numCert, bool soloEmitida);

// TabCert's save rule: a new row is saved under the table's lock when its number is still
// free, and refused with TextoCertificacionTomada otherwise.
void GuardaCertificacionNueva(TDMObra &obra, data::Dataset &tabCert);

// Called before each write of an issue with its name ("factura", "linea", "apunte",
// "marca"); a test makes one of them fail to see the issue taken back.
extern std::function<void(const char *paso)> AntesDeEscribirEmision;

} // namespace certifications
