/*
 * Answers the work-report window's questions about a works, its projects, a report's type, key,
 * totals and print date, and fills in a labour line or the header card. The functions keep no
 * state of their own: they read the datasets of the TDMGeneral passed in, and the works' folder
 * when budgets matter. Entering a report draws on AceptaObraParaPartes and ObraConTipoFacturacion
 * for the works, ProyectosDeParte for the projects, and TipoParteDeProyecto, which takes the
 * conPresupuestos that ProyectosDeParte found. Lookups go through auxiliary datasets, mostly under
 * a CursorGuard. Pure decisions such as DecideEstadoObra, TipoParteNuevo and FechaSeguridad stand
 * apart from the functions that read tables or prompt.
 */
#include "workreports/ReglasVentanaPartes.h"

#include "core/CarpetaObra.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "workreports/ReglasComun.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace workreports {

namespace {

// Gives an invalid QVariant when the register is not open, which ObraConTipoFacturacion tells
// apart from an empty value; callers that go straight to toString() see both as empty text.
QVariant campoRegistro(TDMGeneral &dm, const QString &obra, const char *field)
{
    data::Dataset *o = dm.ObrasAux;
    if (!o || !o->active())
        return {};
    return o->lookup(QStringLiteral("NUMP"), {obra.trimmed()}, QLatin1String(field));
}

// A setting counts as off when the table is closed or has no row, or when the field does not
// exist, so a Configuracion table without the column is accepted.
bool configuracion(TDMGeneral &dm, const char *field)
{
    data::Dataset *c = dm.Configuracion;
    return c && c->active() && !c->isEmpty() && c->findField(QLatin1String(field))
           && c->fieldByName(QLatin1String(field)).asBoolean();
}

// The works folder of the register's UBICACION under the data root; empty when the row names
// none. A text that is no folder name ("../outside") is refused with its message, never
// joined to the root: what lies outside the data root is never read.
QString carpetaObra(TDMGeneral &dm, const QString &obra)
{
    const QString ubic = campoRegistro(dm, obra, "UBICACION").toString().trimmed();
    if (ubic.isEmpty())
        return {};
    return core::RutaCarpetaObra(dm.CarpetaObras, ubic);
}

} // namespace

// Only the first letter after trimming counts, and case matters: " E" asks, "F" refuses, while "e"
// or "C" falls through to Acepta. Blank text is tested first because it leads to a write, not to a
// plain acceptance.
DecisionEstadoObra DecideEstadoObra(const QString &estado)
{
    const QString e = estado.trimmed().left(1);
    if (e.isEmpty())
        return DecisionEstadoObra::PasaAEnCurso;
    if (e == QLatin1String("E") || e == QLatin1String("N"))
        return DecisionEstadoObra::Pregunta;
    if (e == QLatin1String("F"))
        return DecisionEstadoObra::Finalizada;
    if (e == QLatin1String("R"))
        return DecisionEstadoObra::NoAceptada;
    return DecisionEstadoObra::Acepta;
}

