// The budget window's copies through the program's own wiring: an item, a chapter with its
// branch and a whole budget copied and pasted inside a works and from another works, with the
// keys, lines and certification mirror rows they leave; renumbering where a key is taken; the
// clipboards in the copying user's folder.

#include "support/TestDataRoot.h"
#include "BudgetWindowFixture.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include "widgets/ProgramSetup.h"
#include "works/FiebdcImport.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/PortapapelesBase.h"
#include "works/PortapapelesPresupuesto.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmPastePartidas.h"
#include "works/ui/WorksUiWiring.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using workstest::settle;

// A row of CODPRE.DBF copied by value, so it outlives the table it was read from. nivel 0 is the
// budget's own row, 9 an item, and the levels between are chapters. recno 0 means that no row was
// found, which the tests check before using a searched Fila.
struct Fila {
    uint32_t recno = 0;
    QString nobra, numpre, master, codigo, cap, subcap, denom;
    int nivel = 0;
    double orden = 0, cant = 0, premob = 0;
};

// A line of MEDIC.DBF or DESCOMP.dbf. It belongs to the item with the same numpre, master and
// subcap, and npre holds the works code that the item's row keeps in nobra.
struct Linea {
    QString npre, numpre, master, subcap;
    double orden = 0, cant = 0;
    QString codigo;
};

// Trimmed, so that padding in a stored field does not make equal texts compare as different.
QString s(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString().trimmed();
}

double n(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asFloat();
}

// Adds a second works, a fixed user name and readers to the window fixture. The readers open
// tables of their own, so a check does not move the datasets that the window stands on.
class BudgetClipboard : public workstest::BudgetWindowFixture {
protected:
    void SetUp() override
    {
        Prepara("BvCopias");
        bvtest::copyFolder(bvtest::templateWorks(), root + "Otra");
        workstest::addObra(*dm->Obras, "002/2026", "Otra", true, "Nave industrial");
        // The clipboard folder is named after USER, so a fixed name makes its path predictable.
        // The variable belongs to the whole process, hence the saved value that TearDown puts
        // back, also after a test has switched to another user.
        savedUser = qgetenv("USER");
        qputenv("USER", "ana");
    }
    void TearDown() override
    {
        BudgetWindowFixture::TearDown();
        qputenv("USER", savedUser);
    }

    // Works on a connection of its own that is gone on return. The tests call it before abre, so
    // the window opens on tables that are already filled.
    void importa(const char *obra, const char *codigo, const char *file)
    {
        data::Connection c(root + obra);
        works::FiebdcImportTables t(c);
        t.open();
        works::FiebdcImportOptions options;
        works::ImportaFicheroFIEBDC(t, codigo, QStringLiteral(BV_FIXTURES_DIR "/bc3/") + QLatin1String(file), options);
        t.close();
    }

    // Opens the works in folder `obra` and its budget window by the program's own actions. The
    // choice is queued before the trigger that uses it. The result is null when no window came up,
    // so callers assert it first.
    TFrmPresup *abre(const QString &obra)
    {
        choices << obra;
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
        settle();
        // Read after settle, when the window just opened is the current one; a test that opens two
        // works keeps both pointers.
        TFrmPresup *w = FrmPresup.data();
        if (w)
            w->RespondeNombre = [this](const QString &, QString &answer) {
                // The name is read when the question comes, not when the handler is set. Returning
                // true stands for an accepted dialog and false for a cancelled one.
                answer = nombre;
                return true;
            };
        return w;
    }

