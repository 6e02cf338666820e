// The accounts on a firm's ten years of data (TenYearRoot.h) plus one supplier account of
// 2,000 entries in its last year and 10,000 suppliers in all:
//   BM_StatementShow         the statement of that account chosen (goal <= 300 ms);
//   BM_StatementAfterSave    an entry of it saved, the running balances rebuilt (goal <= 50 ms);
//   BM_StatementYearToPdf    its year printed with the shipped template to PDF (goal <= 2 s);
//   BM_OpeningBalances500    the opening balances of 500 suppliers (goal <= 5 s);
//   BM_QuickSearchLetter     a letter narrowing the quick search of 10,000 contacts (goal <= 100 ms).
//
// The runs write, so they work on a copy of the ten-year root made for the run.

#include "ListingToPdf.h"
#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/OpeningBalances.h"
#include "sales/SalesWiring.h"
#include "sales/ui/TFrmBusquedaRapida.h"
#include "sales/ui/TFrmExtracto.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kAnyo = 2024;

struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        {
            data::Connection c(dst + "General_fox");
            data::Table s(c, "Saldos.dbf");
            s.open();
            s.setIndexName("NUMAP");
            s.last();
            int numap = s["NUMAP"].asInteger();
            for (int i = 0; i < 2000; ++i) {
                s.append();
                s["NUMEMP"].setAsString("001");
                s["TIPCUEN"].setAsString("P");
                s["CODI"].setAsString("00007");
                s["NUMAP"].setAsInteger(++numap);
                s["DATAFAC"].setValue(QDate(kAnyo, 1, 1).addDays(i % 365));
                s["CONCEPTO"].setAsString(QString("Factura %1").arg(i));
                s[i % 3 ? "DEBSAL" : "HABSAL"].setAsFloat(100 + i % 50);
                s["IMPORTRET"].setAsFloat(i % 7 ? 0 : 5);
                s.post();
            }
            // The company the statement shows and the entries belong to.
            data::Table cfg(c, "Config.DBF");
            cfg.open();
            cfg.first();
            cfg.edit();
            cfg["NUMERO"].setAsString("001");
            cfg["NOMBRE"].setAsString("Empresa");
            cfg.post();
            data::Table p(c, "PROVEEDOR.dbf");
            p.open();
            for (int i = 500; i < 10000; ++i) {
                p.append();
                p["CODI"].setAsString(QString("%1").arg(i + 1, 5, 10, QChar('0')));
                p["NOM"].setAsString(QString(QChar('A' + i % 26)) + QString(" Suministros %1").arg(i));
                p.post();
            }
        }
        scope = std::make_unique<data::PromptScope>(prompt);
        dm = std::make_unique<TDMGeneral>(dst, sales::WireGeneral);
    }
};

std::unique_ptr<Copy> &theCopy()
{
    static std::unique_ptr<Copy> c;
    return c;
}

Copy &copy()
{
    std::unique_ptr<Copy> &c = theCopy();
    if (!c)
        c = std::make_unique<Copy>();
    return *c;
}

void muestra(TFrmExtracto &w)
{
    w.Abre("P", QString());
    w.AnyEdt->setValue(kAnyo);
    w.CodiEdt->setText("00007");
    w.EligeCuenta();
}

void BM_StatementShow(benchmark::State &state)
{
    Copy &c = copy();
    TFrmExtracto w(*c.dm);
    for (auto _ : state)
        muestra(w);
    state.counters["entries"] = c.dm->Saldos->recordCount();
    if (c.dm->Saldos->recordCount() < 2000)
        state.SkipWithError("the statement does not show the account's entries");
}
BENCHMARK(BM_StatementShow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatementAfterSave(benchmark::State &state)
{
    Copy &c = copy();
    TFrmExtracto w(*c.dm);
    muestra(w);
    data::Dataset &s = *c.dm->Saldos;
    s.first();
    int i = 0;
    const QString antes = w.TotalSaldoLbl->text();
    for (auto _ : state) {
        s.edit();
        s["DEBSAL"].setAsFloat(200 + ++i);
        s.post();
        QCoreApplication::processEvents();   // the window rebuilds the running balances
    }
    if (w.TotalSaldoLbl->text() == antes)
        state.SkipWithError("the running balances were not rebuilt");
}
BENCHMARK(BM_StatementAfterSave)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StatementYearToPdf(benchmark::State &state)
{
    Copy &c = copy();
    const report::ReportTemplate plantilla = bench::PlantillaServida("ExtractosCuentas.frf");
    for (auto _ : state) {
        reports::InformePresupuesto inf = InformeExtractoCuenta(*c.dm, "001", "P", "00007", "Proveedor 7",
                                                                QDate(kAnyo, 1, 1), QDate(kAnyo, 12, 31));
        if (!bench::ListadoAPdf(state, inf, plantilla))
            return;
    }
}
BENCHMARK(BM_StatementYearToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpeningBalances500(benchmark::State &state)
{
    Copy &c = copy();
    for (auto _ : state)
        sales::RecalculaSaldosIniciales(*c.dm, "001", kAnyo, "00001", "00500");
}
BENCHMARK(BM_OpeningBalances500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuickSearchLetter(benchmark::State &state)
{
    Copy &c = copy();
    TFrmBusquedaRapida w(*c.dm);
    w.resize(1366, 700);
    const char letras[] = "mbsx";
    int i = 0;
    state.counters["contacts"] = c.dm->ProveedoresAux->recordCount();
    for (auto _ : state)
        w.Letra(QChar(letras[i++ % 4]));
    state.counters["shown"] = c.dm->Proveedores->recordCount();
}
BENCHMARK(BM_QuickSearchLetter)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The data module goes before the application.
    theCopy().reset();
    return 0;
}
