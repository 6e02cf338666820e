#include "workreports/ui/TFrmPartes.h"

#include "widgets/WindowAccess.h"

#include "core/PimbrelData.h"
#include "core/Servicios.h"
#include "core/UsersModule.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DateEdit.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FormRows.h"
#include "workreports/ui/ImprimeParte.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/GridColumns.h"
#include "widgets/GridMarks.h"
#include "widgets/HourglassGuard.h"
#include "widgets/IntroTab.h"
#include "widgets/LookupDialog.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/MessageBox.h"
#include "workreports/MaterialesOtroProyecto.h"
#include "workreports/MueveLineas.h"
#include "workreports/AsignaCoste.h"
#include "workreports/NuevaAdministracion.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"
#include "workreports/ui/ControlesParte.h"
#include "workreports/ui/PersonalVentanas.h"
#include "workreports/ui/TFrmBusquedaPartes.h"
#include "workreports/ui/TFrmFichaParte.h"
#include "workreports/ui/TFrmPersonal.h"
#include "workreports/ui/TFrmResumenParte.h"
#include "works/ui/EligeObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmProyectos.h"
#include "works/ui/WorksNavigation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

QPointer<TFrmPartes> FrmPartes;

using namespace workreports;

namespace {

const QString kTitulo = QStringLiteral("Entrada de Partes de Trabajo");
const QString kFormatoTotal = QStringLiteral("###,###,##0.00");
const QColor kCrema(255, 251, 240);
const QColor kAzulCielo(166, 202, 240);

QString importe(data::Currency c)
{
    return data::FormatFloat(kFormatoTotal, c.toDouble());
}

// The labour-line columns each display mode shows.
const QStringList kColumnasCoste{QStringLiteral("PREUCOSTHE"), QStringLiteral("PREUCOSTHN"), QStringLiteral("TOTLINCOST")};
const QStringList kColumnasVenta{QStringLiteral("PREUFACT"), QStringLiteral("TOTLINFACT")};

} // namespace

// --- The window ------------------------------------------------------------------------------

TFrmPartes::TFrmPartes(TDMGeneral &dm, QWidget *parent)
    : TMdiChild(parent), m_dm(dm), m_seguridad(*dm.BravonettaGeneral)
{
    setObjectName(QStringLiteral("FrmPartes"));
    setWindowTitle(kTitulo);
    data::Table *partes = dm.Partes;

    m_doc = new widgets::DocumentWindow(this, partes, nullptr);
    auto orden = [](const char *texto, const QString &hint, const char *icono, QStyle::StandardPixmap fallback,
                    std::function<void()> run, data::Operacion op = data::Operacion::Consultar) {
        return widgets::DocumentCommand{QString::fromUtf8(texto), hint, QLatin1String(icono), fallback, std::move(run), op};
    };
    const QList<QAction *> acciones = m_doc->AddToolBar(
        {{QStringLiteral("Ctrl+B"), QStringLiteral("Búsqueda de Partes de Obra"), {}, {}, [this] { BuscaBtnClick(); }},
         {QStringLiteral("Parte"), QStringLiteral("Crear un nuevo parte de Obra"), {}, {}, [this] { NuevoParteBtnClick(); }},
         {},
         {},
         {QStringLiteral("Imp"), QStringLiteral("Imprimir el parte seleccionado"), {}, {}, [this] { ImprimirBtnClick(); }},
         {orden("Obra", QStringLiteral("Permite seleccionar una obra para hacerla \r\ncomo predeterminada en el parte de obra"),
                "go-home", QStyle::SP_DirHomeIcon, [this] { ObraPredBtnClick(); }),
          orden("Fact", QStringLiteral("Ver la Factura en la que está el Parte"), "x-office-document",
                QStyle::SP_FileDialogDetailedView, [this] { FacturaBtnClick(); }),
          orden("Datos", QStringLiteral("Acceder a los datos de la obra del parte"), "document-properties",
                QStyle::SP_FileDialogInfoView, [this] { DatosBtnClick(); }),
          orden("    F2    ", QStringLiteral("Cambiar de página"), "go-next", QStyle::SP_ArrowForward, [this] { CambiaBtnClick(); }),
          orden("  F10  ", QStringLiteral("Trabajo Realizado"), "accessories-text-editor", QStyle::SP_FileDialogDetailedView,
                [this] { TrabajoBtnClick(); }),
          orden("Nueva", QStringLiteral("Crear una nuevo proyecto por Administración"), "folder-new",
                QStyle::SP_FileDialogNewFolder, [this] { NuevaAdmonBtnClick(); }, data::Operacion::Anadir),
          orden("&Coste", QStringLiteral("Asignar coste a capítulo de Obra"), "accessories-calculator",
                QStyle::SP_FileDialogListView, [this] { CosteBtnClick(); }, data::Operacion::Modificar),
          orden("&Res", QStringLiteral("F11 - Resumen del Parte de Obra"), "x-office-spreadsheet", QStyle::SP_FileDialogListView,
                [this] { ResumenBtnClick(); })}});
    ToolBar = m_doc->ToolBar();
    BuscaBtn = m_doc->Search;
    NuevoParteBtn = m_doc->NewDocument;
    ImprimirBtn = m_doc->Print;
    ObraPredBtn = acciones.value(3);
    FacturaBtn = acciones.value(4);
    DatosBtn = acciones.value(5);
    CambiaBtn = acciones.value(6);
    TrabajoBtn = acciones.value(7);
    NuevaAdmonBtn = acciones.value(8);
    CosteBtn = acciones.value(9);
    ResumenBtn = acciones.value(10);
    for (QAction *a : {NuevaAdmonBtn, CosteBtn, FacturaBtn, DatosBtn})
        a->setEnabled(false);

    // Header: the report's key on the left (works, date, project), its number, type and notes
    // beside it.
    QFrame *cabecera = m_doc->HeaderPanel();
    widgets::FormRows &clave = m_doc->Header();
    BuscaObras = new QComboBox(cabecera);
    works::LlenaCodigosObra(*BuscaObras, dm);
    BuscaObras->setCurrentIndex(-1);
    BuscaObras->setEditText(QString());
    // The works' search is the button's and F3's on an empty box (F3 on a typed works searches
    // the reports): the row has no search of its own.
    BuscaObrasBtn = works::BotonBuscaObras(cabecera);
    FichaObraBtn = controles_parte::Boton(cabecera, "x-office-address-book", QStyle::SP_FileDialogInfoView,
                         QStringLiteral("Acceso a la Ficha de la obra seleccionada"));
    FichaObraBtn->setEnabled(false);
    const widgets::CodeBox obra =
        clave.AddCode({QStringLiteral("&Obra "), 10, {}, BuscaObras, QStringLiteral("DENOMIN"), {}, 34, {}, false, {BuscaObrasBtn, FichaObraBtn}});
    NombreObra = static_cast<DBText *>(obra.name);
    const widgets::DateBox fecha = clave.AddDate(QStringLiteral("&Fecha "), true);
    FechaParteEdt = fecha.edit;
    DiadeSemana = fecha.weekday;
    NumPresupCombo = new QComboBox(cabecera);
    NumPresupCombo->setMinimumContentsLength(40);
    NumPresupCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BuscaDenomBtn = controles_parte::Boton(cabecera, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Presupuesto"));
    PresupLbl = clave.AddWidget(QStringLiteral("Proyecto"), NumPresupCombo, {BuscaDenomBtn});

    widgets::FormRows parte(partes, cabecera, clave.Grid(), 2, 0);
    const widgets::FormRows::Added numero = parte.Add({QStringLiteral("Num. Parte "), QStringLiteral("NUMPART"), 4, {}, true});
    NumPartLbl = static_cast<DBText *>(numero.control);
    EstadoLbl = new QLabel(QStringLiteral("FACTURADO"), cabecera);
    EstadoLbl->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    EstadoLbl->setVisible(false);
    auto imagen = [cabecera](const char *icono, const QString &hint) {
        auto *l = new QLabel(cabecera);
        l->setPixmap(IconoTema(QLatin1String(icono), QStyle::SP_DialogApplyButton).pixmap(20, 20));
        l->setToolTip(hint);
        l->setVisible(false);
        return l;
    };
    PersonalImg = imagen("system-users", QStringLiteral("El parte tiene Personal Introducido"));
    MaterialImg = imagen("package-x-generic", QStringLiteral("El parte tiene Materiales Introducidos"));
    IndustrialesImg = imagen("applications-engineering", QStringLiteral("El parte tiene Partes de Industriales Introducidos"));
    AtencionImg = imagen("dialog-warning",
                         QStringLiteral("Se han detectado materiales de este parte que \r\nno forman parte del presupuesto seleccionado.\r\n"
                                        "  Haciendo doble click en el icono es posible \r\n              añadilros al parte de trabajo"));
    AtencionImg->setPixmap(IconoTema(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    AtencionImg->installEventFilter(this);
    AtencionLbl = new QLabel(QStringLiteral("ATENCION"), cabecera);
    AtencionLbl->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    AtencionLbl->setVisible(false);
    parte.BesideWidgets({EstadoLbl, PersonalImg, MaterialImg, IndustrialesImg, AtencionImg, AtencionLbl});
    TimerAtencion = new QTimer(this);
    TimerAtencion->setInterval(500);
    connect(TimerAtencion, &QTimer::timeout, this, [this] {
        AtencionLbl->setVisible(AtencionImg->isVisible() && !AtencionLbl->isVisible());
    });
    TipoParteCombo = new QComboBox(cabecera);
    TipoParteCombo->addItems(TiposParte());
    parte.AddWidget(QStringLiteral("&Tipo "), TipoParteCombo);
    ObsParteEdt = parte.Add({QStringLiteral("Observaciones"), QStringLiteral("NOTES"), 60}).Edit();
    clave.Grid()->setColumnStretch(1, 1);
    clave.Grid()->setColumnStretch(3, 1);

    // The lines: a page of each kind, each with its line panel.
    PersonalPage = creaPaginaPersonal();
    MaterialesPage = creaPaginaMateriales();
    MediosPage = creaPaginaMedios();
    IndustrialesPage = creaPaginaIndustriales();
    Paginas = m_doc->Pages();
    {
        // The company decides whether auxiliary means are typed apart and whether the lines'
        // prices reach the material cards.
        data::Dataset *c = dm.Configuracion;
        const bool hay = c && c->active() && !c->isEmpty();
        auto ajuste = [&](const char *f) {
            data::Field *campo = hay ? c->findField(QLatin1String(f)) : nullptr;
            return campo && campo->asBoolean();
        };
        Paginas->setTabVisible(Paginas->indexOf(MediosPage), ajuste("VERMAUX"));
        ActPreciosChk->setChecked(ajuste("ACTPREMAT"));
        ActPreciosChk->setEnabled(ajuste("ACTPREUS"));
    }

    auto *totales = new QFrame(this);
    auto *tl = new QHBoxLayout(totales);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addStretch();
    TipoVisual = new QComboBox(totales);
    TipoVisual->addItems({QStringLiteral("Coste"), QStringLiteral("Facturacion"), QStringLiteral("Completo")});
    tl->addWidget(Etiqueta(QStringLiteral("Tipo Visualización"), TipoVisual, totales));
    tl->addWidget(TipoVisual);

    m_doc->Body()->addWidget(totales);

    ImprimirMenu = new QMenu(this);
    ImprimirMenu->setObjectName(QStringLiteral("ImprimirMenu"));
    CargaMenuInformes(19, ImprimirMenu, [this](const QString &nombre) { ImprimirParte(nombre, false); });
    connect(ImprimirMenu, &QMenu::aboutToShow, this, [this] {
        const bool puede = m_dm.Partes->state() != data::DatasetState::Insert
                           && (!m_dm.Usuarios || core::PuedeImprimir(*m_dm.Usuarios));
        for (QAction *a : ImprimirMenu->actions())
            a->setEnabled(puede);
    });
    SetPrintMenu(ImprimirMenu);

    // Stored display mode.
    {
        QSettings s(QStringLiteral("Bravonetta"), dm.TituloPrograma.isEmpty() ? QStringLiteral("Bravonetta") : dm.TituloPrograma);
        m_modoGuardado = s.value(QStringLiteral("Partes/TipoVisual"), 2).toInt();
        TipoVisual->setCurrentIndex(m_modoGuardado);
    }

    connect(BuscaObrasBtn, &QToolButton::clicked, this, [this] {
        const QString antes = obraCaja();
        works::BuscaCodigoObra(this, *BuscaObras, m_dm);
        if (obraCaja().isEmpty() || obraCaja() == antes)
            return;
        BuscaObrasExit();
    });
    connect(FichaObraBtn, &QToolButton::clicked, this, [this] { FichaObraBtnClick(); });
    connect(BuscaObras, &QComboBox::editTextChanged, this, [this](const QString &t) {
        const bool hay = !works::CodigoObraDeCaja(t).isEmpty();
        FichaObraBtn->setEnabled(hay);
        NuevaAdmonBtn->setEnabled(hay);
        CosteBtn->setEnabled(hay && m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {works::CodigoObraDeCaja(t)}, QStringLiteral("NUMP")).isValid());
        NombreObra->setVisible(hay);
        BuscaDenomBtn->setEnabled(hay && NumPresupCombo->isEnabled());
        if (!hay && !m_muestra) {
            NumPresupCombo->clear();
            m_proyectos = {};
            m_obraProyectos.clear();
        }
    });
    connect(FechaParteEdt, &QDateEdit::editingFinished, this, [this] {
        if (!m_muestra)
            FechaParteExit();
    });
    connect(FechaParteEdt, &QDateEdit::dateChanged, this, [this] { muestraDia(); });
    connect(NumPresupCombo, &QComboBox::activated, this, [this](int i) { EligeProyecto(i); });
    connect(BuscaDenomBtn, &QToolButton::clicked, this, [this] {
        if (m_obraProyectos != obraCaja())
            BuscaObrasExit();
        const QVariant n = BuscaPresup();
        if (n.isValid())
            EligeProyecto(m_proyectos.indice(n.toString()));
    });
    connect(TipoParteCombo, &QComboBox::activated, this, [this] { TipoParteComboChange(); });
    connect(TipoVisual, &QComboBox::currentIndexChanged, this, [this] { TipoVisualChange(); });
    connect(Paginas, &QTabWidget::currentChanged, this, [this] { PartesControlTabChange(); });

    for (QWidget *w : std::initializer_list<QWidget *>{BuscaObras, CodiPersonal, PersonalFactGrd, CantHNEdt, CantHEEdt})
        w->installEventFilter(this);
    if (BuscaObras->lineEdit())
        BuscaObras->lineEdit()->installEventFilter(this);

    connect(partes, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c == data::Dataset::Change::Scroll)
            MuestraParte();
        if (c == data::Dataset::Change::State || c == data::Dataset::Change::Scroll)
            estadoBotones();
    });
    connect(dm.PartesPersonal, &data::Dataset::changed, this, [this](data::Dataset::Change) { CodiPersonalChange(); });
    // A report not yet stored has no totals: they stay at nothing while its number blinks.
    m_doc->SetBlinkTick([this] { totalesACero(); });

    RunDataAction([&] {
        if (partes->indexFieldNames() != kClaveParte)
            partes->setIndexFieldNames(kClaveParte);
    });
    SetDataSource(partes);
    AddEditDataset(partes);
    AddEditDataset(dm.PartesPersonal);
    AddEditDataset(dm.ParteMaterial);
    AddEditDataset(dm.ParteIndustriales);
    AddEditDataset(dm.TrabajoInd);
    SearchHandler = [this] { BuscaBtnClick(); };
    // Enter acts as Tab as the company's row says each time the window comes to the front: the
    // setting may have changed since the program started.
    widgets::SigueIntroTab(this, dm.Configuracion);
    EstableceVentanaPartes(this);
    PartesControlTabChange();
    muestraDia();
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The window's own keys, before the box that has the focus (a text box would delete a word
    // with Ctrl+Del) and before the main window's shortcuts of the same keys.
    m_doc->SetWindowKeys({Qt::Key_F2, Qt::Key_F3, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12, Qt::CTRL | Qt::Key_F12,
                          Qt::CTRL | Qt::Key_B, Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::Key_Delete},
                         [this](QKeyEvent *e) { TeclaVentana(e); });
}

