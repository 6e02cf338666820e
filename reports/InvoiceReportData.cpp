/*
 * Turns stored invoices into the in-memory tables that a report prints from: copied database rows
 * plus computed columns. One path lays out a single invoice with its company, lines, client, due
 * dates, certification and work reports; the other lists the invoices of a dataset, giving each a
 * grouping text. For the single invoice frFacturas is filled first, because later tables hang
 * their rows from its row 0 and check that this row exists. Invoice amounts come from the sales
 * rules held in core::servicios(), with a fallback when none are set. Steps hand values on by
 * column name, so a name written in one place must match where it is read back.
 */
#include "reports/InvoiceReportData.h"

#include "core/Servicios.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "reports/CertificationReportCalc.h"
#include "reports/InvoiceSummary.h"
#include "reports/ListingTables.h"
#include "xbase/FilterText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace reports {

namespace {

double r(int decimals, double x)
{
    return data::RoundDec(x, decimals);
}

QString quoted(const char *field, const QString &value)
{
    return QString::fromStdString(xbase::filterEquals(field, value.toStdString()));
}

// Every stored field of the current row, texts without trailing blanks.
void copiaFila(const data::Dataset &ds, ReportTable &t, int row)
{
    // The target table decides what is copied: a stored field without a column of the same name in
    // it is skipped, so tables with fewer columns than the dataset can be filled too.
    for (const auto &f : ds.fields()) {
        if (f->isCalculated() || t.column(f->fieldName()) < 0)
            continue;
        // A null goes in as an invalid QVariant, which keeps an absent value distinct from a
        // stored zero or an empty text.
        if (f->isNull()) {
            t.set(row, f->fieldName(), QVariant());
            continue;
        }
        QVariant v = f->value();
        if (v.typeId() == QMetaType::QString)
            v = v.toString().trimmed();
        t.set(row, f->fieldName(), v);
    }
}

// Leaves out calculated fields just as copiaFila does, so a table built from this list has a
// column for each field that copiaFila will write. Computed columns are appended to the list by
// the callers.
QStringList nombresCampos(const data::Dataset &ds)
{
    QStringList out;
    for (const auto &f : ds.fields())
        if (!f->isCalculated())
            out << f->fieldName().toUpper();
    return out;
}

// Opens `file` of `c` when the folder holds it; null otherwise.
std::unique_ptr<data::Table> abre(data::Connection &c, const QString &file, const QString &name)
{
    if (!c.tableExists(file))
        return nullptr;
    // The table comes back already open and belongs to the caller, so it lives as long as the
    // returned pointer.
    auto t = std::make_unique<data::Table>(c, file, name);
    t->open();
    return t;
}

QString palabras(double importe)
{
    return ImporteEnLetras(importe);
}

// The printed amounts of the invoice row `fac` stands on: the invoice's own cents, as the
// sales rules make them for its window, entry and due dates. A program without the sales
// rules (a test of the print alone) prints the stored fields without them.
std::optional<core::ImportesFactura> importesDe(const data::Dataset &fac)
{
    // The rule is an optional hook: an unset one gives nullopt, which callers must tell apart from
    // an invoice whose amounts are all zero.
    const auto &importes = core::servicios().ventas.importesFactura;
    if (!importes)
        return std::nullopt;
    return importes(fac);
}

// Puts the invoice's cents on row `row` of frFacturas: the printed steps, the stored base,
// outlays and amount on account as the steps add them, and TOTFACTURA what the client is asked
// to pay now. Returns that amount.
double ponImportes(ReportTable &t, int row, const data::Dataset &fac)
{
    // Must run after copiaFila on the same row: BASIMP, SUPLIDOS and IMPACTA are stored fields,
    // and the values set here replace the copied ones. Without sales rules the copied values stay,
    // the computed columns remain unset and the amount returned is 0.
    const std::optional<core::ImportesFactura> i = importesDe(fac);
    if (!i)
        return 0;
    t.set(row, QStringLiteral("BRUTO"), i->bruto.toDouble());
    t.set(row, QStringLiteral("IMPDTO"), i->descuento.toDouble());
    t.set(row, QStringLiteral("TOTBEN"), i->benInd.toDouble());
    t.set(row, QStringLiteral("IMPIVA"), i->iva.toDouble());
    t.set(row, QStringLiteral("TOTRET"), i->retencion.toDouble());
    t.set(row, QStringLiteral("TOTIRPF"), i->irpf.toDouble());
    t.set(row, QStringLiteral("TOTFACTURA"), i->aPagar.toDouble());
    // The retention base is shown only when the invoice has a retention percentage; otherwise 0 is
    // printed whatever base the rules worked out.
    t.set(row, QStringLiteral("BASERET"),
          fac.fieldByName(QStringLiteral("PORRET")).asFloat() != 0 ? i->baseRetencion.toDouble() : 0.0);
    t.set(row, QStringLiteral("BASIMP"), i->base.toDouble());
    t.set(row, QStringLiteral("SUPLIDOS"), i->suplidos.toDouble());
    t.set(row, QStringLiteral("IMPACTA"), i->aCuenta.toDouble());
    return i->aPagar.toDouble();
}

// Amounts printed to the cent one under the other so that they add up to their sum rounded to
// the cent: each rounded, then the cents the rounding lost or gained given back to the amounts
// it moved most (a list of reports billed on one gross amount prints that gross amount).
std::vector<data::Currency> RepartoEnCentimos(const std::vector<data::Currency> &exactos)
{
    // Rounds ten-thousandths to whole cents, halves away from zero. Integer division truncates
    // towards zero and the remainder keeps the sign, hence the two tests: 10050 gives 100
    // remainder 50, so 101 cents, and -10050 gives -101.
    auto centimos = [](data::Currency c) {
        const int64_t raw = c.raw();
        const int64_t q = raw / 100, r = raw % 100;
        return r >= 50 ? q + 1 : r <= -50 ? q - 1 : q;
    };
    std::vector<int64_t> cent;
    int64_t suma = 0, sumaExacta = 0;
    for (data::Currency c : exactos) {
        // Two sums run side by side, one of the rounded cents and one of the exact amounts; their
        // difference is what has to be shared out afterwards.
        cent.push_back(centimos(c));
        suma += cent.back();
        sumaExacta += c.raw();
    }
    // Cents still to add (positive) or to take away (negative). Three amounts of 0.3333 round to
    // 33 cents each, 99 in all, while their exact sum 0.9999 rounds to 100, so one cent is
    // missing.
    int64_t falta = centimos(data::Currency::fromRaw(sumaExacta)) - suma;
    std::vector<size_t> orden(exactos.size());
    for (size_t i = 0; i < orden.size(); ++i)
        orden[i] = i;
    // What rounding took from each (in ten-thousandths): most first when cents are missing.
    auto resto = [&](size_t i) { return exactos[i].raw() - cent[i] * 100; };
    // The order holds indexes, so the amounts themselves keep their places in the result. The sort
    // is stable to make ties repeatable: among equal remainders the earlier amount comes first.
    std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) { return resto(a) > resto(b); });
    // Missing cents go to the front of the order, to those that lost most by rounding down: the
    // three 0.3333 become 0.34, 0.33 and 0.33. One pass is enough, since each amount is off by at
    // most half a cent and the difference cannot exceed the number of amounts.
    for (size_t j = 0; falta > 0 && j < orden.size(); ++j, --falta)
        ++cent[orden[j]];
    // Surplus cents come off the back of the order, from those that gained most by rounding up.
    // Two amounts of 1.0050 round to 1.01 each, 2.02 in all, against an exact 2.01; the last one
    // drops to 1.00.
    for (size_t j = orden.size(); falta < 0 && j > 0; --j, ++falta)
        --cent[orden[j - 1]];
    std::vector<data::Currency> out;
    for (int64_t c : cent)
        out.push_back(data::Currency::fromRaw(c * 100));
    return out;
}

} // namespace

