#pragma once
// The print of one sales invoice: the report chooser on the report type of the invoice's kind
// (direct and rectifying invoices 21, certification invoices 2, proformas 25, the others 3),
// then the chosen template previewed or printed with the invoice's data, its works card and,
// for a certification invoice, the certification it bills.

#include <QString>

#include <functional>

class QWidget;

namespace data {
class Dataset;
}
namespace reports {
struct ClaveFactura;
}

namespace sales {

void ImprimeFactura(const QString &numEmp, const QString &serie, const QString &numFac, const QString &tipFact,
                    const QString &nobra, const QString &numPre, QWidget *owner);
// The same print; with `directo` the chosen template goes to the printer whichever of the
// chooser's buttons chose it.
void ImprimeFacturaDirecto(const QString &numEmp, const QString &serie, const QString &numFac, const QString &tipFact,
                           const QString &nobra, const QString &numPre, QWidget *owner, bool directo);

// "Imprimir Recibo": the receipt of the due date on `v`'s row by the template the user chooses
// (report type 24, the due date's company), previewed or printed. `factura` completes the key
// with the invoice's type, works and budget. The report prints every receipt of the invoice:
// once shown, every one is marked printed, as the chooser's preview prints from there.
void ImprimeRecibo(data::Dataset &v, const std::function<void(reports::ClaveFactura &)> &factura, QWidget *owner);

} // namespace sales
