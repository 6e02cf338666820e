/*
 * Applies the rules for workers, categories, groups, the calendar, advances and safety records as
 * event handlers on the data module's tables. Engancha opens three cursors of its own and then
 * hooks the handlers, which run as records are created, typed into, posted, deleted or calculated.
 * Lookups of existing codes go through the auxiliary tables, so the row shown in a window does not
 * move. Windows join in through the shared VentanasPersonal callbacks, which are tested before
 * being called. The free functions cover work that callers start directly, such as copying
 * category prices or totalling advances.
 */
#include "workreports/ReglasPersonal.h"

#include <utility>

#include "core/CodigoLibre.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/Personal.h"
#include "workreports/ReglasComun.h"

namespace workreports {

namespace {

// Tells why an operation is refused and stops it.
[[noreturn]] void rechaza(const QString &mensaje)
{
    data::prompt().error(mensaje, data::caption::Error);
    // The function is marked noreturn, so Abort has to leave by unwinding; the delete handlers
    // count on nothing after rechaza being run.
    data::Abort();
}

} // namespace

// One instance serves the whole program, created on first use. Handlers read it when they fire, so
// a window can set or clear a callback at any time without hooking the tables again.
VentanasPersonal &ventanasPersonal()
{
    static VentanasPersonal v;
    return v;
}

// Fills the worker's six price fields from the category's five: PFACT goes into both PFACTHN and
// PFACTHEXT, so a PFACT of 20 gives 20 in each. It neither opens the edit nor posts, so the caller
// must have the worker's record in an editing state and save it afterwards.
void PreciosDeCategoria(data::Dataset &trabajador, const data::Dataset &categoria)
{
    auto copia = [&](const char *a, const char *de) {
        trabajador.fieldByName(QLatin1String(a)).setAsFloat(categoria.fieldByName(QLatin1String(de)).asFloat());
    };
    copia("PCOSTH", "PCOST");
    copia("PCOSTHEXT", "PHEXT");
    copia("PCOSTHFEST", "PCOSTFEST");
    copia("PFACTHN", "PFACT");
    copia("PFACTHEXT", "PFACT");
    copia("PFACTHFEST", "PFACTFEST");
}

// Walks all workers and rewrites prices from the category each one is filed under, returning how
// many records were posted. A worker with a blank or unknown category is skipped and not counted;
// one whose prices were already equal is still written and counted. The avance callback is
// optional and gets the category description and the worker's full name before the write.
int ActualizaPreciosCategorias(TDMGeneral &dm, const std::function<void(const QString &, const QString &)> &avance)
{
    // Cursors of our own: the windows' workers and categories keep their order and row.
    data::Table trabajadores(*dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), QStringLiteral("Personal"));
    data::Table categorias(*dm.BravonettaGeneral, QStringLiteral("Profesiones.dbf"), QStringLiteral("Profesiones"));
    // The walk follows CATEPRO, and the loop must not write that field: changing the key of the
    // current index could move the row while it is being traversed. The categories need the CODI
    // index for findKey.
    trabajadores.setIndexFieldNames(QStringLiteral("CATEPRO"));
    categorias.setIndexFieldNames(QStringLiteral("CODI"));
    trabajadores.open();
    categorias.open();
    int escritos = 0;
    data::WriteScope scope(QStringLiteral("Actualizar Precios de Categorías"));
    for (trabajadores.first(); !trabajadores.eof(); trabajadores.next()) {
        const QString cat = trabajadores[QStringLiteral("CATEPRO")].asString();
        if (cat.trimmed().isEmpty() || !categorias.findKey({cat}))
            continue;
        if (avance)
            avance(categorias[QStringLiteral("DESCRIPCIO")].asString(),
                   NombreCompleto(trabajadores[QStringLiteral("NOM")].asString(), trabajadores[QStringLiteral("LLIN1")].asString(),
                                  trabajadores[QStringLiteral("LLIN2")].asString()));
        trabajadores.edit();
        auto copia = [&](const char *a, const char *de) {
            trabajadores.fieldByName(QLatin1String(a)).setAsFloat(categorias.fieldByName(QLatin1String(de)).asFloat());
        };
        // Four prices are written here; PCOSTHEXT and PCOSTHFEST, which PreciosDeCategoria also
        // fills, keep their stored values.
        copia("PCOSTH", "PCOST");
        copia("PFACTHN", "PFACT");
        copia("PFACTHEXT", "PFACT");
        copia("PFACTHFEST", "PFACTFEST");
        trabajadores.post();
        ++escritos;
    }
    // Reached once the loop has ended normally; an exception from a post or from avance leaves
    // without committing the scope.
    scope.commit();
    // The changes went through separate cursors, so the shared ones are reread to show them. One
    // with an edit in progress is left alone.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.Personal), static_cast<data::Dataset *>(dm.PersonalAux)})
        if (ds && ds->active() && !ds->editing())
            ds->refresh();
    return escritos;
}

