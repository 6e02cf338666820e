/*
 * The window shows one worker's training, medical checks and protective equipment, three lists
 * that are details of the current record of Dm.Personal. The text of CodiPersonal is the single
 * way in: typing, the search, the navigator over active workers and MuestraFormacion all change
 * it, and its signal runs CodiPersonalChange. That method moves Dm.Personal, refreshes the lists
 * and binds the grids with enlaza(true), or unbinds them when there is no such worker.
 * SSPersonalPageChange then shows the PDF of the current training or medical row.
 */
#include "workreports/ui/TFrmFormacion.h"

#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/PdfView.h"
#include "widgets/ProgramSetup.h"
#include "workreports/ui/PersonalVentanas.h"
#include "widgets/WindowAccess.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

// A QPointer turns null when its window is destroyed, so a closed window is not mistaken for an
// open one.
QPointer<TFrmFormacion> FrmFormacion;

using widgets::FormRows;

// An empty name means the user cancelled, and InsertFotoBtnClick then leaves the row alone. The
// function can be replaced, or left empty, which disables the choice.
std::function<QString(QWidget *)> TFrmFormacion::EligeFichero = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Seleccionar Fichero de Imagen..."), QString(),
                                        QStringLiteral("Documentos PDF (*.pdf)"));
};

TFrmFormacion *MuestraFormacion(QMdiArea *area, TDMGeneral &dm, const QString &codigo)
{
    // Callers must allow for a null result when there is no MDI area.
    if (!area)
        return nullptr;
    TFrmFormacion *w = ShowMdiChild(area, FrmFormacion, dm);
    // Setting the text fires textChanged, so the worker is loaded before this function returns. A
    // blank code leaves the window with the worker it already had.
    if (!codigo.trimmed().isEmpty())
        w->CodiPersonal->setText(codigo.trimmed());
    return w;
}

