#pragma once
// What the work-report window decides before it shows or starts a report, kept out of the
// window so that the warehouse, invoicing and tests reach the same answers: whether a works may
// take reports (its state and billing type), the projects a report of the works may belong to,
// the type a new report takes, whether a key is already stored, the security date of printing,
// the labour page's hour limits and the category change of a line.
//
// Questions and refusals go through data::prompt(); nothing here shows a window.

#include "core/ServiciosPartes.h"
#include "workreports/ReglasPartes.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

class TDMGeneral;
namespace data {
class Dataset;
}

namespace workreports {

// What leaving the works box does with the works' state (ESTADO of the register).
enum class DecisionEstadoObra {
    Acepta,        // "C" and any state not listed: nothing to do
    PasaAEnCurso,  // blank: becomes "C" without a word
    Pregunta,      // "E" in study, "N" pending start: the user is asked
    Finalizada,    // "F": refused
    NoAceptada,    // "R": refused
};
DecisionEstadoObra DecideEstadoObra(const QString &estado);

// Settles works `obra`'s state for entering reports, asking and telling as the decision says.
// True when reports may go on the works. A state that cannot be read or written is told and
// left as it was (the works is then refused, since its state is unknown).
bool AceptaObraParaPartes(TDMGeneral &dm, const QString &obra);

// The works' billing type (TIPO of the register) is set and not "0"; else the user is told and
// the answer is false.
bool ObraConTipoFacturacion(TDMGeneral &dm, const QString &obra);

// The projects a report of works `obra` may belong to.
struct ProyectosParte {
    bool carpeta = false;          // the works folder exists
    bool conPresupuestos = false;  // its budget tree holds budget rows
    // Budget roots in state "" or "D", and "0000" named after the works when the company or
    // the works card sets ACCBASE; by NUMPRE.
    QVector<ProyectoObra> proyectos;
    int indice(const QString &numPre) const;
};
ProyectosParte ProyectosDeParte(TDMGeneral &dm, const QString &obra);

// The type of a new report of project `numPre`: the project's billing type on the works card
// (TIPOFACT) when the works has budgets, else the works' own TIPO; "A" when both are empty.
QString TipoParteNuevo(const QString &tipoFactProyecto, const QString &tipoObra);
QString TipoParteDeProyecto(TDMGeneral &dm, const QString &obra, const QString &numPre, bool conPresupuestos);

// The report type's position in the window's type box ("A" 0, "P" 1, "N" 2, "1" 3, "2" 4,
// "3" 5); -1 for anything else.
int IndiceTipoParte(const QString &tipo);
const QStringList &TiposParte();        // the box's captions
const QStringList &ValoresTipoParte();  // their TIPO values

// The number of the stored report of `clave`, 0 when there is none (read on PartesAux, so the
// report shown does not move).
int NumeroParteDeClave(TDMGeneral &dm, const ClaveParte &clave);

// The earliest report date a user without the exemption may print: now less `mesLimit` × 30
// days, or `fechaLimit` when that is later. None when the company has no security date.
std::optional<QDate> FechaSeguridad(bool seguro, int mesLimit, const QDate &fechaLimit, const QDate &hoy);
// The print right and the security date for a report dated `fecha`, checked with the users
// table and the company settings: with no users nothing is checked; a refusal is told.
bool PuedeImprimirParte(TDMGeneral &dm, const QDate &fecha, const QDate &hoy = QDate::currentDate());

// The normal or extra hours of a labour line are at most this.
inline constexpr double kMaxHorasLinea = 24.99;
// The extra-hours box of a worker without distinction between normal and extra hours is
// hidden on a line dated Monday to Friday.
bool OcultaHorasExtra(bool soloHoras, const QDate &fecha);

// The labour line being edited in `linea` takes category `codCate` and its prices.
void CambiaCategoriaLinea(TDMGeneral &dm, data::Dataset &linea, const QString &codCate);

// The sums of report `numPart` read on the second line datasets: what the window's eight
// totals show.
TotalesParte TotalesDeParte(TDMGeneral &dm, int numPart);

// The header card of the report `partes` stands on takes the client `codCli` of the client
// file: created when the works and date have none, then posted.
void FichaParteDesdeCliente(TDMGeneral &dm, const QString &codCli);

} // namespace workreports
