#pragma once
// The voucher of a salary advance ("Recibo Anticipo.frf" in the reports folder): the worker's
// name and identity, the advance's date, concept, amount and deduction month, and the line
// for the worker's signature.

#include "report/ReportTemplate.h"

#include <QString>
#include <functional>

class QWidget;
class TDMGeneral;
namespace report {
class Report;
}

inline const QString kReciboAnticipo = QStringLiteral("Recibo Anticipo.frf");

// The voucher as it ships; a firm changes its copy in the designer.
report::ReportTemplate PlantillaReciboAnticipo();

// Prepares the voucher of the advance at record `registro` of ANTICIP.dbf, of worker `codi`,
// from the reports folder's template (written there first when missing), and hands it to
// `muestra`. Throws a Spanish message when the template cannot be read or prepared.
void ImprimeReciboAnticipo(TDMGeneral &dm, const QString &codi, uint32_t registro, QWidget *parent,
                           const std::function<void(report::Report &, QWidget *)> &muestra);