    // Rows of one budget, or of the whole works when numpre is empty. No index is set, so they
    // come in the table's own order, and the paste tests take back() as the row added last.
    std::vector<Fila> filas(TDMObra &obra, const QString &numpre = {})
    {
        std::vector<Fila> out;
        data::Table t(*obra.DBObra, "CODPRE.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            Fila f{t.recNo(), s(t, "NOBRA"), s(t, "NUMPRE"), s(t, "MASTER"), s(t, "CODIGO"), s(t, "CAP"),
                   s(t, "SUBCAP"), s(t, "DENOMPRE"), t.fieldByName("NIVEL").asInteger(), n(t, "ORDEN"), n(t, "CANT"),
                   n(t, "PREMOB")};
            if (numpre.isEmpty() || f.numpre == numpre)
                out.push_back(f);
        }
        return out;
    }
    std::vector<Linea> lineas(TDMObra &obra, const char *file, const QString &numpre = {})
    {
        std::vector<Linea> out;
        data::Table t(*obra.DBObra, file);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            Linea l{s(t, "NPRE"), s(t, "NUMPRE"), s(t, "MASTER"), s(t, "SUBCAP"), n(t, "ORDEN"), n(t, "CANT"),
                    t.findField("CODIGO") ? s(t, "CODIGO") : QString()};
            // A file without a CODIGO column gives an empty codigo instead of a failed field
            // access.
            if (numpre.isEmpty() || l.numpre == numpre)
                out.push_back(l);
        }
        return out;
    }
    // The mirror rows as (NUMPRE, MASTER, NIVEL, ORDEN), the same four values that key the tree in
    // compruebaClaves. A set folds duplicates together, so it can show that a mirror exists but
    // not that it is the only one.
    std::set<std::tuple<QString, QString, int, double>> espejos(TDMObra &obra)
    {
        std::set<std::tuple<QString, QString, int, double>> out;
        data::Table t(*obra.DBObra, "CODCERT.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next())
            out.insert({s(t, "NUMPRE"), s(t, "MASTER"), t.fieldByName("NIVEL").asInteger(), n(t, "ORDEN")});
        return out;
    }
    // No two rows of the works share a tree key, an item key or a chapter code, no two lines
    // of an item share an order; every row has its mirror.
    void compruebaClaves(TDMObra &obra)
    {
        // insert(...).second is false when the key was already there, so each expectation both
        // records a key and reports a clash.
        std::set<std::tuple<QString, QString, int, double>> arbol;
        std::set<std::tuple<QString, QString, QString>> items, codigos;
        const auto mirror = espejos(obra);
        for (const Fila &f : filas(obra)) {
            EXPECT_TRUE(arbol.insert({f.numpre, f.master, f.nivel, f.orden}).second)
                << "tree key " << f.numpre.toStdString() << " " << f.master.toStdString() << " " << f.orden;
            // Items are told apart by subcap within their chapter, and their codigo may repeat.
            // Chapters need a codigo of their own within the budget. A budget's row at level 0 has
            // only its tree key and mirror checked.
            if (f.nivel == 9) {
                EXPECT_TRUE(items.insert({f.numpre, f.master, f.subcap}).second)
                    << "item key " << f.master.toStdString() << "/" << f.subcap.toStdString();
            } else if (f.nivel > 0) {
                // The empty third part only lets chapter codes share the tuple type of the item
                // keys.
                EXPECT_TRUE(codigos.insert({f.numpre, f.codigo, {}}).second) << "chapter code " << f.codigo.toStdString();
            }
            EXPECT_TRUE(mirror.count({f.numpre, f.master, f.nivel, f.orden})) << "mirror of " << f.denom.toStdString();
        }
        // The key set is made anew for each file, so a measurement line and a breakdown line of
        // one item may have the same order.
        for (const char *file : {"MEDIC.DBF", "DESCOMP.dbf"}) {
            std::set<std::tuple<QString, QString, QString, QString, double>> keys;
            for (const Linea &l : lineas(obra, file))
                EXPECT_TRUE(keys.insert({l.npre, l.numpre, l.master, l.subcap, l.orden}).second)
                    << file << " line order " << l.master.toStdString() << "/" << l.subcap.toStdString() << " " << l.orden;
        }
    }
    // Lines of `ls` that belong to item `f`. The works code is compared too, so a pasted line
    // still carrying another works' code is not counted.
    static int cuenta(const std::vector<Linea> &ls, const Fila &f)
    {
        int k = 0;
        for (const Linea &l : ls)
            k += l.numpre == f.numpre && l.master == f.master && l.subcap == f.subcap && l.npre == f.nobra;
        return k;
    }
    // Writes the mirror rows the import leaves out, so that every check starts from a sound works.
    void completaEspejos(const char *obra)
    {
        data::Connection c(root + obra);
        data::Table rows(c, "CODPRE.DBF"), cert(c, "CODCERT.DBF");
        rows.open();
        // The index has to list the fields in the order in which findKey is given its values
        // below.
        cert.setIndexFieldNames("NUMPRE;MASTER;NIVEL;ORDEN");
        cert.open();
        for (rows.first(); !rows.eof(); rows.next()) {
            // Rows that already have a mirror are skipped, so a second run adds nothing.
            if (cert.findKey({s(rows, "NUMPRE"), s(rows, "MASTER"), rows.fieldByName("NIVEL").asInteger(), n(rows, "ORDEN")}))
                continue;
            cert.append();
            // Only keys and texts are copied; quantities and prices stay as append leaves them,
            // which is enough for checks that compare keys.
            for (const char *f : {"NOBRA", "NUMPRE", "MASTER", "NIVEL", "ORDEN", "CODIGO", "CAP", "SUBCAP", "DENOMPRE"})
                cert.fieldByName(f).setValue(rows.fieldByName(f).value());
            cert.post();
        }
    }
    // Searches depth first and tests a child before its descendants, so the first match in the
    // tree's visible order is returned. `padre` itself is not tested. The tests use image 1 for
    // chapters and 2 for items; an empty `ok` accepts any node with the image.
    QTreeWidgetItem *nodoCon(QTreeWidgetItem *padre, int imagen, const std::function<bool(QTreeWidgetItem *)> &ok = {})
    {
        for (int i = 0; i < padre->childCount(); ++i) {
            QTreeWidgetItem *c = padre->child(i);
            if (TFrmPresup::ImagenNodo(c) == imagen && (!ok || ok(c)))
                return c;
            if (QTreeWidgetItem *d = nodoCon(c, imagen, ok))
                return d;
        }
        return nullptr;
    }
    // settle lets the window finish reacting to the new node, so that its dataset stands on the
    // matching row before the test triggers an action.
    void selecciona(TFrmPresup *w, QTreeWidgetItem *node)
    {
        w->EstructuraTree->setCurrentItem(node);
        settle();
    }
    // Reads the table again on each call, so it shows the row as stored now. An unknown recno
    // gives a default Fila with recno 0.
    Fila fila(TDMObra &obra, uint32_t recno)
    {
        for (const Fila &f : filas(obra))
            if (f.recno == recno)
                return f;
        return {};
    }

    QString nombre = QStringLiteral("Copia de la reforma");
    QByteArray savedUser;
};

