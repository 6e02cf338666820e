#pragma once
// Supplies: purchased material that reached a works, seen through the views of the general
// module that the supplies windows list, check and attach to supplier invoices.
//
// Two tables hold them: the material lines of work reports (ParteMaterial.dbf, view
// Suministros) and the warehouse lines of entries from suppliers, exits to works and returns to
// suppliers (DetExistencias.dbf, views EntradasAlmacen, SalidasAlmacen, DevolucionesAlmacen).
// A line is pending, checked against the delivery note (COMP) or checked against the
// supplier's invoice (COMPFRA).
//
// Edits made through these views run the same rules as edits made in a work report or a
// warehouse document: stock, report totals and the supplier price follow. A line checked
// against its delivery note is not edited through the supplies view (the edit is refused and
// said) unless the view's Tag is not 0, which the procedures that write flags set.

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>

class TDMGeneral;
namespace data {
class Dataset;
}

namespace purchasing {

// Hooks the supplies views of `dm`: calculated and look-up fields, labels, display formats, the
// editable columns (field Tag 1 and 2; 3 the budget), the lock of checked lines and the line
// rules. Run by WireGeneral after the warehouse rules.
void WireSuministros(TDMGeneral &dm);

// PREUCOST less DTO percent, four decimals (half to even).
double PrecioCosteNeto(double preuCost, double dto);

// The state selector of the supplies windows.
enum class EstadoSuministros { Pendientes = 0, ComprobadosAlbaran = 1, ComprobadosFactura = 2, Todos = 3 };

// The condition a line's flags meet in state `e`; empty for Todos.
QString CondicionEstado(EstadoSuministros e);

// Two filter conditions joined: "(a) AND (b)", or the one that is not empty.
QString UneCondiciones(const QString &a, const QString &b);

// What a supplies window lists by: its kind names the field the main box filters on, in the
// report lines and in the warehouse lines (a supplier: CODIPRO in both).
struct ClaseSuministros {
    QString campoLinea = QStringLiteral("CODIPRO");
    QString campoAlmacen = QStringLiteral("CODIPRO");
    // The key bounds the lists even when it is empty: an empty key lists the lines without one.
    bool claveSiempre = false;
    // With key and works the report lines are ordered works first (the order the table keeps).
    bool obraPrimero = false;
    // The warehouse views listed besides the report lines: the entries alone, or entries, exits
    // and returns.
    bool soloEntradas = false;
};

struct CriteriosSuministros {
    QString clave;          // the supplier (or what the window's kind lists by)
    QString obra;
    QDate desde, hasta;     // invalid: open
    QString albaran;        // text to find in the delivery-note numbers
    QString presupuesto;    // empty: every budget
    EstadoSuministros estado = EstadoSuministros::Pendientes;
    // Only the report lines that warehouse movements made (NUMRECMOV not 0).
    bool soloMovimientos = false;
    // No supplier, works, dates nor delivery-note text: a filter would list everything.
    bool vacio() const
    {
        return clave.isEmpty() && obra.isEmpty() && !desde.isValid() && !hasta.isValid() && albaran.isEmpty();
    }
};

// Ranges and filters the four views on the criteria (nothing when they are empty, unless the
// kind's key always bounds). The key and works become a range on an order that begins with them,
// the dates the range's last part; the state, delivery-note text and budget a filter. Answers
// false when nothing was filtered.
bool FiltraSuministros(TDMGeneral &dm, const ClaseSuministros &clase, const CriteriosSuministros &c);

// The views lose range and filter (the warehouse views keep their kind).
void QuitaFiltrosSuministros(TDMGeneral &dm);

// Σ over the rows `marcas` of `ds` of RoundDec(2, cant × (precio − precio × dto / 100)): each
// term rounded before it is added, as the supplier's invoice adds them. `dto` may be empty.
double BaseLineas(data::Dataset &ds, const QVector<uint32_t> &marcas, const char *cant, const char *precio,
                  const char *dto);
// The same sum over every row `ds` lists (its range and filter hold).
double BaseLineas(data::Dataset &ds, const char *cant, const char *precio, const char *dto);

// The amounts of a supplier invoice: IRPF and VAT amounts rounded to cents, the total their
// sum with the base.
struct ImportesFactura {
    double irpf = 0, iva = 0, total = 0;
};
ImportesFactura CalculaImportesFactura(double base, double irpfPct, double ivaPct);

// What the supplier-invoice dialog gives.
struct FacturaProveedor {
    QString numero, concepto, proveedor, obra, numEmp;
    QDate fecha;
    double base = 0, ivaPct = 0, importeIva = 0, irpfPct = 0, importeIrpf = 0, total = 0;
    bool apunte = true;
    QString presupuesto, capitulo;   // the cost chapter chosen; empty when none
};

// The three commands that check lines.
enum class MarcaSuministros { Adjuntar = 0, Albaran = 1, Factura = 2 };

// Marks the supply lines `suministros` (records of ParteMaterial.dbf) and the warehouse entries
// `entradas` (records of DetExistencias.dbf):
// - Albaran: COMP; Factura: COMPFRA; nothing else changes (invoice link and cost chapter stay).
// - Adjuntar: COMP and COMPFRA; supply lines also take the invoice number and date, the cost
//   chapter (also when empty), the entry number and, when they have none, the budget
//   (`f.presupuesto`, else `presupuestoDefecto`). With `f.apunte` the supplier's account entry
//   is written first, numbered under the ledger's lock.
// Supply lines of another supplier than the invoice's are refused before anything is written.
// Everything is one write: lines and entry, or nothing. Answers the entry number (0 when none).
int MarcaSuministrosLineas(TDMGeneral &dm, MarcaSuministros marca, const FacturaProveedor &f,
                           const QString &presupuestoDefecto, const QVector<uint32_t> &suministros,
                           const QVector<uint32_t> &entradas);

// The supplier's account entry of invoice `f` (kind "P", credit the total), numbered under the
// ledger's lock; the caller holds the write scope. Answers its number.
int EscribeApunteProveedor(TDMGeneral &dm, const FacturaProveedor &f, const QString &presupuestoDefecto);

// Refuses, with its message, when a row `marcas` of `ds` has another supplier in `campo` than
// `proveedor`: an invoice holds one supplier's lines.
void CompruebaProveedorLineas(data::Dataset &ds, const QVector<uint32_t> &marcas, const char *campo,
                              const char *campoDescripcion, const QString &proveedor);

// Each row `marcas` of `ds` in edit with the view's Tag at `tag` (so that checked lines may be
// written): `escribe` sets its fields, then it is posted. A row gone from the view is an error.
void EscribeLineas(data::Dataset &ds, int tag, const QVector<uint32_t> &marcas,
                   const std::function<void(data::Dataset &)> &escribe);

// "Eliminar de Factura": the lines go back to pending; supply lines lose their invoice number,
// date and entry number, and keep budget and cost chapter. The account entry stays. One write.
void EliminaDeFacturaLineas(TDMGeneral &dm, const QVector<uint32_t> &suministros, const QVector<uint32_t> &entradas);

} // namespace purchasing
