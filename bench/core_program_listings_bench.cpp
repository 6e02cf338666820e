// The listings of work reports, cost control, warehouse, invoicing of work reports, accounts
// and due dates, printed from the main window's menu as a user prints them, in the program
// started on a firm's ten years of data (ProgramOnTenYearRoot.h, at the benches' scale). The
// program puts its shipped report templates in the root's report catalogue when it starts on
// it, as it does on a new database.
//   BM_FirstPreviewPage/<command>/<listing>
//       the time from the menu command until its chooser is up (counter chooser_ms, goal
//       <= 300 ms), plus the time from the chooser's "Prev." until the preview window shows the
//       listing's first page (counter page_ms, goal <= 500 ms): the time the user waits, not
//       the time spent filling the chooser's frame. The frame is filled as a user would, with
//       the works of the root that has a budget and cost structure, and the root's last year
//       (a month of it for the labour cost). The preview is closed at its first page, which
//       stops the preparation of the rest. Counter pages: the pages shown by then.
// The label names the listing, or what the program said when it previewed nothing. Each runs on
// the root at 1, 2 and 4 times the benches' scale (names ending "/x1", "/x2", "/x4"; --scales=1
// for the first alone): the goals hold at four times a firm's ten years.
//
//     cmake --build build --target core_program_listings_bench
//     build/bench/core_program_listings_bench --benchmark_repetitions=5 \
//         --benchmark_report_aggregates_only=true
#include "ProgramOnTenYearRoot.h"

#include "report/ReportPreview.h"
#include "reports/ui/TFrameListAlmacen.h"
#include "reports/ui/TFrameListCost.h"
#include "reports/ui/TFrameListExtractos.h"
#include "reports/ui/TFrameListObras.h"
#include "reports/ui/TFrameListVencimientos.h"
#include "reports/ui/TFramePartesdeObra.h"
#include "reports/ui/TFramePersonal.h"
#include "reports/ui/TFrmSelectInformes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

using bench_program::Program;

const QDate kDesde(2024, 1, 1), kHasta(2024, 12, 31);

// A frame of a works: the program's works and the root's last year.
void obraYAnyo(TFrameListadoObra &f, Program &p)
{
    f.ObraOrigenEdt->setEditText(p.obra);
    f.FechasChk->setChecked(true);
    reports::PonFecha(f.DesdeFecha, kDesde);
    reports::PonFecha(f.HastaFecha, kHasta);
}

// How the user fills the frame of a listing before "Prev.".
using Rellena = std::function<void(TFrameListado &, Program &)>;

struct Listado {
    const char *orden;    // the menu command
    const char *nombre;   // the row of the chooser
    Rellena rellena;
};

const std::vector<Listado> &listados()
{
    static const std::vector<Listado> all = [] {
        const Rellena partes = [](TFrameListado &f, Program &p) { obraYAnyo(static_cast<TFramePartesdeObra &>(f), p); };
        const Rellena costes = [](TFrameListado &f, Program &p) { obraYAnyo(static_cast<TFrameListCost &>(f), p); };
        const Rellena personal = [](TFrameListado &f, Program &) {
            auto &fr = static_cast<TFramePersonal &>(f);
            fr.DesdeFecEdt->setDate(QDate(2024, 3, 1));
            fr.HastaFecEdt->setDate(QDate(2024, 3, 31));
        };
        const Rellena categorias = [personal](TFrameListado &f, Program &p) {
            personal(f, p);
            static_cast<TFramePersonal &>(f).CalculTotCatChk->setChecked(true);
        };
        const auto almacen = [](int tipoLista) {
            return [tipoLista](TFrameListado &f, Program &) {
                auto &fr = static_cast<TFrameListAlmacen &>(f);
                reports::PonFecha(fr.DesdeFecha, kDesde);
                reports::PonFecha(fr.HastaFecha, kHasta);
                fr.TipMovGrp->button(3)->click();
                fr.TipoList->button(tipoLista)->click();
            };
        };
        const Rellena extractos = [](TFrameListado &f, Program &) {
            auto &fr = static_cast<TFrameListExtractos &>(f);
            reports::PonFecha(fr.DesdeFecha, kDesde);
            reports::PonFecha(fr.HastaFecha, kHasta);
            // The root's entries carry no amounts: every account's balance is zero.
            fr.SaldoNoCeroChk->setChecked(false);
        };
        const Rellena vencimientos = [](TFrameListado &f, Program &) {
            auto &fr = static_cast<TFrameListVencimientos &>(f);
            reports::PonFecha(fr.DesdeFecha, kDesde);
            reports::PonFecha(fr.HastaFecha, kHasta);
            fr.PendientesChk->setChecked(false);
        };
        const Rellena posicion = [](TFrameListado &f, Program &) {
            auto &fr = static_cast<TFrameListObras &>(f);
            reports::PonFecha(fr.DesdeFecha, kDesde);
            reports::PonFecha(fr.HastaFecha, kHasta);
        };
        return std::vector<Listado>{
            // Work reports
            {"InformesDeCostes", "Listado de Partes", partes},
            {"InformesDeCostes", "Resumen de Partes", partes},
            {"ListadoControlMO", "Control de Coste de Personal", personal},
            {"ListadoControlMO", "Resumen por Categorías", categorias},
            // Cost control
            {"ListadosDeCostes", "Listado de Costes", costes},
            {"ListadosDeCostes", "Coste de Personal de la Obra", costes},
            // Warehouse
            {"ListadosAlmacen", "Movimientos por Documento", almacen(0)},
            {"ListadosAlmacen", "Movimientos por Artículo", almacen(1)},
            {"ListadosAlmacen", "Movimientos del Material", almacen(1)},
            // Invoicing of work reports: what the works cost and billed
            {"PosicionGlobal", "Posición Global", posicion},
            // Accounts and due dates
            {"ListadodeProveedores", "Extractos de Proveedores", extractos},
            {"ListadodeProveedores", "Saldos de Proveedores", extractos},
            {"ListadodeClientes", "Extractos de Clientes", extractos},
            {"ListadodeClientes", "Saldos de Clientes", extractos},
            {"ExtractosdeCuentas", "Extractos de Cuentas", extractos},
            {"ListadoVencimientos", "Vencimientos de Proveedores", vencimientos},
        };
    }();
    return all;
}

