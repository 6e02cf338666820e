#pragma once
// What the issue and the deletion windows show alike: the budgets of a works to choose from,
// their search, the framed values and the columns of a budget's certifications.

#include "widgets/DatasetModel.h"
#include "works/TDMObraFwd.h"

#include <QList>

class QComboBox;
class QLabel;
class QWidget;

namespace certifications {

// The works' budgets (the roots of CODPRE) into `combo`: the name as text, the number as data.
// The budget the certification window stands on, when it shows this works, is chosen; else
// the first. Signals of the combo are the caller's to hold back.
void CargaPresupuestos(QComboBox &combo, works::TDMObra &obra);

// "Selección del Presupuesto": the works' budgets by name. The chosen one becomes the combo's
// current item; true when one was chosen (the caller refreshes when the combo did not move).
bool BuscaPresupuesto(QWidget *parent, works::TDMObra &obra, QComboBox &combo, bool &cambiado);

// A framed read-only value of at least `minChars` characters.
QLabel *EtiquetaValor(QWidget *parent, int minChars);

// "NUM.", "IMPORTE", "TOTAL A ORIGEN", "FECHA", "EMT", "LIQ" (read-only), and "N. FACTURA"
// when `conFactura`.
QList<GridColumn> ColumnasResumenCert(bool conFactura);

} // namespace certifications
