/*
 * Lists the budgets of one works in a grid, from which they can be filtered, opened, printed,
 * converted or given another state. CargaObra is the centre: it looks up the typed code in the
 * register, reads the budgets from the works' folder and refills LocPresupMem, the memory table
 * behind the grid. It also sets CarpetaObra, CodigoObra and m_cargado, and the commands build
 * their paths from CarpetaObra. A command that changes a budget writes to the folder and then
 * calls rellena() to read everything again, since the grid holds a copy. MuestraProyectosObra
 * keeps to one window at a time through FrmProyectos.
 */
#include "works/ui/TFrmProyectos.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/ReportMenus.h"
#include "core/Servicios.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/FieldWidth.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/OpenWorks.h"
#include "works/ProyectosObra.h"
#include "works/TDMObra.h"
#include "works/WorksRegister.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmDatos.h"
#include "widgets/WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// Turns null by itself when the window is destroyed, so MuestraProyectosObra can test it to decide
// between reusing the window and making one.
QPointer<TFrmProyectos> FrmProyectos;

namespace {

// The filter choices of "Ver ": caption and state (null: every budget).
const std::pair<const char *, const char *> kVer[] = {{"<Todos>", nullptr},
                                                      {"Presupuestos", ""},
                                                      {"Bloqueados", "L"},
                                                      {"Anulados", "A"},
                                                      {"Administración", "D"},
                                                      {"Facturados (Cerrados)", "F"}};

// The state image of the grid's INDEXTIPO column.
class EstadoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the cell in two steps: the style draws the background and selection without text,
    // then the state icon goes centred on top.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The cell's value is a number that serves to choose the icon; without these two lines it
        // would be drawn under the icon.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        const QIcon icon = Icono(index.data(Qt::EditRole).toInt(), style);
        // At most 16 pixels, and less in low rows: a height of 22 gives 16, a height of 14 gives
        // 12.
        const int side = std::min(opt.rect.height() - 2, 16);
        const QRect r(opt.rect.center().x() - side / 2, opt.rect.center().y() - side / 2, side, side);
        icon.paint(p, r);
    }
    // Takes the numbers that works::IndiceTipoProyecto puts in INDEXTIPO. Those without a case
    // here, such as 0 and 3, get the plain document. The second argument of fromTheme is used
    // where the icon theme lacks the name.
    static QIcon Icono(int indice, QStyle *style)
    {
        switch (indice) {
        case 1:
            return QIcon::fromTheme(QStringLiteral("changes-prevent"), style->standardIcon(QStyle::SP_MessageBoxWarning));
        case 2:
            return QIcon::fromTheme(QStringLiteral("process-stop"), style->standardIcon(QStyle::SP_DialogCancelButton));
        case 4:
            return QIcon::fromTheme(QStringLiteral("accessories-calculator"), style->standardIcon(QStyle::SP_FileDialogDetailedView));
        case 5:
            return QIcon::fromTheme(QStringLiteral("emblem-default"), style->standardIcon(QStyle::SP_DialogApplyButton));
        default:
            return QIcon::fromTheme(QStringLiteral("x-office-document"), style->standardIcon(QStyle::SP_FileIcon));
        }
    }
};

// Reads the ACCBASE switch that CargaObra passes to LeeProyectosObra. It answers false when the
// configuration is absent, closed, empty or has no such field; the tests go in that order because
// each one relies on those before it.
bool accBase(TDMGeneral &dm)
{
    data::Dataset *conf = dm.Configuracion;
    return conf && conf->active() && !conf->isEmpty() && conf->findField(QStringLiteral("ACCBASE"))
           && conf->fieldByName(QStringLiteral("ACCBASE")).asBoolean();
}

// The register's row of works `codigo` in `obras` (moved there); false when there is none.
bool buscaObra(data::Dataset &obras, const QString &codigo)
{
    // Filter and range go first so that they cannot hide the works. The dataset is left with this
    // order and position, so a caller that shares it must save its state, as CargaObra does.
    obras.setFiltered(false);
    obras.cancelRange();
    obras.setIndexFieldNames(QStringLiteral("NUMP"));
    // A blank code is refused before the search, so it cannot match a row with an empty number.
    return !codigo.trimmed().isEmpty() && obras.locate(QStringLiteral("NUMP"), {codigo.trimmed()});
}

