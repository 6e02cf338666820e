// The works data module on a works folder built from the descriptors: decimals from the
// works card or the company, budget and branch sums, and the conversion of works saved by an
// older version.

#include "WorksTestRoot.h"

#include "core/PimbrelError.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/Table.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/TDMObraConversion.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using workstest::TestRoot;

namespace {

struct Works {
    TestRoot root;
    std::unique_ptr<data::Table> config;
    std::unique_ptr<TDMObra> dm;
    QString folder;

    explicit Works(bool withCompany = true)
    {
        data::Connection &gen = root.makeGeneral();
        folder = root.makeWorks("Casa");
        config = std::make_unique<data::Table>(gen, "Config.dbf", "Configuracion");
        config->open();
        if (withCompany) {
            config->append();
            config->fieldByName("DECCANTPRE").setAsInteger(2);
            config->fieldByName("DECPRPRE").setAsInteger(2);
            config->fieldByName("DECTOTPRE").setAsInteger(2);
            config->post();
        }
        works::TDMObraEnlaces enlaces;
        enlaces.configuracion = config.get();
        dm = std::make_unique<TDMObra>(enlaces);
    }

    void open()
    {
        dm->Conecta(folder);
        dm->OpenTables();
    }

    void card(const QString &numero, const QVariant &redCant, const QVariant &redPrec, const QVariant &redTotal)
    {
        data::Table &f = *dm->FitObra;
        f.append();
        f.fieldByName("NUMP").setAsString("332/2014");
        f.fieldByName("NUMERO").setAsString(numero);
        f.fieldByName("REDCANT").setValue(redCant);
        f.fieldByName("REDPREC").setValue(redPrec);
        f.fieldByName("REDTOTAL").setValue(redTotal);
        f.post();
    }

    // One budget row.
    void row(data::Dataset &t, const QString &numpre, int nivel, const QString &master, const QString &codigo, double orden,
             const QString &subcap = "0000", double cant = 0, double venta = 0, double coste = 0, const QString &ver = "")
    {
        t.append();
        t.fieldByName("NOBRA").setAsString("332/2014");
        t.fieldByName("NUMPRE").setAsString(numpre);
        t.fieldByName("NIVEL").setAsInteger(nivel);
        t.fieldByName("MASTER").setAsString(master);
        t.fieldByName("CODIGO").setAsString(codigo);
        t.fieldByName("ORDEN").setAsFloat(orden);
        t.fieldByName("SUBCAP").setAsString(subcap);
        if (t.findField("CANT")) {
            t.fieldByName("CANT").setAsFloat(cant);
            t.fieldByName("PREOFI").setAsFloat(venta);
            // The sale price an item is billed at (no auxiliary means, no profit of its own).
            t.fieldByName("PREMOB").setAsFloat(venta);
            t.fieldByName("PREMAT").setAsFloat(coste);
        }
        t.fieldByName("VER").setAsString(ver);
        t.post();
    }
};

} // namespace

TEST(TDMObra, DecimalsFromTheWorksCardFallBackToTheCompany)
{
    Works w;
    // The card table is not open yet: the company's settings.
    EXPECT_EQ(w.dm->Decimales(1), 2);
    w.open();
    w.card("0001", 3, 0, QVariant());
    w.card("0002", 4, 1, 5);

    EXPECT_EQ(w.dm->Decimales(1), 3);
    EXPECT_EQ(w.dm->Decimales(2), 2);   // 0 on the card: the company's
    EXPECT_EQ(w.dm->Decimales(3), 2);   // empty on the card: the company's
    EXPECT_EQ(w.dm->FormatoDecimales(1), "###,###,##0.000");
    EXPECT_EQ(w.dm->FormatoDecimales(2), "###,###,##0.00");

    w.dm->PresupActual = "0002";
    EXPECT_EQ(w.dm->Decimales(1), 4);
    EXPECT_EQ(w.dm->Decimales(2), 1);
    EXPECT_EQ(w.dm->FormatoDecimales(3), "###,###,##0.00000");
    EXPECT_EQ(w.dm->FormatoDecimales(2), "###,###,##0.0");

    // Reconnecting caches the decimals again.
    w.dm->PresupActual.clear();
    w.dm->DBObraAfterConnect();
    EXPECT_EQ(w.dm->DecCantidad, 3);
    EXPECT_EQ(w.dm->DecPrecio, 2);
}

