/*
 * Keeps one navigator window per opened works and, through it, the data module and the card,
 * budget and certification windows of that works. An opener creates the navigator, places it in
 * the MDI area and has AbrirObra load the module; creaPantalla then makes or reuses the window
 * asked for, binds it to the module and shows it. The main window must set its host before
 * anything is opened, and each kind of window must be registered before it can be made. FrmDatos
 * and the file's globals are shared by all navigators, while each navigator frees its own windows
 * before its module.
 */
#include "works/ui/TFrmDatos.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/HourglassGuard.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/TDMObraConversion.h"
#include "works/ui/TForm4.h"
#include "works/ui/TOutlook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QVBoxLayout>
#include <array>

QPointer<TFrmDatos> FrmDatos;

namespace {

// Not owned. Null until the main window sets it, so code that can do without a host tests it and
// the rest goes through host(), which throws.
TFrmDatosHost *g_host = nullptr;
// Indexed by tag, 0 to 2. An entry whose `crea` is empty counts as not registered.
std::array<VentanaObra, 3> g_kinds;
// Shared by all navigators and indexed by tag. The pointers are weak: a window that is destroyed
// leaves null here.
std::array<QPointer<TMdiChild>, 3> g_last;

TFrmDatosHost &host()
{
    if (!g_host)
        throw data::DataError(QStringLiteral("No hay ventana principal para abrir obras"));
    return *g_host;
}

// Calls host(), so callers test g_host first; without a host it would throw.
QString captionBase()
{
    return works::openWorksContext().tituloPrograma + QStringLiteral(" · Ver. ") + host().VersionText(3);
}

// Every live navigator.
QList<TFrmDatos *> navegadores()
{
    QList<TFrmDatos *> out;
    if (!g_host || !g_host->MdiArea())
        return out;
    // The list comes in creation order, which dejaEnCurso relies on to find the navigator opened
    // last.
    for (QMdiSubWindow *sub : g_host->MdiArea()->subWindowList())
        if (auto *nav = qobject_cast<TFrmDatos *>(sub->widget()))
            out << nav;
    return out;
}

// "FrmDatos", then "FrmDatos_1", "FrmDatos_2"...: the first name no live navigator has,
// so that the windows named after a navigator never meet another's.
QString nombreNavegador()
{
    // With "FrmDatos" and "FrmDatos_2" alive the result is "FrmDatos_1": gaps left by closed
    // navigators are used again.
    QStringList taken;
    for (TFrmDatos *nav : navegadores())
        taken << nav->objectName();
    QString name = QStringLiteral("FrmDatos");
    for (int n = 1; taken.contains(name); ++n)
        name = QStringLiteral("FrmDatos_%1").arg(n);
    return name;
}

// Shows a window whatever its state: one not yet framed is added to the area, a minimised one is
// restored first, and then it is activated and given the focus.
void bringForward(TMdiChild *w)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    if (!sub) {
        MuestraEnArea(w);
        return;
    }
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    host().MdiArea()->setActiveSubWindow(sub);
    w->setFocus();
}

TFrmDatos *navegadorActual()
{
    if (g_host && g_host->MdiArea())
        if (QMdiSubWindow *sub = g_host->MdiArea()->activeSubWindow())
            if (auto *nav = qobject_cast<TFrmDatos *>(sub->widget()))
                return nav;
    return FrmDatos.data();
}

// The main-window command whose right a works window carries, however it is opened (the
// command, the navigator's side bar, another window of the works).
QString ComandoVentanaObra(int tag)
{
    // The default stands for tag 2; creaPantalla has already turned away tags outside 0 to 2.
    switch (tag) {
    case 0:
        return QStringLiteral("FichadeObra");
    case 1:
        return QStringLiteral("ConfeccionarPresupuesto");
    default:
        return QStringLiteral("ConfeccionarCertificacion");
    }
}

