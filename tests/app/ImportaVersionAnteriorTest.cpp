// "Importación de &Versión Anterior..." in the real program: a works card and its budget read
// from the previous version's tables (OEM 850, one folder for every works) into the works in
// course, through the works module's rules.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/AjustePresupuesto.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmImportaOld.h"
#include "xbase/Table.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The OEM 850 bytes of the few accented letters the old tables of these tests hold.
std::string oem(const QString &text)
{
    // Each accented letter goes to its code page 850 byte, so the old tables hold what a DOS
    // program would have written. The map covers only the letters used below.
    static const QHash<QChar, char> map = {{u'á', '\xA0'}, {u'é', '\x82'}, {u'í', '\xA1'}, {u'ó', '\xA2'},
                                           {u'ú', '\xA3'}, {u'ñ', '\xA4'}, {u'Ñ', '\xA5'}, {u'Á', '\xB5'}, {u'Í', '\xD6'}};
    std::string out;
    // U+2550 becomes byte 0xCD, a sign code page 850 has. A character missing from the map falls
    // back to its Latin-1 byte, which is right for ASCII only: a new test text with another
    // accented letter, such as ü, needs an entry above or it reads back as a different sign.
    for (QChar c : text)
        out += c == QChar(0x2550) ? '\xCD' : map.value(c, char(c.toLatin1()));
    return out;
}

// Builds one record in memory: the setters write into rec and return the same object so that calls
// chain, and the table gets nothing until append(). Fields not set stay blank. It holds the table
// by reference, so the table must outlive it.
struct Old {
    xbase::Table &t;
    std::vector<uint8_t> rec = t.blankRecord();
    Old &text(const char *f, const QString &v)
    {
        t.setValue(rec.data(), f, xbase::Value::fromBytes(oem(v)));
        return *this;
    }
    Old &num(const char *f, double v)
    {
        t.setValue(rec.data(), f, xbase::Value::fromDouble(v));
        return *this;
    }
    Old &date(const char *f, int y, int m, int d)
    {
        t.setValue(rec.data(), f, xbase::Value::fromYmd(y, m, d));
        return *this;
    }
    // The record number returned is what writeOldVersion passes to deleteRecord for its erased
    // line.
    uint32_t append() { return t.append(rec.data()); }
};

// Longer than the 40 characters the import is expected to keep. The cut falls just after
// "DEMOLICIONES EN ", so the expected title is also trimmed of its last space.
const QString kCapitulo = QStringLiteral("MOVIMIENTO DE TIERRAS Y DEMOLICIONES EN PEÑÍSCOLA CASCO");   // 56 characters
// Too long for an item's title as well: the import is expected to keep 35 characters and add dots,
// "Excavación en zanja de terreno comp...".
const QString kPartida = QStringLiteral("Excavación en zanja de terreno compacto por medios mecánicos");

