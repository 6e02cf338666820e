/*
 * Reads the stored totals of a work report, moves a report to another key and rebuilds a report's
 * lines and totals. The key change rewrites lines, work texts and header through cursors opened
 * for the operation, under a table lock, and then has the module's rules write the totals. The
 * rebuild works with cursors held by RecalculoParte, so one object can serve a series of reports.
 * Because these writes bypass the module's datasets, those are refreshed afterwards, and lines
 * must be in place before ReescribeTotales runs.
 */
#include "workreports/ResumenParte.h"

#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"

#include <vector>

namespace workreports {

namespace {

using data::Currency;

// The TCOST fields are the costs; the sales are the TOTAL fields, except material, whose sale is
// TOTMAT. It serves the module's dataset and the private cursors alike, and the row must already
// be found.
TotalesParte leeTotales(const data::Dataset &t)
{
    auto c = [&](const char *f) { return t.fieldByName(QLatin1String(f)).asCurrency(); };
    TotalesParte r;
    r.costePersonal = c("TCOSTMOBRA");
    r.ventaPersonal = c("TOTALMOBRA");
    r.costeMaterial = c("TCOSTMAT");
    r.ventaMaterial = c("TOTMAT");
    r.costeAuxiliar = c("TCOSTMAUX");
    r.ventaAuxiliar = c("TOTALMAUX");
    r.costeIndustrial = c("TCOSTIND");
    r.ventaIndustrial = c("TOTALIND");
    return r;
}

// A cursor of the operation's own on a general table.
std::unique_ptr<data::Table> tabla(TDMGeneral &dm, const char *fichero, const QString &orden)
{
    auto t = std::make_unique<data::Table>(*dm.BravonettaGeneral, QString::fromLatin1(fichero));
    t->setIndexFieldNames(orden);
    t->open();
    return t;
}

// The line tables of a report: file, key order, report-number field, report-type field. Each
// order is one of the table's tags (the subcontract lines' ends with the supplier): an order
// without a tag lays the whole table out again at every range.
struct TablaLineas {
    const char *fichero;
    const char *orden;
    const char *numero;
    const char *tipo;
};
// RecalculoParte pairs m_lineas[i] with entry i here and loops to a fixed 3, so a new table needs
// that array and its loops changed too.
const TablaLineas kLineas[] = {
    {"PartePersonal.dbf", "NOBRA;NUMPRE;TIPO;DATA", "NUMPART", "TIPO"},
    {"ParteMaterial.dbf", "NOBRA;NUMPRE;TIPPART;DATA", "NUMPARTE", "TIPPART"},
    {"ParteIndustrial.dbf", "NOBRA;NUMPRE;TIPO;DATA;CODPROV", "NUMPARTE", "TIPO"},
};

// The type field is a parameter because the material lines call it TIPPART; the other three key
// fields have the same name in each table. Edit and post are left to the caller.
void ponClave(data::Dataset &d, const ClaveParte &c, const char *tipo)
{
    d.fieldByName(QStringLiteral("NOBRA")).setAsString(c.obra);
    d.fieldByName(QStringLiteral("NUMPRE")).setAsString(c.presup);
    d.fieldByName(QLatin1String(tipo)).setAsString(c.tipo);
    d.fieldByName(QStringLiteral("DATA")).setAsDateTime(c.fecha);
}

// The number is assigned only when it differs, so a row that already has it gets no new value in
// that field.
void ponNumero(data::Dataset &d, const char *campo, int numero)
{
    data::Field &f = d.fieldByName(QLatin1String(campo));
    if (f.asInteger() != numero)
        f.setAsInteger(numero);
}

// The work texts of the subcontract lines follow them; a supplier that already has a text in
// the target report keeps one row, its text followed by the one moved.
void mueveTrabajos(TDMGeneral &dm, const ClaveParte &origen, const ClaveParte &destino, int numero)
{
    const QString orden = QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV");
    auto src = tabla(dm, "TrabajoInd.dbf", orden);
    // Two cursors on one file: `dst` can look up the target row while `src` stays on the row being
    // moved.
    auto dst = tabla(dm, "TrabajoInd.dbf", orden);
    src->setRange(origen.valores());
    // The rows are noted before any is changed, since a row given the new key leaves the origin
    // range and would upset a walk over it.
    std::vector<data::Bookmark> filas;
    for (src->first(); !src->eof(); src->next())
        filas.push_back(src->bookmark());
    for (data::Bookmark b : filas) {
        src->cancelRange();
        src->gotoBookmark(b);
        const QString prov = src->fieldByName(QStringLiteral("CODPROV")).asString();
        QVariantList clave = destino.valores();
        clave << prov;
        if (dst->findKey(clave)) {
            const QString suyo = dst->fieldByName(QStringLiteral("TRABAJO")).asString();
            const QString movido = src->fieldByName(QStringLiteral("TRABAJO")).asString();
            dst->edit();
            // "Zanja" in the target and "Muro" moved give the two texts on separate lines; when
            // either is empty the other stands alone, with no blank line.
            dst->fieldByName(QStringLiteral("TRABAJO"))
                .setAsString(suyo.isEmpty() ? movido : movido.isEmpty() ? suyo : suyo + QStringLiteral("\r\n") + movido);
            ponNumero(*dst, "NUMPARTE", numero);
            dst->post();
            src->deleteRecord();
        } else {
            // No text of this supplier exists under the target key, so the row itself moves and
            // keeps its CODPROV.
            src->edit();
            ponClave(*src, destino, "TIPO");
            ponNumero(*src, "NUMPARTE", numero);
            src->post();
        }
    }
}

// Null and closed datasets are passed over, and one in the middle of an edit is left as it is.
void refrescaModulo(TDMGeneral &dm)
{
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.ContadorPartes), static_cast<data::Dataset *>(dm.PartesControl),
                             static_cast<data::Dataset *>(dm.PartesAux), static_cast<data::Dataset *>(dm.PartesPersonalAux),
                             static_cast<data::Dataset *>(dm.ParteMaterialAux),
                             static_cast<data::Dataset *>(dm.ParteIndustrialesAux), static_cast<data::Dataset *>(dm.TotalParte)})
        if (d && d->active() && !d->editing())
            d->refresh();
}

