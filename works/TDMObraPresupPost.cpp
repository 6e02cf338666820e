// Storing and removing budget rows: the amounts by resource type an item takes from its
// decomposition, the budget window's tree and totals, the auxiliary means pushed down a
// chapter, the totals kept on chapter rows, the list of codes used by a budget (TOTALES.DBF)
// and the certification mirror (CODCERT.DBF) that every budget row has.

#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include "core/PimbrelText.h"
#include "data/Bulk.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"

#include <QHash>
#include <QSet>

using namespace works::presup;

namespace {

// Fields a certification mirror row copies from its budget row.
const char *const kCamposEspejo[] = {"NOBRA", "NUMPRE", "DENOMPRE", "UD",     "CAP",    "SUBCAP",
                                     "NIVEL", "ORDEN",  "CODIGO",   "DESC1",  "PREMAT", "PREMOB",
                                     "PREOFI", "MEDAUX", "BENIND",  "MASTER", "ESTAT",  "VER"};

// The first four fields match what claveLineas returns (NOBRA of the budget row against NPRE of
// the line), so that list used as a range selects the lines of one item. ORDEN then sorts them
// inside it.
const QString kLineas = QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");

// A line's total: price x factor x quantity, a factor of 0 meaning none.
double totalLinea(data::Dataset &l, const char *precio)
{
    // Price 10, quantity 3 and factor 0 give 30; with factor 2 they give 60. Without the test a
    // line with no factor would drop out of the sum.
    const double factor = l["FACTOR"].asFloat();
    return l[precio].asFloat() * (factor != 0 ? factor : 1) * l["CANT"].asFloat();
}

// Value of a field of the row as the table holds it (before the edit being posted).
QVariant valorGuardado(data::Dataset &ds, const char *name)
{
    // Goes to the record by number, past the edit buffer of the dataset, so it yields old values
    // only until the post is written. It needs an existing record: PresupBeforePost checks that
    // recNo() is not 0 before calling.
    data::RowAccess stored(ds);
    stored.read(ds.recNo());
    return stored.value(stored.index(name));
}

// The mirror cursor as the rules need it: open, whole table, tree order.
void preparaEspejo(data::Table &t)
{
    // These cursors are shared between rules, and a range or filter left on one would hide rows
    // from findKey or cut a later range short. The index has to match the four values of
    // claveArbol.
    if (!t.active())
        t.open();
    t.cancelRange();
    t.setFiltered(false);
    t.setIndexFieldNames(QLatin1String(kOrdenArbol));
}

} // namespace

// The caller owns the cursor, which closes when the pointer goes out of scope. It comes with no
// range or filter, but already in kLineas order, so claveLineas can be passed straight to
// setRange.
std::unique_ptr<data::Table> TDMObra::lecturaLineas()
{
    // Opened for one sum and closed after it, so that the module never holds the table when
    // it gives its tables back (a reindex opens them exclusively).
    auto t = std::make_unique<data::Table>(*DBObra, QStringLiteral("DESCOMP.dbf"), QStringLiteral("DescompuestoAux"));
    t->setIndexFieldNames(kLineas);
    t->open();
    return t;
}

// --- Before and after a post --------------------------------------------------------------------

