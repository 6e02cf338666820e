/*
 * Fills the budget table and, when asked, a certification table with the same rows from the same
 * calls, which keeps the two in step. Certified quantities go to a third table, keyed by chapter
 * and item number. Only after that does a second pass raise some budget prices, so that the budget
 * differs from its certification in known places. Row contents depend on the loop counters alone.
 */
#pragma once
// The works the certification benchmarks work on: a budget of `partidas` items in 100
// chapters and, with `conCertificacion`, its certification in step with it, the quantities of
// one certification typed on one item in ten, and new prices on one item in ten of the budget
// since.

#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <QDir>
#include <QString>

namespace bench {

constexpr int kCertificationChapters = 100;
inline const QString kCertificationWorks = QStringLiteral("332/2014");

inline QString certificationCode(int n, int width)
{
    // The width is a minimum: 7 at width 2 gives "07", while chapter 100 gives "100", three
    // characters long.
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

inline void buildCertificationWorks(const QString &folder, bool conCertificacion, int partidas)
{
    // Whole division: 1050 items become 10 per chapter, 1000 in all, and fewer than 100 leave the
    // chapters empty.
    const int partidasPorCapitulo = partidas / kCertificationChapters;
    QDir().mkpath(folder);
    RebuildObra(folder, {}, false);
    data::Connection con(folder);
    data::Table presup(con, "CODPRE.DBF", "Presup");
    data::Table cert(con, "CODCERT.DBF", "Certific");
    data::Table res(con, "RESCERT.dbf", "ResCert");
    presup.open();
    cert.open();
    res.open();
    presup.lockTable();
    cert.lockTable();
    res.lockTable();
    // Writes one row to the budget and the same row to the certification. CAP is the master for an
    // item and the start of its own code for other rows, three characters being enough for chapter
    // "100".
    auto row = [&](int nivel, const QString &master, const QString &codigo, double orden, const QString &subcap, double cant,
                   double premob) {
        for (data::Table *t : {&presup, &cert}) {
            if (t == &cert && !conCertificacion)
                continue;
            t->append();
            (*t)["NOBRA"].setAsString(kCertificationWorks);
            (*t)["NUMPRE"].setAsString("0001");
            (*t)["NIVEL"].setAsInteger(nivel);
            (*t)["MASTER"].setAsString(master);
            (*t)["CODIGO"].setAsString(codigo);
            (*t)["CAP"].setAsString(nivel == 9 ? master : codigo.left(3));
            (*t)["SUBCAP"].setAsString(subcap);
            (*t)["ORDEN"].setAsFloat(orden);
            (*t)["DENOMPRE"].setAsString("Partida " + codigo);
            (*t)["PREMOB"].setAsFloat(premob);
            (*t)["MEDAUX"].setAsFloat(2);
            // The tables differ only here: the certification starts its items at 0 and its root
            // and chapters at 1, and does not receive `cant`.
            if (t == &presup)
                (*t)["CANT"].setAsFloat(cant);
            else
                (*t)["CANTCERT"].setAsFloat(nivel < 9 ? 1 : 0);
            t->post();
        }
    };
    row(0, "", "0001", 0, "0000", 1, 0);
    for (int c = 1; c <= kCertificationChapters; ++c) {
        const QString cap = certificationCode(c, 2);
        row(1, "00", cap, c * 10, "0000", 1, 0);
        for (int i = 1; i <= partidasPorCapitulo; ++i) {
            const QString subcap = certificationCode(i, 4);
            // Chapter 7, item 12 gets code "P070012", order 120, quantity 1 + 5 = 6 and price 10 +
            // 12 = 22.
            row(9, cap, "P" + cap + subcap, i * 10, subcap, 1 + i % 7, 10 + i % 13);
            // `i` restarts in each chapter, so items 10, 20 and so on of each are certified; with
            // fewer than 10 per chapter there are none.
            if (conCertificacion && i % 10 == 0) {
                res.append();
                res["NOBRA"].setAsString(kCertificationWorks);
                res["NUMPRE"].setAsString("0001");
                res["MASTER"].setAsString(cap);
                res["CAP"].setAsString(cap);
                res["SUBCAP"].setAsString(subcap);
                res["NIVEL"].setAsInteger(9);
                res["ORDEN"].setAsFloat(i * 10);
                res["NUMCERT"].setAsInteger(1);
                res["CANT"].setAsFloat(1);
                res.post();
            }
        }
    }
    res.unlockTable();
    cert.unlockTable();
    presup.unlockTable();
    // Without a certification there is nothing for the budget to drift from, so its prices stay as
    // written.
    if (!conCertificacion)
        return;
    // The budget moved on: new prices on one item in ten.
    presup.lockTable();
    int n = 0;
    // The level test comes first, so root and chapter rows do not advance `n`. The 5th, 15th, 25th
    // item met gets its price raised by 1, while its certification row keeps the old one.
    for (presup.first(); !presup.eof(); presup.next())
        if (presup["NIVEL"].asInteger() == 9 && ++n % 10 == 5) {
            presup.edit();
            presup["PREMOB"].setAsFloat(presup["PREMOB"].asFloat() + 1);
            presup.post();
        }
    presup.unlockTable();
}

} // namespace bench