TFrmPartes::~TFrmPartes()
{
    // The materials grid stores what it shows as it goes: the columns the display mode hides
    // go back in first, so that they are not lost from the user's layout.
    if (MaterialesGrd) {
        try {
            MaterialesGrd->SetColumns(columnasUsuario(MaterialesGrd));
        } catch (...) {
            // A column layout is no reason to stop closing the window.
        }
    }
    if (workreports::FrmPartes() == this)
        EstableceVentanaPartes(nullptr);
}

QWidget *TFrmPartes::creaPaginaPersonal()
{
    data::Table *pp = m_dm.PartesPersonal;
    const int decPu = [&] {
        data::Dataset *c = m_dm.Configuracion;
        const int n = c && c->active() && !c->isEmpty() ? c->fieldByName(QStringLiteral("REDDECPU")).asInteger() : 0;
        return n > 0 ? n : 2;
    }();
    const widgets::DocumentWindow::LinePage pag = m_doc->AddLinePage(QStringLiteral("    Mano de O&bra"), pp);
    QWidget *pagina = pag.page;
    QFrame *detalle = pag.panel;
    widgets::FormRows &linea = *pag.rows;
    CodiPersonal = CampoEdit(pp, QStringLiteral("CODI"), 6, detalle);
    FichaTrabajadorBtn = controles_parte::Boton(detalle, "contact-new", QStyle::SP_FileDialogInfoView, QStringLiteral("Ficha del Trabajador Activo..."));
    FichaTrabajadorBtn->setEnabled(false);
    const widgets::CodeBox trabajador = linea.AddCode({QStringLiteral("Código "), 6,
                                                       {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Personal"),
                                                        [this] { BuscaPersonal(); }},
                                                       CodiPersonal, QStringLiteral("NOMBRE"), {}, 40, QStringLiteral("Nombre "), false,
                                                       {FichaTrabajadorBtn}});
    BuscaPersonalBtn = trabajador.button;
    NomPersonal = static_cast<DBText *>(trabajador.name);
    CanviCatBtn = controles_parte::Boton(detalle, "view-sort-ascending", QStyle::SP_ArrowUp,
                        QStringLiteral("Cambiar Categoria del trabajador en el parte de trabajo"));
    DietasBtn = controles_parte::Boton(detalle, "accessories-calculator", QStyle::SP_DialogYesButton,
                      QStringLiteral("Introducir Dietas del Trabajador"));
    ComLinBtn = controles_parte::Boton(detalle, "accessories-text-editor", QStyle::SP_FileDialogContentsView,
                                       QStringLiteral("Comentarios a la linea del parte de obras"));
    linea.BesideWidgets({CanviCatBtn, DietasBtn, ComLinBtn});

    CanHFactEdt = controles_parte::Importe(pp, "CANTFACT", 2, QStringLiteral(",0.00"), 10, detalle);
    CantHNEdt = controles_parte::Importe(pp, "CANTHN", 2, QStringLiteral(",0.00"), 10, detalle);
    CantHEEdt = controles_parte::Importe(pp, "CANTHE", 2, QStringLiteral(",0.00"), 10, detalle);
    PCosteEdt = controles_parte::Importe(pp, "PREUCOSTHN", decPu, QStringLiteral(",0.00"), 10, detalle);
    PCostHEEdt = controles_parte::Importe(pp, "PREUCOSTHE", decPu, QStringLiteral(",0.00"), 10, detalle);
    PVPEdt = controles_parte::Importe(pp, "PREUFACT", 2, QStringLiteral(",0.00"), 10, detalle);
    DtoVtaEdt = controles_parte::Importe(pp, "DTO", 2, QStringLiteral(",0.00"), 10, detalle);
    HorasLbl = linea.AddWidget(QStringLiteral("Horas "), CantHNEdt);
    ExtrasLbl = linea.BesideWidget(QStringLiteral("Extras"), CantHEEdt);
    linea.BesideWidget(QStringLiteral("A Facturar "), CanHFactEdt);
    // The line's cost chapter, beside its hours.
    CosteParte = controles_parte::Boton(detalle, "accessories-calculator", QStyle::SP_FileDialogListView,
                                        QStringLiteral("Asignar como coste de Partida..."));
    linea.BesideWidgets({CosteParte});
    PCosteLbl = linea.AddWidget(QStringLiteral("P.Coste"), PCosteEdt);
    linea.BesideWidget(QStringLiteral("P.H.Ext."), PCostHEEdt);
    linea.BesideWidget(QStringLiteral("Precio Fact."), PVPEdt);
    linea.BesideWidget(QStringLiteral("%Dto.Vta."), DtoVtaEdt);
    GuardaPersonalBtn = new QPushButton(IconoTema(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton),
                                        QStringLiteral("&Guardar"), detalle);
    NuevoPersonalBtn = new QPushButton(IconoTema(QStringLiteral("list-add"), QStyle::SP_FileIcon), QStringLiteral("&Nuevo"), detalle);
    TarifaBtn = new QPushButton(IconoTema(QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView),
                                QStringLiteral("&Tarifa"), detalle);
    TarifaBtn->setVisible(false);
    // A report's lines change it: closed where its right lets nothing change.
    widgets::GuardButton(GuardaPersonalBtn, data::Operacion::Modificar);
    widgets::GuardButton(NuevoPersonalBtn, data::Operacion::Modificar);
    linea.AtRowEnd({GuardaPersonalBtn, NuevoPersonalBtn, TarifaBtn});

    // The worker's safety state, beside his first two rows.
    auto *seguridad = new QFrame(detalle);
    seguridad->setFrameShape(QFrame::StyledPanel);
    seguridad->setToolTip(QStringLiteral("Indica el estado del trabajador en temas de PRL\r\nPRL - Formación\r\n"
                                         "VS - Vigilancia de la Salud\r\nEPI - Entrega de EPI"));
    auto *sl = new QGridLayout(seguridad);
    sl->setContentsMargins(4, 2, 4, 2);
    sl->addWidget(new QLabel(QStringLiteral("PRL  VS.  EPI "), seguridad), 0, 0, 1, 3);
    FormacionImg = new QLabel(seguridad);
    MedicoImage = new QLabel(seguridad);
    EpiImage = new QLabel(seguridad);
    for (int i = 0; i < 3; ++i) {
        QLabel *l = std::array{FormacionImg, MedicoImage, EpiImage}[i];
        l->setPixmap(::ImagenEstadoSeguridad(SinDatos));
        sl->addWidget(l, 1, i);
    }
    linea.Grid()->addWidget(seguridad, 0, 2, 2, 1);
    linea.Grid()->setColumnStretch(1, 1);

    PersonalFactGrd = new DBGrid(pagina);
    // Widths in characters of the grid's font: a code of five digits needs a little room more.
    PersonalFactGrd->SetDesignColumns(GridColumns({{"CODI", 7, "CODIGO"},
                                                   {"NOMBRE", 30, "NOMBRE"},
                                                   {"NOMCATEGORIA", 20, "CATEGORIA"},
                                                   {"CANTFACT", 10, "CANT."},
                                                   {"PREUFACT", 10, "PRECIO"},
                                                   {"DTO", 5, "DTO"},
                                                   {"PREUCOSTHN", 13, "P.COSTE H.N."},
                                                   {"TOTLINFACT", 12, "TOTAL "},
                                                   {"PREUCOSTHE", 13, "P.COSTE H.E."},
                                                   {"TOTLINCOST", 13, "TOTAL COSTE"},
                                                   {"PARTDESCCOST", 50, "COSTE PARTIDA "},
                                                   {"NOTALIN", 80, "NOTAS"},
                                                   {"NOMSUBCONT", 30, "SUBCONTRATISTA"}}));
    PersonalFactGrd->SetReadOnly(true);
    PersonalFactGrd->SetMultiSelect(true);
    PersonalFactGrd->SetDataSource(pp);
    grid_marks::CornerTogglesMarks(PersonalFactGrd);
    PersonalFactGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        data::Dataset &l = f.dataSet();
        if (m_dm.Partes->active() && !m_dm.Partes->isEmpty() && m_dm.Partes->fieldByName(QStringLiteral("FACT")).asBoolean()) {
            s.background = palette().color(QPalette::ToolTipBase);
            return;
        }
        if (data::Field *t = l.findField(QStringLiteral("TIPOPERS")); t && t->asInteger() == 1)
            s.background = kCrema;
        if (f.isCalculated()) {
            s.background = palette().color(QPalette::ToolTipBase);
            s.foreground = Qt::black;
        }
    };
    PersonalFactGrd->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *cat = new QAction(QStringLiteral("Cambiar Categoría en Parte..."), PersonalFactGrd);
    auto *notas = new QAction(QStringLiteral("&Notas..."), PersonalFactGrd);
    auto *ficha = new QAction(QStringLiteral("&Ficha del Trabajador..."), PersonalFactGrd);
    PersonalFactGrd->addAction(cat);
    PersonalFactGrd->addAction(notas);
    PersonalFactGrd->addAction(ficha);
    auto *sep = new QAction(PersonalFactGrd);
    sep->setSeparator(true);
    PersonalFactGrd->addAction(sep);
    CambiarTrabajadordePresupuesto1 = new QAction(QStringLiteral("Cambiar Trabajador de Presupuesto..."), PersonalFactGrd);
    SepararHoras1 = new QAction(QStringLiteral("Separar Horas..."), PersonalFactGrd);
    PersonalFactGrd->addAction(CambiarTrabajadordePresupuesto1);
    PersonalFactGrd->addAction(SepararHoras1);
    connect(CambiarTrabajadordePresupuesto1, &QAction::triggered, this, [this] { CambiaLineasPresupuesto(ClaseLinea::Personal); });
    connect(SepararHoras1, &QAction::triggered, this, [this] { SepararHoras1Click(); });
    AsignarcomocostedePartida1 = new QAction(QStringLiteral("Asignar como coste de Partida..."), PersonalFactGrd);
    PersonalFactGrd->addAction(AsignarcomocostedePartida1);
    connect(AsignarcomocostedePartida1, &QAction::triggered, this, [this] { CosteParteClick(ClaseLinea::Personal); });
    connect(cat, &QAction::triggered, this, [this] { CambiarCategoria(); });
    connect(ficha, &QAction::triggered, this, [this] { FichaTrabajadorBtnClick(); });

    TrabajoMemo = new DBMemo(pagina);
    TrabajoMemo->SetDataSource(m_dm.Partes);
    TrabajoMemo->SetDataField(QStringLiteral("DESCTREB"));
    TrabajoMemo->setMaximumHeight(QFontMetrics(font()).height() * 3);

    TotalMOBLbl = controles_parte::Total(pagina);
    TotFactMOBLbl = controles_parte::Total(pagina);
    auto *pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(new QLabel(QStringLiteral("Total Coste Mano de Obra"), pagina));
    pie->addWidget(TotalMOBLbl);
    pie->addSpacing(16);
    pie->addWidget(new QLabel(QStringLiteral("Total Facturación Mano de Obra"), pagina));
    pie->addWidget(TotFactMOBLbl);

    pag.layout->addWidget(PersonalFactGrd, 1);
    pag.layout->addWidget(TrabajoMemo);
    pag.layout->addLayout(pie);

    connect(NuevoPersonalBtn, &QPushButton::clicked, this, [this] { NuevoPersonalBtnClick(); });
    connect(GuardaPersonalBtn, &QPushButton::clicked, this, [this] { GuardaPersonalBtnClick(); });
    connect(TarifaBtn, &QPushButton::clicked, this, [this] { TarifaBtnClick(); });
    connect(CanviCatBtn, &QToolButton::clicked, this, [this] { CambiarCategoria(); });
    connect(CosteParte, &QToolButton::clicked, this, [this] { CosteParteClick(ClaseLinea::Personal); });
    connect(DietasBtn, &QToolButton::clicked, this, [this] { DietasBtnClick(); });
    connect(ComLinBtn, &QToolButton::clicked, this, [this] { ComLinBtnClick(); });
    connect(notas, &QAction::triggered, this, [this] { ComLinBtnClick(); });
    connect(FichaTrabajadorBtn, &QToolButton::clicked, this, [this] { FichaTrabajadorBtnClick(); });
    connect(CodiPersonal, &QLineEdit::textChanged, this, [this](const QString &t) { FichaTrabajadorBtn->setEnabled(!t.trimmed().isEmpty()); });
    for (DBEditNum *e : {CantHNEdt, CantHEEdt})
        connect(e, &TEditorNum::exited, this, [this, e] { CantHNEdtExit(e); });
    for (DBEditNum *e : {CanHFactEdt, CantHNEdt, CantHEEdt, PCosteEdt, PCostHEEdt, PVPEdt, DtoVtaEdt})
        e->installEventFilter(this);
    return pagina;
}

