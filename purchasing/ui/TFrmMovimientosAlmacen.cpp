/*
 * A window that edits warehouse documents of five kinds, numbered 0 to 4, each a header in
 * CabExistencias with its lines in DetExistencias. MuestraMovimientosAlmacen opens or reuses the
 * window and calls Prepara, which fixes the kind and finds or starts the header for the date in
 * the box. Choosing a works or a date goes through ObraTecleada, SaleDeObra and BuscaDocumento. A
 * new header must be stored before it can take lines, so entering a line control leads to
 * SaleDeCabecera. The datasets belong to the shared data module, and their change signals drive
 * estadoCabecera and estadoLineas, which enable the controls. A second dialog picks a stored
 * document by number from a table of its own.
 */
#include "purchasing/ui/TFrmMovimientosAlmacen.h"

#include "core/Servicios.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/PimbrelPrint.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "widgets/WindowAccess.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/DateEdit.h"
#include "widgets/DocumentWindow.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/IntroTab.h"
#include "widgets/LookupDialog.h"
#include "works/ui/EligeObra.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The window in use, if there is one. As a QPointer it turns null when the window is destroyed, so
// MuestraMovimientosAlmacen can test it before reusing the window.
QPointer<TFrmMovimientosAlmacen> FrmMovimientosAlmacenVentana;

namespace {

using purchasing::tipo_mov::DevolucionAlmacenProveedor;
using purchasing::tipo_mov::Entrada;

const QString kCaption = QStringLiteral("Movimientos de Almacen");

// Indexed by the movement kind, so the order is fixed: kind 1 gives "Movimientos de Almacen
// [Salidas]". A kind outside 0 to 4 adds nothing to the title, because value() then gives an empty
// string.
const QStringList kSufijos{QStringLiteral(" [Entradas]"), QStringLiteral(" [Salidas]"),
                           QStringLiteral(" [Devoluciones de Obras]"),
                           QStringLiteral(" [Devoluciones de Obras Directas a Proveedor]"),
                           QStringLiteral(" [Devoluciones de Almacén Directas a Proveedor]")};

const QStringList kTiposParte{QStringLiteral("Administración"),            QStringLiteral("Presupuesto"),
                              QStringLiteral("No Facturable"),             QStringLiteral("Administración Ampliada 1"),
                              QStringLiteral("Administración Ampliada 2"), QStringLiteral("Administración Ampliada 3")};
// Runs parallel to kTiposParte: the text at a position is shown and the value at the same position
// is stored in TIPPART, so "Presupuesto" is stored as "P". An entry added to one list needs its
// partner at the same place in the other.
const QStringList kValoresParte{QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("N"),
                                QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

// Kinds whose documents belong to a works.
bool conObra(int tipo)
{
    // Kinds 1, 2 and 3 carry a works; 0 and 4 do not, and BuscaDocumento looks their headers up
    // with an empty OBRA. Much of the window's behaviour hangs on this test, from the visible
    // boxes to when a header may be stored.
    return tipo >= 1 && tipo <= 3;
}

} // namespace

// --- The window ------------------------------------------------------------------------------

TFrmMovimientosAlmacen::TFrmMovimientosAlmacen(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmMovimientosAlmacen"));
    setWindowTitle(kCaption);
    data::Table *cab = dm.CabExistencias;
    data::Table *det = dm.DetExistencias;

    m_doc = new widgets::DocumentWindow(this, cab, det);
    // The order of these entries matters: the actions returned are read by position further down,
    // 3 for "Actualizar" and 5 for "Observ.". An entry inserted before them shifts both numbers.
    const QList<QAction *> acciones = m_doc->AddToolBar(
        {{QStringLiteral("   F3   "), QStringLiteral("Búsqueda de Partes de Obra"), {}, {}, [this] { BuscaMovimientos(); }},
         {QStringLiteral("Nuevo"), QStringLiteral("Ctrl + N\nCrear un nuevo documento de movimiento de almacén"), {}, {},
          [this] { NuevoDocumento(); }},
         {QStringLiteral("Borrar"), QStringLiteral("Borrar Documento de Movimiento de Almacén"), {}, {}, [this] { BorraDocumento(); }},
         {{QStringLiteral("Actualizar"),
           QStringLiteral("Forzar la actualización de los datos del documento \n"
                          "de movimiento del almacén a los partes de trabajo"),
           QStringLiteral("view-refresh"), QStyle::SP_BrowserReload, [this] { Actualiza(); }}},
         {QStringLiteral("Imprimir"), {}, {}, {}, [this] { Imprime(); }},
         {{QStringLiteral("Observ."), {}, QStringLiteral("document-edit"), QStyle::SP_FileDialogDetailedView, [this] { Observaciones(); }}}});
    ToolBar = m_doc->ToolBar();
    BuscarBtn = m_doc->Search;
    NuevoDocBtn = m_doc->NewDocument;
    BorrarBtn = m_doc->DeleteDocument;
    ActualizarBtn = acciones.value(3);
    ImprimirBtn = m_doc->Print;
    ObservBtn = acciones.value(5);

    // Header: the works (entries and warehouse returns have none), the number, the date.
    CabeceraPanel = m_doc->HeaderPanel();
    widgets::FormRows &cabecera = m_doc->Header();
    BuscaObras = new QComboBox(CabeceraPanel);
    works::LlenaCodigosObra(*BuscaObras, dm);
    // The box starts with no works chosen. Its editTextChanged signal is not connected yet, so
    // filling and clearing it here starts no search for a document.
    BuscaObras->setCurrentIndex(-1);
    BuscaObras->setEditText(QString());
    const widgets::CodeBox obra = cabecera.AddCode({QStringLiteral("&Obra : "), 10,
                                                    {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Obras (F4)")},
                                                    BuscaObras, QStringLiteral("DENOMIN"), {}, 60});
    ObraLbl = obra.label;
    BuscaObrasBtn = obra.button;
    NombreObraTxt = static_cast<DBText *>(obra.name);
    const widgets::FormRows::Added numero = cabecera.Beside({QStringLiteral("Num. Documento "), QStringLiteral("NUM"), 9, {}, true});
    NumLbl = numero.label;
    NumeroTxt = static_cast<DBText *>(numero.control);
    const widgets::DateBox fecha = cabecera.BesideDate(QStringLiteral("&Fecha "), true);
    FechaEdt = fecha.edit;
    DiaSemanaLbl = fecha.weekday;

    // Lines grid: rows are chosen whole; lines are edited in the line panel.
    QList<GridColumn> lineas = GridColumns({{"POS", 4, "POS"},
                                            {"CODART", 19, "CODIGO"},
                                            {"UNIDAD", 4, "UD"},
                                            {"DESCMAT", 34, "DESCRIPCION"},
                                            {"UD", 10, "CANT."},
                                            {"PCOST", 10, "P.COST"},
                                            {"PORDESC", 6, "% DTO"},
                                            {"PRECIONETO", 13, "NETO COST."},
                                            {"PVP", 10, "PVP"},
                                            {"UBICA", 12, "UBICACION"},
                                            {"TIPPART", 5, "TIPO"},
                                            {"STOCK", 13, "TOT. EXIST."},
                                            {"NUMPARTE", 12, "NUM.PARTE"},
                                            {"NUMFRAPRO", 12, "NUMFRAPRO"},
                                            {"NUMAP", 8, "NUMAP"},
                                            {"FECFRAPRO", 12, "FECFRAPRO"},
                                            {"NOBRA", 10, "NOBRA"},
                                            {"COMPFRA", 9, "COMPFRA"}});
    // COMPFRA has to stay the last column of the list, since the tick is given to whichever column
    // comes last.
    lineas.last().checkBox = true;   // checked by invoice: a tick, not a word
    MovimientosGrd = m_doc->AddLinesGrid(lineas);
    // Runs for a cell being drawn: calculated fields get the tooltip colour as background, except
    // the position column, and a line whose COMP is set is written in dark blue. Both can apply to
    // the same cell.
    MovimientosGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated() && f.fieldName() != QLatin1String("POS"))
            s.background = palette().color(QPalette::ToolTipBase);
        data::Dataset &l = f.dataSet();
        if (l.fieldByName(QStringLiteral("COMP")).asBoolean())
            s.foreground = QColor(Qt::darkBlue);
    };
    MovimientosGrd->setContextMenuPolicy(Qt::CustomContextMenu);

