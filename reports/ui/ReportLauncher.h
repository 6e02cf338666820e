#pragma once
// The report launcher: runs a report of the catalogue (INFCONTROL.dbf) for the works and
// budget in use. Every print path of the program ends here: the print drop-downs
// (CargaMenuInformes), the report entries of the main menu, the report chooser.
//
//   - the catalogue row is found by company, report type and caption;
//   - the logged-in user's print right is checked on every path, not only by disabled buttons;
//   - budget reports (type 0) ask the budget print options first; works card (9) and budget
//     concepts (27) bind the works in use; other reports ask the template's empty variables;
//   - the rows are read and computed in memory (BudgetReportData.h): a preview never writes
//     the works' tables (only the presentation date, when the user ticks it);
//   - the report ends in the preview, which prints and exports PDF, RTF, HTML and text.

#include "reports/BudgetReportData.h"
#include "reports/CertificationReportData.h"
#include "reports/InvoiceReportData.h"
#include "reports/AccountReportRows.h"
#include "reports/MaterialReportRows.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TDMObra;
class TDMGeneral;
class TDMInformes;
namespace report {
class Report;
}
class TFrmParamImp;
namespace data {
class Connection;
class Dataset;
}

namespace reports {

// A row of the report catalogue.
struct FilaCatalogo {
    QString nombre;     // NOMBRE, as the user sees it
    QString informe;    // INFORME, relative to the reports folder
    QString numEmp;
    int tipo = 0;
    uint32_t registro = 0;
};

// The catalogue's rows of report type `tipo` for the current company (rows without company
// count for every company), in record order.
QList<FilaCatalogo> FilasCatalogo(int tipo);
// The same for company `empresa` when the settings hold several companies (with one company,
// every row of the type, whatever its company).
QList<FilaCatalogo> FilasCatalogo(int tipo, const QString &empresa);
// The row of report type `tipo` whose caption is `nombre` ("&" removed), for the current
// company; none when there is no such row.
std::optional<FilaCatalogo> BuscaInforme(const QString &nombre, int tipo);
// Full path of a catalogue row's template in the reports folder; a name that leads out of it
// ("../", a path of its own) is refused with a message (core::Refusal).
QString FicheroInforme(const FilaCatalogo &fila);
// `fichero` (full, or relative to the reports folder) is a file inside the reports folder.
bool DentroDeCarpetaInformes(const QString &fichero);

// The works a print binds: the module of the works whose window is active (the budget window's
// when one is open), the budget printed and the budget whose card row gives the decimals.
struct ObraImpresion {
    TDMObra *obra = nullptr;
    QString numPresup;
    QString presupFicha;
    // A works that is not open (the budgets window prints straight from the works folder):
    // a connection on its folder and the folder's name; used when `obra` is null.
    data::Connection *conexion = nullptr;
    QString carpeta;
};
ObraImpresion BuscaObraImpresion();

enum class AccionInforme { VistaPrevia, Imprimir };

// Options the chooser's docked budget frame already holds (then no options dialog is shown).
struct OpcionesElegidas {
    OpcionesPresupuesto presupuesto;
    bool guardarFecha = false;
    QDate fechaPresentacion;
};

// Why the catalogue rows of report type `tipo` are not run by EjecutaInforme (which prepares
// budgets (0), works cards (9), budget concepts (27) and the price base (29) for the works in
// use, the labour-cost control (5) and personnel lists (12) of every worker, the supplier (10)
// and client (11) listings of the contacts the general module's view holds, and comparisons (6)
// and free listings (8) from what a plain print offers): certifications and invoices print from
// their own windows, the other types are not prepared by this program yet. Empty when
// EjecutaInforme runs them.
QString MotivoNoPreparable(int tipo);

// Runs catalogue row `fila` (`tag`: the path it came from, 0 a budget window's, 9 a plain
// entry; a budget asks its print options first on every path). A row of a type
// EjecutaInforme does not prepare is refused with MotivoNoPreparable. Returns false
// when nothing was shown (no right, no works, cancelled, failure: the user was told).
// `obra`: the works to bind; null: the one of the active window (BuscaObraImpresion).
bool EjecutaInforme(const FilaCatalogo &fila, int tag, AccionInforme accion, QWidget *parent,
                    const OpcionesElegidas *elegidas = nullptr, const ObraImpresion *obra = nullptr);
// Runs catalogue row `fila` on sales invoice `clave` (the rows of InvoiceReportData.h). The
// print right is checked here too. Returns false when nothing was shown (the user was told).
bool EjecutaInformeFactura(const FilaCatalogo &fila, const ClaveFactura &clave, AccionInforme accion, QWidget *parent);

// Runs catalogue row `fila` of a listing frame: `prepara` makes the module's report rows from the
// frame's selection (false: nothing is shown, the user was told). The print right is checked
// here too. Returns false when nothing was shown.
bool EjecutaInformeListado(const FilaCatalogo &fila, AccionInforme accion, QWidget *parent,
                           const std::function<bool(TDMGeneral &, TDMInformes &, report::Report &)> &prepara);

// The data sets the data bands of `rep`'s template walk, in capitals.
QSet<QString> ConjuntosDeInforme(const report::Report &rep);
// The rows of a supplier (10) or client (11) listing, or of an account extract (16), over the
// contacts of `vista`: the contacts themselves (frProveedores / frClientes) when the template
// walks them, their balances and extracts from `seleccion.desde` (frListaSaldos, FrSaldos)
// when it walks those; `paso` hears of each account computed. False, the user told, when
// nothing the template lists passes.
bool PreparaListadoContactos(TDMGeneral &g, TDMInformes &inf, report::Report &rep, const OpcionesSaldos &seleccion,
                             const VistaContactos &vista, const std::function<void(const QString &, int, int)> &paso = {});
// The contacts a data module's view of the suppliers or clients holds: its order, range and
// filter.
VistaContactos VistaDe(const data::Dataset &contactos);

// Runs certification report `fila` on budget `numPre` of works `obra` with the certification
// print options `opciones` (the chosen number, what counts, what prints). The quantities of an
// earlier certification are summed for the print only. Returns false when nothing was shown.
bool EjecutaInformeCertificacion(const FilaCatalogo &fila, TDMObra &obra, const OpcionesCertificacion &opciones,
                                 AccionInforme accion, QWidget *parent);

// Runs personnel report `fila` (labour-cost control, personnel list) on worker `codigo`
// (empty: every worker). Returns false when nothing was shown.
bool EjecutaInformePersonal(const FilaCatalogo &fila, const QString &codigo, AccionInforme accion, QWidget *parent);
// Runs warehouse-document report `fila` on document `num`; a warehouse-only workstation's
// print leaves the prices out. Returns false when nothing was shown.
bool EjecutaInformeDocumentoAlmacen(const FilaCatalogo &fila, int num, AccionInforme accion, QWidget *parent);

// The warehouse document window's print: `nombre` empty, the plain chooser on warehouse
// documents (type 18) asks for a report and whether to preview or print; else the entry of
// its print menu of that caption (hint `pista`), previewed. A caption the catalogue does not
// hold: a beep and "No Existe el Informe : " + caption + the hint.
void ImprimeDocumentoAlmacen(QWidget *parent, int num, const QString &nombre, const QString &pista);
// The plain chooser on personnel report type `tipo`, then the chosen report on worker `codigo`.
void ImprimePersonal(QWidget *parent, int tipo, const QString &codigo);

// Shows a report in the preview, or asks for the printer and prints it.
void MuestraInforme(report::Report &rep, AccionInforme accion, QWidget *parent);

// The launcher's handler: the catalogue report named `nombre` of type `tipo`.
void AcImprimirInformeExecute(const QString &nombre, int tipo, int tag);

// Budget print options read from the options frame of a print-parameter dialog.
OpcionesElegidas LeeOpcionesPresupuesto(const TFrmParamImp &dialogo);

// The designer on a template file, when the user may design (print right, not warehouse-only
// mode): the reports module's datasets are offered, no others. False when refused.
bool DisenaInforme(const QString &fichero, QWidget *parent);
// True when the logged-in user may preview, print and design (no users, or LIMPRIMIR).
bool PuedeImprimirInformes();

// --- Seams for tests ------------------------------------------------------------------------
// Takes the prepared report instead of the preview window (the report is prepared already).
extern std::function<void(report::Report &)> VistaPreviaHook;
// Takes the prepared report instead of the printer dialog and the printer; when unset, the
// print goes to VistaPreviaHook like a preview.
extern std::function<void(report::Report &)> ImpresoraHook;
// Answers the print-parameter dialog instead of the user: true for Aceptar.
extern std::function<bool(TFrmParamImp &)> ParametrosHook;

} // namespace reports