// --- What the rules read and tell ------------------------------------------------------------

bool TFrmPartes::EsFormaActiva() const
{
    if (!FrmMain || !FrmMain->MdiArea)
        return isActiveWindow();
    return FrmMain->MdiArea->activeSubWindow() == parentWidget();
}

QDate TFrmPartes::FechaParte() const
{
    return FechaParteEdt->date();
}

void TFrmPartes::MuestraTotales(TipoTotal tipo, data::Currency coste, data::Currency venta)
{
    switch (tipo) {
    case TipoTotal::Personal:
        m_mostrados.costePersonal = coste;
        m_mostrados.ventaPersonal = venta;
        TotalMOBLbl->setText(importe(coste));
        TotFactMOBLbl->setText(importe(venta));
        PersonalImg->setVisible(m_dm.PartesPersonal->active() && !m_dm.PartesPersonal->isEmpty());
        break;
    case TipoTotal::Material:
        m_mostrados.costeMaterial = coste;
        m_mostrados.ventaMaterial = venta;
        TotCostMatLbl->setText(importe(coste));
        TotFactMatLbl->setText(importe(venta));
        break;
    case TipoTotal::MediosAuxiliares:
        m_mostrados.costeAuxiliar = coste;
        m_mostrados.ventaAuxiliar = venta;
        TotCostMauxLbl->setText(importe(coste));
        TotFactMauxLbl->setText(importe(venta));
        break;
    case TipoTotal::Industriales:
        m_mostrados.costeIndustrial = coste;
        m_mostrados.ventaIndustrial = venta;
        TotCostIndLbl->setText(importe(coste));
        TotFactIndLbl->setText(importe(venta));
        break;
    }
}

void TFrmPartes::AntesDeInsertarParte()
{
    aspectoFacturado(false);
}

void TFrmPartes::EstadoParte(bool)
{
    estadoBotones();
}

void TFrmPartes::ParteBorrado(const QString &, bool nuevoParte)
{
    if (m_dm.Partes->isEmpty() && nuevoParte)
        NuevoParteBtnClick();
    else
        MuestraParte();
}

void TFrmPartes::LineaNueva(TipoTotal tipo)
{
    if (tipo == TipoTotal::Material || tipo == TipoTotal::MediosAuxiliares) {
        colorCoste(false);
        QPointer<DBEdit> caja = tipo == TipoTotal::Material ? BuscaCodiMatEdt : BuscaCodiMatAux;
        QTimer::singleShot(0, this, [caja] {
            if (caja && caja->isVisible())
                caja->setFocus();
        });
        return;
    }
    if (tipo == TipoTotal::Industriales) {
        QTimer::singleShot(0, CodiProvEdt, [this] {
            if (CodiProvEdt->isVisible())
                CodiProvEdt->setFocus();
        });
        return;
    }
    if (tipo == TipoTotal::Personal)
        QTimer::singleShot(0, CodiPersonal, [this] {
            if (CodiPersonal)
                CodiPersonal->setFocus();
        });
}

void TFrmPartes::CodigoRechazado(TipoTotal tipo)
{
    if (tipo == TipoTotal::Industriales) {
        QTimer::singleShot(0, CodiProvEdt, [this] { CodiProvEdt->setFocus(); });
        return;
    }
    if (tipo == TipoTotal::Material || tipo == TipoTotal::MediosAuxiliares) {
        m_codigoRechazado = true;
        DBEdit *caja = tipo == TipoTotal::Material ? BuscaCodiMatEdt : BuscaCodiMatAux;
        QTimer::singleShot(0, caja, [caja] { caja->setFocus(); });
        return;
    }
    if (tipo != TipoTotal::Personal)
        return;
    CodiPersonal->clear();
    CodiPersonal->setFocus();
}

void TFrmPartes::PreciosDeTarifa(bool deTarifa)
{
    QPalette p = PVPEdt->palette();
    p.setColor(QPalette::Base, deTarifa ? QColor(192, 220, 192) : palette().color(QPalette::Base));
    PVPEdt->setPalette(p);
}

void TFrmPartes::SoloHoras(bool oculta)
{
    ExtrasLbl->setVisible(!oculta);
    CantHEEdt->setVisible(!oculta);
    CantHEEdt->setFocusPolicy(oculta ? Qt::NoFocus : Qt::StrongFocus);
}

// --- Header --------------------------------------------------------------------------------------

QString TFrmPartes::obraCaja() const
{
    return works::CodigoObraDeCaja(BuscaObras->currentText());
}

void TFrmPartes::tituloObra()
{
    const QString obra = m_dm.ObraActual.trimmed();
    setWindowTitle(!obra.isEmpty() && obra == obraCaja() ? kTitulo + QStringLiteral(" [") + obra + QLatin1Char(']') : kTitulo);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(windowTitle());
}

void TFrmPartes::muestraDia()
{
    FechaParteChange();
}

void TFrmPartes::FechaParteChange()
{
    const QDate fecha = FechaParteEdt->date();
    QString dia = QLocale(QLocale::Spanish).toString(fecha, QStringLiteral("dddd"));
    // Saturdays and Sundays are days off without asking the calendar; a weekday is one when the
    // calendar names its holiday.
    bool libre = fecha.dayOfWeek() >= 6;
    if (!libre && m_dm.Calendari)
        RunDataAction([&] {
            if (!m_dm.Calendari->active())
                return;
            const QVariant fiesta = m_dm.Calendari->lookup(QStringLiteral("DATA"), {fecha}, QStringLiteral("FIESTA"));
            if (!fiesta.isValid())
                return;
            libre = true;
            dia += QStringLiteral(" - Fiesta de ") + fiesta.toString().trimmed();
        });
    DiadeSemana->setText(dia);
    QPalette p = DiadeSemana->palette();
    p.setColor(QPalette::WindowText, libre ? QColor(128, 0, 0) : QColor(Qt::black));
    DiadeSemana->setPalette(p);
    // A day off has extra hours only.
    HorasLbl->setVisible(!libre);
    CantHNEdt->setVisible(!libre);
    if (!libre) {
        PCosteLbl->setVisible(true);
        PCosteEdt->setVisible(true);
    }
    AvisoMateriales();
    if (m_dm.Partes->state() == data::DatasetState::Insert) {
        AtencionImg->setVisible(false);
        AtencionLbl->setVisible(false);
        TimerAtencion->stop();
    }
}

void TFrmPartes::muestraTipo(const QString &tipo)
{
    const int i = IndiceTipoParte(tipo);
    TipoParteCombo->setCurrentIndex(i < 0 ? 0 : i);
}

void TFrmPartes::muestraProyecto(const QString &numPre)
{
    NumPresupCombo->setCurrentIndex(m_proyectos.indice(numPre));
}

void TFrmPartes::cargaProyectos(const QString &obra)
{
    if (obra == m_obraProyectos && !obra.isEmpty())
        return;
    m_obraProyectos = obra;
    m_proyectos = {};
    NumPresupCombo->clear();
    if (!obra.isEmpty())
        RunDataAction([&] { m_proyectos = ProyectosDeParte(m_dm, obra); });
    for (const ProyectoObra &p : std::as_const(m_proyectos.proyectos))
        NumPresupCombo->addItem(p.denomPre + QStringLiteral("  ") + p.numPre);
    const bool hay = !m_proyectos.proyectos.isEmpty();
    PresupLbl->setEnabled(hay);
    NumPresupCombo->setEnabled(hay);
    BuscaDenomBtn->setEnabled(hay);
}

