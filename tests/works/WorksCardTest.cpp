// Works card rules driven through the works module's FitObra, and the small rules of the
// subcontract list, safety plan and surfaces: numbering and defaults of new cards, billing
// type check, works register kept in step, retyping of reports, percentages handed to the
// other cards, guarded deletion.

#include "WorksTestRoot.h"

#include "data/MemTable.h"
#include "data/Prompt.h"
#include "works/TDMObra.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using workstest::TestRoot;

namespace {

// The fixture wires a TDMObra to a general database and one works folder. The tables are created
// and opened first, handed over as raw pointers, and then Conecta and OpenTables run. Member order
// matters: root is declared before the tables and the tables before dm, so dm is destroyed while
// everything it points to still exists. Tests then drive the rules through dm's datasets and look
// at the results in the general tables held here.
struct Works {
    TestRoot root;
    std::unique_ptr<data::Table> config, obras, monedas, facturas, partes, partesAux, proveedores;
    std::unique_ptr<data::MemTable> personal;
    std::unique_ptr<TDMObra> dm;
    QString folder;

    explicit Works(const QString &folderName = "Casa")
    {
        data::Connection &gen = root.makeGeneral();
        folder = root.makeWorks(folderName);
        auto table = [&](const char *file, const char *name) {
            auto t = std::make_unique<data::Table>(gen, file, name);
            t->open();
            return t;
        };
        config = table("Config.dbf", "Configuracion");
        // The three rounding values differ from each other, so a default copied from the wrong
        // field shows up: REDCANT 3 reaches the card's REDCANT, REDDECPU 4 its REDPREC and
        // REDDECTOT 1 its REDTOTAL.
        config->append();
        (*config)["REDCANT"].setAsInteger(3);
        (*config)["REDDECPU"].setAsInteger(4);
        (*config)["REDDECTOT"].setAsInteger(1);
        config->post();
        obras = table("Obras.DBF", "Obras");
        monedas = table("MONEDAS.dbf", "Monedas");
        facturas = table("Facturas.dbf", "FacturasAux");
        partes = table("Partes.dbf", "Partes");
        // A second Table object over the same file as partes, under its own name. Rows written
        // through partes may need a refresh() here before they are seen.
        partesAux = table("Partes.dbf", "PartesAux");
        // Workers as the general module shows them: code and full name.
        personal = std::make_unique<data::MemTable>("PersonalAux");
        // Five characters wide, the length to which the rules pad a typed code, as in 12 becoming
        // 00012.
        personal->addField("CODI", xbase::FieldType::Character, 5);
        personal->addField("NOMCOMPLETO", xbase::FieldType::Character, 60);
        personal->createTable();
        personal->open();
        proveedores = table("Proveedor.DBF", "ProveedoresAux");

        works::TDMObraEnlaces enlaces;
        enlaces.configuracion = config.get();
        enlaces.personalAux = personal.get();
        enlaces.proveedoresAux = proveedores.get();
        dm = std::make_unique<TDMObra>(enlaces);
        // A reference, so the assignments below land in dm itself and not in a copy. They are made
        // before Conecta and OpenTables run.
        TDMObra::EnlacesFicha &e = dm->EnlacesFichaObra;
        e.obras = obras.get();
        e.monedas = monedas.get();
        e.facturasAux = facturas.get();
        e.partes = partes.get();
        e.partesAux = partesAux.get();
        e.general = &gen;
        e.carpetaObras = root.root();
        e.carpetaDatos = root.root() + "/Datos";
        // A folder name starting with a digit gets a "c" in front, so 2VIVIENDAS gives the module
        // name c2VIVIENDAS while the folder keeps its own name. front() needs a name that is not
        // empty.
        dm->setObjectName(folderName.front().isDigit() ? "c" + folderName : folderName);
        dm->Conecta(folder);
        dm->OpenTables();
    }

    // A card appended through the rules, with the fields given.
    void card(const QString &denom = "Casa", const QString &tipoFact = "P")
    {
        // The two fields are set after append(), so they replace whatever the new-record rule put
        // there, and the remaining fields keep their defaults. Cards are numbered in order of
        // creation: three calls give 0000, 0001 and 0002, which tests rely on when they locate by
        // NUMERO.
        data::Table &f = *dm->FitObra;
        f.append();
        f["DENOM"].setAsString(denom);
        f["TIPOFACT"].setAsString(tipoFact);
        f.post();
    }

