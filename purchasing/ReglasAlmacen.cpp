/*
 * Carries a warehouse document through to the rest of the data: saving or deleting a line moves
 * its material's stock and, for kinds that link, writes or removes a line in a works report. The
 * rules hang on the events of CabExistencias and DetExistencias; other cursors on the same files
 * write without them. An edit shares m_anterior across three steps: beforeEdit stores the old
 * values, beforePost checks and posts inside a write scope, afterPost applies the difference.
 * Document number plus record number tie a line to its report line. Engancha opens the handlers'
 * cursors, so it runs first.
 */
#include "purchasing/ReglasAlmacen.h"

#include "core/CodigoLibre.h"
#include "core/CodigoMaterial.h"
#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DeclaraCampos.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace purchasing {

namespace {

// The window is not owned here and null means there is none. The rules call through this pointer
// with no test but null, so a window that goes away has to be withdrawn with
// EstableceVentanaAlmacen(nullptr).
VentanaAlmacen *g_ventana = nullptr;

// The order of m_partes. buscaParte gives its key values in this same sequence: works, budget,
// type, date.
const QString kOrdenClaveParte = QStringLiteral("NOBRA;NUMPRE;TIPO;DATA");
const QString kLineaEnlazada =
    QStringLiteral("No se puede eliminar la linea. \r\nEstá enlazada con una factura de compra de Proveedor");
const QString kParteFacturadoLinea = QStringLiteral("No se puede eliminar la linea. El parte está Facturado.");

// The window only while it is the active form: a window behind another says nothing.
VentanaAlmacen *ventanaActiva()
{
    return g_ventana && g_ventana->EsFormaActiva() ? g_ventana : nullptr;
}

QString campo(const data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asString();
}

double num(const data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asFloat();
}

// Money values of report lines keep four decimals.
double cuatroDecimales(double v)
{
    // For example 1.23456 becomes 1.2346.
    return data::RoundDec(v, 4);
}

// Makes a shared cursor ready for a key search: a filter or range left on it would hide rows, and
// findKey searches by the order in force. It changes the cursor for everyone who uses it, so each
// caller holds a CursorGuard around the call.
void vista(data::Dataset &ds, const QString &order)
{
    ds.setFiltered(false);
    if (ds.hasRange())
        ds.cancelRange();
    if (ds.indexFieldNames() != order)
        ds.setIndexFieldNames(order);
}

} // namespace

// The signed change a line makes to the stock: an entry of 5 gives 5, an exit of 5 gives -5, and a
// kind not named here gives 0. Undoing a line is the same value with the sign turned, which is how
// the edit and delete rules use it.
double EfectoStock(const QString &tipo, double ud)
{
    if (tipo == tipo_mov::Entrada || tipo == tipo_mov::DevolucionObra || tipo == tipo_mov::DevolucionAlmacenProveedor)
        return ud;
    if (tipo == tipo_mov::Salida)
        return -ud;
    return 0;
}

// The kinds that have a line in a works report. The post, the link step and the re-linking all ask
// here, so a kind added to this list starts to create reports and report lines.
bool EnlazaConParte(const QString &tipo)
{
    return tipo == tipo_mov::Salida || tipo == tipo_mov::DevolucionObra || tipo == tipo_mov::DevolucionObraProveedor;
}

// The note put in a report that a document creates or finds without notes. The last text serves
// whatever kind is neither of the first two; the callers in the link steps come here only with
// kinds that EnlazaConParte accepts. Document 123 ends the note as 0000000123.
QString NotaParteDocumento(const QString &tipo, int num)
{
    QString texto;
    if (tipo == tipo_mov::Salida)
        texto = QStringLiteral("Salida de Almacén : ");
    else if (tipo == tipo_mov::DevolucionObra)
        texto = QStringLiteral("Devolución de Obra : ");
    else
        texto = QStringLiteral("Devolución de Directa a Proveedor : ");
    return texto + core::PadZeros(QString::number(num), 10);
}

VentanaAlmacen *FrmMovimientosAlmacen()
{
    return g_ventana;
}

void EstableceVentanaAlmacen(VentanaAlmacen *ventana)
{
    g_ventana = ventana;
}

// --- The rules object ----------------------------------------------------------------------------

ReglasAlmacen::ReglasAlmacen(TDMGeneral &dm) : QObject(&dm), m_dm(dm)
{
    // ReglasDeAlmacen finds the object by this name among the module's direct children, so the two
    // literals must stay equal.
    setObjectName(QStringLiteral("ReglasAlmacen"));
}

ReglasAlmacen::~ReglasAlmacen() = default;

ReglasAlmacen *ReglasDeAlmacen(TDMGeneral &dm)
{
    return dm.findChild<ReglasAlmacen *>(QStringLiteral("ReglasAlmacen"), Qt::FindDirectChildrenOnly);
}

bool ReglasAlmacen::configuracion(const char *field) const
{
    // A configuration that is missing, closed or empty reads as false. For STOCKEXIST that means
    // the stock check on exits applies.
    data::Dataset *c = m_dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return false;
    return c->fieldByName(QLatin1String(field)).asBoolean();
}

void ReglasAlmacen::reescribeTotales(int numPart)
{
    // Numbers start at 1 for a real report; 0 or less means there is no report whose totals need
    // rewriting.
    if (numPart <= 0)
        return;
    const auto &f = serviciosPartes().reescribeTotales;
    // Failing here, instead of passing on, matters because the callers have already changed report
    // lines: the exception keeps their write scope from committing lines whose report totals were
    // not recalculated.
    if (!f)
        throw data::DataError(QStringLiteral("Servicio no disponible: totales de los partes de trabajo"));
    f(numPart);
}

// A row deleted through a plain cursor, by its record number.
void ReglasAlmacen::borraRegistro(data::Dataset &aux, uint32_t recno)
{
    // The filter and range are lifted so that they cannot hide the record, and the guard gives the
    // cursor back to its other users afterwards. A record that is no longer there is passed over
    // without an error.
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    if (aux.hasRange())
        aux.cancelRange();
    aux.refresh();
    if (aux.bookmarkValid(recno)) {
        aux.gotoBookmark(recno);
        aux.deleteRecord();
    }
}

// --- Headers ---------------------------------------------------------------------------------

int ReglasAlmacen::SiguienteNumero()
{
    // Highest number plus one, or 1 in an empty table: after 41 comes 42. It is only a proposal,
    // since nothing is reserved; guardaConNumeroLibre settles the number when the header is saved.
    data::Dataset &aux = *m_dm.CabExistenciasAux;
    data::CursorGuard keep(aux);
    vista(aux, QStringLiteral("NUM"));
    aux.refresh();
    aux.last();
    return aux.isEmpty() ? 1 : aux.fieldByName(QStringLiteral("NUM")).asInteger() + 1;
}

void ReglasAlmacen::CabExistenciasNewRecord(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(QDate::currentDate());
    // Only the active window gives the new document its kind. Without one TIPO starts empty, and
    // whoever creates the row has to fill it.
    VentanaAlmacen *v = ventanaActiva();
    ds.fieldByName(QStringLiteral("TIPO")).setAsString(v ? QString::number(v->TipoMovimiento()) : QString());
    ds.fieldByName(QStringLiteral("NUM")).setAsInteger(SiguienteNumero());
    ds.fieldByName(QStringLiteral("OBRA")).setAsString(QString());
}

void ReglasAlmacen::CabExistenciasBeforePost(data::Dataset &ds)
{
    // guardaConNumeroLibre posts the same dataset from inside this handler, which fires the
    // handler again. The flag lets that inner post through; without it the save would call itself
    // without end.
    if (m_guardandoCab)
        return;
    // An entry brings goods into the warehouse and belongs to no works, so a works left over from
    // another kind is cleared.
    if (campo(ds, "TIPO") == tipo_mov::Entrada && !campo(ds, "OBRA").isEmpty())
        ds.fieldByName(QStringLiteral("OBRA")).setAsString(QString());
    // Only a new header may change its number. An edited one keeps it, since its lines and their
    // report lines refer to it.
    if (ds.state() == data::DatasetState::Insert)
        guardaConNumeroLibre(ds);
}