// One long sequence on a single clipboard: copy, paste at the end, between two items and at the
// start, a refused paste, then a paste over another item. Each step works on the rows left by the
// steps before it, so they cannot be reordered freely.
TEST_F(BudgetClipboard, AnItemIsCopiedAndPastedAtEachPlaceWithItsLinesUnderAFreeNumber)
{
    importa("Casa", "001/2026", "presto22_fiebdc2020_measurement-outside-chapter.bc3");
    // Has to come before the window opens and before any key check, since compruebaClaves expects
    // a mirror for each row, imported ones included.
    completaEspejos("Casa");
    TFrmPresup *w = abre("Casa");
    ASSERT_TRUE(w);
    TDMObra &obra = *w->DMObra();
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(budget);
    // The node's text begins with the four-digit budget number, such as 0001.
    const QString numpre = budget->text(0).left(4);

    // The item with the most lines, copied from its node (the grid stands on it).
    const auto med = lineas(obra, "MEDIC.DBF"), des = lineas(obra, "DESCOMP.dbf");
    Fila origen;
    // Starting at -1 lets even an item without lines be chosen, and the strict > keeps the first
    // of several equals. The assertion after the loop then demands at least one breakdown line,
    // because the later line counts would prove little without one.
    int mejor = -1;
    for (const Fila &f : filas(obra, numpre))
        if (f.nivel == 9 && cuenta(med, f) + cuenta(des, f) > mejor) {
            origen = f;
            mejor = cuenta(med, f) + cuenta(des, f);
        }
    ASSERT_GT(cuenta(des, origen), 0);
    QTreeWidgetItem *item = w->NodoDeRegistro(origen.recno);
    ASSERT_TRUE(item);
    selecciona(w, item);
    // The tree selection has to move the dataset too, since the row it stands on is the one to be
    // copied.
    ASSERT_EQ(obra.Presup->recNo(), origen.recno);
    ASSERT_TRUE(w->CopiarPartida1 && w->TreeMenu->actions().contains(w->CopiarPartida1));
    w->CopiarPartida1->trigger();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();

    // The clipboard: the user's own folder under the data root, three tables, one item.
    const QString carpeta = works::CarpetaPortapapelesPartida(*dm, false);
    EXPECT_TRUE(carpeta.startsWith(root)) << carpeta.toStdString();
    EXPECT_TRUE(carpeta.endsWith("/ana")) << carpeta.toStdString();
    for (const char *t : {"codprepp.dbf", "medicpp.dbf", "descompp.dbf"})
        EXPECT_TRUE(QFileInfo::exists(carpeta + "/" + t)) << t;
    QString error;
    EXPECT_EQ(works::PartidaEnPortapapeles(carpeta, error).value("CODIGO").toString().trimmed(), origen.codigo);

    // Pasted at the end of its own chapter: a free number, the copied texts, code and lines.
    QTreeWidgetItem *capitulo = item->parent();
    selecciona(w, capitulo);
    int veces = 0;
    // Stands in for running the paste dialog: it fills the controls as a user would and returns
    // the dialog's result. It stays installed until replaced and holds references to locals of
    // this test. veces shows that the dialog came up exactly once.
    w->EjecutaPegado = [&](TFrmPastePartidas &d) {
        ++veces;
        EXPECT_EQ(d.CodigoLbl->text(), origen.codigo);
        d.adjustSize();
        EXPECT_TRUE(d.grab().save(QDir::tempPath() + "/bravonetta_pegar_partida.png"));
        d.SetTipo(TFrmPastePartidas::AnadirAlFinal);
        // All three parts are ticked explicitly, so the row and both kinds of lines can be
        // compared in full below.
        d.PresupChk->setChecked(true);
        d.MedicChk->setChecked(true);
        d.DescomChk->setChecked(true);
        return int(QDialog::Accepted);
    };
    const auto antes = filas(obra, numpre);
    w->PegarPartida1->trigger();
    EXPECT_EQ(veces, 1);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();
    auto despues = filas(obra, numpre);
    ASSERT_EQ(despues.size(), antes.size() + 1);
    // The new row is the last in the table, whatever place it takes in the tree; its place is
    // given by orden alone.
    const Fila pegada = despues.back();
    EXPECT_EQ(pegada.nivel, 9);
    EXPECT_EQ(pegada.master, origen.master);
    EXPECT_EQ(pegada.codigo, origen.codigo);
    EXPECT_EQ(pegada.denom, origen.denom);
    // The original keeps its number in the same chapter, so the copy has to get another one.
    EXPECT_NE(pegada.subcap, origen.subcap);
    // Taken from the rows read before the paste, so the copy's own order cannot raise the limit it
    // is compared with.
    double ultimo = 0;
    for (const Fila &f : antes)
        if (f.nivel == 9 && f.master == origen.master)
            ultimo = std::max(ultimo, f.orden);
    EXPECT_GT(pegada.orden, ultimo);
    EXPECT_EQ(cuenta(lineas(obra, "DESCOMP.dbf"), pegada), cuenta(des, origen));
    EXPECT_EQ(cuenta(lineas(obra, "MEDIC.DBF"), pegada), cuenta(med, origen));
    EXPECT_NEAR(pegada.premob, origen.premob, 0.01);
    EXPECT_NEAR(pegada.cant, origen.cant, 0.01);
    compruebaClaves(obra);
    settle();
    EXPECT_TRUE(main->grab().save(QDir::tempPath() + "/bravonetta_presupuesto_pegado.png"));

    // Again, between the chapter's first item and the next: its order lies between theirs.
    std::vector<Fila> hermanos;
    // Read again after the first paste: the original and its copy are both in this chapter, so two
    // neighbours exist even if it held a single item before.
    for (const Fila &f : filas(obra, numpre))
        if (f.nivel == 9 && f.master == origen.master)
            hermanos.push_back(f);
    // Table order is not chapter order, so without the sort the two first entries need not be
    // neighbours.
    std::sort(hermanos.begin(), hermanos.end(), [](const Fila &a, const Fila &b) { return a.orden < b.orden; });
    ASSERT_GE(hermanos.size(), 2u);
    w->EjecutaPegado = [&](TFrmPastePartidas &d) {
        d.SetTipo(TFrmPastePartidas::EntrePartidas);
        // The dialog is given the number of the item after which the copy goes. With neighbours at
        // 10 and 20, the new order must be above 10 and below 20, as equal orders would clash in
        // the tree key.
        d.PartidaEdt->setText(hermanos[0].subcap);
        return int(QDialog::Accepted);
    };
    w->PegarPartida1->trigger();
    despues = filas(obra, numpre);
    const Fila entre = despues.back();
    EXPECT_GT(entre.orden, hermanos[0].orden);
    EXPECT_LT(entre.orden, hermanos[1].orden);
    // ...and at the start.
    w->EjecutaPegado = [&](TFrmPastePartidas &d) {
        d.SetTipo(TFrmPastePartidas::InsertarAlInicio);
        return int(QDialog::Accepted);
    };
    w->PegarPartida1->trigger();
    // hermanos still holds the orders read before these pastes, so hermanos[0] is the item that
    // was first in the chapter until now.
    EXPECT_LT(filas(obra, numpre).back().orden, hermanos[0].orden);
    compruebaClaves(obra);

    // An unknown item number is told; nothing is added.
    w->EjecutaPegado = [&](TFrmPastePartidas &d) {
        d.SetTipo(TFrmPastePartidas::EntrePartidas);
        d.PartidaEdt->setText("9999");
        return int(QDialog::Accepted);
    };
    const size_t cuantas = filas(obra, numpre).size();
    w->PegarPartida1->trigger();
    EXPECT_EQ(filas(obra, numpre).size(), cuantas);
    // Messages pile up over the test, so the list is joined and searched for the one expected
    // here.
    EXPECT_TRUE(answers.texts().join("|").contains("No existe la partida 9999")) << answers.texts().join("|").toStdString();

    // Over another item: its keys stay, it takes the copy's texts and lines (its own asked about).
    Fila otro;
    // Another code makes the overwriting visible, and breakdown lines of its own are needed for
    // the question about replacing them to be asked.
    for (const Fila &f : filas(obra, numpre))
        if (f.nivel == 9 && f.codigo != origen.codigo && cuenta(lineas(obra, "DESCOMP.dbf"), f) > 0) {
            otro = f;
            break;
        }
    ASSERT_NE(otro.recno, 0u);
    selecciona(w, w->NodoDeRegistro(otro.recno));
    ASSERT_EQ(obra.Presup->recNo(), otro.recno);
    w->EjecutaPegado = [&](TFrmPastePartidas &d) {
        d.SetTipo(TFrmPastePartidas::SobreSeleccionada);
        return int(QDialog::Accepted);
    };
    // Queued before the trigger, because the question comes up while the paste is running.
    answers.answer(data::Answer::Yes);
    w->PegarPartida1->trigger();
    EXPECT_TRUE(answers.texts().join("|").contains("El descompuesto no está vacio"));
    // Looked up by the record number from before, so the row must have been changed in place and
    // not deleted and added again.
    const Fila sobre = fila(obra, otro.recno);
    EXPECT_EQ(sobre.master, otro.master);
    EXPECT_EQ(sobre.subcap, otro.subcap);
    EXPECT_EQ(sobre.orden, otro.orden);
    EXPECT_EQ(sobre.codigo, origen.codigo);
    EXPECT_EQ(sobre.denom, origen.denom);
    // Equal counts mean that the old lines were replaced: if the item had 3 lines and the copy
    // brings 2, the result has to be 2 and not 5.
    EXPECT_EQ(cuenta(lineas(obra, "DESCOMP.dbf"), sobre), cuenta(des, origen));
    compruebaClaves(obra);

    // The clipboard stays: the item can be pasted once more.
    EXPECT_FALSE(works::PartidaEnPortapapeles(carpeta, error).isEmpty());
}