    // Line panel.
    LineaPanel = m_doc->LinePanel();
    widgets::FormRows &linea = m_doc->Line();
    const widgets::CodeBox material =
        linea.AddCode({QStringLiteral("Código "), 15,
                       {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Materiales (F3)"), [this] { BuscaMaterial(); }},
                       CampoEdit(det, QStringLiteral("CODART"), 15, LineaPanel), QStringLiteral("DESCMAT"), {}, 55,
                       QStringLiteral("Desc.")});
    BuscaCodiMatEdt = static_cast<DBEdit *>(material.box);
    BuscaMaterialBtn = material.button;
    DescripcionTxt = static_cast<DBText *>(material.name);
    // Finishes the four number boxes in the same way, with two decimals. The cast is unchecked, so
    // it suits only fields for which the form helper builds a DBEditNum.
    auto importe = [](const widgets::FormRows::Added &a) {
        auto *e = static_cast<DBEditNum *>(a.control);
        e->SetDecimalPlaces(2);
        return e;
    };
    CantidadEdt = importe(linea.Add({QStringLiteral("&Cant."), QStringLiteral("UD"), 7}));
    PCompraEdt = importe(linea.Beside({QStringLiteral("P.Compra"), QStringLiteral("PCOST"), 7}));
    DescuentoEdt = importe(linea.Beside({QStringLiteral("% Dto."), QStringLiteral("PORDESC"), 4}));
    PFacturaEdt = importe(linea.Beside({QStringLiteral("P.Facturación"), QStringLiteral("PVP"), 7}));
    const widgets::FormRows::Added ubica = linea.Beside({QStringLiteral("Ubicación"), QStringLiteral("UBICA"), 5});
    UbicaLbl = ubica.label;
    UbicacionEdt = ubica.Edit();
    const widgets::CodeBox proveedor =
        linea.AddCode({QStringLiteral("&Prov."), 6,
                       {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Proveedor (F3)"), [this] { BuscaProveedor(); }},
                       CampoEdit(det, QStringLiteral("CODIPRO"), 6, LineaPanel), QStringLiteral("NOMPROVEEDOR"), {}, 30});
    ProveedorEdt = static_cast<DBEdit *>(proveedor.box);
    BuscaProveedorBtn = proveedor.button;
    NombreProveedorTxt = static_cast<DBText *>(proveedor.name);
    AlbaranEdt = linea.Beside({QStringLiteral("Albarán"), QStringLiteral("NUMALB"), 14}).Edit();
    // Filled by llenaProyectos in the order of m_proyectos and not bound to a field: EligeProyecto
    // writes the choice into the line's NUMPRE.
    NumPresupCombo = new QComboBox(LineaPanel);
    NumPresupCombo->setMinimumContentsLength(28);
    const widgets::CodeBox presupuesto =
        linea.AddCode({QStringLiteral("Prespuesto"), 0,
                       {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Presupuesto"), [this] { BuscaPresupuesto(); }},
                       NumPresupCombo});
    PresupLbl = presupuesto.label;
    BuscaPresupBtn = presupuesto.button;
    TipoParteCombo = new DBComboBox(LineaPanel);
    TipoParteCombo->SetItems(kTiposParte, kValoresParte);
    TipoParteCombo->SetDataSource(det);
    TipoParteCombo->SetDataField(QStringLiteral("TIPPART"));
    linea.BesideWidget(QStringLiteral("&Tipo "), TipoParteCombo);
    ActualizaPreciosChk = new QCheckBox(QStringLiteral("Actualizar &Precios"), LineaPanel);
    linea.BesideWidget(QString(), ActualizaPreciosChk);
    GuardarBtn = m_doc->AddLineButton(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton, QStringLiteral("&Guardar"),
                                      data::Operacion::Modificar);
    NuevoBtn = m_doc->AddLineButton(QStringLiteral("list-add"), QStyle::SP_FileIcon, QStringLiteral("&Nuevo"),
                                    data::Operacion::Modificar);
    FichaBtn = m_doc->AddLineButton(QStringLiteral("document-properties"), QStyle::SP_FileDialogInfoView, QStringLiteral("F&icha"));
    PreciosBtn = m_doc->AddLineButton(QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView, QStringLiteral("&Precios"));

    GridMenu = new QMenu(this);
    AbreParteAct = GridMenu->addAction(QStringLiteral("Abir Parte de trabajo..."), this, [this] { AbreParteLinea(); });
    GridMenu->addAction(QStringLiteral("Ir a la Ficha del Material"), this, [this] { FichaMaterial(); });
    // The permission is asked for again inside the handler, so the line is added only when Require
    // answers true at that moment. The delete and save entries below work the same way with their
    // own operations.
    widgets::GuardAction(GridMenu->addAction(QStringLiteral("Nueva Linea..."), this, [this] {
        if (widgets::Require(this, data::Operacion::Anadir))
            NuevaLinea();
    }), this, data::Operacion::Anadir);
    widgets::GuardAction(GridMenu->addAction(QStringLiteral("Eliminar Linea..."), this, [this] {
        if (widgets::Require(this, data::Operacion::Borrar))
            EliminaLinea();
    }), this, data::Operacion::Borrar);
    widgets::GuardAction(GridMenu->addAction(QStringLiteral("Guardar..."), this, [this] {
        if (widgets::Require(this, data::Operacion::Modificar))
            GuardaLinea();
    }), this, data::Operacion::Modificar);
    connect(MovimientosGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // Without the work-report windows (core::servicios().partes) the entry is not offered.
        const bool conParte = core::servicios().partes.abreParte && !m_dm.DetExistencias->isEmpty()
                              && !m_dm.DetExistencias->fieldByName(QStringLiteral("NUMPARTE")).isNull();
        // Decided each time the menu opens, because it depends on the current line: the entry
        // shows only when that line has a NUMPARTE.
        AbreParteAct->setVisible(conParte);
        GridMenu->popup(MovimientosGrd->viewport()->mapToGlobal(p));
    });

    // Actions.
    connect(GuardarBtn, &QPushButton::clicked, this, [this] { GuardaLinea(); });
    connect(NuevoBtn, &QPushButton::clicked, this, [this] { NuevaLinea(); });
    connect(FichaBtn, &QPushButton::clicked, this, [this] { FichaMaterial(); });
    // Uses the code as it stands in the box, which may not have been stored in the line yet.
    // Without a main window there is no area to show the prices in, so nothing happens.
    connect(PreciosBtn, &QPushButton::clicked, this, [this] {
        const QString codigo = BuscaCodiMatEdt->text().trimmed();
        if (!codigo.isEmpty() && FrmMain)
            MuestraPreciosProveedor(FrmMain->MdiArea, m_dm, codigo);
    });
    connect(BuscaCodiMatEdt, &QLineEdit::textChanged, this, [this](const QString &t) {
        FichaBtn->setEnabled(!t.trimmed().isEmpty());
        PreciosBtn->setEnabled(!t.trimmed().isEmpty());
    });
    connect(ProveedorEdt, &QLineEdit::textChanged, this, [this](const QString &t) { AlbaranEdt->setEnabled(!t.trimmed().isEmpty()); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Code that
    // selects a project itself must therefore call EligeProyecto, as BuscaPresupuesto does.
    connect(NumPresupCombo, &QComboBox::activated, this, [this](int index) { EligeProyecto(index); });
    connect(BuscaObrasBtn, &QToolButton::clicked, this, [this] {
        // The works before the search is kept so that closing the search, or choosing the same
        // works again, leaves the document as it is.
        const QString antes = ObraVentana();
        works::BuscaCodigoObra(this, *BuscaObras, m_dm);
        const QString codigo = ObraVentana();
        if (codigo.isEmpty() || codigo == antes)
            return;
        RunDataAction([&] {
            data::Dataset &c = *m_dm.CabExistencias;
            // Another works on a stored header starts a document of its own.
            if (c.state() == data::DatasetState::Edit)
                c.cancel();
        });
        CabeceraSalida = false;
        if (ObraTecleada(codigo))
            SaleDeObra();
    });
    connect(BuscaObras, &QComboBox::editTextChanged, this, [this](const QString &t) {
        const QString codigo = works::CodigoObraDeCaja(t);
        // While a header is new, the line panel follows the typing: it opens once there is some
        // works code, for the kinds that need one. estadoCabecera applies the same rule when the
        // header changes state.
        if (m_dm.CabExistencias->state() == data::DatasetState::Insert)
            LineaPanel->setEnabled(!(conObra(TipoMovimiento_) && codigo.isEmpty()));
        // A code of fewer than eight characters is not looked up while it is typed; SaleDeObra
        // checks it when the box is left. CabeceraSalida silences the lookup when the window fills
        // the box itself, as BuscaMovimientos does after a document is chosen.
        if (CabeceraSalida || codigo.size() < 8)
            return;
        ObraTecleada(codigo);
    });
    connect(FechaEdt, &QDateEdit::editingFinished, this, [this] {
        if (conObra(TipoMovimiento_) && ObraVentana().isEmpty())
            return;
        // Leaving the box on the date of the document shown keeps that document (and a line
        // being typed in it).
        data::Dataset &cab = *m_dm.CabExistencias;
        if (!cab.isEmpty() && cab.fieldByName(QStringLiteral("DATA")).asDate() == FechaEdt->date())
            return;
        // Shows the stored document of the new date or starts one. If a new header was already
        // open and no document exists, BuscaDocumento leaves that header alone, so its date is
        // written just below.
        BuscaDocumento(true);
        RunDataAction([&] {
            data::Dataset &c = *m_dm.CabExistencias;
            if (c.state() == data::DatasetState::Insert)
                c.fieldByName(QStringLiteral("DATA")).setAsDateTime(FechaEdt->date());
        });
    });

    // The controls whose focus changes eventFilter follows. The date box is not among them, so
    // moving to it does not store a new header, and the date can still be changed first.
    for (QWidget *w : std::initializer_list<QWidget *>{BuscaObras, MovimientosGrd, BuscaCodiMatEdt, CantidadEdt, PCompraEdt,
                                                      DescuentoEdt, PFacturaEdt, UbicacionEdt, ProveedorEdt, AlbaranEdt,
                                                      NumPresupCombo, TipoParteCombo})
        w->installEventFilter(this);

    // Moving to another header matters as much as a change of state, since the buttons depend on
    // whether there is a record and on its TIPO. The lines below need only their state, because
    // their two buttons depend on nothing else.
    connect(cab, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c == data::Dataset::Change::State || c == data::Dataset::Change::Scroll)
            estadoCabecera();
    });
    connect(det, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c == data::Dataset::Change::State)
            estadoLineas();
    });