// The number proposed when the document was started may have been taken by another
// workstation since: it is checked, and the row written, while the table is ours.
void ReglasAlmacen::guardaConNumeroLibre(data::Dataset &ds)
{
    data::Dataset &aux = *m_dm.CabExistenciasAux;
    core::ConBloqueoTabla(aux, [&] {
        data::Field &fNum = ds.fieldByName(QStringLiteral("NUM"));
        int n = fNum.asInteger();
        {
            data::CursorGuard keep(aux);
            vista(aux, QStringLiteral("NUM"));
            // Steps up from the proposed number to the first free one: with 41 proposed and 41 and
            // 42 taken, the document becomes 43. The guard's block ends before the post, so the
            // cursor is back in its place by then.
            while (aux.findKey({n}))
                ++n;
        }
        if (fNum.asInteger() != n)
            fNum.setAsInteger(n);
        m_guardandoCab = true;
        try {
            ds.post();
        } catch (...) {
            // The flag has to be lowered on failure too, or the next save of a header would skip
            // its rules.
            m_guardandoCab = false;
            throw;
        }
        m_guardandoCab = false;
    });
}

void ReglasAlmacen::CabExistenciasBeforeDelete(data::Dataset &ds)
{
    const int numDoc = ds.fieldByName(QStringLiteral("NUM")).asInteger();
    data::Dataset &aux = *m_dm.DetExistenciasAux;
    bool comprobado = false;
    {
        data::CursorGuard keep(aux);
        // One checked line is enough to refuse the whole document, and the loop stops at the
        // first. This is looked at before the question, so the user is not asked about a document
        // that cannot go, and it applies whatever the dataset's tag is.
        vista(aux, QStringLiteral("NUM"));
        aux.setRange({numDoc});
        for (aux.first(); !aux.eof() && !comprobado; aux.next())
            comprobado = aux.fieldByName(QStringLiteral("COMP")).asBoolean();
    }
    if (comprobado) {
        data::prompt().error(QStringLiteral("No se puede borrar el documento de Almacén.\r\nTiene movimientos comprobados"),
                             data::caption::Error);
        data::Abort();
    }
    // A tag other than 0 lets a caller delete without the question. Any answer but Yes, Cancel
    // included, stops the delete.
    if (ds.tag() == 0
        && data::prompt().ask(QStringLiteral("¿ Desea eliminar el documento de movimiento ?"), data::Buttons::YesNoCancel,
                              data::caption::Confirmacion)
               != data::Answer::Yes)
        data::Abort();

    // The lines go through their own rule (stock and report line each), the header last; a
    // failure on any of them puts everything back.
    const uint32_t recno = ds.recNo();
    data::WriteScope scope(QStringLiteral("Eliminar el documento de almacén"));
    {
        data::Table lineas(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
        lineas.setIndexFieldNames(QStringLiteral("NUM"));
        lineas.open();
        lineas.setRange({numDoc});
        std::vector<data::Bookmark> marcas;
        for (lineas.first(); !lineas.eof(); lineas.next())
            marcas.push_back(lineas.bookmark());
        // The record numbers were gathered first because each deletion takes a row out of the
        // range being walked. borraLinea may still refuse a line, for instance one in an invoiced
        // report; the exception then leaves this scope before its commit.
        for (data::Bookmark b : marcas)
            borraLinea(b, /*conParte=*/true);
    }
    borraRegistro(*m_dm.CabExistenciasAux, recno);
    scope.commit();
    // The screen's lines are read again only when nobody is typing in them, so that a row being
    // edited is not disturbed.
    if (m_dm.DetExistencias && m_dm.DetExistencias->active() && !m_dm.DetExistencias->editing())
        m_dm.DetExistencias->refresh();
}

void ReglasAlmacen::CabExistenciasCalcFields(data::Dataset &ds)
{
    const QString tipo = campo(ds, "TIPO");
    // The stored line knows its kind as a code; these two calculated fields turn it into a sign
    // and a text. A kind with no case here leaves FACTOR null and TIPODOCUMENTO empty.
    data::Field &factor = ds.fieldByName(QStringLiteral("FACTOR"));
    if (tipo.isEmpty() || tipo == tipo_mov::Entrada)
        factor.setAsInteger(1);
    else if (tipo == tipo_mov::Salida || tipo == tipo_mov::DevolucionObra)
        factor.setAsInteger(-1);
    else
        factor.clear();
    QString texto;
    if (tipo == tipo_mov::Entrada)
        texto = QStringLiteral("ENTRADA DE ALMACEN");
    else if (tipo == tipo_mov::Salida)
        texto = QStringLiteral("SALIDA DE ALMACEN");
    else if (tipo == tipo_mov::DevolucionObra)
        texto = QStringLiteral("DEVOLUCION DE OBRA");
    ds.fieldByName(QStringLiteral("TIPODOCUMENTO")).setAsString(texto);
}

ReglasAlmacen::Cabecera ReglasAlmacen::cabeceraDe(int numDoc)
{
    Cabecera c;
    auto lee = [&](data::Dataset &d) {
        c.existe = true;
        c.tipo = campo(d, "TIPO");
        c.obra = campo(d, "OBRA");
        c.data = d.fieldByName(QStringLiteral("DATA")).asDate();
        c.num = numDoc;
    };
    // The header on screen comes first, even while it is being edited: its works and date may be
    // typed but not yet saved, and the lines must follow what the user sees. Only when it is
    // another document, or there is none, is the file searched.
    data::Dataset *cab = m_dm.CabExistencias;
    if (cab && cab->active() && (cab->editing() || !cab->isEmpty())
        && cab->fieldByName(QStringLiteral("NUM")).asInteger() == numDoc) {
        lee(*cab);
        return c;
    }
    data::Dataset &aux = *m_dm.CabExistenciasAux;
    data::CursorGuard keep(aux);
    vista(aux, QStringLiteral("NUM"));
    // The table is read again only if the first search fails, which covers a header saved a moment
    // ago elsewhere. If it is still not found, existe stays false and callers fall back on the
    // line's own fields.
    if (aux.findKey({numDoc}) || (aux.refresh(), aux.findKey({numDoc})))
        lee(aux);
    return c;
}

// --- Lines -----------------------------------------------------------------------------------

void ReglasAlmacen::DetExistenciasNewRecord(data::Dataset &ds)
{
    // A new line has applied nothing yet, so there is nothing to give back. Values left from an
    // earlier edit would make afterPost return stock to the wrong material.
    m_anterior = {};
    UDAnterior = 0;
    data::Dataset *cab = m_dm.CabExistencias;
    // The line copies its kind, budget, type, date and works from the header. With an open but
    // empty header there is no row to copy from, and the line starts without them.
    if (cab && cab->active() && (cab->editing() || !cab->isEmpty())) {
        ds.fieldByName(QStringLiteral("NUM")).setAsInteger(cab->fieldByName(QStringLiteral("NUM")).asInteger());
        for (const char *f : {"TIPO", "NUMPRE", "TIPPART"})
            ds.fieldByName(QLatin1String(f)).setAsString(campo(*cab, f));
        ds.fieldByName(QStringLiteral("FECHA")).setAsDateTime(cab->fieldByName(QStringLiteral("DATA")).asDate());
        ds.fieldByName(QStringLiteral("NOBRA")).setAsString(campo(*cab, "OBRA"));
    }
    ds.fieldByName(QStringLiteral("COMP")).setAsBoolean(false);
    ds.fieldByName(QStringLiteral("COMPFRA")).setAsBoolean(false);
}

void ReglasAlmacen::DetExistenciasBeforeInsert(data::Dataset &)
{
    m_anterior = {};
    UDAnterior = 0;
}

void ReglasAlmacen::DetExistenciasBeforeEdit(data::Dataset &ds)
{
    // The values as they are stored, taken before the user can change them. beforePost uses them
    // to give the line's own quantity back to the stock, and afterPost to undo its old effect,
    // even when the material itself changes.
    m_anterior = {true, campo(ds, "CODART"), campo(ds, "UBICA"), campo(ds, "TIPO"), num(ds, "UD")};
    UDAnterior = m_anterior.ud;
}

void ReglasAlmacen::DetExistenciasCODARTSetText(data::Field &f, const QString &text)
{
    data::Dataset &ds = f.dataSet();
    const QString t = text.trimmed();
    // Blank text leaves the field as it was; beforePost is what refuses a line without material.
    if (t.isEmpty())
        return;
    data::Dataset &ma = *m_dm.MaterialesAux;
    QString codigo;
    struct Referencia {
        double pcost = 0, pvp = 0;
        QString codipro;
    };
    std::optional<Referencia> ref;
    {
        data::CursorGuard keep(ma);
        // The text is tried as CODI2, then as EAN, then as a supplier's reference, and last as the
        // material's own code. The order matters: a text that is one material's CODI2 and
        // another's CODI gives the first of them.
        vista(ma, QStringLiteral("CODI2"));
        if (ma.findKey({t}))
            codigo = campo(ma, "CODI");
        if (codigo.isEmpty()) {
            vista(ma, QStringLiteral("EAN"));
            if (ma.findKey({t}))
                codigo = campo(ma, "CODI");
        }
    }
    if (codigo.isEmpty()) {
        data::Dataset &pp = *m_dm.PreciosProveedorAux;
        data::CursorGuard keep(pp);
        vista(pp, QStringLiteral("REFPRO"));
        if (pp.findKey({t})) {
            codigo = campo(pp, "CODMAT");
            // A hit on a supplier's reference also names the supplier, so its cost, price and code
            // are kept and later take the place of the material's own prices.
            ref = Referencia{num(pp, "PCOST"), num(pp, "PVP"), campo(pp, "CODIPRO")};
        }
    }
    // Nothing matched, so the text is taken as a typed material code and brought to the stored
    // form. Whether such a material exists is tested below, for every route alike.
    if (codigo.isEmpty())
        codigo = core::CodigoMaterialTecleado(t);
    if (codigo.isEmpty())
        return;

    struct Ficha {
        QString ubicacion;
        double pcoste = 0, pvp1 = 0;
    };
    std::optional<Ficha> ficha;
    {
        data::CursorGuard keep(ma);
        vista(ma, QStringLiteral("CODI"));
        if (ma.findKey({codigo}))
            ficha = Ficha{campo(ma, "UBICACION"), num(ma, "PCOSTE"), num(ma, "PVP1")};
    }
    VentanaAlmacen *v = g_ventana;
    if (!ficha) {
        data::prompt().error(QStringLiteral("El Material ") + codigo + QStringLiteral(" NO existe."), data::caption::Error);
        if (v)
            v->CodigoRechazado();
        // Abort ends the typing before the field receives the code, after the window has been told
        // that it was rejected.
        data::Abort();
    }
    if (ds.editing()) {
        f.setText(codigo);
        ds.fieldByName(QStringLiteral("UBICA")).setAsString(ficha->ubicacion);
        // With a reference whose PCOST is 12.5 the line gets 12.5 and that supplier, even if the
        // material's PCOSTE is 11. Without a reference the prices come from PCOSTE and PVP1, and
        // CODIPRO is left alone.
        if (ref) {
            ds.fieldByName(QStringLiteral("PCOST")).setAsFloat(ref->pcost);
            ds.fieldByName(QStringLiteral("PVP")).setAsFloat(ref->pvp);
            ds.fieldByName(QStringLiteral("CODIPRO")).setAsString(ref->codipro);
        } else {
            ds.fieldByName(QStringLiteral("PCOST")).setAsFloat(ficha->pcoste);
            ds.fieldByName(QStringLiteral("PVP")).setAsFloat(ficha->pvp1);
        }
    }
    // The window hears the resolved code even when the dataset is not being edited and nothing was
    // written.
    if (v)
        v->CodigoResuelto(codigo);
}

QString ReglasAlmacen::obraDeLinea(const Cabecera &cab) const
{
    if (!cab.obra.isEmpty())
        return cab.obra;
    // The header has no works of its own, so the one shown in the window serves; with neither, the
    // key is made with an empty works.
    return g_ventana ? g_ventana->ObraVentana().trimmed() : QString();
}

ReglasAlmacen::ClaveDestino ReglasAlmacen::destinoDe(data::Dataset &linea)
{
    // Works and date follow the header, so changing them there moves the line to another report;
    // the line's own NOBRA and FECHA count only when no header is found. Budget and type always
    // come from the line, which may differ from the header in them.
    const Cabecera cab = cabeceraDe(linea.fieldByName(QStringLiteral("NUM")).asInteger());
    ClaveDestino c;
    c.obra = cab.existe ? obraDeLinea(cab) : campo(linea, "NOBRA");
    c.presup = campo(linea, "NUMPRE");
    c.tipo = campo(linea, "TIPPART");
    c.fecha = cab.existe ? cab.data : linea.fieldByName(QStringLiteral("FECHA")).asDate();
    return c;
}

ReglasAlmacen::ParteEncontrado ReglasAlmacen::buscaParte(const ClaveDestino &clave)
{
    ParteEncontrado p;
    data::Table &partes = *m_partes;
    // Read again on each search, so that a report made or invoiced at another workstation counts.
    // On success the cursor is left on the report, and parteDestino relies on that to fill in its
    // notes.
    partes.refresh();
    if (partes.findKey({clave.obra, clave.presup, clave.tipo, clave.fecha})) {
        p.existe = true;
        p.fact = partes.fieldByName(QStringLiteral("FACT")).asBoolean();
        p.numPart = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
    }
    return p;
}

// A report line the rules would take away (moved to another report, or deleted with its
// document line) must be free to go: not checked against a supplier invoice, not in an
// invoiced report. The refusal comes before anything is written.
void ReglasAlmacen::compruebaLineaParte(data::Dataset &parteLinea)
{
    if (parteLinea.fieldByName(QStringLiteral("COMP")).asBoolean()
        || parteLinea.fieldByName(QStringLiteral("COMPFRA")).asBoolean()) {
        data::prompt().error(kLineaEnlazada, data::caption::Error);
        data::Abort();
    }
    const int numPart = parteLinea.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    data::Table &partes = *m_partes;
    // The report is looked up by number here, while buscaParte needs the cursor in the order of
    // the four-field key. The guard restores that order on leaving, also when Abort throws.
    data::CursorGuard keep(partes);
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    if (partes.findKey({numPart}) && partes.fieldByName(QStringLiteral("FACT")).asBoolean()) {
        data::prompt().error(kParteFacturadoLinea, data::caption::Error);
        data::Abort();
    }
}

// Before a line of a kind with a report line is written: its report must not be invoiced,
// and a report line it leaves behind must be free to go.
void ReglasAlmacen::compruebaDestino(data::Dataset &linea)
{
    const ClaveDestino clave = destinoDe(linea);
    if (buscaParte(clave).fact) {
        data::prompt().error(
            QStringLiteral("El parte destino está facturado. \r\nNo se puede crear la linea de Salida de Almacén."),
            data::caption::Error);
        // The edit is given up before the abort, so the line does not stay open with a destination
        // that cannot take it.
        linea.cancel();
        data::Abort();
    }
    // A new line has no report line behind it yet, so there is nothing that could be left.
    if (linea.state() != data::DatasetState::Edit)
        return;
    data::Table &pm = *m_lineasParte;
    pm.refresh();
    if (!pm.findKey({linea.fieldByName(QStringLiteral("NUM")).asInteger(), double(linea.recNo())}))
        return;
    // Only a line that changes report has to be free to leave the old one. A new quantity in the
    // same report passes, since the report itself was found not invoiced above.
    const bool seMueve = campo(pm, "NOBRA") != clave.obra || campo(pm, "NUMPRE") != clave.presup
                         || campo(pm, "TIPPART") != clave.tipo || pm.fieldByName(QStringLiteral("DATA")).asDate() != clave.fecha;
    if (seMueve) {
        try {
            compruebaLineaParte(pm);
        } catch (const data::AbortError &) {
            // The refusal has already been shown; the edit is cancelled and the same exception
            // goes on to stop the post.
            linea.cancel();
            throw;
        }
    }
}

void ReglasAlmacen::compruebaFechaSalida(data::Dataset &ds, double stock)
{
    // The stock on the exit's date is the stock now without what came in after that date (and
    // with what went out after it): an exit dated before the goods it takes arrived is asked
    // about, so that a mistyped date does not rewrite the history of the warehouse.
    const QDate fecha = ds.fieldByName(QStringLiteral("FECHA")).asDate();
    if (!fecha.isValid())
        return;
    const QString codigo = campo(ds, "CODART");
    data::Table lineas(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
    lineas.setIndexFieldNames(QStringLiteral("CODART;FECHA"));
    lineas.open();
    // The range starts the day after the exit, so movements of the same day count as available.
    // With stock 10 now and an entry of 8 two days later, the stock on the date was 2, and an exit
    // of 4 is asked about.
    lineas.setRange({codigo, fecha.addDays(1)}, {codigo, QDate(9999, 12, 31)});
    const uint32_t propia = ds.state() == data::DatasetState::Edit ? ds.recNo() : 0;
    double despues = 0;
    QDate llegada;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        // The caller has already put this line's old quantity back into the stock it passes, so
        // counting the stored row as well would take it into account twice.
        if (propia != 0 && lineas.recNo() == propia)
            continue;
        const QString tipo = campo(lineas, "TIPO");
        // Initial stock counted after the exit's date came in then too.
        const double efecto = tipo == QLatin1String("9") ? num(lineas, "UD") : EfectoStock(tipo, num(lineas, "UD"));
        despues += efecto;
        // The rows come in date order, so the first one that adds stock gives the earliest
        // arrival, which the question shows.
        if (efecto > 0 && !llegada.isValid())
            llegada = lineas.fieldByName(QStringLiteral("FECHA")).asDate();
    }
    // Both differences are rounded to three decimals, so that the tiny remainders of binary
    // fractions do not turn an exact zero into a shortage.
    const double enFecha = data::RoundDec(stock - despues, 3);
    if (data::RoundDec(enFecha - num(ds, "UD"), 3) >= 0)
        return;
    // A negative result is shown as 0, since the user is told what the warehouse had that day.
    const QString texto =
        QStringLiteral("La salida tiene fecha ") + fecha.toString(QStringLiteral("dd/MM/yyyy")) +
        QStringLiteral(", y ese día el almacén solo tenía ") + data::FormatFloat(QStringLiteral("###,##0.##"), std::max(0.0, enFecha)) +
        QStringLiteral(" del material: las existencias que toma entraron después") +
        (llegada.isValid() ? QStringLiteral(" (el ") + llegada.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(')') : QString()) +
        QStringLiteral(".\n¿ Desea guardar la salida con esa fecha ?");
    if (data::prompt().ask(texto, data::Buttons::YesNo, data::caption::Aviso) != data::Answer::Yes)
        data::Abort();   // the line stays as typed, for its date to be corrected
}

void ReglasAlmacen::DetExistenciasBeforePost(data::Dataset &ds)
{
    // The post further down is made from inside this handler and fires it again. On that inner
    // call everything has been checked, and the row is simply written.
    if (m_guardando)
        return;
    VentanaAlmacen *v = g_ventana;
    // A line moves a material: without one it would be a row of nothing in the document.
    if (campo(ds, "CODART").trimmed().isEmpty()) {
        data::prompt().error(QStringLiteral("El código del material no puede estar en blanco"), data::caption::ErrorDatos);
        if (v)
            v->CodigoRechazado();
        data::Abort();
    }
    // A line with no budget takes the window's. This comes before the destination check because
    // the budget is part of the key of the report.
    if (v && campo(ds, "NUMPRE").isEmpty() && !v->ProyectoVentana().isEmpty())
        ds.fieldByName(QStringLiteral("NUMPRE")).setAsString(v->ProyectoVentana());

    // A discount is a percentage of the cost.
    data::Field &dto = ds.fieldByName(QStringLiteral("PORDESC"));
    // 120 is saved as 100 and -5 as 0, without a message.
    if (dto.asFloat() < 0 || dto.asFloat() > 100)
        dto.setAsFloat(std::clamp(dto.asFloat(), 0.0, 100.0));

    const QString tipo = campo(ds, "TIPO");
    const QString codigo = campo(ds, "CODART");
    // Exit check: the stock stored before this line, with what the line took before its edit
    // given back, must cover the line.
    if (tipo == tipo_mov::Salida && !configuracion("STOCKEXIST") && !codigo.isEmpty()) {
        data::Dataset &ma = *m_dm.MaterialesAux;
        std::optional<double> stock;
        {
            data::CursorGuard keep(ma);
            vista(ma, QStringLiteral("CODI"));
            ma.refresh();
            if (ma.findKey({codigo}))
                stock = num(ma, "STOCK");
        }
        // A material that is not found has no stock to compare with, and the check is passed over.
        if (stock) {
            double devuelto = 0;
            // Example: 2 in stock and an exit edited from 5 to 6 gives 2 + 5 - 6 = 1, accepted;
            // edited to 8 it gives -1, refused. The old quantity returns only to the material it
            // came from, and only if the line had moved stock at all.
            if (m_anterior.valida && m_anterior.codart == codigo && m_anterior.ubica != kSinUbicacion)
                devuelto = -EfectoStock(m_anterior.tipo, m_anterior.ud);
            const double resto = data::RoundDec(*stock + devuelto - num(ds, "UD"), 3);
            if (resto < 0) {
                data::prompt().error(QStringLiteral("No hay existencias suficientes en el almacén (")
                                         + data::FormatFloat(QStringLiteral("###,##0"), *stock) + QStringLiteral(")\n\r")
                                         + QStringLiteral("           Movimiento Cancelado"),
                                     data::caption::Error);
                // The line is cancelled, not left open: the user has to enter the movement again.
                ds.cancel();
                data::Abort();
            }
            compruebaFechaSalida(ds, *stock + devuelto);
        }
    }
    if (EnlazaConParte(tipo) && !codigo.isEmpty())
        compruebaDestino(ds);

    // The line, its stock and its report line are one write.
    data::WriteScope scope(QStringLiteral("Guardar la línea de movimiento de almacén"));
    m_guardando = true;
    try {
        // This post fires afterPost, which moves the stock and writes the report line. The scope
        // was opened before it so that all three are committed together or not at all.
        ds.post();
        m_guardando = false;
        scope.commit();
    } catch (...) {
        m_guardando = false;
        // Asked before the rollback: a dataset no longer editing means the row had been written
        // and a later step failed. Then the cursor must read again; if the post itself failed, the
        // user's typing is still there and a refresh would interfere with it.
        const bool escrita = !ds.editing();
        scope.rollback();
        // A line whose write went back: the cursor reads the table as it is again.
        if (escrita)
            ds.refresh();
        throw;
    }
    // Cleared only after the commit. When the post fails the old values remain, so a second try
    // from the same edit still knows what to give back.
    m_anterior = {};
    UDAnterior = 0;
    // The lines show the stock and report number the post left.
    if (m_numParte)
        m_numParte->refresh();
    // m_numParte goes first because the lines' calculated NUMPARTE is looked up through it; the
    // other way round the lines would show the old report number.
    ds.refresh();
    if (v)
        v->LineaGuardada();
}

void ReglasAlmacen::mueveStock(const QString &codigo, double delta, const QString &ubicacion)
{
    data::Dataset &ma = *m_dm.MaterialesAux;
    data::CursorGuard keep(ma);
    vista(ma, QStringLiteral("CODI"));
    // The change is added to the stock as stored at this moment, so a movement saved by another
    // workstation since the last read is not lost. A code with no material is ignored.
    ma.refresh();
    if (!ma.findKey({codigo}))
        return;
    // An empty location means leave it as it is. A movement of 0 that brings no new location
    // writes nothing.
    const bool cambiaUbicacion = !ubicacion.isEmpty() && campo(ma, "UBICACION") != ubicacion;
    if (delta == 0 && !cambiaUbicacion)
        return;
    ma.edit();
    if (cambiaUbicacion)
        ma.fieldByName(QStringLiteral("UBICACION")).setAsString(ubicacion);
    data::Field &stock = ma.fieldByName(QStringLiteral("STOCK"));
    stock.setAsFloat(data::RoundDec(stock.asFloat() + delta, 3));
    ma.post();
}

void ReglasAlmacen::DetExistenciasAfterPost(data::Dataset &ds)
{
    const QString codigo = campo(ds, "CODART");
    const QString tipo = campo(ds, "TIPO");
    const QString ubica = campo(ds, "UBICA");
    // Stock: what the line applied before its edit goes back to the material it had then,
    // what it applies now goes to its material.
    std::map<QString, double> deltas;
    // Both effects are summed by material before anything is written. An exit edited from 5 to 8
    // makes +5 - 8 = -3 in one write; one moved from material A to B gives A its 5 back and takes
    // 8 from B.
    if (m_anterior.valida && !m_anterior.codart.isEmpty() && m_anterior.ubica != kSinUbicacion)
        deltas[m_anterior.codart] -= EfectoStock(m_anterior.tipo, m_anterior.ud);
    const bool aplica = !codigo.isEmpty() && ubica != kSinUbicacion;
    if (aplica)
        deltas[codigo] += EfectoStock(tipo, num(ds, "UD"));
    // Only the material the line has now learns the line's location; the one it left keeps its
    // own.
    for (const auto &[cod, delta] : deltas)
        mueveStock(cod, delta, aplica && cod == codigo ? ubica : QString());
    if (!deltas.empty() && m_dm.Materiales && m_dm.Materiales->active() && !m_dm.Materiales->editing())
        m_dm.Materiales->refresh();

    // The link is made after the post because it needs the record number the line was written
    // under. The old kind counts too: a line changed to a kind without report must still lose its
    // report line.
    if (!codigo.isEmpty() && (EnlazaConParte(tipo) || (m_anterior.valida && EnlazaConParte(m_anterior.tipo))))
        enlazaLinea(ds, ds.recNo());
    UDAnterior = 0;
}

// The report a document line goes to: found, or made through the report rules' numbering.
int ReglasAlmacen::parteDestino(const ClaveDestino &clave, const QString &tipo, int numDoc)
{
    const ParteEncontrado p = buscaParte(clave);
    data::Table &partes = *m_partes;
    if (p.existe) {
        if (p.fact) {
            // Invoiced since the check (another workstation): nothing of this write stays.
            data::prompt().error(
                QStringLiteral("El parte destino está facturado. \r\nNo se puede crear la linea de Salida de Almacén."),
                data::caption::Error);
            data::Abort();
        }
        // The cursor is still on the report buscaParte found. Notes already written are kept; only
        // an empty field receives the document's text.
        if (campo(partes, "NOTES").isEmpty()) {
            partes.edit();
            partes.fieldByName(QStringLiteral("NOTES")).setAsString(NotaParteDocumento(tipo, numDoc));
            partes.post();
        }
        return p.numPart;
    }
    const auto &guarda = serviciosPartes().guardaParteNuevo;
    // Tested before the append, so that a missing service leaves no half-filled report in the
    // cursor.
    if (!guarda)
        throw data::DataError(QStringLiteral("Servicio no disponible: alta de partes de trabajo"));
    partes.append();
    // The 0 only holds the place: the service called below saves the row and returns the number
    // the report received, which the report line then carries.
    partes.fieldByName(QStringLiteral("NUMPART")).setAsInteger(0);
    partes.fieldByName(QStringLiteral("DATA")).setAsDateTime(clave.fecha);
    partes.fieldByName(QStringLiteral("NOBRA")).setAsString(clave.obra);
    partes.fieldByName(QStringLiteral("NUMPRE")).setAsString(clave.presup);
    partes.fieldByName(QStringLiteral("TIPO")).setAsString(clave.tipo);
    partes.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
    partes.fieldByName(QStringLiteral("NOTES")).setAsString(NotaParteDocumento(tipo, numDoc));
    return guarda(partes);
}

void ReglasAlmacen::escribeLineaParte(data::Dataset &pm, data::Dataset &linea, uint32_t recno, int numDoc,
                                      const QString &tipo, const ClaveDestino &clave, int numPart, bool completa)
{
    // Expects pm to be in edit or append already and posts it at the end. The fields written here
    // are the ones that follow the document line; anything else in the report line is left alone.
    const double ud = num(linea, "UD");
    pm.fieldByName(QStringLiteral("NOBRA")).setAsString(clave.obra);
    pm.fieldByName(QStringLiteral("DATA")).setAsDateTime(clave.fecha);
    pm.fieldByName(QStringLiteral("NUMPRE")).setAsString(clave.presup);
    pm.fieldByName(QStringLiteral("TIPPART")).setAsString(clave.tipo);
    pm.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(numPart);
    pm.fieldByName(QStringLiteral("CODMAT")).setAsString(campo(linea, "CODART"));
    // The re-linking passes false, so supplier, supplier document and discount of a report line
    // stay as they are there.
    if (completa) {
        pm.fieldByName(QStringLiteral("CODIPRO")).setAsString(campo(linea, "CODIPRO"));
        pm.fieldByName(QStringLiteral("NUMDOCPRO")).setAsString(campo(linea, "NUMALB"));
        pm.fieldByName(QStringLiteral("DTO")).setAsFloat(num(linea, "PORDESC"));
    }
    // The report counts what the works received: an exit of 5 is written as 5, a return of 5 as
    // -5.
    pm.fieldByName(QStringLiteral("CANT")).setAsFloat(tipo == tipo_mov::Salida ? ud : -ud);
    pm.fieldByName(QStringLiteral("PREUCOST")).setAsFloat(cuatroDecimales(num(linea, "PCOST")));
    pm.fieldByName(QStringLiteral("PREUFACT")).setAsFloat(cuatroDecimales(num(linea, "PVP")));
    const QVariant desc = m_dm.MaterialesAux->lookup(QStringLiteral("CODI"), {campo(linea, "CODART")}, QStringLiteral("DESCRIPCIO"));
    // The description is cut to 50 characters. If the material is not found the report line keeps
    // the description it had.
    if (desc.isValid() && !desc.isNull())
        pm.fieldByName(QStringLiteral("DESC")).setAsString(desc.toString().left(50));
    pm.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("M"));
    pm.fieldByName(QStringLiteral("NUMDOC")).setAsInteger(numDoc);
    // NUMDOC and NUMRECMOV together are the link back to the document line. The record number is
    // stored as a floating value, and that is why the searches convert it to double.
    pm.fieldByName(QStringLiteral("NUMRECMOV")).setAsFloat(double(recno));
    // Only a new report line starts unchecked. One being rewritten keeps its marks, which
    // compruebaLineaParte reads later.
    if (pm.state() == data::DatasetState::Insert) {
        pm.fieldByName(QStringLiteral("COMP")).setAsBoolean(false);
        pm.fieldByName(QStringLiteral("COMPFRA")).setAsBoolean(false);
    }
    pm.post();
}

