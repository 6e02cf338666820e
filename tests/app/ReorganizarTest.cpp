// "Reorganizar..." in the real program: every budget of the works in course renumbered, the
// items within their first-level chapter, their lines following them.
#include "RunningProgram.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/ui/MainWindowWiring.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

struct Row {
    int nivel;
    const char *master, *codigo, *cap, *subcap;
    double orden;
};

void writeBudget(const QString &folder)
{
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Chapter 01 holds A (number 0005) before B (number 0001): their new numbers swap what
    // they had, so lines looked up after a move would be taken twice. Chapter 02 has a
    // sub-chapter and an item numbered "A1".
    const Row rows[] = {{0, "", "00", "", "0000", 0},          {1, "00", "01", "01", "0000", 10},
                        {9, "01", "A", "01", "0005", 10},      {9, "01", "B", "01", "0001", 20},
                        {1, "00", "02", "02", "0000", 5},      {2, "02", "02001", "02", "0000", 10},
                        {9, "02001", "C", "02", "0007", 10},   {9, "02001", "D", "02", "A1", 20}};
    for (const Row &r : rows) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString("0001");
        p["NIVEL"].setAsInteger(r.nivel);
        p["MASTER"].setAsString(r.master);
        p["CODIGO"].setAsString(r.codigo);
        p["CAP"].setAsString(r.cap);
        p["SUBCAP"].setAsString(r.subcap);
        p["ORDEN"].setAsFloat(r.orden);
        p["DENOMPRE"].setAsString(QStringLiteral("Fila %1").arg(r.codigo));
        p.post();
    }
    data::Table m(con, "MEDIC.DBF");
    m.open();
    for (auto [master, subcap, desc] : {std::tuple{"01", "0005", "de A"}, std::tuple{"01", "0001", "de B"},
                                        std::tuple{"02001", "A1", "de D"}}) {
        m.append();
        m["NPRE"].setAsString("001/2026");
        m["NUMPRE"].setAsString("0001");
        m["MASTER"].setAsString(master);
        m["CAP"].setAsString(QString(master).left(2));
        m["SUBCAP"].setAsString(subcap);
        m["ORDEN"].setAsFloat(10);
        m["DESC"].setAsString(desc);
        m["CANT"].setAsFloat(1);
        m.post();
    }
}

} // namespace

TEST(Reorganizar, ItemsAreNumberedPerChapterAndTheirLinesFollowThem)
{
    data::ScriptedPrompt answers;
    answers.answer(data::Answer::No);   // no default VAT rates yet: not now
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeBudget(root.path() + "/Casa"); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    QApplication::processEvents();   // the start-up's VAT question

    // Without a works there is nothing to reorganise, and it is said.
    answers.clear();
    ASSERT_TRUE(main.Acciones->Find("Reorganizar")->isEnabled());
    main.Acciones->Trigger("Reorganizar");
    EXPECT_EQ(answers.texts(), QStringList{"No hay ninguna obra abierta."});

    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    QApplication::processEvents();
    answers.clear();
    answers.answer(data::Answer::Yes);
    main.Acciones->Trigger("Reorganizar");
    EXPECT_EQ(answers.texts().value(0), "¿ Desea proceder a la reordenación del presupuesto ? ");

    data::Connection con(program.root.path() + "/Casa");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    QMap<QString, QPair<QString, double>> filas;   // CODIGO -> SUBCAP, ORDEN
    for (p.first(); !p.eof(); p.next())
        filas[p["CODIGO"].asString().trimmed()] = {p["SUBCAP"].asString().trimmed(), p["ORDEN"].asFloat()};
    EXPECT_EQ(filas["A"].first, "0001");
    EXPECT_EQ(filas["B"].first, "0002");
    EXPECT_EQ(filas["C"].first, "0001") << "numbers restart in every first-level chapter";
    EXPECT_EQ(filas["D"].first, "0002");
    EXPECT_EQ(filas["01"].first, "0000");
    EXPECT_EQ(filas["02001"].first, "0000");
    // Items keep their order; chapters keep theirs (02 before 01 as before).
    EXPECT_LT(filas["A"].second, filas["B"].second);
    EXPECT_EQ(filas["02"].second, 5);
    EXPECT_EQ(filas["01"].second, 10);

    data::Table m(con, "MEDIC.DBF");
    m.open();
    QMap<QString, QString> lineas;   // DESC -> SUBCAP
    for (m.first(); !m.eof(); m.next())
        lineas[m["DESC"].asString().trimmed()] = m["SUBCAP"].asString().trimmed();
    EXPECT_EQ(lineas["de A"], "0001");
    EXPECT_EQ(lineas["de B"], "0002") << "B's line is not taken with A's";
    EXPECT_EQ(lineas["de D"], "0002");
}

