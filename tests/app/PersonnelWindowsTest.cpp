// The personnel windows in the real program: the worker card opened from the main menu, with
// its category prices, safety indicators, photo, identity checks and links, on real data,
// rendered at 1366x768.

#include "ShownProgram.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/ActionRegistry.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBImage.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/PdfView.h"
#include "report/Report.h"
#include "report/PreparedReport.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "works/ModalScript.h"
#include "widgets/DBGrid.h"
#include "widgets/TCtrlxTAB.h"
#include "widgets/TEditorNum.h"
#include "widgets/ScannerSourceDialog.h"
#include "core/ui/TFrmSMICalc.h"
#include "workreports/ReglasPersonal.h"
#include "workreports/ui/TFrmAnticipos.h"
#include "workreports/ui/TFrmCalendario.h"
#include "workreports/ui/TFrmCategoriaProfesional.h"
#include "workreports/ui/TFrmFormacion.h"
#include "workreports/ui/TFrmPersonal.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolBar>
#include <QMap>
#include <QPdfWriter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>

#include <optional>

namespace {

using apptest::addRow;

QByteArray picture(const QColor &c)
{
    QImage img(60, 80, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

DBEditNum *moneyBox(QWidget &window, const char *field)
{
    for (DBEditNum *e : window.findChildren<DBEditNum *>())
        if (e->Link()->DataField() == QLatin1String(field))
            return e;
    return nullptr;
}

void forgetCardPlacement()
{
    auto s = ColumnLayout::OpenSettings();
    s->remove("MantenimientoPersonal");
}

struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program{answers};
    Program()
    {
        registerWorks(program.session);
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        answers.clear();
        main().resize(1366, 768);
        main().show();
        settle();
    }
    ~Program()
    {
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TDMGeneral &dm() { return *program.session.general; }
    TFrmMain &main() { return program.main(); }
    void refreshAll()
    {
        for (data::Dataset *d : dm().Datasets())
            if (d->active() && !d->editing())
                d->refresh();
    }
    // Two categories and three workers: one with a photo and expired training, one near expiry,
    // one without anything.
    void fill()
    {
        const QDate hoy = QDate::currentDate();
        addRow(dm(), "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL 1ª"},
                                         {"PCOST", 15}, {"PFACT", 30}, {"PHEXT", 20}, {"PCOSTFEST", 25}, {"PFACTFEST", 45}});
        addRow(dm(), "Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEÓN"}, {"PCOST", 10}, {"PFACT", 18}});
        auto worker = [&](const char *codi, const char *nom, const char *l1, const char *cat, const QByteArray &foto) {
            addRow(dm(), "Personal.dbf", {{"CODI", codi}, {"NOM", QString::fromUtf8(nom)}, {"LLIN1", QString::fromUtf8(l1)},
                                          {"LLIN2", "Sanz"}, {"CATEPRO", cat}, {"ENACTIVO", true}, {"TIPO", 0},
                                          {"TIPOPAGO", "0"}, {"EMAIL", "obra@ejemplo.es"}, {"URL", "www.ejemplo.es"},
                                          {"FOTO", foto.isEmpty() ? QVariant() : QVariant(foto)}});
        };
        worker("00001", "Jesús", "Pérez", "001", picture(Qt::darkGreen));
        worker("00002", "María", "Lafuente", "002", {});
        worker("00003", "Pilar", "Ibáñez", "002", picture(Qt::darkBlue));
        addRow(dm(), "SSPERSONAL.dbf", {{"CODI", "00001"}, {"TIPO", "F"}, {"DESCSS", "Trabajos en altura"}, {"FCADSS", hoy.addDays(-5)}});
        addRow(dm(), "SSPERSONAL.dbf", {{"CODI", "00001"}, {"TIPO", "F"}, {"DESCSS", "Andamios"}, {"FCADSS", hoy.addDays(400)}});
        addRow(dm(), "SSPERSONAL.dbf", {{"CODI", "00001"}, {"TIPO", "M"}, {"DESCSS", "Reconocimiento anual"}, {"FCADSS", hoy.addDays(60)}});
        addRow(dm(), "EPIPERSONAL.dbf", {{"CODI", "00001"}, {"TIPOEPI", "PC"}, {"DESCEPI", "Casco"}});
        addRow(dm(), "SSPERSONAL.dbf", {{"CODI", "00002"}, {"TIPO", "M"}, {"DESCSS", "Reconocimiento inicial"}});
        refreshAll();
        dm().Personal->first();
    }
    void shot(const QString &name)
    {
        settle();
        EXPECT_EQ(main().grab().width(), 1366);
        bvtest::Screenshot(main(), name);
    }
};

TEST(PersonnelWindows, WithoutCategoriesTheWorkerCardIsRefused)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Find("Personal")->isEnabled());
    p.main().Acciones->Trigger("Personal");
    settle();
    EXPECT_FALSE(FrmPersonal);
    ASSERT_EQ(p.answers.entries().size(), 1u);
    EXPECT_EQ(p.answers.entries()[0].text, "No se han definido las categorias del personal\r\n                    Alta Cancelada");
    EXPECT_EQ(p.answers.entries()[0].caption, "Aviso !");
}

TEST(PersonnelWindows, TheWorkerCardShowsEachWorkersPhotoPricesAndSafetyStates)
{
    Program p;
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    TFrmPersonal &card = *FrmPersonal;
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), &card);
    EXPECT_EQ(card.windowTitle(), "Mantenimiento de Personal");
    EXPECT_EQ(card.CodigoEdt->text(), "00001");
    EXPECT_EQ(card.NombreEdt->text(), "Jesús");
    EXPECT_FALSE(card.PersonalFoto->Picture().isNull());
    EXPECT_EQ(card.Estados().formacion, workreports::Caducados);
    EXPECT_EQ(card.Estados().medico, workreports::PorCaducar);
    EXPECT_EQ(card.Estados().epi, workreports::Correctos);
    EXPECT_TRUE(card.EmailBtn->isEnabled());
    p.shot("personal_datos");
    card.PersonalControl->setCurrentWidget(card.PaginaCategoria);
    EXPECT_TRUE(card.ActualizaBtn->isEnabled());
    p.shot("personal_categoria");
    card.PersonalControl->setCurrentWidget(card.PaginaFoto);
    p.shot("personal_foto");
    card.PersonalControl->setCurrentWidget(card.PaginaSeguridad);
    p.shot("personal_seguridad");

    // The next worker: no photo, only an undated medical check.
    p.dm().Personal->next();
    settle();
    EXPECT_EQ(card.CodigoEdt->text(), "00002");
    EXPECT_TRUE(card.PersonalFoto->Picture().isNull());
    EXPECT_EQ(card.Estados().formacion, workreports::SinDatos);
    EXPECT_EQ(card.Estados().medico, workreports::Caducados);
    EXPECT_EQ(card.Estados().epi, workreports::SinDatos);
    p.dm().Personal->next();
    settle();
    EXPECT_FALSE(card.PersonalFoto->Picture().isNull());
    EXPECT_EQ(card.PersonalFoto->Picture().pixelColor(5, 5), QColor(Qt::darkBlue));

    // The command again brings the same card forward.
    p.main().Acciones->Trigger("Personal");
    settle();
    int cards = 0;
    for (QMdiSubWindow *w : p.main().MdiArea->subWindowList())
        cards += qobject_cast<TFrmPersonal *>(w->widget()) ? 1 : 0;
    EXPECT_EQ(cards, 1);
}

