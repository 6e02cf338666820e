/*
 * Rewrites the project and report number of chosen lines, and splits hours off labour lines. A
 * move first settles everything that can refuse it, by early return, and only then opens a
 * WriteScope, finds or makes the target report, rekeys each line and has the totals of both
 * reports rewritten. Each operation works through its own cursors on the general tables, so the
 * shared datasets of TDMGeneral have to be refreshed afterwards. The split instead edits the
 * dataset the caller hands in.
 */
#include "workreports/MueveLineas.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"
#include "workreports/ResumenParte.h"

namespace workreports {

namespace {

// Table and field names of one class of line. The number field is NUMPART in the labour table but
// NUMPARTE in the other two, so callers take it from here instead of writing it out.
struct Tabla {
    const char *fichero;
    const char *numero;
    const char *tipo;
};

// Industrial leaves the switch and shares the final return, so the function yields a table for
// whatever value comes in.
Tabla tablaDe(ClaseLinea c)
{
    switch (c) {
    case ClaseLinea::Personal:
        return {"PartePersonal.dbf", "NUMPART", "TIPO"};
    case ClaseLinea::Material:
        return {"ParteMaterial.dbf", "NUMPARTE", "TIPPART"};
    case ClaseLinea::Industrial:
        break;
    }
    return {"ParteIndustrial.dbf", "NUMPARTE", "TIPO"};
}

// The order has to be set before open(), since a cursor opened without one reads the whole table.
// The caller owns the cursor.
std::unique_ptr<data::Table> abre(TDMGeneral &dm, const char *fichero, const QString &orden)
{
    auto t = std::make_unique<data::Table>(*dm.BravonettaGeneral, QString::fromLatin1(fichero));
    if (!orden.isEmpty())
        t->setIndexFieldNames(orden);
    t->open();
    return t;
}

// The work text of supplier `prov` in report `origen` follows its line to `destino`; a text the
// supplier already has there gets the moved one after it.
void mueveTrabajo(TDMGeneral &dm, const ClaveParte &origen, const QString &prov, const QString &presup, int numero)
{
    // The key values below must follow this field order: ClaveParte::valores() supplies works,
    // project, type and date, and the supplier is appended last.
    const QString orden = QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV");
    auto src = abre(dm, "TrabajoInd.dbf", orden);
    QVariantList k = origen.valores();
    k << prov;
    if (!src->findKey(k))
        return;
    // Only the project differs between the two keys. The target row is looked up with a second
    // cursor so that src stays on the row to be moved.
    ClaveParte destino = origen;
    destino.presup = presup;
    QVariantList kd = destino.valores();
    kd << prov;
    auto dst = abre(dm, "TrabajoInd.dbf", orden);
    // With "A" already at the target and "B" moved, the text becomes "A", a line break and "B". If
    // either one is empty the other stands alone, with no blank line. The source row is then
    // deleted, as its text now lives in the target row.
    if (dst->findKey(kd)) {
        const QString suyo = dst->fieldByName(QStringLiteral("TRABAJO")).asString();
        const QString movido = src->fieldByName(QStringLiteral("TRABAJO")).asString();
        dst->edit();
        if (!movido.isEmpty())
            dst->fieldByName(QStringLiteral("TRABAJO")).setAsString(suyo.isEmpty() ? movido : suyo + QStringLiteral("\r\n") + movido);
        dst->fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(numero);
        dst->post();
        src->deleteRecord();
        return;
    }
    // With no row at the target, the source row itself is rekeyed, so its text and other fields
    // stay as they are.
    src->edit();
    src->fieldByName(QStringLiteral("NUMPRE")).setAsString(presup);
    src->fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(numero);
    src->post();
}

} // namespace

// Returns with movido false whenever nothing was moved: no rows, no valid number, same project,
// report not found, report invoiced or question declined. An exception after the scope opens skips
// the commit.
MovimientoLineas MueveLineasProyecto(TDMGeneral &dm, ClaseLinea clase, const QList<data::Bookmark> &filas, int numPart,
                                     const ClaveParte &clave, const QString &presup)
{
    MovimientoLineas r;
    const Tabla tl = tablaDe(clase);
    if (filas.isEmpty() || numPart <= 0)
        return r;
    auto lineas = abre(dm, tl.fichero, QLatin1String(tl.numero));   // ordered: an unordered cursor reads the whole table
    lineas->gotoBookmark(filas.first());
    // Only the first row is compared, so `filas` must hold lines of a single project.
    if (lineas->fieldByName(QStringLiteral("NUMPRE")).asString() == presup)
        return r;
    auto partes = abre(dm, "Partes.dbf", QStringLiteral("NUMPART"));
    if (!partes->findKey({numPart}))
        return r;
    if (partes->fieldByName(QStringLiteral("FACT")).asBoolean()) {
        data::prompt().error(clase == ClaseLinea::Material ? QStringLiteral("No se puede modificar un parte Facturado")
                                                           : QStringLiteral("No se puede modificar un parte Facturado."),
                             data::caption::Error);
        return r;
    }
    // Read now, because the search for the target key moves this cursor off the source report.
    const QString numEmp = partes->fieldByName(QStringLiteral("NUMEMP")).asString();
    ClaveParte destino = clave;
    destino.presup = presup;
    partes->setIndexFieldNames(kClaveParte);
    // Zero stands for "no such report" from here on, and makes the block below create one.
    int numero = partes->findKey(destino.valores()) ? partes->fieldByName(QStringLiteral("NUMPART")).asInteger() : 0;
    if (numero != 0 && !data::prompt().confirm(kParteYaExiste))
        return r;

    data::WriteScope scope(QStringLiteral("Cambiar líneas de presupuesto"));
    if (numero == 0) {
        // A new report of the target key, numbered as every new report is (under the lock,
        // checked free at the post).
        auto nuevo = abre(dm, "Partes.dbf", QStringLiteral("NUMPART"));
        nuevo->append();
        // A placeholder: the real number is the one GuardaParteNuevo returns.
        nuevo->fieldByName(QStringLiteral("NUMPART")).setAsInteger(0);
        nuevo->fieldByName(QStringLiteral("NOBRA")).setAsString(destino.obra);
        nuevo->fieldByName(QStringLiteral("NUMPRE")).setAsString(destino.presup);
        nuevo->fieldByName(QStringLiteral("TIPO")).setAsString(destino.tipo);
        nuevo->fieldByName(QStringLiteral("DATA")).setAsDateTime(destino.fecha);
        nuevo->fieldByName(QStringLiteral("NUMEMP")).setAsString(numEmp);
        nuevo->fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
        ReglasPartes *reglas = Reglas(dm);
        if (!reglas)
            throw std::runtime_error("work-report rules not wired");
        numero = reglas->GuardaParteNuevo(*nuevo);
        r.creado = true;
    }
    // Rows are reached by bookmark because each post changes the number field this cursor is
    // ordered by, so stepping with next() could skip lines.
    for (data::Bookmark b : filas) {
        lineas->gotoBookmark(b);
        const QString prov = clase == ClaseLinea::Industrial ? lineas->fieldByName(QStringLiteral("CODPROV")).asString() : QString();
        lineas->edit();
        lineas->fieldByName(QStringLiteral("NUMPRE")).setAsString(presup);
        lineas->fieldByName(QLatin1String(tl.numero)).setAsInteger(numero);
        lineas->post();
        if (clase == ClaseLinea::Industrial)
            mueveTrabajo(dm, clave, prov, presup, numero);
        ++r.lineas;
    }
    // These datasets did not see the writes made through the local cursors. One that is missing,
    // closed or in the middle of an edit is left alone.
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.ContadorPartes), static_cast<data::Dataset *>(dm.PartesControl),
                             static_cast<data::Dataset *>(dm.PartesPersonalAux), static_cast<data::Dataset *>(dm.ParteMaterialAux),
                             static_cast<data::Dataset *>(dm.ParteIndustrialesAux)})
        if (d && d->active() && !d->editing())
            d->refresh();
    // The source report is rewritten too, since its lines have just left it.
    if (ReglasPartes *reglas = Reglas(dm)) {
        reglas->ReescribeTotales(numero);
        reglas->ReescribeTotales(numPart);
    }
    scope.commit();
    r.movido = true;
    r.numParte = numero;
    return r;
}