void EnganchaCalendario(data::Dataset &calendario)
{
    calendario.beforePost += [](data::Dataset &ds) {
        // The year beside the date, so that the year's tag finds the day.
        const QDate d = ds.fieldByName(QStringLiteral("DATA")).asDate();
        // A date of 5 March 2024 stores "2024"; an invalid or empty date clears the year, so no
        // stale year remains.
        ds.fieldByName(QStringLiteral("ANYO")).setAsString(d.isValid() ? QString::number(d.year()) : QString());
    };
    calendario.beforeDelete += [](data::Dataset &) {
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la fecha del calendario ?")))
            data::Abort();
    };
    calendario.afterPost += [](data::Dataset &ds) {
        if (ventanasPersonal().diaCalendarioCambiado)
            ventanasPersonal().diaCalendarioCambiado(ds.fieldByName(QStringLiteral("DATA")).asDate());
    };
}

// Adds the day unless it is invalid or already present, and tells by its result whether a row was
// created. Just DATA is set here: when EnganchaCalendario has hooked this table, its beforePost
// fills ANYO and its afterPost notifies the window.
bool MarcaDiaNoLaborable(data::Dataset &calendario, const QDate &dia)
{
    // Any pending edit is settled first, since the refresh and the search that follow act on the
    // cursor's current row.
    calendario.checkBrowseMode();
    calendario.refresh();
    if (!dia.isValid() || calendario.locate(QStringLiteral("DATA"), {dia}))
        return false;
    calendario.append();
    calendario.fieldByName(QStringLiteral("DATA")).setAsDateTime(dia);
    calendario.post();
    return true;
}

// Sets the defaults of a new advance, with its deduction falling in the month after hoy. Going
// through the first of the month carries the year over: 15 December 2024 becomes 1 December, then
// 1 January 2025, giving MESDTO 1 and ANYDTO 2025. The record must already be in an editing state,
// and posting is left to the caller.
void DeduccionAnticipoNuevo(data::Dataset &anticipo, const QDate &hoy)
{
    anticipo.fieldByName(QStringLiteral("DATA")).setAsDateTime(hoy);
    anticipo.fieldByName(QStringLiteral("DESCONT")).setAsBoolean(false);
    const QDate siguiente = QDate(hoy.year(), hoy.month(), 1).addMonths(1);
    anticipo.fieldByName(QStringLiteral("MESDTO")).setAsInteger(siguiente.month());
    anticipo.fieldByName(QStringLiteral("ANYDTO")).setAsInteger(siguiente.year());
}

// Saves the advance with the given deduction month. A record being edited is posted even if the
// month is the same, so its other changes are kept; one that is merely being viewed is opened for
// editing when the month differs and otherwise not written at all.
void GuardaAnticipo(data::Dataset &anticipo, int mes)
{
    if (!anticipo.editing() && anticipo.fieldByName(QStringLiteral("MESDTO")).asInteger() != mes)
        anticipo.edit();
    if (!anticipo.editing())
        return;
    anticipo.fieldByName(QStringLiteral("MESDTO")).setAsInteger(mes);
    anticipo.post();
}

// Adds up IMPORTE over the rows whose leading index key is codi, so the active index must begin
// with the worker's code. The sum stays in Currency until the end. On return the range is still
// set and the cursor has run past the last row.
double TotalAnticipos(data::Dataset &anticipos, const QString &codi)
{
    anticipos.setRange({codi});
    data::Currency total;
    for (anticipos.first(); !anticipos.eof(); anticipos.next())
        total += anticipos.fieldByName(QStringLiteral("IMPORTE")).asCurrency();
    return total.toDouble();
}