// Pastes a chapter where its code is already in use, which forces new codes for the whole branch,
// and then tries the same paste as another user.
TEST_F(BudgetClipboard, AChapterIsPastedWithItsBranchReKeyedWhenItsCodeIsTakenAndBelongsToItsUser)
{
    importa("Casa", "001/2026", "presto22_fiebdc2020_measurement-outside-chapter.bc3");
    completaEspejos("Casa");
    TFrmPresup *w = abre("Casa");
    ASSERT_TRUE(w);
    TDMObra &obra = *w->DMObra();
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(budget);
    const QString numpre = budget->text(0).left(4);

    // A first-level chapter with items below it.
    QTreeWidgetItem *capitulo = nullptr;
    for (int i = 0; i < budget->childCount() && !capitulo; ++i)
        if (TFrmPresup::ImagenNodo(budget->child(i)) == 1 && nodoCon(budget->child(i), 2))
            capitulo = budget->child(i);
    ASSERT_TRUE(capitulo);
    const Fila cap = fila(obra, TFrmPresup::RegistroNodo(capitulo));
    ASSERT_EQ(cap.nivel, 1);
    std::vector<Fila> rama;
    // The dot keeps similar codes apart: for chapter 01 this takes rows under 01 and 01.02 but not
    // under 010. The chapter's own row has another master and is left out, hence the + 1 in the
    // row counts below.
    for (const Fila &f : filas(obra, numpre))
        if (f.master == cap.codigo || f.master.startsWith(cap.codigo + "."))
            rama.push_back(f);
    ASSERT_FALSE(rama.empty());
    const auto med = lineas(obra, "MEDIC.DBF"), des = lineas(obra, "DESCOMP.dbf");
    int lineasRama = 0;
    for (const Fila &f : rama)
        lineasRama += cuenta(med, f) + cuenta(des, f);

    selecciona(w, capitulo);
    w->EstructuraTree->setFocus();
    w->CopiarCaptulo1->trigger();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();
    const QString carpeta = works::CarpetaPortapapelesCapitulo(*dm, false);
    EXPECT_TRUE(carpeta.startsWith(works::CarpetaPortapapeles(*dm, false)));
    {
        // The block closes the clipboard table again before the paste needs it.
        data::Connection c(carpeta);
        data::Table t(c, "codprepp.dbf");
        t.open();
        EXPECT_EQ(t.recordCount(), int(rama.size()) + 1);
    }

    // Into its own budget: the code is taken, so the branch comes under the next free code.
    selecciona(w, budget);
    const size_t antes = filas(obra, numpre).size();
    const int medAntes = int(lineas(obra, "MEDIC.DBF").size()), desAntes = int(lineas(obra, "DESCOMP.dbf").size());
    w->PegarCaptulo1->trigger();
    // Compares the whole list, so an additional warning would fail here as well as a missing
    // prompt.
    EXPECT_EQ(answers.texts(), QStringList{"Presupuesto " + numpre}) << answers.texts().join(" | ").toStdString();
    const auto despues = filas(obra, numpre);
    ASSERT_EQ(despues.size(), antes + rama.size() + 1);
    std::set<QString> codigos;
    for (const Fila &f : filas(obra, numpre))
        if (f.nivel == 1)
            codigos.insert(f.codigo);
    Fila nuevo;
    // The pasted chapter is recognised by having the same title under a different code.
    for (const Fila &f : despues)
        if (f.nivel == 1 && f.denom == cap.denom && f.codigo != cap.codigo)
            nuevo = f;
    ASSERT_NE(nuevo.recno, 0u);
    EXPECT_EQ(nuevo.cap, nuevo.codigo);
    // Chapters of the first level hang from master 00, so the copy became a sibling of the
    // original and not its child.
    EXPECT_EQ(nuevo.master, "00");
    int copiadas = 0;
    for (const Fila &f : despues)
        if (f.master == nuevo.codigo || f.master.startsWith(nuevo.codigo + ".")) {
            ++copiadas;
            EXPECT_EQ(f.cap.left(2), nuevo.codigo) << f.denom.toStdString();
            // Only subchapters carry the chapter code in their own codigo: one pasted under 07
            // must begin with "07.". Items keep the code of what they describe, so they are left
            // out.
            if (f.nivel < 9) {
                EXPECT_TRUE(f.codigo.startsWith(nuevo.codigo + ".")) << f.codigo.toStdString();
            }
        }
    EXPECT_EQ(copiadas, int(rama.size()));
    // Lines are totalled over the whole works, so lines lost by the original fail the check as
    // well: 40 measurement and 60 breakdown lines with 25 in the branch have to give 125.
    EXPECT_EQ(int(lineas(obra, "MEDIC.DBF").size()) + int(lineas(obra, "DESCOMP.dbf").size()),
              medAntes + desAntes + lineasRama);
    compruebaClaves(obra);
    // The pasted chapter's node is the one shown.
    ASSERT_TRUE(w->NodoSeleccionado());
    EXPECT_EQ(TFrmPresup::RegistroNodo(w->NodoSeleccionado()), nuevo.recno);

    // Another user has no chapter copied: this user's clipboard is not theirs.
    qputenv("USER", "benito");
    // The same window is used under the new name, so the user must be read when pasting and not
    // when the window was opened.
    w->PegarCaptulo1->trigger();
    // Entry 0 is the prompt of the first paste; this one follows it.
    EXPECT_EQ(answers.texts().value(1), "El directorio temporal NO Existe");
    EXPECT_EQ(filas(obra, numpre).size(), despues.size());
}

