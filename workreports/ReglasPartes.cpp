/*
 * Holds the price and hour formulas of work reports and the rules that run when a report header is
 * created, posted or deleted. A new header gets a proposed number, which is settled under a table
 * lock when it is posted; a deletion checks its guards first and then cascades over the lines,
 * totals and header card. Totals are summed from the lines through cursors of the rules' own, then
 * written to TotalParte and shown in the active window. Engancha opens those cursors, so it must
 * run before anything here sums or deletes. Dataset tags switch questions, checks and window
 * updates off for bulk work.
 */
#include "workreports/ReglasPartes.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"
#include "workreports/VentanaPartes.h"
#include "works/ProyectosObra.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace workreports {

// The values follow the field order of kClaveParte, so they can be handed straight to findKey,
// locate or setRange on that order.
QVariantList ClaveParte::valores() const
{
    return {obra, presup, tipo, fecha};
}

// --- Formulas ------------------------------------------------------------------------------

HorasDefecto HorasPorDefecto(const QDate &fecha, bool festivo, bool soloHoras, double hnDef, double heDefEst,
                             double heDefHiv)
{
    // The season is taken in the year of the date itself, and both end days belong to it: 25 March
    // and 28 October give heDefEst, 24 March gives heDefHiv.
    const QDate desde(fecha.year(), 3, 25), hasta(fecha.year(), 10, 28);
    const double extra = fecha >= desde && fecha <= hasta ? heDefEst : heDefHiv;
    const bool laborable = fecha.dayOfWeek() <= 5 && !festivo;
    // Weekends and holidays are tested before soloHoras, so on those days the whole amount goes to
    // the second value whatever that setting says. With hnDef 8 and an extra of 1, a Saturday
    // gives {0, 9}, a working day {8, 1}, and a working day with soloHoras {9, 0}.
    if (!laborable)
        return {0, hnDef + extra};
    if (soloHoras)
        return {hnDef + extra, 0};
    return {hnDef, extra};
}

// The discount is a percentage: 200 with a dto of 15 gives 170.
double PrecioNeto(double precio, double dto)
{
    return precio - precio * dto / 100.0;
}

data::Currency TotalLineaPersonalVenta(double cantFact, double preuFact, double dto)
{
    return data::Currency::fromDouble(cantFact * PrecioNeto(preuFact, dto));
}

// Both kinds of hours are charged at the one price preuCostHn: 8 and 2 hours at 15 give 150.
// SumaLineas uses this formula for the labour cost of a report, not the one with two prices below.
data::Currency TotalLineaPersonalCoste(double cantHn, double cantHe, double preuCostHn)
{
    return data::Currency::fromDouble((cantHn + cantHe) * preuCostHn);
}

// Each kind of hour has its own price here: 8 hours at 15 and 2 at 20 give 160.
data::Currency TotalLineaPersonalCosteReal(double cantHn, double cantHe, double preuCostHn, double preuCostHe)
{
    return data::Currency::fromDouble(cantHn * preuCostHn + cantHe * preuCostHe);
}

data::Currency TotalLineaMaterial(double cant, double precio, double dto, int decPu, int decTot)
{
    return data::Currency::fromDouble(data::RoundDec(cant * data::RoundDec(PrecioNeto(precio, dto), decPu), decTot));
}

// Unlike a material line, the net price is not rounded before multiplying, and the decimals
// settings play no part.
data::Currency TotalLineaIndustrial(double cant, double precio, double dto)
{
    return data::Currency::fromDouble(cant * PrecioNeto(precio, dto));
}

double PrecioFichaActualizado(int politica, double ficha, double linea, bool lineaConPrecio)
{
    // A line without a price says nothing of what the material costs: whatever the policy, the
    // card keeps its price.
    if (!lineaConPrecio)
        return ficha;
    // With a card price of 10 and a line price of 12, policy 1 gives 12, policy 0 their average 11
    // (rounded to 2 decimals), and other values the lower of the two, 10.
    if (politica == 1)
        return linea;
    if (politica == 0)
        return lineaConPrecio ? data::RoundDec((linea + ficha) / 2.0, 2) : ficha;
    return linea < ficha ? linea : ficha;
}

// --- The rules object ----------------------------------------------------------------------------

ReglasPartes::ReglasPartes(TDMGeneral &dm) : QObject(&dm), m_dm(dm)
{
    // Reglas() finds this object by this name among the direct children of the general module, so
    // the name and the parent must both stay as they are.
    setObjectName(QStringLiteral("ReglasPartes"));
}

ReglasPartes::~ReglasPartes() = default;

