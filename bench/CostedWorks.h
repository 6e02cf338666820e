// A copy of the ten-year root whose first works lives in a folder "Obra" holding a budget of
// a chosen size with its cost chapters refreshed: what the cost windows and the program's
// works windows open on in the benches.
#pragma once

#include "BudgetWorks.h"
#include "TenYearRoot.h"

#include "costs/EstructuraCostes.h"
#include "data/Table.h"

#include <QString>

namespace bench_root {

// Copies the program folder into `root` (ending in '/'), builds the budget works of `items`
// items in root + "Obra" with its cost chapters refreshed for `obra`, and points the works'
// register row at that folder. Returns the works folder.
inline QString copyWithCostedWorks(const QString &root, int items, const QString &obra)
{
    copyProgramFolder(root);
    const QString carpeta = root + QStringLiteral("Obra");
    bench::buildBudgetWorks(carpeta, items);
    {
        data::Connection conn(carpeta);
        data::Table cap(conn, QStringLiteral("CAPCOST.DBF"));
        data::Table pre(conn, QStringLiteral("CODPRE.DBF"));
        cap.open();
        pre.open();
        costs::RefrescaCostes(cap, pre, nullptr, obra);
    }
    data::Connection general(root + QStringLiteral("General_fox"));
    data::Table obras(general, QStringLiteral("Obras.DBF"));
    obras.open();
    if (obras.locate(QStringLiteral("NUMP"), {obra})) {
        obras.edit();
        obras[QStringLiteral("UBICACION")].setAsString(QStringLiteral("Obra"));
        obras.post();
    }
    return carpeta;
}

} // namespace bench_root