    // numpart doubles as the day of May 2024 in DATA, so it must stay between 1 and 31 to give a
    // valid date. A report belongs to a card when nobra matches the card's NUMP and numpre its
    // NUMERO.
    void reporte(int numpart, const QString &nobra, const QString &numpre, const QString &tipo)
    {
        partes->append();
        (*partes)["NUMPART"].setAsInteger(numpart);
        (*partes)["NOBRA"].setAsString(nobra);
        (*partes)["NUMPRE"].setAsString(numpre);
        (*partes)["TIPO"].setAsString(tipo);
        (*partes)["DATA"].setAsDateTime(QDate(2024, 5, numpart));
        partes->post();
    }
};

// The caller's holder owns the table, and the returned reference is good only while holder keeps
// it. The general connection must exist already, which the Works constructor sees to through
// makeGeneral().
data::Table &openGeneral(TestRoot &root, std::unique_ptr<data::Table> &holder, const char *file)
{
    holder = std::make_unique<data::Table>(root.generalConnection(), file);
    holder->open();
    return *holder;
}

} // namespace

// The first card draws on three sources: the register row of its folder for NUMP and DENOM, the
// configuration row for rounding, and fixed values such as EUR and P. Later cards take their
// rounding from the first card and start with an empty DENOM.
TEST(WorksCard, NewCardsAreNumberedFromZeroWithTheirDefaults)
{
    Works w;
    workstest::addObra(*w.obras, "332/2014", "Casa", true, "Casa Pérez");
    data::Table &f = *w.dm->FitObra;
    f.append();
    EXPECT_EQ(f["NUMERO"].asString(), "0000");
    EXPECT_EQ(f["NUMP"].asString(), "332/2014");
    EXPECT_EQ(f["DENOM"].asString(), "Casa Pérez");
    EXPECT_EQ(f["REDCANT"].asInteger(), 3);
    EXPECT_EQ(f["REDPREC"].asInteger(), 4);
    EXPECT_EQ(f["REDTOTAL"].asInteger(), 1);
    EXPECT_TRUE(f["ENEUROS"].asBoolean());
    EXPECT_EQ(f["MONEDA"].asString(), "EUR");
    EXPECT_DOUBLE_EQ(f["VALMONEDA"].asFloat(), 1);
    EXPECT_EQ(f["DECPREC"].asInteger(), 2);
    EXPECT_EQ(f["TIPOFACT"].asString(), "P");
    EXPECT_FALSE(f["BENPTO"].asBoolean());
    EXPECT_EQ(f["DATAP"].asDate(), QDate::currentDate());
    // The last part of the path is the name in the register, Casa Pérez, and not the folder name,
    // Casa.
    EXPECT_EQ(f["DOCS"].asString(), w.root.root() + "/Datos/Casa Pérez");
    // The configuration still says 3, so the 2 expected on the next card can only come from this
    // one. REDPREC is left alone and is 4 in both places.
    f["REDCANT"].setAsInteger(2);
    f.post();

    f.append();
    EXPECT_EQ(f["NUMERO"].asString(), "0001");
    EXPECT_EQ(f["NUMP"].asString(), "332/2014");
    EXPECT_EQ(f["REDCANT"].asInteger(), 2);   // the first card's
    EXPECT_EQ(f["REDPREC"].asInteger(), 4);
    EXPECT_EQ(f["DENOM"].asString(), "");
    f.post();
    f.append();
    EXPECT_EQ(f["NUMERO"].asString(), "0002");
    // This third append only checks the numbering, and cancelling it leaves cards 0000 and 0001.
    f.cancel();

    // Empty currency: the card takes euros and an empty currency table gets the euro.
    ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
    f.edit();
    f["MONEDA"].setAsString("");
    // clear() leaves the field null, which is not the same as false. The post has to turn it into
    // true along with filling in the currency code.
    f["ENEUROS"].clear();
    f.post();
    EXPECT_EQ(f["MONEDA"].asString(), "EUR");
    EXPECT_TRUE(f["ENEUROS"].asBoolean());
    // The currency table had no rows until now, so this single row was added by the post.
    ASSERT_EQ(w.monedas->recordCount(), 1);
    w.monedas->first();
    EXPECT_EQ((*w.monedas)["CODDIV"].asString(), "EUR");
    EXPECT_EQ((*w.monedas)["NOMBRE"].asString(), "EURO");
    EXPECT_EQ((*w.monedas)["SIGLA"].asString(), "€");
}

