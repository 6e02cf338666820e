/*
 * Gives a command its picture from its id alone. The id is looked up first in a table of exact
 * names, then searched for known words, and failing both it gets a plain text page, so there is
 * always a name to work with. That name becomes an icon through the theme, with the style's file
 * picture as the fallback. AsignaIconosComandos applies the result to the registered actions that
 * have no icon yet, taking each action's object name as the id. Both tables are constant and
 * shared by all calls.
 */
#include "core/ui/CommandIcons.h"

#include "widgets/ActionRegistry.h"
#include "widgets/ProgramSetup.h"

#include <QHash>

namespace {

// By command: the picture a user of such a program would look for.
const QHash<QString, QString> &iconNames()
{
    // Built on the first call and kept until the program ends. Keys are compared exactly, upper
    // and lower case included, so they must be spelled like the action's object name: "Acercade"
    // is found, "AcercaDe" is not. A key entered twice raises no error; the later entry replaces
    // the earlier one. Different commands may share a picture, as Personal and Usuarios do.
    static const QHash<QString, QString> names = {
        // Archivo
        {QStringLiteral("Configuracion"), QStringLiteral("preferences-system")},
        {QStringLiteral("Nuevo"), QStringLiteral("document-new")},
        {QStringLiteral("AbrirObra"), QStringLiteral("document-open")},
        {QStringLiteral("FichadeObra"), QStringLiteral("document-properties")},
        {QStringLiteral("Proyectos"), QStringLiteral("x-office-document")},
        {QStringLiteral("CerrarObraAbierta"), QStringLiteral("process-stop")},
        {QStringLiteral("Personal"), QStringLiteral("system-users")},
        {QStringLiteral("MantenimientoMateriales"), QStringLiteral("package-x-generic")},
        {QStringLiteral("MantenimientoMaquinaria"), QStringLiteral("emblem-system")},
        {QStringLiteral("Clientes"), QStringLiteral("x-office-address-book")},
        {QStringLiteral("Proveedores"), QStringLiteral("address-book-new")},
        {QStringLiteral("Categorias"), QStringLiteral("format-justify-fill")},
        {QStringLiteral("Familias"), QStringLiteral("folder")},
        {QStringLiteral("Subfamilias"), QStringLiteral("folder-open")},
        {QStringLiteral("CategoriasProfesionales"), QStringLiteral("contact-new")},
        {QStringLiteral("FormasdePago"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("Bancos"), QStringLiteral("network-server")},
        {QStringLiteral("Monedas"), QStringLiteral("preferences-desktop-locale")},
        {QStringLiteral("Usuarios"), QStringLiteral("system-users")},
        {QStringLiteral("BuscaContactos"), QStringLiteral("system-search")},
        {QStringLiteral("Capitulos"), QStringLiteral("folder-saved-search")},
        {QStringLiteral("Partidas"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("ExportarAction"), QStringLiteral("document-save-as")},
        {QStringLiteral("Calendario"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("Salir"), QStringLiteral("system-log-out")},
        {QStringLiteral("ToolButton3"), QStringLiteral("system-log-out")},
        {QStringLiteral("ToolButton26"), QStringLiteral("system-log-out")},
        // Presupuesto
        {QStringLiteral("ConfeccionarPresupuesto"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("RelacionPorConceptos"), QStringLiteral("format-justify-left")},
        {QStringLiteral("Ajustar"), QStringLiteral("format-justify-center")},
        {QStringLiteral("Reorganizar"), QStringLiteral("view-refresh")},
        {QStringLiteral("ImportarBC3"), QStringLiteral("document-open")},
        {QStringLiteral("ImportarVersionAnterior"), QStringLiteral("document-open")},
        {QStringLiteral("RecalcularPto"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("EsquemadePresupuestos"), QStringLiteral("x-office-spreadsheet")},
        // Certificaciones
        {QStringLiteral("ConfeccionarCertificacion"), QStringLiteral("application-certificate")},
        {QStringLiteral("EmitirCertificacion"), QStringLiteral("mail-message-new")},
        {QStringLiteral("BorrarCertificacionEmitida"), QStringLiteral("edit-delete")},
        // Costes
        {QStringLiteral("PartesDeTrabajo"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("Ofertas"), QStringLiteral("mail-attachment")},
        {QStringLiteral("ControlPersonal"), QStringLiteral("system-users")},
        {QStringLiteral("Anticipos"), QStringLiteral("appointment-new")},
        {QStringLiteral("ControPartes"), QStringLiteral("edit-find")},
        {QStringLiteral("CostePorPartidas"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("HistoricoObra"), QStringLiteral("x-office-calendar")},
        // Facturación
        {QStringLiteral("ControldeFacturas"), QStringLiteral("x-office-document")},
        {QStringLiteral("ControldeVencimientos"), QStringLiteral("appointment-new")},
        // Informes and printing
        {QStringLiteral("GeneradorInformes"), QStringLiteral("document-print-preview")},
        {QStringLiteral("ToolButton13"), QStringLiteral("document-print")},
        // Utilidades
        {QStringLiteral("ExplorarObras"), QStringLiteral("system-file-manager")},
        {QStringLiteral("Calculadora"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("CalculadoraBtn"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("CopiadeSeguridad"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("ComprobarIntegridad"), QStringLiteral("utilities-system-monitor")},
        {QStringLiteral("BorraFicherosTemporales"), QStringLiteral("user-trash")},
        {QStringLiteral("ForzarSalida"), QStringLiteral("process-stop")},
        {QStringLiteral("ReindexarObraEnCurso"), QStringLiteral("view-refresh")},
        {QStringLiteral("ReindexarTodasLasObras"), QStringLiteral("view-refresh")},
        {QStringLiteral("ReindexarFicherosComunes"), QStringLiteral("view-refresh")},
        // Ver, Ventanas, ?
        {QStringLiteral("VerBarraMantenimientos"), QStringLiteral("preferences-desktop")},
        {QStringLiteral("VerBarraAux"), QStringLiteral("preferences-desktop")},
        {QStringLiteral("BarraNav"), QStringLiteral("preferences-desktop")},
        {QStringLiteral("WindowCascade1"), QStringLiteral("window-new")},
        {QStringLiteral("WindowTileHorizontal1"), QStringLiteral("tab-new")},
        {QStringLiteral("WindowTileVertical1"), QStringLiteral("tab-new")},
        {QStringLiteral("AcCascada"), QStringLiteral("window-new")},
        {QStringLiteral("AcMosaicoHorizontal"), QStringLiteral("tab-new")},
        {QStringLiteral("AcMosaicoVertical"), QStringLiteral("tab-new")},
        {QStringLiteral("AcOrganizarIconos"), QStringLiteral("window-new")},
        {QStringLiteral("AcMinimizarTodo"), QStringLiteral("go-bottom")},
        {QStringLiteral("AcTancaFinestra"), QStringLiteral("process-stop")},
        {QStringLiteral("ToolButton1"), QStringLiteral("preferences-desktop-wallpaper")},
        {QStringLiteral("ToolButton10"), QStringLiteral("help-browser")},
        {QStringLiteral("ToolButton28"), QStringLiteral("help-browser")},
        {QStringLiteral("ActualizacionOnLine"), QStringLiteral("software-update-available")},
        {QStringLiteral("NotasVersion"), QStringLiteral("text-x-generic")},
        {QStringLiteral("Acercade"), QStringLiteral("dialog-information")},
        {QStringLiteral("AcVerDM"), QStringLiteral("utilities-system-monitor")},
        {QStringLiteral("EnviarObra"), QStringLiteral("mail-message-new")},
        // The shared record actions and the edit actions.
        {QStringLiteral("AcNuevo"), QStringLiteral("list-add")},
        {QStringLiteral("AcGuardar"), QStringLiteral("document-save")},
        {QStringLiteral("AcBorrarRegistre"), QStringLiteral("list-remove")},
        {QStringLiteral("EditCut"), QStringLiteral("edit-cut")},
        {QStringLiteral("EditCopy"), QStringLiteral("edit-copy")},
        {QStringLiteral("EditPaste"), QStringLiteral("edit-paste")},
        {QStringLiteral("EditSelectAll"), QStringLiteral("edit-select-all")},
        {QStringLiteral("EditUndo"), QStringLiteral("edit-undo")},
        // Tool-bar buttons of their own and drop-down buttons.
        {QStringLiteral("MaterialBtn"), QStringLiteral("package-x-generic")},
        {QStringLiteral("ToolButton24"), QStringLiteral("package-x-generic")},
        {QStringLiteral("MaquinariaBtn"), QStringLiteral("emblem-system")},
        {QStringLiteral("ToolButton22"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("PersonalBtn"), QStringLiteral("system-users")},
        {QStringLiteral("ToolButton21"), QStringLiteral("package-x-generic")},
        {QStringLiteral("ToolButton23"), QStringLiteral("package-x-generic")},
        {QStringLiteral("ToolButton33"), QStringLiteral("mail-attachment")},
        {QStringLiteral("ToolButton17"), QStringLiteral("x-office-address-book")},
        {QStringLiteral("VencimientosBtn"), QStringLiteral("appointment-new")},
    };
    // Returning a reference avoids copying the table at each lookup; it stays valid because the
    // table is static.
    return names;
}

} // namespace

// Turns a command id into a theme icon name, going from the most exact source to the most general.
// The result is never empty. For example "ControPartes" is in the table and gets "edit-find",
// although the word "partes" further down would have given "accessories-text-editor".
QString CommandIconName(const QString &id)
{
    // value() gives an empty string for an unknown id, which is what sends the search on to the
    // words. An entry with an empty picture name would therefore count as not listed.
    const QString own = iconNames().value(id);
    if (!own.isEmpty())
        return own;
    // Families of commands by the words of their names.
    const QString lower = id.toLower();
    // One word and its picture. Both point to string literals, so nothing has to be freed.
    struct Rule {
        const char *word;
        const char *icon;
    };
    // The order decides, because the first word found wins. "ListadoFacturas" holds both "listado"
    // and "factura" and gets the printer, as "listado" stands first; "BorrarFactura" gets
    // "x-office-document", as "factura" stands before "borrar". A new word belongs above the more
    // general ones it must beat. Words must be in lower case, since they are compared with the
    // lowered id, and in plain ASCII, since they are read as Latin-1.
    static const Rule rules[] = {
        {"informe", "document-print"},    {"listado", "document-print"},   {"imprim", "document-print"},
        {"extracto", "document-print"},   {"posicion", "document-print"},  {"factura", "x-office-document"},
        {"fact", "x-office-document"},    {"proforma", "x-office-document"}, {"vencimiento", "appointment-new"},
        {"cuenta", "x-office-address-book"}, {"saldo", "accessories-calculator"}, {"recalcul", "accessories-calculator"},
        {"precio", "accessories-calculator"}, {"almacen", "package-x-generic"}, {"devolucion", "go-previous"},
        {"devdirecta", "go-previous"},    {"action2", "go-previous"},      {"movimiento", "go-jump"},
        {"suministro", "package-x-generic"}, {"action1", "package-x-generic"}, {"partes", "accessories-text-editor"},
        {"coste", "x-office-spreadsheet"}, {"oferta", "mail-attachment"}, {"descuento", "accessories-calculator"},
        {"traspaso", "go-jump"},          {"fecha", "x-office-calendar"},  {"bloquear", "system-lock-screen"},
        {"borrar", "edit-delete"},        {"recalculo", "accessories-calculator"}, {"cuentas", "x-office-address-book"},
        {"vencimientos", "appointment-new"},
    };
    // A word matches anywhere in the id, also inside a longer word or number: "action1" is found
    // in "Action12" too. Short words therefore catch more commands than they seem to, and a new
    // one should be tried against the ids that reach this point.
    for (const Rule &r : rules)
        if (lower.contains(QLatin1String(r.word)))
            return QLatin1String(r.icon);
    // An id with no known word ends here, and so does an empty one, which is neither in the table
    // nor contains a word.
    return QStringLiteral("text-x-generic");
}

// Makes the icon for an id without touching any action, so it also serves places that have only
// the command's name. It keeps no store of its own: each call looks up the name and asks for the
// icon again.
QIcon CommandIcon(const QString &commandId)
{
    // The name found may be absent from the desktop's theme; the style's file picture stands in
    // for it then, the same one whatever the command.
    return widgets::ThemeIcon(CommandIconName(commandId), QStyle::SP_FileIcon);
}

// Fills the gaps in the registry's actions. It must run after the actions are registered and
// named: one added later is not reached by this call, and one still without an object name gets
// the general text page. It can be run again after adding more actions, since those that already
// have an icon are passed over.
void AsignaIconosComandos(ActionRegistry &registry)
{
    // An icon set elsewhere is kept; the tables only serve actions whose icon is null. A changed
    // table entry therefore has no effect on an action that already carries a picture.
    for (QAction *a : registry.Actions())
        if (a->icon().isNull())
            a->setIcon(CommandIcon(a->objectName()));
}
