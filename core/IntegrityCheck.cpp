/*
 * Goes through the program's datasets and fills in or corrects values that are missing or disagree
 * between tables. run() stores the hooks, applies to each dataset the repairs that its name and
 * the options call for, restores the master links, and then treats the detail lines and the
 * invoice dates of the totals. Each repair hands a callback to forEachRow, which does the walking
 * and reports progress through m_hooks. Repairs that search another dataset by key first order it
 * through OrderGuard. An exception in a repair ends the whole run.
 */
#include "core/IntegrityCheck.h"
#include "core/Company.h"

#include "core/PimbrelError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// A field holding just spaces counts as blank too.
bool blank(const data::Field &f) { return f.asString().trimmed().isEmpty(); }

// Puts the connection's show-deleted setting back off whatever happens.
class ShowDeletedGuard {
public:
    explicit ShowDeletedGuard(data::Connection &c) : m_c(c) { m_c.setShowDeleted(true); }
    ~ShowDeletedGuard() { m_c.setShowDeleted(false); }
    // A copy would switch the setting off at its own end, while the first guard is still in force.
    ShowDeletedGuard(const ShowDeletedGuard &) = delete;
    ShowDeletedGuard &operator=(const ShowDeletedGuard &) = delete;

private:
    data::Connection &m_c;
};

// Restores a dataset's order on the way out.
class OrderGuard {
public:
    // The old order is read in the initialiser list, before the body sets the new one; read any
    // later, the guard would save its own order.
    OrderGuard(data::Dataset &ds, const QString &fields)
        : m_ds(ds), m_index(ds.indexName()), m_fields(ds.indexFieldNames())
    {
        m_ds.setIndexFieldNames(fields);
    }
    ~OrderGuard()
    {
        // An exception leaving a destructor would end the program, so a failure to restore the
        // order is swallowed.
        try {
            if (!m_index.isEmpty())
                m_ds.setIndexName(m_index);
            else
                m_ds.setIndexFieldNames(m_fields);
        } catch (...) {
            // The run's own error (if any) is the one the user must see.
        }
    }
    OrderGuard(const OrderGuard &) = delete;
    OrderGuard &operator=(const OrderGuard &) = delete;

private:
    data::Dataset &m_ds;
    QString m_index;
    QString m_fields;
};

// The deletion mark is not a field but the first byte of the raw record, '*' in dBase tables, so
// the record is read straight from the store. With no store or no record number the answer is
// false.
bool isDeletedRow(data::Dataset &ds)
{
    const auto &store = ds.store();
    if (!store || ds.recNo() == 0)
        return false;
    std::vector<uint8_t> rec(store->schema().recordLength());
    store->readRecord(ds.recNo(), rec.data());
    return rec[0] == '*';
}

} // namespace

// The datasets and the connection are borrowed and must outlive this object. Null pointers may be
// in the list; find and run pass over them.
IntegrityCheck::IntegrityCheck(std::vector<data::Dataset *> datasets, data::Connection &general)
    : m_datasets(std::move(datasets)), m_general(general)
{
}

