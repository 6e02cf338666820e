#pragma once
// The shipped templates of the listings that print from a frame of the report chooser: the
// global position (20), supplier due dates (17), account extracts (16) and the balances and
// extracts of suppliers (10) and clients (11); and the templates of the prints windows make of
// their own subject: a warehouse document (18), a worker's labour cost (5), the personnel list
// (12).

#include "reports/ui/ShippedTemplates.h"

namespace reports {

QList<PlantillaServida> PlantillasListados();

} // namespace reports
