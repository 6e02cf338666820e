// What every program sets up at its start: Spanish for Qt's own buttons and dialogs, and the
// icon theme of the commands.

#include "widgets/ProgramSetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

// The translators this test installed go again, so that other tests see Qt as they expect.
struct TranslatorsBack {
    ~TranslatorsBack()
    {
        for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

} // namespace

TEST(ProgramSetup, StandardButtonsSpeakSpanish)
{
    TranslatorsBack back;
    ASSERT_TRUE(widgets::InstallSpanish(*qApp)) << "qtbase_es.qm not found (package qt6-translations-l10n)";
    EXPECT_EQ(QLocale().name(), QStringLiteral("es_ES"));

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text().remove('&'), QStringLiteral("Aceptar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Sí"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove('&'), QStringLiteral("No"));

    QMessageBox message(QMessageBox::Question, QStringLiteral("Pregunta"), QStringLiteral("¿Seguro?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(message.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
}

TEST(ProgramSetup, ThemeIconsByNameWithAFallback)
{
    widgets::InstallIconTheme();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    // A name of the packaged theme.
    EXPECT_TRUE(QIcon::hasThemeIcon(QStringLiteral("document-open"))) << QIcon::themeName().toStdString();
    EXPECT_FALSE(widgets::ThemeIcon(QStringLiteral("document-open")).isNull());
    // A name no theme has: the style's picture stands in.
    EXPECT_FALSE(widgets::ThemeIcon(QStringLiteral("bravonetta-no-existe"), QStyle::SP_DirIcon).isNull());
}