namespace {

// A navigator over one list: first, prior, next, last and, when asked, insert and delete.
QToolBar *navegador(QWidget *parent, data::Dataset *ds, bool altas)
{
    auto *nav = new QToolBar(parent);
    nav->setIconSize(QSize(16, 16));
    // The toolbar is the context of the connection, so the action ends with it. The dataset is
    // captured as a bare pointer and must stay alive as long as the buttons can be pressed.
    auto act = [&](const char *icon, QStyle::StandardPixmap fb, const QString &hint, std::function<void()> fn) {
        QAction *a = nav->addAction(widgets::ThemeIcon(QLatin1String(icon), fb), hint);
        a->setToolTip(hint);
        QObject::connect(a, &QAction::triggered, nav, [fn] { RunDataAction(fn); });
    };
    // The four moves call checkBrowseMode first, so that a row being edited is dealt with before
    // the cursor leaves it.
    act("go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [ds] { ds->checkBrowseMode(); ds->first(); });
    act("go-previous", QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [ds] { ds->checkBrowseMode(); ds->prior(); });
    act("go-next", QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [ds] { ds->checkBrowseMode(); ds->next(); });
    act("go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [ds] { ds->checkBrowseMode(); ds->last(); });
    // Only the training list asks for these two buttons; the medical, equipment and active-worker
    // navigators pass false.
    if (altas) {
        act("list-add", QStyle::SP_FileIcon, QStringLiteral("Insertar"), [ds, parent] {
            if (!widgets::Require(parent, data::Operacion::Anadir))
                return;
            ds->checkBrowseMode();
            ds->append();
        });
        // The permission is checked first, then that there is a row, and the question comes last,
        // so an empty list asks nothing.
        act("list-remove", QStyle::SP_TrashIcon, QStringLiteral("Borrar"), [ds, parent] {
            if (!widgets::Require(parent, data::Operacion::Borrar))
                return;
            if (!ds->isEmpty() && data::prompt().confirm(QStringLiteral("¿ Desea borrar el registro ?")))
                ds->deleteRecord();
        });
    }
    return nav;
}

void colorOrden(DBGrid *g)
{
    // The colour is read from the tooltip palette when the cell is styled, so it follows the
    // desktop theme. Columns other than ORD keep the style they come with.
    g->Model()->CellColors = [](data::Field &f, GridCellStyle &style) {
        if (f.fieldName() == QLatin1String("ORD"))
            style.background = QToolTip::palette().color(QPalette::ToolTipBase);
    };
}

} // namespace

TFrmFormacion::TFrmFormacion(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), Dm(dm)
{
    setWindowTitle(QStringLiteral("Formación y Reconocimientos Médicos"));
    setObjectName(QStringLiteral("FrmFormacion"));
    // A table of its own over Personal.dbf: browsing or searching the active workers does not move
    // Dm.Personal, which would change the three detail lists. The index puts them in code order
    // for the navigator.
    m_activos = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), QStringLiteral("PersonalActivo"));
    m_activos->setIndexFieldNames(QStringLiteral("CODI"));
    m_activos->setFilter(QStringLiteral("ENACTIVO"));
    m_activos->setFiltered(true);
    m_activos->open();

    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    CodiPersonal = new QLineEdit(this);
    // Five characters is the width CodiPersonalChange pads the code to.
    CodiPersonal->setMaxLength(5);
    CodiPersonal->setFixedWidth(CodiPersonal->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    BuscaPersonalBtn = widgets::IconButton({QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                            QStringLiteral("Búsqueda de Personal"), [this] { BuscaPersonal(); }},
                                           this);
    NomPersonal = new QLabel(this);
    NomPersonal->setVisible(false);
    QFont negrita = NomPersonal->font();
    negrita.setBold(true);
    NomPersonal->setFont(negrita);
    FichaBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("system-users"), QStyle::SP_FileDialogInfoView),
                               QStringLiteral("Ficha del Trabajador"), this);
    FichaBtn->setEnabled(false);
    connect(FichaBtn, &QPushButton::clicked, this, [this] { FichaBtnClick(); });
    arriba->addWidget(widgets::BuddyLabel(QStringLiteral("Código "), CodiPersonal, this));
    arriba->addWidget(CodiPersonal);
    arriba->addWidget(BuscaPersonalBtn);
    arriba->addWidget(NomPersonal);
    arriba->addStretch();
    arriba->addWidget(FichaBtn);
    lay->addLayout(arriba);

    auto *centro = new QHBoxLayout;
    SSPersonalPage = new QTabWidget(this);
    centro->addWidget(SSPersonalPage, 1);

    // Training: the list at the left, the course's data at the right.
    data::Dataset *f = dm.FormacionPRL;
    auto *pf = new QWidget(SSPersonalPage);
    auto *fl = new QHBoxLayout(pf);
    FormacionGrd = new DBGrid(pf);
    FormacionGrd->SetDesignColumns(GridColumns({{"DESCSS", 30, "TITULO CURSO"}}));
    // Rows are picked here and edited in the boxes at the right, which are bound to the same
    // dataset.
    FormacionGrd->SetReadOnly(true);
    FormacionGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    FormacionGrd->setMaximumWidth(300);
    fl->addWidget(FormacionGrd);
    auto *datos = new QGroupBox(QStringLiteral(" Datos de la Formación "), pf);
    auto *dl = new QVBoxLayout(datos);
    FormRows curso(f, datos);
    curso.Add({QStringLiteral("Titulo"), QStringLiteral("DESCSS"), 40});
    curso.Add({QStringLiteral("Entidad"), QStringLiteral("ENTFORM"), 40,
               {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Contactos"),
                [this] { BuscaEntidad(*Dm.FormacionPRL); }}});
    dl->addLayout(curso.Grid());
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas "), datos);
    FormRows fr(f, fechas, new QGridLayout(fechas));
    fr.Add({QStringLiteral("Fecha Inicio "), QStringLiteral("FINISS")});
    fr.Add({QStringLiteral("Fecha Final"), QStringLiteral("FFINSS")});
    fr.Add({QStringLiteral("Caducidad"), QStringLiteral("FCADSS")});
    dl->addWidget(fechas);
    auto *fbar = new QHBoxLayout;
    fbar->addWidget(navegador(datos, f, true));
    // The argument picks the list that receives the file: 0 is training, 1 the medical checks.
    InsertFotoBtn = widgets::IconButton({QStringLiteral("document-open"), QStyle::SP_DialogOpenButton,
                                         QStringLiteral("Seleccionar Fichero de Imagen..."), [this] { InsertFotoBtnClick(0); }},
                                        datos);
    fbar->addWidget(InsertFotoBtn);
    fbar->addStretch();
    dl->addLayout(fbar);
    dl->addStretch();
    fl->addWidget(datos, 1);
    // The order of the tabs matters. enlaza() takes widget(0) as the training page, and
    // SSPersonalPageChange reads index 0 as training, 1 as medical and anything higher as a page
    // without documents.
    SSPersonalPage->addTab(pf, QStringLiteral("Formación PRL"));

    // Medical checks, typed in the grid.
    auto *pm = new QWidget(SSPersonalPage);
    auto *ml = new QVBoxLayout(pm);
    RecMedicoGrd = new DBGrid(pm);
    QList<GridColumn> med = GridColumns({{"ORD", 3, "ORD"}, {"ENTFORM", 40, "ENTIDAD"}, {"DESCSS", 40, "DESCRIPCION"},
                                         {"FINISS", 12, "FEC.INICIO"}, {"FFINSS", 12, "FEC.FINAL"}, {"FCADSS", 12, "CADUCIDAD"}});
    // ORD is reached by its position, so a column put before it in the list above would become the
    // read-only one instead.
    med[0].readOnly = true;
    RecMedicoGrd->SetDesignColumns(med);
    ml->addWidget(RecMedicoGrd, 1);
    auto *mbar = new QHBoxLayout;
    mbar->addWidget(navegador(pm, dm.RecMedico, false));
    SpeedButton1 = widgets::IconButton({QStringLiteral("document-open"), QStyle::SP_DialogOpenButton,
                                        QStringLiteral("Seleccionar Fichero de Imagen..."), [this] { InsertFotoBtnClick(1); }},
                                       pm);
    mbar->addWidget(SpeedButton1);
    mbar->addStretch();
    ml->addLayout(mbar);
    SSPersonalPage->addTab(pm, QStringLiteral("Reconocomiente Médico"));

    // Protective equipment.
    auto *pe = new QWidget(SSPersonalPage);
    auto *el = new QVBoxLayout(pe);
    EPIGrd = new DBGrid(pe);
    QList<GridColumn> epi = GridColumns({{"ORD", 3, "ORD"}, {"TIPOEPI", 35, "TIPO"}, {"DESCEPI", 40, "E.P.I."}, {"FECENTEPI", 12, "FEC.ENTREGA"},
                                         {"MOTRET", 30, "CAUSA RETIRADA"}, {"FECRET", 12, "FEC.RET."}, {"FECNEPI", 12, "FEC. Nuevo EPI"}});
    // Positions again: 0 is ORD and 1 is TIPOEPI, whose pick list offers the codes explained in
    // the label under the grid.
    epi[0].readOnly = true;
    epi[1].pickList = {QStringLiteral("PA"), QStringLiteral("PP"), QStringLiteral("PC"), QStringLiteral("PD"), QStringLiteral("PO"),
                       QStringLiteral("PV"), QStringLiteral("PM"), QStringLiteral("VI"), QStringLiteral("CO"), QStringLiteral("VL")};
    EPIGrd->SetDesignColumns(epi);
    el->addWidget(EPIGrd, 1);
    auto *ebar = new QHBoxLayout;
    ebar->addWidget(navegador(pe, dm.EPI, false));
    ebar->addWidget(new QLabel(QStringLiteral("PA Protección en Altura · PP Protección de Pies i/o Piernas · PC Protección de Cabeza · "
                                              "PD Protectores Auditivos · PO Protección de Cara y Ojos\nPV Protección de Vias Respiratorias · "
                                              "PM Protección de Manos y brazos · VI Protector Visual · CO Protección del Cuerpo · VL Vestuario Laboral"),
                               pe));
    ebar->addStretch();
    el->addLayout(ebar);
    SSPersonalPage->addTab(pe, QStringLiteral("Equipos de Protección Individual"));
    for (DBGrid *g : {FormacionGrd, RecMedicoGrd, EPIGrd})
        colorOrden(g);

    ImgPnl = new QWidget(this);
    auto *il = new QVBoxLayout(ImgPnl);
    il->setContentsMargins(0, 0, 0, 0);
    AcroPDF1 = PdfView::Create(ImgPnl);
    il->addWidget(AcroPDF1);
    ImgPnl->setFixedWidth(394);
    // Hidden until a worker is loaded; SSPersonalPageChange decides from then on.
    ImgPnl->setVisible(false);
    centro->addWidget(ImgPnl);
    lay->addLayout(centro, 1);

    auto *abajo = new QHBoxLayout;
    // Through the active workers, one after another.
    abajo->addWidget(navegador(this, m_activos.get(), false));
    // Moving through the active workers only writes the code in the box, and the loading follows
    // from its signal. QLineEdit stays silent when the text does not change, so landing on the
    // code already shown loads nothing again.
    connect(m_activos.get(), &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
        if (ch == data::Dataset::Change::Scroll && !m_activos->isEmpty())
            CodiPersonal->setText((*m_activos)[QStringLiteral("CODI")].asString());
    });
    ImprimirBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogYesButton), QStringLiteral("&Imprimir"), this);
    ImprimirBtn->setEnabled(false);
    ImprimirBtn->setToolTip(QStringLiteral("No hay listados de formación todavía"));
    CerrarBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar..."), this);
    CerrarBtn->setDefault(true);
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { widgets::CloseWindow(this); });
    abajo->addStretch();
    abajo->addWidget(ImprimirBtn);
    abajo->addWidget(CerrarBtn);
    lay->addLayout(abajo);

    // Fires for typed text and for setText alike. The lookup runs at each keystroke: typing 12
    // first looks for worker 1, then for worker 12.
    connect(CodiPersonal, &QLineEdit::textChanged, this, [this] { CodiPersonalChange(); });
    connect(SSPersonalPage, &QTabWidget::currentChanged, this, [this] { SSPersonalPageChange(); });
    // Moving to another row or changing its data may call for another document, while a mere
    // change of state, such as starting to edit, does not. EPI is left out because its page shows
    // no document.
    for (data::Dataset *ds : {dm.FormacionPRL, dm.RecMedico})
        connect(ds, &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
            if (ch != data::Dataset::Change::State)
                SSPersonalPageChange();
        });
    // These are the lists the window registers for editing. Dm.Personal is not among them, so
    // CodiPersonalChange asks about it separately with ConfirmSaveChanges.
    for (data::Dataset *ds : {dm.FormacionPRL, dm.RecMedico, dm.EPI})
        AddEditDataset(ds);
    SearchHandler = [this] { BuscaPersonal(); };
    // Starts unbound: Dm.Personal may already stand on some worker, whose rows must not appear
    // while the code box is empty.
    enlaza(false);
}

