/*
 * Lists the budgets of a works folder and changes their state, over a local connection made in
 * each call. The listing joins the root rows of CODPRE.DBF with their card in FITPRE.DBF by budget
 * number. Both writers find the root row through the same search and throw before writing anything
 * when there is none. The conversion then goes on to the report tables of the general connection,
 * which the caller supplies. The two state functions work on the letter alone and touch no table.
 */
#include "works/ProyectosObra.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Table.h"

#include <algorithm>

namespace works {

namespace {

// The root row of budget `numpre` (NIVEL 0) in a CODPRE.DBF cursor.
bool buscaRaiz(data::Table &codpre, const QString &numpre)
{
    // The filter must be on before the search, since the other rows of a budget carry its NUMPRE
    // too. It stays on afterwards, with the cursor on the row found, which is the one the callers
    // then edit.
    codpre.setFilter(QStringLiteral("NIVEL = 0"));
    codpre.setFiltered(true);
    return codpre.locate(QStringLiteral("NUMPRE"), {numpre});
}

// Every line of work report `numero` in `lineas` (ordered by its report-number tag) gets TIPO "P".
void marcaLineas(data::Table &lineas, int numero)
{
    // The caller must already have ordered the table by report number, as the range applies to
    // that key. Changing TIPO does not move a row in this order, so a plain next() is enough here,
    // unlike in the loop over the reports.
    lineas.setRange({numero});
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        if (lineas["TIPO"].asString().trimmed() == QLatin1String("P"))
            continue;
        lineas.edit();
        lineas.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("P"));
        lineas.post();
    }
    lineas.cancelRange();
}

} // namespace

QString NombreEstadoProyecto(const QString &estat)
{
    const QString e = estat.trimmed();
    if (e.isEmpty())
        return QStringLiteral("PRESUPUESTO");
    if (e == QLatin1String("L"))
        return QStringLiteral("BLOQUEADO");
    if (e == QLatin1String("A"))
        return QStringLiteral("ANULADO");
    if (e == QLatin1String("D"))
        return QStringLiteral("ADMINISTRACION");
    if (e == QLatin1String("F"))
        return QStringLiteral("FACTURADO (CERRADO)");
    // An unknown letter has no name, whereas IndiceTipoProyecto gives it 0, the same index as a
    // priced budget.
    return QString();
}

int IndiceTipoProyecto(const QString &estat)
{
    const QString e = estat.trimmed();
    if (e == QLatin1String("L"))
        return 1;
    if (e == QLatin1String("A"))
        return 2;
    if (e == QLatin1String("D"))
        return 4;
    if (e == QLatin1String("F"))
        return 5;
    return 0;
}

QList<ProyectoObra> LeeProyectosObra(const QString &carpetaObra, const QString &codigoObra,
                                     const QString &denomObra, bool accBase)
{
    data::Connection con(carpetaObra);
    data::Table codpre(con, QStringLiteral("CODPRE.DBF"));
    data::Table fitpre(con, QStringLiteral("FITPRE.DBF"));
    codpre.open();
    // A folder without its works card still lists its budgets, without dates or clients.
    const bool conFicha = con.tableExists(QStringLiteral("FITPRE.DBF"));
    if (conFicha)
        fitpre.open();
    // Leaves the date and client at their defaults when there is no card. conFicha is tested
    // first, so locate() is not called on a table that was not opened.
    auto deLaFicha = [&fitpre, conFicha](ProyectoObra &p) {
        if (!conFicha || !fitpre.locate(QStringLiteral("NUMERO"), {p.numpre}))
            return;
        p.data = fitpre.fieldByName(QStringLiteral("DATAP")).asDate();
        p.cliente = fitpre["NOM1"].asString().trimmed();
        p.codclient = fitpre["CODICLI"].asString().trimmed();
    };
    QList<ProyectoObra> out;
    codpre.setFilter(QStringLiteral("NIVEL = 0"));
    codpre.setFiltered(true);
    for (codpre.first(); !codpre.eof(); codpre.next()) {
        ProyectoObra p;
        p.nobra = codpre["NOBRA"].asString().trimmed();
        p.numpre = codpre["NUMPRE"].asString().trimmed();
        p.denompre = codpre["DENOMPRE"].asString().trimmed();
        p.estat = codpre["ESTAT"].asString().trimmed();
        deLaFicha(p);
        out << p;
    }
    // The works' own entry has no root row behind it, so its state stays empty, which reads as
    // priced. Its card is looked up under number "0000".
    if (accBase) {
        ProyectoObra base;
        base.nobra = codigoObra;
        base.numpre = QStringLiteral("0000");
        base.denompre = denomObra;
        deLaFicha(base);
        out << base;
    }
    // Numbers compare as text, which follows their numeric order only at equal width: "0002" comes
    // before "0010", but "10" would come before "9". The sort is also what brings "0000", appended
    // last, to the front.
    std::stable_sort(out.begin(), out.end(),
                     [](const ProyectoObra &a, const ProyectoObra &b) { return a.numpre < b.numpre; });
    return out;
}

