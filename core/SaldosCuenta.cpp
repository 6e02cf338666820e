/*
 * Adds up one account's ledger entries in two passes over the shared Saldos dataset, earlier years
 * first and the year asked last, since the second range is the one left in place.
 */
#include "core/SaldosCuenta.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"

#include <QDate>

namespace core {

SaldosCuenta CargaSaldosCuenta(TDMGeneral &dm, const QString &tipo, const QString &codigo, int year)
{
    SaldosCuenta out;
    data::Dataset &s = *dm.Saldos;
    data::ControlsGuard controls(s);
    s.setFiltered(false);
    // Both ranges below give their values in this field order: kind, account, date.
    s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
    data::Field &debe = s.fieldByName(QStringLiteral("DEBSAL"));
    data::Field &haber = s.fieldByName(QStringLiteral("HABSAL"));
    // For year 2024 this ends on 31 December 2023.
    s.setRange({tipo, codigo, QDate(1980, 1, 1)}, {tipo, codigo, QDate(year - 1, 12, 31)});
    for (s.first(); !s.eof(); s.next())
        out.anterior += debe.asCurrency() - haber.asCurrency();
    s.setRange({tipo, codigo, QDate(year, 1, 1)}, {tipo, codigo, QDate(year, 12, 31)});
    for (s.first(); !s.eof(); s.next()) {
        out.debe += debe.asCurrency();
        out.haber += haber.asCurrency();
    }
    s.last();
    return out;
}

} // namespace core