// Both "0" and an empty type are refused. The post reports the error and throws AbortError, and
// the record stays in Insert state with its values still open to correction.
TEST(WorksCard, ABillingTypeIsRequired)
{
    Works w;
    // The prompt collects messages and supplies queued answers in place of a user. It is declared
    // before the scope that puts it to use, so it outlives that scope.
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    for (const QString tipo : {"0", ""}) {
        data::Table &f = *w.dm->FitObra;
        f.append();
        f["TIPOFACT"].setAsString(tipo);
        EXPECT_THROW(f.post(), data::AbortError) << tipo.toStdString();
        EXPECT_EQ(f.state(), data::DatasetState::Insert);
        // The refused record is still pending, so it has to be dropped before the next round
        // appends its own.
        f.cancel();
        EXPECT_TRUE(f.isEmpty());
    }
    // Two rounds with one message each: a refused post does not repeat its error.
    ASSERT_EQ(answers.entries().size(), 2u);
    EXPECT_EQ(answers.entries()[0].text, "Tipo de Facturación de la obra no permitido");
    EXPECT_EQ(answers.entries()[0].caption, "Error de Datos");
    EXPECT_EQ(answers.entries()[0].kind, data::MessageKind::Error);
}

// Three works cover the three outcomes. If the folder has a register row, that row's code wins
// over the one typed on the card. If it has none, a row is added with the typed code when no other
// works uses it, and with a different one otherwise. In each case card and register end with the
// same code.
TEST(WorksCard, SavingTheCardNeverRecodesTheRegister)
{
    // Folder 2VIVIENDAS, module c2VIVIENDAS: the register is searched for 2VIVIENDAS.
    Works w("2VIVIENDAS");
    workstest::addObra(*w.obras, "100/2020", "2VIVIENDAS", true, "Dos viviendas");
    // Only rows with ACTIVA false pass this filter. The post must find the works' row whatever the
    // register happens to be showing, and leave the filter switched on as it was.
    w.obras->setFilter("ACTIVA = .F.");
    w.obras->setFiltered(true);
    w.dm->FichaObraAbierta = true;

    data::Table &f = *w.dm->FitObra;
    f.append();
    // Deliberately not the register's 100/2020, so the check after the post can tell which of the
    // two codes won.
    f["NUMP"].setAsString("101/2020");
    f["TIPOFACT"].setAsString("A");
    f["DENOM"].setAsString("Dos viviendas y garaje");
    f["CODICLI"].setAsString("00042");
    f.post();
    EXPECT_TRUE(w.obras->filtered());   // the register's filter switch is back

    // The card takes the register's code; the register keeps it.
    EXPECT_EQ(f["NUMP"].asString(), "100/2020");
    w.obras->setFiltered(false);
    // Still one row: the differing code on the card did not lead to a second entry for the same
    // folder.
    ASSERT_EQ(w.obras->recordCount(), 1);
    w.obras->first();
    EXPECT_EQ((*w.obras)["NUMP"].asString(), "100/2020");
    // Card 0000: name, client and type go to the register after the post.
    EXPECT_EQ((*w.obras)["TIPO"].asString(), "A");
    EXPECT_EQ((*w.obras)["DENOM"].asString(), "Dos viviendas y garaje");
    EXPECT_EQ((*w.obras)["CODCLI"].asString(), "00042");

    // A works folder not in the register gets a row with the card's code when it is free...
    Works other("Nave");
    other.dm->FichaObraAbierta = true;
    workstest::addObra(*other.obras, "007/2021", "Otra", true, "Otra obra");
    data::Table &g = *other.dm->FitObra;
    g.append();
    // Free, because the only code in this register is 007/2021.
    g["NUMP"].setAsString("008/2021");
    g["DENOM"].setAsString("Nave industrial");
    g["TIPOFACT"].setAsString("P");
    g.post();
    ASSERT_TRUE(other.obras->locate("UBICACION", {"Nave"}));
    EXPECT_EQ((*other.obras)["NUMP"].asString(), "008/2021");
    EXPECT_TRUE((*other.obras)["ACTIVA"].asBoolean());

    // ...and never one another works carries.
    Works third("Garaje");
    third.dm->FichaObraAbierta = true;
    workstest::addObra(*third.obras, "007/2021", "Otra", true, "Otra obra");
    data::Table &h = *third.dm->FitObra;
    h.append();
    h["NUMP"].setAsString("007/2021");
    h["DENOM"].setAsString("Garaje");
    h["TIPOFACT"].setAsString("P");
    h.post();
    ASSERT_TRUE(third.obras->locate("UBICACION", {"Garaje"}));
    // Which code is handed out instead is left open. What counts is that it differs from the taken
    // one and that the card has the same code as its new register row.
    EXPECT_NE((*third.obras)["NUMP"].asString(), "007/2021");
    EXPECT_EQ(h["NUMP"].asString(), (*third.obras)["NUMP"].asString());
}

