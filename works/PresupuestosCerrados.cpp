/*
 * Gathers the budgets that works-wide tools must leave alone into one map keyed by trimmed budget
 * number. Three passes over stored rows fill it: budget roots, certification rows, then certified
 * quantities. A later pass overwrites the reason set by an earlier one, so a budget both locked
 * and certified reads as certified. A second function turns the map into text for a message.
 */
#include "works/PresupuestosCerrados.h"

#include "data/Connection.h"
#include "data/RowAccess.h"

#include <QStringList>

namespace works {

QMap<QString, QString> PresupuestosCerrados(data::Connection &obra)
{
    QMap<QString, QString> out;
    {
        data::RowAccess presup(obra.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("Presup"));
        const int numpre = presup.index("NUMPRE"), nivel = presup.index("NIVEL"), lock = presup.index("LOCK"),
                  estat = presup.index("ESTAT");
        for (uint32_t r = 1, n = presup.count(); r <= n; ++r) {
            // Level 0 rows are the budget roots; a lock on a chapter or item row does not close
            // the budget.
            if (!presup.read(r) || presup.value(nivel).toInt() != 0)
                continue;
            const QString estado = presup.text(estat).trimmed();
            const bool porAdministracion = estado == QLatin1String("D") || estado == QLatin1String("F");
            // D and F count with or without the lock, whereas A only changes the wording for a
            // locked root.
            if (porAdministracion)
                out.insert(presup.text(numpre).trimmed(), QStringLiteral("por administración"));
            else if (presup.value(lock).toBool())
                out.insert(presup.text(numpre).trimmed(),
                           estado == QLatin1String("A") ? QStringLiteral("anulado") : QStringLiteral("bloqueado"));
        }
    }
    {
        data::RowAccess tab(obra.openStore(QStringLiteral("TabCert.dbf")), QStringLiteral("TabCert"));
        const int numpre = tab.index("NUMPRE");
        for (uint32_t r = 1, n = tab.count(); r <= n; ++r)
            if (tab.read(r))
                out.insert(tab.text(numpre).trimmed(), QStringLiteral("certificado"));
    }
    {
        // Quantities typed on the certification copy before any certification is issued
        // belong to its rows as well.
        data::RowAccess cert(obra.openStore(QStringLiteral("CODCERT.DBF")), QStringLiteral("Certific"));
        const int numpre = cert.index("NUMPRE"), nivel = cert.index("NIVEL"), cant = cert.index("CANTCERT");
        for (uint32_t r = 1, n = cert.count(); r <= n; ++r)
            if (cert.read(r) && cert.value(nivel).toInt() == 9 && cert.number(cant) != 0)
                out.insert(cert.text(numpre).trimmed(), QStringLiteral("certificado"));
    }
    // Rows with a blank budget number would otherwise add a nameless entry.
    out.remove(QString());
    return out;
}

QString ListaPresupuestosCerrados(const QMap<QString, QString> &cerrados)
{
    QStringList partes;
    // QMap iterates in key order, which for zero-padded numbers is number order.
    for (auto it = cerrados.begin(); it != cerrados.end(); ++it)
        partes << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    return partes.join(QStringLiteral(", "));
}

} // namespace works