    widgets::SigueIntroTab(this, dm.Configuracion);
    // The window's own keys, before the control with the focus and the main window's shortcuts
    // of the same keys (F4 opens a works there, Ctrl+N starts one).
    m_doc->SetWindowKeys({Qt::Key_F3, Qt::Key_F4, Qt::Key_F10, Qt::CTRL | Qt::Key_F12, Qt::CTRL | Qt::Key_D,
                          Qt::CTRL | Qt::Key_Delete, Qt::CTRL | Qt::Key_G, Qt::CTRL | Qt::Key_N},
                         [this](QKeyEvent *e) { TeclaVentana(e); });
    SetDataSource(cab);
    AddEditDataset(det);
    SearchHandler = [this] { BuscaMovimientos(); };
    // Registers this window as the one purchasing::FrmMovimientosAlmacen() answers. closeEvent and
    // the destructor withdraw it, so that no pointer to a destroyed window is left behind.
    purchasing::EstableceVentanaAlmacen(this);
}

TFrmMovimientosAlmacen::~TFrmMovimientosAlmacen()
{
    // The registration is withdrawn only if it is still this window's. By now closeEvent may have
    // cleared it, or another window may have taken it.
    if (purchasing::FrmMovimientosAlmacen() == this)
        purchasing::EstableceVentanaAlmacen(nullptr);
}

bool TFrmMovimientosAlmacen::EsFormaActiva() const
{
    if (!FrmMain || !FrmMain->MdiArea)
        return isActiveWindow();
    // The main area holds subwindows that wrap the forms, so the comparison is with the parent
    // widget and not with this window. Without a main window, the answer is Qt's own active-window
    // test.
    return FrmMain->MdiArea->activeSubWindow() == parentWidget();
}

QString TFrmMovimientosAlmacen::ObraVentana() const
{
    // Reads the works from the box and not from the header, so it can run ahead of the stored OBRA
    // until ObraTecleada or SaleDeObra writes it.
    return works::CodigoObraDeCaja(BuscaObras->currentText());
}

QString TFrmMovimientosAlmacen::ProyectoVentana() const
{
    // The combo's index is also the index in m_proyectos, as llenaProyectos fills both in the same
    // order. With nothing selected the index is -1 and the answer is an empty string.
    const int i = NumPresupCombo->currentIndex();
    return i >= 0 && i < m_proyectos.size() ? m_proyectos[i].numPre : QString();
}

void TFrmMovimientosAlmacen::CodigoRechazado()
{
    BuscaCodiMatEdt->setFocus();
}

void TFrmMovimientosAlmacen::CodigoResuelto(const QString &)
{
}

void TFrmMovimientosAlmacen::LineaGuardada()
{
    MovimientosGrd->viewport()->update();
}

QString TFrmMovimientosAlmacen::tipoObra(const QString &obra)
{
    const QString t =
        m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("TIPO")).toString().trimmed();
    // A works with no type, with type "0" or not found at all counts as "A", the first value of
    // kValoresParte. A works of type "P" keeps "P".
    return t.isEmpty() || t == QLatin1String("0") ? QStringLiteral("A") : t;
}

void TFrmMovimientosAlmacen::llenaProyectos(const QString &obra)
{
    // The old list goes first, so that a missing works or a missing project service leaves the
    // combo empty and not showing the projects of the previous works.
    m_proyectos.clear();
    NumPresupCombo->clear();
    const auto &lista = serviciosPartes().proyectosObra;
    if (!obra.isEmpty() && lista) {
        bool accBase = false;
        RunDataAction([&] {
            data::Dataset *c = m_dm.Configuracion;
            accBase = c && c->active() && !c->isEmpty() && c->fieldByName(QStringLiteral("ACCBASE")).asBoolean();
            QString nombre;
            const QString carpeta = works::CarpetaDeCodigoObra(m_dm, obra, &nombre);
            // The works' own file is opened only when the general configuration leaves ACCBASE
            // off: either of the two is enough to switch it on. A file without that field, or with
            // no record, leaves it off.
            if (!accBase && !carpeta.isEmpty()) {
                // The connection is declared before the table that uses it, so it is destroyed
                // after it. Both close at the end of this block.
                data::Connection con(carpeta);
                data::Table ficha(con, QStringLiteral("FITPRE.DBF"));
                ficha.open();
                accBase = !ficha.isEmpty() && ficha.findField(QStringLiteral("ACCBASE"))
                          && ficha.fieldByName(QStringLiteral("ACCBASE")).asBoolean();
            }
            // Project "0000" is kept whatever its state; the others are kept only with an empty
            // state or state "D". So "0003" in state "D" is offered, and in state "F" it is left
            // out.
            for (const ProyectoObra &p : lista(obra, QString(), accBase))
                if (p.numPre == QLatin1String("0000") || p.estado.isEmpty() || p.estado == QLatin1String("D"))
                    m_proyectos << p;
        });
    }
    // One item per project, in the same order, because ProyectoVentana and EligeProyecto turn the
    // combo's index straight into a position in m_proyectos.
    for (const ProyectoObra &p : std::as_const(m_proyectos))
        NumPresupCombo->addItem(p.denomPre + QLatin1Char(' ') + p.numPre);
    // True when there is a project besides "0000". With "0000" alone the label is greyed but the
    // combo and its search button still work; with no projects all three are disabled.
    const bool hay = std::any_of(m_proyectos.begin(), m_proyectos.end(),
                                 [](const ProyectoObra &p) { return p.numPre != QLatin1String("0000"); });
    PresupLbl->setEnabled(hay);
    NumPresupCombo->setEnabled(hay || !m_proyectos.isEmpty());
    BuscaPresupBtn->setEnabled(hay || !m_proyectos.isEmpty());
}