TEST(PersonnelWindows, ChoosingACategoryGivesTheWorkerItsPricesUntilSaved)
{
    Program p;
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    TFrmPersonal &card = *FrmPersonal;
    p.dm().Personal->locate("CODI", {"00002"});
    settle();
    card.PersonalControl->setCurrentWidget(card.PaginaCategoria);
    DBLookupCombo &combo = *card.CategoriasCombo;
    combo.showPopup();
    combo.hidePopup();
    const int i = combo.findData("001");
    ASSERT_GE(i, 0);
    emit combo.activated(i);
    data::Dataset &w = *p.dm().Personal;
    EXPECT_EQ(w.state(), data::DatasetState::Edit);
    EXPECT_EQ(w["CATEPRO"].asString(), "001");
    EXPECT_DOUBLE_EQ(w["PCOSTH"].asFloat(), 15);
    EXPECT_DOUBLE_EQ(w["PCOSTHEXT"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(w["PCOSTHFEST"].asFloat(), 25);
    EXPECT_DOUBLE_EQ(w["PFACTHN"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(w["PFACTHEXT"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(w["PFACTHFEST"].asFloat(), 45);
    // Nothing is written until the user saves.
    EXPECT_DOUBLE_EQ(p.dm().PersonalAux->lookup("CODI", {"00002"}, "PCOSTH").toDouble(), 0);
    w.post();
    p.dm().PersonalAux->refresh();
    EXPECT_DOUBLE_EQ(p.dm().PersonalAux->lookup("CODI", {"00002"}, "PFACTHEXT").toDouble(), 30);
}

TEST(PersonnelWindows, IdentityNumbersAndLinksAreChecked)
{
    Program p;
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    TFrmPersonal &card = *FrmPersonal;
    data::Dataset &w = *p.dm().Personal;

    // A wrong social-security number is said and left as typed; a right one says nothing.
    const struct {
        const char *typed;
        bool valid;
    } numeros[] = {{"28/123456742", true}, {"28123456740", false}, {"281234567840", true}, {"SINNUMERO", false}};
    const QString guardado = w["NUMSS"].asString();
    for (const auto &n : numeros) {
        p.answers.clear();
        card.NumSS->setText(n.typed);
        card.VerificaSSClick();
        EXPECT_EQ(p.answers.texts(), n.valid ? QStringList{} : QStringList{"El número de S.S. No es válido"}) << n.typed;
        // The check never writes the field.
        EXPECT_EQ(w["NUMSS"].asString(), guardado);
        EXPECT_FALSE(w.editing());
    }

    // Mail and web go out as checked links only.
    QList<QUrl> abiertos;
    auto antes = TFrmPersonal::AbrirUrl;
    TFrmPersonal::AbrirUrl = [&](const QUrl &u) { abiertos << u; return true; };
    card.EmailBtnClick();
    card.WebBtnClick();
    w.edit();
    w["URL"].setAsString("file:///etc/passwd");
    card.WebBtnClick();
    w.cancel();
    TFrmPersonal::AbrirUrl = antes;

    EXPECT_EQ(abiertos, (QList<QUrl>{QUrl("mailto:obra@ejemplo.es"), QUrl("http://www.ejemplo.es")}));
}

// A stand-in for the system's scanning tool, first on PATH while it lives: "-L" prints what
// `lista` says; a scan notes its arguments, reports 37.5 % and then does what `escaneo` says
// (a shell fragment; "$D" is its folder, where foto.png is the picture `foto`).
struct EscanerFalso {
    QTemporaryDir dir;
    QByteArray pathAntes = qgetenv("PATH");
    EscanerFalso(const QString &lista, const QString &escaneo, const QByteArray &foto = picture(Qt::red))
    {
        QFile f(dir.filePath("foto.png"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foto);
        f.close();
        QFile sh(dir.filePath("scanimage"));
        EXPECT_TRUE(sh.open(QIODevice::WriteOnly));
        sh.write(QString("#!/bin/sh\nD='%1'\nif [ \"$1\" = \"-L\" ]; then\n%2\nexit 0\nfi\necho \"$@\" > \"$D/args\"\n"
                         "printf 'Progress: 37.5%%\\r' >&2\n%3\n")
                     .arg(dir.path(), lista, escaneo)
                     .toUtf8());
        sh.close();
        sh.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toLocal8Bit());
    }
    ~EscanerFalso() { qputenv("PATH", pathAntes); }
    QString args()
    {
        QFile f(dir.filePath("args"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

const QString kDosEscaneres = "echo \"device \\`pixma:04A91912' is a CANON CanoScan LiDE 400 flatbed scanner\"\n"
                              "echo \"device \\`airscan:e0:Oficina' is a eSCL HP LaserJet MFP flatbed scanner\"";
const QString kEntrega = "/bin/cat \"$D/foto.png\"";
const QString kEspera = "exec /bin/sleep 60";

// The worker card of the filled program on worker `codi`, its photo page shown (null when it
// did not open).
TFrmPersonal *fotoDe(Program &p, const char *codi)
{
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    if (!FrmPersonal || !p.dm().Personal->locate("CODI", {codi}))
        return nullptr;
    FrmPersonal->PersonalControl->setCurrentWidget(FrmPersonal->PaginaFoto);
    settle();
    return FrmPersonal;
}

// Answers the source choice once the scanners are listed: `fila` chosen and accepted, or the
// dialog cancelled (-1); what it listed and said goes into `vistas` and `estado`.
workstest::ModalScript::Step eligeOrigen(int fila, QStringList *vistas = nullptr, QString *estado = nullptr,
                                         const char *captura = nullptr)
{
    return [=](QWidget &d) {
        auto *o = qobject_cast<ScannerSourceDialog *>(&d);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->windowTitle(), "Seleccionar Origen");
        EXPECT_TRUE(QTest::qWaitFor([o] { return !o->Buscando(); }, 5000));
        if (vistas)
            for (int i = 0; i < o->OrigenesLst->count(); ++i)
                *vistas << o->OrigenesLst->item(i)->text();
        if (estado)
            *estado = o->EstadoLbl->text();
        if (captura)
            bvtest::Screenshot(*o, captura);
        if (fila < 0) {
            o->CancelarBtn->click();
            return;
        }
        o->OrigenesLst->setCurrentRow(fila);
        o->AceptarBtn->click();
    };
}

// The photo from a scanner: the source dialog lists the scanners the system offers (and a
// picture file); the scan runs in the background with its progress, and its picture becomes
// the worker's photo, for the user to save. The photo is deleted after its question.
TEST(PersonnelWindows, APhotoIsScannedFromTheScannerChosenAndDeleted)
{
    Program p;
    TFrmPersonal *ficha = fotoDe(p, "00002");
    ASSERT_TRUE(ficha);
    TFrmPersonal &card = *ficha;
    data::Dataset &w = *p.dm().Personal;
    EscanerFalso escaner(kDosEscaneres, kEntrega);

    // The choice cancelled: nothing changes.
    {
        workstest::ModalScript script;
        QStringList vistas;
        QString estado;
        script.then(eligeOrigen(-1, &vistas, &estado, "personal_origen_imagen"));
        card.CapturaFotoBtn->click();
        settle();
        EXPECT_EQ(script.seen(), 1);
        EXPECT_EQ(vistas, (QStringList{"CANON CanoScan LiDE 400 flatbed scanner  [pixma:04A91912]",
                                       "eSCL HP LaserJet MFP flatbed scanner  [airscan:e0:Oficina]", "Fichero de imagen..."}));
        EXPECT_EQ(estado, "Escáneres encontrados: 2");
        EXPECT_FALSE(w.editing());
        EXPECT_FALSE(card.Escaneando());
    }

    // The second scanner: scanned, the progress shown while it runs, the picture in the box.
    workstest::ModalScript script;
    script.then(eligeOrigen(1));
    card.CapturaFotoBtn->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card.Escaneando(); }, 10000));
    settle();
    EXPECT_EQ(escaner.args(), "--device-name=airscan:e0:Oficina --format=png --progress");
    EXPECT_TRUE(card.EscaneoPanel->isHidden());
    EXPECT_TRUE(card.CapturaFotoBtn->isEnabled());
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(w.state(), data::DatasetState::Edit);
    EXPECT_EQ(w["CODI"].asString(), "00002");
    EXPECT_EQ(card.PersonalFoto->Picture().pixelColor(1, 1), QColor(Qt::red));
    w.post();

    p.answers.answer(data::Answer::Yes);
    card.BorrarFotoClick();
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea borrar la foto ?"});
    EXPECT_TRUE(w["FOTO"].isNull());
    EXPECT_TRUE(card.PersonalFoto->Picture().isNull());
    EXPECT_FALSE(w.editing());
}

// A scan never holds the card up: while the scanner works the card answers, the progress and
// "Cancelar" show; "Cancelar" stops it, and so does moving to another worker, with no picture
// taken. A scanner that fails says why.
TEST(PersonnelWindows, AScanRunsBesideTheCardAndStops)
{
    Program p;
    TFrmPersonal *ficha = fotoDe(p, "00001");
    ASSERT_TRUE(ficha);
    TFrmPersonal &card = *ficha;
    data::Dataset &w = *p.dm().Personal;
    const QImage antes = card.PersonalFoto->Picture();
    EscanerFalso escaner(kDosEscaneres, kEspera);
    auto empieza = [&] {
        workstest::ModalScript script;
        script.then(eligeOrigen(0));
        card.CapturaFotoBtn->click();
        settle();
        EXPECT_EQ(script.seen(), 1);
        EXPECT_TRUE(card.Escaneando());
        EXPECT_TRUE(QTest::qWaitFor([&] { return card.EscaneoBar->value() == 37; }, 5000));
    };

    empieza();
    EXPECT_FALSE(card.EscaneoPanel->isHidden());
    EXPECT_FALSE(card.CapturaFotoBtn->isEnabled());
    EXPECT_EQ(card.EscaneoLbl->text(), "Escaneando en CANON CanoScan LiDE 400 flatbed scanner...");
    EXPECT_EQ(card.CancelarEscaneoBtn->text(), "Cancelar");
    p.shot("personal_escaneando");
    // The card is in use meanwhile.
    card.PersonalControl->setCurrentWidget(card.PaginaDatos);
    card.NombreEdt->setFocus();
    card.NombreEdt->selectAll();
    QTest::keyClicks(card.NombreEdt, "Jesus");
    settle();
    EXPECT_EQ(w.state(), data::DatasetState::Edit);
    EXPECT_TRUE(card.Escaneando());
    w.cancel();
    card.PersonalControl->setCurrentWidget(card.PaginaFoto);
    card.CancelarEscaneoBtn->click();
    settle();
    EXPECT_FALSE(card.Escaneando());
    EXPECT_TRUE(card.EscaneoPanel->isHidden());
    EXPECT_TRUE(card.CapturaFotoBtn->isEnabled());
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(card.PersonalFoto->Picture(), antes);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

    // Another worker shown: the scan of the first one stops.
    empieza();
    ASSERT_TRUE(w.locate("CODI", {"00002"}));
    settle();
    EXPECT_FALSE(card.Escaneando());
    EXPECT_TRUE(card.EscaneoPanel->isHidden());
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(w["FOTO"].isNull());
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
}

// What the scanning tool says reaches the user in Spanish: not installed, no scanner found, a
// scan that failed. A picture file is offered all the same.
TEST(PersonnelWindows, TheScanningToolsTroublesAreSaid)
{
    Program p;
    TFrmPersonal *ficha = fotoDe(p, "00002");
    ASSERT_TRUE(ficha);
    TFrmPersonal &card = *ficha;
    struct Caso {
        const char *nombre;
        bool instalado;
        QString lista, escaneo;
        QStringList vistas;
        QString estado;
        QStringList mensajes;   // after scanning from the first row, when it is a scanner
    };
    const Caso casos[] = {
        {"sin programa", false, {}, {}, {"Fichero de imagen..."},
         "No se encuentra el programa de escaneo del sistema (scanimage, de SANE).\n"
         "Sin él no se pueden usar los escáneres de este equipo.", {}},
        {"sin escáneres", true, "echo 'No scanners were identified.'", {}, {"Fichero de imagen..."},
         "No se ha encontrado ningún escáner.", {}},
        {"escáner ocupado", true, kDosEscaneres, "echo 'scanimage: open of device pixma:04A91912 failed: Device busy' >&2; exit 1",
         {"CANON CanoScan LiDE 400 flatbed scanner  [pixma:04A91912]", "eSCL HP LaserJet MFP flatbed scanner  [airscan:e0:Oficina]",
          "Fichero de imagen..."},
         "Escáneres encontrados: 2",
         {"El escáner no ha entregado ninguna imagen.\nscanimage: open of device pixma:04A91912 failed: Device busy"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        std::optional<EscanerFalso> escaner;
        QTemporaryDir vacio;
        const QByteArray path = qgetenv("PATH");
        if (c.instalado)
            escaner.emplace(c.lista, c.escaneo);
        else
            qputenv("PATH", vacio.path().toLocal8Bit());
        const bool escanea = c.vistas.size() > 1;
        workstest::ModalScript script;
        QStringList vistas;
        QString estado;
        script.then(eligeOrigen(escanea ? 0 : -1, &vistas, &estado));
        p.answers.clear();
        card.CapturaFotoBtn->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card.Escaneando(); }, 10000));
        settle();
        EXPECT_EQ(vistas, c.vistas);
        EXPECT_EQ(estado, c.estado);
        EXPECT_EQ(p.answers.texts(), c.mensajes);
        EXPECT_FALSE(p.dm().Personal->editing());
        if (!c.instalado)
            qputenv("PATH", path);
    }
}

TEST(PersonnelWindows, CategoriesPushTheirPricesAndMakeTheirGroupOnce)
{
    Program p;
    p.fill();
    p.main().Acciones->Trigger("CategoriasProfesionales");
    settle();
    ASSERT_TRUE(FrmCategoriaProfesional);
    TFrmCategoriaProfesional &w = *FrmCategoriaProfesional;
    EXPECT_EQ(w.windowTitle(), "Mantenimiento de Categorías Profesionales");
    EXPECT_EQ(w.CodiEdt->text(), "001");
    p.shot("categorias");

    // A new group typed and left: one row, kind "P"; a second time nothing more.
    w.GrupoEdt->setText("OFICIALES");
    w.GrupoEdtChange("OFICIALES");
    EXPECT_EQ(p.dm().Profesiones->state(), data::DatasetState::Edit);
    w.GrupoEdtExit();
    w.GrupoEdtExit();
    p.dm().Profesiones->post();
    data::Table grupos(*p.dm().BravonettaGeneral, "GRUPOS.dbf");
    grupos.open();
    EXPECT_EQ(grupos.recordCount(), 1);
    EXPECT_EQ(grupos["GRUPO"].asString(), "OFICIALES");
    EXPECT_EQ(grupos["TIPO"].asString(), "P");
    EXPECT_TRUE(w.PVPFactGrupo->isEnabled());
    w.PVPFactGrupo->SetValue(33.5);
    w.PVPFactGrupoChange();
    grupos.refresh();
    EXPECT_DOUBLE_EQ(grupos["PVP"].asFloat(), 33.5);

    // The push: the workers of 001 take its prices but for their extra and holiday costs.
    data::Table t(*p.dm().BravonettaGeneral, "Personal.dbf");
    t.open();
    ASSERT_TRUE(t.locate("CODI", {"00001"}));
    t.edit();
    t["PCOSTHEXT"].setAsFloat(17);
    t["PCOSTHFEST"].setAsFloat(19);
    t.post();
    p.answers.answer(data::Answer::Yes);
    w.ActualizarBtnClick();
    EXPECT_EQ(p.answers.texts().value(0), "¿ Desea actualizar los trabajadores con las nuevas categorías ?");
    t.refresh();
    ASSERT_TRUE(t.locate("CODI", {"00001"}));
    EXPECT_DOUBLE_EQ(t["PCOSTH"].asFloat(), 15);
    EXPECT_DOUBLE_EQ(t["PFACTHEXT"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(t["PFACTHFEST"].asFloat(), 45);
    EXPECT_DOUBLE_EQ(t["PCOSTHEXT"].asFloat(), 17);
    EXPECT_DOUBLE_EQ(t["PCOSTHFEST"].asFloat(), 19);
    // No: nothing is written.
    p.answers.clear();
    p.answers.answer(data::Answer::No);
    t.edit();
    t["PCOSTH"].setAsFloat(1);
    t.post();
    w.ActualizarBtnClick();
    t.refresh();
    ASSERT_TRUE(t.locate("CODI", {"00001"}));
    EXPECT_DOUBLE_EQ(t["PCOSTH"].asFloat(), 1);
}

TEST(PersonnelWindows, TheCalendarRecordsADayOnceAndLeavesTheSharedCalendarWhole)
{
    Program p;
    addRow(p.dm(), "Calendari.dbf", {{"DATA", QDate(2014, 12, 25)}, {"FIESTA", "Navidad"}});
    addRow(p.dm(), "Calendari.dbf", {{"DATA", QDate(2015, 1, 1)}, {"FIESTA", "Año Nuevo"}});
    p.refreshAll();
    p.main().Acciones->Trigger("Calendario");
    settle();
    ASSERT_TRUE(FrmCalendario);
    TFrmCalendario &w = *FrmCalendario;
    ASSERT_TRUE(w.Detalle);
    EXPECT_TRUE(w.Detalle->isVisible());
    // It opens on today's month of this year.
    EXPECT_EQ(w.CalLaboral->selectedDate(), QDate::currentDate());
    EXPECT_EQ(w.CalLaboral->monthShown(), QDate::currentDate().month());
    EXPECT_EQ(w.CalLaboral->yearShown(), QDate::currentDate().year());

    w.AnyEdt->setValue(2014);
    settle();
    EXPECT_EQ(w.Dias()->recordCount(), 1);
    EXPECT_TRUE(w.EsFestivo(QDate(2014, 12, 25)));
    w.CalLaboral->setSelectedDate(QDate(2014, 5, 1));
    w.CalLaboralDblClick();
    w.CalLaboralDblClick();
    EXPECT_EQ(w.Dias()->recordCount(), 2);
    EXPECT_TRUE(w.EsFestivo(QDate(2014, 5, 1)));
    data::Table cal(*p.dm().BravonettaGeneral, "Calendari.dbf");
    cal.open();
    EXPECT_EQ(cal.recordCount(), 3);
    ASSERT_TRUE(cal.locate("DATA", {QDate(2014, 5, 1)}));
    EXPECT_EQ(cal["ANYO"].asString(), "2014");

    // 2014, 2015 and back: both years stay reachable, each list its own year.
    w.AnyEdt->setValue(2015);
    settle();
    EXPECT_EQ(w.Dias()->recordCount(), 1);
    EXPECT_LE(w.CalLaboral->minimumDate(), QDate(2014, 1, 1));
    EXPECT_GE(w.CalLaboral->maximumDate(), QDate(2015, 12, 31));
    w.AnyEdt->setValue(2014);
    settle();
    EXPECT_EQ(w.Dias()->recordCount(), 2);
    EXPECT_TRUE(w.EsFestivo(QDate(2015, 1, 1)));
    p.shot("calendario");
    settle();
    bvtest::Screenshot(*w.Detalle, "calendario_detalle");

    // The general module's calendar, read by the labour pricing, keeps every year.
    EXPECT_FALSE(p.dm().Calendari->filtered() && !p.dm().Calendari->filter().isEmpty());
    p.dm().Calendari->refresh();
    EXPECT_EQ(p.dm().Calendari->recordCount(), 3);

    // The list hidden: a day is still recorded.
    w.VerArbreBtn->setChecked(false);
    settle();
    EXPECT_FALSE(w.Detalle);
    w.CalLaboral->setSelectedDate(QDate(2014, 8, 15));
    w.CalLaboralDblClick();
    cal.refresh();
    EXPECT_EQ(cal.recordCount(), 4);
}

TEST(PersonnelWindows, AdvancesAreEnteredTotalledAndTheirVoucherIsTheOneEdited)
{
    Program p;
    p.fill();
    addRow(p.dm(), "ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 10)}, {"DESC", "Primero"}, {"IMPORTE", 100},
                                   {"MESDTO", 3}, {"ANYDTO", 2026}, {"DESCONT", true}});
    addRow(p.dm(), "ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 10)}, {"DESC", "Segundo"}, {"IMPORTE", 50},
                                   {"MESDTO", 3}, {"ANYDTO", 2026}, {"DESCONT", false}});
    addRow(p.dm(), "ANTICIP.dbf", {{"CODI", "00002"}, {"DATA", QDate(2026, 2, 11)}, {"DESC", "Otro"}, {"IMPORTE", 70}});
    p.refreshAll();

    // From the card: the window stays on the card's worker; the total counts deducted ones.
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    FrmPersonal->AnticiposBtnClick();
    settle();
    ASSERT_TRUE(FrmAnticipos);
    TFrmAnticipos &w = *FrmAnticipos;
    EXPECT_EQ(w.Trabajador(), "00001");
    EXPECT_FALSE(w.CodiPersonal->isEnabled());
    // The pop-up's radio items choose the advances listed by deduction state, pending ones
    // first; the total counts every advance whatever the list shows.
    auto muestra = [&](int modo) {
        for (QAction *accion : w.ControlPersonalGrd->actions())
            if (accion->objectName() == QStringLiteral("Mostrar%1").arg(modo)) {
                EXPECT_TRUE(accion->isCheckable());
                accion->trigger();
                EXPECT_TRUE(accion->isChecked());
                settle();
                return;
            }
        ADD_FAILURE() << "no radio item " << modo;
    };
    const struct {
        int modo;
        int filas;
        const char *primera;
    } vistas[] = {{int(TFrmAnticipos::Mostrar::Pendientes), 1, "Segundo"},
                  {int(TFrmAnticipos::Mostrar::Descontados), 1, "Primero"},
                  {int(TFrmAnticipos::Mostrar::Todo), 2, "Primero"}};
    EXPECT_EQ(w.Mostrando(), TFrmAnticipos::Mostrar::Pendientes);
    for (const auto &v : vistas) {
        muestra(v.modo);
        EXPECT_EQ(p.dm().Anticipos->recordCount(), v.filas) << v.modo;
        p.dm().Anticipos->first();
        EXPECT_EQ((*p.dm().Anticipos)["DESC"].asString(), v.primera) << v.modo;
        EXPECT_EQ(w.ControlPersonalGrd->Model()->FooterText(2), "150,00") << v.modo;
    }
    p.shot("anticipos");

    // Only the month changed in the dialog: it is saved.
    data::Dataset &a = *p.dm().Anticipos;
    ASSERT_TRUE(a.locate("DESC", {"Segundo"}));
    auto antes = TFrmAnticipos::EjecutaEntrada;
    TFrmAnticipos::EjecutaEntrada = [](TFrmEntradaAnticipo &d) {
        d.MesDescuento->setCurrentIndex(6);
        return int(QDialog::Accepted);
    };
    w.NouApuntClick(false);
    EXPECT_FALSE(a.editing());
    EXPECT_EQ(a["MESDTO"].asInteger(), 7);
    EXPECT_EQ(a["DESC"].asString(), "Segundo");

    // The voucher of the second advance of that date prints the second.
    QStringList impresos;
    auto vista = TFrmEntradaAnticipo::VistaPrevia;
    TFrmEntradaAnticipo::VistaPrevia = [&](report::Report &r, QWidget *) {
        for (const auto &page : r.prepared().pages)
            for (const auto &item : page.items)
                impresos << item.text;
    };
    TFrmAnticipos::EjecutaEntrada = [](TFrmEntradaAnticipo &d) {
        d.JustificanteBtnClick();
        return int(QDialog::Rejected);
    };
    w.NouApuntClick(false);
    TFrmEntradaAnticipo::VistaPrevia = vista;
    EXPECT_TRUE(impresos.contains("Segundo")) << impresos.join(" | ").toStdString();
    EXPECT_FALSE(impresos.contains("Primero"));
    EXPECT_TRUE(impresos.contains("00001  Jesús Pérez Sanz")) << impresos.join(" | ").toStdString();

    // A new one: cancelled leaves nothing; accepted is the worker's, deducted next month.
    TFrmAnticipos::EjecutaEntrada = [](TFrmEntradaAnticipo &) { return int(QDialog::Rejected); };
    w.NouApuntClick(true);
    EXPECT_EQ(a.recordCount(), 2);
    TFrmAnticipos::EjecutaEntrada = [&a](TFrmEntradaAnticipo &) {
        a.fieldByName("IMPORTE").setAsFloat(25);
        return int(QDialog::Accepted);
    };
    w.NouApuntClick(true);
    TFrmAnticipos::EjecutaEntrada = antes;
    EXPECT_EQ(a.recordCount(), 3);
    EXPECT_EQ(a["CODI"].asString(), "00001");
    const QDate siguiente = QDate::currentDate().addMonths(1);
    EXPECT_EQ(a["MESDTO"].asInteger(), siguiente.month());
    EXPECT_EQ(a["ANYDTO"].asInteger(), siguiente.year());
    EXPECT_EQ(w.ControlPersonalGrd->Model()->FooterText(2), "175,00");

    // Closing the card of another worker leaves the window; the card on its worker closes it.
    ASSERT_TRUE(p.dm().Personal->locate("CODI", {"00002"}));
    settle();
    FrmPersonal->parentWidget()->close();
    settle();
    EXPECT_TRUE(FrmAnticipos);
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(p.dm().Personal->locate("CODI", {"00001"}));
    settle();
    FrmPersonal->parentWidget()->close();
    settle();
    EXPECT_FALSE(FrmAnticipos);
    EXPECT_FALSE(p.dm().Anticipos->filtered());
}

// The preview's tool bar on a listing the program prepared: every command shows a picture of
// its own from the program's icon theme, keeps its name and its tip, fits the window, and does
// what it says on the listing shown. The page arrows at work need several pages: the report
// tests drive them.
void checkPreviewBar(report::ReportPreview &preview, report::Report &r)
{
    auto *bar = preview.findChild<QToolBar *>(QStringLiteral("PreviewBar"));
    ASSERT_TRUE(bar);
    struct Command {
        const char *text, *tip;
        Qt::ToolButtonStyle style;
    };
    const Command commands[] = {{"|<", "Primera página", Qt::ToolButtonIconOnly},
                                {"<", "Página anterior", Qt::ToolButtonIconOnly},
                                {">", "Página siguiente", Qt::ToolButtonIconOnly},
                                {">|", "Última página", Qt::ToolButtonIconOnly},
                                {"Imprimir", "Imprimir el informe", Qt::ToolButtonTextUnderIcon},
                                {"PDF", "Exportación a formato PDF", Qt::ToolButtonTextUnderIcon},
                                {"Exportar", "Exportar a RTF, HTML o texto", Qt::ToolButtonTextUnderIcon},
                                {"Abrir", "Abrir un informe preparado", Qt::ToolButtonTextUnderIcon},
                                {"Guardar", "Guardar el informe preparado", Qt::ToolButtonTextUnderIcon},
                                {"Cerrar", "Cerrar", Qt::ToolButtonTextUnderIcon}};
    QList<QAction *> buttons;
    for (QAction *a : bar->actions())
        if (qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            buttons << a;
    ASSERT_EQ(buttons.size(), std::size(commands));
    QList<QImage> pictures;
    QMap<QString, QAction *> byText;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QAction *a = buttons[i];
        const Command &c = commands[i];
        byText[a->text()] = a;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.tip)) << c.text;
        EXPECT_TRUE(a->isEnabled()) << c.text;
        const QImage picture = a->icon().pixmap(QSize(22, 22)).toImage();
        EXPECT_FALSE(picture.isNull()) << c.text << " has no picture";
        EXPECT_FALSE(pictures.contains(picture)) << c.text << " shares its picture";
        pictures << picture;
        EXPECT_EQ(qobject_cast<QToolButton *>(bar->widgetForAction(a))->toolButtonStyle(), c.style) << c.text;
    }
    // No command hidden behind the overflow arrow, at the size the preview opens with either.
    const QSize shown = preview.size();
    for (const QSize &size : {QSize(900, 700), shown}) {
        preview.resize(size);
        settle();
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(b->objectName() == QLatin1String("qt_toolbar_ext_button") && b->isVisible())
                << "commands overflow the tool bar at " << size.width();
    }

    QTemporaryDir dir;
    const QString frp = dir.filePath("listado.frp"), pdf = dir.filePath("listado.pdf"), html = dir.filePath("listado.html");
    auto file = [](const QString &path) {
        return [path](QWidget &w) {
            auto *files = qobject_cast<QFileDialog *>(&w);
            ASSERT_TRUE(files) << w.windowTitle().toStdString();
            // Typed into the name box, as a user does.
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            static_cast<QDialog *>(files)->accept();
        };
    };
    bool printDialog = false;
    workstest::ModalScript dialogs;
    dialogs.then(file(frp)).then(file(pdf)).then(file(html)).then([&](QWidget &w) {
        printDialog = w.inherits("QAbstractPrintDialog");
        static_cast<QDialog &>(w).reject();
    });
    dialogs.then(file(frp));

    byText["Guardar"]->trigger();
    ASSERT_TRUE(QFileInfo::exists(frp));
    byText["PDF"]->trigger();
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5).startsWith("%PDF"));
    byText["Exportar"]->trigger();
    QFile htmlFile(html);
    ASSERT_TRUE(htmlFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(htmlFile.readAll()).contains(QStringLiteral("LISTADO DE PERSONAL")));
    byText["Imprimir"]->trigger();
    EXPECT_TRUE(printDialog) << dialogs.titles().join('|').toStdString();
    // The preview emptied, then the saved listing opened back into it.
    r.setPrepared(report::PreparedReport{});
    preview.setCurrentPage(1);
    ASSERT_EQ(preview.pageCount(), 0);
    byText["Abrir"]->trigger();
    EXPECT_EQ(preview.pageCount(), 1);
    EXPECT_TRUE(report::toPlainText(r.prepared()).contains(QStringLiteral("Pilar Ibáñez Sanz")));
    EXPECT_EQ(dialogs.seen(), 5) << dialogs.titles().join('|').toStdString();

    byText["Cerrar"]->trigger();
    EXPECT_FALSE(preview.isVisible());
}

// The card's print drop-down lists every worker through the shipped personnel list; the
// advances window's "&Imprimir" chooses a labour-cost report and prints its worker alone, with
// his labour lines and advances.
TEST(PersonnelWindows, TheCardAndTheAdvancesPrintTheirShippedReports)
{
    Program p;
    p.fill();
    addRow(p.dm(), "ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 10)}, {"DESC", "Anticipo febrero"},
                                   {"IMPORTE", 100}, {"MESDTO", 3}, {"ANYDTO", 2026}});
    addRow(p.dm(), "ANTICIP.dbf", {{"CODI", "00002"}, {"DATA", QDate(2026, 2, 11)}, {"DESC", "Anticipo de María"}, {"IMPORTE", 70}});
    addRow(p.dm(), "PartePersonal.dbf", {{"CODI", "00001"}, {"NOBRA", "001/2026"}, {"DATA", QDate(2026, 2, 3)}, {"NUMPART", 5},
                                         {"CANTHN", 8}, {"CANTHE", 2}, {"CANTFACT", 10}, {"PREUCOSTHN", 20},
                                         {"PREUCOSTHE", 30}, {"PREUFACT", 25}});
    p.refreshAll();
    QString impreso;
    int vistas = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++vistas;
        impreso = report::toPlainText(r.prepared());
        report::ReportPreview preview(&r, &p.main());
        preview.setWindowModality(Qt::NonModal);
        preview.resize(1366, 768);
        preview.show();
        settle();
        bvtest::Screenshot(preview, vistas == 1 ? "personal_listado_impreso" : "personal_coste_impreso");
        if (vistas == 1)
            checkPreviewBar(preview, r);
    };
    struct Restaura {
        ~Restaura() { reports::VistaPreviaHook = nullptr; }
    } restaura;

    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    ASSERT_TRUE(FrmPersonal->PrintMenu());
    QAction *listado = nullptr;
    for (QAction *a : FrmPersonal->PrintMenu()->actions())
        if (a->text() == "Listado de Personal")
            listado = a;
    ASSERT_TRUE(listado);
    listado->trigger();
    settle();
    ASSERT_EQ(vistas, 1) << p.answers.texts().join('|').toStdString();
    for (const char *texto : {"LISTADO DE PERSONAL", "Jesús Pérez Sanz", "María Lafuente Sanz", "Pilar Ibáñez Sanz", "OFICIAL 1ª"})
        EXPECT_TRUE(impreso.contains(QString::fromUtf8(texto))) << texto << "\n" << impreso.toStdString();

    FrmPersonal->AnticiposBtnClick();
    settle();
    ASSERT_TRUE(FrmAnticipos);
    ASSERT_TRUE(FrmAnticipos->ImprimirBtn->isEnabled());
    workstest::ModalScript script;
    script.then([](QWidget &w) {
        auto *elige = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(elige);
        // The labour-cost reports of the catalogue: the worker's costs and the summary by category.
        ASSERT_EQ(elige->Filas().size(), 2);
        EXPECT_EQ(elige->Filas().front().nombre, "Control de Coste de Personal");
        elige->InformeGrd->setCurrentCell(0, 0);
        elige->PrevBtn->click();
    });
    FrmAnticipos->ImprimirBtn->click();
    settle();
    EXPECT_EQ(script.seen(), 1);
    ASSERT_EQ(vistas, 2) << p.answers.texts().join('|').toStdString();
    for (const char *texto : {"COSTE DE PERSONAL", "Jesús Pérez Sanz", "Anticipo febrero", "100,00", "3/2026", "8,00",
                              "2,00", "220,00", "TOTAL ANTICIPOS"})
        EXPECT_TRUE(impreso.contains(QString::fromUtf8(texto))) << texto << "\n" << impreso.toStdString();
    EXPECT_FALSE(impreso.contains(QStringLiteral("María")));
}

