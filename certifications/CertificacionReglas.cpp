// The row rules of the certification tables: numbering of new chapters, sub-chapters and
// items; the re-sums that keep an item's certified quantity (from its quantities per
// certification or its measurement lines) and its prices (from its decomposition) right; the
// delete guards and cascades; a typed code taken from the price base; and what a change shows
// in the certification window.
//
// A re-sum reads every detail row before it writes: a failure half-way leaves the item as it
// was instead of storing a partial sum.

#include "certifications/CertificacionReglas.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionImportes.h"
#include "certifications/EmisionCertificacion.h"

#include "core/PimbrelFiles.h"
#include "core/PimbrelText.h"
#include "data/Bulk.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "works/TDMObraPresupComun.h"

#include <QCoreApplication>
#include <QDate>
#include <QSet>

using namespace certifications::comun;

namespace certifications {

// The works code comes from NUMP on the open works card. With the card closed, empty or without a
// NUMP, it is NOBRA of the first row in the budget table, and an empty string when that table has
// no rows.
QString comun::codigoObra(TDMObra &obra)
{
    if (obra.FitObra->active() && !obra.FitObra->isEmpty()) {
        const QString nump = (*obra.FitObra)["NUMP"].asString();
        if (!nump.isEmpty())
            return nump;
    }
    // This is the budget cursor that the numbering functions below also use, and any range on it
    // is dropped here. A caller that needs its ranged row must read it before asking for the works
    // code, as nuevaPartida does with MEDAUX and BENIND.
    data::Table &p = CertificacionCursores::de(obra).presupuesto();
    p.cancelRange();
    p.first();
    return p.isEmpty() ? QString() : p["NOBRA"].asString();
}

// Works on the TabCert table of obra itself, not on a cursor of its own, so the index and range
// set here stay in force for whoever uses TabCert next.
data::Table &comun::CertificacionesPresupuesto(TDMObra &obra, const QString &numPre)
{
    data::Table &t = *obra.TabCert;
    if (!t.active())
        t.open();
    // A row still in edit is stored before the index and range change under it; this runs
    // TabCert's beforePost rule, which can come into play for a new certification.
    if (t.editing())
        t.post();
    t.setFiltered(false);
    // The index goes first because the range value is matched against its leading field, NUMPRE.
    // Only the first four characters of the budget number identify it here.
    t.setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
    t.setRange({numPre.left(4)});
    return t;
}

// One state object per TDMObra, created on first use as its child and found again by type among
// its direct children. The rules share it to pass values from a "before" event to the matching
// "after" event, so its fields hold what the last event left.
EstadoCertificacion &Estado(TDMObra &obra)
{
    if (auto *e = obra.findChild<EstadoCertificacion *>(QString(), Qt::FindDirectChildrenOnly))
        return *e;
    return *new EstadoCertificacion(&obra);
}

// The number that new measurement lines belong to. With no certifications it is 1; if the last one
// is number 3 and not issued it is 3; once 3 is issued it is 4.
int CertificacionAbierta(TDMObra &obra, const QString &numPre)
{
    auto t = cursor(obra, "TabCert.dbf", QStringLiteral("NUMPRE;NUMCERT"));
    t->setRange({numPre.left(4)});
    if (t->isEmpty())
        return 1;
    t->last();
    const int n = (*t)["NUMCERT"].asInteger();
    return t->fieldByName(QStringLiteral("EMIT")).asBoolean() ? n + 1 : n;
}

// Reads the row through a cursor of its own, so the tables shown in the window do not move. A zero
// bookmark, or one that is no longer valid, gives an empty string.
QString PresupuestoDeFila(TDMObra &obra, data::Bookmark marca)
{
    auto t = cursor(obra, "CODCERT.DBF");
    if (marca == 0 || !t->bookmarkValid(marca))
        return {};
    t->gotoBookmark(marca);
    return (*t)["NUMPRE"].asString().left(4);
}

namespace {

// Left-pads with zeros: cifras(7, 2) is "07" and cifras(12, 3) is "012". A longer number is not
// cut, so cifras(100, 2) is "100".
QString cifras(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// The certified amount of the row being edited: an item's from its quantity and price (the
// calculated field may not have seen the new values yet), a chapter's as computed.
double totalFila(TDMObra &obra, const data::Dataset &ds)
{
    if (ds["NIVEL"].asInteger() >= 9)
        return ds["CANTCERT"].asFloat()
               * works::PrecioUnitarioVenta(ds["PREMOB"].asFloat(), ds["MEDAUX"].asFloat(), ds["BENIND"].asFloat(),
                                            obra.DecPrecio);
    return ds["TOTAL"].asFloat();
}

// "###,###,##0.00" for works in euros (the card's ENEUROS), whole units otherwise.
QString formatoImporte(TDMObra &obra)
{
    // Whole units need an open card with a row whose ENEUROS is false; with no card to ask, the
    // money format is used.
    if (obra.FitObra->active() && !obra.FitObra->isEmpty() && !obra.FitObra->fieldByName(QStringLiteral("ENEUROS")).asBoolean())
        return QStringLiteral("##,###,###,##0");
    return data::kMoneyFormat;
}

// The percentage is certified over budgeted, so 250 of 1000 shows 25.00. A zero on either side
// gives 0, which also avoids dividing by an empty budget.
void muestraPies(TDMObra &obra, VentanaCertific &w, double certificado)
{
    const double presupuesto = w.PieImportePresupuesto();
    const QString total = data::FormatFloat(formatoImporte(obra), certificado);
    const double porEjec = presupuesto != 0 && certificado != 0 ? certificado / presupuesto * 100 : 0;
    w.MuestraTotales(total, data::FormatFloat(QStringLiteral("###,##0.00"), porEjec));
}

// Sums over the items of a budget whose MASTER begins with `rama`: budgeted and certified.
std::pair<double, double> sumasSeleccion(TDMObra &obra, const QString &numpre, const QString &rama)
{
    const int d = obra.DecPrecio;
    double pres = 0, cert = 0;
    data::Table &p = CertificacionCursores::de(obra).presupuesto();
    data::Table &c = CertificacionCursores::de(obra).certificacion();
    for (data::Table *t : {&p, &c}) {
        t->setFiltered(false);
        // The upper bound takes in the codes below the branch: for "01" the range runs from "01"
        // to "01" followed by character 0xFF, so "01.002" falls inside.
        t->setRange({numpre, rama}, {numpre, rama + QChar(0xFF)});
    }
    // TOTPRESUP of a certified item is its price times the budget quantity.
    for (c.first(); !c.eof(); c.next()) {
        // Only items are added up, since a chapter's amount would count its items twice. The
        // prefix is tested again so that a row inside the range but outside the branch does not
        // count.
        if (c["NIVEL"].asInteger() != 9 || !c["MASTER"].asString().startsWith(rama))
            continue;
        const double precio =
            works::PrecioUnitarioVenta(c["PREMOB"].asFloat(), c["MEDAUX"].asFloat(), c["BENIND"].asFloat(), d);
        // Each item is rounded before it is added, so the sum agrees with the rounded line
        // amounts. With price 12.50, 4 certified and 10 budgeted, the item adds 50 to cert and 125
        // to pres.
        cert += data::RoundDec(precio * q(c["CANTCERT"].asFloat()), d);
        const QVariant cant = p.lookup(kOrdenArbol, claveArbol(c), QStringLiteral("CANT"));
        pres += data::RoundDec(precio * q(cant.toDouble()), d);
    }
    return {pres, cert};
}

// --- New rows of the tree -------------------------------------------------------------------------

struct FilasPresupuesto {
    bool hay = false;
    int capitulos = 0;            // first-level chapters
    QString ultimoCap;            // CAP of the last of them (NUMPRE;SUBCAP;ORDEN order)
    QSet<QString> caps, codigos;  // in the certification and in the budget
};

// Walks the budget's rows in both tables to collect the codes in use and the last first-level
// chapter. It leaves both shared cursors ranged on the whole budget, so a caller working on a
// narrower range must finish with it first.
FilasPresupuesto filasDe(TDMObra &obra, const QString &numpre)
{
    FilasPresupuesto f;
    double ordenUltimo = 0;
    data::Table &c = CertificacionCursores::de(obra).certificacion();
    c.setFiltered(false);
    c.setRange({numpre});
    for (c.first(); !c.eof(); c.next()) {
        f.hay = true;
        f.caps.insert(c["CAP"].asString());
        f.codigos.insert(c["CODIGO"].asString());
        if (c["NIVEL"].asInteger() == 1) {
            const double orden = c["ORDEN"].asFloat();
            // The last chapter is the one with the highest ORDEN, whatever order the rows are read
            // in; on a tie the row read later wins.
            if (f.capitulos == 0 || orden >= ordenUltimo) {
                ordenUltimo = orden;
                f.ultimoCap = c["CAP"].asString();
            }
            ++f.capitulos;
        }
    }
    data::Table &p = CertificacionCursores::de(obra).presupuesto();
    p.setFiltered(false);
    p.setRange({numpre});
    for (p.first(); !p.eof(); p.next()) {
        f.caps.insert(p["CAP"].asString());
        f.codigos.insert(p["CODIGO"].asString());
    }
    return f;
}

// Numbers a first-level chapter after the last one: if that is "07" the new code is "08", or "09"
// when "08" is taken. A last CAP that is not a number converts to 0, so the search starts at "01".
void nuevoCapitulo(TDMObra &obra, EstadoCertificacion &e, data::Dataset &ds)
{
    const QString numpre = e.PresupCertActual;
    const FilasPresupuesto f = filasDe(obra, numpre);
    int n = f.capitulos == 0 ? 1 : f.ultimoCap.toInt() + 1;
    QString cap = cifras(n, 2);
    // Codes of the budget count as taken too: a chapter not yet in the certification would
    // otherwise share its code with the new one when the budget row is brought over.
    while (f.caps.contains(cap) || f.codigos.contains(cap))
        cap = cifras(++n, 2);
    ds["NOBRA"].setValue(codigoObra(obra));
    ds["NUMPRE"].setValue(numpre);
    ds["CAP"].setValue(cap);
    ds["SUBCAP"].setValue(QStringLiteral("0000"));
    // A chapter is certified once, as in the rows copied from the budget; its amount comes from
    // what hangs below it.
    ds["CANTCERT"].setValue(1.0);
    ds["NIVEL"].setValue(1);
    ds["MASTER"].setValue(cap);
    ds["CODIGO"].setValue(cap);
    // Positions go in tens: with three chapters present the new one gets ORDEN 40.
    ds["ORDEN"].setValue((f.capitulos + 1) * 10.0);
    // From here on the new chapter is the parent, so a sub-chapter or item added next hangs from
    // it.
    e.CodigoPadre = cap;
    e.FrmCertific->FocoDescripcion();
}

// Codes a sub-chapter as its parent's code, a point and three digits. Under "02" with two children
// at the same level it starts at "02.003" and gets ORDEN 30; if that code is taken the code moves
// on to "02.004", while ORDEN still follows the count.
void nuevoSubcapitulo(TDMObra &obra, EstadoCertificacion &e, data::Dataset &ds)
{
    const QString numpre = e.PresupCertActual;
    const QString padre = e.CodigoPadre;
    data::Table &c = CertificacionCursores::de(obra).certificacion();
    c.setFiltered(false);
    c.setRange({numpre, padre, e.NivelCertActual});
    // Counted before filasDe runs, because that call widens the range of this same cursor to the
    // whole budget.
    const int cuenta = c.recordCount();
    // The next code no row of the budget has yet: a sub-chapter deleted earlier leaves a gap
    // that counting alone would fill with a code still in use.
    const FilasPresupuesto f = filasDe(obra, numpre);
    int n = cuenta + 1;
    QString codigo = padre + QLatin1Char('.') + cifras(n, 3);
    while (f.codigos.contains(codigo))
        codigo = padre + QLatin1Char('.') + cifras(++n, 3);
    ds["NOBRA"].setValue(codigoObra(obra));
    ds["NUMPRE"].setValue(numpre);
    ds["CAP"].setValue(padre.left(3));
    ds["CODIGO"].setValue(codigo);
    ds["ORDEN"].setValue(cuenta * 10.0 + 10);
    ds["MASTER"].setValue(padre);
    ds["SUBCAP"].setValue(QStringLiteral("0000"));
    ds["CANTCERT"].setValue(1.0);
    ds["NIVEL"].setValue(e.NivelCertActual);
}

// The first row under a parent gets SUBCAP "0001" and ORDEN 1. After that both go up by ten from
// the parent's last row: "0001" and 1 are followed by "0011" and 11.
void nuevaPartida(TDMObra &obra, EstadoCertificacion &e, data::Dataset &ds)
{
    const QString numpre = e.PresupCertActual;
    const QString padre = e.CodigoPadre;
    data::Table &c = CertificacionCursores::de(obra).certificacion();
    c.setFiltered(false);
    c.setRange({numpre, padre});
    if (c.isEmpty()) {
        ds["SUBCAP"].setValue(QStringLiteral("0001"));
        ds["NUMPRE"].setValue(numpre);
        ds["CAP"].setValue(padre.left(3));
        ds["ORDEN"].setValue(1.0);
        data::Table &p = CertificacionCursores::de(obra).presupuesto();
        p.setFiltered(false);
        p.setRange({numpre, padre});
        p.first();
        // With nothing under the parent in the certification yet, the two percentages used in the
        // price come from the first budget row under the same parent, or are 0 when there is none.
        ds["MEDAUX"].setValue(p.isEmpty() ? 0.0 : p["MEDAUX"].asFloat());
        ds["BENIND"].setValue(p.isEmpty() ? 0.0 : p["BENIND"].asFloat());
    } else {
        c.last();
        ds["SUBCAP"].setValue(cifras(c["SUBCAP"].asString().toInt() + 10, 4));
        ds["ORDEN"].setValue(c["ORDEN"].asFloat() + 10);
        ds["NUMPRE"].setValue(c["NUMPRE"].asString());
        ds["CAP"].setValue(c["CAP"].asString());
        // The percentages follow the neighbouring row, so the new item is priced on the same terms
        // as the one before it.
        ds["MEDAUX"].setValue(c["MEDAUX"].asFloat());
        ds["BENIND"].setValue(c["BENIND"].asFloat());
    }
    ds["NOBRA"].setValue(codigoObra(obra));
    ds["MASTER"].setValue(padre);
    // An item starts with nothing certified; its quantity comes later, from its quantities per
    // certification or its measurement lines.
    ds["CANTCERT"].setValue(0.0);
    ds["NIVEL"].setValue(9);
    ds["VER"].setValue(core::FileVersionText(QCoreApplication::applicationFilePath(), 2));
    e.FrmCertific->FocoDescripcion();
}

// --- Certific -------------------------------------------------------------------------------------

void certificNewRecord(TDMObra &obra, data::Dataset &ds)
{
    // The amounts of a row still being numbered mean nothing: no sums meanwhile.
    auto calc = ds.onCalcFields;
    // The handler is taken off while the fields are filled, and Restore puts it back on every way
    // out, including the early return without a window and an exception in the numbering.
    ds.onCalcFields = nullptr;
    struct Restore {
        data::Dataset &ds;
        data::Dataset::Events calc;
        ~Restore() { ds.onCalcFields = calc; }
    } restore{ds, calc};

    EstadoCertificacion &e = Estado(obra);
    // Tells certificAfterPost that the row has no tree node yet and needs one added rather than
    // renamed.
    e.NuevaLineaCert = true;
    e.CantCertAnterior = 0;
    e.DifTotalCert = 0;
    // Zeros go in before the numbering, which then overwrites some of them: CANTCERT becomes 1 on
    // chapters, and MEDAUX and BENIND are inherited on items.
    for (const char *f : {"CANTCERT", "PREMOB", "PREMAT", "PREOFI", "MEDAUX", "BENIND"})
        ds[f].setValue(0.0);
    // The level of a new row is the window's choice. Without a window the row keeps its zeros and
    // gets no code, so whoever inserts it must fill in the key.
    if (!e.FrmCertific)
        return;
    // Level 1 is a chapter, 2 to 8 a sub-chapter and 9 an item; with any other value the row is
    // left unnumbered.
    const int nivel = e.FrmCertific->NivelNuevo();
    if (nivel == 1)
        nuevoCapitulo(obra, e, ds);
    else if (nivel >= 2 && nivel <= 8)
        nuevoSubcapitulo(obra, e, ds);
    else if (nivel == 9)
        nuevaPartida(obra, e, ds);
}

void certificAfterPost(TDMObra &obra, data::Dataset &ds)
{
    // Tag 1 marks a post made by code that looks after the window itself: neither the tree nor the
    // totals are touched.
    if (ds.tag() == 1)
        return;
    EstadoCertificacion &e = Estado(obra);
    // The flag must not outlive this post, or the next edit of an existing row would add a second
    // node for it. The destructor clears it on the return without a window too.
    struct Clear {
        EstadoCertificacion &e;
        ~Clear() { e.NuevaLineaCert = false; }
    } clear{e};
    VentanaCertific *w = e.FrmCertific;
    if (!w)
        return;
    // Tree change handling is suspended while nodes are renamed or added, and Reattach resumes it
    // even if one of the calls below throws.
    w->SuspendeCambioArbol(true);
    struct Reattach {
        VentanaCertific *w;
        ~Reattach() { w->SuspendeCambioArbol(false); }
    } reattach{w};

    const int nivel = ds["NIVEL"].asInteger();
    // Node texts: an item shows its description alone, a budget root "NUMPRE - description" and a
    // chapter "CODIGO - description".
    const QString texto = nivel >= 9   ? ds["DENOMPRE"].asString()
                          : nivel == 0 ? ds["NUMPRE"].asString() + QStringLiteral(" - ") + ds["DENOMPRE"].asString()
                                       : ds["CODIGO"].asString() + QStringLiteral(" - ") + ds["DENOMPRE"].asString();
    const uint32_t recno = ds.recNo();
    // A new row goes straight to AnadeNodo; an edited one is renamed in place and gets a node only
    // when none is found for its record number. The last argument tells root (0), chapter (1) and
    // item (2) apart.
    if (e.NuevaLineaCert || !w->ActualizaNodo(recno, texto))
        w->AnadeNodo(recno, ds.bookmark(), texto, nivel >= 9 ? 2 : nivel == 0 ? 0 : 1);

    // The footer moves by the difference worked out in beforePost instead of being summed again:
    // at 1000, an item going from 50 to 80 shows 1030.
    muestraPies(obra, *w, w->PieImporteCertificado() + e.DifTotalCert);
    const auto [pres, cert] = sumasSeleccion(obra, ds["NUMPRE"].asString(), ds["MASTER"].asString());
    w->TotalesSeleccion(pres, cert);
}

// The detail rows of a certification row go with it: measurement lines, quantities per
// certification, and the decomposition lines when the row has lines of its own (an item that
// exists only in the certification). The lines of an item that is in the budget are the
// budget's own: they stay.
void borraDetalles(TDMObra &obra, const data::Dataset &ds)
{
    // The details are found through the values of the row itself, so this has to run while the row
    // still exists.
    const QString numpre = ds["NUMPRE"].asString(), master = ds["MASTER"].asString(), subcap = ds["SUBCAP"].asString();
    auto borra = [](data::Table &t) {
        data::TableLockGuard lock(t);
        data::deleteRows(t);
        lock.release();
    };
    {
        auto m = cursor(obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;MASTER;SUBCAP;ORDEN"));
        m->setRange({numpre, master, subcap, ds["ORDEN"].asFloat()});
        borra(*m);
    }
    {
        auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NOBRA;NUMPRE;MASTER;CAP;SUBCAP;NUMCERT"));
        r->setRange({ds["NOBRA"].asString(), numpre, master, ds["CAP"].asString(), subcap});
        borra(*r);
    }
    // Asked of the budget at the moment of deletion; chapters, whose level is below 9, never reach
    // the decomposition lines.
    if (ds["NIVEL"].asInteger() == 9 && !ExisteEnPresupuesto(obra, ds)) {
        auto l = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        l->setRange({ds["NOBRA"].asString(), numpre, master, subcap});
        borra(*l);
    }
}

void certificBeforeDelete(TDMObra &obra, data::Dataset &ds)
{
    EstadoCertificacion &e = Estado(obra);
    // Tag 0 is a deletion by the user: a row that is in the budget is refused, and any other needs
    // a Yes. Deletions made by code set another tag and skip both, but their details still go.
    if (ds.tag() == 0) {
        if (ExisteEnPresupuesto(obra, ds)) {
            data::prompt().error(QStringLiteral("No se puede borrar una partida que se encuentra en el Presupuesto"),
                                 data::caption::Error);
            data::Abort();
        }
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la partida de la certificación ?")))
            data::Abort();
        // Noted now because after the delete the dataset stands on another row;
        // certificAfterDelete needs the number to find the node to remove.
        if (e.FrmCertific)
            e.RegCertBorrado = int(ds.recNo());
    }
    // Comes after the refusal and the question, so a cancelled delete leaves the details in place.
    borraDetalles(obra, ds);
    e.CantCertAnterior = ds["CANTCERT"].asFloat();
    // Kept for certificAfterDelete, which takes this amount off the certified footer once the row
    // is gone.
    e.DifTotalCert = totalFila(obra, ds);
}

void certificAfterDelete(TDMObra &obra, data::Dataset &ds)
{
    if (ds.tag() == 1)
        return;
    EstadoCertificacion &e = Estado(obra);
    VentanaCertific *w = e.FrmCertific;
    if (!w)
        return;
    if (ds.tag() == 0) {
        // Subtracts what beforeDelete recorded: a footer of 1000 and a deleted row of 50 leave
        // 950.
        const double total = w->PieImporteCertificado() - e.DifTotalCert;
        w->MuestraTotales(data::FormatFloat(data::kMoneyFormat, total), QString());
    }
    w->QuitaNodo(uint32_t(e.RegCertBorrado));
    // Back to the value for no deletion under way, so the same node is not removed twice.
    e.RegCertBorrado = -1;
}

// The certification row of an item, to write to: Certific when it stands on it, else
// CertificAux found by its key (its cursor put back afterwards by the caller's guard).
template <class F>
void escribePartida(TDMObra &obra, const QVariantList &clave, F &&escribe)
{
    data::Table &c = *obra.Certific;
    // Certific is used when it is already in edit or its tree key equals clave. The post also
    // stores whatever else has been typed in that row.
    if (c.active() && !c.isEmpty() && (c.editing() || claveArbol(c) == clave)) {
        if (!c.editing())
            c.edit();
        escribe(c);
        c.post();
        return;
    }
    data::Table &a = *obra.CertificAux;
    if (!a.active())
        a.open();
    // The range, filter and index of CertificAux are changed below for the search, so its earlier
    // position is guarded first.
    data::CursorGuard keep(a);
    a.cancelRange();
    a.setFiltered(false);
    a.setIndexFieldNames(kOrdenArbol);
    // When no row has the key there is nothing to update, and the call ends without an error.
    if (!a.findKey(clave))
        return;
    a.edit();
    try {
        escribe(a);
        a.post();
    } catch (...) {
        // A failed write must not leave CertificAux in edit, where a later search would try to
        // move it; the error still reaches the caller.
        if (a.editing())
            a.cancel();
        throw;
    }
}

// --- Quantities per certification ---------------------------------------------------------------

struct ClaveResCert {
    // A copy of the item's key taken from a quantity row, so that the item can be summed again
    // after that row is deleted. A default one has valida false and means there is nothing to sum.
    QString numpre, master, cap, subcap;
    int nivel = 9;
    double orden = 0;
    bool porc = false;
    bool valida = false;
};

ClaveResCert claveResCert(const data::Dataset &ds)
{
    return {ds["NUMPRE"].asString(),
            ds["MASTER"].asString(),
            ds["CAP"].asString(),
            ds["SUBCAP"].asString(),
            ds["NIVEL"].asInteger(),
            ds["ORDEN"].asFloat(),
            ds.fieldByName(QStringLiteral("PORC")).asBoolean(),
            true};
}

// The item's CANTCERT becomes the sum of CANT over its rows of every certification: 3 in the first
// and 4.5 in the second give 7.5, and none left gives 0. It writes through CertificAux, then
// brings Certific and the footers up to date.
void resumaResCert(TDMObra &obra, const ClaveResCert &k)
{
    // The whole sum first: nothing is written when a row cannot be read.
    double suma = 0;
    {
        auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
        r->setRange({k.numpre, k.master, k.cap, k.subcap});
        for (r->first(); !r->eof(); r->next())
            suma += (*r)["CANT"].asFloat();
    }
    {
        data::Table &a = *obra.CertificAux;
        if (!a.active())
            a.open();
        data::CursorGuard keep(a);
        a.cancelRange();
        a.setFiltered(false);
        a.setIndexFieldNames(kOrdenArbol);
        if (a.findKey({k.numpre, k.master, k.nivel, k.orden})) {
            a.edit();
            try {
                a["CANTCERT"].setValue(suma);
                // PORC follows the quantity row that set off the sum, not a combination of them
                // all.
                a["PORC"].setValue(k.porc);
                a.post();
            } catch (...) {
                if (a.editing())
                    a.cancel();
                throw;
            }
        }
    }
    data::Table &c = *obra.Certific;
    if (!c.active())
        return;
    // Certific is read again to show what CertificAux has just written, but not while it is in
    // edit, so that the values being typed are left alone.
    if (!c.editing())
        c.refresh();
    // The rules that keep a running difference hang from Certific and do not see a write through
    // CertificAux, so the certified total is added up afresh from its rows.
    if (VentanaCertific *w = Estado(obra).FrmCertific) {
        double certificado = 0;
        {
            // The walk goes through the window's own dataset: the guards keep its controls still
            // and return it to the row the user was on.
            data::ControlsGuard quiet(c);
            data::CursorGuard keep(c);
            for (c.first(); !c.eof(); c.next())
                certificado += c["TOTAL"].asFloat();
        }
        muestraPies(obra, *w, certificado);
    }
}

// --- Measurement lines ----------------------------------------------------------------------------

void medicertNewRecord(TDMObra &obra, data::Dataset &ds)
{
    ds["DATA"].setValue(QDate::currentDate());
    data::Table &c = *obra.Certific;
    QString numpre;
    if (c.active() && !c.isEmpty()) {
        // The line takes the key of the item Certific stands on; this is how borraDetalles and the
        // sums find it later. Certific must therefore be on the right item before a line is added.
        for (const char *f : {"NOBRA", "NUMPRE", "CAP", "SUBCAP", "MASTER", "ORDEN"})
            ds[f].setValue(c[f].value());
        numpre = c["NUMPRE"].asString();
    }
    // New lines go to the certification still open: when number 2 is the last and is issued, they
    // are entered under 3.
    ds["NUMCERT"].setValue(CertificacionAbierta(obra, numpre));
}

// A certification with no TabCert row counts as not issued, so its lines can still be deleted.
bool certificacionEmitida(TDMObra &obra, const QString &numpre, int numcert)
{
    auto t = cursor(obra, "TabCert.dbf", QStringLiteral("NUMPRE;NUMCERT"));
    return t->findKey({numpre.left(4), numcert}) && t->fieldByName(QStringLiteral("EMIT")).asBoolean();
}

// Carries an item's key, and the quantity row affected, from beforeDelete to afterDelete, when the
// line can no longer be read.
struct ClaveMedicion {
    QString numpre, master, subcap, cap, nobra;
    double orden = 0;
    bool valida = false;
    ClaveResCert cantidad;   // the quantity row the deleted line lowered
};

// Leaves cantidad not valid; medicertBeforeDelete fills it in once it has found the quantity row.
ClaveMedicion claveMedicion(const data::Dataset &ds)
{
    return {ds["NUMPRE"].asString(),
            ds["MASTER"].asString(),
            ds["SUBCAP"].asString(),
            ds["CAP"].asString(),
            ds["NOBRA"].asString(),
            ds["ORDEN"].asFloat(),
            true,
            {}};
}

// Runs before a measurement line goes: refuses it if issued, asks the user, lowers the quantity of
// that certification and leaves in pendiente what afterDelete needs for the sums.
void medicertBeforeDelete(TDMObra &obra, data::Dataset &ds, ClaveMedicion &pendiente)
{
    const QString numpre = ds["NUMPRE"].asString();
    const int numcert = ds["NUMCERT"].asInteger();
    // An issued certification was billed with these lines: its quantities stay as billed.
    if (certificacionEmitida(obra, numpre, numcert)) {
        data::prompt().error(QStringLiteral("La línea pertenece a la certificación nº %1, que ya está emitida: no puede eliminarse").arg(numcert),
                             data::caption::Error);
        data::Abort();
    }
    // Only the question depends on the tag; the refusal for an issued certification above holds
    // for deletions made by code too.
    if (ds.tag() == 0 &&
        !data::prompt().confirm(QStringLiteral("¿ Desea eliminar la linea de la Medición de la certificación ? ")))
        data::Abort();
    ClaveMedicion k = claveMedicion(ds);
    // The item's quantity of this certification loses the line; the item is summed again once
    // the line is gone (refreshing the item now would move the lines under the delete).
    {
        auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
        r->setRange({k.numpre, k.master, k.cap, k.subcap});
        ClaveResCert rk;
        for (r->first(); !r->eof(); r->next()) {
            if ((*r)["NUMCERT"].asInteger() != numcert)
                continue;
            // If the quantity is 10 and the line measures 2.5, the row is left at 7.5. The cursor
            // is separate from ResCert, so the re-sum rule does not run here and has to wait for
            // afterDelete.
            r->edit();
            (*r)["CANT"].setValue((*r)["CANT"].asFloat() - TotalLineaMedicion(ds));
            r->post();
            rk = claveResCert(*r);
            break;
        }
        // When the item has no quantity row for this certification the key stays not valid, and
        // afterDelete skips the sum of quantities.
        k.cantidad = rk;
    }
    // Assigned last, so a refusal or a No leaves no key behind for a delete that did not happen.
    pendiente = k;
}

// The item's CANTCERT becomes the sum of its measurement lines, whatever certification they belong
// to. After a line is deleted this runs after resumaResCert, so this is the value that stays.
void resumaMediciones(TDMObra &obra, const ClaveMedicion &k)
{
    double suma = 0;
    {
        auto m = cursor(obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;MASTER;SUBCAP;ORDEN"));
        m->setRange({k.numpre, k.master, k.subcap});
        for (m->first(); !m->eof(); m->next())
            suma += TotalLineaMedicion(*m);
    }
    // CANTCERT carries tag 1 while the sum is being written, which lets its handlers tell this
    // value from one typed by the user.
    data::TagGuard<data::Field> mark(obra.Certific->fieldByName(QStringLiteral("CANTCERT")), 1);
    escribePartida(obra, {k.numpre, k.master, 9, k.orden},
                   [&](data::Dataset &fila) { fila["CANTCERT"].setValue(suma); });
}

// --- Decomposition lines --------------------------------------------------------------------------

struct ClaveLineas {
    // Identifies the decomposition lines of one item. The works code is read from NPRE, the name
    // that field has in DESCOMP.
    QString nobra, numpre, master, subcap, cap;
    bool valida = false;
};

ClaveLineas claveLineas(const data::Dataset &ds)
{
    return {ds["NPRE"].asString(),   ds["NUMPRE"].asString(), ds["MASTER"].asString(),
            ds["SUBCAP"].asString(), ds["CAP"].asString(),    true};
}

// Notes, before the dataset moves, the two lines that the new one goes between. On an empty list
// or past the end it is an append, and the flag stays false.
void descompBeforeInsert(TDMObra &obra, data::Dataset &ds)
{
    EstadoCertificacion &e = Estado(obra);
    e.InsertaDescompCert = false;
    if (ds.isEmpty() || ds.eof())
        return;
    e.InsertaDescompCert = true;
    e.OrdenDescompSiguiente = ds["ORDEN"].asFloat();
    e.LineaDescompSiguiente = ds.bookmark();
    // The line above is read from the view without moving the cursor. Inserting above the first
    // line gives 0 as the lower bound, so before a line at 10 the new one lands at 5.
    const int fila = ds.currentViewRow();
    e.OrdenDescompAnterior = fila > 0 ? ds.valueAt(fila - 1, ds.fieldByName(QStringLiteral("ORDEN"))).toDouble() : 0;
}

// Rounds to the three decimals that ORDEN holds, so that the comparison with the neighbours sees
// the value as it will be stored.
double redondeaOrden(double orden)
{
    return data::RoundDec(orden, 3);
}

// Lines of the item numbered 10, 20, 30... in their order; the new positions of the lines on
// each side of `siguiente`.
std::pair<double, double> renumeraLineas(TDMObra &obra, const ClaveLineas &k, data::Bookmark siguiente)
{
    // If siguiente is the third line it becomes 30 and the result is {20, 30}, so the new line
    // goes in at 25. A bookmark that is not among the lines gives {0, 0}.
    auto l = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    l->setRange({k.nobra, k.numpre, k.master, k.subcap});
    // The bookmarks are collected first because ORDEN is part of the index: renumbering during the
    // walk could move a row ahead and have it met again, or skip one.
    std::vector<data::Bookmark> lineas;
    for (l->first(); !l->eof(); l->next())
        lineas.push_back(l->bookmark());
    l->cancelRange();
    double anterior = 0, posterior = 0;
    data::TableLockGuard lock(*l);
    for (size_t i = 0; i < lineas.size(); ++i) {
        const double orden = double(i + 1) * 10;
        if (lineas[i] == siguiente) {
            posterior = orden;
            anterior = orden - 10;
        }
        l->gotoBookmark(lineas[i]);
        l->edit();
        (*l)["ORDEN"].setValue(orden);
        l->post();
    }
    lock.release();
    return {anterior, posterior};
}

void descompNewRecord(TDMObra &obra, data::Dataset &ds)
{
    EstadoCertificacion &e = Estado(obra);
    // The insert position is good for one new line; clearing the flag on every exit keeps a later
    // append from using old neighbours.
    struct Clear {
        EstadoCertificacion &e;
        ~Clear() { e.InsertaDescompCert = false; }
    } clear{e};
    data::Table &c = *obra.Certific;
    // Has to come before claveLineas, which reads the key fields from the new line.
    works::presup::valoresLineaNueva(ds, c.active() && !c.isEmpty() ? &c : nullptr);
    const ClaveLineas k = claveLineas(ds);
    double orden = 0;
    if (e.InsertaDescompCert) {
        double anterior = e.OrdenDescompAnterior, siguiente = e.OrdenDescompSiguiente;
        // Halfway between the neighbours: 10 and 20 give 15. Between 10 and 10.001 the rounded
        // middle equals one of the two, and that is what the test below detects.
        orden = redondeaOrden(anterior + (siguiente - anterior) / 2);
        // No room left between the two lines at the field's three decimals: the lines are
        // numbered afresh, so that the new one still lands between them.
        if (orden <= anterior || orden >= siguiente) {
            std::tie(anterior, siguiente) = renumeraLineas(obra, k, e.LineaDescompSiguiente);
            orden = anterior + (siguiente - anterior) / 2;
        }
    } else {
        auto l = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        l->setRange({k.nobra, k.numpre, k.master, k.subcap});
        l->last();
        // An appended line goes ten after the last one: 40 after 30, and 10 when the item has no
        // lines.
        orden = (l->isEmpty() ? 0 : (*l)["ORDEN"].asFloat()) + 10;
    }
    ds["ORDEN"].setValue(orden);
}

// PREMOB becomes the sum of the lines at PRECIO and PREMAT the sum at PCOST; an item left without
// lines gets 0 in both. Both sums are complete before the item is touched.
void resumaDescompuesto(TDMObra &obra, const ClaveLineas &k)
{
    double venta = 0, coste = 0;
    {
        auto l = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        l->setRange({k.nobra, k.numpre, k.master, k.subcap});
        for (l->first(); !l->eof(); l->next()) {
            venta += TotalLineaDescompuesto(*l, "PRECIO");
            coste += TotalLineaDescompuesto(*l, "PCOST");
        }
    }
    data::Table &c = *obra.Certific;
    data::TagGuard<data::Field> mark(c.fieldByName(QStringLiteral("PREMOB")), 1);
    auto escribe = [&](data::Dataset &fila) {
        fila["PREMOB"].setValue(venta);
        fila["PREMAT"].setValue(coste);
    };
    // The item is recognised by NUMPRE, MASTER and SUBCAP. ORDEN cannot be used as in
    // escribePartida, since on a decomposition line it is the position of the line and not of the
    // item.
    if (c.active() && !c.isEmpty()
        && (c.editing()
            || (c["NUMPRE"].asString() == k.numpre && c["MASTER"].asString() == k.master
                && c["SUBCAP"].asString() == k.subcap))) {
        if (!c.editing())
            c.edit();
        escribe(c);
        c.post();
    } else {
        data::Table &a = *obra.CertificAux;
        if (!a.active())
            a.open();
        data::CursorGuard keep(a);
        a.cancelRange();
        a.setFiltered(false);
        // Level 9 keeps the search on items, as a chapter row may share the other three values.
        if (a.locate(QStringLiteral("NUMPRE;MASTER;SUBCAP;NIVEL"), {k.numpre, k.master, k.subcap, 9})) {
            a.edit();
            escribe(a);
            a.post();
        }
    }
    if (VentanaCertific *w = Estado(obra).FrmCertific)
        w->ActualizaPieDescompuesto();
}

// The line dataset back on the line it stood on (the item's post may have moved it).
void vuelveA(data::Dataset &ds, data::Bookmark donde)
{
    // Does nothing when there was no row, when the dataset is closed or already in place, or when
    // the bookmark has stopped being valid.
    if (donde != 0 && ds.active() && ds.bookmark() != donde && ds.bookmarkValid(donde))
        ds.gotoBookmark(donde);
}

// --- Typed code of a certification row ------------------------------------------------------------

void certificCodigoSetText(TDMObra &obra, data::Field &f, const QString &text)
{
    const TDMObra::EnlacesBasePrecios &bp = obra.BasePrecios;
    data::Dataset &ds = f.dataSet();
    // An empty code, a price base that is not open or a code it does not have: the text is stored
    // as typed and the rest of the row stays as it was.
    if (text.isEmpty() || !bp.partidas || !bp.partidas->active() ||
        !bp.partidas->locate(QStringLiteral("CODIGO"), {text})) {
        f.setText(text);
        return;
    }
    data::Dataset *base = bp.partidas;
    // The chapter list is placed on the item's chapter before the item is looked for in
    // partidasBase. If it is not found there, the values come from partidas.
    if (bp.capitulos && bp.capitulos->active())
        bp.capitulos->locate(QStringLiteral("CAP"), {(*base)["CAP"].asString()});
    // The chapter's item list stands on the item: its texts and prices are the ones to take.
    if (bp.partidasBase && bp.partidasBase->active() && bp.partidasBase->locate(QStringLiteral("CODIGO"), {text}))
        base = bp.partidasBase;
    f.setText(text);
    {
        // While PREMOB carries tag -1, the afterPost rule of the decomposition lines does not sum
        // the item again, so the price taken from the base is not replaced.
        data::TagGuard<data::Field> mark(ds.fieldByName(QStringLiteral("PREMOB")), -1);
        auto toma = [&](const char *name) {
            // The two possible sources need not have the same fields; one that is absent leaves
            // the row's value alone.
            if (base->findField(QLatin1String(name)))
                ds[name].setValue((*base)[name].value());
        };
        if (bp.copiaTexto)
            toma("DESC1");
        for (const char *name : {"DENOMPRE", "PREMOB", "PREMAT", "MEDAUX"})
            toma(name);
    }
    // An item of the base without a decomposition stops here, so the lines the certified item
    // already had are kept.
    if (!bp.copiaDesc || !bp.descompBase || !bp.descompBase->active() || bp.descompBase->isEmpty())
        return;

    const QString nobra = ds["NOBRA"].asString(), numpre = ds["NUMPRE"].asString(), master = ds["MASTER"].asString(),
                  subcap = ds["SUBCAP"].asString();
    auto l = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    l->setRange({nobra, numpre, master, subcap});
    // The question appears only when there are lines to lose. A No keeps them, but the texts and
    // prices taken above stay in the row.
    if (!l->isEmpty()) {
        if (!data::prompt().confirm(QStringLiteral("El descompuesto del precio no está vacio. \r\n¿ Desea sobreescribirlo ?")))
            return;
    }
    // The price base's decomposition replaces the item's, all of it: lines kept from before
    // would be counted in the item's price with the new ones.
    data::ControlsGuard quiet(*obra.DescompCert);
    // One lock covers both the deletion and the new lines, so another workstation cannot write
    // between the two.
    data::TableLockGuard lock(*l);
    data::deleteRows(*l);
    data::Dataset &lineas = *bp.descompBase;
    // The walk moves the price base's own dataset, which has to return to its line afterwards.
    data::CursorGuard keep(lineas);
    double orden = 0;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        l->append();
        (*l)["NPRE"].setValue(nobra);
        (*l)["NUMPRE"].setValue(numpre);
        (*l)["CAP"].setValue(ds["CAP"].asString());
        (*l)["MASTER"].setValue(master);
        (*l)["SUBCAP"].setValue(subcap);
        (*l)["ORDEN"].setValue(orden += 10);
        // These fields are copied as they are; the key above is the certified item's, and ORDEN is
        // numbered anew as 10, 20, 30.
        for (const char *name : {"CODIGO", "TIPO", "DESCLINEA", "CANT", "FACTOR", "PRECIO", "PCOST", "DATA"})
            (*l)[name].setValue(lineas[name].value());
        l->post();
    }
    lock.release();
}

// A typed code of a certified decomposition line: a material by its second code or its EAN,
// or a number padded to the materials' codes; prices from the budget's list of codes first.
void descompCodigoSetText(TDMObra &obra, data::Field &f, const QString &text)
{
    data::Dataset &line = f.dataSet();
    // Clearing the code is accepted on a line being edited; on one being inserted the empty text
    // is ignored.
    if (text.isEmpty()) {
        if (line.state() == data::DatasetState::Edit)
            f.setText(QString());
        return;
    }
    data::Dataset *mat = obra.Enlaces().materialesAux;
    QString codigo;
    // The second code is tried before the EAN, so a text that matches both gives the material with
    // that CODI2. Either way the line stores the material's main code, CODI.
    if (mat && mat->active() && mat->locate(QStringLiteral("CODI2"), {text})) {
        codigo = (*mat)["CODI"].asString();
    } else if (mat && mat->active() && mat->locate(QStringLiteral("EAN"), {text})) {
        codigo = (*mat)["CODI"].asString();
    } else {
        // A number such as 123 is padded to 15 characters; a text such as "AB1" is not an integer
        // after padding and is kept as typed.
        const QString relleno = core::PadZeros(text, 15);
        codigo = core::IsInteger(relleno) ? relleno : text;
    }
    // Searched again by CODI whichever way the code was found. A code that is no material is still
    // stored, with the description and prices of the line untouched.
    if (!mat || !mat->active() || !mat->locate(QStringLiteral("CODI"), {codigo})) {
        // A number is kept padded, as material codes are.
        f.setText(codigo);
        return;
    }
    // With a known material the line must be in edit or insert, since several of its fields are
    // about to change; otherwise not even the code is set.
    if (!line.editing())
        return;
    f.setText(codigo);
    line["DESCLINEA"].setValue((*mat)["DESCRIPCIO"].asString());
    auto lista = cursor(obra, "TOTALES.DBF", QStringLiteral("NUMPRE;CODIGO"));
    // Prices agreed for this budget go before the material's general ones; PCOSTE and PVP1 are
    // used only when the budget's list lacks the code.
    if (lista->findKey({line["NUMPRE"].asString(), codigo})) {
        line["PCOST"].setValue((*lista)["PCOST"].asFloat());
        line["PRECIO"].setValue((*lista)["PRECIO"].asFloat());
    } else {
        line["PCOST"].setValue((*mat)["PCOSTE"].asFloat());
        line["PRECIO"].setValue((*mat)["PVP1"].asFloat());
    }
    line["TIPO"].setValue((*mat)["TIPO"].asString());
}

} // namespace

// --- Wiring ---------------------------------------------------------------------------------------

void ConectaReglas(TDMObra &obra)
{
    ConectaImportes(obra);
    // Asking for the state now creates it, so it already exists when the first event arrives.
    EstadoCertificacion &e = Estado(obra);
    (void)e;

    // Certification numbers never repeat within a budget, whichever workstation saves first.
    obra.TabCert->beforePost += [&obra](data::Dataset &ds) { GuardaCertificacionNueva(obra, ds); };

    data::Table &c = *obra.Certific;
    // Runs before onNewRecord, whose numbering reads PresupCertActual. A budget already chosen is
    // kept; only an empty one is taken from PointerCertific.
    c.beforeInsert += [&obra](data::Dataset &) {
        EstadoCertificacion &st = Estado(obra);
        data::Table &p = *obra.PointerCertific;
        if (st.PresupCertActual.isEmpty() && p.active() && !p.isEmpty())
            st.PresupCertActual = p["NUMPRE"].asString();
    };
    c.onNewRecord += [&obra](data::Dataset &ds) { certificNewRecord(obra, ds); };
    // Records the amount before the change, from which beforePost works out the difference.
    c.beforeEdit += [&obra](data::Dataset &ds) {
        EstadoCertificacion &st = Estado(obra);
        st.CantCertAnterior = ds["CANTCERT"].asFloat();
        st.DifTotalCert = totalFila(obra, ds);
    };
    c.beforePost += [&obra](data::Dataset &ds) {
        EstadoCertificacion &st = Estado(obra);
        // A new row had no amount before, so all of it is difference: an edit from 50 to 80 gives
        // 30, an insert of 80 gives 80.
        const double antes = ds.state() == data::DatasetState::Insert ? 0 : st.DifTotalCert;
        st.DifTotalCert = totalFila(obra, ds) - antes;
    };
    c.afterPost += [&obra](data::Dataset &ds) { certificAfterPost(obra, ds); };
    c.beforeDelete += [&obra](data::Dataset &ds) { certificBeforeDelete(obra, ds); };
    c.afterDelete += [&obra](data::Dataset &ds) { certificAfterDelete(obra, ds); };
    // Standing on a budget root rereads the quantities per certification; the isEmpty test keeps
    // an empty Certific from counting as a root.
    c.afterScroll += [&obra](data::Dataset &ds) {
        if (ds["NIVEL"].asInteger() == 0 && !ds.isEmpty() && obra.ResCert->active())
            obra.ResCert->refresh();
    };
    // Field events go on the fields, which exist once the table is open.
    c.afterOpen += [&obra, formatos = c.afterOpen](data::Dataset &ds) {
        if (formatos)
            formatos(ds);
        ds.fieldByName(QStringLiteral("CODIGO")).onSetText = [&obra](data::Field &f, const QString &text) {
            certificCodigoSetText(obra, f, text);
        };
    };

    // Quantities per certification: the item's certified quantity is their sum.
    auto resCertPendiente = std::make_shared<ClaveResCert>();
    // On this table tag -1 marks changes made by code that does its own sums, and the rules below
    // then leave the item alone.
    data::Table &r = *obra.ResCert;
    r.onNewRecord += [](data::Dataset &ds) { ds["CANT"].setValue(0.0); };
    r.afterPost += [&obra](data::Dataset &ds) {
        if (ds.tag() != -1)
            resumaResCert(obra, claveResCert(ds));
    };
    // The key is saved while the row exists, in an object that both handlers own. A silent delete
    // stores one that is not valid, so a key left from an earlier attempt is not used.
    r.beforeDelete += [resCertPendiente](data::Dataset &ds) {
        *resCertPendiente = ds.tag() == -1 ? ClaveResCert{} : claveResCert(ds);
    };
    r.afterDelete += [&obra, resCertPendiente](data::Dataset &) {
        // Taking the key also empties it, so each saved key serves one delete.
        const ClaveResCert k = std::exchange(*resCertPendiente, ClaveResCert{});
        if (k.valida)
            resumaResCert(obra, k);
    };

    // Measurement lines: the item's certified quantity is the sum of their totals.
    auto medPendiente = std::make_shared<ClaveMedicion>();
    data::Table &m = *obra.Medicert;
    m.onNewRecord += [&obra](data::Dataset &ds) { medicertNewRecord(obra, ds); };
    // The auxiliary table shares the defaults of a new line but not the sums: whoever writes
    // through it must bring the item up to date.
    obra.MedicertAux->onNewRecord += [&obra](data::Dataset &ds) { medicertNewRecord(obra, ds); };
    m.beforeDelete += [&obra, medPendiente](data::Dataset &ds) { medicertBeforeDelete(obra, ds, *medPendiente); };
    m.afterPost += [&obra](data::Dataset &ds) {
        if (ds.tag() == -1)
            return;
        data::ControlsGuard quiet(ds);
        // Noted before the sum, because posting the item can move these lines; vuelveA then
        // returns to the line just saved.
        const data::Bookmark donde = ds.bookmark();
        resumaMediciones(obra, claveMedicion(ds));
        vuelveA(ds, donde);
    };
    m.afterDelete += [&obra, medPendiente](data::Dataset &ds) {
        const ClaveMedicion k = std::exchange(*medPendiente, ClaveMedicion{});
        // Comes before the tag test because beforeDelete has already lowered the quantity row, for
        // silent deletes too, and the item has to reflect it.
        if (k.cantidad.valida)
            resumaResCert(obra, k.cantidad);
        if (ds.tag() == -1 || !k.valida)
            return;
        data::ControlsGuard quiet(ds);
        resumaMediciones(obra, k);
    };

    // Decomposition lines: the item's prices are their sums.
    auto lineasPendientes = std::make_shared<ClaveLineas>();
    data::Table &d = *obra.DescompCert;
    d.beforeInsert += [&obra](data::Dataset &ds) { descompBeforeInsert(obra, ds); };
    d.afterOpen += [&obra](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("CODIGO")).onSetText = [&obra](data::Field &f, const QString &text) {
            descompCodigoSetText(obra, f, text);
        };
    };
    d.onNewRecord += [&obra](data::Dataset &ds) { descompNewRecord(obra, ds); };
    d.beforeDelete += [lineasPendientes](data::Dataset &ds) {
        if (ds.tag() == 0 && !data::prompt().confirm(QStringLiteral("¿ Desea borrar la linea del Descompuesto ?")))
            data::Abort();
        *lineasPendientes = claveLineas(ds);
    };
    d.afterPost += [&obra](data::Dataset &ds) {
        // Tag -1 on PREMOB means that the item's prices are being set from the price base, and a
        // sum here would overwrite them.
        if (obra.Certific->fieldByName(QStringLiteral("PREMOB")).tag() == -1)
            return;
        const data::Bookmark donde = ds.bookmark();
        resumaDescompuesto(obra, claveLineas(ds));
        vuelveA(ds, donde);
    };
    // One handler for both decomposition tables, which share the pending key. The key is emptied
    // before the tag is looked at, so a silent delete does not leave it for the next one.
    auto trasBorrarLinea = [&obra, lineasPendientes](data::Dataset &ds) {
        const ClaveLineas k = std::exchange(*lineasPendientes, ClaveLineas{});
        if (ds.tag() == 1 || ds.tag() == -1 || !k.valida)
            return;
        resumaDescompuesto(obra, k);
    };
    d.afterDelete += trasBorrarLinea;
    // Deleting through the auxiliary table asks nothing, but the item's prices are still summed
    // again unless its tag is 1 or -1.
    obra.DescompCertAux->beforeDelete += [lineasPendientes](data::Dataset &ds) { *lineasPendientes = claveLineas(ds); };
    obra.DescompCertAux->afterDelete += trasBorrarLinea;
}

} // namespace certifications
