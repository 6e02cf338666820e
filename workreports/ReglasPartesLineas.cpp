// Labour, material and auxiliary-means, and subcontract lines of a work report.

#include "workreports/ReglasPartes.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ReglasAlmacen.h"
#include "workreports/Personal.h"
#include "workreports/ReglasComun.h"
#include "workreports/VentanaPartes.h"

#include <optional>

namespace workreports {

namespace {

// The header of the report a new line belongs to: the current row of Partes (also while it is
// being inserted). False when there is none.
bool cabeceraActual(TDMGeneral &dm)
{
    data::Dataset *p = dm.Partes;
    // A Partes whose first row is still being inserted counts as having a header, so editing() is
    // tested before isEmpty(). A null or closed dataset gives false before anything else is asked
    // of it.
    return p && p->active() && (p->editing() || !p->isEmpty());
}

// The dataset's own name opens the question, so one text serves the labour, material and
// subcontract lines. The delete handlers ask it under mark 0 only.
QString preguntaBorrarLinea(const data::Dataset &ds)
{
    return ds.name() + QStringLiteral(" ¿ Desea eliminar la línea del parte de obra ?");
}

// The worker's values, copied while the cursor of PersonalAux stands on the row. The questions,
// the price search and the hours all come after that cursor has been let go, so they must read
// this copy and not the dataset.
struct Trabajador {
    QString codi, nom, llin1, llin2, catepro, codipro;
    bool activo = false, soloHoras = false;
    double pcosth = 0, pcosthext = 0, pfacthn = 0;
};

// The three prices a labour line takes together. They travel in an optional, so "nothing found
// yet" differs from a price of 0: a rate that says 0 is a result and ends the search.
struct Precios {
    double costeHn = 0, costeHe = 0, venta = 0;
};

} // namespace

// --- Labour lines ---------------------------------------------------------------------------

void ReglasPartes::PartesPersonalNewRecord(data::Dataset &ds)
{
    // The line takes the report's key here because the rate search and the re-sum of the totals
    // read it back from the line itself. With no current header these fields are left alone.
    if (cabeceraActual(m_dm)) {
        data::Dataset &p = *m_dm.Partes;
        ds["NOBRA"].setAsString(p["NOBRA"].asString());
        ds.fieldByName(QStringLiteral("NUMPART")).setAsInteger(p.fieldByName(QStringLiteral("NUMPART")).asInteger());
        ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(p.fieldByName(QStringLiteral("DATA")).asDate());
        ds["TIPO"].setAsString(p["TIPO"].asString());
        ds["NUMPRE"].setAsString(p["NUMPRE"].asString());
    }
    // The discount is the report's works', whichever works the register stands on.
    ds["DTO"].setAsFloat(campoObra(ds["NOBRA"].asString(), QStringLiteral("DTOMOBRA")).toDouble());
    if (VentanaPartes *v = VentanaActiva())
        v->LineaNueva(TipoTotal::Personal);
}

// Checks come first and writes after: the worker must exist, then the questions are answered, and
// only then are the code, prices, name and hours stored. An unknown code aborts and leaves the
// line open for another try, while a "no" to either question cancels the whole line.
void ReglasPartes::PartesPersonalCODISetText(data::Field &f, const QString &text)
{
    data::Dataset &ds = f.dataSet();
    // Codes are searched at five characters, so a typed 12 is looked up as 00012. The padded form
    // is also the one stored in the field and shown in the messages.
    const QString codigo = core::PadZeros(text.trimmed(), 5);
    Trabajador t;
    {
        data::Dataset &pa = *m_dm.PersonalAux;
        data::CursorGuard keep(pa);
        abreVista(pa, QStringLiteral("CODI"));
        if (!pa.findKey({codigo})) {
            data::prompt().error(QStringLiteral("El trabajador ") + codigo + QStringLiteral(" NO existe."),
                                 data::caption::Error);
            // The window is told before Abort, since nothing after Abort runs.
            if (VentanaPartes *v = VentanaActiva())
                v->CodigoRechazado(TipoTotal::Personal);
            data::Abort();
        }
        t = {codigo,
             pa["NOM"].asString(),
             pa["LLIN1"].asString(),
             pa["LLIN2"].asString(),
             pa["CATEPRO"].asString(),
             pa["CODIPRO"].asString(),
             pa.fieldByName(QStringLiteral("ENACTIVO")).asBoolean(),
             pa.fieldByName(QStringLiteral("SOLOHORAS")).asBoolean(),
             pa["PCOSTH"].asFloat(),
             pa["PCOSTHEXT"].asFloat(),
             pa["PFACTHN"].asFloat()};
    }
    // A "no" cancels the line before aborting, so no half-filled row stays in the insertion. The
    // code has not been written to the field yet at this point.
    if (!t.activo
        && !data::prompt().confirm(QStringLiteral("El trabajador no está en activo, ¿Desea incorporarlo al parte de trabajo ?"))) {
        ds.cancel();
        data::Abort();
    }
    const QDate fecha = ds.fieldByName(QStringLiteral("DATA")).asDate();
    bool preguntado = false;
    // The double-booking question belongs to interactive work: with any mark other than 0 the day
    // is not looked up, and the line goes on without it.
    if (m_dm.ControlPersonal && m_dm.ControlPersonal->active() && ds.tag() == 0) {
        QString obraDia;
        bool ocupado = false;
        {
            // The view is refreshed first so that hours stored since it was opened are seen. A row
            // whose normal and extra hours add up to 0 does not make the worker busy; 0 normal and
            // 2 extra do.
            data::Dataset &cp = *m_dm.ControlPersonal;
            data::CursorGuard keep(cp);
            abreVista(cp, QStringLiteral("CODI;DATA"));
            cp.refresh();
            if (cp.findKey({codigo, fecha}) && cp["CANTHN"].asFloat() + cp["CANTHE"].asFloat() > 0) {
                ocupado = true;
                obraDia = cp["NOBRA"].asString();
            }
        }
        // Asked once the block above has ended, so the cursor of ControlPersonal is not held while
        // the user thinks. A works missing from DenomObras just leaves its name blank in the
        // question.
        if (ocupado) {
            preguntado = true;
            const QString nombreObra = m_dm.DenomObras && m_dm.DenomObras->active()
                                           ? m_dm.DenomObras->lookup(QStringLiteral("NUMP"), {obraDia.trimmed()}, QStringLiteral("DENOM")).toString().trimmed()
                                           : QString();
            if (!data::prompt().confirm(QStringLiteral("El trabajador ya está en el parte de la obra ") + nombreObra
                                        + QStringLiteral("\r\n¿ Desea continuar con la linea del parte ?"))) {
                ds.cancel();
                data::Abort();
            }
        }
    }
    // From here on the code is accepted. The window's rate mark is cleared before the search, so a
    // mark left by the previous worker cannot survive when the new prices come from elsewhere.
    f.setText(codigo);
    VentanaPartes *v = VentanaActiva();
    if (v)
        v->PreciosDeTarifa(false);
    // Default hours are for new lines. Changing the worker of a stored line replaces its prices,
    // name and category but leaves the hours that were typed.
    const bool inserting = ds.state() == data::DatasetState::Insert;
    bool festivo = false;
    // The calendar is asked for the date by the date itself: a valid answer means the row exists,
    // and that alone makes the day a holiday. With the calendar closed no day is one.
    if (m_dm.Calendari && m_dm.Calendari->active())
        festivo = m_dm.Calendari->lookup(QStringLiteral("DATA"), {fecha}, QStringLiteral("DATA")).isValid();
    // Qt numbers Monday as 1, so up to 5 is Monday to Friday; a Saturday gives 6 and is not a
    // working day. An invalid date is not one either.
    const bool laborable = fecha.isValid() && fecha.dayOfWeek() <= 5 && !festivo;
    if (ds.editing()) {
        // Prices: the works' rate, else the client's price, else the worker's own.
        const ClaveParte clave = claveDe(ds, "TIPO");
        std::optional<Precios> precios;
        bool deTarifa = false;
        {
            // The rates are narrowed to the report's works and walked whole, because the best row
            // depends on project, type and date together and a single key search could not choose
            // it. The guards keep the cursor and the attached controls out of the walk.
            data::Dataset &ta = *m_dm.Tarifas;
            data::CursorGuard keep(ta);
            data::ControlsGuard quiet(ta);
            abreVista(ta, QStringLiteral("NOBRA;DATA"));
            ta.setRange({clave.obra.trimmed()});
            // The latest rate of the category valid on the report's date; one of the report's
            // project (and type) before one for the works as a whole; another project's never.
            int mejorRango = -1;
            QDate mejorFecha;
            const QString presup = clave.presup.trimmed();
            for (ta.first(); !ta.eof(); ta.next()) {
                // A worker without a category matches no rate, not even one whose own category is
                // blank; the search then falls to the client's price or the worker's.
                if (ta["CATPROF"].asString().trimmed() != t.catepro.trimmed() || t.catepro.trimmed().isEmpty())
                    continue;
                const QDate desde = ta.fieldByName(QStringLiteral("DATA")).asDate();
                const QDate hasta = ta.fieldByName(QStringLiteral("HASTADATA")).asDate();
                // A missing start or end date leaves that side open, and both ends are inclusive:
                // a rate from 1 to 31 March still covers a report of the 31st.
                if ((desde.isValid() && desde > fecha) || (hasta.isValid() && hasta < fecha))
                    continue;
                const QString pre = ta["NUMPRE"].asString().trimmed();
                const QString tip = ta["TIPPART"].asString().trimmed();
                // The rank weighs the project at 2 and the type at 1, giving 3 for both, 2 for the
                // project alone, 1 for a works-wide rate of the type and 0 for a plain works-wide
                // one. So a project's rate without a type beats a works-wide rate made for the
                // type. A blank or "0000" project means works-wide.
                int rango = 0;
                if (!presup.isEmpty() && pre == presup)
                    rango = 2;
                else if (pre.isEmpty() || pre == QLatin1String("0000"))
                    rango = 0;
                else
                    continue;
                // A rate with a blank type serves all types but earns no point; one written for
                // another type is passed over, however well its project fits.
                if (tip == clave.tipo.trimmed() && !tip.isEmpty())
                    rango += 1;
                else if (!tip.isEmpty())
                    continue;
                // The starting rank of -1 lets the first valid rate in. At equal rank the later
                // start date wins, and on the same date the row met last. With starts of 1 January
                // and 1 March, a report of 15 March takes the March one.
                if (rango > mejorRango || (rango == mejorRango && (!mejorFecha.isValid() || desde >= mejorFecha))) {
                    mejorRango = rango;
                    mejorFecha = desde;
                    precios = Precios{ta["PCOST"].asFloat(), ta["PHEXT"].asFloat(), ta["PFACT"].asFloat()};
                }
            }
            deTarifa = precios.has_value();
        }
        // Set when the client has prices for the category but none in force on the report's date.
        // It blocks the worker's own price further down, so the price fields are left as they are.
        bool sinCambio = false;
        if (!precios) {
            // The client's list gives the sale price and nothing else; both costs still come from
            // the worker's row. A works without a client goes straight on to the worker's own
            // price.
            const QString cliente = campoObra(clave.obra, QStringLiteral("CODCLI")).toString().trimmed();
            data::Dataset *pc = m_dm.PrecCli;
            if (!cliente.isEmpty() && pc && pc->active() && !pc->isEmpty()) {
                bool hayFilas = false;
                std::optional<double> precio;
                // The tag ends in FECAPLIC, so rows come in date order and each valid one
                // overwrites the one before. With 20 from 1 January and 22 from 1 June, a report
                // of 15 March keeps 20, because the June row is seen but not taken.
                recorreRango(*pc, QStringLiteral("CODICLI;CODGRP;FECAPLIC"), {cliente, t.catepro}, [&](data::Dataset &r) {
                    hayFilas = true;
                    const QDate aplic = r.fieldByName(QStringLiteral("FECAPLIC")).asDate();
                    if (!aplic.isValid() || aplic <= fecha)
                        precio = r["PRECIO"].asFloat();   // in date order: the last valid one stays
                });
                if (precio)
                    precios = Precios{t.pcosth, t.pcosthext, *precio};
                else if (hayFilas)
                    sinCambio = true;   // only prices dated after the report: the line keeps its own
            }
        }
        // Last resort: the worker's own prices, with the sale price replaced by the PVP of the
        // category's group when that group is found. A PVP of 0 found there replaces it too.
        if (!precios && !sinCambio) {
            double venta = t.pfacthn;
            const QString grupo = m_dm.Profesiones && m_dm.Profesiones->active()
                                      ? m_dm.Profesiones->lookup(QStringLiteral("CODI"), {t.catepro}, QStringLiteral("GRUPO")).toString().trimmed()
                                      : QString();
            if (!grupo.isEmpty() && m_dm.Grupos && m_dm.Grupos->active()) {
                const QVariant pvp = m_dm.Grupos->lookup(QStringLiteral("GRUPO"), {grupo}, QStringLiteral("PVP"));
                if (pvp.isValid())
                    venta = pvp.toDouble();
            }
            precios = Precios{t.pcosth, t.pcosthext, venta};
        }
        // Still empty only in the case of client prices that are all dated later; the line's three
        // prices are then not touched.
        if (precios) {
            ds["PREUCOSTHN"].setAsFloat(precios->costeHn);
            ds["PREUCOSTHE"].setAsFloat(precios->costeHe);
            ds["PREUFACT"].setAsFloat(precios->venta);
        }
        // Set after the prices are on the line, and only when a works' rate supplied them.
        if (v && deTarifa)
            v->PreciosDeTarifa(true);
        ds["NOMBRE"].setAsString(NombreCompleto(t.nom, t.llin1, t.llin2));
        ds["CODCATE"].setAsString(t.catepro);
        ds["PROSUBC"].setAsString(t.codipro);
        // The billed hours start as the sum of both kinds: defaults of 8 normal and 1 extra put 9
        // in CANTFACT. Without a valid date no defaults are worked out.
        if (inserting && fecha.isValid()) {
            const HorasDefecto h = HorasPorDefecto(fecha, festivo, t.soloHoras, configuracionNum("HNDEF"),
                                                   configuracionNum("HEDEFEST"), configuracionNum("HEDEFHIV"));
            ds["CANTHN"].setAsFloat(h.normales);
            ds["CANTHE"].setAsFloat(h.extras);
            ds["CANTFACT"].setAsFloat(h.normales + h.extras);
        }
    }
    if (v) {
        // On a working day a worker paid by plain hours has no separate extra hours, so any on the
        // line are folded into the normal ones: 8 and 1 become 9 and 0. CANTFACT needs no change
        // because the sum is the same. On weekends and holidays both kinds stay apart.
        const bool oculta = t.soloHoras && laborable;
        if (oculta && ds.editing() && ds["CANTHE"].asFloat() != 0) {
            ds["CANTHN"].setAsFloat(ds["CANTHN"].asFloat() + ds["CANTHE"].asFloat());
            ds["CANTHE"].setAsFloat(0);
        }
        v->SoloHoras(oculta);
        if (preguntado)
            v->PreguntaTrabajador();
    }
}

// Serves several datasets: the two totals must exist, while the real cost, the plain-hours flag
// and the category name are looked for with findField and filled only where declared.
void ReglasPartes::PartesPersonalCalcFields(data::Dataset &ds)
{
    const double hn = ds["CANTHN"].asFloat(), he = ds["CANTHE"].asFloat(), chn = ds["PREUCOSTHN"].asFloat();
    ds.fieldByName(QStringLiteral("TOTLINFACT"))
        .setAsCurrency(
            TotalLineaPersonalVenta(ds["CANTFACT"].asFloat(), ds["PREUFACT"].asFloat(), ds["DTO"].asFloat()));
    // TOTLINCOST is worked out from the normal-hour cost alone, extra hours included; the price of
    // the extra hours enters only in TOTLINCOSTREAL. The two differ by design of their formulas,
    // so one cannot stand in for the other.
    ds.fieldByName(QStringLiteral("TOTLINCOST")).setAsCurrency(TotalLineaPersonalCoste(hn, he, chn));
    if (data::Field *real = ds.findField(QStringLiteral("TOTLINCOSTREAL")))
        real->setAsCurrency(TotalLineaPersonalCosteReal(hn, he, chn, ds["PREUCOSTHE"].asFloat()));
    if (data::Field *solo = ds.findField(QStringLiteral("SOLOHORAS")); solo && m_dm.PersonalAux->active())
        solo->setAsBoolean(
            m_dm.PersonalAux->lookup(QStringLiteral("CODI"), {ds["CODI"].asString()}, QStringLiteral("SOLOHORAS"))
                .toBool());
    if (data::Field *cat = ds.findField(QStringLiteral("NOMCATEGORIA")); cat && m_dm.Profesiones->active()) {
        const QString codCate = ds["CODCATE"].asString();
        QString nombre;
        // The name shown is the category's group, and its short description when the group is
        // blank. A line without a category gets a blank name instead of a search for an empty
        // code.
        if (!codCate.isEmpty()) {
            nombre = m_dm.Profesiones->lookup(QStringLiteral("CODI"), {codCate}, QStringLiteral("GRUPO")).toString().trimmed();
            if (nombre.isEmpty())
                nombre = m_dm.Profesiones->lookup(QStringLiteral("CODI"), {codCate}, QStringLiteral("DESCCURTA")).toString().trimmed();
        }
        cat->setAsString(nombre);
    }
}

void ReglasPartes::PartesPersonalBeforeEdit(data::Dataset &ds)
{
    // The report number is called NUMPART in some line tables and NUMPARTE in others, and this
    // handler accepts either. The header is checked here without keeping its lock; the post checks
    // again and keeps it, so a long edit does not hold the report.
    const char *numero = ds.findField(QStringLiteral("NUMPART")) ? "NUMPART" : "NUMPARTE";
    rechazaSiFacturado(ds.fieldByName(QLatin1String(numero)).asInteger(), QStringLiteral("No se puede modificar un parte Facturado."));
}

void ReglasPartes::PartesPersonalBeforePost(data::Dataset &ds)
{
    data::Field &fNum = ds.fieldByName(QStringLiteral("NUMPART"));
    // Read before the header is stored, and read again from the field for the check below, because
    // storing the header can change the number on the line. Testing the old number would check and
    // lock another report.
    const int numPart = fNum.asInteger();
    if (!cabecera(numPart).existe)
        guardaCabeceraDeLinea(ds);
    // The header's lock stays until the line and the report's totals are written.
    rechazaSiFacturado(fNum.asInteger(), QStringLiteral("No se puede modificar un parte Facturado."), true);
}

void ReglasPartes::guardaCabeceraDeLinea(data::Dataset &ds)
{
    data::Field &fNum = ds.fieldByName(QStringLiteral("NUMPART"));
    const int numPart = fNum.asInteger();
    // The report is still being inserted in the window: its header is stored now, through the
    // header rules (a report of the same key, or a number taken meanwhile, decide).
    data::Dataset &aux = *m_dm.PartesAux;
    // The new row goes through PartesAux, so the insertion open in the window's Partes is not
    // disturbed. The key is copied from the line, which received it when it was created.
    int numero = 0;
    {
        data::CursorGuard keep(aux);
        aux.append();
        aux["NOBRA"].setAsString(ds["NOBRA"].asString());
        aux.fieldByName(QStringLiteral("NUMPART")).setAsInteger(numPart);
        aux["NUMPRE"].setAsString(ds["NUMPRE"].asString());
        aux.fieldByName(QStringLiteral("DATA")).setAsDateTime(ds.fieldByName(QStringLiteral("DATA")).asDate());
        aux["TIPO"].setAsString(ds["TIPO"].asString());
        aux.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
        numero = GuardaParteNuevo(aux);
    }
    // The answer is the number the header really has. If the line was carrying 120 and the header
    // is stored as 121, the line moves to 121 before its own post; a 0 leaves the line's number as
    // it was.
    if (numero != 0 && numero != numPart)
        fNum.setAsInteger(numero);
}

// The invoiced check comes before the question, so nobody is asked about a line that cannot go.
// Its lock is kept on past the deletion to cover the re-sum.
void ReglasPartes::PartesPersonalBeforeDelete(data::Dataset &ds)
{
    const int numPart = ds.fieldByName(QStringLiteral("NUMPART")).asInteger();
    rechazaSiFacturado(numPart, QStringLiteral("No se puede eliminar la linea. El parte está Facturado."), true);
    if (ds.tag() == 0 && !data::prompt().confirm(preguntaBorrarLinea(ds)))
        data::Abort();
    // Noted while the row can still be read: once it is deleted, the after-delete handler has no
    // line from which to take the number and key.
    m_borradaNum = numPart;
    m_borradaClave = claveDe(ds, "TIPO");
}

void ReglasPartes::PartesPersonalAfterPost(data::Dataset &ds)
{
    // Runs after the post so that the sums include the line as stored.
    if (!m_borrandoParte)
        ReescribeTotales(ds.fieldByName(QStringLiteral("NUMPART")).asInteger(), claveDe(ds, "TIPO"));
}

void ReglasPartes::resumaBorrada()
{
    // The note is taken and cleared before the re-sum, so it serves a single deletion. A 0 means
    // nothing was noted, and nothing is summed.
    const int numPart = m_borradaNum;
    m_borradaNum = 0;
    if (!m_borrandoParte && numPart != 0)
        ReescribeTotales(numPart, m_borradaClave);
}

void ReglasPartes::PartesPersonalAfterDelete(data::Dataset &)
{
    resumaBorrada();
}

// --- Material and auxiliary-means lines -------------------------------------------------------------

void ReglasPartes::ParteMaterialNewRecord(data::Dataset &ds)
{
    // In this table the report's number is NUMPARTE and its type is TIPPART. TIPO is the line's
    // own kind, set further down, so the header's TIPO must not be copied into it.
    if (cabeceraActual(m_dm)) {
        data::Dataset &p = *m_dm.Partes;
        ds["NOBRA"].setAsString(p["NOBRA"].asString());
        ds.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(p.fieldByName(QStringLiteral("NUMPART")).asInteger());
        ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(p.fieldByName(QStringLiteral("DATA")).asDate());
        ds["TIPPART"].setAsString(p["TIPO"].asString());
        ds["NUMPRE"].setAsString(p["NUMPRE"].asString());
    }
    // Explicit zeros: the sale price of 0 is also what PREUCOSTValidate reads as "not priced yet"
    // on a free line.
    for (const char *f : {"CANT", "PREUCOST", "PREUFACT", "DTO"})
        ds[f].setAsFloat(0);
    // Both links start off; with either one on, BeforeDelete refuses to delete the line.
    ds.fieldByName(QStringLiteral("COMP")).setAsBoolean(false);
    ds.fieldByName(QStringLiteral("COMPFRA")).setAsBoolean(false);
    // DTOVTA is the discount on the sale side and comes from the works. DTO, the one on the cost,
    // stays at 0 until a supplier reference brings its own.
    ds["DTOVTA"].setAsFloat(campoObra(ds["NOBRA"].asString(), QStringLiteral("DTOMAT")).toDouble());
    // A new line had no quantity before, so its whole quantity moves on saving: 5 units count as a
    // change from 0 to 5.
    CantidadAnterior = 0;
    if (VentanaPartes *v = VentanaActiva()) {
        // The page open in the window decides the kind: "M" on the materials page, "X" for
        // auxiliary means. With no window the caller has to set TIPO.
        const bool material = v->PaginaMateriales();
        ds["TIPO"].setAsString(material ? QStringLiteral("M") : QStringLiteral("X"));
        v->LineaNueva(material ? TipoTotal::Material : TipoTotal::MediosAuxiliares);
    }
}

// Finds the material from whatever was typed, trying the second code, the EAN, a supplier's
// reference and finally the code itself, and stopping at the first hit. A blank text changes
// nothing: the line keeps its material.
void ReglasPartes::ParteMaterialCODMATSetText(data::Field &f, const QString &text)
{
    data::Dataset &ds = f.dataSet();
    data::Dataset &ma = *m_dm.MaterialesAux;
    QString codigo;
    struct RefProveedor {
        double pcost = 0, pvp = 0, dto = 0;
        QString codipro, refpro;
    };
    // Filled only when the text was a supplier's reference. It then names the supplier as well as
    // the material, and its prices are used below ahead of the card's.
    std::optional<RefProveedor> ref;
    const QString typed = text.trimmed();
    if (!typed.isEmpty()) {
        codigo = ma.lookup(QStringLiteral("CODI2"), {typed}, QStringLiteral("CODI")).toString();
        if (codigo.isEmpty())
            codigo = ma.lookup(QStringLiteral("EAN"), {typed}, QStringLiteral("CODI")).toString();
        if (codigo.isEmpty() && m_dm.PreciosProveedorAux && m_dm.PreciosProveedorAux->active()) {
            data::Dataset &pp = *m_dm.PreciosProveedorAux;
            data::CursorGuard keep(pp);
            abreVista(pp, QStringLiteral("REFPRO"));
            if (pp.findKey({typed})) {
                codigo = pp["CODMAT"].asString();
                ref = RefProveedor{pp["PCOST"].asFloat(), pp["PVP"].asFloat(), pp["DTO"].asFloat(),
                                   pp["CODIPRO"].asString(), pp["REFPRO"].asString()};
            }
        }
        if (codigo.isEmpty())
            codigo = CodigoMaterialTecleado(typed);
    }
    if (codigo.isEmpty())
        return;
    VentanaPartes *v = VentanaActiva();
    // Tells the window which grid to send the user back to when the code is refused; without a
    // window it counts as material.
    const TipoTotal pagina = v && !v->PaginaMateriales() ? TipoTotal::MediosAuxiliares : TipoTotal::Material;
    struct Ficha {
        QString unidad, desc, codprov;
        double pcoste = 0, pvp1 = 0;
    };
    // The card is copied so that the cursor of MaterialesAux can go back before messages are shown
    // or the line is written.
    std::optional<Ficha> ficha;
    {
        data::CursorGuard keep(ma);
        abreVista(ma, QStringLiteral("CODI"));
        if (ma.findKey({codigo}))
            ficha = Ficha{ma["UNIDAD"].asString(), ma["DESCRIPCIO"].asString(), ma["CODPROV"].asString(),
                          ma["PCOSTE"].asFloat(), ma["PVP1"].asFloat()};
    }
    if (!ficha) {
        // The free-line code is accepted without a card; any other code must have one.
        if (codigo != kMaterialLibre) {
            data::prompt().message(data::MessageKind::Question, data::caption::Error,
                                   QStringLiteral("El Material ") + codigo + QStringLiteral(" NO existe."), data::Buttons::Ok);
            if (v)
                v->CodigoRechazado(pagina);
            data::Abort();
        }
        // The free line has no card: the code stays on the line, nothing else changes.
        f.setText(codigo);
        return;
    }
    // With the dataset only browsing, the line is brought up to date from its card: if
    // description, cost and sale price already agree nothing is opened, otherwise the edit starts
    // here and is left for the caller to post. The code field is not rewritten on this path.
    if (!ds.editing()) {
        if (ds["DESC"].asString() == ficha->desc && ds["PREUCOST"].asFloat() == ficha->pcoste
            && ds["PREUFACT"].asFloat() == ficha->pvp1)
            return;
        ds.edit();
        ds["UD"].setAsString(ficha->unidad);
        ds["DESC"].setAsString(ficha->desc);
        ds["PREUCOST"].setAsFloat(ficha->pcoste);
        ds["PREUFACT"].setAsFloat(ficha->pvp1);
        return;
    }
    f.setText(codigo);
    ds["UD"].setAsString(ficha->unidad);
    ds["DESC"].setAsString(ficha->desc);
    // A reference sets the supplier's prices, discount and codes. Through the card the line gets
    // the card's prices and usual supplier, and keeps the DTO it had. The supplier matters later
    // too: on saving it decides whether the supplier's price or the card's is updated.
    if (ref) {
        ds["PREUCOST"].setAsFloat(ref->pcost);
        ds["PREUFACT"].setAsFloat(ref->pvp);
        ds["DTO"].setAsFloat(ref->dto);
        ds["CODIPRO"].setAsString(ref->codipro);
        ds["CODIMATPRO"].setAsString(ref->refpro);
    } else {
        ds["PREUCOST"].setAsFloat(ficha->pcoste);
        ds["PREUFACT"].setAsFloat(ficha->pvp1);
        ds["CODIPRO"].setAsString(ficha->codprov);
    }
}

// Proposes a sale price for a new free line from its cost plus INCCOSVTA per cent: a cost of 10
// with 20 gives 12. It acts while the sale price is still 0, so a price typed or proposed before
// is not overwritten when the cost is corrected.
void ReglasPartes::ParteMaterialPREUCOSTValidate(data::Field &f)
{
    data::Dataset &ds = f.dataSet();
    if (ds.state() == data::DatasetState::Insert && ds["CODMAT"].asString() == kMaterialLibre
        && ds["PREUFACT"].asFloat() == 0)
        ds["PREUFACT"].setAsFloat(f.asFloat() * (1 + configuracionNum("INCCOSVTA") / 100.0));
}

// Line amounts for the grid, multiplied from the unrounded net price. The company's decimals are
// not applied here, so an amount may differ slightly from the one ParteMaterialAuxCalcFields gives
// for the same line.
void ReglasPartes::ParteMaterialCalcFields(data::Dataset &ds)
{
    const double cant = ds["CANT"].asFloat();
    const double neto = PrecioNeto(ds["PREUCOST"].asFloat(), ds["DTO"].asFloat());
    ds.fieldByName(QStringLiteral("PREUCOSTNET")).setAsFloat(neto);
    ds.fieldByName(QStringLiteral("TOTLINCOST")).setAsCurrency(data::Currency::fromDouble(cant * neto));
    ds.fieldByName(QStringLiteral("TOTLINFACT"))
        .setAsCurrency(data::Currency::fromDouble(cant * PrecioNeto(ds["PREUFACT"].asFloat(), ds["DTOVTA"].asFloat())));
    // Present only in datasets that declare it. The mark needs a selected offer for the same
    // works, material and supplier; when no such offer is found the empty answer reads as false.
    if (data::Field *oferta = ds.findField(QStringLiteral("lOFERTA"))) {
        bool sel = false;
        if (m_dm.Ofertas && m_dm.Ofertas->active())
            sel = m_dm.Ofertas
                      ->lookup(QStringLiteral("NOBRA;CODMAT;CODPROV"),
                               {ds["NOBRA"].asString(), ds["CODMAT"].asString(), ds["CODIPRO"].asString()},
                               QStringLiteral("SELECTED"))
                      .toBool();
        oferta->setAsBoolean(sel);
    }
}

void ReglasPartes::ParteMaterialAuxCalcFields(data::Dataset &ds)
{
    const double cant = ds["CANT"].asFloat();
    // The unit price and the line total are each rounded to the company's decimals, the same way
    // the report totals count material lines.
    const int pu = decimalesPU(), tot = decimalesTotal();
    ds.fieldByName(QStringLiteral("TOTLINCOST"))
        .setAsCurrency(TotalLineaMaterial(cant, ds["PREUCOST"].asFloat(), ds["DTO"].asFloat(), pu, tot));
    ds.fieldByName(QStringLiteral("TOTLINFACT"))
        .setAsCurrency(TotalLineaMaterial(cant, ds["PREUFACT"].asFloat(), ds["DTOVTA"].asFloat(), pu, tot));
}

void ReglasPartes::ParteMaterialBeforeEdit(data::Dataset &ds)
{
    rechazaSiFacturado(ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger(), QStringLiteral("No se puede modificar un parte Facturado"));
    // Taken before the user changes anything. The quantity is the base for the stock difference
    // after saving, and both values let BeforePost see whether a line tied to a warehouse document
    // was altered.
    CantidadAnterior = ds["CANT"].asFloat();
    MaterialAnterior = ds["CODMAT"].asString();
}

void ReglasPartes::ParteMaterialBeforePost(data::Dataset &ds)
{
    // A line written for a warehouse line has the warehouse line's material and quantity: the
    // warehouse line moved the stock and is deleted with it, so they change in the document
    // only. A changed quantity goes back to the stored one and the rest of the edit stays to
    // be saved; a changed material (which refilled the line from its card) drops the edit.
    if (ds.tag() != -1 && ds.state() == data::DatasetState::Edit && ds.fieldByName(QStringLiteral("NUMDOC")).asInteger() != 0
        && (ds["CANT"].asFloat() != CantidadAnterior || ds["CODMAT"].asString() != MaterialAnterior)) {
        // With 5 stored and 8 typed, the line returns to 5, the message is shown and this post
        // stops. Posting again then passes the test, and the other changes of the edit are saved.
        const int documento = ds.fieldByName(QStringLiteral("NUMDOC")).asInteger();
        if (ds["CODMAT"].asString() != MaterialAnterior)
            ds.cancel();
        else
            ds["CANT"].setAsFloat(CantidadAnterior);
        data::prompt().error(QStringLiteral("La línea viene del documento de almacén ") + QString::number(documento)
                                 + QStringLiteral(".\r\nSu material y su cantidad se cambian en el documento."),
                             data::caption::Error);
        data::Abort();
    }
    // A line without a material of the catalogue is a free line only with its text: with
    // neither a material nor a description it would carry nothing to the cost control and the
    // invoice but its amounts.
    if (ds.tag() == 0 && !RestaurandoLineas) {
        // A blank code and the free-line code are treated alike, and a description of spaces
        // counts as none.
        const QString codigo = ds["CODMAT"].asString().trimmed();
        if ((codigo.isEmpty() || codigo == kMaterialLibre) && ds["DESC"].asString().trimmed().isEmpty()) {
            data::prompt().error(QStringLiteral("El código del material no puede estar en blanco"), data::caption::ErrorDatos);
            data::Abort();
        }
    }
    // An interactive line of the same works follows the number of the stored header on screen:
    // with 120 on the line and 121 on the header it is moved to 121. While the header is being
    // edited, or has number 0, the line keeps its own. It must run before the check below, which
    // locks the report of the final number.
    if (ds.tag() == 0 && cabeceraActual(m_dm) && !m_dm.Partes->editing()) {
        const int numPart = m_dm.Partes->fieldByName(QStringLiteral("NUMPART")).asInteger();
        if (numPart != 0 && ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger() != numPart
            && ds["NOBRA"].asString() == (*m_dm.Partes)["NOBRA"].asString())
            ds.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(numPart);
    }
    // The header's lock stays until the line, its stock and the report's totals are written.
    rechazaSiFacturado(ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger(), QStringLiteral("No se puede modificar un parte Facturado"),
                       true);
}

// Updates the material card from a saved line under the company's price policy. A code without a
// card ends the work quietly, with nothing written.
void ReglasPartes::preciosFicha(data::Dataset &linea)
{
    data::Dataset &ma = *m_dm.MaterialesAux;
    {
        data::CursorGuard keep(ma);
        abreVista(ma, QStringLiteral("CODI"));
        if (!ma.findKey({linea["CODMAT"].asString()}))
            return;
        const int politica = int(configuracionNum("TIPACTPREU"));
        // The cost goes to the card net of its discount, but whether the line has a price is
        // judged on the cost before it: a line at 10 with a 100 per cent discount still counts as
        // priced. The sale price goes in as typed, without DTOVTA. Under the lowest-price policy,
        // a card at 12 and a net of 10 leave 10.
        const double neto = PrecioNeto(linea["PREUCOST"].asFloat(), linea["DTO"].asFloat());
        const double venta = linea["PREUFACT"].asFloat();
        ma.edit();
        ma["PCOSTE"].setAsFloat(
            PrecioFichaActualizado(politica, ma["PCOSTE"].asFloat(), neto, linea["PREUCOST"].asFloat() != 0));
        ma["PVP1"].setAsFloat(PrecioFichaActualizado(politica, ma["PVP1"].asFloat(), venta, venta != 0));
        ma.post();
    }
    // The card was changed through another dataset, so the visible one is reloaded, except while
    // someone is editing in it.
    if (m_dm.Materiales && m_dm.Materiales->active() && !m_dm.Materiales->editing())
        m_dm.Materiales->refresh();
}

// Keeps one price row for each pair of supplier and material, updating it if found and adding it
// if not. The sale price is written only when ACTPVPPROV is on.
void ReglasPartes::precioProveedor(data::Dataset &linea)
{
    data::Dataset &pp = *m_dm.PreciosProveedorAux;
    const bool actPvp = configuracion("ACTPVPPROV");
    const QString refPro = linea["CODIMATPRO"].asString();
    bool nueva = false;
    {
        data::CursorGuard keep(pp);
        abreVista(pp, QStringLiteral("CODIPRO;CODMAT"));
        if (pp.findKey({linea["CODIPRO"].asString(), linea["CODMAT"].asString()})) {
            pp.edit();
            // A 0 on the line means no price and does not wipe a stored one: a row at 10 stays at
            // 10. A newly added row, by contrast, takes the line's cost as it is.
            if (linea["PREUCOST"].asFloat() != 0)
                pp["PCOST"].setAsFloat(linea["PREUCOST"].asFloat());
            if (actPvp && linea["PREUFACT"].asFloat() != 0)
                pp["PVP"].setAsFloat(linea["PREUFACT"].asFloat());
        } else {
            nueva = true;
            pp.append();
            pp["CODIPRO"].setAsString(linea["CODIPRO"].asString());
            pp["CODMAT"].setAsString(linea["CODMAT"].asString());
            pp["PCOST"].setAsFloat(linea["PREUCOST"].asFloat());
            if (actPvp)
                pp["PVP"].setAsFloat(linea["PREUFACT"].asFloat());
        }
        // The discount is copied even when it is 0, so dropping it on a line drops it for the
        // supplier. The reference is replaced only by a non-blank one, and the date is the line's,
        // not the day of the post.
        pp["DTO"].setAsFloat(linea["DTO"].asFloat());
        if (!refPro.isEmpty())
            pp["REFPRO"].setAsString(refPro);
        pp.fieldByName(QStringLiteral("DATA")).setAsDateTime(linea.fieldByName(QStringLiteral("DATA")).asDate());
        pp.post();
    }
    // Only a new row calls for reloading the visible list here; a changed price does not.
    if (nueva && m_dm.PreciosProveedor && m_dm.PreciosProveedor->active() && !m_dm.PreciosProveedor->editing())
        m_dm.PreciosProveedor->refresh();
}

void ReglasPartes::ParteMaterialAfterPost(data::Dataset &ds)
{
    if (m_borrandoParte)
        return;
    // Under any mark other than 0 the line updates neither prices nor stock here and just has its
    // report summed again. The remembered quantity is cleared on both paths so it cannot leak into
    // the next line.
    if (ds.tag() == 0) {
        LineaMaterialGuardada(ds, CantidadAnterior, true);
    } else {
        CantidadAnterior = 0;
        ReescribeTotales(ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger(), claveDe(ds, "TIPPART"));
    }
}

void ReglasPartes::LineaMaterialGuardada(data::Dataset &ds, double cantidadAnterior, bool precios)
{
    const QString codigo = ds["CODMAT"].asString();
    const bool conFicha = !codigo.isEmpty() && codigo != kMaterialLibre;
    if (precios) {
        // The supplier on the line chooses where its price goes: to that supplier's list if there
        // is one, to the card if there is none. The card also needs both settings on and, when the
        // report window exists, its consent. Free lines and blank codes update neither.
        const bool sinProveedor = ds["CODIPRO"].asString().trimmed().isEmpty();
        if (conFicha && sinProveedor && configuracion("ACTPREUS") && configuracion("ACTPREMAT")
            && (!FrmPartes() || FrmPartes()->ActualizaPreciosMateriales()))
            preciosFicha(ds);
        if (conFicha && !sinProveedor)
            precioProveedor(ds);
    }
    // Old and new quantities go together so that an edit counts as its difference: from 5 to 8 is
    // a change of 3, not of 8.
    if (configuracion("STOCKPART"))
        MueveStock(codigo, cantidadAnterior, ds["CANT"].asFloat());
    CantidadAnterior = 0;
    ReescribeTotales(ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger(), claveDe(ds, "TIPPART"));
}

QString ReglasPartes::borraLineaAlmacen(data::Dataset &linea)
{
    // NUMRECMOV holds the position of the warehouse row and is used below as a bookmark.
    const uint32_t recno = uint32_t(linea["NUMRECMOV"].asFloat());
    data::Dataset *det = m_dm.DetExistencias;
    data::Dataset *aux = m_dm.DetExistenciasAux;
    QString tipo;
    if (!det || !aux || !aux->active())
        return tipo;
    {
        // The mark lasts for this block only and tells the warehouse handlers that the deletion
        // comes from a report line.
        data::TagGuard<data::Dataset> mark(*det, 2);
        data::ControlsGuard quiet(*det);
        try {
            data::CursorGuard keep(*aux);
            // Any range or filter is lifted and the data reloaded before the bookmark is tested,
            // because a row outside the current view could pass for one already gone.
            aux->cancelRange();
            aux->setFiltered(false);
            aux->refresh();
            // A warehouse line already gone leaves nothing to delete.
            if (aux->bookmarkValid(recno)) {
                aux->gotoBookmark(recno);
                // Read before the deletion, as the caller needs the kind to decide about the stock
                // and the row is gone afterwards.
                tipo = aux->fieldByName(QStringLiteral("TIPO")).asString().trimmed();
                aux->deleteRecord();
            }
        } catch (const data::DataError &e) {
            // The error is shown and turned into an Abort, which stops the report line's own
            // deletion: the two lines go together or not at all.
            data::prompt().error(e.message(), data::caption::Error);
            data::Abort();
        }
    }
    if (det->active() && !det->editing())
        det->refresh();
    return tipo;
}

void ReglasPartes::liberaLineaMaterial(data::Dataset &linea, bool mueve)
{
    const bool stockPart = configuracion("STOCKPART");
    // Both the document and the row position are needed to count as written for a warehouse line;
    // with either at 0 the line is handled as the report's own.
    const bool almacen = linea["NUMDOC"].asFloat() != 0 && linea["NUMRECMOV"].asFloat() != 0;
    if (almacen) {
        // A line written for a warehouse line never moved stock itself: the warehouse line
        // did, and its own rules take back exactly what it moved (a material without stock
        // control included) as it goes.
        if (purchasing::ReglasAlmacen *almacen = purchasing::ReglasDeAlmacen(m_dm)) {
            // Inside this block the name almacen is the warehouse rules object and hides the flag
            // of the same name; the flag is visible again at the test that closes the method.
            try {
                almacen->BorraLineaDeParte(uint32_t(linea["NUMRECMOV"].asFloat()));
            } catch (const data::DataError &e) {
                data::prompt().error(e.message(), data::caption::Error);
                data::Abort();
            }
            return;
        }
        // Without the warehouse rules (a program without the warehouse) the line goes as a
        // plain row, and the quantity comes back as its kind moved it: nothing for a works
        // return sent straight to the supplier (kind "3"), which never went through the warehouse.
        static const QString kDevolucionObraProveedor = QStringLiteral("3");
        if (borraLineaAlmacen(linea) == kDevolucionObraProveedor)
            return;
    }
    // Two cases reach the stock: the report moves stock and the line is not marked against it, or
    // the line came from the warehouse while STOCKPART is off. A line of 5 goes from 5 to 0. With
    // STOCKPART on and mark -1 nothing moves, and a plain line with it off had moved nothing.
    if ((stockPart && mueve) || (almacen && !stockPart))
        MueveStock(linea["CODMAT"].asString(), linea["CANT"].asFloat(), 0);
}

// All refusals and the question come before liberaLineaMaterial, because that call already changes
// the warehouse and the stock; a refusal after it would leave a line whose quantity had been given
// back.
void ReglasPartes::ParteMaterialBeforeDelete(data::Dataset &ds)
{
    const int numPart = ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    rechazaSiFacturado(numPart, QStringLiteral("No se puede eliminar la linea. El parte está Facturado."), true);
    // A line linked through COMP or COMPFRA is refused under any mark, bulk work included.
    if (ds.fieldByName(QStringLiteral("COMP")).asBoolean() || ds.fieldByName(QStringLiteral("COMPFRA")).asBoolean()) {
        data::prompt().error(kLineaEnlazada, data::caption::Error);
        data::Abort();
    }
    if (ds.tag() == 0 && !data::prompt().confirm(preguntaBorrarLinea(ds)))
        data::Abort();
    liberaLineaMaterial(ds, ds.tag() != -1);
    m_borradaNum = numPart;
    m_borradaClave = claveDe(ds, "TIPPART");
}

void ReglasPartes::ParteMaterialAfterDelete(data::Dataset &)
{
    resumaBorrada();
}

void ReglasPartes::ParteMaterialAuxBeforeDelete(data::Dataset &ds)
{
    // Without this exit a whole-report deletion would return each quantity twice, once there and
    // once here. For a single line the quantity goes back in full, for example from 5 to 0.
    if (m_borrandoParte)
        return;   // the report's deletion gives the stock back itself
    MueveStock(ds["CODMAT"].asString(), ds["CANT"].asFloat(), 0);
}

// --- Subcontract lines -------------------------------------------------------------------------

void ReglasPartes::ParteIndustrialesNewRecord(data::Dataset &ds)
{
    // Here TIPO is the report's type, as in the labour lines, while the number field is NUMPARTE,
    // as in the material lines.
    if (cabeceraActual(m_dm)) {
        data::Dataset &p = *m_dm.Partes;
        ds["NOBRA"].setAsString(p["NOBRA"].asString());
        ds.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(p.fieldByName(QStringLiteral("NUMPART")).asInteger());
        ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(p.fieldByName(QStringLiteral("DATA")).asDate());
        ds["TIPO"].setAsString(p["TIPO"].asString());
        ds["NUMPRE"].setAsString(p["NUMPRE"].asString());
    }
    for (const char *f : {"PCOST", "PFACT", "CANT"})
        ds[f].setAsFloat(0);
    ds.fieldByName(QStringLiteral("COMP")).setAsBoolean(false);
    ds["DTO"].setAsFloat(campoObra(ds["NOBRA"].asString(), QStringLiteral("DTOIND")).toDouble());
    if (VentanaPartes *v = VentanaActiva())
        v->LineaNueva(TipoTotal::Industriales);
}

// The code is stored only after the supplier has been found, so a refused one never reaches the
// line. As with workers it is padded to five characters before the search.
void ReglasPartes::ParteIndustrialesCODPROVSetText(data::Field &f, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;   // an emptied box names no supplier: the line keeps its own
    const QString codigo = core::PadZeros(text.trimmed(), 5);
    // Asking for the code by the code is a plain test of existence: a valid answer means the
    // supplier is there.
    if (m_dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("CODI")).isValid()) {
        f.setText(codigo);
        return;
    }
    data::prompt().error(QStringLiteral("El Proveedor ") + codigo + QStringLiteral(" NO existe."), data::caption::Error);
    if (VentanaPartes *v = VentanaActiva())
        v->CodigoRechazado(TipoTotal::Industriales);
    data::Abort();
}

