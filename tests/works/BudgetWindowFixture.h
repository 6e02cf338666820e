#pragma once
// The program's main window on a data root with the works "Casa" (001/2026) registered, its
// company with VAT rates and two decimals everywhere, and the works subsystem's main-window
// wiring: what the budget window tests start from. Settings go to a folder of the test's own
// when `aislaAjustes` (column layouts and window settings of other tests run beside it).

#include "support/Settle.h"
#include "support/TestDataRoot.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "widgets/ProgramSetup.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/WorksWiring.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/WorksUiWiring.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

namespace workstest {

using ::settle;

class BudgetWindowFixture : public startup_test::ProgramFolder {
protected:
    // `prefijo` names the test's settings; the works chooser answers from `choices`.
    void Prepara(const char *prefijo, bool aislaAjustes = true)
    {
        QStandardPaths::setTestModeEnabled(true);
        if (aislaAjustes)
            for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
                QSettings::setPath(format, QSettings::UserScope, settingsDir.path());
        ProgramFolder::SetUp();
        if (aislaAjustes)
            widgets::InstallIconTheme();   // as the program's main() does
        withDatabase();
        title = QLatin1String(prefijo) + QUuid::createUuid().toString(QUuid::Id128).left(8);
        withIni([this](core::DbFileIni &i) { i.name = title; });
        savedChooser = works::EligeCarpetaObra;
        works::EligeCarpetaObra = [this] { return choices.isEmpty() ? QString() : choices.takeFirst(); };

        dm = std::make_unique<TDMGeneral>(root, works::WireGeneral);
        dm->Configuracion->append();
        dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
        dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
        for (const char *f : {"DECCANTPRE", "DECPRPRE", "DECTOTPRE"})
            if (dm->Configuracion->findField(f))
                dm->Configuracion->fieldByName(f).setAsInteger(2);
        dm->Configuracion->post();
        main = std::make_unique<TFrmMain>(*dm);
        // The works subsystem's own main-window wiring: the budget window registers itself.
        works::WireMainWindow(*main, *dm);
        main->resize(1366, 768);
        main->show();
        bvtest::copyFolder(bvtest::templateWorks(), root + "Casa");
        workstest::addObra(*dm->Obras, "001/2026", "Casa", true, "Casa de campo");
    }
    void TearDown() override
    {
        main.reset();
        settle();
        for (int tag : {0, 1, 2})
            RegistraVentanaObra(tag, {});
        works::EligeCarpetaObra = savedChooser;
        works::SetOpenWorksContext({});
        dm.reset();
        QSettings(QStringLiteral("Bravonetta"), title).clear();
    }

    QTemporaryDir settingsDir;
    QString title;
    QStringList choices;
    std::function<QString()> savedChooser;
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TFrmMain> main;
};

} // namespace workstest
