#pragma once
// Small helpers the budget row rules of the works module share (TDMObraPresup*.cpp), and the
// certification rules over their copy of the budget.

#include "data/Dataset.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace works::presup {

// The budget tree order (tag NUMPRE).
inline constexpr char kOrdenArbol[] = "NUMPRE;MASTER;NIVEL;ORDEN";

// A new decomposition line's first values: the item's keys from `partida` (a budget row or its
// certification copy, standing on the item; none when null) and a line of one unit at no price.
void valoresLineaNueva(data::Dataset &linea, data::Dataset *partida);

// A chapter code or item number read as an integer; the conversion error otherwise.
int codigoEntero(const QString &code);
// (NUMPRE, MASTER, NIVEL, ORDEN) of the current row: the key a budget row shares with its
// certification mirror.
QVariantList claveArbol(data::Dataset &ds);
// (NOBRA, NUMPRE, MASTER, SUBCAP) of the current row: the key of its measurement and
// decomposition lines.
QVariantList claveLineas(data::Dataset &ds);
// "F1 = 'v1' AND F2 = 'v2'", each value quoted by the filter helper.
QString filtroYCampos(std::initializer_list<std::pair<const char *, QString>> equals);
// "MASTER = 'code*'": the rows below a chapter.
QString filtroRama(const QString &codigo);

} // namespace works::presup
