// Bulk changes of percentages over a chapter of a budget.
#include "data/Table.h"
#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include <vector>

// Writes valor into MEDAUX of the chapter row (SUBCAP 0000) and then of its rows 0001 to 9999, and
// returns the sale and cost sums of the latter. The chapter row stays out of the sums because its
// own TOTAL is already the sum of its items.
works::Importes TDMObra::MediosAuxiliaresCapitulo(const QString &numPre, const QString &cap, double valor)
{
    works::Importes sumas;
    data::Table &presup = *Presup;
    // Each row goes through the budget's rules, so its mirror and totals follow.
    data::CursorGuard keep(presup);
    data::ControlsGuard quiet(presup);
    presup.cancelRange();
    presup.setFiltered(false);
    presup.setIndexFieldNames(QStringLiteral("NUMPRE;CAP;SUBCAP"));
    presup.setRange({numPre, cap, QStringLiteral("0000")});
    if (!presup.isEmpty()) {
        presup.edit();
        presup.fieldByName(QStringLiteral("MEDAUX")).setAsFloat(valor);
        presup.post();
    }
    presup.setRange({numPre, cap, QStringLiteral("0001")}, {numPre, cap, QStringLiteral("9999")});
    for (presup.first(); !presup.eof(); presup.next()) {
        presup.edit();
        presup.fieldByName(QStringLiteral("MEDAUX")).setAsFloat(valor);
        presup.post();
        // TOTAL and TOTPARTCOST are worked out by PresupCalcFields from MEDAUX, so they are read
        // after the row has been posted with the new percentage.
        sumas.venta += presup.fieldByName(QStringLiteral("TOTAL")).asFloat();
        sumas.coste += presup.fieldByName(QStringLiteral("TOTPARTCOST")).asFloat();
    }
    return sumas;
}

// Writes one percentage field in the rows below a chapter, at any depth. The test is on MASTER, so
// the chapter's own row is not touched: with codigo "01", rows whose MASTER is "01" or "01.001"
// change, while chapter "01" itself has MASTER "00".
void TDMObra::AplicaPorcentajeRama(const QString &numPre, const QString &codigo, const QString &campo, double valor)
{
    data::Table &c = *PresupCalculs;
    data::CursorGuard keep(c);
    data::ControlsGuard quiet(c);
    c.cancelRange();
    c.setFiltered(false);
    c.setIndexFieldNames(QLatin1String(works::presup::kOrdenArbol));
    c.setRange({numPre});
    c.setFilterCallback([codigo](data::Dataset &r) {
        return r.fieldByName(QStringLiteral("MASTER")).asString().trimmed().startsWith(codigo);
    });
    c.setFiltered(true);
    // Declared after the guards and so destroyed before them: the filter, its callback and the
    // range are gone by the time the cursor guard puts the table back, also when a post throws.
    struct Limpia {
        data::Table &t;
        ~Limpia()
        {
            t.setFiltered(false);
            t.setFilterCallback(nullptr);
            t.cancelRange();
        }
    } limpia{c};
    // The rows are noted first and written afterwards, so that the walk does not depend on what an
    // edit or post does to the filtered view.
    std::vector<uint32_t> filas;
    for (c.first(); !c.eof(); c.next())
        filas.push_back(c.recNo());
    for (uint32_t r : filas) {
        c.gotoBookmark(r);
        c.edit();
        c.fieldByName(campo).setAsFloat(valor);
        c.post();
    }
}
