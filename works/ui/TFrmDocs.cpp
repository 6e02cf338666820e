/*
 * Keeps one window on the documents folder of a works, reached through MuestraDocumentosObra,
 * which creates or reactivates the window held in FrmDocs and hands it the folder and connection.
 * Muestra opens the window's own table on the works folder, then either shows the documents folder
 * or asks for one through CarpetaClick. Navega is the single place that moves both views, which
 * share one file model, and it records the history that Atras and Adelante walk. InsertarClick
 * copies into the folder named on the works card, while Suelta copies into the folder on screen.
 */
#include "works/ui/TFrmDocs.h"

#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "works/ContratoSubcontrata.h"
#include "works/DocumentosObra.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

QPointer<TFrmDocs> FrmDocs;

// The three dialogs are replaceable functions. A cancelled choice comes back empty, and the
// callers treat an unset function in the same way.
std::function<QString(const QString &, QWidget *)> TFrmDocs::EligeCarpeta = [](const QString &desde, QWidget *parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Selección de Directorio de Datos de la Obra"), desde);
};
std::function<QStringList(const QString &, QWidget *)> TFrmDocs::EligeArchivos = [](const QString &desde, QWidget *parent) {
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Insertar fichero en Carpeta de datos de la obra"), desde,
                                         QStringLiteral("*.*"));
};
std::function<bool(const QString &)> TFrmDocs::AbreDocumento = [](const QString &path) {
    // The path is made absolute first because a relative one would not give a complete file URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
};

namespace {

QAction *accion(QToolBar *bar, const char *icon, QStyle::StandardPixmap fallback, const QString &text, const QString &hint = {})
{
    QAction *a = bar->addAction(QIcon::fromTheme(QLatin1String(icon), bar->style()->standardIcon(fallback)), text);
    // Without a hint the button's text serves as tooltip, less the '&' that marks its shortcut
    // letter.
    a->setToolTip(hint.isEmpty() ? QString(text).remove(QLatin1Char('&')) : hint);
    return a;
}

} // namespace