// Works in two steps: the state is read under a guard that ends with the try block, then the
// decision is carried out. No guard is therefore held while the user is being asked, and enCurso
// has to find the row again before writing.
bool AceptaObraParaPartes(TDMGeneral &dm, const QString &obra)
{
    const QString codigo = obra.trimmed();
    data::Dataset &obras = *dm.ObrasAux;
    QString estado;
    try {
        data::CursorGuard keep(obras);
        abreVista(obras, QStringLiteral("NUMP"));
        // Refreshed before the search so that the decision rests on the stored state and not on
        // what the cursor had already loaded.
        obras.refresh();
        if (!obras.findKey({codigo}))
            return true;   // not in the register: the works field's own check speaks
        estado = obras.fieldByName(QStringLiteral("ESTADO")).asString();
    } catch (const data::AbortError &) {
        // An abort refuses the works without a message from here; other exceptions are shown with
        // their text below.
        return false;
    } catch (const std::exception &e) {
        data::prompt().error(QStringLiteral("No se ha podido leer el estado de la obra ") + codigo + QStringLiteral(".\r\n")
                                 + QString::fromUtf8(e.what()),
                             data::caption::Error);
        return false;
    }
    // Writes "C" on the works' row; a failure is told and the row left as it was.
    auto enCurso = [&]() -> bool {
        try {
            data::CursorGuard keep(obras);
            abreVista(obras, QStringLiteral("NUMP"));
            if (!obras.findKey({codigo}))
                return false;
            obras.edit();
            // A failed write must not leave the shared ObrasAux in edit mode, so the edit is
            // cancelled before the exception goes on to the outer handlers. editing() is checked
            // first because the edit may already be over by then.
            try {
                obras.fieldByName(QStringLiteral("ESTADO")).setAsString(QStringLiteral("C"));
                obras.post();
            } catch (...) {
                if (obras.editing())
                    obras.cancel();
                throw;
            }
            return true;
        } catch (const data::AbortError &) {
            return false;
        } catch (const std::exception &e) {
            data::prompt().error(QStringLiteral("No se ha podido cambiar el estado de la obra ") + codigo
                                     + QStringLiteral(" a En Curso.\r\n") + QString::fromUtf8(e.what()),
                                 data::caption::Error);
            return false;
        }
    };
    switch (DecideEstadoObra(estado)) {
    case DecisionEstadoObra::Acepta:
        return true;
    case DecisionEstadoObra::PasaAEnCurso:
        return enCurso();
    case DecisionEstadoObra::Pregunta: {
        // Only "E" and "N" lead to this case, so whatever does not start with "E" is "N".
        const QString como = estado.trimmed().startsWith(QLatin1Char('E')) ? QStringLiteral("En Estudio")
                                                                           : QStringLiteral("Pendiente de Inicio");
        if (!data::prompt().confirm(QStringLiteral("La obra está marcada como ") + como
                                        + QStringLiteral("\n\r¿ Desea modificar el estado a En Curso?"),
                                    QStringLiteral("Pregunta ")))
            return false;
        return enCurso();
    }
    case DecisionEstadoObra::Finalizada:
        data::prompt().warn(QStringLiteral("La obra se encuentra finalizada. \n\rNo se pueden insertar partes en una obra Finalizada"),
                            data::caption::Aviso);
        return false;
    case DecisionEstadoObra::NoAceptada:
        data::prompt().warn(QStringLiteral("La obra se ha marcado como NO ACEPTADA.\n\rNo se pueden insertar partes en una obra en este estado"),
                            data::caption::Aviso);
        return false;
    }
    // Every enum value returns inside the switch; this line refuses the works should a value be
    // added there without a case.
    return false;
}

bool ObraConTipoFacturacion(TDMGeneral &dm, const QString &obra)
{
    // The invalid value has to be tested on the QVariant, since as text it would look like an
    // empty TIPO. So "A" passes, "" and "0" are refused, and no value at all passes.
    const QVariant tipo = campoRegistro(dm, obra, "TIPO");
    const QString t = tipo.toString().trimmed();
    if (!tipo.isValid() || (!t.isEmpty() && t != QLatin1String("0")))
        return true;   // not in the register: nothing to judge here
    data::prompt().error(QStringLiteral("La obra no tiene asignado tipo de facturación.\r\nNo pueden introducirse partes en esta obra"),
                         data::caption::Error);
    return false;
}

// The comparison is exact, with no trimming: numPre must be written as it is in the list.
int ProyectosParte::indice(const QString &numPre) const
{
    for (int i = 0; i < proyectos.size(); ++i)
        if (proyectos[i].numPre == numPre)
            return i;
    return -1;
}