// Saving card 0001 with a new DENOM carries the name into DENOMPRE of the budget's root row, the
// one with the same NUMPRE, NIVEL 0 and code 00.
TEST(WorksCard, PostingRenamesTheBudgetRoot)
{
    Works w;
    // This card takes number 0000, so that Reforma becomes 0001 and matches the NUMPRE of the root
    // row below.
    w.card("Casa");
    w.card("Reforma");
    data::Table &p = *w.dm->PresupCalculs;
    p.append();
    p["NUMPRE"].setAsString("0001");
    p["MASTER"].setAsString("00");
    p["CODIGO"].setAsString("00");
    p["NIVEL"].setAsInteger(0);
    p["ORDEN"].setAsFloat(0);
    p["DENOMPRE"].setAsString("Antiguo");
    p.post();

    data::Table &f = *w.dm->FitObra;
    ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
    f.edit();
    f["DENOM"].setAsString("Reforma de cocina");
    f.post();
    p.first();
    EXPECT_EQ(p["DENOMPRE"].asString(), "Reforma de cocina");
}

// A report counts as untyped when TIPO is empty or "0", and only those of the saved card's own
// works and budget are touched. On Yes the new type goes to the reports and also to their rows in
// PartePersonal and TotalParte.
TEST(WorksCard, ReportsWithoutTypeAreRetypedOnRequest)
{
    Works w;
    w.card("Casa");
    w.card("Reforma", "A");   // card 0001 of works ""
    data::Table &f = *w.dm->FitObra;
    ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
    const QString nump = f["NUMP"].asString();

    w.reporte(1, nump, "0001", "");
    w.reporte(2, nump, "0001", "0");
    w.reporte(3, nump, "0001", "P");   // typed: left alone
    w.reporte(4, nump, "0002", "");    // another budget
    std::unique_ptr<data::Table> personalLines, totals;
    data::Table &pp = openGeneral(w.root, personalLines, "PartePersonal.dbf");
    data::Table &tp = openGeneral(w.root, totals, "TotalParte.dbf");
    // Reports 1 and 2 must pass their new type on to these rows, while those of report 4 must stay
    // empty. Report 3 gets no rows here.
    for (int n : {1, 2, 4}) {
        pp.append();
        pp["NUMPART"].setAsInteger(n);
        pp["TIPO"].setAsString("");
        pp.post();
        tp.append();
        tp["NUMPART"].setAsInteger(n);
        tp.post();
    }

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    // Answers are queued before the post that asks for them. With No the post still succeeds and
    // the reports stay untyped, which is why the same question comes back in the next round.
    answers.answer(data::Answer::No);
    f.edit();
    f["TIPOFACT"].setAsString("A");
    f.post();
    EXPECT_EQ(answers.texts(), QStringList{"Existen partes sin asignar tipo. \r\n¿ Quiere asignar los partes con el nuevo tipo ?"});

    answers.clear();
    answers.answer(data::Answer::Yes);
    // Nothing is changed between edit and post. The question depends on untyped reports being
    // there, not on TIPOFACT having a new value.
    f.edit();
    f.post();
    EXPECT_EQ(answers.texts(), (QStringList{"Existen partes sin asignar tipo. \r\n¿ Quiere asignar los partes con el nuevo tipo ?",
                                            "Reasignación de tipo de Parte"}));
    // The progress ends at 2, one step for each report retyped, here 1 and 2.
    EXPECT_EQ(answers.progressPositions().back(), 2);

    std::map<int, QString> types;
    w.partes->refresh();
    for (w.partes->first(); !w.partes->eof(); w.partes->next())
        types[(*w.partes)["NUMPART"].asInteger()] = (*w.partes)["TIPO"].asString();
    EXPECT_EQ(types, (std::map<int, QString>{{1, "A"}, {2, "A"}, {3, "P"}, {4, ""}}));
    // These are the test's own Table objects, unknown to dm, so they are refreshed before reading
    // what the rule wrote through others.
    pp.refresh();
    tp.refresh();
    for (data::Table *t : {&pp, &tp})
        for (t->first(); !t->eof(); t->next())
            EXPECT_EQ((*t)["TIPO"].asString(), (*t)["NUMPART"].asInteger() == 4 ? "" : "A");

    // Nothing left without type: no question.
    answers.clear();
    // Report 4 still has an empty type, but it belongs to budget 0002 and so raises no question
    // when 0001 is saved.
    f.edit();
    f.post();
    EXPECT_TRUE(answers.texts().isEmpty());
}