// One key lookup per line table, stopping at the first hit. Work texts in TrabajoInd.dbf are not
// looked at, so they do not keep a report from counting as empty.
bool ParteVacio(TDMGeneral &dm, int numPart)
{
    for (ClaseLinea c : {ClaseLinea::Personal, ClaseLinea::Material, ClaseLinea::Industrial}) {
        const Tabla t = tablaDe(c);
        auto l = abre(dm, t.fichero, QLatin1String(t.numero));
        if (l->findKey({numPart}))
            return false;
    }
    return true;
}

// `horas` is taken from each line, not shared out among them. With 2 hours and lines of 8, 1 and
// 8, the first drops to 6 and gains a new line of 2; the second is too short and sets `resto` to
// 0, so the third is only posted.
void SeparaHoras(data::Dataset &lineas, const QList<data::Bookmark> &filas, double horas)
{
    data::WriteScope scope(QStringLiteral("Separar horas"));
    double resto = horas;
    for (data::Bookmark b : filas) {
        lineas.gotoBookmark(b);
        // Once zeroed, `resto` is never raised again, which is what ends the split for the later
        // lines. A line with exactly `horas` still splits and is left with 0.
        if (lineas.fieldByName(QStringLiteral("CANTHN")).asFloat() < resto)
            resto = 0;
        if (!lineas.editing())
            lineas.edit();
        if (resto > 0) {
            auto &hn = lineas.fieldByName(QStringLiteral("CANTHN"));
            auto &fact = lineas.fieldByName(QStringLiteral("CANTFACT"));
            hn.setAsFloat(hn.asFloat() - resto);
            fact.setAsFloat(fact.asFloat() - resto);
        }
        lineas.post();
        if (resto <= 0)
            continue;
        // The new line: what it is copied from is read before the append moves the cursor.
        const char *campos[] = {"NOBRA", "CODI", "NOMBRE", "NUMPRE", "CAPCOST", "PARTCOST", "CODCATE", "PROSUBC", "TIPO",
                                "MASTERCOST", "PREUCOSTHN", "PREUCOSTHE", "PREUFACT"};
        // One entry per name in `campos`, with an empty QVariant for a field the dataset lacks, so
        // that positions still match when the values are written back.
        QVariantList valores;
        for (const char *c : campos)
            valores << (lineas.findField(QLatin1String(c)) ? lineas.fieldByName(QLatin1String(c)).value() : QVariant());
        lineas.append();
        int i = 0;
        for (const char *c : campos) {
            if (data::Field *f = lineas.findField(QLatin1String(c)))
                f->setValue(valores.at(i));
            // Advances even when the field is missing, to stay in step with `valores`.
            ++i;
        }
        // The new line gets just the split hours, in both the normal and the CANTFACT quantity,
        // mirroring what was subtracted above.
        lineas.fieldByName(QStringLiteral("CANTHN")).setAsFloat(resto);
        lineas.fieldByName(QStringLiteral("CANTFACT")).setAsFloat(resto);
        lineas.fieldByName(QStringLiteral("CANTHE")).setAsFloat(0);
        lineas.post();
    }
    scope.commit();
}

} // namespace workreports