// Common path for opening a works window. It looks up the module by the navigator's works key,
// finds or makes the window, binds it, and shows it last, so that it never appears unbound. A
// missing navigator or an unregistered kind ends it quietly; a works without an open module gives
// a message.
void creaPantalla(TFrmDatos *nav, int tag)
{
    if (tag < 0 || tag > 2)
        return;
    HourglassGuard hourglass;
    TDMObra *dm = nav ? works::BuscaDMObra(nav->CarpetaObra) : nullptr;
    // Done before the checks below, so with no navigator or no module the record navigator is
    // bound to null and not left on another works' data.
    host().BindRecordNavigator(dm ? dm->FitObraSrc : nullptr);
    if (!nav)
        return;
    if (!dm) {
        hourglass.Release();
        data::prompt().error(QStringLiteral("La obra ") + nav->CarpetaObra + QStringLiteral(" no está abierta"));
        return;
    }
    const VentanaObra &kind = g_kinds[size_t(tag)];
    if (!kind.crea)
        return;
    // Navigator names are unique among live ones, so "Presupuesto_FrmDatos_1" identifies the
    // budget window of one navigator.
    const QString name = PrefijoVentanaObra(tag) + nav->objectName();

    TMdiChild *w = nullptr;
    if (tag == 0) {
        // One works card at a time, re-bound to whichever works asks for it.
        w = g_last[0].data();
        // Name and right are set at creation alone. A card re-bound to another works keeps its
        // first navigator's name, which is why it is found through g_last and not by name.
        if (!w) {
            w = kind.crea(*nav);
            w->setObjectName(name);
            w->SetDerecho(ComandoVentanaObra(tag));
            nav->Adopta(w);
        } else if (!nav->Posee(w)) {
            // Bound to this works from now on: it goes when this navigator closes too, never
            // outliving the module it shows.
            nav->Adopta(w);
        }
    } else {
        // Budget and certification windows are one per navigator, so an existing one is recognised
        // by both its name and its owner.
        for (QMdiSubWindow *sub : host().MdiArea()->subWindowList())
            if (auto *c = qobject_cast<TMdiChild *>(sub->widget()); c && c->objectName() == name && nav->Posee(c))
                w = c;
        if (!w) {
            std::unique_ptr<data::Progress> progress;
            if (g_last[size_t(tag)]) {
                progress = data::prompt().beginProgress(
                    tag == 1 ? QStringLiteral("Creando Presupuesto...") : QStringLiteral("Creando Certificación..."), 2);
                progress->setText(QStringLiteral("Inicializando formulario..."));
            }
            w = kind.crea(*nav);
            w->setObjectName(name);
            w->SetDerecho(ComandoVentanaObra(tag));
            nav->Adopta(w);
            if (progress)
                progress->step();
        }
    }
    // Set for a reused window too, so this is the window last asked for, not just the last one
    // made. `enlaza` likewise runs on each request and must bear being repeated on a window
    // already bound.
    g_last[size_t(tag)] = w;
    if (kind.enlaza)
        kind.enlaza(*w, dm);

    if (tag == 0) {
        // When a budget number is set, the card opens on that row of FitObra; a null or empty
        // value leaves the row as it is.
        const QString *ficha = works::openWorksContext().presupuestoFicha;
        if (ficha && !ficha->isEmpty())
            dm->FitObra->locate(QStringLiteral("NUMERO"), {*ficha});
        bringForward(w);
        return;
    }

    // Just budget and certification windows get here: they fill the area's viewport. Painting is
    // held back until the function ends, so that resizing and conversion do not flicker.
    bringForward(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    const QSize area = host().MdiArea()->viewport()->size();
    if (sub) {
        sub->setUpdatesEnabled(false);
        sub->setGeometry(0, 0, area.width(), area.height());
    }
    // Turns painting on again on every way out, including an exception from the conversion below;
    // otherwise the window would stay frozen.
    struct Unfreeze {
        QMdiSubWindow *s;
        ~Unfreeze()
        {
            if (s)
                s->setUpdatesEnabled(true);
        }
    } unfreeze{sub};
    if (tag == 1)
        works::ConvierteSiNecesario(*dm, host().VersionText(2));
}

} // namespace

