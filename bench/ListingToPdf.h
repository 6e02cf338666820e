#pragma once
// A listing printed as the program prints it, for the benchmarks of the print paths: the
// listing's tables with the company's, pages prepared with a shipped template, the PDF written
// to a temporary folder.

#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/BudgetReportData.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace bench {

// The shipped template stored as `fichero`; an empty one when none is.
inline report::ReportTemplate PlantillaServida(const char *fichero)
{
    for (const reports::PlantillaServida &p : reports::PlantillasServidas())
        if (p.fichero == QLatin1String(fichero))
            return p.plantilla;
    return {};
}

// `informe` printed with `plantilla` to PDF; counter "pages". False, with the benchmark told why,
// when the pages cannot be prepared.
inline bool ListadoAPdf(benchmark::State &state, reports::InformePresupuesto &informe,
                        const report::ReportTemplate &plantilla)
{
    reports::ReportTable empresa = reports::TablaEmpresa({});
    informe.tablas[empresa.name()] = std::move(empresa);
    reports::ReportTableDatasets datasets(informe.tablas);
    report::Report rep;
    for (auto &ds : datasets.datasets())
        rep.addDataset(ds.get());
    rep.setTemplate(plantilla);
    if (!rep.prepare()) {
        state.SkipWithError(rep.errorText().toUtf8().constData());
        return false;
    }
    QTemporaryDir out;
    report::exportPdf(rep.prepared(), out.filePath(QStringLiteral("listado.pdf")));
    state.counters["pages"] = rep.prepared().pageCount();
    return true;
}

} // namespace bench
