// Windows reached from the works card of the real program: the subcontract card with its
// contract document made from the firm's template, and the works' documents folder; and the
// data export of the main window.

#include "support/Screenshot.h"
#include "ReadyFirm.h"
#include "RunningProgram.h"
#include "UserInput.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"
#include "widgets/FormBinding.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmDocs.h"
#include "works/ui/TFrmExportaDatos.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/TFrmFichaSubcontrata.h"
#include "xbase/Table.h"
#include "works/ui/TFrmProyectos.h"
#include "works/TDMObra.h"
#include <QFormLayout>
#include <QTest>
#include "../works/ModalScript.h"

#include "certifications/ui/TFrmCertific.h"
#include "widgets/DatasetModel.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QKeyEvent>
#include <QTabWidget>
#include <QXmlStreamReader>
#include <QDialog>

namespace {

// Seeds the firm's folders before the program starts: RunningProgram takes this function as its
// set-up step. Works 001/2026 gets two budgets that are only a level 0 row each, 0001 with ESTAT
// empty and 0002 with "L"; from this pair the export test expects a count of 1.
void writeWorks(bvtest::TestDataRoot &root)
{
    data::Connection con(root.path() + "/Casa");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    for (auto [numpre, estat] : {std::pair{"0001", ""}, std::pair{"0002", "L"}}) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString(numpre);
        p["NIVEL"].setAsInteger(0);
        p["CODIGO"].setAsString("00");
        p["ESTAT"].setAsString(estat);
        p["DENOMPRE"].setAsString(QStringLiteral("Presupuesto %1").arg(numpre));
        p.post();
    }
    writeWorksCard(con.folder());
    data::Connection gen(root.general());
    data::Table prov(gen, "PROVEEDOR.dbf");
    prov.open();
    prov.append();
    prov["CODI"].setAsString("00012");
    // The accent and the slash matter to the contract test. The slash must drop out of the file
    // name ("Estructuras PérezHijos.rtf") yet stay in the contract's text, and the é must come out
    // as an RTF escape.
    prov["NOM"].setAsString("Estructuras Pérez/Hijos");
    prov.post();
    data::Table pers(gen, "Personal.dbf");
    pers.open();
    // One active worker and one inactive. The search for the person in charge must offer 1 row,
    // and the export of workers must count 1 with its tick on and 2 with it off.
    for (auto [codi, activo] : {std::pair{"00001", true}, std::pair{"00002", false}}) {
        pers.append();
        pers["CODI"].setAsString(codi);
        pers["NOM"].setAsString("Ana");
        pers["LLIN1"].setAsString("Gil");
        pers["ENACTIVO"].setAsBoolean(activo);
        pers.post();
    }
    QDir().mkpath(root.path() + "/Plantillas");
    // The contract test never passes this path to the program, so folder and file name are part of
    // what is tested. The marks come in two forms, table and field ("Proveedores.NOM") and a bare
    // name ("Importe"), and the test checks the text that replaces them.
    QFile t(root.path() + "/Plantillas/Contrato SubContrata.rtf");
    if (t.open(QIODevice::WriteOnly))
        t.write("{\\rtf1\\ansi Contrato con [[Proveedores.NOM]] de [[ESPECIALIDAD]] por [[Importe]] ([[ImporteLetras]]) "
                "el [[fecha]] en [[FitObra.DENOM]]}");
}

// The card's windows read the works' state and kind.
void registerWorksForCard(StartUpSession &session)
{
    // These two values come out again in the exported rows, as ESTADO="C" TIPO="P" in the XML and
    // as ";C;P" in the CSV. Changing them here breaks the export tests.
    registerWorks(session, [](data::Dataset &obras) {
        obras.fieldByName("ESTADO").setAsString("C");
        obras.fieldByName("TIPO").setAsString("P");
    });
}


// Gives the whole file, or an empty array when it cannot be opened. A file that was never written
// therefore shows up as a failed comparison of its contents, not as an error here.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The running program on the plain data of writeWorks, past its start-up question. The prompt is
// declared before the program because the program is built on a reference to it: members are built
// in this order and destroyed in the reverse one, so the prompt outlives its user.
struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program{answers, writeWorks};
    Program()
    {
        registerWorksForCard(program.session);
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        // The start-up's question is let through by turning the event loop with its answer already
        // queued. Clearing afterwards makes texts() start empty, so the tests can compare it with
        // just the messages they cause.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        answers.clear();
    }
    TDMGeneral &dm() { return *program.session.general; }
};

} // namespace

