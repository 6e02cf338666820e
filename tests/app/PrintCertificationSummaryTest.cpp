// The certification summary by chapters in the real program: a works with three issued
// certifications, opened from the main window; the main menu's "Resumen por Capítulos" asks the
// certification print options and previews, per first-level chapter, what was certified before,
// this certification and the amount to origin, the summary and the certifications before it.

#include "RunningProgram.h"
#include "../works/ModalScript.h"

#include "certifications/ui/TImpCertificFrame.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "works/OpenWorks.h"
#include "works/ui/MainWindowWiring.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Two chapters; C01 certified 10 then 5, C02 4 in the third, C03 4 then 1, X01 (not in the
// budget) 1 in the second. Per chapter, budget / before / this one / to origin at the third:
//   01 MOVIMIENTO DE TIERRAS  2.500,00   1.500,00   200,00   1.700,00   68,00 %
//   02 ESTRUCTURA             1.000,00     830,00   200,00   1.030,00  103,00 %
void escribeObra(const QString &folder)
{
    // Writes straight into the tables of `folder`, one posted row at a time. Four tables have to
    // agree with each other: the item quantities in CODCERT are the sums of the RESCERT rows, and
    // the TABCERT amounts are those quantities at the item prices. Changing a quantity or price
    // here means recomputing the others and the texts the first test expects.
    data::Connection c(folder);
    // One line of the works, shared by budget and certification: level 0 is the root, 1 a chapter,
    // 9 an item, and `master` holds the code of the parent.
    struct Row {
        const char *cap, *subcap;
        int nivel;
        const char *master, *codigo, *denom;
        // `cant` is the budgeted quantity and `cantcert` the quantity certified to origin, both at
        // the unit price `premob`. C01 gives 20 x 100 = 2.000 budgeted and 15 x 100 = 1.500
        // certified.
        double orden, cant, premob, cantcert;
    };
    const Row rows[] = {{"00", "0000", 0, "", "0001", "Vivienda", 0, 0, 0, 0},
                        {"01", "0000", 1, "0001", "01", "MOVIMIENTO DE TIERRAS", 1, 0, 0, 0},
                        {"01", "0001", 9, "01", "C01", "Excavación en zanjas", 1, 20, 100, 15},
                        {"01", "0002", 9, "01", "C02", "Relleno de tierras", 2, 10, 50, 4},
                        {"02", "0000", 1, "0001", "02", "ESTRUCTURA", 2, 0, 0, 0},
                        {"02", "0003", 9, "02", "C03", "Forjado unidireccional", 1, 5, 200, 5},
                        {"02", "0004", 9, "02", "X01", "Refuerzo de viga", 2, 0, 30, 1}};
    data::Table pre(c, "CODPRE.DBF"), cer(c, "CODCERT.DBF");
    pre.open();
    cer.open();
    for (const Row &r : rows)
        for (data::Table *t : {&pre, &cer}) {
            // X01 goes into the certification alone, so chapter 02 can be certified above its
            // budget: 5 x 200 + 1 x 30 = 1.030 against 1.000.
            if (t == &pre && QLatin1String(r.codigo) == QLatin1String("X01"))
                continue;
            t->append();
            (*t)["NOBRA"].setAsString("001/2026");
            (*t)["NUMPRE"].setAsString("0001");
            (*t)["CAP"].setAsString(QLatin1String(r.cap));
            (*t)["SUBCAP"].setAsString(QLatin1String(r.subcap));
            (*t)["NIVEL"].setAsInteger(r.nivel);
            (*t)["MASTER"].setAsString(QLatin1String(r.master));
            (*t)["CODIGO"].setAsString(QLatin1String(r.codigo));
            (*t)["DENOMPRE"].setAsString(QString::fromUtf8(r.denom));
            (*t)["ORDEN"].setAsFloat(r.orden);
            (*t)["PREMOB"].setAsFloat(r.premob);
            (*t)["UD"].setAsString("m3");
            // The two tables share the other fields but keep the quantity under different names.
            if (t == &pre)
                (*t)["CANT"].setAsFloat(r.cant);
            else
                (*t)["CANTCERT"].setAsFloat(r.cantcert);
            t->post();
        }
    data::Table res(c, "RESCERT.dbf");
    res.open();
    // Each tuple is one item's quantity within one certification, not a running total: C01 has 10
    // in the first and 5 in the second, which add up to the 15 in CODCERT. MASTER and SUBCAP
    // together tie the row to its item.
    for (auto [master, subcap, orden, num, cant] :
         {std::tuple{"01", "0001", 1.0, 1, 10.0}, std::tuple{"01", "0001", 1.0, 2, 5.0}, std::tuple{"02", "0003", 1.0, 2, 4.0},
          std::tuple{"02", "0004", 2.0, 2, 1.0}, std::tuple{"01", "0002", 2.0, 3, 4.0}, std::tuple{"02", "0003", 1.0, 3, 1.0}}) {
        res.append();
        res["NOBRA"].setAsString("001/2026");
        res["NUMPRE"].setAsString("0001");
        res["MASTER"].setAsString(QLatin1String(master));
        res["SUBCAP"].setAsString(QLatin1String(subcap));
        res["NIVEL"].setAsInteger(9);
        res["ORDEN"].setAsFloat(orden);
        res["NUMCERT"].setAsInteger(num);
        res["CANT"].setAsFloat(cant);
        res.post();
    }
    data::Table tab(c, "TABCERT.DBF");
    tab.open();
    // `neto` accumulates and `imp` is the certification's own amount: the second adds 5 x 100 + 4
    // x 200 + 1 x 30 = 1.330 to 1.000, giving 2.330, and the third adds 4 x 50 + 1 x 200 = 400,
    // giving 2.730.
    for (auto [num, neto, imp, day] : {std::tuple{1, 1000.0, 1000.0, QDate(2026, 3, 31)}, std::tuple{2, 2330.0, 1330.0, QDate(2026, 4, 30)},
                                       std::tuple{3, 2730.0, 400.0, QDate(2026, 5, 29)}}) {
        tab.append();
        tab["NOBRA"].setAsString("001/2026");
        tab["NUMPRE"].setAsString("0001");
        tab["NUMCERT"].setAsInteger(num);
        tab["NETO"].setAsFloat(neto);
        tab["IMPORT"].setAsFloat(imp);
        tab["TOTACUM"].setAsFloat(neto);
        tab["PORCA"].setAsFloat(100);
        // All three are marked as issued, which is the kind of certification the dialog is later
        // told to print.
        tab["EMIT"].setAsBoolean(true);
        tab["DATA"].setAsDateTime(day);
        tab.post();
    }
    // The works card carries the same works and budget numbers as the other tables, but under NUMP
    // and NUMERO.
    data::Table f(c, "FITPRE.DBF");
    f.open();
    f.append();
    f["NUMP"].setAsString("001/2026");
    f["NUMERO"].setAsString("0001");
    f["DENOM"].setAsString("Vivienda en Chinchilla");
    f["NOM1"].setAsString("Promociones Almansa, S.A.");
    f["ENEUROS"].setAsBoolean(true);
    f.post();
}