// Card 0000 stands for the whole works. Saving it with changed percentages asks once, and Yes
// copies BENIND, IVA, GASTOGEN and the BENPTO flag to the other cards.
TEST(WorksCard, TheWorksCardHandsItsPercentagesToTheOthers)
{
    Works w;
    w.card("Casa");
    w.card("Reforma");
    w.card("Ampliación");
    data::Table &f = *w.dm->FitObra;
    ASSERT_TRUE(f.locate("NUMERO", {"0000"}));

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::Yes);
    f.edit();
    f["BENIND"].setAsFloat(6);
    f["IVA"].setAsFloat(21);
    f["GASTOGEN"].setAsFloat(13);
    f["BENPTO"].setAsBoolean(true);
    // An amount, not a percentage. It is set so that the loop below can show it stays at 0 on the
    // other cards.
    f["IMPO"].setAsFloat(999);
    f.post();
    // One question covers both remaining cards, rather than one for each.
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].text, "¿ Desea igualar los Porcentajes en el resto de fichas ?");
    EXPECT_EQ(answers.entries()[0].caption, "Pregunta");

    for (const char *n : {"0001", "0002"}) {
        ASSERT_TRUE(f.locate("NUMERO", {n}));
        EXPECT_DOUBLE_EQ(f["BENIND"].asFloat(), 6) << n;
        EXPECT_DOUBLE_EQ(f["IVA"].asFloat(), 21);
        EXPECT_DOUBLE_EQ(f["GASTOGEN"].asFloat(), 13);
        EXPECT_TRUE(f["BENPTO"].asBoolean());
        EXPECT_DOUBLE_EQ(f["IMPO"].asFloat(), 0);   // only percentages
    }

    // A budget's card asks nothing.
    answers.clear();
    // The loop left the cursor on card 0002, so this edits a budget's card. IVA really changes,
    // from 21 to 10, and still nothing is asked.
    f.edit();
    f["IVA"].setAsFloat(10);
    f.post();
    EXPECT_TRUE(answers.texts().isEmpty());
}

// Reasons are tested in a fixed order, certifications, then invoices, then work reports, and the
// first one found ends the check. The test removes them one at a time to bring the next to the
// front.
TEST(WorksCard, DeletionIsRefusedWithTheFirstReasonOnly)
{
    Works w;
    w.card("Casa");
    data::Table &f = *w.dm->FitObra;
    const QString nump = f["NUMP"].asString();
    // The certification carries NUMPRE 0001 while the card being deleted is 0000, so one issued
    // for another budget blocks this card as well.
    w.dm->TabCert->append();
    (*w.dm->TabCert)["NUMPRE"].setAsString("0001");
    (*w.dm->TabCert)["NUMCERT"].setAsInteger(1);
    w.dm->TabCert->post();
    // Present from the start, so each of the first two refusals has a second reason that must not
    // be reported.
    w.reporte(1, nump, "0000", "P");

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    EXPECT_THROW(f.deleteRecord(), data::AbortError);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].text, "La obra tiene certificaciones emitidas. No puede borrarse la ficha");
    EXPECT_EQ(answers.entries()[0].caption, "Aviso");
    EXPECT_EQ(f.recordCount(), 1);

    w.dm->TabCert->first();
    w.dm->TabCert->deleteRecord();
    w.facturas->append();
    (*w.facturas)["NOBRA"].setAsString(nump);
    (*w.facturas)["SERIE"].setAsString("A");
    (*w.facturas)["NUMFAC"].setAsString("000001");
    w.facturas->post();
    answers.clear();
    EXPECT_THROW(f.deleteRecord(), data::AbortError);
    // The list holds the refusal alone: the question whether to delete does not appear when a
    // check fails.
    EXPECT_EQ(answers.texts(), QStringList{"La obra tiene Facturas emitidas. No puede borrarse la ficha"});
    EXPECT_EQ(answers.entries()[0].caption, "Error de Datos");

    w.facturas->first();
    w.facturas->deleteRecord();
    answers.clear();
    EXPECT_THROW(f.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"La obra tiene Partes de obra introducidos. No puede borrarse la ficha"});
    EXPECT_EQ(f.recordCount(), 1);

    // By program: no checks.
    data::TagGuard<data::Dataset> byProgram(f, 1);
    answers.clear();
    // The report that blocked the previous attempt is still there. With the tag at 1 the deletion
    // goes through regardless, without even the usual question.
    f.deleteRecord();
    EXPECT_TRUE(f.isEmpty());
    EXPECT_TRUE(answers.texts().isEmpty());
}