void TFrmMovimientosAlmacen::Prepara(int tipo)
{
    CabeceraSalida = false;
    // Set before anything else is touched: the slots and state methods that run during the changes
    // below, such as the one for the works box, read the kind from here.
    TipoMovimiento_ = tipo;
    setWindowTitle(kCaption + kSufijos.value(tipo));
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(windowTitle());
    const bool obra = conObra(tipo);
    BuscaObras->setVisible(obra);
    BuscaObrasBtn->setVisible(obra);
    NombreObraTxt->setVisible(obra);
    ObraLbl->setVisible(obra || tipo == 4);
    if (!obra)
        BuscaObras->setEditText(QString());
    // For kinds without a works, the project and type boxes drop out of the Tab order and a click
    // does not focus them.
    for (QWidget *w : std::initializer_list<QWidget *>{NumPresupCombo, TipoParteCombo})
        w->setFocusPolicy(obra ? Qt::StrongFocus : Qt::NoFocus);
    const bool entrada = tipo == 0;
    UbicaLbl->setVisible(entrada);
    UbicacionEdt->setVisible(entrada);
    ActualizaPreciosChk->setVisible(entrada);
    if (data::Field *u = m_dm.DetExistencias->findField(QStringLiteral("UBICA")))
        u->setReadOnly(false);
    FechaEdt->setFocus();

    RunDataAction([&] {
        data::Dataset &c = *m_dm.CabExistencias;
        // A header still being typed is dropped here without asking. A caller that wants to keep
        // it has to store it before calling Prepara.
        if (c.editing())
            c.cancel();
        // The key used below holds works, kind and date in this order, so the index must match.
        // BuscaDocumento later relies on it too, when it positions this same table.
        if (c.indexFieldNames() != QLatin1String("OBRA;TIPO;DATA"))
            c.setIndexFieldNames(QStringLiteral("OBRA;TIPO;DATA"));
        // The works in the key is empty for all kinds. For an entry of the date in the box this
        // finds that day's document; if none matches, a new header is started with that date and
        // kind.
        if (!c.findKey({QString(), QString::number(tipo), FechaEdt->date()})) {
            c.append();
            c.fieldByName(QStringLiteral("DATA")).setAsDateTime(FechaEdt->date());
            c.fieldByName(QStringLiteral("TIPO")).setAsString(QString::number(tipo));
            // With the box empty, a new header takes the works currently in use in the program,
            // when there is one.
            if (obra && ObraVentana().isEmpty() && !m_dm.ObraActual.trimmed().isEmpty())
                c.fieldByName(QStringLiteral("OBRA")).setAsString(m_dm.ObraActual.trimmed());
        }
    });
    if (obra) {
        // The box follows the header just found or started. The projects are loaded explicitly
        // because the box's own handler ignores codes shorter than eight characters.
        const QString o = m_dm.CabExistencias->fieldByName(QStringLiteral("OBRA")).asString();
        BuscaObras->setEditText(o);
        llenaProyectos(o);
    }
    estadoCabecera();
    estadoLineas();
}

void TFrmMovimientosAlmacen::BuscaDocumento(bool creaSiFalta)
{
    // For kinds 0 and 4 the works is left empty whatever the box holds, to match how their headers
    // are stored.
    const QString obra = conObra(TipoMovimiento_) ? ObraVentana() : QString();
    const QString tipo = QString::number(TipoMovimiento_);
    RunDataAction([&] {
        data::Dataset &aux = *m_dm.CabExistenciasAux;
        bool existe = false;
        {
            // The search runs on the auxiliary table, so the header on screen does not move until
            // a match is known. The guard puts that table back as it was at the end of the block.
            data::CursorGuard keep(aux);
            // Any filter is lifted and the table reread, so that the document is found even if a
            // filter hid it or it was stored after the last read.
            aux.setFiltered(false);
            aux.setIndexFieldNames(QStringLiteral("OBRA;TIPO;DATA"));
            aux.refresh();
            existe = aux.findKey({obra, tipo, FechaEdt->date()});
        }
        data::Dataset &c = *m_dm.CabExistencias;
        if (existe) {
            // The same document is already on screen and not being edited: returning here avoids a
            // reread that could disturb a line being typed.
            if (!c.editing() && !c.isEmpty() && c.fieldByName(QStringLiteral("OBRA")).asString() == obra
                && c.fieldByName(QStringLiteral("TIPO")).asString() == tipo
                && c.fieldByName(QStringLiteral("DATA")).asDate() == FechaEdt->date())
                return;   // already shown
            // The stored document wins over a header being typed, which is cancelled before the
            // table is reread and positioned.
            if (c.editing())
                c.cancel();
            c.refresh();
            c.findKey({obra, tipo, FechaEdt->date()});
            return;
        }
        // An open header is left as it is, so the caller has to write its new date or works. With
        // creaSiFalta false and no match, nothing changes at all.
        if (creaSiFalta && !c.editing()) {
            c.append();
            c.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
            c.fieldByName(QStringLiteral("DATA")).setAsDateTime(FechaEdt->date());
            c.fieldByName(QStringLiteral("OBRA")).setAsString(obra);
        }
    });
}

bool TFrmMovimientosAlmacen::ObraTecleada(const QString &codigo)
{
    data::Dataset &c = *m_dm.CabExistencias;
    // Applies only while a header is being typed. For a stored document in plain view the answer
    // is false and nothing is written, so editing the box text does not alter it.
    if (!c.editing())
        return false;
    const QVariant existe = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {codigo}, QStringLiteral("NUMP"));
    if (!existe.isValid() || existe.isNull()) {
        data::prompt().error(QStringLiteral("La obra ") + codigo + QStringLiteral(" no existe (01CH)"), data::caption::ErrorDatos);
        BuscaObras->setFocus();
        return false;
    }
    // If this works already has a document of this kind and date, it replaces the new header. The
    // header is then no longer being edited, and the action below returns without writing
    // anything.
    BuscaDocumento(false);
    llenaProyectos(codigo);
    return RunDataAction([&] {
        if (!c.editing())
            return;
        c.fieldByName(QStringLiteral("DATA")).setAsDateTime(FechaEdt->date());
        const QString tipo = tipoObra(codigo);
        c.fieldByName(QStringLiteral("TIPPART")).setAsString(tipo);
        c.fieldByName(QStringLiteral("OBRA")).setAsString(codigo);
        if (!m_proyectos.isEmpty())
            c.fieldByName(QStringLiteral("NUMPRE")).setAsString(m_proyectos.first().numPre);
        // The first project of the works is the default, in the combo as in the header. A line
        // already being inserted gets it as well, so that header and line agree.
        NumPresupCombo->setCurrentIndex(m_proyectos.isEmpty() ? -1 : 0);
        data::Dataset &l = *m_dm.DetExistencias;
        if (l.state() == data::DatasetState::Insert && !m_proyectos.isEmpty())
            l.fieldByName(QStringLiteral("NUMPRE")).setAsString(m_proyectos.first().numPre);
    });
}

bool TFrmMovimientosAlmacen::SaleDeObra()
{
    // Checks the works when its box is left, and answers whether the user may go on. Blank, "E"
    // and "N" states can end with the works put in progress, "F" and "R" are refused, and other
    // states such as "C" pass without a question.
    const QString codigo = ObraVentana();
    if (!conObra(TipoMovimiento_))
        return true;
    // With no code the search is opened, and its result goes through the same checks by calling
    // this method again. The second call has a code, so it does not come back here; closing the
    // search without a choice answers false.
    if (codigo.isEmpty()) {
        works::BuscaCodigoObra(this, *BuscaObras, m_dm);
        return !ObraVentana().isEmpty() && ObraTecleada(ObraVentana()) && SaleDeObra();
    }
    data::Dataset &obras = *m_dm.ObrasAux;
    const QVariant existe = obras.lookup(QStringLiteral("NUMP"), {codigo}, QStringLiteral("NUMP"));
    if (!existe.isValid() || existe.isNull()) {
        data::prompt().error(QStringLiteral("La obra ") + codigo + QStringLiteral(" no existe (exit)"), data::caption::ErrorDatos);
        BuscaObras->setFocus();
        return false;
    }
    const QString estado = obras.lookup(QStringLiteral("NUMP"), {codigo}, QStringLiteral("ESTADO")).toString().left(1);
    // The common way out of a refusal: the box is emptied and gets the focus back, and a line
    // being typed is dropped. It answers false so that each branch can return it directly.
    auto rechaza = [this] {
        BuscaObras->setEditText(QString());
        BuscaObras->setFocus();
        RunDataAction([this] {
            if (m_dm.DetExistencias->editing())
                m_dm.DetExistencias->cancel();
        });
        return false;
    };
    auto enCurso = [&] {
        // A state that cannot be written is told; the works stays as it was and the box refuses it.
        return RunDataAction([&] {
            // The works table is shared, so its position and filter are restored when the block
            // ends. The filter has to be off, or the works could be hidden from locate.
            data::CursorGuard keep(obras);
            obras.setFiltered(false);
            if (!obras.locate(QStringLiteral("NUMP"), {codigo}))
                return;
            obras.edit();
            obras.fieldByName(QStringLiteral("ESTADO")).setAsString(QStringLiteral("C"));
            obras.post();
        });
    };
    // A works with no state is put in progress without asking, unlike "E" and "N" below, which
    // need the user's consent.
    if (estado.trimmed().isEmpty()) {
        if (!enCurso())
            return rechaza();
    } else if (estado == QLatin1String("E") || estado == QLatin1String("N")) {
        const QString como = estado == QLatin1String("E") ? QStringLiteral("En Estudio") : QStringLiteral("Pendiente de Inicio");
        if (!data::prompt().confirm(QStringLiteral("La obra está marcada como ") + como
                                        + QStringLiteral("\n\r¿ Desea modificar el estado a En Curso?"),
                                    QStringLiteral("Pregunta ")))
            return rechaza();
        if (!enCurso())
            return rechaza();
    } else if (estado == QLatin1String("F")) {
        data::prompt().message(data::MessageKind::Error, data::caption::Aviso,
                               QStringLiteral("La obra se encuentra finalizada. \n\rNo se pueden insertar partes en una obra Finalizada"),
                               data::Buttons::Ok);
        return rechaza();
    } else if (estado == QLatin1String("R")) {
        data::prompt().message(data::MessageKind::Error, data::caption::Aviso,
                               QStringLiteral("La obra se ha marcado como NO ACEPTADA.\n\rNo se pueden insertar partes en una obra en este estado"),
                               data::Buttons::Ok);
        return rechaza();
    }
    return RunDataAction([&] {
        data::Dataset &c = *m_dm.CabExistencias;
        // With no header open there is nothing to write. The header is also left alone while a
        // line is being inserted.
        if (!c.editing() || m_dm.DetExistencias->state() == data::DatasetState::Insert)
            return;
        c.fieldByName(QStringLiteral("OBRA")).setAsString(codigo);
        if (!m_proyectos.isEmpty())
            c.fieldByName(QStringLiteral("NUMPRE")).setAsString(m_proyectos.first().numPre);
        c.fieldByName(QStringLiteral("TIPPART")).setAsString(tipoObra(codigo));
    });
}