void TFrmPartes::totalesACero()
{
    m_mostrados = {};
    for (QLabel *l : {TotalMOBLbl, TotFactMOBLbl, TotCostMatLbl, TotFactMatLbl, TotCostMauxLbl, TotFactMauxLbl, TotCostIndLbl,
                      TotFactIndLbl})
        l->setText(importe({}));
}

void TFrmPartes::muestraTotalesParte()
{
    data::Dataset &p = *m_dm.Partes;
    if (p.state() == data::DatasetState::Insert || p.isEmpty()) {
        totalesACero();
        PersonalImg->setVisible(false);
        MaterialImg->setVisible(false);
        IndustrialesImg->setVisible(false);
        return;
    }
    TotalesParte t;
    RunDataAction([&] { t = TotalesDeParte(m_dm, p.fieldByName(QStringLiteral("NUMPART")).asInteger()); });
    MuestraTotales(TipoTotal::Personal, t.costePersonal, t.ventaPersonal);
    MuestraTotales(TipoTotal::Material, t.costeMaterial, t.ventaMaterial);
    MuestraTotales(TipoTotal::MediosAuxiliares, t.costeAuxiliar, t.ventaAuxiliar);
    MuestraTotales(TipoTotal::Industriales, t.costeIndustrial, t.ventaIndustrial);
    PersonalImg->setVisible(!m_dm.PartesPersonal->isEmpty());
    MaterialImg->setVisible(m_dm.ParteMaterial->active() && !m_dm.ParteMaterial->isEmpty());
    IndustrialesImg->setVisible(m_dm.ParteIndustriales->active() && !m_dm.ParteIndustriales->isEmpty());
}

void TFrmPartes::aspectoFacturado(bool facturado)
{
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m_dm.Partes), static_cast<data::Dataset *>(m_dm.PartesPersonal),
                              static_cast<data::Dataset *>(m_dm.ParteMaterial), static_cast<data::Dataset *>(m_dm.ParteIndustriales)})
        for (const auto &f : ds->fields())
            if (!f->isCalculated())
                f->setReadOnly(facturado);
    for (QPushButton *b : {GuardaPersonalBtn, NuevoPersonalBtn, GuardaMaterialBtn, NuevoMaterialBtn, GuardarAuxBtn, NuevoAuxBtn,
                           GuardarIndBtn, NuevoIndBtn})
        b->setEnabled(!facturado);
    BuscaPersonalBtn->setVisible(!facturado);
    const QColor fondo = facturado ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Base);
    for (QWidget *w : std::initializer_list<QWidget *>{CodiPersonal, CantHNEdt, CantHEEdt, PCosteEdt, PCostHEEdt, CanHFactEdt, PVPEdt}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, w == PVPEdt && TarifaBtn->isVisible() && !facturado ? kAzulCielo : fondo);
        w->setPalette(p);
    }
    EstadoLbl->setVisible(facturado);
}

void TFrmPartes::estadoBotones()
{
    data::Dataset &p = *m_dm.Partes;
    const bool insertando = p.state() == data::DatasetState::Insert;
    NuevoParteBtn->setEnabled(!insertando);
    ResumenBtn->setEnabled(!insertando && !p.isEmpty());
    ImprimirBtn->setEnabled(!insertando && (!m_dm.Usuarios || core::PuedeImprimir(*m_dm.Usuarios)));
    m_doc->BlinkNumber(NumPartLbl, insertando);
    const bool fact = !insertando && !p.isEmpty() && p.fieldByName(QStringLiteral("FACT")).asBoolean();
    FacturaBtn->setEnabled(fact && !p.fieldByName(QStringLiteral("NUMFACT")).asString().trimmed().isEmpty());
}

void TFrmPartes::MuestraParte()
{
    data::Dataset &p = *m_dm.Partes;
    if (p.state() == data::DatasetState::Insert || p.tag() != 0 || p.isEmpty())
        return;
    m_muestra = true;
    const ClaveParte clave = claveDe(p, "TIPO");
    const QString obra = clave.obra.trimmed();
    BuscaObras->setEditText(obra);
    FechaParteEdt->setDate(clave.fecha);
    cargaProyectos(obra);
    muestraProyecto(clave.presup);
    muestraTipo(clave.tipo);
    m_clave = {obra, clave.presup, clave.tipo, clave.fecha};
    m_obraConfirmada = obra;   // a stored report's works took its reports already
    m_muestra = false;
    const bool fact = p.fieldByName(QStringLiteral("FACT")).asBoolean();
    // The rate button: the works' client has prices of its own.
    bool tarifa = false;
    RunDataAction([&] {
        const QString cliente = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("CODCLI")).toString().trimmed();
        data::Dataset *pc = m_dm.PrecCli;
        tarifa = !cliente.isEmpty() && pc && pc->active() && tieneFilas(*pc, QStringLiteral("CODICLI"), {cliente});
    });
    TarifaBtn->setVisible(tarifa);
    datosObra(obra);
    aspectoFacturado(fact);
    muestraTotalesParte();
    estadoBotones();
    tituloObra();
    AvisoMateriales();
}

void TFrmPartes::datosObra(const QString &obra)
{
    // The header card is offered for works whose card says so (the register's VARIOS).
    bool varios = false;
    RunDataAction([&] {
        data::Dataset &o = *m_dm.Obras;
        if (obra.isEmpty() || !o.active() || o.editing())
            return;
        data::CursorGuard keep(o);   // the register's windows keep their row
        if (o.locate(QStringLiteral("NUMP"), {obra}))
            if (data::Field *v = o.findField(QStringLiteral("VARIOS")))
                varios = v->asBoolean();
    });
    DatosBtn->setEnabled(varios);
}

void TFrmPartes::ParteInicial()
{
    // A user who may not add looks at the stored reports: no new one is begun for him.
    if (!Permite(data::Operacion::Anadir))
        return;
    RunDataAction([&] {
        data::Dataset &p = *m_dm.Partes;
        if (p.editing())
            p.cancel();
        p.setIndexFieldNames(kClaveParte);
        const QString obra = m_dm.ObraActual.trimmed();
        m_clave = {obra, {}, {}, QDate::currentDate()};
        if (!obra.isEmpty())
            m_clave.tipo = TipoParteNuevo({}, m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("TIPO")).toString());
        p.append();
        if (p.state() != data::DatasetState::Insert)
            return;
        if (!obra.isEmpty()) {
            p.fieldByName(QStringLiteral("DATA")).setAsDateTime(QDate::currentDate());
            p.fieldByName(QStringLiteral("TIPO")).setAsString(m_clave.tipo);
        }
    });
    m_muestra = true;
    BuscaObras->setEditText(m_dm.ObraActual.trimmed());
    FechaParteEdt->setDate(QDate::currentDate());
    muestraTipo(m_dm.Partes->fieldByName(QStringLiteral("TIPO")).asString());
    m_muestra = false;
    totalesACero();
    estadoBotones();
    // The works proposed is confirmed as one typed: its state is asked about, its projects are
    // loaded and the new report takes the first one.
    if (!obraCaja().isEmpty())
        BuscaObrasExit();
}

bool TFrmPartes::BuscaObrasExit()
{
    QString obra = obraCaja();
    if (obra.isEmpty()) {
        works::BuscaCodigoObra(this, *BuscaObras, m_dm);
        obra = obraCaja();
        if (obra.isEmpty()) {
            BuscaObras->setFocus();
            return false;
        }
    }
    ObraPredeterminada = obra;
    auto rechaza = [this] {
        m_obraConfirmada.clear();
        m_muestra = true;
        BuscaObras->setEditText(QString());
        m_muestra = false;
        m_clave.obra.clear();
        RunDataAction([this] {
            data::Dataset &p = *m_dm.Partes;
            if (p.state() == data::DatasetState::Insert)
                p.fieldByName(QStringLiteral("NOBRA")).setAsString(QString());
        });
        BuscaObras->setFocus();
        return false;
    };
    bool existe = false;
    RunDataAction([&] { existe = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("NUMP")).isValid(); });
    if (!existe) {
        data::prompt().error(QStringLiteral("No existe la obra ") + obra, data::caption::Error);
        return rechaza();
    }
    if (!AceptaObraParaPartes(m_dm, obra))
        return rechaza();
    m_clave.obra = obra;
    datosObra(obra);
    if (!ObraConTipoFacturacion(m_dm, obra))
        return rechaza();
    m_obraConfirmada = obra;

    const bool otraObra = m_obraProyectos != obra;
    cargaProyectos(obra);
    data::Dataset &p = *m_dm.Partes;
    const bool insertando = p.state() == data::DatasetState::Insert;
    QString presup = !insertando && !p.isEmpty() ? p.fieldByName(QStringLiteral("NUMPRE")).asString() : QString();
    if (presup.trimmed().isEmpty() && !otraObra && NumPresupCombo->currentIndex() >= 0)
        presup = m_proyectos.proyectos[NumPresupCombo->currentIndex()].numPre;
    if (presup.trimmed().isEmpty() || insertando || otraObra)
        presup = m_proyectos.proyectos.isEmpty() ? QString() : m_proyectos.proyectos.first().numPre;
    if (!m_proyectos.conPresupuestos && m_proyectos.proyectos.isEmpty())
        presup.clear();
    m_clave.presup = presup;
    muestraProyecto(presup);
    if (insertando) {
        const QString tipo = TipoParteDeProyecto(m_dm, obra, presup, m_proyectos.conPresupuestos);
        m_clave.tipo = tipo;
        muestraTipo(tipo);
        RunDataAction([&] {
            m_dm.ObraActual = obra;
            p.fieldByName(QStringLiteral("NOBRA")).setAsString(obra);
            p.fieldByName(QStringLiteral("NUMPRE")).setAsString(presup);
            p.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
        });
    } else if (otraObra || m_clave.tipo.isEmpty()) {
        m_clave.tipo = TipoParteDeProyecto(m_dm, obra, presup, m_proyectos.conPresupuestos);
        muestraTipo(m_clave.tipo);
    }
    FechaParteExit();
    tituloObra();
    return true;
}

void TFrmPartes::FechaParteExit()
{
    data::Dataset &p = *m_dm.Partes;
    muestraDia();
    const QDate fecha = FechaParteEdt->date();
    const bool insertando = p.state() == data::DatasetState::Insert;
    if (m_clave.presup.isEmpty() && NumPresupCombo->currentIndex() >= 0)
        m_clave.presup = m_proyectos.proyectos.value(NumPresupCombo->currentIndex()).numPre;
    m_clave.tipo = ValoresTipoParte().value(TipoParteCombo->currentIndex(), QStringLiteral("A"));
    m_clave.obra = obraCaja();
    m_clave.fecha = fecha;
    if (m_clave.obra.isEmpty())
        return;
    RunDataAction([&] {
        if (insertando)
            p.fieldByName(QStringLiteral("DATA")).setAsDateTime(fecha);
        // The report shown already is this key: nothing to look for.
        if (!insertando && !p.isEmpty()) {
            const ClaveParte actual = claveDe(p, "TIPO");
            if (actual.obra.trimmed() == m_clave.obra && actual.presup.trimmed() == m_clave.presup.trimmed()
                && actual.tipo.trimmed() == m_clave.tipo && actual.fecha == fecha)
                return;
        }
        const int n = NumeroParteDeClave(m_dm, m_clave);
        if (n != 0) {
            if (p.editing())
                p.cancel();
            p.setIndexFieldNames(kClaveParte);
            p.findKey(m_clave.valores());
            return;
        }
        if (insertando) {
            p.fieldByName(QStringLiteral("TIPO")).setAsString(m_clave.tipo);
            p.fieldByName(QStringLiteral("NUMPRE")).setAsString(m_clave.presup);
            return;
        }
        // A stored report keeps its key: the new key is a new report.
        if (p.editing())
            p.cancel();
        m_dm.ObraActual = m_clave.obra;
        p.append();
        if (p.state() != data::DatasetState::Insert)
            return;
        totalesACero();
        p.fieldByName(QStringLiteral("NOBRA")).setAsString(m_clave.obra);
        p.fieldByName(QStringLiteral("TIPO")).setAsString(m_clave.tipo);
        p.fieldByName(QStringLiteral("NUMPRE")).setAsString(m_clave.presup);
        p.fieldByName(QStringLiteral("DATA")).setAsDateTime(m_clave.fecha);
    });
    if (FechaParteEdt->date() != fecha) {
        m_muestra = true;
        FechaParteEdt->setDate(fecha);
        m_muestra = false;
    }
    if (p.state() == data::DatasetState::Insert) {
        totalesACero();
        aspectoFacturado(false);
    } else {
        MuestraParte();
    }
    estadoBotones();
}

