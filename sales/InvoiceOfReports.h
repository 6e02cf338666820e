#pragma once
// An invoice of work reports once one of its reports has been set free from it ("Liberar" of
// the report summary): the invoice stays whole for the reports still on it.

#include "data/Currency.h"

#include <QString>

class TDMGeneral;

namespace sales {

// Invoice (company, series, number) now bills reports that add up to `bruto`: with nothing
// left the user is told and the invoice goes; else its header is billed again for `bruto`
// (gross amount, base, client entry and due dates following, as a header change does). An
// invoice that is not there is left alone. The caller holds the write scope.
void RefacturaPartes(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numFac,
                     data::Currency bruto);

} // namespace sales