// Chooses the report number from the invoice type code, ignoring case and surrounding blanks. Any
// code not tested here, "A" and the empty text among them, falls through to 3.
int TipoInformeFactura(const QString &tipFact)
{
    const QString k = tipFact.trimmed().toUpper();
    if (k == QLatin1String("D") || k == QLatin1String("R") || k == QLatin1String("1") || k == QLatin1String("2") ||
        k == QLatin1String("3"))
        return 21;
    if (k == QLatin1String("C"))
        return 2;
    if (k == QLatin1String("P"))
        return 25;
    return 3;
}

// The printed name of an invoice type. Codes without a name, such as "1", "2" and "3", give an
// empty text, and PreparaRelacionFacturas relies on that to fall back to the code itself.
QString TextoTipoFactura(const QString &tipFact)
{
    const QString k = tipFact.trimmed().toUpper();
    if (k == QLatin1String("A"))
        return QStringLiteral("Administración");
    if (k == QLatin1String("C"))
        return QStringLiteral("Certificación");
    if (k == QLatin1String("D"))
        return QStringLiteral("Directa");
    if (k == QLatin1String("P"))
        return QStringLiteral("Proforma");
    if (k == QLatin1String("R"))
        return QStringLiteral("Rectificativa");
    return {};
}

// Builds the block of totals from row 0 of frFacturas, one line per concept, each hanging from
// that row. It reads the computed columns back by name, so ponImportes must have filled them
// first. An empty invoice table gives an empty block.
ReportTable TablaTotalesFactura(const ReportTable &facturas)
{
    ReportTable t(QStringLiteral("frTotalesFactura"), {QStringLiteral("CONCEPTO"), QStringLiteral("IMPORTE"), QStringLiteral("TOTAL")},
                  QStringLiteral("frFacturas"));
    if (facturas.rowCount() > 0) {
        auto v = [&](const char *f) { return facturas.value(0, QLatin1String(f)).toDouble(); };
        auto pct = [](double x) { return data::FormatFloat(QStringLiteral("##0.00"), x) + QStringLiteral(" %"); };
        // Deductions are passed in with their sign changed, so the column can be read as a running
        // sum. With BRUTO 1000, IMPDTO 100, BASIMP 900, IMPIVA 189 and TOTFACTURA 1089 the lines
        // are 1000, -100, 900, 189 and 1089. TOTAL marks the closing line.
        auto fila = [&](const QString &concepto, double importe, bool total = false) {
            const int row = t.addRow(0);
            t.set(row, QStringLiteral("CONCEPTO"), concepto);
            t.set(row, QStringLiteral("IMPORTE"), importe);
            t.set(row, QStringLiteral("TOTAL"), total);
        };
        // Each row adds to the one that follows: a retention taken off the base is printed
        // before the base.
        const bool retBase = facturas.value(0, QStringLiteral("LRETIVA")).toBool();
        fila(QStringLiteral("Importe bruto"), v("BRUTO"));
        // Optional lines appear when the percentage or the amount is not zero, so a discount given
        // as an amount without a percentage still shows and the printed steps keep adding up.
        if (v("PORDTO") != 0 || v("IMPDTO") != 0)
            fila(QStringLiteral("Descuento ") + pct(v("PORDTO")), -v("IMPDTO"));
        // The amount on account is printed before the base because it is one of the steps that
        // lead to it. The outer trimmed() removes the blank left when DESCACTA is empty.
        if (v("IMPACTA") != 0)
            fila((QStringLiteral("A cuenta ") + facturas.value(0, QStringLiteral("DESCACTA")).toString()).trimmed(), -v("IMPACTA"));
        if (v("PORBENIND") != 0 || v("TOTBEN") != 0)
            fila(QStringLiteral("Gastos generales y B.I. ") + pct(v("PORBENIND")), v("TOTBEN"));
        if (retBase && (v("PORRET") != 0 || v("TOTRET") != 0))
            fila(QStringLiteral("Retención de garantía ") + pct(v("PORRET")), -v("TOTRET"));
        fila(QStringLiteral("BASE IMPONIBLE"), v("BASIMP"));
        // An exempt invoice still prints a tax line, with amount 0, so that the exemption is
        // stated on paper.
        if (facturas.value(0, QStringLiteral("EXENTAIVA")).toBool())
            fila(QStringLiteral("I.V.A. exento"), 0);
        else
            fila(QStringLiteral("I.V.A. ") + pct(v("PORIVA")), v("IMPIVA"));
        if (v("SUPLIDOS") != 0)
            fila(QStringLiteral("Suplidos"), v("SUPLIDOS"));
        // The counterpart of the retention line above: LRETIVA decides which of the two can
        // appear, so the retention is never printed twice. Here it comes off after tax.
        if (!retBase && v("PORRET") != 0)
            fila(QStringLiteral("Retención de garantía ") + pct(v("PORRET")), -v("TOTRET"));
        if (v("PORIRPF") != 0)
            fila(QStringLiteral("Retención I.R.P.F. ") + pct(v("PORIRPF")), -v("TOTIRPF"));
        fila(QStringLiteral("TOTAL FACTURA"), v("TOTFACTURA"), true);
    }
    return t;
}