void TDMObra::PresupBeforePost(data::Dataset &ds)
{
    // The keys must be filled before the lines are looked up below: claveLineas takes NOBRA and
    // NUMPRE from this row, and empty ones would select the wrong range. Values already present
    // are kept.
    if (FitObra->active() && !FitObra->isEmpty()) {
        if (ds["NOBRA"].asString().isEmpty())
            ds["NOBRA"].setValue(FitObra->fieldByName(QStringLiteral("NUMP")).asString());
        if (ds["NUMPRE"].asString().isEmpty())
            ds["NUMPRE"].setValue(FitObra->fieldByName(QStringLiteral("NUMERO")).asString());
    }

    // Amounts by resource type from the item's decomposition lines.
    {
        const std::unique_ptr<data::Table> cursor = lecturaLineas();
        data::Table &lines = *cursor;
        lines.setRange(claveLineas(ds));
        // Without decomposition lines there is nothing to split by type, so the whole PREMOB
        // counts as TOTOTROS. As soon as one line exists the split takes over and TOTOTROS becomes
        // 0.
        if (lines.isEmpty()) {
            ds["TOTOTROS"].setValue(ds["PREMOB"].asFloat());
        } else {
            // The index is the TIPO of the line: 0 goes to TOTMOBRA, 1 to TOTMAT, 2 to TOTMAQ and
            // 3 to TOTIND. Two lines of type 1 worth 30 and 20 give TOTMAT 50. A TIPO that is not
            // a number from 0 to 3 adds to none of them.
            double porTipo[4] = {0, 0, 0, 0};
            for (lines.first(); !lines.eof(); lines.next()) {
                bool ok = false;
                const int tipo = lines["TIPO"].asString().toInt(&ok);
                if (ok && tipo >= 0 && tipo <= 3)
                    porTipo[tipo] += totalLinea(lines, "PRECIO");
            }
            ds["TOTMOBRA"].setValue(porTipo[0]);
            ds["TOTMAT"].setValue(porTipo[1]);
            ds["TOTMAQ"].setValue(porTipo[2]);
            ds["TOTIND"].setValue(porTipo[3]);
            ds["TOTOTROS"].setValue(0.0);
        }
    }

    const int nivel = ds.fieldByName(QStringLiteral("NIVEL")).asInteger();
    ds.fieldByName(QStringLiteral("CODIGO")).setTag(nivel == 9 ? 0 : 1);
    // The key of the row is kept in members because the row may lie outside the view once posted;
    // PresupAfterPost then has only these four values to find it by.
    PresupPost = ds["NUMPRE"].asString();
    CodigoPadre = ds["MASTER"].asString();
    NivelPost = nivel;
    OrdenReferencia = ds["ORDEN"].asFloat();

    // Cleared first, so that an inserted row reaches PresupAfterPost with existe false. For an
    // edit the stored record still holds the old key, MEDAUX and CANT at this point; after the
    // post they could no longer be read.
    m_anterior = {};
    if (ds.state() == data::DatasetState::Edit && ds.recNo() != 0) {
        m_anterior.existe = true;
        m_anterior.clave = {valorGuardado(ds, "NUMPRE").toString(), valorGuardado(ds, "MASTER").toString(),
                            valorGuardado(ds, "NIVEL").toInt(), valorGuardado(ds, "ORDEN").toDouble()};
        m_anterior.medaux = valorGuardado(ds, "MEDAUX").toDouble();
        m_anterior.cant = valorGuardado(ds, "CANT").toDouble();
    }
}