// --- Host and window kinds -----------------------------------------------------------------

QString TFrmDatosHost::ProgramFolder() const
{
    // The trailing separator lets callers append the works folder name directly.
    return core::AddBackslash(QCoreApplication::applicationDirPath());
}

QString TFrmDatosHost::VersionText(int style) const
{
    return core::FileVersionText(QCoreApplication::applicationFilePath(), style);
}

// The pointer is kept raw and the host is not owned, so the host must outlive its use here or be
// replaced with null before it is destroyed.
void SetTFrmDatosHost(TFrmDatosHost *h)
{
    g_host = h;
}

TFrmDatosHost *tfrmDatosHost()
{
    return g_host;
}

std::function<void()> VentanasObraCambiadas;

void RegistraVentanaObra(int tag, const VentanaObra &ventana)
{
    if (tag < 0 || tag > 2)
        return;
    // Stored before the callback and the refresh: ActualizaOpciones asks VentanaObraRegistrada,
    // which reads this entry.
    g_kinds[size_t(tag)] = ventana;
    if (VentanasObraCambiadas)
        VentanasObraCambiadas();
    // Goes through all widgets of the application, which also reaches navigators outside the MDI
    // area and needs no host.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *nav = qobject_cast<TFrmDatos *>(w))
            nav->ActualizaOpciones();
}

bool VentanaObraRegistrada(int tag)
{
    // `crea` alone decides; a kind without `enlaza` still counts as registered.
    return tag >= 0 && tag <= 2 && g_kinds[size_t(tag)].crea != nullptr;
}

TMdiChild *UltimaVentanaObra(int tag)
{
    return tag >= 0 && tag <= 2 ? g_last[size_t(tag)].data() : nullptr;
}

QString PrefijoVentanaObra(int tag)
{
    switch (tag) {
    case 0:
        return QStringLiteral("Ficha_");
    case 1:
        return QStringLiteral("Presupuesto_");
    case 2:
        return QStringLiteral("Certificacion_");
    default:
        return {};
    }
}

void MuestraEnArea(TMdiChild *w)
{
    QMdiArea *area = host().MdiArea();
    auto *nav = qobject_cast<TFrmDatos *>(w);
    if (!nav) {
        AddMdiChild(area, w);
        return;
    }
    AddMdiChild(area, w, [area, nav](QMdiSubWindow *sub) {
        // Narrow, at the left, as high as the area; it cannot be resized.
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
        sub->setFixedWidth(110);
        sub->move(0, 0);
        KeepAsHighAsArea(area, sub);
        // `nav` is the connection's context, so Qt drops it when the navigator is destroyed. The
        // signal comes for any subwindow of the area, hence the comparison with the navigator's
        // own frame.
        QObject::connect(area, &QMdiArea::subWindowActivated, nav, [nav, sub](QMdiSubWindow *active) {
            if (active == sub)
                nav->FormActivate();
        });
    });
}

// --- TFrmDatos -----------------------------------------------------------------------------

TFrmDatos::TFrmDatos(QWidget *parent) : TMdiChild(parent)
{
    // Must run before the navigator enters the area, and before any window is made from it, since
    // window names are built on this one.
    setObjectName(nombreNavegador());
    setWindowTitle(QStringLiteral("Navegador"));

    Outlook1 = new TOutlook(this);
    Outlook1->setObjectName(QStringLiteral("Outlook1"));
    Outlook1->Items()->SetHeaders({QStringLiteral("Opciones")});
    // Position decides the action: "Ficha Obra" is item 1 in Outlook1ItemClick and icon 0 in
    // ActualizaOpciones. Reordering the rows means changing both.
    const struct {
        const char *caption;
        QStyle::StandardPixmap icon;
    } kItems[] = {
        {"Ficha Obra", QStyle::SP_FileDialogDetailedView},
        {"Presupuestos", QStyle::SP_FileDialogListView},
        {"Certificaciones", QStyle::SP_DialogApplyButton},
        {"Facturación", QStyle::SP_FileIcon},
        {"Partes", QStyle::SP_FileDialogContentsView},
        {"Cerrar", QStyle::SP_DialogCloseButton},
    };
    for (const auto &item : kItems)
        Outlook1->Items()->AddItem(1, QString::fromUtf8(item.caption), style()->standardIcon(item.icon).pixmap(32, 32));
    Outlook1->Rebuild();
    Outlook1->SetActiveTab(1);
    ActualizaOpciones();
    Outlook1->OnItemClick = [this](TOutlook *, int item) { Outlook1ItemClick(item); };

    NomObraLbl = new QLabel(this);
    NomObraLbl->setObjectName(QStringLiteral("NomObraLbl"));
    NomObraLbl->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Outlook1, 1);
    layout->addWidget(NomObraLbl);
}