QString textoPdf(const QString &pdf)
{
    // Needs the `pdftotext` command on the path. If it can't start, or the PDF was never written,
    // the result is an empty string and the text checks of the tests fail instead of this
    // function.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    // The PDF's "fi" and "fl" ligatures read back as the two letters.
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xFB01), "fi").replace(QChar(0xFB02), "fl").simplified();
}

// The text between `desde` (included) and `hasta`, blanks collapsed.
QString tramo(const QString &text, const QString &desde, const QString &hasta)
{
    const int a = text.indexOf(desde);
    // The end mark is searched after the start mark, so an earlier appearance of `hasta` in the
    // page is ignored. When either mark is missing the result is a null string, which no expected
    // text equals.
    const int b = a < 0 ? -1 : text.indexOf(hasta, a + desde.size());
    return a < 0 || b < 0 ? QString() : text.mid(a, b - a).simplified();
}


// What the program prints: the works written by `escribe` opened from the main window, the
// main menu's "Resumen por Capítulos" previewed with issued certifications, chapters only.
struct Impresion {
    bool ofrecido = false;   // the main menu's entry, enabled
    // `dialogos` counts the dialogs the script met, `previas` the calls to the preview hook, and
    // `numero` keeps the certification number the dialog proposed before anything was changed.
    int dialogos = 0, previas = 0, numero = 0;
    QString texto, avisos;
};