TEST(PersonnelWindows, DecemberAdvancesAreDeductedInJanuary)
{
    const struct {
        QDate given;
        int mes, anyo;
    } cases[] = {{QDate(2025, 12, 15), 1, 2026}, {QDate(2026, 1, 31), 2, 2026}, {QDate(2026, 11, 30), 12, 2026}};
    data::MemTable t("Anticipo");
    t.addField("DATA", xbase::FieldType::Date);
    t.addField("MESDTO", xbase::FieldType::Integer);
    t.addField("ANYDTO", xbase::FieldType::Integer);
    t.addField("DESCONT", xbase::FieldType::Logical);
    t.createTable();
    t.open();
    for (const auto &c : cases) {
        t.append();
        workreports::DeduccionAnticipoNuevo(t, c.given);
        EXPECT_EQ(t["MESDTO"].asInteger(), c.mes) << c.given.toString().toStdString();
        EXPECT_EQ(t["ANYDTO"].asInteger(), c.anyo);
        EXPECT_FALSE(t["DESCONT"].asBoolean());
        t.cancel();
    }
}

TEST(PersonnelWindows, TrainingShowsTheWorkersRowsAndCertificatesFromMemory)
{
    Program p;
    p.fill();
    addRow(p.dm(), "Personal.dbf", {{"CODI", "00004"}, {"NOM", "Baja"}, {"ENACTIVO", false}});
    p.refreshAll();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("certificado.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, "Certificado de formación");
    }

    // From the menu: nothing until a worker is chosen.
    p.main().Acciones->Trigger("SeguridadySalud1");
    settle();
    ASSERT_TRUE(FrmFormacion);
    TFrmFormacion &w = *FrmFormacion;
    EXPECT_FALSE(w.Enlazado());
    EXPECT_FALSE(w.ImgPnl->isVisible());
    w.CodiPersonal->setText("00001");
    settle();
    EXPECT_TRUE(w.Enlazado());
    EXPECT_TRUE(w.NomPersonal->isVisible());
    EXPECT_EQ(p.dm().FormacionPRL->recordCount(), 2);
    EXPECT_TRUE(w.ImgPnl->isVisible());

    // A certificate attached to the training row is shown from memory.
    auto antes = TFrmFormacion::EligeFichero;
    TFrmFormacion::EligeFichero = [&](QWidget *) { return pdf; };
    w.InsertFotoBtnClick(0);
    EXPECT_FALSE(w.DocumentoMostrado().isEmpty());
    // The viewer reads a document from memory in the background: as a user waits to see it.
    for (int i = 0; i < 500 && !w.AcroPDF1->documentReady(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(w.AcroPDF1->documentReady());
    EXPECT_EQ(w.AcroPDF1->pageCount(), 1);
    EXPECT_FALSE(p.dm().FormacionPRL->fieldByName("FICHERO").asBytes().isEmpty());
    p.shot("formacion");

    // Worker 00003 has no medical rows: attaching a file stores a new one for him.
    w.CodiPersonal->setText("00003");
    settle();
    w.SSPersonalPage->setCurrentIndex(1);
    EXPECT_TRUE(p.dm().RecMedico->isEmpty());
    w.InsertFotoBtnClick(1);
    TFrmFormacion::EligeFichero = antes;
    p.dm().RecMedico->refresh();
    ASSERT_EQ(p.dm().RecMedico->recordCount(), 1);
    EXPECT_EQ(p.dm().RecMedico->fieldByName("CODI").asString(), "00003");
    EXPECT_EQ(p.dm().RecMedico->fieldByName("TIPO").asString(), "M");
    p.shot("reconocimientos");

    // The equipment page hides the viewer.
    w.SSPersonalPage->setCurrentIndex(2);
    EXPECT_FALSE(w.ImgPnl->isVisible());
    p.shot("epis");

    // An unknown code unbinds the lists: nothing of 00003 stays there to be typed over.
    w.CodiPersonal->setText("00099");
    settle();
    EXPECT_FALSE(w.Enlazado());
    EXPECT_FALSE(w.NomPersonal->isVisible());
    EXPECT_EQ(w.Trabajador(), "");

    // Inactive workers stay in the program's other look-ups.
    EXPECT_FALSE(p.dm().PersonalAux->lookup("CODI", {"00004"}, "NOM").toString().isEmpty());
    p.dm().PersonalAux->refresh();
    EXPECT_EQ(p.dm().PersonalAux->recordCount(), 4);

    // Opened from the card: that worker's rows.
    w.parentWidget()->close();
    settle();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    ASSERT_TRUE(p.dm().Personal->locate("CODI", {"00002"}));
    settle();
    FrmPersonal->Button1Click();
    settle();
    ASSERT_TRUE(FrmFormacion);
    EXPECT_EQ(FrmFormacion->Trabajador(), "00002");
    EXPECT_EQ(p.dm().RecMedico->recordCount(), 1);
    EXPECT_TRUE(p.dm().FormacionPRL->isEmpty());
}

// The card has one size, enough for its pages; a first opening puts its top at a tenth of the
// room below it, and later openings where the user left it, but never out of sight.
TEST(PersonnelWindows, TheCardKeepsItsPlaceBetweenOpenings)
{
    forgetCardPlacement();
    Program p;
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    auto *sub = qobject_cast<QMdiSubWindow *>(FrmPersonal->parentWidget());
    ASSERT_TRUE(sub);
    const QSize size = sub->size();
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
    EXPECT_GE(size.width(), 590);
    EXPECT_GE(size.height(), 540);
    const int room = p.main().MdiArea->viewport()->height();
    EXPECT_EQ(sub->pos(), QPoint(0, std::max(0, (room - size.height()) / 10)));
    // Every page fits the window it has.
    for (QWidget *page : {FrmPersonal->PaginaDatos, FrmPersonal->PaginaCategoria, FrmPersonal->PaginaFoto,
                          FrmPersonal->PaginaSeguridad}) {
        FrmPersonal->PersonalControl->setCurrentWidget(page);
        settle();
        EXPECT_GE(page->height(), page->minimumSizeHint().height());
        EXPECT_GE(page->width(), page->minimumSizeHint().width());
    }
    FrmPersonal->PersonalControl->setCurrentIndex(0);
    p.shot("personal_colocacion");

    sub->move(230, 40);
    sub->close();
    settle();
    ASSERT_FALSE(FrmPersonal);
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    sub = qobject_cast<QMdiSubWindow *>(FrmPersonal->parentWidget());
    EXPECT_EQ(sub->pos(), QPoint(230, 40));
    EXPECT_EQ(sub->size(), size);

    // A place beyond today's room (a bigger screen then) brings the window back inside.
    sub->close();
    settle();
    {
        auto s = ColumnLayout::OpenSettings();
        s->setValue("MantenimientoPersonal/Left", 5000);
        s->setValue("MantenimientoPersonal/Top", 4000);
    }
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    sub = qobject_cast<QMdiSubWindow *>(FrmPersonal->parentWidget());
    const QRect area = p.main().MdiArea->viewport()->rect();
    EXPECT_TRUE(area.contains(sub->geometry())) << sub->x() << "," << sub->y();
    forgetCardPlacement();
}

// Ctrl+F10 in a money box of the card: the calculator on the box's value, its result into the
// worker being edited.
TEST(PersonnelWindows, CtrlF10InAMoneyBoxCalculatesItsValue)
{
    Program p;
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    TFrmPersonal &card = *FrmPersonal;
    card.PersonalControl->setCurrentWidget(card.PaginaCategoria);
    settle();
    DBEditNum *coste = moneyBox(card, "PCOSTH");
    ASSERT_TRUE(coste);
    data::Dataset &w = *p.dm().Personal;
    w.edit();
    w["PCOSTH"].setAsFloat(15);
    w.post();
    settle();

    p.main().activateWindow();
    coste->setFocus();
    double seen = -1;
    workstest::ModalScript script;
    script.then([&](QWidget &d) {
        auto *calc = qobject_cast<TFrmSMICalc *>(&d);
        ASSERT_TRUE(calc);
        seen = calc->Engine().DisplayValue();
        for (QChar k : QStringLiteral("*2=="))
            calc->TypeKey(k);
    });
    QTest::keyClick(coste, Qt::Key_F10, Qt::ControlModifier);
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_DOUBLE_EQ(seen, 15);
    EXPECT_EQ(w.state(), data::DatasetState::Edit);
    EXPECT_DOUBLE_EQ(w["PCOSTH"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(coste->Value(), 30);
    w.cancel();
}

// Enter moves on like Tab in the card as the company says, also when the company changed its
// mind while the program runs: the setting is read each time the card becomes active.
TEST(PersonnelWindows, EnterActsAsTabAsTheCompanySaysWhenTheWindowIsActivated)
{
    Program p;
    p.fill();
    data::Dataset &empresa = *p.dm().Configuracion;
    auto empresaDice = [&](bool introTab) {
        if (empresa.isEmpty())
            empresa.append();
        else
            empresa.edit();
        empresa["INTROTAB"].setAsBoolean(introTab);
        empresa.post();
    };
    for (bool introTab : {true, false}) {
        empresaDice(introTab);
        p.main().Acciones->Trigger("Personal");
        settle();
        ASSERT_TRUE(FrmPersonal);
        TFrmPersonal &card = *FrmPersonal;
        p.main().activateWindow();
        card.PersonalControl->setCurrentWidget(card.PaginaDatos);
        card.NombreEdt->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), card.NombreEdt);
        QTest::keyClick(card.NombreEdt, Qt::Key_Return);
        settle();
        EXPECT_EQ(QApplication::focusWidget() != card.NombreEdt, introTab) << "INTROTAB " << introTab;
        card.parentWidget()->close();
        settle();
    }
    empresaDice(false);
}

// F3 in the training list or the medical grid looks the entity up for the row of that list; a
// worker without rows gets his first one.
TEST(PersonnelWindows, F3InAListLooksUpTheEntityOfItsRow)
{
    Program p;
    p.fill();
    addRow(p.dm(), "PROVEEDOR.dbf", {{"CODI", "00001"}, {"NOM", "Fundación Laboral de la Construcción"}});
    p.refreshAll();
    p.main().Acciones->Trigger("SeguridadySalud1");
    settle();
    ASSERT_TRUE(FrmFormacion);
    TFrmFormacion &w = *FrmFormacion;
    w.CodiPersonal->setText("00003");
    settle();
    ASSERT_TRUE(p.dm().FormacionPRL->isEmpty());
    ASSERT_TRUE(p.dm().RecMedico->isEmpty());
    p.main().activateWindow();

    for (DBGrid *lista : {w.FormacionGrd, w.RecMedicoGrd}) {
        const bool formacion = lista == w.FormacionGrd;
        SCOPED_TRACE(formacion ? "formación" : "reconocimiento");
        w.SSPersonalPage->setCurrentIndex(formacion ? 0 : 1);
        settle();
        p.main().activateWindow();
        lista->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), lista) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        workstest::ModalScript script;
        script.then([](QWidget &d) {
            EXPECT_EQ(d.windowTitle(), "Búsqueda de Contactos");
            static_cast<QDialog &>(d).accept();
        });
        QTest::keyClick(lista, Qt::Key_F3);
        settle();
        EXPECT_EQ(script.seen(), 1);
        data::Dataset &propia = formacion ? *p.dm().FormacionPRL : *p.dm().RecMedico;
        data::Dataset &otra = formacion ? *p.dm().RecMedico : *p.dm().FormacionPRL;
        EXPECT_EQ(propia.state(), data::DatasetState::Insert);
        EXPECT_EQ(propia["ENTFORM"].asString(), "Fundación Laboral de la Construcción");
        propia.post();
        EXPECT_EQ(propia["CODI"].asString(), "00003");
        EXPECT_EQ(propia["TIPO"].asString(), formacion ? "F" : "M");
        EXPECT_FALSE(otra.editing());
    }
    EXPECT_EQ(p.dm().FormacionPRL->recordCount(), 1);
    EXPECT_EQ(p.dm().RecMedico->recordCount(), 1);

    // Without a known worker there is no list to write into.
    w.CodiPersonal->setText("00099");
    settle();
    w.SSPersonalPage->setCurrentIndex(0);
    w.FormacionGrd->setFocus();
    workstest::ModalScript none;
    none.cancel();
    QTest::keyClick(w.FormacionGrd, Qt::Key_F3);
    settle();
    EXPECT_EQ(none.seen(), 0);
}

