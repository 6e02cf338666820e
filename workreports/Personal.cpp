/*
 * Builds a worker's full name from its three parts and hangs it on a dataset as a calculated
 * field, recomputed from the row's own columns.
 */
#include "workreports/Personal.h"

#include "data/Dataset.h"

namespace workreports {

QString NombreCompleto(const QString &nom, const QString &llin1, const QString &llin2)
{
    // The outer trim drops the blanks left when both surnames are empty: "Ana", "", "" gives
    // "Ana".
    return (nom.trimmed() + QLatin1Char(' ') + llin1.trimmed() + QLatin1Char(' ') + llin2.trimmed()).trimmed();
}

void DeclaraNombreCompleto(data::Dataset &personal)
{
    if (!personal.findField(QStringLiteral("NOMCOMPLETO")))
        personal.addCalcField(QStringLiteral("NOMCOMPLETO"), data::FieldType::String, 60);
    personal.onCalcFields += [](data::Dataset &ds) {
        auto text = [&ds](const char *f) {
            data::Field *fl = ds.findField(QLatin1String(f));
            return fl ? fl->asString() : QString();
        };
        ds.fieldByName(QStringLiteral("NOMCOMPLETO")).setAsString(NombreCompleto(text("NOM"), text("LLIN1"), text("LLIN2")));
    };
}

} // namespace workreports
