#pragma once
// The works code box of the dialogs that work on a works of the register other than the one
// open (recalculation, adjustment): the register's codes, the search dialog, and the works
// folder a typed code stands for.

#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QToolButton;
class QWidget;
class TDMGeneral;
class TListaPresupuestos;

namespace works {

// An editable box with every works code of the register, typed as "###/####".
void LlenaCodigosObra(QComboBox &box, TDMGeneral &dm);
// The code typed into the box; empty for an empty box (the mask leaves its "/" alone).
QString CodigoObraDeCaja(const QString &texto);
// The button beside the box that opens "Búsqueda de Obras" (F3).
QToolButton *BotonBuscaObras(QWidget *parent);
// "Búsqueda de Obras" over the register; the chosen code goes into the box. An empty register
// is told ("El Fichero de Obras está Vacio").
void BuscaCodigoObra(QWidget *parent, QComboBox &box, TDMGeneral &dm);
// The works folder of a typed code, or empty when the code is no works of the register or its
// register folder is not a single folder name under the data root; `nombre` gets the works'
// name when the code exists.
QString CarpetaDeCodigoObra(TDMGeneral &dm, const QString &codigo, QString *nombre = nullptr);

// The rows the recalculation and adjustment dialogs open with: "&Obra", the works code box with
// its search button and the works' name; "Presupuesto ", the budget list, off until a works is
// chosen (the dialog says which budgets it lists).
struct FilasObraPresupuesto {
    QComboBox *obra = nullptr;
    QToolButton *busca = nullptr;
    QLabel *nombre = nullptr;
    TListaPresupuestos *presupuestos = nullptr;
    QGridLayout *grid = nullptr; // the two rows, in columns 0 and 1
};
FilasObraPresupuesto CreaFilasObraPresupuesto(QWidget *parent, TDMGeneral &dm);

} // namespace works