// Counts on the search window leaving dm.Obras on the works chosen; the code is read from that
// row. A cancel gives an empty string.
QString eligeObraPorDefecto(TDMGeneral &dm, QWidget *parent)
{
    TFrmBuscaObras f(dm, parent);
    f.SoloSeleccion = true;
    if (f.exec() != QDialog::Accepted)
        return {};
    return dm.Obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed();
}

} // namespace

// BuscaObrasClick calls the search window through this variable, so it can be replaced. An unset
// function counts as a cancel there.
std::function<QString(TDMGeneral &, QWidget *)> TFrmProyectos::EligeObra = eligeObraPorDefecto;

// Builds the memory table, the controls and the menus, then connects them. No works is loaded
// here; that waits for FijaObra, the code box or the search.
TFrmProyectos::TFrmProyectos(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Proyectos de la Obra"));
    setObjectName(QStringLiteral("FrmProyectos"));

    LocPresupMem = new data::MemTable(QStringLiteral("LocPresupMem"), this);
    LocPresupMem->addField(QStringLiteral("NOBRA"), xbase::FieldType::Character, 8);
    LocPresupMem->addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    LocPresupMem->addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
    LocPresupMem->addField(QStringLiteral("DATA"), xbase::FieldType::Date);
    LocPresupMem->addField(QStringLiteral("ESTAT"), xbase::FieldType::Character, 1);
    LocPresupMem->addField(QStringLiteral("CLIENTE"), xbase::FieldType::Character, 60);
    LocPresupMem->addField(QStringLiteral("CODCLIENT"), xbase::FieldType::Character, 5);
    LocPresupMem->createTable();
    LocPresupMem->addCalcField(QStringLiteral("NOMESTAT"), data::FieldType::String, 25);
    LocPresupMem->addCalcField(QStringLiteral("INDEXTIPO"), data::FieldType::Integer);
    // Both calculated fields come from ESTAT, so the text and the icon of a row cannot disagree
    // about its state.
    LocPresupMem->onCalcFields += [](data::Dataset &ds) {
        const QString estat = ds.fieldByName(QStringLiteral("ESTAT")).asString();
        ds.fieldByName(QStringLiteral("NOMESTAT")).setAsString(works::NombreEstadoProyecto(estat));
        ds.fieldByName(QStringLiteral("INDEXTIPO")).setAsInteger(works::IndiceTipoProyecto(estat));
    };
    LocPresupMem->open();
    // The grid shows a copy of what is in the folder, so the table is closed to edits; CargaObra
    // opens it for the time of a refill.
    LocPresupMem->setReadOnly(true);

    BuscaObras = new QLineEdit(this);
    BuscaObras->setObjectName(QStringLiteral("BuscaObras"));
    // The slash belongs to the mask, so an empty box reads back as "/". That is why the code tests
    // for "/" as well as for an empty text.
    BuscaObras->setInputMask(QStringLiteral("###/####"));
    widgets::ClickGoesToFirstBlank(BuscaObras);
    BuscaObras->setFixedWidth(BuscaObras->fontMetrics().horizontalAdvance(QStringLiteral("000/00000")) + 16);
    BuscaObras->installEventFilter(this);
    auto *obraLbl = new QLabel(QStringLiteral("&Obra : "), this);
    obraLbl->setBuddy(BuscaObras);
    BuscaObrasBtn = new QToolButton(this);
    BuscaObrasBtn->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    BuscaObrasBtn->setToolTip(QStringLiteral("Búsqueda de Obras (F3)"));
    // Taking the focus would end the editing of the code box and run CargaObra before the click is
    // handled; with an empty code the search would then be asked for from two places.
    BuscaObrasBtn->setFocusPolicy(Qt::NoFocus);
    NombreObra = new QLabel(this);
    NombreObra->setObjectName(QStringLiteral("NombreObra"));
    QFont bold = NombreObra->font();
    bold.setBold(true);
    NombreObra->setFont(bold);
    FichaObraBtn = new QToolButton(this);
    FichaObraBtn->setIcon(QIcon::fromTheme(QStringLiteral("x-office-address-book"), style()->standardIcon(QStyle::SP_FileDialogInfoView)));
    FichaObraBtn->setToolTip(QStringLiteral("Acceder a los datos de la ficha de la obra..."));
    // Stays off until CargaObra has loaded a works, as there is no card to open before that.
    FichaObraBtn->setEnabled(false);
    VerCombo = new QComboBox(this);
    // A null state becomes an invalid QVariant and an empty one a valid empty string.
    // VerComboChange depends on the difference: the first shows every budget, the second those
    // with a blank state.
    for (const auto &[caption, estat] : kVer)
        VerCombo->addItem(QString::fromUtf8(caption), estat ? QVariant(QString::fromLatin1(estat)) : QVariant());
    auto *verLbl = new QLabel(QStringLiteral("Ver "), this);
    verLbl->setBuddy(VerCombo);

    Grid = new DBGrid(this);
    Grid->setObjectName(QStringLiteral("ProyectosGrid"));
    Grid->SetDataSource(LocPresupMem);
    Grid->SetReadOnly(true);
    QList<GridColumn> cols;
    for (auto [field, width, title] : {std::tuple{"NUMPRE", 6, "NUM."}, std::tuple{"INDEXTIPO", 4, " "},
                                       std::tuple{"DENOMPRE", 40, "DENOMINACION"}, std::tuple{"DATA", 12, "FECHA"},
                                       std::tuple{"NOMESTAT", 25, "TIPO"}, std::tuple{"CLIENTE", 60, "CLIENTE"}}) {
        GridColumn c(QLatin1String(field), width);
        c.title = QString::fromLatin1(title);
        c.readOnly = true;
        cols << c;
    }
    Grid->SetDesignColumns(cols);
    // Column 1 is INDEXTIPO in the list above; moving that column means changing this number too.
    Grid->setItemDelegateForColumn(1, new EstadoDelegate(Grid));
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);

    CerrarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar"), this);

    GridMenu = new QMenu(this);
    AbrirProyectoAction = GridMenu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("Abrir Proyecto...."),
                                              this, &TFrmProyectos::AbrirProyectoClick);
    ImprimirAction = GridMenu->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Imprimir"), this,
                                         &TFrmProyectos::ImprimirClick);
    GridMenu->addSeparator();
    ConvertirAction = GridMenu->addAction(QStringLiteral("Convertir a Presupuesto..."), this, &TFrmProyectos::ConvertirClick);
    GridMenu->addSeparator();
    // The marking entries share MarcarEstado and differ in the state letter, the same ones kVer
    // filters by. The empty letter turns a budget back into a plain one.
    MarcarPresupuestoAction = GridMenu->addAction(QStringLiteral("Marcar como Presupuesto..."), this,
                                                  [this] { MarcarEstado(QString(), QStringLiteral("Presupuesto ?")); });
    MarcarBloqueadoAction = GridMenu->addAction(QStringLiteral("Marcar como Bloqueado..."), this,
                                                [this] { MarcarEstado(QStringLiteral("L"), QStringLiteral("Bloqueado ?")); });
    MarcarAnuladoAction = GridMenu->addAction(QStringLiteral("Marcar como Anulado..."), this,
                                              [this] { MarcarEstado(QStringLiteral("A"), QStringLiteral("Anulado ?")); });
    MarcarAdministracionAction = GridMenu->addAction(QStringLiteral("Marcar como Administración..."), this,
                                                     [this] { MarcarEstado(QStringLiteral("D"), QStringLiteral("Administración ?")); });
    MarcarFacturadoAction = GridMenu->addAction(QStringLiteral("Marcar como Facturado (Cerrado)..."), this, [this] {
        MarcarEstado(QStringLiteral("F"), QStringLiteral("Facturado (cerrado) ?"));
    });
    // Which entries apply depends on the current row, so they are set again each time the menu
    // opens.
    connect(GridMenu, &QMenu::aboutToShow, this, &TFrmProyectos::ConstruyeMenu);
    widgets::GuardAction(ConvertirAction, this, data::Operacion::Convertir);
    for (QAction *a : {MarcarPresupuestoAction, MarcarBloqueadoAction, MarcarAnuladoAction, MarcarAdministracionAction,
                       MarcarFacturadoAction})
        widgets::GuardAction(a, this, data::Operacion::Modificar);

    ImprimirMenu = new QMenu(this);
    ImprimirMenu->setObjectName(QStringLiteral("ImprimirMenu"));
    CargaMenuImprimir();
    connect(ImprimirMenu, &QMenu::aboutToShow, this, [this] {
        // The works' own row and an empty grid have no budget to print.
        const QString numpre = PresupuestoActual();
        const bool fila = !numpre.isEmpty() && numpre != QLatin1String("0000") && !CarpetaObra.isEmpty();
        // Without a users module there are no rights to consult, and printing is allowed.
        const bool puede = !m_dm.Usuarios || core::PuedeImprimir(*m_dm.Usuarios);
        for (QAction *a : ImprimirMenu->actions())
            a->setEnabled(fila && puede);
    });
    // Closed, the entries say only whether the user may print: the navigation bar's print button
    // reads them.
    connect(ImprimirMenu, &QMenu::aboutToHide, this, [this] {
        const bool puede = !m_dm.Usuarios || core::PuedeImprimir(*m_dm.Usuarios);
        for (QAction *a : ImprimirMenu->actions())
            a->setEnabled(puede);
    });
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // With no rows there is nothing a menu entry could act on, so the menu is not opened.
        if (!LocPresupMem->isEmpty())
            GridMenu->popup(Grid->viewport()->mapToGlobal(p));
    });

    auto *arriba = new QHBoxLayout;
    arriba->addWidget(obraLbl);
    arriba->addWidget(BuscaObras);
    arriba->addWidget(BuscaObrasBtn);
    arriba->addWidget(NombreObra, 1);
    arriba->addWidget(FichaObraBtn);
    arriba->addSpacing(12);
    arriba->addWidget(verLbl);
    arriba->addWidget(VerCombo);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(CerrarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(arriba);
    lay->addWidget(Grid, 1);
    lay->addLayout(abajo);

    connect(BuscaObrasBtn, &QToolButton::clicked, this, &TFrmProyectos::BuscaObrasClick);
    connect(BuscaObras, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the focus merely leaves the box. Going to the close
        // button, a hidden window or a code fixed by FijaObra must not start a load or open the
        // search.
        if (CerrarBtn->hasFocus() || !isVisible() || BuscaObras->isReadOnly())
            return;
        // An empty code asks for a works only while the user stays in this window (not when
        // the focus goes elsewhere, or the program closes).
        const QString codigo = BuscaObras->text().trimmed();
        if (codigo.isEmpty() || codigo == QLatin1String("/")) {
            QWidget *foco = QApplication::focusWidget();
            if (!foco || !isAncestorOf(foco))
                return;
        }
        CargaObra();
    });
    connect(FichaObraBtn, &QToolButton::clicked, this, &TFrmProyectos::FichaObraBtnClick);
    connect(VerCombo, &QComboBox::currentIndexChanged, this, &TFrmProyectos::VerComboChange);
    connect(CerrarBtn, &QPushButton::clicked, this, &QWidget::close);
}