void TDMObra::PresupAfterPost(data::Dataset &ds)
{
    // Taken into a local and cleared at once: the steps below post other rows, and the old values
    // of this post must neither be lost to them nor serve a later post.
    const FilaAnterior anterior = m_anterior;
    m_anterior = {};

    // recno ends up as the record of the posted row, which need not be the one ds stands on;
    // actualizaArbol compares the two.
    uint32_t recno = ds.recNo();
    if (ds.bookmarkValid(recno)) {
        // The key of the row as stored (the rule may also run for a post made elsewhere).
        PresupPost = ds["NUMPRE"].asString();
        CodigoPadre = ds["MASTER"].asString();
        NivelPost = ds.fieldByName(QStringLiteral("NIVEL")).asInteger();
        OrdenReferencia = ds["ORDEN"].asFloat();
    } else {
        // The posted row is outside Presup's view: found through PresupAux.
        data::CursorGuard keep(*PresupAux);
        PresupAux->cancelRange();
        PresupAux->setFiltered(false);
        PresupAux->setIndexFieldNames(QLatin1String(kOrdenArbol));
        if (PresupAux->findKey({PresupPost, CodigoPadre, NivelPost, OrdenReferencia}))
            recno = PresupAux->recNo();
        // Moves the view to the siblings of the posted row, under the same budget and parent. If
        // the key was not found, recno keeps the record ds stood on before.
        ds.setRange({PresupPost, CodigoPadre});
    }

    {
        // The steps below post other rows; the Tag marks them as the rule's own.
        ds.setTag(2);
        try {
            // With no window attached, the tree, the labels, the MEDAUX push and the stored
            // chapter totals are all skipped; only the mirror and the code list after this block
            // are still kept up.
            if (FrmPresup) {
                if (NivelPost == 9 && !FrmPresup->ConstruyendoArbol())
                    FrmPresup->EstructuraTreeChange();
                // A new budget root: the view is narrowed to the level 0 row of PresupActual, and
                // recno follows it so that the tree node gets the record of that root.
                if (FrmPresup && FrmPresup->NivelNuevo == 0 && NivelPost == 0) {
                    FrmPresup->NumPresup = PresupActual;
                    ds.setRange({PresupActual});
                    ds.setFilter(QStringLiteral("NIVEL = 0"));
                    ds.setFiltered(true);
                    ds.first();
                    if (!ds.isEmpty())
                        recno = ds.recNo();
                }
                actualizaArbol(ds, recno);
                muestraTotalesTrasPost(ds);
                // The push is made only for a row with SUBCAP "0000" that is new or whose MEDAUX
                // changed, so saving other fields does not overwrite the values set on the rows
                // below.
                if (ds["SUBCAP"].asString() == QLatin1String("0000") &&
                    (!anterior.existe || anterior.medaux != ds["MEDAUX"].asFloat()))
                    empujaMedaux(ds);
                // Only chapters keep totals here. Level 0 is the budget itself and level 9 an
                // item, whose prices are its own.
                if (NivelPost >= 1 && NivelPost <= 8)
                    guardaTotalesCapitulo(ds);
            }
        } catch (...) {
            // The tag has to be cleared on failure too, or later posts by the user would still
            // pass for the rule's own. PresupCalculs also gets back its plain tree order without a
            // filter before the error goes on to the caller.
            ds.setTag(0);
            if (PresupCalculs->active()) {
                PresupCalculs->setFiltered(false);
                PresupCalculs->setIndexFieldNames(QLatin1String(kOrdenArbol));
            }
            ds.refresh();
            throw;
        }
        ds.setTag(0);
    }

    // From here on the steps run with or without a window. The mirror needs the old key in order
    // to follow a row that was moved.
    actualizaEspejo(ds, anterior);
    actualizaTotales(ds);
    // The quantity of a code is line quantity times item quantity in this mode, so a new CANT on
    // the item changes the total of each code it uses. The set makes a code that appears on
    // several lines be recalculated once.
    if (NivelPost == 9 && anterior.existe && anterior.cant != ds["CANT"].asFloat() && soloUnPrecio()) {
        // With one price per resource the code list counts the item's quantity in.
        QSet<QString> codigos;
        const std::unique_ptr<data::Table> cursor = lecturaLineas();
        data::Table &lines = *cursor;
        lines.setRange(claveLineas(ds));
        for (lines.first(); !lines.eof(); lines.next())
            if (!lines["CODIGO"].asString().isEmpty())
                codigos.insert(lines["CODIGO"].asString());
        for (const QString &codigo : codigos)
            RecalculaCantidadTotales(ds["NUMPRE"].asString(), codigo);
    }
}

