/*
 * The first call to copia() builds a private database folder and later calls return the same one,
 * so changes made by one caller are seen by the next. Building goes in a fixed order: copy the
 * root, append the year through a separate connection, then open the program's data module on the
 * result and set its configuration. reabre() clears FACT through that module so the same reports
 * can be used again; it restores nothing else.
 */
#pragma once
// One works of a firm's ten years of data (TenYearRoot.h) given a year of 400 open work
// reports (four labour and four material lines each, labour of categories of priced groups,
// the company grouping labour): the works' year the invoicing and proforma benchmarks work on.
//
// The reports are written on a copy of the ten-year root made for the run.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/SalesWiring.h"
#include "workreports/WorkReportsWiring.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace bench_obra {

// Cannot collide with the root's works, whose numbers run from 001 to 150 and years from 2015 to
// 2024.
inline const QString kObra = QStringLiteral("900/2026");
constexpr int kPartes = 400;

// Members are destroyed in reverse order, so the order matters: scope goes before the prompt it
// refers to, and dm before the folder holding its files.
struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;
    // Report numbers in the order written, which is also date order.
    QList<int> numeros;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        scope = std::make_unique<data::PromptScope>(prompt);
        // The connection opened inside is local and gone on return, before dm opens the same
        // folder.
        anadeAnyo(dst + "General_fox");
        dm = std::make_unique<TDMGeneral>(dst, [](TDMGeneral &g) {
            sales::WireGeneral(g);
            workreports::WireGeneral(g);
        });
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c.fieldByName("FACTAG").setAsBoolean(true);
        c.post();
    }

    // The works' year, appended under each table's lock as a firm's year of typing leaves it.
    void anadeAnyo(const QString &general)
    {
        data::Connection c(general);
        auto fila = [](data::Table &t, const QList<QPair<const char *, QVariant>> &campos) {
            t.append();
            for (const auto &[f, v] : campos)
                t[QLatin1String(f)].setValue(v);
            t.post();
        };
        {
            data::Table g(c, "GRUPOS.dbf"), p(c, "Profesiones.dbf");
            g.open();
            p.open();
            fila(g, {{"COD", "901"}, {"GRUPO", "OFICIALES BANCO"}, {"PVP", 24.0}});
            fila(p, {{"CODI", "901"}, {"DESCCURTA", "Oficial 1ª"}, {"GRUPO", "OFICIALES BANCO"}});
            fila(p, {{"CODI", "902"}, {"DESCCURTA", "Peón banco"}});
            data::Table o(c, "Obras.DBF");
            o.open();
            fila(o, {{"NUMP", kObra}, {"DENOM", "Obra del banco de pruebas"}});
        }
        data::Table partes(c, "Partes.dbf"), personal(c, "PartePersonal.dbf"), material(c, "ParteMaterial.dbf"),
            totales(c, "TotalParte.dbf");
        for (data::Table *t : {&partes, &personal, &material, &totales})
            t->open();
        // With the rows ordered by number, the last one holds the highest: at scale 1 the root
        // ends at 60000, so the new reports are 60001 to 60400.
        partes.setIndexFieldNames("NUMPART");
        partes.last();
        const int primero = partes["NUMPART"].asInteger() + 1;
        // Held through the whole loop; declared after the tables, the guards release before the
        // tables are destroyed.
        data::TableLockGuard l1(partes), l2(personal), l3(material), l4(totales);
        for (int i = 0; i < kPartes; ++i) {
            const int num = primero + i;
            numeros << num;
            // Integer division spreads 400 reports over 365 days, so some share a date: i = 0 and
            // 1 both give 1 January, and i = 399 gives day 364, 31 December.
            const QDate d = QDate(2026, 1, 1).addDays(i * 365 / kPartes);
            const QList<QPair<const char *, QVariant>> clave = {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", d}};
            fila(partes, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", num}});
            for (int k = 0; k < 4; ++k) {
                // Odd lines take 901, which has a priced group, and even ones 902, which has none.
                fila(personal, clave + QList<QPair<const char *, QVariant>>{
                                           {"NUMPART", num}, {"CODCATE", k % 2 ? "901" : "902"}, {"CANTFACT", 8.0}, {"PREUFACT", 20.0}});
                // The shared key does not fit here: this table keeps the report's type in TIPPART
                // and its number in NUMPARTE, while TIPO is the line's own.
                fila(material, QList<QPair<const char *, QVariant>>{{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", d},
                                                                    {"NUMPARTE", num}, {"TIPO", "M"},
                                                                    {"CODMAT", QString("M%1").arg(k + 1, 9, 10, QLatin1Char('0'))},
                                                                    {"DESC", QString("Material %1").arg(k + 1)}, {"CANT", 2.0},
                                                                    {"PREUFACT", 10.0}});
            }
            // Must agree with the lines above: 4 x 8 x 20 = 640 of labour and 4 x 2 x 10 = 80 of
            // material.
            fila(totales, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", num}, {"TOTALMOBRA", 640.0}, {"TOTMAT", 80.0}});
        }
    }

    // Every report of the year open again.
    void reabre()
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        t.setIndexFieldNames("NOBRA;DATA");
        // Only the first index field is given, so the range covers every date of the works. FACT
        // is not in the index, so editing it does not move rows during the walk.
        t.setRange({kObra});
        data::TableLockGuard lock(t);
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t["FACT"].setAsBoolean(false);
            t.post();
        }
    }
};

inline std::unique_ptr<Copy> g_copy;

inline Copy &copia()
{
    if (!g_copy)
        g_copy = std::make_unique<Copy>();
    return *g_copy;
}

} // namespace bench_obra