// Lets code without a ReglasPersonal at hand create a group. It finds the object by the name its
// constructor sets, among the data module's direct children, and throws if none is there. Engancha
// must have run too, since the method uses the groups table opened there.
bool CreaGrupo(TDMGeneral &dm, const QString &grupo)
{
    auto *r = dm.findChild<ReglasPersonal *>(QStringLiteral("ReglasPersonal"), Qt::FindDirectChildrenOnly);
    if (!r)
        throw data::DataError(QStringLiteral("Las reglas del personal no están enlazadas"));
    return r->CreaGrupo(grupo);
}

// Returns the lowest unused code, filling gaps: with width 3 and 001, 002 and 004 taken, it gives
// 003. After 999 the next candidate, 1000, has four characters and the search ends with an error
// instead of returning a code that is too wide.
QString PrimerCodigoLibre(int width, const std::function<bool(const QString &)> &taken)
{
    for (int n = 1;; ++n) {
        const QString code = core::PadZeros(QString::number(n), width);
        if (code.size() > width)
            throw data::DataError(QStringLiteral("No quedan códigos libres"));
        if (!taken(code))
            return code;
    }
}

// The data module becomes the parent, and the object name is what the free CreaGrupo searches for;
// changing either breaks that lookup.
ReglasPersonal::ReglasPersonal(TDMGeneral &dm) : QObject(&dm), m_dm(dm)
{
    setObjectName(QStringLiteral("ReglasPersonal"));
}

ReglasPersonal::~ReglasPersonal() = default;

bool ReglasPersonal::existeTrabajador(const QString &codi)
{
    return tieneFilas(*m_dm.PersonalAux, QStringLiteral("CODI"), {codi});
}

bool ReglasPersonal::existeCategoria(const QString &codi)
{
    return tieneFilas(*m_dm.ProfesionesAux, QStringLiteral("CODI"), {codi});
}

// Proposes the highest code plus one, so gaps are not reused: after 00041 comes 00042. The view
// must be ordered by CODI for last() to land on the highest, and padding to five digits makes text
// order agree with numeric order. The refresh brings in codes added by other workstations.
QString ReglasPersonal::SiguienteCodigoTrabajador()
{
    data::Dataset &pa = *m_dm.PersonalAux;
    data::CursorGuard keep(pa);
    abreVista(pa, QStringLiteral("CODI"));
    pa.refresh();
    pa.last();
    if (pa.isEmpty())
        return QStringLiteral("00001");
    return core::PadZeros(QString::number(pa["CODI"].asString().toInt() + 1), 5);
}

// Handles what is typed in the worker's code box. Blank text proposes the next code; a code
// already in use turns into a search that shows that worker; an unused one belongs to a new
// worker. Typing "42" is treated as "00042".
void ReglasPersonal::PersonalCODISetText(data::Field &f, const QString &text)
{
    data::Dataset &ds = f.dataSet();
    m_dm.PersonalAux->refresh();
    if (text.trimmed().isEmpty()) {
        const QString codigo = SiguienteCodigoTrabajador();
        // The code is proposed as the user leaves the box for another: a new worker keeps
        // what was typed into it; a stored worker's card becomes a new worker's. Either way
        // the focus stays where the user put it.
        if (ds.state() != data::DatasetState::Insert) {
            if (ds.editing())
                ds.cancel();
            // append() fires PersonalNewRecord, which would call this callback and pull the focus
            // into the code box. It is taken out for the duration and put back on both the normal
            // and the exception path, otherwise later new records would no longer move the focus.
            auto foco = std::exchange(ventanasPersonal().focoCodigoTrabajador, nullptr);
            try {
                ds.append();
            } catch (...) {
                ventanasPersonal().focoCodigoTrabajador = std::move(foco);
                throw;
            }
            ventanasPersonal().focoCodigoTrabajador = std::move(foco);
        }
        f.setText(codigo);
        return;
    }
    const QString codigo = core::PadZeros(text.trimmed(), 5);
    if (existeTrabajador(codigo)) {
        // Moving to the other worker drops whatever was being entered, including a half-filled new
        // record.
        if (ds.editing())
            ds.cancel();
        // The worker exists but may be hidden by the window's range or filter, so both are removed
        // and the search is repeated.
        if (!ds.locate(QStringLiteral("CODI"), {codigo})) {
            ds.cancelRange();
            ds.setFiltered(false);
            ds.locate(QStringLiteral("CODI"), {codigo});
        }
        return;
    }
    // Typing an unused code over a stored worker must not rename that worker: the edit is
    // cancelled and a new record takes the code.
    if (ds.state() == data::DatasetState::Edit) {
        ds.cancel();
        ds.append();
    }
    if (ds.editing())
        f.setText(codigo);
}