void TDMObra::actualizaArbol(data::Dataset &ds, uint32_t recno)
{
    const QString numpre = ds["NUMPRE"].asString();
    QString denom = ds["DENOMPRE"].asString();
    QString codigo = ds["CODIGO"].asString();
    // When ds stands on another record, its DENOMPRE and CODIGO would label the node with the
    // texts of the wrong row.
    if (ds.recNo() != recno && NivelPost > 0 && NivelPost < 9) {
        // A chapter posted outside Presup's view: its texts from PresupAux's row.
        data::CursorGuard keep(*PresupAux);
        PresupAux->cancelRange();
        PresupAux->setFiltered(false);
        PresupAux->setIndexFieldNames(QLatin1String(kOrdenArbol));
        if (PresupAux->findKey({PresupPost, CodigoPadre, NivelPost, OrdenReferencia})) {
            denom = (*PresupAux)["DENOMPRE"].asString();
            codigo = (*PresupAux)["CODIGO"].asString();
        }
    }
    QString texto;
    int imagen;
    if (NivelPost == 9) {
        texto = denom;
        imagen = 2;
    } else if (NivelPost == 0) {
        texto = numpre + QStringLiteral(" - ") + denom;
        imagen = 0;
    } else {
        texto = codigo + QStringLiteral(" - ") + denom;
        imagen = 1;
    }
    // An existing node is only renamed; a new one is added when the window finds none. PresupPost
    // works as the prefix because the text of a root node starts with its NUMPRE. The record
    // number is passed as the bookmark as well.
    if (!FrmPresup->ActualizaNodo(PresupPost, recno, texto))
        FrmPresup->AnadeNodo(recno, recno, texto, imagen);
}

void TDMObra::muestraTotalesTrasPost(data::Dataset &ds)
{
    // With no works card open, or an empty one, the amounts are formatted as euros.
    const bool euros = !FitObra->active() || FitObra->isEmpty() || FitObra->fieldByName(QStringLiteral("ENEUROS")).asBoolean();
    // After an item the labels show the sum of its branch, with three decimals for both figures;
    // after a chapter or a root they show the whole budget, with the sale total in the currency
    // format.
    if (NivelPost == 9) {
        const works::Importes sum = TotalRama(ds["NUMPRE"].asString(), ds["MASTER"].asString());
        const QString formato = FormatoDecimales(3);
        FrmPresup->MuestraTotales(data::FormatFloat(formato, sum.venta), data::FormatFloat(formato, sum.coste));
    } else {
        const works::Importes sum = TotalPresupuesto(ds["NUMPRE"].asString(), false);
        FrmPresup->MuestraTotales(data::FormatFloat(core::AmountFormat(euros), sum.venta),
                                  data::FormatFloat(FormatoDecimales(3), sum.coste));
    }
}

// Copies MEDAUX of the chapter to the rows below it at any depth: the filter on MASTER makes
// chapter 01 reach rows whose MASTER is 01 or 0101. Rows that already have the value are not
// posted.
void TDMObra::empujaMedaux(data::Dataset &ds)
{
    const double medaux = ds["MEDAUX"].asFloat();
    {
        data::Table &c = *PresupCalculs;
        data::CursorGuard keep(c);
        data::ControlsGuard quiet(c);
        c.setIndexFieldNames(QLatin1String(kOrdenArbol));
        c.setRange({ds["NUMPRE"].asString()});
        c.setFilter(filtroRama(ds["CODIGO"].asString()));
        c.setFiltered(true);
        // Collected first: each post changes the view being walked.
        std::vector<data::Bookmark> rows;
        for (c.first(); !c.eof(); c.next())
            if (c["MEDAUX"].asFloat() != medaux)
                rows.push_back(c.bookmark());
        for (data::Bookmark b : rows) {
            // An earlier post in this loop may have taken a collected row out of the view, so each
            // bookmark is checked again before moving to it.
            if (!c.bookmarkValid(b))
                continue;
            c.gotoBookmark(b);
            c.edit();
            c["MEDAUX"].setValue(medaux);
            c.post();
        }
    }
    // The rows were changed through another cursor, so ds has to read them again.
    ds.refresh();
}