// Clears the global pointer already here, before the base destructors run, and leaves it alone if
// it points at another window.
TFrmProyectos::~TFrmProyectos()
{
    if (FrmProyectos == this)
        FrmProyectos = nullptr;
}

// Ties the window to one works. The code must not be blank, because CargaObra would then open the
// search; MuestraProyectosObra tests for that before calling. Loading comes first and the box is
// locked afterwards.
void TFrmProyectos::FijaObra(const QString &codigo)
{
    BuscaObras->setText(codigo);
    CargaObra();
    BuscaObras->setReadOnly(true);
    BuscaObras->setEnabled(false);
    BuscaObrasBtn->setEnabled(false);
}

// Loads the works whose code is in the box, or opens the search when the box is empty. An unknown
// code ends quietly with the name label blank, while a bad folder or a read error shows a message.
// In all these cases the list is left as it was.
void TFrmProyectos::CargaObra()
{
    QString codigo = BuscaObras->text().trimmed();
    if (codigo.isEmpty() || codigo == QLatin1String("/")) {
        BuscaObrasClick();
        return;
    }
    NombreObra->clear();
    data::Dataset &obras = *m_dm.ObrasAux;
    QString denom, ubicacion;
    {
        // buscaObra changes the index, filter, range and position of the shared ObrasAux, so the
        // two values needed are copied out inside the guard's scope.
        data::CursorGuard keep(obras);
        if (!buscaObra(obras, codigo))
            return;
        denom = obras["DENOM"].asString().trimmed();
        ubicacion = obras["UBICACION"].asString().trimmed();
    }
    NombreObra->setText(denom);
    // The code box calls this again whenever its editing ends; an unchanged code stops here
    // instead of reading the folder again. rellena() clears m_cargado to get past this test.
    if (codigo == m_cargado)
        return;
    HourglassGuard wait;
    // A works folder is one name under the data root: never a path out of it.
    if (!core::UbicacionObraValida(ubicacion)) {
        // Released before the message, so the user answers it with the normal cursor.
        wait.Release();
        data::prompt().error(QStringLiteral("Error en la creación de la obra. El directorio ") + ubicacion
                             + QStringLiteral(" no existe"));
        return;
    }
    const QString ruta = core::RutaCarpetaObra(m_dm.CarpetaObras, ubicacion);
    // The register may name a folder that is not on disk, or a plain file; both are reported
    // before anything is read from it.
    if (!QFileInfo(ruta).isDir()) {
        wait.Release();
        data::prompt().error(QStringLiteral("Error en la creación de la obra. El directorio ") + ruta
                             + QStringLiteral(" no existe"));
        return;
    }
    QList<works::ProyectoObra> lista;
    // The budgets go into a local list first, so a failure halfway through reading leaves the
    // grid's table untouched.
    try {
        lista = works::LeeProyectosObra(ruta, codigo, denom, accBase(m_dm));
    } catch (...) {
        wait.Release();
        ShowCurrentDataError();
        return;
    }
    // Set once the reading has succeeded. After a failure above, the three still belong to the
    // works whose list is on screen, and the commands keep acting on that one.
    CarpetaObra = ubicacion;
    CodigoObra = codigo;
    m_cargado = codigo;
    FichaObraBtn->setEnabled(true);
    {
        data::ControlsGuard quiet(*LocPresupMem);
        LocPresupMem->setReadOnly(false);
        LocPresupMem->emptyTable();
        for (const works::ProyectoObra &p : lista) {
            LocPresupMem->append();
            LocPresupMem->fieldByName(QStringLiteral("NOBRA")).setAsString(p.nobra);
            LocPresupMem->fieldByName(QStringLiteral("NUMPRE")).setAsString(p.numpre);
            LocPresupMem->fieldByName(QStringLiteral("DENOMPRE")).setAsString(p.denompre);
            LocPresupMem->fieldByName(QStringLiteral("DATA")).setAsDateTime(p.data);
            LocPresupMem->fieldByName(QStringLiteral("ESTAT")).setAsString(p.estat);
            LocPresupMem->fieldByName(QStringLiteral("CLIENTE")).setAsString(p.cliente);
            LocPresupMem->fieldByName(QStringLiteral("CODCLIENT")).setAsString(p.codclient);
            LocPresupMem->post();
        }
        LocPresupMem->setReadOnly(true);
        // Ordered by number, "0000", the works' own row, comes ahead of "0001".
        LocPresupMem->setIndexFieldNames(QStringLiteral("NUMPRE"));
        LocPresupMem->first();
    }
}

