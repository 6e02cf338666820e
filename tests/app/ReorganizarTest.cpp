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