// A 0 is a setting nobody made: where the card and the company both have it (a new company,
// an imported budget's card) a budget rounds to cents, never to whole units. A number set on
// either keeps it; a budget without a card of its own yet goes by the first card.
TEST(TDMObra, NoDecimalsAnywhereGiveTwo)
{
    Works w;
    w.config->edit();
    for (const char *f : {"DECCANTPRE", "DECPRPRE", "DECTOTPRE"})
        w.config->fieldByName(f).setAsInteger(0);
    w.config->post();
    w.open();
    w.card("0000", 0, 0, 0);
    for (int kind : {1, 2, 3})
        EXPECT_EQ(w.dm->Decimales(kind), 2) << kind;
    EXPECT_EQ(w.dm->FormatoDecimales(2), "###,###,##0.00");

    w.card("0001", 3, 0, 1);
    w.dm->PresupActual = "0001";
    EXPECT_EQ(w.dm->Decimales(1), 3);
    EXPECT_EQ(w.dm->Decimales(2), 2);
    EXPECT_EQ(w.dm->Decimales(3), 1);

    w.config->edit();
    w.config->fieldByName("DECPRPRE").setAsInteger(3);
    w.config->post();
    EXPECT_EQ(w.dm->Decimales(2), 3);

    // Budget 0002 has no card: the first card's decimals (0 there, so the company's 3), and the
    // card the cursor stood on stays current.
    w.dm->PresupActual = "0002";
    ASSERT_TRUE(w.dm->FitObra->locate("NUMERO", {"0001"}));
    EXPECT_EQ(w.dm->Decimales(2), 3);
    EXPECT_EQ(w.dm->Decimales(1), 2);
    EXPECT_EQ(w.dm->FitObra->fieldByName("NUMERO").asString(), "0001");
}