void TFrmMovimientosAlmacen::BuscaMaterial()
{
    data::Dataset &l = *m_dm.DetExistencias;
    // A material needs a line to go into, so in an empty document one is started first. This may
    // also store a header that was still new.
    if (l.isEmpty() && !l.editing())
        NuevaLinea();
    const auto &busca = core::servicios().compras.buscaMaterial;
    // An empty code means that nothing was chosen or that no material search is available; both
    // leave the line as it is.
    const QString codigo = busca ? busca(this, QString(), QString()) : QString();
    if (codigo.isEmpty())
        return;
    RunDataAction([&] {
        if (!l.editing())
            l.edit();
        l.fieldByName(QStringLiteral("CODART")).setAsString(codigo);
    });
    // The quantity box is next only if the line really holds a code after the assignment.
    if (!l.fieldByName(QStringLiteral("CODART")).asString().isEmpty())
        CantidadEdt->setFocus();
}

void TFrmMovimientosAlmacen::BuscaProveedor()
{
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), *m_dm.ProveedoresAux,
                                   GridColumns({{"CODI", 8, "CODIGO"}, {"NOM", 50, "NOMBRE"}}), QStringLiteral("CODI"),
                                   QStringLiteral("NOM"));
    // An invalid value means that no supplier was chosen. The test comes before the line is
    // opened, so cancelling the search does not put it in edit state.
    if (!c.isValid())
        return;
    RunDataAction([&] {
        data::Dataset &l = *m_dm.DetExistencias;
        if (!l.editing())
            l.edit();
        l.fieldByName(QStringLiteral("CODIPRO")).setAsString(c.toString());
    });
}

void TFrmMovimientosAlmacen::EligeProyecto(int index)
{
    if (index < 0 || index >= m_proyectos.size())
        return;
    RunDataAction([&] {
        data::Dataset &l = *m_dm.DetExistencias;
        // With no line stored or being typed there is no record to write the project to. The combo
        // still shows the choice, and NuevaLinea takes it from there.
        if (!l.active() || (l.isEmpty() && !l.editing()))
            return;
        if (!l.editing())
            l.edit();
        l.fieldByName(QStringLiteral("NUMPRE")).setAsString(m_proyectos[index].numPre);
    });
}

void TFrmMovimientosAlmacen::BuscaPresupuesto()
{
    if (m_proyectos.isEmpty())
        llenaProyectos(ObraVentana());
    QList<QStringList> filas;
    for (const ProyectoObra &p : std::as_const(m_proyectos))
        filas << QStringList{p.denomPre, p.numPre};
    const QVariant n = widgets::ChooseFromRows(this, QStringLiteral("Búsqueda de Presupuesto"),
                                               {{QStringLiteral("DENOMPRE"), 50, QStringLiteral("DENOMINACION"), 120},
                                                {QStringLiteral("NUMPRE"), 6, QStringLiteral("N.PRY"), 4}},
                                               filas, QStringLiteral("NUMPRE"), QStringLiteral("NUMPRE"));
    if (!n.isValid())
        return;
    for (int i = 0; i < m_proyectos.size(); ++i)
        if (m_proyectos[i].numPre == n.toString()) {
            // setCurrentIndex does not raise the signal that a user's choice does, so the line's
            // project is written by the explicit call that follows.
            NumPresupCombo->setCurrentIndex(i);
            EligeProyecto(i);
        }
}

void TFrmMovimientosAlmacen::SaleDeCabecera()
{
    // Set before the post, so that a change to the works box while the header is being stored does
    // not start another lookup.
    CabeceraSalida = true;
    data::Dataset &c = *m_dm.CabExistencias;
    // When the header cannot be stored it stays in edit state and the rest is skipped. NuevaLinea
    // checks for exactly that before adding a line.
    if (!RunDataAction([&] {
            if (c.editing())
                c.post();
        }))
        return;
    if (conObra(TipoMovimiento_) && m_proyectos.isEmpty())
        llenaProyectos(ObraVentana());
    estadoCabecera();
    estadoLineas();
}

void TFrmMovimientosAlmacen::estadoCabecera()
{
    data::Dataset &c = *m_dm.CabExistencias;
    // A header being inserted is not "vacio", even in an empty table: the line panel must stay
    // visible for it, while print, delete, new and notes wait until it is stored.
    const bool nuevo = c.state() == data::DatasetState::Insert;
    const bool vacio = !c.active() || (c.isEmpty() && !c.editing());
    for (QAction *a : {ImprimirBtn, BorrarBtn, NuevoDocBtn, ObservBtn})
        a->setEnabled(!nuevo && !vacio);
    // Entries are left out because this button brings the document's data to the work reports, and
    // an entry belongs to no works.
    ActualizarBtn->setEnabled(!nuevo && !vacio && c.fieldByName(QStringLiteral("TIPO")).asString() != Entrada);
    // A header that is not stored has no lines of its own yet, so the grid is detached until it
    // is.
    MovimientosGrd->SetDataSource(nuevo ? nullptr : m_dm.DetExistencias);
    // The line panel is there from the start: a box of it entered stores the new header
    // first. Only while a new header of a kind that takes a works has none yet can nothing be
    // typed there (the header could not be stored).
    LineaPanel->setVisible(!vacio);
    LineaPanel->setEnabled(!nuevo || !(conObra(TipoMovimiento_) && ObraVentana().isEmpty()));
    m_doc->BlinkNumber(NumeroTxt, nuevo);
}

void TFrmMovimientosAlmacen::estadoLineas()
{
    data::Dataset &l = *m_dm.DetExistencias;
    // The two buttons exclude each other: while a line is being typed it can be saved but no other
    // can be started, and the reverse once it is stored or cancelled.
    GuardarBtn->setEnabled(l.editing());
    NuevoBtn->setEnabled(!l.editing());
}

void TFrmMovimientosAlmacen::NuevoDocumento()
{
    // If the user keeps the pending changes, the document on screen stays and no new one is
    // started.
    if (!ConfirmPendingEdits())
        return;
    CabeceraSalida = false;
    // The box is set to today first, since the new header takes its date from it a few lines
    // below.
    FechaEdt->setDate(QDate::currentDate());
    RunDataAction([&] {
        data::Dataset &l = *m_dm.DetExistencias;
        // The open line is dropped before its header, so that no line is left in edit state when
        // the header changes under it.
        if (l.editing())
            l.cancel();
        data::Dataset &c = *m_dm.CabExistencias;
        if (c.editing())
            c.cancel();
        c.append();
        c.fieldByName(QStringLiteral("DATA")).setAsDateTime(FechaEdt->date());
        c.fieldByName(QStringLiteral("TIPO")).setAsString(QString::number(TipoMovimiento_));
        // For kind 4 this writes an empty works, because Prepara cleared the box for the kinds
        // without one.
        if (TipoMovimiento_ != 0)
            c.fieldByName(QStringLiteral("OBRA")).setAsString(ObraVentana());
    });
    if (BuscaObras->isVisible() && m_dm.ObraActual.trimmed().isEmpty())
        BuscaObras->setEditText(QString());
    FechaEdt->setFocus();
}

void TFrmMovimientosAlmacen::NuevaLinea()
{
    data::Dataset &c = *m_dm.CabExistencias;
    if (c.editing())
        SaleDeCabecera();
    // Still editing here means that the header could not be stored. No line is added then, as it
    // would have no document to belong to.
    if (c.editing() || c.isEmpty())
        return;
    RunDataAction([&] {
        data::Dataset &l = *m_dm.DetExistencias;
        l.checkBrowseMode();
        l.append();
        // The project selected in the combo is used only if the new line did not already come with
        // one.
        if (conObra(TipoMovimiento_) && l.fieldByName(QStringLiteral("NUMPRE")).asString().isEmpty())
            l.fieldByName(QStringLiteral("NUMPRE")).setAsString(ProyectoVentana());
    });
    BuscaCodiMatEdt->setFocus();
}

