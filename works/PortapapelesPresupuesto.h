#pragma once
// Copies of budget rows: the item and chapter clipboards of the budget window, the duplicate of
// a budget inside its works and the copy of another works' budgets.
//
// A clipboard is three free tables in one folder, "codprepp.dbf" (rows, structure of
// CODPRE.DBF), "medicpp.dbf" (MEDIC.DBF) and "descompp.dbf" (DESCOMP.DBF), each made afresh
// from the open works table's structure on every copy, so a copy outlives the window, the works
// and the program and can be pasted into another works. Both clipboards live in the copying
// user's own folder under the data root (CarpetaPortapapeles): nobody else's copy replaces it.
//
// Pasting never leaves two rows on one key: a pasted item takes a free number in its chapter
// and an order of its own; a pasted chapter whose code (or a row below it) the budget already
// has takes the next free code under its parent, its whole branch re-keyed along with the lines;
// pasted lines never share an order with the lines the item keeps. Every row written outside
// the budget rules gets its certification mirror row (CODCERT.DBF), as rows posted by the
// rules do.

#include "data/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class TDMGeneral;
class TDMObra;

namespace data {
class Progress;
}

namespace works {

// The item clipboard's folder (the user's clipboard folder) and the chapter clipboard's (a
// folder inside it). Created when `crea`.
QString CarpetaPortapapelesPartida(TDMGeneral &dm, bool crea);
QString CarpetaPortapapelesCapitulo(TDMGeneral &dm, bool crea);

// "Copiar Partida...": the budget row `recno` (an item) and its lines into the clipboard
// tables of `carpeta`, replacing what they held. DataError when the row is no item.
void CopiaPartidaPresupuesto(TDMObra &obra, uint32_t recno, const QString &carpeta);

// The copied item, by field name. Empty with `error` set to the message to show when the
// folder is missing ("No Se ha copiado ningún Registro. (DNE)") or the table is missing or
// empty ("No Se ha copiado ningún Registro (FBU)").
QVariantMap PartidaEnPortapapeles(const QString &carpeta, QString &error);

struct OpcionesPegadoPresupuesto {
    enum Colocacion { InsertarAlInicio = 0, AnadirAlFinal = 1, EntrePartidas = 2, SobreSeleccionada = 3 };
    int colocacion = SobreSeleccionada;
    QString despues;            // SUBCAP of the item the pasted one follows (EntrePartidas)
    bool presupuesto = true;    // "Pegar Presupuesto": texts, code and prices
    bool mediciones = true;     // "Pegar Mediciones": the quantity and the measurement lines
    bool descompuesto = true;   // "Pegar Descompuesto": the decomposition lines
};

// "Pegar Partida...": pastes the copied item among the items of the chapter (or budget root)
// of CODPRE row `padre`, or over the item `sobre` (SobreSeleccionada), as the options say.
// The row and its lines are posted through the budget rules. A target item with
// decomposition lines is asked about ("El descompuesto no está vacio..."). Returns the
// record number of the item pasted into; DataError for a target that is no item, an unknown
// item number or a closed budget.
uint32_t PegaPartidaPresupuesto(TDMObra &obra, const QString &carpeta, uint32_t padre, uint32_t sobre,
                                const OpcionesPegadoPresupuesto &opciones);

// "Copiar Capítulo...": the chapter row `recno`, every row below it and all their lines into
// the clipboard tables of `carpeta`, the chapter first. Returns the rows copied; DataError for
// an item or a budget root.
int CopiaCapituloPresupuesto(TDMObra &obra, uint32_t recno, const QString &carpeta);

struct CapituloPegado {
    QString numPre;       // the budget pasted into
    QString codigo;       // the pasted chapter's code there
    QString cap;          // its first-level chapter number
    bool renumerado = false;
    int filas = 0;        // rows written
};

// "Pegar Capítulo...": the chapter clipboard of `carpeta` into budget `numPre`, under the same
// parent code when the budget has it (first level otherwise), re-keyed when its code is taken.
// Messages: "El directorio temporal NO Existe", "El fichero no existe o está vacio"; nothing
// pasted then (filas 0).
CapituloPegado PegaCapituloPresupuesto(TDMObra &obra, const QString &carpeta, const QString &numPre,
                                       data::Progress *progress = nullptr);

// The highest budget number of the works' rows plus one, four digits ("0001" when none).
QString SiguienteNumeroPresupuesto(TDMObra &obra, bool soloRaices = false);

// "Duplicar Presupuesto...": budget `numPre` copied under the next number with root name
// `nombre`, with its lines, a works card row and the certification mirror rows. Returns the
// new number.
QString DuplicaPresupuesto(TDMObra &obra, const QString &numPre, const QString &nombre,
                           data::Progress *progress = nullptr);

// The budgets (NUMPRE, DENOMPRE of their roots) of the works in `carpetaOrigen`, by number.
std::vector<std::pair<QString, QString>> PresupuestosDeCarpeta(const QString &carpetaOrigen);

// "Copiar Presupuesto desde otra Obra...": the budgets of the works in `carpetaOrigen` (only
// `numPre` unless empty) copied into this works under consecutive new numbers, with their
// lines, a works card row each and the certification mirror rows. Returns the new numbers.
QStringList CopiaPresupuestosDeObra(TDMObra &obra, const QString &carpetaOrigen, const QString &numPre,
                                    data::Progress *progress = nullptr);

} // namespace works
