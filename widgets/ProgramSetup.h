#pragma once

#include <functional>
// What every program of the suite sets up before its first window: the Spanish locale, Qt's
// own Spanish translations (so standard buttons and dialogs speak Spanish too) and the icon
// theme the commands take their pictures from (and the windows' own picture).

#include <QIcon>
#include <QString>
#include <QStyle>

class QCoreApplication;

class QPainter;

namespace widgets {

// The Spanish locale (es_ES) as the default and Qt's translations for it, from the folder Qt
// was installed with (or `translationsFolder` when given). False when no Spanish translation
// of Qt was found: the program still runs, with Qt's own texts in English.
bool InstallSpanish(QCoreApplication &app, const QString &translationsFolder = QString());

// The icon theme the desktop gives, with the program's own packed theme for the names it lacks;
// without one (offscreen, bare window managers) the program's theme alone. Also gives the
// program's windows their picture.
void InstallIconTheme();

// An icon of the theme by its freedesktop name; when the theme has none, the style's
// `fallback` picture.
QIcon ThemeIcon(const QString &name, QStyle::StandardPixmap fallback = QStyle::SP_FileIcon);

// A picture the theme lacks, drawn by `draw` at each size the theme's own come in (on a clear,
// antialiased square of `size` pixels).
QIcon DrawnIcon(const std::function<void(QPainter &p, int size)> &draw);

// The OpenType or TrueType file of a face where the system has the same face (family and style)
// in a Type 1 file too, as the URW base-35 fonts come: fontconfig is told to leave those Type 1
// files out, so that the faces it gives for Arial, Times New Roman or Courier New carry the
// tables the PDF writer embeds, and a template in them prints the quick way. The font
// configuration is read here (any thread may call it first, before the application exists);
// called again on the application's thread, it makes Qt's font database read the fonts again
// if it had read them before. Faces that only come as Type 1 stay.
void PreferOpenTypeFonts();

// Every program's start: InstallSpanish and InstallIconTheme.
void SetUpProgram(QCoreApplication &app);

} // namespace widgets