void TDMObra::guardaTotalesCapitulo(data::Dataset &ds)
{
    // On a chapter row PREMAT holds the cost of the branch and PREMOB its total, both stored
    // through CapitulosPresup and not through ds, whose own post has just ended.
    const SumasRama sum = sumaRama(ds["NUMPRE"].asString(), NivelPost, ds["CODIGO"].asString(), ds["CAP"].asString(),
                                   ds["SUBCAP"].asString());
    data::Table &caps = *CapitulosPresup;
    data::CursorGuard keep(caps);
    caps.cancelRange();
    caps.setFiltered(false);
    caps.setIndexFieldNames(QStringLiteral("NUMPRE;SUBCAP;CAP;NIVEL;CODIGO"));
    if (!caps.findKey({ds["NUMPRE"].asString(), ds["SUBCAP"].asString(), ds["CAP"].asString(), NivelPost,
                       ds["CODIGO"].asString()}))
        return;
    // Unchanged sums end here, which spares a post that would change nothing.
    if (caps["PREMAT"].asFloat() == sum.coste && caps["PREMOB"].asFloat() == sum.total)
        return;
    caps.edit();
    caps["PREMAT"].setValue(sum.coste);
    caps["PREMOB"].setValue(sum.total);
    caps.post();
}

// The mirror row of the posted row in CODCERT.DBF: appended when missing; an item's refreshed
// when its quantity, price or texts differ; a chapter's or budget's left as it is. A row whose
// key changed takes its mirror (and the quantity certified on it) along.
void TDMObra::actualizaEspejo(data::Dataset &ds, const FilaAnterior &anterior)
{
    // Three cases lead to a copy: a row with a new key whose mirror is still under the old one, a
    // row with no mirror, and an item whose mirror differs. The new key is tried first, so a
    // mirror already in place is never replaced by the old one.
    data::Table &m = *CertificCalculs;
    preparaEspejo(m);
    const QVariantList clave = claveArbol(ds);
    bool found = m.findKey(clave);
    bool copiar = false;
    // The old mirror is edited in place instead of being deleted and added again, which is what
    // keeps its certified quantity.
    if (!found && anterior.existe && anterior.clave != clave && m.findKey(anterior.clave)) {
        m.edit();
        copiar = true;
    } else if (!found) {
        m.append();
        copiar = true;
    } else if (NivelPost == 9) {
        copiar = ds["CANT"].asFloat() != m["CANTCERT"].asFloat() || ds["PREMOB"].asFloat() != m["PREMOB"].asFloat()
                 || ds["DESC1"].asString() != m["DESC1"].asString()
                 || ds["DENOMPRE"].asString() != m["DENOMPRE"].asString();
        if (copiar)
            m.edit();
    }
    if (!copiar)
        return;
    try {
        // CANTCERT is not in the copied list, so a refresh or a move leaves the certified quantity
        // as it was.
        for (const char *name : kCamposEspejo)
            m[name].setValue(ds.fieldByName(QLatin1String(name)).value());
        m.post();
    } catch (...) {
        // The cursor is shared, so a failed post must not leave it in the middle of an edit.
        if (m.editing())
            m.cancel();
        throw;
    }
    // Another mirror left under the old key (none normally) goes with it.
    if (anterior.existe && anterior.clave != clave)
        borraEspejo(*PointerCertific, anterior.clave);
}

