#pragma once
// Stored column layouts of the grids.
//
// Each grid names a key ("Bravonetta", or "Software\Bravonetta" for a few) and a section
// ("Partidas", "Mediciones"...); its layout is the settings group "<key>\<section>" of the
// organisation "Bravonetta". One value per shown column: the value name is the field's
// name, the data "<width in characters>;;<title>;;F" ("T" instead of "F" for a read-only
// column). The settings store keeps values sorted by name, so the column order is kept
// beside them in the value "_Orden" (no field name starts with "_").

#include <QList>
#include <QString>
#include <memory>

class QSettings;

struct ColumnLayoutEntry {
    QString fieldName;
    int width = 0;          // characters
    QString title;
    bool readOnly = false;

    bool operator==(const ColumnLayoutEntry &) const = default;
};

namespace ColumnLayout {

inline const QString kOrderValue = QStringLiteral("_Orden");

// The settings of the organisation "Bravonetta" for the current user.
std::unique_ptr<QSettings> OpenSettings();
QString Group(const QString &key, const QString &section);

// "12;;Código;;F" and back. Decoding a text without width gives width 0.
QString Encode(const ColumnLayoutEntry &e);
ColumnLayoutEntry Decode(const QString &fieldName, const QString &data);

// The stored layout, in column order; empty when nothing is stored.
QList<ColumnLayoutEntry> Read(const QString &key, const QString &section);
// Replaces the stored layout with `entries` (a field named twice is written once, first place).
void Write(const QString &key, const QString &section, const QList<ColumnLayoutEntry> &entries);
// Deletes the stored layout.
void Remove(const QString &key, const QString &section);

} // namespace ColumnLayout
