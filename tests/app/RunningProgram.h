#pragma once
// The real program, started through its own start-up path on a test data root with one works
// folder "Casa" (after `prepare` has put anything else there), and shut down in order: windows,
// reports module, general module, the works hooks of the subsystems.

#include "support/Settle.h"
#include "support/TestDataRoot.h"

#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Table.h"
#include "data/Prompt.h"
#include "widgets/ProgramSetup.h"
#include "works/ObraWiring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <functional>
#include <initializer_list>

// How a test starts the program apart from the usual: its settings file and start-up options.
struct Arranque {
    std::function<void(core::DbFileIni &)> ini;
    std::function<void(StartUpOptions &)> opciones;
};

struct RunningProgram {
    bvtest::TestDataRoot root;
    StartUpSession session;

    explicit RunningProgram(data::Prompt &prompt, const std::function<void(bvtest::TestDataRoot &)> &prepare = {},
                            const Arranque &arranque = {})
    {
        root.withIni(arranque.ini).withGeneral();
        root.addWorks(QStringLiteral("Casa"));
        if (prepare)
            prepare(root);
        // As the program's main() does, so that its tool bars look as a user sees them.
        widgets::InstallIconTheme();
        data::setPrompt(&prompt);
        StartUpOptions options = BravonettaStartUpOptions(root.path(), {});
        options.prompt = &prompt;
        if (arranque.opciones)
            arranque.opciones(options);
        session = StartUp(options);
        EXPECT_EQ(session.outcome, StartUpSession::Outcome::Running);
        if (session.main)
            BravonettaSessionStarted(session);
    }
    ~RunningProgram()
    {
        session.main.reset();
        session.reports.reset();
        session.general.reset();
        for (auto s : Subsystems())
            works::UnregisterObraWiring(s.wireObra);
        data::setPrompt(nullptr);
    }
    TFrmMain &main() { return *session.main; }
};

// Registers the works "Casa" as 001/2026 ("Casa de campo", active) in the running program's
// register, without the register's own new-row rule; `mas` may set further fields.
inline void registerWorks(StartUpSession &session, const std::function<void(data::Dataset &)> &mas = {})
{
    data::Dataset &obras = *session.general->Obras;
    auto newRecord = obras.onNewRecord;
    obras.onNewRecord = nullptr;
    obras.append();
    obras.fieldByName("NUMP").setAsString("001/2026");
    obras.fieldByName("UBICACION").setAsString("Casa");
    obras.fieldByName("DENOM").setAsString("Casa de campo");
    obras.fieldByName("ACTIVA").setAsBoolean(true);
    if (mas)
        mas(obras);
    obras.post();
    obras.onNewRecord = newRecord;
    session.general->ObrasAux->refresh();
}

// Writes the card of the works "Casa" into its folder: 001/2026, budget 0001, "Casa de campo",
// billed by budget ("P"); `mas` may set further fields.
inline void writeWorksCard(const QString &folder, const std::function<void(data::Table &)> &mas = {})
{
    data::Connection con(folder);
    data::Table f(con, "FITPRE.DBF");
    f.open();
    f.append();
    f["NUMP"].setAsString("001/2026");
    f["NUMERO"].setAsString("0001");
    f["DENOM"].setAsString("Casa de campo");
    f["TIPOFACT"].setAsString("P");
    if (mas)
        mas(f);
    f.post();
}

// One row of a budget's tree (CODPRE.DBF) as a test writes it.
struct BudgetRow {
    const char *cap, *subcap;
    int nivel;
    const char *master, *codigo, *denom;
    double cant, premob;
};

// Appends `rows` to budget 0001 of works 001/2026 in `folder`.
inline void writeBudgetRows(const QString &folder, std::initializer_list<BudgetRow> rows)
{
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    for (const BudgetRow &r : rows) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString("0001");
        p["CAP"].setAsString(r.cap);
        p["SUBCAP"].setAsString(r.subcap);
        p["NIVEL"].setAsInteger(r.nivel);
        p["MASTER"].setAsString(r.master);
        p["CODIGO"].setAsString(r.codigo);
        p["DENOMPRE"].setAsString(r.denom);
        p["CANT"].setAsFloat(r.cant);
        p["PREMOB"].setAsFloat(r.premob);
        p.post();
    }
}

// Writes budget 0001 of works 001/2026 into `folder`: two chapters with one item each
// ("Zapata corrida" 3 x 120, "Teja curva" 40 x 25,5).
inline void writeHouseBudget(const QString &folder)
{
    writeBudgetRows(folder, {{"00", "0000", 0, "", "0001", "Presupuesto de la casa", 0, 0},
                             {"01", "0000", 1, "0001", "01", "CIMENTACION", 0, 0},
                             {"01", "0001", 9, "01", "C01", "Zapata corrida", 3, 120},
                             {"02", "0000", 1, "0001", "02", "CUBIERTA", 0, 0},
                             {"02", "0002", 9, "02", "C02", "Teja curva", 40, 25.5}});
}

// Appends to `table` (CODPRE.DBF, CODCERT.DBF) of the works folder `folder` a budget root of
// budget `numpre`, then cuts the file short inside that record: the file as a workstation that
// never finished writing leaves it (its header counts the row, its bytes are not all there).
// Mend() gives the file its bytes back (blank), so that the program can close its tables.
struct CutRow {
    uint32_t recno = 0;
    QString file;
    qint64 size = 0;
    void Mend() const { QFile(file).resize(size); }
};
inline CutRow appendCutRow(const QString &folder, const QString &table, const QString &numpre)
{
    CutRow cut;
    {
        data::Connection con(folder);
        data::Table t(con, table);
        t.open();
        t.append();
        t["NOBRA"].setAsString("001/2026");
        t["NUMPRE"].setAsString(numpre);
        t["NIVEL"].setAsInteger(0);
        t["DENOMPRE"].setAsString("Presupuesto " + numpre);
        t.post();
        cut.recno = t.recNo();
    }
    QDir dir(folder);
    for (const QString &f : dir.entryList(QDir::Files))
        if (f.compare(table, Qt::CaseInsensitive) == 0) {
            cut.file = dir.filePath(f);
            QFile file(cut.file);
            cut.size = file.size();
            EXPECT_TRUE(file.resize(cut.size - 20)) << f.toStdString();
        }
    return cut;
}
