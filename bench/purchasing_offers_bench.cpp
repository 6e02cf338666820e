// An offer on a budget chapter: a chapter of 200 items (of a 10,000-item budget) taken into a
// new offer of a lines file with five supplier price columns, then the offer's lines read as
// the lines grid shows them, every supplier's price included. Goal: 500 ms.

#include "BudgetWorks.h"

#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/OfertasCapPart.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Works {
    QTemporaryDir dir;
    QString folder;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;
    std::unique_ptr<data::Connection> conn;
    std::unique_ptr<data::MemTable> capitulo;
    int ofertas = 0;

    Works()
    {
        folder = dir.path() + QStringLiteral("/Obra");
        bench::buildBudgetWorks(folder, 10000);
        scope = std::make_unique<data::PromptScope>(prompt);
        conn = std::make_unique<data::Connection>(folder);
        for (const char *prov : {"00001", "00002", "00003", "00004", "00005"})
            purchasing::AnadeColumnaProveedor(*conn, QLatin1String(prov), {});
        // The chapter as the cost dialog leaves it chosen.
        data::Table presup(*conn, QStringLiteral("CODPRE.DBF"));
        presup.open();
        capitulo = std::make_unique<data::MemTable>();
        capitulo->createFrom(presup);
        capitulo->open();
        presup.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        if (!presup.locate(QStringLiteral("NUMPRE;CODIGO"), {QStringLiteral("0001"), QStringLiteral("25")}))
            throw std::runtime_error("falta el capítulo 25");
        capitulo->append();
        for (const auto &f : presup.fields())
            capitulo->fieldByName(f->fieldName()).setValue(f->value());
        capitulo->post();
    }
};

Works &works()
{
    static Works w;
    return w;
}

void BM_ChapterOfferOf200ItemsAnd5Suppliers(benchmark::State &state)
{
    Works &w = works();
    for (auto _ : state) {
        const QString codoferta = QString::number(++w.ofertas).rightJustified(10, QLatin1Char('0'));
        data::Table lineas(*w.conn, purchasing::kLineasOferta, QStringLiteral("DetOfertaAux"));
        lineas.setIndexFieldNames(QStringLiteral("NUMPRE;CODOFERTA;CODPROV;CODIGO;CAP;SUBCAP;MASTER;ORDEN"));
        lineas.open();
        data::Table presup(*w.conn, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presup"));
        presup.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        presup.open();
        const int n = purchasing::AnadeFilasPresupuesto(lineas, presup, *w.capitulo, QStringLiteral("0001"), codoferta);
        if (n != 200)
            state.SkipWithError("the chapter did not bring 200 lines");
        // The lines grid: the offer's rows with every supplier's price.
        lineas.setRange({QStringLiteral("0001"), codoferta});
        const QStringList proveedores = purchasing::ProveedoresConColumna(lineas);
        double total = 0;
        for (lineas.first(); !lineas.eof(); lineas.next())
            for (const QString &p : proveedores)
                total += lineas.fieldByName(purchasing::ColumnaPrecioProveedor(p)).asFloat() +
                         lineas.fieldByName(QStringLiteral("CANTPRE")).asFloat();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ChapterOfferOf200ItemsAnd5Suppliers)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
