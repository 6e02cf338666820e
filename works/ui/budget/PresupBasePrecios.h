#pragma once
// What the budget window's price base commands need of the program: the general module (set by
// the works subsystem's main-window wiring) and the price search (tests answer it here).

#include "works/ui/TFrmBuscaPartidas.h"

#include <functional>
#include <optional>

class QWidget;
class TDMGeneral;

namespace works {

void EnlazaPresupuestoBasePrecios(TDMGeneral *dm);

extern std::function<std::optional<PartidaElegida>(TDMGeneral &, bool soloCapitulos, QWidget *parent)> BuscaEnBasePrecios;

} // namespace works