// Lets the user pick a works and loads it. An empty register gives a warning in place of the
// search window, and a cancel puts the focus back in the code box with its text unchanged.
void TFrmProyectos::BuscaObrasClick()
{
    if (m_dm.ObrasAux->isEmpty()) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    const QString codigo = EligeObra ? EligeObra(m_dm, this) : QString();
    if (codigo.isEmpty()) {
        BuscaObras->setFocus();
        return;
    }
    BuscaObras->setText(codigo);
    CargaObra();
    // Moving the focus can end the editing of the code box and call CargaObra a second time; the
    // m_cargado test stops that call early.
    Grid->setFocus();
}

// Finds a budget inside the loaded list, by name or number, whereas BuscaObrasClick looks for a
// works.
void TFrmProyectos::BuscarClick()
{
    if (LocPresupMem->isEmpty())
        return;
    const QVariant numpre = BuscaCodigo(this, QStringLiteral("Selección del Presupuesto"), *LocPresupMem,
                                        {[] {
                                             GridColumn c(QStringLiteral("DENOMPRE"), 40);
                                             c.title = QStringLiteral("DENOMINACION");
                                             return c;
                                         }(),
                                         [] {
                                             GridColumn c(QStringLiteral("NUMPRE"), 5);
                                             c.title = QStringLiteral("N.PRY");
                                             return c;
                                         }()},
                                        QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    // The lookup was given this same table, so the order by number is set again before the search,
    // and after a cancel as well.
    LocPresupMem->setIndexFieldNames(QStringLiteral("NUMPRE"));
    if (numpre.isValid())
        LocPresupMem->locate(QStringLiteral("NUMPRE"), {numpre.toString().trimmed()});
}

void TFrmProyectos::VerComboChange()
{
    const QVariant estat = VerCombo->currentData();
    if (!estat.isValid()) {
        LocPresupMem->setFiltered(false);
        return;
    }
    const QString e = estat.toString();
    // The text is captured by value because the table keeps the callback after this method has
    // returned.
    LocPresupMem->setFilterCallback(
        [e](data::Dataset &ds) { return ds.fieldByName(QStringLiteral("ESTAT")).asString().trimmed() == e; });
    LocPresupMem->setFiltered(true);
    LocPresupMem->first();
}

// Gives the number of the current row, or an empty string when the table is closed or shows no
// row, for instance when the filter leaves none. The commands use the empty answer as their test
// for "nothing selected".
QString TFrmProyectos::PresupuestoActual() const
{
    if (!LocPresupMem->active() || (LocPresupMem->eof() && LocPresupMem->bof()))
        return {};
    return (*LocPresupMem)["NUMPRE"].asString().trimmed();
}

// An empty answer has two meanings, no current row or a plain budget, whose state is blank.
// Callers tell them apart by checking PresupuestoActual first.
QString TFrmProyectos::estadoActual() const
{
    return PresupuestoActual().isEmpty() ? QString() : (*LocPresupMem)["ESTAT"].asString().trimmed();
}

// Offers just the changes that fit the current state. A plain budget can be blocked or cancelled,
// a blocked one made plain or cancelled, and a cancelled one made plain or blocked. "D" can go to
// "F" and "F" back to "D". The "0000" row gets none of these entries.
void TFrmProyectos::ConstruyeMenu()
{
    const QString numpre = PresupuestoActual();
    const QString e = estadoActual();
    const bool fila = !numpre.isEmpty();
    const bool base = numpre == QLatin1String("0000");
    AbrirProyectoAction->setEnabled(fila && !base);
    // The report service is optional; while no function is set for it, the entry stays disabled.
    ImprimirAction->setEnabled(fila && !base && bool(core::servicios().informes.imprimePresupuestoObra));
    // This goes by the state alone, so a "0000" row in state "D" can be converted too, unlike the
    // other entries.
    ConvertirAction->setEnabled(fila && e == QLatin1String("D"));
    MarcarPresupuestoAction->setVisible(fila && !base && (e == QLatin1String("L") || e == QLatin1String("A")));
    MarcarBloqueadoAction->setVisible(fila && !base && (e.isEmpty() || e == QLatin1String("A")));
    MarcarAnuladoAction->setVisible(fila && !base && (e.isEmpty() || e == QLatin1String("L")));
    MarcarAdministracionAction->setVisible(fila && !base && e == QLatin1String("F"));
    MarcarFacturadoAction->setVisible(fila && !base && e == QLatin1String("D"));
}

void TFrmProyectos::ImprimirClick()
{
    const QString numpre = PresupuestoActual();
    // The works' own row stands for no budget: nothing to print.
    if (numpre.isEmpty() || numpre == QLatin1String("0000") || CarpetaObra.isEmpty() || !core::servicios().informes.imprimePresupuestoObra)
        return;
    // PresupImprimir keeps the number apart from the grid's current row, so it holds the last
    // budget sent to print.
    PresupImprimir = numpre;
    core::servicios().informes.imprimePresupuestoObra(this, CarpetaObra, PresupImprimir, QString());
}

// Emptied first, so calling this again rebuilds the entries instead of doubling them. Each entry
// hands its report name to ImprimirInforme, and SetPrintMenu receives the result.
void TFrmProyectos::CargaMenuImprimir()
{
    ImprimirMenu->clear();
    SetPrintMenu(CargaMenuInformes(0, ImprimirMenu, [this](const QString &nombre) { ImprimirInforme(nombre); }));
}

// Repeats the row checks of the menu, because the entries of a closed menu reflect just the right
// to print and can be enabled with no budget selected. It differs from ImprimirClick in passing
// the name of a report.
void TFrmProyectos::ImprimirInforme(const QString &nombre)
{
    const QString numpre = PresupuestoActual();
    if (numpre.isEmpty() || numpre == QLatin1String("0000") || CarpetaObra.isEmpty() || !core::servicios().informes.imprimePresupuestoObra)
        return;
    PresupImprimir = numpre;
    core::servicios().informes.imprimePresupuestoObra(this, CarpetaObra, PresupImprimir, nombre);
}

// Writes a new state for the current budget after a permission check and a question. The text in
// pregunta completes that question, and estat is the letter stored. The number is taken before the
// question, and the same value is used for the write and for finding the row again.
void TFrmProyectos::MarcarEstado(const QString &estat, const QString &pregunta)
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const QString numpre = PresupuestoActual();
    // The works' own row stands for no budget: it has no state to change.
    if (numpre.isEmpty() || numpre == QLatin1String("0000"))
        return;
    if (data::prompt().ask(QStringLiteral("¿ Desea cambiar el estado del proyecto a ") + pregunta, data::Buttons::YesNo,
                           data::caption::Confirmacion)
        != data::Answer::Yes)
        return;
    // When the write fails there is nothing new to show, so the list is not read again.
    if (!RunDataAction([&] { works::CambiaEstadoProyecto(core::RutaCarpetaObra(m_dm.CarpetaObras, CarpetaObra), numpre, estat); }))
        return;
    rellena();
    // The refill moves to the first row, so the budget is looked up by its number. With a filter
    // active, its new state may hide it: a blocked budget marked as cancelled drops out of
    // "Bloqueados".
    LocPresupMem->locate(QStringLiteral("NUMPRE"), {numpre});
}

