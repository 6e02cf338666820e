/*
 * Fills print menus from the report catalogue and connects each entry to what runs it. The
 * overload taking a function reads the rows, filters them by type and company and appends the
 * actions; the one taking a tag calls it with a function that starts the report launcher, then
 * marks the new actions. The window version empties and refills one menu per window before handing
 * it over.
 */
#include "core/ui/ReportMenus.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/TMdiChild.h"
#include "data/RowAccess.h"
#include "widgets/ProgramSetup.h"

#include <QMenu>

namespace core {

// A reference and not a copy, so a function assigned to the service later is the one called
// through this name.
std::function<void(QWidget *parent, int tipo)> &ImprimeInformeTipo = servicios().informes.imprimeInformeTipo;

} // namespace core

QMenu *CargaMenuInformes(int tipo, QMenu *menu, int tag)
{
    // Remembers how many entries were there before, so that only the appended ones receive the
    // tag.
    const int antes = menu ? int(menu->actions().size()) : 0;
    menu = CargaMenuInformes(tipo, menu, [tipo, tag](const QString &nombre) {
        // The launcher is looked up at the click, not while the menu is built, so it may be wired
        // afterwards.
        if (const auto &imprime = core::servicios().informes.imprimeInforme)
            imprime(nombre, tipo, tag);
    });
    // The entry's launcher path, as the entries of the main menu carry it.
    const QList<QAction *> entradas = menu->actions();
    for (int i = antes; i < entradas.size(); ++i)
        entradas[i]->setData(tag);
    return menu;
}

QMenu *CargaMenuInformes(int tipo, QMenu *menu, const std::function<void(const QString &nombre)> &ejecuta)
{
    if (!menu)
        menu = new QMenu;
    TDMGeneral *dm = DMGeneral;
    if (!dm || !dm->InfControl)
        return menu;
    // Decided once, while filling: a later change of user or rights shows only after the menu is
    // refilled. Without a users module the entries are enabled.
    const bool puede = !dm->Usuarios || core::PuedeImprimir(*dm->Usuarios);
    QString empresa;
    // With a single company every row of the catalogue is its own.
    if (dm->Configuracion && dm->Configuracion->active() && dm->Configuracion->recordCount() > 1)
        empresa = dm->Configuracion->fieldByName(QStringLiteral("NUMERO")).asString().trimmed();
    // Read around the catalogue's cursor, so that a window's range on it stays as it was.
    data::RowAccess rows(dm->BravonettaGeneral->openStore(QStringLiteral("INFCONTROL.dbf")), QStringLiteral("InfControl"));
    const int cTipo = rows.index("TIPO"), cNombre = rows.index("NOMBRE"), cInforme = rows.index("INFORME"),
              cEmp = rows.index("NUMEMP");
    const uint32_t count = rows.count();
    for (uint32_t r = 1; r <= count; ++r) {
        if (!rows.read(r) || rows.value(cTipo).toInt() != tipo)
            continue;
        const QString numEmp = rows.text(cEmp).trimmed();
        // Both sides must be filled in to exclude a row. With company "2", rows marked "2" or left
        // blank stay and a row marked "3" is skipped; the comparison is between texts, not
        // numbers.
        if (!empresa.isEmpty() && !numEmp.isEmpty() && numEmp != empresa)
            continue;
        const QString nombre = rows.text(cNombre).trimmed();
        QAction *a = menu->addAction(widgets::ThemeIcon(QStringLiteral("document-print-preview")), nombre);
        a->setToolTip(rows.text(cInforme).trimmed());
        a->setStatusTip(a->toolTip());
        a->setEnabled(puede);
        // Name and function are captured by value because the click comes long after this call has
        // returned.
        QObject::connect(a, &QAction::triggered, menu, [nombre, ejecuta] {
            if (ejecuta)
                ejecuta(QString(nombre).remove(QLatin1Char('&')));
        });
    }
    return menu;
}

void CargaMenuInformesVentana(TMdiChild &ventana, int tipo, int tag)
{
    auto *menu = ventana.findChild<QMenu *>(QStringLiteral("ImprimirMenu"), Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = new QMenu(&ventana);
        menu->setObjectName(QStringLiteral("ImprimirMenu"));
    }
    // The filling only appends, so without this each call would repeat the entries.
    menu->clear();
    ventana.SetPrintMenu(CargaMenuInformes(tipo, menu, tag));
}