// Deleting card 0001 must also remove its concepts and its budget rows, and leave card 0000 in
// place.
TEST(WorksCard, DeletionTakesTheConceptsAndAnAdministrationBudget)
{
    Works w;
    w.card("Casa");
    w.card("Reforma");
    data::Table &f = *w.dm->FitObra;
    ASSERT_TRUE(f.locate("NUMERO", {"0001"}));
    const QString nump = f["NUMP"].asString();
    data::Table &c = *w.dm->Conceptos;
    c.append();
    c["DESCRIP"].setAsString("Gastos generales");
    c.post();
    data::Table &p = *w.dm->PresupCalculs;
    for (const char *estat : {"D", ""}) {
        p.append();
        p["NUMPRE"].setAsString("0001");
        // An empty string's first character is its terminator, so the row with ESTAT "D" gets
        // NIVEL 0 and the one without gets 9.
        p["NIVEL"].setAsInteger(estat[0] ? 0 : 9);
        p["ESTAT"].setAsString(estat);
        p.post();
    }
    // Reports of another works do not stand in the way.
    w.reporte(1, "9/2020", "0001", "A");
    // The report was written through partes. This brings the other Table over that file up to
    // date, so the deletion is tried with the foreign report in view.
    w.partesAux->refresh();

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::Yes);
    f.deleteRecord();
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea eliminar la ficha de la obra ?"});
    EXPECT_EQ(f.recordCount(), 1);
    EXPECT_EQ(w.dm->ConceptosAux->recordCount(), 0);
    // A range still set on the table would hide rows from the count, so it is lifted to show that
    // the whole table is empty.
    p.cancelRange();
    EXPECT_EQ(p.recordCount(), 0);

    // Refused question keeps the card.
    answers.answer(data::Answer::No);
    // Answering No ends in the same AbortError as a failed check, so callers cannot take the
    // exception alone as a sign of an error.
    EXPECT_THROW(f.deleteRecord(), data::AbortError);
    EXPECT_EQ(f.recordCount(), 1);
}

// The code rules run when the field is set, before any post. A typed code is padded to five digits
// and looked up; if it is unknown, a message names the padded code and the field returns to its
// previous value.
TEST(WorksCard, PersonInChargeAndSubcontractorCodes)
{
    Works w;
    w.card("Casa");
    w.personal->append();
    (*w.personal)["CODI"].setAsString("00012");
    w.personal->post();
    w.proveedores->append();
    (*w.proveedores)["CODI"].setAsString("00034");
    (*w.proveedores)["NOM"].setAsString("Excavaciones Ruiz");
    w.proveedores->post();

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    data::Table &f = *w.dm->FitObra;
    f.edit();
    f["RESPONS"].setAsString("12");
    EXPECT_EQ(f["RESPONS"].asString(), "00012");
    f["RESPONS"].setAsString("99");
    EXPECT_EQ(f["RESPONS"].asString(), "00012");
    // Emptying the field is undone too, but silently: the single message counted below belongs to
    // 99.
    f["RESPONS"].setAsString("");
    EXPECT_EQ(f["RESPONS"].asString(), "00012");
    f.post();
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].text, "El código Personal no existe. (00099)");
    EXPECT_EQ(answers.entries()[0].caption, "Error de Datos");

    answers.clear();
    data::Table &s = *w.dm->SubCont;
    s.append();
    EXPECT_EQ(s["NOBRA"].asString(), f["NUMP"].asString());
    EXPECT_EQ(s["ORDEN"].asInteger(), 1);
    s["CODI"].setAsString("34");
    EXPECT_EQ(s["CODI"].asString(), "00034");
    EXPECT_EQ(s["NOMBRE"].asString(), "Excavaciones Ruiz");
    s["CODI"].setAsString("35");
    EXPECT_EQ(s["CODI"].asString(), "00034");
    EXPECT_EQ(answers.texts(), QStringList{"El proveedor 00035 NO Existe"});
    // The row has to be stored before the next append, whose ORDEN of 2 follows the 1 given here.
    s.post();
    s.append();
    EXPECT_EQ(s["ORDEN"].asInteger(), 2);
    s.cancel();
}