// The rules' own tables of the general folder hang under the rules object, and so under the
// general module: whatever frees the module's tables (the rebuild of the common files, which
// opens them exclusively) finds these too.
void ReglasPartes::Engancha()
{
    data::Connection &c = *m_dm.BravonettaGeneral;
    m_trabajoInd = std::make_unique<data::Table>(c, QStringLiteral("TrabajoInd.dbf"), QStringLiteral("TrabajoInd"), this);
    m_dataParte = std::make_unique<data::Table>(c, QStringLiteral("DataParte.dbf"), QStringLiteral("DataParte"), this);
    // A second cursor on Partes.dbf, ordered by works and date: BorraLineasParte looks through it
    // for other reports of the same day without moving the dataset being deleted from.
    m_partesFecha = std::make_unique<data::Table>(c, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"), this);
    m_sumaPersonal = std::make_unique<data::Table>(c, QStringLiteral("PartePersonal.dbf"), QStringLiteral("SumaPersonal"), this);
    m_sumaMaterial = std::make_unique<data::Table>(c, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("SumaMaterial"), this);
    m_sumaIndustrial = std::make_unique<data::Table>(c, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("SumaIndustrial"), this);
    m_trabajoInd->setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV"));
    m_dataParte->setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    m_partesFecha->setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    // SumaLineas sets a range of one value on these three cursors without choosing an order first,
    // so they have to stay on the report number. The field is NUMPART in the labour lines and
    // NUMPARTE in the other two.
    m_sumaPersonal->setIndexFieldNames(QStringLiteral("NUMPART"));
    m_sumaMaterial->setIndexFieldNames(QStringLiteral("NUMPARTE"));
    m_sumaIndustrial->setIndexFieldNames(QStringLiteral("NUMPARTE"));
    for (data::Table *t : {m_trabajoInd.get(), m_dataParte.get(), m_partesFecha.get(), m_sumaPersonal.get(),
                           m_sumaMaterial.get(), m_sumaIndustrial.get()})
        t->open();
}

// Gives null when the module has no rules object yet, so a caller that may run that early has to
// test the result.
ReglasPartes *Reglas(TDMGeneral &dm)
{
    return dm.findChild<ReglasPartes *>(QStringLiteral("ReglasPartes"), Qt::FindDirectChildrenOnly);
}

// Reads the current row of Configuracion. A closed or empty table, or a field it does not have,
// counts as a setting that is off.
bool ReglasPartes::configuracion(const char *field) const
{
    data::Dataset *c = m_dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return false;
    data::Field *f = c->findField(QLatin1String(field));
    return f && f->asBoolean();
}

// Same fallbacks as configuracion, with 0 as the answer; the decimals functions below take that 0
// as unset and use the module's values.
double ReglasPartes::configuracionNum(const char *field) const
{
    data::Dataset *c = m_dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return 0;
    data::Field *f = c->findField(QLatin1String(field));
    return f ? f->asFloat() : 0;
}

// A setting of 0 decimals is an unset one: the module's own decimals apply, not whole units.
int ReglasPartes::decimalesPU() const
{
    const int d = int(configuracionNum("REDDECPU"));
    return d > 0 ? d : m_dm.DecPrecio;
}

int ReglasPartes::decimalesTotal() const
{
    const int d = int(configuracionNum("REDDECTOT"));
    return d > 0 ? d : m_dm.DecTotal;
}

// An invalid QVariant means no answer: a blank code, or ObrasAux closed. PartesNOBRAValidate reads
// it as a works that does not exist, so ObrasAux has to be open before codes are validated.
QVariant ReglasPartes::campoObra(const QString &obra, const QString &field)
{
    if (obra.trimmed().isEmpty() || !m_dm.ObrasAux || !m_dm.ObrasAux->active())
        return {};
    return m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra.trimmed()}, field);
}

// Returns a copy of what the header holds, so the result stays good after the guard has put the
// cursor back. existe is set only when the row was found; fact and clave mean nothing without it.
ReglasPartes::Cabecera ReglasPartes::cabecera(int numPart)
{
    Cabecera c;
    data::Dataset &cp = *m_dm.ContadorPartes;
    if (!cp.active())
        return c;
    data::CursorGuard keep(cp);
    abreVista(cp, QStringLiteral("NUMPART"));
    if (!cp.findKey({numPart})) {
        // The header may have been stored since this dataset was last read, so a miss is believed
        // only after a refresh and a second search.
        cp.refresh();
        if (!cp.findKey({numPart}))
            return c;
    }
    c.existe = true;
    c.fact = cp.fieldByName(QStringLiteral("FACT")).asBoolean();
    c.clave = claveDe(cp, "TIPO");
    return c;
}

