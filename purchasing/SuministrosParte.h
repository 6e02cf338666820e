#pragma once
// A supply line and the work report it belongs to: the writes the supplies windows make when a
// line's report is looked for and not found, or chosen again. Each is one write: everything or
// nothing. The windows ask first (through data::prompt()) and refresh their lists after; these
// rules ask nothing and answer what they did, which the window turns into its message.

#include <QString>

#include <cstdint>

class TDMGeneral;
namespace core {
struct ClaveParte;
}

namespace purchasing {

// What became of the line a rule was given.
enum class ResultadoLinea {
    Hecho,
    NoEsta,       // the line is no longer in the list: another workstation changed or removed it
    TieneParte,   // the line has a report after all: it is not deleted
};

// Every material line of report `numParte` (ParteMaterial.dbf) whose budget is not
// `presupuesto` takes it: the lines follow their report's budget. A report number 0 (the lines
// of no report) or an empty budget changes nothing. Answers the lines changed.
int AsignaPresupuestoParte(TDMGeneral &dm, int numParte, const QString &presupuesto);

// Deletes supply line `linea` (a record of the supplies view, DMGeneral.Suministros) whose
// report does not exist, as a report line: its stock and warehouse link go with it. A line
// whose report of its key (works, budget, type, date) exists is kept (TieneParte); the
// line-delete rules may still refuse it, with their message.
ResultadoLinea BorraSuministroSinParte(TDMGeneral &dm, uint32_t linea);

// Deletes subcontract line `linea` (a record of DMGeneral.SuministrosIndustriales) of no
// report number; a line with a report number is kept (TieneParte).
ResultadoLinea BorraIndustrialSinParte(TDMGeneral &dm, uint32_t linea);

// What moving a supply line to another report did.
struct CambioParte {
    ResultadoLinea estado = ResultadoLinea::Hecho;
    int parte = 0;        // the report the line is in now
    bool nuevo = false;   // that report was made for it
};

// Supply line `linea` (a record of DMGeneral.Suministros) goes to the report of `clave`, made
// as a new work report when there is none: it takes the type and the report number, and the
// budget when it has none. The totals of the report it leaves and of the one it joins follow.
CambioParte CambiaParteSuministro(TDMGeneral &dm, uint32_t linea, const core::ClaveParte &clave);

} // namespace purchasing
