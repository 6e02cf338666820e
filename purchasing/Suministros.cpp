/*
 * Sets up and drives the views behind the supply windows: the work-report lines in Suministros and
 * the warehouse lines in three views split by TIPO. Wiring comes first, adding calculated and
 * lookup fields, column looks and edit handlers. A search then turns the user's criteria into a
 * key and date range plus a filter on the views. The marking functions take bookmarks picked in
 * those views and post flags and invoice data inside one write scope, with the view's Tag raised
 * so that the interactive handlers step aside. The amount functions round to cents, which keeps
 * invoice, ledger entry and line totals in step.
 */
#include "purchasing/Suministros.h"

#include "core/CodigoMaterial.h"
#include "core/Servicios.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/DeclaraCampos.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "purchasing/ReglasAlmacen.h"
#include "purchasing/SuministrosIndustriales.h"
#include "xbase/FilterText.h"

#include <exception>
#include <memory>

namespace purchasing {

namespace {

using data::FieldType;

const QString kFormatoImporte = QStringLiteral("###,###,##0.00");
// These bounds stand in for a date the user left out. They still limit the range: a row dated
// before 1980 or after 2099 falls outside a search with open dates.
const QDate kDesdeAbierto(1980, 1, 1);
const QDate kHastaAbierto(2099, 12, 31);

// One row of the column tables below: a field, how it is shown, and the number put in its Tag.
struct Columna {
    const char *campo;
    const char *titulo;   // empty: the field keeps its name
    const char *formato;  // empty: none
    int tag;
};

// A name the dataset does not have is skipped without a word, so calculated and lookup fields must
// be declared before this runs, or they keep their bare look. Tag is written even when it is 0,
// which replaces an earlier value; an empty label or format leaves the field's own.
void columnas(data::Dataset &ds, std::initializer_list<Columna> cols)
{
    for (const Columna &c : cols) {
        data::Field *f = ds.findField(QLatin1String(c.campo));
        if (!f)
            continue;
        if (*c.titulo)
            f->setDisplayLabel(QString::fromUtf8(c.titulo));
        if (*c.formato)
            f->setDisplayFormat(QLatin1String(c.formato));
        f->setTag(c.tag);
    }
}

// Run after columnas, so a field may appear in both tables: NUMFRAPRO gets its Tag there and is
// hidden here.
void ocultos(data::Dataset &ds, std::initializer_list<const char *> campos)
{
    for (const char *c : campos)
        if (data::Field *f = ds.findField(QLatin1String(c)))
            f->setVisible(false);
}

double num(data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asFloat();
}

QString texto(data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asString();
}

// What the supplies view keeps of a line while it is being edited.
struct Anterior {
    // True from an accepted beforeEdit until afterPost or afterCancel. A post with no edit before
    // it finds false, and the checks that need old values are skipped.
    bool valida = false;
    // The old quantity goes on to the report service after the post; the old sale price serves
    // just for the comparison in beforePost.
    double cant = 0, preuFact = 0;
};

// The report of `numParte` is invoiced.
bool parteFacturado(TDMGeneral &dm, int numParte)
{
    // Report number 0, a missing report table or a closed one all answer false, that is, not
    // invoiced, and the edit goes through.
    if (numParte == 0 || !dm.ContadorPartes || !dm.ContadorPartes->active())
        return false;
    return dm.ContadorPartes->lookup(QStringLiteral("NUMPART"), {numParte}, QStringLiteral("FACT")).toBool();
}

void wireVistaSuministros(TDMGeneral &dm)
{
    data::Table *s = dm.Suministros;
    if (!s)
        return;
    data::declaraCalculado(s, "PREUCOSTNET", FieldType::Float);
    data::declaraCalculado(s, "TOTCOST", FieldType::Float);
    data::declaraCalculado(s, "TOTPVP", FieldType::Float);
    data::declaraCalculado(s, "REFPROV", FieldType::String, 25);
    data::declaraCalculado(s, "FACT", FieldType::Boolean);
    data::declaraBusqueda(s, "NOMPROV", FieldType::String, 50, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    data::declaraBusqueda(s, "DENOMIN", FieldType::String, 60, "NOBRA", dm.ObrasAux, "NUMP", "DENOM");
    data::declaraBusqueda(s, "REFFABRICANTE", FieldType::String, 25, "CODMAT", dm.MaterialesAux, "CODI", "CODI2");
    // PARTEFAC reads the invoiced flag of the line's report; the calculated FACT copies it further
    // down.
    data::declaraBusqueda(s, "PARTEFAC", FieldType::Boolean, 0, "NUMPARTE", dm.ContadorPartes, "NUMPART", "FACT");

    columnas(*s, {{"DATA", "F.SUM.", "", 0},
                  {"NUMDOCPRO", "NUM.DOC.", "", 1},
                  {"CODMAT", "CODIGO", "", 0},
                  {"DESC", "DESCRIPCION", "", 0},
                  {"CANT", "CANT.", "###,###,##0.00", 1},
                  {"PREUCOST", "P.COSTE", "###,###,##0.00", 2},
                  {"DTO", "DTO", "##0.00", 1},
                  {"PREUFACT", "P.FACT.", "###,###,##0.00", 2},
                  {"TOTCOST", "TOTAL COSTE", "###,###,##0.00", 0},
                  {"TOTPVP", "TOTAL PVP", "###,###,##0.00", 0},
                  {"NUMPARTE", "NUM. PARTE", "", 0},
                  {"TIPPART", "T", "", 0},
                  {"COMP", "C", "", 0},
                  {"CODIPRO", "COD.PROV.", "", 0},
                  {"NOMPROV", "PROVEEDOR", "", 0},
                  {"NOBRA", "OBRA", "", 0},
                  {"DENOMIN", "DENOMINACION", "", 0},
                  {"NUMPRE", "PRESUP.", "", 3},
                  {"REFFABRICANTE", "REF.FAB.", "", 0},
                  {"REFPROV", "REF.PROVEEDOR", "", 0},
                  {"PREUCOSTNET", "P.NETO", "###,###,##0.00", 0},
                  {"NUMFRAPRO", "", "", 1}});
    ocultos(*s, {"FACT", "PARTEFAC", "CAPCOST", "PARTCOST", "TIPO", "NUMDOC", "CODIMATPRO", "NUMAP", "FECFRAPRO",
                 "DTOVTA", "TEXTLIN", "NUMRECMOV", "NUMFRAPRO"});

    TDMGeneral *g = &dm;
    // The supplier's reference of each row is looked up on a cursor of its own, kept in supplier
    // and material order: the module's price list is kept in reference order (and a window may
    // filter it), where every row of a year's supplies would read the whole list. It lets go of
    // the file whenever the module's list does, so a rebuild finds the table free.
    auto precios = std::make_shared<std::unique_ptr<data::Table>>();
    // Both handlers hold the same shared slot, so when this one empties it the calculation sees it
    // at once and opens a new cursor for the next row, provided the price list is active again.
    if (dm.PreciosProveedorAux)
        dm.PreciosProveedorAux->beforeClose += [precios](data::Dataset &) { precios->reset(); };
    s->onCalcFields += [g, precios](data::Dataset &ds) {
        // With PREUCOST 12.50, DTO 10 and CANT 4 the net price is 11.25 and TOTCOST 45.00. The
        // discount touches the cost side alone: TOTPVP is PREUFACT times CANT as it stands.
        const double neto = PrecioCosteNeto(num(ds, "PREUCOST"), num(ds, "DTO"));
        const double cant = num(ds, "CANT");
        ds.fieldByName(QStringLiteral("PREUCOSTNET")).setAsFloat(neto);
        ds.fieldByName(QStringLiteral("TOTCOST")).setAsFloat(cant * neto);
        ds.fieldByName(QStringLiteral("TOTPVP")).setAsFloat(num(ds, "PREUFACT") * cant);
        QString ref;
        // With the module's list missing, closed or without a connection no cursor is opened and
        // REFPROV is written empty, so the row still calculates.
        if (g->PreciosProveedorAux && g->PreciosProveedorAux->active() && g->PreciosProveedorAux->connection()) {
            if (!*precios) {
                // The cursor goes into the shared slot after open has succeeded. If open throws,
                // the slot stays empty and the next row tries again instead of using a half-made
                // cursor.
                auto t = std::make_unique<data::Table>(*g->PreciosProveedorAux->connection(),
                                                       g->PreciosProveedorAux->tableName(), QStringLiteral("PreciosRefProv"));
                t->setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT"));
                t->open();
                *precios = std::move(t);
            }
            // The lookup names the same two fields, in the same order, as the index set above;
            // change one and the other must follow, or the search loses its index.
            ref = (*precios)
                      ->lookup(QStringLiteral("CODIPRO;CODMAT"), {texto(ds, "CODIPRO"), texto(ds, "CODMAT")},
                               QStringLiteral("REFPRO"))
                      .toString();
        }
        ds.fieldByName(QStringLiteral("REFPROV")).setAsString(ref);
        ds.fieldByName(QStringLiteral("FACT")).setAsBoolean(ds.fieldByName(QStringLiteral("PARTEFAC")).asBoolean());
    };

    // One record of old values, shared by the four handlers below and kept alive by them after
    // this function returns.
    auto anterior = std::make_shared<Anterior>();
    // A line checked against its delivery note stays as checked: an edit through the view is
    // refused, and said, unless a procedure that writes the flags has marked the view.
    s->beforeEdit += [anterior](data::Dataset &ds) {
        // The marking functions raise Tag to 1 or -1, and any value other than 0 gets past this
        // refusal; without that, a checked line could not be marked as invoiced or detached from
        // its invoice.
        if (ds.tag() == 0 && ds.fieldByName(QStringLiteral("COMP")).asBoolean()) {
            data::prompt().error(QStringLiteral("El suministro está comprobado por albarán: no se puede modificar."),
                                 data::caption::ErrorDatos);
            data::Abort();
        }
        *anterior = {true, num(ds, "CANT"), num(ds, "PREUFACT")};
    };
    // The sale side of an invoiced report is what the client was invoiced: quantity and sale
    // price stay; the cost (price, discount) may still be corrected.
    s->beforePost += [g, anterior](data::Dataset &ds) {
        // A record being inserted has no old values to compare, and a marked view writes flags and
        // invoice data, not quantities, so both pass.
        if (!anterior->valida || ds.tag() != 0)
            return;
        // The values are compared exactly, without tolerance, and the report is looked up just
        // when one differs. On an invoiced report CANT from 4 to 5 is refused, while PREUCOST from
        // 10 to 11 goes through.
        if ((num(ds, "CANT") != anterior->cant || num(ds, "PREUFACT") != anterior->preuFact)
            && parteFacturado(*g, ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger())) {
            data::prompt().error(QStringLiteral("No se puede modificar la cantidad ni el precio de venta de un parte Facturado."),
                                 data::caption::ErrorDatos);
            data::Abort();
        }
    };
    // An edit of quantities or prices does what the same edit in the report does; a write of
    // flags alone (the view marked) changes nothing the rules follow.
    s->afterPost += [anterior](data::Dataset &ds) {
        // The old values are copied and reset before the Tag test and before the service is
        // called, so neither an early return nor an exception leaves them behind for a later post.
        const Anterior a = *anterior;
        *anterior = {};
        if (ds.tag() != 0 || !a.valida)
            return;
        // The service is fetched at each post rather than at wiring time, so it may be registered
        // after the views are wired. When it is absent the post ends in an error instead of
        // leaving the report unaware of the change.
        const auto &guardada = serviciosPartes().lineaMaterialGuardada;
        if (!guardada)
            throw data::DataError(QStringLiteral("Servicio no disponible: líneas de partes de trabajo"));
        const QString codigo = texto(ds, "CODMAT");
        // True for a line whose code is not kMaterialLibre and whose supplier is not blank; a
        // supplier made of spaces counts as blank.
        const bool precios = codigo != core::kMaterialLibre && !texto(ds, "CODIPRO").trimmed().isEmpty();
        // The service gets the row as posted together with the quantity from before the edit,
        // which can no longer be read from the dataset at this point.
        guardada(ds, a.cant, precios);
    };
    s->afterCancel += [anterior](data::Dataset &) { *anterior = {}; };
}

// With PCOST 20, PORDESC 25, UD 3 and PVP 30 the net cost is 15, TOTCOST 45 and TOTFACT 90. The
// net is left unrounded here, unlike PrecioCosteNeto. conNeto must be false for a view that has no
// PREUCOST field declared, as with the entries.
void calculaAlmacen(data::Dataset &ds, bool conNeto)
{
    const double pcost = num(ds, "PCOST");
    const double neto = pcost - num(ds, "PORDESC") * pcost / 100.0;
    const double ud = num(ds, "UD");
    if (conNeto)
        ds.fieldByName(QStringLiteral("PREUCOST")).setAsFloat(neto);
    ds.fieldByName(QStringLiteral("TOTCOST")).setAsFloat(ud * neto);
    ds.fieldByName(QStringLiteral("TOTFACT")).setAsFloat(num(ds, "PVP") * ud);
}

// All three views are wired or none is: one missing pointer ends the function before any field is
// declared.
void wireVistasAlmacen(TDMGeneral &dm)
{
    data::Table *e = dm.EntradasAlmacen, *sa = dm.SalidasAlmacen, *d = dm.DevolucionesAlmacen;
    if (!e || !sa || !d)
        return;
    data::declaraCalculado(e, "TOTCOST", FieldType::Float);
    data::declaraCalculado(e, "TOTFACT", FieldType::Float);
    data::declaraBusqueda(e, "DESC", FieldType::String, 240, "CODART", dm.MaterialesAux, "CODI", "DESCRIPCIO");
    data::declaraBusqueda(e, "NOMPROV", FieldType::String, 50, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    data::declaraBusqueda(e, "REFFAB", FieldType::String, 25, "CODART", dm.MaterialesAux, "CODI", "CODI2");
    columnas(*e, {{"FECHA", "F.ENTRADA", "", 1},
                  {"CODART", "CODIGO", "", 0},
                  {"NUMALB", "NUM.ALB.", "", 1},
                  {"DESC", "DESCRIPCION", "", 0},
                  {"UD", "CANT", "##,###,##0.00", 1},
                  {"PCOST", "P.COSTE", "###,##0.00", 2},
                  {"PORDESC", "% DTO", "##0.00", 1},
                  {"PVP", "P.V.P.", "###,##0.00", 2},
                  {"TOTCOST", "TOTAL COSTE", "###,###,##0.00", 0},
                  {"TOTFACT", "TOTAL PVP", "###,###,##0.00", 0},
                  {"CODIPRO", "COD.PROV.", "", 0},
                  {"NOMPROV", "PROVEEDOR", "", 0},
                  {"REFFAB", "REF.FAB.", "", 0},
                  {"NUM", "NUM.MOVIM.", "", 0}});
    ocultos(*e, {"UBICA", "NUMPRE", "TIPPART", "TIPO"});

    // Exits and returns share these fields. They must exist before the columnas calls below, which
    // skip unknown names, and before the handlers that write them run.
    for (data::Table *v : {sa, d}) {
        data::declaraCalculado(v, "PREUCOST", FieldType::Float);
        data::declaraCalculado(v, "TOTCOST", FieldType::Float);
        data::declaraCalculado(v, "TOTFACT", FieldType::Float);
        data::declaraBusqueda(v, "TIPOUD", FieldType::String, 3, "CODART", dm.MaterialesAux, "CODI", "UNIDAD");
    }
    data::declaraCalculado(sa, "TIPOSALIDA", FieldType::String, 10);
    data::declaraBusqueda(sa, "NOMMATERIAL", FieldType::String, 240, "CODART", dm.MaterialesAux, "CODI", "DESCRIPCIO");
    // The field name must match the column table below letter for letter; a difference would raise
    // no error, the column would just lose its title.
    data::declaraBusqueda(sa, "NOMPROVEEEDOR", FieldType::String, 50, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    data::declaraBusqueda(d, "DESC", FieldType::String, 240, "CODART", dm.MaterialesAux, "CODI", "DESCRIPCIO");
    data::declaraBusqueda(d, "NOMPROV", FieldType::String, 50, "CODIPRO", dm.ProveedoresAux, "CODI", "NOM");
    columnas(*sa, {{"FECHA", "FECHA", "", 0},
                   {"CODART", "COD.MAT.", "", 0},
                   {"TIPOUD", "UD", "", 0},
                   {"NOMMATERIAL", "MATERIAL", "", 0},
                   {"UD", "CANT.", "###,##0.00", 0},
                   {"PCOST", "P.COSTE", "###,###,##0.00", 0},
                   {"PORDESC", "% DESC.", "##0.00", 0},
                   {"PREUCOST", "P.COSTE NETO", "###,###,##0.00", 0},
                   {"PVP", "PVP", "###,###,##0.00", 0},
                   {"TOTCOST", "TOTAL COSTE", "###,###,##0.00", 0},
                   {"TOTFACT", "TOTAL PVP", "###,###,##0.00", 0},
                   {"CODIPRO", "COD.PROV", "", 0},
                   {"NOMPROVEEEDOR", "PROVEEDOR", "", 0},
                   {"TIPOSALIDA", "TIPO SALIDA", "", 0}});
    ocultos(*sa, {"UBICA", "NUMPRE", "TIPPART", "COMP", "COMPFRA", "NUMFRAPRO", "NUMAP", "FECFRAPRO", "NOBRA", "TIPO", "NUM"});
    columnas(*d, {{"NUM", "NUM.", "", 0},
                  {"CODART", "COD.MATERIAL", "", 0},
                  {"TIPOUD", "UD", "", 0},
                  {"DESC", "DESCRIPCION", "", 0},
                  {"UD", "CANT", "###,##0.00", 0},
                  {"PCOST", "P.COSTE", "###,###,##0.00", 0},
                  {"PORDESC", "% DESC.", "##0.00", 0},
                  {"PREUCOST", "COSTE UNIT.", "###,###,##0.00", 0},
                  {"PVP", "P.V.P.", "###,###,##0.00", 0},
                  {"TOTCOST", "TOTAL COSTE", "###,###,##0.00", 0},
                  {"TOTFACT", "TOTAL FACT.", "###,###,##0.00", 0},
                  {"CODIPRO", "COD.PROV.", "", 0},
                  {"NUMALB", "NUM.ALBARAN", "", 0}});
    ocultos(*d, {"TIPO", "UBICA", "NUMPRE", "TIPPART", "NUMAP", "NOBRA"});

    e->onCalcFields += [](data::Dataset &ds) { calculaAlmacen(ds, false); };
    d->onCalcFields += [](data::Dataset &ds) { calculaAlmacen(ds, true); };
    sa->onCalcFields += [](data::Dataset &ds) {
        calculaAlmacen(ds, true);
        // Kind "1" shows SALIDA and any other kind DEVOLUCION, so a works return, kind "2", reads
        // as DEVOLUCION.
        ds.fieldByName(QStringLiteral("TIPOSALIDA"))
            .setAsString(texto(ds, "TIPO") == tipo_mov::Salida ? QStringLiteral("SALIDA") : QStringLiteral("DEVOLUCION"));
    };

    // An edit through a warehouse view is an edit of the document line: stock and its report
    // line follow, as they do from the warehouse document window.
    ReglasAlmacen *r = ReglasDeAlmacen(dm);
    if (!r)
        return;
    // The rules take the line's old quantity when the edit begins and use it once the line is
    // posted, so the three hooks belong together: a view with the post hooks but without
    // beforeEdit would work with the old values of some other line.
    for (data::Table *v : {e, sa, d}) {
        v->beforeEdit += [r](data::Dataset &ds) { r->DetExistenciasBeforeEdit(ds); };
        v->beforePost += [r](data::Dataset &ds) { r->DetExistenciasBeforePost(ds); };
        v->afterPost += [r](data::Dataset &ds) { r->DetExistenciasAfterPost(ds); };
    }
}

// A view ordered by `orden` whose key begins with the supplier and/or works and ends with the
// date: the range from the open dates on. `claveSiempre`: the key bounds even when empty;
// `obraPrimero`: with key and works, the order runs works first.
void rangoVista(data::Dataset &ds, const QString &campoClave, const QString &campoFecha, const CriteriosSuministros &c,
                bool claveSiempre, bool obraPrimero)
{
    const QDate desde = c.desde.isValid() ? c.desde : kDesdeAbierto;
    const QDate hasta = c.hasta.isValid() ? c.hasta : kHastaAbierto;
    // With claveSiempre an empty key still takes part in the range, which then holds the rows
    // whose key field is empty rather than the rows of all keys.
    const bool clave = claveSiempre || !c.clave.isEmpty();
    // The old range was built on the fields of the old order, so it is dropped before the order
    // changes.
    ds.cancelRange();
    if (clave && !c.obra.isEmpty()) {
        // The date stays last in every order used here. With the leading fields fixed to one
        // value, the rows between both dates lie together and a single range holds them. For key
        // P1 and works 7 the bounds run from (P1, 7, desde) to (P1, 7, hasta), with the first two
        // swapped when the works go first.
        if (obraPrimero) {
            ds.setIndexFieldNames(QStringLiteral("NOBRA;") + campoClave + QLatin1Char(';') + campoFecha);
            ds.setRange({c.obra, c.clave, desde}, {c.obra, c.clave, hasta});
        } else {
            ds.setIndexFieldNames(campoClave + QStringLiteral(";NOBRA;") + campoFecha);
            ds.setRange({c.clave, c.obra, desde}, {c.clave, c.obra, hasta});
        }
    } else if (clave) {
        ds.setIndexFieldNames(campoClave + QLatin1Char(';') + campoFecha);
        ds.setRange({c.clave, desde}, {c.clave, hasta});
    } else if (!c.obra.isEmpty()) {
        ds.setIndexFieldNames(QStringLiteral("NOBRA;") + campoFecha);
        ds.setRange({c.obra, desde}, {c.obra, hasta});
    } else {
        ds.setIndexFieldNames(campoFecha);
        // With neither key nor works the dates alone bound the view.
        ds.setRange({desde}, {hasta});
    }
}


// An empty tipo means the supplies view, which has no kind to select. For kind "0", pending lines
// and no typed text the result is (TIPO = '0') AND ((NOT COMP) AND (NOT COMPFRA)).
QString filtroVista(const QString &tipo, const QString &campoAlbaran, const CriteriosSuministros &c)
{
    QString f = tipo.isEmpty() ? QString() : QStringLiteral("TIPO = '") + tipo + QLatin1Char('\'');
    f = UneCondiciones(f, CondicionEstado(c.estado));
    // What the user typed goes in through the quoting helpers: an apostrophe in a delivery-note
    // text or a budget cannot break the filter.
    if (!c.albaran.isEmpty())
        f = UneCondiciones(f, QString::fromStdString(xbase::filterContains(campoAlbaran.toStdString(), c.albaran.toStdString())));
    // The budget must match as a whole, while the delivery note above matches on a part of its
    // text.
    if (!c.presupuesto.isEmpty())
        f = UneCondiciones(f, QString::fromStdString(xbase::filterEquals("NUMPRE", c.presupuesto.toStdString())));
    // Keeps the report lines that are tied to a warehouse document line. The condition is left out
    // for the warehouse views, which are called with a kind.
    if (c.soloMovimientos && tipo.isEmpty())
        f = UneCondiciones(f, QStringLiteral("NUMRECMOV <> 0"));
    return f;
}

// The filter is off while its text changes, and an empty text leaves it off, so the view passes
// from one complete filter to the next.
void aplicaFiltro(data::Dataset &ds, const QString &filtro)
{
    ds.setFiltered(false);
    ds.setFilter(filtro);
    ds.setFiltered(!filtro.isEmpty());
}

// Each record of `ds` in `marcas`, in edit: `escribe` sets its fields, then it is posted.
void escribeLineas(data::Dataset &ds, const QVector<uint32_t> &marcas, const std::function<void(data::Dataset &)> &escribe)
{
    // Rows are reached by bookmark, not by stepping, because a post may take the row out of the
    // view: marking COMP under the pending filter does so. A row that has gone stops the loop with
    // an error after earlier rows were posted, so a caller that needs all or nothing opens a write
    // scope around this.
    for (uint32_t b : marcas) {
        if (!ds.bookmarkValid(b))
            throw data::DataError(ds.name() + QStringLiteral(": la línea ") + QString::number(b)
                                  + QStringLiteral(" ya no está en la lista; refresque la ventana."));
        ds.gotoBookmark(b);
        ds.edit();
        escribe(ds);
        ds.post();
    }
}

// The selection lists the rows the view shows: the view's own cursor answers for them.
struct VistaMarcada {
    // The order of the members matters. They are built from top to bottom and destroyed in reverse
    // after the destructor body, so the cursor is put back while the controls are still quiet and
    // the Tag still raised.
    data::Dataset &ds;
    data::TagGuard<data::Dataset> tag;
    data::ControlsGuard controls;
    data::Bookmark pos;
    // The number of exceptions in flight when the guard was made. A higher number in the
    // destructor means that this very block is being left by an exception, even if the guard was
    // created during another unwinding.
    int uncaught;
    VistaMarcada(data::Dataset &d, int t)
        : ds(d), tag(d, t), controls(d), pos(d.bookmark()), uncaught(std::uncaught_exceptions())
    {
    }
    ~VistaMarcada()
    {
        // A destructor that lets an exception out ends the program, so a failure to restore the
        // position is swallowed and the first error goes on to the caller.
        try {
            // A line that failed before its post is still in edit: the scope would cancel it
            // when it puts the rows back, but the view goes back to where it stood first.
            if (std::uncaught_exceptions() > uncaught && ds.active() && ds.editing())
                ds.cancel();
            // The old row may have left the view through the filter once its flags were written;
            // then the cursor stays where the last write put it.
            if (pos && ds.active() && !ds.editing() && ds.bookmarkValid(pos))
                ds.gotoBookmark(pos);
        } catch (...) {
        }
    }
};

} // namespace

// Four decimals, so that cents are lost in the total and not in the unit price: 7.77 with a
// discount of 33.3 gives 5.18259, stored as 5.1826.
double PrecioCosteNeto(double preuCost, double dto)
{
    return data::RoundDec(preuCost - preuCost * dto / 100.0, 4);
}

// An empty condition is neutral, which lets callers chain optional criteria without tests. Both
// sides get brackets, so a condition that contains OR keeps its meaning once joined.
QString UneCondiciones(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return QLatin1Char('(') + a + QStringLiteral(") AND (") + b + QLatin1Char(')');
}

// The three states do not overlap. COMPFRA decides first: a line with both flags set is listed as
// checked by invoice and not as checked by delivery note.
QString CondicionEstado(EstadoSuministros e)
{
    switch (e) {
    case EstadoSuministros::Pendientes:
        return QStringLiteral("(NOT COMP) AND (NOT COMPFRA)");
    case EstadoSuministros::ComprobadosAlbaran:
        return QStringLiteral("COMP AND (NOT COMPFRA)");
    case EstadoSuministros::ComprobadosFactura:
        return QStringLiteral("COMPFRA");
    case EstadoSuministros::Todos:
        break;
    }
    return {};
}

// Must run after WireAlmacen. The rules object is asked for once, during this call; if it does not
// exist yet, the warehouse views get their columns but their edits move no stock.
void WireSuministros(TDMGeneral &dm)
{
    wireVistaSuministros(dm);
    wireVistasAlmacen(dm);
    WireSuministrosIndustriales(dm);
}

// Answers false, with the views untouched, when there is no criterion and the class does not
// demand its key; this keeps an empty search from loading whole tables.
bool FiltraSuministros(TDMGeneral &dm, const ClaseSuministros &clase, const CriteriosSuministros &c)
{
    if (c.vacio() && !clase.claveSiempre)
        return false;
    data::Dataset &s = *dm.Suministros;
    {
        data::ControlsGuard quiet(s);
        rangoVista(s, clase.campoLinea, QStringLiteral("DATA"), c, clase.claveSiempre, clase.obraPrimero);
        aplicaFiltro(s, filtroVista(QString(), QStringLiteral("NUMDOCPRO"), c));
        s.first();
    }
    const std::pair<data::Dataset *, QString> almacen[] = {{dm.EntradasAlmacen, tipo_mov::Entrada},
                                                           {dm.SalidasAlmacen, tipo_mov::Salida},
                                                           {dm.DevolucionesAlmacen, tipo_mov::DevolucionAlmacenProveedor}};
    for (const auto &[ds, tipo] : almacen) {
        // For a class limited to entries, the exits and returns keep the range and filter they
        // had.
        if (clase.soloEntradas && ds != dm.EntradasAlmacen)
            continue;
        data::ControlsGuard quiet(*ds);
        // The entries are ordered material (or supplier) first: the works stays a middle part
        // only when it is given, so that the dates limit every entry.
        rangoVista(*ds, clase.campoAlmacen, QStringLiteral("FECHA"), c, clase.claveSiempre, false);
        aplicaFiltro(*ds, filtroVista(tipo, QStringLiteral("NUMALB"), c));
        ds->first();
    }
    return true;
}

void QuitaFiltrosSuministros(TDMGeneral &dm)
{
    data::Dataset &s = *dm.Suministros;
    {
        data::ControlsGuard quiet(s);
        s.cancelRange();
        aplicaFiltro(s, QString());
    }
    const std::pair<data::Dataset *, QString> almacen[] = {{dm.EntradasAlmacen, tipo_mov::Entrada},
                                                           {dm.SalidasAlmacen, tipo_mov::Salida},
                                                           {dm.DevolucionesAlmacen, tipo_mov::DevolucionAlmacenProveedor}};
    for (const auto &[ds, tipo] : almacen) {
        data::ControlsGuard quiet(*ds);
        ds->cancelRange();
        // The warehouse views go back to their kind filter rather than to none: it is what keeps
        // entries, exits and returns apart.
        aplicaFiltro(*ds, QStringLiteral("TIPO = '") + tipo + QLatin1Char('\''));
    }
}

// Each line is rounded to cents before it is added, so the base equals the sum of the line amounts
// as printed. Two lines of 1 x 0.333 give 0.33 + 0.33 = 0.66, where rounding the sum alone would
// give 0.67. An empty dto name means that the lines carry no discount.
double BaseLineas(data::Dataset &ds, const QVector<uint32_t> &marcas, const char *cant, const char *precio, const char *dto)
{
    data::CursorGuard keep(ds);
    data::ControlsGuard quiet(ds);
    double base = 0;
    for (uint32_t b : marcas) {
        // A row no longer in the view is left out of the sum; the writing functions stop with an
        // error in the same case.
        if (!ds.bookmarkValid(b))
            continue;
        ds.gotoBookmark(b);
        const double p = num(ds, precio);
        const double d = *dto ? num(ds, dto) : 0.0;
        base += data::RoundDec(num(ds, cant) * (p - p * d / 100.0), 2);
    }
    // Removes the binary remainder that adding cents in floating point leaves.
    return data::RoundDec(base, 2);
}

// Sums the rows the current range and filter let through. The bookmarks are collected first and
// the guards released before the other overload takes its own; an empty view gives 0.
double BaseLineas(data::Dataset &ds, const char *cant, const char *precio, const char *dto)
{
    QVector<uint32_t> filas;
    {
        data::CursorGuard keep(ds);
        data::ControlsGuard quiet(ds);
        for (ds.first(); !ds.eof(); ds.next())
            filas << ds.bookmark();
    }
    return BaseLineas(ds, filas, cant, precio, dto);
}

// Both taxes are taken from the base and rounded before the total, so the three printed amounts
// add up. Base 1000.55 with 15 and 21 percent gives 150.08 withheld, 210.12 of VAT and a total of
// 1060.59.
ImportesFactura CalculaImportesFactura(double base, double irpfPct, double ivaPct)
{
    ImportesFactura i;
    i.irpf = data::RoundDec(base * irpfPct / 100.0, 2);
    i.iva = data::RoundDec(base * ivaPct / 100.0, 2);
    i.total = data::RoundDec(base - i.irpf + i.iva, 2);
    return i;
}

int EscribeApunteProveedor(TDMGeneral &dm, const FacturaProveedor &f, const QString &presupuestoDefecto)
{
    const auto &guarda = core::servicios().ventas.guardaApunteNuevo;
    // Checked before append, so a missing service leaves no half-filled record in the ledger.
    if (!guarda)
        throw data::DataError(QStringLiteral("Servicio no disponible: apuntes de la cuenta de proveedor"));
    data::Dataset &sal = *dm.Saldos;
    data::CursorGuard keep(sal);
    sal.setFiltered(false);
    sal.cancelRange();
    sal.append();
    sal["NUMEMP"].setValue(f.numEmp);
    sal["CODI"].setValue(f.proveedor);
    sal["TIPCUEN"].setValue(QStringLiteral("P"));
    sal["DATAFAC"].setValue(f.fecha);
    // The fixed text takes 10 of the 50 characters. An invoice number of 5 leaves 35 for the
    // concept, and what exceeds that is cut.
    sal["CONCEPTO"].setValue((QStringLiteral("S/Fra. ") + f.numero + QStringLiteral(" - ") + f.concepto).left(50));
    sal["DEBSAL"].setValue(0.0);
    sal["HABSAL"].setValue(f.total);
    sal["IMPORTE"].setValue(f.base);
    sal["IVA"].setValue(f.ivaPct);
    sal["IMPORTEIVA"].setValue(f.importeIva);
    sal["RETIRPF"].setValue(f.irpfPct);
    // The withholding as the invoice shows it and its total counts it: in cents.
    sal["IMPORTIRPF"].setValue(f.importeIrpf);
    sal["RETGAR"].setValue(0.0);
    sal["IMPORTRET"].setValue(0.0);
    sal["PAGAT"].setValue(false);
    sal["OBRA"].setValue(f.obra);
    sal["NUMPRE"].setValue(f.presupuesto.isEmpty() ? presupuestoDefecto : f.presupuesto);
    sal["CAP"].setValue(f.capitulo);
    sal["NUMAP"].setValue(0);
    // The record is handed over still in insert: the service stores it and answers the entry
    // number, which the caller writes in the NUMAP of the supplies.
    return guarda(sal, *dm.SaldosAux);
}

// Codes are compared without surrounding spaces. The first line of another supplier aborts, and
// since nothing is written here, calling this before the first write leaves the data as it was.
// The dataset needs a DATA field for the message.
void CompruebaProveedorLineas(data::Dataset &s, const QVector<uint32_t> &marcas, const char *campo, const char *campoDescripcion,
                              const QString &proveedor)
{
    // Every line attached is one the supplier sent: a line of another supplier would end up
    // in this supplier's invoice and account.
    data::CursorGuard keep(s);
    for (uint32_t b : marcas) {
        if (!s.bookmarkValid(b))
            continue;
        s.gotoBookmark(b);
        const QString prov = texto(s, campo).trimmed();
        if (prov != proveedor.trimmed()) {
            data::prompt().error(QStringLiteral("El suministro ") + texto(s, campoDescripcion).trimmed() + QStringLiteral(" del ")
                                     + s.fieldByName(QStringLiteral("DATA")).asDate().toString(QStringLiteral("dd/MM/yyyy"))
                                     + QStringLiteral(" no es del proveedor ") + proveedor
                                     + QStringLiteral(" de la factura.\r\nNo se ha adjuntado ningún suministro."),
                                 data::caption::ErrorDatos);
            data::Abort();
        }
    }
}

// Posts the lines with the view marked by tag and then puts the view back. It opens no write
// scope, so several lines that must stand or fall together need one in the caller.
void EscribeLineas(data::Dataset &ds, int tag, const QVector<uint32_t> &marcas, const std::function<void(data::Dataset &)> &escribe)
{
    VistaMarcada vista(ds, tag);
    escribeLineas(ds, marcas, escribe);
}

// Albaran sets COMP, Factura sets COMPFRA, and Adjuntar sets both and adds the invoice data to the
// supplies. Answers the number of the ledger entry, or 0 when none was made.
int MarcaSuministrosLineas(TDMGeneral &dm, MarcaSuministros marca, const FacturaProveedor &f,
                           const QString &presupuestoDefecto, const QVector<uint32_t> &suministros,
                           const QVector<uint32_t> &entradas)
{
    data::Dataset &s = *dm.Suministros;
    data::Dataset &e = *dm.EntradasAlmacen;
    const bool adjunta = marca == MarcaSuministros::Adjuntar;
    if (adjunta)
        CompruebaProveedorLineas(s, suministros, "CODIPRO", "CODMAT", f.proveedor);

    data::WriteScope scope(adjunta ? QStringLiteral("Adjuntar suministros a la factura del proveedor")
                                   : QStringLiteral("Marcar suministros como comprobados"));
    // The entry comes before the lines because they store its number, and inside the scope so that
    // a line that fails later takes the entry back with it.
    const int numAp = adjunta && f.apunte ? EscribeApunteProveedor(dm, f, presupuestoDefecto) : 0;

    const QString presupuesto = f.presupuesto.isEmpty() ? presupuestoDefecto : f.presupuesto;
    {
        VistaMarcada vista(s, 1);
        escribeLineas(s, suministros, [&](data::Dataset &ds) {
            if (marca != MarcaSuministros::Factura)
                ds["COMP"].setValue(true);
            if (marca != MarcaSuministros::Albaran)
                ds["COMPFRA"].setValue(true);
            // Leaves the callback alone; the line is still posted with the flags set above.
            if (!adjunta)
                return;
            ds["NUMFRAPRO"].setValue(f.numero);
            ds["FECFRAPRO"].setValue(f.fecha);
            // A budget already on the line wins over the invoice's, whereas the chapter below is
            // overwritten.
            if (texto(ds, "NUMPRE").trimmed().isEmpty())
                ds["NUMPRE"].setValue(presupuesto);
            ds["CAPCOST"].setValue(f.capitulo);
            ds["NUMAP"].setValue(numAp);
        });
    }
    {
        // Entries take the flags alone, even when attaching: the invoice number, date and ledger
        // entry stay with the supplies.
        VistaMarcada vista(e, 1);
        escribeLineas(e, entradas, [&](data::Dataset &ds) {
            if (marca != MarcaSuministros::Factura)
                ds["COMP"].setValue(true);
            if (marca != MarcaSuministros::Albaran)
                ds["COMPFRA"].setValue(true);
        });
    }
    // Both views have been put back by now, as their guards ended with the inner blocks. An
    // exception on the way here skips the commit, and with it the ledger entry and the lines
    // already posted.
    scope.commit();
    return numAp;
}

// Undoes the marks and the invoice data on the lines. The budget and chapter they took stay, and
// the supplier's ledger entry is not touched here.
void EliminaDeFacturaLineas(TDMGeneral &dm, const QVector<uint32_t> &suministros, const QVector<uint32_t> &entradas)
{
    data::WriteScope scope(QStringLiteral("Eliminar suministros de la factura del proveedor"));
    {
        // For the supplies view -1 works as 1 does, since its handlers test for a Tag other than
        // 0; checked lines could not be edited otherwise.
        VistaMarcada vista(*dm.Suministros, -1);
        escribeLineas(*dm.Suministros, suministros, [](data::Dataset &ds) {
            ds["COMP"].setValue(false);
            ds["COMPFRA"].setValue(false);
            ds["NUMFRAPRO"].setValue(QString());
            ds["NUMAP"].setValue(0);
            // The date is emptied rather than set to a value, so the line reads as having no
            // invoice date.
            ds["FECFRAPRO"].clear();
        });
    }
    {
        VistaMarcada vista(*dm.EntradasAlmacen, -1);
        escribeLineas(*dm.EntradasAlmacen, entradas, [](data::Dataset &ds) {
            ds["COMP"].setValue(false);
            ds["COMPFRA"].setValue(false);
        });
    }
    scope.commit();
}

} // namespace purchasing
