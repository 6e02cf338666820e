// The company settings window on a fresh data root: the first company, editing and accepting
// (folders, dbfile.ini), the missing data folder, deactivated companies while the window is
// active, the report catalogue page, and the links it hands to the desktop.

#include "StartUpFixture.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmEmpresa.h"
#include "data/Table.h"
#include "support/QtPrinters.h"
#include "support/SpanishNumbers.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBText.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the company settings window through its own widgets and click methods, then checks the
// outcome from outside it: rows read back over a separate connection, the contents of dbfile.ini,
// and the recorded links and prompts. Rows are put in with addCompany() first; open() then builds
// the data module, the main window and the MDI area, and returns the window. The static hooks for
// links and file choice are swapped for recorders in each test and put back afterwards. Deletion
// of a closed window is deferred, so settle() has to run before FrmEmpresa is expected to be null.
class EmpresaWindow : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        // The hooks are static members shared by the whole process, so the originals are kept for
        // TearDown to put back.
        savedOpen = TFrmEmpresa::AbrirUrl;
        savedFile = TFrmEmpresa::ElegirFichero;
        TFrmEmpresa::AbrirUrl = [this](const QUrl &u) {
            opened << u;
            return true;
        };
        // The lambda reads chosenFile when it runs, not when it is installed, so a test can set
        // the answer right before the click that asks for it.
        TFrmEmpresa::ElegirFichero = [this](QWidget *, const QString &, const QString &dir, const QString &filter) {
            askedDir = dir;
            askedFilter = filter;
            return chosenFile;
        };
    }
    void TearDown() override
    {
        // FrmEmpresa is null once the window has been destroyed, so tests that closed it skip this
        // block. A pending edit is cancelled first, so the window does not go while a row is half
        // typed.
        if (FrmEmpresa) {
            if (dm->Configuracion->editing())
                dm->Configuracion->cancel();
            delete FrmEmpresa.data();
        }
        // The widgets go before the data module whose tables they are linked to; the MDI area is
        // deleted with its main window.
        mainWindow.reset();
        dm.reset();
        TFrmEmpresa::AbrirUrl = savedOpen;
        TFrmEmpresa::ElegirFichero = savedFile;
        // Cleared rather than restored: the report test installs a lambda that refers to one of
        // its local lists, which is gone by now.
        TFrmEmpresa::DisenoInforme = nullptr;
    }

    // Adds a row over its own local connection. Tests call it before open(), so that the window
    // finds the rows when it starts; on an empty table the window makes company 001 itself.
    void addCompany(const QString &numero, const QString &razon, bool desact)
    {
        data::Connection conn(root + "General_fox");
        data::Table t(conn, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString(numero);
        t["RAZONSOC"].setAsString(razon);
        t["DESACT"].setAsBoolean(desact);
        t.post();
    }

    // The main window is shown and waited for first, because the focus and key events sent by the
    // tests need a window on screen. A failed wait is recorded but does not stop the test: an
    // ASSERT cannot be used in a function that returns a value.
    TFrmEmpresa *open()
    {
        dm = std::make_unique<TDMGeneral>(root);
        mainWindow = std::make_unique<QMainWindow>();
        area = new QMdiArea;
        mainWindow->setCentralWidget(area);
        mainWindow->resize(1000, 700);
        mainWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
        return MuestraEmpresa(area, *dm);
    }

    // Lets a closed window go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The stored company rows, read as another program would.
    QString stored(const QString &numero, const QString &field)
    {
        data::Connection conn(root + "General_fox");
        data::Table t(conn, "Config.DBF");
        t.open();
        return t.locate("NUMERO", {numero}) ? t[field].asString().trimmed() : QStringLiteral("<none>");
    }

    // Compares raw bytes, so that even a rewrite with the same values in another layout would
    // show; a file that cannot be opened counts as empty.
    QByteArray iniBytes()
    {
        QFile f(core::DbFileIni::filePath(root));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<QMainWindow> mainWindow;
    // Owned by the main window from setCentralWidget() on, so it is never deleted here.
    QMdiArea *area = nullptr;
    QList<QUrl> opened;
    QString chosenFile, askedDir, askedFilter;
    std::function<bool(const QUrl &)> savedOpen;
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> savedFile;
};

TEST_F(EmpresaWindow, EmptyTableGetsTheFirstCompanyAndAcceptWritesRowAndIni)
{
    TFrmEmpresa *w = open();
    EXPECT_EQ(w->windowTitle(), "Configuración : Empresa");
    EXPECT_EQ(stored("001", "NUMERO"), "001");
    EXPECT_EQ(w->DatosPage->currentIndex(), 0);
    EXPECT_FALSE(w->DatosPage->isTabVisible(1));
    EXPECT_EQ(w->PathEdt->text(), root + "General_fox");
    EXPECT_EQ(w->DirInformesEdt->text(), root + "Informes");
    EXPECT_TRUE(w->ConexionLocal->isChecked());

    // Real key events are used instead of setText(), so the edit takes the same path as a user's
    // typing and must put the table in edit by itself.
    w->NombreEdt->setFocus();
    QTest::keyClicks(w->NombreEdt, QStringLiteral("Construcciones Ribera"));
    EXPECT_TRUE(dm->Configuracion->editing());
    const QString dataDir = root + "Datos obras";
    // The folder is made beforehand, so accepting has nothing to ask; the check for empty prompts
    // below relies on it.
    QDir().mkpath(dataDir);
    w->DirData->setText(dataDir);
    w->DirInformesEdt->setText(root + "Mis informes");
    w->ConexionRemota->setChecked(true);

    EXPECT_TRUE(w->AceptarBtnClick());
    settle();
    EXPECT_TRUE(FrmEmpresa.isNull());
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();
    EXPECT_EQ(stored("001", "NOMBRE"), "Construcciones Ribera");
    EXPECT_EQ(stored("001", "DIRDATA"), dataDir);
    EXPECT_EQ(stored("001", "DIRINFORM"), root + "Mis informes");

    // Accepting copies the window's folders and connection type to dbfile.ini as well as to the
    // row: the remote button becomes tipoConn 1, while a key the window does not handle keeps its
    // value.
    const core::DbFileIni back = core::DbFileIni::read(root);
    EXPECT_EQ(back.tipoConn, 1);
    EXPECT_EQ(back.dataFolder, dataDir);
    EXPECT_EQ(back.informes, root + "Mis informes");
    EXPECT_EQ(back.path, root + "General_fox");
    EXPECT_EQ(back.usr, "0");   // untouched
    EXPECT_TRUE(dm->Configuracion->filtered());
    EXPECT_FALSE(dm->TipoInformeActual);
}

// On a Spanish system the rounding boxes showed "2,," and a VAT rate of 21 was refused as
// "'2,,1' no es un valor numérico válido": the boxes read and show the same whatever the
// system's locale.
TEST_F(EmpresaWindow, NumberBoxesReadAndShowTheSameUnderASpanishSystemLocale)
{
    // Created before open(), so the boxes are built and filled under the Spanish locale. Where
    // that locale is not available the test is skipped, not failed.
    bvtest::SpanishNumbers spanish;
    if (!spanish.active())
        GTEST_SKIP() << spanish.missing();
    TFrmEmpresa *w = open();
    // Finds a box by the field it is linked to. A miss is recorded as a failure and gives null,
    // and the ASSERT below stops the test before the pointer is used.
    auto box = [w](const char *field) {
        for (DBEditNum *e : w->findChildren<DBEditNum *>())
            if (e->Link()->DataField() == QLatin1String(field))
                return e;
        ADD_FAILURE() << "sin casilla para " << field;
        return static_cast<DBEditNum *>(nullptr);
    };
    // The values are set on the fields, not typed, so this part checks only the way from field to
    // box: 2 has to show as "2", with no decimal comma behind it.
    dm->Configuracion->edit();
    dm->Configuracion->fieldByName(QStringLiteral("REDDECPU")).setAsInteger(2);
    dm->Configuracion->fieldByName(QStringLiteral("IVAGENERAL")).setAsFloat(16);
    DBEditNum *redondeo = box("REDDECPU");
    DBEditNum *iva = box("IVAGENERAL");
    ASSERT_TRUE(redondeo && iva);
    EXPECT_EQ(redondeo->text(), QStringLiteral("2"));
    EXPECT_EQ(redondeo->GetDisplayText(), QStringLiteral("2"));

    iva->setFocus();
    // With the old text selected, the typed 21 replaces the 16 instead of being added to it.
    iva->selectAll();
    QTest::keyClicks(iva, QStringLiteral("21"));
    // Moving the focus out of the VAT box ends its edit; the event passes let whatever follows
    // from that run before prompts and field are checked.
    redondeo->setFocus();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(dm->Configuracion->fieldByName(QStringLiteral("IVAGENERAL")).asFloat(), 21);
    // The picture is saved only when BV_SHOTS_DIR is set; otherwise window size and page stay as
    // they were.
    if (const QString dir = qEnvironmentVariable("BV_SHOTS_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        mainWindow->resize(1366, 768);
        w->DatosPage->setCurrentIndex(1);   // the settings page with the rounding and VAT boxes
        QApplication::processEvents();
        mainWindow->grab().save(dir + QStringLiteral("/TFrmEmpresaEspanol.png"));
    }
    EXPECT_TRUE(w->AceptarBtnClick());
    settle();
    data::Connection conn(root + "General_fox");
    data::Table t(conn, "Config.DBF");
    t.open();
    ASSERT_TRUE(t.locate("NUMERO", {QStringLiteral("001")}));
    EXPECT_DOUBLE_EQ(t["IVAGENERAL"].asFloat(), 21);
    EXPECT_DOUBLE_EQ(t["REDDECPU"].asFloat(), 2);
}

TEST_F(EmpresaWindow, MissingDataFolderIsCreatedOnlyWhenTheUserSaysSo)
{
    addCompany("001", "Ribera", false);
    TFrmEmpresa *w = open();
    // Taken after open(), so the comparison further down covers the refused accept alone.
    const QByteArray iniBefore = iniBytes();
    // Starts from page 0, so that finding page 1 current after the refusal proves the window moved
    // to it.
    w->SeleccionaPagina(0);
    w->NombreEdt->setFocus();
    QTest::keyClicks(w->NombreEdt, QStringLiteral("X"));
    const QString missing = root + "Datos nuevos";
    w->DirData->setText(missing);

    // Cancel has to leave everything as it was: the window open, dbfile.ini unchanged and no
    // folder on disk.
    answers.answer(data::Answer::Cancel);
    EXPECT_FALSE(w->AceptarBtnClick());
    // The question names the folder it would create.
    EXPECT_EQ(answers.texts().value(0), "El directorio de datos NO existe.\n¿Desea Crearlo ?\n\n" + missing);
    EXPECT_EQ(w->DatosPage->currentIndex(), 1);
    EXPECT_FALSE(FrmEmpresa.isNull());
    EXPECT_EQ(iniBytes(), iniBefore);
    EXPECT_FALSE(QDir(missing).exists());

    // Nothing is typed again before this second try, so the stored folder also shows that the
    // pending edit survived the cancel.
    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(w->AceptarBtnClick());
    settle();
    EXPECT_TRUE(QDir(missing).exists());
    EXPECT_EQ(stored("001", "DIRDATA"), missing);
    EXPECT_EQ(core::DbFileIni::read(root).dataFolder, missing);
}

TEST_F(EmpresaWindow, EmptyDataFolderMeansNoneAndSavesWithoutAsking)
{
    addCompany("001", "Ribera", false);
    TFrmEmpresa *w = open();
    w->NombreEdt->setFocus();
    QTest::keyClicks(w->NombreEdt, QStringLiteral("Construcciones Ribera"));
    // Blanks alone count as no folder, so there is no question about a missing directory.
    w->DirData->setText(QStringLiteral("  "));
    EXPECT_TRUE(w->AceptarBtnClick());
    settle();
    EXPECT_TRUE(FrmEmpresa.isNull());
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(" | ").toStdString();
    EXPECT_EQ(stored("001", "NOMBRE"), "Construcciones Ribera");
    EXPECT_EQ(stored("001", "DIRDATA"), "");
}

// The folder question hangs on posting the row, not on the accept button, so a post from elsewhere
// must raise it too.
TEST_F(EmpresaWindow, TheDataFolderIsCheckedWhoeverSavesAndTheColourGoesWithTheRow)
{
    addCompany("001", "Ribera", false);
    TFrmEmpresa *w = open();
    // A folder typed in the box puts the company in edit; the colour chosen from the list too.
    const QString missing = root + "Sin crear";
    w->DirData->setText(missing);
    EXPECT_TRUE(dm->Configuracion->editing());
    const int azul = w->ColorCombo->findText("Azul");
    w->ColorCombo->setCurrentIndex(azul);
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so it is
    // emitted by hand to reach the window's handler.
    emit w->ColorCombo->activated(azul);

    // Saved from the navigator, not with "Aceptar": the folder is asked about all the same.
    answers.answer(data::Answer::Cancel);
    // Cancel makes the post fail: RunDataAction() returns false, the row stays in edit and the
    // window turns to page 1.
    EXPECT_FALSE(RunDataAction([this] { dm->Configuracion->post(); }));
    EXPECT_EQ(answers.texts().value(0), "El directorio de datos NO existe.\n¿Desea Crearlo ?\n\n" + missing);
    EXPECT_TRUE(dm->Configuracion->editing());
    EXPECT_EQ(w->DatosPage->currentIndex(), 1);

    // "No": the row is saved with its folder as it was, and the box shows it again.
    answers.answer(data::Answer::No);
    EXPECT_TRUE(RunDataAction([this] { dm->Configuracion->post(); }));
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_EQ(stored("001", "DIRDATA"), "");
    // The colour is stored as a decimal number, here 16711680. Blue is the high byte of the value,
    // the reverse of the usual RGB order.
    EXPECT_EQ(stored("001", "COLOR"), QString::number(0xFF0000));
    EXPECT_EQ(w->DirData->text(), "");
    EXPECT_EQ(w->ColorCombo->currentText(), "Azul");
}

TEST_F(EmpresaWindow, DeactivatedCompaniesShowOnlyWhileTheWindowIsActive)
{
    addCompany("001", "Ribera", false);
    addCompany("002", "Antigua", true);
    TFrmEmpresa *w = open();
    data::Table &cfg = *dm->Configuracion;
    EXPECT_EQ(cfg.recordCount(), 2);
    ASSERT_TRUE(cfg.locate("NUMERO", {"002"}));
    EXPECT_EQ(w->RazonSocTxt->text().trimmed(), "Antigua");

    // A new company while the hidden one is shown still gets a fresh number.
    cfg.append();
    EXPECT_EQ(cfg["NUMERO"].asString(), "003");
    cfg.cancel();

    // Activating another MDI child must hide the deactivated company, taking the count from 2 to
    // 1, and coming back must show it again.
    auto *other = new TMdiChild;
    QMdiSubWindow *sub = area->addSubWindow(other);
    sub->show();
    area->setActiveSubWindow(sub);
    EXPECT_EQ(cfg.recordCount(), 1);
    // The area activates subwindows, not their contents; the window's parent widget is the
    // subwindow that wraps it.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    EXPECT_EQ(cfg.recordCount(), 2);
    w->close();
    settle();
    EXPECT_EQ(cfg.recordCount(), 1);
}

TEST_F(EmpresaWindow, ReportLinksTakeTheChosenTypeTemplateAndCompany)
{
    addCompany("001", "Ribera", false);
    addCompany("002", "Norte", false);
    QStringList designed;
    TFrmEmpresa::DisenoInforme = [&designed](const QString &path) { designed << path; };
    TFrmEmpresa *w = open();
    EXPECT_EQ(w->TipoInforme->itemText(0), "Base de Precios");
    EXPECT_TRUE(w->SelEmpresaPnl->isHidden());

    // The number passed is the one that new links store in TIPO, as the append below shows.
    w->SeleccionaTipoInforme(9);   // "Ficha de Obra"
    EXPECT_FALSE(w->SelEmpresaPnl->isHidden());
    data::Table &inf = *dm->InfControl;
    inf.append();
    EXPECT_EQ(inf["TIPO"].asInteger(), 9);
    EXPECT_EQ(inf["COPIAS"].asInteger(), 1);
    inf["NOMBRE"].setAsString("Ficha completa");
    inf.post();

    chosenFile = "/plantillas/obras/Ficha completa.frf";
    // The double click keeps just the file name of the chosen path and posts the row itself, so no
    // edit is left pending.
    w->InformesGridDblClick();
    EXPECT_EQ(askedFilter, "Informes (*.frf *.fr3)");
    EXPECT_EQ(inf["INFORME"].asString().trimmed(), "Ficha completa.frf");
    EXPECT_FALSE(inf.editing());

    ASSERT_EQ(w->EmpresaCombo->count(), 2);
    EXPECT_EQ(w->EmpresaCombo->itemText(1), "Norte");
    // Position 1 in the combo is "Norte", whose number 002 goes into NUMEMP and is posted at once.
    w->EmpresaComboChange(1);
    EXPECT_EQ(inf["NUMEMP"].asString(), "002");
    EXPECT_FALSE(inf.editing());

    // Each type shows its own links.
    w->SeleccionaTipoInforme(0);
    EXPECT_EQ(inf.recordCount(), 0);
    // Going back to type 9 must bring back both the link and the company chosen in it.
    w->SeleccionaTipoInforme(9);
    EXPECT_EQ(inf.recordCount(), 1);
    EXPECT_EQ(w->EmpresaCombo->currentText(), "Norte");

    // The designer gets the template from the reports folder, whatever folder a row names.
    ASSERT_TRUE(w->IrDisenoAc->isEnabled());
    w->IrDisenoInformeClick();
    inf.edit();
    // The directories are dropped even when written with backslashes: this value must end up as
    // the reports folder plus "Ficha.frf".
    inf["INFORME"].setAsString("..\\..\\otros\\Ficha.frf");
    inf.post();
    w->IrDisenoInformeClick();
    // CarpetaInformes may or may not end in a slash, so one is added only when needed.
    const QString folder = dm->CarpetaInformes.endsWith('/') ? dm->CarpetaInformes : dm->CarpetaInformes + '/';
    EXPECT_EQ(designed, (QStringList{folder + "Ficha completa.frf", folder + "Ficha.frf"}));
}

TEST_F(EmpresaWindow, MailWebAndDocumentsReachTheDesktopOnlyAsCheckedLinks)
{
    addCompany("001", "Ribera", false);
    TFrmEmpresa *w = open();
    data::Table &cfg = *dm->Configuracion;
    cfg.edit();
    cfg["EMAIL"].setAsString(" obra@ribera.es ");
    cfg["WEB"].setAsString("www.ribera.es");
    cfg["NUMREA"].setAsString("REA-1");
    cfg.post();
    // The buttons follow the fields of the current row: EMAIL and NUMREA are filled, while nothing
    // was entered for the SPA document.
    EXPECT_TRUE(w->SendeMail->isEnabled());
    EXPECT_TRUE(w->LinkReaBtn->isEnabled());
    EXPECT_FALSE(w->LinkSpaBtn->isEnabled());

    w->SendeMailClick();
    w->GoUrlClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), "mailto:obra@ribera.es");
    EXPECT_EQ(opened[1].toString(), "http://www.ribera.es");

    cfg.edit();
    // A query part would add a recipient to the mail, so the address is refused: the list stays at
    // two links and a message appears.
    cfg["EMAIL"].setAsString("obra@ribera.es?bcc=otro@x.es");
    cfg.post();
    w->SendeMailClick();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(answers.entries().back().caption, "Error de Programa");
    EXPECT_EQ(answers.texts().back(), "Error en el Programa de Correo Electrónico");

    // Linking stores the full path; viewing opens it only while the file is there.
    QTemporaryDir docs;
    const QString doc = docs.path() + "/rea.pdf";
    // The file does not exist yet. Linking accepts the path all the same and leaves the row in
    // edit; only viewing checks the disk.
    chosenFile = doc;
    w->LinkDocumento("UBDOCREA");
    EXPECT_TRUE(cfg.editing());
    EXPECT_EQ(cfg["UBDOCREA"].asString().trimmed(), doc);
    cfg.post();
    w->VerDocumento("UBDOCREA");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(answers.entries().back().caption, "Error de Ficheros");
    EXPECT_EQ(answers.texts().back(), "El fichero especificado no existe\n\r" + doc);
    {
        // The inner block closes the file before it is viewed, so the third link is opened for a
        // file complete on disk.
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    w->VerDocumento("UBDOCREA");
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(doc));
}

