/*
 * Runs the three reindex commands and the progress window they share. Each command asks for
 * confirmation, frees the open tables that use the files, rebuilds those files, then takes the
 * tables back and reports the result. The window never stops a rebuild itself: its button, Escape
 * and closing it set Tag to -1, and the progress callbacks read that mark between tables and
 * return false. Both sides meet in the global FrmReindexa, which is null when no window exists. An
 * exception on the way gives the tables back before it goes on to the caller.
 */
#include "core/CarpetaObra.h"
#include "core/ui/TFrmReindexa.h"

#include "core/DatabaseRebuild.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/TDMGeneralModules.h"
#include "core/ui/TFrmMain.h"
#include "data/FreedTables.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/Table.h"
#include "widgets/HourglassGuard.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// Null means there is no progress window; the callbacks then return true and the work goes on.
TFrmReindexa *FrmReindexa = nullptr;

// Pages flying from one folder to another, one step per frame.
class TFrmReindexa::Animation : public QWidget {
public:
    explicit Animation(QWidget *parent) : QWidget(parent) { setMinimumSize(272, 60); }
    // Runs from 1 to kStopFrame, set by the timer step of the window.
    int frame = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF from(10, height() / 2.0 - 12, 30, 24), to(width() - 40, height() / 2.0 - 12, 30, 24);
        p.setBrush(QColor(230, 190, 90));
        p.drawRect(from);
        p.drawRect(to);
        // Frame 1 gives 0 and the last frame stays just under 1, so the page jumps back to the
        // start without a frame at the very end.
        const double t = double(frame - 1) / TFrmReindexa::kStopFrame;
        // The 14 is the page's own width, so its right edge ends at the target folder. At the
        // minimum width of 272 the folders' inner edges are at 40 and 232, which leaves 178 to
        // travel: halfway, x is 40 + 89 = 129.
        const double x = from.right() + t * (to.left() - from.right() - 14);
        // Half a sine wave: the page starts at mid-height, rises 20 pixels by the halfway point
        // and comes down again. At height 60 that is from 30 up to 10.
        const double y = height() / 2.0 - 20 * std::sin(t * 3.14159);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, y - 8, 14, 16));
    }
};

TFrmReindexa::TFrmReindexa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReindexa"));
    setWindowTitle(QStringLiteral("Utilidades"));
    resize(343, 238);
    auto *layout = new QVBoxLayout(this);
    auto *panel1 = new QWidget(this);
    panel1->setAutoFillBackground(true);
    QPalette pal = panel1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel1->setPalette(pal);
    auto *top = new QVBoxLayout(panel1);
    Label1 = new QLabel(QStringLiteral("Procesando..."), panel1);
    TipoProcesoLbl = new QLabel(panel1);
    TipoProcesoLbl->setAlignment(Qt::AlignCenter);
    QFont bold = TipoProcesoLbl->font();
    bold.setBold(true);
    TipoProcesoLbl->setFont(bold);
    TipoProcesoLbl->setStyleSheet(QStringLiteral("color: grey"));
    Animate = new Animation(panel1);
    ProgressBar1 = new QProgressBar(panel1);
    ProgressBar1->setTextVisible(false);
    auto *group = new QGroupBox(panel1);
    auto *gl = new QVBoxLayout(group);
    NomObraLbl = new QLabel(group);
    LineaDetalleLbl = new QLabel(group);
    gl->addWidget(NomObraLbl);
    gl->addWidget(LineaDetalleLbl);
    top->addWidget(Label1);
    top->addWidget(TipoProcesoLbl);
    top->addWidget(Animate);
    top->addWidget(ProgressBar1);
    top->addWidget(group);
    layout->addWidget(panel1, 1);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    layout->addWidget(CancelBtn, 0, Qt::AlignRight);
    // Only leaves the mark; the window stays until its owner deletes it, because the rebuild is
    // still running underneath.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Tag = -1; });

    TimerAnimate = new QTimer(this);
    TimerAnimate->setInterval(100);
    connect(TimerAnimate, &QTimer::timeout, this, &TFrmReindexa::TimerAnimateTimer);
    m_frame = 1;
    TimerAnimate->start();
}

// Advances the animation by one frame and wraps after kStopFrame. Besides the timer,
// ReindexaFileProgress calls it directly, since the timer cannot fire while a table is being
// worked on.
void TFrmReindexa::TimerAnimateTimer()
{
    if (++m_frame > kStopFrame)
        m_frame = 1;
    Animate->frame = m_frame;
    Animate->update();
    CancelBtn->update();
}