// The link step: the line's report line, in the report of the line's key, follows the line.
void ReglasAlmacen::enlazaLinea(data::Dataset &linea, uint32_t recno)
{
    const int numDoc = linea.fieldByName(QStringLiteral("NUM")).asInteger();
    const QString tipo = campo(linea, "TIPO");
    data::Table &pm = *m_lineasParte;
    pm.refresh();
    int viejo = 0;
    bool existe = pm.findKey({numDoc, double(recno)});
    if (!EnlazaConParte(tipo)) {
        // The line no longer goes to a report: its report line goes.
        if (existe) {
            viejo = pm.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
            pm.deleteRecord();
            reescribeTotales(viejo);
        }
        return;
    }
    const ClaveDestino clave = destinoDe(linea);
    // The report is settled before pm goes into edit or append, so a refusal there leaves no
    // report line half open.
    const int numPart = parteDestino(clave, tipo, numDoc);
    if (existe) {
        viejo = pm.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
        pm.edit();
    } else {
        pm.append();
    }
    escribeLineaParte(pm, linea, recno, numDoc, tipo, clave, numPart, true);
    reescribeTotales(numPart);
    // A line that moved from report 12 to report 15 changes both, so both have their totals
    // rewritten. For a new line viejo is 0, and when the report stays the same once is enough.
    if (viejo != 0 && viejo != numPart)
        reescribeTotales(viejo);
}