void TDMObra::actualizaTotales(data::Dataset &ds)
{
    const QString codigo = ds["CODIGO"].asString();
    // A row without a code has no entry in the list, since entries are found by NUMPRE and CODIGO.
    if (codigo.isEmpty())
        return;
    data::Table &t = *Totales;
    data::CursorGuard keep(t);
    t.cancelRange();
    t.setFiltered(false);
    t.setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
    const QString numpre = ds["NUMPRE"].asString();
    // There is one entry per code and budget. CAP, SUBCAP, ORDEN and TIPO are written only when it
    // is created, so they stay those of the first row posted with that code; texts and prices
    // follow the latest post.
    if (t.findKey({numpre, codigo})) {
        t.edit();
    } else {
        t.append();
        t["NUMPRE"].setValue(numpre);
        t["CODIGO"].setValue(codigo);
        t["CAP"].setValue(ds["CAP"].asString());
        t["SUBCAP"].setValue(ds["SUBCAP"].asString());
        t["ORDEN"].setValue(ds["ORDEN"].asFloat());
        t["TIPO"].setValue(QString::number(NivelPost));
    }
    try {
        t["DESCLINEA"].setValue(ds["DENOMPRE"].asString());
        t["DESC"].setValue(ds["DESC1"].asString());
        // PREMOB is the sale price and goes to PRECIO, PREMAT is the cost and goes to PCOST. CANT
        // is left alone here; RecalculaCantidadTotales writes it.
        t["PRECIO"].setValue(ds["PREMOB"].asFloat());
        t["PCOST"].setValue(ds["PREMAT"].asFloat());
        t.post();
    } catch (...) {
        if (t.editing())
            t.cancel();
        throw;
    }
}

// Adds up the quantity, sale and cost of a code over the decomposition lines of a budget. In
// one-price mode each line is also multiplied by the quantity of its item; otherwise the sums are
// per unit of item.
TDMObra::UsoCodigo TDMObra::usoCodigo(const QString &numPre, const QString &codigo)
{
    const bool unPrecio = soloUnPrecio();
    // Quantities of the budget's items, by (MASTER, SUBCAP).
    QHash<QString, double> cantidades;
    // The quantities are gathered in one pass, so the line loop needs no search per line. The
    // separator in the key keeps MASTER and SUBCAP apart, so that 01 with 02 cannot be taken for
    // 010 with 2.
    if (unPrecio) {
        data::Table &c = *PresupCalculs;
        data::CursorGuard keep(c);
        data::ControlsGuard quiet(c);
        c.setIndexFieldNames(QLatin1String(kOrdenArbol));
        c.setRange({numPre});
        c.setFiltered(false);
        for (c.first(); !c.eof(); c.next())
            if (c.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9)
                cantidades.insert(c["MASTER"].asString() + QLatin1Char('\x1f') + c["SUBCAP"].asString(),
                                  c["CANT"].asFloat());
    }
    UsoCodigo uso;
    const std::unique_ptr<data::Table> cursor = lecturaLineas();
    data::Table &l = *cursor;
    // A filter and not a range, because the index of the cursor starts with NPRE, which is not
    // given here.
    l.setFilter(filtroYCampos({{"NUMPRE", numPre}, {"CODIGO", codigo}}));
    l.setFiltered(true);
    for (l.first(); !l.eof(); l.next()) {
        const double factor = l["FACTOR"].asFloat();
        double q = l["CANT"].asFloat() * (factor != 0 ? factor : 1);
        // Line quantity 2, factor 0 and item quantity 5 give 2 x 1 x 5 = 10; at price 10 that adds
        // 100 to venta. A line whose item is not in the budget gets 0 and adds nothing.
        if (unPrecio)
            q *= cantidades.value(l["MASTER"].asString() + QLatin1Char('\x1f') + l["SUBCAP"].asString(), 0);
        uso.cant += q;
        uso.venta += q * l["PRECIO"].asFloat();
        uso.coste += q * l["PCOST"].asFloat();
    }
    return uso;
}

void TDMObra::RecalculaCantidadTotales(const QString &numPre, const QString &codigo)
{
    const double cant = usoCodigo(numPre, codigo).cant;
    data::Table &t = *Totales;
    data::CursorGuard keep(t);
    t.cancelRange();
    t.setFiltered(false);
    t.setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
    // A code with no entry is left without one: actualizaTotales is what creates them.
    if (!t.findKey({numPre, codigo}) || t["CANT"].asFloat() == cant)
        return;
    t.edit();
    t["CANT"].setValue(cant);
    t.post();
}

// --- Deleting ------------------------------------------------------------------------------------

