// The amounts of the certification rows, computed as each row is read: unit prices with
// auxiliary means and industrial profit, certified and budgeted amounts of items, chapters and
// budgets, the share executed, the rows that exist only in the certification, and the totals
// of measurement and decomposition lines.
//
// The sums read cursors of their own (CertificacionCursores), so that the displayed datasets,
// and the auxiliary ones other rules walk, keep their order, range and position.

#include "certifications/CertificacionImportes.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionReglas.h"

#include <QChar>

using namespace certifications::comun;

namespace certifications {

// `medaux` is a percentage added to the cost, and the unit cost is rounded before any quantity
// multiplies it: 12.35 with 3 % is 12.7205, which gives 12.72 with two decimals. Industrial profit
// has no part in it.
double PrecioCoste(double premat, double medaux, int d)
{
    return data::RoundDec(premat * (1 + medaux / 100), d);
}

// --- Cursors of the sums ------------------------------------------------------------------------

CertificacionCursores::CertificacionCursores(TDMObra &obra) : QObject(&obra), m_obra(obra) {}

// One set of cursors per works module: it is looked up among the module's direct children and
// created on the first call. The module is its QObject parent and owns it, so nobody else may
// delete it.
CertificacionCursores &CertificacionCursores::de(TDMObra &obra)
{
    if (auto *c = obra.findChild<CertificacionCursores *>(QString(), Qt::FindDirectChildrenOnly))
        return *c;
    return *new CertificacionCursores(obra);
}

// Creates the cursor when there is none and reopens one that was closed. An open cursor is
// returned as its last user left it, range and position included, so callers set or cancel the
// range before they read.
data::Table &CertificacionCursores::abre(std::unique_ptr<data::Table> &t, const char *tabla, const QString &orden)
{
    if (!t)
        t = cursor(m_obra, tabla, orden);
    else if (!t->active())
        t->open();
    return *t;
}

data::Table &CertificacionCursores::presupuesto() { return abre(m_presup, "CODPRE.DBF", kOrdenArbol); }
data::Table &CertificacionCursores::certificacion() { return abre(m_cert, "CODCERT.DBF", kOrdenArbol); }
data::Table &CertificacionCursores::mediciones()
{
    // The order leads with the three fields CertificCalcFields looks up for lMedic.
    return abre(m_medicert, "MEDICERT.DBF", QStringLiteral("NUMPRE;MASTER;SUBCAP;ORDEN"));
}

// References given earlier by presupuesto(), certificacion() or mediciones() are no longer valid
// after this call. The next call to one of them makes a new cursor through abre().
void CertificacionCursores::cierra()
{
    // Gone, not only closed: nothing of the rules keeps a works table open once the module
    // has given its tables back.
    m_presup.reset();
    m_cert.reset();
    m_medicert.reset();
}

namespace {

// The rows of the budget `numpre` in `t` (tree order), or only those whose MASTER begins with
// `rama` when given: a range on the key, so that only the branch is read.
void rangoRama(data::Table &t, const QString &numpre, const QString &rama)
{
    // The cursor is shared between calls, so each sum starts by setting its own range. With `rama`
    // "02" the upper key is "02" followed by a very high character, which takes in a MASTER such
    // as "02" or "0203" at the cost of reading only that stretch.
    t.setFiltered(false);
    if (rama.isEmpty())
        t.setRange({numpre});
    else
        t.setRange({numpre, rama}, {numpre, rama + QChar(0xFF)});
}

// Sale and cost amounts are gathered in the same walk, so that a chapter's branch is read once for
// both.
struct Suma {
    double venta = 0, coste = 0;
};

// Certified sums of the items (NIVEL 9) of a budget or of a branch of it.
Suma sumaCertificada(TDMObra &obra, const QString &numpre, const QString &rama)
{
    const int d = obra.DecPrecio;
    data::Table &t = CertificacionCursores::de(obra).certificacion();
    rangoRama(t, numpre, rama);
    Suma s;
    for (t.first(); !t.eof(); t.next()) {
        // Only items add up: a chapter or root row inside the range would mix its own amount with
        // those of the items below it. The prefix is tested again on the row itself; an empty
        // `rama` is a prefix of every MASTER, so the whole budget passes.
        if (t["NIVEL"].asInteger() != 9 || !t["MASTER"].asString().startsWith(rama))
            continue;
        const double cant = q(t["CANTCERT"].asFloat());
        const double medaux = t["MEDAUX"].asFloat();
        // Each item is rounded before it is added, so the total equals the sum of the rounded item
        // amounts. With two decimals, three items of 1.11 x 0.3 = 0.333 count 0.33 each and give
        // 0.99, while rounding only the sum of 0.999 would give 1.00.
        s.venta += data::RoundDec(
            works::PrecioUnitarioVenta(t["PREMOB"].asFloat(), medaux, t["BENIND"].asFloat(), d) * cant, d);
        s.coste += data::RoundDec(PrecioCoste(t["PREMAT"].asFloat(), medaux, d) * cant, d);
    }
    return s;
}

// Budgeted amount of the items of a budget or of a branch of it (the budget's own TOTAL).
double sumaPresupuestada(TDMObra &obra, const QString &numpre, const QString &rama)
{
    const int d = obra.DecPrecio;
    data::Table &t = CertificacionCursores::de(obra).presupuesto();
    // The same walk as sumaCertificada, over the budget's table: quantities and prices are those
    // of the budget, not the ones the certification row may have changed.
    rangoRama(t, numpre, rama);
    double total = 0;
    for (t.first(); !t.eof(); t.next()) {
        if (t["NIVEL"].asInteger() != 9 || !t["MASTER"].asString().startsWith(rama))
            continue;
        total += data::RoundDec(
            works::PrecioUnitarioVenta(t["PREMOB"].asFloat(), t["MEDAUX"].asFloat(), t["BENIND"].asFloat(), d)
                * q(t["CANT"].asFloat()),
            d);
    }
    return total;
}

// The budget row of a certification row (same NUMPRE, MASTER, NIVEL, ORDEN): its PREMOB and
// CANT, or nothing.
struct FilaPresupuesto {
    // The values are copied out of the cursor, so they stay good when a later sum moves that same
    // cursor to other rows.
    bool existe = false;
    double premob = 0, cant = 0;
};

FilaPresupuesto filaPresupuesto(TDMObra &obra, const data::Dataset &ds)
{
    data::Table &t = CertificacionCursores::de(obra).presupuesto();
    // sumaPresupuestada leaves its range on this shared cursor. Without cancelling it, a row
    // outside the last summed branch would not be found and its item would pass for one that
    // exists only in the certification.
    if (t.hasRange())
        t.cancelRange();
    const QVariantList clave = claveArbol(ds);
    // Existence is asked through NUMPRE and not through the quantity: a budget row whose CANT is 0
    // exists all the same.
    if (!t.lookup(kOrdenArbol, clave, QStringLiteral("NUMPRE")).isValid())
        return {};
    FilaPresupuesto f;
    f.existe = true;
    f.cant = t.lookup(kOrdenArbol, clave, QStringLiteral("CANT")).toDouble();
    f.premob = t.lookup(kOrdenArbol, clave, QStringLiteral("PREMOB")).toDouble();
    return f;
}

QString tresCifras(int n)
{
    // Pads with zeros to three digits and never cuts: 7 gives "007" and 1234 gives "1234".
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

bool ExisteEnPresupuesto(TDMObra &obra, const data::Dataset &fila)
{
    return filaPresupuesto(obra, fila).existe;
}

// --- Certific ---------------------------------------------------------------------------------

void CertificCalcFields(TDMObra &obra, data::Dataset &ds)
{
    const int d = obra.DecPrecio;
    const int nivel = ds["NIVEL"].asInteger();
    const QString numpre = ds["NUMPRE"].asString();
    const QString codigo = ds["CODIGO"].asString();

    // Starts at false and turns true only for an item (NIVEL 9) without a budget row; a chapter
    // missing from the budget is not marked. Without a budget row PREUFACT and CANTPRE are not
    // written, and the PORCERT rule of ResCert tests CANTPRE for null.
    ds["EXTRA"].setValue(false);
    const FilaPresupuesto pres = filaPresupuesto(obra, ds);
    if (pres.existe) {
        ds["PREUFACT"].setValue(pres.premob);
        ds["CANTPRE"].setValue(pres.cant);
    } else if (nivel == 9) {
        ds["EXTRA"].setValue(true);
    }
    ds["POSPART"].setValue(tresCifras(ds.position()));

    const double medaux = ds["MEDAUX"].asFloat();
    // Unit prices are worked out from the certification row's own PREMOB, PREMAT and percentages,
    // so a price changed there shows in its amounts while PREUFACT still shows the budget's.
    const double totpreu = works::PrecioUnitarioVenta(ds["PREMOB"].asFloat(), medaux, ds["BENIND"].asFloat(), d);
    const double totcost = PrecioCoste(ds["PREMAT"].asFloat(), medaux, d);
    ds["TOTPREU"].setValue(totpreu);
    ds["TOTPREUCOST"].setValue(totcost);
    ds["TOTCOST"].setValue(totcost);

    if (nivel >= 9) {
        ds["TOTAL"].setValue(ds["CANTCERT"].asFloat() * totpreu);
    } else {
        // A budget root sums every item of its budget; a chapter the items below it, at
        // every depth (their MASTER begins with its code).
        const Suma s = sumaCertificada(obra, numpre, nivel == 0 ? QString() : codigo);
        // Reading a chapter or root row walks its whole branch here, and again for the budgeted
        // amount below. The sums must stay on the private cursors: walking Certific itself from
        // its own calculation would move the row being calculated.
        ds["TOTAL"].setValue(s.venta);
        ds["TOTCOST"].setValue(totcost + s.coste);
    }

    {
        // Measurement lines of the item.
        data::Table &m = CertificacionCursores::de(obra).mediciones();
        // Only the existence of a line matters, so a key field is looked up and no line is read or
        // added up.
        ds["lMedic"].setValue(m.lookup(QStringLiteral("NUMPRE;MASTER;SUBCAP"),
                                       {numpre, ds["MASTER"].asString(), ds["SUBCAP"].asString()},
                                       QStringLiteral("NUMPRE"))
                                  .isValid());
    }

    // Stays 0 when there is nothing to divide by: an item without budget row, a budget quantity of
    // 0 or a branch budgeted at 0.
    double porejec = 0;
    if (nivel >= 9) {
        const double cantpre = pres.existe ? pres.cant : 0;
        // 25 certified of 40 budgeted gives 62.5. The share may pass 100 when more is certified
        // than was budgeted.
        if (cantpre != 0)
            porejec = ds["CANTCERT"].asFloat() / cantpre * 100;
        // Both TOTAL and TOTPRESUP of an item use the certification's unit price, so their ratio
        // agrees with the share taken from the quantities: at 12.72, 318.00 of 508.80 is also 62.5
        // %.
        ds["TOTPRESUP"].setValue(totpreu * cantpre);
    } else {
        // The budgeted amount of the same items the certified amount sums, so that the share
        // executed compares like with like at every level.
        const double totpresup = sumaPresupuestada(obra, numpre, nivel == 0 ? QString() : codigo);
        ds["TOTPRESUP"].setValue(totpresup);
        if (totpresup != 0)
            porejec = ds["TOTAL"].asFloat() / totpresup * 100;
    }
    ds["POREJEC"].setValue(porejec);
}

// --- CertificAux ------------------------------------------------------------------------------

void CertificAuxCalcFields(TDMObra &obra, data::Dataset &ds)
{
    const int d = obra.DecPrecio;
    ds["POSPART"].setValue(tresCifras(ds.position()));
    const int nivel = ds["NIVEL"].asInteger();
    const double medaux = ds["MEDAUX"].asFloat();
    // Items are settled from their own row and return early, with amounts rounded to the works'
    // decimals; the branch is walked only for roots and chapters, whose unit price fields are not
    // written.
    if (nivel == 9) {
        const double totpreu = works::PrecioUnitarioVenta(ds["PREMOB"].asFloat(), medaux, ds["BENIND"].asFloat(), d);
        const double totcost = PrecioCoste(ds["PREMAT"].asFloat(), medaux, d);
        const double cant = ds["CANTCERT"].asFloat();
        ds["TOTPREU"].setValue(totpreu);
        ds["TOTAL"].setValue(data::RoundDec(totpreu * cant, d));
        ds["TOTPREUCOST"].setValue(totcost);
        ds["TOTCOST"].setValue(data::RoundDec(totcost * cant, d));
        return;
    }
    // The root counts every item of its budget, a chapter the items below it.
    const Suma s = sumaCertificada(obra, ds["NUMPRE"].asString(), nivel == 0 ? QString() : ds["CODIGO"].asString());
    ds["TOTAL"].setValue(s.venta);
    ds["TOTCOST"].setValue(s.coste);
}

// --- CertificCalculs --------------------------------------------------------------------------

void CertificCalculsCalcFields(TDMObra &obra, data::Dataset &ds)
{
    // Every row, whatever its level, is priced as its own quantity by its own unit price. No
    // branch is summed, which keeps a walk over many rows cheap, but a chapter's TOTAL here is not
    // the total of its items.
    const int d = obra.DecPrecio;
    const double medaux = ds["MEDAUX"].asFloat();
    const double totpreu = works::PrecioUnitarioVenta(ds["PREMOB"].asFloat(), medaux, ds["BENIND"].asFloat(), d);
    const double totcost = PrecioCoste(ds["PREMAT"].asFloat(), medaux, d);
    const double cant = q(ds["CANTCERT"].asFloat());
    ds["TOTPREU"].setValue(totpreu);
    ds["TOTPREUCOST"].setValue(totcost);
    ds["TOTAL"].setValue(data::RoundDec(totpreu * cant, d));
    ds["TOTCOST"].setValue(data::RoundDec(totcost * cant, d));

    ds["EXTRA"].setValue(false);
    const FilaPresupuesto pres = filaPresupuesto(obra, ds);
    if (pres.existe)
        ds["PREUFACT"].setValue(pres.premob);
    else if (ds["NIVEL"].asInteger() == 9)
        ds["EXTRA"].setValue(true);
    // Without a budget row `pres.cant` is 0, so an item that exists only in the certification
    // shows 0 budgeted.
    ds["TOTPRESUP"].setValue(data::RoundDec(totpreu * q(pres.cant), d));
}

// --- Detail rows ------------------------------------------------------------------------------

double TotalLineaMedicion(const data::Dataset &ds)
{
    // A dimension left at 0 means it is not used and must not wipe out the line: CANT 2, MED1 3.5,
    // MED2 0 and MED3 2 give 2 x 3.5 x 1 x 2 = 14. CANT has no such rule, so a CANT of 0 gives 0.
    auto dim = [&](const char *f) {
        const double v = ds[f].asFloat();
        return v == 0 ? 1.0 : v;
    };
    return ds["CANT"].asFloat() * dim("MED1") * dim("MED2") * dim("MED3");
}

double TotalLineaDescompuesto(const data::Dataset &ds, const char *precio)
{
    // At a price of 10 and CANT 3, a FACTOR of 1.5 gives 45 and a FACTOR of 0 gives 30. `precio`
    // is the name of the price field, so the same rule serves sale and cost.
    const double factor = ds["FACTOR"].asFloat();
    return factor != 0 ? ds[precio].asFloat() * factor * ds["CANT"].asFloat()
                       : ds[precio].asFloat() * ds["CANT"].asFloat();
}

QString NumeroFactura(const data::Dataset &ds)
{
    // The series decides, not the number: a number whose series is empty is not shown. NUMFRAA 12
    // with SERIEA "A" gives "12/A", and with both series empty the result is empty.
    const QString serieA = ds["SERIEA"].asString();
    if (!serieA.isEmpty())
        return ds["NUMFRAA"].asString() + QLatin1Char('/') + serieA;
    const QString serieB = ds["SERIEB"].asString();
    if (!serieB.isEmpty())
        return ds["NUMFRAB"].asString() + QLatin1Char('/') + serieB;
    return {};
}

// Meant to run once per module, since each call adds its handlers to the events again. The
// handlers keep a reference to `obra`, which must outlive the datasets they hang from.
void ConectaImportes(TDMObra &obra)
{
    using data::FieldType;
    // Declares one calculated field and returns it, so that a caller can chain its format. Without
    // a label the field keeps its default one.
    auto calc = [](data::Table *t, const char *name, FieldType type = FieldType::Float, int size = 0,
                   const char *label = nullptr) -> data::Field & {
        data::Field &f = t->addCalcField(QLatin1String(name), type, size);
        if (label)
            f.setDisplayLabel(QString::fromUtf8(label));
        return f;
    };

    data::Table *c = obra.Certific;
    calc(c, "POSPART", FieldType::String, 6, "POS");
    calc(c, "CANTPRE", FieldType::Float, 0, "CANT.PRES.");
    calc(c, "TOTPREU", FieldType::Currency, 0, "PRECIO");
    calc(c, "TOTPRESUP", FieldType::Float, 0, "IMP.PRES.").setCurrency(true);
    calc(c, "TOTAL", FieldType::Currency, 0, "IMP.CERT.");
    calc(c, "POREJEC", FieldType::Float, 0, "% EJEC.").setDisplayFormat(QStringLiteral("##0.00 %"));
    calc(c, "lMedic", FieldType::Boolean);
    calc(c, "CODPART", FieldType::String, 3);
    calc(c, "PREUFACT");
    calc(c, "EXTRA", FieldType::Boolean);
    calc(c, "TOTPREUCOST");
    calc(c, "TOTCOST");
    // The names declared above must match those the rule writes: a field added to
    // CertificCalcFields needs its declaration here as well.
    c->onCalcFields += [&obra](data::Dataset &ds) { CertificCalcFields(obra, ds); };

    data::Table *a = obra.CertificAux;
    calc(a, "TOTAL");
    calc(a, "TOTPREU", FieldType::Currency);
    calc(a, "TOTPREUCOST");
    calc(a, "TOTCOST").setDisplayFormat(data::kMoneyFormat);
    calc(a, "POSPART", FieldType::String, 6);
    a->onCalcFields += [&obra](data::Dataset &ds) { CertificAuxCalcFields(obra, ds); };

    data::Table *k = obra.CertificCalculs;
    for (const char *name : {"PREUFACT", "TOTAL", "TOTPREU", "TOTPREUCOST", "TOTCOST", "TOTPRESUP"})
        calc(k, name);
    calc(k, "EXTRA", FieldType::Boolean);
    k->onCalcFields += [&obra](data::Dataset &ds) { CertificCalculsCalcFields(obra, ds); };

    calc(obra.CapitulosCertific, "POSCAP", FieldType::String, 3);
    obra.CapitulosCertific->onCalcFields += [](data::Dataset &ds) { ds["POSCAP"].setValue(tresCifras(ds.position())); };

    calc(obra.Medicert, "TOTLIN");
    calc(obra.Medicert, "POS", FieldType::String, 3);
    obra.Medicert->onCalcFields += [](data::Dataset &ds) {
        ds["TOTLIN"].setValue(TotalLineaMedicion(ds));
        ds["POS"].setValue(tresCifras(ds.position()));
    };
    calc(obra.MedicertAux, "TOTLIN");
    obra.MedicertAux->onCalcFields += [](data::Dataset &ds) { ds["TOTLIN"].setValue(TotalLineaMedicion(ds)); };

    calc(obra.ResCert, "PORCERT", FieldType::Float, 0, "% CERT.");
    // This rule depends on another dataset: CANTPRE comes from the row Certific stands on at that
    // moment, so the percentage is right only while ResCert shows the quantities of that same
    // item.
    obra.ResCert->onCalcFields += [&obra](data::Dataset &ds) {
        // The share of the budget quantity of the item the window shows.
        const data::Field &cant = ds.fieldByName(QStringLiteral("CANT"));
        double cantpre = 0;
        bool hay = false;
        // ResCert can be calculated while Certific is closed or has no rows; the share is then 0.
        if (obra.Certific->active() && !obra.Certific->isEmpty()) {
            const data::Field &f = obra.Certific->fieldByName(QStringLiteral("CANTPRE"));
            hay = !f.isNull();
            cantpre = f.asFloat();
        }
        // A quantity of 10 against 40 budgeted gives 25. A null or zero quantity, or an item
        // without budget quantity, gives 0 and avoids the division.
        ds["PORCERT"].setValue(
            !cant.isNull() && cant.asFloat() != 0 && hay && cantpre != 0 ? cant.asFloat() / cantpre * 100 : 0.0);
    };

    calc(obra.TabCert, "NUMFACT", FieldType::String, 14, "N. FACTURA");
    obra.TabCert->onCalcFields += [](data::Dataset &ds) { ds["NUMFACT"].setValue(NumeroFactura(ds)); };

    calc(obra.DescompCert, "POS", FieldType::Integer);
    calc(obra.DescompCert, "INDEXTIPO", FieldType::Integer, 0, "TIP");
    calc(obra.DescompCert, "TOTLIN", FieldType::Float, 0, "TOTAL PVP");
    calc(obra.DescompCert, "TOTLINCOST", FieldType::Float, 0, "TOTAL COSTE");
    obra.DescompCert->onCalcFields += [](data::Dataset &ds) {
        ds["TOTLIN"].setValue(TotalLineaDescompuesto(ds, "PRECIO"));
        ds["TOTLINCOST"].setValue(TotalLineaDescompuesto(ds, "PCOST"));
        ds["POS"].setValue(ds.position());
        const QString tipo = ds["TIPO"].asString();
        bool ok = false;
        const int n = tipo.toInt(&ok);
        // toInt gives 0 for a text that is not a number, so `ok` is what tells a real "0" from it:
        // the latter leaves INDEXTIPO null.
        ds["INDEXTIPO"].setValue(ok ? QVariant(n) : QVariant());
    };
    calc(obra.DescompCertAux, "TOTLIN");
    calc(obra.DescompCertAux, "TOTLINCOST");
    obra.DescompCertAux->onCalcFields += [](data::Dataset &ds) {
        ds["TOTLIN"].setValue(TotalLineaDescompuesto(ds, "PRECIO"));
        ds["TOTLINCOST"].setValue(TotalLineaDescompuesto(ds, "PCOST"));
    };

    // Formats of the quantities and prices follow the works' decimals.
    obra.Certific->afterOpen += [&obra](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("DENOMPRE")).setDisplayLabel(QStringLiteral("RESUMEN"));
        ds.fieldByName(QStringLiteral("CANTCERT")).setDisplayLabel(QStringLiteral("CANT. CERT."));
        // Asked at each opening and not when the handlers are hooked, so a change in the works'
        // decimals shows the next time Certific is opened.
        const QString cant = obra.FormatoDecimales(1);
        const QString prec = obra.FormatoDecimales(2);
        for (const char *f : {"CANTCERT"}) {
            ds.fieldByName(QLatin1String(f)).setDisplayFormat(cant);
            ds.fieldByName(QLatin1String(f)).setEditFormat(cant);
        }
        for (const char *f : {"PREMAT", "PREMOB", "PREOFI"}) {
            ds.fieldByName(QLatin1String(f)).setDisplayFormat(prec);
            ds.fieldByName(QLatin1String(f)).setEditFormat(prec);
        }
        // Calculated fields are not typed into, so they take only the display format.
        ds.fieldByName(QStringLiteral("TOTPREU")).setDisplayFormat(prec);
        ds.fieldByName(QStringLiteral("TOTCOST")).setDisplayFormat(prec);
    };
    // Labels of the table fields the windows show (the fields exist once the tables open).
    obra.Medicert->afterOpen += [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("ORDEN")).setDisplayLabel(QStringLiteral("POS"));
        ds.fieldByName(QStringLiteral("NUMCERT")).setDisplayLabel(QStringLiteral("N.CERT"));
        ds.fieldByName(QStringLiteral("DESC")).setDisplayLabel(QStringLiteral("DESCRIPCION"));
        ds.fieldByName(QStringLiteral("CANT")).setDisplayLabel(QStringLiteral("CANTIDAD"));
        ds.fieldByName(QStringLiteral("MED1")).setDisplayLabel(QStringLiteral("DIM1"));
        ds.fieldByName(QStringLiteral("MED2")).setDisplayLabel(QStringLiteral("DIM2"));
        ds.fieldByName(QStringLiteral("MED3")).setDisplayLabel(QStringLiteral("DIM3"));
    };
    obra.ResCert->afterOpen += [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("NUMCERT")).setDisplayLabel(QStringLiteral("N.Cert"));
        ds.fieldByName(QStringLiteral("DESC")).setDisplayLabel(QStringLiteral("CERTIFICACION"));
        ds.fieldByName(QStringLiteral("CANT")).setDisplayLabel(QStringLiteral("CANT.CERT"));
        ds.fieldByName(QStringLiteral("PORC")).setDisplayLabel(QStringLiteral("%"));
    };
    obra.TabCert->afterOpen += [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("NUMCERT")).setDisplayLabel(QStringLiteral("NUM."));
        ds.fieldByName(QStringLiteral("IMPORT")).setDisplayLabel(QStringLiteral("IMPORTE"));
        ds.fieldByName(QStringLiteral("TOTACUM")).setDisplayLabel(QStringLiteral("TOTAL A ORIGEN"));
        ds.fieldByName(QStringLiteral("TOTACUM")).setDisplayFormat(QStringLiteral("###,###,###,##0.00"));
        ds.fieldByName(QStringLiteral("DATA")).setDisplayLabel(QStringLiteral("FECHA"));
        ds.fieldByName(QStringLiteral("EMIT")).setDisplayLabel(QStringLiteral("EMT"));
    };
    // The rules' own cursors go with the module's tables (a reindex opens them exclusively).
    obra.Certific->afterClose += [&obra](data::Dataset &) { CertificacionCursores::de(obra).cierra(); };
}

} // namespace certifications