void ReglasAlmacen::DetExistenciasBeforeDelete(data::Dataset &ds)
{
    // The tag says who is deleting: 0 is the user, who is asked and may not remove a checked line;
    // other values skip both; and 2 also leaves the report line alone.
    if (ds.tag() == 0) {
        if (ds.fieldByName(QStringLiteral("COMP")).asBoolean()) {
            data::prompt().error(QStringLiteral("No se puede eliminar una linea de movimiento comprobada."), data::caption::Error);
            data::Abort();
        }
        if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la linea de detalle de movimiento ?"),
                               data::Buttons::YesNoCancel, data::caption::Confirmacion)
            != data::Answer::Yes)
            data::Abort();
    }
    const uint32_t recno = ds.recNo();
    data::WriteScope scope(QStringLiteral("Eliminar la línea de movimiento de almacén"));
    borraLinea(recno, ds.tag() != 2);
    scope.commit();
    if (m_numParte)
        m_numParte->refresh();
    if (m_dm.Materiales && m_dm.Materiales->active() && !m_dm.Materiales->editing())
        m_dm.Materiales->refresh();
}

void ReglasAlmacen::BorraLineaDeParte(uint32_t recno)
{
    data::Dataset *det = m_dm.DetExistencias;
    {
        data::WriteScope scope(QStringLiteral("Eliminar la línea de movimiento de almacén"));
        // Without the report side: the report line is neither looked for, checked nor deleted, and
        // no totals are rewritten, so those remain with the caller. The stock does go back.
        borraLinea(recno, /*conParte=*/false);
        scope.commit();
    }
    // The refreshes wait until the scope has closed, so the screens read what was committed.
    if (m_numParte)
        m_numParte->refresh();
    if (det && det->active() && !det->editing())
        det->refresh();
    if (m_dm.Materiales && m_dm.Materiales->active() && !m_dm.Materiales->editing())
        m_dm.Materiales->refresh();
}