void TFrmReindexa::keyPressEvent(QKeyEvent *e)
{
    // Kept from QDialog, which would reject the dialog on Escape.
    if (e->key() == Qt::Key_Escape) {
        Tag = -1;
        return;
    }
    QDialog::keyPressEvent(e);
}

// Closing the window from its title bar ends here through QDialog's close event. As the base
// method is not called, the window stays visible and the request becomes a cancellation.
void TFrmReindexa::reject()
{
    Tag = -1;
}

bool ReindexaProgress(int, int, const QString &)
{
    // Delivers waiting clicks and keys first, so a cancellation made during the last table is seen
    // by the test below.
    QApplication::processEvents();
    if (!FrmReindexa)
        return true;
    FrmReindexa->update();
    if (FrmReindexa->Tag == -1) {
        // Takes the hourglass off so that the message is answered with a normal pointer.
        QApplication::restoreOverrideCursor();
        MessageBox::Information(QStringLiteral("Operación Cancelada por el usuario"));
        return false;
    }
    return true;
}

// Progress by file, where position 0 announces the run and later positions name a file. With 12
// tables, the call (0, 12) sets the bar's range to 12 and its value to 0; (5, 12, name) then
// writes the name and moves the bar to 5. False asks the rebuild to stop.
bool ReindexaFileProgress(int position, int total, const QString &fileName)
{
    if (!FrmReindexa)
        return true;
    if (position == 0) {
        // Clears a cancellation left from an earlier run in the same window, as when several works
        // are rebuilt one after another.
        FrmReindexa->Tag = 0;
        FrmReindexa->ProgressBar1->setMaximum(total);
        FrmReindexa->ProgressBar1->setValue(0);
    } else {
        FrmReindexa->LineaDetalleLbl->setText(QStringLiteral("Reindexando Fichero : ") + fileName);
        FrmReindexa->ProgressBar1->setValue(position);
        FrmReindexa->TimerAnimateTimer();
    }
    // Comes after the labels are set, so they are painted now, and before Tag is read, so a click
    // that was waiting still counts.
    QApplication::processEvents();
    if (FrmReindexa->Tag == -1) {
        QApplication::restoreOverrideCursor();
        MessageBox::Information(QStringLiteral("Operación cancelada por el usuario"));
        return false;
    }
    return true;
}

// --- The reindex commands -------------------------------------------------------------------

std::function<std::optional<ObraEnCursoReindex>()> &ObraEnCursoHook = core::servicios().obras.obraEnCurso;

// The "Comunes" texts close the command for the general tables and the "Obras" texts the one for
// all works; the command for the works in course shows neither.
const QString kReindexOkComunes = QStringLiteral("Proceso de Reindexación realizado correctamente");
const QString kReindexOkObras = QStringLiteral("Proceso de reindexación realizado correctamente");
const QString kReindexCanceladoComunes =
    QStringLiteral("Proceso de Reindexación cancelado por el usuario: los ficheros comunes no se han reindexado todos");
// The names of the works that were stopped are added below it, one to a line.
const QString kReindexCanceladoObras =
    QStringLiteral("Proceso de reindexación cancelado por el usuario en las obras:");

