/*
 * Fills a works folder through the table layer with rows computed from loop counters, so the same
 * item count gives the same rows on each run. The tables are created first, then opened on one
 * connection, locked, filled and unlocked. Budget rows form a tree of root, chapters and items.
 * Measurement and decomposition rows carry their item's chapter and number in MASTER and SUBCAP,
 * which is what ties them to it.
 */
#pragma once
// The budget the report benchmarks print: a works folder built from the descriptors with one
// budget ("0001") of `items` items in 50 chapters, each item with two measurement lines and
// two decomposition lines, and its works card.

#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <QDir>
#include <QString>

namespace bench {

// Creates `folder`, parents included, when it is missing. The tables are locals declared after the
// connection, so they are destroyed before it.
inline void buildBudgetWorks(const QString &folder, int items)
{
    constexpr int kChapters = 50;
    // Whole division drops the remainder: 1020 items give 20 per chapter, 1000 in all, and fewer
    // than 50 give chapters without items.
    const int itemsPerChapter = items / kChapters;
    QDir().mkpath(folder);
    // Has to come before the tables are opened, since it builds the files they open.
    RebuildObra(folder, {}, false);
    data::Connection conn(folder);
    data::Table presup(conn, QStringLiteral("CODPRE.DBF"));
    data::Table medic(conn, QStringLiteral("MEDIC.DBF"));
    data::Table desc(conn, QStringLiteral("DESCOMP.DBF"));
    data::Table ficha(conn, QStringLiteral("FITPRE.DBF"));
    for (data::Table *t : {&presup, &medic, &desc, &ficha})
        t->open();
    // Appended under the table locks: the rows reach the files in bulk.
    for (data::Table *t : {&presup, &medic, &desc})
        t->lockTable();
    // The works card is one row, written outside the table locks taken above.
    ficha.append();
    ficha[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
    ficha[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
    ficha[QStringLiteral("DENOM")].setAsString(QStringLiteral("Bloque de 120 viviendas"));
    ficha[QStringLiteral("ENEUROS")].setAsBoolean(true);
    ficha[QStringLiteral("BENIND")].setAsFloat(13);
    ficha.post();
    // Appends one budget row. `nivel` is 0 for the root, 1 for a chapter and 9 for an item;
    // `master` is the code of the row above it in the tree, so an item of chapter "07" has master
    // "07" and the chapter itself has "0001".
    auto row = [&](const QString &cap, const QString &subcap, int nivel, int orden, const QString &codigo,
                   const QString &master, const QString &denom, double cant, double precio) {
        presup.append();
        presup[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
        presup[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
        presup[QStringLiteral("CAP")].setAsString(cap);
        presup[QStringLiteral("SUBCAP")].setAsString(subcap);
        presup[QStringLiteral("NIVEL")].setAsInteger(nivel);
        presup[QStringLiteral("ORDEN")].setAsFloat(orden);
        presup[QStringLiteral("CODIGO")].setAsString(codigo);
        presup[QStringLiteral("MASTER")].setAsString(master);
        presup[QStringLiteral("DENOMPRE")].setAsString(denom);
        presup[QStringLiteral("CANT")].setAsFloat(cant);
        presup[QStringLiteral("PREMOB")].setAsFloat(precio);
        presup[QStringLiteral("UD")].setAsString(QStringLiteral("m2"));
        presup.post();
    };
    // The root has an empty master, and its code "0001" is the master each chapter names.
    row(QStringLiteral("00"), QStringLiteral("0000"), 0, 0, QStringLiteral("0001"), QString(), QStringLiteral("PRESUPUESTO"), 0, 0);
    // Runs on across chapters while `i` starts again in each: with 20 items per chapter, the third
    // item of chapter 2 has subcap "0003" but code "P23".
    int n = 0;
    for (int c = 1; c <= kChapters; ++c) {
        const QString cap = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
        row(cap, QStringLiteral("0000"), 1, c, cap, QStringLiteral("0001"), QStringLiteral("CAPÍTULO DE OBRA %1").arg(c), 0, 0);
        for (int i = 1; i <= itemsPerChapter; ++i) {
            const QString subcap = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            ++n;
            // Quantities cycle through 10 to 16 and prices through 12.5 to 24.5, so neighbouring
            // items differ: item 8 of a chapter gets 11 and 20.5.
            row(cap, subcap, 9, i, QStringLiteral("P%1").arg(n), cap,
                QStringLiteral("Partida de obra %1 con su descripción resumida de unidad ejecutada").arg(n), 10 + i % 7,
                12.5 + i % 13);
            // Both detail tables get lines numbered 1 and 2 for the item, so 1000 items make 2000
            // rows in each.
            for (int k = 1; k <= 2; ++k) {
                medic.append();
                medic[QStringLiteral("NPRE")].setAsString(QStringLiteral("001/2026"));
                medic[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
                medic[QStringLiteral("MASTER")].setAsString(cap);
                medic[QStringLiteral("SUBCAP")].setAsString(subcap);
                medic[QStringLiteral("ORDEN")].setAsFloat(k);
                medic[QStringLiteral("DESC")].setAsString(QStringLiteral("Planta %1").arg(k));
                medic[QStringLiteral("CANT")].setAsFloat(k);
                medic[QStringLiteral("DIM1")].setAsFloat(2.5);
                medic.post();
                desc.append();
                desc[QStringLiteral("NPRE")].setAsString(QStringLiteral("001/2026"));
                desc[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
                desc[QStringLiteral("MASTER")].setAsString(cap);
                desc[QStringLiteral("SUBCAP")].setAsString(subcap);
                desc[QStringLiteral("ORDEN")].setAsFloat(k);
                // Line R1 gets type "0" and line R2 type "1", so each item has one of either.
                desc[QStringLiteral("TIPO")].setAsString(QString::number(k - 1));
                desc[QStringLiteral("CODIGO")].setAsString(QStringLiteral("R%1").arg(k));
                desc[QStringLiteral("DESCLINEA")].setAsString(QStringLiteral("Recurso %1").arg(k));
                desc[QStringLiteral("CANT")].setAsFloat(1);
                desc[QStringLiteral("PRECIO")].setAsFloat(6);
                desc.post();
            }
        }
    }
    // The works card was never locked, so it is not in this list.
    for (data::Table *t : {&presup, &medic, &desc})
        t->unlockTable();
}

} // namespace bench