// Shared by both tests, which differ in the works that `escribe` writes. Failures come back as
// values left at their defaults, so the caller has to check `ofrecido` and `previas` before
// trusting `texto`.
Impresion imprimeResumen(const std::function<void(const QString &)> &escribe)
{
    Impresion out;
    // Set before the program starts, so that the standard paths it asks for are the test ones and
    // not those of the user.
    QStandardPaths::setTestModeEnabled(true);
    data::ScriptedPrompt answers;
    // The works go into the folder "Casa" under the test's data root, the same name the folder
    // chooser returns below. The two must stay equal or the works won't be found when opening.
    RunningProgram program(answers, [&](bvtest::TestDataRoot &root) { escribe(root.path() + "/Casa"); });
    StartUpSession &session = program.session;
    // Returning here leaves `ofrecido` false, and no global hook has been replaced yet, so there
    // is nothing to restore.
    if (!session.main)
        return out;
    registerWorks(session);
    session.general->ObraActual = "001/2026";
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    settle();
    answers.clear();

    // These hooks are global to the process: they are kept here and put back at the end so that
    // the next test finds them as they were.
    const auto eligeGuardado = works::EligeCarpetaObra;
    const auto buscaGuardado = works::BuscaObrasAbrir;
    works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
    works::BuscaObrasAbrir = nullptr;
    TFrmMain &main = program.main();
    main.resize(1366, 768);
    main.show();
    settle();
    main.Acciones->Trigger("AcAbrir");
    settle();

    // The new database's catalogue lists the summary among the certification reports, and the
    // main menu offers it.
    QAction *entrada = nullptr;
    // The entry is looked up by its visible text, accent included; if it isn't in the menu,
    // `entrada` stays null and `ofrecido` ends up false.
    for (QAction *a : main.ReportEntries())
        if (a->text() == QStringLiteral("Resumen por Capítulos"))
            entrada = a;
    out.ofrecido = works::ObrasAbiertas() == 1 && entrada && entrada->isEnabled();
    if (out.ofrecido) {
        // The folder and the PDF in it vanish at the end of this block, so the text has to be
        // extracted inside it.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("resumen.pdf");
        // The hook receives the report and exports its prepared pages to the PDF that is read
        // afterwards. It holds references to locals of this block, so it must be cleared before
        // they go out of scope.
        reports::VistaPreviaHook = [&](report::Report &r) {
            ++out.previas;
            report::exportPdf(r.prepared(), pdf);
            const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS");
            if (!keep.isEmpty()) {
                // QFile::copy doesn't overwrite, so a copy kept from an earlier run has to go
                // first. Both tests use this name, and the last one to run leaves its PDF.
                QFile::remove(QDir(keep).filePath("resumen_capitulos_programa.pdf"));
                QFile::copy(pdf, QDir(keep).filePath("resumen_capitulos_programa.pdf"));
            }
        };
        workstest::ModalScript script;
        // The step is prepared before the menu entry is triggered, because a modal dialog holds
        // that call until it closes.
        script.then([&](QWidget &dlg) {
            auto *frame = dlg.findChild<TImpCertificFrame *>();
            // A failed ASSERT inside the lambda leaves the lambda alone: the function goes on, and
            // the test then stops at its own check of `previas`.
            ASSERT_TRUE(frame);
            out.numero = frame->NumCertEdt->value();
            // Each option is set explicitly so that the printed text doesn't depend on the
            // dialog's initial state.
            frame->ImprimirEmitidas->setChecked(true);
            frame->CertTotal->setChecked(false);
            frame->TodasPartidasChk->setChecked(false);
            frame->SoloCertActChk->setChecked(false);
            frame->ImprimirMedicion->setChecked(false);
            auto *previa = dlg.findChild<QPushButton *>("PrevBtn");
            ASSERT_TRUE(previa);
            previa->click();
        });
        entrada->trigger();
        settle();
        out.dialogos = script.seen();
        out.texto = textoPdf(pdf);
        reports::VistaPreviaHook = nullptr;
    }
    // The messages the program showed are joined here so that a missing preview can be explained
    // in the test's failure output.
    out.avisos = answers.texts().join("|");
    works::EligeCarpetaObra = eligeGuardado;
    works::BuscaObrasAbrir = buscaGuardado;
    return out;
}

} // namespace