TFrmDocs::TFrmDocs(QWidget *parent) : TMdiChild(parent)
{
    setWindowTitle(QStringLiteral("Carpeta de documentos de la obra"));
    setObjectName(QStringLiteral("FrmDocs"));
    setAcceptDrops(true);
    FrmDocs = this;

    ObraLbl = new QLabel(this);
    ObraLbl->setObjectName(QStringLiteral("ObraLbl"));
    QFont bold = ObraLbl->font();
    bold.setBold(true);
    ObraLbl->setFont(bold);
    UbicacionLbl = new QLabel(this);
    UbicacionLbl->setObjectName(QStringLiteral("UbicacionLbl"));
    UbicacionLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Barra = new QToolBar(this);
    Barra->setIconSize(QSize(22, 22));
    Barra->setToolButtonStyle(Qt::ToolButtonIconOnly);
    AtrasAction = accion(Barra, "go-previous", QStyle::SP_ArrowBack, QStringLiteral("Atrás"));
    AdelanteAction = accion(Barra, "go-next", QStyle::SP_ArrowForward, QStringLiteral("Adelante"));
    Barra->addSeparator();
    InsertarAction = accion(Barra, "document-import", QStyle::SP_FileDialogNewFolder, QStringLiteral("&Insertar Archivo..."),
                            QStringLiteral("Añadir Archivos a la carpeta de documentos"));
    Barra->addSeparator();
    DetallesAction = accion(Barra, "view-list-details", QStyle::SP_FileDialogDetailedView, QStringLiteral("Detalles"));
    IconosGrandesAction = accion(Barra, "view-list-icons", QStyle::SP_FileDialogContentsView, QStringLiteral("Iconos grandes"));
    IconosAction = accion(Barra, "view-grid", QStyle::SP_FileDialogListView, QStringLiteral("Iconos pequeños"));
    ListaAction = accion(Barra, "view-list-text", QStyle::SP_FileDialogListView, QStringLiteral("Lista"));
    auto *grupo = new QActionGroup(this);
    for (QAction *a : {DetallesAction, IconosGrandesAction, IconosAction, ListaAction}) {
        a->setCheckable(true);
        grupo->addAction(a);
    }
    // The group is exclusive, so checking one mode unchecks the others. Detalles starts checked
    // because its tree is the first page of m_pila and so the one shown at the start.
    DetallesAction->setChecked(true);
    Barra->addSeparator();
    CarpetaAction = accion(Barra, "folder-open", QStyle::SP_DirOpenIcon, QStringLiteral("Carpeta"),
                           QStringLiteral("Establecer la carpeta de Documentos de la Obra"));

    Modelo = new QFileSystemModel(this);
    // NoDot drops "." but keeps "..", so the list offers a way to the parent folder.
    Modelo->setFilter(QDir::AllEntries | QDir::NoDot);
    Modelo->setReadOnly(true);
    Detalles = new QTreeView(this);
    Detalles->setModel(Modelo);
    Detalles->setRootIsDecorated(false);
    Detalles->setItemsExpandable(false);
    Detalles->setSortingEnabled(true);
    Detalles->sortByColumn(0, Qt::AscendingOrder);
    Detalles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Iconos = new QListView(this);
    Iconos->setModel(Modelo);
    Iconos->setResizeMode(QListView::Adjust);
    Iconos->setWrapping(true);
    m_pila = new QStackedWidget(this);
    m_pila->addWidget(Detalles);
    m_pila->addWidget(Iconos);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(Detalles), static_cast<QAbstractItemView *>(Iconos)}) {
        v->setAcceptDrops(false);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { Abre(Modelo->filePath(i)); });
    }

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(ObraLbl);
    lay->addWidget(Barra);
    lay->addWidget(UbicacionLbl);
    lay->addWidget(m_pila, 1);

    connect(AtrasAction, &QAction::triggered, this, &TFrmDocs::Atras);
    connect(AdelanteAction, &QAction::triggered, this, &TFrmDocs::Adelante);
    connect(InsertarAction, &QAction::triggered, this, [this] { RunDataAction([this] { InsertarClick(); }); });
    connect(CarpetaAction, &QAction::triggered, this, [this] { RunDataAction([this] { CarpetaClick(); }); });
    connect(DetallesAction, &QAction::triggered, this, [this] { vista(0); });
    connect(IconosGrandesAction, &QAction::triggered, this, [this] { vista(1); });
    connect(IconosAction, &QAction::triggered, this, [this] { vista(2); });
    connect(ListaAction, &QAction::triggered, this, [this] { vista(3); });
}

TFrmDocs::~TFrmDocs()
{
    // The table must go before m_con, the connection it was built on. Left to its QObject parent,
    // it would be destroyed only after the members, m_con among them, were gone.
    delete Obras;
    Obras = nullptr;
    // A later window may have taken FrmDocs over in its constructor, so the pointer is cleared
    // only while it still names this one.
    if (FrmDocs == this)
        FrmDocs = nullptr;
}

QAbstractItemView *TFrmDocs::vistaActual() const
{
    return m_pila->currentIndex() == 0 ? static_cast<QAbstractItemView *>(Detalles) : static_cast<QAbstractItemView *>(Iconos);
}

void TFrmDocs::vista(int modo)
{
    if (modo == 0) {
        m_pila->setCurrentWidget(Detalles);
        return;
    }
    m_pila->setCurrentWidget(Iconos);
    // Modes 1 and 2 are icon views with 64 and 24 pixel icons; mode 3 is a plain list, also with
    // 24 pixel icons. An invalid QSize() switches the fixed grid off for the list, which runs
    // downwards and, with wrapping on, continues in a further column.
    Iconos->setViewMode(modo == 1 || modo == 2 ? QListView::IconMode : QListView::ListMode);
    const int lado = modo == 1 ? 64 : 24;
    Iconos->setIconSize(QSize(lado, lado));
    Iconos->setGridSize(modo == 1 ? QSize(120, 100) : modo == 2 ? QSize(96, 56) : QSize());
    Iconos->setFlow(modo == 3 ? QListView::TopToBottom : QListView::LeftToRight);
}