// The previous version's folder: two works and the budget lines of both.
void writeOldVersion(const QString &folder)
{
    QDir().mkpath(folder);
    const std::string fit = QDir(folder).filePath("FITPRE.DBF").toStdString();
    xbase::Table::create(fit, "NUMP,CHARACTER,8,0;DATAP,DATE,8,0;DENOM,CHARACTER,40,0;NOM1,CHARACTER,40,0;"
                              "NIF1,CHARACTER,12,0;DIR,CHARACTER,40,0;POBLACIO,CHARACTER,30,0;TELEF,CHARACTER,15,0;"
                              "IVA,NUMERIC,5,2;BENIND,NUMERIC,5,2;GASTOGEN,NUMERIC,5,2;");
    {
        auto t = xbase::Table::open(fit);
        // BENIND 0 and GASTOGEN 13 are a pair on purpose: the zero percentage must give no concept
        // row and the other exactly one.
        Old(*t).text("NUMP", "005/1998").date("DATAP", 1998, 3, 14).text("DENOM", "Reforma Peñíscola").text("NOM1", "Ángel Núñez")
            .text("NIF1", "12345678Z").text("DIR", "Calle Mayor 1").text("POBLACIO", "Peñíscola").text("TELEF", "964000000")
            .num("IVA", 16).num("BENIND", 0).num("GASTOGEN", 13).append();
        // A second works with little more than a code and a name, so that the chooser has
        // something to choose and the budget table holds lines that must be left out.
        Old(*t).text("NUMP", "006/1998").text("DENOM", "Nave").append();
    }
    const std::string cod = QDir(folder).filePath("CODPRE.DBF").toStdString();
    // The lines of both works share this table and NPRE alone tells them apart. Each line has
    // three unit prices, for materials, labour and subcontract work.
    xbase::Table::create(cod, "NPRE,CHARACTER,8,0;CAP,CHARACTER,2,0;SUBCAP,CHARACTER,2,0;DESC1,CHARACTER,80,0;"
                              "CANT,NUMERIC,12,3;PREMAT,NUMERIC,12,2;PREMOB,NUMERIC,12,2;PREOFI,NUMERIC,12,2;MEDAUX,NUMERIC,6,2;");
    auto t = xbase::Table::open(cod);
    auto row = [&](const char *npre, const char *cap, const char *subcap, const QString &desc, double cant, double mat,
                   double mob, double ofi) {
        return Old(*t).text("NPRE", npre).text("CAP", cap).text("SUBCAP", subcap).text("DESC1", desc).num("CANT", cant)
            .num("PREMAT", mat).num("PREMOB", mob).num("PREOFI", ofi).append();
    };
    row("005/1998", "01", "00", kCapitulo, 0, 0, 0, 0);
    row("005/1998", "01", "01", kPartida, 2, 5, 10, 0);          // 15 a unit: two lines
    row("005/1998", "01", "02", "Transporte \u2550 vertedero", 1, 0, 0, 3);   // a sign Windows-1252 lacks
    row("005/1998", "--", "00", "Línea de texto", 0, 0, 0, 0);      // not a budget row
    // Deleting a DBF record only marks it, so the import has to skip the mark. Were it read, its 1
    // x 99 would raise the budget's total from 33 to 132.
    t->deleteRecord(row("005/1998", "01", "03", "Borrada", 1, 0, 99, 0));
    row("006/1998", "01", "00", "De la otra obra", 0, 0, 0, 0);
}

// The works "Casa" as the program keeps it: its card, budget 0001 (to be replaced) and 0002.
void writeWorks(const QString &folder)
{
    writeWorksCard(folder);
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Each budget gets a root at level 0 and one chapter at level 1. Chapter 07 exists only in
    // budget 0001, so a replacement that left old rows behind would show it.
    for (auto [numpre, nivel, master, codigo] : {std::tuple{"0001", 0, "00", "00"}, std::tuple{"0001", 1, "00", "07"},
                                                 std::tuple{"0002", 0, "00", "00"}, std::tuple{"0002", 1, "00", "01"}}) {
        p.append();
        // The same code as in the works' card. The first test expects it to change in every row,
        // the second expects it to stay.
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString(numpre);
        p["NIVEL"].setAsInteger(nivel);
        p["MASTER"].setAsString(master);
        p["CODIGO"].setAsString(codigo);
        p["CAP"].setAsString(codigo);
        p["SUBCAP"].setAsString("0000");
        p["DENOMPRE"].setAsString(QStringLiteral("Fila %1 %2").arg(numpre, codigo));
        p.post();
    }
}

// Runs the command with the dialog filled by `fill` and accepted.
void runImport(TFrmMain &main, const QString &folder, const std::function<void(TFrmImportaOld &)> &check = {})
{
    bool seen = false;
    // The timer is set before the command because Trigger does not return while the modal dialog
    // is open: the lambda runs inside the dialog's own event loop. That also keeps its captures by
    // reference valid.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFrmImportaOld *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test. In that case seen stays false and
        // the check after Trigger fails too.
        ASSERT_TRUE(dlg);
        seen = true;
        EXPECT_FALSE(dlg->AceptarBtn->isEnabled());   // no folder yet
        dlg->UbicacionEdt->setText(folder);
        dlg->UbicacionExit();
        // The button is enabled for a folder that does not exist as well, as the second test
        // shows: the missing tables are reported only after accepting.
        EXPECT_TRUE(dlg->AceptarBtn->isEnabled());
        if (check)
            check(*dlg);
        dlg->AceptarBtn->click();
    });
    main.Acciones->Trigger("ImportarVersionAnterior");
    EXPECT_TRUE(seen);
}

} // namespace