TFrmFormacion::~TFrmFormacion()
{
    // The grids still exist here, as Qt deletes child widgets later, in the base destructor. They
    // let go of the shared datasets before that.
    enlaza(false);
}

bool TFrmFormacion::Enlazado() const
{
    // The training grid can answer for all the bindings because enlaza() sets and clears them
    // together.
    return FormacionGrd->DataSource() != nullptr;
}

void TFrmFormacion::enlaza(bool on)
{
    // Only the data sources change, so the same grids serve one worker after another. The group
    // boxes are searched for recursively, which reaches the dates group inside the course data
    // too.
    FormacionGrd->SetDataSource(on ? Dm.FormacionPRL : nullptr);
    RecMedicoGrd->SetDataSource(on ? Dm.RecMedico : nullptr);
    EPIGrd->SetDataSource(on ? Dm.EPI : nullptr);
    SetDataSource(on ? Dm.FormacionPRL : nullptr);
    // The training form shows the worker's rows only while bound.
    for (QWidget *w : SSPersonalPage->widget(0)->findChildren<QGroupBox *>())
        w->setEnabled(on);
    InsertFotoBtn->setEnabled(on);
    SpeedButton1->setEnabled(on);
}

void TFrmFormacion::BuscaPersonal()
{
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Personal"), *m_activos,
                                   GridColumns({{"CODI", 5, "CODIGO"}, {"LLIN1", 20, "1er. APELLIDO"}, {"LLIN2", 20, "2º APELLIDO"},
                                                {"NOM", 20, "NOMBRE"}}),
                                   QStringLiteral("CODI"), QStringLiteral("LLIN1"));
    // The code goes through the text box, so a worker found here is loaded exactly like a typed
    // one. Without a choice the current worker stays.
    if (c.isValid())
        CodiPersonal->setText(c.toString());
}

