// Every test executable starts a QApplication on the offscreen platform, so that
// rules, windows and the report engine can all be driven without a display.
//
// BV_TEST_LOCALE (e.g. "es_ES.UTF-8") runs the tests under that system locale, as a firm in
// Spain runs the program: numbers must read and show the same whatever it is. The test
// script runs every test once more under it.
//
// Windows keep their column layouts and options in the user's settings. Each test process gets
// a settings folder of its own, so that tests running side by side, or a test run and the
// person using the machine, never read each other's layouts.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const QByteArray locale = qgetenv("BV_TEST_LOCALE"); !locale.isEmpty()) {
        qputenv("LC_ALL", locale);
        qputenv("LANG", locale);
        if (!std::setlocale(LC_ALL, locale.constData())) {
            std::fprintf(stderr, "El sistema no tiene el idioma %s (scripts/install-deps.sh lo genera)\n",
                         locale.constData());
            return 2;
        }
    }
    QTemporaryDir configHome;
    if (configHome.isValid())
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // Tests that switch on Qt's test mode keep their settings under the home folder instead
    // (~/.qttest): the process gets a home of its own as well, or two such tests running at the
    // same time would write one settings file.
    QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", home.path().toLocal8Bit());
    // Likewise the temporary files of a run (work tables, exports, run folders a test does not
    // close): they go with the process instead of piling up in the machine's temporary folder.
    QTemporaryDir tempHome;
    if (tempHome.isValid())
        qputenv("TMPDIR", tempHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