namespace {

const QString kTipoReindexacion = QStringLiteral("Reindexación de Ficheros");

// The command's progress window, freed whatever happens.
class ProgressWindow {
public:
    ProgressWindow()
    {
        FrmReindexa = new TFrmReindexa(nullptr);
        FrmReindexa->TipoProcesoLbl->setText(kTipoReindexacion);
        // The command lets messages through while tables are closed: only the window's own
        // button may answer the user meanwhile.
        FrmReindexa->setWindowModality(Qt::ApplicationModal);
    }
    // Runs after an explicit close() too, which is harmless: the pointer is null by then and
    // deleting null does nothing.
    ~ProgressWindow() { close(); }
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    // May be called repeatedly: the command for all works calls it for each work to bring the new
    // caption on screen before the long rebuild starts.
    void show()
    {
        if (!FrmReindexa)
            return;
        FrmReindexa->show();
        FrmReindexa->repaint();
        QApplication::processEvents();
    }
    void close()
    {
        delete FrmReindexa;
        FrmReindexa = nullptr;
    }
};

void closeReportTables()
{
    // Without a reports module there is nothing to close, and only the waiting events are handled.
    if (core::ReportsDataModule *r = core::reportsModule())
        r->CloseTables();
    QApplication::processEvents();
}

void openReportTables()
{
    if (core::ReportsDataModule *r = core::reportsModule())
        r->OpenTables();
}

// The rebuild window keeps its animation and its cancel button alive between tables.
class FreedTables : public data::FreedTables {
public:
    FreedTables() : data::FreedTables([] { QApplication::processEvents(); }) {}
};

// The reports module's tables, closed by the module and let go of here.
void freeReportTables(FreedTables &freed)
{
    // The module closes its tables first; the tables listed by the service are then freed as well,
    // if a list function is installed.
    closeReportTables();
    if (const auto &tablas = core::servicios().informes.tablasInformes)
        freed.free(tablas());
}

// The row a general dataset stands on, by its key: the logged-in user, the current company
// and the works in course must be the same rows after the rebuild (packing renumbers rows).
class KeptRow {
public:
    // Must be built while the table is still open, because the key is read here. With a table that
    // is null, closed or empty, or that lacks the field, the value stays null and restore() does
    // nothing.
    KeptRow(data::Table *t, const QString &key) : m_table(t), m_key(key)
    {
        if (t && t->active() && !t->isEmpty() && t->findField(key))
            m_value = t->fieldByName(key).asString();
    }
    void restore()
    {
        // Finds the row by key and not by record number. If work 0042 stood at record 12 and
        // packing removed three deleted rows before it, it is now record 9, and the search on NUMP
        // still finds it.
        if (m_table && m_table->active() && !m_value.isNull())
            m_table->locate(m_key, {m_value});
    }
    QString table() const { return m_table ? m_table->tableName() : QString(); }

private:
    data::Table *m_table;
    QString m_key;
    QString m_value;
};

// Tells the end of a command with a beep and a message: information when all was done, a warning
// when the user stopped it.
void closingMessage(const QString &text, bool ok)
{
    QApplication::beep();
    data::prompt().message(ok ? data::MessageKind::Information : data::MessageKind::Warning,
                           ok ? data::caption::Informacion : data::caption::Aviso, text, data::Buttons::Ok);
}

// Values a restructure could not convert are shown once the tables are back.
void avisaValoresPerdidos(const RebuildReport &report)
{
    // An empty notice means no values were lost, and nothing is shown.
    if (const QString notice = LostValuesNotice(report); !notice.isEmpty())
        data::prompt().warn(notice);
}

} // namespace

void ReindexarObraEnCurso(TDMGeneral &dm, const ReindexaCallback &progress)
{
    if (data::prompt().message(data::MessageKind::Information, QStringLiteral("Confirmaciòn"),
                               QStringLiteral("¿ Desea reindexar la obra en curso ?"), data::Buttons::YesNo)
        != data::Answer::Yes)
        return;
    // A missing hook, no works in course and an empty folder name all end in the same warning,
    // before any table has been touched.
    const std::optional<ObraEnCursoReindex> obra = ObraEnCursoHook ? ObraEnCursoHook() : std::nullopt;
    if (!obra || obra->carpeta.isEmpty()) {
        data::prompt().warn(QStringLiteral("No hay ninguna obra en curso"));
        return;
    }
    (void)dm;

    HourglassGuard busy;
    ProgressWindow window;
    FreedTables informes, tablas;
    RebuildReport report;
    try {
        // Report tables are let go first and the works' tables next; both must be free before
        // RebuildObra works on the files. They come back in the opposite order.
        freeReportTables(informes);
        window.show();
        tablas.free(obra->tablas);
        report = RebuildObra(obra->carpeta, progress, true);
    } catch (...) {
        // The failure path uses the quiet take-back so that the rebuild's own exception is the one
        // that reaches the caller.
        tablas.takeBackQuietly();
        window.close();
        informes.takeBackQuietly();
        openReportTables();
        throw;
    }
    tablas.takeBack();
    window.close();
    informes.takeBack();
    openReportTables();
    // Waits until the tables are back and the progress window is gone.
    avisaValoresPerdidos(report);
}