void ReglasPartes::rechazaSiFacturado(int numPart, const QString &mensaje, bool retener)
{
    // A header kept by an earlier call is let go first, so the rules hold at most one at a time.
    SueltaCabecera();
    data::Dataset &cp = *m_dm.ContadorPartes;
    if (!cp.active())
        return;
    bool fact = false;
    data::HeldRow fila;
    {
        // This block ends before the message is shown, so the cursor is already back in place
        // while the user reads it.
        data::CursorGuard keep(cp);
        abreVista(cp, QStringLiteral("NUMPART"));
        if (!cp.findKey({numPart})) {
            cp.refresh();
            if (!cp.findKey({numPart}))
                return;   // no header stored yet: nothing can have invoiced it
        }
        // The mark is read from the file under the row's lock, never from a row read earlier:
        // another workstation may have invoiced the report since.
        fila = data::HeldRow(cp.store(), cp.recNo(), QStringLiteral("Partes"));
        // The search is repeated because the refresh rereads the table. If the header has been
        // deleted meanwhile, fact stays false and the report is not refused.
        cp.refresh();
        if (cp.findKey({numPart}))
            fact = cp.fieldByName(QStringLiteral("FACT")).asBoolean();
    }
    if (fact) {
        // The lock is dropped before the message, which waits for the user; otherwise other
        // workstations would be kept off the row until it is closed.
        fila.release();
        data::prompt().error(mensaje, data::caption::Error);
        data::Abort();
    }
    // With retener the lock outlives this call, so the report cannot be marked as invoiced while
    // the caller writes. It lasts until SueltaCabecera, which the caller must reach on its failure
    // paths too.
    if (retener)
        m_cabeceraRetenida = std::move(fila);
}

void ReglasPartes::SueltaCabecera()
{
    try {
        m_cabeceraRetenida.release();
    } catch (const std::exception &e) {
        // The lock goes with the file handle anyway; nothing was written under it.
        qWarning("Partes: %s", e.what());
    }
}

// --- Numbering --------------------------------------------------------------------------------

int ReglasPartes::SiguienteNumeroParte()
{
    // One more than the highest stored number: after 41 comes 42, an empty table starts at 1, and
    // gaps are not filled. Nothing is reserved, so two workstations can be given the same number;
    // GuardaParteNuevo settles that when the row is posted.
    data::Dataset &cp = *m_dm.ContadorPartes;
    data::CursorGuard keep(cp);
    abreVista(cp, QStringLiteral("NUMPART"));
    cp.refresh();
    cp.last();
    return cp.isEmpty() ? 1 : cp.fieldByName(QStringLiteral("NUMPART")).asInteger() + 1;
}

int ReglasPartes::GuardaParteNuevo(data::Dataset &partes)
{
    // Only a row being inserted is stored here; in any other state the current report's number is
    // returned and nothing is posted.
    if (partes.state() != data::DatasetState::Insert)
        return partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
    int numero = 0;
    // The key and the number are checked and the row written while the table is ours: another
    // workstation doing the same waits, then reads our row.
    ConBloqueoTabla(*m_dm.ContadorPartes, [&] {
        // The key is copied before anything else because the cancel below discards the row it is
        // read from.
        const ClaveParte clave = claveDe(partes, "TIPO");
        {
            // The search goes through PartesControl so that the pending insert in partes is not
            // disturbed. The refresh under the lock brings in reports other workstations have just
            // stored.
            data::Dataset &pc = *m_dm.PartesControl;
            data::CursorGuard keep(pc);
            abreVista(pc, kClaveParte);
            pc.refresh();
            if (pc.findKey(clave.valores()))
                numero = pc.fieldByName(QStringLiteral("NUMPART")).asInteger();
        }
        if (numero != 0) {
            // One report per key: the one stored stands, and becomes the current one.
            partes.cancel();
            situaEnClave(partes, clave);
            return;
        }
        data::Field &fNum = partes.fieldByName(QStringLiteral("NUMPART"));
        // The number proposed when the row was created may have been taken since. It is kept if
        // free, otherwise raised to the next free one: 42 with 42 and 43 already stored becomes
        // 44.
        int n = fNum.asInteger();
        if (n <= 0)
            n = SiguienteNumeroParte();
        {
            data::Dataset &cp = *m_dm.ContadorPartes;
            data::CursorGuard keep(cp);
            abreVista(cp, QStringLiteral("NUMPART"));
            while (cp.findKey({n}))
                ++n;
        }
        if (fNum.asInteger() != n)
            fNum.setAsInteger(n);
        // The post below fires PartesBeforePost, which would call this method again for the same
        // insert. The flag makes that handler return at once; it is lowered on failure as well, or
        // later posts would skip the header checks.
        m_guardandoParte = true;
        try {
            partes.post();
        } catch (...) {
            m_guardandoParte = false;
            throw;
        }
        m_guardandoParte = false;
        // Set only after the post has succeeded, so the number returned belongs to a stored
        // report, the new one or the one already there.
        numero = n;
    });
    return numero;
}

// --- Header rules -------------------------------------------------------------------------