void ReglasPersonal::PersonalNewRecord(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("ENACTIVO")).setAsBoolean(true);
    ds.fieldByName(QStringLiteral("TIPOPAGO")).setAsString(QStringLiteral("0"));
    ds.fieldByName(QStringLiteral("SOLOHORAS")).setAsBoolean(false);
    ds.fieldByName(QStringLiteral("DESTAJO")).setAsBoolean(false);
    for (const char *f : {"FIJO", "DIETA", "PCOSTH", "PCOSTHEXT", "PFACTHN", "PFACTHEXT", "PCOSTHFEST", "PFACTHFEST"})
        ds.fieldByName(QLatin1String(f)).setAsFloat(0);
    // Comes after the defaults are in place. The callback is empty while PersonalCODISetText
    // appends a record for a blank code, so the focus stays put in that case.
    if (ventanasPersonal().focoCodigoTrabajador)
        ventanasPersonal().focoCodigoTrabajador();
}

void ReglasPersonal::PersonalBeforePost(data::Dataset &ds)
{
    // The code is made free while the table is ours: one typed or proposed and taken by
    // another workstation meanwhile gives way to the next one, and the user is told.
    if (ds.state() == data::DatasetState::Insert && ds["CODI"].asString().trimmed().isEmpty())
        ds.fieldByName(QStringLiteral("CODI")).setText(SiguienteCodigoTrabajador());
    core::GuardaConCodigoLibre(ds, *m_dm.PersonalAux, QStringLiteral("CODI"), [this] { return SiguienteCodigoTrabajador(); });
}

void ReglasPersonal::PersonalBeforeDelete(data::Dataset &ds)
{
    const QString codi = ds["CODI"].asString();
    // A worker's labour lines name him: the reports would lose who worked.
    if (!codi.isEmpty() && tieneFilas(*m_dm.ControlPersonal, QStringLiteral("CODI;DATA"), {codi}))
        rechaza(QStringLiteral("No se puede eliminar el trabajador. Tiene líneas en partes de trabajo."));
    // A nonzero tag on the dataset silences the question, not the labour-line check above it, so
    // deletions made by code still respect that rule.
    if (ds.tag() == 0) {
        data::Field *nombre = ds.findField(QStringLiteral("NOMCOMPLETO"));
        const QString texto = QStringLiteral("¿ Desea eliminar el trabajador ") + (nombre ? nombre->asString() : QString())
                              + QStringLiteral(" ?");
        if (!data::prompt().confirm(texto))
            data::Abort();
    }
}

// Follows the same course as PersonalCODISetText with three-digit codes, except that blank text
// takes the lowest free code rather than the highest plus one.
void ReglasPersonal::ProfesionesCODISetText(data::Field &f, const QString &text)
{
    data::Dataset &ds = f.dataSet();
    m_dm.ProfesionesAux->refresh();
    const QString codigo = text.trimmed().isEmpty()
                               ? PrimerCodigoLibre(3, [this](const QString &c) { return existeCategoria(c); })
                               : core::PadZeros(text.trimmed(), 3);
    if (existeCategoria(codigo)) {
        if (ds.editing())
            ds.cancel();
        // findKey needs the CODI index, so the window's order is switched for the search and then
        // restored. That order may have been set by field names or by tag, and when no field names
        // are present the tag is the one to put back.
        const QString fields = ds.indexFieldNames(), tag = ds.indexName();
        ds.setIndexFieldNames(QStringLiteral("CODI"));
        ds.findKey({codigo});
        if (fields != QLatin1String("CODI")) {
            if (!fields.isEmpty())
                ds.setIndexFieldNames(fields);
            else
                ds.setIndexName(tag);
        }
        return;
    }
    // As with workers, a new code typed over a stored category starts another record instead of
    // changing the key that workers refer to in CATEPRO.
    if (ds.state() == data::DatasetState::Edit) {
        ds.cancel();
        ds.append();
    }
    if (ds.editing())
        f.setText(codigo);
}