void ReindexarTodasLasObras(TDMGeneral &dm, const ReindexaCallback &progress)
{
    if (data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                               QStringLiteral("Este es un proceso largo que puede tomar varios minutos\r\n"
                                              "¿ Desea proceder a la reindexación de todas las obras ?"),
                               data::Buttons::YesNo)
        != data::Answer::Yes)
        return;

    HourglassGuard busy;
    FreedTables informes, obraEnCurso;
    freeReportTables(informes);
    ProgressWindow window;
    data::Table *obras = dm.Obras;
    // The handler is saved before it is switched off, and both the normal path and the exception
    // path put it back.
    const data::Dataset::Events afterScroll = obras->afterScroll;
    QStringList sinTerminar;
    RebuildReport report;
    const QString root = core::AddBackslash(dm.CarpetaObras);
    try {
        FrmReindexa->NomObraLbl->setText(QStringLiteral("Defs_Fox"));
        window.show();
        // The template folder new works are copied from.
        if (QFileInfo(root + QStringLiteral("Defs_Fox")).isDir()) {
            const RebuildReport r = RebuildObra(root + QStringLiteral("Defs_Fox"), progress, true);
            report.add(r);
            // A stop ends only the rebuild of this folder. The command notes the name and goes on
            // with the next one.
            if (r.stopped)
                sinTerminar << QStringLiteral("Defs_Fox");
        }

        // The works in course are among those rebuilt below, so their open tables have to be let
        // go before the loop reaches their folder.
        if (ObraEnCursoHook)
            if (const std::optional<ObraEnCursoReindex> obra = ObraEnCursoHook())
                obraEnCurso.free(obra->tablas);

        // The register's after-scroll event (the works card follows it) stays off meanwhile.
        obras->afterScroll = nullptr;
        // The register may have been closed; the walk below needs it open.
        if (!obras->active())
            obras->open();
        obras->first();
        const int total = obras->recordCount();
        dm.FichaObras->close();
        int n = 0;
        for (obras->first(); !obras->eof(); obras->next()) {
            // Counts each row of the register, also those passed over for a missing folder, so the
            // caption "(3 de 40)" follows the register and not the number of rebuilds.
            ++n;
            const QString nump = obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed();
            const QString denom = obras->fieldByName(QStringLiteral("DENOM")).asString().trimmed();
            const QString ubicacion = obras->fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
            FrmReindexa->TipoProcesoLbl->setText(kTipoReindexacion);
            FrmReindexa->NomObraLbl->setText(QStringLiteral("(") + QString::number(n) + QStringLiteral(" de ")
                                             + QString::number(total) + QStringLiteral(") ") + nump
                                             + QStringLiteral(" - ") + denom);
            window.show();
            // Works whose folder is missing are passed over without a word.
            if (!core::UbicacionObraValida(ubicacion) || !QFileInfo(core::RutaCarpetaObra(root, ubicacion)).isDir())
                continue;
            const RebuildReport r = RebuildObra(core::RutaCarpetaObra(root, ubicacion), progress, true);
            // Gathers the reports of all folders, so lost values are told once at the end and not
            // after each work.
            report.add(r);
            if (r.stopped)
                sinTerminar << nump + QStringLiteral(" - ") + denom;
        }
    } catch (...) {
        obras->afterScroll = afterScroll;
        window.close();
        obraEnCurso.takeBackQuietly();
        informes.takeBackQuietly();
        openReportTables();
        throw;
    }
    // The hourglass would otherwise last until the function returns and cover the closing message.
    busy.Release();
    // With two works stopped, the message is the cancellation heading followed by two lines, each
    // with number and name; with none, it is the plain success text.
    if (sinTerminar.isEmpty())
        closingMessage(kReindexOkObras, true);
    else
        closingMessage(kReindexCanceladoObras + QStringLiteral("\r\n") + sinTerminar.join(QStringLiteral("\r\n")), false);
    obras->afterScroll = afterScroll;
    window.close();
    obraEnCurso.takeBack();
    informes.takeBack();
    openReportTables();
    avisaValoresPerdidos(report);
}

namespace {

// Closes the windows of the main area that are not a works' own; the caption of one that
// stays open (its save question cancelled), empty when all are gone.
QString cierraVentanasComunes()
{
    // Without a main window there are no child windows, and the empty result lets the command go
    // on.
    if (!FrmMain)
        return {};
    const auto &esDeObra = core::servicios().obras.esVentanaDeObra;
    // A copy of the list with guarded pointers: closing one window can delete it or others, and a
    // pointer to a deleted window turns null and is skipped below.
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow *sub : FrmMain->MdiArea->subWindowList())
        subs << sub;
    for (const QPointer<QMdiSubWindow> &sub : subs) {
        // When no test for works' windows is installed, each remaining window counts as a common
        // one and is closed.
        if (!sub || (esDeObra && esDeObra(sub->widget())))
            continue;
        // Read before closing, while the window certainly still exists.
        const QString titulo = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // Stops at the first window that refuses; those closed before it stay closed.
        if (!sub->close())
            return titulo;
    }
    // The windows let go of their tables when they are gone, not when they are hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {};
}

} // namespace

