#pragma once
// The cost structure of a works (CAPCOST.DBF in the works folder): the tree of cost chapters and
// items against which account entries and report lines are imputed. Most rows are copies of the
// works' budget rows (CODPRE.DBF) and, for items only certified, of its certification rows
// (CODCERT.DBF); chapters made by hand and the "COSTES" roots are the rows with PRESUP false, and
// no rebuild ever touches them.
//
// Every window that builds the structure goes through these routines: one copy of a budget or
// certification row, one shape of the "COSTES" root.
//
// Codes are never cut. The structure's key widths are shared by the cost tags of four other
// tables (CAP 2, NUMPRE 4, SUBCAP 6, MASTER and CODIGO 15); a budget row whose code does not fit
// them (a chapter "100") would become another row's key ("10") and gather its costs. Such a row
// is left out of a copy, and the user is told which ones were, once per operation; a single pick
// that does not fit is refused. Only the description is shortened (to 80 characters).

#include <QString>
#include <QStringList>

namespace data {
class Dataset;
}

namespace costs {

// The descriptive text of a budget row whose keys do not fit the cost structure ("el capítulo
// 100 del presupuesto 0001"), or empty when they fit. `origen` is a row of CODPRE or CODCERT.
QString CodigoQueNoCabe(const data::Dataset &origen);

// Appends to `capCost` the copy of the current row of `origen` (a budget or certification row)
// for works `obra`: keys, description (cut to 80), DESC from DESC1, IMPORT and CANT 0, PRESUP
// true. A row whose keys do not fit is not copied: false, and its text goes to `fuera`.
bool CopiaFilaCoste(data::Dataset &capCost, const data::Dataset &origen, const QString &obra, QStringList &fuera);

// The "COSTES" root of works `obra` for budget `numPre` ("0000": the works has no budget):
// NUMPRE, DENOMPRE "COSTES", CAP "00", SUBCAP "0000", NIVEL 0, MASTER "00", ORDEN 1, CODIGO "00",
// PRESUP false. Appended only when the works has no root of that budget yet; either way
// `capCost` ends on the root. True when it was appended.
bool CreaRaizCostes(data::Dataset &capCost, const QString &obra, const QString &numPre = QStringLiteral("0000"));

// Tells once, as a warning, the rows an operation left out because a code does not fit.
void AvisaFilasFuera(const QStringList &fuera);

// What a synchronisation or refresh did.
struct ResultadoCostes {
    int copiadas = 0;       // rows appended
    int borradas = 0;       // copied rows deleted (refresh)
    QStringList fuera;      // rows left out because a code does not fit
};

// Brings the budgets of works `obra` into its cost structure: every budget whose root is in use
// (ESTAT empty or "D") and has no cost root yet is copied whole, in tree order. With `presup`,
// that budget alone. The budgets are compared as sets of numbers, so a stale root of another
// budget does not hide a new one. All or nothing; the rows left out are told to the user.
// `presupuesto` is CODPRE.DBF, `capCost` CAPCOST.DBF of the works folder; both open.
ResultadoCostes SincronizaCostes(data::Dataset &capCost, data::Dataset &presupuesto, const QString &obra,
                                 const QString &presup = {});

// Rebuilds the copied rows of the structure: deletes every PRESUP row and copies again every
// budget not annulled (ESTAT other than "A"), then the certification rows of those budgets that
// have no budget counterpart. Hand-made rows stay. All or nothing; the rows left out are told.
// `certificacion` (CODCERT.DBF) may be null.
ResultadoCostes RefrescaCostes(data::Dataset &capCost, data::Dataset &presupuesto, data::Dataset *certificacion,
                               const QString &obra);

// The cost row of the budget item current in `partida` (CODPRE.DBF), found among the rows
// `capCost` holds (its range and filter apply) by budget, chapter, item number and parent, or
// appended when there is none. `capCost` ends on it. Refused (core::Refusal naming the code)
// when a key does not fit. True when it was appended.
bool PartidaCosteElegida(data::Dataset &capCost, const data::Dataset &partida, const QString &obra);

} // namespace costs
