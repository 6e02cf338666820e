/*
 * Moves or copies the reports of one works, with their lines, to another works. TraspasaPartes
 * checks the right and both works, lists the reports, tests each one for locks and key clashes
 * and, when moving, has DocumentosDeLosPartes gather the linked documents, all before the write
 * scope opens. Inside the scope each report is either rewritten in place or copied under a new
 * number, and LlevaDocumentos then changes the works on the documents gathered. The rows are
 * walked on cursors opened by abre, so the data module's shared datasets are refreshed once the
 * commit is done.
 */
#include "workreports/TraspasoPartes.h"

#include "core/PimbrelError.h"
#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace workreports {

namespace {

// Handed to PermiteOperacion to say which right is asked for; another text here asks for another
// right.
const QString kMenuTraspaso = QStringLiteral("&Traspaso de Partes Entre Obras...");

// A cursor of its own over `file`, closed with the pointer: its order, range and position are
// independent of the shared datasets. The values given later to setRange and findKey follow the
// fields of `order`, from the first one on.
std::unique_ptr<data::Table> abre(TDMGeneral &dm, const QString &file, const QString &order)
{
    auto t = std::make_unique<data::Table>(*dm.BravonettaGeneral, file);
    t->setIndexFieldNames(order);
    t->open();
    return t;
}

// Snapshot of a header, taken before anything is written. `clave` goes on holding the origin works
// after the header row has changed, and the totals and work texts are found by it.
struct Parte {
    int numero = 0;
    bool fact = false;
    ClaveParte clave;
};

// Copies `campos` of the current row of `src` into the current row of `dst`.
void copia(const data::Dataset &src, data::Dataset &dst, std::initializer_list<const char *> campos)
{
    // Each name has to exist in both tables, and `dst` has to be in insert or edit state already;
    // posting is left to the caller.
    for (const char *c : campos)
        dst.fieldByName(QLatin1String(c)).setValue(src.fieldByName(QLatin1String(c)).value());
}

// The warehouse documents and supplier invoices of the origin works that the reports moved
// take with them: document numbers (CabExistencias.NUM) and entry numbers (Saldos.NUMAP).
struct DocumentosVinculados {
    // Holds just what passed the checks: a number is added when its header names the origin works
    // and none of its lines stays behind.
    QVector<int> documentos, apuntes;
};

// 2 March 2026 gives "02/03/2026".
QString fechaTexto(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The documents linked to the lines of `lista` (reports of works `origen`), checked movable:
// every report line a document wrote, and every supply and subcontract line an invoice pays,
// is in a report moved. Refused (core::Error naming the documents and the lines that stay)
// before anything is written. Documents of another works are left as they are.
DocumentosVinculados DocumentosDeLosPartes(TDMGeneral &dm, const QVector<Parte> &lista, const QString &origen)
{
    // Two passes: first the numbers are collected from the lines of the reports moved, then each
    // document is read back by its own number, which also brings up its lines in reports that are
    // not in `lista`.
    DocumentosVinculados v;
    QSet<int> movidos;
    for (const Parte &p : lista)
        movidos.insert(p.numero);
    auto material = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMPARTE"));
    auto industrial = abre(dm, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NUMPARTE"));
    QVector<int> documentos, apuntes;
    for (const Parte &p : lista) {
        for (data::Table *t : {material.get(), industrial.get()}) {
            t->setRange({p.numero});
            for (t->first(); !t->eof(); t->next()) {
                // Zero means the line has no entry. Several lines can share one, so a number is
                // kept once.
                const int ap = t->fieldByName(QStringLiteral("NUMAP")).asInteger();
                if (ap > 0 && !apuntes.contains(ap))
                    apuntes << ap;
                // Warehouse documents are looked for on material lines alone; the subcontract
                // table is read for its entry number.
                if (t == material.get()) {
                    const int doc = t->fieldByName(QStringLiteral("NUMDOC")).asInteger();
                    if (doc > 0 && !documentos.contains(doc))
                        documentos << doc;
                }
            }
            t->cancelRange();
        }
    }
    // Nothing linked: the searches by document and by entry are not needed.
    if (documentos.isEmpty() && apuntes.isEmpty())
        return v;

    // A line that stays in the origin works: "Parte 7 del 02/03/2026: Ladrillo perforado".
    auto lineaQueQueda = [](const data::Dataset &l, const char *campoDesc) {
        // The two texts go in through one arg call, so a description that contains something like
        // "%1" is shown as written and not replaced.
        return QStringLiteral("  Parte %1 del %2: %3")
            .arg(l.fieldByName(QStringLiteral("NUMPARTE")).asInteger())
            .arg(fechaTexto(l.fieldByName(QStringLiteral("DATA")).asDate()),
                 l.fieldByName(QLatin1String(campoDesc)).asString().trimmed());
    };
    QStringList problemas;
    {
        auto cabeceras = abre(dm, QStringLiteral("CabExistencias.dbf"), QStringLiteral("NUM"));
        // NUMRECMOV orders the lines inside a document; the range below fixes only the first
        // field.
        auto porDocumento = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMDOC;NUMRECMOV"));
        // Sorted so that a refusal names the documents in number order.
        std::sort(documentos.begin(), documentos.end());
        for (int doc : documentos) {
            // A document with no header, or of another works, neither moves nor blocks the move.
            // `origen` arrives trimmed, so the stored code is trimmed before comparing.
            if (!cabeceras->findKey({doc}) || cabeceras->fieldByName(QStringLiteral("OBRA")).asString().trimmed() != origen)
                continue;
            QStringList quedan;
            // Example: document 40 has lines in reports 7 and 9 and only 7 is moved. The line of
            // report 9 goes into `quedan`, and 40 ends in `problemas` instead of `v.documentos`.
            porDocumento->setRange({doc});
            for (porDocumento->first(); !porDocumento->eof(); porDocumento->next())
                if (!movidos.contains(porDocumento->fieldByName(QStringLiteral("NUMPARTE")).asInteger()))
                    quedan << lineaQueQueda(*porDocumento, "DESC");
            porDocumento->cancelRange();
            if (quedan.isEmpty())
                v.documentos << doc;
            else
                problemas << QStringLiteral("El documento de almacén nº %1 del %2 tiene también líneas en partes que no se "
                                            "traspasan:\n")
                                     .arg(doc)
                                     .arg(fechaTexto(cabeceras->fieldByName(QStringLiteral("DATA")).asDate())) +
                                 quedan.join(QLatin1Char('\n'));
        }
    }
    {
        // The same test for supplier entries, over two line tables, since one invoice can pay
        // supplies and subcontract lines; a line staying in either table is enough to refuse.
        auto saldos = abre(dm, QStringLiteral("Saldos.dbf"), QStringLiteral("NUMAP"));
        auto suministros = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMAP"));
        auto industriales = abre(dm, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NUMAP"));
        std::sort(apuntes.begin(), apuntes.end());
        for (int ap : apuntes) {
            if (!saldos->findKey({ap}) || saldos->fieldByName(QStringLiteral("OBRA")).asString().trimmed() != origen)
                continue;
            QStringList quedan;
            for (data::Table *t : {suministros.get(), industriales.get()}) {
                t->setRange({ap});
                // The tables name the line's description differently: DESC for materials, DESCIND
                // for subcontracts.
                for (t->first(); !t->eof(); t->next())
                    if (!movidos.contains(t->fieldByName(QStringLiteral("NUMPARTE")).asInteger()))
                        quedan << lineaQueQueda(*t, t == suministros.get() ? "DESC" : "DESCIND");
                t->cancelRange();
            }
            if (quedan.isEmpty())
                v.apuntes << ap;
            else
                problemas << QStringLiteral("La factura de proveedor del apunte nº %1 (%2) paga también líneas de partes que "
                                            "no se traspasan:\n")
                                     .arg(ap)
                                     .arg(saldos->fieldByName(QStringLiteral("CONCEPTO")).asString().trimmed()) +
                                 quedan.join(QLatin1Char('\n'));
        }
    }
    // Thrown after both searches, so a single message lists every document in the way.
    if (!problemas.isEmpty())
        throw core::Error(QStringLiteral("No se ha traspasado ningún parte.\n") + problemas.join(QLatin1Char('\n')));
    return v;
}

// The documents found by DocumentosDeLosPartes go to works `destino`: the warehouse document's
// header and lines, the supplier entry. Their numbers, amounts and stock stay as they are.
void LlevaDocumentos(TDMGeneral &dm, const DocumentosVinculados &v, const QString &destino)
{
    // The order's key (the number) does not change: each row is written once, in place.
    auto cambia = [&](data::Table &t, int numero, const char *campo) {
        // The row is found by number and only the works field is written, so editing inside the
        // range does not move the row out of it.
        t.setRange({numero});
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(QLatin1String(campo)).setAsString(destino);
            t.post();
        }
        t.cancelRange();
    };
    if (!v.documentos.isEmpty()) {
        auto cabeceras = abre(dm, QStringLiteral("CabExistencias.dbf"), QStringLiteral("NUM"));
        auto lineas = abre(dm, QStringLiteral("DetExistencias.dbf"), QStringLiteral("NUM"));
        // The works is in OBRA on the header and in NOBRA on the lines; both are changed so that
        // they agree.
        for (int doc : v.documentos) {
            cambia(*cabeceras, doc, "OBRA");
            cambia(*lineas, doc, "NOBRA");
        }
    }
    if (!v.apuntes.isEmpty()) {
        auto saldos = abre(dm, QStringLiteral("Saldos.dbf"), QStringLiteral("NUMAP"));
        for (int ap : v.apuntes)
            cambia(*saldos, ap, "OBRA");
    }
}

} // namespace

ResultadoTraspaso TraspasaPartes(TDMGeneral &dm, const SeleccionPartes &sel, const QString &destino, bool mover,
                                 data::Progress *barra)
{
    ResultadoTraspaso r;
    // The right is asked before the works codes are even looked at.
    if (!PermiteOperacion(dm, {kMenuTraspaso}, core::Modificacion))
        data::Abort();
    // The trimmed codes are used from here on, so "12 " and "12" count as the same works in the
    // test for equal origin and destination.
    const QString origen = sel.obra.trimmed();
    const QString dest = destino.trimmed();
    if (origen.isEmpty())
        throw core::Error(QStringLiteral("No se ha indicado la obra de origen"));
    if (!ExisteObra(dm, origen))
        throw core::Error(QStringLiteral("No existe la obra ") + origen);
    if (dest.isEmpty())
        throw core::Error(QStringLiteral("No se ha indicado la obra de destino"));
    if (!ExisteObra(dm, dest))
        throw core::Error(QStringLiteral("No existe la obra ") + dest);
    if (dest == origen)
        throw core::Error(QStringLiteral("La obra de destino no puede ser la misma que la de origen"));

    // The reports, and everything that would stop one of them, before anything changes.
    auto partes = abre(dm, QStringLiteral("Partes.dbf"), QStringLiteral("NOBRA;DATA"));
    auto personal = abre(dm, QStringLiteral("PartePersonal.dbf"), QStringLiteral("NUMPART"));
    auto material = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMPARTE"));
    auto industrial = abre(dm, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NUMPARTE"));
    // A second cursor on the same file: the key search needs the full key order, while `partes` is
    // ordered by works and date.
    auto claves = abre(dm, QStringLiteral("Partes.dbf"), kClaveParte);
    QVector<Parte> lista;
    // Within the works the order is by date, so copies are made, and numbered, from the oldest
    // report on.
    partes->setRange({origen});
    for (partes->first(); !partes->eof(); partes->next()) {
        const QDate fecha = partes->fieldByName(QStringLiteral("DATA")).asDate();
        // An invalid bound leaves that side open: with `desde` 1 March and no valid `hasta`,
        // everything from 1 March on is taken, that day included.
        if (sel.conFechas && ((sel.desde.isValid() && fecha < sel.desde) || (sel.hasta.isValid() && fecha > sel.hasta)))
            continue;
        // Collected first and written later: changing NOBRA while walking this range would take
        // rows out from under the loop.
        lista.push_back({partes->fieldByName(QStringLiteral("NUMPART")).asInteger(),
                         partes->fieldByName(QStringLiteral("FACT")).asBoolean(), claveDe(*partes, "TIPO")});
    }
    partes->cancelRange();
    // True at the first labour, material or subcontract line found; each range is cancelled before
    // returning, since the same cursors are used again for the transfer.
    auto tieneLineas = [&](int n) {
        for (data::Table *t : {personal.get(), material.get(), industrial.get()}) {
            t->setRange({n});
            t->first();
            const bool hay = !t->eof();
            t->cancelRange();
            if (hay)
                return true;
        }
        return false;
    };
    for (const Parte &p : lista) {
        // Only a move is stopped here. An invoiced report with no lines can be moved, and an
        // invoiced one can be copied, as the original is not touched.
        if (mover && p.fact && tieneLineas(p.numero))
            throw core::Error(QStringLiteral("No se puede modificar un parte Facturado.\nParte %1 del %2")
                                  .arg(p.numero)
                                  .arg(p.clave.fecha.toString(QStringLiteral("dd/MM/yyyy"))));
        // The report's own key with just the works replaced, which is the key it would have at the
        // destination. Tested for copies as well as moves.
        ClaveParte enDestino = p.clave;
        enDestino.obra = dest;
        if (claves->findKey(enDestino.valores()))
            throw core::Error(QStringLiteral("La obra %1 ya tiene un parte del %2 (presupuesto %3, tipo %4): "
                                             "no se ha traspasado ningún parte")
                                  .arg(dest, p.clave.fecha.toString(QStringLiteral("dd/MM/yyyy")), p.clave.presup,
                                       p.clave.tipo));
    }

    // What other documents say of the reports moved: a warehouse document that wrote their
    // material lines, and a supplier invoice their supplies are attached to, name the works
    // too. They go along when everything they hold is moved; otherwise nothing is moved.
    DocumentosVinculados vinculados;
    // For a copy the lists stay empty.
    if (mover)
        vinculados = DocumentosDeLosPartes(dm, lista, origen);

    // The progress bar is optional; a null one also means there is no cancelling.
    if (barra) {
        barra->setMaximum(int(lista.size()));
        barra->setPosition(0);
    }
    // Everything written from here to commit() belongs to one operation; an exception on the way
    // leaves without committing.
    data::WriteScope scope(mover ? QStringLiteral("Traspaso de Partes de Obra") : QStringLiteral("Copia de Partes de Obra"));
    ReglasPartes &reglas = *Reglas(dm);
    auto trabajo = abre(dm, QStringLiteral("TrabajoInd.dbf"), kClaveParte);
    auto totales = abre(dm, QStringLiteral("TotalParte.dbf"), kClaveParte);
    // Ordered by number for the writes: it does not change when the works does, and it finds each
    // listed report directly.
    partes->setIndexFieldNames(QStringLiteral("NUMPART"));
    for (const Parte &p : lista) {
        // A report no longer there is passed over and not counted.
        if (!partes->findKey({p.numero}))
            continue;
        if (mover) {
            // The report keeps its number, project, type and date; only its works changes,
            // on the header, every line and work text, and the totals row.
            auto aDestino = [&](data::Table &t, const QVariantList &rango) {
                // These tables are ordered by a key that includes the works, so writing NOBRA
                // takes the row out of the range being walked; rekeyRows does the change instead
                // of a plain loop.
                t.setRange(rango);
                data::rekeyRows(t, [&](data::Dataset &row) { row.fieldByName(QStringLiteral("NOBRA")).setAsString(dest); });
                t.cancelRange();
            };
            aDestino(*totales, p.clave.valores());
            // Ordered by report number, which stays the same, so a plain loop with edit and post
            // visits each line once.
            for (data::Table *t : {personal.get(), material.get(), industrial.get()}) {
                t->setRange({p.numero});
                for (t->first(); !t->eof(); t->next()) {
                    t->edit();
                    t->fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
                    t->post();
                }
                t->cancelRange();
            }
            aDestino(*trabajo, p.clave.valores());
            partes->edit();
            partes->fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
            partes->post();
            // Comes last, when header, lines and totals row already name the destination.
            reglas.ReescribeTotales(p.numero);
        } else {
            // A new report at the destination, numbered by the report numbering; not invoiced.
            data::Dataset &aux = *dm.PartesAux;
            int nuevo = 0;
            {
                // The guard covers the shared PartesAux only for this block and ends before the
                // lines are copied.
                data::CursorGuard keep(aux);
                aux.append();
                copia(*partes, aux, {"NUMPRE", "DATA", "TIPO", "DESCTREB", "NOTES"});
                aux.fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
                aux.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
                aux.fieldByName(QStringLiteral("NUMPART")).setAsInteger(reglas.SiguienteNumeroParte());
                // The number kept is the one GuardaParteNuevo returns, not the one proposed above,
                // so the lines hang from the report as it was stored.
                nuevo = reglas.GuardaParteNuevo(aux);
            }
            r.nuevos.push_back(nuevo);
            auto copiaLineas = [&](data::Table &t, const char *campoNum, const char *campoTipo,
                                   std::initializer_list<const char *> campos) {
                // Appends go through a second cursor, so the one walking the original lines keeps
                // its range and place.
                data::Table dst(*dm.BravonettaGeneral, t.tableName());
                dst.open();
                t.setRange({p.numero});
                for (t.first(); !t.eof(); t.next()) {
                    dst.append();
                    copia(t, dst, campos);
                    // Set after the copy so that works, number and type are those of the new
                    // report.
                    dst.fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
                    dst.fieldByName(QLatin1String(campoNum)).setAsInteger(nuevo);
                    dst.fieldByName(QLatin1String(campoTipo)).setAsString(p.clave.tipo);
                    dst.post();
                }
                t.cancelRange();
            };
            copiaLineas(*personal, "NUMPART", "TIPO",
                        {"NUMPRE", "DATA", "CODI", "NOMBRE", "CANTFACT", "PREUFACT", "CANTHN", "CANTHE", "PREUCOSTHN",
                         "PREUCOSTHE"});
            // Here TIPO is the line's own kind and is copied, while the report's type goes in
            // TIPPART. NUMDOC and NUMRECMOV are not in the list, so the copied line is not tied to
            // the original's warehouse document.
            copiaLineas(*material, "NUMPARTE", "TIPPART",
                        {"TIPO", "CODMAT", "DESC", "CANT", "PREUFACT", "DATA", "PREUCOST", "NUMPRE", "CAPCOST", "PARTCOST"});
            copiaLineas(*industrial, "NUMPARTE", "TIPO",
                        {"DATA", "CODPROV", "DESCIND", "CANT", "PCOST", "PFACT", "NUMFRA", "NUMPRE", "CAPCOST", "PARTCOST",
                         "COMP", "NUMAP", "DTO", "TEXTLIN"});
            // The copy shows its totals at once.
            reglas.ReescribeTotales(nuevo);
        }
        ++r.partes;
        if (barra) {
            barra->step();
            // Checked with the scope still open: a cancel, even after the last report, leaves
            // before the commit.
            barra->checkCancelled();
        }
    }
    // Still before the commit, so reports and documents change works together.
    if (mover)
        LlevaDocumentos(dm, vinculados, dest);
    scope.commit();
    // The warehouse and supplier datasets may be null or closed. One with a row being edited is
    // not refreshed, which keeps what the user has typed.
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.CabExistencias), static_cast<data::Dataset *>(dm.DetExistencias),
                             static_cast<data::Dataset *>(dm.Saldos)})
        if (d && d->active() && !d->editing())
            d->refresh();
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.Partes), static_cast<data::Dataset *>(dm.PartesPersonal),
                             static_cast<data::Dataset *>(dm.ParteMaterial), static_cast<data::Dataset *>(dm.ParteIndustriales),
                             static_cast<data::Dataset *>(dm.PartesAux), static_cast<data::Dataset *>(dm.TotalParte)})
        if (d->active() && !d->editing())
            d->refresh();
    return r;
}

} // namespace workreports
