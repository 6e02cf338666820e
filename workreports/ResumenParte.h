#pragma once
// The summary of one work report and what it changes: the eight totals it shows, the change
// of a stored report's key (works, project, type or date) with the merge into the report that
// already has the new key, the rebuild of the report's totals row, and the release of an
// invoiced report from its invoice. The summary window, the work-report window and the
// relation of reports all call these; nothing here shows a window.
//
// Lines are rewritten through cursors of their own, not through the module's line datasets:
// a re-key is not a new material post, so no card or supplier price is averaged again and no
// stock moves.

#include "workreports/ReglasPartes.h"

#include <QString>

#include <memory>
#include <optional>

class TDMGeneral;
namespace data {
class Table;
}

namespace workreports {

// The summary's two columns and their sums.
struct ResumenTotales {
    TotalesParte t;
    data::Currency coste() const { return t.costePersonal + t.costeMaterial + t.costeAuxiliar + t.costeIndustrial; }
    data::Currency venta() const { return t.ventaPersonal + t.ventaMaterial + t.ventaAuxiliar + t.ventaIndustrial; }
};

// The totals row of `clave` in TotalParte, when the key has one.
std::optional<TotalesParte> TotalesGuardadosDeClave(TDMGeneral &dm, const ClaveParte &clave);

// What the summary shows for report `clave`: its stored totals row, else `mostrados` (the
// totals a caller shows itself), else zero.
ResumenTotales TotalesResumenParte(TDMGeneral &dm, const ClaveParte &clave, const TotalesParte *mostrados = nullptr);

inline const QString kParteYaExiste =
    QStringLiteral("El parte ya existe. \r\n¿ Desea añadir las lineas al parte de trabajo existente ?");

// The outcome of a key change.
struct CambioClave {
    bool aplicado = false;   // something was written
    bool fusion = false;     // the lines went to the report that had the new key
    int numParte = 0;        // the report the lines are on now
};

// Report `numPart`, stored under `origen`, takes key `destino`. When another report has that
// key the user is asked whether the lines join it; then every line and work text takes that
// report's number, the source header and its totals row go and, for a type change
// (`anadeTexto`), the target's work description gets the source's after its own. Without a
// report of the new key the header itself takes it. Both reports' totals rows are rebuilt.
// All of it or nothing. A key equal to `origen`, or a declined merge, writes nothing.
CambioClave CambiaClaveParte(TDMGeneral &dm, int numPart, const ClaveParte &origen, const ClaveParte &destino,
                             bool anadeTexto);

// "&Recalculo": report `numPart` with key `clave` (the type the summary shows) keeps its header
// alone (other headers of the key go), every line and work text of the key takes its number and
// its totals row is written again. Returns the totals written.
TotalesParte RecalculaParte(TDMGeneral &dm, int numPart, const ClaveParte &clave);

// The same "&Recalculo" for many reports in a row: its cursors stay open from one report to the
// next, and the general module's datasets are read again once, when it goes.
class RecalculoParte {
public:
    // `refrescaCadaParte`: the module's datasets are read again before each report's totals
    // (one report alone); else only when it goes.
    explicit RecalculoParte(TDMGeneral &dm, bool refrescaCadaParte = false);
    ~RecalculoParte();
    TotalesParte Recalcula(int numPart, const ClaveParte &clave);

private:
    TDMGeneral &m_dm;
    bool m_refrescaCadaParte;
    std::unique_ptr<data::Table> m_partes, m_totales, m_totNum, m_trabajo;
    std::unique_ptr<data::Table> m_lineas[3];
};

} // namespace workreports
