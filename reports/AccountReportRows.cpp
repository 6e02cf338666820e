/*
 * Turns ledger entries and due dates into in-memory tables for three prints: one account's
 * statement, a balance listing with an extract under each account, and a listing of due dates.
 * Ledger reading is gathered in one structure that groups row indexes by account and sorts them by
 * date; statement and listing both build their entry rows from it through the same routine. A
 * listing goes in two steps: the balances are calculated first and then handed to the step that
 * fills the tables. Both steps can share one ledger read, and each makes its own when none is
 * given or when it was read for another company or kind. The due-date listing works apart from all
 * this, with its own reads, filters and order.
 */
#include "reports/AccountReportRows.h"

#include "core/TotalFacturaApunte.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace reports {

// The entries of every account, each account's in date order (record order among equals).
struct ApuntesCuentas {
    QString numEmp, tipCuen;   // what was read: the company (empty: all) and the kind (empty: all)
    Rows rows;
    // The values are indexes into `rows`, so `rows` must not be reordered or shortened once this
    // is filled. The key has a bar between kind and code, as in P|0012.
    QHash<QString, std::vector<size_t>> porCuenta;   // TIPCUEN + CODI
    QHash<int, QDate> vencimiento;                   // NUMAP -> first due date

    // Both texts must come trimmed: they are compared with trimmed field values, so a trailing
    // blank here would match nothing.
    ApuntesCuentas(data::Connection &general, const QString &empresa, const QString &tipo = QString())
        : numEmp(empresa), tipCuen(tipo)
    {
        // One kind of account: its entries through the ledger's tag on the kind (in record
        // order, as a read of the whole ledger gives them); else, or without that tag, the
        // whole ledger.
        std::optional<RangedRows> deUnTipo;
        if (!tipCuen.isEmpty())
            deUnTipo.emplace(general, QStringLiteral("Saldos.dbf"),
                             RangedRows::Tag{QStringLiteral("TIPCUEN"), QStringLiteral("TIPCUEN+CODI")}, QStringList());
        if (deUnTipo && deUnTipo->usable()) {
            // Both bounds hold just the kind, the first part of the tag's key, since the read is
            // meant to bring all its codes.
            deUnTipo->readInRecordOrder({{{tipCuen}, {tipCuen}}});
            rows = deUnTipo->takeRows();
        } else {
            rows = readAllRows(general, QStringLiteral("Saldos.dbf"));
        }
        // Columns found once: the rows are many.
        const int cEmp = rows.c("NUMEMP"), cTipo = rows.c("TIPCUEN"), cCodi = rows.c("CODI"), cFecha = rows.c("DATAFAC");
        // A missing column reads as empty text. A ledger without NUMEMP therefore gives no entries
        // when a company is asked for, and all of them when none is.
        auto texto = [&](size_t r, int c) { return c < 0 ? QString() : rows.rows[r][c].toString().trimmed(); };
        for (size_t r = 0; r < rows.rows.size(); ++r) {
            // The tag narrows by kind alone, so the company has to be checked here after either
            // way of reading.
            if (!numEmp.isEmpty() && texto(r, cEmp) != numEmp)
                continue;
            const QString tipo = texto(r, cTipo);
            // Needed after a read of the whole ledger; after a read through the tag it merely
            // confirms the kind.
            if (!tipCuen.isEmpty() && tipo != tipCuen)
                continue;
            // The key must be put together exactly as de() does it, or lookups would find no
            // entries. Rows are added in reading order, which the stable sort below relies on for
            // equal dates.
            porCuenta[tipo + QLatin1Char('|') + texto(r, cCodi)].push_back(r);
        }
        // Dates are converted once per row here, because the sort compares the same rows many
        // times. Without a DATAFAC column they all stay null, hence equal, and the entries keep
        // their reading order.
        std::vector<QDate> fechas(rows.rows.size());
        if (cFecha >= 0)
            for (size_t r = 0; r < rows.rows.size(); ++r)
                fechas[r] = rows.rows[r][cFecha].toDate();
        // Only the indexes move; the rows stay where they are. Entries without a date come first,
        // as a null QDate is less than a valid one.
        for (auto it = porCuenta.begin(); it != porCuenta.end(); ++it)
            std::stable_sort(it->begin(), it->end(), [&](size_t a, size_t b) { return fechas[a] < fechas[b]; });
        const Rows vto = readRows(general, QStringLiteral("Vencimientos.dbf"),
                                  {QStringLiteral("APUNT"), QStringLiteral("DATAVTO")}, {});
        // The first row read for an entry wins, not the earliest date: with rows for 30 April and
        // then 31 March under the same APUNT, 30 April is kept.
        for (size_t r = 0; r < vto.rows.size(); ++r)
            if (!vencimiento.contains(vto.n(r, "APUNT")))
                vencimiento.insert(vto.n(r, "APUNT"), vto.v(r, "DATAVTO").toDate());
    }