namespace {

struct Fila {
    const char *numpre;
    int nivel;
    const char *master, *codigo, *cap, *subcap;
    double orden;
};

// Budget 0001 as a FIEBDC-3 file leaves it: chapter "C01" (chapter number 01) holds item A and
// sub-chapter "C01.1", which holds item B. Budget 0002 is locked, 0003 certified; each has an
// item numbered 0005.
const Fila kFilas[] = {{"0001", 0, "", "00", "00", "0000", 0},          {"0001", 1, "00", "C01", "01", "0000", 10},
                       {"0001", 9, "C01", "A", "01", "0010", 10},       {"0001", 2, "C01", "C01.1", "01", "0000", 20},
                       {"0001", 9, "C01.1", "B", "01", "0020", 10},     {"0002", 0, "", "00", "00", "0000", 0},
                       {"0002", 1, "00", "01", "01", "0000", 10},       {"0002", 9, "01", "X", "01", "0005", 10},
                       {"0003", 0, "", "00", "00", "0000", 0},          {"0003", 1, "00", "01", "01", "0000", 10},
                       {"0003", 9, "01", "Y", "01", "0005", 10}};

void writeFiebdcBudgets(const QString &folder)
{
    data::Connection con(folder);
    for (const char *tabla : {"CODPRE.DBF", "CODCERT.DBF"}) {
        data::Table p(con, tabla);
        p.open();
        for (const Fila &r : kFilas) {
            p.append();
            p["NOBRA"].setAsString("001/2026");
            p["NUMPRE"].setAsString(r.numpre);
            p["NIVEL"].setAsInteger(r.nivel);
            p["MASTER"].setAsString(r.master);
            p["CODIGO"].setAsString(r.codigo);
            p["CAP"].setAsString(r.cap);
            p["SUBCAP"].setAsString(r.subcap);
            p["ORDEN"].setAsFloat(r.orden);
            p["VER"].setAsString("5.0");
            p["DENOMPRE"].setAsString(QStringLiteral("Fila %1").arg(r.codigo));
            if (QLatin1String(tabla) == QLatin1String("CODPRE.DBF") && r.nivel == 0 && QLatin1String(r.numpre) == QLatin1String("0002"))
                p["LOCK"].setAsBoolean(true);
            p.post();
        }
    }
    data::Table m(con, "MEDIC.DBF");
    m.open();
    for (auto [numpre, master, desc] : {std::tuple{"0001", "C01", "de A"}, std::tuple{"0001", "C01.1", "de B"},
                                        std::tuple{"0002", "01", "de X"}}) {
        m.append();
        m["NPRE"].setAsString("001/2026");
        m["NUMPRE"].setAsString(numpre);
        m["MASTER"].setAsString(master);
        m["CAP"].setAsString("01");
        m["SUBCAP"].setAsString(QLatin1String(numpre) == QLatin1String("0002") ? "0005" : QLatin1String(master) == QLatin1String("C01") ? "0010" : "0020");
        m["ORDEN"].setAsFloat(10);
        m["DESC"].setAsString(desc);
        m["CANT"].setAsFloat(1);
        m.post();
    }
    data::Table n(con, "NotaPre.dbf");
    n.open();
    n.append();
    n["NOBRA"].setAsString("001/2026");
    n["NUMPRE"].setAsString("0001");
    n["CAP"].setAsString("01");
    n["SUBCAP"].setAsString("0010");
    n["NOTA"].setAsString("nota de A");
    n.post();
    data::Table t(con, "TabCert.dbf");
    t.open();
    t.append();
    t["NUMPRE"].setAsString("0003");
    t["NUMCERT"].setAsInteger(1);
    t.post();
}

// CODIGO -> MASTER, SUBCAP and ORDEN of a budget's rows in `tabla`.
QMap<QString, QStringList> claves(data::Connection &con, const char *tabla, const QString &numpre)
{
    data::Table p(con, tabla);
    p.open();
    QMap<QString, QStringList> out;
    for (p.first(); !p.eof(); p.next())
        if (p["NUMPRE"].asString().trimmed() == numpre)
            out[p["CODIGO"].asString().trimmed()] = {p["MASTER"].asString().trimmed(), p["SUBCAP"].asString().trimmed(),
                                                     QString::number(p["ORDEN"].asFloat())};
    return out;
}

} // namespace

