#pragma once
// What the work-report rules offer the subsystems that write work reports without being above
// them (warehouse exits, invoicing of reports, cost structure): the workreports subsystem fills
// the hooks when it wires the general module; a caller finds them empty only in a program
// without work reports, and gets an error naming the service.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace data {
class Dataset;
class Progress;
} // namespace data

// One entry of a works' project list: a budget root, or "0000" for the works as a whole.
struct ProyectoObra {
    QString numPre;
    QString denomPre;
    QString estado;   // the budget root's ESTAT; empty for "0000"
};

struct ServiciosPartes {
    // Stores the report header that `partes` (a dataset on Partes.dbf) is inserting: under the
    // table lock, a report of the same key takes its place (the insertion is cancelled and the
    // existing report becomes current), else a taken number gives way to the next free one.
    // Returns the number of the report stored or found.
    std::function<int(data::Dataset &partes)> guardaParteNuevo;
    // Rewrites the TotalParte.dbf row of report `numPart` from its lines.
    std::function<void(int numPart)> reescribeTotales;
    // The stock of material `codMat` (when it keeps stock) moves from a line quantity
    // `anterior` to `actual`: an insert is (0, q), a delete (q, 0).
    std::function<void(const QString &codMat, double anterior, double actual)> mueveStock;
    // What a report's material line does once saved, for a line saved through another view of
    // ParteMaterial.dbf (the supplies views): the supplier or card price when `precios`, the
    // stock from quantity `cantidadAnterior` on, and the report's totals.
    std::function<void(data::Dataset &linea, double cantidadAnterior, bool precios)> lineaMaterialGuardada;
    // The project list of works `obra`: budget roots whose state is one of `estados` (empty:
    // all), by NUMPRE, plus "0000" named after the works when `conObraEntera`.
    std::function<QVector<ProyectoObra>(const QString &obra, const QString &estados, bool conObraEntera)> proyectosObra;

    // How the works explorer moves a deleted works' reports into its folder and back, through
    // the report rules (stock, warehouse links, totals, numbering). Without them the explorer
    // neither deletes nor brings back a works of the register.
    std::function<void(const QString &codigo, const QString &carpeta)> archivaPartesObra;
    // False when the folder holds no archive.
    std::function<bool(const QString &codigo, const QString &carpeta)> recuperaPartesObra;
    // The archive's tables, removed from the folder once the reports are back.
    QStringList tablasArchivo;
};

ServiciosPartes &serviciosPartes();