void ReglasPartes::PartesNewRecord(data::Dataset &ds)
{
    // Without an active window the new report gets today's date and a blank project and type.
    QDate fecha = QDate::currentDate();
    QString presup, tipo;
    if (VentanaPartes *v = VentanaActiva()) {
        fecha = v->FechaParte();
        presup = v->ClavePresup();
        tipo = v->ClaveTipo();
    }
    // A proposal only, so the window has a number to show; it is checked again when the row is
    // posted.
    ds.fieldByName(QStringLiteral("NUMPART")).setAsInteger(SiguienteNumeroParte());
    ds.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
    ds.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
    ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(fecha);
    if (!m_dm.ObraActual.trimmed().isEmpty())
        ds.fieldByName(QStringLiteral("NOBRA")).setAsString(m_dm.ObraActual.trimmed());
    // Built from the same values just given to the row, except the project, which so far exists
    // only in the window.
    const ClaveParte clave{ds.fieldByName(QStringLiteral("NOBRA")).asString(), presup, tipo, fecha};
    data::Dataset &pc = *m_dm.PartesControl;
    bool existe = false;
    {
        data::CursorGuard keep(pc);
        abreVista(pc, kClaveParte);
        existe = !pc.isEmpty() && pc.findKey(clave.valores());
    }
    // The key already has a report, so the insert is dropped and the user lands on that one.
    // GuardaParteNuevo repeats this check under the table lock, which covers a report stored by
    // someone else in between.
    if (existe) {
        ds.cancel();
        situaEnClave(ds, clave);
    }
}

void ReglasPartes::PartesBeforeInsert(data::Dataset &)
{
    if (VentanaPartes *v = VentanaActiva())
        v->AntesDeInsertarParte();
}

void ReglasPartes::PartesBeforePost(data::Dataset &ds)
{
    // This is the inner post made by GuardaParteNuevo, which has already settled the key and the
    // number.
    if (m_guardandoParte)
        return;
    data::Field &fecha = ds.fieldByName(QStringLiteral("DATA"));
    // The date is part of the key, so it has to be filled before GuardaParteNuevo searches by it.
    if (ds.state() == data::DatasetState::Insert && fecha.isNull())
        if (VentanaPartes *v = VentanaActiva())
            fecha.setAsDateTime(v->FechaParte());
    // Number 0 is refused because lines, totals and deletions are tied to the report by its
    // number. The edit is cancelled as well, so the row is not left pending.
    if (ds.fieldByName(QStringLiteral("NUMPART")).asInteger() == 0) {
        data::prompt().error(QStringLiteral("Error en el número del parte de obra (0)"), data::caption::Error);
        ds.cancel();
        data::Abort();
    }
    if (ds.state() == data::DatasetState::Insert)
        GuardaParteNuevo(ds);   // posts the row, or lands on the report of its key
}

void ReglasPartes::PartesAfterPost(data::Dataset &)
{
    if (VentanaPartes *v = VentanaActiva()) {
        v->NumeroParteGuardado();
        v->EstadoParte(false);
    }
}

void ReglasPartes::PartesBeforeDelete(data::Dataset &ds)
{
    // Number and key are both needed: most line tables are reached by number, while the work texts
    // and the header card know only the key fields.
    const int numPart = ds.fieldByName(QStringLiteral("NUMPART")).asInteger();
    const ClaveParte clave = claveDe(ds, "TIPO");
    if (ds.fieldByName(QStringLiteral("FACT")).asBoolean()) {
        data::prompt().error(QStringLiteral("No puede eliminarse un parte de obra facturado."), data::caption::Error);
        data::Abort();
    }
    // Every guard first: a report is deleted whole or not at all.
    {
        // The lines are walked to the end before deciding, so a checked supply on a later line
        // still takes precedence over an invoice link on an earlier one when the message is
        // chosen.
        data::Dataset &m = *m_dm.ParteMaterialAux;
        data::CursorGuard keep(m);
        data::ControlsGuard quiet(m);
        abreVista(m, QStringLiteral("NUMPARTE"));
        m.setRange({numPart});
        bool comp = false, compFra = false;
        for (m.first(); !m.eof(); m.next()) {
            comp = comp || m.fieldByName(QStringLiteral("COMP")).asBoolean();
            compFra = compFra || m.fieldByName(QStringLiteral("COMPFRA")).asBoolean();
        }
        if (comp) {
            data::prompt().error(QStringLiteral("No se puede borrar el parte. Tiene suministros comprobados."),
                                 data::caption::Error);
            data::Abort();
        }
        if (compFra) {
            data::prompt().error(kLineaEnlazada, data::caption::Error);
            data::Abort();
        }
    }
    // Asked after the guards, so the user is not made to confirm a deletion that would then be
    // refused. Only tag 0 asks; bulk callers set another tag on the dataset.
    if (ds.tag() == 0 && !data::prompt().confirm(QStringLiteral("¿ Desea eliminar el parte de trabajo ?")))
        data::Abort();
    // A row that cannot go (a line another workstation holds) puts back every row the
    // cascade took before it. A caller that opened its own scope decides for the header too.
    data::WriteScope scope(QStringLiteral("Eliminar el parte de trabajo"));
    BorraLineasParte(numPart, clave);
    scope.commit();
}

