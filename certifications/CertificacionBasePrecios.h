#pragma once
// An item that exists only in the certification takes its code, prices and, when asked, its
// texts and decomposition from an item of the company's price base.

#include "data/Dataset.h"
#include "works/TDMObraFwd.h"

class TDMGeneral;

namespace certifications {

// Fills the current row of `obra.Certific` from price base item `item` (a bookmark of
// DBCodpre.DBF): code, PREMOB and PREMAT always, DESC1 and DENOMPRE when the general module's
// CopiaTexto is on. With CopiaDesc on and lines in the base item, the base's lines are added
// to an item without lines; an item that has lines keeps them and the user is told "El
// descompuesto no está vacio" (the code, texts and prices are taken all the same). False when
// the lines were refused.
bool TomaPartidaBase(works::TDMObra &obra, TDMGeneral &dm, data::Bookmark item);

} // namespace certifications
