#include "widgets/ProgramSetup.h"
#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTranslator>

namespace widgets {

namespace {

// The commands' pictures packed into the program (see widgets/CMakeLists.txt), and the
// installed theme they come from, for a build made without it.
const QString kProgramIcons = QStringLiteral(":/icons");
const QString kProgramTheme = QStringLiteral("Bravonetta");
const QString kInstalledTheme = QStringLiteral("Tango");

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
    const QString desktopTheme = QIcon::themeName();
    const bool desktopGivesOne = !desktopTheme.isEmpty() && desktopTheme != QLatin1String("hicolor");
    if (QFileInfo::exists(QStringLiteral(":/icons/%1/index.theme").arg(kProgramTheme))) {
        if (desktopGivesOne && themeInstalled(desktopTheme)) {
            // A desktop session's own theme goes first; the program's stands in for the names
            // it lacks.
            QStringList paths = QIcon::themeSearchPaths();
            if (!paths.contains(kProgramIcons))
                paths.prepend(kProgramIcons);
            QIcon::setThemeSearchPaths(paths);
        } else {
            // Offscreen and on bare window managers: the program's theme alone, nothing of the
            // system's to walk for a name it lacks.
            QIcon::setThemeSearchPaths({kProgramIcons});
            QIcon::setThemeName(kProgramTheme);
        }
        QIcon::setFallbackThemeName(kProgramTheme);
    } else {
        // A build without the packed theme: the installed one from the system's icon folders.
        // Without a desktop's platform theme Qt looks only in its own resources, so the
        // system's folders go after them.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        roots << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
        for (const QString &root : roots) {
            const QString icons = QDir(root).filePath(QStringLiteral("icons"));
            if (!paths.contains(icons) && QFileInfo(icons).isDir())
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        if (!desktopGivesOne || !themeInstalled(desktopTheme))
            QIcon::setThemeName(kInstalledTheme);
        QIcon::setFallbackThemeName(kInstalledTheme);
    }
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

QIcon DrawnIcon(const std::function<void(QPainter &p, int size)> &draw)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void SetUpProgram(QCoreApplication &app)
{
    InstallSpanish(app);
    InstallIconTheme();
    FitTitlesOfEveryWindow();
}

} // namespace widgets