// The card's record keys press the main window's buttons: Ctrl+G saves the worker, Ctrl+N
// starts a new one, Ctrl+D deletes the one shown after the workers' question; F3 searches.
TEST(PersonnelWindows, TheCardsKeysPressTheMainWindowsButtons)
{
    Program p;
    p.fill();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    TFrmPersonal &card = *FrmPersonal;
    data::Dataset &w = *p.dm().Personal;
    workstest::ModalScript dialogs;
    dialogs.cancel();
    auto press = [&](QWidget *box, Qt::Key key, Qt::KeyboardModifiers mods) {
        p.main().activateWindow();
        box->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(box, key, mods);
        settle();
    };

    card.NombreEdt->setFocus();
    card.NombreEdt->selectAll();
    QTest::keyClicks(card.NombreEdt, "Jesus Maria");
    press(card.NombreEdt, Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(p.dm().PersonalAux->lookup("CODI", {"00001"}, "NOM").toString(), "Jesus Maria");

    press(card.NombreEdt, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w.state(), data::DatasetState::Insert);
    w.cancel();
    settle();

    ASSERT_TRUE(w.locate("CODI", {"00003"}));
    settle();
    p.answers.clear();
    p.answers.answer(data::Answer::No);
    press(card.NombreEdt, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea eliminar el trabajador Pilar Ibáñez Sanz ?"});
    p.answers.answer(data::Answer::Yes);
    press(card.NombreEdt, Qt::Key_D, Qt::ControlModifier);
    p.dm().PersonalAux->refresh();
    EXPECT_EQ(p.dm().PersonalAux->recordCount(), 2);

    press(card.CodigoEdt, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(dialogs.titles(), QStringList{"Búsqueda de Personal"});
}

} // namespace
