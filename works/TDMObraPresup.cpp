// Budget rows of a works: what is computed for a row (unit prices with auxiliary means and
// profit, item totals, chapter sums, margins), the opening of the budget datasets, and the
// shaping of a new row (defaults, budget numbers, chapter codes, item numbers and orders).
// Posting and deleting rows are in TDMObraPresupPost.cpp; typed fields in
// TDMObraPresupCampos.cpp.

#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"
#include "works/PrecioUnitario.h"

#include "core/PimbrelFiles.h"
#include "core/PimbrelText.h"
#include "data/Currency.h"
#include "xbase/FilterText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

using namespace works::presup;

namespace {

// Closing note for a new budget when there is no NotaFin.txt to read it from.
const QString kNotaFinal = QStringLiteral(
    "Este Presupuesto NO incluye :\r\n  - El I.V.A.\r\n  - Honorarios de técnicos que puedan intervenir\r\n"
    "  - Acometidas de agua, gas, electricidad, teléfono, cable...\r\n  - Cualquier unidad de obra no mencionada.\r\n\r\n"
    "  En caso de aceptación del presupuesto se facturarán los precios unitarios descritos en el presente presupuesto "
    "por la medición realmente ejecutada.");

// Three digits with zeros in front: 7 gives "007". Longer numbers are not cut, as the width is a
// minimum.
QString posicion(uint32_t recno)
{
    return QStringLiteral("%1").arg(recno, 3, 10, QLatin1Char('0'));
}

// A budget row's unit prices with `d` decimals: the sale price (PREMOB with the auxiliary means
// MEDAUX and the industrial profit BENIND) and the cost (PREMAT with the auxiliary means).
struct PreciosUnitarios {
    // The order venta, coste is what preciosUnitarios returns and what its callers unpack by
    // position; swapping the two would exchange sale and cost without a compile error.
    double venta = 0, coste = 0;
};
// Profit enters the sale price alone. A PREMAT of 100 with MEDAUX 5 costs 100 * 1.05 = 105,
// whatever BENIND says.
PreciosUnitarios preciosUnitarios(data::Dataset &ds, int d)
{
    const double medaux = ds["MEDAUX"].asFloat();
    return {works::PrecioUnitarioVenta(ds["PREMOB"].asFloat(), medaux, ds["BENIND"].asFloat(), d),
            data::RoundDec(ds["PREMAT"].asFloat() * (medaux / 100 + 1), d)};
}

// The contents of NotaFin.txt: UTF-8 when it reads as such, else Windows-1252.
QString leeNotaFinal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw data::DataError(QStringLiteral("No se puede leer el fichero ") + path);
    const QByteArray bytes = file.readAll();
    // Stateless makes an incomplete sequence at the end of the data an error. Without it, a
    // Windows-1252 text ending in "ó" would leave the decoder waiting for more bytes and could
    // pass as valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString performs the conversion, so hasError below speaks of the whole text.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    // Which encodings Qt knows by name depends on how it was built, so Latin-1 stands in when
    // Windows-1252 is not available.
    return cp1252.isValid() ? QString(cp1252.decode(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

namespace works::presup {

// Starting values of a new line. With an item given, the line also takes its key, NOBRA going into
// NPRE; with a null partida the key fields are left for the caller to fill.
void valoresLineaNueva(data::Dataset &linea, data::Dataset *partida)
{
    if (partida) {
        linea["NPRE"].setValue(partida->fieldByName("NOBRA").asString());
        for (const char *f : {"NUMPRE", "CAP", "MASTER", "SUBCAP"})
            linea[f].setValue(partida->fieldByName(f).asString());
    }
    linea["PRECIO"].setValue(0.0);
    linea["FACTOR"].setValue(1.0);
    linea["CANT"].setValue(1.0);
    linea["TIPO"].setValue(QStringLiteral("0"));
    linea["PCOST"].setValue(0.0);
    linea["DATA"].setValue(QDate::currentDate());
}

// Reads a code as a decimal number: "0012" gives 12. Text that is not a whole number, such as
// "01.001", throws DataError instead of passing as 0, so callers that add one to a code cannot go
// on from a wrong base.
int codigoEntero(const QString &code)
{
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    if (!ok)
        throw data::DataError(QStringLiteral("'%1' no es un valor entero válido").arg(code.trimmed()));
    return n;
}

// The row's place in the tree order: budget, parent code, level and order. The ranges and findKey
// calls on kOrdenArbol in this module list their parts in this same sequence, and leave out
// trailing ones to take in more rows.
QVariantList claveArbol(data::Dataset &ds)
{
    return {ds.fieldByName(QStringLiteral("NUMPRE")).asString(), ds.fieldByName(QStringLiteral("MASTER")).asString(),
            ds.fieldByName(QStringLiteral("NIVEL")).asInteger(), ds.fieldByName(QStringLiteral("ORDEN")).asFloat()};
}

// The key that ties a row to its measurement and decomposition lines. The sequence matters:
// tieneLineas matches it with NPRE;NUMPRE;MASTER;SUBCAP, and enPartida picks NUMPRE and MASTER out
// of it by position.
QVariantList claveLineas(data::Dataset &ds)
{
    return {ds.fieldByName(QStringLiteral("NOBRA")).asString(), ds.fieldByName(QStringLiteral("NUMPRE")).asString(),
            ds.fieldByName(QStringLiteral("MASTER")).asString(), ds.fieldByName(QStringLiteral("SUBCAP")).asString()};
}

// Joins one equality per pair with AND. No pairs give an empty text, and a single pair has no AND.
QString filtroYCampos(std::initializer_list<std::pair<const char *, QString>> equals)
{
    std::string out;
    for (const auto &[field, value] : equals) {
        if (!out.empty())
            out += " AND ";
        out += xbase::filterEquals(field, value.toStdString());
    }
    return QString::fromStdString(out);
}

// Covers the rows below a code at any depth, since a child's MASTER begins with its ancestor's
// code: "01" takes in MASTER "01" and "01.001". The chapter's own row stays out, because its
// MASTER is its parent's code.
QString filtroRama(const QString &codigo)
{
    return QString::fromStdString(xbase::filterBeginsWith("MASTER", codigo.toStdString()));
}

} // namespace works::presup

// --- Wiring ---------------------------------------------------------------------------------

void TDMObra::wirePresup()
{
    using data::FieldType;
    auto calc = [](data::Table *t, const char *name, FieldType type = FieldType::Float, int size = 0) {
        t->addCalcField(QLatin1String(name), type, size);
    };
    calc(Presup, "POSPART", FieldType::String, 3);
    for (const char *name : {"TOTPREU", "TOTCOST", "TOTAL", "TOTPARTCOST", "TOTPARTMO", "TOTPARTMAT", "TOTPARTMAQ",
                             "TOTPARTIND", "TOTPARTOTROS", "POROBRA", "MARGE", "MARGECOM", "PR.DIVISA", "TOTAL DIVISA",
                             "TOTCAP", "TOTPCOST"})
        calc(Presup, name);
    calc(Presup, "POSCAP", FieldType::String, 3);
    calc(Presup, "LMEDIC", FieldType::Boolean);
    calc(Presup, "LDESCOM", FieldType::Boolean);
    Presup->fieldByName(QStringLiteral("POSPART")).setDisplayLabel(QStringLiteral("POS"));
    Presup->fieldByName(QStringLiteral("TOTPREU")).setDisplayLabel(QStringLiteral("P.OFERTA"));
    Presup->fieldByName(QStringLiteral("TOTPARTCOST")).setDisplayLabel(QStringLiteral("TOTAL COSTE"));
    Presup->fieldByName(QStringLiteral("TOTPARTMO")).setDisplayLabel(QStringLiteral("TOT.P. M.OBRA"));
    Presup->fieldByName(QStringLiteral("TOTPARTMAT")).setDisplayLabel(QStringLiteral("TOT.P. MAT."));
    Presup->fieldByName(QStringLiteral("TOTPARTMAQ")).setDisplayLabel(QStringLiteral("TOT.P. MAQ."));
    Presup->fieldByName(QStringLiteral("TOTPARTIND")).setDisplayLabel(QStringLiteral("TOT.P. IND."));
    Presup->fieldByName(QStringLiteral("TOTPARTOTROS")).setDisplayLabel(QStringLiteral("TOT.SIN DESC."));
    Presup->fieldByName(QStringLiteral("POROBRA")).setDisplayLabel(QStringLiteral("    %"));
    Presup->fieldByName(QStringLiteral("MARGE")).setDisplayLabel(QStringLiteral("% I.Cost"));
    Presup->fieldByName(QStringLiteral("MARGECOM")).setDisplayLabel(QStringLiteral("% M.Venta"));

    // TOTCOST changes meaning between the tables. In Presup it is the unit cost and the row's cost
    // is TOTPARTCOST; in PresupCalculs and PresupAux the unit cost is TOTPREUCOST and TOTCOST is
    // already multiplied by the quantity.
    for (const char *name : {"TOTPREU", "TOTPREUCOST", "TOTAL", "TOTCOST"})
        calc(PresupCalculs, name);
    calc(PresupAux, "POSPART", FieldType::String, 3);
    for (const char *name : {"TOTPREU", "TOTPREUCOST", "TOTAL", "TOTCOST"})
        calc(PresupAux, name);
    calc(CapitulosPresup, "POSCAP", FieldType::String, 3);

    Presup->beforeOpen += [this](data::Dataset &ds) { PresupBeforeOpen(ds); };
    Presup->afterOpen += [this](data::Dataset &ds) { PresupAfterOpen(ds); };
    Presup->beforeInsert += [this](data::Dataset &ds) { PresupBeforeInsert(ds); };
    Presup->onNewRecord += [this](data::Dataset &ds) { PresupNewRecord(ds); };
    Presup->onCalcFields += [this](data::Dataset &ds) { PresupCalcFields(ds); };
    Presup->beforePost += [this](data::Dataset &ds) { PresupBeforePost(ds); };
    Presup->afterPost += [this](data::Dataset &ds) { PresupAfterPost(ds); };
    Presup->beforeDelete += [this](data::Dataset &ds) { PresupBeforeDelete(ds); };
    Presup->afterDelete += [this](data::Dataset &ds) { PresupAfterDelete(ds); };
    PresupCalculs->onCalcFields += [this](data::Dataset &ds) { PresupCalculsCalcFields(ds); };
    PresupAux->onCalcFields += [this](data::Dataset &ds) { PresupAuxCalcFields(ds); };
    CapitulosPresup->onCalcFields += [this](data::Dataset &ds) { CapitulosPresupCalcFields(ds); };
    PointerPresup->beforeDelete += [this](data::Dataset &ds) { PointerPresupBeforeDelete(ds); };
    PresupAux->beforeDelete += [this](data::Dataset &ds) { PresupAuxBeforeDelete(ds); };
}

// --- Calculated fields ------------------------------------------------------------------------

void TDMObra::PresupCalcFields(data::Dataset &ds)
{
    const int d = DecPrecio;
    const int nivel = ds.fieldByName(QStringLiteral("NIVEL")).asInteger();
    const double cant = ds["CANT"].asFloat();
    ds["POSPART"].setValue(posicion(ds.recNo()));

    // Unit prices are rounded before the quantity multiplies them. With two decimals and MEDAUX 0,
    // a PREMAT of 10.456 costs 10.46 and three units come to 31.38; the unrounded price would give
    // 31.37.
    const auto [totpreu, totcost] = preciosUnitarios(ds, d);
    ds["TOTPREU"].setValue(totpreu);
    ds["TOTCOST"].setValue(totcost);

    // An item is worth its quantity times its unit prices. The root and the chapters take their
    // amounts from the items below them, and presupSumaRama also fills their TOTPART fields, which
    // is why the last block of this method deals with items alone.
    if (nivel == 9) {
        ds["TOTAL"].setValue(data::RoundDec(cant * totpreu, d));
        ds["TOTPARTCOST"].setValue(data::RoundDec(cant * totcost, d));
    } else {
        presupSumaRama(ds);
    }

    // Read back from the row, so that the margins and shares below work the same for items and for
    // chapters.
    const double total = ds["TOTAL"].asFloat();
    const double coste = ds["TOTPARTCOST"].asFloat();

    // Share of a first-level chapter in its own budget's total (the works card's stored amount
    // may be another budget's, or not yet summed after an import or an edit).
    if (nivel == 1) {
        const double presupuesto = totalPresupuesto(ds["NUMPRE"].asString());
        ds["POROBRA"].setValue(presupuesto != 0 ? total / presupuesto * 100 : 0.0);
    }

    // Lines of the row (the measurement and decomposition views are left as they were).
    const QVariantList clave = claveLineas(ds);
    const bool medic = tieneLineas(*MedicionAux, clave);
    const bool descom = tieneLineas(*DescompuestoAux, clave);
    ds["LMEDIC"].setValue(medic);
    ds["LDESCOM"].setValue(descom);

    // MARGE is measured on the cost and MARGECOM on the sale: 150 sold at a cost of 100 gives 50
    // and 33.33. MARGECOM has no sign, so 80 sold at a cost of 100 shows 25 there, while MARGE
    // shows -20. A zero divisor gives 0.
    ds["MARGE"].setValue(coste != 0 ? (total / coste - 1) * 100 : 0.0);
    ds["MARGECOM"].setValue(total != 0 ? std::fabs((total - coste) / total * 100) : 0.0);

    if (FitObra->active()) {
        // The currency value belongs to one budget of one works, hence the two-part key. When no
        // card matches or the value is 0, both currency fields are left without a value.
        const QVariant valor =
            FitObra->lookup(QStringLiteral("NUMP;NUMERO"), {ds["NOBRA"].asString(), ds["NUMPRE"].asString()},
                            QStringLiteral("VALMONEDA"));
        if (!valor.isNull() && valor.toDouble() != 0) {
            const double v = valor.toDouble();
            // Dividing by 1 / v multiplies by v: a price of 10 with a VALMONEDA of 2 becomes 20.
            ds["PR.DIVISA"].setValue(data::RoundDec(totpreu / (1 / v), d));
            ds["TOTAL DIVISA"].setValue(data::RoundDec(total / (1 / v), d));
        }
    }

    if (nivel == 9) {
        // With decomposition lines the item's amounts by kind are the stored unit amounts times
        // the quantity. Without them nothing is known of the split, so the whole sale goes to
        // TOTPARTOTROS and the four kinds are 0.
        if (descom) {
            ds["TOTPARTMO"].setValue(ds["TOTMOBRA"].asFloat() * cant);
            ds["TOTPARTMAT"].setValue(ds["TOTMAT"].asFloat() * cant);
            ds["TOTPARTMAQ"].setValue(ds["TOTMAQ"].asFloat() * cant);
            ds["TOTPARTIND"].setValue(ds["TOTIND"].asFloat() * cant);
            ds["TOTPARTOTROS"].setValue(ds["TOTOTROS"].asFloat() * cant);
        } else {
            for (const char *name : {"TOTPARTMO", "TOTPARTMAT", "TOTPARTMAQ", "TOTPARTIND"})
                ds[name].setValue(0.0);
            ds["TOTPARTOTROS"].setValue(cant * totpreu);
        }
    }
}

// Sums of a root or chapter over its items, read through PresupCalculs (left as it was).
TDMObra::SumasRama TDMObra::sumaRama(const QString &numpre, int nivel, const QString &codigo, const QString &cap,
                                     const QString &subcap)
{
    SumasRama sum;
    // A PresupCalculs that is closed or in the middle of an edit gives sums of zero: the index,
    // range and walk below would take it off the row being edited.
    if (!PresupCalculs->active() || PresupCalculs->editing())
        return sum;
    data::CursorGuard keep(*PresupCalculs);
    data::ControlsGuard quiet(*PresupCalculs);
    PresupCalculs->setIndexFieldNames(QLatin1String(kOrdenArbol));
    PresupCalculs->setRange({numpre});
    // The root needs no filter, as the range on NUMPRE already holds the whole budget.
    if (nivel == 0) {
        PresupCalculs->setFiltered(false);
    } else {
        // CAP compared as a beginning: rows three levels down carry the parent code cut to
        // three characters ("01."), and they belong to chapter "01" too.
        if (subcap == QLatin1String("0000"))
            PresupCalculs->setFilter(QLatin1Char('(') + QString::fromStdString(xbase::filterBeginsWith("CAP", cap.toStdString())) +
                                     QStringLiteral(") AND (") + filtroRama(codigo) + QLatin1Char(')'));
        else
            PresupCalculs->setFilter(filtroRama(codigo));
        PresupCalculs->setFiltered(true);
    }
    data::Dataset &c = *PresupCalculs;
    for (c.first(); !c.eof(); c.next()) {
        // Root and chapter rows also carry a quantity (1 when created here), so they are passed
        // over and the sums come from items alone.
        if (c.fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
            continue;
        // TOTAL and TOTCOST are already amounts for the whole row in this table. The other five
        // fields are per unit and still need the quantity.
        const double q = c["CANT"].asFloat();
        sum.total += c["TOTAL"].asFloat();
        sum.coste += c["TOTCOST"].asFloat();
        sum.mo += q * c["TOTMOBRA"].asFloat();
        sum.mat += q * c["TOTMAT"].asFloat();
        sum.maq += q * c["TOTMAQ"].asFloat();
        sum.ind += q * c["TOTIND"].asFloat();
        sum.otros += q * c["TOTOTROS"].asFloat();
    }
    return sum;
}

// Puts the sums of sumaRama in the row's calculated fields. A chapter's TOTPREU and TOTCOST are
// not touched: they stay as worked out from its own PREMOB and PREMAT.
void TDMObra::presupSumaRama(data::Dataset &ds)
{
    const SumasRama sum = sumaRama(ds["NUMPRE"].asString(), ds.fieldByName(QStringLiteral("NIVEL")).asInteger(),
                                   ds["CODIGO"].asString(), ds["CAP"].asString(), ds["SUBCAP"].asString());
    ds["TOTAL"].setValue(sum.total);
    ds["TOTPARTCOST"].setValue(sum.coste);
    ds["TOTPARTMO"].setValue(sum.mo);
    ds["TOTPARTMAT"].setValue(sum.mat);
    ds["TOTPARTMAQ"].setValue(sum.maq);
    ds["TOTPARTIND"].setValue(sum.ind);
    ds["TOTPARTOTROS"].setValue(sum.otros);
}

// Tells whether a measurement or decomposition table has a line with this key. The answer is the
// looked-up NPRE being non-null. A closed table counts as having no lines, so the marks LMEDIC and
// LDESCOM then show false.
bool TDMObra::tieneLineas(data::Table &aux, const QVariantList &clave)
{
    if (!aux.active())
        return false;
    const QString fields = QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP");
    // Without range or filter the lookup already sees the whole table, so the guards and the
    // changes of view can be spared. This runs twice for each calculated row.
    if (!aux.hasRange() && !aux.filtered())
        return !aux.lookup(fields, clave, QStringLiteral("NPRE")).isNull();
    // While a row of aux is being edited its view is not changed, so the search is limited to the
    // rows that range or filter lets through.
    if (aux.editing())
        return !aux.lookup(fields, clave, QStringLiteral("NPRE")).isNull();
    data::CursorGuard keep(aux);
    data::ControlsGuard quiet(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    return !aux.lookup(fields, clave, QStringLiteral("NPRE")).isNull();
}

double TDMObra::totalPresupuesto(const QString &numPre)
{
    const int d = DecPrecio;
    const QString numpre = numPre.trimmed();
    // Kept totals are good for one version of the store and one number of decimals. Summing a
    // budget for each first-level chapter shown would mean walking all its items again and again.
    const uint64_t version = Presup->store()->localVersion();
    TotalesPresupuestos &t = m_totalesPresupuestos;
    // Any difference drops the totals of every budget, not just the one asked for, since the
    // version does not tell which budget changed.
    if (t.version != version || t.decimales != d)
        t = {version, d, {}};
    const auto hecho = t.venta.constFind(numpre);
    if (hecho != t.venta.constEnd())
        return *hecho;
    // The budget's items only, on a cursor of its own (no other view moves), each total as
    // PresupCalculs computes it.
    data::Table items(*DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("PresupCalculs"));
    items.setIndexFieldNames(QLatin1String(kOrdenArbol));
    items.open();
    items.setRange({numpre});
    // Added up in Currency, whose fixed decimals keep a long sum free of the small errors that
    // adding doubles would gather.
    data::Currency suma;
    for (items.first(); !items.eof(); items.next()) {
        if (items.fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
            continue;
        // This cursor has none of the handlers connected in wirePresup, so it has no calculated
        // TOTAL to read; the amount is worked out from the stored fields.
        suma = suma + data::Currency::fromDouble(works::ImportePartidaVenta(items["PREMOB"].asFloat(), items["MEDAUX"].asFloat(),
                                                                            items["BENIND"].asFloat(), items["CANT"].asFloat(), d));
    }
    // Opening the cursor may have taken note of another program's writes: what was kept before
    // may be out of date.
    if (Presup->store()->localVersion() != t.version)
        t = {Presup->store()->localVersion(), d, {}};
    // The items were read after the cursor was opened, so the sum belongs to the version just
    // noted, even when the older totals were dropped a moment ago.
    t.venta.insert(numpre, suma.toDouble());
    return suma.toDouble();
}

void TDMObra::PresupCalculsCalcFields(data::Dataset &ds)
{
    const int d = DecPrecio;
    const auto [totpreu, totcost] = preciosUnitarios(ds, d);
    // The quantity as the fixed point of four decimals the sums were always made with.
    const double q = data::Currency::fromDouble(ds["CANT"].asFloat()).toDouble();
    ds["TOTPREU"].setValue(totpreu);
    // The unit cost, under another name than in Presup, because TOTCOST here holds the row's cost
    // that sumaRama adds up.
    ds["TOTPREUCOST"].setValue(totcost);
    ds["TOTAL"].setValue(works::ImportePartidaVenta(ds["PREMOB"].asFloat(), ds["MEDAUX"].asFloat(), ds["BENIND"].asFloat(),
                                                    ds["CANT"].asFloat(), d));
    ds["TOTCOST"].setValue(data::RoundDec(totcost * q, d));
}

void TDMObra::PresupAuxCalcFields(data::Dataset &ds)
{
    ds["POSPART"].setValue(posicion(ds.recNo()));
    // Root and chapter rows get a position and nothing else here; their price and total fields
    // stay without a value.
    if (ds.fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
        return;
    const int d = DecPrecio;
    const auto [totpreu, totcost] = preciosUnitarios(ds, d);
    const double cant = ds["CANT"].asFloat();
    ds["TOTPREU"].setValue(totpreu);
    ds["TOTPREUCOST"].setValue(totcost);
    // Rounded to DecTotal, while Presup and PresupCalculs round their totals to DecPrecio. With
    // three price decimals and two total decimals, 1.127 * 3 = 3.381 becomes 3.38 in this table
    // and stays 3.381 in the others.
    ds["TOTAL"].setValue(data::RoundDec(totpreu * cant, DecTotal));
    ds["TOTCOST"].setValue(data::RoundDec(totcost * cant, DecTotal));
}

void TDMObra::CapitulosPresupCalcFields(data::Dataset &ds)
{
    ds["POSCAP"].setValue(posicion(ds.recNo()));
}

// --- Opening ---------------------------------------------------------------------------------

void TDMObra::PresupBeforeOpen(data::Dataset &ds)
{
    // The helper tables are opened before Presup because its calculated fields lean on them:
    // tieneLineas answers false for a closed table, so the first rows would show no measurement or
    // decomposition.
    if (!CapitulosPresup->active())
        CapitulosPresup->open();
    PresupAux->open();
    MedicionAux->open();
    DescompuestoAux->open();
    const QString cantidad = FormatoDecimales(1), precio = FormatoDecimales(2), total = FormatoDecimales(3);
    // On the first open the table's own fields come with the table; the after-open rule sets
    // theirs again.
    auto format = [&ds](const char *name, const QString &fmt) {
        // A field that does not exist yet is passed over; PresupAfterOpen sets the formats once
        // the table's fields are there.
        if (data::Field *fl = ds.findField(QLatin1String(name)))
            fl->setDisplayFormat(fmt);
    };
    for (const char *name : {"PREMOB", "TOTPREU", "TOTCOST"})
        format(name, precio);
    for (const char *name : {"TOTAL", "TOTCAP"})
        format(name, total);
    format("CANT", cantidad);
}

void TDMObra::PresupAfterOpen(data::Dataset &ds)
{
    // The table's fields exist once it is open (the events stay with them on a re-open).
    ds.fieldByName(QStringLiteral("CODIGO")).onSetText = [this](data::Field &fl, const QString &t) {
        PresupCODIGOSetText(fl, t);
    };
    ds.fieldByName(QStringLiteral("CANT")).onValidate = [this](data::Field &fl) { PresupCANTChange(fl); };
    for (const char *name : {"PREMOB", "PREMAT"}) {
        data::Field &fl = ds.fieldByName(QLatin1String(name));
        // Sale and cost base prices share both handlers, which receive the field and can tell from
        // it which of the two was changed.
        fl.onChange = [this](data::Field &x) { PresupPREMOBChange(x); };
        fl.onSetText = [this](data::Field &x, const QString &t) { PresupPREMOBSetText(x, t); };
    }
    ds.fieldByName(QStringLiteral("MEDAUX")).onSetText = [this](data::Field &fl, const QString &t) {
        PresupMEDAUXSetText(fl, t);
    };

    // Chapter rows carry SUBCAP 0000 and items are numbered from 0001, so this range leaves just
    // the root and chapters of the current budget, in ORDEN order.
    CapitulosPresup->setIndexFieldNames(QStringLiteral("NUMPRE;SUBCAP;ORDEN"));
    CapitulosPresup->setRange({ds.isEmpty() ? QString() : ds["NUMPRE"].asString(), QStringLiteral("0000")});
    const QString cantidad = FormatoDecimales(1), precio = FormatoDecimales(2);
    ds.fieldByName(QStringLiteral("CANT")).setDisplayFormat(cantidad);
    ds.fieldByName(QStringLiteral("CANT")).setEditFormat(cantidad);
    for (const char *name : {"PREMAT", "PREMOB", "PREOFI", "TOTPREU", "TOTCOST", "TOTMOBRA", "TOTMAT", "TOTMAQ", "TOTIND",
                             "TOTOTROS"})
        ds.fieldByName(QLatin1String(name)).setDisplayFormat(precio);
    // TOTPREU and TOTCOST are missing here on purpose: they are calculated and not typed, so a
    // display format is enough.
    for (const char *name : {"PREMAT", "PREMOB", "PREOFI", "TOTMOBRA", "TOTMAT", "TOTMAQ", "TOTIND", "TOTOTROS"})
        ds.fieldByName(QLatin1String(name)).setEditFormat(precio);
}

// --- New rows --------------------------------------------------------------------------------

void TDMObra::PresupBeforeInsert(data::Dataset &ds)
{
    // Remembers where the user stands before the insertion leaves that row; presupNuevoCapitulo
    // and presupNuevaPartida place the new row from these values. With tag 2, or in an empty
    // table, the earlier references stay as they are.
    if (ds.tag() == 2 || ds.isEmpty())
        return;
    PresupNodo = ds["NUMPRE"].asString();
    CapReferencia = ds["CAP"].asString();
    OrdenReferencia = ds["ORDEN"].asFloat();
    SubcapReferencia = ds["SUBCAP"].asString();
}

void TDMObra::PresupNewRecord(data::Dataset &ds)
{
    {
        // Tag 1 marks the quantity as set by code while the assignment runs; the guard ends with
        // this block, before any typing can reach the field.
        data::TagGuard<data::Field> quantity(ds.fieldByName(QStringLiteral("CANT")), 1);
        ds["CANT"].setValue(0.0);
    }
    for (const char *name : {"PREMOB", "PREMAT", "PREOFI", "MEDAUX"})
        ds[name].setValue(0.0);
    // The industrial profit is taken from the works card only when the card says so in BENPTO. For
    // an item, presupNuevaPartida may replace it later with the chapter's.
    const bool beneficio = FitObra->active() && !FitObra->isEmpty() && FitObra->fieldByName(QStringLiteral("BENPTO")).asBoolean();
    ds["BENIND"].setValue(beneficio ? FitObra->fieldByName(QStringLiteral("BENIND")).asFloat() : 0.0);
    ds["VER"].setValue(core::FileVersionText(QCoreApplication::applicationFilePath(), 2));

    // Without the budget window there is no selected node to hang the row on, so it keeps just the
    // defaults above and the caller must fill in its keys.
    if (!FrmPresup)
        return;
    FrmPresup->TipoVistaComboChange();
    switch (FrmPresup->NivelNuevo) {
    case 0:
        if (!ds.editing())
            return;
        // Unlike the chapter and item cases, this one posts the row itself, or cancels it when no
        // name is given. Browse state alone therefore does not tell which happened; the budget
        // number does, as a posted row carries PresupActual.
        presupNuevoPresupuesto(ds);
        if (ds.state() == data::DatasetState::Browse && ds.fieldByName(QStringLiteral("NUMPRE")).asString() != PresupActual)
            return; // the name was not given: the insertion is gone
        break;
    case 1:
        presupNuevoCapitulo(ds);
        break;
    case 9:
        presupNuevaPartida(ds);
        break;
    default:
        if (FrmPresup->NivelNuevo >= 2 && FrmPresup->NivelNuevo <= 8)
            presupNuevoSubcapitulo(ds);
        break;
    }
    if (FrmPresup)
        FrmPresup->RefrescaPartidas();
}

namespace {

// The current works card row; the first one when the current row has no works code.
data::Table &fichaActual(data::Table &fitObra)
{
    // May move the works card table to its first row, and leaves it there: there is no guard, so
    // later reads of FitObra see the same card.
    if (fitObra.active() && !fitObra.isEmpty() && fitObra.fieldByName(QStringLiteral("NUMP")).asString().isEmpty())
        fitObra.first();
    return fitObra;
}

QString numpFicha(data::Table &fitObra)
{
    // Gives an empty code when the works card table is closed or has no rows, so callers can write
    // the result straight into NOBRA.
    return fitObra.active() && !fitObra.isEmpty() ? fitObra.fieldByName(QStringLiteral("NUMP")).asString() : QString();
}

} // namespace

// Creates a budget in one go: number, closing note, root row with the name the user gives, and a
// works card for it. The root has level 0 and code "00", the value that first-level chapters carry
// as MASTER.
void TDMObra::presupNuevoPresupuesto(data::Dataset &ds)
{
    // Next number: the highest of the table plus one.
    data::Table &aux = *PresupAux;
    aux.cancelRange();
    aux.setFiltered(false);
    aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
    // The tree order starts with NUMPRE, so the last row belongs to the highest number. This holds
    // because numbers are padded to four digits: "0009" sorts before "0010".
    aux.last();
    // "0012" gives 13 and then "0013". If the last number is not numeric, codigoEntero throws and
    // no budget is created.
    const QString numero = aux.isEmpty()
                               ? QStringLiteral("0001")
                               : core::PadZeros(QString::number(codigoEntero(aux["NUMPRE"].asString()) + 1), 4);
    FrmPresup->NumPresup = numero;
    aux.setRange({numero, QStringLiteral("00"), 0});
    PresupActual = numero;

    data::Table &ficha = fichaActual(*FitObra);
    const QString nump = numpFicha(ficha);

    // The budget's closing note.
    // The works folder lies in the data root.
    const QString notaFin = QDir(QFileInfo(DBObra->folder()).absolutePath()).filePath(QStringLiteral("NotaFin.txt"));
    Notas->append();
    (*Notas)["NOBRA"].setValue(nump);
    (*Notas)["NUMPRE"].setValue(numero);
    (*Notas)["CAP"].setValue(QStringLiteral("00"));
    (*Notas)["SUBCAP"].setValue(QStringLiteral("0000"));
    (*Notas)["NOTA"].setValue(QFileInfo::exists(notaFin) ? leeNotaFinal(notaFin) : kNotaFinal);
    Notas->post();

    ds["NOBRA"].setValue(nump);
    ds["NUMPRE"].setValue(PresupActual);
    for (const char *name : {"MASTER", "CAP", "CODIGO"})
        ds[name].setValue(QStringLiteral("00"));
    ds["SUBCAP"].setValue(QStringLiteral("0000"));
    {
        data::TagGuard<data::Field> quantity(ds.fieldByName(QStringLiteral("CANT")), 1);
        ds["CANT"].setValue(1.0);
    }
    ds["NIVEL"].setValue(0);

    QString nombre = ficha.active() && !ficha.isEmpty() ? ficha.fieldByName(QStringLiteral("DENOM")).asString() : QString();
    // Without a name the inserted row is cancelled and the window's number returns to that of the
    // row ds is left on, or to nothing in an empty table. PresupActual keeps the unused number,
    // and PresupNewRecord compares with it to notice the cancellation.
    if (!FrmPresup->PideNombre(QStringLiteral("Entrada de Datos..."),
                               QStringLiteral("Nombre del Presupuesto [") + numero + QStringLiteral("]: "), nombre)) {
        if (ds.editing())
            ds.cancel();
        FrmPresup->NumPresup = ds.isEmpty() ? QString() : ds["NUMPRE"].asString();
        return;
    }
    ds["DENOMPRE"].setValue(nombre);
    ds.post();
    if (FrmPresup)
        FrmPresup->NumPresup = PresupActual;

    // The budget's own works card, a copy of the first one, left for the works card window.
    if (!FitObraAux->active())
        FitObraAux->open();
    data::CursorGuard keepAux(*FitObraAux);
    FitObraAux->cancelRange();
    FitObraAux->setFiltered(false);
    // A card is made only if none has this budget's number and there is a first one to copy. Range
    // and filter are off by now, so the lookup covers all the cards.
    if (FitObraAux->lookup(QStringLiteral("NUMERO"), {PresupActual}, QStringLiteral("NUMERO")).isNull() &&
        !FitObraAux->isEmpty()) {
        FitObraAux->first();
        FitObra->append();
        for (const auto &src : FitObraAux->fields()) {
            // Calculated fields cannot be carried over as data, and a field that FitObra lacks is
            // left out. The number, date and name copied here are replaced right after the loop.
            if (src->isCalculated())
                continue;
            data::Field *dst = FitObra->findField(src->fieldName());
            if (dst && !dst->isCalculated())
                dst->setValue(src->value());
        }
        (*FitObra)["NUMERO"].setValue(PresupActual);
        (*FitObra)["DATAP"].setValue(QDate::currentDate());
        (*FitObra)["DENOM"].setValue(nombre);
        if (FrmPresup)
            FrmPresup->AbreFichaObra();
    }
}

// Chooses code and order for a first-level chapter. With a tag other than 0 it goes before the
// remembered chapter, otherwise at the end. ORDEN alone decides the place in the tree, so a
// chapter put in the middle may well have a higher code than the one after it.
void TDMObra::presupNuevoCapitulo(data::Dataset &ds)
{
    const QString numero = FrmPresup->NumPresup;
    data::Table &aux = *PresupAux;
    aux.setFiltered(false);
    aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
    aux.setRange({numero});
    aux.setFilter(QStringLiteral("NIVEL = 1"));
    aux.setFiltered(true);
    aux.last();

    // First-level chapters of the budget in tree order: (code, order).
    struct Cap {
        QString codigo, cap;
        double orden;
    };
    std::vector<Cap> caps;
    {
        // The chapters are copied to memory once, so that the searches for a free code and for the
        // neighbours do not move the table again.
        data::ControlsGuard quiet(aux);
        for (aux.first(); !aux.eof(); aux.next())
            caps.push_back({aux["CODIGO"].asString(), aux["CAP"].asString(), aux["ORDEN"].asFloat()});
        aux.last();
    }
    auto capOcupado = [&](const QString &code) {
        return std::any_of(caps.begin(), caps.end(), [&](const Cap &c) { return c.cap == code; });
    };
    // The first code from `n` up that no first-level chapter of the budget has.
    // The number a code stands for; chapters imported with codes that are no numbers ("C01")
    // count as the highest number the budget's chapters use, so that the next one follows.
    auto numeroDe = [&](const QString &codigo) {
        bool ok = false;
        // "02" gives 2. For "C01" in a budget whose numeric chapters are 01 and 04 the result is
        // 4, and the new chapter tries 05.
        const int n = codigo.trimmed().toInt(&ok);
        if (ok)
            return n;
        int mayor = 0;
        for (const Cap &c : caps)
            if (const int m = c.cap.trimmed().toInt(&ok); ok)
                mayor = std::max(mayor, m);
        return mayor;
    };
    auto codigoLibre = [&](int n) {
        // Takes n itself when it is free: with 01, 02 and 04 in use, starting at 2 gives "03".
        QString code = core::PadZeros(QString::number(n), 2);
        while (capOcupado(code))
            code = core::PadZeros(QString::number(++n), 2);
        return code;
    };

    QString code;
    double orden = 1;
    if (caps.empty()) {
        code = QStringLiteral("01");
    } else {
        int referencia = -1;
        // The remembered order must belong to a chapter of this budget and the selected node must
        // be the budget itself. If either fails, referencia stays at -1 and the chapter is
        // appended although an insertion was asked for.
        if (ds.tag() != 0) {
            for (size_t i = 0; i < caps.size(); ++i)
                if (caps[i].orden == OrdenReferencia && FrmPresup->CodigoNodo == numero)
                    referencia = int(i);
        }
        if (referencia >= 0) {
            CapReferencia = caps[size_t(referencia)].codigo;
            const double p = referencia > 0 ? caps[size_t(referencia) - 1].orden : 0;
            // Halfway between the previous chapter and the reference: 10 and 20 give 15. Before
            // the first chapter the lower end is 0, so a reference of 1 gives 0.5. No existing row
            // has to be renumbered.
            orden = p + (OrdenReferencia - p) / 2;
            // Counts on from the reference's code: inserting before 02 when 01, 02 and 03 exist
            // tries 03, finds it taken and ends at 04.
            code = codigoLibre(numeroDe(CapReferencia) + 1);
            ds.setTag(0);
        } else {
            // Appending: the order after the last chapter in code order, the code after the
            // last one in tree order; a code some chapter already has is skipped, so that two
            // chapters never share one.
            const auto lastByCode = std::max_element(caps.begin(), caps.end(),
                                                     [](const Cap &a, const Cap &b) { return a.codigo < b.codigo; });
            CapReferencia = lastByCode->codigo;
            // The first chapter of a budget gets order 1, so the second one gets 11. Rounding
            // brings the halves left by insertions back to whole numbers.
            orden = std::nearbyint(lastByCode->orden) + 10;
            code = codigoLibre(numeroDe(caps.back().codigo) + 1);
            if (ds.tag() != 0)
                ds.setTag(0);
        }
    }
    FrmPresup->NumPresup = numero;
    // Takes away the level filter and leaves PresupAux on the whole budget in tree order.
    aux.setFiltered(false);
    aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
    aux.setRange({numero});

    ds["NOBRA"].setValue(numpFicha(fichaActual(*FitObra)));
    ds["NUMPRE"].setValue(numero);
    ds["CAP"].setValue(code);
    ds["CODIGO"].setValue(code);
    ds["MASTER"].setValue(QStringLiteral("00"));
    ds["SUBCAP"].setValue(QStringLiteral("0000"));
    {
        data::TagGuard<data::Field> quantity(ds.fieldByName(QStringLiteral("CANT")), 1);
        ds["CANT"].setValue(1.0);
    }
    ds["NIVEL"].setValue(1);
    ds["ORDEN"].setValue(orden);
}

// Hangs a chapter of level 2 to 8 under CodigoPadre. Both CodigoPadre and NivelNuevo must have
// been set before the insertion starts, as this method only reads them.
void TDMObra::presupNuevoSubcapitulo(data::Dataset &ds)
{
    const QString numero = FrmPresup->NumPresup;
    ds["NOBRA"].setValue(numpFicha(fichaActual(*FitObra)));
    ds["NUMPRE"].setValue(numero);
    // Three characters of the parent code: "01" stays "01", but "01.001" gives "01.", which is why
    // sumaRama compares CAP by its beginning.
    ds["CAP"].setValue(CodigoPadre.left(3));

    int hermanos = 0;
    {
        data::CursorGuard keep(*PointerPresup);
        data::ControlsGuard quiet(*PointerPresup);
        PointerPresup->cancelRange();
        // Counts the children the parent already has at this level. The number serves as the
        // starting point for the code and gives the order.
        PointerPresup->setFilter(filtroYCampos({{"NUMPRE", numero}, {"MASTER", CodigoPadre}}) +
                                 QStringLiteral(" AND NIVEL = ") + QString::number(NivelNuevo));
        PointerPresup->setFiltered(true);
        hermanos = PointerPresup->recordCount();
        PointerPresup->setFiltered(false);
    }
    QString code;
    {
        data::CursorGuard keep(*PresupCalculs);
        data::ControlsGuard quiet(*PresupCalculs);
        PresupCalculs->cancelRange();
        PresupCalculs->setFiltered(false);
        for (int v = 1;; ++v) {
            // With two siblings under "01" the first try is "01.003". If that code exists, because
            // an earlier sibling was deleted for instance, "01.004" is next, and so on until the
            // budget has no such code.
            code = CodigoPadre + QLatin1Char('.') + core::PadZeros(QString::number(v + hermanos), 3);
            if (!PresupCalculs->locate(QStringLiteral("NUMPRE;CODIGO"), {numero, code}))
                break;
        }
    }
    ds["CODIGO"].setValue(code);
    // Two siblings give (2 + 1) * 10 = 30. Unlike the code, the order is not checked against the
    // ones in use.
    ds["ORDEN"].setValue(double(hermanos + 1) * 10);
    ds["MASTER"].setValue(CodigoPadre);
    ds["SUBCAP"].setValue(QStringLiteral("0000"));
    {
        data::TagGuard<data::Field> quantity(ds.fieldByName(QStringLiteral("CANT")), 1);
        ds["CANT"].setValue(1.0);
    }
    ds["NIVEL"].setValue(NivelNuevo);
}

// Places an item under the selected chapter, takes over the chapter's percentages and gives the
// item a number. If no chapter is found on the selected branch it returns early, and the row keeps
// only the defaults of PresupNewRecord.
void TDMObra::presupNuevaPartida(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("CODIGO")).setTag(0);
    FrmPresup->PartidasEditables();

    // The chapter: the first node from the selected one up whose row is not an item.
    const std::vector<data::Bookmark> rama = FrmPresup->RamaSeleccionada();
    if (rama.empty())
        return;
    QString numpre, codigo, nobra, cap;
    bool found = false;
    {
        data::CursorGuard keep(*PointerPresup);
        for (data::Bookmark b : rama) {
            if (!PointerPresup->bookmarkValid(b))
                continue;
            PointerPresup->gotoBookmark(b);
            // The selected node may itself be an item; the new one then goes next to it, under the
            // same chapter.
            if (PointerPresup->fieldByName(QStringLiteral("NIVEL")).asInteger() == 9)
                continue;
            numpre = (*PointerPresup)["NUMPRE"].asString();
            codigo = (*PointerPresup)["CODIGO"].asString();
            nobra = (*PointerPresup)["NOBRA"].asString();
            cap = (*PointerPresup)["CAP"].asString();
            found = true;
            break;
        }
    }
    if (!found)
        return;

    data::Table &aux = *PresupAux;
    // Refreshed so that the last order and the numbers in use include items posted through other
    // cursors.
    aux.refresh();
    aux.setFiltered(false);
    aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
    aux.setRange({numpre, codigo, 9});
    aux.last();
    const double ultimo = aux.isEmpty() ? 0 : aux["ORDEN"].asFloat();

    ds["NOBRA"].setValue(nobra);
    ds["NUMPRE"].setValue(numpre);
    ds["CAP"].setValue(cap);
    ds["MASTER"].setValue(codigo);
    ds["NIVEL"].setValue(9);

    if (ds.tag() == 0) {
        // Ten after the last item, so 30 gives 40, and 10 for the first item of a chapter.
        ds["ORDEN"].setValue(ultimo + 10);
    } else {
        // Places the item just before the remembered one. If no item has that order any more, the
        // order is free and is used unchanged.
        if (aux.findKey({numpre, codigo, 9, OrdenReferencia})) {
            aux.prior();
            // On the first row prior() has nowhere to go and bof() turns true; the order
            // comparison also catches a cursor that did not move to a lower one.
            const bool primero = aux.bof() || aux["ORDEN"].asFloat() >= OrdenReferencia;
            if (primero) {
                // Half of the first order: before 10 the new item gets 5.
                OrdenReferencia = OrdenReferencia / 2;
            } else {
                const double p = aux["ORDEN"].asFloat();
                // Between 10 and 20 it gets 15. The loop after it adds a thousandth at a time
                // while another item of the chapter has that order.
                OrdenReferencia = p + (OrdenReferencia - p) / 2;
                while (aux.findKey({numpre, codigo, 9, OrdenReferencia}))
                    OrdenReferencia += 0.001;
            }
        }
        ds["ORDEN"].setValue(OrdenReferencia);
    }

    // Auxiliary means and profit of the first-level chapter.
    {
        data::Table &caps = *CapitulosPresup;
        bool hay = false;
        double medaux = 0, benind = 0;
        {
            data::CursorGuard keep(caps);
            caps.cancelRange();
            caps.setFiltered(false);
            caps.setIndexFieldNames(QStringLiteral("NUMPRE;CAP;SUBCAP"));
            hay = caps.findKey({numpre, cap, QStringLiteral("0000")});
            if (hay) {
                medaux = caps["MEDAUX"].asFloat();
                benind = caps["BENIND"].asFloat();
            }
        }
        // MEDAUX is copied even when it is 0. A BENIND of 0 in the chapter does not replace the
        // one PresupNewRecord took from the works card.
        if (hay) {
            ds["MEDAUX"].setValue(medaux);
            if (benind != 0)
                ds["BENIND"].setValue(benind);
        }
    }

    // Number of the item within its chapter: after the last one, skipping numbers in use.
    aux.setRange({numpre, codigo});
    QString subcap = QStringLiteral("0001");
    // The range now takes in every row hanging from the chapter, sub-chapters included. If there
    // are only sub-chapters, the last row has SUBCAP 0000 and the first item still gets 0001.
    if (!aux.isEmpty()) {
        aux.last();
        std::vector<int> usados;
        {
            data::ControlsGuard quiet(aux);
            for (aux.first(); !aux.eof(); aux.next()) {
                bool ok = false;
                const int n = aux["SUBCAP"].asString().toInt(&ok);
                if (ok)
                    usados.push_back(n);
            }
            aux.last();
        }
        // The last row is the last by order and not the one with the highest number. With items in
        // the order 0001, 0003, 0002, the count starts at 3, finds it used and gives "0004". A
        // last number that is not numeric makes codigoEntero throw, although the same text was
        // passed over in the loop.
        int u = codigoEntero(aux["SUBCAP"].asString()) + 1;
        while (std::find(usados.begin(), usados.end(), u) != usados.end())
            ++u;
        subcap = core::PadZeros(QString::number(u), 4);
    }
    ds["SUBCAP"].setValue(subcap);
    aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
}