void reescribe(TDMGeneral &dm, int numPart)
{
    // The lines were written through other cursors, so the module's datasets are read again before
    // its rule adds them up.
    refrescaModulo(dm);
    if (ReglasPartes *r = Reglas(dm))
        r->ReescribeTotales(numPart);
}

} // namespace

// An empty result means the dataset is closed or the key has no row, which differs from a row of
// zeros. The search runs on the module's own dataset, hence the cursor guard.
std::optional<TotalesParte> TotalesGuardadosDeClave(TDMGeneral &dm, const ClaveParte &clave)
{
    data::Dataset *t = dm.TotalParte;
    if (!t || !t->active())
        return std::nullopt;
    data::CursorGuard keep(*t);
    abreVista(*t, kClaveParte);
    if (!t->findKey(clave.valores()))
        return std::nullopt;
    return leeTotales(*t);
}

ResumenTotales TotalesResumenParte(TDMGeneral &dm, const ClaveParte &clave, const TotalesParte *mostrados)
{
    ResumenTotales r;
    if (const auto g = TotalesGuardadosDeClave(dm, clave))
        r.t = *g;
    else if (mostrados)
        r.t = *mostrados;
    return r;
}

// If report 120 takes a key that report 95 holds and the user agrees, the lines go to 95, header
// 120 is deleted and the result is applied, merged, number 95. If no report holds the key, 120
// keeps its number and its header is re-keyed.
CambioClave CambiaClaveParte(TDMGeneral &dm, int numPart, const ClaveParte &origen, const ClaveParte &destino,
                             bool anadeTexto)
{
    CambioClave r;
    if (numPart <= 0 || (origen.obra == destino.obra && origen.presup == destino.presup && origen.tipo == destino.tipo
                         && origen.fecha == destino.fecha))
        return r;
    auto partes = tabla(dm, "Partes.dbf", kClaveParte);
    const int existente = partes->findKey(destino.valores()) ? partes->fieldByName(QStringLiteral("NUMPART")).asInteger() : 0;
    if (existente == numPart)
        return r;
    // The question comes before the write scope and the lock, so neither is held while the user
    // decides.
    if (existente != 0 && !data::prompt().confirm(kParteYaExiste))
        return r;

    data::WriteScope scope(QStringLiteral("Cambiar la clave del parte de trabajo"));
    ConBloqueoTabla(*partes, [&] {
        // Between the question and the lock another workstation may have stored a report of
        // the new key, or merged the one asked about: never two reports of one key.
        partes->refresh();
        const int ahora = partes->findKey(destino.valores()) ? partes->fieldByName(QStringLiteral("NUMPART")).asInteger() : 0;
        // Any difference from the first search stops the change: none before and 95 now, 95 before
        // and none now, or 95 replaced by 96.
        if (ahora != existente) {
            data::prompt().error(QStringLiteral("Otro usuario ha cambiado los partes de esa fecha. Vuelva a intentarlo."),
                                 data::caption::Error);
            data::Abort();
        }
        const int numero = existente != 0 ? existente : numPart;
        for (const TablaLineas &l : kLineas) {
            auto t = tabla(dm, l.fichero, QLatin1String(l.orden));
            // Lines are picked by the origin key, not by report number, so a line under that key
            // moves even if it carries another number.
            t->setRange(origen.valores());
            // Each rewritten row leaves the range being walked, so a plain loop with next() could
            // not be relied on here.
            data::rekeyRows(*t, [&](data::Dataset &d) {
                ponNumero(d, l.numero, numero);
                ponClave(d, destino, l.tipo);
            });
        }
        mueveTrabajos(dm, origen, destino, numero);

        auto cab = tabla(dm, "Partes.dbf", QStringLiteral("NUMPART"));
        if (!cab->findKey({numPart}))
            throw data::DataError(QStringLiteral("El parte de trabajo %1 No Existe").arg(numPart));
        if (existente == 0) {
            cab->edit();
            ponClave(*cab, destino, "TIPO");
            cab->post();
        } else {
            // The text is read now because the delete removes the record that holds it; the same
            // cursor then goes on to the target header.
            const QString texto = cab->fieldByName(QStringLiteral("DESCTREB")).asString();
            cab->deleteRecord();
            auto tot = tabla(dm, "TotalParte.dbf", QStringLiteral("NUMPART"));
            tot->setRange({numPart});
            data::deleteRows(*tot);
            if (anadeTexto && !texto.isEmpty() && cab->findKey({existente})) {
                const QString suyo = cab->fieldByName(QStringLiteral("DESCTREB")).asString();
                cab->edit();
                cab->fieldByName(QStringLiteral("DESCTREB")).setAsString(suyo + texto);
                cab->post();
            }
        }
        r.aplicado = true;
        r.fusion = existente != 0;
        r.numParte = numero;
    });
    // The totals are written before the commit, so they belong to the same operation as the moved
    // lines. A merge needs just the surviving number here, as the other totals row was deleted
    // above.
    reescribe(dm, r.numParte);
    scope.commit();
    return r;
}