// Runs the card of a subcontract from an empty one to a stored row. The speciality, the supplier
// and the opening of the document go through replaceable functions, so no search window or outside
// program takes part; the results are then read from the contract file and from the SubCont table.
TEST(FichaObraVentanas, SubcontractCardWritesItsContractFromTheTemplate)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    // The works must be open before its card is created, and settle() lets the window finish its
    // pending events before FrmFichaObra is used. The other tests of the card go through the same
    // three steps.
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    TDMObra &obra = *card.DMObra;

    // The three functions are static, shared by the whole test process. They are put back after
    // the window closes, as later tests would otherwise get these fixed choices and AbreDocumento
    // would keep a reference to a local list that is gone.
    auto savedTipo = TFrmFichaSubcontrata::EligeEspecialidad;
    auto savedProv = TFrmFichaSubcontrata::EligeProveedor;
    auto savedAbre = TFrmFichaSubcontrata::AbreDocumento;
    QStringList abiertos;
    TFrmFichaSubcontrata::EligeEspecialidad = [](TDMGeneral &, QWidget *) { return QStringLiteral("Estructuras"); };
    TFrmFichaSubcontrata::EligeProveedor = [](TDMGeneral &, QWidget *) { return QStringLiteral("00012"); };
    TFrmFichaSubcontrata::AbreDocumento = [&](const QString &path) {
        abiertos << path;
        return true;
    };

    bool seen = false;
    // The file takes the supplier's name with the slash left out: "Estructuras Pérez/Hijos" gives
    // "Estructuras PérezHijos.rtf". It lands in the works folder because this works' card names no
    // documents folder.
    const QString expected = QDir(p.program.root.path() + "/Casa").filePath("Estructuras PérezHijos.rtf");
    // InsertarSubcontrataClick does not return until its modal window closes, so the steps on that
    // window are scheduled beforehand and run inside its event loop. `seen` proves that they ran;
    // without it a window that never opened would leave these checks unmade.
    QTimer::singleShot(50, [&] {
        auto *w = qobject_cast<TFrmFichaSubcontrata *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        seen = true;
        EXPECT_EQ(w->windowTitle(), "Ficha de Subcontrata en obra");
        // Without speciality or supplier there is no contract.
        w->ContratoBtn->click();
        // value(0) gives an empty string when no message was shown, so a missing warning is a
        // plain failed comparison and not an access out of range.
        EXPECT_EQ(p.answers.texts().value(0).toStdString(),
                  "No se ha seleccionado ningún proveedor o no tiene Espcialidad descrita. No se puede crear el contrato Tipo")
            << p.answers.texts().join("|").toStdString();
        w->BuscaTipoBtn->click();
        w->BuscaProvBtn->click();
        EXPECT_EQ(w->TIPO->text(), "Estructuras");
        EXPECT_EQ(w->NOMBRE->text(), "Estructuras Pérez/Hijos");
        w->FECCONT->setDate(QDate(2026, 3, 5));
        w->IMPCONT->setText("1250,50");
        // QLineEdit::setText does not emit textEdited, which Qt keeps for typing by the user. It
        // is emitted by hand so that the amount counts as typed and reaches the field; the stored
        // IMPCONT is checked at the end.
        emit w->IMPCONT->textEdited(w->IMPCONT->text());
        bvtest::Screenshot(*w, QStringLiteral("ficha_subcontrata"));
        w->ContratoBtn->click();
        // No documents folder: the works folder, with a name safe for a file.
        EXPECT_EQ(w->ContratoEdt->text(), expected);
        EXPECT_TRUE(w->AbrirContratoBtn->isEnabled());
        // A contract already made is opened, not made again.
        w->ContratoBtn->click();
        // Two clicks on the contract button must leave a single opening in the list. A second
        // entry would mean that making the contract opens it as well.
        EXPECT_EQ(abiertos, QStringList{expected});
        w->AceptarBtn->click();
    });
    // The timer has not fired yet, since no event loop has run since it was set. Clearing here
    // makes the window's first message the one at index 0.
    p.answers.clear();
    card.InsertarSubcontrataClick();
    EXPECT_TRUE(seen);
    TFrmFichaSubcontrata::EligeEspecialidad = savedTipo;
    TFrmFichaSubcontrata::EligeProveedor = savedProv;
    TFrmFichaSubcontrata::AbreDocumento = savedAbre;

    const QString rtf = QString::fromLatin1(read(expected));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi Contrato con Estructuras P\\u233?rez/Hijos de Estructuras por 1.250,50 (Mil "))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.endsWith("el 05 de marzo de 2026 en Casa de campo}")) << rtf.toStdString();
    data::Table &sub = *obra.SubCont;
    ASSERT_EQ(sub.recordCount(), 1);
    sub.first();
    EXPECT_EQ(sub["CONTRATO"].asString().trimmed(), expected);
    EXPECT_EQ(sub["CODI"].asString().trimmed(), "00012");
    EXPECT_DOUBLE_EQ(sub["IMPCONT"].asFloat(), 1250.5);
}

// Follows the documents window from the first choice of a folder to its closing: the folder is
// kept on the card, a file and a whole folder are copied into it, and moving about must stay
// inside it.
TEST(FichaObraVentanas, DocumentsFolderOfTheWorks)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    ASSERT_TRUE(card.CarpetaBtn->isEnabled());

    QTemporaryDir outside;
    const QString docs = outside.filePath("Documentos obra");
    QDir().mkpath(outside.filePath("origen/planos"));
    // Opening the temporary QFile for writing is enough to create an empty memoria.txt; it is
    // closed when the temporary goes, at the end of the statement. Its presence in the target is
    // all that is checked later.
    QFile(outside.filePath("origen/memoria.txt")).open(QIODevice::WriteOnly);
    {
        // The inner block closes the file, and so flushes its bytes, before the folder is copied.
        // The "%PDF" in the copy shows that the contents went along and not just the name.
        QFile f(outside.filePath("origen/planos/planta.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    QDir().mkpath(docs);
    auto savedCarpeta = TFrmDocs::EligeCarpeta;
    auto savedArchivos = TFrmDocs::EligeArchivos;
    // Both functions use locals of this test by reference, so they have to be put back before it
    // ends.
    TFrmDocs::EligeCarpeta = [&](const QString &, QWidget *) { return docs; };
    TFrmDocs::EligeArchivos = [&](const QString &, QWidget *) { return QStringList{outside.filePath("origen/memoria.txt")}; };

    // No folder yet: it is asked for and kept on the card.
    card.CarpetaBtn->click();
    settle();
    ASSERT_TRUE(FrmDocs);
    TFrmDocs &w = *FrmDocs;
    EXPECT_EQ(w.windowTitle(), "Carpeta de documentos de la obra");
    EXPECT_EQ(card.DMObra->FitObra->fieldByName("DOCS").asString().trimmed(), docs);
    EXPECT_EQ(w.UbicacionLbl->text(), " " + docs);
    EXPECT_TRUE(w.ObraLbl->text().contains("001/2026"));

    w.InsertarAction->trigger();
    EXPECT_TRUE(QFileInfo::exists(docs + "/memoria.txt"));
    // Suelta is given a folder, not a file: it must arrive under its own name, "planos", with the
    // file inside it.
    w.Suelta({outside.filePath("origen/planos")});
    EXPECT_EQ(read(docs + "/planos/planta.pdf"), "%PDF");
    w.Navega(docs + "/planos");
    EXPECT_EQ(w.CarpetaActual(), docs + "/planos");
    // The path is docs, planos, back to docs, back again with no effect, then forward to planos.
    // The step back that is refused at the documents folder must not lose the place that Adelante
    // returns to.
    w.Atras();
    EXPECT_EQ(w.CarpetaActual(), docs);
    w.Atras();   // never above the documents folder
    EXPECT_EQ(w.CarpetaActual(), docs);
    w.Adelante();
    EXPECT_EQ(w.CarpetaActual(), docs + "/planos");
    w.IconosGrandesAction->trigger();
    w.resize(1366, 700);
    settle();
    bvtest::Screenshot(w, QStringLiteral("docs_obra"));

    TFrmDocs::EligeCarpeta = savedCarpeta;
    TFrmDocs::EligeArchivos = savedArchivos;
    // The documents window goes with the card.
    card.close();
    // The window is gone only after the pending events have run, so FrmDocs is looked at after
    // settle() and not straight after close().
    settle();
    EXPECT_FALSE(FrmDocs);
}

TEST(FichaObraVentanas, TheDocumentsFolderTheCardNamesIsMadeWhenOnlyItIsMissing)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    QTemporaryDir outside;
    auto saved = TFrmDocs::EligeCarpeta;
    int preguntas = 0;
    // Counts the times a folder is asked for and answers with an empty path, as a cancelled choice
    // does. The count tells the two cases apart: 0 when the folder can simply be made, 1 when it
    // has to be asked for.
    TFrmDocs::EligeCarpeta = [&](const QString &, QWidget *) {
        ++preguntas;
        return QString();
    };
    // Writes the path through the card's own open table, so the button finds it on the current
    // record. The post is needed each time, as the next call starts a new edit.
    auto nombra = [&](const QString &docs) {
        data::Table &f = *card.DMObra->FitObra;
        f.edit();
        f["DOCS"].setAsString(docs);
        f.post();
    };

    // The card's folder under a root that is there: made, shown, nothing asked.
    const QString docs = outside.filePath("Casa de campo");
    nombra(docs);
    card.CarpetaBtn->click();
    settle();
    EXPECT_EQ(preguntas, 0);
    EXPECT_TRUE(QFileInfo(docs).isDir());
    ASSERT_TRUE(FrmDocs);
    EXPECT_EQ(FrmDocs->UbicacionLbl->text(), " " + docs);
    // The window of the first case is closed before the second begins, so that it cannot be taken
    // for the answer to the next click.
    FrmDocs->close();
    settle();

    // Under a root that is gone (a drive not there): asked for, nothing made.
    const QString lejos = outside.filePath("unidad/Casa de campo");
    nombra(lejos);
    card.CarpetaBtn->click();
    settle();
    EXPECT_EQ(preguntas, 1);
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("unidad")));
    TFrmDocs::EligeCarpeta = saved;
    if (FrmDocs)
        FrmDocs->close();
    card.close();
    settle();
}

