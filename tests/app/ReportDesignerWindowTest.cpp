// The report designer as the main window's "Generador de Informes..." opens it on a shipped
// template: every command of its tool bar shows a picture of its own, keeps its name as caption
// and tip, and does what it says.

#include "ShownProgram.h"
#include "support/Screenshot.h"

#include "report/ReportDesigner.h"
#include "widgets/ProgramSetup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

using report::BandType;
using report::ObjectType;
using report::ReportDesigner;

QAction *command(QToolBar *bar, const QString &text)
{
    for (QAction *a : bar->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no command " << text.toStdString();
    return nullptr;
}

// What a run of the tool bar's commands leaves behind, checked from inside the modal designer.
void checkToolBar(ReportDesigner &d, const QString &file, QStringList &opened)
{
    auto *bar = d.findChild<QToolBar *>(QStringLiteral("DesignerBar"));
    ASSERT_TRUE(bar);

    const QStringList texts = {"Guardar",          "Página...",         "Añadir banda",     "Texto",    "Imagen",
                               "Línea",            "Rectángulo",        "Rectángulo redondeado",       "Texto enriquecido",
                               "Código de barras", "Campo...",          "Expresión...",     "Variables...", "Eliminar"};
    QStringList shown;
    QList<QImage> pictures;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator() || !a->text().size())
            continue;
        shown << a->text();
        EXPECT_EQ(a->toolTip(), a->text());
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        const QImage picture = a->icon().pixmap(QSize(22, 22)).toImage();
        EXPECT_FALSE(picture.isNull()) << a->text().toStdString() << " has no picture";
        EXPECT_FALSE(pictures.contains(picture)) << a->text().toStdString() << " shares its picture";
        pictures << picture;
        // Shown as a picture with its name: nothing on the bar is text alone.
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
        ASSERT_TRUE(button);
        EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
    }
    EXPECT_EQ(shown, texts);

    // Every command at work, on a page that starts with no band of the kind added.
    report::ReportTemplate &t = d.workingTemplate();
    const qsizetype bands = t.bands.size();
    command(bar, QStringLiteral("Añadir banda"))->trigger();
    ASSERT_EQ(t.bands.size(), bands + 1);
    const int band = d.selectedBand();
    ASSERT_GE(band, 0);
    struct Kind {
        const char *text;
        ObjectType type;
    };
    const Kind kinds[] = {{"Texto", ObjectType::Text},
                          {"Imagen", ObjectType::Picture},
                          {"Línea", ObjectType::Line},
                          {"Rectángulo", ObjectType::Rectangle},
                          {"Rectángulo redondeado", ObjectType::RoundRectangle},
                          {"Texto enriquecido", ObjectType::RichText},
                          {"Código de barras", ObjectType::Barcode}};
    for (const Kind &k : kinds) {
        d.selectBand(band);
        const qsizetype before = t.bands[band].objects.size();
        command(bar, QString::fromUtf8(k.text))->trigger();
        ASSERT_EQ(t.bands[band].objects.size(), before + 1) << k.text;
        EXPECT_EQ(t.bands[band].objects.last().type, k.type) << k.text;
    }
    const qsizetype objects = t.bands[band].objects.size();
    d.selectObject(band, int(objects) - 1);
    command(bar, QStringLiteral("Eliminar"))->trigger();
    EXPECT_EQ(t.bands[band].objects.size(), objects - 1);

    // The dialogs open (and are closed unchanged by the test's closer).
    d.selectObject(band, 0);
    for (const char *text : {"Página...", "Campo...", "Expresión...", "Variables..."}) {
        const qsizetype was = opened.size();
        command(bar, QString::fromUtf8(text))->trigger();
        EXPECT_EQ(opened.size(), was + 1) << text << " opened no dialog";
    }

    QFile::remove(file);
    command(bar, QStringLiteral("Guardar"))->trigger();
    EXPECT_TRUE(d.saved());
    EXPECT_TRUE(QFileInfo::exists(file));

    // The whole bar fits the room a 1366x768 screen leaves the designer (less its frame and
    // title): no command hidden behind the overflow arrow.
    d.resize(QSize(1366, 768) - QSize(16, 48));
    settle();
    for (QToolButton *b : bar->findChildren<QToolButton *>())
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
            EXPECT_FALSE(b->isVisible()) << "commands overflow the tool bar";
    d.resize(1366, 768);
    settle();
    bvtest::Screenshot(d, QStringLiteral("report_designer_toolbar"));
}

} // namespace

TEST(ReportDesignerWindow, TheToolBarShowsAPictureForEveryCommandAndEachWorks)
{
    apptest::ShownProgram shown;
    TDMGeneral &dm = shown.dm();
    const QStringList templates = QDir(dm.CarpetaInformes).entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(templates.isEmpty()) << "no shipped template in " << dm.CarpetaInformes.toStdString();
    const QString file = QDir(dm.CarpetaInformes).filePath(templates.first());

    QStringList opened;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (w && !qobject_cast<ReportDesigner *>(w) && !qobject_cast<QFileDialog *>(w)) {
            opened << w->windowTitle();
            w->reject();
        }
    });
    bool checked = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(w)) {
            // Typed into the name box, as a user does: the folder's listing is read in the
            // background and may not be there yet.
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(file);
            static_cast<QDialog *>(files)->accept();
            return;
        }
        auto *d = qobject_cast<ReportDesigner *>(w);
        if (!d)
            return;
        driver.stop();
        checkToolBar(*d, file, opened);
        checked = true;
        d->reject();
    });
    closer.start();
    driver.start();
    QTimer::singleShot(20000, [&] {
        // A dialog the test does not know: let the test fail instead of hanging.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    ASSERT_TRUE(shown.main().Acciones->Trigger(QStringLiteral("GeneradorInformes")));
    settle();
    closer.stop();
    driver.stop();
    EXPECT_TRUE(checked) << "the designer did not open";
}