data::Dataset *IntegrityCheck::find(const QString &name) const
{
    for (data::Dataset *ds : m_datasets)
        if (ds && ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

// For datasets a repair cannot do without: where find returns null, this throws and so stops the
// run.
data::Dataset &IntegrityCheck::need(const QString &name) const
{
    if (data::Dataset *ds = find(name))
        return *ds;
    throw Error(QStringLiteral("No se encuentra la tabla %1 en el módulo de datos general").arg(name));
}

void IntegrityCheck::forEachRow(data::Dataset &ds, const std::function<void(data::Dataset &)> &visit)
{
    if (!ds.active())
        ds.open();
    ds.checkBrowseMode();
    // The bookmarks are collected before the first visit because a post can move a row in the
    // current order; walking with next() while changing rows could then skip one or meet it twice.
    std::vector<data::Bookmark> rows;
    for (ds.first(); !ds.eof(); ds.next())
        rows.push_back(ds.bookmark());
    if (m_hooks.setMaximum)
        m_hooks.setMaximum(int(rows.size()));
    for (data::Bookmark b : rows) {
        if (m_hooks.processEvents)
            m_hooks.processEvents();
        // A bookmark that is no longer valid is passed over, yet step() still runs for it, so the
        // steps add up to the maximum announced above.
        if (ds.bookmarkValid(b)) {
            ds.gotoBookmark(b);
            visit(ds);
        }
        if (m_hooks.step)
            m_hooks.step();
    }
}

void IntegrityCheck::repairEmptyValues(data::Dataset &ds)
{
    forEachRow(ds, [](data::Dataset &d) {
        for (const auto &f : d.fields()) {
            // Lookup fields mirror another table's row; writing one would say nothing.
            if (f->kind() == data::FieldKind::Lookup || !f->isNull())
                continue;
            QVariant v;
            // The continue in the default case goes on with the next field, not just past the
            // switch, so these types never put the row in edit.
            switch (f->dataType()) {
            case data::FieldType::String: v = QString(); break;
            case data::FieldType::Integer: v = 0; break;
            case data::FieldType::Float:
            case data::FieldType::Currency: v = 0.0; break;
            case data::FieldType::Boolean: v = false; break;
            default: continue;   // dates, memos and pictures keep their empty value
            }
            // The first field to fill opens the edit and one post after the loop closes it: a row
            // is written once however many nulls it has, and not at all when it has none.
            if (!d.editing())
                d.edit();
            if (f->dataType() == data::FieldType::String)
                f->setAsString(QString());
            else
                f->setValue(v);
        }
        if (d.editing())
            d.post();
    });
}

void IntegrityCheck::repairCompanyNumbers(data::Dataset &ds)
{
    // A company without a number takes a free one: reusing "001" would merge its invoices,
    // entries and reports with those of the company that already has it.
    int highest = core::HighestCompanyNumber(ds);
    // Raising the number before each use keeps the new ones apart: with 7 as the highest, the
    // blank rows get 8, 9 and so on in the order visited.
    forEachRow(ds, [&](data::Dataset &d) {
        data::Field &numero = d.fieldByName("NUMERO");
        if (!blank(numero))
            return;
        const QString text = core::CompanyNumberText(++highest);
        d.edit();
        numero.setAsString(text);
        d.post();
    });
}

// Here the number says which company a row belongs to, so many rows may share "001", unlike in
// repairCompanyNumbers, where it identifies the company itself.
void IntegrityCheck::repairNumEmp(data::Dataset &ds)
{
    forEachRow(ds, [](data::Dataset &d) {
        data::Field &numEmp = d.fieldByName("NUMEMP");
        if (!blank(numEmp))
            return;
        d.edit();
        numEmp.setAsString(QStringLiteral("001"));
        d.post();
    });
}

void IntegrityCheck::repairWorksRegister(data::Dataset &ds)
{
    forEachRow(ds, [](data::Dataset &d) {
        data::Field &activa = d.fieldByName("ACTIVA");
        // Just a null becomes true; a stored false is kept.
        if (activa.isNull()) {
            d.edit();
            activa.setAsBoolean(true);
            d.post();
        }
        // TIPOBRAFICHA and CLIENTE are tested for null before use, so a dataset without them skips
        // those steps. ACTIVA, TIPO and CODCLI are taken for granted.
        data::Field *tipoFicha = d.findField(QStringLiteral("TIPOBRAFICHA"));
        data::Field &tipo = d.fieldByName("TIPO");
        if (tipoFicha && blank(tipo)) {
            const QString t = tipoFicha->asString();
            d.edit();
            tipo.setAsString(t);
            d.post();
        }
        // An unreadable works card gives no client; the register keeps the one it has.
        data::Field *cliente = d.findField(QStringLiteral("CLIENTE"));
        data::Field &codCli = d.fieldByName("CODCLI");
        // CLIENTE wins over a CODCLI that differs. Both are trimmed first, so a difference in
        // padding alone causes no write.
        if (cliente && !blank(*cliente) && cliente->asString().trimmed() != codCli.asString().trimmed()) {
            const QString c = cliente->asString();
            d.edit();
            codCli.setAsString(c);
            d.post();
        }
    });
}

// Works back from the base to the amount before the overhead percentage: a base of 113 with 13 per
// cent gives 113 / 1.13 = 100. An amount other than 0 is left alone.
void IntegrityCheck::repairGrossAmounts(data::Dataset &ds)
{
    forEachRow(ds, [](data::Dataset &d) {
        data::Field &impBrut = d.fieldByName("IMPBRUT");
        if (impBrut.asFloat() != 0.0)
            return;
        // PORBENIND (6,2) cannot hold -100, so the divisor is never 0.
        const double gross = d.fieldByName("BASIMP").asFloat() / (1.0 + d.fieldByName("PORBENIND").asFloat() / 100.0);
        d.edit();
        impBrut.setAsFloat(gross);
        d.post();
    });
}

void IntegrityCheck::repairStockLines(data::Dataset &ds)
{
    data::Dataset &cab = need(QStringLiteral("CabExistencias"));
    if (!cab.active())
        cab.open();
    // findKey searches by the fields of the current order, so the headers must be ordered by NUM
    // before the walk starts.
    OrderGuard order(cab, QStringLiteral("NUM"));
    forEachRow(ds, [&](data::Dataset &d) {
        data::Field &nobra = d.fieldByName("NOBRA");
        if (!blank(nobra))
            return;
        // A line whose header is not found keeps its blank NOBRA.
        if (!cab.findKey({d.fieldByName("NUM").value()}))
            return;
        const QString obra = cab.fieldByName("OBRA").asString();
        d.edit();
        nobra.setAsString(obra);
        d.post();
    });
}

void IntegrityCheck::repairReportInvoiceDates(data::Dataset &ds)
{
    data::Dataset &facturas = need(QStringLiteral("Facturas"));
    if (!facturas.active())
        facturas.open();
    // The key values given to findKey must come in the order of these fields. The last one is
    // NUMFAC in the invoices but NUMFACT in the reports.
    OrderGuard order(facturas, QStringLiteral("NUMEMP;SERIE;NUMFAC"));
    forEachRow(ds, [&](data::Dataset &d) {
        // Just reports marked as invoiced that have no date are treated; a date already there is
        // never replaced.
        if (!d.fieldByName("FACT").asBoolean() || !d.fieldByName("DATAFACT").isNull())
            return;
        if (!facturas.findKey({d.fieldByName("NUMEMP").asString(), d.fieldByName("SERIE").asString(),
                               d.fieldByName("NUMFACT").asString()}))
            return;
        const QDate fecha = facturas.fieldByName("DATAFAC").asDate();
        d.edit();
        d.fieldByName("DATAFACT").setAsDateTime(fecha);
        d.post();
    });
}

void IntegrityCheck::repairSubcap(data::Dataset &ds)
{
    // While linked to its master the dataset shows just the rows of the master's current row.
    // Without the link the walk covers the whole table; run() sets it again after the dataset
    // loop.
    ds.setMasterSource(nullptr, QString());
    forEachRow(ds, [](data::Dataset &d) {
        data::Field &subcap = d.fieldByName("SUBCAP");
        const QString s = subcap.asString().trimmed();
        // Values that already have the full width or more are not touched. With a width of 3, "7"
        // would become "007" and a blank "000".
        if (s.size() >= kSubcapWidth)
            return;
        d.edit();
        subcap.setAsString(s.rightJustified(kSubcapWidth, QLatin1Char('0')));
        d.post();
    });
}

// Ties detail lines to their header in PartesControl. A line whose NOBRA, NUMPRE, TIPO and DATA
// match a header is left alone. Otherwise the header is sought by its number, brought back if it
// was deleted, and its NUMPRE is copied to the line. A line whose number is not found either stays
// as it is.
void IntegrityCheck::repairOrphanLines(data::Dataset &lines, const QString &numberField, bool showEachLine)
{
    data::Dataset &control = need(QStringLiteral("PartesControl"));
    // May be null when the dataset is not a table; this matters just when a deleted header has to
    // be recalled.
    auto *controlTable = dynamic_cast<data::Table *>(&control);
    const QString fileName = dynamic_cast<data::Table *>(&lines)
                                 ? static_cast<data::Table &>(lines).tableName()
                                 : lines.name();
    if (m_hooks.detailText)
        m_hooks.detailText(fileName);
    if (!control.active())
        control.open();
    OrderGuard order(control, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
    forEachRow(lines, [&](data::Dataset &d) {
        if (showEachLine && m_hooks.detailText)
            m_hooks.detailText(fileName + QStringLiteral(" Num.Part : ") + d.fieldByName(numberField).asString());
        // Lets the search by number find a header that was deleted; the refresh makes control
        // follow the new setting. The guard ends with each line, also on the early returns.
        ShowDeletedGuard showDeleted(m_general);
        control.refresh();
        const QDate fecha = d.fieldByName("DATA").asDate();
        // A line without a valid date searches with a null value in place of the date.
        if (control.locate(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"),
                           {d.fieldByName("NOBRA").asString(), d.fieldByName("NUMPRE").asString(),
                            d.fieldByName("TIPO").asString(), fecha.isValid() ? QVariant(fecha) : QVariant()}))
            return;
        if (!control.locate(QStringLiteral("NUMPART"), {d.fieldByName(numberField).value()}))
            return;
        if (isDeletedRow(control)) {
            if (!controlTable || !controlTable->connection())
                throw Error(QStringLiteral("No se puede recuperar el parte %1").arg(d.fieldByName(numberField).asString()));
            // The bookmark is taken before the recall and the refresh so that control can return
            // to the same header; NUMPRE is read from its current row below.
            const data::Bookmark header = control.bookmark();
            controlTable->connection()->recall(controlTable->tableName(), header);
            control.refresh();
            control.gotoBookmark(header);
        }
        const QString numPre = control.fieldByName("NUMPRE").asString();
        if (numPre != d.fieldByName("NUMPRE").asString()) {
            d.edit();
            d.fieldByName("NUMPRE").setAsString(numPre);
            d.post();
        }
    });
    // Deleted rows are hidden again by now, so this refresh takes them out of control's view for
    // whoever uses it next.
    control.refresh();
}

void IntegrityCheck::repairTotalsInvoiceDates()
{
    data::Dataset &totals = need(QStringLiteral("TotalParte"));
    data::Dataset &partes = need(QStringLiteral("PartesAux"));
    if (!partes.active())
        partes.open();
    OrderGuard order(partes, QStringLiteral("NUMPART"));
    forEachRow(totals, [&](data::Dataset &d) {
        if (!d.fieldByName("FACT").asBoolean() || !d.fieldByName("DATAFACT").isNull())
            return;
        if (!partes.findKey({d.fieldByName("NUMPART").value()}))
            return;
        const QDate fecha = partes.fieldByName("DATAFACT").asDate();
        // The report itself may have no invoice date; the total then stays as it was instead of
        // being written with an empty one.
        if (!fecha.isValid())
            return;
        d.edit();
        d.fieldByName("DATAFACT").setAsDateTime(fecha);
        d.post();
    });
}

void IntegrityCheck::run(const IntegrityOptions &o, const IntegrityHooks &hooks)
{
    // Kept in a member because forEachRow and repairOrphanLines read the hooks from there. A hook
    // may be left empty, as each is tested before it is called.
    m_hooks = hooks;
    // Whatever stops the run, deleted rows must not stay visible to the rest of the program.
    struct ShowDeletedOff {
        data::Connection &c;
        ~ShowDeletedOff() { c.setShowDeleted(false); }
    } showDeletedOff{m_general};

    auto is = [](const data::Dataset *ds, std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (ds->name().compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };

    for (data::Dataset *ds : m_datasets) {
        if (!ds)
            continue;
        if (m_hooks.processEvents)
            m_hooks.processEvents();
        if (m_hooks.datasetText)
            m_hooks.datasetText(QStringLiteral("Comprobando : ") + ds->name());
        if (m_hooks.detailText)
            m_hooks.detailText(QString());

        // One dataset can get several repairs in a pass, in the order written here. PartesAux
        // comes under three options: Partes fills its nulls, Facturas its company number and
        // Inventario its invoice date.
        const bool emptyValues =
            (o.Contactos && is(ds, {"ProveedoresAux", "ClientesAux", "DireccionesProv", "Direcciones"}))
            || (o.Partes && is(ds, {"Personal", "PartesPersonalAux", "ParteMaterialAux", "ParteIndustrialesAux", "PartesAux"}))
            || (o.Configuracion && is(ds, {"Configuracion"}))
            || (o.Facturas && is(ds, {"Facturas"}));
        if (emptyValues)
            repairEmptyValues(*ds);
        if (o.Configuracion && is(ds, {"ConfiguracionAux"}))
            repairCompanyNumbers(*ds);
        if (o.Facturas && is(ds, {"FacturasAux", "SaldosAux", "DetFraCli", "SaldoIniAux", "PartesAux"}))
            repairNumEmp(*ds);
        if (o.Obras && is(ds, {"Obras"}))
            repairWorksRegister(*ds);
        // Must stay after repairEmptyValues, which the same option runs on Facturas: the nulls are
        // filled first and the gross amount is worked out afterwards.
        if (o.Facturas && is(ds, {"Facturas"}))
            repairGrossAmounts(*ds);
        if (o.Partes && is(ds, {"DetExistenciasAux"}))
            repairStockLines(*ds);
        if (o.Inventario && is(ds, {"PartesAux"}))
            repairReportInvoiceDates(*ds);
        if (o.Obras && is(ds, {"DBPartidas", "DBDescomp"}))
            repairSubcap(*ds);
    }
    // Sets again the links that repairSubcap removed under the same option. It waits until the
    // loop is over, and a dataset that is not in the list is passed over without an error.
    if (o.Obras) {
        // The items follow their chapter again, and the decomposition lines their item.
        if (data::Dataset *partidas = find(QStringLiteral("DBPartidas")))
            if (data::Dataset *caps = find(QStringLiteral("DBCapitulos")))
                partidas->setMasterSource(caps, QStringLiteral("CAP"));
        if (data::Dataset *descomp = find(QStringLiteral("DBDescomp")))
            if (data::Dataset *partidas = find(QStringLiteral("DBPartidas")))
                descomp->setMasterSource(partidas, QStringLiteral("CAP;SUBCAP"));
    }

    // need() makes a missing dataset an error here, while the loop above simply never meets it.
    if (o.DetPartes) {
        repairOrphanLines(need(QStringLiteral("PartesPersonalAux")), QStringLiteral("NUMPART"), true);
        repairOrphanLines(need(QStringLiteral("ParteMaterialAux")), QStringLiteral("NUMPARTE"), false);
    }
    // Must follow the dataset loop: there the same option has repairReportInvoiceDates fill
    // DATAFACT in PartesAux, and that is the date copied to the totals here.
    if (o.Inventario)
        repairTotalsInvoiceDates();

    // Reached just when no repair threw, so the message stands for a complete run.
    data::prompt().inform(kIntegrityDone, QStringLiteral("Información"));
}

} // namespace core
