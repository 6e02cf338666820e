#pragma once
// Bringing a works' certification back in line with its budget, and the amount of one
// certification. The certification window's commands call these; each asks what it has to ask
// through data::prompt(), shows its progress there, and writes through cursors of its own
// (no row rules run), so the window rebuilds its tree and refreshes its datasets afterwards.
//
// The budget a command works on is the NUMPRE of the selected tree row, whether that row is
// the budget root, a chapter or an item (PresupuestoDeFila, CertificacionReglas.h).

#include "works/TDMObraFwd.h"

#include <QString>

namespace certifications {

// First build: a works whose certification has no rows at all gets a copy of every budget
// row (budget roots and chapters with CANTCERT 1, items with nothing certified). False when
// there was something already, or no budget to copy.
bool ConstruyeCertificacion(works::TDMObra &obra);

// A budget whose certification has no root row (a budget imported, or edited before the
// certification was ever opened, leaves mirror rows only for the items it touched) gets its
// certification refreshed as "Actualizar Arbol" does. Returns whether any was.
bool CompletaRaicesCertificacion(works::TDMObra &obra);

// Refresh ("Actualizar Arbol"): every budget row gets its certification row, appended when
// missing; budget roots and chapters follow the budget (CANTCERT 1), items only while nothing
// is certified on them (CANTCERT 0); quantities and measurement lines left behind by a key
// change follow their item. `numPre` empty: every budget of the works.
void ActualizaArbol(works::TDMObra &obra, const QString &numPre);
// The panel's question first: Yes refreshes budget `numPreSeleccionado`, No every budget,
// Cancel nothing (false).
bool ActualizaArbolPregunta(works::TDMObra &obra, const QString &numPreSeleccionado);

// Restart: asks "¿ Desea Reiniciar la Certificación ?" whatever the budget holds; Yes deletes
// the budget's certification (rows, quantities, measurement lines, the lines of its own items)
// and rebuilds it from the budget; No only rebuilds. True when it deleted.
bool ReiniciaCertificacion(works::TDMObra &obra, const QString &numPre);

// Recalculation ("Recalcular..."): asks first; then the certification rows of the budget's
// rows are rebuilt from the budget, with the quantities per certification summed again. The
// quantities typed (of an open certification too), and the rows that exist only in the
// certification, are kept; a budget with none of them is rebuilt from scratch. False when
// the user said No.
bool RecalculaCertificacion(works::TDMObra &obra, const QString &numPre);

// Texts update: asks first; the rows of the budget take its texts and prices.
bool ActualizaTextos(works::TDMObra &obra, const QString &numPre);

// Item refresh: the item on Certific's current row takes its budget row's code, texts and
// prices; false when it is no item or has no budget row.
bool ActualizaPartida(works::TDMObra &obra);

// The amount of certification `numCert` of budget `numPre` from its quantities per
// certification: its own net (neto), the net to origin up to it (netoOrigen), its amount with
// the industrial profit and closing concepts of the budget (importe) and the total to origin
// (totacum: the previous certification's plus importe).
struct ImporteCertificacion {
    double neto = 0;
    double netoOrigen = 0;
    double importe = 0;
    double totacum = 0;
};
ImporteCertificacion CalculaImporteCertificacion(works::TDMObra &obra, const QString &numPre, int numCert);
// The issue window's recalculation of a summary row: asks "¿ Desea recalcular el importe de
// la certificación ?"; the TabCert row of the certification is left in edit with NETO (the
// net to origin), IMPORT and TOTACUM. False when the user said No or the amount is 0.
bool RecalculaImporteCertificacion(works::TDMObra &obra, const QString &numPre, int numCert);

} // namespace certifications
