#include "works/PartesEnBlanco.h"

#include "data/Connection.h"
#include "data/Table.h"

#include <QList>

namespace works {

namespace {

const QString kBase = QStringLiteral("0000");

// Gives the base number to the lines of report `numero` in `tabla`, whose report number is
// field `campoParte`; only lines of works `nump` (a report number is not shared by works, but
// a line of another works is never touched).
void asignaLineas(data::Connection &general, const QString &tabla, const QString &campoParte, int numero,
                  const QString &nump)
{
    data::Table t(general, tabla);
    t.setIndexFieldNames(campoParte);
    t.open();
    t.setRange({numero});
    for (t.first(); !t.eof(); t.next()) {
        if (t.fieldByName(QStringLiteral("NOBRA")).asString().trimmed() != nump)
            continue;
        if (t.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed() == kBase)
            continue;
        t.edit();
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString(kBase);
        t.post();
    }
}

} // namespace

int AsignaPartesEnBlanco(data::Connection &general, const QString &nump)
{
    const QString obra = nump.trimmed();
    if (obra.isEmpty())
        return 0;
    data::Table partes(general, QStringLiteral("Partes.dbf"));
    partes.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    partes.open();
    partes.setRange({obra});
    // The reports first, then each one's lines and the report itself: changing NUMPRE does not
    // move a report within NOBRA;DATA, but the walk is kept apart from the writes.
    QList<data::Bookmark> enBlanco;
    for (partes.first(); !partes.eof(); partes.next())
        if (partes.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed().isEmpty())
            enBlanco << partes.bookmark();
    for (const data::Bookmark b : enBlanco) {
        partes.gotoBookmark(b);
        const int numero = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
        asignaLineas(general, QStringLiteral("PartePersonal.dbf"), QStringLiteral("NUMPART"), numero, obra);
        asignaLineas(general, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMPARTE"), numero, obra);
        asignaLineas(general, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NUMPARTE"), numero, obra);
        partes.edit();
        partes.fieldByName(QStringLiteral("NUMPRE")).setAsString(kBase);
        partes.post();
    }
    return int(enBlanco.size());
}

} // namespace works