void TFrmMovimientosAlmacen::GuardaLinea()
{
    data::Dataset &l = *m_dm.DetExistencias;
    // A direct return from the warehouse to a supplier cannot be stored without the supplier. The
    // check is made before the line is touched, so it stays open with everything typed in it.
    if (TipoMovimiento_ == 4 && ProveedorEdt->text().trimmed().isEmpty()) {
        data::prompt().error(QStringLiteral("El código del proveedor NO puedes estar en blanco"), data::caption::Error);
        ProveedorEdt->setFocus();
        return;
    }
    // Tells a line that was stored from an action that ended without an error but found nothing to
    // save. The steps after the post need both this flag and ok.
    bool guardada = false;
    QString codigo;
    double pcost = 0, pvp = 0;
    const bool ok = RunDataAction([&] {
        if (!l.editing())
            return;
        data::Dataset &c = *m_dm.CabExistencias;
        // The line's date is brought into step with its header's; it is written only when the two
        // differ.
        const QDate data = c.fieldByName(QStringLiteral("DATA")).asDate();
        if (l.fieldByName(QStringLiteral("FECHA")).asDate() != data)
            l.fieldByName(QStringLiteral("FECHA")).setAsDateTime(data);
        // A code typed in the box may not have reached the field yet, for instance when saving
        // from the menu, so it is taken from the box if the field is blank.
        if (l.fieldByName(QStringLiteral("CODART")).asString().isEmpty() && !BuscaCodiMatEdt->text().trimmed().isEmpty())
            l.fieldByName(QStringLiteral("CODART")).setAsString(BuscaCodiMatEdt->text().trimmed());
        l.fieldByName(QStringLiteral("TIPO")).setAsString(QString::number(TipoMovimiento_));
        if (TipoMovimiento_ == 4) {
            data::Field &ud = l.fieldByName(QStringLiteral("UD"));
            // Goods returned to the supplier leave the warehouse, so the quantity is stored as
            // negative whatever sign was typed: 5 and -5 both become -5.
            ud.setAsFloat(-std::abs(ud.asFloat()));
        }
        // Kept before the post for the price update, which runs as a separate action once the line
        // is safely stored. If it fails, the line remains.
        codigo = l.fieldByName(QStringLiteral("CODART")).asString();
        pcost = l.fieldByName(QStringLiteral("PCOST")).asFloat();
        pvp = l.fieldByName(QStringLiteral("PVP")).asFloat();
        l.post();
        guardada = !l.editing();
    });
    // Only a line that was stored updates its material's prices.
    if (ok && guardada && TipoMovimiento_ == 0 && ActualizaPreciosChk->isChecked())
        RunDataAction([&] {
            if (auto *r = purchasing::ReglasDeAlmacen(m_dm))
                r->ActualizaPreciosMaterial(codigo, pcost, pvp);
        });
    // The button is enabled again by then, since estadoLineas ran when the line left the edit
    // state. Pressing it starts the next line, so several can be typed in a row.
    if (ok && guardada)
        NuevoBtn->setFocus();
    MovimientosGrd->viewport()->update();
}

void TFrmMovimientosAlmacen::EliminaLinea()
{
    RunDataAction([this] {
        data::Dataset &l = *m_dm.DetExistencias;
        // A line that was never stored is only cancelled: there is no record to delete.
        if (l.state() == data::DatasetState::Insert) {
            l.cancel();
            return;
        }
        if (!l.isEmpty())
            l.deleteRecord();
    });
    BuscaCodiMatEdt->setFocus();
}

void TFrmMovimientosAlmacen::BorraDocumento()
{
    RunDataAction([this] {
        data::Dataset &c = *m_dm.CabExistencias;
        // A new header has nothing stored to delete, so the command does nothing for it.
        if (c.state() == data::DatasetState::Insert || c.isEmpty())
            return;
        c.deleteRecord();
    });
    estadoCabecera();
}

void TFrmMovimientosAlmacen::BuscaMovimientos()
{
    RunDataAction([this] {
        data::Dataset &c = *m_dm.CabExistencias;
        // A header not yet stored is put aside before the search opens. The ways out without a
        // choice call BuscaDocumento(true) to bring a document back.
        if (c.state() == data::DatasetState::Insert)
            c.cancel();
    });
    TFrmBuscaMovimientos dlg(m_dm, TipoMovimiento_, this);
    if (dlg.Grid->DataSource() && dlg.Grid->DataSource()->isEmpty()) {
        data::prompt().error(QStringLiteral("No hay Documento de Movimientos en el fichero"), data::caption::ErrorDatos);
        BuscaDocumento(true);
        estadoCabecera();
        return;
    }
    if (const QScreen *s = screen()) {
        const QRect r = s->availableGeometry();
        dlg.adjustSize();
        // Places the dialog in the bottom right corner of the screen's free area, 5 pixels from
        // the right and 30 from the bottom, which helps keep the document behind it in view.
        dlg.move(r.right() - dlg.width() - 5, r.bottom() - dlg.height() - 30);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.Elegido() < 0) {
        // The new document the search put aside is not left for whatever header the table
        // then stood on (a document of another kind): the window goes back to its kind's
        // document of the date, or starts it again.
        BuscaDocumento(true);
        estadoCabecera();
        return;
    }
    // The document chosen is the one shown, also when others share its works, kind and date.
    RunDataAction([&] {
        data::Dataset &c = *m_dm.CabExistencias;
        if (c.editing())
            c.cancel();
        // The dialog reads a table of its own, so this one is reread first; the chosen document
        // may have been stored after its last read.
        c.refresh();
        if (!c.locate(QStringLiteral("NUM"), {dlg.Elegido()}))
            return;
        // Set before the works is put in the box, so that the box's handler does not treat it as
        // typed. Changing the date from code does not raise editingFinished either, so no second
        // search starts.
        CabeceraSalida = true;
        FechaEdt->setDate(c.fieldByName(QStringLiteral("DATA")).asDate());
        if (conObra(TipoMovimiento_)) {
            const QString o = c.fieldByName(QStringLiteral("OBRA")).asString();
            BuscaObras->setEditText(o);
            llenaProyectos(o);
        }
    });
    estadoCabecera();
    MovimientosGrd->setFocus();
}

void TFrmMovimientosAlmacen::Actualiza()
{
    data::Dataset &c = *m_dm.CabExistencias;
    if (c.editing() || c.isEmpty())
        return;
    HourglassGuard wait;
    data::Dataset &l = *m_dm.DetExistencias;
    // Kept before the update because the lines are reread afterwards. The user returns to the same
    // line if it still exists.
    const data::Bookmark donde = l.bookmark();
    RunDataAction([&] {
        if (auto *r = purchasing::ReglasDeAlmacen(m_dm))
            r->ActualizaDocumento(c.fieldByName(QStringLiteral("NUM")).asInteger());
        l.refresh();
        if (donde && l.bookmarkValid(donde))
            l.gotoBookmark(donde);
    });
    MovimientosGrd->viewport()->update();
}

void TFrmMovimientosAlmacen::Observaciones()
{
    data::Dataset &c = *m_dm.CabExistencias;
    if (c.state() == data::DatasetState::Insert || c.isEmpty())
        return;
    TFrmNotasDBGeneral notas(this);
    notas.setWindowTitle(QStringLiteral("Observaciones Movimiento Almacén - Doc. nº ") + NumeroTxt->text().trimmed()
                         + QStringLiteral(" [") + FechaEdt->text() + QStringLiteral("]"));
    // The memo edits the NOTAS field of the open header directly, with no copy of the text:
    // accepting posts the record and closing otherwise cancels the edit.
    notas.DBMemo1->SetDataSource(&c);
    notas.DBMemo1->SetDataField(QStringLiteral("NOTAS"));
    const int r = notas.exec();
    // Detached before the post or cancel, so that the memo no longer follows the header when its
    // state changes.
    notas.DBMemo1->SetDataSource(nullptr);
    RunDataAction([&] {
        if (r == QDialog::Accepted && c.editing())
            c.post();
        else if (c.state() == data::DatasetState::Edit)
            c.cancel();
    });
}