void ReindexarFicherosComunes(TDMGeneral &dm, const ReindexaCallback &progress)
{
    if (data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                               QStringLiteral("¿ Desea Reindexar los ficheros comunes ?"), data::Buttons::YesNo)
        != data::Answer::Yes)
        return;
    // Comes before anything is freed, so a window that stays open ends the command with the tables
    // as they were.
    if (const QString abierta = cierraVentanasComunes(); !abierta.isEmpty()) {
        data::prompt().error(QStringLiteral("No se pueden reindexar los ficheros comunes mientras la ventana «") + abierta +
                             QStringLiteral("» está abierta: ciérrela y vuelva a intentarlo."));
        return;
    }

    HourglassGuard busy;
    ProgressWindow window;
    FreedTables informes, general;
    freeReportTables(informes);
    bool stopped = false;
    RebuildReport report;
    // The folder the general tables are actually read from (dbfile.ini's), whatever its name.
    const QString folder = dm.BravonettaGeneral->folder();
    // Read now because the rows can no longer be asked for once the tables are freed. Usuarios,
    // Configuracion and Obras are each remembered by their own key.
    KeptRow usuario(dm.Usuarios, QStringLiteral("CODIGO")), empresa(dm.Configuracion, QStringLiteral("NUMERO")),
        obra(dm.Obras, QStringLiteral("NUMP"));
    try {
        // Every table under the module, also those the subsystems' rules keep open for themselves.
        const QList<data::Table *> todas = dm.findChildren<data::Table *>();
        // The number of tables freed becomes the first range of the progress bar.
        const int count = general.free(std::vector<data::Table *>(todas.begin(), todas.end()));
        FrmReindexa->LineaDetalleLbl->clear();
        FrmReindexa->NomObraLbl->setText(QStringLiteral("Reindexación de Ficheros Comunes"));
        FrmReindexa->ProgressBar1->setMaximum(count);
        FrmReindexa->ProgressBar1->setValue(0);
        window.show();
        report = RebuildDatabase(folder, progress, true);
        // A cancellation is not an exception: the steps below still run, the tables come back and
        // only the closing message differs.
        stopped = report.stopped;

        // Works of the register without ACTIVA are active.
        data::Table obras(*dm.BravonettaGeneral, QStringLiteral("Obras.DBF"), QStringLiteral("Obras"));
        // Opens the rebuilt file through a table of its own while the module's tables are still
        // let go, and closes it again before they are taken back.
        obras.open();
        for (obras.first(); !obras.eof(); obras.next()) {
            data::Field &activa = obras.fieldByName(QStringLiteral("ACTIVA"));
            // Only a null ACTIVA is filled in with true; a stored false is a real answer and
            // stays.
            if (!activa.isNull())
                continue;
            obras.edit();
            activa.setAsBoolean(true);
            obras.post();
        }
        obras.close();
        general.takeBack(dm.FichaObras);
        // Possible only after the take-back, since restore() passes over a table that is not
        // active.
        for (KeptRow *row : {&usuario, &empresa, &obra})
            row->restore();
        informes.takeBack();
        openReportTables();
    } catch (...) {
        general.takeBackQuietly(dm.FichaObras);
        // The rebuild's own error goes on; a row that cannot be found again is told besides,
        // to the log and the user, as a write scope tells what it could not put back.
        QStringList perdidas;
        // Each row has its own try, so one that fails does not keep the other two from being
        // restored.
        for (KeptRow *row : {&usuario, &empresa, &obra})
            try {
                row->restore();
            } catch (const std::exception &e) {
                perdidas << row->table() + QStringLiteral(": ") + QString::fromUtf8(e.what());
            } catch (...) {
                perdidas << row->table();
            }
        if (!perdidas.isEmpty()) {
            const QString text = QStringLiteral("No se ha podido volver a la fila en uso de: ") + perdidas.join(QStringLiteral("; "));
            // The log and the message are tried separately: a failure in one neither skips the
            // other nor takes the place of the rebuild's error.
            try {
                data::writeLog(text);
            } catch (...) {
            }
            try {
                data::prompt().error(text);
            } catch (...) {
            }
        }
        window.close();
        informes.takeBackQuietly();
        openReportTables();
        // The exceptions caught inside this handler are finished with, so this sends on the one
        // that brought control here.
        throw;
    }
    busy.Release();
    // Here the tables are already back when the user reads the result, unlike in the command for
    // all works, which reports first.
    closingMessage(stopped ? kReindexCanceladoComunes : kReindexOkComunes, !stopped);
    window.close();
    avisaValoresPerdidos(report);
}
