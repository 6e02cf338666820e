#pragma once
// Rules of the workers table (Personal.dbf) that every window showing a worker relies on.

#include <QString>

namespace data {
class Dataset;
}

namespace workreports {

// A worker's full name: first name and both surnames, each trimmed, joined by single blanks.
QString NombreCompleto(const QString &nom, const QString &llin1, const QString &llin2);

// Declares the calculated NOMCOMPLETO on a workers dataset (closed) and computes it.
void DeclaraNombreCompleto(data::Dataset &personal);

} // namespace workreports