// Builds the list of invoices in the order the dataset gives them; orden picks only the text in
// GRUPO and sorts nothing. The dataset should therefore arrive ordered to suit, or rows with the
// same group text will lie apart.
InformePresupuesto PreparaRelacionFacturas(data::Dataset &fac, int orden, const QString &titulo, int decT)
{
    InformePresupuesto out;
    ReportTable facturas(QStringLiteral("frFacturas"),
                         nombresCampos(fac) + QStringList{QStringLiteral("BRUTO"), QStringLiteral("TOTBEN"),
                                                          QStringLiteral("IMPIVA"), QStringLiteral("TOTRET"),
                                                          QStringLiteral("TOTFACTURA"), QStringLiteral("TIPOFRA"),
                                                          QStringLiteral("GRUPO")});
    // Fixed to Spanish so that month names in the group headings do not depend on the locale of
    // the machine.
    const QLocale es(QLocale::Spanish);
    {
        // The loop moves the caller's own dataset. Both guards live in this inner block, so they
        // end as soon as the rows have been read, before the tables are handed over.
        data::CursorGuard keep(fac);
        data::ControlsGuard controls(fac);
        for (fac.first(); !fac.eof(); fac.next()) {
            const int row = facturas.addRow();
            copiaFila(fac, facturas, row);
            // When there are no sales rules these columns stay unset, and the row still carries
            // its stored fields, type and group.
            if (const std::optional<core::ImportesFactura> imp = importesDe(fac)) {
                facturas.set(row, QStringLiteral("BRUTO"), imp->bruto.toDouble());
                facturas.set(row, QStringLiteral("TOTBEN"), imp->benInd.toDouble());
                facturas.set(row, QStringLiteral("IMPIVA"), imp->iva.toDouble());
                facturas.set(row, QStringLiteral("TOTRET"), imp->retencion.toDouble());
                facturas.set(row, QStringLiteral("TOTFACTURA"), imp->aPagar.toDouble());
            }
            const QString tipo = TextoTipoFactura(fac.fieldByName(QStringLiteral("TIPFACT")).asString());
            facturas.set(row, QStringLiteral("TIPOFRA"), tipo);
            QString grupo;
            switch (orden) {
            case 1:
                // A type without a printed name groups under its raw code, so that such invoices
                // do not all fall into one nameless group.
                grupo = tipo.isEmpty() ? fac.fieldByName(QStringLiteral("TIPFACT")).asString() : tipo;
                break;
            case 2: {
                // Groups by month and year together, so March of two different years makes two
                // groups. An invoice without a valid date gets an empty group text.
                const QDate dia = fac.fieldByName(QStringLiteral("DATAFAC")).asDate();
                grupo = dia.isValid() ? es.standaloneMonthName(dia.month()) + QLatin1Char(' ') + QString::number(dia.year())
                                      : QString();
                break;
            }
            case 3:
                grupo = fac.fieldByName(QStringLiteral("NOBRA")).asString().trimmed();
                break;
            default:
                // Any other value of orden groups by client. The code goes before the name, so two
                // clients with the same name remain separate groups.
                grupo = fac.fieldByName(QStringLiteral("CLIENFAC")).asString().trimmed() + QStringLiteral("  ") +
                        fac.fieldByName(QStringLiteral("NOMFACT")).asString().trimmed();
            }
            // Spanish month names are written in lower case, so "marzo 2024" becomes "Marzo 2024".
            // The test for an empty text is needed because the first character is written to.
            if (!grupo.isEmpty())
                grupo[0] = grupo[0].toUpper();
            facturas.set(row, QStringLiteral("GRUPO"), grupo);
        }
    }
    ReportTable cab(QStringLiteral("Cabecera"), CamposCabecera());
    cab.set(cab.addRow(), QStringLiteral("COL1"), titulo);
    // The key is read before the contents move: std::move is only a cast, and the assignment takes
    // the table after name() has been evaluated. The table must not be used after this.
    out.tablas[facturas.name()] = std::move(facturas);
    out.tablas[cab.name()] = std::move(cab);
    return out;
}

