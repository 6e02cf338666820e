#pragma once
// Import of one works from the previous version of the program: its works card ("Fitpre.DBF")
// and its budget ("CODPRE.DBF"), both tables of every works of that version, kept in one folder
// in the OEM 850 character set. The import writes into the works open in the navigator through
// the works module, so the budget, line and card rules run as they do for typed data.

#include <QString>
#include <functional>
#include <vector>

class TDMGeneral;
class TDMObra;

namespace works {

struct ObraVersionAnterior {
    QString nump;
    QString denom;
};

// How an import ended: done, stopped (the answer No, a refusal, shown to the user), or not
// started because the folder lacks the old table (the window says so).
enum class Importacion { Hecha, Detenida, SinTabla };

// The works of the previous version's folder, in table order (rows marked deleted left out);
// empty when the folder holds no "Fitpre.DBF" or it cannot be read.
std::vector<ObraVersionAnterior> ObrasVersionAnterior(const QString &carpeta);

// Works card import of works `nump` of `carpeta` into the works of `dm`: asks before it
// replaces anything; stops on No or on a code the register already gives another works. When the old code differs from the works' code, the
// works takes it everywhere (register, card and every table that carries it) through the code
// change, which refuses a code in use before anything is written.
Importacion ImportaFichaVersionAnterior(TDMGeneral &general, TDMObra &dm, const QString &carpeta, const QString &nump);

// Budget import: the old rows of works `nump` become budget "0001" of the works of `dm`, with
// a decomposition line per old price that is not 0. Only budget "0001" is replaced; the works'
// other budgets stay; a certified budget "0001" is refused. `avance(hechas, total)` follows
// the rows once the question is answered.
Importacion ImportaPresupuestoVersionAnterior(TDMObra &dm, const QString &carpeta, const QString &nump,
                                              const std::function<void(int, int)> &avance = {});

} // namespace works