// Turns a budget in state "D" into an ordinary one. The state is tested again here, so a call that
// does not come through the menu meets the same condition.
void TFrmProyectos::ConvertirClick()
{
    if (!widgets::Require(this, data::Operacion::Convertir))
        return;
    const QString numpre = PresupuestoActual();
    if (numpre.isEmpty() || estadoActual() != QLatin1String("D"))
        return;
    if (data::prompt().ask(QStringLiteral("¿ Desea convertir la obra [") + numpre
                               + QStringLiteral("] de Administración a Presupuesto ?"),
                           data::Buttons::YesNo, data::caption::Confirmacion)
        != data::Answer::Yes)
        return;
    bool ok = false;
    {
        // The inner block ends the hourglass before the list is refilled and the closing message
        // appears.
        HourglassGuard wait;
        ok = RunDataAction([&] {
            works::ConvierteAdministracionAPresupuesto(core::RutaCarpetaObra(m_dm.CarpetaObras, CarpetaObra),
                                                       *m_dm.BravonettaGeneral, CodigoObra, numpre);
        });
    }
    // Done after a failure as well, so the grid shows what is in the folder now, whatever the
    // conversion managed to write.
    rellena();
    LocPresupMem->locate(QStringLiteral("NUMPRE"), {numpre});
    if (ok)
        data::prompt().inform(QStringLiteral("Proceso de conversión realizado correctamente."));
}