bool TDMObra::presupuestoCertificado(const QString &numPre)
{
    if (!TabCert->active())
        TabCert->open();
    data::CursorGuard keep(*TabCert);
    TabCert->cancelRange();
    TabCert->setFiltered(false);
    TabCert->setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
    // Only the first field of the index is given, so one certificate of the budget is enough,
    // whatever its NUMCERT.
    return TabCert->findKey({numPre});
}

// Deletes the measurement and decomposition lines of the item with line key `clave`, by
// program: no questions, no quantity or price upkeep.
void TDMObra::borraLineasPartida(const QVariantList &clave)
{
    data::TagGuard<data::Dataset> medicion(*Medicion, 1);
    data::TagGuard<data::Dataset> descompuesto(*Descompuesto, 1);
    // The rows go through the auxiliary cursors, so the position and range of the main ones are
    // not used for it. Both tables share the same key fields, so one index and one range serve for
    // the two.
    for (data::Table *aux : {MedicionAux, DescompuestoAux}) {
        if (!aux->active())
            aux->open();
        data::CursorGuard keep(*aux);
        data::ControlsGuard quiet(*aux);
        aux->cancelRange();
        aux->setFiltered(false);
        aux->setIndexFieldNames(kLineas);
        aux->setRange(clave);
        data::deleteRows(*aux);
    }
}

void TDMObra::borraEspejo(data::Table &cursor, const QVariantList &clave)
{
    data::CursorGuard keep(cursor);
    preparaEspejo(cursor);
    // A range and not findKey, so that duplicates under the key go together; when there are none,
    // nothing is deleted.
    cursor.setRange(clave);
    data::deleteRows(cursor);
}

void TDMObra::PresupBeforeDelete(data::Dataset &ds)
{
    // In a certified budget only an item with nothing certified may go: its mirror must exist, be
    // of level 9 and have CANTCERT 0. A chapter, an item without a mirror or one with 2.5
    // certified is refused.
    if (!ds.isEmpty() && presupuestoCertificado(ds["NUMPRE"].asString())) {
        data::Table &m = *CertificCalculs;
        preparaEspejo(m);
        const bool permitido = m.findKey(claveArbol(ds)) && m.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9 &&
                               m["CANTCERT"].asFloat() == 0;
        if (!permitido) {
            data::prompt().error(QStringLiteral("No pueden borrarse elementos de un presupuesto certificado"),
                                 data::caption::ErrorDatos);
            data::Abort();
        }
    }
    if (ds.isEmpty())
        data::Abort();

    const int nivel = ds.fieldByName(QStringLiteral("NIVEL")).asInteger();
    // The key is taken while ds still stands on the row; the refresh after the branch is removed
    // could leave ds elsewhere, and the last step needs it.
    const QVariantList clave = claveArbol(ds);
    // A delete made by program asks nothing and does not touch the branch below: the caller has to
    // remove those rows itself. kBorradoConfirmado is the exception, skipping the question but
    // clearing the branch as a user's delete does.
    if (ds.tag() != 0 && ds.tag() != kBorradoConfirmado) {
        borraLineasPartida(claveLineas(ds));
        RegistroBorrado = int(ds.recNo());
        borraEspejo(*PointerCertific, clave);
        return;
    }

    if (ds.tag() == 0 && !data::prompt().confirm(nivel > 8 ? QStringLiteral("¿ Desea eliminar la partida seleccionada ?")
                                                           : QStringLiteral("¿ Desea eliminar el capítulo seleccionado ?")))
        data::Abort();
    // Comes after the question, so that answering no leaves the lines in place.
    borraLineasPartida(claveLineas(ds));
    RegistroBorrado = int(ds.recNo());

    // The branch below a chapter goes with it, whether or not a window shows the tree: rows
    // left behind would belong to no chapter. Below a budget's root lies the whole budget.
    if (nivel < 9) {
        const QString numpre = ds["NUMPRE"].asString();
        const QString codigo = ds["CODIGO"].asString();
        // For a root, the other rows in the range match, and the root is left out because its own
        // delete is under way. For a chapter 01, rows with MASTER 01 or 0101 match, while 02 does
        // not. The code is captured by value, so it does not depend on where ds stands.
        auto filtro = [nivel, codigo](data::Dataset &r) {
            if (nivel == 0)
                return r.fieldByName(QStringLiteral("NIVEL")).asInteger() != 0;
            return r.fieldByName(QStringLiteral("MASTER")).asString().startsWith(codigo);
        };
        try {
            {
                data::Table &aux = *PresupAux;
                data::CursorGuard keep(aux);
                data::ControlsGuard quiet(aux);
                aux.setFiltered(false);
                aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
                aux.setRange({numpre});
                aux.setFilterCallback(filtro);
                aux.setFiltered(true);
                data::deleteRows(aux);
                // The filter comes off before the cursor is given back, or its next user would see
                // only this branch.
                aux.setFiltered(false);
                aux.setFilterCallback(nullptr);
            }
            {
                // The certification rows of the branch are removed by the same filter over their
                // own table, so a mirror that has no budget row goes too.
                data::Table &cert = *CertificAux;
                if (!cert.active())
                    cert.open();
                data::CursorGuard keep(cert);
                data::ControlsGuard quiet(cert);
                cert.setFiltered(false);
                cert.setIndexFieldNames(QLatin1String(kOrdenArbol));
                cert.setRange({numpre});
                cert.setFilterCallback(filtro);
                cert.setFiltered(true);
                data::deleteRows(cert);
                cert.setFiltered(false);
                cert.setFilterCallback(nullptr);
            }
        } catch (...) {
            // Part of the branch may already be gone when an error arrives, so ds is read again
            // before it is passed on.
            ds.refresh();
            throw;
        }
        ds.refresh();
    }
    borraEspejo(*PointerCertific, clave);
}

