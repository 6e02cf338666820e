#include "widgets/ProgramSetup.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Actualizar"));
    QApplication::setOrganizationName(QStringLiteral("Bravonetta"));
    widgets::SetUpProgram(app);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Actualizar"));
    window.show();
    // Smoke runs (tests, CI) ask the program to close itself after a while.
    const int quitAfter = qEnvironmentVariableIntValue("BV_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QMainWindow::close);
    return app.exec();
}
