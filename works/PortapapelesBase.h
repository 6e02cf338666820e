#pragma once
// The price base clipboard: one copied item with its decomposition lines, kept in two tables
// (dbcodprepp.dbf and dbdescompp.dbf) of the copying user's own folder under the data root's
// "tmp", so that a user's copy is never replaced by another user's, and pasted any number of
// times (also after the program is started again) until the next copy.

#include <QString>

class TDMGeneral;

namespace works {

// The clipboard folder of the logged-in user (of the system's user when nobody is logged
// in): "tmp/<user>" under the data root. Created when `crea`.
QString CarpetaPortapapeles(TDMGeneral &dm, bool crea = true);

// Copies the current item of DBPartidas and its lines to the clipboard tables, replacing
// what they held. Raises data::DataError when there is no item.
void CopiaPartidaBase(TDMGeneral &dm);

// The code, title and long description of the copied item; false when nothing is copied.
bool PartidaCopiada(TDMGeneral &dm, QString &codigo, QString &titulo, QString &descripcion);

struct OpcionesPegado {
    int colocacion = 3;        // 0 first, 1 at the end, 2 after item `despues`, 3 onto the current item
    QString despues;           // SUBCAP of the item the new one goes after (placement 2)
    bool precio = true;        // "Pegar Precio de Partida": title, description (and prices)
    bool descompuesto = true;  // "Pegar Descompuesto": the lines
    QString codigoNuevo;       // the new item's code (duplicate); empty keeps the target's
};

// Pastes the copied item into the current chapter of DBCapitulos as the options say. An item
// that already has lines is asked about ("¿ Desea eliminar la descomposición ?"); Yes replaces
// them by the copied ones. Refuses with "Error de Copia" messages when nothing was copied;
// false then, or when the user stopped it.
bool PegaPartidaBase(TDMGeneral &dm, const OpcionesPegado &opciones);

} // namespace works
