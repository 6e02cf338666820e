#pragma once
// What the work-report rules read from, and tell, the work-report window.
//
// The rules run the same with the window closed (warehouse, invoicing, bulk tools); while the
// window exists and is the application's active form they take the report key it shows (date,
// project, type) and let it refresh its labels and move its focus. The window implements this
// interface and registers itself with EstableceVentanaPartes while it lives; the rules never
// include a widget.

#include "data/Currency.h"

#include <QDate>
#include <QString>

namespace workreports {

// Which total labels a re-sum refreshes.
enum class TipoTotal { Personal, Material, MediosAuxiliares, Industriales };

class VentanaPartes {
public:
    virtual ~VentanaPartes() = default;

    // The window is the application's active form: only then do the rules read and tell it.
    virtual bool EsFormaActiva() const = 0;
    // The report key the window shows: its date picker and its project and type keys.
    virtual QDate FechaParte() const = 0;
    virtual QString ClavePresup() const = 0;
    virtual QString ClaveTipo() const = 0;
    // "Actualizar Precios Ficha Materiales" ticked (material card prices follow the lines).
    virtual bool ActualizaPreciosMateriales() const { return true; }
    // The materials page is the one shown (new lines are of kind "M"; else "X").
    virtual bool PaginaMateriales() const { return true; }

    // Sums of a kind after a line was posted or deleted, for the window's total labels.
    virtual void MuestraTotales(TipoTotal, data::Currency coste, data::Currency venta) { (void)coste; (void)venta; }
    // A new header is about to be inserted: the window leaves the read-only look of an
    // invoiced report (label, colours, buttons).
    virtual void AntesDeInsertarParte() {}
    // The report's number was stored or changed.
    virtual void NumeroParteGuardado() {}
    // The header dataset entered or left the insert state.
    virtual void EstadoParte(bool insertando) { (void)insertando; }
    // A report was deleted interactively: the window goes on with a new report of `obra`.
    virtual void ParteBorrado(const QString &obra, bool nuevoParte) { (void)obra; (void)nuevoParte; }
    // A new line of the kind was started: the window focuses its code box.
    virtual void LineaNueva(TipoTotal) {}
    // A typed code was refused: the window empties and focuses the box of that kind.
    virtual void CodigoRechazado(TipoTotal) {}
    // Prices of a labour line came from the works' rates (green price boxes) or not.
    virtual void PreciosDeTarifa(bool deTarifa) { (void)deTarifa; }
    // A worker with hours only on a working day: the extra-hours box is hidden.
    virtual void SoloHoras(bool oculta) { (void)oculta; }
    // A question about the worker was asked: the window moves its focus back one control.
    virtual void PreguntaTrabajador() {}
};

// The window while it exists; null otherwise.
VentanaPartes *FrmPartes();
void EstableceVentanaPartes(VentanaPartes *ventana);
// The window when it exists and is the active form; null otherwise.
VentanaPartes *VentanaActiva();

} // namespace workreports