// Exports works and then workers from one opening of the window, without any works being opened
// first. The messages are checked while the window is up and the files once it has closed.
TEST(FichaObraVentanas, ExportOfWorksAndWorkersFromTheMainWindow)
{
    Program p;
    TFrmMain &main = *p.program.session.main;
    ASSERT_TRUE(main.Acciones->Find("ExportarAction")->isEnabled());
    QTemporaryDir out;
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto *w = qobject_cast<TFrmExportaDatos *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        seen = true;
        EXPECT_EQ(w->windowTitle(), "Exportación de Datos");
        // There is nothing to export until a filter has been run, so the button starts disabled
        // and FiltrarBtn must enable it.
        EXPECT_FALSE(w->ExportarBtn->isEnabled());
        w->FiltrarBtn->click();
        EXPECT_EQ(w->NumObras->text(), "1");
        ASSERT_TRUE(w->ExportarBtn->isEnabled());
        w->resize(1366, 700);
        bvtest::Screenshot(*w, QStringLiteral("exporta_datos"));
        // No folder: nothing is written.
        p.answers.answer(data::Answer::Yes);
        auto saved = TFrmExportaDatos::EligeCarpeta;
        // An empty path stands for a cancelled choice of folder. The saved function goes back
        // straight after the click, inside the same step, and the later exports take their folder
        // from DirectoryEdit1 instead.
        TFrmExportaDatos::EligeCarpeta = [](const QString &, QWidget *) { return QString(); };
        w->ExportarBtn->click();
        EXPECT_EQ(p.answers.texts().last(), "No se ha seleccionado carpeta de destino del fichero de Exportación");
        TFrmExportaDatos::EligeCarpeta = saved;
        w->DirectoryEdit1->setText(out.path());
        // Index 1 of the format writes Obras.xml and index 0 writes a CSV file. The file's name
        // follows the kind of data, Obras or Personal.
        w->FormatoCombo->setCurrentIndex(1);
        // A new answer is queued before each click on the export button, because each export asks
        // its question again.
        p.answers.answer(data::Answer::Yes);
        w->ExportarBtn->click();
        EXPECT_EQ(p.answers.texts().last(), "Proceso de Exportación Realizado Correctamente [" + out.filePath("Obras.xml") + "]");
        // Workers: all of them once the tick is off.
        w->TipoExporcombo->setCurrentIndex(1);
        w->FiltrarBtn->click();
        EXPECT_EQ(w->NumObras->text(), "1");
        // Changing the tick does not by itself redo the selection in this test: the filter button
        // is clicked again before the count is read, 1 with active workers only and 2 with all.
        w->SoloActivosChk->setChecked(false);
        w->FiltrarBtn->click();
        EXPECT_EQ(w->NumObras->text(), "2");
        w->FormatoCombo->setCurrentIndex(0);
        p.answers.answer(data::Answer::Yes);
        w->ExportarBtn->click();
        w->CerrarBtn->click();
    });
    main.Acciones->Trigger("ExportarAction");
    EXPECT_TRUE(seen);
    const QByteArray xml = read(out.filePath("Obras.xml"));
    EXPECT_TRUE(xml.contains("<ROW CODIGO=\"001/2026.0001\" DENOM=\"Presupuesto 0001\" ESTADO=\"C\" TIPO=\"P\"/>")) << xml.toStdString();
    const QByteArray csv = read(out.filePath("Personal.csv"));
    // Three line ends are the heading and the two workers. This is also the check that the last
    // export, whose message is not looked at, wrote its file.
    EXPECT_EQ(csv.count('\n'), 3) << csv.toStdString();
    EXPECT_TRUE(csv.contains("CODIGO;1er. APELLIDO;2º APELLIDO;NOMBRE;CIF1")) << csv.toStdString();
    // ObrasAux belongs to the general data module, shared by the program's windows. A filter left
    // on it by the export would hide rows from its other users.
    EXPECT_FALSE(p.dm().ObrasAux->filtered());
}