// Gathers every table of one printed invoice. The general folder holds the invoice, its lines,
// client and due dates; obra is the folder of the works and may be null, which leaves the works
// card and the certification without rows. An invoice that is not found still gives the full set
// of tables, so the report finds each by name.
InformePresupuesto PreparaInformeFactura(data::Connection &general, data::Connection *obra, const ClaveFactura &k,
                                         const OpcionesFactura &op)
{
    InformePresupuesto out;
    const int decT = op.decTotal, decP = op.decPrecio;

    // The company of the invoice (the first one when it is not among the settings).
    {
        data::Table config(general, QStringLiteral("Config.DBF"), QStringLiteral("Config"));
        config.open();
        const QStringList campos = {QStringLiteral("NUMERO"), QStringLiteral("NOMBRE"), QStringLiteral("RAZONSOC"),
                                    QStringLiteral("CIF"), QStringLiteral("DIRECC"), QStringLiteral("CP"),
                                    QStringLiteral("POBLACION"), QStringLiteral("COMUNIDAD"), QStringLiteral("PAIS"),
                                    QStringLiteral("TELEFONO"), QStringLiteral("TELEFONO2"), QStringLiteral("FAX"),
                                    QStringLiteral("MOVIL"), QStringLiteral("EMAIL"), QStringLiteral("WEB")};
        ReportTable emp(QStringLiteral("frEmpresa"), campos);
        bool found = false;
        for (config.first(); !config.eof(); config.next())
            if (config.fieldByName(QStringLiteral("NUMERO")).asString().trimmed() == k.numEmp.trimmed()) {
                found = true;
                break;
            }
        // The search has run to the end without a match, so the cursor has to be brought back to a
        // row before the copy below.
        if (!found)
            config.first();
        if (!config.isEmpty()) {
            const int row = emp.addRow();
            // findField is used in place of fieldByName because a settings table may lack some of
            // these columns; the cell is then left unset and the rest of the company is still
            // printed.
            for (const QString &f : campos)
                if (const data::Field *fld = config.findField(f))
                    emp.set(row, f, fld->isNull() ? QVariant() : QVariant(fld->asString().trimmed()));
        }
        out.tablas[emp.name()] = std::move(emp);
    }

    // The invoice.
    data::Table fac(general, QStringLiteral("Facturas.dbf"), QStringLiteral("Facturas"));
    fac.open();
    // The range fixes all four parts of the index, so only the invoice asked for remains visible.
    // The order of the values in setRange must follow the order of the index fields.
    fac.setIndexFieldNames(QStringLiteral("NUMEMP;TIPFACT;SERIE;NUMFAC"));
    fac.setRange({k.numEmp, k.tipFact, k.serie, k.numFac});
    fac.first();
    const QStringList calcFac = {QStringLiteral("NUMNCFSTR"), QStringLiteral("BRUTO"), QStringLiteral("IMPDTO"),
                                 QStringLiteral("TOTBEN"), QStringLiteral("IMPIVA"), QStringLiteral("TOTRET"),
                                 QStringLiteral("TOTIRPF"), QStringLiteral("TOTFACTURA"), QStringLiteral("NOMFORMAPAGO"),
                                 QStringLiteral("CCCFPAGO"), QStringLiteral("TIPOFRA"), QStringLiteral("BASERET"),
                                 QStringLiteral("DENOMIN"), QStringLiteral("IMPBRUTMONEDA"), QStringLiteral("BASEIMPMONEDA"),
                                 QStringLiteral("TOTRETMONEDA"), QStringLiteral("TOTFACTURAMONEDA"),
                                 QStringLiteral("TOTBENMONEDA"), QStringLiteral("IMPIVAMONEDA"), QStringLiteral("EXENTAIVASN")};
    ReportTable facturas(QStringLiteral("frFacturas"), nombresCampos(fac) + calcFac);
    double total = 0;
    QString cliente, formaPago;
    // With no invoice, frFacturas keeps its columns but has no rows, total stays 0 and cliente
    // stays empty. The blocks below test for these conditions.
    if (!fac.eof()) {
        const int row = facturas.addRow();
        copiaFila(fac, facturas, row);
        auto d = [&](const char *f) { return fac.fieldByName(QLatin1String(f)).asFloat(); };
        total = ponImportes(facturas, row, fac);
        // Reads amounts back from the report row and not from the dataset, so it gives the values
        // ponImportes has just set; the currency columns below depend on that order.
        auto importe = [&](const char *f) { return facturas.value(row, QLatin1String(f)).toDouble(); };
        const data::Field &ncf = fac.fieldByName(QStringLiteral("NUMNCF"));
        // Pads to six digits: 42 becomes "000042", and a longer number is kept whole. A null
        // number leaves the cell unset and does not print as zeros.
        if (!ncf.isNull())
            facturas.set(row, QStringLiteral("NUMNCFSTR"), QString::number(ncf.asInteger()).rightJustified(6, QLatin1Char('0')));
        facturas.set(row, QStringLiteral("TIPOFRA"), TextoTipoFactura(fac.fieldByName(QStringLiteral("TIPFACT")).asString()));
        facturas.set(row, QStringLiteral("EXENTAIVASN"),
                     fac.fieldByName(QStringLiteral("EXENTAIVA")).asBoolean() ? QStringLiteral("S") : QStringLiteral("N"));
        const double valor = d("VALOR");
        // VALOR is a multiplier, and 0 means that none applies: 200 with 1.25 gives 250, and 200
        // with 0 stays 200. Only the gross amount is then rounded to decT; the other products are
        // stored as they come out.
        auto moneda = [&](double x) { return valor != 0 ? x * valor : x; };
        facturas.set(row, QStringLiteral("IMPBRUTMONEDA"), valor != 0 ? r(decT, importe("BRUTO") * valor) : importe("BRUTO"));
        facturas.set(row, QStringLiteral("BASEIMPMONEDA"), moneda(importe("BASIMP")));
        facturas.set(row, QStringLiteral("TOTRETMONEDA"), moneda(importe("TOTRET")));
        facturas.set(row, QStringLiteral("TOTFACTURAMONEDA"), moneda(importe("TOTFACTURA")));
        facturas.set(row, QStringLiteral("TOTBENMONEDA"), moneda(importe("TOTBEN")));
        facturas.set(row, QStringLiteral("IMPIVAMONEDA"), moneda(importe("IMPIVA")));
        cliente = fac.fieldByName(QStringLiteral("CLIENFAC")).asString().trimmed();
        formaPago = fac.fieldByName(QStringLiteral("FORMAPAGO")).asString().trimmed();

        // Payment method and its bank account.
        if (general.tableExists(QStringLiteral("FPAGO.dbf")) && !formaPago.isEmpty()) {
            // Opened only when the invoice names a payment method and the table exists. If the
            // code is not found, the name and account columns stay unset.
            data::Table fp(general, QStringLiteral("FPAGO.dbf"), QStringLiteral("FormaPago"));
            fp.open();
            if (fp.locate(QStringLiteral("CODIGO"), {formaPago})) {
                auto s = [&](const char *f) {
                    const data::Field *x = fp.findField(QLatin1String(f));
                    return x ? x->asString().trimmed() : QString();
                };
                facturas.set(row, QStringLiteral("NOMFORMAPAGO"), s("DESC"));
                // Joins the account in printing order: country and check digits together, then
                // bank, branch, control digits and number, split by blanks. Fields the table lacks
                // give empty texts, so the separating blanks remain.
                facturas.set(row, QStringLiteral("CCCFPAGO"), s("IBANPAIS") + s("IBANDC") + QLatin1Char(' ') + s("BANC") +
                                                                   QLatin1Char(' ') + s("SUCUR") + QLatin1Char(' ') + s("DC") +
                                                                   QLatin1Char(' ') + s("CCC"));
            }
        }
        // The works' name from the works register.
        const QString nobra = fac.fieldByName(QStringLiteral("NOBRA")).asString().trimmed();
        if (!nobra.isEmpty() && general.tableExists(QStringLiteral("Obras.DBF"))) {
            data::Table obras(general, QStringLiteral("Obras.DBF"), QStringLiteral("ListaObrasDB"));
            obras.open();
            if (obras.locate(QStringLiteral("NUMP"), {nobra}))
                facturas.set(row, QStringLiteral("DENOMIN"), obras.fieldByName(QStringLiteral("DENOM")).asString().trimmed());
        }
    }
    {
        // Has to be built before facturas is moved into the result just below. From then on the
        // invoice is read through out.tablas, since the local table has given up its contents.
        ReportTable t = TablaTotalesFactura(facturas);
        out.tablas[t.name()] = std::move(t);
    }
    out.tablas[facturas.name()] = std::move(facturas);

    // Its lines.
    {
        data::Table det(general, QStringLiteral("DetFraCli.dbf"), QStringLiteral("DetFraCli"));
        det.open();
        // ORD is in the index but not in the range, so the range takes in every line of the
        // invoice and the index returns them in line order.
        det.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC;ORD"));
        det.setRange({k.numEmp, k.serie, k.numFac});
        ReportTable t(QStringLiteral("frDetFraCli"),
                      nombresCampos(det) + QStringList{QStringLiteral("TOTFACT"), QStringLiteral("TOTCOST"), QStringLiteral("PVPMONEDA"),
                                                       QStringLiteral("TOTPVPMONEDA"), QStringLiteral("PVPBI"),
                                                       QStringLiteral("TOTPVPBI")},
                      QStringLiteral("frFacturas"));
        const ReportTable &f = out.tablas.at(QStringLiteral("frFacturas"));
        const bool hay = f.rowCount() > 0;
        const double valor = hay ? f.value(0, QStringLiteral("VALOR")).toDouble() : 0.0;
        const double porBen = hay ? f.value(0, QStringLiteral("PORBENIND")).toDouble() : 0.0;
        const auto &importeLinea = core::servicios().ventas.importeLinea;
        // Without an invoice row there is no row 0 to hang from, so hay stops the loop before any
        // line is added.
        for (det.first(); hay && !det.eof(); det.next()) {
            const int row = t.addRow(0);
            copiaFila(det, t, row);
            const double cant = det.fieldByName(QStringLiteral("CANT")).asFloat();
            const double pvp = det.fieldByName(QStringLiteral("PVP")).asFloat();
            // The line's amount as the invoice adds it; its price at the unit-price decimals
            // the amount was made with.
            const double totFact = importeLinea ? importeLinea(cant, pvp, decP).toDouble() : cant * pvp;
            const double pCost = det.fieldByName(QStringLiteral("PCOST")).asFloat();
            // Replaces the stored price copied by copiaFila with the rounded one. The amounts
            // above and the currency price below still start from the stored price held in pvp.
            t.set(row, QStringLiteral("PVP"), r(decP, pvp));
            t.set(row, QStringLiteral("TOTFACT"), totFact);
            t.set(row, QStringLiteral("TOTCOST"), importeLinea ? importeLinea(cant, pCost, decP).toDouble() : cant * pCost);
            // Unlike the invoice row, a line leaves its currency columns unset when VALOR is 0 and
            // does not repeat the plain amounts.
            if (valor != 0) {
                t.set(row, QStringLiteral("PVPMONEDA"), pvp * valor);
                t.set(row, QStringLiteral("TOTPVPMONEDA"), totFact * valor);
            }
            // The price with the overhead and profit percentage inside. With PORBENIND 19, a price
            // of 10 and two decimals it is 11.90; a quantity of 3 then gives 35.70. The price is
            // rounded before multiplying, so the printed price times the quantity makes the
            // printed total.
            const double pvpBi = r(decP, (porBen / 100 + 1) * pvp);
            t.set(row, QStringLiteral("PVPBI"), pvpBi);
            t.set(row, QStringLiteral("TOTPVPBI"), r(decT, cant * pvpBi));
        }
        out.tablas[t.name()] = std::move(t);
    }

    // The client and its due dates.
    QHash<QString, QVariant> banco;
    {
        data::Table cli(general, QStringLiteral("Clientes.DBF"), QStringLiteral("Clientes"));
        cli.open();
        ReportTable t(QStringLiteral("frClientes"), nombresCampos(cli));
        // An invoice without a client, or whose client is not on file, leaves this table empty and
        // banco without entries, so the bank columns of the due dates come out blank.
        if (!cliente.isEmpty() && cli.locate(QStringLiteral("CODI"), {cliente})) {
            const int row = t.addRow();
            copiaFila(cli, t, row);
            for (const char *f : {"IBANPAIS", "IBANDC", "BANC", "SUCURSAL", "DC", "NUMCC"})
                banco.insert(QLatin1String(f), cli.fieldByName(QLatin1String(f)).asString().trimmed());
        }
        out.tablas[t.name()] = std::move(t);
    }
    {
        data::Table vto(general, QStringLiteral("Vencimientos.dbf"), QStringLiteral("VencimientosFactura"));
        vto.open();
        // DATAVTO closes the index, so the due dates are read from earliest to latest and NUMVTO
        // numbers them 1, 2, 3 in that order.
        vto.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
        vto.setRange({k.numEmp, k.serie, k.numFac});
        ReportTable t(QStringLiteral("frVencimientosFactura"),
                      nombresCampos(vto) + QStringList{QStringLiteral("NUMVTO"), QStringLiteral("IMPLETRAS"),
                                                       QStringLiteral("ENTIDAD"), QStringLiteral("NUMCCC"),
                                                       QStringLiteral("IBANPAIS"), QStringLiteral("IBANDC"),
                                                       QStringLiteral("SUCURSAL"), QStringLiteral("DC")},
                      QStringLiteral("frFacturas"));
        const bool hay = out.tablas.at(QStringLiteral("frFacturas")).rowCount() > 0;
        int n = 0;
        for (vto.first(); hay && !vto.eof(); vto.next()) {
            const int row = t.addRow(0);
            copiaFila(vto, t, row);
            t.set(row, QStringLiteral("NUMVTO"), ++n);
            t.set(row, QStringLiteral("IMPLETRAS"), palabras(vto.fieldByName(QStringLiteral("IMPORT")).asFloat()));
            // The bank details are those of the client, gathered in banco by the block above,
            // which therefore has to run first. Each due date of the invoice gets the same
            // account.
            t.set(row, QStringLiteral("IBANPAIS"), banco.value(QStringLiteral("IBANPAIS")));
            t.set(row, QStringLiteral("IBANDC"), banco.value(QStringLiteral("IBANDC")));
            t.set(row, QStringLiteral("ENTIDAD"), banco.value(QStringLiteral("BANC")));
            t.set(row, QStringLiteral("SUCURSAL"), banco.value(QStringLiteral("SUCURSAL")));
            t.set(row, QStringLiteral("DC"), banco.value(QStringLiteral("DC")));
            t.set(row, QStringLiteral("NUMCCC"), banco.value(QStringLiteral("NUMCC")));
        }
        out.tablas[t.name()] = std::move(t);
    }

    // The works card of the invoice's budget: the works' own folder, or none.
    {
        // The card is prepared even when there is no works folder, because its table supplies the
        // name and columns of FrObras. In that case the rows read from the general folder are
        // dropped and an empty table with the same columns is kept.
        InformePresupuesto ficha = PreparaInformeFichaObra(obra ? *obra : general, k.numPre, {});
        ReportTable &obras = ficha.tabla(QStringLiteral("FrObras"));
        if (!obra) {
            ReportTable vacia(obras.name(), obras.fields());
            out.tablas[vacia.name()] = std::move(vacia);
        } else {
            out.tablas[obras.name()] = std::move(obras);
        }
    }

    // The certification billed by a certification invoice, found in the works' own table.
    {
        const QStringList campos = {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("NUMCERT"),
                                    QStringLiteral("NETO"), QStringLiteral("IMPORT"), QStringLiteral("TOTACUM"),
                                    QStringLiteral("DATA"), QStringLiteral("PORCA"), QStringLiteral("SERIEA"),
                                    QStringLiteral("NUMFRAA"), QStringLiteral("SERIEB"), QStringLiteral("NUMFRAB"),
                                    QStringLiteral("LIQ"), QStringLiteral("EMIT")};
        ReportTable t(QStringLiteral("frTabCert"), campos + QStringList{QStringLiteral("NOTAFIN"), QStringLiteral("NETOANT"),
                                                                        QStringLiteral("TOTACUMANT"), QStringLiteral("CONCEPTOS"),
                                                                        QStringLiteral("DEDUCIR")});
        std::unique_ptr<data::Table> tab;
        // Other invoice types, or a call without a works folder, leave tab null, and frTabCert is
        // then delivered with its columns and no rows.
        if (obra && k.tipFact.trimmed().toUpper() == QLatin1String("C"))
            tab = abre(*obra, QStringLiteral("TABCERT.DBF"), QStringLiteral("TabCert"));
        if (tab) {
            // The series and number are the user's text: quoted, never pasted into the filter.
            tab->setFilter(quoted("SERIEA", k.serie.trimmed()) + QStringLiteral(" AND ") + quoted("NUMFRAA", k.numFac.trimmed()));
            tab->setFiltered(true);
            // Only the first certification carrying this series and number is used.
            tab->first();
            if (!tab->eof()) {
                const int row = t.addRow();
                copiaFila(*tab, t, row);
                t.set(row, QStringLiteral("NOTAFIN"), NotaFinalCertificacion(tab->fieldByName(QStringLiteral("LIQ")).asBoolean()));
                const QString numPre = tab->fieldByName(QStringLiteral("NUMPRE")).asString();
                const int numCert = tab->fieldByName(QStringLiteral("NUMCERT")).asInteger();
                // The certification before it, for what was certified before.
                data::Table ant(*obra, QStringLiteral("TABCERT.DBF"), QStringLiteral("TabCertAux"));
                ant.open();
                ant.setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
                ant.setRange({numPre});
                double netoAnt = 0, acumAnt = 0;
                // Certifications come in ascending number and each one overwrites the last, so
                // what remains is the nearest one below numCert. For number 3 after 1 and 2 the
                // figures are those of 2; for the first one both stay 0.
                for (ant.first(); !ant.eof(); ant.next()) {
                    if (ant.fieldByName(QStringLiteral("NUMCERT")).asInteger() >= numCert)
                        break;
                    netoAnt = ant.fieldByName(QStringLiteral("NETO")).asFloat();
                    acumAnt = ant.fieldByName(QStringLiteral("TOTACUM")).asFloat();
                }
                t.set(row, QStringLiteral("NETOANT"), netoAnt);
                t.set(row, QStringLiteral("TOTACUMANT"), acumAnt);
                // What the certification adds to the work done (industrial profit and the
                // budget's closing concepts, to origin) and what it deducts, so that the printed
                // lines make the amount billed; nothing deducted prints 0,00, never "-0,00".
                const double acum = tab->fieldByName(QStringLiteral("TOTACUM")).asFloat();
                const double neto = tab->fieldByName(QStringLiteral("NETO")).asFloat();
                // With NETO 1000, TOTACUM 1190 and an earlier TOTACUM of 500, CONCEPTOS is 190 and
                // DEDUCIR is -500, and 1000 + 190 - 500 makes 690. Adding 0.0 turns a negative
                // zero left by the rounding into a plain one.
                t.set(row, QStringLiteral("CONCEPTOS"), r(2, acum - neto) + 0.0);
                t.set(row, QStringLiteral("DEDUCIR"), acumAnt == 0 ? 0.0 : -acumAnt);
            }
        }
        out.tablas[t.name()] = std::move(t);
    }

    // The work reports billed on it.
    {
        // When the summary is not asked for, the empty one is still passed on, so
        // TablasResumenFactura runs either way.
        ResumenFactura resumen;
        if (op.resumenPartes)
            resumen = CalculaResumenFactura(general, k.numEmp, k.serie, k.numFac, decP, decT);
        TablasResumenFactura(resumen, decP, decT, out.tablas);
    }

    // The work reports billed on it, each with its stored total.
    {
        const bool hay = out.tablas.at(QStringLiteral("frFacturas")).rowCount() > 0;
        // The rows are fetched by invoice number alone. The same number can occur in another
        // company or series, so those two are checked row by row further down.
        const Rows partes = hay ? readAllRows(general, QStringLiteral("Partes.dbf"), "NUMFACT", k.numFac.trimmed()) : Rows();
        // If the read brings no field list there is nothing to take columns from, so a table with
        // just TOTPARTE stands in and the name remains present in the result.
        ReportTable t = partes.fields.isEmpty()
                            ? ReportTable(QStringLiteral("frPartesdeFactura"), {QStringLiteral("TOTPARTE")}, QStringLiteral("frFacturas"))
                            : TablaListado(QStringLiteral("frPartesdeFactura"), partes, {QStringLiteral("TOTPARTE")},
                                           QStringLiteral("frFacturas"));
        std::vector<size_t> orden;
        // Keeps row indexes and not copies of the rows. In these loops r is an index and hides the
        // rounding helper of the same name.
        for (size_t r = 0; r < partes.rows.size(); ++r)
            if (partes.s(r, "NUMEMP") == k.numEmp.trimmed() && partes.s(r, "SERIE") == k.serie.trimmed())
                orden.push_back(r);
        // Reports go by date; the stable sort leaves those of the same day in the order they were
        // read.
        std::stable_sort(orden.begin(), orden.end(),
                         [&](size_t a, size_t b) { return partes.v(a, "DATA").toDate() < partes.v(b, "DATA").toDate(); });
        QHash<int, double> totales, totalesManoObra;
        if (!orden.empty()) {
            const Rows tp = readRows(general, QStringLiteral("TotalParte.dbf"),
                                     {QStringLiteral("NUMPART"), QStringLiteral("TOTALMOBRA"), QStringLiteral("TOTMAT"),
                                      QStringLiteral("TOTALMAUX"), QStringLiteral("TOTALIND")},
                                     {});
            // Sums the four parts of each report's total once; if a report number is repeated, the
            // first row counts. Labour is also kept apart so that it can be taken out and replaced
            // further down.
            for (size_t r = 0; r < tp.rows.size(); ++r)
                if (!totales.contains(tp.n(r, "NUMPART"))) {
                    totales.insert(tp.n(r, "NUMPART"), tp.d(r, "TOTALMOBRA") + tp.d(r, "TOTMAT") + tp.d(r, "TOTALMAUX") +
                                                           tp.d(r, "TOTALIND"));
                    totalesManoObra.insert(tp.n(r, "NUMPART"), tp.d(r, "TOTALMOBRA"));
                }
        }
        // An invoice that groups labour by category bills each report's labour at its group's
        // price, not at the prices the report stored: that is what each report is billed for.
        QHash<int, double> manoObraFacturada;
        if (!orden.empty()) {
            // A separate cursor with its own index: the outer fac, which this name hides, remains
            // on its row and range.
            data::Table fac(general, QStringLiteral("Facturas.dbf"), QStringLiteral("FacturaDePartes"));
            fac.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
            fac.open();
            if (fac.findKey({k.numEmp.trimmed(), k.serie.trimmed(), k.numFac.trimmed()})
                && fac.fieldByName(QStringLiteral("AGMOB")).asBoolean()) {
                const ManoObraFacturada precios(general);
                data::Table l(general, QStringLiteral("PartePersonal.dbf"), QStringLiteral("PersonalFacturado"));
                l.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
                l.open();
                for (size_t r : orden) {
                    // The labour lines of one report are found by works, budget, type and date
                    // together, the four fields of the index. The sum is recorded even when there
                    // are no lines, in which case the report counts as billed without labour.
                    l.setRange({partes.v(r, "NOBRA"), partes.v(r, "NUMPRE"), partes.v(r, "TIPO"), partes.v(r, "DATA")});
                    data::Currency m;
                    for (l.first(); !l.eof(); l.next())
                        m += precios.Importe(l, true);
                    manoObraFacturada.insert(partes.n(r, "NUMPART"), m.toDouble());
                }
            }
        }
        std::vector<data::Currency> importes;
        std::vector<bool> conTotal;
        for (size_t r : orden) {
            const int num = partes.n(r, "NUMPART");
            conTotal.push_back(totales.contains(num));
            // Swaps the stored labour for the billed one and keeps the rest: a stored total of 300
            // with 200 of labour, billed at 220, gives 320. A report without a stored total starts
            // from 0 and ends up with just its billed labour.
            double importe = totales.value(num);
            if (manoObraFacturada.contains(num))
                importe += manoObraFacturada.value(num) - totalesManoObra.value(num);
            importes.push_back(data::Currency::fromDouble(importe));
        }
        // All the amounts are rounded together so that the printed column adds up. importes,
        // conTotal and impresos follow the positions of orden, so each i refers to the same report
        // in all of them.
        const std::vector<data::Currency> impresos = RepartoEnCentimos(importes);
        for (size_t i = 0; i < orden.size(); ++i) {
            const int row = t.addRow(0);
            CopiaFila(partes, orden[i], t, row);
            // A report with neither a stored total nor billed labour leaves TOTPARTE unset, so it
            // can be told from one whose total is zero.
            if (conTotal[i] || manoObraFacturada.contains(partes.n(orden[i], "NUMPART")))
                t.set(row, QStringLiteral("TOTPARTE"), impresos[i].toDouble());
        }
        out.tablas[t.name()] = std::move(t);
    }

    // The total and its words.
    const QStringList cabFields = CamposCabecera();
    ReportTable cab(QStringLiteral("Cabecera"), cabFields);
    const int c = cab.addRow();
    // The words and the figure both start from this one rounded value, so they cannot disagree by
    // a cent. With no invoice or no sales rules total is 0, and the header row is still written.
    const double redondo = r(2, total);
    // A credit note's words say it is one, as its figure does.
    cab.set(c, QStringLiteral("COL3"), palabras(redondo));
    cab.set(c, QStringLiteral("NUM2"), redondo);
    out.tablas[cab.name()] = std::move(cab);
    return out;
}

} // namespace reports
