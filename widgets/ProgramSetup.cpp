#include "widgets/ProgramSetup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace widgets {

namespace {

const QString kPackagedTheme = QStringLiteral("Tango");

bool themeInstalled(const QString &name)
{
    for (const QString &root : QIcon::themeSearchPaths())
        if (QFileInfo::exists(QDir(root).filePath(name + QStringLiteral("/index.theme"))))
            return true;
    return false;
}

} // namespace

bool InstallSpanish(QCoreApplication &app, const QString &translationsFolder)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(spanish);
    const QString folder =
        translationsFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : translationsFolder;
    // Owned by the application: the texts are needed as long as it runs.
    auto *qt = new QTranslator(&app);
    if (!qt->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete qt;
        return false;
    }
    app.installTranslator(qt);
    return true;
}

void InstallIconTheme()
{
    // Without a desktop's platform theme (offscreen, bare window managers) Qt looks only in its
    // own resources: the system's icon folders go after them.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    roots << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    for (const QString &root : roots) {
        const QString icons = QDir(root).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    // A desktop session names its own theme; offscreen and on bare window managers there is
    // none, and the packaged theme stands in. It is also the fallback for names a desktop
    // theme lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")
        || !themeInstalled(QIcon::themeName()))
        QIcon::setThemeName(kPackagedTheme);
    QIcon::setFallbackThemeName(kPackagedTheme);
    // The suite's windows carry its own picture (a house: the firms build them), not the
    // toolkit's logo that windows without an icon show in their title bars.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::windowIcon().isNull()
        && QIcon::hasThemeIcon(QStringLiteral("go-home")))
        QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("go-home")));
}

QIcon ThemeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app->style()->standardIcon(fallback);
    return {};
}

void SetUpProgram(QCoreApplication &app)
{
    InstallSpanish(app);
    InstallIconTheme();
}

} // namespace widgets
