/*
 * Holds the program's single set of services and reports which of them are still empty. Providers
 * assign their functions into the object that servicios() returns and callers read them from that
 * same object, so a call made before the wiring has run finds the service empty. The check reads
 * this set and the work reports' rules set together, and changes neither.
 */
#include "core/Servicios.h"

#include "core/ServiciosPartes.h"

namespace core {

Servicios &servicios()
{
    // Built on the first call and kept until the program ends; since a reference is returned, what
    // one provider assigns is seen by every later caller.
    static Servicios s;
    return s;
}

QStringList ServiciosVacios()
{
    const Servicios &s = servicios();
    const ServiciosPartes &p = serviciosPartes();
    // Each row pairs a name with whether its function holds a target at this moment, so services
    // wired later need a new call. The list is written by hand: a service added to a struct goes
    // unreported until it gets a row here. The last rows read the other set through `p` but share
    // the "partes." prefix with the windows' services.
    const std::pair<const char *, bool> todos[] = {
        {"obras.obraEnCurso", bool(s.obras.obraEnCurso)},
        {"obras.esVentanaDeObra", bool(s.obras.esVentanaDeObra)},
        {"compras.buscaProveedor", bool(s.compras.buscaProveedor)},
        {"compras.buscaMaterial", bool(s.compras.buscaMaterial)},
        {"compras.muestraMaterial", bool(s.compras.muestraMaterial)},
        {"compras.actualizaPreciosPartes", bool(s.compras.actualizaPreciosPartes)},
        {"ventas.preciosCliente", bool(s.ventas.preciosCliente)},
        {"ventas.guardaPreciosCliente", bool(s.ventas.guardaPreciosCliente)},
        {"ventas.componeFactura", bool(s.ventas.componeFactura)},
        {"ventas.aplicarIvaClientes", bool(s.ventas.aplicarIvaClientes)},
        {"ventas.guardaApunteNuevo", bool(s.ventas.guardaApunteNuevo)},
        {"ventas.refacturaPartes", bool(s.ventas.refacturaPartes)},
        {"ventas.imprimeFactura", bool(s.ventas.imprimeFactura)},
        {"ventas.importesFactura", bool(s.ventas.importesFactura)},
        {"ventas.importeLinea", bool(s.ventas.importeLinea)},
        {"informes.imprimeInforme", bool(s.informes.imprimeInforme)},
        {"informes.imprimeInformeTipo", bool(s.informes.imprimeInformeTipo)},
        {"informes.imprimeAsunto", bool(s.informes.imprimeAsunto)},
        {"informes.imprimePresupuestoObra", bool(s.informes.imprimePresupuestoObra)},
        {"informes.imprimeFichaObra", bool(s.informes.imprimeFichaObra)},
        {"informes.imprimeDocumentoAlmacen", bool(s.informes.imprimeDocumentoAlmacen)},
        {"informes.imprimePersonal", bool(s.informes.imprimePersonal)},
        {"informes.disenaInforme", bool(s.informes.disenaInforme)},
        {"informes.tablasInformes", bool(s.informes.tablasInformes)},
        {"partes.abreParte", bool(s.partes.abreParte)},
        {"partes.imprimeParte", bool(s.partes.imprimeParte)},
        {"partes.verFichaParte", bool(s.partes.verFichaParte)},
        {"partes.resumenParte", bool(s.partes.resumenParte)},
        {"costes.seleccionaCosteObra", bool(s.costes.seleccionaCosteObra)},
        {"costes.eligeCoste", bool(s.costes.eligeCoste)},
        {"partes.guardaParteNuevo", bool(p.guardaParteNuevo)},
        {"partes.reescribeTotales", bool(p.reescribeTotales)},
        {"partes.mueveStock", bool(p.mueveStock)},
        {"partes.lineaMaterialGuardada", bool(p.lineaMaterialGuardada)},
        {"partes.proyectosObra", bool(p.proyectosObra)},
        {"partes.archivaPartesObra", bool(p.archivaPartesObra)},
        {"partes.recuperaPartesObra", bool(p.recuperaPartesObra)},
    };
    QStringList vacios;
    // Names come out in table order: with just buscaProveedor unset the result is
    // "compras.buscaProveedor", and with everything wired the list is empty.
    for (const auto &[nombre, lleno] : todos)
        if (!lleno)
            vacios << QString::fromLatin1(nombre);
    return vacios;
}

} // namespace core