void TFrmDocs::actualizaObra()
{
    if (!Obras || !Obras->active() || Obras->isEmpty()) {
        ObraLbl->clear();
        return;
    }
    // The card is read afresh and the cursor left on the first record, which InsertarClick later
    // reads without moving. NUMP "12" and DENOM "Nave" give the label " 12  Nave".
    Obras->refresh();
    Obras->first();
    ObraLbl->setText(QLatin1Char(' ') + (*Obras)["NUMP"].asString().trimmed() + QStringLiteral("  ")
                     + (*Obras)["DENOM"].asString().trimmed());
}

void TFrmDocs::Muestra(const QString &carpeta, data::Connection &conexion)
{
    HourglassGuard wait;
    Carpeta = carpeta.trimmed();
    // On a repeated call the old table is deleted before m_con is replaced, since it still refers
    // to the old connection. Only the folder of conexion is used, so the window does not depend on
    // the caller's connection afterwards.
    delete Obras;
    Obras = nullptr;
    m_con = std::make_unique<data::Connection>(conexion.folder());
    Obras = new data::Table(*m_con, QStringLiteral("FITPRE.DBF"), QStringLiteral("Obras"), this);
    Obras->open();
    actualizaObra();
    // A folder the card names but nobody made yet (the card's default under the documents
    // root) is made; one whose parent is gone too (a drive not there) is asked for again.
    if (!Carpeta.isEmpty() && !QFileInfo(Carpeta).exists()) {
        // cleanPath removes a closing slash; without it the parent of "/obras/12/" would come out
        // as "/obras/12" itself. With "/obras" present, "/obras/12" is created, but a missing
        // folder directly under the root is not and leads to the question below.
        const QDir padre = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(Carpeta))).dir();
        if (padre.exists() && !padre.isRoot())
            QDir().mkpath(QDir::fromNativeSeparators(Carpeta));
    }
    if (!Carpeta.isEmpty() && QFileInfo(Carpeta).isDir()) {
        Navega(Carpeta);
    } else {
        // The wait cursor is dropped before the folder dialog opens, as the user has to work in
        // it.
        wait.Release();
        CarpetaClick();
    }
}

void TFrmDocs::Navega(const QString &carpeta, bool historial)
{
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        return;
    // absolutePath resolves "..", so entering "/obra/docs/.." is recorded as "/obra".
    m_actual = QDir(carpeta).absolutePath();
    Modelo->setRootPath(m_actual);
    const QModelIndex raiz = Modelo->index(m_actual);
    Detalles->setRootIndex(raiz);
    Iconos->setRootIndex(raiz);
    UbicacionLbl->setText(QLatin1Char(' ') + m_actual);
    // A new visit discards the entries ahead of the current position. With A, B, C and position 0,
    // going to D leaves A, D and position 1.
    if (historial) {
        while (m_historial.size() > m_posicion + 1)
            m_historial.removeLast();
        m_historial << m_actual;
        m_posicion = int(m_historial.size()) - 1;
    }
}

void TFrmDocs::Atras()
{
    // Never above the documents folder itself.
    if (m_posicion <= 0 || QDir(m_actual) == QDir(Carpeta))
        return;
    --m_posicion;
    // Passing false leaves the history as it is; recording this move would cut off the entries
    // Adelante needs.
    Navega(m_historial[m_posicion], false);
}

void TFrmDocs::Adelante()
{
    // With no history the position is -1, so this test also covers the empty list.
    if (m_posicion + 1 >= m_historial.size())
        return;
    ++m_posicion;
    Navega(m_historial[m_posicion], false);
}