// Deletes line `recno` with what its post applied: its report line (when `conParte`) and its
// stock. The caller holds the write scope.
void ReglasAlmacen::borraLinea(uint32_t recno, bool conParte)
{
    data::Table &linea = *m_detalle;
    linea.refresh();
    // A line that is already gone has had its effect undone with it; returning here keeps the
    // stock from being given back twice.
    if (!linea.bookmarkValid(recno))
        return;
    linea.gotoBookmark(recno);
    const QString tipo = campo(linea, "TIPO");
    const QString codigo = campo(linea, "CODART");
    if (conParte) {
        // Lines of kinds 1 to 4 belong to a works' report: the user sees it put right while the
        // line goes.
        std::unique_ptr<data::Progress> barra;
        if (tipo == tipo_mov::Salida || tipo == tipo_mov::DevolucionObra || tipo == tipo_mov::DevolucionObraProveedor
            || tipo == tipo_mov::DevolucionAlmacenProveedor) {
            barra = data::prompt().beginProgress(QStringLiteral("Borrar Movimiento"), 1);
            barra->setText(QStringLiteral("Recalculando Parte de Trabajo..."));
        }
        data::Table &pm = *m_lineasParte;
        pm.refresh();
        if (pm.findKey({linea.fieldByName(QStringLiteral("NUM")).asInteger(), double(recno)})) {
            // Refuses by throwing before this line has written anything. Lines of the same
            // document deleted earlier depend on the caller's scope to come back.
            compruebaLineaParte(pm);
            // Read before the delete, since the totals must be rewritten for the report the row
            // belonged to, and after it, without the row.
            const int numPart = pm.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
            pm.deleteRecord();
            reescribeTotales(numPart);
        }
        if (barra)
            barra->step();
    }
    // The opposite of what the post applied: a deleted exit of 5 adds 5. The same test on the
    // location as in afterPost keeps a line that moved no stock from returning any. It has to
    // happen before the record goes, because the quantity is read from it.
    if (!codigo.isEmpty() && campo(linea, "UBICA") != kSinUbicacion)
        mueveStock(codigo, -EfectoStock(tipo, num(linea, "UD")), QString());
    linea.deleteRecord();
}

