#include "core/ui/TFrmUsuariosPermisos.h"

#include "core/UsersModule.h"
#include "core/ui/MainMenuCatalogue.h"
#include "widgets/ActionRegistry.h"

#include <QHash>

std::vector<core::RightsMenuItem> ClassicRightsMenu()
{
    // Entries that take their caption from an action of the general module.
    static const QHash<QString, QString> actionCaptions = {
        {QStringLiteral("@AcTancaFinestra"), QStringLiteral("&Cerrar...")},
        {QStringLiteral("@AcAbrir"), QStringLiteral("Abrir")},
        {QStringLiteral("@AcCascada"), QStringLiteral("&Cascada")},
        {QStringLiteral("@AcMosaicoHorizontal"), QStringLiteral("Mosaico &Horizontal")},
        {QStringLiteral("@AcMosaicoVertical"), QStringLiteral("Mosaico &Vertical")},
    };
    std::vector<core::RightsMenuItem> out;
    for (const ClassicMenuEntry &e : ClassicMenuEntries()) {
        core::RightsMenuItem item;
        item.depth = e.depth;
        item.caption = QString::fromUtf8(e.caption);
        if (item.caption.isEmpty())
            item.caption = actionCaptions.value(QString::fromUtf8(e.handler));
        item.visible = e.state != MenuState::Hidden;
        out.push_back(item);
    }
    return out;
}

core::RightsMap AplicaPermisos(ActionRegistry &registry, data::Dataset &usuarios, data::Connection &general)
{
    try {
        usuarios.refresh();
        const core::UsuarioActual user = core::UsuarioActual::De(usuarios);
        const core::UserRights rights =
            user.hayUsuarios ? core::UserRights::Load(general, user.codigo) : core::UserRights();
        core::RightsMap map(ClassicRightsMenu(), rights, user.hayUsuarios, user.imprimir);
        registry.SetRights([map](const QString &key) { return map.Allowed(key); });
        return map;
    } catch (...) {
        // Unknown rights open nothing.
        registry.SetRights([](const QString &) { return false; });
        throw;
    }
}
