// What a user waits for when the data folder lies on a file share, against the same on the
// local disk: the program's start up to its main window, a work report saved (the report
// and four labour and four material lines), a direct invoice of ten lines issued, and a
// certification issued (prepared and billed firm) of a works of 2,000 items, each on a copy of
// the ten-year root (TenYearRoot.h) through the program's own start-up and rules.
//
// network:1 runs the engine as it runs on a network file system (BV_NETWORK_FS=1: table
// headers and index pages through plain reads and writes under their locks, no maps);
// network:0 as on a local disk. The counters are the system calls each operation makes on the
// data folder's files (FileCalls.h): reads, writes, locks, stats, opens and all of them
// (calls). A share answers each over the network, so calls times the share's round trip is
// what the operation costs there beyond its time here; share_ms_at_0.5ms is that estimate
// for a round trip of half a millisecond, an office network's.
//
// BV_BENCH_COPY names the folder the roots' copies go into (the system's temporary folder by
// default): a folder on a mounted share times the operations on that share itself, while the
// program's own temporary files stay where TMPDIR says, on the workstation's disk.
#include "CertificationWorks.h"
#include "FileCalls.h"
#include "TenYearRoot.h"

#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "certifications/EmisionCertificacion.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/DirectInvoice.h"
#include "widgets/ProgramSetup.h"
#include "works/ObraWiring.h"
#include "works/OpenWorks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kRoundTripMs = 0.5;

// Yes to every question (issue, print); what the rules warn of is kept, and stops the run.
struct Yes : data::Prompt {
    QStringList told;
    data::Answer message(data::MessageKind kind, const QString &, const QString &text, data::Buttons) override
    {
        if (kind == data::MessageKind::Warning || kind == data::MessageKind::Error)
            told << text;
        return data::Answer::Yes;
    }
    struct Quiet : data::Progress {
        void setMaximum(int) override {}
        void setPosition(int) override {}
        void setText(const QString &) override {}
        bool cancelled() override { return false; }
    };
    std::unique_ptr<data::Progress> beginProgress(const QString &, int) override { return std::make_unique<Quiet>(); }
};

// A copy of the ten-year root for one mode, with what the operations need: the workers in
// work, the company's number, a payment form, and works "332/2014" in folder "Cert" with its
// budget certified in step and its card billing client 00001.
struct Root {
    QTemporaryDir dir{copies()};
    QString path = dir.path() + QLatin1Char('/');

    Root()
    {
        bench_root::copyProgramFolder(path);
        data::Connection general(path + QStringLiteral("General_fox"));
        {
            data::Table t(general, QStringLiteral("Personal.dbf"));
            t.open();
            data::TableLockGuard lock(t);
            for (t.first(); !t.eof(); t.next()) {
                t.edit();
                t["ENACTIVO"].setAsBoolean(true);
                t.post();
            }
            lock.release();
        }
        {
            data::Table c(general, QStringLiteral("Config.DBF"));
            c.open();
            c.first();
            c.edit();
            c["NUMERO"].setAsString(QStringLiteral("001"));
            c["RAZONSOC"].setAsString(QStringLiteral("Construcciones Bravo"));
            c.post();
        }
        append(general, QStringLiteral("FPAGO.dbf"), {{"CODIGO", "B30"}, {"DESC", "Tres recibos"}, {"NUMVTOS", 3}, {"DIASINI", 30}, {"DIAS", 30}});
        append(general, QStringLiteral("Obras.DBF"),
               {{"NUMP", bench::kCertificationWorks}, {"UBICACION", "Cert"}, {"DENOM", "Casa de campo"}, {"ACTIVA", true}});
        const QString works = path + QStringLiteral("Cert");
        bench::buildCertificationWorks(works, true, 2000);
        data::Connection w(works);
        append(w, QStringLiteral("FITPRE.DBF"),
               {{"NUMP", bench::kCertificationWorks}, {"NUMERO", "0001"}, {"DENOM", "Casa de campo"}, {"IVA", 21.0},
                {"CODICLI", "00001"}, {"ENEUROS", true}});
    }