void TFrmPartes::EligeProyecto(int indice)
{
    if (indice < 0 || indice >= m_proyectos.proyectos.size())
        return;
    NumPresupCombo->setCurrentIndex(indice);
    const QString numPre = m_proyectos.proyectos[indice].numPre;
    m_clave.presup = numPre;
    data::Dataset &p = *m_dm.Partes;
    if (p.state() == data::DatasetState::Insert) {
        const QString tipo = TipoParteDeProyecto(m_dm, m_clave.obra, numPre, m_proyectos.conPresupuestos);
        muestraTipo(tipo);
        RunDataAction([&] {
            p.fieldByName(QStringLiteral("NUMPRE")).setAsString(numPre);
            p.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
        });
    }
    TipoParteComboChange();
}

void TFrmPartes::TipoParteComboChange()
{
    m_clave.tipo = ValoresTipoParte().value(TipoParteCombo->currentIndex(), QStringLiteral("A"));
    if (m_muestra)
        return;
    FechaParteExit();
}

void TFrmPartes::NuevoParteBtnClick()
{
    data::Dataset &p = *m_dm.Partes;
    if (p.state() == data::DatasetState::Insert || p.tag() == 1)
        return;
    RunDataAction([&] {
        if (p.editing())
            p.cancel();
    });
    aspectoFacturado(false);
    FacturaBtn->setEnabled(false);
    BuscaObras->setFocus();
    if (!m_dm.ObraActual.trimmed().isEmpty()
        && data::prompt().confirm(QStringLiteral("¿ Desea Cambiar de obra ?"), QStringLiteral("Pregunta ")))
        m_dm.ObraActual.clear();
    m_clave.presup.clear();
    m_clave.obra.clear();
    // The new report is today's: the look for a stored report of its key goes by today's date,
    // not by the date of the report shown until now (that would land back on it).
    m_muestra = true;
    FechaParteEdt->setDate(QDate::currentDate());
    m_muestra = false;
    RunDataAction([&] {
        p.append();
        if (p.state() != data::DatasetState::Insert)
            return;
        p.fieldByName(QStringLiteral("NUMPRE")).setAsString(QString());
        p.fieldByName(QStringLiteral("NOBRA")).setAsString(m_dm.ObraActual.trimmed());
        p.fieldByName(QStringLiteral("DATA")).setAsDateTime(QDate::currentDate());
    });
    totalesACero();
    m_muestra = true;
    BuscaObras->setEditText(m_dm.ObraActual.trimmed());
    FechaParteEdt->setDate(QDate::currentDate());
    m_muestra = false;
    m_obraProyectos.clear();
    cargaProyectos(m_dm.ObraActual.trimmed());
    TarifaBtn->setVisible(false);
    PreciosDeTarifa(false);
    estadoBotones();
}

bool TFrmPartes::ComprometeCabecera()
{
    data::Dataset &p = *m_dm.Partes;
    if (!p.editing())
        return !p.isEmpty();
    if (obraCaja().isEmpty()) {
        data::prompt().error(QStringLiteral("Indique la obra del parte de trabajo."), data::caption::Error);
        BuscaObras->setFocus();
        return false;
    }
    // A works shown but never confirmed (state, billing type, projects) is confirmed first: no
    // report is stored on a works refused for reports, nor a new one without its project.
    const bool sinProyecto = p.state() == data::DatasetState::Insert && !m_proyectos.proyectos.isEmpty()
                             && p.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed().isEmpty();
    if (obraCaja() != m_obraConfirmada || sinProyecto) {
        if (!BuscaObrasExit())
            return false;
        if (!p.editing())
            return !p.isEmpty();
    }
    m_clave.obra = obraCaja();
    m_clave.fecha = FechaParteEdt->date();
    const bool ok = RunDataAction([&] {
        // The key found may be the report's own (its notes or the work done were changed):
        // that report is posted. Only another report of the key takes the place of the one
        // typed.
        const int n = NumeroParteDeClave(m_dm, m_clave);
        const int propio = p.state() == data::DatasetState::Edit ? p.fieldByName(QStringLiteral("NUMPART")).asInteger() : 0;
        if (n != 0 && n != propio) {
            p.cancel();
            p.setIndexFieldNames(kClaveParte);
            p.findKey(m_clave.valores());
            return;
        }
        if (p.state() == data::DatasetState::Insert) {
            p.fieldByName(QStringLiteral("NOBRA")).setAsString(m_clave.obra);
            p.fieldByName(QStringLiteral("DATA")).setAsDateTime(m_clave.fecha);
        }
        p.post();
    });
    estadoBotones();
    if (ok)
        MuestraParte();
    return ok && !p.editing();
}

bool TFrmPartes::AbreParte(const QString &obra, const QString &presup, const QString &tipo, const QDate &fecha)
{
    const ClaveParte clave{obra.trimmed(), presup, tipo.trimmed(), fecha};
    bool existe = false;
    RunDataAction([&] {
        if (NumeroParteDeClave(m_dm, clave) == 0)
            return;
        data::Dataset &p = *m_dm.Partes;
        if (p.editing())
            p.cancel();
        p.setIndexFieldNames(kClaveParte);
        existe = p.findKey(clave.valores());
    });
    if (!existe)
        return false;
    m_obraProyectos.clear();
    MuestraParte();
    BuscaObras->setFocus();
    return true;
}

// --- Report search, default works, header card -------------------------------------------------

void TFrmPartes::BuscaBtnClick()
{
    TFrmBusquedaPartes busca(m_dm, obraCaja(), this);
    if (!busca.HayPartes()) {
        data::prompt().warn(QStringLiteral("No hay ningún parte de esta obra"), QStringLiteral("Atencion !"));
        return;
    }
    if (busca.exec() != QDialog::Accepted)
        return;
    bool movido = false;
    RunDataAction([&] {
        data::Dataset &p = *m_dm.Partes;
        if (p.editing())
            p.cancel();
        p.setIndexFieldNames(kClaveParte);
        movido = p.findKey({busca.Obra, busca.Presup, busca.Tipo, busca.Fecha});
    });
    if (!movido)
        return;
    const QString carpeta = works::CarpetaDeCodigoObra(m_dm, busca.Obra.trimmed());
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) {
        const QString ubic = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {busca.Obra.trimmed()}, QStringLiteral("UBICACION")).toString().trimmed();
        data::prompt().error(QStringLiteral("No se puede abrir la capeta de la obra.\n\rNOBRA: ") + busca.Obra
                                 + QStringLiteral(" NUMPRE : ") + busca.Presup + QStringLiteral("TIPO : ") + busca.Tipo
                                 + QStringLiteral("\n\rFECHA : ") + busca.Fecha.toString(QStringLiteral("dd/MM/yyyy"))
                                 + QStringLiteral("\n\rNUMERO : ") + QString::number(busca.NumParte)
                                 + QStringLiteral("\n\rCarpeta : ") + QDir(m_dm.CarpetaObras).filePath(ubic),
                             QStringLiteral("Error de Carpeta de Obra"));
    }
    m_obraProyectos.clear();
    MuestraParte();
}

void TFrmPartes::ObraPredBtnClick()
{
    ObraPredeterminada.clear();
    QComboBox caja;
    caja.setEditable(true);
    works::BuscaCodigoObra(this, caja, m_dm);
    const QString obra = works::CodigoObraDeCaja(caja.currentText());
    if (obra.isEmpty())
        return;   // cancelled: the caption stays as it was
    ObraPredeterminada = obra;
    m_dm.ObraActual = obra;
    data::Dataset &p = *m_dm.Partes;
    if (obra != obraCaja() && p.state() != data::DatasetState::Insert) {
        RunDataAction([&] {
            if (p.editing())
                p.cancel();
            p.append();
        });
        totalesACero();
    }
    if (p.state() == data::DatasetState::Insert) {
        m_muestra = true;
        BuscaObras->setEditText(obra);
        m_muestra = false;
        RunDataAction([&] { p.fieldByName(QStringLiteral("NOBRA")).setAsString(obra); });
        BuscaObrasExit();
    }
    tituloObra();
}

void TFrmPartes::DatosBtnClick()
{
    if (!ComprometeCabecera())
        return;
    TFrmFichaParte ficha(m_dm, this);
    ficha.exec();
}

// The works card of the report's works, on the report's project: the works is opened as the
// navigator opens it when no open works module has it.
void TFrmPartes::FichaObraBtnClick()
{
    data::Dataset &p = *m_dm.Partes;
    const bool delParte = p.state() != data::DatasetState::Insert && !p.isEmpty();
    const QString obra = delParte ? p.fieldByName(QStringLiteral("NOBRA")).asString().trimmed() : works::CodigoObraDeCaja(obraCaja());
    if (obra.isEmpty())
        return;
    if (!AbrirObraPorCodigo(m_dm, obra))
        return;
    m_dm.PresupuestoFicha = delParte ? p.fieldByName(QStringLiteral("NUMPRE")).asString() : m_clave.presup;
    AcCreaPantalla(0);
}

// --- Printing --------------------------------------------------------------------------------

void TFrmPartes::ImprimirBtnClick()
{
    if (m_dm.Partes->state() == data::DatasetState::Insert)
        return;
    if (!PuedeImprimirParte(m_dm, FechaParteEdt->date()))
        return;
    if (!ComprometeCabecera())
        return;
    reports::FilaCatalogo fila;
    const int r = EligeInforme(this, 19, fila);
    if (r == 0)
        return;
    ImprimirParte(fila.nombre, r == TFrmSelectInformes::ResultadoImprimir);
}

void TFrmPartes::ImprimirParte(const QString &nombre, bool imprime)
{
    data::Dataset &p = *m_dm.Partes;
    // Every way in checks here: a drop-down entry may have been enabled by another window.
    if (p.state() == data::DatasetState::Insert || p.isEmpty())
        return;
    if (!ComprometeCabecera())
        return;
    QString limpio = nombre;
    limpio.remove(QLatin1Char('&'));
    const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(limpio, 19);
    if (!fila) {
        QApplication::beep();
        data::prompt().inform(QStringLiteral("No Existe el Informe : ") + nombre, data::caption::Informacion);
        return;
    }
    const int numPart = p.fieldByName(QStringLiteral("NUMPART")).asInteger();
    ImprimeParte(*fila, numPart, imprime ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia, this);
}

void TFrmPartes::FacturaBtnClick()
{
    data::Dataset &p = *m_dm.Partes;
    if (p.isEmpty() || !p.fieldByName(QStringLiteral("FACT")).asBoolean())
        return;
    auto s = [&](const char *f) { return p.fieldByName(QLatin1String(f)).asString().trimmed(); };
    // The invoice of reports is an administration invoice: its templates are of that kind. Its
    // print is sales' (a program without sales prints nothing).
    if (const auto &imprime = core::servicios().ventas.imprimeFactura)
        imprime(s("NUMEMP"), s("SERIE"), s("NUMFACT"), QStringLiteral("A"), s("NOBRA"), s("NUMPRE"), this);
}

// --- Labour page ---------------------------------------------------------------------------------