TEST(ImportaVersionAnterior, CardAndBudgetOfAnOldWorksComeIntoTheWorksInCourse)
{
    data::ScriptedPrompt answers;
    answers.answer(data::Answer::No);   // no default VAT rates yet: not now
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeWorks(root.path() + "/Casa");
        writeOldVersion(root.path() + "/Antiguo");
    });
    ASSERT_TRUE(program.session.main);
    registerWorks(program.session);
    TFrmMain &main = program.main();
    settle();
    // Checked before the test opens a works, so the command does not depend on one being open.
    ASSERT_TRUE(main.Acciones->Find("ImportarVersionAnterior")->isEnabled());
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();

    // Drops what start-up asked, so that texts() below counts the import's questions alone. The
    // answers are queued after it, in the order the import asks.
    answers.clear();
    answers.answer(data::Answer::Yes);   // the card
    answers.answer(data::Answer::Yes);   // the budget
    runImport(main, program.root.path() + "/Antiguo", [](TFrmImportaOld &dlg) {
        ASSERT_EQ(dlg.ObraCombo->count(), 2);
        EXPECT_EQ(dlg.ObraCombo->currentText(), "005/1998");
        EXPECT_EQ(dlg.DenomLbl->text(), "Reforma Peñíscola");   // read as OEM 850
        EXPECT_FALSE(dlg.CertificacionChk->isEnabled());
        EXPECT_FALSE(dlg.FacturasChk->isEnabled());
        dlg.grab().save("/tmp/importa_old.png");
        // The works chooser: the second works taken, then the first again.
        for (int row : {1, 0}) {
            // A modal dialog over a modal dialog, handled the same way: the timer is set first,
            // then the click below blocks until the chooser is accepted. Each pass sets its own
            // timer for its own row.
            QTimer::singleShot(0, [row] {
                auto *sel = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(sel);
                EXPECT_EQ(sel->windowTitle(), "Selección de Obra en Versión Anterior");
                auto *grid = sel->findChild<QTableWidget *>();
                ASSERT_TRUE(grid);
                ASSERT_EQ(grid->rowCount(), 2);
                EXPECT_EQ(grid->item(1, 1)->text(), "Nave");
                sel->grab().save("/tmp/importa_old_seleccion.png");
                grid->selectRow(row);
                sel->accept();
            });
            dlg.SeleccionBtn->click();
            // The order 1, 0 shows that the choice moves the combo both ways and leaves 005/1998
            // selected, the works the rest of the test expects.
            EXPECT_EQ(dlg.ObraCombo->currentIndex(), row);
        }
        EXPECT_EQ(dlg.DenomLbl->text(), "Reforma Peñíscola");
    });
    ASSERT_EQ(answers.texts().size(), 2) << answers.texts().join("|").toStdString();
    EXPECT_TRUE(answers.texts()[0].startsWith("Se eliminará cualquier dato existente en la obra \r\n"));
    EXPECT_TRUE(answers.texts()[1].startsWith("Se eliminará cualquier dato existente en los Presupuestos \r\n"));

    // The works took the old code everywhere, and the old card's data.
    data::Table obras(*program.session.general->BravonettaGeneral, "OBRAS.DBF");
    obras.open();
    // Found by folder and not by code, since the code is what the import changes.
    ASSERT_TRUE(obras.locate("UBICACION", {"Casa"}));
    EXPECT_EQ(obras["NUMP"].asString(), "005/1998");
    EXPECT_EQ(obras["DATAP"].asDate(), QDate(1998, 3, 14));
    data::Connection con(program.root.path() + "/Casa");
    data::Table ficha(con, "FITPRE.DBF");
    ficha.open();
    // Still one row: the old card is written over the works' own card, not added beside it.
    ASSERT_EQ(ficha.recordCount(), 1);
    EXPECT_EQ(ficha["NUMP"].asString(), "005/1998");
    EXPECT_EQ(ficha["DENOM"].asString(), "Reforma Peñíscola");
    EXPECT_EQ(ficha["NOM1"].asString(), "Ángel Núñez");
    EXPECT_EQ(ficha["TELEF1"].asString(), "964000000");
    data::Table conceptos(con, "CONCEPT.DBF");
    conceptos.open();
    ASSERT_EQ(conceptos.recordCount(), 1);   // BENIND 0 gives none
    EXPECT_EQ(conceptos["DESCRIP"].asString(), "% GASTOS GENERALES");
    EXPECT_DOUBLE_EQ(conceptos["PORCEN"].asFloat(), 13);
    EXPECT_FALSE(conceptos["ACUMULA"].asBoolean());

    // Budget 0001 is the old budget, in this program's tree; budget 0002 stayed, re-coded.
    data::Table p(con, "CODPRE.DBF");
    // This order puts each budget's root and chapters (MASTER 00) before its items (MASTER 01),
    // the sequence in which the rows of want are listed.
    p.setIndexFieldNames("NUMPRE;MASTER;NIVEL;ORDEN");
    p.open();
    struct Want {
        const char *numpre, *master;
        int nivel;
        QString denompre;
        const char *subcap;
        double cant, premob;
    };
    // The item's 15 is 5 of materials plus 10 of labour. Subchapter 01 widens to 0001, the sign
    // without a Windows-1252 equivalent becomes a question mark, and even a short item title gets
    // the dots.
    const Want want[] = {{"0001", "00", 0, "PRESUPUESTO", "0000", 1, 0},
                         {"0001", "00", 1, kCapitulo.left(40).trimmed(), "0000", 1, 0},
                         {"0001", "01", 9, kPartida.left(35) + "...", "0001", 2, 15},
                         {"0001", "01", 9, "Transporte ? vertedero...", "0002", 1, 3},
                         {"0002", "00", 0, "Fila 0002 00", "0000", 0, 0},
                         {"0002", "00", 1, "Fila 0002 01", "0000", 0, 0}};
    p.first();
    for (const Want &w : want) {
        ASSERT_FALSE(p.eof()) << w.denompre.toStdString();
        EXPECT_EQ(p["NOBRA"].asString(), "005/1998");
        EXPECT_EQ(p["NUMPRE"].asString(), w.numpre);
        EXPECT_EQ(p["MASTER"].asString(), w.master);
        EXPECT_EQ(p["NIVEL"].asInteger(), w.nivel);
        EXPECT_EQ(p["DENOMPRE"].asString(), w.denompre);
        EXPECT_EQ(p["SUBCAP"].asString(), w.subcap);
        EXPECT_DOUBLE_EQ(p["CANT"].asFloat(), w.cant) << w.denompre.toStdString();
        EXPECT_DOUBLE_EQ(p["PREMOB"].asFloat(), w.premob) << w.denompre.toStdString();
        p.next();
    }
    // No row is left over: the text line, the deleted line and the line of 006/1998 did not come
    // in.
    EXPECT_TRUE(p.eof());

    data::Table d(con, "DESCOMP.DBF");
    d.setIndexFieldNames("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");
    d.open();
    QStringList lineas;
    // One line per price that is not zero, so the first item gives two and the second one. ORDEN
    // in the index puts labour ahead of materials.
    for (d.first(); !d.eof(); d.next())
        lineas << QStringLiteral("%1 %2 %3 %4 %5").arg(d["SUBCAP"].asString(), d["TIPO"].asString(), d["DESCLINEA"].asString())
                      .arg(d["PRECIO"].asFloat()).arg(d["CANT"].asFloat());
    // Each old price keeps its kind: labour, materials, subcontract work.
    EXPECT_EQ(lineas, (QStringList{"0001 0 Mano de Obra 10 1", "0001 1 Materiales 5 1", "0002 3 Industriales 3 1"}));
    // and the items' amounts by kind follow their lines.
    p.cancelRange();
    // findKey takes its values in the order of the index fields, so the index changes from the one
    // used for the walk above to one that starts with budget, chapter and item.
    p.setIndexFieldNames("NUMPRE;CAP;SUBCAP");
    ASSERT_TRUE(p.findKey({"0001", "01", "0001"}));
    // The amounts by kind are per unit: 10 and 5 although the item's quantity is 2.
    EXPECT_DOUBLE_EQ(p["TOTMOBRA"].asFloat(), 10);
    EXPECT_DOUBLE_EQ(p["TOTMAT"].asFloat(), 5);
    EXPECT_DOUBLE_EQ(p["TOTIND"].asFloat(), 0);
    ASSERT_TRUE(p.findKey({"0001", "01", "0002"}));
    EXPECT_DOUBLE_EQ(p["TOTMOBRA"].asFloat(), 0);
    EXPECT_DOUBLE_EQ(p["TOTIND"].asFloat(), 3);

    // The budget adds up as the old one did: 2 x 15 + 1 x 3.
    EXPECT_DOUBLE_EQ(works::ImportesPresupuestoAjuste(program.root.path() + "/Casa", "0001").venta, 33);
}