TEST(PrintCertificationSummary, TheMainMenuPrintsTheSummaryByChaptersOfTheWorksInUse)
{
    const Impresion imp = imprimeResumen(escribeObra);
    ASSERT_TRUE(imp.ofrecido);
    EXPECT_EQ(imp.dialogos, 1);
    EXPECT_EQ(imp.numero, 3);   // the last certification
    ASSERT_EQ(imp.previas, 1) << imp.avisos.toStdString();

    const QString &text = imp.texto;
    EXPECT_TRUE(text.contains("CERTIFICACIÓN Nº 3")) << text.toStdString();
    EXPECT_TRUE(text.contains("RESUMEN POR CAPÍTULOS"));
    EXPECT_TRUE(text.contains("Promociones Almansa"));
    EXPECT_EQ(tramo(text, "01 MOVIMIENTO DE TIERRAS", "02 ESTRUCTURA").toStdString(),
              "01 MOVIMIENTO DE TIERRAS 2.500,00 1.500,00 200,00 1.700,00 68,00")
        << text.toStdString();
    // The total of 1.030,00 includes the 30,00 of X01, which has no budget, hence 103 %.
    EXPECT_EQ(tramo(text, "02 ESTRUCTURA", "TOTAL EJECUCIÓN").toStdString(), "02 ESTRUCTURA 1.000,00 830,00 200,00 1.030,00 103,00");
    // Sums of both chapters: 2.500 + 1.000, 1.500 + 830, 200 + 200 and 1.700 + 1.030.
    EXPECT_EQ(tramo(text, "TOTAL EJECUCIÓN MATERIAL", "RESUMEN DE LA").toStdString(),
              "TOTAL EJECUCIÓN MATERIAL 3.500,00 2.330,00 400,00 2.730,00");
    EXPECT_TRUE(text.contains("IMPORTE DE ESTA CERTIFICACIÓN 400,00"));
    // The certification being printed is left out of this list, so the total is 1.000 + 1.330 and
    // matches the "before" column above.
    EXPECT_EQ(tramo(text, "CERTIFICACIONES ANTERIORES", "NOTA :").toStdString(),
              "CERTIFICACIONES ANTERIORES Certificación Fecha Importe Nº 1 31/03/2026 1.000,00 "
              "Nº 2 30/04/2026 1.330,00 TOTAL CERTIFICADO ANTERIORMENTE 2.330,00");
    // No item description may appear, since the dialog was told not to print the items.
    EXPECT_FALSE(text.contains("Excavación"));
}