void TFrmPartes::NuevoPersonalBtnClick()
{
    if (!ComprometeCabecera())
        return;
    RunDataAction([&] {
        data::Dataset &l = *m_dm.PartesPersonal;
        if (l.editing())
            l.post();
        l.append();
    });
    PreciosDeTarifa(false);
    CodiPersonal->setFocus();
}

void TFrmPartes::GuardaPersonalBtnClick()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    const bool nueva = l.state() == data::DatasetState::Insert;
    // What is still in the focused box goes to the line first.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    if (ComprometeCabecera())
        RunDataAction([&] {
            if (l.editing())
                l.post();
        });
    if (nueva)
        NuevoPersonalBtn->setFocus();
    else
        PersonalFactGrd->setFocus();
}

void TFrmPartes::CodiPersonalExit()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (!CodiPersonal->text().trimmed().isEmpty())
        return;   // the typed code went through the worker rule as the box was left
    if (l.state() != data::DatasetState::Insert)
        return;
    BuscaPersonal();
}

void TFrmPartes::BuscaPersonal()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (m_dm.Partes->editing() && !ComprometeCabecera())
        return;
    if (l.isEmpty() && !l.editing())
        RunDataAction([&] { l.append(); });
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Personal"), *m_dm.PersonalAux,
                                   GridColumns({{"CODI", 5, "CODIGO"},
                                                {"LLIN1", 25, "1er. APELLIDO"},
                                                {"LLIN2", 25, "2º APELLIDO"},
                                                {"NOM", 25, "NOMBRE"}}),
                                   QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"), QStringLiteral("ENACTIVO"));
    if (!c.isValid())
        return;
    RunDataAction([&] {
        if (!l.editing())
            l.edit();
        l.fieldByName(QStringLiteral("CODI")).setAsString(c.toString());
    });
}

void TFrmPartes::CantHNEdtExit(DBEditNum *edit)
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (!l.editing())
        return;
    const char *campo = edit == CantHNEdt ? "CANTHN" : "CANTHE";
    // The box is left: what it holds goes to the line before the hours are judged.
    if (!edit->Link()->Commit())
        return;
    RunDataAction([&] {
        data::Field &f = l.fieldByName(QLatin1String(campo));
        if (f.asFloat() > kMaxHorasLinea + 1e-9) {
            data::prompt().error(QStringLiteral("Las horas de una línea no pueden pasar de 24,99."), data::caption::Error);
            f.setAsFloat(0);
            edit->setFocus();
            return;
        }
        l.fieldByName(QStringLiteral("CANTFACT")).setAsFloat(l.fieldByName(QStringLiteral("CANTHN")).asFloat()
                                                             + l.fieldByName(QStringLiteral("CANTHE")).asFloat());
    });
}

void TFrmPartes::CambiarCategoria()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (m_dm.Partes->state() == data::DatasetState::Insert)
        return;
    const QList<data::Bookmark> filas = PersonalFactGrd->Model()->SelectedList();
    if (filas.isEmpty())
        return;
    const QVariant c = BuscaCodigo(this, QStringLiteral("Selección de Categorías"), *m_dm.ProfesionesAux,
                                   GridColumns({{"DESCRIPCIO", 50, "DESCRIPCIO"}, {"DESCCURTA", 10, "ABREV."}}),
                                   QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"));
    if (!c.isValid())
        return;
    for (data::Bookmark b : filas) {
        const bool seguir = RunDataAction([&] {
            l.gotoBookmark(b);
            CambiaCategoriaLinea(m_dm, l, c.toString());
            if (!core::ConfirmSaveChanges(l, kTitulo))
                data::Abort();
        });
        if (!seguir)
            break;
    }
}

void TFrmPartes::DietasBtnClick()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (m_dm.Partes->state() == data::DatasetState::Insert || (l.isEmpty() && !l.editing()))
        return;
    double n = l.fieldByName(QStringLiteral("DIETA")).asInteger();
    if (!InputNumber(QStringLiteral("Dietas ") + l.fieldByName(QStringLiteral("NOMBRE")).asString().trimmed(),
                     QStringLiteral("Dietas :"), n, true))
        return;
    RunDataAction([&] {
        if (!l.editing())
            l.edit();
        l.fieldByName(QStringLiteral("DIETA")).setAsInteger(static_cast<int>(n));
    });
}

// The labour line's note: typed into the line, saved with the page's own save.
void TFrmPartes::ComLinBtnClick()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (m_dm.Partes->state() == data::DatasetState::Insert || (l.isEmpty() && !l.editing()))
        return;
    QString nota = l.fieldByName(QStringLiteral("NOTALIN")).asString();
    if (!InputMasked(QStringLiteral("Comentarios ") + l.fieldByName(QStringLiteral("NOMBRE")).asString().trimmed(),
                     QStringLiteral("Comentario :"), nota, QString()))
        return;
    RunDataAction([&] {
        if (!l.editing())
            l.edit();
        l.fieldByName(QStringLiteral("NOTALIN")).setAsString(nota);
    });
}

void TFrmPartes::TarifaBtnClick()
{
    data::prompt().inform(QStringLiteral("Mostrar Tarifas..."));
}

void TFrmPartes::FichaTrabajadorBtnClick()
{
    const QString codi = m_dm.PartesPersonal->fieldByName(QStringLiteral("CODI")).asString().trimmed();
    if (!codi.isEmpty() && ventanasPersonalUi().ficha)
        ventanasPersonalUi().ficha(this, codi);
}

void TFrmPartes::CodiPersonalChange()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    const QString codi = l.active() && (l.editing() || !l.isEmpty()) ? l.fieldByName(QStringLiteral("CODI")).asString().trimmed() : QString();
    FichaTrabajadorBtn->setEnabled(!codi.isEmpty());
    const QDate fecha = l.active() && !codi.isEmpty() ? l.fieldByName(QStringLiteral("DATA")).asDate() : QDate();
    // Every change of the line comes here: the worker's tables are read when he or the day changes.
    if (codi == m_codiMostrado && fecha == m_fechaMostrada)
        return;
    m_codiMostrado = codi;
    m_fechaMostrada = fecha;
    bool soloHoras = false;
    if (!codi.isEmpty())
        RunDataAction([&] {
            soloHoras = m_dm.PersonalAux->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("SOLOHORAS")).toBool();
        });
    SoloHoras(OcultaHorasExtra(soloHoras, fecha));
    m_estados = {};
    if (!codi.isEmpty())
        RunDataAction([&] { m_estados = m_seguridad.De(codi); });
    FormacionImg->setPixmap(::ImagenEstadoSeguridad(m_estados.formacion));
    MedicoImage->setPixmap(::ImagenEstadoSeguridad(m_estados.medico));
    EpiImage->setPixmap(::ImagenEstadoSeguridad(m_estados.epi));
}

void TFrmPartes::TipoVisualChange()
{
    const int modo = TipoVisual->currentIndex();
    const bool coste = modo == 0 || modo == 2, venta = modo == 1 || modo == 2;
    QList<GridColumn> cols;
    for (const GridColumn &c : PersonalFactGrd->DesignColumns()) {
        if ((kColumnasCoste.contains(c.fieldName) && !coste) || (kColumnasVenta.contains(c.fieldName) && !venta))
            continue;
        cols << c;
    }
    PersonalFactGrd->SetColumns(cols);
    const QStringList costeMat{QStringLiteral("PREUCOST"), QStringLiteral("TOTLINCOST"), QStringLiteral("DTO")};
    const QStringList ventaMat{QStringLiteral("PREUFACT"), QStringLiteral("TOTLINFACT"), QStringLiteral("DTOVTA")};
    aplicaModoVisual(MaterialesGrd, coste ? QStringList() : costeMat, venta ? QStringList() : ventaMat);
    aplicaModoVisual(MediosAuxGrid, coste ? QStringList() : costeMat, venta ? QStringList() : ventaMat);
    aplicaModoVisual(IndustrialesGrd, coste ? QStringList() : QStringList{QStringLiteral("PCOST"), QStringLiteral("TOTCOST")},
                     venta ? QStringList() : QStringList{QStringLiteral("PFACT"), QStringLiteral("TOTFACT")});
    for (QWidget *w : std::initializer_list<QWidget *>{PCosteEdt, PCostHEEdt, TotalMOBLbl, TotCostMatLbl, TotCostMauxLbl, TotCostIndLbl})
        w->setEnabled(coste);
    // Stored when the user changed it; a page change applies it again without writing.
    if (modo != m_modoGuardado) {
        QSettings s(QStringLiteral("Bravonetta"), m_dm.TituloPrograma.isEmpty() ? QStringLiteral("Bravonetta") : m_dm.TituloPrograma);
        s.setValue(QStringLiteral("Partes/TipoVisual"), modo);
        m_modoGuardado = modo;
    }
}

// --- Pages, the work done, the material warning ------------------------------------------------------

void TFrmPartes::CambiaBtnClick()
{
    QWidget *pagina = Paginas->currentWidget();
    QWidget *siguiente = PersonalPage;
    // The pending line of the page left is stored first; a refused one keeps the page, with
    // the rule's message.
    bool ok = true;
    if (pagina == PersonalPage) {
        data::Dataset &l = *m_dm.PartesPersonal;
        m_muestra = true;   // the worker box's exit step waits
        if (QWidget *w = focusWidget())
            w->clearFocus();
        m_muestra = false;
        if (l.editing())
            ok = RunDataAction([&] {
                if (!l.fieldByName(QStringLiteral("CODI")).asString().trimmed().isEmpty())
                    l.post();
                else
                    l.cancel();
            });
        siguiente = MaterialesPage;
    } else if (pagina == MaterialesPage || pagina == MediosPage || pagina == IndustrialesPage) {
        data::Dataset &ds = pagina == IndustrialesPage ? static_cast<data::Dataset &>(*m_dm.ParteIndustriales)
                                                       : static_cast<data::Dataset &>(*m_dm.ParteMaterial);
        // The code box's exit step waits too: an empty box left would start a free line.
        m_muestra = true;
        if (QWidget *w = focusWidget())
            w->clearFocus();
        m_muestra = false;
        if (ds.editing())
            ok = RunDataAction([&] { ds.post(); });
        if (pagina == MaterialesPage)
            siguiente = Paginas->isTabVisible(Paginas->indexOf(MediosPage)) ? MediosPage : IndustrialesPage;
        else if (pagina == MediosPage)
            siguiente = IndustrialesPage;
    }
    // The focus was taken from the box to store its text: it goes to the page shown, so that
    // the window's keys go on without a click. The page itself, not one of its boxes: leaving
    // an empty code box would start a line, and entering the labour grid stores the header.
    if (ok)
        Paginas->setCurrentWidget(siguiente);
    if (QWidget *actual = Paginas->currentWidget())
        actual->setFocus(Qt::TabFocusReason);
}

void TFrmPartes::TrabajoBtnClick()
{
    data::Dataset &p = *m_dm.Partes;
    if (!p.active())
        return;
    TFrmNotasDBGeneral notas(this);
    notas.setWindowTitle(QStringLiteral("Trabajo realizado en obra - Parte nº ") + NumPartLbl->text().trimmed() + QStringLiteral(" [")
                         + FechaParteEdt->date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(']'));
    notas.DBMemo1->SetDataSource(&p);
    notas.DBMemo1->SetDataField(QStringLiteral("DESCTREB"));
    if (notas.exec() != QDialog::Accepted)
        return;
    if (p.editing())
        ComprometeCabecera();
}

void TFrmPartes::AvisoMateriales()
{
    if (!AtencionImg)
        return;
    data::Dataset &p = *m_dm.Partes;
    int fuera = 0;
    if (p.active() && !p.isEmpty() && p.state() != data::DatasetState::Insert)
        RunDataAction([&] {
            fuera = LineasMaterialOtroProyecto(m_dm, p.fieldByName(QStringLiteral("NUMPART")).asInteger(),
                                               p.fieldByName(QStringLiteral("NUMPRE")).asString());
        });
    AtencionImg->setVisible(fuera > 0);
    if (fuera > 0) {
        if (!TimerAtencion->isActive())
            TimerAtencion->start();
    } else {
        TimerAtencion->stop();
        AtencionLbl->setVisible(false);
    }
}