void TDMObra::PresupAfterDelete(data::Dataset &ds)
{
    if (FrmPresup) {
        const bool euros = !FitObra->active() || FitObra->isEmpty() || FitObra->fieldByName(QStringLiteral("ENEUROS")).asBoolean();
        const QString formato = core::AmountFormat(euros);
        // After the delete ds stands on another row, whose branch gives these totals. An empty
        // view has no row to take the keys from, so the labels stay as they are.
        if (!ds.isEmpty()) {
            const works::Importes rama = TotalRama(ds["NUMPRE"].asString(), ds["MASTER"].asString());
            FrmPresup->MuestraTotales(data::FormatFloat(formato, rama.venta), data::FormatFloat(formato, rama.coste));
        }
        // Tag 1 marks bulk deletes, which leave the tree alone. Otherwise the totals of the whole
        // budget replace those of the branch. A RegistroBorrado of -1 means no node is waiting to
        // be removed, and it is set back to that after use.
        if (ds.tag() != 1 && RegistroBorrado != -1) {
            if (!ds.isEmpty()) {
                const works::Importes sum = TotalPresupuesto(ds["NUMPRE"].asString(), false);
                FrmPresup->MuestraTotales(data::FormatFloat(formato, sum.venta), data::FormatFloat(formato, sum.coste));
            }
            FrmPresup->QuitaNodo(uint32_t(RegistroBorrado));
            RegistroBorrado = -1;
        }
    }
}

void TDMObra::PointerPresupBeforeDelete(data::Dataset &ds)
{
    // Deletes made through this cursor take only the mirror along; the measurement and
    // decomposition lines are not touched.
    if (ds.isEmpty())
        return;
    borraEspejo(*PointerCertific, claveArbol(ds));
}

void TDMObra::PresupAuxBeforeDelete(data::Dataset &ds)
{
    if (ds.isEmpty())
        return;
    // Lines and mirror go before the row itself, while their keys can still be read from it.
    borraLineasPartida(claveLineas(ds));
    borraEspejo(*PointerCertific, claveArbol(ds));
    RegistroBorrado = int(ds.recNo());
}