void TFrmFormacion::CodiPersonalChange()
{
    const QString texto = CodiPersonal->text().trimmed();
    FichaBtn->setEnabled(!texto.isEmpty());
    QString nombre;
    // Stays false for an empty box, a refusal to settle pending edits and an unknown code, and all
    // of these end in the unbound branch below.
    bool existe = false;
    if (!texto.isEmpty() && ConfirmPendingEdits())
        RunDataAction([&] {
            // The stored codes have five characters, so a typed 12 is looked up as 00012.
            const QString codi = core::PadZeros(texto, 5);
            data::Dataset &p = *Dm.Personal;
            // The card's worker moves here: the lists are details of it.
            if (!core::ConfirmSaveChanges(p))
                return;
            m_activos->refresh();
            // A separate table tests the code first, so an unknown one does not move Dm.Personal.
            // It has no ENACTIVO filter: a worker who is not active can still be opened by typing
            // his code.
            data::Table t(*Dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), QStringLiteral("Personal"));
            t.setIndexFieldNames(QStringLiteral("CODI"));
            t.open();
            if (!t.findKey({codi}))
                return;
            existe = p.locate(QStringLiteral("CODI"), {codi});
            if (!existe) {
                // The card's own order or range hides him: shown without them.
                p.cancelRange();
                p.setFiltered(false);
                existe = p.locate(QStringLiteral("CODI"), {codi});
            }
            if (existe) {
                nombre = (t[QStringLiteral("NOM")].asString().trimmed() + QLatin1Char(' ') + t[QStringLiteral("LLIN1")].asString().trimmed()
                          + QLatin1Char(' ') + t[QStringLiteral("LLIN2")].asString().trimmed())
                             .trimmed();
                m_codigo = codi;
                // The lists are read again after Dm.Personal has moved, since they depend on its
                // current record.
                Dm.FormacionPRL->refresh();
                Dm.RecMedico->refresh();
                Dm.EPI->refresh();
            }
        });
    if (!existe) {
        // No rows of a previous worker stay there to be typed over under another code.
        m_codigo.clear();
        NomPersonal->setVisible(false);
        enlaza(false);
        ImgPnl->setVisible(false);
        return;
    }
    NomPersonal->setText(nombre);
    NomPersonal->setVisible(true);
    // Binding comes before the page update, because SSPersonalPageChange shows the panel only when
    // Enlazado() is true.
    enlaza(true);
    SSPersonalPageChange();
}