// Duplicates a budget inside its own works, first with the name dialog cancelled and then
// accepted. The order of the rows matters here, because copy and original are compared index by
// index.
TEST_F(BudgetClipboard, ABudgetIsDuplicatedWithItsLinesCardAndMirror)
{
    importa("Casa", "001/2026", "presto22_fiebdc2020_measurement-outside-chapter.bc3");
    completaEspejos("Casa");
    TFrmPresup *w = abre("Casa");
    ASSERT_TRUE(w);
    TDMObra &obra = *w->DMObra();
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(budget);
    const QString numpre = budget->text(0).left(4);
    selecciona(w, budget);
    const auto origen = filas(obra, numpre);

    // Cancelled name: nothing copied.
    answers.answer(data::Answer::Yes);
    // The duplication is confirmed but the name is not, so a cancel at the second step also has to
    // leave the tables alone.
    w->RespondeNombre = [](const QString &, QString &) { return false; };
    w->EnlamismaObra1->trigger();
    // Counts the rows of all budgets against those of one, which holds because the import left a
    // single budget in the works.
    EXPECT_EQ(filas(obra).size(), origen.size());

    // The first Yes was used up by the cancelled attempt, so another has to be queued.
    answers.answer(data::Answer::Yes);
    w->RespondeNombre = [](const QString &prompt, QString &a) {
        EXPECT_EQ(prompt, "Nombre del Presupuesto :");
        a = "Variante B";
        return true;
    };
    w->EnlamismaObra1->trigger();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea duplicar el presupuesto seleccionado ?");
    // The next number in four digits with leading zeros: 0001 is read as 1 and gives 0002.
    const QString nuevo = QString("%1").arg(numpre.toInt() + 1, 4, 10, QChar('0'));
    const auto copia = filas(obra, nuevo);
    ASSERT_EQ(copia.size(), origen.size());
    for (size_t i = 0; i < copia.size(); ++i) {
        EXPECT_EQ(copia[i].master, origen[i].master);
        EXPECT_EQ(copia[i].subcap, origen[i].subcap);
        EXPECT_EQ(copia[i].codigo, origen[i].codigo);
        // The row at level 0 is the budget itself and takes the name typed; the rows below keep
        // their texts.
        EXPECT_EQ(copia[i].denom, origen[i].nivel == 0 ? QString("Variante B") : origen[i].denom);
    }
    EXPECT_EQ(lineas(obra, "MEDIC.DBF", nuevo).size(), lineas(obra, "MEDIC.DBF", numpre).size());
    EXPECT_EQ(lineas(obra, "DESCOMP.dbf", nuevo).size(), lineas(obra, "DESCOMP.dbf", numpre).size());
    {
        data::Table card(*obra.DBObra, "FITPRE.DBF");
        card.open();
        EXPECT_TRUE(card.locate("NUMERO", {nuevo}));
        EXPECT_EQ(s(card, "DENOM"), "Variante B");
    }
    compruebaClaves(obra);
    EXPECT_TRUE(w->NodoPresupuesto(nuevo));
}