TFrmDatos::~TFrmDatos()
{
    // The works windows go with their navigator, before its module.
    for (const QPointer<TMdiChild> &w : m_windows) {
        // Windows the user closed and destroyed earlier have become null in the list.
        if (!w)
            continue;
        // Deleting the frame deletes the window inside it; deleting just the window would leave an
        // empty frame in the area.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            delete sub;
        else
            delete w.data();
    }
    delete m_dm.data();
    // Covers a navigator deleted without being closed; after a normal close, closeEvent has
    // already handed the works on.
    if (FrmDatos == this)
        dejaEnCurso();
}

QList<TMdiChild *> TFrmDatos::VentanasPropias() const
{
    QList<TMdiChild *> out;
    for (const QPointer<TMdiChild> &w : m_windows)
        if (w)
            out << w.data();
    return out;
}

bool TFrmDatos::Posee(const QWidget *w) const
{
    for (const QPointer<TMdiChild> &mine : m_windows)
        if (mine && mine.data() == w)
            return true;
    return false;
}

// Drops entries of destroyed windows first. Duplicates are not looked for: creaPantalla calls this
// for a new window or after Posee has said no.
void TFrmDatos::Adopta(TMdiChild *w)
{
    m_windows.removeAll(nullptr);
    m_windows << w;
}

// Needs CarpetaObra but no module, so the openers can call it before AbrirObra. FormActivate later
// puts the works' DENOM in the caption.
void TFrmDatos::MuestraObra()
{
    NomObraLbl->setText(CarpetaObra);
    NomObraLbl->setToolTip(CarpetaObra);
    if (!g_host)
        return;
    g_host->SetStatusPanels(CarpetaObra, g_host->ProgramFolder() + CarpetaObra);
    g_host->SetMainCaption(captionBase() + QStringLiteral(" [") + CarpetaObra + QStringLiteral("]"));
}

void TFrmDatos::FormActivate()
{
    ActualizaOpciones();
    // The navigator can become active before AbrirObra has given it a module; until then just the
    // side bar is refreshed.
    if (!g_host || !m_dm)
        return;
    g_host->SetStatusPanels(m_dm->objectName(), g_host->ProgramFolder() + CarpetaObra);
    data::Dataset *obras = works::openWorksContext().obras;
    QString denom;
    // locate() also moves the register to this works' row, so the register's current row follows
    // the active navigator. If it is not found the caption shows empty brackets.
    if (obras && obras->active() && obras->locate(QStringLiteral("NUMP"), {CodigoObra}))
        denom = obras->fieldByName(QStringLiteral("DENOM")).asString();
    g_host->SetMainCaption(captionBase() + QStringLiteral(" [") + denom + QStringLiteral("]"));
}

