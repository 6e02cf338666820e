#pragma once
// The shipped templates of the materials and purchasing listings: suppliers (type 10),
// materials (13), a material's warehouse lines and the movements by document and by article
// (15), a supplier's offer, the comparison of a works' offers and the offers on chapters and
// items (26), the supplies of a supplier or works (22).

#include "reports/ui/ShippedTemplates.h"

namespace reports {

QList<PlantillaServida> PlantillasMateriales();

} // namespace reports