void ReglasAlmacen::DetExistenciasCalcFields(data::Dataset &ds)
{
    const int row = ds.currentViewRow();
    // The view row counts from 0 and is shown from 1; outside a view the dataset's own position is
    // used.
    ds.fieldByName(QStringLiteral("POS")).setValue(row >= 0 ? row + 1 : ds.position());
    const double pcost = num(ds, "PCOST");
    // A cost of 80 with a discount of 25 gives 60.
    ds.fieldByName(QStringLiteral("PRECIONETO")).setAsFloat(pcost - num(ds, "PORDESC") / 100.0 * pcost);
    // The report number of this line's own report line.
    data::Field &numParte = ds.fieldByName(QStringLiteral("NUMPARTE"));
    numParte.clear();
    if (!m_numParte || !m_numParte->active() || ds.state() == data::DatasetState::Insert)
        return;
    // The look-up has a cursor of its own, separate from m_lineasParte, so that painting the lines
    // cannot move the one the link step is writing through. A line being inserted has no record
    // number yet and shows no report.
    const QVariant n = m_numParte->lookup(QStringLiteral("NUMDOC;NUMRECMOV"),
                                             {ds.fieldByName(QStringLiteral("NUM")).asInteger(), double(ds.recNo())},
                                             QStringLiteral("NUMPARTE"));
    if (n.isValid() && !n.isNull())
        numParte.setAsInteger(n.toInt());
}

// --- Re-linking ------------------------------------------------------------------------------