// Without a folder the result keeps its defaults: no projects, not even "0000" when ACCBASE is
// set. The company setting is looked at first and the works card only when that is off, so either
// one is enough to add "0000".
ProyectosParte ProyectosDeParte(TDMGeneral &dm, const QString &obra)
{
    ProyectosParte out;
    const QString carpeta = carpetaObra(dm, obra);
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        return out;
    out.carpeta = true;
    bool accBase = configuracion(dm, "ACCBASE");
    data::Connection con(carpeta);
    if (!accBase && con.tableExists(QStringLiteral("FITPRE.DBF"))) {
        data::Table ficha(con, QStringLiteral("FITPRE.DBF"));
        ficha.open();
        // Only the row the card stands on after opening is read; an empty card or one without the
        // ACCBASE column leaves the setting off.
        accBase = !ficha.isEmpty() && ficha.findField(QStringLiteral("ACCBASE"))
                  && ficha.fieldByName(QStringLiteral("ACCBASE")).asBoolean();
    }
    // A missing service throws, because an empty list would read as a works without budgets.
    const auto &lista = serviciosPartes().proyectosObra;
    if (!lista)
        throw data::DataError(QStringLiteral("Falta el servicio de proyectos de obra de los partes de trabajo"));
    // Every root, to know whether the works has budgets at all; only those in force offered.
    for (const ProyectoObra &p : lista(obra.trimmed(), QString(), false)) {
        // Set before the state is tested: a works whose only root is in state "X" gives
        // conPresupuestos true with no root offered.
        out.conPresupuestos = true;
        const QString e = p.estado.trimmed();
        if (e.isEmpty() || e == QLatin1String("D"))
            out.proyectos << p;
    }
    if (accBase)
        out.proyectos << ProyectoObra{QStringLiteral("0000"), campoRegistro(dm, obra, "DENOM").toString().trimmed(), {}};
    // The order is that of text, so "0000" comes before "0001" although it was added last. Being
    // stable, the sort keeps a budget root that is also numbered "0000" ahead of the added one,
    // and indice would return that root.
    std::stable_sort(out.proyectos.begin(), out.proyectos.end(),
                     [](const ProyectoObra &a, const ProyectoObra &b) { return a.numPre < b.numPre; });
    return out;
}

// The first text that is not blank wins: "1" with "P" gives "1", blank with "P" gives "P", and two
// blanks give "A". The value is not checked against ValoresTipoParte.
QString TipoParteNuevo(const QString &tipoFactProyecto, const QString &tipoObra)
{
    const QString p = tipoFactProyecto.trimmed();
    if (!p.isEmpty())
        return p;
    const QString o = tipoObra.trimmed();
    return o.isEmpty() ? QStringLiteral("A") : o;
}

// A missing folder, card or matching row leaves tipoFact empty, and TipoParteNuevo then falls back
// on the works' TIPO.
QString TipoParteDeProyecto(TDMGeneral &dm, const QString &obra, const QString &numPre, bool conPresupuestos)
{
    QString tipoFact;
    // Only a works with budgets has its folder read (its UBICACION was checked when they were
    // listed).
    const QString carpeta = conPresupuestos ? carpetaObra(dm, obra) : QString();
    if (!carpeta.isEmpty() && QFileInfo(carpeta).isDir()) {
        data::Connection con(carpeta);
        if (con.tableExists(QStringLiteral("FITPRE.DBF"))) {
            data::Table ficha(con, QStringLiteral("FITPRE.DBF"));
            ficha.open();
            // Walked row by row, with both numbers trimmed so that padding does not prevent a
            // match. The first matching row decides, even if its TIPOFACT is blank.
            for (ficha.first(); !ficha.eof(); ficha.next())
                if (ficha.fieldByName(QStringLiteral("NUMERO")).asString().trimmed() == numPre.trimmed()) {
                    tipoFact = ficha.fieldByName(QStringLiteral("TIPOFACT")).asString();
                    break;
                }
        }
    }
    return TipoParteNuevo(tipoFact, campoRegistro(dm, obra, "TIPO").toString());
}