// Two imports run in a row on the same works: the first finds no tables and must leave the way
// open for the second, where only the change of code is refused.
TEST(ImportaVersionAnterior, AWrongFolderAndACodeInUseStopOnlyTheirPart)
{
    data::ScriptedPrompt answers;
    answers.answer(data::Answer::No);
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeWorks(root.path() + "/Casa");
        writeOldVersion(root.path() + "/Antiguo");
    });
    ASSERT_TRUE(program.session.main);
    registerWorks(program.session);
    // Another works of the register already has the old code.
    registerWorks(program.session, [](data::Dataset &o) {
        // This second register row, under another folder, takes the code that the import would
        // give to Casa.
        o.fieldByName("NUMP").setAsString("005/1998");
        o.fieldByName("UBICACION").setAsString("Otra");
    });
    TFrmMain &main = program.main();
    settle();
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    settle();

    // A folder without the old tables: each part says so, nothing changes.
    answers.clear();
    runImport(main, program.root.path() + "/NoExiste");
    const QString ruta = "La ruta no Existe o bien es incorrecta. Cambie la ruta del programa \r\nantiguo e inténtelo de nuevo.";
    // The same message twice, once for the card and once for the budget: the failure of the first
    // part does not stop the second.
    EXPECT_EQ(answers.texts(), (QStringList{ruta, ruta}));

    // The code in use: the card keeps its code and data, the budget still comes in, under the
    // works' own code.
    answers.clear();
    answers.answer(data::Answer::Yes);
    answers.answer(data::Answer::Yes);
    runImport(main, program.root.path() + "/Antiguo");
    // Three texts for two queued answers: the question about the card, the notice that the code is
    // taken at index 1, and the question about the budget.
    ASSERT_EQ(answers.texts().size(), 3) << answers.texts().join("|").toStdString();
    EXPECT_EQ(answers.texts()[1], "El número de obra ya existe. No se puede modificar el código");
    data::Connection con(program.root.path() + "/Casa");
    data::Table ficha(con, "FITPRE.DBF");
    ficha.open();
    EXPECT_EQ(ficha["NUMP"].asString(), "001/2026");
    EXPECT_EQ(ficha["DENOM"].asString(), "Casa de campo");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    // Before the import this row was chapter 07, "Fila 0001 07". Finding the old chapter's title
    // here shows that the budget was replaced although the card was not.
    ASSERT_TRUE(p.locate("NUMPRE;NIVEL", {"0001", 1}));
    EXPECT_EQ(p["NOBRA"].asString(), "001/2026");
    EXPECT_EQ(p["DENOMPRE"].asString(), kCapitulo.left(40).trimmed());
}