// Goes through the choices on the card that draw on the firm's general tables, then accepts it and
// reads FITPRE and CODPRE through a new connection. What is checked at the end is therefore what
// was stored, not what the controls show.
TEST(FichaObraVentanas, CurrencyMainContractorIndustrialBenefitAndPersonInCharge)
{
    Program p;
    TDMGeneral &dm = p.dm();
    // A second currency and a second company; the industrial benefit in use.
    data::Table &mon = *dm.Monedas;
    mon.append();
    mon["CODDIV"].setAsString("USD");
    mon["NOMBRE"].setAsString("Dólar");
    mon["VALOR"].setAsFloat(1.085);
    mon.post();
    {
        // Opens a second view of the company table under its own name and closes it at the end of
        // the block. The first company has USARBI switched on, which the industrial benefit
        // controls need in order to show; the second gives the combo a choice to make.
        data::Table empresas(*dm.BravonettaGeneral, "Config.DBF", "Empresas");
        empresas.open();
        empresas.first();
        empresas.edit();
        empresas["RAZONSOC"].setAsString("Construcciones Norte, S.L.");
        empresas["USARBI"].setAsBoolean(true);
        empresas.post();
        empresas.append();
        empresas["NUMERO"].setAsString("002");
        empresas["RAZONSOC"].setAsString("Obras del Sur, S.A.");
        empresas.post();
    }
    // The companies were changed through another table object, so the data module's own one has to
    // read them again, and it must do so before the card is created from it.
    dm.Configuracion->refresh();
    ASSERT_TRUE(AbrirObraPorCodigo(dm, "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    data::Table &f = *card.DMObra->FitObra;

    // The currency chosen is stored with its rate.
    const int usd = card.MonedaCombo->findData("USD");
    // findData gives -1 when the currency is not in the list, so this stops the test before a
    // combo with nothing selected is used.
    ASSERT_GE(usd, 0);
    card.MonedaCombo->setCurrentIndex(usd);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex.
    // Emitting it by hand is what takes the currency and its rate to the record.
    emit card.MonedaCombo->activated(usd);
    EXPECT_EQ(f["MONEDA"].asString().trimmed(), "USD");
    EXPECT_DOUBLE_EQ(f["VALMONEDA"].asFloat(), 1.085);
    // The main contractor among the firm's companies.
    EXPECT_FALSE(card.EmpresaPnl->isHidden());
    ASSERT_EQ(card.NomEmpresaCombo->count(), 2);
    card.NomEmpresaCombo->setCurrentIndex(card.NomEmpresaCombo->findText("Obras del Sur, S.A."));
    // The person in charge among the active workers (the inactive one is not offered).
    int ofrecidos = -1;
    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        EXPECT_EQ(w.windowTitle(), "Búsqueda de Personal");
        auto *grid = w.findChild<DBGrid *>();
        ASSERT_TRUE(grid);
        ofrecidos = grid->Model()->rowCount();
        bvtest::Screenshot(w, QStringLiteral("ficha_obra_busca_personal"));
        qobject_cast<QDialog *>(&w)->accept();
    });
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    // sendEvent delivers the key at once, and the search it opens is modal. The script's step must
    // therefore be queued beforehand, and by the time the call returns the window has been
    // accepted and the worker's code and name are on the card.
    QApplication::sendEvent(card.CodiPersonal, &f3);
    EXPECT_EQ(ofrecidos, 1);
    EXPECT_EQ(card.CodiPersonal->text(), "00001");
    EXPECT_EQ(card.NomPersonal->text().trimmed(), "Ana Gil");

    // The industrial benefit, applied to every price of the shown budget.
    EXPECT_FALSE(card.BenIndEdt->isHidden());
    EXPECT_FALSE(card.AplicarBIBtn->isEnabled());
    card.BenIndEdt->setText("15");
    // Text set by code does not count as typed, so the binding is told that the field was changed.
    // The 15 is checked later both on the card's record and on the budget's rows.
    card.Ficha()->Touched(card.BenIndEdt);
    card.BenIndPtoChk->setChecked(true);
    EXPECT_TRUE(card.AplicarBIBtn->isEnabled());
    card.Paginas->setCurrentIndex(4);
    card.resize(1366, 700);
    settle();
    bvtest::Screenshot(card, QStringLiteral("ficha_obra_porcentajes"));
    card.Paginas->setCurrentIndex(2);
    bvtest::Screenshot(card, QStringLiteral("ficha_obra_contratas"));
    p.answers.clear();
    p.answers.answer(data::Answer::Yes);
    card.AplicarBIBtn->click();
    // Two messages in this order: the question, answered with the queued "Yes", and the notice at
    // the end. With "No" the prices would have to stay as they were, which this test does not go
    // into.
    EXPECT_EQ(p.answers.texts(), (QStringList{"¿ Desea aplicar el % de Beneficio Industrial unitariamente a todos los precios ?",
                                              "Proceso realizado correctamente."}));
    card.AceptarBtn->click();
    settle();

    data::Connection con(p.program.root.path() + "/Casa");
    data::Table ficha(con, "FITPRE.DBF");
    ficha.open();
    ASSERT_TRUE(ficha.locate("NUMERO", {"0001"}));
    EXPECT_EQ(ficha["MONEDA"].asString().trimmed(), "USD");
    EXPECT_DOUBLE_EQ(ficha["VALMONEDA"].asFloat(), 1.085);
    EXPECT_EQ(ficha["NUMEMP"].asString().trimmed(), "002");
    EXPECT_EQ(ficha["RESPONS"].asString().trimmed(), "00001");
    EXPECT_DOUBLE_EQ(ficha["BENIND"].asFloat(), 15);
    data::Table presup(con, "CODPRE.DBF");
    presup.open();
    // Both budgets are gone through so that the reach of the change is checked too: rows of 0001,
    // the budget shown, carry 15, and those of 0002 must still have 0.
    for (presup.first(); !presup.eof(); presup.next())
        EXPECT_DOUBLE_EQ(presup["BENIND"].asFloat(), presup["NUMPRE"].asString() == "0001" ? 15.0 : 0.0)
            << presup["NUMPRE"].asString().toStdString();
}

TEST(FichaObraVentanas, TheDocumentsFolderIsChosenFromTheWorksFolder)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    auto saved = TFrmDocs::EligeCarpeta;
    // "?" is no folder, so if the chooser is never called its canonical path is empty and the
    // comparison fails. Canonical paths are compared because the same folder may be written in
    // different ways, for instance through a symbolic link.
    QString desde = "?";
    TFrmDocs::EligeCarpeta = [&](const QString &from, QWidget *) {
        desde = from;
        return QString();
    };
    FrmFichaObra->CarpetaBtn->click();
    TFrmDocs::EligeCarpeta = saved;
    EXPECT_EQ(QDir(desde).canonicalPath(), QDir(p.program.root.path() + "/Casa").canonicalPath()) << desde.toStdString();
}