struct Medida {
    double chooser = -1, page = -1;
    int pages = 0;
    QString fallo;
};

// One print of `l` from its menu command to its first preview page.
Medida imprime(Program &p, const Listado &l)
{
    Medida m;
    p.session.general->ObraActual = p.obra;
    p.answers.clear();
    QElapsedTimer clock;
    double prevAt = -1;
    QPointer<TFrmSelectInformes> chooser;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!chooser) {
            auto *c = qobject_cast<TFrmSelectInformes *>(modal);
            if (!c)
                return;
            QApplication::processEvents();   // its first paint
            m.chooser = double(clock.nsecsElapsed()) / 1e9;
            chooser = c;
            int fila = -1;
            for (int i = 0; i < c->Filas().size(); ++i)
                if (c->Filas()[i].nombre == QString::fromUtf8(l.nombre))
                    fila = i;
            if (fila < 0 || !c->FrameListado()) {
                m.fallo = QStringLiteral("el selector no ofrece el listado");
                c->reject();
                return;
            }
            c->InformeGrd->setCurrentCell(fila, 0);
            l.rellena(*c->FrameListado(), p);
            QApplication::processEvents();
            // The preview runs its own loop: "Prev." is pressed once this slot has returned.
            QTimer::singleShot(0, c, [&, c] {
                prevAt = double(clock.nsecsElapsed()) / 1e9;
                c->PrevBtn->click();
                if (m.page < 0 && m.fallo.isEmpty())
                    m.fallo = p.answers.texts().join(QStringLiteral(" / "));
                c->reject();
            });
            return;
        }
        if (auto *preview = qobject_cast<report::ReportPreview *>(modal); preview && m.page < 0 && prevAt >= 0) {
            QApplication::processEvents();   // the first page painted
            m.page = double(clock.nsecsElapsed()) / 1e9 - prevAt;
            m.pages = preview->pageCount();
            preview->reject();
        }
    });
    clock.start();
    watch.start();
    p.main().Acciones->Trigger(QString::fromLatin1(l.orden));
    QApplication::processEvents();
    watch.stop();
    if (m.chooser < 0 && m.fallo.isEmpty())
        m.fallo = QStringLiteral("no se abrió el selector");
    return m;
}

void BM_FirstPreviewPage(benchmark::State &state, const Listado &l, double factor)
{
    Program &p = Program::get(factor);
    if (!p.running()) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::set<QWidget *> keep = p.windows();
    double chooser = 0, page = 0, pages = 0;
    for (auto _ : state) {
        const Medida m = imprime(p, l);
        p.closeWindows(keep);
        if (m.page < 0) {
            state.SkipWithError(("no preview: " + m.fallo.toStdString()).c_str());
            break;
        }
        state.SetIterationTime(m.chooser + m.page);
        chooser += m.chooser * 1e3;
        page += m.page * 1e3;
        pages += m.pages;
    }
    state.counters["chooser_ms"] = benchmark::Counter(chooser, benchmark::Counter::kAvgIterations);
    state.counters["page_ms"] = benchmark::Counter(page, benchmark::Counter::kAvgIterations);
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
    state.SetLabel(l.nombre);
}

} // namespace

int main(int argc, char **argv)
{
    // By scale, smallest first: one program per scale.
    for (double f : bench_program::scales(argc, argv))
        for (const Listado &l : listados()) {
            std::string name = std::string("BM_FirstPreviewPage/") + l.orden + "/" + l.nombre;
            for (char &c : name)
                if (c == ' ')
                    c = '_';
            benchmark::RegisterBenchmark(bench_program::atScale(name, f).c_str(),
                                         [&l, f](benchmark::State &s) { BM_FirstPreviewPage(s, l, f); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    return bench_program::runBenchmarks(argc, argv);
}