void TFrmDatos::Outlook1ItemClick(int index)
{
    works::OpenWorksContext &ctx = works::openWorksContext();
    switch (index) {
    case 1:
    case 2:
    case 3:
        creaPantalla(this, index - 1);
        break;
    case 4:
        // The current works code is set before the click, so that the main window's command starts
        // with this navigator's works.
        if (ctx.obraActual)
            *ctx.obraActual = CodigoObra;
        if (g_host)
            g_host->ClickInvoicing();
        break;
    case 5:
        if (ctx.obraActual)
            *ctx.obraActual = CodigoObra;
        if (g_host)
            g_host->ClickWorkReports();
        break;
    case 6:
        // Asked first, so that if a window refuses to close, the current works and budget number
        // stay untouched.
        if (!cerrarVentanas())
            return;
        // Cleared before close(): dejaEnCurso fills in the code of a remaining navigator when it
        // finds this one blank.
        if (ctx.obraActual)
            ctx.obraActual->clear();
        if (ctx.presupuestoFicha)
            ctx.presupuestoFicha->clear();
        Tag = 1;
        close();
        break;
    default:
        break;
    }
}

void TFrmDatos::ActualizaOpciones()
{
    const QList<TFlatImage *> icons = Outlook1->Icons();
    // Icons count from 0. The first three depend on registration, the next two on the host;
    // "Cerrar", at 5, stays enabled.
    for (int i = 0; i < icons.size(); ++i) {
        bool on = true;
        if (i <= 2)
            on = VentanaObraRegistrada(i);
        else if (i == 3)
            on = g_host && g_host->InvoicingAvailable();
        else if (i == 4)
            on = g_host && g_host->WorkReportsAvailable();
        icons[i]->setEnabled(on);
    }
}

void TFrmDatos::OvcLookOutBar1ItemClick(int index)
{
    if (index >= 0 && index < 5)
        creaPantalla(this, index);
    else if (index == 5)
        close();
}

// Closes this navigator's windows one by one and stops at the first refusal; those closed before
// it stay closed. It goes through a copy of the list, so windows that disappear meanwhile do not
// disturb the loop.
bool TFrmDatos::cerrarVentanas()
{
    // A window may keep itself open (pending edits the user wants to look at again).
    for (TMdiChild *w : VentanasPropias()) {
        // Closing the frame makes Qt ask the window inside, so its refusal comes back as false.
        QWidget *frame = w->parentWidget() ? w->parentWidget() : w;
        if (!frame->close())
            return false;
    }
    return true;
}

// The works windows are asked first and the base class second; either can stop the closing. The
// main window's texts are blanked and the works in course passed on after both agree.
void TFrmDatos::closeEvent(QCloseEvent *e)
{
    if (!cerrarVentanas()) {
        e->ignore();
        return;
    }
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    if (g_host) {
        g_host->SetStatusPanels(QString(), QString());
        g_host->SetMainCaption(captionBase());
    }
    dejaEnCurso();
}

// The works in course passes to the navigator opened last among those left, so that the works
// commands keep a works to work on; the current works code follows it when none is set.
void TFrmDatos::dejaEnCurso()
{
    // Nothing is reassigned when another navigator is in course. Otherwise the loop keeps the last
    // match, and `this` is skipped because a closing navigator may still be in the area.
    if (FrmDatos == this || !FrmDatos) {
        FrmDatos = nullptr;
        for (TFrmDatos *nav : navegadores())
            if (nav != this)
                FrmDatos = nav;
    }
    const works::OpenWorksContext &ctx = works::openWorksContext();
    // A code already set is respected: closing with Escape leaves it, while "Cerrar" has cleared
    // it and so gets the code of the navigator now in course.
    if (FrmDatos && FrmDatos != this && ctx.obraActual && ctx.obraActual->trimmed().isEmpty())
        *ctx.obraActual = FrmDatos->CodigoObra;
}

void TFrmDatos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

// --- Openers -------------------------------------------------------------------------------