TEST(FichaObraVentanas, ExportKeepsLongNamesControlCharactersOutAndFormulasAsText)
{
    Program p;
    {
        data::Connection con(p.program.root.path() + "/Casa");
        data::Table t(con, "CODPRE.DBF");
        t.open();
        ASSERT_TRUE(t.locate("NUMPRE", {"0001"}));
        t.edit();
        // One name with three difficulties: a leading "=", which a spreadsheet would take for a
        // formula, a control character, and more text than the field holds. What comes back ends
        // at "garaje,", 42 characters counting the control one.
        t["DENOMPRE"].setAsString(QStringLiteral("=Vivienda\x01 unifamiliar aislada con garaje, piscina y jardín"));
        t.post();
    }
    QTemporaryDir out;
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto *w = qobject_cast<TFrmExportaDatos *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        seen = true;
        w->FiltrarBtn->click();
        ASSERT_TRUE(w->ExportarBtn->isEnabled()) << p.answers.texts().join("|").toStdString();
        w->DirectoryEdit1->setText(out.path());
        // The same selection is written twice, as CSV and then as XML, so both files can be
        // compared for the same stored name.
        for (int formato : {0, 1}) {
            w->FormatoCombo->setCurrentIndex(formato);
            p.answers.answer(data::Answer::Yes);
            w->ExportarBtn->click();
        }
        w->CerrarBtn->click();
    });
    p.answers.clear();
    p.program.main().Acciones->Trigger("ExportarAction");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(p.answers.texts().contains("Proceso de Exportación Realizado Correctamente [" + out.filePath("Obras.xml") + "]"))
        << p.answers.texts().join("|").toStdString();
    // The name as long as its field opens as text; the XML packet leaves the control character out.
    const QString csv = QString::fromUtf8(read(out.filePath("Obras.csv")));
    // The apostrophe before "=" makes a spreadsheet show the cell as text. The CSV keeps the
    // control character, while XML 1.0 does not allow U+0001 at all, so there it must be missing
    // and the name is one character shorter.
    EXPECT_TRUE(csv.contains(QStringLiteral(";'=Vivienda\x01 unifamiliar aislada con garaje,;C;P"))) << csv.toStdString();
    QFile xmlFile(out.filePath("Obras.xml"));
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&xmlFile);
    QString denom;
    // atEnd() also becomes true when the reader meets an error, so the loop ends on a malformed
    // file as well. That is why hasError() is asked afterwards and not just the name compared.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("ROW"))
            denom = xml.attributes().value("DENOM").toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(denom, "=Vivienda unifamiliar aislada con garaje,");
}