// Runs parallel to ValoresTipoParte: a caption and its value share the same position, so an entry
// added or moved in one list must be added or moved in the other.
const QStringList &TiposParte()
{
    static const QStringList t{QStringLiteral("Administración"),
                               QStringLiteral("Presupuesto"),
                               QStringLiteral("No Facturable"),
                               QStringLiteral("Administración Ampliada 1"),
                               QStringLiteral("Administración Ampliada 2"),
                               QStringLiteral("Administración Ampliada 3")};
    return t;
}

const QStringList &ValoresTipoParte()
{
    static const QStringList v{QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("N"),
                               QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    return v;
}

// Trimmed but case-sensitive: " P " gives 1, "p" gives -1.
int IndiceTipoParte(const QString &tipo)
{
    return ValoresTipoParte().indexOf(tipo.trimmed());
}

int NumeroParteDeClave(TDMGeneral &dm, const ClaveParte &clave)
{
    data::Dataset &aux = *dm.PartesAux;
    data::CursorGuard keep(aux);
    // The view must be the kClaveParte one before findKey, since clave.valores() supplies the
    // values for that key.
    abreVista(aux, kClaveParte);
    aux.refresh();
    if (!aux.findKey(clave.valores()))
        return 0;
    return aux.fieldByName(QStringLiteral("NUMPART")).asInteger();
}

// With mesLimit 2 the limit is 60 days before hoy. A fechaLimit 45 days back is later and replaces
// it; one 90 days back does not. An invalid fechaLimit is ignored. Months count as 30 days each,
// not as calendar months.
std::optional<QDate> FechaSeguridad(bool seguro, int mesLimit, const QDate &fechaLimit, const QDate &hoy)
{
    if (!seguro)
        return std::nullopt;
    QDate limite = hoy.addDays(-30LL * mesLimit);
    if (fechaLimit.isValid() && fechaLimit > limite)
        limite = fechaLimit;
    return limite;
}

bool PuedeImprimirParte(TDMGeneral &dm, const QDate &fecha, const QDate &hoy)
{
    data::Dataset *usuarios = dm.Usuarios;
    if (!usuarios || !usuarios->active())
        return true;
    const core::UsuarioActual u = core::UsuarioActual::De(*usuarios);
    if (!u.hayUsuarios)
        return true;
    // The print right is checked before the seguro exemption, so an exempt user still needs it. A
    // refusal arrives as an AbortError and becomes false; any other exception goes on to the
    // caller.
    try {
        core::CompruebaPermisoImprimir(*usuarios);
    } catch (const data::AbortError &) {
        return false;
    }
    if (u.seguro)
        return true;
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return true;
    const std::optional<QDate> limite =
        FechaSeguridad(c->fieldByName(QStringLiteral("SEGURO")).asBoolean(), c->fieldByName(QStringLiteral("MESLIMIT")).asInteger(),
                       c->fieldByName(QStringLiteral("FECHALIMIT")).asDate(), hoy);
    // A report dated on the limit itself may be printed, and one without a valid date is not held
    // back by it.
    if (limite && fecha.isValid() && fecha < *limite) {
        data::prompt().warn(QStringLiteral("No se puede imprimir el parte de trabajo. \r\nFecha inferior a fecha de seguridad.\r\n"
                                           "Contacte con el administrador de permisos"),
                            QStringLiteral("Atención!"));
        return false;
    }
    return true;
}

// Qt numbers the days from Monday 1 to Sunday 7 and gives 0 for an invalid date, which would pass
// the <= 5 test; hence the isValid check.
bool OcultaHorasExtra(bool soloHoras, const QDate &fecha)
{
    return soloHoras && fecha.isValid() && fecha.dayOfWeek() <= 5;
}

// The category is found before the line is touched, so an unknown code throws with the line as it
// was. The line is left in edit mode: posting or cancelling it is up to the caller.
void CambiaCategoriaLinea(TDMGeneral &dm, data::Dataset &linea, const QString &codCate)
{
    data::Dataset &cat = *dm.ProfesionesAux;
    data::CursorGuard keep(cat);
    abreVista(cat, QStringLiteral("CODI"));
    if (!cat.findKey({codCate}))
        throw data::DataError(QStringLiteral("No existe la categoría ") + codCate);
    if (!linea.editing())
        linea.edit();
    linea.fieldByName(QStringLiteral("CODCATE")).setAsString(codCate);
    linea.fieldByName(QStringLiteral("PREUCOSTHN")).setAsCurrency(cat.fieldByName(QStringLiteral("PCOST")).asCurrency());
    linea.fieldByName(QStringLiteral("PREUCOSTHE")).setAsCurrency(cat.fieldByName(QStringLiteral("PHEXT")).asCurrency());
    linea.fieldByName(QStringLiteral("PREUFACT")).setAsCurrency(cat.fieldByName(QStringLiteral("PFACT")).asCurrency());
}

// Gives default totals when the module has no rules attached or the number is not positive, such
// as the 0 NumeroParteDeClave returns for a key that is not stored.
TotalesParte TotalesDeParte(TDMGeneral &dm, int numPart)
{
    ReglasPartes *r = Reglas(dm);
    if (!r || numPart <= 0)
        return {};
    // The second datasets are walked quietly; the grids' datasets never move.
    data::ControlsGuard a(*dm.PartesPersonalAux), b(*dm.ParteMaterialAux), c(*dm.ParteIndustrialesAux);
    return r->SumaLineas(numPart);
}

// The client's data is copied to local strings first and the guard on ClientesAux released, so an
// unknown client throws before the header card is opened for editing.
void FichaParteDesdeCliente(TDMGeneral &dm, const QString &codCli)
{
    data::Dataset &cli = *dm.ClientesAux;
    QString nom, cif, dir, cp, pob, tel1, tel2, email;
    {
        data::CursorGuard keep(cli);
        abreVista(cli, QStringLiteral("CODI"));
        if (!cli.findKey({codCli}))
            throw data::DataError(QStringLiteral("No existe el cliente ") + codCli);
        auto s = [&](const char *f) { return cli.fieldByName(QLatin1String(f)).asString().trimmed(); };
        nom = s("NOM");
        cif = s("CIF");
        dir = s("DIRECCIO");
        cp = s("CP");
        pob = s("POBLACIO");
        tel1 = s("TEL1");
        tel2 = s("TEL2");
        // No second phone: the first mobile is the one the report gives.
        if (tel2.isEmpty())
            tel2 = s("MOVIL1");
        email = s("EMAIL");
    }
    data::Dataset &ficha = *dm.DataParte;
    data::Dataset &partes = *dm.Partes;
    // An edit already under way is continued, and the post at the end saves its other changes too.
    if (!ficha.editing()) {
        if (ficha.isEmpty())
            ficha.append();
        else
            ficha.edit();
    }
    ficha.fieldByName(QStringLiteral("DATA")).setAsDateTime(partes.fieldByName(QStringLiteral("DATA")).asDate());
    ficha.fieldByName(QStringLiteral("NOM1")).setAsString(nom);
    ficha.fieldByName(QStringLiteral("NIF1")).setAsString(cif);
    ficha.fieldByName(QStringLiteral("DIR")).setAsString(dir);
    ficha.fieldByName(QStringLiteral("CP")).setAsString(cp);
    ficha.fieldByName(QStringLiteral("POBLACIO")).setAsString(pob);
    ficha.fieldByName(QStringLiteral("TELEF1")).setAsString(tel1);
    ficha.fieldByName(QStringLiteral("TELEF2")).setAsString(tel2);
    ficha.fieldByName(QStringLiteral("EMAIL")).setAsString(email);
    ficha.post();
}

} // namespace workreports