void TFrmFormacion::SSPersonalPageChange()
{
    const int pagina = SSPersonalPage->currentIndex();
    // The panel needs a loaded worker, bound grids and one of the first two pages. The test that
    // follows also fails while the window itself is hidden, as isVisible() takes the parents into
    // account, and no document is read then.
    ImgPnl->setVisible(!m_codigo.isEmpty() && Enlazado() && pagina <= 1);
    if (!ImgPnl->isVisible())
        return;
    data::Dataset &ds = pagina == 0 ? *Dm.FormacionPRL : *Dm.RecMedico;
    // A list without rows clears the viewer. A first row still being inserted makes the list count
    // as edited, and goes on to have its FICHERO read.
    if (!ds.active() || (ds.isEmpty() && !ds.editing())) {
        muestraDocumento({});
        return;
    }
    const QByteArray pdf = ds[QStringLiteral("FICHERO")].asBytes();
    // A row without a document leaves the viewer as it was.
    if (!pdf.isEmpty())
        muestraDocumento(pdf);
}

void TFrmFormacion::muestraDocumento(const QByteArray &pdf)
{
    // Dataset changes arrive often, so the bytes on show are kept and an equal document is not
    // loaded again. An empty array is a valid argument and replaces the last document.
    if (pdf == m_pdf)
        return;
    // From memory: no copy of a worker's certificate is left in a shared folder.
    m_pdf = pdf;
    AcroPDF1->showDocument(pdf);
}