void CambiaEstadoProyecto(const QString &carpetaObra, const QString &numpre, const QString &estat)
{
    data::Connection con(carpetaObra);
    data::Table codpre(con, QStringLiteral("CODPRE.DBF"));
    codpre.open();
    if (!buscaRaiz(codpre, numpre))
        throw data::DataError(QStringLiteral("No existe el proyecto ") + numpre + QStringLiteral(" en ") + carpetaObra);
    codpre.edit();
    // The letter is stored as given, and LOCK is not touched here, unlike in the conversion.
    codpre.fieldByName(QStringLiteral("ESTAT")).setAsString(estat);
    codpre.post();
}

int ConvierteAdministracionAPresupuesto(const QString &carpetaObra, data::Connection &general,
                                        const QString &codigoObra, const QString &numpre)
{
    {
        data::Connection con(carpetaObra);
        data::Table codpre(con, QStringLiteral("CODPRE.DBF"));
        codpre.open();
        if (!buscaRaiz(codpre, numpre))
            throw data::DataError(QStringLiteral("No existe el proyecto ") + numpre + QStringLiteral(" en ") + carpetaObra);
        codpre.edit();
        codpre.fieldByName(QStringLiteral("ESTAT")).setAsString(QString());
        codpre.fieldByName(QStringLiteral("LOCK")).setAsBoolean(false);
        codpre.post();

        data::Table fitpre(con, QStringLiteral("FITPRE.DBF"));
        fitpre.open();
        // A budget without a card row is still converted; only TIPOBRA is skipped.
        if (fitpre.locate(QStringLiteral("NUMERO"), {numpre})) {
            fitpre.edit();
            fitpre.fieldByName(QStringLiteral("TIPOBRA")).setAsInteger(0);
            fitpre.post();
        }
    }

    data::Table partes(general, QStringLiteral("Partes.dbf"));
    data::Table personal(general, QStringLiteral("PartePersonal.dbf"));
    data::Table material(general, QStringLiteral("ParteMaterial.dbf"));
    data::Table industrial(general, QStringLiteral("ParteIndustrial.dbf"));
    for (data::Table *t : {&partes, &personal, &material, &industrial})
        t->open();
    partes.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
    personal.setIndexFieldNames(QStringLiteral("NUMPART"));
    material.setIndexFieldNames(QStringLiteral("NUMPARTE"));
    industrial.setIndexFieldNames(QStringLiteral("NUMPARTE"));
    // The range fixes the first three fields of the index, so TIPO must stay third: posting "P"
    // then takes the report out of the range, and that is what ends the loop below.
    partes.setRange({codigoObra, numpre, QStringLiteral("A")});
    int convertidos = 0;
    // Each converted report leaves the range, so the next one comes up first.
    for (partes.first(); !partes.eof(); partes.first()) {
        const int numero = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
        // Lines go before their report. If a write fails midway the report is still "A", so a
        // second run finds it again and marcaLineas passes over the lines already done.
        marcaLineas(personal, numero);
        marcaLineas(material, numero);
        marcaLineas(industrial, numero);
        partes.edit();
        partes.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("P"));
        partes.post();
        ++convertidos;
    }
    return convertidos;
}

} // namespace works