bool AbrirObra(TFrmDatos *navegador, const QString &carpeta)
{
    // Works on local copies that AbreModuloObra fills in; they reach the navigator once the call
    // has succeeded, so after an exception its key and code are unchanged.
    QString carpetaObra = navegador->CarpetaObra;
    QString codigo;
    try {
        TDMObra *dm = works::AbreModuloObra(works::openWorksContext(), carpeta, navegador, carpetaObra, codigo);
        navegador->SetDMObra(dm);
        navegador->CarpetaObra = carpetaObra;
        navegador->CodigoObra = codigo;
        return true;
    } catch (const data::AbortError &) {
        return false;   // a rule has told the user why
    } catch (const std::exception &e) {
        // Among many works, the message says which one: its code in the register, and its folder.
        QString obra = carpeta;
        const works::OpenWorksContext &ctx = works::openWorksContext();
        if (ctx.obras && ctx.obras->active()) {
            // Gives, for NUMP "1203" in folder "PUENTE", the text "1203 (carpeta PUENTE)". If the
            // register is closed or has no code for it, the folder name stands alone.
            const QString nump = ctx.obras->lookup(QStringLiteral("UBICACION"), {carpeta}, QStringLiteral("NUMP")).toString().trimmed();
            if (!nump.isEmpty())
                obra = nump + QStringLiteral(" (carpeta ") + carpeta + QLatin1Char(')');
        }
        data::prompt().error(QStringLiteral("No se ha podido abrir la obra ") + obra + QStringLiteral("\r\n")
                             + QString::fromUtf8(e.what()));
        return false;
    }
}

void AbrirNavegadorObra(int tag)
{
    works::OpenWorksContext &ctx = works::openWorksContext();
    if (!ctx.obras || !ctx.obras->active() || ctx.obras->isEmpty())
        return;
    const QString carpeta = ctx.obras->fieldByName(QStringLiteral("UBICACION")).asString().trimmed();

    auto *nav = new TFrmDatos;
    FrmDatos = nav;
    nav->CarpetaObra = carpeta;
    // A register folder is one name under the root: anything else is no works folder.
    const bool valida = core::UbicacionObraValida(carpeta);
    nav->RutaObra = valida ? core::RutaCarpetaObra(ctx.carpetaObras, carpeta) : QString();
    // A works not found under the works root is looked for under the data folder; the check below
    // then applies to whichever path was kept.
    if (valida && !QFileInfo(nav->RutaObra).isDir() && ctx.dirData)
        nav->RutaObra = core::RutaCarpetaObra(ctx.dirData(), carpeta);
    if (!valida || !QFileInfo(nav->RutaObra).isDir()) {
        delete nav;
        FrmDatos = nullptr;
        data::prompt().error(QStringLiteral("Error en la creación de la obra. El directorio ") + carpeta
                             + QStringLiteral(" no existe"));
        return;
    }
    // The navigator is framed and labelled before the module is opened; creaPantalla comes last
    // because it needs the module, and a negative `tag` skips it.
    MuestraEnArea(nav);
    nav->MuestraObra();
    if (AbrirObra(nav, nav->CarpetaObra) && tag >= 0)
        creaPantalla(nav, tag);
}

void AcAbrir(const std::function<QString()> &eligeCarpeta, int tag)
{
    // An unset function is treated like a cancelled choice: both give an empty folder and nothing
    // is created.
    const QString carpeta = eligeCarpeta ? eligeCarpeta() : QString();
    if (carpeta.isEmpty())
        return;
    auto *nav = new TFrmDatos;
    FrmDatos = nav;
    nav->CarpetaObra = carpeta;
    MuestraEnArea(nav);
    nav->MuestraObra();
    if (AbrirObra(nav, nav->CarpetaObra) && tag >= 0)
        creaPantalla(nav, tag);
    // Optional hook, run last, after the opening attempt and whatever its result.
    if (works::openWorksContext().abreTablasInformes)
        works::openWorksContext().abreTablasInformes();
}

void AcCreaPantalla(int tag)
{
    creaPantalla(navegadorActual(), tag);
}

void AcVerDM()
{
    // Form4 is made once and then reused; the list is refreshed before each showing, so it
    // reflects the modules alive at that moment.
    if (!Form4) {
        Form4 = new TForm4;
        MuestraEnArea(Form4);
    }
    Form4->RefreshBtnClick();
    bringForward(Form4);
}
