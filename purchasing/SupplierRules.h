#pragma once
// Rules of the supplier register (PROVEEDOR.DBF) and of the supplier price list (PRECPROV.dbf):
// how a typed supplier code is read, the next and the lowest free code, what a new supplier
// and a new price row get, when a supplier or a price row may go, the net price, and the
// figures the supplier card shows (balances, supplies summary).

#include "core/CuentaBancaria.h"
#include "core/SaldosCuenta.h"
#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

class TDMGeneral;

namespace data {
class Dataset;
class Field;
} // namespace data

namespace purchasing {

// What the rules ask of the supplier card while it exists (the card sets them, and clears
// them when it goes): whether it is open with Tag 0, and the focus on its name box.
struct SupplierCardHooks {
    std::function<bool()> fichaAbierta;
    std::function<void()> focoNombre;
};
SupplierCardHooks &supplierCardHooks();

// A code typed into the supplier's code field. A typed code is padded with zeros to five and,
// when a supplier has it, the register moves there (an edit in course is dropped); an unknown
// code starts a new supplier when a stored one was being edited, or becomes the new row's
// code. An empty text gives the row the next code (last code + 1, "00001" on an empty
// register), appending a row first when the register is browsing.
void ProveedoresCODISetText(TDMGeneral &dm, data::Field &field, const QString &text);

// The code after the last whole-number code in code order, stepping back over codes with
// letters ("00001" on an empty register or when no code is a number): what a new row, F2 of
// the card and an empty code text give. A code with letters is never read as 0, which would
// hand out "00001" again.
QString SiguienteCodigoProveedor(data::Dataset &proveedoresAux);
// The lowest code "00001", "00002", ... that no supplier has.
QString PrimerCodigoProveedorLibre(TDMGeneral &dm);

void ProveedoresNewRecord(TDMGeneral &dm, data::Dataset &ds);
// A supplier is stored only with a category; a new one with its code checked free under the
// table lock (the next code when a workstation took it meanwhile, said to the user).
void ProveedoresBeforePost(TDMGeneral &dm, data::Dataset &ds);
// Refused while the supplier has account entries or supplies; asks; takes its further
// addresses with it.
void ProveedoresBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
// The further addresses follow the supplier shown.
void ProveedoresAfterScroll(TDMGeneral &dm, data::Dataset &ds);

void PreciosProveedorNewRecord(TDMGeneral &dm, data::Dataset &ds);
// A price row is stored only with its supplier.
void PreciosProveedorBeforePost(TDMGeneral &dm, data::Dataset &ds);
void PreciosProveedorBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
void PreciosProveedorCalcFields(TDMGeneral &dm, data::Dataset &ds);

// The net price: cost less the discount percent, in currency.
data::Currency PrecioNeto(double coste, double dto);

// A running average of prices in date order: the first price, then (average + next) / 2.
class MediaEncadenada {
public:
    void add(data::Currency price)
    {
        m_value = m_count == 0 ? price : (m_value + price) / 2.0;
        ++m_count;
    }
    data::Currency value() const { return m_value; }
    int count() const { return m_count; }

private:
    data::Currency m_value;
    int m_count = 0;
};

// The supplier's balances: entries of the years before `year` (from 1980), and the sums of
// the year's entries. Leaves `DMGeneral.Saldos` on the supplier's entries of the year, on
// the last one.
using SaldosProveedor = core::SaldosCuenta;
SaldosProveedor CargaSaldosProveedor(TDMGeneral &dm, const QString &codigo, int year);

// One material the supplier has supplied, from its supply lines in date order.
struct ResumenSuministro {
    QString codigo, descripcion;
    data::Currency pcoste, pventa;      // the material card's prices
    data::Currency pmcost, pmventa;     // running averages
    data::Currency pmaxcoste, pmincoste, pmaxventa, pminventa;
    QDate fecpcmax, fecpcmin, fecpvmax, fecpvmin;
};
QVector<ResumenSuministro> ResumenSuministrosProveedor(TDMGeneral &dm, const QString &codigo);

// What one supplier supplied of one material: units and the running averages of the net cost
// and net sale prices, in date order.
struct SuministrosMaterial {
    double unidades = 0;
    data::Currency mediaCoste, mediaVenta;
};
SuministrosMaterial SuministrosProveedorMaterial(TDMGeneral &dm, const QString &codipro, const QString &codmat);

// The price list of the current material holds a row of its main supplier: when the material
// has a main supplier that exists and the list has no row of it, one is added from the
// material's own prices, reference and price date. True when a row was added.
bool AseguraFilaProveedorPrincipal(TDMGeneral &dm);

// The card's postal label: name, tax id, contact, address, "CP - town", province, each line
// ended by a line break.
QString EtiquetaProveedor(data::Dataset &proveedores);

// The supplier's bank account in PROVEEDOR.dbf, for the shared account checks
// (core::VerificaCuenta, core::CompletaIbanDC).
inline const core::CamposCuenta kCuentaProveedor{"ENTIDAD", "SUCURSAL", "DC", "NUMCC", "IBANPAIS", "IBANDC"};

// "Convertir el proveedor en cliente": refuses a supplier without CIF or whose CIF a client
// has; otherwise asks, appends a client numbered by the client code rule, copies the
// supplier's data and posts it. Returns the new client's code, empty when nothing was made.
QString CreaClienteDeProveedor(TDMGeneral &dm);

} // namespace purchasing
