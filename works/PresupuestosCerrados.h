#pragma once
// The budgets of a works that the works-wide tools (reorganising the budgets, recalculating
// them, replacing them by an import) leave as they are: closed ones (locked, annulled, by
// administration), whose state forbids changes, and certified ones, whose certification
// refers to their rows by key and would lose them.

#include <QMap>
#include <QString>

namespace data {
class Connection;
}

namespace works {

// NUMPRE -> why it is left alone: "bloqueado", "anulado", "por administración" or
// "certificado" (a certification row, or a quantity certified on the certification copy).
// Read from the stored rows of the works connection `obra`.
QMap<QString, QString> PresupuestosCerrados(data::Connection &obra);

// "0002 (bloqueado), 0005 (certificado)", in number order.
QString ListaPresupuestosCerrados(const QMap<QString, QString> &cerrados);

} // namespace works