    // The reference points into this object and is valid as long as the object lives. The lookup
    // does not insert, so asking for an unknown account leaves the hash unchanged.
    const std::vector<size_t> &de(const QString &tipCuen, const QString &codi) const
    {
        // Static, because a reference to it is returned for accounts without entries.
        static const std::vector<size_t> kNada;
        const auto it = porCuenta.constFind(tipCuen + QLatin1Char('|') + codi);
        return it == porCuenta.constEnd() ? kNada : *it;
    }
};

namespace {

const QString kFrSaldos = QStringLiteral("FrSaldos");
const QString kFrListaSaldos = QStringLiteral("frListaSaldos");

const QStringList kCalcSaldos = {QStringLiteral("PAGOCHK"), QStringLiteral("POS"), QStringLiteral("TOTALCONTA"),
                                 QStringLiteral("SALDO"), QStringLiteral("SALDOCONTABLE"), QStringLiteral("HABCONT"),
                                 QStringLiteral("DEBCONT"), QStringLiteral("FECVENC")};

// The statement rows of `entradas` (one account's entries in order) dated from `desde` to
// `hasta`, below master row `master`, balances running from the opening ones.
void filasExtracto(const ApuntesCuentas &a, const std::vector<size_t> &entradas, const QDate &desde, const QDate &hasta,
                   double anterior, double anteriorContable, ReportTable &t, int master)
{
    // `dentro` and `movs` grow together, so position i in both, and in the balances made from
    // them, is the same entry.
    std::vector<size_t> dentro;
    std::vector<MovimientoCuenta> movs;
    for (size_t r : entradas) {
        // Entries outside the dates are dropped without being added to any balance. What came
        // before `desde` must already be in the opening balances the caller passes.
        if (!EnFechas(a.rows.v(r, "DATAFAC").toDate(), desde, hasta))
            continue;
        dentro.push_back(r);
        movs.push_back({a.rows.d(r, "DEBSAL"), a.rows.d(r, "HABSAL"), a.rows.d(r, "IMPORTRET")});
    }
    const std::vector<SaldoMovimiento> saldos = SaldosPorMovimiento(anterior, anteriorContable, movs);
    for (size_t i = 0; i < dentro.size(); ++i) {
        const size_t r = dentro[i];
        const int row = t.addRow(master);
        // The whole ledger row is copied first and the calculated fields are set after it, so that
        // a calculated value stands if the ledger has a column of the same name.
        CopiaFila(a.rows, r, t, row);
        t.set(row, QStringLiteral("PAGOCHK"), a.rows.b(r, "PAGAT") ? QStringLiteral("x") : QStringLiteral(" "));
        // Counts the entries shown, not those of the account: if four of ten fall before `desde`,
        // the fifth one gets POS 1.
        t.set(row, QStringLiteral("POS"), int(i + 1));
        // The entry's invoice total, as the statement window shows it.
        t.set(row, QStringLiteral("TOTALCONTA"),
              core::TotalFacturaApunte(data::Currency::fromDouble(a.rows.d(r, "IMPORTE")), a.rows.d(r, "IVA"),
                                       data::Currency::fromDouble(a.rows.d(r, "IMPORTIRPF")),
                                       data::Currency::fromDouble(a.rows.d(r, "SUPLIDOS")))
                  .toDouble());
        t.set(row, QStringLiteral("SALDO"), saldos[i].saldo);
        t.set(row, QStringLiteral("SALDOCONTABLE"), saldos[i].saldoContable);
        // The retention is added to the credit side: a credit of 100 with a retention of 15 gives
        // 115. This agrees with CalculaSaldosCuentas, which takes both off the accounting balance.
        t.set(row, QStringLiteral("HABCONT"), data::RoundDec(a.rows.d(r, "HABSAL") + a.rows.d(r, "IMPORTRET"), 4));
        t.set(row, QStringLiteral("DEBCONT"), a.rows.d(r, "DEBSAL"));
        const int numAp = a.rows.n(r, "NUMAP");
        // Entry number 0 is taken as no number, so due dates stored under APUNT 0 are not given to
        // such entries. FECVENC is then left unset.
        if (numAp != 0 && a.vencimiento.contains(numAp))
            t.set(row, QStringLiteral("FECVENC"), a.vencimiento.value(numAp));
    }
}

// An empty `master` makes a table that stands alone, as the statement needs; the listing passes
// its own table's name to hang the entries below its rows.
ReportTable tablaSaldos(const ApuntesCuentas &a, const QString &master)
{
    return TablaListado(kFrSaldos, a.rows, kCalcSaldos, master);
}

// Codes are compared as text, character by character. In a range from 2 to 5 the code 10 is left
// out, because 1 sorts before 2; numeric order holds only for codes padded to the same width.
bool enRango(const QString &codi, const QString &desde, const QString &hasta)
{
    return (desde.isEmpty() || codi >= desde) && (hasta.isEmpty() || codi <= hasta);
}

// An invalid date gives an empty text, which is what the headings then show.
QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// The opening balances are taken from the options as they are and not checked against the ledger,
// so they have to match `desde`. The ledger is read for all kinds of account here, and de() picks
// out the one asked for.
InformePresupuesto PreparaInformeExtracto(data::Connection &general, const OpcionesExtracto &op)
{
    InformePresupuesto out;
    const ApuntesCuentas a(general, op.numEmp.trimmed());
    ReportTable t = tablaSaldos(a, QString());
    // Master row -1 because the statement's table has no table above it.
    filasExtracto(a, a.de(op.tipCuen.trimmed(), op.codi.trimmed()), op.desde, op.hasta, op.saldoAnterior,
                  op.saldoAnteriorContable, t, -1);
    // Naming the key and moving the table in one statement is sound: std::move is just a cast, and
    // the table is moved by the assignment, after name() has been called.
    out.tablas[t.name()] = std::move(t);
    return out;
}

std::shared_ptr<const ApuntesCuentas> LeeApuntesCuentas(data::Connection &general, const OpcionesSaldos &op)
{
    // Any kind other than C, an empty one included, counts as suppliers. The functions below that
    // take OpcionesSaldos repeat this test, and they must agree or an account's entries would be
    // looked up under the wrong kind.
    const bool proveedores = op.tipCuen.trimmed() != QLatin1String("C");
    return std::make_shared<const ApuntesCuentas>(general, op.numEmp.trimmed(),
                                                  proveedores ? QStringLiteral("P") : QStringLiteral("C"));
}

namespace {

// The entries `op` asks for: `leidos` when they are those, else read now into `propios`.
const ApuntesCuentas &apuntesDe(data::Connection &general, const OpcionesSaldos &op, const ApuntesCuentas *leidos,
                                std::shared_ptr<const ApuntesCuentas> &propios)
{
    // The kind is reduced to P or C before comparing, since LeeApuntesCuentas stores it that way.
    const bool proveedores = op.tipCuen.trimmed() != QLatin1String("C");
    const QString tipCuen = proveedores ? QStringLiteral("P") : QStringLiteral("C");
    // Company and kind must both be the same. Entries read for all companies are not reused for a
    // single one, because their accounts would mix in the other companies' movements.
    if (leidos && leidos->numEmp == op.numEmp.trimmed() && leidos->tipCuen == tipCuen)
        return *leidos;
    // The caller's pointer keeps the new entries alive; the reference returned is good only while
    // `propios` holds them.
    propios = LeeApuntesCuentas(general, op);
    return *propios;
}

} // namespace

std::vector<SaldoCuenta> CalculaSaldosCuentas(data::Connection &general, const OpcionesSaldos &op,
                                              const std::function<void(const QString &, int, int)> &paso,
                                              const ApuntesCuentas *leidos)
{
    std::vector<SaldoCuenta> out;
    const bool proveedores = op.tipCuen.trimmed() != QLatin1String("C");
    const QString tipCuen = proveedores ? QStringLiteral("P") : QStringLiteral("C");
    const QString numEmp = op.numEmp.trimmed();
    // Suppliers and clients live in different tables. An account with entries but no contact
    // record does not reach the listing, because the accounts are taken from here.
    const Rows contactos = readRows(general, proveedores ? QStringLiteral("Proveedor.DBF") : QStringLiteral("Clientes.DBF"),
                                    {QStringLiteral("CODI"), QStringLiteral("NOM"), QStringLiteral("FPAGO"),
                                     QStringLiteral("CATEG")},
                                    {});
    std::vector<size_t> cuentas;
    for (size_t r = 0; r < contactos.rows.size(); ++r) {
        if (!enRango(contactos.s(r, "CODI"), op.desdeCodigo.trimmed(), op.hastaCodigo.trimmed()))
            continue;
        // The category narrows suppliers only; for clients it is ignored even when given.
        if (proveedores && !op.categoria.trimmed().isEmpty() && contactos.s(r, "CATEG") != op.categoria.trimmed())
            continue;
        cuentas.push_back(r);
    }
    // Sorting here settles the order of the listing, as PreparaInformeSaldos keeps the order it is
    // given.
    std::stable_sort(cuentas.begin(), cuentas.end(),
                     [&](size_t a, size_t b) { return contactos.s(a, "CODI") < contactos.s(b, "CODI"); });
    // Declared before the reference `a` and kept to the end of the function, because `a` may refer
    // to what it owns.
    std::shared_ptr<const ApuntesCuentas> propios;
    const ApuntesCuentas &a = apuntesDe(general, op, leidos, propios);
    int hechas = 0;
    for (size_t c : cuentas) {
        const QString codi = contactos.s(c, "CODI");
        ++hechas;
        // Told before the payment method and the entries are checked, so accounts skipped below
        // count too and the last call reports done equal to total.
        if (paso)
            paso(codi + QStringLiteral(" - ") + contactos.s(c, "NOM"), hechas, int(cuentas.size()));
        if (!op.formaPago.trimmed().isEmpty() && contactos.s(c, "FPAGO") != op.formaPago.trimmed())
            continue;
        const std::vector<size_t> &entradas = a.de(tipCuen, codi);
        if (entradas.empty())
            continue;
        // Fixed point with four decimals, as the ledger keeps its amounts.
        data::Currency ant, antCont, saldo, saldoCont;
        // `hasta` plays no part here: the balance covers all the account's entries, also those
        // after the end of the extract. Example with a start in February: a January debit of 100,
        // then a March credit of 30 with a retention of 5, give an opening balance of 100, a
        // balance of 70 and an accounting balance of 65.
        for (size_t r : entradas) {
            const data::Currency mov = data::Currency::fromDouble(a.rows.d(r, "DEBSAL")) -
                                       data::Currency::fromDouble(a.rows.d(r, "HABSAL"));
            const data::Currency ret = data::Currency::fromDouble(a.rows.d(r, "IMPORTRET"));
            // An entry without a date counts as earlier than any valid start and goes into the
            // opening balance. Without a start date the opening balances stay zero.
            if (op.desde.isValid() && a.rows.v(r, "DATAFAC").toDate() < op.desde) {
                ant += mov;
                antCont += mov - ret;
            }
            saldo += mov;
            saldoCont += mov - ret;
        }
        SaldoCuenta s;
        s.numEmp = numEmp;
        s.tipCuen = tipCuen;
        s.codi = codi;
        s.nombre = contactos.s(c, "NOM");
        // As the listing's table stores them: balances with two decimals, accounting ones with four.
        s.saldo = data::RoundDec(saldo.toDouble(), 2);
        s.saldoAnt = data::RoundDec(ant.toDouble(), 2);
        // For clients both accounting balances stay invalid variants, not zeros.
        // PreparaInformeSaldos tests for that and opens the client's accounting balance with the
        // plain opening one.
        if (proveedores) {
            s.saldoCont = saldoCont.toDouble();
            s.santCont = antCont.toDouble();
        }
        out.push_back(std::move(s));
    }
    return out;
}

// `saldos` should come from the same options: its opening balances are the starting point of
// extracts cut at `op.desde`, so another start date would leave out entries or count them twice.
InformePresupuesto PreparaInformeSaldos(data::Connection &general, const OpcionesSaldos &op,
                                        const std::vector<SaldoCuenta> &saldos, const ApuntesCuentas *leidos)
{
    InformePresupuesto out;
    const bool proveedores = op.tipCuen.trimmed() != QLatin1String("C");
    std::shared_ptr<const ApuntesCuentas> propios;
    const ApuntesCuentas &a = apuntesDe(general, op, leidos, propios);
    // The bank code is ENTIDAD for suppliers and BANC for clients; both end up in the listing's
    // BANC column.
    const Rows contactos = readRows(general, proveedores ? QStringLiteral("Proveedor.DBF") : QStringLiteral("Clientes.DBF"),
                                    {QStringLiteral("CODI"), QStringLiteral("IBANPAIS"), QStringLiteral("IBANDC"),
                                     proveedores ? QStringLiteral("ENTIDAD") : QStringLiteral("BANC"), QStringLiteral("SUCURSAL"),
                                     QStringLiteral("DC"), QStringLiteral("NUMCC")},
                                    {});
    const QHash<QString, size_t> porCodigo = IndicePor(contactos, "CODI");
    ReportTable lista(kFrListaSaldos,
                      {QStringLiteral("NUMEMP"), QStringLiteral("TIPCUEN"), QStringLiteral("CODI"), QStringLiteral("SALDO"),
                       QStringLiteral("SALDOANT"), QStringLiteral("SALDOCONT"), QStringLiteral("SANTCONT"),
                       QStringLiteral("DATA"), QStringLiteral("NOM"), QStringLiteral("IBANPAIS"), QStringLiteral("IBANDC"),
                       QStringLiteral("BANC"), QStringLiteral("SUCURSAL"), QStringLiteral("DC"), QStringLiteral("NUMCC")});
    ReportTable entradas = tablaSaldos(a, kFrListaSaldos);
    // Taken once, so all rows carry the same date even if midnight passes meanwhile.
    const QDate hoy = QDate::currentDate();
    for (const SaldoCuenta &s : saldos) {
        // CalculaSaldosCuentas has rounded the balance to two decimals, so a remainder of 0.004 is
        // already zero and the account is left out together with its extract.
        if (op.soloSaldoNoCero && s.saldo == 0)
            continue;
        const int row = lista.addRow();
        lista.set(row, QStringLiteral("NUMEMP"), s.numEmp);
        lista.set(row, QStringLiteral("TIPCUEN"), s.tipCuen);
        lista.set(row, QStringLiteral("CODI"), s.codi);
        lista.set(row, QStringLiteral("SALDO"), s.saldo);
        lista.set(row, QStringLiteral("SALDOANT"), s.saldoAnt);
        lista.set(row, QStringLiteral("SALDOCONT"), s.saldoCont);
        lista.set(row, QStringLiteral("SANTCONT"), s.santCont);
        lista.set(row, QStringLiteral("DATA"), hoy);
        lista.set(row, QStringLiteral("NOM"), s.nombre);
        // An account whose code is not among the contacts still prints; its bank fields are just
        // left unset.
        if (porCodigo.contains(s.codi)) {
            const size_t c = porCodigo.value(s.codi);
            lista.set(row, QStringLiteral("IBANPAIS"), contactos.v(c, "IBANPAIS"));
            lista.set(row, QStringLiteral("IBANDC"), contactos.v(c, "IBANDC"));
            lista.set(row, QStringLiteral("BANC"), contactos.v(c, proveedores ? "ENTIDAD" : "BANC"));
            lista.set(row, QStringLiteral("SUCURSAL"), contactos.v(c, "SUCURSAL"));
            lista.set(row, QStringLiteral("DC"), contactos.v(c, "DC"));
            lista.set(row, QStringLiteral("NUMCC"), contactos.v(c, "NUMCC"));
        }
        // Each account's extract runs from its own opening balances: the rows are made here,
        // for this print, so nothing another listing does can change them.
        filasExtracto(a, a.de(s.tipCuen, s.codi), op.desde, op.hasta.isValid() ? op.hasta : kSinFechaFinal, s.saldoAnt,
                      s.santCont.isValid() ? s.santCont.toDouble() : s.saldoAnt, entradas, row);
    }
    ReportTable cab(QStringLiteral("Cabecera"), CamposCabecera());
    const int c = cab.addRow();
    cab.set(c, QStringLiteral("COL1"), proveedores ? QStringLiteral("Extractos de Proveedores")
                                                   : QStringLiteral("Extractos de Clientes"));
    cab.set(c, QStringLiteral("COL2"), QStringLiteral("Desde : ") + fecha(op.desde));
    if (op.desde.isValid())
        cab.set(c, QStringLiteral("FEC1"), op.desde);
    out.tablas[lista.name()] = std::move(lista);
    out.tablas[entradas.name()] = std::move(entradas);
    out.tablas[cab.name()] = std::move(cab);
    return out;
}

InformePresupuesto PreparaInformeVencimientos(data::Connection &general, const OpcionesVencimientos &op)
{
    InformePresupuesto out;
    // Turning an open end into a far date lets the filter below use one plain comparison.
    const QDate hasta = op.hasta.isValid() ? op.hasta : kSinFechaFinal;
    const QString banco = op.desdeBanco.trimmed();
    const bool unBanco = banco == op.hastaBanco.trimmed();
    const bool clientes = op.tipCuen == QLatin1String("C");
    // In spite of its name this holds clients when the kind is C.
    const Rows proveedores = readRows(general, clientes ? QStringLiteral("CLIENTES.dbf") : QStringLiteral("Proveedor.DBF"),
                                      {QStringLiteral("CODI"), QStringLiteral("NOM")}, {});
    // Holds names only for codes inside the range, so for suppliers it also works as the filter
    // below. When a code is repeated, the first record read gives the name.
    QHash<QString, QString> nombres;
    for (size_t r = 0; r < proveedores.rows.size(); ++r)
        if (enRango(proveedores.s(r, "CODI"), op.desdeProveedor.trimmed(), op.hastaProveedor.trimmed()) &&
            !nombres.contains(proveedores.s(r, "CODI")))
            nombres.insert(proveedores.s(r, "CODI"), proveedores.s(r, "NOM"));
    const Rows bancos = readRows(general, QStringLiteral("Bancos.dbf"), {QStringLiteral("BANC"), QStringLiteral("NOMBANC")}, {});
    QHash<QString, QString> nombreBanco;
    for (size_t r = 0; r < bancos.rows.size(); ++r)
        if (!nombreBanco.contains(bancos.s(r, "BANC")))
            nombreBanco.insert(bancos.s(r, "BANC"), bancos.s(r, "NOMBANC"));

    const Rows vto = readAllRows(general, QStringLiteral("Vencimientos.dbf"));
    std::vector<size_t> orden;
    for (size_t r = 0; r < vto.rows.size(); ++r) {
        if (vto.s(r, "TIPCUEN") != (clientes ? QLatin1String("C") : QLatin1String("P")))
            continue;
        if (unBanco && vto.s(r, "BANC") != banco)
            continue;
        const QDate d = vto.v(r, "DATAVTO").toDate();
        // Due dates without a valid date are always left out, also when neither end was given.
        if (!d.isValid() || (op.desde.isValid() && d < op.desde) || d > hasta)
            continue;
        if (op.soloPendientes && vto.b(r, "PAGAT"))
            continue;
        // Only suppliers of the range: a code that is no supplier at all is left out too.
        if (!clientes && !nombres.contains(vto.s(r, "CODIPRO")))
            continue;
        // Clients are tested on the code itself instead of on `nombres`, so a due date whose
        // client record is missing stays in, with an empty name.
        if (clientes && !enRango(vto.s(r, "CODIPRO"), op.desdeProveedor.trimmed(), op.hastaProveedor.trimmed()))
            continue;
        // Tested last, so the caller's condition is asked only about due dates that passed all the
        // others.
        if (op.acepta && !op.acepta(vto.s(r, "CODIPRO"), d))
            continue;
        orden.push_back(r);
    }
    // Bank comes before date, so each bank's due dates are together; equal ones keep the order
    // they were read in.
    std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
        if (vto.s(a, "BANC") != vto.s(b, "BANC"))
            return vto.s(a, "BANC") < vto.s(b, "BANC");
        return vto.v(a, "DATAVTO").toDate() < vto.v(b, "DATAVTO").toDate();
    });
    ReportTable t = TablaListado(QStringLiteral("frVencimientos"), vto, {QStringLiteral("NOMPROV"), QStringLiteral("NOMBANC")});
    for (size_t r : orden) {
        const int row = t.addRow();
        CopiaFila(vto, r, t, row);
        t.set(row, QStringLiteral("NOMPROV"), nombres.value(vto.s(r, "CODIPRO")));
        // An unknown bank leaves NOMBANC unset, while an unknown account above gets an empty text.
        if (nombreBanco.contains(vto.s(r, "BANC")))
            t.set(row, QStringLiteral("NOMBANC"), nombreBanco.value(vto.s(r, "BANC")));
    }
    ReportTable cab(QStringLiteral("Cabecera"), CamposCabecera());
    const int c = cab.addRow();
    // The end printed is the one filtered by, so a listing without an end date shows 31/12/9999.
    cab.set(c, QStringLiteral("COL1"), QStringLiteral("Vencimientos del ") + fecha(op.desde) + QStringLiteral(" al ") + fecha(hasta));
    if (unBanco)
        cab.set(c, QStringLiteral("COL2"), QStringLiteral("BANCO : ") + nombreBanco.value(banco));
    // The title of the account column: whose due dates these are.
    cab.set(c, QStringLiteral("COL3"), clientes ? QStringLiteral("CLIENTE") : QStringLiteral("PROVEEDOR"));
    out.tablas[t.name()] = std::move(t);
    out.tablas[cab.name()] = std::move(cab);
    return out;
}

} // namespace reports