void TFrmPartes::AtencionImgDblClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    data::Dataset &p = *m_dm.Partes;
    if (p.isEmpty() || p.state() == data::DatasetState::Insert)
        return;
    if (!data::prompt().confirm(QStringLiteral("Se han detectado materiales que no están en el parte.\r\n ¿ Desea incorporarlos al parte de trabajo ?")))
        return;
    HourglassGuard espera;
    RunDataAction([&] {
        IncorporaLineasMaterial(m_dm, p.fieldByName(QStringLiteral("NUMPART")).asInteger(), p.fieldByName(QStringLiteral("NUMPRE")).asString());
        if (!m_dm.ParteMaterial->editing())
            m_dm.ParteMaterial->refresh();
    });
    AvisoMateriales();
}

// --- Keyboard, focus, closing ----------------------------------------------------------------------

bool TFrmPartes::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Ctrl+D is the main window's delete; on an invoiced report the window refuses it itself,
        // whatever control has the focus.
        if (k->key() == Qt::Key_D && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && o->isWidgetType()
            && isAncestorOf(static_cast<QWidget *>(o)) && ParteFacturado()) {
            if (e->type() == QEvent::KeyPress)
                data::prompt().error(QStringLiteral("No se puede eliminar un parte facturado"), data::caption::Error);
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut && !m_muestra) {
        if ((o == BuscaObras || o == BuscaObras->lineEdit()) && !BuscaObras->hasFocus()) {
            const QString obra = obraCaja();
            if (!obra.isEmpty() && obra != m_clave.obra)
                QTimer::singleShot(0, this, [this] { BuscaObrasExit(); });
        } else if (o == CodiPersonal) {
            QTimer::singleShot(0, this, [this] { CodiPersonalExit(); });
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick && o == AtencionImg) {
        AtencionImgDblClick();
        return true;
    }
    if (e->type() == QEvent::FocusIn && o == PersonalFactGrd)
        ComprometeCabecera();
    // The material pages' boxes: the header is stored before a line is typed; leaving a code or
    // supplier box runs its step (not when a message or another window took the focus).
    if ((o == BuscaCodiMatEdt || o == BuscaCodiMatAux || o == MaterialesGrd || o == MediosAuxGrid || o == CodiProvEdt
         || o == IndustrialesGrd)
        && e->type() == QEvent::FocusIn
        && m_dm.Partes->editing() && !obraCaja().isEmpty())
        QTimer::singleShot(0, this, [this] { ComprometeCabecera(); });
    if (e->type() == QEvent::FocusOut && !m_muestra) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
            // What the box held as it was left: the box shows the line again once its text
            // went through the field.
            if (o == BuscaCodiMatEdt || o == BuscaCodiMatAux) {
                const bool aux = o == BuscaCodiMatAux;
                const QString texto = static_cast<QLineEdit *>(o)->text();
                QTimer::singleShot(0, this, [this, aux, texto] {
                    // "&Nuevo" and "&Guardar" take the focus from the box: they start or end the
                    // line themselves.
                    QWidget *f = QApplication::focusWidget();
                    if (f == NuevoMaterialBtn || f == NuevoAuxBtn || f == GuardaMaterialBtn || f == GuardarAuxBtn)
                        return;
                    BuscaCodiMatEdt2Exit(aux, texto);
                });
            } else if (o == CodiProveedor) {
                QTimer::singleShot(0, this, [this] { CodiProveedorExit(); });
            }
        }
    }
    // The number boxes: the whole value selected on entry, and a typed point is the decimal comma.
    if (auto *num = qobject_cast<DBEditNum *>(o)) {
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, num, [num] { num->selectAll(); });
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->text() == QLatin1String(".")) {
            QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, static_cast<QKeyEvent *>(e)->modifiers(), QStringLiteral(","));
            QApplication::sendEvent(num, &coma);
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (o == BuscaObras || o == BuscaObras->lineEdit())) {
            if (obraCaja() != m_clave.obra || obraCaja().isEmpty())
                BuscaObrasExit();
            FechaParteEdt->setFocus();
            return true;
        }
    }
    return TMdiChild::eventFilter(o, e);
}

data::Dataset *TFrmPartes::DatasetPagina() const
{
    QWidget *pagina = Paginas->currentWidget();
    if (pagina == PersonalPage)
        return m_dm.PartesPersonal;
    if (pagina == MaterialesPage || pagina == MediosPage)
        return m_dm.ParteMaterial;
    if (pagina == IndustrialesPage)
        return m_dm.ParteIndustriales;
    return nullptr;
}

bool TFrmPartes::ParteFacturado() const
{
    data::Dataset &p = *m_dm.Partes;
    return p.active() && !p.isEmpty() && p.state() != data::DatasetState::Insert && p.fieldByName(QStringLiteral("FACT")).asBoolean();
}

void TFrmPartes::BorraLineaPagina()
{
    if (ParteFacturado()) {
        data::prompt().error(QStringLiteral("No se puede eliminar una linea de un parte facturado"), data::caption::Error);
        return;
    }
    data::Dataset *ds = DatasetPagina();
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    // The lines' delete rules ask and refuse.
    RunDataAction([&] {
        if (ds->state() == data::DatasetState::Insert) {
            ds->cancel();
            return;
        }
        if (ds->editing())
            ds->cancel();
        ds->deleteRecord();
    });
    muestraTotalesParte();
}

bool TFrmPartes::event(QEvent *e)
{
    // The window's keys are its own when it has the focus itself, as they are from its boxes
    // (F11 is the main menu's labour control elsewhere).
    if (e->type() == QEvent::ShortcutOverride && m_doc->IsWindowKey(static_cast<QKeyEvent *>(e))) {
        e->accept();
        return true;
    }
    return TMdiChild::event(e);
}

void TFrmPartes::TeclaVentana(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    QWidget *pagina = Paginas->currentWidget();
    switch (e->key()) {
    case Qt::Key_Delete:
        BorraLineaPagina();
        break;
    case Qt::Key_F2:
        CambiaBtnClick();
        break;
    case Qt::Key_F10:
        TrabajoBtnClick();
        break;
    case Qt::Key_F11:
        ResumenBtnClick();
        break;
    case Qt::Key_F12:
        if (ctrl)
            ImprimirBtnClick();
        else if (pagina == PersonalPage)
            ComLinBtnClick();
        else
            DescIndustBtnClick(pagina == MaterialesPage ? 1 : pagina == MediosPage ? 2 : 3);
        break;
    case Qt::Key_B:
        BuscaBtnClick();
        break;
    case Qt::Key_N:
        NuevoParteBtnClick();
        break;
    case Qt::Key_F3: {
        // The search of the box with the focus (the works' only while it is empty); elsewhere,
        // the reports'.
        QWidget *f = QApplication::focusWidget();
        if (f && (f == BuscaObras || BuscaObras->isAncestorOf(f))) {
            if (obraCaja().isEmpty())
                BuscaObrasBtn->click();
            else
                BuscaBtnClick();
        } else if (!m_doc->SearchFocused()) {
            BuscaBtnClick();
        }
        break;
    }
    }
}

void TFrmPartes::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & Qt::ControlModifier)) {
        // A line being typed on the page shown is offered for saving and the window stays;
        // otherwise Esc closes it.
        data::Dataset *ds = DatasetPagina();
        if (ds && ds->editing())
            RunDataAction([&] { core::ConfirmSaveChanges(*ds, kTitulo); });
        else
            widgets::CloseWindow(this);
    } else if (m_doc->IsWindowKey(e)) {
        TeclaVentana(e);
    } else {
        TMdiChild::keyPressEvent(e);
    }
}

QVariant TFrmPartes::BuscaPresup()
{
    if (EligePresupuesto)
        return EligePresupuesto(m_proyectos.proyectos);
    data::MemTable lista;
    lista.addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
    lista.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    lista.createTable();
    lista.open();
    for (const ProyectoObra &p : std::as_const(m_proyectos.proyectos)) {
        lista.append();
        lista.fieldByName(QStringLiteral("DENOMPRE")).setAsString(p.denomPre);
        lista.fieldByName(QStringLiteral("NUMPRE")).setAsString(p.numPre);
        lista.post();
    }
    return BuscaCodigo(this, QStringLiteral("Búsqueda de Presupuesto"), lista,
                       GridColumns({{"DENOMPRE", 40, "DENOMINACION"}, {"NUMPRE", 4, "N.PRY"}}), QStringLiteral("NUMPRE"),
                       QStringLiteral("DENOMPRE"));
}

void TFrmPartes::CambiaLineasPresupuesto(ClaseLinea clase)
{
    data::Dataset &p = *m_dm.Partes;
    if (p.state() == data::DatasetState::Insert || p.isEmpty())
        return;
    DBGrid *grid = clase == ClaseLinea::Personal ? PersonalFactGrd : clase == ClaseLinea::Material ? MaterialesGrd : IndustrialesGrd;
    data::Dataset &lineas = *grid->DataSource();
    if (lineas.editing() && !RunDataAction([&] { lineas.post(); }))
        return;
    if (lineas.isEmpty())
        return;
    QList<data::Bookmark> filas = grid->Model()->SelectedList();
    if (filas.isEmpty())
        filas = {lineas.bookmark()};
    const QVariant elegido = BuscaPresup();
    if (!elegido.isValid())
        return;
    const int numPart = p.fieldByName(QStringLiteral("NUMPART")).asInteger();
    MovimientoLineas r;
    RunDataAction([&] {
        r = MueveLineasProyecto(m_dm, clase, filas, numPart, claveDe(p, "TIPO"), elegido.toString());
    });
    grid->Model()->UnselectAll();
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m_dm.PartesPersonal), static_cast<data::Dataset *>(m_dm.ParteMaterial),
                              static_cast<data::Dataset *>(m_dm.ParteIndustriales)})
        if (ds->active() && !ds->editing())
            ds->refresh();
    if (!r.movido)
        return;
    muestraTotalesParte();
    AvisoMateriales();
    // A report emptied by moving its supplies or subcontract work goes; the labour move keeps it.
    if (clase != ClaseLinea::Personal && ParteVacio(m_dm, numPart)) {
        data::prompt().inform(QStringLiteral("El parte de trabajo está Vacío. Se procederá a su borrado"));
        {
            data::TagGuard<data::Dataset> sinPregunta(p, -1);
            RunDataAction([&] { p.deleteRecord(); });
        }
        NuevoParteBtnClick();
    }
}

void TFrmPartes::SepararHoras1Click()
{
    data::Dataset &l = *m_dm.PartesPersonal;
    if (m_dm.Partes->state() == data::DatasetState::Insert || l.isEmpty())
        return;
    double horas = 0;
    if (!InputNumber(QStringLiteral("Separar horas"), QStringLiteral("Horas a separar : "), horas, false))
        return;
    QList<data::Bookmark> filas = PersonalFactGrd->Model()->SelectedList();
    if (filas.isEmpty() || horas <= 0)
        filas = {l.bookmark()};
    RunDataAction([&] { SeparaHoras(l, filas, horas); });
    PersonalFactGrd->Model()->UnselectAll();
    if (l.active() && !l.editing())
        l.refresh();
    muestraTotalesParte();
}

