#pragma once
// Import of a FIEBDC-3 budget (read by FiebdcReader) into the budget tables of a works:
// the tree rows of CODPRE.DBF, the measurement lines of MEDIC.DBF and the decomposition lines
// of DESCOMP.DBF. The rows go straight into the tables through the import's own datasets on
// the works connection, without the budget rules of the works module; totals are computed by
// those rules when the budget is shown.
//
// How the file's tree becomes rows:
// - the root gives the budget's root row ("00");
// - each chapter under the root a first-level chapter (CAP = its position, two digits), each
//   chapter inside a chapter a deeper chapter (NIVEL one more than its parent, same CAP, MASTER
//   the parent's code), as deep as the file nests them (deeper than 8 stay at 8);
// - each item a NIVEL 9 row under its chapter (SUBCAP = 10 × its position, four digits), with
//   its measurement lines and the lines of its decomposition;
// - an item listed directly under the root gets a first-level chapter of its own, so that its
//   amount is not lost;
// - basic prices, percentages and items used inside other items are only decomposition lines.
// Chapter codes are the file's; a code that two chapters of the file share is told apart with
// "-2", "-3"... so that each chapter keeps its own items, measurements and lines.
//
// Nothing is written until the whole file has been read and every row has been checked to fit
// its table; replacing the works' budgets is refused while any of them is closed or certified.

#include "works/FiebdcBudget.h"

#include "data/Table.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace data {
class Connection;
class Progress;
} // namespace data

namespace works {

// "Importar a": where the prices of the file go.
enum class FiebdcTipoPrecio { Presupuesto = 0, Coste = 1, Ambos = 2 };

struct FiebdcImportOptions {
    FiebdcTipoPrecio importarA = FiebdcTipoPrecio::Presupuesto;
    bool medicionDetallada = true;   // "Importar Medición Detallada"
    bool nuevoPresupuesto = true;    // "Añadir nuevo Presupuesto"; false replaces every budget
    bool descompuestos = true;       // "Importar Descompuestos"
    QString version;                 // VER of the rows; empty: the running program's ("a.b")
    QDateTime ahora;                 // DATA of the decomposition lines; invalid: now
    int decimalesPrecio = 2;         // the works' unit-price decimals, for the check of the total
};

struct FiebdcImportResult {
    QString numPre;                  // the budget written ("0001")
    double importedTotal = 0;        // the budget's total as the program computes it
    bool totalDiffers = false;       // the first warning says the total misses the file's root price
    int chapters = 0;
    int items = 0;
    int measurementLines = 0;
    int decompositionLines = 0;
    QStringList warnings;            // what the file had that the tables could not take as it was
};

// The import's own datasets on the works connection (DBObra of the works module).
class FiebdcImportTables {
public:
    explicit FiebdcImportTables(data::Connection &dbObra);
    ~FiebdcImportTables();

    void open();
    void close();

    data::Connection &connection() const { return m_connection; }

    std::unique_ptr<data::Table> Presup;        // CODPRE.DBF
    std::unique_ptr<data::Table> PresupAux;     // CODPRE.DBF, NUMPRE;CODIGO
    std::unique_ptr<data::Table> Medicion;      // MEDIC.DBF, detail of Presup
    std::unique_ptr<data::Table> MedicionAux;   // MEDIC.DBF
    std::unique_ptr<data::Table> Descompuesto;  // DESCOMP.DBF
    std::unique_ptr<data::Table> Conceptos;     // TOTALES.DBF
    std::unique_ptr<data::Table> ConcDescomp;   // CONCDESCOMP.DBF

private:
    data::Connection &m_connection;
};

// The header panel's text: "PROPIEDAD : " owner " | VERSION BC3 : " version.
QString FiebdcCabecera(const FiebdcBudget &b);

// The percentages of the ~K record, where this program keeps them. The file's prices are the
// budget's execution prices: overheads (GG) and industrial profit (BI) come on top of its total,
// so they become the budget's closing concepts ("% GASTOS GENERALES", "% BENEFICIO
// INDUSTRIAL", in CONCEPT.DBF) and never the items' BENIND. Indirect costs (CI) belong in the
// unit prices. The file's own prices of its chapters and root tell whether its unit prices
// include them: where those are the items' amounts plus CI, every item adds CI in MEDAUX; where
// they are the items' amounts, an item whose file price is its decomposition plus CI keeps CI
// in MEDAUX. A file that states neither goes by its items: when no item price includes them
// they become a closing concept, so they are not lost.
struct FiebdcConceptoFinal {
    QString descrip;
    double porcen = 0;
};
QList<FiebdcConceptoFinal> FiebdcConceptosFinales(const FiebdcBudget &b, bool costesIndirectosEnPrecios);

// The number the imported budget takes: "0001" for an empty table or when the budgets are
// replaced; the highest number + 1 when a budget is added.
QString FiebdcNumeroPresupuesto(FiebdcImportTables &t, bool nuevoPresupuesto);

// Writes `b` into the works `codigoObra`. Raises data::DataError with a Spanish message when
// the budgets cannot be replaced (closed or certified) or a value does not fit its table; nothing has
// been written then.
FiebdcImportResult ImportaPresupuestoFIEBDC(FiebdcImportTables &t, const QString &codigoObra, const FiebdcBudget &b,
                                            const FiebdcImportOptions &options, data::Progress *progress = nullptr);

// An import killed part-way leaves its mark in the works folder: the budget it was writing is
// removed (or, when a replacement had written its new budget whole, the replacement is
// finished), and the user is told through data::reportRepair. Run when a works opens, before
// its tables are used; true when something was put back. A mark of an import that died before
// writing anything goes without a word; an import still running (its mark locked) is left alone.
bool RecuperaImportacionFIEBDC(data::Connection &dbObra);

// What "&Importar" runs: reads the file (refused with a message when it cannot be imported)
// and writes it.
FiebdcImportResult ImportaFicheroFIEBDC(FiebdcImportTables &t, const QString &codigoObra, const QString &fileName,
                                        const FiebdcImportOptions &options, data::Progress *progress = nullptr);

} // namespace works