namespace {

// A budget made by hand (chapters under "00", items numbered 10, 20...) whose certification
// copy was taken when chapter 01 held its first item alone at an older price: since then the
// items were renumbered, the price changed and chapter 02 got its item. The budget column is
// the budget as it is now; what was certified keeps the certification's price.
void escribeObraAMano(const QString &folder)
{
    data::Connection c(folder);
    // Opens the table, adds one row and posts it on each call. The fields in `valores` are set
    // after the works and budget keys.
    auto escribe = [&](const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> valores) {
        data::Table t(c, QLatin1String(tabla));
        t.open();
        t.append();
        // The works card names the works and budget in fields of its own.
        if (t.findField("NOBRA")) {
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString("0001");
        }
        for (const auto &[f, v] : valores)
            t[QLatin1String(f)].setValue(v);
        t.post();
    };
    using V = QVariant;
    // The chapters carry the sum of their items as price: 10 x 50 + 13 x 27 = 851 and 23 x 150 =
    // 3.450.
    const struct {
        const char *subcap;
        int nivel;
        const char *master, *codigo, *denom;
        double orden, cant, premob;
    } presupuesto[] = {{"0000", 0, "", "0001", "Nave", 0, 1, 0},
                       {"0000", 1, "00", "01", "CIMENTACION", 10, 1, 851},
                       {"0001", 9, "01", "A01", "Zapata", 1, 10, 50},
                       {"0002", 9, "01", "A02", "Solera", 2, 13, 27},
                       {"0000", 1, "00", "02", "CUBIERTA", 20, 1, 3450},
                       {"0001", 9, "02", "B01", "Panel", 1, 23, 150}};
    for (const auto &r : presupuesto) {
        // The root and its chapters differ in CAP: the root gets "00", a chapter its own code, and
        // an item the code of its chapter.
        const QString cap = r.nivel <= 1 ? QString(r.codigo == QLatin1String("0001") ? "00" : r.codigo) : QString(r.master);
        escribe("CODPRE.DBF", {{"CAP", cap}, {"SUBCAP", V(r.subcap)}, {"NIVEL", r.nivel}, {"MASTER", V(r.master)},
                               {"CODIGO", V(r.codigo)}, {"DENOMPRE", QString::fromUtf8(r.denom)}, {"ORDEN", r.orden},
                               {"CANT", r.cant}, {"PREMOB", r.premob}, {"UD", V("m2")}});
        // The copy gets the root, both chapters and A01, but not A02 or B01. A01 keeps its old
        // order 10 and price 40 there, against 1 and 50 in the budget, so reading the wrong table
        // changes the result.
        if (r.nivel < 9 || QLatin1String(r.codigo) == QLatin1String("A01"))
            escribe("CODCERT.DBF", {{"CAP", cap}, {"SUBCAP", V(r.subcap)}, {"NIVEL", r.nivel}, {"MASTER", V(r.master)},
                                    {"CODIGO", V(r.codigo)}, {"DENOMPRE", QString::fromUtf8(r.denom)},
                                    {"ORDEN", r.nivel == 9 ? 10.0 : r.orden}, {"PREMOB", r.nivel == 9 ? 40.0 : r.premob},
                                    {"CANTCERT", r.nivel == 9 ? 4.0 : 1.0}, {"UD", V("m2")}});
    }
    // The order 10 matches the certification copy and not the renumbered budget. SUBCAP "0001"
    // belongs to both A01 and B01, so the chapter is needed to tell them apart.
    escribe("RESCERT.dbf", {{"MASTER", V("01")}, {"CAP", V("01")}, {"SUBCAP", V("0001")}, {"NIVEL", 9}, {"ORDEN", 10.0},
                            {"NUMCERT", 1}, {"CANT", 4.0}});
    escribe("TABCERT.DBF", {{"NUMCERT", 1}, {"PORCA", 100.0}, {"EMIT", true}, {"IMPORT", 160.0}, {"NETO", 160.0},
                            {"TOTACUM", 160.0}, {"DATA", QDate(2026, 3, 31)}});
    escribe("FITPRE.DBF", {{"NUMP", V("001/2026")}, {"NUMERO", V("0001")}, {"DENOM", V("Nave en Almansa")}, {"ENEUROS", true}});
}

} // namespace

TEST(PrintCertificationSummary, AHandMadeBudgetPrintsItsOwnAmountsPerChapter)
{
    const Impresion imp = imprimeResumen(escribeObraAMano);
    ASSERT_TRUE(imp.ofrecido);
    ASSERT_EQ(imp.previas, 1) << imp.avisos.toStdString();
    const QString &text = imp.texto;
    // The certified amount is 4 x 40 = 160, where the budget's present price would give 200, and
    // 160 / 851 is 18,80 %. The column before is zero because this is the first certification.
    EXPECT_EQ(tramo(text, "01 CIMENTACION", "02 CUBIERTA").toStdString(), "01 CIMENTACION 851,00 0,00 160,00 160,00 18,80")
        << text.toStdString();
    // A chapter with nothing certified is still printed, with its budget and zeros.
    EXPECT_EQ(tramo(text, "02 CUBIERTA", "TOTAL EJECUCIÓN").toStdString(), "02 CUBIERTA 3.450,00 0,00 0,00 0,00 0,00");
    EXPECT_EQ(tramo(text, "TOTAL EJECUCIÓN MATERIAL", "RESUMEN DE LA").toStdString(),
              "TOTAL EJECUCIÓN MATERIAL 4.301,00 0,00 160,00 160,00");
}