// Copies in both directions between two works: a whole budget from Otra into Casa, then a chapter
// from Casa into Otra. Rows and lines must end up with the code of the works that receives them.
TEST_F(BudgetClipboard, BudgetsAndChaptersComeFromAnotherWorksWithItsCodeAndTheirMirrors)
{
    importa("Casa", "001/2026", "presto22_fiebdc2020_measurement-outside-chapter.bc3");
    importa("Otra", "002/2026", "disid_fiebdc2007_multiline-small.bc3");
    completaEspejos("Casa");
    completaEspejos("Otra");
    TFrmPresup *w = abre("Casa");
    ASSERT_TRUE(w);
    TDMObra &obra = *w->DMObra();
    // Counts the rows of all budgets, as the refused copy must add none anywhere and the accepted
    // one adds exactly the source's rows.
    const size_t propias = filas(obra).size();

    // The works search in selection mode; the works being edited is refused.
    ASSERT_TRUE(w->ToolBar2->actions().contains(w->CopiarPresupBtn));
    EXPECT_EQ(w->CopiarPresupBtn->toolTip(), "Copiar Presupuesto desde otra Obra...");
    // The handler below captures this by reference, so assigning another code later makes the same
    // handler choose another works.
    QString elegir = "001/2026";
    w->EjecutaBuscaObras = [&](TFrmBuscaObras &f) {
        EXPECT_TRUE(f.SoloSeleccion);
        data::Dataset *obras = dm->Obras;
        // A filter left on the register could hide the works to be chosen and make locate fail.
        obras->setFiltered(false);
        EXPECT_TRUE(obras->locate("NUMP", {elegir}));
        return int(QDialog::Accepted);
    };
    w->CopiarPresupBtn->trigger();
    EXPECT_EQ(answers.texts().value(0), "Seleccione una obra distinta de la obra en curso");
    EXPECT_EQ(filas(obra).size(), propias);

    // The other works: one budget, copied without asking which, under the next number.
    elegir = "002/2026";
    // Reads the source's tables directly, so the expected numbers do not depend on the copy being
    // tested.
    data::Connection otra(root + "Otra");
    std::vector<Fila> fuente;
    {
        data::Table t(otra, "CODPRE.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next())
        {
            Fila f;
            f.recno = t.recNo();
            f.numpre = s(t, "NUMPRE");
            fuente.push_back(f);
        }
    }
    ASSERT_FALSE(fuente.empty());
    int lineasFuente = 0;
    for (const char *file : {"MEDIC.DBF", "DESCOMP.dbf"}) {
        data::Table t(otra, file);
        t.open();
        lineasFuente += t.recordCount();
    }
    const int lineasAntes = int(lineas(obra, "MEDIC.DBF").size() + lineas(obra, "DESCOMP.dbf").size());
    answers.answer(data::Answer::Yes);
    w->CopiarPresupBtn->trigger();
    EXPECT_EQ(answers.texts().value(1), "¿ Desea copiar los presupuestos de la obra seleccionada a la \r\nobra en curso ?");
    const auto todas = filas(obra);
    ASSERT_EQ(todas.size(), propias + fuente.size());
    const QString nuevo = todas.back().numpre;
    // Casa already has budget 0001, so the one brought in is numbered on from there instead of
    // keeping its own number.
    EXPECT_EQ(nuevo, "0002");
    for (const Fila &f : filas(obra, nuevo))
        EXPECT_EQ(f.nobra, "001/2026");
    for (const char *file : {"MEDIC.DBF", "DESCOMP.dbf"})
        for (const Linea &l : lineas(obra, file, nuevo))
            EXPECT_EQ(l.npre, "001/2026");
    EXPECT_EQ(int(lineas(obra, "MEDIC.DBF").size() + lineas(obra, "DESCOMP.dbf").size()), lineasAntes + lineasFuente);
    compruebaClaves(obra);
    EXPECT_TRUE(w->NodoPresupuesto(nuevo));

    // A chapter copied here and pasted into the other works: its works code there.
    QTreeWidgetItem *budget = w->NodoPresupuesto("0001");
    ASSERT_TRUE(budget);
    // Accepts a chapter at any depth as long as it has children, so the paste has a branch to
    // carry.
    QTreeWidgetItem *capitulo = nodoCon(budget, 1, [](QTreeWidgetItem *c) { return c->childCount() > 0; });
    ASSERT_TRUE(capitulo);
    selecciona(w, capitulo);
    w->EstructuraTree->setFocus();
    w->CopiarCaptulo1->trigger();
    const Fila cap = fila(obra, TFrmPresup::RegistroNodo(capitulo));

    TFrmPresup *w2 = abre("Otra");
    ASSERT_TRUE(w2);
    TDMObra &obra2 = *w2->DMObra();
    // Both windows are open at once, and each must have its own data module; with a shared one the
    // checks on Otra would read Casa.
    ASSERT_NE(&obra2, &obra);
    QTreeWidgetItem *destino = w2->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(destino);
    const QString numpre2 = destino->text(0).left(4);
    selecciona(w2, destino);
    const size_t antes2 = filas(obra2, numpre2).size();
    answers.answer(data::Answer::Yes);
    w2->PegarCaptulo1->trigger();
    const auto despues2 = filas(obra2, numpre2);
    EXPECT_GT(despues2.size(), antes2);
    bool hay = false;
    // Matched by title and level and not by code, because a code already taken in Otra is changed
    // on pasting.
    for (const Fila &f : despues2)
        if (f.denom == cap.denom && f.nivel == cap.nivel) {
            hay = true;
            EXPECT_EQ(f.nobra, "002/2026");
        }
    EXPECT_TRUE(hay);
    for (const char *file : {"MEDIC.DBF", "DESCOMP.dbf"})
        for (const Linea &l : lineas(obra2, file, numpre2))
            EXPECT_EQ(l.npre, "002/2026");
    // The mirrors are compared here for the receiving budget alone, after its chapter has brought
    // in new keys.
    const auto mirror = espejos(obra2);
    for (const Fila &f : despues2)
        EXPECT_TRUE(mirror.count({f.numpre, f.master, f.nivel, f.orden})) << f.denom.toStdString();
}

// Pastes an item and a chapter while both clipboards are empty. Each has its own message, compared
// in the order of the triggers.
TEST_F(BudgetClipboard, PastingWithNothingCopiedIsToldAndChangesNothing)
{
    importa("Casa", "001/2026", "disid_fiebdc2007_multiline-small.bc3");
    TFrmPresup *w = abre("Casa");
    ASSERT_TRUE(w);
    TDMObra &obra = *w->DMObra();
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    const size_t antes = filas(obra).size();
    w->EjecutaPegado = [](TFrmPastePartidas &) {
        // Fails the test if the dialog is reached at all, yet returns a result so that the run can
        // go on to the other checks.
        ADD_FAILURE() << "no dialog without a copy";
        return int(QDialog::Rejected);
    };
    w->PegarPartida1->trigger();
    w->PegarCaptulo1->trigger();
    EXPECT_EQ(answers.texts(), QStringList({"No Se ha copiado ningún Registro. (DNE)", "El directorio temporal NO Existe"}));
    EXPECT_EQ(filas(obra).size(), antes);
}

} // namespace

