/*
 * Sets up a project billed by administration across two sets of tables: the card, budget and cost
 * tables of the works folder, and the general report tables. The small functions read the works
 * card and choose the name and number; CreaProyectoAdministracion uses them inside one WriteScope.
 * Its steps run in order, because the number taken with the card row keys the budget and cost
 * roots that follow. Shared datasets are refreshed only after the commit.
 */
#include "workreports/NuevaAdministracion.h"

#include "core/CodigoLibre.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"

#include <QDir>

namespace workreports {

namespace {

// A field the table does not have is skipped silently, so the same list of values can be written
// to tables whose columns vary.
void pon(data::Dataset &d, const char *campo, const QVariant &v)
{
    if (data::Field *f = d.findField(QLatin1String(campo)))
        f->setValue(v);
}

// Takes the connection as a parameter because both the works folder and the general tables are
// opened through it. The order goes in before open().
std::unique_ptr<data::Table> abre(data::Connection &c, const char *fichero, const QString &orden)
{
    auto t = std::make_unique<data::Table>(c, QString::fromLatin1(fichero));
    if (!orden.isEmpty())
        t->setIndexFieldNames(orden);
    t->open();
    return t;
}

} // namespace

// Built once and shared by reference. The same list drives both the reading of the client data and
// its writing to the new card, so a field added here takes part in both.
const QStringList &CamposClienteProyecto()
{
    static const QStringList campos{"NOM1", "NOM2", "NOM3", "NIF1", "NIF2", "NIF3", "DIR",
                                    "CP", "POBLACIO", "TELEF1", "TELEF2", "OBRA", "EMPLA", "TERM"};
    return campos;
}

QVariantHash ClienteFichaObra(const QString &carpeta)
{
    QVariantHash out;
    // Declared before the cursor, so that it is destroyed after it.
    data::Connection con(carpeta);
    if (!con.tableExists(QStringLiteral("FITPRE.DBF")))
        return out;
    auto ficha = abre(con, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
    if (ficha->isEmpty())
        return out;
    ficha->first();
    // A field the card lacks gets no entry in the hash, which is different from an entry with an
    // empty value.
    for (const QString &c : CamposClienteProyecto())
        if (data::Field *f = ficha->findField(c))
            out.insert(c, f->value());
    return out;
}

// Both sides are trimmed, so padding does not hide a match. An empty name matches a project whose
// own name is blank.
bool NombreProyectoUsado(const QVector<ProyectoObra> &proyectos, const QString &nombre)
{
    const QString n = nombre.trimmed();
    for (const ProyectoObra &p : proyectos)
        if (p.denomPre.trimmed() == n)
            return true;
    return false;
}

// Reads the last row in NUMP;NUMERO order: "0007" gives 8 and so "0008". The width of 4 is a
// minimum, so shorter numbers are filled with zeros. Nothing is reserved here; a caller about to
// write the number must hold the card table's lock, as CreaProyectoAdministracion does.
QString SiguienteNumeroProyecto(const QString &carpeta)
{
    data::Connection con(carpeta);
    int n = 1;
    if (con.tableExists(QStringLiteral("FITPRE.DBF"))) {
        auto ficha = abre(con, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
        if (!ficha->isEmpty()) {
            ficha->last();
            bool ok = false;
            const int ultimo = ficha->fieldByName(QStringLiteral("NUMERO")).asString().trimmed().toInt(&ok);
            n = ok ? ultimo + 1 : 1;
        }
    }
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// An exception at any step leaves before scope.commit(), so the card, the roots and the moved
// reports stand or fall together.
QString CreaProyectoAdministracion(TDMGeneral &dm, const QString &obra, const QString &carpeta, const QString &nombre,
                                   const QVariantHash &cliente, const QDateTime &ahora)
{
    const QString denom = nombre.trimmed();
    data::Connection con(carpeta);
    data::WriteScope scope(QStringLiteral("Nuevo proyecto por administración"));
    QString numero;
    auto ficha = abre(con, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
    // The number is taken and its card row written while the card table is ours.
    core::ConBloqueoTabla(*ficha, [&] {
        numero = SiguienteNumeroProyecto(carpeta);
        // The first row serves as template for the new one. It is copied out before append()
        // because that moves the cursor; calculated fields are left out as they are not stored. In
        // an empty table there is no template and only the values set below are written.
        QVariantHash primera;
        if (!ficha->isEmpty()) {
            ficha->first();
            for (const auto &f : ficha->fields())
                if (!f->isCalculated())
                    primera.insert(f->fieldName(), f->value());
        }
        ficha->append();
        for (auto it = primera.cbegin(); it != primera.cend(); ++it)
            pon(*ficha, it.key().toLatin1().constData(), it.value());
        // From here on the project's own values overwrite those copied from the template, so these
        // lines must stay after the loop.
        pon(*ficha, "NUMP", obra);
        pon(*ficha, "NUMERO", numero);
        pon(*ficha, "TIPOFACT", QStringLiteral("A"));
        pon(*ficha, "DENOM", denom);
        pon(*ficha, "DATAP", ahora.date());
        // Every client field is written, even one absent from `cliente`, for which value() gives
        // an invalid QVariant; the template's value is not kept as a fallback.
        for (const QString &c : CamposClienteProyecto())
            pon(*ficha, c.toLatin1().constData(), cliente.value(c));
        pon(*ficha, "ACEPT", false);
        pon(*ficha, "MONEDA", QStringLiteral("EUR"));
        pon(*ficha, "VALMONEDA", 1);
        ficha->post();
    });

    // The budget root: locked, by administration, quantity one.
    {
        auto pres = abre(con, "CODPRE.DBF", QStringLiteral("NUMPRE;MASTER;NIVEL"));
        // A root already stored under this number is left exactly as it is.
        if (!pres->findKey({numero, QStringLiteral("00"), 0})) {
            pres->append();
            pon(*pres, "NOBRA", obra);
            pon(*pres, "NUMPRE", numero);
            pon(*pres, "DENOMPRE", denom);
            pon(*pres, "MASTER", QStringLiteral("00"));
            pon(*pres, "CAP", QStringLiteral("00"));
            pon(*pres, "SUBCAP", QStringLiteral("0000"));
            pon(*pres, "NIVEL", 0);
            pon(*pres, "DESC1", denom);
            pon(*pres, "CANT", 1);
            pon(*pres, "LOCK", true);
            pon(*pres, "ESTAT", QStringLiteral("D"));
            pon(*pres, "DATA", ahora.date());
            pon(*pres, "CODIGO", QStringLiteral("00"));
            pres->post();
        }
    }
    // The root of its cost structure.
    if (con.tableExists(QStringLiteral("CAPCOST.DBF"))) {
        auto cost = abre(con, "CAPCOST.DBF", QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
        // Unlike the budget root, an existing cost root is reused: its name is replaced and its
        // amounts go back to zero. A works folder without this table skips the step.
        if (cost->findKey({obra, numero, QStringLiteral("00"), QStringLiteral("0000")})) {
            cost->edit();
        } else {
            cost->append();
            pon(*cost, "NOBRA", obra);
            pon(*cost, "NUMPRE", numero);
            pon(*cost, "CAP", QStringLiteral("00"));
            pon(*cost, "SUBCAP", QStringLiteral("0000"));
        }
        pon(*cost, "DENOMPRE", denom);
        pon(*cost, "DESC", denom);
        pon(*cost, "NIVEL", 0);
        pon(*cost, "IMPORT", 0);
        pon(*cost, "CANT", 0);
        pon(*cost, "PRESUP", false);
        cost->post();
    }

    // Reports of the works without project, and their lines and work texts, go to "0000".
    {
        data::Connection &g = *dm.BravonettaGeneral;
        const QString cero = QStringLiteral("0000");
        auto partes = abre(g, "Partes.dbf", kClaveParte);
        // An empty project as second key value limits the range to reports of this works that have
        // none.
        partes->setRange({obra, QString()});
        // Bookmarks are gathered first, because writing NUMPRE changes the key the cursor is
        // ranged and ordered by, and a row would drop out of the walk as it was posted.
        std::vector<data::Bookmark> sinProyecto;
        for (partes->first(); !partes->eof(); partes->next())
            sinProyecto.push_back(partes->bookmark());
        const struct {
            const char *fichero, *numero;
        } lineas[] = {{"PartePersonal.dbf", "NUMPART"}, {"ParteMaterial.dbf", "NUMPARTE"}, {"ParteIndustrial.dbf", "NUMPARTE"},
                      {"TrabajoInd.dbf", "NUMPARTE"}};
        // Lifted before the rewriting, since each report leaves the blank-project range once it
        // takes "0000".
        partes->cancelRange();
        for (data::Bookmark b : sinProyecto) {
            partes->gotoBookmark(b);
            const int num = partes->fieldByName(QStringLiteral("NUMPART")).asInteger();
            for (const auto &l : lineas) {
                auto t = abre(g, l.fichero, QLatin1String(l.numero));
                t->setRange({num});
                // Editing during this walk does not disturb it: the cursor is ordered by report
                // number and only the project changes. Lines that already carry a project keep it.
                for (t->first(); !t->eof(); t->next())
                    if (t->fieldByName(QStringLiteral("NUMPRE")).asString().trimmed().isEmpty()) {
                        t->edit();
                        t->fieldByName(QStringLiteral("NUMPRE")).setAsString(cero);
                        t->post();
                    }
            }
            partes->edit();
            partes->fieldByName(QStringLiteral("NUMPRE")).setAsString(cero);
            partes->post();
        }
        auto tot = abre(g, "TotalParte.dbf", kClaveParte);
        tot->setRange({obra, QString()});
        // Here the changed field belongs to the order being walked, hence rekeyRows instead of a
        // plain loop.
        data::rekeyRows(*tot, [&](data::Dataset &d) { d.fieldByName(QStringLiteral("NUMPRE")).setAsString(cero); });
    }
    // The works now takes reports without a budget.
    ficha->first();
    if (ficha->findField(QStringLiteral("ACCBASE"))) {
        ficha->edit();
        ficha->fieldByName(QStringLiteral("ACCBASE")).setAsBoolean(true);
        ficha->post();
    }
    scope.commit();
    // Refreshes open tables of the general connection whose name starts with "Part", which takes
    // in the reports and their three line tables, plus the totals. A dataset being edited is
    // skipped, as are those that are not a data::Table.
    for (data::Dataset *d : dm.Datasets())
        if (d->active() && !d->editing())
            if (auto *t = dynamic_cast<data::Table *>(d); t && t->connection() == dm.BravonettaGeneral.get()
                && (t->tableName().startsWith(QLatin1String("Part"), Qt::CaseInsensitive)
                    || t->tableName().compare(QLatin1String("TotalParte.dbf"), Qt::CaseInsensitive) == 0))
                d->refresh();
    return numero;
}

} // namespace workreports
