#pragma once
// Work reports of a works written before it had sub-works carry no budget number. Once the
// works' base card "0000" may take work reports, those reports and their lines are given that
// number, so that they count under the works as a whole.

#include <QString>

namespace data {
class Connection;
}

namespace works {

// Gives budget number "0000" to every work report of works `nump` (Partes.dbf of `general`)
// whose NUMPRE is empty, and to its labour, material and subcontract lines (PartePersonal,
// ParteMaterial, ParteIndustrial of that report number); reports of other works and reports
// that already have a budget are left as they are. Returns the number of reports changed.
int AsignaPartesEnBlanco(data::Connection &general, const QString &nump);

} // namespace works