// A row appended to `table` of the running program's general folder.
static void filaGeneral(RunningProgram &p, const char *table, std::initializer_list<std::pair<const char *, QVariant>> campos)
{
    data::Connection c(p.root.general());
    data::Table t(c, QLatin1String(table));
    t.open();
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

// Compares the card of a budget with the base card "0000" of the same works: which controls each
// shows, what a double click on the amount stores, and which work reports the conversion may
// touch. It ends with the client search opened from the card.
TEST(FichaObraVentanas, TheBaseCardTotalsTheWorksAndTakesTheBlankWorkReports)
{
    Program p;
    // Work reports of the works without budget (one with lines), one of budget 0001, and
    // another works' blank report.
    const QDate dia(2026, 3, 2);
    filaGeneral(p.program, "Partes.dbf", {{"NUMPART", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", ""}, {"TIPO", "P"}, {"DATA", dia}});
    filaGeneral(p.program, "Partes.dbf", {{"NUMPART", 2}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "P"}, {"DATA", dia}});
    filaGeneral(p.program, "Partes.dbf", {{"NUMPART", 3}, {"NOBRA", "002/2026"}, {"NUMPRE", ""}, {"TIPO", "P"}, {"DATA", dia}});
    // The lines are written without NUMPRE, so they are blank like the header of their report. The
    // number of the report is NUMPART in Partes and PartePersonal but NUMPARTE in the material and
    // industrial tables.
    filaGeneral(p.program, "PartePersonal.dbf", {{"NUMPART", 1}, {"NOBRA", "001/2026"}, {"DATA", dia}, {"CANTHN", 8.0}});
    filaGeneral(p.program, "ParteMaterial.dbf", {{"NUMPARTE", 1}, {"NOBRA", "001/2026"}, {"DATA", dia}, {"CANT", 3.0}});
    filaGeneral(p.program, "ParteIndustrial.dbf", {{"NUMPARTE", 1}, {"NOBRA", "001/2026"}, {"DATA", dia}, {"CANT", 1.0}});
    filaGeneral(p.program, "PartePersonal.dbf", {{"NUMPART", 3}, {"NOBRA", "002/2026"}, {"DATA", dia}, {"CANTHN", 4.0}});
    filaGeneral(p.program, "CLIENTES.dbf", {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}, {"POBLACIO", "Zaragoza"}});

    // Budget 0001 gets a chapter with two items, whose amounts need rounding to the cent.
    const QString casa = p.program.root.path() + "/Casa";
    {
        data::Connection con(casa);
        data::Table t(con, "CODPRE.DBF");
        t.open();
        const struct {
            int nivel;
            const char *subcap, *master, *codigo;
            double premob, cant;
        } filas[] = {{1, "0000", "00", "01", 0, 0}, {9, "0001", "01", "E01", 120.10, 2.345}, {9, "0002", "01", "E02", 33.33, 7.125}};
        for (const auto &r : filas) {
            t.append();
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString("0001");
            t["NIVEL"].setAsInteger(r.nivel);
            t["CAP"].setAsString("01");
            t["SUBCAP"].setAsString(r.subcap);
            t["MASTER"].setAsString(r.master);
            t["CODIGO"].setAsString(r.codigo);
            t["DENOMPRE"].setAsString(r.nivel == 9 ? "Partida" : "Capítulo");
            t["PREMOB"].setAsFloat(r.premob);
            t["CANT"].setAsFloat(r.cant);
            t.post();
        }
    }
    // The independent figure: the stored items, each amount rounded to the cent, summed.
    qint64 centimos = 0;
    {
        data::Connection con(casa);
        data::Table t(con, "CODPRE.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["NIVEL"].asInteger() == 9 && t["NUMPRE"].asString().trimmed() == "0001")
                centimos += qRound64(data::RoundDec(data::RoundDec(t["PREMOB"].asFloat(), 2) * t["CANT"].asFloat(), 2) * 100);
    }
    const double total = double(centimos) / 100;
    ASSERT_NEAR(total, 519.11, 1e-9);   // 281,63 + 237,48

    p.program.main().resize(1366, 768);
    p.program.main().show();
    settle();
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    data::Table &f = *card.DMObra->FitObra;
    // Asks whether a control was hidden on purpose. isVisible() would also be false for controls
    // on a tab that is not in front, and several of these are checked without turning to their
    // tab.
    auto fila = [&](QWidget *w) { return !w->isHidden(); };

    // A budget's card: its own total, no base-card controls.
    ASSERT_EQ(f["NUMERO"].asString(), "0001");
    EXPECT_EQ(card.ImporteCaptionLbl->text(), "Total Presupuesto");
    EXPECT_FALSE(card.ImportePresupLbl->font().bold());
    EXPECT_FALSE(fila(card.ConvertBtn));
    EXPECT_FALSE(fila(card.FichaBaseChkObra));
    // A double click on the amount totals the budget shown into it: stored, and shown as the
    // program shows amounts.
    f.edit();
    // A wrong amount is stored and shown first, so that the right one afterwards can only come
    // from the double click. Load() is needed because the change went to the record behind the
    // card's controls.
    f["IMPO"].setAsFloat(999);
    f.post();
    card.Ficha()->Load();
    p.answers.clear();   // the works' opening converted the rows written above
    apptest::alaVista(card.ImportePresupLbl);
    apptest::dobleClic(card.ImportePresupLbl);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    {
        data::Connection con(casa);
        data::Table stored(con, "FITPRE.DBF");
        stored.open();
        ASSERT_TRUE(stored.locate("NUMERO", {"0001"}));
        EXPECT_DOUBLE_EQ(stored["IMPO"].asFloat(), total);
    }
    EXPECT_EQ(card.ImportePresupLbl->text().trimmed(), "519,11");

    // The base card: the works' total in bold, and the conversion of blank work reports.
    f.append();
    f["NUMP"].setAsString("001/2026");
    f["NUMERO"].setAsString("0000");
    f["DENOM"].setAsString("Casa de campo");
    // A second card: the works' rates may be handed to the budgets' cards; not this time.
    p.answers.clear();
    // The answer has to be queued before the post, since it is the post of this second card that
    // asks the question.
    p.answers.answer(data::Answer::No);
    f.post();
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea igualar los Porcentajes en el resto de fichas ?"});
    card.Ficha()->Load();
    settle();
    EXPECT_EQ(card.ImporteCaptionLbl->text(), "Total OBRA ");
    EXPECT_TRUE(card.ImportePresupLbl->font().bold());
    EXPECT_TRUE(fila(card.ConvertBtn));
    EXPECT_TRUE(fila(card.FichaBaseChkObra));
    EXPECT_EQ(card.ConvertBtn->text(), "Covertir Partes en blanco a \"0000\"");
    // The button stays disabled until the box beside it is ticked, a second step before a change
    // that reaches many rows. Both states are checked around the click.
    EXPECT_FALSE(card.ConvertBtn->isEnabled());
    apptest::alaVista(card.FichaBaseChkObra);
    apptest::clic(card.FichaBaseChkObra);
    ASSERT_TRUE(card.FichaBaseChkObra->isChecked());
    EXPECT_TRUE(card.ConvertBtn->isEnabled());
    apptest::pestana(card.Paginas, card.Paginas->widget(0));
    bvtest::Screenshot(*card.window(), "ficha_obra_base_datos");
    // The tab is looked for by the start of its title, so the test does not depend on its
    // position.
    for (int i = 0; i < card.Paginas->count(); ++i)
        if (card.Paginas->tabText(i).startsWith("% Porcentajes"))
            apptest::pestana(card.Paginas, card.Paginas->widget(i));
    bvtest::Screenshot(*card.window(), "ficha_obra_base");
    p.answers.clear();
    p.answers.answer(data::Answer::Yes);
    apptest::alaVista(card.ConvertBtn);
    apptest::clic(card.ConvertBtn);
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea asginar la subobra 0000 a los partes que no tengan ninguna asignada ?"});
    data::Connection gen(p.program.root.general());
    // Lists a table as "report:budget" in the order of its rows, with nothing after the colon when
    // no budget is assigned. A blank report of works 002/2026 reads "3:".
    auto numpres = [&](const char *tabla, const char *campo) {
        data::Table t(gen, QLatin1String(tabla));
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QString("%1:%2").arg(t[QLatin1String(campo)].asInteger()).arg(t["NUMPRE"].asString().trimmed());
        return out;
    };
    // Report 1 was blank and takes "0000", report 2 keeps its budget, and report 3 stays blank
    // because it belongs to another works. The lines below must follow their header in the same
    // way.
    EXPECT_EQ(numpres("Partes.dbf", "NUMPART"), (QStringList{"1:0000", "2:0001", "3:"}));
    EXPECT_EQ(numpres("PartePersonal.dbf", "NUMPART"), (QStringList{"1:0000", "3:"}));
    EXPECT_EQ(numpres("ParteMaterial.dbf", "NUMPARTE"), QStringList{"1:0000"});
    EXPECT_EQ(numpres("ParteIndustrial.dbf", "NUMPARTE"), QStringList{"1:0000"});

    // The client search offers its advanced filter.
    workstest::ModalScript script;
    // Both steps are queued before the click because these windows are modal and hold the call
    // until they close. The first opens the second with the advanced button, and seen() must reach
    // 2 for both to have been met.
    script.then([&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Búsqueda de Clientes");
        auto *avanzada = d.findChild<QPushButton *>("AvanzadaBtn");
        ASSERT_TRUE(avanzada);
        EXPECT_EQ(avanzada->text(), "&Avanzada");
        apptest::clic(avanzada);
        static_cast<QDialog &>(d).reject();
    });
    script.then([&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Filtro Avanzado sobre Clientes");
        static_cast<QDialog &>(d).reject();
    });
    apptest::alaVista(card.BuscaClientesBtn);
    apptest::clic(card.BuscaClientesBtn);
    EXPECT_EQ(script.seen(), 2);
}

namespace {

// A works of two budgets with items, each budget's card at two price decimals and a base card
// "0000" without its own, in a company whose budgets take no decimals.
void writeWorksWithItems(bvtest::TestDataRoot &root)
{
    data::Connection con(root.path() + "/Casa");
    data::Table p(con, "CODPRE.DBF");
    p.open();
    auto row = [&](const char *numpre, int nivel, const char *master, const char *codigo, double orden, double premob,
                   double cant) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString(numpre);
        p["NIVEL"].setAsInteger(nivel);
        p["CAP"].setAsString("01");
        // Items get their order as four digits, so order 2 gives "0002"; budgets and chapters keep
        // "0000".
        p["SUBCAP"].setAsString(nivel == 9 ? QString("%1").arg(int(orden), 4, 10, QChar('0')) : QString("0000"));
        p["MASTER"].setAsString(master);
        p["CODIGO"].setAsString(codigo);
        p["ORDEN"].setAsFloat(orden);
        p["DENOMPRE"].setAsString(nivel == 0 ? QStringLiteral("Presupuesto %1").arg(numpre) : QStringLiteral("Partida"));
        p["PREMOB"].setAsFloat(premob);
        p["CANT"].setAsFloat(cant);
        p.post();
    };
    row("0001", 0, "00", "00", 1, 0, 0);
    row("0001", 1, "00", "01", 1, 0, 0);
    // At two decimals the items add up to 1234.57 × 3 = 3703.71, 12.35 × 7.4 = 91.39 and 2000.26 ×
    // 2.5 = 5000.65, 8795.75 in all. With the company's setting of no decimals the sum would be
    // 8793.80, so the two ways of rounding cannot be confused.
    row("0001", 9, "01", "E01", 1, 1234.567, 3);
    row("0001", 9, "01", "E02", 2, 12.3456, 7.4);
    row("0002", 0, "00", "00", 1, 0, 0);
    row("0002", 1, "00", "01", 1, 0, 0);
    row("0002", 9, "01", "E01", 1, 2000.2567, 2.5);
    data::Table f(con, "FITPRE.DBF");
    f.open();
    for (const char *numero : {"0000", "0001", "0002"}) {
        f.append();
        f["NUMP"].setAsString("001/2026");
        f["NUMERO"].setAsString(numero);
        f["DENOM"].setAsString("Casa de campo");
        f["TIPOFACT"].setAsString("P");
        // The base card is left without decimals of its own on purpose: its total must still round
        // each budget's items at that budget's two.
        if (QString(numero) != "0000")
            f["REDPREC"].setAsInteger(2);
        f.post();
    }
    data::Connection gen(root.general());
    data::Table c(gen, "Config.DBF");
    c.open();
    c.append();
    c["NUMERO"].setAsString("001");
    c["RAZONSOC"].setAsString("Construcciones Bravo");
    c["IVAGENERAL"].setAsFloat(21);
    c["IVAREDUCID"].setAsFloat(10);
    c["DECPRPRE"].setAsInteger(0);
    c.post();
}

} // namespace

// A double click on the amount of a card whose budget has items, or of the base card, totals
// the budgets into it: each budget as it adds its own items (rounded at its own decimals),
// stored without an error and shown as "###,###,##0.00".
TEST(FichaObraVentanas, TheAmountOfACardIsItsBudgetsAsTheyAddUp)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, writeWorksWithItems);
    ASSERT_TRUE(program.session.main);
    registerWorksForCard(program.session);
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    settle();
    answers.clear();
    program.main().resize(1366, 768);
    program.main().show();
    settle();
    ASSERT_TRUE(AbrirObraPorCodigo(*program.session.general, "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    data::Table &f = *card.DMObra->FitObra;

    // The independent figure: the stored items, each at two decimals, summed in cents.
    auto budget = [&](const QString &numpre) {
        data::Connection c(program.root.path() + "/Casa");
        data::Table t(c, "CODPRE.DBF");
        t.open();
        qint64 cents = 0;
        for (t.first(); !t.eof(); t.next())
            if (t["NIVEL"].asInteger() == 9 && (numpre == "0000" || t["NUMPRE"].asString().trimmed() == numpre))
                cents += qRound64(data::RoundDec(data::RoundDec(t["PREMOB"].asFloat(), 2) * t["CANT"].asFloat(), 2) * 100);
        return double(cents) / 100;
    };
    // Checks the test's own sum against the figure worked out by hand, so that a mistake in
    // budget() or in the seeded rows stops the test here.
    ASSERT_NEAR(budget("0000"), 8795.75, 1e-9);

    // The base card comes between the two budgets, so 0002 is totalled right after the whole works
    // was. An amount or a filter carried over from the base card would show up there.
    for (const char *numero : {"0001", "0000", "0002"}) {
        SCOPED_TRACE(numero);
        ASSERT_TRUE(f.locate("NUMERO", {numero}));
        // locate() moves the table to the card wanted, and Load() brings that record into the
        // window. Without it the double click would act on controls that still show the card
        // before.
        card.Ficha()->Load();
        settle();
        answers.clear();
        // Storing the base card of a works with other cards asks once whether they take its
        // percentages (the card is saved with what was typed, then with its sum, which hands
        // on no percentages); "No" leaves them as they are. Other cards ask nothing.
        const bool base = QString(numero) == "0000";
        if (base)
            answers.answer(data::Answer::No);
        apptest::dobleClic(card.ImportePresupLbl);
        // This constructor repeats the text the given number of times: one question for the base
        // card, an empty list for a budget's.
        const QStringList esperadas(base ? 1 : 0, "¿ Desea igualar los Porcentajes en el resto de fichas ?");
        EXPECT_EQ(answers.texts(), esperadas) << answers.texts().join("|").toStdString();
        EXPECT_EQ(answers.texts().isEmpty(), !base);
        // Totalling must leave the table on the card it started from, with no edit pending;
        // otherwise the next change would go to another record or find this one half saved.
        EXPECT_EQ(f["NUMERO"].asString(), numero);
        EXPECT_FALSE(f.editing());
        data::Connection c(program.root.path() + "/Casa");
        data::Table stored(c, "FITPRE.DBF");
        stored.open();
        ASSERT_TRUE(stored.locate("NUMERO", {numero}));
        EXPECT_DOUBLE_EQ(stored["IMPO"].asFloat(), budget(numero));
        EXPECT_EQ(card.ImportePresupLbl->text().trimmed(), data::FormatFloat("###,###,##0.00", budget(numero)));
    }
    bvtest::Screenshot(*card.window(), "ficha_obra_importe");
}

// A works whose closing concepts were kept with six characters of its code ("001/20", the
// table made before the field took a whole code) changes its code from the base card: the
// table is widened with its rows, and every concept carries the new code whole.
TEST(FichaObraVentanas, TheWorksCodeChangesWhenItsClosingConceptsKeptACutCode)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        // The works' base card only: the card window shows it, and its code can be changed.
        const QString casa = root.path() + "/Casa";
        // Turns the standard card into the base one by changing its number before it is stored.
        writeWorksCard(casa, [](data::Table &f) { f["NUMERO"].setAsString("0000"); });
        // The closing concepts as an earlier layout made them: six characters of the code.
        for (const char *ext : {"DBF", "dbf", "CDX", "cdx"})
            QFile::remove(casa + "/CONCEPT." + ext);
        xbase::Table::create(QFile::encodeName(casa + "/CONCEPT.DBF").toStdString(),
                             "OBRA,CHARACTER,6,0;NUMPRE,CHARACTER,4,0;ORDEN,INTEGER,4,0;DESCRIP,CHARACTER,240,0;"
                             "PORCEN,NUMERIC,5,2;ACUMULA,LOGICAL,1,0;IMPORT,NUMERIC,14,2;DTO,LOGICAL,1,0;");
        data::Connection con(casa);
        data::Table c(con, "CONCEPT.DBF");
        c.open();
        for (auto [numpre, descrip] : {std::pair{"0000", "% GASTOS GENERALES"}, std::pair{"0001", "% BENEFICIO INDUSTRIAL"}}) {
            c.append();
            // These are the first six characters of "001/2026", all that this narrow field can
            // hold. The change of code must recognise them as this works' and still write the new
            // code whole.
            c["OBRA"].setAsString("001/20");
            c["NUMPRE"].setAsString(numpre);
            c["DESCRIP"].setAsString(descrip);
            c["PORCEN"].setAsFloat(13);
            c.post();
        }
    });
    registerWorksForCard(program.session);
    answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;
    program.main().resize(1366, 768);
    program.main().show();
    settle();
    ASSERT_TRUE(AbrirObraPorCodigo(dm, "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    ASSERT_EQ((*card.DMObra->FitObra)["NUMERO"].asString(), "0000");
    // The works' certification window is open beside the card, its header on the old code.
    AcCreaPantalla(2);
    settle();
    ASSERT_TRUE(FrmCertific);
    EXPECT_EQ(FrmCertific->NumeroObraDbLbl->text().trimmed(), "001/2026");
    // The certification window was opened last and lies in front, so the card is brought forward
    // again before it is clicked.
    apptest::alFrente(&card);

    // A double click on the code; "005/2026" typed in the prompt; "Sí" to the question.
    workstest::ModalScript script;
    script.then([](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Cambio de Número de Obra");
        auto *e = d.findChild<QLineEdit *>("Editor");
        ASSERT_TRUE(e);
        apptest::clic(e);
        apptest::tecla(Qt::Key_Home);
        // Only the seven digits are typed, from the start of the field; the slash is not, and the
        // code must still come out as "005/2026". Home matters because the click may leave the
        // cursor in the middle.
        apptest::teclea("0052026");
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->text() == "&Aceptar")
                apptest::clic(b);
    });
    answers.answer(data::Answer::Yes);
    apptest::dobleClic(card.NUMP);
    EXPECT_EQ(script.seen(), 1);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), "Proceso de cambio de código realizado correctamente") << answers.texts().join('|').toStdString();
    EXPECT_EQ(dm.ObraActual, "005/2026");
    // The certification window's header follows the card.
    ASSERT_TRUE(FrmCertific);
    EXPECT_EQ(FrmCertific->NumeroObraDbLbl->text().trimmed(), "005/2026");
    apptest::alFrente(FrmCertific.data());
    bvtest::Screenshot(program.main(), "certificacion_codigo_cambiado");

    // Read from the file: the field is eight wide in the table's header, the rows kept.
    data::Connection con(program.root.path() + "/Casa");
    data::Table c(con, "CONCEPT.DBF");
    c.open();
    // Eight is the length of a whole code such as "005/2026". The width is read from the file
    // through a new connection, so it is the stored table that was widened and not just one held
    // in memory.
    EXPECT_EQ(c.findField("OBRA")->size(), 8);
    QStringList filas;
    for (c.first(); !c.eof(); c.next())
        filas << c["OBRA"].asString().trimmed() + " " + c["NUMPRE"].asString() + " " + c["DESCRIP"].asString().trimmed();
    EXPECT_EQ(filas, (QStringList{"005/2026 0000 % GASTOS GENERALES", "005/2026 0001 % BENEFICIO INDUSTRIAL"}));
    bvtest::Screenshot(*card.window(), "ficha_obra_codigo_cambiado");

    // The closing concepts on "% Porcentajes": the yes/no columns show ticks, not words.
    apptest::alFrente(&card);
    for (int i = 0; i < card.Paginas->count(); ++i)
        if (card.Paginas->tabText(i).startsWith("% Porcentajes"))
            apptest::pestana(card.Paginas, card.Paginas->widget(i));
    DatasetModel *m = card.PorcentajesFinal->Model();
    // An empty grid would let the loops below pass without checking anything.
    ASSERT_GT(m->rowCount(), 0);
    for (const char *campo : {"ACUMULA", "DTO"}) {
        const int col = m->ColumnOfField(campo);
        ASSERT_GE(col, 0) << campo;
        for (int r = 0; r < m->rowCount(); ++r) {
            EXPECT_TRUE(m->index(r, col).data(Qt::DisplayRole).toString().isEmpty())
                << campo << ": " << m->index(r, col).data(Qt::DisplayRole).toString().toStdString();
            // A valid check state with empty display text is what makes Qt's views draw a tick
            // alone. If either half failed, the cell would show a word or nothing at all.
            EXPECT_TRUE(m->index(r, col).data(Qt::CheckStateRole).isValid()) << campo;
        }
    }
    bvtest::Screenshot(*card.window(), "ficha_obra_porcentajes");
}

