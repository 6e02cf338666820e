/*
 * Drives the shared dialogs without a user and checks what their callers get back. For the input
 * boxes a hook receives the dialog already built, fills its fields and returns the result code a
 * user would have produced. The progress window and the reindexing callback are called step by
 * step, with a key press or a click between steps to cancel.
 */
#include "widgets/TFrmProgress.h"
#include "core/ui/TFrmReindexa.h"
#include "core/ui/TInputBoxFrm.h"
#include "support/QtPrinters.h"
#include "widgets/MessageBox.h"
#include "widgets/TEditorNum.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// SetPromptDialogHook returns the hook it replaces; it is kept here and handed back at the end of
// the scope, so one block's answers do not leak into the next.
struct PromptHook {
    explicit PromptHook(PromptDialogHook h) : previous(SetPromptDialogHook(std::move(h))) {}
    ~PromptHook() { SetPromptDialogHook(std::move(previous)); }
    PromptDialogHook previous;
};
} // namespace

TEST(SharedDialogs, InputBoxQueryKeepsTheAnswerOnCancel)
{
    QString answer = QStringLiteral("antes");
    {
        PromptHook h([](QDialog &d) {
            static_cast<TInputBoxFrm &>(d).Edit1->setText(QStringLiteral("tecleado"));
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(InputBoxQuery(QStringLiteral("Entrada de Datos..."), QStringLiteral("Denominación :"), answer));
        EXPECT_EQ(answer, QStringLiteral("antes"));
    }
    {
        PromptHook h([](QDialog &) { return int(QDialog::Accepted); });
        EXPECT_TRUE(InputBoxQuery(QStringLiteral("Entrada de Datos..."), QStringLiteral("Denominación :"), answer));
        EXPECT_EQ(answer, QString());  // the edit starts empty
    }
}

TEST(SharedDialogs, InputNumberIntegerOnlyDropsDecimals)
{
    PromptHook h([](QDialog &d) {
        auto *e = d.findChild<TEditorNum *>(QStringLiteral("Editor"));
        // The comma is the decimal mark: the same text gives 12.75 with decimals allowed and 12,
        // cut and not rounded to 13, with integers only.
        e->setText(QStringLiteral("12,75"));
        return int(QDialog::Accepted);
    });
    double v = 0;
    EXPECT_TRUE(InputNumber(QStringLiteral("Nº"), QStringLiteral("Cantidad"), v, false));
    EXPECT_DOUBLE_EQ(v, 12.75);
    EXPECT_TRUE(InputNumber(QStringLiteral("Nº"), QStringLiteral("Cantidad"), v, true));
    EXPECT_DOUBLE_EQ(v, 12);
}

TEST(SharedDialogs, ProgressWindowEscRaisesTheCancelMarkOnly)
{
    TFrmProgress f;
    f.show();
    EXPECT_TRUE(f.Step(QStringLiteral("001 - Uno"), 1));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.Tag, -1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.Step(QStringLiteral("002 - Dos"), 2));
}

TEST(SharedDialogs, ReindexaFileProgressProtocol)
{
    TFrmReindexa form;
    // ReindexaFileProgress is not given a form and reaches it through this global, which is
    // cleared at the end because the form is a local.
    FrmReindexa = &form;
    data::ScriptedPrompt prompt;
    prompt.answer(data::Answer::Ok);
    data::PromptScope scope(prompt);
    form.Tag = -1;  // a cancel left over from an earlier rebuild is cleared at position 0
    EXPECT_TRUE(ReindexaFileProgress(0, 19, QString()));
    EXPECT_EQ(form.ProgressBar1->maximum(), 19);
    EXPECT_TRUE(ReindexaFileProgress(1, 19, QStringLiteral("Codpre.DBF")));
    EXPECT_EQ(form.LineaDetalleLbl->text(), QStringLiteral("Reindexando Fichero : Codpre.DBF"));
    form.CancelBtn->click();
    // The click alone shows nothing; the next progress call tells the user and returns false to
    // stop the rebuild.
    EXPECT_FALSE(ReindexaFileProgress(2, 19, QStringLiteral("MEDIC.DBF")));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Operación cancelada por el usuario")});
    FrmReindexa = nullptr;
}
