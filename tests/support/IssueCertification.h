#pragma once
// One certification as several workstations issue it at once: its number taken under the
// counter's table lock (another workstation's issue keeps that row until it ends, so it is
// waited for), its line with that number in the works' folder and the works' certified total
// in the general folder, all in one operation over both folders.

#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <QString>

namespace bvtest {

// The tables a certification writes, empty but for the counter at 0 and works 332's total at 0:
// its lines (DetCert.dbf) in the works folder `w`, the counter (Contador.dbf) and the works'
// certified total (TotObra.dbf) in the general folder `g`.
inline void createCertificationTables(data::Connection &w, data::Connection &g)
{
    w.createTable("DetCert.dbf", "NUMCERT,NUMERIC,6,0;QUIEN,CHARACTER,8,0;IMPORTE,NUMERIC,12,2;", 0);
    w.createTag("DetCert.dbf", "NUMCERT", "NUMCERT");
    g.createTable("Contador.dbf", "ULTIMO,NUMERIC,6,0;", 0);
    g.createTable("TotObra.dbf", "NOBRA,CHARACTER,8,0;TOTAL,NUMERIC,14,2;", 0);
    data::Table contador(g, "Contador.dbf"), totales(g, "TotObra.dbf");
    contador.open();
    contador.append();
    contador.fieldByName("ULTIMO").setAsInteger(0);
    contador.post();
    totales.open();
    totales.append();
    totales.fieldByName("NOBRA").setAsString("332");
    totales.fieldByName("TOTAL").setAsFloat(0);
    totales.post();
}

// Returns the number issued. `who`, when given, goes in the line's QUIEN field.
inline int issueOneCertification(data::Table &contador, data::Table &lineas, data::Table &totales,
                                 const QString &who = {})
{
    data::WriteScope op(QStringLiteral("Emisión de la certificación"));
    data::lockTableWaiting(contador, 20000);
    contador.refresh();
    contador.first();
    const int number = contador.fieldByName("ULTIMO").asInteger() + 1;
    contador.edit();
    contador.fieldByName("ULTIMO").setAsInteger(number);
    contador.post();
    contador.unlockTable();
    lineas.append();
    lineas.fieldByName("NUMCERT").setAsInteger(number);
    if (!who.isEmpty())
        lineas.fieldByName("QUIEN").setAsString(who);
    lineas.fieldByName("IMPORTE").setAsFloat(100);
    lineas.post();
    totales.first();
    totales.edit();
    totales.fieldByName("TOTAL").setAsFloat(totales.fieldByName("TOTAL").asFloat() + 100);
    totales.post();
    op.commit();
    return number;
}

} // namespace bvtest