bool ReglasAlmacen::ReenlazaLinea(uint32_t recno)
{
    data::Table &linea = *m_detalle;
    linea.refresh();
    if (!linea.bookmarkValid(recno))
        return false;
    linea.gotoBookmark(recno);
    const QString tipo = campo(linea, "TIPO");
    const QString codigo = campo(linea, "CODART");
    // False means there is nothing to link. True, further down, means the line is of a kind that
    // links, even if an invoiced report kept it from being written. No scope is opened here; the
    // callers in this code hold one.
    if (!EnlazaConParte(tipo) || codigo.isEmpty())
        return false;
    const int numDoc = linea.fieldByName(QStringLiteral("NUM")).asInteger();
    const ClaveDestino clave = destinoDe(linea);
    data::Table &pm = *m_lineasParte;
    pm.refresh();

    // The line's own report line; else one of the same material and document whose
    // NUMRECMOV names no line of the document with that material (a link a pack broke).
    bool existe = pm.findKey({numDoc, double(recno)});
    if (!existe) {
        std::vector<uint32_t> propias;
        {
            data::Table otras(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
            otras.setIndexFieldNames(QStringLiteral("NUM"));
            otras.open();
            otras.setRange({numDoc});
            // The record numbers of the document's lines with this material. A report line
            // pointing at one of them belongs to that line and must not be taken.
            for (otras.first(); !otras.eof(); otras.next())
                if (campo(otras, "CODART") == codigo)
                    propias.push_back(otras.recNo());
        }
        data::CursorGuard keep(pm);
        pm.setRange({numDoc});
        std::optional<data::Bookmark> libre;
        for (pm.first(); !pm.eof(); pm.next()) {
            if (campo(pm, "CODMAT") != codigo || campo(pm, "NOBRA") != clave.obra || campo(pm, "NUMPRE") != clave.presup
                || campo(pm, "TIPPART") != clave.tipo)
                continue;
            const uint32_t apunta = uint32_t(num(pm, "NUMRECMOV"));
            if (std::find(propias.begin(), propias.end(), apunta) == propias.end()) {
                libre = pm.bookmark();
                break;
            }
        }
        if (libre) {
            // The range is lifted before going to the row by its bookmark, since the write that
            // follows changes NUMRECMOV, a field of the order itself.
            pm.cancelRange();
            pm.gotoBookmark(*libre);
            existe = true;
            pm.edit();
            pm.fieldByName(QStringLiteral("NUMRECMOV")).setAsFloat(double(recno));
            pm.post();
        }
    }
    if (existe) {
        pm.refresh();
        // The guard has put the cursor back where it was before the search, so the report line is
        // found again by the link it now has.
        pm.findKey({numDoc, double(recno)});
        const int numPart = pm.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
        bool fact = false;
        {
            data::CursorGuard keep(*m_partes);
            m_partes->setIndexFieldNames(QStringLiteral("NUMPART"));
            fact = m_partes->findKey({numPart}) && m_partes->fieldByName(QStringLiteral("FACT")).asBoolean();
        }
        if (!fact) {
            pm.edit();
            // The line is rewritten with the key it already has, not with the one the document
            // would give now. Re-linking therefore brings material, quantity and prices up to date
            // but does not move a line to another report.
            ClaveDestino propia{campo(pm, "NOBRA"), campo(pm, "NUMPRE"), campo(pm, "TIPPART"),
                                pm.fieldByName(QStringLiteral("DATA")).asDate()};
            escribeLineaParte(pm, linea, recno, numDoc, tipo, propia, numPart, false);
            reescribeTotales(numPart);
        }
        return true;
    }
    const ParteEncontrado p = buscaParte(clave);
    if (p.existe && p.fact)
        return true;   // an invoiced report gets no new line
    // No report line exists to reuse, so one is added; parteDestino makes the report as well if
    // there is none for the key.
    const int numPart = parteDestino(clave, tipo, numDoc);
    pm.append();
    escribeLineaParte(pm, linea, recno, numDoc, tipo, clave, numPart, false);
    reescribeTotales(numPart);
    return true;
}

void ReglasAlmacen::ActualizaDocumento(int numDoc)
{
    std::vector<data::Bookmark> marcas;
    {
        data::Table lineas(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
        lineas.setIndexFieldNames(QStringLiteral("NUM"));
        lineas.open();
        lineas.setRange({numDoc});
        // The record numbers are gathered and the cursor closed before any work starts, so the
        // re-linking does not depend on a walk over the same rows.
        for (lineas.first(); !lineas.eof(); lineas.next())
            marcas.push_back(lineas.bookmark());
    }
    data::WriteScope scope(QStringLiteral("Actualizar el documento de almacén"));
    for (data::Bookmark b : marcas)
        ReenlazaLinea(b);
    scope.commit();
}

int ReglasAlmacen::RecalculaDocumentos(const QString &obra, bool todas, const QDate &desde, const QDate &hasta,
                                       data::Progress *progress)
{
    // An open end takes a date wide enough for the documents in use, and both limits are included.
    const QDate d1 = desde.isValid() ? desde : QDate(1980, 1, 1);
    const QDate d2 = hasta.isValid() ? hasta : QDate(2099, 12, 31);
    data::Table cab(*m_dm.BravonettaGeneral, QStringLiteral("CabExistencias.dbf"), QStringLiteral("CabExistencias"));
    cab.setIndexFieldNames(QStringLiteral("OBRA;TIPO;DATA"));
    cab.open();
    if (progress)
        progress->setMaximum(cab.recordCount());
    if (!todas)
        cab.setRange({obra});
    struct Doc {
        int num;
        QString tipo, obra;
        QDate data;
    };
    std::vector<Doc> docs;
    for (cab.first(); !cab.eof(); cab.next()) {
        const QDate f = cab.fieldByName(QStringLiteral("DATA")).asDate();
        // The documents are copied to a list first, because the second loop writes while it works.
        // One without a valid date is left out even when no limits were given.
        if (f.isValid() && f >= d1 && f <= d2)
            docs.push_back({cab.fieldByName(QStringLiteral("NUM")).asInteger(), campo(cab, "TIPO"), campo(cab, "OBRA"), f});
        else if (progress)
            progress->step();
    }
    data::Table lineas(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
    lineas.setIndexFieldNames(QStringLiteral("NUM"));
    lineas.open();
    int hechos = 0;
    for (const Doc &d : docs) {
        if (progress) {
            // Tested between documents, before the scope opens, so that a cancel finds no document
            // half done.
            progress->checkCancelled();
            progress->setText(QStringLiteral("Documento : ") + d.obra + QStringLiteral(" - ") + d.data.toString(QStringLiteral("dd/MM/yyyy"))
                              + QStringLiteral(" - ") + QString::number(d.num));
        }
        // One document at a time is all or nothing; a cancel keeps the documents done.
        data::WriteScope scope(QStringLiteral("Recálculo de documentos de almacén"));
        lineas.setRange({d.num});
        std::vector<data::Bookmark> marcas;
        for (lineas.first(); !lineas.eof(); lineas.next())
            marcas.push_back(lineas.bookmark());
        for (data::Bookmark b : marcas) {
            // Going to a record by number needs the whole table in view; the next document sets
            // its own range again.
            lineas.cancelRange();
            lineas.gotoBookmark(b);
            const data::Field &fecha = lineas.fieldByName(QStringLiteral("FECHA"));
            // An old line without a date takes its header's, so that the range by material and
            // date used for exits can find it. This is done for every kind, linked or not.
            if (fecha.isNull() || !fecha.asDate().isValid()) {
                lineas.edit();
                lineas.fieldByName(QStringLiteral("FECHA")).setAsDateTime(d.data);
                lineas.post();
            }
            // A first test by the header's kind; ReenlazaLinea then asks again with the kind
            // stored in the line. The count returned is of documents gone through, whether or not
            // they had anything to link.
            if (EnlazaConParte(d.tipo))
                ReenlazaLinea(b);
        }
        lineas.cancelRange();
        scope.commit();
        ++hechos;
        if (progress)
            progress->step();
    }
    return hechos;
}

// --- Initial stock ---------------------------------------------------------------------------

double ReglasAlmacen::ExistenciasIniciales(const QString &codigo)
{
    data::Table det(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
    det.setIndexName(QStringLiteral("TIPO"));
    det.open();
    // Walks the lines of the initial kind and returns the quantity of the material's first. A
    // material without such a line gives 0, the same as one whose initial stock is 0.
    det.setRange({tipo_mov::Inicial});
    for (det.first(); !det.eof(); det.next())
        if (campo(det, "CODART") == codigo)
            return num(det, "UD");
    return 0;
}

void ReglasAlmacen::EstableceExistenciasIniciales(const QString &codigo, double cantidad, const QDate &fecha)
{
    // The line's location "----" moves no stock and it has no report line: the line rules
    // would write nothing but the line, so it is written through plain cursors, leaving the
    // document being typed in the warehouse window as it is.
    data::WriteScope scope(QStringLiteral("Existencias iniciales"));
    {
        data::Table det(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
        det.setIndexName(QStringLiteral("TIPO"));
        det.open();
        det.setRange({tipo_mov::Inicial});
        bool hay = false;
        // The step forward is taken only when the row does not match, so the loop ends with the
        // cursor on the line to edit. Each material thus keeps a single initial line, and setting
        // the stock again changes its date and quantity.
        for (det.first(); !det.eof() && !hay; )
            if (campo(det, "CODART") == codigo)
                hay = true;
            else
                det.next();
        if (hay) {
            det.edit();
        } else {
            det.append();
            det.fieldByName(QStringLiteral("TIPO")).setAsString(tipo_mov::Inicial);
            det.fieldByName(QStringLiteral("NUM")).setAsInteger(0);
            det.fieldByName(QStringLiteral("CODART")).setAsString(codigo);
            // This location is what marks the line as one that moves no stock: the material's
            // STOCK is not touched here, and a caller that wants it changed has to do so itself.
            det.fieldByName(QStringLiteral("UBICA")).setAsString(kSinUbicacion);
            det.fieldByName(QStringLiteral("COMP")).setAsBoolean(false);
            det.fieldByName(QStringLiteral("COMPFRA")).setAsBoolean(false);
        }
        det.fieldByName(QStringLiteral("FECHA")).setAsDateTime(fecha);
        det.fieldByName(QStringLiteral("UD")).setAsFloat(cantidad);
        det.post();
    }
    {
        data::Table cab(*m_dm.BravonettaGeneral, QStringLiteral("CabExistencias.dbf"), QStringLiteral("CabExistencias"));
        cab.setIndexName(QStringLiteral("TIPO"));
        cab.open();
        // One header serves the initial lines of all materials, and is made the first time. It
        // asks for number 0, the number the lines carry, through the same locked save as the other
        // headers.
        if (!cab.findKey({tipo_mov::Inicial})) {
            cab.append();
            cab.fieldByName(QStringLiteral("TIPO")).setAsString(tipo_mov::Inicial);
            cab.fieldByName(QStringLiteral("NUM")).setAsInteger(0);
            cab.fieldByName(QStringLiteral("DATA")).setAsDateTime(fecha);
            guardaConNumeroLibre(cab);
        }
    }
    scope.commit();
    for (data::Dataset *d : {m_dm.DetExistencias, m_dm.CabExistencias})
        if (d && d->active() && !d->editing())
            d->refresh();
}

void ReglasAlmacen::ActualizaPreciosMaterial(const QString &codigo, double pcost, double pvp)
{
    // Zero means no new price, for each of the two separately; with both at zero there is nothing
    // to do.
    if (pcost == 0 && pvp == 0)
        return;
    double incremento = 0;
    if (data::Dataset *c = m_dm.Configuracion; c && c->active() && !c->isEmpty())
        incremento = c->fieldByName(QStringLiteral("INCCOMCOS")).asFloat();
    data::Dataset &ma = *m_dm.MaterialesAux;
    {
        data::CursorGuard keep(ma);
        vista(ma, QStringLiteral("CODI"));
        ma.refresh();
        if (!ma.findKey({codigo}))
            return;
        ma.edit();
        if (pcost != 0) {
            ma.fieldByName(QStringLiteral("PCOMPRA")).setAsFloat(pcost);
            // The cost is the purchase price raised by the configured percentage: 10 with an
            // INCCOMCOS of 5 stores PCOMPRA 10 and PCOSTE 10.5. Without a configuration the
            // percentage is 0 and both are equal.
            ma.fieldByName(QStringLiteral("PCOSTE")).setAsFloat(data::RoundDec(pcost * (1 + incremento / 100.0), 4));
        }
        if (pvp != 0)
            ma.fieldByName(QStringLiteral("PVP1")).setAsFloat(pvp);
        ma.post();
    }
    if (m_dm.Materiales && m_dm.Materiales->active() && !m_dm.Materiales->editing())
        m_dm.Materiales->refresh();
}

// --- Wiring ----------------------------------------------------------------------------------

void ReglasAlmacen::Engancha()
{
    // These cursors stay open as long as the rules object and are used without a null test by the
    // handlers. The two on ParteMaterial.dbf share an order but not a position: one is written
    // through, the other only looked up.
    data::Connection &c = *m_dm.BravonettaGeneral;
    m_partes = std::make_unique<data::Table>(c, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"), this);
    m_partes->setIndexFieldNames(kOrdenClaveParte);
    m_partes->open();
    m_lineasParte = std::make_unique<data::Table>(c, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("ParteMaterial"), this);
    m_lineasParte->setIndexFieldNames(QStringLiteral("NUMDOC;NUMRECMOV"));
    m_lineasParte->open();
    m_numParte = std::make_unique<data::Table>(c, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("ParteMaterial"), this);
    m_numParte->setIndexFieldNames(QStringLiteral("NUMDOC;NUMRECMOV"));
    m_numParte->open();
    // Lines are reached by record number only; in the order of a tag the cursor opens (and
    // refreshes) without reading the table, which in record order it would read whole.
    m_detalle = std::make_unique<data::Table>(c, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"), this);
    m_detalle->setIndexFieldNames(QStringLiteral("NUM"));
    m_detalle->open();
}

} // namespace purchasing

namespace purchasing {

namespace {

using data::FieldType;

using data::declaraBusqueda;
using data::declaraCalculado;

void formato(data::Dataset &ds, const char *field, const char *format)
{
    if (data::Field *f = ds.findField(QLatin1String(field)))
        f->setDisplayFormat(QLatin1String(format));
}

} // namespace

void WireAlmacen(TDMGeneral &dm)
{
    data::Table *cab = dm.CabExistencias;
    data::Table *det = dm.DetExistencias;
    // Without either dataset no rules object is created, and ReglasDeAlmacen then returns null for
    // this module.
    if (!cab || !det)
        return;
    // The fields are declared before the labels and formats that name them, and before the rules
    // whose calculations fill FACTOR, POS, PRECIONETO and NUMPARTE.
    declaraBusqueda(cab, "DENOMIN", FieldType::String, 60, "OBRA", dm.DenomObras, "NUMP", "DENOM");
    declaraCalculado(cab, "FACTOR", FieldType::Integer);
    declaraCalculado(cab, "TIPODOCUMENTO", FieldType::String, 20);
    declaraCalculado(det, "POS", FieldType::Integer);
    declaraBusqueda(det, "UNIDAD", FieldType::String, 3, "CODART", dm.MaterialesAux, "CODI", "UNIDAD");
    declaraBusqueda(det, "DESCMAT", FieldType::String, 240, "CODART", dm.MaterialesAux, "CODI", "DESCRIPCIO");
    declaraBusqueda(det, "STOCK", FieldType::Float, 0, "CODART", dm.MaterialesAux, "CODI", "STOCK");
    declaraBusqueda(det, "CODPROV", FieldType::String, 25, "CODART", dm.MaterialesAux, "CODI", "CODI2");
    declaraBusqueda(det, "CODEAN", FieldType::String, 25, "CODART", dm.MaterialesAux, "CODI", "EAN");
    declaraBusqueda(det, "NOMPROVEEDOR", FieldType::String, 80, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    declaraCalculado(det, "PRECIONETO", FieldType::Float);
    declaraCalculado(det, "NUMPARTE", FieldType::Integer);

    data::SetDisplayLabels(*det, {{"POS", "POS"},
                                  {"CODART", "CODIGO"},
                                  {"UNIDAD", "UD"},
                                  {"DESCMAT", "DESCRIPCION"},
                                  {"UD", "CANT."},
                                  {"PCOST", "P.COST"},
                                  {"PORDESC", "% DTO"},
                                  {"PRECIONETO", "NETO COST."},
                                  {"UBICA", "UBICACION"},
                                  {"TIPPART", "TIPO"},
                                  {"STOCK", "TOT. EXIST."},
                                  {"NUMPARTE", "NUM.PARTE"}});
    formato(*det, "PORDESC", "##0.00");
    formato(*det, "STOCK", "###,###,##0.00");
    formato(*det, "NUMPARTE", "###,###,##0");
    formato(*det, "PRECIONETO", "###,###,##0.00");
    formato(*cab, "NUM", "###,###,##0");
    // These look-ups start hidden, but remain in the dataset for whoever asks for them by name.
    for (const char *f : {"CODPROV", "CODEAN", "NOMPROVEEDOR"})
        if (data::Field *fld = det->findField(QLatin1String(f)))
            fld->setVisible(false);

    // A line's supplier is typed as the other supplier codes are: "1" is supplier 00001.
    core::RellenaConCeros(det->fieldByName(QStringLiteral("CODIPRO")), 5);

    // There is no delete to match: the constructor makes the module the object's parent, and Qt
    // destroys children with their parent. The handlers below keep the bare pointer on that basis.
    auto *r = new ReglasAlmacen(dm);
    r->Engancha();
    using D = data::Dataset;
    cab->onNewRecord += [r](D &ds) { r->CabExistenciasNewRecord(ds); };
    cab->beforePost += [r](D &ds) { r->CabExistenciasBeforePost(ds); };
    cab->beforeDelete += [r](D &ds) { r->CabExistenciasBeforeDelete(ds); };
    cab->onCalcFields += [r](D &ds) { r->CabExistenciasCalcFields(ds); };
    det->onNewRecord += [r](D &ds) { r->DetExistenciasNewRecord(ds); };
    det->beforeInsert += [r](D &ds) { r->DetExistenciasBeforeInsert(ds); };
    det->beforeEdit += [r](D &ds) { r->DetExistenciasBeforeEdit(ds); };
    det->beforePost += [r](D &ds) { r->DetExistenciasBeforePost(ds); };
    det->afterPost += [r](D &ds) { r->DetExistenciasAfterPost(ds); };
    det->beforeDelete += [r](D &ds) { r->DetExistenciasBeforeDelete(ds); };
    det->onCalcFields += [r](D &ds) { r->DetExistenciasCalcFields(ds); };
    // Assigned, not appended: the field has a single handler for typed text, and this one replaces
    // whatever was set before.
    det->fieldByName(QStringLiteral("CODART")).onSetText = [r](data::Field &f, const QString &t) {
        r->DetExistenciasCODARTSetText(f, t);
    };
}

} // namespace purchasing
