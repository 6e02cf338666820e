// The worker card on a firm's ten years of data (TenYearRoot.h) with 3,000 safety rows
// (training, medical checks, equipment) spread over its 300 workers, each worker with a photo:
// moving the card to the next worker, with the photo shown and the three safety states read.
//
// The card writes nothing, but its rows are added to a copy of the ten-year root made for the
// run and removed afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBImage.h"
#include "workreports/WorkReportsWiring.h"
#include "workreports/ui/TFrmPersonal.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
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
            data::Connection c(dst + "General_fox");
            QImage img(320, 240, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            QByteArray foto;
            QBuffer buf(&foto);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "JPG");
            data::Table p(c, "Personal.dbf");
            p.open();
            data::TableLockGuard lock(p);
            for (p.first(); !p.eof(); p.next()) {
                p.edit();
                p.fieldByName("FOTO").setAsBytes(foto);
                p.post();
            }
            lock.release();
            data::Table ss(c, "SSPERSONAL.dbf");
            data::Table epi(c, "EPIPERSONAL.dbf");
            ss.open();
            epi.open();
            const QDate hoy = QDate::currentDate();
            for (int i = 0; i < 3000; ++i) {
                const QString codi = QStringLiteral("%1").arg(i % 300 + 1, 5, 10, QLatin1Char('0'));
                if (i % 3 == 2) {
                    epi.append();
                    epi.fieldByName("CODI").setAsString(codi);
                    epi.fieldByName("TIPOEPI").setAsString("PC");
                    epi.post();
                    continue;
                }
                ss.append();
                ss.fieldByName("CODI").setAsString(codi);
                ss.fieldByName("TIPO").setAsString(i % 3 == 0 ? "F" : "M");
                ss.fieldByName("DESCSS").setAsString("Curso " + QString::number(i));
                ss.fieldByName("FCADSS").setAsDateTime(hoy.addDays(i % 400 - 100));
                ss.post();
            }
        }
        dm = std::make_unique<TDMGeneral>(dst, workreports::WireGeneral);
    }
};

void BM_MoveCardToNextWorker(benchmark::State &state)
{
    Copy copy;
    TDMGeneral &dm = *copy.dm;
    dm.Personal->first();
    TFrmPersonal card(dm);
    card.resize(1100, 700);
    card.show();
    QApplication::processEvents();
    for (auto _ : state) {
        dm.Personal->next();
        if (dm.Personal->eof())
            dm.Personal->first();
        benchmark::DoNotOptimize(card.PersonalFoto->Picture().width());
        benchmark::DoNotOptimize(card.Estados().formacion);
    }
}
BENCHMARK(BM_MoveCardToNextWorker)->Unit(benchmark::kMillisecond);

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
