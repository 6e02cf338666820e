// The document window's shape for a window that lists what it bills: its header in a captioned
// group over the lines, a column beside the lines for the totals, and the name of a typed code
// looked up in a list that another window may have filtered.
#include "widgets/GridFixture.h"

#include "widgets/DBGrid.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FormRows.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using DocumentColumns = GridFixture;

TEST_F(DocumentColumns, TheHeaderGroupStandsOverTheLinesAndTheSideColumnAtTheirRight)
{
    QWidget w;
    auto *doc = new widgets::DocumentWindow(&w, nullptr, nullptr);
    const widgets::CodeBox obra = doc->Header().AddCode({QStringLiteral("&Obra : "), 8, {}, nullptr, {}, {}, 20, {}, true});
    DBGrid *grid = doc->AddLinesGrid({GridColumn(QStringLiteral("COD"), 6), GridColumn(QStringLiteral("DESCR"), 30)});
    grid->SetDataSource(&t);
    QVBoxLayout *side = doc->AddSideColumn(QStringLiteral(" Líneas "));
    auto *totales = new QLabel(QStringLiteral("Totales"), &w);
    side->addWidget(totales);
    auto *notas = new QLabel(QStringLiteral("Notas"), &w);
    doc->LinesColumn()->addWidget(notas);
    QGroupBox *origen = doc->CaptionHeader(QStringLiteral(" Origen "));
    w.resize(900, 500);
    w.show();

    ASSERT_TRUE(origen);
    EXPECT_EQ(origen->title(), " Origen ");
    EXPECT_TRUE(origen->isAncestorOf(obra.edit));
    EXPECT_EQ(doc->HeaderPanel()->frameShape(), QFrame::NoFrame);
    auto *lineas = qobject_cast<QGroupBox *>(grid->parentWidget());
    ASSERT_TRUE(lineas);
    EXPECT_EQ(lineas->title(), " Líneas ");
    EXPECT_TRUE(lineas->isAncestorOf(notas));
    EXPECT_TRUE(lineas->isAncestorOf(doc->LinePanel()));
    EXPECT_FALSE(lineas->isAncestorOf(totales));

    auto rect = [&w](QWidget *x) { return QRect(x->mapTo(&w, QPoint(0, 0)), x->size()); };
    // Header over everything, the lines then their panel and what was added under them, the
    // column at the right; the lines take the spare width.
    EXPECT_LE(rect(origen).bottom(), rect(lineas).top());
    EXPECT_LE(rect(origen).bottom(), rect(totales).top());
    EXPECT_LT(rect(grid).bottom(), rect(doc->LinePanel()).top());
    EXPECT_LT(rect(doc->LinePanel()).bottom(), rect(notas).top());
    EXPECT_LE(rect(lineas).right(), rect(totales).left());
    EXPECT_GT(lineas->width(), totales->width());
}

TEST_F(DocumentColumns, ATypedCodeShowsItsNameWhateverItsListIsFilteredOn)
{
    // Another window keeps the list filtered and on its second row.
    t.setFilter(QStringLiteral("COD <> 'A03'"));
    t.setFiltered(true);
    t.first();
    t.next();
    ASSERT_EQ(t["COD"].asString(), "A02");
    const auto nombre = widgets::NameIn(&t, QStringLiteral("COD"), QStringLiteral("DESCR"));
    struct Case {
        const char *code, *name;
    };
    for (const Case &c : {Case{"A03", "Perfil"}, Case{"A05", "Tubo"}, Case{"Z99", ""}})
        EXPECT_EQ(nombre(QString::fromUtf8(c.code)), QString::fromUtf8(c.name)) << c.code;
    EXPECT_TRUE(t.filtered());
    EXPECT_EQ(t["COD"].asString(), "A02");

    QWidget w;
    widgets::FormRows form(nullptr, &w);
    const widgets::CodeBox cli = form.AddCode({QStringLiteral("Cliente"), 5, {}, nullptr, {}, nombre, 24});
    cli.edit->setText(QStringLiteral("A03"));
    EXPECT_EQ(cli.name->text(), "Perfil");
    cli.edit->setText(QStringLiteral("Z99"));
    EXPECT_TRUE(cli.name->text().isEmpty());
    // A closed list names nothing.
    t.close();
    EXPECT_TRUE(nombre(QStringLiteral("A03")).isEmpty());
}
