#pragma once
// The rules of a works' certification tables (CODCERT, RESCERT, MEDICERT, TABCERT and the
// certified decomposition in DESCOMP): the amounts every row shows, the numbering of new rows,
// the re-sums that keep an item's certified quantity and prices in step with its detail rows,
// and the delete guards. WireObra (CertificationsWiring.h) hooks them onto every works
// module's certification datasets; the certification window writes through those datasets and
// relies on the rules instead of repeating them.
//
// The window tells the rules where new rows go through the works' certification state
// (Estado(obra)) and lets them update its tree and footers through VentanaCertific, which it
// sets in Estado(obra).FrmCertific while it exists (null when it closes). Without a window the
// rules still keep the tables right; only the window effects are skipped.

#include "data/Dataset.h"
#include "works/PrecioUnitario.h"
#include "works/TDMObraFwd.h"

#include <QObject>
#include <QString>

namespace certifications {

// What the rules read of, and change in, the certification window.
class VentanaCertific {
public:
    virtual ~VentanaCertific() = default;
    // Level of the row the next New creates: 1 first-level chapter, 2 to 8 sub-chapter, 9 item.
    virtual int NivelNuevo() const = 0;
    // The items grid takes the focus on its description column (a new row).
    virtual void FocoDescripcion() {}

    // Tree: the node of the row with record number `recno` takes `texto` (false when there
    // is no such node); a new node (under the selected chapter, or at the top for a budget
    // root); a node goes. Images: 0 budget root, 1 chapter, 2 item. The tree's change
    // handler stays detached while the rules touch it (SuspendeCambioArbol).
    virtual bool ActualizaNodo(uint32_t recno, const QString &texto) = 0;
    virtual void AnadeNodo(uint32_t recno, data::Bookmark marca, const QString &texto, int imagen) = 0;
    virtual void QuitaNodo(uint32_t recno) = 0;
    virtual void SuspendeCambioArbol(bool suspendido) { (void)suspendido; }

    // Footers of the items grid: the values shown in the TOTPRESUP and TOTAL footers
    // (TotalLbl), and the new texts of TotalLbl / TOTAL footer and of the POREJEC footer.
    virtual double PieImportePresupuesto() const = 0;
    virtual double PieImporteCertificado() const = 0;
    virtual void MuestraTotales(const QString &total, const QString &porEjec) = 0;
    // Budget and certified amounts of the selected chapter (TotalPresSel, TotalCertSel).
    virtual void TotalesSeleccion(double presupuesto, double certificado) { (void)presupuesto, (void)certificado; }
    // The decomposition grid's footer follows new item prices.
    virtual void ActualizaPieDescompuesto() {}
};

// The works module's certification state: where new rows go (written by the window) and what
// the rules carry from one event to the next. One per works module, made by WireObra.
class EstadoCertificacion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Written by the window.
    QString PresupCertActual;   // budget of new rows
    QString CodigoPadre;        // chapter under which new rows go (their MASTER)
    QString CapituloActual;     // CAP of the chapter opened
    int NivelCertActual = 0;    // level of new sub-chapters
    VentanaCertific *FrmCertific = nullptr;

    // Carried by the rules.
    bool NuevaLineaCert = false;
    double CantCertAnterior = 0;
    double DifTotalCert = 0;
    int RegCertBorrado = -1;
    bool InsertaDescompCert = false;
    double OrdenDescompAnterior = 0, OrdenDescompSiguiente = 0;
    data::Bookmark LineaDescompSiguiente = 0;   // the line a new one goes before
};

// The state of `obra` (made on first use).
EstadoCertificacion &Estado(works::TDMObra &obra);

// Declares the calculated fields of the certification datasets and hooks the rules on them
// (the datasets are closed). Called by WireObra.
void ConectaReglas(works::TDMObra &obra);

// Unit cost of a certification row at `decimales` decimals, with auxiliary means (its sale
// price is works::PrecioUnitarioVenta).
double PrecioCoste(double premat, double medaux, int decimales);

// The open certification of budget `numPre`: 1 when TABCERT has none, the last number + 1
// when the last one is issued, the last number when it is still open.
int CertificacionAbierta(works::TDMObra &obra, const QString &numPre);

// NUMPRE (four characters) of the CODCERT row `marca`: the budget a tree node stands for,
// whether it is the budget root, a chapter or an item. Empty when there is no such row.
QString PresupuestoDeFila(works::TDMObra &obra, data::Bookmark marca);

} // namespace certifications