// The question comes first and the check for contracted items second. A No stops before the check,
// and a Yes can still be refused.
TEST(WorksCard, SubcontractDeletionAsksAndGuardsContractedItems)
{
    Works w;
    w.card("Casa");
    data::Table &s = *w.dm->SubCont;
    s.append();
    s["CODI"].setText("00034");
    s.post();
    data::Table &p = *w.dm->PresupCalculs;
    p.append();
    p["NUMPRE"].setAsString("0001");
    p["NIVEL"].setAsInteger(9);
    // This code is what ties the budget item to the subcontract with the same CODI.
    p["CODIPRO"].setAsString("00034");
    p.post();

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::No);
    EXPECT_THROW(s.deleteRecord(), data::AbortError);
    EXPECT_EQ(s.recordCount(), 1);

    answers.answer(data::Answer::Yes);
    EXPECT_THROW(s.deleteRecord(), data::AbortError);
    EXPECT_EQ(s.recordCount(), 1);
    // The answers are never cleared in this test, so the list also holds the earlier questions and
    // only its last text is compared.
    EXPECT_EQ(answers.texts().back(), "No se puede borrar la contrata. Tiene partidas contratadas en el presupuesto.");
    // The check must not leave a range behind on PartidasContrata, even when it refuses the
    // deletion.
    EXPECT_FALSE(w.dm->PartidasContrata->hasRange());

    p.first();
    p.deleteRecord();
    answers.answer(data::Answer::Yes);
    s.deleteRecord();
    EXPECT_TRUE(s.isEmpty());
}

TEST(WorksCard, SafetyPlanAndSurfaces)
{
    Works w;
    w.card("Casa");
    const QString nump = (*w.dm->FitObra)["NUMP"].asString();
    data::Table &sg = *w.dm->Segur;
    sg.append();
    EXPECT_EQ(sg["NOBRA"].asString(), nump);
    EXPECT_FALSE(sg["ACEPTAT"].isNull());
    EXPECT_FALSE(sg["ACEPTAT"].asBoolean());
    sg.cancel();

    QStringList shown;
    // The lambda keeps a reference to shown, a local that is destroyed before w. It must not be
    // called after that, and it is replaced by nullptr further down.
    w.dm->SuperficiesCambiadas = [&](const QString &text) { shown << text; };
    data::Table &d = *w.dm->DetSuperficies;
    d.append();
    EXPECT_EQ(d["UD"].asInteger(), 1);
    EXPECT_EQ(d["NOBRA"].asString(), nump);
    d["UD"].setAsInteger(2);
    d["SUP"].setAsFloat(100);
    d.post();
    EXPECT_DOUBLE_EQ(d["TOTSUP"].asFloat(), 200);
    d.append();
    d["SUP"].setAsFloat(80.5);
    d.post();
    // The callback gets the sum of all lines as text, with a leading space and a decimal comma.
    // The first line is 2 × 100 = 200. The second keeps the default UD of 1 and adds 80.5, giving
    // 280.5.
    EXPECT_EQ(shown, (QStringList{" 200,00", " 280,50"}));

    // Without the surfaces window nothing is shown.
    w.dm->SuperficiesCambiadas = nullptr;
    d.edit();
    d["SUP"].setAsFloat(1500);
    d.post();
    EXPECT_EQ(shown.size(), 2);
}
