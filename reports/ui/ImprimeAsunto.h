#pragma once
// Prints what a window names (a materials list, a material's warehouse lines, a works' offers,
// a supplier) with a report of the catalogue: the chooser on the report type, or the report
// named in the subject ("informe"), then its rows made here and the preview or the printer.

#include <QVariantHash>

class QWidget;

namespace reports {

// Types 10 (suppliers), 13 (materials), 15 (warehouse lines of a material), 22 (supplies of a
// "proveedor" or a "material" in state "estado"; with "industriales" the subcontract lines) and
// 26 (offers);
// see core::ServiciosInformes::imprimeAsunto for the subject's keys; type 26 also takes
// "carpetaObra", the works folder whose offers on chapters and items print. "accion" "imprimir"
// prints instead of previewing when the report is named. False when nothing was shown.
bool ImprimeAsunto(QWidget *parent, int tipo, const QVariantHash &asunto);

} // namespace reports
