#pragma once
// The shipped templates of the listings that print from a frame of the report chooser: the
// global position (20), supplier due dates (17), account extracts (16) and the balances and
// extracts of suppliers (10) and clients (11).

#include "reports/ui/ShippedTemplates.h"

namespace reports {

QList<PlantillaServida> PlantillasListados();

} // namespace reports
