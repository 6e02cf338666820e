/*
 * Turns a register tab, a year and a company into the order, range and filter of the invoice
 * cursor, and acts on the invoice that cursor stands on. AplicaSeleccionRegistro serves the tabs,
 * while AplicaFiltroRegistro builds its view from ParametrosRelacion through OrdenRelacion and
 * FiltroRelacion. Totals are added up over whatever view is in force. BorraFacturaRegistro frees
 * the billed work reports and then deletes the invoice inside one write scope, so the two changes
 * stand or fall together.
 */
#include "sales/InvoiceRegister.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "xbase/FilterText.h"

namespace sales {

namespace {

// The position of a letter is its tab number, and one more than that is its kind index. A change
// of order here changes the tabs, the kind indexes and the reverse search together.
const QString kTipos = QStringLiteral("ACDRP");

QString fechaFiltro(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The parentheses keep the condition whole when FiltroRelacion joins it to others with AND.
QString igual(const char *campo, const QString &valor)
{
    return QStringLiteral("(") + QString::fromStdString(xbase::filterEquals(campo, valor.toStdString())) +
           QStringLiteral(")");
}

// Both end dates are included.
QString filtroFechas(const QDate &desde, const QDate &hasta)
{
    return QStringLiteral("(DATAFAC >= '") + fechaFiltro(desde) + QStringLiteral("' AND DATAFAC <= '") +
           fechaFiltro(hasta) + QStringLiteral("')");
}

} // namespace

QString TipoDePestana(int pestana)
{
    // Tab 4 gives "P"; tab 5, tab 6 and negative numbers give an empty text.
    return pestana >= 0 && pestana < kTipos.size() ? QString(kTipos[pestana]) : QString();
}

int PestanaDeTipo(const QString &tipo)
{
    // Lower case is accepted: "c" gives tab 1. The empty test comes first because tipo[0] needs a
    // character.
    return tipo.isEmpty() ? -1 : int(kTipos.indexOf(tipo[0].toUpper()));
}

QString FiltroProformas(bool incluir)
{
    return incluir ? QString() : QStringLiteral("TIPFACT <> 'P'");
}

void AplicaSeleccionRegistro(data::Dataset &f, const SeleccionRegistro &s)
{
    data::ControlsGuard controls(f);
    // The filter of the tab shown before is cleared here, since several branches below set none of
    // their own.
    f.setFiltered(false);
    f.setFilter(QString());
    const QString serie = QString::number(s.anyo);
    const QString tipo = TipoDePestana(s.pestana);
    // Proformas carry the series "PROF", not the year: their tab takes the year's dates.
    const QString fechasAnyo = filtroFechas(QDate(s.anyo, 1, 1), QDate(s.anyo, 12, 31));
    if (!s.todas) {
        // The order is set before the range because the range values are matched with its first
        // fields: company, kind and series.
        f.setIndexFieldNames(QStringLiteral("NUMEMP;TIPFACT;SERIE;NUMFAC"));
        f.cancelRange();
        if (s.pestana >= PestanaAdministracion && s.pestana <= PestanaRectificativas) {
            f.setRange({s.empresa, tipo, serie});
        } else if (s.pestana == PestanaProformas) {
            // The series is left out of this range and the year comes from the filter: for 2026,
            // dates from 01/01/2026 to 31/12/2026.
            f.setRange({s.empresa, tipo});
            f.setFilter(fechasAnyo);
            f.setFiltered(true);
        } else if (s.pestana == PestanaPosicionGlobal) {
            f.setRange({s.empresa});
        } else {
            // Tab "TODAS" and any tab number without a branch above end here, in series and number
            // order whatever the kind.
            f.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
            f.setRange({s.empresa, serie});
            const QString filtro = FiltroProformas(s.incluirProformas);
            f.setFilter(filtro);
            // With proformas included the filter text is empty, so filtering is left off.
            f.setFiltered(!filtro.isEmpty());
        }
    } else {
        // The order drops the company, so ranges start at the kind. The global position tab
        // matches no branch below and keeps the whole table without a range.
        f.setIndexFieldNames(QStringLiteral("TIPFACT;SERIE;NUMFAC"));
        f.cancelRange();
        if (s.pestana >= PestanaAdministracion && s.pestana <= PestanaRectificativas) {
            f.setRange({tipo, serie});
        } else if (s.pestana == PestanaProformas) {
            f.setRange({tipo});
            f.setFilter(fechasAnyo);
            f.setFiltered(true);
        } else if (s.pestana == PestanaTodas) {
            // Kind "P" of the year's series is not hidden here until the box is clicked.
            f.setIndexFieldNames(QStringLiteral("SERIE;NUMFAC"));
            f.setRange({serie});
        }
    }
}

TotalesRegistro SumaTotalesRegistro(data::Dataset &f)
{
    TotalesRegistro t;
    // A closed dataset gives zero totals.
    if (!f.active())
        return t;
    data::CursorGuard keep(f);
    data::ControlsGuard controls(f);
    for (f.first(); !f.eof(); f.next()) {
        t.basImp += f["BASIMP"].asCurrency();
        t.totBen += f["TOTBEN"].asCurrency();
        t.totRet += f["TOTRET"].asCurrency();
        t.totIva += f["TOTIVA"].asCurrency();
        t.totFactura += f["TOTFACTURA"].asCurrency();
    }
    return t;
}

bool CambiaBloqueoFactura(data::Dataset &f)
{
    if (f.isEmpty())
        return false;
    const bool bloqueada = f.fieldByName(QStringLiteral("LCK")).asBoolean();
    if (!data::prompt().confirm(bloqueada ? QStringLiteral("¿ Desea Desbloquear la Factura ?")
                                          : QStringLiteral("¿ Desea Bloquear la Factura ?"),
                                data::caption::Pregunta))
        return false;
    f.edit();
    f.fieldByName(QStringLiteral("LCK")).setAsBoolean(!bloqueada);
    f.post();
    return true;
}

bool BorraFacturaRegistro(TDMGeneral &dm)
{
    data::Dataset &f = *dm.Facturas;
    if (f.isEmpty())
        return false;
    if (f.fieldByName(QStringLiteral("LCK")).asBoolean()) {
        data::prompt().error(QStringLiteral("No se puede borrar la factura. Está Bloqueada"), data::caption::Error);
        return false;
    }
    // No, Cancel and a closed question all leave the invoice as it is.
    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la factura ?"), data::Buttons::YesNoCancel) != data::Answer::Yes)
        return false;
    // The key is copied now because the cursor moves before the invoice is deleted.
    const QString numEmp = f["NUMEMP"].asString();
    const QString serie = f["SERIE"].asString();
    const QString numFac = f["NUMFAC"].asString();
    const QString tipo = f["TIPFACT"].asString();

    data::WriteScope scope(QStringLiteral("Borrado de la factura ") + numFac + QLatin1Char('/') + serie);
    if (tipo == QLatin1String("A") || tipo == QLatin1String("P")) {
        // The reports it billed become invoiceable again. Cursors of their own: the rules of
        // the work-report window's cursors refuse to touch a billed report.
        data::Table partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("PartesLiberados"));
        data::Table totales(*dm.BravonettaGeneral, QStringLiteral("TotalParte.dbf"), QStringLiteral("TotalesLiberados"));
        partes.open();
        totales.open();
        // This order serves the search by report number made for each row below.
        totales.setIndexFieldNames(QStringLiteral("NUMPART"));
        partes.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT"));
        partes.setRange({numEmp, serie, numFac});
        std::unique_ptr<data::Progress> progreso =
            data::prompt().beginProgress(QStringLiteral("Borrado de facturas por Administración"), partes.recordCount());
        progreso->setText(QStringLiteral("Liberando partes de trabajo..."));
        // The work blanks SERIE, NUMFACT and NUMEMP, the fields the range is built on, so a row
        // leaves the view once it is written. A plain first/next loop would lose its place.
        data::rekeyRows(partes, [&](data::Dataset &p) {
            progreso->setText(QStringLiteral("Parte nº : ") + p["NUMPART"].asString() + QStringLiteral(" de Fecha ") +
                              p.fieldByName(QStringLiteral("DATA")).asDate().toString(QStringLiteral("dd/MM/yyyy")));
            for (const char *campo : {"FACT", "SERIE", "NUMFACT", "NUMEMP"})
                p.fieldByName(QLatin1String(campo)).setReadOnly(false);
            p.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
            p["SERIE"].setValue(QString());
            p["NUMFACT"].setValue(QString());
            p["NUMEMP"].setValue(QString());
            // FACT is held in the totals table as well; a report without a totals row needs
            // nothing there.
            if (totales.findKey({p.fieldByName(QStringLiteral("NUMPART")).value()})) {
                totales.edit();
                totales.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
                totales.post();
            }
            progreso->step();
        });
        // The reports were changed through another cursor, so this one has to read them again.
        dm.PartesdeFactura->refresh();
    }
    // The invoice goes by its delete rule, which takes its client entry, lines, due dates and
    // a certification's link with it.
    {
        data::Table &r = *dm.Facturas;
        data::CursorGuard keep(r);
        r.setFiltered(false);
        r.cancelRange();
        r.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
        // The invoice is found by key with filter and range off, so the register's view cannot
        // hide it. If it is gone, the error leaves the scope without a commit and the reports stay
        // billed.
        if (!r.findKey({numEmp, serie, numFac}))
            throw data::DataError(QStringLiteral("La factura ") + numFac + QLatin1Char('/') + serie +
                                  QStringLiteral(" ya no existe"));
        r.deleteRecord();
    }
    scope.commit();
    dm.Facturas->refresh();
    return true;
}

QString TipoDeIndice(int tipo)
{
    // Kind indexes start at 1, one above the tabs: 1 gives "A", 5 gives "P", and 0 or 6 gives an
    // empty text.
    return tipo >= 1 && tipo <= kTipos.size() ? QString(kTipos[tipo - 1]) : QString();
}

QString OrdenRelacion(int orden)
{
    // The orders all begin with NUMEMP, which the company range of AplicaFiltroRegistro needs. Any
    // index outside 1 to 3 gives the client order.
    switch (orden) {
    case 1:
        return QStringLiteral("NUMEMP;TIPFACT;SERIE;NUMFAC");
    case 2:
        return QStringLiteral("NUMEMP;DATAFAC");
    case 3:
        return QStringLiteral("NUMEMP;NOBRA;DATAFAC");
    default:
        return QStringLiteral("NUMEMP;CLIENFAC;DATAFAC");
    }
}

QString FiltroRelacion(const ParametrosRelacion &p, bool sinProformas)
{
    // The date condition is put in whatever the parameters; the others join it when they hold
    // something besides spaces.
    QStringList partes;
    const QString tipo = TipoDeIndice(p.tipo);
    if (!tipo.isEmpty())
        partes << igual("TIPFACT", tipo);
    partes << filtroFechas(p.desde, p.hasta);
    if (!p.cliente.trimmed().isEmpty())
        partes << igual("CLIENFAC", p.cliente.trimmed());
    if (!p.obra.trimmed().isEmpty())
        partes << igual("NOBRA", p.obra.trimmed());
    if (!p.presupuesto.trimmed().isEmpty())
        partes << igual("NUMPRE", p.presupuesto.trimmed());
    // When the kind asked for is "P" the series condition is left out, since it would hide the
    // rows wanted.
    if (sinProformas && tipo != QLatin1String("P"))
        partes << QStringLiteral("(SERIE <> 'PROF')");
    return partes.join(QStringLiteral(" AND "));
}

ParametrosRelacion ParametrosDesdeRegistro(const SeleccionRegistro &s)
{
    ParametrosRelacion p;
    p.empresa = s.empresa;
    p.desde = QDate(s.anyo, 1, 1);
    p.hasta = QDate(s.anyo, 12, 31);
    // Adding one turns a tab into a kind index: tab 3 becomes 4, which is "R". Tab 6 becomes 7,
    // past the last letter, so no kind condition is made.
    p.tipo = s.pestana == PestanaTodas ? 0 : s.pestana + 1;
    return p;
}

void AplicaFiltroRegistro(data::Dataset &f, const ParametrosRelacion &p)
{
    data::ControlsGuard controls(f);
    f.setFiltered(false);
    f.setIndexFieldNames(OrdenRelacion(p.orden));
    f.cancelRange();
    f.setRange({p.empresa});
    // The false keeps the series "PROF" in the view.
    f.setFilter(FiltroRelacion(p, false));
    f.setFiltered(true);
    f.first();
}

bool LocalizaFacturaPorNumero(TDMGeneral &dm, QChar modo, const QString &serie, const QString &numero)
{
    // Spaces are dropped and 45 becomes 000045, the form numbers are stored in.
    const QString num = core::PadZeros(numero.trimmed(), 6);
    const QString ser = serie.trimmed();
    // The mode is accepted in either case. Entries and due dates call the number NUMFACT, invoices
    // NUMFAC.
    switch (modo.toUpper().unicode()) {
    case 'F':
        return dm.Facturas->locate(QStringLiteral("SERIE;NUMFAC"), {ser, num});
    case 'E':
        return dm.Saldos->locate(QStringLiteral("SERIE;NUMFACT"), {ser, num});
    case 'V':
        return dm.Vencimientos->locate(QStringLiteral("SERIE;NUMFACT"), {ser, num});
    default:
        return false;
    }
}

} // namespace sales
