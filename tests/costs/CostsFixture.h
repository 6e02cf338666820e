/*
 * Sets up a works folder in a temporary data root and keeps its cost structure, budget and
 * certification tables open for each test. Tests write rows through the helpers, call the code
 * under test with the table objects, and count what ended up in the cost structure. Questions and
 * messages go to a scripted prompt, so replies can be queued beforehand and texts read afterwards.
 * The counting helpers move the cost table's cursor, so a test must locate its row again after
 * using them.
 */
#pragma once
// A works folder with its budget, certification and cost tables open, and helpers that write
// budget rows as the budget editor stores them.

#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "support/TestDataRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace costs_test {

inline const QString kObra = QStringLiteral("001/2026");

// Filled by position in the tests, so the order of the fields matters. nivel is 0 for a root, 1
// for a chapter, 2 for a sub-chapter and 9 for an item; estat comes last so that rows without a
// state can leave it out.
struct FilaPresup {
    QString numpre, cap, subcap, master, codigo, denom;
    int nivel = 0;
    double orden = 1;
    QString estat;
};

class WorksFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = root.addWorks(QStringLiteral("Casa"));
        conn = std::make_unique<data::Connection>(folder);
        capCost = std::make_unique<data::Table>(*conn, QStringLiteral("CAPCOST.DBF"), QStringLiteral("CapCostes"));
        presup = std::make_unique<data::Table>(*conn, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
        cert = std::make_unique<data::Table>(*conn, QStringLiteral("CODCERT.DBF"), QStringLiteral("Certificacion"));
        for (data::Table *t : {capCost.get(), presup.get(), cert.get()})
            t->open();
        // Ordered by the structure's keys: works, budget, chapter, item.
        capCost->setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    }

    // Serves budget and certification alike, since both tables have these columns. ESTAT is not
    // written when empty, so such a row keeps the table's own blank value.
    static void escribe(data::Dataset &t, const FilaPresup &f)
    {
        t.append();
        t["NOBRA"].setValue(kObra);
        t["NUMPRE"].setValue(f.numpre);
        t["CAP"].setValue(f.cap);
        t["SUBCAP"].setValue(f.subcap);
        t["MASTER"].setValue(f.master);
        t["CODIGO"].setValue(f.codigo);
        t["DENOMPRE"].setValue(f.denom);
        t["NIVEL"].setValue(f.nivel);
        t["ORDEN"].setValue(f.orden);
        t["DESC1"].setValue(QStringLiteral("Texto de ") + f.denom);
        if (!f.estat.isEmpty())
            t["ESTAT"].setValue(f.estat);
        t.post();
    }
    void budget(const FilaPresup &f) { escribe(*presup, f); }
    void certRow(const FilaPresup &f) { escribe(*cert, f); }

    // A budget of one chapter with two items: root, chapter "01", items "0001" and "0002".
    void smallBudget(const QString &numpre, const QString &estat = {}, const QString &nombre = QStringLiteral("Vivienda"))
    {
        budget({numpre, "00", "0000", "00", "00", nombre, 0, 1, estat});
        budget({numpre, "01", "0000", "00", "01", "Cimentación", 1, 1});
        budget({numpre, "01", "0001", "01", "E01", "Excavación", 9, 1});
        budget({numpre, "01", "0002", "01", "E02", "Hormigón", 9, 2});
    }

    // Clears any range and filter left by the code under test, so the count covers the whole
    // table. Without a condition every row counts. The cursor ends past the last row.
    int costRows(const std::function<bool(data::Dataset &)> &which = {})
    {
        capCost->cancelRange();
        capCost->setFiltered(false);
        int n = 0;
        for (capCost->first(); !capCost->eof(); capCost->next())
            if (!which || which(*capCost))
                ++n;
        return n;
    }
    int costRowsOf(const QString &numpre)
    {
        return costRows([&](data::Dataset &d) { return d["NUMPRE"].asString() == numpre; });
    }

    bvtest::TestDataRoot root;
    QString folder;
    // The connection is declared before the tables opened on it, and so outlives them.
    std::unique_ptr<data::Connection> conn;
    std::unique_ptr<data::Table> capCost, presup, cert;
    data::ScriptedPrompt answers;
    // Puts answers in place as the prompt for as long as the fixture lives; being declared after
    // it, the scope ends first.
    data::PromptScope scope{answers};
};

} // namespace costs_test