// Forces a fresh read of the same works. m_cargado has to be cleared first or CargaObra would stop
// at its unchanged-code test; the filter is applied again last, over the new rows.
void TFrmProyectos::rellena()
{
    m_cargado.clear();
    CargaObra();
    VerComboChange();
}

void TFrmProyectos::AbrirProyectoClick()
{
    const QString numpre = PresupuestoActual();
    if (numpre.isEmpty() || numpre == QLatin1String("0000"))
        return;
    // The screen is created once the works is known to be open; on false nothing more happens
    // here.
    if (AbrirObraPorCodigo(m_dm, BuscaObras->text().trimmed()))
        AcCreaPantalla(1);
}

void TFrmProyectos::FichaObraBtnClick()
{
    if (!AbrirObraPorCodigo(m_dm, BuscaObras->text().trimmed()))
        return;
    // Set before the screen is created, so the selected budget is already known when the card
    // opens. It is empty when no row is current.
    m_dm.PresupuestoFicha = PresupuestoActual();
    AcCreaPantalla(0);
}

// The signal goes out after the base class has accepted the close. MuestraProyectosObra waits for
// it in its modal loop, so a refused close keeps that loop running.
void TFrmProyectos::closeEvent(QCloseEvent *e)
{
    TMdiChild::closeEvent(e);
    if (e->isAccepted())
        emit cerrada();
}

