#include "widgets/ProgramSetup.h"
#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QThread>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTranslator>

#include <fontconfig/fontconfig.h>
#include <mutex>
#include <set>
#include <string>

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

// The Type 1 files whose face (family and style) fontconfig also has in an OpenType or TrueType
// file, written as the configuration's rules that reject them; `twin` gets one of those other
// files. Empty when there is none.
std::string rejectType1Twins(FcConfig *config, std::string &twin)
{
    FcPattern *any = FcPatternCreate();
    FcObjectSet *what = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_FONTFORMAT, nullptr);
    FcFontSet *all = FcFontList(config, any, what);
    FcObjectSetDestroy(what);
    FcPatternDestroy(any);
    if (!all)
        return {};
    const auto text = [](FcPattern *p, const char *object) {
        FcChar8 *v = nullptr;
        return FcPatternGetString(p, object, 0, &v) == FcResultMatch && v ? std::string(reinterpret_cast<const char *>(v))
                                                                          : std::string();
    };
    const auto face = [&](FcPattern *p) { return text(p, FC_FAMILY) + '\x1f' + text(p, FC_STYLE); };
    std::set<std::string> sfnt;
    for (int i = 0; i < all->nfont; ++i) {
        const std::string format = text(all->fonts[i], FC_FONTFORMAT);
        if (format == "CFF" || format == "TrueType") {
            sfnt.insert(face(all->fonts[i]));
            if (twin.empty())
                twin = text(all->fonts[i], FC_FILE);
        }
    }
    std::string rules;
    for (int i = 0; i < all->nfont; ++i) {
        const std::string file = text(all->fonts[i], FC_FILE);
        // A name with a pattern's or the markup's characters is left alone rather than escaped.
        if (text(all->fonts[i], FC_FONTFORMAT) != "Type 1" || !sfnt.count(face(all->fonts[i])) || file.empty() ||
            file.find_first_of("*?[]<>&\"'") != std::string::npos)
            continue;
        rules += "<glob>" + file + "</glob>";
    }
    FcFontSetDestroy(all);
    if (rules.empty())
        twin.clear();
    return rules;
}

} // namespace

void PreferOpenTypeFonts()
{
    static std::once_flag read;
    static std::string twin;   // an OpenType file, empty when nothing was left out
    std::call_once(read, [] {
        if (!FcInit())
            return;
        FcConfig *config = FcConfigGetCurrent();
        const std::string rules = rejectType1Twins(config, twin);
        if (rules.empty())
            return;
        // The configuration's fonts gathered again with the rules that leave the twins out
        // (from the caches already read).
        const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                                "<selectfont><rejectfont>" + rules + "</rejectfont></selectfont></fontconfig>";
        if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(xml.c_str()), FcFalse) ||
            !FcConfigBuildFonts(config))
            twin.clear();
    });
    // Qt's database may have read the fonts before: adding and removing a font makes it read
    // them again from the configuration now current.
    static bool told = false;
    if (told || twin.empty() || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    told = true;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(twin));
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
}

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
