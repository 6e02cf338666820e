/*
 * Connects the main window's command names to the sales windows, and fills the hooks through which
 * other subsystems reach sales: the supplier card's statements, the direct invoice's search and
 * the shared service table. Each command is a lambda run later, when the user picks it, so it
 * holds a guarded pointer to the main window and a plain one to the general module. Hooks kept in
 * static members outlive the main window and are therefore withdrawn when it is destroyed.
 */
#include "sales/ui/SalesUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/Servicios.h"
#include "core/ui/TFrmMain.h"
#include "sales/ui/ImprimeFactura.h"
#include "data/Dataset.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "sales/ui/TFrmBancos.h"
#include "sales/ui/TFrmCambioIVA.h"
#include "sales/ui/TFrmBusquedaRapida.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmControlVencimientos.h"
#include "sales/ui/TFrmDescuentos.h"
#include "sales/ui/TFrmExtracto.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmFacturaPartes.h"
#include "sales/ui/TFrmFormasPago.h"
#include "sales/ui/TFrmMonedas.h"
#include "sales/ui/TFrmProforma.h"
#include "sales/ui/TFrmRecSaldoInicial.h"
#include "sales/ui/TFrmVencimientos.h"
#include "widgets/DBFieldLink.h"
#include "works/ui/TFrmBuscaObras.h"

#include <QPointer>