void TFrmProyectos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Through close() and so through closeEvent, which is what ends the loop of a modal
        // window.
        close();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        BuscarClick();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

// F3 means two things here: in the code box it looks for a works, elsewhere in the window for a
// budget. Returning true consumes the key; otherwise the line edit would pass it up to
// keyPressEvent and the budget search would open too.
bool TFrmProyectos::eventFilter(QObject *o, QEvent *e)
{
    if (o == BuscaObras && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        BuscaObrasClick();
        return true;
    }
    return TMdiChild::eventFilter(o, e);
}

// Makes the works with this code the current open one and tells whether it is open at the end. An
// unknown code or an unusable folder is reported here, so callers need no message of their own for
// those.
bool AbrirObraPorCodigo(TDMGeneral &dm, const QString &codObra)
{
    data::Dataset &obras = *dm.Obras;
    // No cursor guard here, unlike in CargaObra: dm.Obras stays on the works found, and the calls
    // below are given neither its code nor, for the navigator, its folder.
    if (!buscaObra(obras, codObra)) {
        data::prompt().error(QStringLiteral("La obra no existe"), data::caption::Error);
        return false;
    }
    const QString carpeta = obras["UBICACION"].asString().trimmed();
    // The works is open: it becomes the current one.
    if (!carpeta.isEmpty() && works::BuscaDMObra(works::NombreModuloObra(carpeta)))
        return works::AbreObraEnCarpeta(carpeta, -1);
    // The name is checked before a path is built from it; when it is not valid, the second test is
    // skipped.
    if (!core::UbicacionObraValida(carpeta) || !QFileInfo(core::RutaCarpetaObra(dm.CarpetaObras, carpeta)).isDir()) {
        data::prompt().error(QStringLiteral("Error en la creación de la obra. El directorio ") + carpeta
                                 + QStringLiteral(" no existe"),
                             QStringLiteral("Error "));
        return false;
    }
    AbrirNavegadorObra(-1);
    // Success is judged by whether a data module for this folder exists now, as the navigator call
    // itself returns nothing that is used here.
    return works::BuscaDMObra(works::NombreModuloObra(carpeta)) != nullptr;
}