QStringList TFrmMovimientosAlmacen::AlbaranTexto()
{
    QStringList out;
    data::Dataset &c = *m_dm.CabExistencias;
    data::Dataset *cfg = m_dm.Configuracion;
    // Without an open configuration or with no record in it, the first line is left blank and the
    // rest of the note keeps its place.
    out << ((cfg && cfg->active() && !cfg->isEmpty()) ? cfg->fieldByName(QStringLiteral("RAZONSOC")).asString() : QString());
    out << QStringLiteral("=====================");
    out << QStringLiteral("ALBARAN Nº ") + data::FormatFloat(QStringLiteral("###,###,##0"), c.fieldByName(QStringLiteral("NUM")).asInteger());
    out << QString();
    out << QStringLiteral("FECHA : ") + QLocale(QLocale::Spanish).toString(c.fieldByName(QStringLiteral("DATA")).asDate(), QLocale::ShortFormat)
               + QString(13, QLatin1Char(' ')) + c.fieldByName(QStringLiteral("TIPODOCUMENTO")).asString();
    const QString tipo = c.fieldByName(QStringLiteral("TIPO")).asString();
    if (tipo != Entrada)
        out << QStringLiteral("OBRA : ") + c.fieldByName(QStringLiteral("DENOMIN")).asString();
    out << QString();
    out << QStringLiteral("CODIGO             DESCRIPCION                                  CANT ");
    out << QString(69, QLatin1Char('-'));
    // Kinds without a sign of their own print the quantity as stored.
    const data::Field &fFactor = c.fieldByName(QStringLiteral("FACTOR"));
    // The sign printed depends on the kind: a stored quantity of 5 with a FACTOR of -1 is printed
    // as minus five.
    const double factor = fFactor.isNull() ? 1 : fFactor.asFloat();
    // A second table over the same file, limited to this document's number. Walking through it
    // leaves the lines grid on its current row.
    data::Table lineas(*m_dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
    lineas.setIndexFieldNames(QStringLiteral("NUM"));
    lineas.open();
    lineas.setRange({c.fieldByName(QStringLiteral("NUM")).asInteger()});
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const QString codigo = lineas.fieldByName(QStringLiteral("CODART")).asString();
        // A code that is no longer among the materials gives an empty unit and description; the
        // line is still printed with its code and quantity.
        const QString unidad = m_dm.MaterialesAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("UNIDAD")).toString().trimmed();
        const QString desc = m_dm.MaterialesAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("DESCRIPCIO")).toString().trimmed();
        // Fixed columns of 15, 4, 40 and 12 characters with single spaces after the first two, 73
        // in all. Longer texts are cut to fit, but the quantity is not, so a very long one widens
        // its row.
        out << codigo.leftJustified(15, QLatin1Char(' '), true) + QLatin1Char(' ') + unidad.rightJustified(4, QLatin1Char(' '), true)
                   + QLatin1Char(' ') + desc.leftJustified(40, QLatin1Char(' '), true)
                   + data::FormatFloat(QStringLiteral("###,###,##0.00"), lineas.fieldByName(QStringLiteral("UD")).asFloat() * factor)
                         .rightJustified(12, QLatin1Char(' '));
    }
    return out;
}

void TFrmMovimientosAlmacen::Imprime()
{
    data::Dataset &c = *m_dm.CabExistencias;
    if (c.state() == data::DatasetState::Insert || c.isEmpty())
        return;
    // A program running for the warehouse alone prints the plain text note on a printer chosen
    // here; otherwise the document goes to the report service.
    if (FrmMain && FrmMain->SoloAlmacen) {
        QPrinter printer;
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        // A fixed-width font is needed, because AlbaranTexto lines up its columns with spaces.
        const QFont font(QStringLiteral("Courier New"), 10);
        RunDataAction([&] { core::PrintString(AlbaranTexto(), &font, false, 1, 0, 0.6f, 0, 6, {}, {}, &printer); });
        return;
    }
    const auto &informe = core::servicios().informes.imprimeDocumentoAlmacen;
    // The empty name and hint mean that no particular report is requested. ImprimeInforme passes
    // both when one is picked from the menu.
    if (informe)
        informe(this, c.fieldByName(QStringLiteral("NUM")).asInteger(), QString(), QString());
    else
        data::prompt().error(QStringLiteral("No hay informes definidos para esta categoría [18]"), data::caption::ErrorDatos);
}

void TFrmMovimientosAlmacen::ImprimeInforme(const QString &nombre)
{
    data::Dataset &c = *m_dm.CabExistencias;
    const auto &informe = core::servicios().informes.imprimeDocumentoAlmacen;
    if (!informe || c.state() == data::DatasetState::Insert || c.isEmpty())
        return;
    QString pista;
    if (QMenu *menu = PrintMenu())
        for (QAction *a : menu->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == nombre)
                pista = a->toolTip();
    informe(this, c.fieldByName(QStringLiteral("NUM")).asInteger(), nombre, pista);
}

void TFrmMovimientosAlmacen::Activa()
{
    // The catalogue may have changed since the window was last active.
    auto *menu = findChild<QMenu *>(QStringLiteral("ImprimirMenu"), Qt::FindDirectChildrenOnly);
    // The menu is created once and then reused under its object name; its entries are cleared and
    // loaded again on each call.
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("ImprimirMenu"));
    }
    menu->clear();
    SetPrintMenu(CargaMenuInformes(18, menu, [this](const QString &nombre) { ImprimeInforme(nombre); }));
    // The connection is made a single time, as its handler calls Activa again. Without the flag
    // each activation would add one more connection, and the menu would be rebuilt more and more
    // often.
    if (!m_sigueActivacion && FrmMain && FrmMain->MdiArea) {
        m_sigueActivacion = true;
        connect(FrmMain->MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
            if (sub && sub->widget() == this)
                Activa();
        });
    }
}

void TFrmMovimientosAlmacen::AbreParteLinea()
{
    data::Dataset &l = *m_dm.DetExistencias;
    data::Dataset &c = *m_dm.CabExistencias;
    const auto &abreParte = core::servicios().partes.abreParte;
    if (!abreParte || l.isEmpty())
        return;
    const QString obra = c.fieldByName(QStringLiteral("OBRA")).asString();
    const QString presup = l.fieldByName(QStringLiteral("NUMPRE")).asString();
    const QString tipo = l.fieldByName(QStringLiteral("TIPPART")).asString();
    const QDate fecha = c.fieldByName(QStringLiteral("DATA")).asDate();
    // The report is looked up by works, project, type and date, not by the number the line
    // carries. That number appears only in the message when none is found.
    const QVariant n = m_dm.PartesAux->lookup(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"), {obra, presup, tipo, fecha},
                                              QStringLiteral("NUMPART"));
    if (!n.isValid() || n.isNull()) {
        data::prompt().error(QStringLiteral("El parte de trabajo [") + l.fieldByName(QStringLiteral("NUMPARTE")).displayText()
                                 + QStringLiteral("] NO existe"),
                             data::caption::ErrorDatos);
        return;
    }
    abreParte(obra, presup, tipo, fecha);
}

void TFrmMovimientosAlmacen::FichaMaterial()
{
    const QString codigo = BuscaCodiMatEdt->text().trimmed();
    // A code of fifteen zeros is treated like an empty box: no card is opened and no new material
    // is offered.
    if (codigo.isEmpty() || codigo == QLatin1String("000000000000000"))
        return;
    const auto &muestra = core::servicios().compras.muestraMaterial;
    if (!muestra)
        return;
    const QVariant existe = m_dm.MaterialesAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("CODI"));
    if (existe.isValid() && !existe.isNull()) {
        muestra(codigo, false, false);
        return;
    }
    // An unknown code leads to a new card only if the user agrees. The card starts without the
    // code typed here, since an empty one is passed.
    if (data::prompt().confirm(QStringLiteral("El codigo de material no existe, ¿Desea crearlo ?")))
        muestra(QString(), true, false);
}

void TFrmMovimientosAlmacen::borraVacio()
{
    // A stored document left without lines goes without asking.
    RunDataAction([this] {
        data::Dataset &c = *m_dm.CabExistencias;
        if (c.state() == data::DatasetState::Insert)
            c.cancel();
        // If the header is still open after the cancel, or there is no header at all, nothing may
        // be deleted.
        if (c.editing() || c.isEmpty())
            return;
        data::Dataset &l = *m_dm.DetExistencias;
        // Reread first, so that lines stored since the last read count and a document that has
        // some is kept.
        l.refresh();
        if (!l.isEmpty())
            return;
        // The tag is set to 1 just for this deletion, to suppress the question, and the guard puts
        // the old value back even if the deletion fails.
        data::TagGuard<data::Dataset> sinPregunta(c, 1);
        c.deleteRecord();
    });
}

