/*
 * Chooses which due dates a view shows and marks receipts as printed. The bank choice sets index
 * and range, while the Filtro functions only build text that AplicaFiltroVencimientos puts on the
 * dataset, so either can change without resetting the other. The yearly selection sets index,
 * range and filter together.
 */
#include "sales/DueDateControl.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "xbase/FilterText.h"

namespace sales {

namespace {

// Day first with two digits, so 5 March 2024 gives 05/03/2024; callers add the quotes.
QString fechaFiltro(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// A blank `actual` yields `parte` alone, so no filter starts with a stray AND. Neither side is
// wrapped in parentheses: a condition containing OR must bring its own.
QString anade(const QString &actual, const QString &parte)
{
    return actual.trimmed().isEmpty() ? parte : actual + QStringLiteral(" AND ") + parte;
}

} // namespace

void AplicaBancoVencimientos(data::Dataset &v, const QString &tipCuen, bool todos, const QString &banc)
{
    data::ControlsGuard controls(v);
    if (todos) {
        // Range values pair with the leading index fields. Here only TIPCUEN is fixed, so DATAVTO
        // comes next and the dates run on across banks.
        v.setIndexFieldNames(QStringLiteral("TIPCUEN;DATAVTO;BANC"));
        v.setRange({tipCuen});
    } else {
        // BANC moves ahead of DATAVTO so that the range can fix it too; the rows left are still in
        // date order.
        v.setIndexFieldNames(QStringLiteral("TIPCUEN;BANC;DATAVTO"));
        v.setRange({tipCuen, banc});
    }
    v.first();
}

QString FiltroPendientes(bool pendientes)
{
    return pendientes ? QStringLiteral("(PAGAT = False)") : QString();
}

QString FiltroFechasVencimientos(const QDate &desde, const QDate &hasta, bool pendientes)
{
    // Both end dates are included.
    QString f = QStringLiteral("(DATAVTO >= '") + fechaFiltro(desde) + QStringLiteral("' AND DATAVTO <= '") +
                fechaFiltro(hasta) + QStringLiteral("')");
    if (pendientes)
        f += QStringLiteral(" AND (PAGAT = False)");
    return f;
}

QString FiltroConFecha(const QString &actual, const QDate &fecha)
{
    return anade(actual, QStringLiteral("DATAVTO = '") + fechaFiltro(fecha) + QLatin1Char('\''));
}

QString FiltroConCuenta(const QString &actual, const QString &codigo)
{
    return anade(actual, QString::fromStdString(xbase::filterEquals("CODIPRO", codigo.toStdString())));
}

void AplicaFiltroVencimientos(data::Dataset &v, const QString &filtro)
{
    data::ControlsGuard controls(v);
    v.setFiltered(false);
    v.setFilter(filtro);
    v.setFiltered(!filtro.trimmed().isEmpty());
    v.first();
}

bool LocalizaApunteVencimiento(TDMGeneral &dm, int apunte, const QString &codigo)
{
    data::Dataset &s = *dm.Saldos;
    // A filter left on from earlier use could hide the entry.
    s.setFiltered(false);
    s.setIndexName(QStringLiteral("NUMAP"));
    s.setRange({apunte});
    if (s.isEmpty())
        return false;
    if (s.recordCount() > 1)
        s.locate(QStringLiteral("CODI"), {codigo});
    return true;
}

void AplicaSeleccionControlVencimientos(data::Dataset &v, const QString &empresa, int anyo)
{
    data::ControlsGuard controls(v);
    v.setFiltered(false);
    v.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
    v.setRange({empresa});
    // The range fixes the company alone, so account kind and year are left to the filter: 2024
    // runs from 01/01/2024 to 31/12/2024.
    v.setFilter(QStringLiteral("TIPCUEN = 'C' AND (DATAVTO >= '") + fechaFiltro(QDate(anyo, 1, 1)) +
                QStringLiteral("' AND DATAVTO <= '") + fechaFiltro(QDate(anyo, 12, 31)) + QStringLiteral("')"));
    v.setFiltered(true);
    v.first();
}

void MarcaReciboImpreso(data::Dataset &v)
{
    if (v.isEmpty() || v.fieldByName(QStringLiteral("IMP")).asBoolean())
        return;
    v.edit();
    v.fieldByName(QStringLiteral("IMP")).setAsBoolean(true);
    v.post();
}

void MarcaRecibosFacturaImpresos(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numFact,
                                 data::Dataset &v)
{
    {
        data::WriteScope scope(QStringLiteral("Impresión de recibos"));
        // A table of its own keeps the walk from moving the range or position of `v`.
        data::Table r(*dm.BravonettaGeneral, QStringLiteral("Vencimientos.dbf"), QStringLiteral("RecibosImpresos"));
        r.open();
        r.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
        r.setRange({numEmp, serie, numFact});
        for (r.first(); !r.eof(); r.next()) {
            if (r.fieldByName(QStringLiteral("IMP")).asBoolean())
                continue;
            // IMP is not in the index, so posting it does not shift the row within the walk.
            r.edit();
            r.fieldByName(QStringLiteral("IMP")).setAsBoolean(true);
            r.post();
        }
        scope.commit();
    }
    // Runs after the write scope has closed; a view that is closed or being edited is left as it
    // is.
    if (v.active() && v.state() == data::DatasetState::Browse)
        v.refresh();
}

} // namespace sales
