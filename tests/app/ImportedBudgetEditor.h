#pragma once
// The running program with the works "Casa" (001/2026) holding a budget imported from a
// FIEBDC-3 file, its main window shown at 1366x768 and the budget editor opened from its menu:
// what the tests that type into the budget editor start from.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/FiebdcImport.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/budget/TFrmPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <functional>
#include <memory>

class ImportedBudgetEditor : public ::testing::Test {
protected:
    // Starts the program on a data root whose works holds the budget of `bc3` and opens the
    // budget editor on it; `w` is the editor.
    void abre(const QString &bc3)
    {
        program = std::make_unique<RunningProgram>(answers, [bc3](bvtest::TestDataRoot &root) {
            const QString folder = root.path() + "/Casa";
            writeWorksCard(folder, [](data::Table &f) { f["ENEUROS"].setAsBoolean(true); });
            data::Connection con(folder);
            works::FiebdcImportTables t(con);
            t.open();
            works::FiebdcImportOptions options;
            works::ImportaFicheroFIEBDC(t, "001/2026", bc3, options);
            t.close();
        });
        StartUpSession &session = program->session;
        ASSERT_TRUE(session.main);
        registerWorks(session);
        session.general->ObraActual = "001/2026";
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        answers.clear();
        saved = works::EligeCarpetaObra;
        works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
        savedBusca = works::BuscaObrasAbrir;
        works::BuscaObrasAbrir = nullptr;
        TFrmMain &main = program->main();
        main.resize(1366, 768);
        main.show();
        QApplication::setActiveWindow(&main);
        settle();
        ASSERT_TRUE(main.Acciones->Trigger("AcAbrir"));
        settle();
        ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarPresupuesto"));
        settle();
        w = FrmPresup.data();
        ASSERT_TRUE(w);
        answers.clear();
    }
    void TearDown() override
    {
        works::EligeCarpetaObra = saved;
        works::BuscaObrasAbrir = savedBusca;
        if (w && w->DMObra() && w->DMObra()->Presup->editing())
            w->DMObra()->Presup->cancel();
        program.reset();
        settle();
    }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
    QPointer<TFrmPresup> w;

private:
    std::function<QString()> saved;
    decltype(works::BuscaObrasAbrir) savedBusca;
};
