#pragma once
// The rows personnel reports print (labour-cost control and personnel lists):
//
//   FrPersonal              the workers, in CODI order; NOMCOMPLETO, NOMCATEGORIA (the
//                           professional category's GRUPO, else its short name)
//   frAnticipos             each worker's salary advances, in date order
//   frControlPersonal       each worker's labour lines, in date order; TOTLINCOST (every kind of
//                           hour at its own cost), TOTLINFACT
//   frCategoriaProfesional  the professional categories, in CODI order
//
// The advances and labour lines hang below their worker. Nothing is written.

#include "reports/BudgetReportData.h"

#include <QString>

namespace data {
class Connection;
}

namespace reports {

struct OpcionesPersonal {
    QString codigo;   // only this worker; empty: every worker
};

InformePresupuesto PreparaInformePersonal(data::Connection &general, const OpcionesPersonal &opciones);

} // namespace reports