// A firm's imported budget, with its closing concepts: a double click on the amount of its card
// stores and shows what its items add up to, each amount to the cent, read from the stored
// rows; the works' base card then totals the works, that budget being its only one.
TEST(FichaObraVentanas, TheCardOfAnImportedBudgetTotalsItsItems)
{
    apptest::ReadyFirm f;
    ASSERT_TRUE(f.listo());
    const QString numero = f.importado.numPre;
    qint64 centimos = 0;
    {
        data::Connection con(f.carpetaObra());
        data::Table t(con, "CODPRE.DBF");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["NIVEL"].asInteger() == 9 && t["NUMPRE"].asString().trimmed() == numero)
                centimos += qRound64(data::RoundDec(data::RoundDec(t["PREMOB"].asFloat(), 2) * t["CANT"].asFloat(), 2) * 100);
    }
    // A sum of 0 would mean that no item matched the budget's number, and a card that was never
    // totalled could then pass.
    ASSERT_GT(centimos, 0);
    // Reads the stored amount of a card in whole cents, through a connection of its own. A card
    // that is not found gives -1, which can never equal the positive sum expected.
    auto guardado = [&](const QString &ficha) {
        data::Connection con(f.carpetaObra());
        data::Table t(con, "FITPRE.DBF");
        t.open();
        return t.locate("NUMERO", {ficha}) ? qRound64(t["IMPO"].asFloat() * 100) : -1;
    };

    ASSERT_TRUE(AbrirObraPorCodigo(f.dm(), apptest::ReadyFirm::kObra));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &card = *FrmFichaObra;
    data::Table &fichas = *card.DMObra->FitObra;
    // The same figure is expected from both cards, because the imported budget is the only one of
    // its works. They differ in the question: storing the base card asks once, the budget's card
    // does not ask.
    for (const QString &ficha : {numero, QStringLiteral("0000")}) {
        SCOPED_TRACE(ficha.toStdString());
        ASSERT_TRUE(fichas.locate("NUMERO", {ficha}));
        card.Ficha()->Load();
        f.answers.clear();
        // The base card asks once whether the other cards take its percentages: not now.
        f.answers.answer(data::Answer::No);
        apptest::alaVista(card.ImportePresupLbl);
        apptest::dobleClic(card.ImportePresupLbl);
        EXPECT_EQ(f.answers.texts(), QStringList(ficha == "0000" ? 1 : 0, "¿ Desea igualar los Porcentajes en el resto de fichas ?"))
            << f.answers.texts().join('|').toStdString();
        EXPECT_FALSE(fichas.editing());
        EXPECT_EQ(guardado(ficha), centimos);
        EXPECT_EQ(card.ImportePresupLbl->text().trimmed(), data::FormatFloat("###,###,##0.00", double(centimos) / 100));
    }
    bvtest::Screenshot(f.main(), "ficha_obra_presupuesto_importado");
}