    static QString copies()
    {
        const QString in = qEnvironmentVariable("BV_BENCH_COPY");
        return (in.isEmpty() ? QDir::tempPath() : in) + QStringLiteral("/bv-share-XXXXXX");
    }

    static void append(data::Connection &conn, const QString &table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(conn, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t[QLatin1String(f)].setValue(v);
        t.post();
    }
};

// The root of one mode and the program running on it with the works open (once an
// operation needs it).
struct Program {
    bool network;
    Root root;
    Yes answers;
    data::PromptScope scope{answers};
    StartUpSession session;
    std::unique_ptr<TDMObra> obra;
    int day = 0;
    int item = 0;

    explicit Program(bool net) : network(net)
    {
        mode(network);
        file_calls::watchFolder(root.path.toStdString());
    }
    ~Program() { end(); }

    bool run()
    {
        if (session.main && obra)
            return true;
        if (!session.main && !start(session))
            return false;
        QString carpeta, codigo;
        obra.reset(works::AbreModuloObra(works::openWorksContext(), QStringLiteral("Cert"), nullptr, carpeta, codigo));
        return obra != nullptr;
    }
    void end()
    {
        obra.reset();
        stop(session);
    }

    static void mode(bool network) { ::setenv("BV_NETWORK_FS", network ? "1" : "0", 1); }

    // The program as main() starts it, up to its main window shown and settled.
    bool start(StartUpSession &s)
    {
        StartUpOptions options = BravonettaStartUpOptions(root.path, {});
        options.prompt = &answers;
        s = StartUp(options);
        if (s.outcome != StartUpSession::Outcome::Running || !s.main)
            return false;
        BravonettaSessionStarted(s);
        QApplication::processEvents();
        return true;
    }
    static void stop(StartUpSession &s)
    {
        s.main.reset();
        s.reports.reset();
        s.general.reset();
        for (auto sub : Subsystems())
            works::UnregisterObraWiring(sub.wireObra);
        QApplication::processEvents();
    }

    TDMGeneral &dm() { return *session.general; }

    // A new report of works 001/2015 with four labour and four material lines, each posted
    // as the window posts it.
    void saveWorkReport()
    {
        data::Dataset &p = *dm().Partes;
        p.append();
        p["NOBRA"].setAsString(QStringLiteral("001/2015"));
        p["NUMPRE"].setAsString(QStringLiteral("0001"));
        p["TIPO"].setAsString(QStringLiteral("A"));
        p["DATA"].setAsDateTime(QDate(2030, 1, 1).addDays(day++));
        p.post();
        for (int i = 0; i < 4; ++i) {
            data::Dataset &l = *dm().PartesPersonal;
            l.append();
            l["CODI"].setAsString(QString::number(i + 1));
            l.post();
            data::Dataset &m = *dm().ParteMaterial;
            m.append();
            m["TIPO"].setAsString(QStringLiteral("M"));
            m["CODMAT"].setAsString(QString::fromStdString(bench_root::code("M", uint32_t(i + 1), 10)));
            m["CANT"].setAsFloat(3);
            m.post();
        }
    }

    // The working lines of a direct invoice of ten lines, as the window holds them.
    void invoiceLines(data::MemTable &l)
    {
        sales::CreaLineasFactura(dm(), l);
        for (int i = 0; i < 10; ++i) {
            l.append();
            l["ORD"].setAsFloat(i + 1);
            l["TEXT"].setAsString(QStringLiteral("Partida %1 de la reforma").arg(i + 1));
            l["CANT"].setAsFloat(1 + i % 7);
            l["PVP"].setAsFloat(12.5 + i);
            l.post();
        }
    }
    void issueInvoice(data::MemTable &lines)
    {
        sales::FacturaDirecta f;
        f.clave = sales::NumeroPropuesto(dm(), QStringLiteral("001"), QStringLiteral("D"), QDate::currentDate());
        f.tipFact = QStringLiteral("D");
        f.fecha = QDate::currentDate();
        f.cliente = QStringLiteral("00001");
        f.formaPago = QStringLiteral("B30");
        f.p.iva = 21;
        sales::EmiteFacturaDirecta(dm(), f, lines);
    }