TEST(TDMObra, BudgetAndBranchSums)
{
    Works w;
    // Sale and cost per item from the price columns, as the budget rules will compute them.
    for (const char *name : {"TOTAL", "TOTCOST"})
        if (!w.dm->PresupCalculs->findField(name))
            w.dm->PresupCalculs->addCalcField(name, data::FieldType::Float);
    w.dm->PresupCalculs->onCalcFields += [](data::Dataset &ds) {
        ds.fieldByName("TOTAL").setAsFloat(ds.fieldByName("CANT").asFloat() * ds.fieldByName("PREOFI").asFloat());
        ds.fieldByName("TOTCOST").setAsFloat(ds.fieldByName("CANT").asFloat() * ds.fieldByName("PREMAT").asFloat());
    };
    w.open();
    w.card("0000", 0, 0, 0);
    w.card("0001", 0, 0, 0);
    w.card("0002", 0, 0, 0);

    data::Table &p = *w.dm->Presup;
    w.row(p, "0001", 0, "00", "00", 1);
    w.row(p, "0001", 1, "00", "01", 1);
    w.row(p, "0001", 2, "01", "01.001", 1);
    w.row(p, "0001", 9, "01", "A1", 2, "0001", 2, 10, 6);          // 20 / 12
    w.row(p, "0001", 9, "01.001", "A2", 1, "0001", 1, 5, 3);       // 5 / 3
    w.row(p, "0001", 1, "00", "02", 2);
    w.row(p, "0001", 9, "02", "B1", 1, "0001", 3, 1, 1);           // 3 / 3
    w.row(p, "0001", 1, "00", "10", 3);
    w.row(p, "0001", 9, "10", "C1", 1, "0001", 1, 100, 50);        // 100 / 50
    w.row(p, "0002", 9, "01", "D1", 1, "0001", 1, 7, 4);           // 7 / 4

    works::Importes rama = w.dm->TotalRama("0001", "01");
    EXPECT_DOUBLE_EQ(rama.venta, 25);
    EXPECT_DOUBLE_EQ(rama.coste, 15);
    rama = w.dm->TotalRama("0001", "01.001");
    EXPECT_DOUBLE_EQ(rama.venta, 5);
    EXPECT_FALSE(w.dm->PresupCalculs->filtered());

    p.first();
    works::Importes total = w.dm->TotalPresupuesto("0001", false);
    EXPECT_DOUBLE_EQ(total.venta, 128);
    EXPECT_DOUBLE_EQ(total.coste, 68);
    works::Importes completo = w.dm->TotalPresupuesto("0001", true);
    EXPECT_DOUBLE_EQ(completo.venta, total.venta);
    ASSERT_TRUE(w.dm->FitObra->locate("NUMERO", {"0001"}));
    EXPECT_DOUBLE_EQ(w.dm->FitObra->fieldByName("IMPO").asFloat(), 128);

    // The works' own card takes its total without offering its percentages to the other cards
    // (only the total was written); storing the card itself offers them.
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    total = w.dm->TotalPresupuesto("0000");
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(total.venta, 135);
    ASSERT_TRUE(w.dm->FitObra->locate("NUMERO", {"0000"}));
    EXPECT_DOUBLE_EQ(w.dm->FitObra->fieldByName("IMPO").asFloat(), 135);
    answers.answer(data::Answer::No);
    w.dm->FitObra->edit();
    w.dm->FitObra->fieldByName("BENIND").setAsFloat(6);
    w.dm->FitObra->post();
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea igualar los Porcentajes en el resto de fichas ?"});

    // A budget without items sums nothing and says so on its card.
    total = w.dm->TotalPresupuesto("0003");
    EXPECT_DOUBLE_EQ(total.venta, 0);
}

namespace {

struct OldWorks : Works {
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;

    explicit OldWorks(const QStringList &budgetVersions)
    {
        scope = std::make_unique<data::PromptScope>(prompt);
        open();
        double orden = 1;
        for (const QString &ver : budgetVersions)
            row(*dm->PresupCalculs, "0001", 9, "01", QStringLiteral("P%1").arg(orden), orden, QStringLiteral("%1").arg(int(orden), 4, 10, QChar('0')), 1, 1, 1, ver), ++orden;
        // Certification mirror rows and their results, whose order is stale.
        row(*dm->Certific, "0001", 9, "01", "P1", 7, "0001", 0, 0, 0, "4");
        data::Table &r = *dm->ResCertAux;
        for (int cert : {1, 2}) {
            r.append();
            r.fieldByName("NOBRA").setAsString("332/2014");
            r.fieldByName("NUMPRE").setAsString("0001");
            r.fieldByName("MASTER").setAsString("01");
            r.fieldByName("SUBCAP").setAsString("0001");
            r.fieldByName("NUMCERT").setAsInteger(cert);
            r.fieldByName("ORDEN").setAsFloat(1);
            r.post();
        }
    }

    QStringList versions(data::Dataset &t)
    {
        QStringList out;
        data::Table all(*dm->DBObra, static_cast<data::Table &>(t).tableName());
        all.open();
        for (all.first(); !all.eof(); all.next())
            out << all.fieldByName("VER").asString();
        return out;
    }
};

} // namespace