TEST_F(EmpresaWindow, IdentityChecksWriteOnlyWhatChanged)
{
    addCompany("001", "Ribera", false);
    TFrmEmpresa *w = open();
    data::Table &cfg = *dm->Configuracion;
    cfg.edit();
    // One value of each sort: a right CIF, an identity number lacking its letter, and a social
    // security number whose control should be 42, since 281234567 mod 97 is 42.
    cfg["CIF"].setAsString("12345678Z");
    cfg["DNIREP"].setAsString("12345678");
    cfg["NUMSS"].setAsString("28-123456743");
    cfg.post();

    w->CheckNIFClick(w->CifEdt, "CIF");   // already right: nothing happens
    EXPECT_FALSE(cfg.editing());
    // The letter comes from 12345678 mod 23 = 14, which stands for Z in the standard table.
    w->CheckNIFClick(w->DniRepEdt, "DNIREP");   // the letter is completed
    EXPECT_TRUE(cfg.editing());
    EXPECT_EQ(cfg["DNIREP"].asString().trimmed(), "12345678Z");
    cfg.post();

    // A refused tax identifier is said so and stays as typed.
    cfg.edit();
    cfg["CIF"].setAsString("Q123");
    cfg.post();
    w->CheckNIFClick(w->CifEdt, "CIF");
    EXPECT_EQ(answers.texts().back(), "El código de CIF no és correcto");
    EXPECT_FALSE(cfg.editing());
    EXPECT_EQ(cfg["CIF"].asString().trimmed(), "Q123");

    w->CheckNumSSClick();
    EXPECT_EQ(answers.texts().back(), "El número de Seguridad Social NO es válido");
    EXPECT_FALSE(cfg.editing());
    // The prompt count is kept to show that a valid number adds no message. This one is the same
    // number in 12 digits, with a leading zero and the right control.
    const size_t asked = answers.entries().size();
    cfg.edit();
    cfg["NUMSS"].setAsString("280123456742");
    cfg.post();
    w->CheckNumSSClick();
    EXPECT_EQ(answers.entries().size(), asked);
}

TEST_F(EmpresaWindow, EscOffersThePendingEditAndCancelKeepsTheWindow)
{
    addCompany("001", "Ribera", false);
    TFrmEmpresa *w = open();
    w->NombreEdt->setFocus();
    QTest::keyClicks(w->NombreEdt, QStringLiteral("Nuevo nombre"));

    // Esc first asks about the unsaved row. Cancel keeps both window and edit, so the second Esc
    // can still save the typed name with Yes.
    answers.answer(data::Answer::Cancel);
    QTest::keyClick(w->NombreEdt, Qt::Key_Escape);
    EXPECT_EQ(answers.texts().value(0), "Configuracion\n¿ Desea Guardar los cambios ?");
    EXPECT_FALSE(FrmEmpresa.isNull());
    EXPECT_TRUE(dm->Configuracion->editing());

    answers.answer(data::Answer::Yes);
    QTest::keyClick(w->NombreEdt, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(FrmEmpresa.isNull());
    EXPECT_EQ(stored("001", "NOMBRE"), "Nuevo nombre");
}

} // namespace