namespace sales {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    // The QPointer turns null when the main window goes, which is why the handlers that use `m`
    // test it first. `g` has no such guard: the general module must live as long as any of these
    // handlers can run.
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("Clientes"), [m, g] {
        if (m)
            ShowMdiChild(m->MdiArea, FrmClientes, *g);
    });
    main.EnableCommand(QStringLiteral("Bancos"), [m, g] {
        if (m)
            ShowMdiChild(m->MdiArea, FrmBancos, *g);
    });
    main.EnableCommand(QStringLiteral("FormasdePago"), [m, g] {
        if (m)
            ShowMdiChild(m->MdiArea, FrmFormasPago, *g);
    });
    main.EnableCommand(QStringLiteral("Categorias"), [m, g] {
        if (m)
            MuestraCategorias(m->MdiArea, *g, true, false);
    });
    main.EnableCommand(QStringLiteral("Monedas"), [m, g] {
        if (m)
            MuestraMonedas(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("FacturaDirecta"), [m, g] {
        if (m)
            MuestraFacturaDirecta(m->MdiArea, *g, false, 1);
    });
    // Invoicing of work reports, and the same window closing reports without an invoice.
    main.EnableCommand(QStringLiteral("FactPorAdministracion"), [m, g] {
        // The last argument alone sets the window's mode: 0 invoices the reports, while 2, used by
        // BloquearPartes below, closes them without an invoice.
        if (m)
            MuestraFacturaPartes(m->MdiArea, *g, 0);
    });
    main.EnableCommand(QStringLiteral("BloquearPartes"), [m, g] {
        if (m)
            MuestraFacturaPartes(m->MdiArea, *g, 2);
    });
    // The statements of suppliers and clients, from the accounts menu and its drop-down.
    for (const char *id : {"CuentasdeProveedores", "CuentasdeProveedores2"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m)
                MuestraExtractoCuentas(m->MdiArea, *g, QStringLiteral("P"), QString());
        });
    for (const char *id : {"CuentasClientes", "CuentasdeClientes2"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m)
                MuestraExtractoCuentas(m->MdiArea, *g, QStringLiteral("C"), QString());
        });
    // The supplier card's balances open and print the supplier's statement.
    TFrmProveedores::AbreExtracto = [m, g](TFrmProveedores &, const QString &codigo) {
        if (m)
            MuestraExtractoCuentas(m->MdiArea, *g, QStringLiteral("P"), codigo);
    };
    // `m` isn't captured because the card itself is the parent of the print.
    TFrmProveedores::ImprimeExtracto = [g](TFrmProveedores &card, const QString &codigo, const QString &informe) {
        // The dates of the entries the card shows, the company in use.
        QDate desde(QDate::currentDate().year(), 1, 1), hasta = QDate::currentDate();
        QString empresa, nombre;
        RunDataAction([&] {
            data::Dataset &s = *g->Saldos;
            if (s.active() && !s.isEmpty()) {
                // The guard is taken before first() and last() move the cursor the card is
                // showing. The two end rows supply the dates, so the range covers all the entries
                // only while Saldos is in date order.
                data::CursorGuard keep(s);
                s.first();
                desde = s.fieldByName(QStringLiteral("DATAFAC")).asDate();
                s.last();
                hasta = s.fieldByName(QStringLiteral("DATAFAC")).asDate();
            }
            empresa = g->Configuracion->fieldByName(QStringLiteral("NUMERO")).asString();
            // The name is looked up in the auxiliary supplier table, which leaves the card's own
            // supplier row where it is.
            nombre = g->ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("NOM")).toString().trimmed();
        });
        ImprimeExtractoCuenta(&card, *g, empresa, QStringLiteral("P"), codigo, nombre, informe, 0, desde, hasta);
    };
    // Without this the static hooks would keep lambdas tied to a main window that no longer
    // exists. No context object is given, as the lambda touches static members only.
    QObject::connect(&main, &QObject::destroyed, [] {
        TFrmProveedores::AbreExtracto = nullptr;
        TFrmProveedores::ImprimeExtracto = nullptr;
    });
    main.EnableCommand(QStringLiteral("BuscaContactos"), [m, g] {
        if (m)
            MuestraBusquedaRapida(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("RecalcularSaldos"), [m, g] {
        if (!m)
            return;
        // The dialog lives on the stack and exec() blocks until it closes, so it is gone when the
        // handler returns. The main window is its parent here, not the MDI area.
        TFrmRecSaldoInicial dlg(*g, m);
        dlg.exec();
    });
    main.EnableCommand(QStringLiteral("Descuentos"), [m, g] {
        if (!m)
            return;
        TFrmDescuentos dlg(*g, m);
        dlg.exec();
    });
    // The proforma of work done: on the works in use, or on one chosen from the register.
    main.EnableCommand(QStringLiteral("FacturaProforma"), [m, g] {
        if (!m)
            return;
        // A works code already in use skips the chooser. A blank one counts as none after
        // trimming, and cancelling the chooser ends the command with no window opened.
        QString nobra = g->ObraActual.trimmed();
        if (nobra.isEmpty()) {
            TFrmBuscaObras f(*g, m);
            f.SoloSeleccion = true;
            if (f.exec() != QDialog::Accepted)
                return;
            // The chooser leaves the selected works on the current row of Obras, and the code is
            // copied out at once.
            RunDataAction([&] { nobra = g->Obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed(); });
        }
        MuestraProforma(m, *g, nobra);
    });
    // The invoice register and the due-date control.
    main.EnableCommand(QStringLiteral("ControldeFacturas"), [m, g] {
        if (m)
            MuestraControlFacturas(m->MdiArea, *g);
    });
    // "Buscar" of the direct invoice shows the register on the kind of its invoice.
    const int busca = TFrmFacturaDirecta::BuscaFacturas.add([](QMdiArea *area, TDMGeneral &d, const QString &tipo) {
        MuestraControlFacturas(area, d, tipo);
    });
    QObject::connect(&main, &QObject::destroyed, [busca] { TFrmFacturaDirecta::BuscaFacturas.remove(busca); });
    main.EnableCommand(QStringLiteral("ControldeVencimientos"), [m, g] {
        if (m)
            MuestraControlVencimientos(m->MdiArea, *g);
    });
    for (const char *id : {"VencimientosPagos", "VencimientosdeProveedores1"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m)
                MuestraVencimientos(m->MdiArea, *g, QStringLiteral("P"));
        });
    main.EnableCommand(QStringLiteral("VencimientosdeClientes1"), [m, g] {
        if (m)
            MuestraVencimientos(m->MdiArea, *g, QStringLiteral("C"));
    });
    // The company window reaches the VAT change through this service entry. `field` tells the
    // dialog which field it is for, and the caller's window becomes its parent.
    core::servicios().ventas.aplicarIvaClientes = [g](QWidget *parent, const QString &field) {
        TFrmCambioIVA dlg(*g, field, parent);
        dlg.exec();
    };
    // The work-report window prints the invoice that billed its report.
    core::servicios().ventas.imprimeFactura = [](const QString &numEmp, const QString &serie, const QString &numFac,
                                                 const QString &tipFact, const QString &nobra, const QString &numPre,
                                                 QWidget *owner) {
        ImprimeFactura(numEmp, serie, numFac, tipFact, nobra, numPre, owner);
    };
}

} // namespace sales
