#include "core/ui/TFrmUsuariosPermisos.h"

#include "core/TDMGeneral.h"
#include "core/Rights.h"
#include "core/UsersModule.h"
#include "core/ui/MainMenuCatalogue.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/ActionRegistry.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QDir>
#include <QHash>
#include <QThread>

#include <optional>

namespace {

std::optional<core::RightsMap> &permisosActuales()
{
    static std::optional<core::RightsMap> map;
    return map;
}

bool g_sinPermisos = false;   // the rights could not be read: nothing a right guards opens
QString g_comando;
bool g_comandoPropio = false;

} // namespace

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
        permisosActuales() = map;
        g_sinPermisos = false;
        return map;
    } catch (...) {
        // Unknown rights open nothing.
        registry.SetRights([](const QString &) { return false; });
        permisosActuales().reset();
        g_sinPermisos = true;
        throw;
    }
}

int NivelComando(const QString &actionId)
{
    const std::optional<core::RightsMap> &map = permisosActuales();
    const QString key = RightsKeyForAction(actionId);
    if (key.isEmpty())
        return core::AccesoTotal;
    if (!map)
        return g_sinPermisos ? int(core::SinAcceso) : int(core::AccesoTotal);
    return map->Level(key);
}

void OlvidaPermisos()
{
    permisosActuales().reset();
    g_sinPermisos = false;
}

ComandoEnCurso::ComandoEnCurso(const QString &actionId, bool propio)
    : m_previo(g_comando), m_propioPrevio(g_comandoPropio)
{
    // What a command shows is checked from its first command on, before any window opened.
    InstalaControlEscrituras();
    g_comando = actionId;
    g_comandoPropio = propio;
}

ComandoEnCurso::~ComandoEnCurso()
{
    g_comando = m_previo;
    g_comandoPropio = m_propioPrevio;
}

QString ComandoActual()
{
    return g_comando;
}

bool ExigeNivelComando(data::Operacion op, const QWidget *w)
{
    if (!g_comandoPropio || g_comando.isEmpty())
        return widgets::Require(w, op);
    if (core::NivelPermite(NivelComando(g_comando), op))
        return true;
    QApplication::beep();
    data::prompt().error(data::SinPermisos(), data::caption::ErrorDatos);
    return false;
}

namespace {

// A dialog a main-window command shows (a run over the firm's data: discounts, balances,
// prices) is that command's window: it carries the command's right, and what it writes is
// checked against it rather than passing as the command's own work.
const char *const kDialogoDeComando = "bvDialogoDeComando";

class DialogosDeComando : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show || !g_comandoPropio || g_comando.isEmpty())
            return false;
        auto *d = qobject_cast<QDialog *>(o);
        if (!d || widgets::AccessWindow(d))
            return false;
        d->setProperty(kDialogoDeComando, true);
        widgets::SetWindowAccess(d, core::AccesoDeNivel(NivelComando(g_comando)));
        return false;
    }
};

// Whether the write is made from a dialog of a command (above).
bool desdeDialogoDeComando(QWidget *w)
{
    QWidget *carrier = widgets::AccessWindow(w);
    return carrier && carrier->property(kDialogoDeComando).toBool();
}

} // namespace

void InstalaControlEscrituras()
{
    static bool hecho = false;
    if (hecho)
        return;
    hecho = true;
    widgets::WatchUserWindow();
    if (qApp)
        qApp->installEventFilter(new DialogosDeComando(qApp));
    data::setWriteCheck([](const QString &file) {
        if (widgets::ReadOnlyWindows() == 0)
            return;
        if (g_comandoPropio && !desdeDialogoDeComando(widgets::UserWindow()))
            return;
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        // The run's own temporary tables (a print's, a listing's) are nobody's data.
        if (DMGeneral && !DMGeneral->CarpetaTemporal.isEmpty()
            && QDir::cleanPath(file).startsWith(QDir::cleanPath(DMGeneral->CarpetaTemporal) + QLatin1Char('/')))
            return;
        QWidget *w = widgets::UserWindow();
        if (!w || widgets::Allows(w, data::Operacion::Modificar) || widgets::Allows(w, data::Operacion::Anadir))
            return;
        throw data::DataError(data::SinPermisos());
    });
}
