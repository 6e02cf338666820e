#include "data/ConnectionBackend.h"
#include "data/DataError.h"

namespace data {

std::unique_ptr<Connection::Backend> makeXbaseBackend(const QString &folder)
{
    throw DataError(QStringLiteral("No se puede acceder a la ubicación de la base de datos ") + folder);
}

} // namespace data