TotalesParte RecalculaParte(TDMGeneral &dm, int numPart, const ClaveParte &clave)
{
    return RecalculoParte(dm, true).Recalcula(numPart, clave);
}

// TotalParte is opened twice: m_totales in key order to delete the old rows, m_totNum in number
// order to read the new one back.
RecalculoParte::RecalculoParte(TDMGeneral &dm, bool refrescaCadaParte)
    : m_dm(dm), m_refrescaCadaParte(refrescaCadaParte), m_partes(tabla(dm, "Partes.dbf", kClaveParte)), m_totales(tabla(dm, "TotalParte.dbf", kClaveParte)),
      m_totNum(tabla(dm, "TotalParte.dbf", QStringLiteral("NUMPART"))),
      m_trabajo(tabla(dm, "TrabajoInd.dbf", QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV")))
{
    for (int i = 0; i < 3; ++i)
        m_lineas[i] = tabla(dm, kLineas[i].fichero, QLatin1String(kLineas[i].orden));
}

RecalculoParte::~RecalculoParte()
{
    refrescaModulo(m_dm);
}

TotalesParte RecalculoParte::Recalcula(int numPart, const ClaveParte &clave)
{
    // The cursors stay on their last range: lifting it would lay out the whole table again for
    // each report.
    data::WriteScope scope(QStringLiteral("Recalcular el parte de trabajo"));
    {
        // Another header of the same key is a double of the one shown: it goes, its lines stay.
        data::Table &partes = *m_partes;
        partes.setRange(clave.valores());
        // Doubles are noted first and deleted after the walk, so that no delete disturbs the
        // cursor while it is still searching.
        std::vector<data::Bookmark> otros;
        for (partes.first(); !partes.eof(); partes.next())
            if (partes.fieldByName(QStringLiteral("NUMPART")).asInteger() != numPart)
                otros.push_back(partes.bookmark());
        for (data::Bookmark b : otros) {
            partes.gotoBookmark(b);
            partes.deleteRecord();
        }
    }
    // Old totals go by key, whatever number they carry, before the rule writes the row again.
    m_totales->setRange(clave.valores());
    data::deleteRows(*m_totales);
    for (int i = 0; i < 3; ++i) {
        data::Table &t = *m_lineas[i];
        t.setRange(clave.valores());
        // The report number is not part of this order, so posting it does not move the row and a
        // plain loop is enough, unlike in the key change.
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QLatin1String(kLineas[i].numero)).asInteger() != numPart) {
                t.edit();
                ponNumero(t, kLineas[i].numero, numPart);
                t.post();
            }
    }
    {
        data::Table &t = *m_trabajo;
        t.setRange(clave.valores());
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("NUMPARTE")).asInteger() != numPart) {
                t.edit();
                ponNumero(t, "NUMPARTE", numPart);
                t.post();
            }
    }
    // In a series this is skipped, and the module's datasets are not read again until the object
    // is destroyed.
    if (m_refrescaCadaParte)
        refrescaModulo(m_dm);
    if (ReglasPartes *r = Reglas(m_dm))
        r->ReescribeTotales(numPart);
    TotalesParte r;
    // The range is set after the rewrite so that it takes in the new row. When the rule has left
    // none, the default totals are returned.
    m_totNum->setRange({numPart});
    m_totNum->first();
    if (!m_totNum->eof())
        r = leeTotales(*m_totNum);
    scope.commit();
    return r;
}

} // namespace workreports