void ReglasPersonal::ProfesionesNewRecord(data::Dataset &)
{
    if (ventanasPersonal().focoCodigoCategoria)
        ventanasPersonal().focoCodigoCategoria();
}

// A new category with a blank code gets the lowest free one before saving. The same function is
// handed to GuardaConCodigoLibre as its source of further codes.
void ReglasPersonal::ProfesionesBeforePost(data::Dataset &ds)
{
    const auto libre = [this] { return PrimerCodigoLibre(3, [this](const QString &c) { return existeCategoria(c); }); };
    if (ds.state() == data::DatasetState::Insert && ds["CODI"].asString().trimmed().isEmpty())
        ds.fieldByName(QStringLiteral("CODI")).setText(libre());
    core::GuardaConCodigoLibre(ds, *m_dm.ProfesionesAux, QStringLiteral("CODI"), libre);
}

void ReglasPersonal::ProfesionesBeforeDelete(data::Dataset &ds)
{
    const QString codi = ds["CODI"].asString();
    // Workers filed under the category would be left pointing at nothing.
    if (!codi.isEmpty() && tieneFilas(*m_dm.PersonalAux, QStringLiteral("CATEPRO"), {codi}))
        rechaza(QStringLiteral("No se puede eliminar la Categoría. Hay trabajadores con esa categoría."));
    // A tag other than 0 skips this question. Both No and Cancel stop the deletion.
    if (ds.tag() == 0
        && data::prompt().ask(QStringLiteral("¿ Desea eliminar la Categoría ?"), data::Buttons::YesNoCancel,
                              data::caption::Confirmacion)
               != data::Answer::Yes)
        data::Abort();
}

// Rereads the auxiliary cursor so that later code checks see the saved category, then makes sure
// its group exists. A blank group adds nothing.
void ReglasPersonal::ProfesionesAfterPost(data::Dataset &ds)
{
    if (m_dm.ProfesionesAux && m_dm.ProfesionesAux->active())
        m_dm.ProfesionesAux->refresh();
    CreaGrupo(ds["GRUPO"].asString());
}

// Adds the group if its trimmed name is not yet stored, and returns true when a row was really
// created; a blank or existing name gives false.
bool ReglasPersonal::CreaGrupo(const QString &nombre)
{
    const QString grupo = nombre.trimmed();
    if (grupo.isEmpty())
        return false;
    data::Table &g = *m_grupos;
    bool creado = false;
    // The refresh, the search, the choice of code and the post all happen under one table lock.
    // Otherwise two workstations could both miss the name or pick the same code.
    ConBloqueoTabla(g, [&] {
        g.refresh();
        if (g.locate(QStringLiteral("GRUPO"), {grupo}))
            return;
        // The next free code: the highest plus one, never one a group already has.
        int mayor = 0;
        // Reads every row rather than relying on an index. Codes 001 and 004 lead to 005, an empty
        // table to 001, and a code that is not a number counts as 0.
        for (g.first(); !g.eof(); g.next())
            mayor = std::max(mayor, g["COD"].asString().toInt());
        g.append();
        g.fieldByName(QStringLiteral("COD")).setAsString(core::PadZeros(QString::number(mayor + 1), 3));
        g.fieldByName(QStringLiteral("GRUPO")).setAsString(grupo);
        g.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("P"));
        g.post();
        creado = true;
    });
    if (m_dm.Grupos && m_dm.Grupos->active() && !m_dm.Grupos->editing())
        m_dm.Grupos->refresh();
    return creado;
}

void ReglasPersonal::AnticiposBeforeDelete(data::Dataset &ds)
{
    if (ds.tag() == 0
        && data::prompt().ask(QStringLiteral("¿ Desea Eliminar el Apunte ?"), data::Buttons::YesNoCancel, data::caption::Confirmacion)
               != data::Answer::Yes)
        data::Abort();
}

// Ties a new safety record to the worker currently shown, leaving CODI unset when there is none.
// TIPO is "F" or "M" according to the table hooked, and it is also part of the key OrdenCalcFields
// uses to number the rows.
void ReglasPersonal::SeguridadNewRecord(data::Dataset &ds, const QString &tipo)
{
    if (m_dm.Personal && m_dm.Personal->active() && !m_dm.Personal->isEmpty())
        ds.fieldByName(QStringLiteral("CODI")).setAsString((*m_dm.Personal)["CODI"].asString());
    ds.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
}

