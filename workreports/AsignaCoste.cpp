/*
 * Charges lines of a work report to a chosen cost chapter or item. AsignaCosteLineas first runs
 * its checks: a complete choice, a matching budget, a report not invoiced, and codes that fit the
 * fields. Only then does it open the write scope and go through the same tables again to write. A
 * failed check returns 0, with a message except when the choice or report number is missing.
 */
#include "workreports/AsignaCoste.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <string_view>

namespace workreports {

namespace {

struct Tabla {
    ClaseLinea clase;
    const char *fichero, *numero;
};
// The checking pass and the writing pass both walk this list, so a table added here is covered by
// both.
const Tabla kTablas[] = {{ClaseLinea::Personal, "PartePersonal.dbf", "NUMPART"},
                         {ClaseLinea::Material, "ParteMaterial.dbf", "NUMPARTE"},
                         {ClaseLinea::Industrial, "ParteIndustrial.dbf", "NUMPARTE"}};

// The cursor must already stand on the line. MASTERCOST is written only where the table has it;
// the other two fields must exist.
void asigna(data::Dataset &l, const EleccionCoste &e)
{
    l.edit();
    l.fieldByName(QStringLiteral("CAPCOST")).setAsString(e.cap.trimmed());
    l.fieldByName(QStringLiteral("PARTCOST")).setAsString(e.subcap.trimmed());
    if (data::Field *m = l.findField(QStringLiteral("MASTERCOST")))
        m->setAsString(e.master.trimmed());
    l.post();
}

} // namespace

int AsignaCosteLineas(TDMGeneral &dm, int numPart, const QString &presupParte, const std::optional<ClaseLinea> &clase,
                      const QList<data::Bookmark> &filas, const EleccionCoste &e)
{
    if (e.presup.trimmed().isEmpty() || e.cap.trimmed().isEmpty() || numPart <= 0)
        return 0;
    const QString propio = presupParte.trimmed();
    // Both sides are trimmed, so padding blanks do not make equal budgets differ.
    if (!propio.isEmpty() && propio != QLatin1String("0000") && e.presup.trimmed() != propio) {
        data::prompt().error(QStringLiteral("El coste elegido no pertenece al proyecto ") + propio
                                 + QStringLiteral(" del parte de trabajo."),
                             data::caption::Error);
        return 0;
    }
    {
        // Read through a cursor of its own, which leaves the position of the program's other
        // datasets alone. A report that is not found is not refused here.
        data::Table p(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"));
        p.setIndexFieldNames(QStringLiteral("NUMPART"));
        p.open();
        if (p.findKey({numPart}) && p.fieldByName(QStringLiteral("FACT")).asBoolean()) {
            data::prompt().error(clase == ClaseLinea::Material ? QStringLiteral("No se puede modificar un parte Facturado")
                                                               : QStringLiteral("No se puede modificar un parte Facturado."),
                                 data::caption::Error);
            return 0;
        }
    }
    // An item number a line cannot hold is refused before anything is written, never cut.
    for (const Tabla &t : kTablas) {
        if (clase && *clase != t.clase)
            continue;
        data::Table l(*dm.BravonettaGeneral, QString::fromLatin1(t.fichero));
        l.setIndexFieldNames(QLatin1String(t.numero));   // an unordered cursor reads the whole table
        l.open();
        for (const char *f : {"CAPCOST", "PARTCOST", "MASTERCOST"}) {
            data::Field *campo = l.findField(QLatin1String(f));
            // The string_view makes this compare text; two plain char pointers would compare
            // addresses.
            const QString v = f == std::string_view("CAPCOST") ? e.cap : f == std::string_view("PARTCOST") ? e.subcap : e.master;
            // Lengths are taken after trimming, as the values are written. With a field of 8
            // characters, a code of 8 passes and one of 9 is refused.
            if (campo && v.trimmed().size() > campo->size()) {
                data::prompt().error(QStringLiteral("El código ") + v.trimmed()
                                         + QStringLiteral(" no cabe en las líneas del parte; elija otro capítulo o partida."),
                                     data::caption::Error);
                return 0;
            }
        }
    }
    int n = 0;
    data::WriteScope scope(QStringLiteral("Asignar coste a las líneas del parte"));
    for (const Tabla &t : kTablas) {
        if (clase && *clase != t.clase)
            continue;
        data::Table l(*dm.BravonettaGeneral, QString::fromLatin1(t.fichero));
        l.setIndexFieldNames(QLatin1String(t.numero));
        l.open();
        if (clase) {
            // The bookmarks must come from the table of `clase`, since they are used on this
            // cursor without a further check against `numPart`.
            for (data::Bookmark b : filas) {
                l.gotoBookmark(b);
                asigna(l, e);
                ++n;
            }
        } else {
            // Every line of the report, of every kind: the page shown does not narrow it.
            l.setRange({numPart});
            // Editing while walking the range works because the fields written are not part of its
            // key, so a posted line keeps its place.
            for (l.first(); !l.eof(); l.next()) {
                asigna(l, e);
                ++n;
            }
        }
    }
    scope.commit();
    return n;
}

} // namespace workreports
