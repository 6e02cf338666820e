// "&Descuentos..." in the real program: a works typed in the dialog shows its stored discounts,
// and new ones, applied to the reports already made, change their lines and totals.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ui/TFrmDescuentos.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// A fixed day in the year the test runs, shared by the report and its lines.
const QDate kFecha(QDate::currentDate().year(), 1, 15);

// Appends and posts one record in a table that the caller has already opened.
void fila(data::Table &t, const QList<QPair<const char *, QVariant>> &campos)
{
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

// One works with one report, holding a labour line worth 8 × 25 = 200 and a material line worth 4
// × 10 = 40 before discount. The lines carry the works' own discounts, 10 and 4, so a change made
// through the dialog can be told apart from what was there.
void writeWorks(const QString &general)
{
    data::Connection c(general);
    {
        data::Table t(c, "Obras.DBF");
        t.open();
        fila(t, {{"NUMP", "007/2026"}, {"DENOM", "Rehabilitación Calle Alfonso I"}, {"DTOMOBRA", 10.0}, {"DTOMAT", 4.0}, {"DTOIND", 0.0}});
    }
    data::Table p(c, "Partes.dbf");
    p.open();
    fila(p, {{"NUMPART", 1}, {"NOBRA", "007/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kFecha}, {"FACT", false}});
    data::Table l(c, "PartePersonal.dbf");
    l.open();
    fila(l, {{"NUMPART", 1}, {"NOBRA", "007/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kFecha}, {"CANTFACT", 8.0},
             {"PREUFACT", 25.0}, {"DTO", 10.0}});
    data::Table m(c, "ParteMaterial.dbf");
    m.open();
    // The material table names its fields differently: the report number is NUMPARTE and the
    // report type TIPPART, while TIPO is "M" here.
    fila(m, {{"NUMPARTE", 1}, {"NOBRA", "007/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", kFecha}, {"TIPO", "M"},
             {"CANT", 4.0}, {"PREUFACT", 10.0}, {"DTOVTA", 4.0}});
}

// Call it before the command that opens the dialog: that call blocks, and the zero timer fires
// inside the dialog's own event loop. The callback must close the dialog or the command never
// returns. It runs once, and if the active modal window is not a T it is skipped silently, so a
// caller that needs it to have run must count.
template <class T>
void onModal(const std::function<void(T &)> &drive)
{
    QTimer::singleShot(0, [drive] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()))
            drive(*d);
    });
}

class DiscountsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(answers, [](bvtest::TestDataRoot &root) { writeWorks(root.general()); });
        ASSERT_TRUE(program->session.main);
        // Answers a question that may come up while the program starts. The prompts are cleared
        // after settling, so the texts checked later are the command's own.
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        program->main().resize(1366, 768);
        program->main().show();
        settle();
    }
    void TearDown() override { program.reset(); }
    TDMGeneral &dm() { return *program->session.general; }

    // Outlives the program, which is built on it: members are destroyed in reverse order.
    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(DiscountsProgram, TheMenuCommandStoresTheDiscountsAndAppliesThemToTheReports)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("Descuentos")->isEnabled());
    int shown = 0;
    onModal<TFrmDescuentos>([&](TFrmDescuentos &d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), "Descuentos por naturalezas");
        EXPECT_FALSE(d.PorMObraEdt->isEnabled());
        EXPECT_FALSE(d.NombreObraLbl->isVisible());
        d.BuscaObras->setFocus();
        // Setting the text is enough to load the works; the checks below run straight after it,
        // with no event loop turn between.
        d.BuscaObras->setText("007/2026");
        // The works' stored discounts show before they are changed.
        EXPECT_TRUE(d.PorMObraEdt->isEnabled());
        EXPECT_TRUE(d.NombreObraLbl->isVisible());
        EXPECT_EQ(d.NombreObraLbl->text(), "Rehabilitación Calle Alfonso I");
        EXPECT_EQ(d.PorMObraEdt->value(), 10);
        EXPECT_EQ(d.PorMatEdt->value(), 4);
        // The three values cover a raised discount (10 to 15), one removed (4 to 0) and a
        // fractional one where there was none (0 to 7.5).
        d.PorMObraEdt->setValue(15);
        d.PorMatEdt->setValue(0);
        d.PorIndEdt->setValue(7.5);
        // Storing the discounts in the works does not depend on this box; it is what carries them
        // to the reports already made.
        d.AplicaDto->setChecked(true);
        bvtest::Screenshot(d, "descuentos");
        d.AceptarBtnClick();
    });
    main.Acciones->Trigger("Descuentos");
    settle();
    // Proves that the dialog opened and the checks inside the callback really ran.
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(answers.texts(), QStringList{"Aplicando Descuentos en Partes..."});

    data::Connection &c = *dm().BravonettaGeneral;
    data::Table obras(c, "Obras.DBF");
    obras.setIndexFieldNames("NUMP");
    obras.open();
    ASSERT_TRUE(obras.findKey({"007/2026"}));
    EXPECT_EQ(obras["DTOMOBRA"].asFloat(), 15);
    EXPECT_EQ(obras["DTOMAT"].asFloat(), 0);
    EXPECT_EQ(obras["DTOIND"].asFloat(), 7.5);
    data::Table personal(c, "PartePersonal.dbf");
    personal.open();
    // The table holds a single line, so the record current after opening is the one to check.
    EXPECT_EQ(personal["DTO"].asFloat(), 15);
    data::Table material(c, "ParteMaterial.dbf");
    material.open();
    EXPECT_EQ(material["DTOVTA"].asFloat(), 0);
    data::Table totales(c, "TotalParte.dbf");
    totales.setIndexFieldNames("NUMPART");
    totales.open();
    ASSERT_TRUE(totales.findKey({1}));
    EXPECT_DOUBLE_EQ(totales["TOTALMOBRA"].asFloat(), 170);   // 8 h at 25 less 15 %
    // 4 × 10 with nothing taken off; the old 4 % would have left 38.40.
    EXPECT_DOUBLE_EQ(totales["TOTMAT"].asFloat(), 40);

    // Without the box and with a works that does not exist nothing more is written.
    onModal<TFrmDescuentos>([&](TFrmDescuentos &d) {
        // No such works is stored, so the discount boxes stay disabled and accepting has nothing
        // to write to.
        d.BuscaObras->setText("999/2026");
        EXPECT_FALSE(d.PorMObraEdt->isEnabled());
        d.AceptarBtnClick();
    });
    main.Acciones->Trigger("Descuentos");
    settle();
    // Reads the table again, so the check sees what is stored now and not the record fetched
    // before the second dialog.
    obras.refresh();
    ASSERT_TRUE(obras.findKey({"007/2026"}));
    EXPECT_EQ(obras["DTOMOBRA"].asFloat(), 15);
}

} // namespace