void TFrmMovimientosAlmacen::TeclaVentana(QKeyEvent *e)
{
    // The main window's record buttons work on the headers, as its navigator does here.
    NavigationBar *barra = FrmMain ? FrmMain->DBNavegacionBar : nullptr;
    // Looks at the key alone, without Ctrl. That works because callers pass only the combinations
    // given to SetWindowKeys: a plain N or D typed in a box does not get here.
    switch (e->key()) {
    case Qt::Key_F3:
        // The search of the box with the focus; elsewhere, the documents'.
        if (!m_doc->SearchFocused())
            BuscaMovimientos();
        break;
    case Qt::Key_F4:
        // Entries and warehouse returns have no works to choose.
        if (conObra(TipoMovimiento_))
            BuscaObrasBtn->click();
        break;
    case Qt::Key_F10:
        Observaciones();
        break;
    case Qt::Key_F12:
        Imprime();
        break;
    case Qt::Key_N:
        NuevoDocumento();
        break;
    case Qt::Key_G:
        // Saving goes through the main window's navigation bar when there is one, so the shortcut
        // and the button behave alike. On its own, the window settles the header directly.
        if (barra)
            barra->AcGuardar->trigger();
        else
            RunDataAction([this] { m_dm.CabExistencias->checkBrowseMode(); });
        break;
    case Qt::Key_D:
    case Qt::Key_Delete:
        if (barra)
            barra->AcBorrarRegistre->trigger();
        else
            BorraDocumento();
        break;
    default:
        break;
    }
}

void TFrmMovimientosAlmacen::keyPressEvent(QKeyEvent *e)
{
    if (m_doc->IsWindowKey(e)) {
        TeclaVentana(e);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // With a line being typed, Escape only asks about it and the window stays open whatever
        // the answer. Another Escape closes the window once no line is pending.
        if (m_dm.DetExistencias->editing()) {
            ConfirmPendingEdits();
            return;
        }
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

bool TFrmMovimientosAlmacen::eventFilter(QObject *o, QEvent *e)
{
    // Qt announces the loss of focus before the gain by the next control, so the works is checked
    // and written to the header before the block below can store it.
    if (e->type() == QEvent::FocusOut && o == BuscaObras && !m_cerrando && conObra(TipoMovimiento_)) {
        // Leaving for another control of the header keeps the header; the lines come after.
        if (!ObraVentana().isEmpty())
            SaleDeObra();
    }
    if (e->type() == QEvent::FocusIn && o != BuscaObras && !m_cerrando) {
        data::Dataset &c = *m_dm.CabExistencias;
        // Entering a line control stores the open header first, since lines need a stored
        // document. A header that still lacks its works is left open.
        if (c.editing() && !(conObra(TipoMovimiento_) && ObraVentana().isEmpty()))
            SaleDeCabecera();
    }
    return TMdiChild::eventFilter(o, e);
}

void TFrmMovimientosAlmacen::closeEvent(QCloseEvent *e)
{
    // Set before any question is shown: dialogs move the focus, and eventFilter would otherwise
    // check the works or store the header while the window is closing.
    m_cerrando = true;
    CabeceraSalida = true;
    // A Tag of -1 closes without asking. If the user chooses to stay, the closing flag is lowered
    // again so that eventFilter resumes its work.
    if (Tag != -1 && m_dm.DetExistencias->editing() && !ConfirmPendingEdits()) {
        m_cerrando = false;
        e->ignore();
        return;
    }
    // Runs only once closing is certain, as it discards a new header and deletes a stored one that
    // has no lines.
    borraVacio();
    m_doc->BlinkNumber(NumeroTxt, false);
    purchasing::EstableceVentanaAlmacen(nullptr);
    TMdiChild::closeEvent(e);
}

// --- Document search -------------------------------------------------------------------------

TFrmBuscaMovimientos::TFrmBuscaMovimientos(TDMGeneral &dm, int tipo, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    static const QStringList titulos{QStringLiteral("Búsqueda de Movimientos [Entradas]"),
                                     QStringLiteral("Búsqueda de Movimientos [Salidas]"),
                                     QStringLiteral("Búsqueda de Movimientos [Dev. Obra]"),
                                     QStringLiteral("Búsqueda de Movimientos [Dev.Directas de Obra]"),
                                     QStringLiteral("Búsqueda de Movimientos [Dev.Directas de Almacén]")};
    setObjectName(QStringLiteral("FrmBuscaMovimientos"));
    setWindowTitle(titulos.value(tipo));
    // A table of its own, so moving through the list does not move the document behind the dialog.
    // It is a child of the dialog and goes with it.
    auto *docs = new data::Table(*dm.BravonettaGeneral, QStringLiteral("CabExistencias.dbf"), QStringLiteral("CabExistencias"), this);
    docs->addLookupField(QStringLiteral("DENOMINACION"), data::FieldType::String, 42, QStringLiteral("OBRA"), *dm.DenomObras,
                         QStringLiteral("NUMP"), QStringLiteral("DENOM"));
    // The kind comes first in the index, so the range below limits the list to one kind, sorted by
    // number. It opens on the last row, the highest number.
    docs->setIndexFieldNames(QStringLiteral("TIPO;NUM"));
    docs->open();
    docs->setRange({QString::number(tipo)});
    docs->last();

    Grid = new DBGrid(this);
    Grid->SetDesignColumns(GridColumns({{"NUM", 10, "NUM"}, {"DATA", 10, "FECHA"}, {"OBRA", 9, "OBRA"}, {"DENOMINACION", 42, "DENOMINACION"}}));
    Grid->SetDataSource(docs);
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    NumeroEdt = new QLineEdit(this);
    // Nine digits at most, which always fit in an int, so the conversion while typing cannot
    // overflow.
    NumeroEdt->setValidator(new QIntValidator(0, 999999999, NumeroEdt));
    EncontradoLbl = new QLabel(QStringLiteral(" Encontrado "), this);
    QPalette p = EncontradoLbl->palette();
    p.setColor(QPalette::WindowText, QColor(Qt::darkGreen));
    EncontradoLbl->setPalette(p);
    EncontradoLbl->setVisible(false);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Grid, 1);
    auto *h = new QHBoxLayout;
    h->addWidget(Etiqueta(QStringLiteral("&Número de Documento : "), NumeroEdt, this));
    h->addWidget(NumeroEdt);
    h->addWidget(EncontradoLbl);
    h->addStretch();
    h->addWidget(AceptarBtn);
    h->addWidget(CancelarBtn);
    lay->addLayout(h);
    resize(560, 360);

    // Shared by the button and the double click. With no documents it does nothing, and the dialog
    // stays open.
    auto acepta = [this, docs] {
        if (docs->isEmpty())
            return;
        m_elegido = docs->fieldByName(QStringLiteral("NUM")).asInteger();
        accept();
    };
    connect(AceptarBtn, &QPushButton::clicked, this, acepta);
    connect(Grid, &QAbstractItemView::doubleClicked, this, acepta);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(NumeroEdt, &QLineEdit::textEdited, this, [this, docs](const QString &t) {
        bool ok = false;
        const int n = t.toInt(&ok);
        // Moves the list to the number while it is typed, within the same kind: the key is the
        // kind of the current row plus the number. An emptied box does not convert, so the list
        // stays put and "Encontrado" is hidden.
        const bool hallado = ok && docs->findKey({docs->fieldByName(QStringLiteral("TIPO")).asString(), n});
        EncontradoLbl->setVisible(hallado);
    });
}

TFrmBuscaMovimientos::~TFrmBuscaMovimientos()
{
    // Grid and table are both children of the dialog. Detaching the grid first keeps it from using
    // the table while the children are being destroyed.
    Grid->SetDataSource(nullptr);
}

// --- Show routine ----------------------------------------------------------------------------

namespace purchasing {

TFrmMovimientosAlmacen *MuestraMovimientosAlmacen(QMdiArea *area, TDMGeneral &dm, int tipo)
{
    HourglassGuard wait;
    TFrmMovimientosAlmacen *w = FrmMovimientosAlmacenVentana;
    // A window already open on another kind is reused. Its open line is dropped here, and Prepara
    // then cancels the header if that is still being typed.
    if (w && w->TipoMovimiento_ != tipo) {
        // Another kind: the document shown so far is left as a stored one leaves the window.
        w->CabeceraSalida = true;
        RunDataAction([&dm] {
            if (dm.DetExistencias->editing())
                dm.DetExistencias->cancel();
        });
    }
    w = ShowMdiChild(area, FrmMovimientosAlmacenVentana, dm);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()); sub && area) {
        sub->move(0, 0);
        // Fills the visible area but for 4 pixels each way, starting from the top left corner.
        sub->resize(area->viewport()->size() - QSize(4, 4));
    }
    // Called on every opening, also for a window already on this kind, so it returns to the
    // document of the date in its box. It needs the window to exist and have its subwindow, whose
    // title it sets.
    w->Prepara(tipo);
    w->Activa();
    return w;
}

} // namespace purchasing