// One formula gives both amounts: the cost takes off DTO and the sale takes off DTOVTA.
void ReglasPartes::ParteIndustrialesCalcFields(data::Dataset &ds)
{
    const double cant = ds["CANT"].asFloat();
    ds.fieldByName(QStringLiteral("TOTCOST"))
        .setAsCurrency(TotalLineaIndustrial(cant, ds["PCOST"].asFloat(), ds["DTO"].asFloat()));
    ds.fieldByName(QStringLiteral("TOTFACT"))
        .setAsCurrency(TotalLineaIndustrial(cant, ds["PFACT"].asFloat(), ds["DTOVTA"].asFloat()));
}

void ReglasPartes::ParteIndustrialesBeforePost(data::Dataset &ds)
{
    // The header's lock stays until the line and the report's totals are written.
    rechazaSiFacturado(ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger(), QStringLiteral("No se puede modificar un parte Facturado."),
                       true);
}

void ReglasPartes::ParteIndustrialesBeforeDelete(data::Dataset &ds)
{
    const int numPart = ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    rechazaSiFacturado(numPart, QStringLiteral("No se puede eliminar la linea. El parte está Facturado."), true);
    if (ds.tag() == 0 && !data::prompt().confirm(preguntaBorrarLinea(ds)))
        data::Abort();
    // The supplier's work texts are tied to the line by the report's key and the supplier code,
    // not by a line number, so they are removed by that range. It is done after the question,
    // since a "no" must leave the texts in place.
    const ClaveParte clave = claveDe(ds, "TIPO");
    borraRango(*m_trabajoInd, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV"),
               {clave.obra, clave.presup, clave.tipo, clave.fecha, ds["CODPROV"].asString()}, {});
    // The texts went through the rules' own cursor, so the dataset on screen still shows them
    // until it is reloaded; an edit open in it is left alone.
    if (m_dm.TrabajoInd && m_dm.TrabajoInd->active() && !m_dm.TrabajoInd->editing())
        m_dm.TrabajoInd->refresh();
    m_borradaNum = numPart;
    m_borradaClave = clave;
}

