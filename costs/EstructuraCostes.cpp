/*
 * Copies budget and certification rows into a works' cost structure, adds single rows to it and
 * rebuilds the copied part. The whole-budget operations first gather budget numbers from the level
 * 0 rows, then walk the source in tree order and hand each row to one copying routine, which tests
 * the key widths before it appends. PRESUP is the flag they share: a refresh deletes the rows
 * where it is true and leaves the others. Texts of rows left out collect in one list, shown after
 * the commit so that no message waits inside an open write scope.
 */
#include "costs/EstructuraCostes.h"

#include "core/PimbrelError.h"
#include "data/Bulk.h"
#include "data/Dataset.h"
#include "data/Prompt.h"
#include "data/WriteScope.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

namespace costs {

namespace {

// NUMPRE has to stay the first field: SincronizaCostes ranges the budget on it alone, with
// setRange({n}).
const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");
constexpr int kDenomPre = 80;

// The widths of the structure's keys (and of the cost tags that copy them).
struct Ancho {
    const char *campo;
    int ancho;
};
constexpr Ancho kClaves[] = {{"NUMPRE", 4}, {"CAP", 2}, {"SUBCAP", 6}, {"MASTER", 15}, {"CODIGO", 15}};

QString texto(const data::Dataset &ds, const char *campo)
{
    return ds[QLatin1String(campo)].asString();
}

// The identity of a budget row inside its budget, as the copies compare it.
QString claveArbol(const data::Dataset &ds)
{
    // ORDEN is written with three decimals so that equal orders give equal text: budget 0001,
    // parent 00, level 1 and order 2 give "0001|00|1|2.000".
    return ds["NUMPRE"].asString().trimmed() + QLatin1Char('|') + ds["MASTER"].asString() + QLatin1Char('|') +
           QString::number(ds["NIVEL"].asInteger()) + QLatin1Char('|') + QString::number(ds["ORDEN"].asFloat(), 'f', 3);
}

} // namespace

// Long lists are shortened: the user needs to know which budgets to fix, not every item under a
// chapter (the texts are already one per code).
void AvisaFilasFuera(const QStringList &fuera)
{
    if (fuera.isEmpty())
        return;
    constexpr int kMaximo = 15;
    QStringList lineas = fuera.mid(0, kMaximo);
    if (fuera.size() > kMaximo)
        lineas << QStringLiteral("y %1 más").arg(fuera.size() - kMaximo);
    data::prompt().warn(QStringLiteral("No se han pasado a la estructura de costes las filas cuyo código no cabe en ella "
                                       "(capítulo de 2 caracteres, presupuesto de 4, partida de 6):\n") +
                        lineas.join(QLatin1Char('\n')));
}

namespace {

// Budget numbers of the roots of `presupuesto` that `acepta` takes, sorted.
QStringList raices(data::Dataset &presupuesto, const std::function<bool(data::Dataset &)> &acepta)
{
    // A walk of every row rather than a filter: the roots are found in one pass of the budget
    // however it is ordered or filtered by the window that lends it.
    data::CursorGuard keep(presupuesto);
    // A range or filter left by the window would hide roots, and a budget whose root is hidden
    // would count as not in use.
    presupuesto.cancelRange();
    presupuesto.setFiltered(false);
    presupuesto.setIndexFieldNames(kOrdenArbol);
    QStringList numeros;
    for (presupuesto.first(); !presupuesto.eof(); presupuesto.next())
        if (presupuesto["NIVEL"].asInteger() == 0 && acepta(presupuesto)) {
            // Trimmed because the callers compare trimmed numbers; a number found on two level 0
            // rows is listed once, so its budget is not copied twice.
            const QString n = presupuesto["NUMPRE"].asString().trimmed();
            if (!numeros.contains(n))
                numeros << n;
        }
    std::sort(numeros.begin(), numeros.end());
    return numeros;
}

// Appends a row written by `escribe` and posts it; a row that cannot be posted is cancelled, so
// that the table is not left in the middle of an append when the operation is put back.
void anadeFila(data::Dataset &capCost, const std::function<void()> &escribe)
{
    capCost.append();
    try {
        escribe();
        capCost.post();
    } catch (...) {
        // A failure in escribe() or post() ends here. The row is dropped if it is still being
        // edited, and the exception goes on, so a caller's write scope is left without its commit.
        if (capCost.editing())
            capCost.cancel();
        throw;
    }
}

void anadeFuera(QStringList &fuera, const QString &t)
{
    if (!t.isEmpty() && !fuera.contains(t))
        fuera << t;
}

} // namespace

QString CodigoQueNoCabe(const data::Dataset &origen)
{
    const QString numpre = texto(origen, "NUMPRE");
    if (numpre.trimmed().size() > 4)
        return QStringLiteral("el presupuesto %1").arg(numpre.trimmed());
    const QString cap = texto(origen, "CAP");
    // Tested apart from the loop below so that all the rows carrying one chapter share one text,
    // "el capítulo 100 del presupuesto 0001", which anadeFuera then keeps once.
    if (cap.size() > 2)
        return QStringLiteral("el capítulo %1 del presupuesto %2").arg(cap, numpre);
    for (const Ancho &a : kClaves) {
        const QString v = texto(origen, a.campo);
        if (v.size() > a.ancho)
            return QStringLiteral("el código %1 (%2) del presupuesto %3").arg(v, QLatin1String(a.campo), numpre);
    }
    return {};
}

bool CopiaFilaCoste(data::Dataset &capCost, const data::Dataset &origen, const QString &obra, QStringList &fuera)
{
    const QString noCabe = CodigoQueNoCabe(origen);
    if (!noCabe.isEmpty()) {
        anadeFuera(fuera, noCabe);
        return false;
    }
    anadeFila(capCost, [&] {
        capCost["NOBRA"].setValue(obra);
        // NUMPRE goes in trimmed, the form in which roots are compared and sought; the other keys
        // go in exactly as CodigoQueNoCabe measured them.
        capCost["NUMPRE"].setValue(origen["NUMPRE"].asString().trimmed());
        capCost["DENOMPRE"].setValue(origen["DENOMPRE"].asString().left(kDenomPre));
        for (const char *campo : {"CAP", "SUBCAP", "MASTER", "CODIGO"})
            capCost[QLatin1String(campo)].setValue(texto(origen, campo));
        capCost["NIVEL"].setValue(origen["NIVEL"].value());
        capCost["ORDEN"].setValue(origen["ORDEN"].value());
        capCost["DESC"].setValue(origen["DESC1"].asString());
        capCost["IMPORT"].setValue(0.0);
        capCost["CANT"].setValue(0.0);
        // Marks the row as a copy: RefrescaCostes deletes it and writes it again from its source.
        capCost["PRESUP"].setValue(true);
    });
    return true;
}

bool CreaRaizCostes(data::Dataset &capCost, const QString &obra, const QString &numPre)
{
    // The search needs the whole table. The range and filter are not put back, so a window that
    // wants its own has to set them again.
    capCost.cancelRange();
    capCost.setFiltered(false);
    // PRESUP is not compared, so a root copied from the budget counts too: once 0001 has its level
    // 0 row, no "COSTES" root is added for it.
    if (capCost.locate(QStringLiteral("NOBRA;NUMPRE;NIVEL"), {obra, numPre, 0}))
        return false;
    anadeFila(capCost, [&] {
        capCost["NOBRA"].setValue(obra);
        capCost["NUMPRE"].setValue(numPre);
        capCost["DENOMPRE"].setValue(QStringLiteral("COSTES"));
        capCost["CAP"].setValue(QStringLiteral("00"));
        capCost["SUBCAP"].setValue(QStringLiteral("0000"));
        capCost["NIVEL"].setValue(0);
        capCost["MASTER"].setValue(QStringLiteral("00"));
        capCost["ORDEN"].setValue(1.0);
        capCost["CODIGO"].setValue(QStringLiteral("00"));
        // False keeps the root out of the rows RefrescaCostes deletes.
        capCost["PRESUP"].setValue(false);
    });
    return true;
}

ResultadoCostes SincronizaCostes(data::Dataset &capCost, data::Dataset &presupuesto, const QString &obra,
                                 const QString &presup)
{
    ResultadoCostes r;
    const QString solo = presup.trimmed();
    const QStringList enUso = raices(presupuesto, [&](data::Dataset &ds) {
        const QString estat = ds["ESTAT"].asString().trimmed();
        return (estat.isEmpty() || estat == QLatin1String("D")) &&
               (solo.isEmpty() || ds["NUMPRE"].asString().trimmed() == solo);
    });
    QSet<QString> conRaiz;
    {
        data::CursorGuard keep(capCost);
        capCost.cancelRange();
        capCost.setFiltered(false);
        for (capCost.first(); !capCost.eof(); capCost.next())
            if (capCost["NIVEL"].asInteger() == 0)
                conRaiz.insert(capCost["NUMPRE"].asString().trimmed());
    }
    // With 0001, 0002 and 0003 in use and cost roots 0001 and 0009, faltan holds 0002 and 0003;
    // 0009 plays no part.
    QStringList faltan;
    for (const QString &n : enUso)
        if (!conRaiz.contains(n))
            faltan << n;
    // Leaves before the write scope opens, so a structure that lacks no budget is not written at
    // all.
    if (faltan.isEmpty())
        return r;

    data::WriteScope scope(QStringLiteral("Sincronización de la estructura de costes"));
    {
        data::CursorGuard keepCost(capCost);
        data::CursorGuard keep(presupuesto);
        data::ControlsGuard quiet(capCost);
        presupuesto.setFiltered(false);
        presupuesto.setIndexFieldNames(kOrdenArbol);
        for (const QString &n : faltan) {
            presupuesto.setRange({n});
            for (presupuesto.first(); !presupuesto.eof(); presupuesto.next())
                if (CopiaFilaCoste(capCost, presupuesto, obra, r.fuera))
                    ++r.copiadas;
        }
    }
    scope.commit();
    AvisaFilasFuera(r.fuera);
    return r;
}

ResultadoCostes RefrescaCostes(data::Dataset &capCost, data::Dataset &presupuesto, data::Dataset *certificacion,
                               const QString &obra)
{
    ResultadoCostes r;
    // Wider than the choice in SincronizaCostes: a root with any ESTAT but "A" counts, not just
    // empty or "D".
    const QStringList vigentes =
        raices(presupuesto, [](data::Dataset &ds) { return ds["ESTAT"].asString().trimmed() != QLatin1String("A"); });
    const QSet<QString> s(vigentes.begin(), vigentes.end());

    data::WriteScope scope(QStringLiteral("Actualización de la estructura de costes"));
    data::ControlsGuard quiet(capCost);
    capCost.cancelRange();
    capCost.setFiltered(false);
    {
        // Bookmarks are gathered first, because deleting during the walk could move the cursor
        // under the loop and skip rows.
        std::vector<data::Bookmark> copiadas;
        for (capCost.first(); !capCost.eof(); capCost.next())
            if (capCost["PRESUP"].asBoolean())
                copiadas.push_back(capCost.bookmark());
        for (data::Bookmark b : copiadas) {
            capCost.gotoBookmark(b);
            capCost.deleteRecord();
            ++r.borradas;
        }
    }

    QSet<QString> enPresupuesto;
    {
        data::CursorGuard keep(presupuesto);
        presupuesto.cancelRange();
        presupuesto.setFiltered(false);
        presupuesto.setIndexFieldNames(kOrdenArbol);
        for (presupuesto.first(); !presupuesto.eof(); presupuesto.next()) {
            if (!s.contains(presupuesto["NUMPRE"].asString().trimmed()))
                continue;
            // Noted before the copy, and even when the row does not fit: a certification row with
            // the same key must not stand in for a budget row left out.
            enPresupuesto.insert(claveArbol(presupuesto));
            if (CopiaFilaCoste(capCost, presupuesto, obra, r.fuera))
                ++r.copiadas;
        }
    }
    if (certificacion) {
        data::CursorGuard keep(*certificacion);
        certificacion->cancelRange();
        certificacion->setFiltered(false);
        certificacion->setIndexFieldNames(kOrdenArbol);
        for (certificacion->first(); !certificacion->eof(); certificacion->next()) {
            // If the budget held "0001|00|1|2.000", the certification row of that key is skipped;
            // one with order 3 and no budget row is copied, provided 0001 is in vigentes.
            if (!s.contains((*certificacion)["NUMPRE"].asString().trimmed()) ||
                enPresupuesto.contains(claveArbol(*certificacion)))
                continue;
            if (CopiaFilaCoste(capCost, *certificacion, obra, r.fuera))
                ++r.copiadas;
        }
    }
    scope.commit();
    capCost.first();
    AvisaFilasFuera(r.fuera);
    return r;
}

bool PartidaCosteElegida(data::Dataset &capCost, const data::Dataset &partida, const QString &obra)
{
    const QString noCabe = CodigoQueNoCabe(partida);
    if (!noCabe.isEmpty())
        throw core::Refusal(QStringLiteral("No se puede imputar a %1: su código no cabe en la estructura de costes.")
                                .arg(noCabe));
    const QString numpre = partida["NUMPRE"].asString().trimmed();
    // An existing row is taken whatever its level, order or PRESUP, so a hand-made row with these
    // four keys is reused rather than doubled.
    if (capCost.locate(QStringLiteral("NUMPRE;CAP;SUBCAP;MASTER"),
                       {numpre, texto(partida, "CAP"), texto(partida, "SUBCAP"), texto(partida, "MASTER")}))
        return false;
    anadeFila(capCost, [&] {
        capCost["NOBRA"].setValue(obra);
        capCost["NUMPRE"].setValue(numpre);
        capCost["DENOMPRE"].setValue(partida["DENOMPRE"].asString().left(kDenomPre));
        for (const char *campo : {"CAP", "SUBCAP", "MASTER", "CODIGO"})
            capCost[QLatin1String(campo)].setValue(texto(partida, campo));
        capCost["NIVEL"].setValue(partida["NIVEL"].value());
        // The budget keys in full, so that the row is found again by them (the dialog's OK and
        // the tree look an item up by NUMPRE, MASTER, NIVEL and ORDEN).
        capCost["ORDEN"].setValue(partida["ORDEN"].value());
        capCost["DESC"].setValue(partida["DESC1"].asString());
        // The row counts as a copy, so the next refresh deletes it and brings it back only from a
        // budget that is not annulled.
        capCost["PRESUP"].setValue(true);
    });
    return true;
}

} // namespace costs
