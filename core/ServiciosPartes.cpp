/*
 * Keeps the program's one set of report hooks, built on first use.
 */
#include "core/ServiciosPartes.h"

ServiciosPartes &serviciosPartes()
{
    static ServiciosPartes s;
    return s;
}