    // One more unit certified of the next item (what the user types in the certification).
    void certifyMore()
    {
        data::Table t(*obra->DBObra, QStringLiteral("CODCERT.DBF"));
        t.setFilter(QStringLiteral("NIVEL = 9"));
        t.setFiltered(true);
        t.open();
        t.first();
        t.moveBy(item++ % 1000);
        t.edit();
        t["CANTCERT"].setAsFloat(t["CANTCERT"].asFloat() + 1);
        t.post();
    }
    // The certification prepared and billed firm, as the issue window does it.
    bool issueCertification()
    {
        const QDate hoy = QDate::currentDate();
        const certifications::Preparacion p = certifications::PreparaCertificacion(*obra, QStringLiteral("0001"), hoy);
        if (!p.preparada)
            return false;
        certifications::DatosEmision d;
        d.numEmp = QStringLiteral("001");
        d.firme = true;
        d.fechaFactura = d.fechaCierre = hoy;
        d.cliente = p.cliente;
        d.serie = QString::number(hoy.year());
        d.numero = d.numeroPropuesto = certifications::NumeroFirmePropuesto(dm(), d.numEmp, d.serie);
        d.porIva = 21;
        certifications::InterfazEmision ui;
        ui.datosFactura = [](certifications::DatosEmision &) { return true; };
        ui.imprime = [](const certifications::ResultadoEmision &) {};
        return certifications::EmiteCertificacion(dm(), *obra, QStringLiteral("0001"), d, ui).emitida;
    }
};

std::unique_ptr<Program> g_program;

// The root of `network`'s mode, made on first use; the other mode's goes first.
Program &root(bool network)
{
    if (g_program && g_program->network != network)
        g_program.reset();
    if (!g_program)
        g_program = std::make_unique<Program>(network);
    return *g_program;
}

// The program of `network`'s mode running with its works open.
Program *program(benchmark::State &state, bool network)
{
    Program &p = root(network);
    if (!p.run()) {
        state.SkipWithError("the program did not start or the works did not open");
        return nullptr;
    }
    return &p;
}

// Time and calls of the timed part of each iteration.
class Measure {
public:
    explicit Measure(benchmark::State &state) : m_state(state) {}
    void begin() { m_before = file_calls::now(); }
    void end() { m_calls = m_calls + (file_calls::now() - m_before); }
    ~Measure()
    {
        const double n = double(m_state.iterations());
        if (n == 0)
            return;
        m_state.counters["reads"] = double(m_calls.reads) / n;
        m_state.counters["writes"] = double(m_calls.writes) / n;
        m_state.counters["locks"] = double(m_calls.locks) / n;
        m_state.counters["stats"] = double(m_calls.stats) / n;
        m_state.counters["opens"] = double(m_calls.opens) / n;
        m_state.counters["calls"] = double(m_calls.total()) / n;
    }

private:
    struct Sum : file_calls::Counts {
        Sum operator+(const file_calls::Counts &o) const
        {
            Sum s;
            s.reads = reads + o.reads;
            s.writes = writes + o.writes;
            s.locks = locks + o.locks;
            s.stats = stats + o.stats;
            s.opens = opens + o.opens;
            s.syncs = syncs + o.syncs;
            return s;
        }
    };
    benchmark::State &m_state;
    file_calls::Counts m_before;
    Sum m_calls;
};

void estimate(benchmark::State &state, double seconds)
{
    const double n = double(state.iterations());
    if (n > 0)
        state.counters["share_ms_at_0.5ms"] = seconds * 1000 / n + state.counters["calls"] * kRoundTripMs;
}

// The program's start up to its main window shown, after one start left untimed.
void BM_Start(benchmark::State &state, bool network)
{
    Program &p = root(network);
    p.end();
    {
        StartUpSession warm;
        if (!p.start(warm)) {
            state.SkipWithError("the program did not start");
            return;
        }
        Program::stop(warm);
    }
    double seconds = 0;
    {
        Measure m(state);
        for (auto _ : state) {
            m.begin();
            QElapsedTimer t;
            t.start();
            StartUpSession s;
            const bool ok = p.start(s);
            seconds += t.nsecsElapsed() / 1e9;
            m.end();
            state.PauseTiming();
            Program::stop(s);
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError("the program did not start");
                break;
            }
        }
    }
    estimate(state, seconds);
    if (!p.answers.told.isEmpty())
        state.SetLabel(p.answers.told.first().toStdString());
}