void TFrmFormacion::InsertFotoBtnClick(int tag)
{
    // The file is chosen and read whole before the dataset is touched, so a cancelled choice or an
    // unreadable file leaves the row as it was.
    if (m_codigo.isEmpty() || !EligeFichero)
        return;
    const QString nombre = EligeFichero(this);
    if (nombre.isEmpty())
        return;
    QFile f(nombre);
    if (!f.open(QIODevice::ReadOnly)) {
        data::prompt().error(QStringLiteral("No se puede leer el fichero ") + nombre);
        return;
    }
    const QByteArray bytes = f.readAll();
    data::Dataset &ds = tag == 0 ? *Dm.FormacionPRL : *Dm.RecMedico;
    // Three cases: an empty list gets a new row, a row at rest is put in edit, and a row already
    // being edited is used as it is. In the last case post() also stores whatever else was typed
    // in it.
    const bool ok = RunDataAction([&] {
        if (ds.isEmpty() && !ds.editing())
            ds.append();
        else if (!ds.editing())
            ds.edit();
        ds.fieldByName(QStringLiteral("FICHERO")).setAsBytes(bytes);
        ds.post();
    });
    if (ok && tag == 0)
        muestraDocumento(bytes);
}

void TFrmFormacion::FichaBtnClick()
{
    // Passes the padded code of the loaded worker and not the text of the box. Without a loaded
    // worker or a registered card window the click does nothing.
    if (!m_codigo.isEmpty() && workreports::ventanasPersonalUi().ficha)
        workreports::ventanasPersonalUi().ficha(this, m_codigo);
}

void TFrmFormacion::BuscaEntidad(data::Dataset &lista)
{
    if (!Enlazado())
        return;
    // The search returns the NOM column, so ENTFORM receives the contact's name and not its code.
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Contactos"), *Dm.ProveedoresAux,
                                   GridColumns({{"NOM", 40, "NOMBRE"}, {"CODI", 5, "CODIGO"}}), QStringLiteral("NOM"),
                                   QStringLiteral("NOM"));
    if (!c.isValid())
        return;
    // A worker without rows gets his first one with the entity chosen.
    RunDataAction([&] {
        // Unlike InsertFotoBtnClick this does not post: the row is left in edit, with the entity
        // filled in, for the user to complete or cancel.
        if (lista.isEmpty() && !lista.editing())
            lista.append();
        else if (!lista.editing())
            lista.edit();
        lista.fieldByName(QStringLiteral("ENTFORM")).setAsString(c.toString());
    });
}

void TFrmFormacion::keyPressEvent(QKeyEvent *e)
{
    // Esc closes the window once pending edits are settled. When they are not, the key is consumed
    // all the same and the window stays open.
    if (e->key() == Qt::Key_Escape) {
        if (ConfirmPendingEdits())
            widgets::CloseWindow(this);
        return;
    }
    if (e->key() == Qt::Key_F3 && CodiPersonal->hasFocus()) {
        BuscaPersonal();
        return;
    }
    // In a list, the entity of its row: the medical grid's own, so that a training row it does
    // not show is never written from there.
    if (e->key() == Qt::Key_F3 && (FormacionGrd->hasFocus() || RecMedicoGrd->hasFocus())) {
        BuscaEntidad(FormacionGrd->hasFocus() ? *Dm.FormacionPRL : *Dm.RecMedico);
        return;
    }
    TMdiChild::keyPressEvent(e);
}
