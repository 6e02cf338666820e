/*
 * Works out the next invoice or account entry number by reading an index from its end, and writes
 * the row that takes it while the table lock is held. GuardaFacturaNueva settles the series first,
 * then the number, then the optional NUMNCF counter, and posts last. SiguienteNumeroFactura
 * proposes a number and PrimerNumeroLibre moves it past keys already in use. GuardaApunteNuevo
 * follows the same path for NUMAP. Searches go through a second cursor, because the first one
 * stands on the unsaved row.
 */
#include "sales/InvoiceNumbering.h"

#include "core/PimbrelText.h"
#include "data/Table.h"

#include <memory>


namespace sales {

namespace {

// The range on company and series relies on these being the first two fields; NUMFAC comes third
// so that the end of the range holds the highest number.
const QString kEmpSerieNum = QStringLiteral("NUMEMP;SERIE;NUMFAC");

// Sets ok to false for text that is not a whole number or does not fit an int; the callers then
// start their count at 1.
int leeEntero(const QString &text, bool *ok)
{
    return text.trimmed().toInt(ok);
}

} // namespace

QString SerieFactura(const QString &tipFact, const QDate &hoy)
{
    if (tipFact == QLatin1String("P"))
        return QStringLiteral("PROF");
    // An invalid date has year 0 and gives the series "0000".
    return QString::number(hoy.year()).rightJustified(4, QLatin1Char('0'));
}

QString SiguienteNumeroFactura(data::Dataset &facturasAux, const QString &numEmp, const QString &serie,
                               const QString &tipFact)
{
    data::CursorGuard keep(facturasAux);
    // With a filter on, hidden rows would not be counted and their numbers would be proposed
    // again.
    facturasAux.setFiltered(false);
    facturasAux.setIndexFieldNames(kEmpSerieNum);
    facturasAux.setRange({numEmp, serie});

    // Letter series and rectifying invoices keep a letter before five digits.
    QString letra;
    if (tipFact == QLatin1String("1"))
        letra = QStringLiteral("A");
    else if (tipFact == QLatin1String("2"))
        letra = QStringLiteral("B");
    else if (tipFact == QLatin1String("3"))
        letra = QStringLiteral("C");
    else if (tipFact == QLatin1String("R"))
        letra = QStringLiteral("R");
    const bool proforma = tipFact == QLatin1String("P");

    // Decides which rows of the range belong to the count of this kind. Proformas take any row,
    // "R" goes by the stored kind, "1", "2" and "3" go by the first letter of the number, and the
    // rest need a leading zero and a kind other than "R".
    auto candidata = [&](const QString &num, const QString &tipo) {
        if (proforma)
            return true;
        if (tipFact == QLatin1String("R"))
            return tipo == QLatin1String("R");
        if (!letra.isEmpty())
            return num.startsWith(letra);
        return tipo != QLatin1String("R") && num.startsWith(QLatin1Char('0'));
    };

    // The last candidate in number order: walk back from the end of the range.
    QString ultimo;
    // Letters sort after digits, so the last row may belong to another count. With 000007 and
    // A00003 stored, a plain kind passes over A00003, stops at 000007 and gets 000008.
    for (facturasAux.last(); !facturasAux.bof() && !facturasAux.isEmpty(); facturasAux.prior()) {
        const QString num = facturasAux.fieldByName(QStringLiteral("NUMFAC")).asString();
        const QString tipo = facturasAux.fieldByName(QStringLiteral("TIPFACT")).asString();
        if (candidata(num, tipo)) {
            ultimo = num;
            break;
        }
        if (facturasAux.position() <= 1)
            break;
    }
    bool ok = false;
    // ok stays false when no candidate was found or its number cannot be read, and the count
    // starts at 000001. A last number of 000041 gives 000042.
    if (letra.isEmpty()) {
        const int n = ultimo.isEmpty() ? 0 : leeEntero(ultimo, &ok);
        return core::PadZeros(QString::number(ok ? n + 1 : 1), 6);
    }
    // Skips the letter and reads the five digits after it: A00012 gives 12, and the result is
    // A00013.
    const int n = ultimo.isEmpty() ? 0 : leeEntero(ultimo.mid(1, 5), &ok);
    return letra + core::PadZeros(QString::number(ok ? n + 1 : 1), 5);
}

bool ExisteFactura(data::Dataset &facturasAux, const QString &numEmp, const QString &serie, const QString &numFac)
{
    data::CursorGuard keep(facturasAux);
    facturasAux.setFiltered(false);
    // The caller's range could hide the row sought, so the key is looked up in the whole table.
    facturasAux.cancelRange();
    facturasAux.setIndexName(QStringLiteral("EMPNUMFAC"));
    return facturasAux.findKey({numEmp, serie, numFac});
}

QString PrimerNumeroLibre(data::Dataset &facturasAux, const QString &numEmp, const QString &serie, QString numero)
{
    // The next number is past every stored one of its kind; a clash here means rows of
    // another kind use it, and the key must still never be saved twice.
    int guard = 0;
    while (ExisteFactura(facturasAux, numEmp, serie, numero)) {
        // Ends the search with an error after 100000 steps, so that the table lock is not held by
        // a loop without end.
        if (++guard > 100000)
            throw data::DataError(QStringLiteral("El Número de Factura YA Existe"));
        bool ok = false;
        // A first character that is not a digit is kept as the letter: R00007 goes on to R00008,
        // and 000007 to 000008.
        const bool letra = !numero.isEmpty() && !numero.at(0).isDigit();
        const int n = (letra ? numero.mid(1) : numero).toInt(&ok);
        numero = letra ? numero.left(1) + core::PadZeros(QString::number(n + 1), 5)
                       : core::PadZeros(QString::number(n + 1), 6);
    }
    return numero;
}

QString GuardaFacturaNueva(data::Dataset &facturas, data::Dataset &facturasAux, const QDate &hoy, bool contadorNcf)
{
    QString numero;
    ConBloqueoTabla(facturasAux, [&] {
        data::Field &fSerie = facturas.fieldByName(QStringLiteral("SERIE"));
        data::Field &fNum = facturas.fieldByName(QStringLiteral("NUMFAC"));
        const QString numEmp = facturas.fieldByName(QStringLiteral("NUMEMP")).asString();
        const QString tipo = facturas.fieldByName(QStringLiteral("TIPFACT")).asString();
        // The series has to be settled before the number, which is looked for within it.
        if (fSerie.asString().isEmpty())
            fSerie.setAsString(SerieFactura(tipo, hoy));
        const QString serie = fSerie.asString();
        numero = fNum.asString();
        // Stored numbers are padded, so a typed 45 must become 000045 before it is compared with
        // them.
        if (!numero.isEmpty())
            numero = core::PadZeros(numero, 6);
        if (numero.isEmpty() || ExisteFactura(facturasAux, numEmp, serie, numero))
            numero = SiguienteNumeroFactura(facturasAux, numEmp, serie, tipo);
        numero = PrimerNumeroLibre(facturasAux, numEmp, serie, numero);
        fNum.setAsString(numero);
        // The counter runs over the whole table, whatever the company or series. It is read before
        // the post, so the row being inserted does not count.
        if (contadorNcf) {
            data::CursorGuard keep(facturasAux);
            facturasAux.setFiltered(false);
            facturasAux.cancelRange();
            facturasAux.setIndexName(QStringLiteral("NUMNCF"));
            facturasAux.last();
            const int ultimo = facturasAux.isEmpty() ? 0 : facturasAux.fieldByName(QStringLiteral("NUMNCF")).asInteger();
            facturas.fieldByName(QStringLiteral("NUMNCF")).setAsInteger(ultimo + 1);
        }
        // The post belongs inside the locked work: once the lock is gone, another workstation
        // could take the same number.
        facturas.post();
    });
    return numero;
}

int SiguienteNumeroApunte(data::Dataset &saldosAux)
{
    data::CursorGuard keep(saldosAux);
    saldosAux.setFiltered(false);
    saldosAux.cancelRange();
    saldosAux.setIndexName(QStringLiteral("NUMAP"));
    saldosAux.last();
    if (saldosAux.isEmpty())
        return 1;
    return saldosAux.fieldByName(QStringLiteral("NUMAP")).asInteger() + 1;
}

int GuardaApunteNuevo(data::Dataset &saldos, data::Dataset &saldosAuxIn)
{
    // The numbers are read through a second cursor; one of our own when the caller has none.
    std::unique_ptr<data::Table> own;
    data::Dataset *auxp = &saldosAuxIn;
    // Moving the cursor that is inserting would disturb its unsaved row, so a second table is
    // opened on the same connection. A dataset that is not a connected table cannot give one and
    // is refused.
    if (auxp == &saldos) {
        auto *t = dynamic_cast<data::Table *>(&saldos);
        if (!t || !t->connection())
            throw data::DataError(saldos.name() + QStringLiteral(": sin cursor de numeración"));
        own = std::make_unique<data::Table>(*t->connection(), t->tableName(), saldos.name());
        own->open();
        auxp = own.get();
    }
    data::Dataset &saldosAux = *auxp;
    int numero = 0;
    ConBloqueoTabla(saldosAux, [&] {
        data::Field &f = saldos.fieldByName(QStringLiteral("NUMAP"));
        numero = f.asInteger();
        // Zero and negative values count as no number typed.
        bool libre = numero > 0;
        if (libre) {
            data::CursorGuard keep(saldosAux);
            saldosAux.setFiltered(false);
            saldosAux.cancelRange();
            saldosAux.setIndexName(QStringLiteral("NUMAP"));
            libre = !saldosAux.findKey({numero});
        }
        if (!libre)
            numero = SiguienteNumeroApunte(saldosAux);
        f.setAsInteger(numero);
        saldos.post();
    });
    return numero;
}

} // namespace sales