// The user's clipboard folder under the shared data root: made for its user alone, and a link
// planted in it (the folder was left open to others) leads no copy into another file.
TEST_F(BudgetClipboard, TheClipboardFolderIsTheUsersOwnAndFollowsNoLink)
{
    importa("Casa", "001/2026", "presto22_fiebdc2020_measurement-outside-chapter.bc3");
    completaEspejos("Casa");
    TFrmPresup *w = abre("Casa");
    ASSERT_TRUE(w);
    TDMObra &obra = *w->DMObra();
    const QString carpeta = root + "tmp/ana";
    QDir().mkpath(carpeta);
    // In Qt's permission flags each hex digit stands for one class of user (owner, current user,
    // group, others) and 7 means read, write and execute, so the folder is open to everyone before
    // the copy.
    QFile::setPermissions(carpeta, QFileDevice::Permissions(0x7777));
    QTemporaryDir otro;
    const QString victima = otro.filePath("nominas.txt");
    {
        QFile f(victima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("datos de otro usuario");
    }
    // The links take names of clipboard files before the copy runs, so a plain open for writing
    // would go through them into the file outside.
    for (const char *name : {"codprepp.cdx", "codprepp.dbf", "medicpp.dbf"})
        ASSERT_TRUE(QFile::link(victima, carpeta + "/" + name));

    Fila item;
    // Any item will do; the loop ends with the last one, and without one the node assertion below
    // stops the test.
    for (const Fila &f : filas(obra))
        if (f.nivel == 9)
            item = f;
    QTreeWidgetItem *node = w->NodoDeRegistro(item.recno);
    ASSERT_TRUE(node);
    selecciona(w, node);
    w->CopiarPartida1->trigger();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();

    QFile f(victima);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("datos de otro usuario"));
    // The table has to be a file of its own in place of the link, while the index may be missing
    // altogether but not remain a link.
    EXPECT_FALSE(QFileInfo(carpeta + "/codprepp.dbf").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(carpeta + "/codprepp.cdx") && QFileInfo(carpeta + "/codprepp.cdx").isSymLink());
    // Masks out the bits of group and others, which must all be off after the copy although the
    // folder began with them on.
    EXPECT_EQ(QFile::permissions(carpeta) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    QString error;
    EXPECT_EQ(works::PartidaEnPortapapeles(carpeta, error).value("CODIGO").toString().trimmed(), item.codigo);

    // The folder itself swapped for a link to somewhere else: refused, nothing written there.
    QDir(carpeta).removeRecursively();
    // The link takes the folder's own path, so each file name inside would resolve to the other
    // directory.
    ASSERT_TRUE(QFile::link(otro.path(), carpeta));
    w->CopiarPartida1->trigger();
    // The first copy gave no message, so a single entry here belongs to the refused one.
    EXPECT_EQ(answers.texts().size(), 1) << answers.texts().join(" | ").toStdString();
    EXPECT_TRUE(answers.texts().value(0).contains("no es una carpeta propia del usuario")) << answers.texts().join(" | ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(otro.filePath("codprepp.dbf")));
}
