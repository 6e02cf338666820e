/*
 * Sums an account's entries from before a year and stores the result as that year's opening
 * balance, for one account or for a range of suppliers. Both public functions refuse a blank
 * company, get the sums from SumasAnteriores and write through escribeFila inside ConBloqueoTabla,
 * so that finding and writing the row happen under one table lock. They differ in when they sum:
 * the single one before taking the lock, the range one while holding it.
 */
#include "sales/OpeningBalances.h"

#include "core/CodigoLibre.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/AccountBalances.h"

#include <QDate>
#include <memory>

namespace sales {

namespace {

const QString kSinEmpresa = QStringLiteral("Elija la Empresa de los saldos iniciales");

// Writes the row of the key with the sums; `ini` is held under its table lock by the caller.
void escribeFila(data::Dataset &ini, const QString &numEmp, const QString &tipo, const QString &codi,
                 const QString &anyo, const SumasCuenta &sumas)
{
    // A filter or range could hide the existing row; findKey would then miss it and a second row
    // for the same key would be added.
    ini.setFiltered(false);
    const QString orden = QStringLiteral("NUMEMP;TIPO;CODI;ANYO");
    if (ini.indexFieldNames() != orden)
        ini.setIndexFieldNames(orden);
    ini.cancelRange();
    if (ini.findKey({numEmp, tipo, codi, anyo})) {
        ini.edit();
    } else {
        ini.append();
        ini["NUMEMP"].setValue(numEmp);
        ini["CODI"].setValue(codi);
        ini["TIPO"].setValue(tipo);
        ini["ANYO"].setValue(anyo);
    }
    ini["SANTDEB"].setAsCurrency(sumas.debe);
    ini["SANTHAB"].setAsCurrency(sumas.haber);
    ini["TOTRET"].setAsCurrency(sumas.retencion);
    ini.post();
}

QString textoAnyo(int anyo)
{
    // ANYO is a text key, so the year is padded to four digits: 2024 gives "2024" and 987 gives
    // "0987". Search and write must use the same form.
    return QStringLiteral("%1").arg(anyo, 4, 10, QLatin1Char('0'));
}

} // namespace

bool GuardaSaldoInicial(TDMGeneral &dm, const QString &numEmp, const QString &tipo, const QString &codi, int anyo,
                        bool conBarra)
{
    if (numEmp.trimmed().isEmpty()) {
        data::prompt().error(kSinEmpresa);
        return false;
    }
    std::unique_ptr<data::Progress> barra;
    if (conBarra)
        barra = data::prompt().beginProgress(QStringLiteral("Cálculo de Saldos"), 0);
    // Summed before the lock is taken, so that other workstations do not wait while the entries
    // are read.
    const SumasCuenta sumas = SumasAnteriores(*dm.SaldosAux, numEmp, tipo, codi, QDate(anyo, 1, 1), barra.get());
    barra.reset();
    data::Dataset &ini = *dm.SaldoIniAux;
    data::CursorGuard keep(ini);
    core::ConBloqueoTabla(ini, [&] { escribeFila(ini, numEmp, tipo, codi, textoAnyo(anyo), sumas); });
    return true;
}

bool RecalculaSaldosIniciales(TDMGeneral &dm, const QString &numEmp, int anyo, const QString &desde,
                              const QString &hasta)
{
    if (numEmp.trimmed().isEmpty()) {
        data::prompt().error(kSinEmpresa);
        return false;
    }
    // Cursors of its own: the shared supplier and entry datasets keep what windows show.
    data::Table prov(*dm.BravonettaGeneral, QStringLiteral("PROVEEDOR.dbf"), QStringLiteral("ProveedoresSaldoIni"));
    data::Table apuntes(*dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"), QStringLiteral("SaldosSaldoIni"));
    prov.open();
    apuntes.open();
    prov.setIndexFieldNames(QStringLiteral("CODI"));
    // The order the sums walk in, set once: putting another one back after each account would
    // build it again over the whole table.
    apuntes.setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
    const QString hastaCodigo = hasta.trimmed().isEmpty() ? QStringLiteral("99999") : hasta.trimmed();
    prov.setRange({desde.trimmed()}, {hastaCodigo});

    const QDate inicio(anyo, 1, 1);
    const QString anyoTexto = textoAnyo(anyo);
    std::unique_ptr<data::Progress> progreso =
        data::prompt().beginProgress(QStringLiteral("Cálculo de Saldos"), prov.recordCount());
    // Cancelling or an error leaves before commit, and the rows written so far are then not kept.
    data::WriteScope scope(QStringLiteral("Recálculo de Saldos Iniciales"));
    data::Dataset &ini = *dm.SaldoIniAux;
    {
        data::CursorGuard keep(ini);
        data::ControlsGuard controls(ini);
        // One lock covers the whole run, so no other workstation can add a row between two
        // suppliers.
        core::ConBloqueoTabla(ini, [&] {
            for (prov.first(); !prov.eof(); prov.next()) {
                const QString codi = prov["CODI"].asString();
                progreso->setText(codi + QStringLiteral(" - ") + prov["NOM"].asString().trimmed());
                progreso->checkCancelled();
                // `apuntes` is already in the order the sums need, and `ini` is re-indexed just
                // once, as escribeFila compares the order first.
                escribeFila(ini, numEmp, QStringLiteral("P"), codi, anyoTexto,
                            SumasAnteriores(apuntes, numEmp, QStringLiteral("P"), codi, inicio));
                progreso->step();
            }
        });
    }
    // Reached after the lock is released and the guards have given the shared dataset back its
    // place.
    scope.commit();
    progreso.reset();
    data::prompt().inform(QStringLiteral("Proceso de recálculo finalizado correctamente"));
    return true;
}

} // namespace sales
