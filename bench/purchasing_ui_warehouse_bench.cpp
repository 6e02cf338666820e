// The warehouse document window on a firm's ten years of data (TenYearRoot.h, 80,000 warehouse
// lines): opening it on the day's entry document of 40 lines, as the menu entry does, until its
// lines are shown.
//
// The window may write (an empty new document), so it runs on a copy of the ten-year root made
// for the run and removed afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "widgets/DBGrid.h"
#include "workreports/WorkReportsWiring.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMdiArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        scope = std::make_unique<data::PromptScope>(prompt);
        {
            // Today's entry document, without works, and its lines.
            data::Connection c(dst + "General_fox");
            data::Table cab(c, "CabExistencias.dbf");
            cab.open();
            cab.last();
            const int num = cab.fieldByName("NUM").asInteger() + 1;
            cab.append();
            cab.fieldByName("NUM").setAsInteger(num);
            cab.fieldByName("TIPO").setAsString("0");
            cab.fieldByName("DATA").setAsDateTime(QDate::currentDate());
            cab.post();
            data::Table det(c, "DetExistencias.dbf");
            det.open();
            for (int i = 0; i < 40; ++i) {
                det.append();
                det.fieldByName("NUM").setAsInteger(num);
                det.fieldByName("TIPO").setAsString("0");
                det.fieldByName("CODART").setAsString(QStringLiteral("M%1").arg(i + 1, 9, 10, QLatin1Char('0')));
                det.fieldByName("UD").setAsFloat(1 + i % 25);
                det.fieldByName("FECHA").setAsDateTime(QDate::currentDate());
                det.post();
            }
        }
        dm = std::make_unique<TDMGeneral>(dst, [](TDMGeneral &d) {
            workreports::WireGeneral(d);
            purchasing::WireGeneral(d);
        });
    }
};

void BM_OpenWindowOnTheDaysDocument(benchmark::State &state)
{
    Copy copy;
    TDMGeneral &dm = *copy.dm;
    QMdiArea area;
    area.resize(1366, 700);
    area.show();
    QApplication::processEvents();
    for (auto _ : state) {
        TFrmMovimientosAlmacen *w = purchasing::MuestraMovimientosAlmacen(&area, dm, 0);
        QApplication::processEvents();
        if (w->MovimientosGrd->DataSource() == nullptr || dm.DetExistencias->recordCount() != 40)
            state.SkipWithError("the day's document was not shown");
        state.PauseTiming();
        w->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowOnTheDaysDocument)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
