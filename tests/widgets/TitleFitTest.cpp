// Windows of their own open wide enough for the title a window manager draws over them: their
// title, " — " and the program's name, in the title font, with the bar's icon and buttons
// beside it; whatever their layout does with their size, and when the title changes later.

#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The program's name as the window system is given it after every title, for the test.
struct DisplayName {
    QString before = QGuiApplication::applicationDisplayName();
    DisplayName() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Bravonetta")); }
    ~DisplayName() { QGuiApplication::setApplicationDisplayName(before); }
};

// The width the whole decorated title takes in the bold title font, before any decoration.
int textWidth(const QString &title)
{
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(title + QStringLiteral(" \u2014 Bravonetta"));
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(TitleFit, DialogsOpenWideEnoughForTheirDecoratedTitle)
{
    DisplayName name;
    FitTitlesOfEveryWindow();
    FitTitlesOfEveryWindow();   // once is enough; a second call changes nothing
    struct Case {
        const char *what;
        QString title;
        std::function<void(QDialog &)> build;
    };
    const Case cases[] = {
        {"a small box", QStringLiteral("Comprobación de Integridad de Datos"),
         [](QDialog &d) { (new QVBoxLayout(&d))->addWidget(new QLabel(QStringLiteral("Sí"), &d)); }},
        {"a layout fixing its size", QStringLiteral("Envío de Obra al Servicio Técnico"),
         [](QDialog &d) {
             auto *l = new QVBoxLayout(&d);
             l->addWidget(new QLabel(QStringLiteral("Obra"), &d));
             l->setSizeConstraint(QLayout::SetFixedSize);
         }},
        {"a maximum width narrower than the title", QStringLiteral("Traspaso de Partes de Trabajo a otra Obra"),
         [](QDialog &d) {
             (new QVBoxLayout(&d))->addWidget(new QLabel(QStringLiteral("De"), &d));
             d.setMaximumWidth(120);
         }},
        {"no layout", QStringLiteral("Identificación"), [](QDialog &d) { d.resize(60, 40); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDialog d;
        d.setWindowTitle(c.title);
        c.build(d);
        d.show();
        settle();
        EXPECT_GE(d.width(), textWidth(c.title) + 40) << d.width();
        // What it holds still decides its height.
        EXPECT_GE(d.height(), d.minimumSizeHint().height());
        d.hide();
        // Shown again, a layout's next pass keeps the width.
        d.adjustSize();
        d.show();
        settle();
        EXPECT_GE(d.width(), textWidth(c.title) + 40) << d.width();
    }
}

TEST(TitleFit, ALongerTitleWidensTheWindowShownAndNeverPastTheScreen)
{
    DisplayName name;
    FitTitlesOfEveryWindow();
    QDialog d;
    (new QVBoxLayout(&d))->addWidget(new QLabel(QStringLiteral("Horas"), &d));
    d.setWindowTitle(QStringLiteral("Partes"));
    d.show();
    settle();
    const int before = d.width();
    const QString longer = QStringLiteral("Trabajo real de la Obra en el Parte de Trabajo del Día");
    d.setWindowTitle(longer);
    settle();
    EXPECT_GT(d.width(), before);
    EXPECT_GE(d.width(), textWidth(longer) + 40);

    d.setWindowTitle(QString(400, QLatin1Char('M')));
    settle();
    EXPECT_LE(d.width(), 1366);
    if (QScreen *s = d.screen())
        EXPECT_LE(d.width(), s->availableGeometry().width());
}

TEST(TitleFit, WindowsWithoutATitleBarAreLeftAsTheyAre)
{
    DisplayName name;
    FitTitlesOfEveryWindow();
    QWidget bare(nullptr, Qt::Window | Qt::FramelessWindowHint);
    bare.setWindowTitle(QStringLiteral("Iniciando Aplicación con un título muy largo que nadie ve"));
    bare.resize(100, 50);
    bare.show();
    QMenu menu;
    menu.setTitle(QStringLiteral("Un menú con un título que no se dibuja en ninguna barra"));
    menu.addAction(QStringLiteral("Sí"));
    menu.popup(QPoint(0, 0));
    settle();
    EXPECT_EQ(bare.width(), 100);
    EXPECT_LT(menu.width(), textWidth(menu.title()));
    menu.close();
}