void TFrmPartes::NuevaAdmonBtnClick()
{
    const QString obra = obraCaja();
    if (obra.isEmpty())
        return;
    if (m_obraProyectos != obra)
        cargaProyectos(obra);
    QString nombre;
    for (;;) {
        nombre.clear();
        if (!InputBoxQuery(QStringLiteral("Añadir obra de Administracion [") + obra + QStringLiteral("]"),
                           QStringLiteral("Denominación :"), nombre)
            || nombre.trimmed().isEmpty())
            return;
        if (!NombreProyectoUsado(m_proyectos.proyectos, nombre))
            break;
        data::prompt().error(QStringLiteral("La denominación de la obra ") + nombre + QStringLiteral(" ya existe"));
    }
    const QString carpeta = works::CarpetaDeCodigoObra(m_dm, obra);
    const QString ruta = carpeta.isEmpty() ? QString() : QDir(m_dm.CarpetaObras).filePath(carpeta);
    if (ruta.isEmpty() || !QFileInfo(ruta).isDir()) {
        data::prompt().error(QStringLiteral("No existe la carpeta de la obra ") + obra, data::caption::Error);
        return;
    }
    const QDate fecha = FechaParteEdt->date();
    QVariantHash cliente;
    if (!ClienteProyecto(ruta, cliente))
        return;
    QString numero;
    {
        HourglassGuard hourglass;
        if (!RunDataAction([&] { numero = CreaProyectoAdministracion(m_dm, obra, ruta, nombre, cliente); }))
            return;
    }
    // The window goes on with a report of the new project, on the date it showed.
    data::Dataset &p = *m_dm.Partes;
    RunDataAction([&] {
        if (p.editing())
            p.cancel();
    });
    m_obraProyectos.clear();
    cargaProyectos(obra);
    m_clave.presup = numero;
    m_muestra = true;
    FechaParteEdt->setDate(fecha);
    muestraTipo(QStringLiteral("A"));
    m_muestra = false;
    m_clave.tipo = QStringLiteral("A");
    m_clave.fecha = fecha;
    EligeProyecto(m_proyectos.indice(numero));
}

bool TFrmPartes::ClienteProyecto(const QString &carpeta, QVariantHash &cliente)
{
    // The header card dialog is the editor: what it shows and stores is read back, then every
    // row it wrote is put back, so the shown report's own card stays as it was.
    const QVariantHash ficha = ClienteFichaObra(carpeta);
    data::Dataset &card = *m_dm.DataParte;
    bool aceptado = false;
    data::WriteScope borrador(QStringLiteral("Datos del nuevo proyecto"));
    RunDataAction([&] {
        TFrmFichaParte dlg(m_dm, this);
        if (!card.editing())
            card.edit();
        for (auto it = ficha.cbegin(); it != ficha.cend(); ++it)
            if (data::Field *f = card.findField(it.key()))
                f->setValue(it.value());
        aceptado = dlg.exec() == QDialog::Accepted;
        if (aceptado)
            for (const QString &c : CamposClienteProyecto())
                if (data::Field *f = card.findField(c))
                    cliente.insert(c, f->value());
    });
    if (card.editing())
        card.cancel();
    borrador.rollback();
    if (card.active())
        card.refresh();
    return aceptado;
}

void TFrmPartes::CosteBtnClick()
{
    data::Dataset &p = *m_dm.Partes;
    // Cost control's dialog: a program without it charges nothing.
    const auto &EligeCoste = core::servicios().costes.eligeCoste;
    if (!EligeCoste || p.isEmpty() || p.state() == data::DatasetState::Insert)
        return;
    const QString obra = p.fieldByName(QStringLiteral("NOBRA")).asString().trimmed();
    const QString presup = p.fieldByName(QStringLiteral("NUMPRE")).asString();
    data::Dataset &l = *m_dm.PartesPersonal;
    EleccionCoste actual;
    if (!l.isEmpty())
        actual = {l.fieldByName(QStringLiteral("NUMPRE")).asString(), l.fieldByName(QStringLiteral("CAPCOST")).asString(), {}, {}};
    const auto e = EligeCoste(this, obra, QString(), actual);
    if (!e)
        return;
    RunDataAction([&] { AsignaCosteLineas(m_dm, p.fieldByName(QStringLiteral("NUMPART")).asInteger(), presup, std::nullopt, {}, *e); });
    refrescaLineas();
}

void TFrmPartes::CosteParteClick(ClaseLinea clase)
{
    data::Dataset &p = *m_dm.Partes;
    DBGrid *grid = clase == ClaseLinea::Personal ? PersonalFactGrd : clase == ClaseLinea::Material ? MaterialesGrd : IndustrialesGrd;
    data::Dataset &l = *grid->DataSource();
    const char *codigo = clase == ClaseLinea::Personal ? "CODI" : clase == ClaseLinea::Material ? "CODMAT" : "CODPROV";
    const auto &EligeCoste = core::servicios().costes.eligeCoste;
    if (!EligeCoste || p.isEmpty() || p.state() == data::DatasetState::Insert || l.isEmpty()
        || l.fieldByName(QLatin1String(codigo)).asString().trimmed().isEmpty())
        return;
    if (l.editing() && !RunDataAction([&] { l.post(); }))
        return;
    const EleccionCoste actual{l.fieldByName(QStringLiteral("NUMPRE")).asString(), l.fieldByName(QStringLiteral("CAPCOST")).asString(),
                               l.fieldByName(QStringLiteral("PARTCOST")).asString(),
                               l.findField(QStringLiteral("MASTERCOST")) ? l.fieldByName(QStringLiteral("MASTERCOST")).asString() : QString()};
    const QString presup = p.fieldByName(QStringLiteral("NUMPRE")).asString();
    const auto e = EligeCoste(this, p.fieldByName(QStringLiteral("NOBRA")).asString().trimmed(),
                              clase == ClaseLinea::Personal ? QStringLiteral("O") : clase == ClaseLinea::Material ? QStringLiteral("M") : QStringLiteral("I"),
                              actual);
    // The subcontract page charges its current line only.
    QList<data::Bookmark> filas = clase == ClaseLinea::Industrial ? QList<data::Bookmark>{} : grid->Model()->SelectedList();
    if (filas.isEmpty())
        filas = {l.bookmark()};
    if (e)
        RunDataAction([&] { AsignaCosteLineas(m_dm, p.fieldByName(QStringLiteral("NUMPART")).asInteger(), presup, clase, filas, *e); });
    grid->Model()->UnselectAll();
    refrescaLineas();
}

void TFrmPartes::refrescaLineas()
{
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m_dm.PartesPersonal), static_cast<data::Dataset *>(m_dm.ParteMaterial),
                              static_cast<data::Dataset *>(m_dm.ParteIndustriales)})
        if (ds->active() && !ds->editing())
            ds->refresh();
}

void TFrmPartes::ResumenBtnClick()
{
    data::Dataset &p = *m_dm.Partes;
    if (p.state() == data::DatasetState::Insert || p.isEmpty())
        return;   // nothing stored yet to summarise
    if (p.editing() && !RunDataAction([&] { p.post(); }))
        return;
    OrigenResumen origen;
    origen.totales = &m_mostrados;
    origen.proyectos = m_proyectos.proyectos;
    origen.proyectoActivo = NumPresupCombo->isEnabled();
    const ResultadoResumen r = MuestraResumenParte(this, m_dm, origen);
    // The report as it now is: its key may have changed, its lines gone to another report, its
    // invoice released.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m_dm.PartesPersonal), static_cast<data::Dataset *>(m_dm.ParteMaterial),
                              static_cast<data::Dataset *>(m_dm.ParteIndustriales)})
        if (ds->active() && !ds->editing())
            ds->refresh();
    if (r.numParte == 0 || !AbreParte(r.clave.obra, r.clave.presup, r.clave.tipo, r.clave.fecha))
        MuestraParte();
}

bool TFrmPartes::confirmaCambios()
{
    data::Dataset &p = *m_dm.Partes;
    const std::array<data::Dataset *, 4> lineas{m_dm.PartesPersonal, m_dm.ParteMaterial, m_dm.ParteIndustriales, m_dm.TrabajoInd};
    bool sigue = true;
    const bool ok = RunDataAction([&] {
        if (p.state() == data::DatasetState::Insert) {
            // A new report: its lines go with it. Declined, nothing of it is stored, and no
            // question about its lines comes after (the window would be on another report by
            // then).
            const data::Answer r = core::AskSaveChanges(p, kTitulo);
            if (r == data::Answer::Cancel) {
                sigue = false;
                return;
            }
            if (r == data::Answer::No) {
                for (data::Dataset *l : lineas)
                    if (l && l->editing())
                        l->cancel();
                p.cancel();
                return;
            }
            p.post();
        }
        for (data::Dataset *ds : {static_cast<data::Dataset *>(&p), lineas[0], lineas[1], lineas[2], lineas[3]})
            if (ds && !core::ConfirmSaveChanges(*ds, kTitulo)) {
                sigue = false;
                return;
            }
    });
    return ok && sigue;
}

void TFrmPartes::closeEvent(QCloseEvent *e)
{
    data::Dataset &p = *m_dm.Partes;
    // A new report without works is nothing yet: it goes without a question, and so does
    // whatever was typed into its lines.
    if (p.state() == data::DatasetState::Insert && obraCaja().isEmpty())
        RunDataAction([&] {
            for (data::Dataset *l : {static_cast<data::Dataset *>(m_dm.PartesPersonal), static_cast<data::Dataset *>(m_dm.ParteMaterial),
                                     static_cast<data::Dataset *>(m_dm.ParteIndustriales), static_cast<data::Dataset *>(m_dm.TrabajoInd)})
                if (l && l->editing())
                    l->cancel();
            p.cancel();
        });
    if (!confirmaCambios()) {
        e->ignore();
        return;
    }
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    aspectoFacturado(false);
    // The material lines' page filter belongs to this window.
    RunDataAction([this] {
        if (m_dm.ParteMaterial->editing())
            m_dm.ParteMaterial->cancel();
        m_dm.ParteMaterial->setFiltered(false);
    });
    // The works typed here was this window's own: the current works goes back to the works in
    // course (the navigator opened last), which the windows opened next start on.
    TFrmDatos *enCurso = works::NavegadorEnCurso();
    m_dm.ObraActual = enCurso ? enCurso->CodigoObra : QString();
    widgets::AplicaIntroTab(widgets::IntroTabDeEmpresa(m_dm.Configuracion));
    if (workreports::FrmPartes() == this)
        EstableceVentanaPartes(nullptr);
}

// --- Show routines -------------------------------------------------------------------------------------

namespace workreports {

namespace {

TFrmPartes *creaVentana(QMdiArea *area, TDMGeneral &dm, bool *nueva)
{
    *nueva = !::FrmPartes;
    if (*nueva) {
        ::FrmPartes = new TFrmPartes(dm);
        AddMdiChild(area, ::FrmPartes);
        // The read-only look of an invoiced report belongs to this window: another window
        // active may write the report's datasets.
        QPointer<TFrmPartes> w = ::FrmPartes.data();
        QObject::connect(area, &QMdiArea::subWindowActivated, w, [w](QMdiSubWindow *sub) {
            if (!w)
                return;
            if (sub && sub->widget() == w)
                w->MuestraParte();
            else
                for (data::Dataset *ds : {static_cast<data::Dataset *>(DMGeneral->Partes),
                                          static_cast<data::Dataset *>(DMGeneral->PartesPersonal),
                                          static_cast<data::Dataset *>(DMGeneral->ParteMaterial),
                                          static_cast<data::Dataset *>(DMGeneral->ParteIndustriales)})
                    for (const auto &f : ds->fields())
                        if (!f->isCalculated())
                            f->setReadOnly(false);
        });
    }
    return ShowMdiChild<TFrmPartes>(area, ::FrmPartes, dm);
}

} // namespace

TFrmPartes *MuestraEntradaPartes(QMdiArea *area, TDMGeneral &dm)
{
    bool nueva = false;
    TFrmPartes *w = creaVentana(area, dm, &nueva);
    if (nueva) {
        w->ParteInicial();
        // A report starts with its works: what the user types at once goes into that box.
        w->BuscaObras->setFocus();
    }
    return w;
}

bool AbreParte(QMdiArea *area, TDMGeneral &dm, const QString &obra, const QString &presup, const QString &tipo,
               const QDate &fecha)
{
    // The key is looked for before the window is made: a missing report leaves everything as it was.
    bool existe = false;
    RunDataAction([&] { existe = NumeroParteDeClave(dm, {obra.trimmed(), presup, tipo.trimmed(), fecha}) != 0; });
    if (!existe)
        return false;
    bool nueva = false;
    TFrmPartes *w = creaVentana(area, dm, &nueva);
    return w->AbreParte(obra, presup, tipo, fecha);
}

} // namespace workreports
