#pragma once
// A priced item between a works' budget and the company's price base: the current budget item
// filled from a price base item ("Insertar precio de Base de Precios"), and the current budget
// item written into the price base ("Copiar Precio a Base de Precios").

#include "data/Dataset.h"

class TDMGeneral;
class TDMObra;

namespace works {

// Fills the current row of `obra.Presup` from price base item `item` (a bookmark of
// DBCodpre.DBF): code, prices and date, its texts when the general module's CopiaTexto is on,
// and, when CopiaDesc is on and the base item has lines, its decomposition. An item that
// already has lines is asked "El descompuesto del precio no está vacío.\r\n¿ Desea
// sobreescribirlo ?": Yes replaces its lines by the base's, No keeps them. A resource code the
// budget already prices (TOTALES.DBF) keeps the budget's price. False when the user stopped it.
bool InsertaPrecioBase(TDMObra &obra, TDMGeneral &dm, data::Bookmark item);

// Writes the current budget item and its lines into the price base: over the base item of the
// same code (in that item's own chapter, after a question), or as a new item of chapter
// `capitulo` (a bookmark of DBCAPITULO.dbf). False when the user said No or the base item
// could not be found.
bool CopiaPrecioABase(TDMObra &obra, TDMGeneral &dm, data::Bookmark capitulo);

} // namespace works