// Computes ORD, the record's position among the same worker's rows. If the range holds record
// numbers 7, 12 and 15, record 12 gets 2. Counting is done on propio because moving ds while its
// own fields are being calculated would disturb it; propio must be open on the same table, as rows
// are matched by record number.
void ReglasPersonal::OrdenCalcFields(data::Dataset &ds, data::Table &propio, const QString &tipo)
{
    const uint32_t recno = ds.recNo();
    int ord = 0;
    // A record number of 0 has no stored row to look for, so ORD stays 0, as it does when the row
    // is not found in the range.
    if (recno != 0) {
        // The key must match propio's index: code and type for CODI;TIPO, the code alone for CODI
        // when tipo is empty.
        QVariantList clave{ds["CODI"].asString()};
        if (!tipo.isEmpty())
            clave << tipo;
        propio.setRange(clave);
        int n = 0;
        for (propio.first(); !propio.eof(); propio.next()) {
            ++n;
            if (propio.recNo() == recno) {
                ord = n;
                break;
            }
        }
    }
    ds.fieldByName(QStringLiteral("ORD")).setAsInteger(ord);
}

// Opens the private cursors before hooking anything, since the calculated-field handlers use m_ss
// and m_epi and CreaGrupo uses m_grupos. The data module's tables must already exist, with their
// CODI fields available. The handlers capture this object, so it has to outlive their use.
void ReglasPersonal::Engancha()
{
    TDMGeneral &dm = m_dm;
    m_ss = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("SSPERSONAL.dbf"), QStringLiteral("SSPERSONAL"), this);
    m_ss->setIndexFieldNames(QStringLiteral("CODI;TIPO"));
    m_ss->open();
    m_epi = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("EPIPERSONAL.dbf"), QStringLiteral("EPIPERSONAL"), this);
    m_epi->setIndexFieldNames(QStringLiteral("CODI"));
    m_epi->open();
    m_grupos = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("GRUPOS.dbf"), QStringLiteral("Grupos"), this);
    m_grupos->open();

    data::Table *p = dm.Personal;
    p->fieldByName(QStringLiteral("CODI")).onSetText = [this](data::Field &f, const QString &t) { PersonalCODISetText(f, t); };
    p->onNewRecord += [this](data::Dataset &ds) { PersonalNewRecord(ds); };
    p->beforePost += [this](data::Dataset &ds) { PersonalBeforePost(ds); };
    p->beforeDelete += [this](data::Dataset &ds) { PersonalBeforeDelete(ds); };
    data::Table *pr = dm.Profesiones;
    pr->fieldByName(QStringLiteral("CODI")).onSetText = [this](data::Field &f, const QString &t) { ProfesionesCODISetText(f, t); };
    pr->onNewRecord += [this](data::Dataset &ds) { ProfesionesNewRecord(ds); };
    pr->beforePost += [this](data::Dataset &ds) { ProfesionesBeforePost(ds); };
    pr->beforeDelete += [this](data::Dataset &ds) { ProfesionesBeforeDelete(ds); };
    pr->afterPost += [this](data::Dataset &ds) { ProfesionesAfterPost(ds); };
    EnganchaCalendario(*dm.Calendari);
    for (data::Table *a : {dm.Anticipos, dm.AnticiposAux})
        a->beforeDelete += [this](data::Dataset &ds) { AnticiposBeforeDelete(ds); };
    dm.FormacionPRL->onNewRecord += [this](data::Dataset &ds) { SeguridadNewRecord(ds, QStringLiteral("F")); };
    dm.RecMedico->onNewRecord += [this](data::Dataset &ds) { SeguridadNewRecord(ds, QStringLiteral("M")); };
    dm.FormacionPRL->onCalcFields += [this](data::Dataset &ds) { OrdenCalcFields(ds, *m_ss, QStringLiteral("F")); };
    dm.RecMedico->onCalcFields += [this](data::Dataset &ds) { OrdenCalcFields(ds, *m_ss, QStringLiteral("M")); };
    dm.EPI->onCalcFields += [this](data::Dataset &ds) { OrdenCalcFields(ds, *m_epi, {}); };
}

} // namespace workreports
