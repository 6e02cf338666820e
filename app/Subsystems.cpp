/*
 * Keeps the table that plugs the subsystems into the program and walks it twice: once while the
 * general module is built, once for the main window. Both walks go from the top row down, so a row
 * finds the hooks of the rows above it already in place. The hooks for works modules are not run
 * in either walk; the first one only hands them over for later.
 */
#include "app/Subsystems.h"

#include "certifications/CertificationsWiring.h"
#include "certifications/ui/CertificationsUiWiring.h"
#include "costs/CostsWiring.h"
#include "costs/ui/CostsUiWiring.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/ui/PurchasingUiWiring.h"
#include "reports/ui/ReportsUiWiring.h"
#include "sales/SalesWiring.h"
#include "sales/ui/SalesUiWiring.h"
#include "updater/ui/UpdaterWiring.h"
#include "workreports/WorkReportsWiring.h"
#include "workreports/ui/WorkReportsUiWiring.h"
#include "works/ObraWiring.h"
#include "works/WorksWiring.h"
#include "works/ui/WorksUiWiring.h"

namespace {

// The core is not a row: the general module and the main window are its own classes.
const SubsystemWiring kSubsystems[] = {
    {"works", works::WireGeneral, nullptr, works::WireMainWindow},
    {"certifications", certifications::WireGeneral, certifications::WireObra, certifications::WireMainWindow},
    {"workreports", workreports::WireGeneral, workreports::WireObra, workreports::WireMainWindow},
    {"purchasing", purchasing::WireGeneral, purchasing::WireObra, purchasing::WireMainWindow},
    {"costs", costs::WireGeneral, costs::WireObra, costs::WireMainWindow},
    {"sales", sales::WireGeneral, nullptr, sales::WireMainWindow},
    {"updater", nullptr, nullptr, updater::EnlazaVentanaPrincipal},
    // Last: its report entries and print drop-downs come after every window is wired.
    {"reports", reports::WireGeneral, nullptr, reports::WireMainWindow},
};

} // namespace

std::span<const SubsystemWiring> Subsystems()
{
    // The span views a constant array of static storage, so it stays valid after the return and
    // copies nothing.
    return kSubsystems;
}

void WireSubsystemsGeneral(TDMGeneral &dm)
{
    for (const SubsystemWiring &s : Subsystems()) {
        if (s.wireGeneral)
            s.wireGeneral(dm);
        // Outside the null test above, so it runs for each row: works, sales, updater and reports
        // hand over a null pointer here.
        works::RegisterObraWiring(s.wireObra);
    }
}

void WireSubsystemsMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    // Rows without general wiring, such as the updater, are first wired here.
    for (const SubsystemWiring &s : Subsystems())
        if (s.wireMainWindow)
            s.wireMainWindow(main, dm);
}