void BM_SaveWorkReport(benchmark::State &state, bool network)
{
    Program *p = program(state, network);
    if (!p)
        return;
    double seconds = 0;
    {
        Measure m(state);
        for (auto _ : state) {
            m.begin();
            QElapsedTimer t;
            t.start();
            p->saveWorkReport();
            seconds += t.nsecsElapsed() / 1e9;
            m.end();
        }
    }
    estimate(state, seconds);
    if (!p->answers.told.isEmpty())
        state.SetLabel(p->answers.told.first().toStdString());
}

void BM_IssueInvoice(benchmark::State &state, bool network)
{
    Program *p = program(state, network);
    if (!p)
        return;
    data::MemTable lines(QStringLiteral("MemDetFraCli"));
    p->invoiceLines(lines);
    double seconds = 0;
    {
        Measure m(state);
        for (auto _ : state) {
            m.begin();
            QElapsedTimer t;
            t.start();
            p->issueInvoice(lines);
            seconds += t.nsecsElapsed() / 1e9;
            m.end();
        }
    }
    estimate(state, seconds);
    if (!p->answers.told.isEmpty())
        state.SetLabel(p->answers.told.first().toStdString());
}

void BM_IssueCertification(benchmark::State &state, bool network)
{
    Program *p = program(state, network);
    if (!p)
        return;
    double seconds = 0;
    {
        Measure m(state);
        for (auto _ : state) {
            state.PauseTiming();
            p->certifyMore();
            state.ResumeTiming();
            m.begin();
            QElapsedTimer t;
            t.start();
            const bool issued = p->issueCertification();
            seconds += t.nsecsElapsed() / 1e9;
            m.end();
            if (!issued) {
                state.SkipWithError("nothing was issued");
                break;
            }
        }
    }
    estimate(state, seconds);
    if (!p->answers.told.isEmpty())
        state.SetLabel(p->answers.told.first().toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The ten-year root is made in a child process, so that none of its memory stays here.
    if (const pid_t child = fork(); child == 0) {
        bench_root::programFolder();
        _exit(0);
    } else {
        int status = 0;
        waitpid(child, &status, 0);
    }
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    widgets::SetUpProgram(app);
    // Every operation on the local disk, then through the network path: one root and one
    // start of the program per mode.
    for (const bool network : {false, true}) {
        const std::string mode = network ? "/network:1" : "/network:0";
        benchmark::RegisterBenchmark(("BM_Start" + mode).c_str(), BM_Start, network)->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark(("BM_SaveWorkReport" + mode).c_str(), BM_SaveWorkReport, network)
            ->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark(("BM_IssueInvoice" + mode).c_str(), BM_IssueInvoice, network)
            ->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark(("BM_IssueCertification" + mode).c_str(), BM_IssueCertification, network)
            ->Unit(benchmark::kMillisecond)->Iterations(10);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program.reset();
    return 0;
}