void TFrmDocs::InsertarClick()
{
    const QStringList archivos = EligeArchivos ? EligeArchivos(QCoreApplication::applicationDirPath(), this) : QStringList();
    if (archivos.isEmpty())
        return;
    // The card's DOCS wins over Carpeta, and the subfolder on screen plays no part here.
    QString docs = Carpeta;
    if (Obras && Obras->active() && !Obras->isEmpty() && !(*Obras)["DOCS"].asString().trimmed().isEmpty())
        docs = (*Obras)["DOCS"].asString().trimmed();
    if (docs.isEmpty()) {
        data::prompt().error(QStringLiteral("No se ha establecido la carpeta de documentos de la obra"));
        return;
    }
    works::CopiaArchivosACarpeta(archivos, docs);
}

void TFrmDocs::CarpetaClick()
{
    QString desde = Obras && Obras->active() && !Obras->isEmpty() ? (*Obras)["DOCS"].asString().trimmed() : Carpeta;
    // No folder yet (or one gone): the choice starts in the works' own folder.
    if (desde.isEmpty() || !QFileInfo(desde).isDir())
        desde = m_con ? m_con->folder() : QString();
    const QString elegida = EligeCarpeta ? EligeCarpeta(desde, this) : QString();
    if (elegida.isEmpty())
        return;
    // With an open but empty table there is no card to store the choice on, so nothing changes.
    // Without an open table the folder is still used, but for this window only.
    if (Obras && Obras->active()) {
        if (Obras->isEmpty())
            return;
        Obras->first();
        if (!Obras->editing())
            Obras->edit();
        // DOCS is stored with the platform's separators, "C:\Obras\12" on Windows, which is why
        // Muestra converts them back when it looks for the parent folder.
        Obras->fieldByName(QStringLiteral("DOCS")).setAsString(QDir::toNativeSeparators(elegida));
        Obras->post();
    }
    Carpeta = elegida;
    // The old entries belong to the previous folder. Starting from -1, Navega makes the new folder
    // entry 0, so Atras has nowhere to go from it.
    m_historial.clear();
    m_posicion = -1;
    Navega(Carpeta);
}

void TFrmDocs::Suelta(const QStringList &rutas)
{
    if (m_actual.isEmpty())
        return;
    HourglassGuard wait;
    QStringList archivos;
    // Folders are copied one by one as they are met, while loose files are gathered and copied in
    // a single call at the end.
    for (const QString &r : rutas) {
        if (QFileInfo(r).isDir())
            works::CopiaCarpeta(r, m_actual);
        else
            archivos << r;
    }
    if (!archivos.isEmpty())
        works::CopiaArchivosACarpeta(archivos, m_actual);
}

void TFrmDocs::Abre(const QString &ruta)
{
    const QFileInfo fi(ruta);
    if (fi.isDir()) {
        // Entering a folder is recorded in the history, so Atras leads back out of it.
        Navega(fi.absoluteFilePath());
        return;
    }
    // Only documents of known kinds go to the desktop's program; nothing is run.
    if (!works::DocumentoAbrible(ruta)) {
        data::prompt().error(QStringLiteral("No se puede abrir el fichero ") + fi.fileName());
        return;
    }
    if (AbreDocumento)
        AbreDocumento(ruta);
}

void TFrmDocs::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFrmDocs::dropEvent(QDropEvent *e)
{
    QStringList rutas;
    // Links dragged from a browser are URLs too, but have no local path to copy from and are
    // skipped.
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            rutas << u.toLocalFile();
    e->acceptProposedAction();
    RunDataAction([&] { Suelta(rutas); });
}

void TFrmDocs::closeEvent(QCloseEvent *e)
{
    // The base class decides first. If it refuses the close, the table stays open for the window
    // that remains.
    TMdiChild::closeEvent(e);
    if (e->isAccepted() && Obras)
        Obras->close();
}

void MuestraDocumentosObra(QMdiArea *area, const QString &carpeta, data::Connection &conexion)
{
    if (!FrmDocs) {
        // The constructor sets FrmDocs, so the shared Muestra call at the end reaches a new window
        // and a reused one alike.
        auto *w = new TFrmDocs;
        if (area)
            AddMdiChild(area, w);
        else
            w->show();
    } else if (auto *sub = qobject_cast<QMdiSubWindow *>(FrmDocs->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    FrmDocs->Muestra(carpeta, conexion);
}