TEST(TDMObra, ConversionOfOlderWorks)
{
    struct Case {
        const char *what;
        QStringList versions;
        bool converts;
    } cases[] = {
        {"saved by version 4", {"4", "4"}, true},
        {"saved without version", {"", ""}, true},
        {"version 3 is left alone", {"3", "3"}, false},
        {"already converted", {"5.2", "5.2"}, false},
        {"an old row that is not the first one", {"5.2", "5.2", "4"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OldWorks w(c.versions);
        w.dm->PresupCalculs->first();
        EXPECT_EQ(works::ConvierteSiNecesario(*w.dm, "5.2"), c.converts);
        if (!c.converts) {
            EXPECT_EQ(w.versions(*w.dm->Presup), c.versions);
            continue;
        }
        EXPECT_EQ(w.versions(*w.dm->Presup), QStringList(c.versions.size(), "5.2"));
        EXPECT_EQ(w.versions(*w.dm->Certific), QStringList({"5.2"}));
        w.dm->ResCertAux->cancelRange();
        for (w.dm->ResCertAux->first(); !w.dm->ResCertAux->eof(); w.dm->ResCertAux->next())
            EXPECT_DOUBLE_EQ(w.dm->ResCertAux->fieldByName("ORDEN").asFloat(), 7);
        EXPECT_FALSE(works::NecesitaConversion(*w.dm, "5.2"));   // the next opening converts nothing
        EXPECT_EQ(w.prompt.texts(), QStringList({"Convirtiendo obra de versión anterior..."}));
    }
}

TEST(TDMObra, AWorksSavedByAnOlderVersionIsConvertedAsItOpens)
{
    OldWorks w({"4", "", "4"});
    w.dm.reset();   // closed, as saved by the older program
    works::OpenWorksContext ctx;
    QDir parent(w.folder);
    parent.cdUp();
    ctx.carpetaObras = parent.path();
    ctx.modulo.configuracion = w.config.get();
    ctx.versionPrograma = [] { return QStringLiteral("5.2"); };
    QString carpeta = "Casa", codigo;
    std::unique_ptr<TDMObra> dm(works::AbreModuloObra(ctx, "Casa", nullptr, carpeta, codigo));
    ASSERT_TRUE(dm);
    w.dm = std::move(dm);
    EXPECT_EQ(w.versions(*w.dm->Presup), QStringList({"5.2", "5.2", "5.2"}));
    EXPECT_EQ(w.versions(*w.dm->Certific), QStringList({"5.2"}));
    EXPECT_FALSE(works::NecesitaConversion(*w.dm, "5.2"));
}

TEST(TDMObra, AnInterruptedConversionRunsWholeAgainNextTime)
{
    OldWorks w({"4", "4", "4"});
    int posts = 0;
    w.dm->PresupCalculs->beforePost += [&](data::Dataset &) {
        if (++posts == 2)
            throw data::DataError("PresupCalculs: Error 5035 - Registro bloqueado por otro usuario");
    };
    EXPECT_THROW(works::ConvierteObraVersionAnterior(*w.dm, "5.2"), data::DataError);
    w.dm->PresupCalculs->cancel();
    // Rows are left unmarked, so the works is still seen as old...
    EXPECT_TRUE(works::NecesitaConversion(*w.dm, "5.2"));

    w.dm->PresupCalculs->beforePost = nullptr;
    EXPECT_TRUE(works::ConvierteSiNecesario(*w.dm, "5.2"));
    EXPECT_EQ(w.versions(*w.dm->Presup), QStringList({"5.2", "5.2", "5.2"}));
    w.dm->ResCertAux->cancelRange();
    for (w.dm->ResCertAux->first(); !w.dm->ResCertAux->eof(); w.dm->ResCertAux->next())
        EXPECT_DOUBLE_EQ(w.dm->ResCertAux->fieldByName("ORDEN").asFloat(), 7);
}

TEST(TDMObra, ColumnCaptionsOfTheWorksTables)
{
    Works w;
    w.open();
    struct Case {
        data::Table *ds;
        const char *field, *caption;
    };
    const Case cases[] = {
        {w.dm->Medicion, "CANT", "UNIDADES"},         {w.dm->Medicion, "DIM1", "LONGITUD"},
        {w.dm->Medicion, "DIM2", "ANCHURA"},          {w.dm->Medicion, "DIM3", "ALTURA"},
        {w.dm->Medicion, "DESC", "DESCRIPCION"},      {w.dm->Descompuesto, "PCOST", "COSTE"},
        {w.dm->Descompuesto, "CODPROV", "C.PROV"},    {w.dm->Descompuesto, "DATA", "FECHA"},
        {w.dm->SubCont, "NOMBRE", "SUBCONTRATISTA"},  {w.dm->SubCont, "TIPO", "TIPO SUBCONTRATA"},
        {w.dm->Conceptos, "IMPORT", "IMPORTE"},       {w.dm->Conceptos, "ACUMULA", "AC."},
        {w.dm->DetSuperficies, "DESCPLANTA", "DESCRIPCION"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(c.ds->active());
        EXPECT_EQ(c.ds->fieldByName(c.field).displayLabel(), c.caption);
    }
}

TEST(TDMObra, DestructionClosesTheTablesAndFreesTheReportsModule)
{
    Works w;
    int freed = 0;
    works::TDMObraEnlaces enlaces;
    enlaces.liberaInformes = [&] { ++freed; };
    {
        TDMObra dm(enlaces);
        dm.Conecta(w.folder);
        dm.OpenTables();
        EXPECT_TRUE(dm.Presup->active());
    }
    EXPECT_EQ(freed, 1);
    // The works folder is free again: another cursor opens it exclusively.
    data::Connection c(w.folder);
    EXPECT_NO_THROW(c.openExclusive("CODPRE.DBF"));
}

// A damaged index of a works table when the works opens: the user is asked; agreed, the index
// is made again from its table, told, and the works opens; refused, the works does not open
// (the engine's message) and nothing is touched.
TEST(TDMObra, ADamagedWorksIndexIsRebuiltWhenTheWorksOpens)
{
    TestRoot root;
    root.makeGeneral();
    const QString folder = root.makeWorks("Casa");
    {
        data::Connection c(folder);
        data::Table t(c, "CODPRE.DBF");
        t.open();
        for (int n = 1; n <= 300; ++n) {
            t.append();
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString("0001");
            t["CODIGO"].setAsString(QString("P%1").arg(n, 5, 10, QChar('0')));
            t["NIVEL"].setAsInteger(2);
            t.post();
        }
    }
    const QStringList found = QDir(folder).entryList({"codpre.cdx"}, QDir::Files);
    ASSERT_EQ(found.size(), 1);
    const QString cdx = folder + "/" + found[0];
    QFile::resize(cdx, 1024);

    works::OpenWorksContext ctx;
    ctx.carpetaObras = root.root();
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    QString carpeta = "Casa", codigo;
    answers.answer(data::Answer::No);
    try {
        std::unique_ptr<TDMObra> dm(works::AbreModuloObra(ctx, "Casa", nullptr, carpeta, codigo));
        ADD_FAILURE() << "opened";
    } catch (const core::Refusal &e) {
        EXPECT_TRUE(e.message().contains("CODPRE")) << e.message().toStdString();
    }
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("El índice de la tabla CODPRE.DBF está dañado:\r\n"))
        << answers.texts()[0].toStdString();
    EXPECT_EQ(QFileInfo(cdx).size(), 1024);

    answers.clear();
    answers.answer(data::Answer::Yes);
    std::unique_ptr<TDMObra> dm(works::AbreModuloObra(ctx, "Casa", nullptr, carpeta, codigo));
    ASSERT_TRUE(dm);
    ASSERT_EQ(answers.texts().size(), 2) << answers.texts().join("|").toStdString();
    EXPECT_EQ(answers.texts()[1],
              data::repairText("CODPRE.DBF", "su índice estaba dañado y se ha reconstruido a partir de la tabla"));
    data::Table check(*dm->DBObra, "CODPRE.DBF");
    check.setIndexFieldNames("NUMPRE;CODIGO");
    check.open();
    EXPECT_EQ(check.recordCount(), 300);
    EXPECT_TRUE(check.findKey({"0001", "P00150"}));
}