// Shows the budgets window, modal or as a child of the MDI area. If one exists already it is
// brought to the front and the other arguments are ignored, codObra included, so it keeps the
// works it had. Every path returns true.
bool MuestraProyectosObra(TDMGeneral &dm, const QString &codObra, bool ajustarAlMarco, bool modal, QMdiArea *area,
                          QWidget *parent)
{
    if (FrmProyectos) {
        // Inside the MDI area the window's parent is its frame, and the frame is what has to be
        // restored and activated. A modal window has no such frame and is raised directly.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(FrmProyectos->parentWidget())) {
            if (sub->isMinimized())
                sub->showNormal();
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        } else {
            FrmProyectos->raise();
            FrmProyectos->activateWindow();
        }
        return true;
    }
    auto *w = new TFrmProyectos(dm);
    FrmProyectos = w;
    // Loaded and locked before the window is shown, so it appears with its list filled.
    if (!codObra.trimmed().isEmpty())
        w->FijaObra(codObra.trimmed());
    // Without an MDI area there is nowhere to put a child window, so it runs modally even when
    // that was not asked for.
    if (modal || !area) {
        w->setParent(parent, Qt::Dialog);
        w->setWindowModality(Qt::ApplicationModal);
        w->resize(1000, 520);
        // The window is not a QDialog and has no exec(), so a local event loop makes the call
        // wait. It ends when the window closes or is destroyed, whichever comes first.
        QEventLoop loop;
        QObject::connect(w, &TFrmProyectos::cerrada, &loop, &QEventLoop::quit);
        QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        // Closing may already have deleted the window; the pointer is null then and the delete
        // below does nothing.
        QPointer<TFrmProyectos> guard(w);
        w->show();
        loop.exec();
        delete guard.data();
        return true;
    }
    AddMdiChild(area, w, [ajustarAlMarco, area](QMdiSubWindow *sub) {
        // Either fills the visible part of the MDI area or takes the same 1000 by 520 as the modal
        // window.
        if (ajustarAlMarco)
            sub->setGeometry(area->viewport()->rect());
        else
            sub->resize(1000, 520);
    });
    w->BuscaObras->setFocus();
    return true;
}