void ReglasPartes::ParteIndustrialesAfterPost(data::Dataset &ds)
{
    if (!m_borrandoParte)
        ReescribeTotales(ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger(), claveDe(ds, "TIPO"));
}

void ReglasPartes::ParteIndustrialesAfterDelete(data::Dataset &)
{
    resumaBorrada();
}

void ReglasPartes::TrabajoIndNewRecord(data::Dataset &ds)
{
    data::Dataset &l = *m_dm.ParteIndustriales;
    // A work text takes its key from the current subcontract line, not from the header. With no
    // such line the new row stays blank; one still being inserted is enough.
    if (!l.active() || (l.isEmpty() && !l.editing()))
        return;
    ds["NOBRA"].setAsString(l["NOBRA"].asString());
    ds["NUMPRE"].setAsString(l["NUMPRE"].asString());
    ds["TIPO"].setAsString(l["TIPO"].asString());
    ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(l.fieldByName(QStringLiteral("DATA")).asDate());
    ds.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(l.fieldByName(QStringLiteral("NUMPARTE")).asInteger());
}

void ReglasPartes::TrabajoIndBeforePost(data::Dataset &ds)
{
    data::Dataset &l = *m_dm.ParteIndustriales;
    if (!l.active() || (l.isEmpty() && !l.editing()))
        return;
    // Project and type are completed only if blank, so values already on the text are respected.
    if (ds["NUMPRE"].asString().isEmpty())
        ds["NUMPRE"].setAsString(l["NUMPRE"].asString());
    if (ds["TIPO"].asString().isEmpty())
        ds["TIPO"].setAsString(l["TIPO"].asString());
    // The number, unlike the two fields above, is brought into line even when already filled: if
    // the line now has 121 and the text still says 120, the text is stored with 121.
    const int numero = l.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    if (ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger() != numero)
        ds.fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(numero);
}

} // namespace workreports
