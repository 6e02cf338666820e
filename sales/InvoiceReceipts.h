#pragma once
// The receipts of one invoice (its rows of Vencimientos.dbf) as the receipts window edits
// them: the check that they add up to the invoice, the spread of the invoice total over them
// ("Recalculo") and the printed mark of the receipts a report ran for.

#include "data/Currency.h"

#include <QDate>
#include <QString>

class TDMGeneral;

namespace data {
class Dataset;
}

namespace sales {

// The invoice the receipts belong to.
struct FacturaRecibos {
    QString numEmp, serie, numero, cliente;
    QDate fecha;
    data::Currency total;   // what the client pays now (TOTAPAGAR): what the receipts add up to
};

// The stored invoice (company, series, number); `existe` false when it is not stored.
FacturaRecibos LeeFacturaRecibos(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numero,
                                 bool *existe = nullptr);

// The defaults of a receipt added by hand: the invoice's key, client and date, due today.
void ReciboNuevo(data::Dataset &recibos, const FacturaRecibos &f, const QDate &hoy = QDate::currentDate());

struct EstadoRecibos {
    data::Currency suma;
    int recibos = 0;
    bool coincide = false;   // the receipts add up to the invoice total, to the cent
};
// Sums the IMPORT of every receipt in `recibos`' view (the current row is kept).
EstadoRecibos CompruebaRecibos(data::Dataset &recibos, data::Currency total);

// Spreads the invoice total over the receipts of `recibos`' view in cents, in their order,
// the last one taking what the others leave (100.00 over three: 33.33, 33.33, 33.34). Without
// receipts one is added: "VENCIMIENTO A LA VISTA" on the invoice date for the whole total.
// All or nothing.
void RecalculaRecibos(data::Dataset &recibos, const FacturaRecibos &f);

// Marks IMP on every receipt of `recibos`' view that does not have it yet.
void MarcaRecibosImpresos(data::Dataset &recibos);

} // namespace sales
