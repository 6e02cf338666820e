/*
 * Keeps one unowned pointer to the registered report window and hands it out, or null when absent
 * or inactive.
 */
#include "workreports/VentanaPartes.h"

namespace workreports {

namespace {
VentanaPartes *g_ventana = nullptr;
}

VentanaPartes *FrmPartes()
{
    return g_ventana;
}

void EstableceVentanaPartes(VentanaPartes *ventana)
{
    g_ventana = ventana;
}

VentanaPartes *VentanaActiva()
{
    return g_ventana && g_ventana->EsFormaActiva() ? g_ventana : nullptr;
}

} // namespace workreports