TEST(Reorganizar, ChapterCodesChangeWithWhatHangsOnThemAndClosedBudgetsStayAsTheyAre)
{
    data::ScriptedPrompt answers;
    answers.answer(data::Answer::No);   // no default VAT rates yet: not now
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeFiebdcBudgets(root.path() + "/Casa"); });
    ASSERT_TRUE(program.session.main);
    QApplication::processEvents();
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    QApplication::processEvents();
    data::Connection con(program.root.path() + "/Casa");
    const QMap<QString, QStringList> cerrado = claves(con, "CODPRE.DBF", "0002"), certificado = claves(con, "CODPRE.DBF", "0003");

    answers.clear();
    answers.answer(data::Answer::Yes);
    program.main().Acciones->Trigger("Reorganizar");
    EXPECT_EQ(answers.texts().last(), "No se han reorganizado estos presupuestos: 0002 (bloqueado), 0003 (certificado)")
        << answers.texts().join("|").toStdString();

    // The chapter takes its number as its code, and the rows below it follow: the sub-chapter's
    // code begins with its parent's again, every row still hangs on a row that exists.
    const QMap<QString, QStringList> presup = claves(con, "CODPRE.DBF", "0001");
    EXPECT_EQ(presup.value("01").value(0), "00");
    EXPECT_FALSE(presup.contains("C01"));
    EXPECT_EQ(presup.value("01.1").value(0), "01");
    EXPECT_EQ(presup.value("A"), (QStringList{"01", "0001", "1"}));
    EXPECT_EQ(presup.value("B"), (QStringList{"01.1", "0002", "2"}));
    for (auto it = presup.begin(); it != presup.end(); ++it) {
        if (it.key() != "00") {
            EXPECT_TRUE(it.value().value(0) == "00" || presup.contains(it.value().value(0))) << it.key().toStdString() << " orphaned";
        }
    }
    // Its certification copy keeps one row per budget row, under the same keys.
    EXPECT_EQ(claves(con, "CODCERT.DBF", "0001"), presup);

    // Lines and notes follow their items.
    data::Table m(con, "MEDIC.DBF");
    m.open();
    QMap<QString, QString> lineas;
    for (m.first(); !m.eof(); m.next())
        lineas[m["DESC"].asString().trimmed()] = m["MASTER"].asString().trimmed() + "/" + m["SUBCAP"].asString().trimmed();
    EXPECT_EQ(lineas["de A"], "01/0001");
    EXPECT_EQ(lineas["de B"], "01.1/0002");
    EXPECT_EQ(lineas["de X"], "01/0005") << "the locked budget's line stays";
    data::Table n(con, "NotaPre.dbf");
    n.open();
    n.first();
    EXPECT_EQ(n["SUBCAP"].asString().trimmed(), "0001");

    // Closed and certified budgets, and their copies, are as they were.
    EXPECT_EQ(claves(con, "CODPRE.DBF", "0002"), cerrado);
    EXPECT_EQ(claves(con, "CODPRE.DBF", "0003"), certificado);
    EXPECT_EQ(claves(con, "CODCERT.DBF", "0003"), certificado);
}