void ReglasPartes::BorraLineasParte(int numPart, const ClaveParte &clave)
{
    // Fin lowers the flag however the method is left, exceptions included; a flag left up would
    // outlast a failed deletion.
    m_borrandoParte = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_borrandoParte};

    auto fase = [this](const QString &texto) {
        if (FaseBorrado)
            FaseBorrado(texto);
    };
    // Labour lines: nothing of theirs outlives them.
    fase(QStringLiteral("Partes de Personal..."));
    borraRango(*m_dm.PartesPersonalAux, QStringLiteral("NUMPART"), {numPart}, {});
    // Material and auxiliary-means lines: each gives its stock back and takes its warehouse
    // line with it.
    fase(QStringLiteral("Partes de Material..."));
    // Tag -1 on ParteMaterial turns stock movement off for the whole cascade; the lines are still
    // released and deleted.
    const bool mueve = m_dm.ParteMaterial->tag() != -1;
    borraRango(*m_dm.ParteMaterialAux, QStringLiteral("NUMPARTE"), {numPart}, [&](data::Dataset &linea) {
        liberaLineaMaterial(linea, mueve);
    });
    // What is left of the report goes with its header: subcontract lines and the work texts
    // of the report, its totals and its header card.
    fase(QStringLiteral("Cabeceras de Partes..."));
    borraRango(*m_dm.ParteIndustrialesAux, QStringLiteral("NUMPARTE"), {numPart}, {});
    // Four values on an order of five fields select the texts of the report for whatever supplier
    // they carry.
    borraRango(*m_trabajoInd, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV"), clave.valores(), {});
    // Totals: by number, else every row of the key.
    if (m_dm.TotalParte->active()) {
        data::Dataset &t = *m_dm.TotalParte;
        // The search is closed before the deletion starts. The key is only the fallback: when a
        // totals row has the report's number, rows of the same key under another number are left
        // alone.
        bool porNumero = false;
        {
            data::CursorGuard keep(t);
            abreVista(t, QStringLiteral("NUMPART"));
            porNumero = t.findKey({numPart});
        }
        if (porNumero)
            borraRango(t, QStringLiteral("NUMPART"), {numPart}, {});
        else
            borraRango(t, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"), clave.valores(), {});
    }
    // The header card is shared by the reports of a works and date: it goes with the last one.
    bool otro = false;
    {
        data::Dataset &p = *m_partesFecha;
        data::CursorGuard keep(p);
        abreVista(p, QStringLiteral("NOBRA;DATA"));
        p.refresh();
        p.setRange({clave.obra, clave.fecha});
        // This runs before the header itself is deleted, so the report still appears in the range
        // and is told apart by its number. One other report on that day is enough to keep the
        // card, and the loop stops there.
        for (p.first(); !p.eof() && !otro; p.next())
            otro = p.fieldByName(QStringLiteral("NUMPART")).asInteger() != numPart;
    }
    if (!otro)
        borraRango(*m_dataParte, QStringLiteral("NOBRA;DATA"), {clave.obra, clave.fecha}, {});
}

void ReglasPartes::PartesAfterDelete(data::Dataset &ds)
{
    // Tag 1 marks bulk work, where resetting the view and telling the window after each report
    // would disturb the caller's run.
    if (ds.tag() == 1)
        return;
    const QString obra = m_dm.ObraActual.trimmed();
    if (!obra.isEmpty()) {
        // Puts the dataset back on the reports of the current works: one value on the key order
        // covers every project, type and date of it.
        ds.setIndexFieldNames(kClaveParte);
        ds.setRange({obra});
        ds.first();
    }
    // The second argument is true only for a deletion made with tag 0, the one that asked the
    // user.
    if (VentanaPartes *v = VentanaActiva())
        v->ParteBorrado(obra, ds.tag() == 0);
}

void ReglasPartes::PartesNOBRAValidate(data::Field &f)
{
    if (f.dataSet().tag() == 1)
        return;
    const QString codigo = f.asString().trimmed();
    // A blank code passes; only a code that has been typed is looked up.
    if (codigo.isEmpty())
        return;
    if (!campoObra(codigo, QStringLiteral("NUMP")).isValid()) {
        data::prompt().error(QStringLiteral("No existe la obra ") + codigo, data::caption::Error);
        data::Abort();
    }
}

void ReglasPartes::PartesAuxCalcFields(data::Dataset &ds)
{
    // ESTAT gets one letter per kind of line present, always in the order o, m, i: a report with
    // labour and subcontract lines but no material shows "oi".
    const int numPart = ds.fieldByName(QStringLiteral("NUMPART")).asInteger();
    QString estat;
    if (m_dm.PartesPersonalAux->active() && tieneFilas(*m_dm.PartesPersonalAux, QStringLiteral("NUMPART"), {numPart}))
        estat += QLatin1Char('o');
    if (m_dm.ParteMaterialAux->active() && tieneFilas(*m_dm.ParteMaterialAux, QStringLiteral("NUMPARTE"), {numPart}))
        estat += QLatin1Char('m');
    // Subcontract lines are looked for by the four key fields, not by number; tieneFilas cuts the
    // order down to as many fields as there are values.
    if (m_dm.ParteIndustrialesAux->active()
        && tieneFilas(*m_dm.ParteIndustrialesAux, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV"), claveDe(ds, "TIPO").valores()))
        estat += QLatin1Char('i');
    ds.fieldByName(QStringLiteral("ESTAT")).setAsString(estat);
    // Only datasets with tag 9 pay for the project name, which needs a folder check and a budget
    // table for each row.
    if (ds.tag() == 9)
        ds.fieldByName(QStringLiteral("NOMPRESUP")).setAsString(nombreProyecto(ds));
}

QString ReglasPartes::nombreProyecto(data::Dataset &ds)
{
    const QString obra = ds.fieldByName(QStringLiteral("NOBRA")).asString().trimmed();
    const QString numPre = ds.fieldByName(QStringLiteral("NUMPRE")).asString();
    data::Dataset *denom = m_dm.DenomObras;
    if (!denom || !denom->active())
        return {};
    const QVariant ubic = denom->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("UBICACION"));
    if (!ubic.isValid())
        return {};
    // Shown on every row of a grid: a UBICACION that names no folder under the data root
    // ("../outside") is a works that does not exist here, and nothing outside is read.
    const QString ubicacion = ubic.toString().trimmed();
    if (!core::UbicacionObraValida(ubicacion))
        return QStringLiteral("OBRA NO EXISTE");
    const QString carpeta = core::RutaCarpetaObra(m_dm.CarpetaObras, ubicacion);
    if (!QFileInfo(carpeta).isDir())
        return QStringLiteral("OBRA NO EXISTE");
    // Project "0000" stands for the works as a whole, so it shows the works' own name and no
    // budget table is opened.
    if (numPre == QLatin1String("0000"))
        return denom->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("DENOM")).toString().trimmed();
    data::Dataset *pres = presupuestos(carpeta);
    if (!pres || pres->isEmpty())
        return {};
    const QVariant nombre = pres->lookup(QStringLiteral("NUMPRE;NIVEL"), {numPre, 0}, QStringLiteral("DENOMPRE"));
    if (nombre.isValid())
        return nombre.toString().trimmed();
    // A project number missing from the budget table gets a visible mark, while a report without a
    // project shows nothing.
    return numPre.trimmed().isEmpty() ? QString() : QStringLiteral("PTO. INEXISTENTE");
}

// Keeps the budget table of one folder open, since neighbouring rows of a grid often share their
// works. The table belongs to this object: the pointer is good only until a call for another
// folder replaces it.
data::Dataset *ReglasPartes::presupuestos(const QString &carpeta)
{
    if (m_presupCarpeta != carpeta || !m_presup) {
        // The table goes before its connection because it was opened on it.
        m_presup.reset();
        m_presupConn.reset();
        m_presupCarpeta = carpeta;
        m_presupConn = std::make_unique<data::Connection>(carpeta, m_dm.BravonettaGeneral->tipoConn());
        // m_presup stays null here, so the next call for the same folder looks again and finds a
        // file created meanwhile.
        if (!m_presupConn->tableExists(QStringLiteral("CODPRE.DBF")))
            return nullptr;
        m_presup = std::make_unique<data::Table>(*m_presupConn, QStringLiteral("CODPRE.DBF"), QStringLiteral("NomSubPresup"));
        m_presup->open();
    } else {
        m_presup->refresh();
    }
    return m_presup.get();
}

QVector<ProyectoObra> ReglasPartes::ProyectosObra(const QString &obra, const QString &estados, bool conObraEntera)
{
    // The works' own budget list, read as the budgets window reads it.
    QVector<ProyectoObra> out;
    const QVariant ubic = campoObra(obra, QStringLiteral("UBICACION"));
    if (ubic.isValid() && !ubic.toString().trimmed().isEmpty()) {
        // Refused with its message when UBICACION is no folder name under the data root.
        const QString carpeta = core::RutaCarpetaObra(m_dm.CarpetaObras, ubic.toString());
        if (QFileInfo(carpeta).isDir() && data::Connection(carpeta).tableExists(QStringLiteral("CODPRE.DBF")))
            for (const works::ProyectoObra &p : works::LeeProyectosObra(carpeta, obra, {}, false)) {
                // estados lists the accepted state letters, and an empty list accepts them all. A
                // project with no state counts as a blank, so "AB" leaves it out and "AB " lets it
                // in.
                if (!estados.isEmpty() && !estados.contains(p.estat.isEmpty() ? QStringLiteral(" ") : p.estat))
                    continue;
                out.push_back({p.numpre, p.denompre, p.estat});
            }
    }
    // Added last, and even when the works has no folder or no budget table, so the caller can
    // still offer the works as a whole.
    if (conObraEntera)
        out.push_back({QStringLiteral("0000"), campoObra(obra, QStringLiteral("DENOM")).toString().trimmed(), {}});
    return out;
}

void ReglasPartes::PartesdeFacturaCalcFields(data::Dataset &ds)
{
    if (!m_dm.PartesPersonalAux->active() || !m_dm.ParteMaterialAux->active())
        return;
    // An invoice without reports shows a blank row: it has no lines to add up (summed as report
    // 0 it walked every line whose report number was left blank, at every start of the program).
    if (ds.recNo() == 0 && ds.state() != data::DatasetState::Insert)
        return;
    // Summed from the lines on each calculation instead of read from TotalParte, and from the sale
    // amounts only; the costs are left out.
    const TotalesParte t = SumaLineas(ds.fieldByName(QStringLiteral("NUMPART")).asInteger());
    ds.fieldByName(QStringLiteral("TOTPARTE"))
        .setAsCurrency(t.ventaPersonal + t.ventaMaterial + t.ventaAuxiliar + t.ventaIndustrial);
}

void ReglasPartes::TotalParteNewRecord(data::Dataset &ds)
{
    // Amounts start at 0 rather than null, so a kind of line the report lacks reads as zero.
    for (const char *f : {"TOTALMOBRA", "TOTMAT", "TOTALMAUX", "TOTALIND", "TCOSTMOBRA", "TCOSTMAT", "TCOSTMAUX", "TCOSTIND"})
        ds.fieldByName(QLatin1String(f)).setAsFloat(0);
}

void ReglasPartes::DataParteNewRecord(data::Dataset &ds)
{
    data::Dataset &p = *m_dm.Partes;
    // With no current report there is nothing to copy, and the new card keeps its key fields
    // blank.
    if (!p.active() || p.isEmpty())
        return;
    ds.fieldByName(QStringLiteral("NUMPART")).setAsInteger(p.fieldByName(QStringLiteral("NUMPART")).asInteger());
    ds.fieldByName(QStringLiteral("NOBRA")).setAsString(p.fieldByName(QStringLiteral("NOBRA")).asString());
    ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(p.fieldByName(QStringLiteral("DATA")).asDate());
}

// --- Totals ----------------------------------------------------------------------------------------

TotalesParte ReglasPartes::SumaLineas(int numPart)
{
    TotalesParte t;
    auto num = [](data::Dataset &d, const char *f) { return d.fieldByName(QLatin1String(f)).asFloat(); };
    // The rules' own cursors stay on their report-number tag from one sum to the next: each sum
    // is a seek on it, and no window's cursor is moved and put back (which, for a whole run of
    // reports, laid the line tables out again each time).
    auto recorre = [numPart](data::Table *lineas, const std::function<void(data::Dataset &)> &work) {
        // A table that is not open adds nothing, so its totals come out as 0 without an error.
        if (!lineas || !lineas->active())
            return;
        lineas->setRange({numPart});
        for (lineas->first(); !lineas->eof(); lineas->next())
            work(*lineas);
    };
    recorre(m_sumaPersonal.get(), [&](data::Dataset &l) {
        t.ventaPersonal += TotalLineaPersonalVenta(num(l, "CANTFACT"), num(l, "PREUFACT"), num(l, "DTO"));
        t.costePersonal += TotalLineaPersonalCoste(num(l, "CANTHN"), num(l, "CANTHE"), num(l, "PREUCOSTHN"));
    });
    // Read once per sum, not once per line; both the sale and the cost of material lines are
    // rounded with them.
    const int pu = decimalesPU(), tot = decimalesTotal();
    recorre(m_sumaMaterial.get(), [&](data::Dataset &l) {
        const double cant = num(l, "CANT");
        const data::Currency venta = TotalLineaMaterial(cant, num(l, "PREUFACT"), num(l, "DTOVTA"), pu, tot);
        // Sale and cost each have their own price and discount: PREUFACT with DTOVTA, PREUCOST
        // with DTO.
        const data::Currency coste = TotalLineaMaterial(cant, num(l, "PREUCOST"), num(l, "DTO"), pu, tot);
        // Any type other than "M" is added to auxiliary means, a blank one included, so no line
        // drops out of the totals.
        if (l.fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String("M")) {
            t.ventaMaterial += venta;
            t.costeMaterial += coste;
        } else {
            t.ventaAuxiliar += venta;
            t.costeAuxiliar += coste;
        }
    });
    recorre(m_sumaIndustrial.get(), [&](data::Dataset &l) {
        t.ventaIndustrial += TotalLineaIndustrial(num(l, "CANT"), num(l, "PFACT"), num(l, "DTOVTA"));
        t.costeIndustrial += TotalLineaIndustrial(num(l, "CANT"), num(l, "PCOST"), num(l, "DTO"));
    });
    return t;
}

void ReglasPartes::ReescribeTotales(int numPart)
{
    // With an empty line key, the key fields of the totals row are written only if the header is
    // stored.
    ReescribeTotales(numPart, {});
}

void ReglasPartes::ReescribeTotales(int numPart, const ClaveParte &claveLinea)
{
    data::Dataset &tp = *m_dm.TotalParte;
    // Number 0 is not a report; summing it would gather lines that never got a number.
    if (!tp.active() || numPart <= 0)
        return;
    // Summed in full before anything is written: a failed sum leaves the row as it was.
    const TotalesParte t = SumaLineas(numPart);
    const Cabecera c = cabecera(numPart);
    data::CursorGuard keep(tp);
    abreVista(tp, QStringLiteral("NUMPART"));
    if (tp.findKey({numPart})) {
        tp.edit();
    } else {
        tp.append();
        tp.fieldByName(QStringLiteral("NUMPART")).setAsInteger(numPart);
        // The invoiced mark is copied only into a new row; an existing one keeps the mark it has.
        tp.fieldByName(QStringLiteral("FACT")).setAsBoolean(c.fact);
    }
    // The header's key wins. The line's key serves while no header is stored yet, and with neither
    // the row keeps the key fields it had.
    const ClaveParte &k = c.existe ? c.clave : claveLinea;
    if (c.existe || !claveLinea.obra.isEmpty()) {
        tp.fieldByName(QStringLiteral("NOBRA")).setAsString(k.obra);
        tp.fieldByName(QStringLiteral("NUMPRE")).setAsString(k.presup);
        tp.fieldByName(QStringLiteral("TIPO")).setAsString(k.tipo);
        tp.fieldByName(QStringLiteral("DATA")).setAsDateTime(k.fecha);
    }
    tp.fieldByName(QStringLiteral("TOTALMOBRA")).setAsCurrency(t.ventaPersonal);
    tp.fieldByName(QStringLiteral("TCOSTMOBRA")).setAsCurrency(t.costePersonal);
    tp.fieldByName(QStringLiteral("TOTMAT")).setAsCurrency(t.ventaMaterial);
    tp.fieldByName(QStringLiteral("TCOSTMAT")).setAsCurrency(t.costeMaterial);
    tp.fieldByName(QStringLiteral("TOTALMAUX")).setAsCurrency(t.ventaAuxiliar);
    tp.fieldByName(QStringLiteral("TCOSTMAUX")).setAsCurrency(t.costeAuxiliar);
    tp.fieldByName(QStringLiteral("TOTALIND")).setAsCurrency(t.ventaIndustrial);
    tp.fieldByName(QStringLiteral("TCOSTIND")).setAsCurrency(t.costeIndustrial);
    tp.post();
    // Reached only after the post, so the window shows what was stored. MuestraTotales takes the
    // cost first and the sale second.
    if (VentanaPartes *v = VentanaActiva()) {
        v->MuestraTotales(TipoTotal::Personal, t.costePersonal, t.ventaPersonal);
        v->MuestraTotales(TipoTotal::Material, t.costeMaterial, t.ventaMaterial);
        v->MuestraTotales(TipoTotal::MediosAuxiliares, t.costeAuxiliar, t.ventaAuxiliar);
        v->MuestraTotales(TipoTotal::Industriales, t.costeIndustrial, t.ventaIndustrial);
    }
}

// --- Stock ---------------------------------------------------------------------------------------

void ReglasPartes::MueveStock(const QString &codMat, double anterior, double actual)
{
    // Nothing to move when the quantity is unchanged, and a free line has no material card whose
    // stock could change.
    if (anterior == actual || codMat.trimmed().isEmpty() || codMat == kMaterialLibre)
        return;
    data::Dataset &m = *m_dm.MaterialesAux;
    {
        data::CursorGuard keep(m);
        abreVista(m, QStringLiteral("CODI"));
        // Cards without CONTEXIST do not keep stock and are left untouched, as is a code with no
        // card.
        if (!m.findKey({codMat}) || !m.fieldByName(QStringLiteral("CONTEXIST")).asBoolean())
            return;
        m.edit();
        data::Field &stock = m.fieldByName(QStringLiteral("STOCK"));
        // The old quantity is given back and the new one taken. With a stock of 20, changing a
        // line from 5 to 8 leaves 17, deleting a line of 5 (8 and 0 swapped for 5 and 0) leaves
        // 25, and adding one of 5 leaves 15.
        stock.setAsFloat(stock.asFloat() + anterior - actual);
        m.post();
    }
    // The stock was written through MaterialesAux, so the other dataset has to reread it. It is
    // skipped while a card is being edited there, so as not to disturb the pending changes.
    if (m_dm.Materiales && m_dm.Materiales->active() && !m_dm.Materiales->editing())
        m_dm.Materiales->refresh();
}

} // namespace workreports
