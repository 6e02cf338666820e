/*
 * Searches the shared works register and leaves it on the chosen row. The dialog works on dm.Obras
 * itself, not on a copy: the search line, the filter menu, the company combo and the extended
 * search change that table's order, filter or current row, and the current row is the choice. Type
 * and status conditions are kept as text members, joined by componeFiltro and applied by
 * aplicaFiltro. Whatever way the window closes, done() must run to take filter and order off
 * again. BuscaObrasYAbre reads the dialog's flags afterwards and starts the opening.
 */
#include "widgets/DateEdit.h"
#include "data/FormatFloat.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmProyectos.h"

#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/CommandIcons.h"
#include "core/ui/ReportMenus.h"
#include "core/Servicios.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"
#include "works/ui/TFrmCreaObra.h"
#include "works/ui/TFrmDatos.h"
#include "xbase/FilterText.h"
#include "widgets/WindowAccess.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Búsqueda Rápida de Obras");
const QString kTodas = QStringLiteral("<Todas las Empresas>");
const QColor kMaroon(128, 0, 0);
const QColor kInfoBk(255, 255, 225);
const QColor kMoneyGreen(192, 220, 192);
const QColor kFinalizada(255, 176, 112);

// Joins the conditions that are present, so an absent one leaves no dangling AND: "(TIPO = 'P')",
// "" and "ACTIVA" give "(TIPO = 'P') AND ACTIVA", and a list of empty strings gives an empty
// filter.
QString joinAnd(const QStringList &parts)
{
    QStringList p;
    for (const QString &s : parts)
        if (!s.isEmpty())
            p << s;
    return p.join(QStringLiteral(" AND "));
}

} // namespace

// --- TFrmBuscaObras -----------------------------------------------------------------------

TFrmBuscaObras::TFrmBuscaObras(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm), m_obras(*dm.Obras)
{
    setObjectName(QStringLiteral("FrmBuscaObras"));
    setWindowTitle(kTitulo);
    setSizeGripEnabled(true);

    BuscarGrid = new DBGrid(this);
    BuscarGrid->setObjectName(QStringLiteral("BuscarGrid"));
    BuscarGrid->SetReadOnly(true);
    BuscarGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    BuscarGrid->setWordWrap(true);
    BuscarGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    ValoraBuscar = new QLineEdit(this);
    ValoraBuscar->setObjectName(QStringLiteral("ValoraBuscar"));
    ValoraBuscar->setClearButtonEnabled(true);
    TipoBuscaObras = new QTabBar(this);
    TipoBuscaObras->setObjectName(QStringLiteral("TipoBuscaObras"));
    TipoBuscaObras->addTab(QStringLiteral(" &Búsqueda al inicio "));
    TipoBuscaObras->addTab(QStringLiteral(" &Filtro"));
    TipoBuscaObras->setShape(QTabBar::RoundedSouth);

    EmpresaPanel = new QWidget(this);
    EmpresaCombo = new QComboBox(EmpresaPanel);
    EmpresaCombo->setObjectName(QStringLiteral("EmpresaCombo"));
    EmpresaCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *empresaLayout = new QHBoxLayout(EmpresaPanel);
    empresaLayout->setContentsMargins(0, 0, 0, 0);
    empresaLayout->addWidget(new QLabel(QStringLiteral("Empresa"), EmpresaPanel));
    empresaLayout->addWidget(EmpresaCombo);

    ActivasChk = new QCheckBox(QStringLiteral("&Mostrar Solo Activas"), this);
    ActivasChk->setObjectName(QStringLiteral("ActivasChk"));
    ActivasChk->setChecked(true);
    NumObrasLbl = new QLabel(this);
    NumObrasLbl->setObjectName(QStringLiteral("NumObrasLbl"));

    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    NuevaObraBtn = new QPushButton(CommandIcon(QStringLiteral("Nuevo")), QStringLiteral("&Nueva"), this);
    BuscaCodiBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                                   QStringLiteral("Có&digo"), this);
    BuscaCodiBtn->setToolTip(QStringLiteral("Búsqueda por Código (Ctrl+F3)"));
    BuscarBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("system-search"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
                                QStringLiteral("&Buscar"), this);
    BuscarBtn->setToolTip(QStringLiteral("Buscar Obra (F3)"));
    ImprimirBtn = new QToolButton(this);
    ImprimirBtn->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon)));
    ImprimirBtn->setObjectName(QStringLiteral("ImprimirBtn"));
    ImprimirBtn->setToolTip(QStringLiteral("Imprimir"));
    connect(ImprimirBtn, &QToolButton::clicked, this, [this] { ImprimirBtnClick(); });

    FiltroBtn = new QToolButton(this);
    FiltroBtn->setObjectName(QStringLiteral("FiltroBtn"));
    FiltroBtn->setIcon(QIcon::fromTheme(QStringLiteral("view-filter"), style()->standardIcon(QStyle::SP_FileDialogListView)));
    FiltroBtn->setToolTip(QStringLiteral("Filtros"));
    FiltroBtn->setPopupMode(QToolButton::InstantPopup);
    FiltroMenu = new QMenu(FiltroBtn);
    // A null caption makes a separator, and an empty field is the entry that clears the filters.
    // The codes are the values FiltroMenuClick compares with TIPO or ESTADO.
    const struct {
        const char *caption;
        const char *field;
        const char *code;
    } kFiltros[] = {{"Obras de Presupuesto...", "TIPO", "P"}, {"Obras por Administración...", "TIPO", "A"},
                    {nullptr, nullptr, nullptr},
                    {"Obras en Estudio...", "ESTADO", "E"},   {"Obras Pendiente Inicio...", "ESTADO", "N"},
                    {"Obras en Curso...", "ESTADO", "C"},     {"Obras Finalizadas...", "ESTADO", "F"},
                    {"Obras No Aceptadas...", "ESTADO", "R"}, {nullptr, nullptr, nullptr},
                    {"Cancelar Filtros...", "", ""}};
    for (const auto &f : kFiltros) {
        if (!f.caption) {
            FiltroMenu->addSeparator();
            continue;
        }
        const QString field = QString::fromLatin1(f.field), code = QString::fromLatin1(f.code);
        FiltroMenu->addAction(QString::fromUtf8(f.caption), this, [this, field, code] { FiltroMenuClick(field, code); });
    }
    FiltroMenu->addAction(QStringLiteral("Filtro por Fechas..."))->setEnabled(false);
    FiltroBtn->setMenu(FiltroMenu);

    GridMenu = new QMenu(this);
    ActivarAction = GridMenu->addAction(QStringLiteral("Desactivar Obra"), this, &TFrmBuscaObras::Obra1Click);
    GridMenu->addSeparator();
    for (const auto &[caption, code] : {std::pair{"Obra En Estudio...", "E"}, std::pair{"Obra Pendiente de Inicio...", "N"},
                                        std::pair{"Obra en Curso...", "C"}, std::pair{"Obra Finalizada...", "F"},
                                        std::pair{"&Obra No Aceptada", "R"}}) {
        const QString c = QString::fromLatin1(code);
        widgets::GuardAction(GridMenu->addAction(QString::fromUtf8(caption), this, [this, c] { EstadoObraClick(c); }), this,
                             data::Operacion::Modificar);
    }
    widgets::GuardAction(ActivarAction, this, data::Operacion::Modificar);
    GridMenu->addSeparator();
    ProyectosAction = GridMenu->addAction(QStringLiteral("Proyectos de la Obra..."), this, [this] {
        if (!m_obras.isEmpty())
            MuestraProyectosObra(m_dm, m_obras["NUMP"].asString().trimmed(), false, true, nullptr, this);
    });
    connect(BuscarGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_obras.isEmpty())
            return;
        // The caption is set for the current row just before the menu opens, because Obra1Click
        // builds its question from it.
        const bool activa = m_obras.fieldByName(QStringLiteral("ACTIVA")).asBoolean();
        ActivarAction->setText(activa ? QStringLiteral("Desactivar Obra") : QStringLiteral("Activar Obra"));
        ActivarAction->setEnabled(core::UsuarioActual::De(*m_dm.Usuarios).administrador());
        GridMenu->popup(BuscarGrid->viewport()->mapToGlobal(p));
    });

    // Layout: search line on top, the grid, the buttons under it.
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("&Valor a Buscar"), this));
    top->itemAt(0)->widget()->setProperty("buddyOf", QStringLiteral("ValoraBuscar"));
    static_cast<QLabel *>(top->itemAt(0)->widget())->setBuddy(ValoraBuscar);
    top->addWidget(ValoraBuscar, 1);
    top->addWidget(FiltroBtn);
    top->addWidget(EmpresaPanel);
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(TipoBuscaObras);
    tabs->addStretch(1);
    tabs->addWidget(ActivasChk);
    tabs->addWidget(NumObrasLbl);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(NuevaObraBtn);
    buttons->addWidget(BuscaCodiBtn);
    buttons->addWidget(BuscarBtn);
    buttons->addWidget(ImprimirBtn);
    buttons->addStretch(1);
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelarBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(tabs);
    layout->addWidget(BuscarGrid, 1);
    layout->addLayout(buttons);

    // Creation: the register by name, active works only.
    m_numpInicial = m_obras.isEmpty() ? QString() : m_obras["NUMP"].asString().trimmed();
    {
        data::ControlsGuard quiet(m_obras);
        m_obras.cancelRange();
        m_obras.setIndexFieldNames(QStringLiteral("DENOM"));
        // This is the text componeFiltro would give for the starting state: ActivasChk checked and
        // no type, status or company condition.
        m_obras.setFilter(QStringLiteral("ACTIVA"));
        m_obras.setFiltered(true);
        m_obras.first();
        m_obras.refresh();
    }
    FiltroObras = m_obras.filter();
    BuscarGrid->SetDataSource(&m_obras);
    BuscarGrid->SetDesignColumns({GridColumn(QStringLiteral("CODIGO"), 15), GridColumn(QStringLiteral("DENOM"), 35),
                                  GridColumn(QStringLiteral("DATAP"), 10), GridColumn(QStringLiteral("Emplazamiento"), 35),
                                  GridColumn(QStringLiteral("Propiedad"), 35), GridColumn(QStringLiteral("DireccionTecnica"), 35)});
    {
        QList<GridColumn> cols = BuscarGrid->DesignColumns();
        const char *titles[] = {"CODIGO", "DENOMINACION", "FECHA", "EMPLAZAMIENTO", "PROMOTOR", "DIRECCIÓN TÉCNICA"};
        // Titles are matched to the columns by position, so titles needs an entry for each design
        // column; with a seventh column and six titles the loop would read past the array.
        for (int i = 0; i < cols.size(); ++i) {
            cols[i].title = QString::fromUtf8(titles[i]);
            cols[i].readOnly = true;
        }
        BuscarGrid->SetDesignColumns(cols);
    }
    BuscarGrid->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("BuscaObras"));
    BuscarGrid->LoadFromIniFile();
    // Rows 3.5 lines high: the code, location and promoter columns hold several lines.
    BuscarGrid->verticalHeader()->setDefaultSectionSize(BuscarGrid->fontMetrics().lineSpacing() * 7 / 2 + 4);
    BuscarGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    BuscarGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) { CellColors(f, s); };
    BuscarGrid->Model()->CellHint = [this](data::Field &f) { return CellHint(f); };
    BuscarGrid->TitleButtonClick = [this](const QString &field) {
        const QString order = field == QLatin1String("DENOM") ? QStringLiteral("DENOM")
                              : (field == QLatin1String("NUMP") || field == QLatin1String("CODIGO")) ? QStringLiteral("NUMP")
                                                                                                      : QString();
        if (order.isEmpty())
            return;
        // NUMP is set by index name and not by field list, because ValoraBuscarChange looks at
        // indexName() to decide which field to search.
        if (order == QLatin1String("NUMP"))
            m_obras.setIndexName(QStringLiteral("NUMP"));
        else
            m_obras.setIndexFieldNames(order);
    };

    // Companies: the active ones, then all of them.
    if (data::Dataset *conf = m_dm.Configuracion; conf && conf->active()) {
        data::CursorGuard keep(*conf);
        int activas = 0;
        for (conf->first(); !conf->eof(); conf->next()) {
            if (conf->fieldByName(QStringLiteral("DESACT")).asBoolean())
                continue;
            EmpresaCombo->addItem((*conf)["NOMBRE"].asString().trimmed(), (*conf)["NUMERO"].asString().trimmed());
            ++activas;
        }
        // With one active company there is nothing to choose, so the panel is hidden; the combo
        // then stays on the entry for all companies, whose empty data adds no condition.
        EmpresaPanel->setVisible(activas > 1);
    } else {
        EmpresaPanel->setVisible(false);
    }
    EmpresaCombo->addItem(kTodas, QString());
    EmpresaCombo->setCurrentIndex(EmpresaCombo->count() - 1);

    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmBuscaObras::AceptarBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    widgets::GuardButton(NuevaObraBtn, data::Operacion::Anadir);
    connect(NuevaObraBtn, &QPushButton::clicked, this, &TFrmBuscaObras::NuevaObraBtnClick);
    connect(BuscaCodiBtn, &QPushButton::clicked, this, &TFrmBuscaObras::BuscaCodiBtnClick);
    connect(BuscarBtn, &QPushButton::clicked, this, &TFrmBuscaObras::BuscarBtnClick);
    connect(ActivasChk, &QCheckBox::clicked, this, &TFrmBuscaObras::ActivasChkClick);
    connect(EmpresaCombo, &QComboBox::activated, this, &TFrmBuscaObras::EmpresaComboChange);
    connect(ValoraBuscar, &QLineEdit::textEdited, this, &TFrmBuscaObras::ValoraBuscarChange);
    connect(TipoBuscaObras, &QTabBar::currentChanged, this, &TFrmBuscaObras::TipoBuscaObrasChange);
    connect(BuscarGrid, &QAbstractItemView::doubleClicked, this, [this] { AceptarBtnClick(); });

    resize(1100, 600);
    actualizaContador();
}

// m_obras is a reference, so the data module has to outlive this window. The QDialog part is still
// whole at this point, which lets done() run normally.
TFrmBuscaObras::~TFrmBuscaObras()
{
    // Closing put the register back; a window destroyed without closing does it now.
    if (!m_closing)
        done(QDialog::Rejected);
}

void TFrmBuscaObras::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_dm.BravonettaGeneral)
        m_dm.BravonettaGeneral->setShowDeleted(false);
    // The works card reports, for users who may print.
    ImprimirBtn->setEnabled(bool(core::servicios().informes.imprimeFichaObra) && core::PuedeImprimir(*m_dm.Usuarios));
    ActivasChk->setEnabled(core::UsuarioActual::De(*m_dm.Usuarios).administrador());
    // Read here and not in the constructor, so a value set between construction and exec() counts.
    NuevaObraBtn->setEnabled(!SoloSeleccion);
    ValoraBuscar->setFocus();
}

void TFrmBuscaObras::ImprimirBtnClick()
{
    // Ctrl+F12 comes here without the button, so its enabled state, set in showEvent, serves as
    // the check of the print right.
    if (!ImprimirBtn->isEnabled() || m_obras.isEmpty())
        return;
    core::servicios().informes.imprimeFichaObra(this, m_obras["UBICACION"].asString().trimmed());
}

void TFrmBuscaObras::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F12 && (e->modifiers() & Qt::ControlModifier)) {
        ImprimirBtnClick();
        return;
    }
    // Has to come before the plain F3 test, which does not look at modifiers and would take
    // Ctrl+F3 as well.
    if (e->key() == Qt::Key_F3 && (e->modifiers() & Qt::ControlModifier)) {
        BuscaCodiBtnClick();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        BuscarBtnClick();
        return;
    }
    // The key is used up by moving the focus to the grid; the next press moves the row.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && ValoraBuscar->hasFocus()) {
        BuscarGrid->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

QString TFrmBuscaObras::numeroEmpresa() const
{
    return EmpresaCombo->currentData().toString();
}

// With type P chosen, ActivasChk checked and a company picked, the result is "((TIPO = 'P') AND
// ACTIVA) AND (company test)"; the brackets keep the company test apart from the rest. conEmpresa
// false gives the form kept in FiltroObras. With nothing set the text is empty, which aplicaFiltro
// takes as no filter.
QString TFrmBuscaObras::componeFiltro(bool conEmpresa) const
{
    QString f = joinAnd({m_tipoCond, m_estadoCond, ActivasChk->isChecked() ? QStringLiteral("ACTIVA") : QString()});
    if (conEmpresa && !numeroEmpresa().isEmpty()) {
        const QString emp = QStringLiteral("(") + QString::fromStdString(xbase::filterEquals("NUMEMP", numeroEmpresa().toStdString()))
                            + QStringLiteral(")");
        f = f.isEmpty() ? emp : QStringLiteral("(") + f + QStringLiteral(") AND ") + emp;
    }
    return f;
}

QString TFrmBuscaObras::FiltroActual() const
{
    return m_obras.filtered() ? m_obras.filter() : QString();
}

// Returns false, with the previous filter back in place, when the text is refused or when
// avisaVacio is set and no row matches. With avisaVacio false an empty list is accepted and the
// result is true.
bool TFrmBuscaObras::aplicaFiltro(const QString &filtro, bool avisaVacio)
{
    const QString previo = m_obras.filter();
    const bool previoOn = m_obras.filtered();
    HourglassGuard wait;
    {
        data::ControlsGuard quiet(m_obras);
        try {
            m_obras.setFilter(filtro);
            m_obras.setFiltered(!filtro.isEmpty());
            m_obras.refresh();
            m_obras.first();
        } catch (const std::exception &) {
            // A filter that does not compile leaves the list as it was.
            m_obras.setFilter(previo);
            m_obras.setFiltered(previoOn);
            return false;
        }
        // From here on avisaVacio means that an empty result was undone: it stays true in this
        // branch and is cleared in the other, so the message can wait until the controls guard is
        // gone.
        if (avisaVacio && m_obras.isEmpty()) {
            m_obras.setFilter(previo);
            m_obras.setFiltered(previoOn);
            m_obras.refresh();
            m_obras.first();
        } else {
            avisaVacio = false;
        }
    }
    actualizaContador();
    if (avisaVacio) {
        wait.Release();
        data::prompt().inform(QStringLiteral("No hay ninguna obra que cumpla las condiciones"));
        return false;
    }
    return true;
}

void TFrmBuscaObras::actualizaContador()
{
    const int n = m_obras.active() ? m_obras.recordCount() : 0;
    // "###,###" prints no digit for zero.
    NumObrasLbl->setText(QStringLiteral(" Obras Activas : ") + (n == 0 ? QString() : data::FormatFloat(QStringLiteral("###,###,##0"), n)));
}

void TFrmBuscaObras::actualizaTitulo()
{
    setWindowTitle(QStringLiteral("Busqueda Rápida de Obras ") + (ActivasChk->isChecked() ? QStringLiteral("[Activas]") : QString())
                   + m_tipoTxt + m_estadoTxt);
}

// Type and status are two separate conditions: a new choice replaces the one of its own kind and
// is joined to the other. "Obras de Presupuesto..." followed by "Obras en Curso..." gives "(TIPO =
// 'P') AND (ESTADO = 'C') AND ACTIVA" while ActivasChk is checked. An empty field clears both,
// which the search line and the tabs use too.
void TFrmBuscaObras::FiltroMenuClick(const QString &field, const QString &code)
{
    // Saved because the members must change before componeFiltro can read them. If aplicaFiltro
    // refuses the result, the old values go back, so that title and conditions still agree with
    // the list.
    const QString tipoCond = m_tipoCond, estadoCond = m_estadoCond, tipoTxt = m_tipoTxt, estadoTxt = m_estadoTxt;
    if (field.isEmpty()) {
        m_tipoCond.clear();
        m_estadoCond.clear();
        m_tipoTxt.clear();
        m_estadoTxt.clear();
    } else {
        const QString cond = QStringLiteral("(") + field + QStringLiteral(" = '") + code + QStringLiteral("')");
        if (field == QLatin1String("TIPO")) {
            m_tipoCond = cond;
            m_tipoTxt = code == QLatin1String("P") ? QStringLiteral("[TIPO Presupuesto]") : QStringLiteral("[TIPO Admón.]");
        } else {
            m_estadoCond = cond;
            static const QHash<QString, QString> texts = {{"E", "[En Estudio]"},     {"C", "[En Curso]"},
                                                          {"F", "[Finalizadas]"},    {"N", "[Pendientes Inicio]"},
                                                          {"R", "[No Aceptadas]"}};
            m_estadoTxt = texts.value(code);
        }
    }
    if (!aplicaFiltro(componeFiltro(true), true)) {
        m_tipoCond = tipoCond;
        m_estadoCond = estadoCond;
        m_tipoTxt = tipoTxt;
        m_estadoTxt = estadoTxt;
        return;
    }
    FiltroObras = componeFiltro(false);
    actualizaTitulo();
}

void TFrmBuscaObras::ActivasChkClick()
{
    // An empty result is kept here, since the box has already changed and the list should match
    // it. The company condition goes into the filter applied but not into FiltroObras.
    aplicaFiltro(componeFiltro(true), false);
    FiltroObras = componeFiltro(false);
    actualizaTitulo();
}

// The company is part of neither FiltroObras nor the title, so both stay as they are.
void TFrmBuscaObras::EmpresaComboChange()
{
    aplicaFiltro(componeFiltro(true), false);
}

// On the first tab the text moves the current row without hiding others; on the second it becomes
// a filter. Typing "cas" on the first looks for a name beginning with those letters, whatever
// their case.
void TFrmBuscaObras::ValoraBuscarChange(const QString &text)
{
    if (TipoBuscaObras->currentIndex() == 0) {
        // Begins-with search in the current order's field.
        if (text.isEmpty())
            return;
        // The field searched follows the order chosen by the grid titles: with the NUMP index the
        // text is matched against numbers, otherwise against names, and the DENOM order is set if
        // it was not the one in use.
        const QString field = m_obras.indexName() == QLatin1String("NUMP") ? QStringLiteral("NUMP") : QStringLiteral("DENOM");
        if (field == QLatin1String("DENOM") && m_obras.indexFieldNames() != QLatin1String("DENOM"))
            m_obras.setIndexFieldNames(QStringLiteral("DENOM"));
        data::LocateOptions o;
        o.caseInsensitive = true;
        o.partialKey = true;
        m_obras.locate(field, {text}, o);
        return;
    }
    // An emptied search line removes the type and status conditions too, as the clearing entry of
    // the menu does.
    if (text.isEmpty()) {
        FiltroMenuClick(QString(), QString());
        return;
    }
    m_obras.setIndexFieldNames(QStringLiteral("DENOM"));
    // The typed text goes in as a quoted literal: a quote in a name is just a quote.
    QString f = QStringLiteral("(AT(") + QString::fromStdString(xbase::quoteLiteral(text.toUpper().toStdString()))
                + QStringLiteral(",UPPER(DENOM))>0)");
    // Both sides of the test are upper-cased so that case does not matter, and AT gives the
    // position of the match: "casa" in "La Casa Azul" gives 4, which is above 0 and passes. The
    // filter consists of this test and ACTIVA, without the other conditions of componeFiltro.
    if (ActivasChk->isChecked())
        f += QStringLiteral(" AND ACTIVA");
    aplicaFiltro(f, false);
}

// Going back to the first tab takes the menu filters off; going to the second applies text already
// typed at once. With no text the list stays as it was.
void TFrmBuscaObras::TipoBuscaObrasChange(int tab)
{
    if (tab == 0)
        FiltroMenuClick(QString(), QString());
    else if (!ValoraBuscar->text().isEmpty())
        ValoraBuscarChange(ValoraBuscar->text());
}

// Later assignments win. An inactive works has the light background in the whole row; in the
// CODIGO cell a missing type overrides it, and a status with a colour overrides both. An inactive
// works of type "0" and status "F" ends in kFinalizada, while with status "C", which sets no
// colour, it stays maroon.
void TFrmBuscaObras::CellColors(data::Field &field, GridCellStyle &style)
{
    data::Dataset &ds = field.dataSet();
    if (!ds.fieldByName(QStringLiteral("ACTIVA")).asBoolean())
        style.background = kInfoBk;
    if (field.fieldName() != QLatin1String("CODIGO"))
        return;
    const QString tipo = ds["TIPO"].asString().trimmed();
    if (tipo.isEmpty() || tipo == QLatin1String("0"))
        style.background = kMaroon;
    const QString estado = ds["ESTADO"].asString().trimmed();
    if (estado == QLatin1String("E"))
        style.background = kMoneyGreen;
    else if (estado == QLatin1String("F"))
        style.background = kFinalizada;
    else if (estado == QLatin1String("R")) {
        style.background = kMaroon;
        style.foreground = Qt::white;
    } else if (estado == QLatin1String("N"))
        style.background = kInfoBk;
}

// The type test is the one CellColors uses for its warning colour, so a change in one needs the
// same in the other. The hint shows even where a status colour has covered the warning.
QString TFrmBuscaObras::CellHint(data::Field &field)
{
    if (field.fieldName() != QLatin1String("CODIGO"))
        return {};
    const QString tipo = field.dataSet()["TIPO"].asString().trimmed();
    if (tipo.isEmpty() || tipo == QLatin1String("0"))
        return QStringLiteral("ATENCION !!! \r\nRevise el tipo de Obra en la Ficha de la Obra");
    return {};
}

// Closes the dialog on the current row. accept() is reached whatever is found, so m_abrir tells
// the outcomes apart: it is set here only when SoloSeleccion is off, the register has a row and
// that works is not yet open. The messages release the hourglass first.
void TFrmBuscaObras::aceptaObra()
{
    m_cancelado = false;
    if (SoloSeleccion) {
        accept();
        return;
    }
    HourglassGuard wait;
    if (m_obras.isEmpty()) {
        wait.Release();
        data::prompt().error(QStringLiteral("El fichero de Obras está Vacío"));
    } else {
        const QString carpeta = m_obras["UBICACION"].asString().trimmed();
        if (TDMObra *abierta = works::BuscaDMObra(carpeta)) {
            wait.Release();
            data::prompt().inform(QStringLiteral("La obra ") + m_obras["DENOM"].asString().trimmed()
                                  + QStringLiteral(" ya está abierta \r\n[") + abierta->objectName()
                                  + QStringLiteral("]"));
        } else {
            m_abrir = true;
        }
    }
    accept();
}

void TFrmBuscaObras::AceptarBtnClick()
{
    aceptaObra();
}

void TFrmBuscaObras::NuevaObraBtnClick()
{
    if (SoloSeleccion || !widgets::Require(this, data::Operacion::Anadir))
        return;
    const QString carpeta = CreaObraNuevaConDialogo(m_dm, true, this);
    if (carpeta.isEmpty())
        return;
    // The new row may be hidden by the filters: they go, and the register stands on it.
    {
        data::ControlsGuard quiet(m_obras);
        m_obras.setFiltered(false);
        m_obras.refresh();
        // aceptaObra takes the current row, so the register must stand on the new folder before it
        // is called.
        m_obras.locate(QStringLiteral("UBICACION"), {carpeta});
    }
    // Makes BuscaObrasYAbre pass 0 instead of -1 to AbrirNavegadorObra.
    AbrirFicha = true;
    aceptaObra();
}

void TFrmBuscaObras::BuscaCodiBtnClick()
{
    QString codigo;
    if (!InputMasked(QStringLiteral("Búsqueda por Código"), QStringLiteral("Código de Obra : "), codigo,
                     QStringLiteral("###/####;;")))
        return;
    bool found = false;
    {
        data::ControlsGuard quiet(m_obras);
        // The order is saved in both forms, since it may have been set by index name or by field
        // list; an empty name means the list is the one to restore.
        const QString tag = m_obras.indexName(), fields = m_obras.indexFieldNames();
        m_obras.setIndexName(QStringLiteral("NUMP"));
        found = m_obras.locate(QStringLiteral("NUMP"), {codigo.trimmed()});
        // Taken before the order is put back, as changing the index can move the current row. The
        // bookmark brings the register back to the works found, which aceptaObra then takes.
        const data::Bookmark at = m_obras.bookmark();
        if (!tag.isEmpty())
            m_obras.setIndexName(tag);
        else
            m_obras.setIndexFieldNames(fields);
        if (found && m_obras.bookmarkValid(at))
            m_obras.gotoBookmark(at);
    }
    if (found)
        aceptaObra();
    else
        data::prompt().inform(QStringLiteral("La obra ") + codigo + QStringLiteral(" no existe"));
}

void TFrmBuscaObras::BuscarBtnClick()
{
    // The filter callback holds a copy of this pointer, so the dialog and the values typed in it
    // stay alive as long as the callback. The dialog is also a child of this window, so done() has
    // to remove the callback before the window destroys its children.
    auto ex = std::make_shared<TFrmBuscaObrasEx>(this);
    if (ex->exec() != QDialog::Accepted)
        return;
    HourglassGuard wait;
    {
        data::ControlsGuard quiet(m_obras);
        // The text filter is cleared so that the callback alone decides. m_filtroEx then tells
        // done() that there is a callback to remove.
        m_obras.setFilter(QString());
        m_obras.setFilterCallback([ex](data::Dataset &ds) { return ex->ObrasExFilterRecord(ds); });
        m_obras.setFiltered(true);
        m_obras.refresh();
        m_obras.first();
    }
    m_filtroEx = true;
    setWindowTitle(QStringLiteral("Búsqueda Rápida de Obras [Filtro Activo]"));
    actualizaContador();
}

void TFrmBuscaObras::Obra1Click()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (m_obras.isEmpty())
        return;
    // The question uses the menu caption, with any mnemonic mark removed, so it names the change
    // that the toggle below will make.
    const QString caption = QString(ActivarAction->text()).remove(QLatin1Char('&'));
    if (!data::prompt().confirm(QStringLiteral("Está seguro que desea ") + caption + QStringLiteral(": ")
                                + m_obras["DENOM"].asString().trimmed() + QStringLiteral("?")))
        return;
    try {
        m_obras.edit();
        m_obras.fieldByName(QStringLiteral("ACTIVA")).setAsBoolean(!m_obras.fieldByName(QStringLiteral("ACTIVA")).asBoolean());
        m_obras.post();
    } catch (const std::exception &e) {
        // A failure in post() can leave the row in edit state; the edit is cancelled before the
        // message is shown.
        if (m_obras.editing())
            m_obras.cancel();
        data::prompt().error(QString::fromUtf8(e.what()));
    }
    actualizaContador();
}

void TFrmBuscaObras::EstadoObraClick(const QString &estado)
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (m_obras.isEmpty())
        return;
    // Works with work reports may go to "C" or "F" but not to these three. Without an open
    // PartesAux the test is skipped and the change goes on.
    if (estado == QLatin1String("E") || estado == QLatin1String("N") || estado == QLatin1String("R")) {
        data::Dataset *partes = m_dm.PartesAux;
        bool tienePartes = false;
        if (partes && partes->active())
            tienePartes =
                partes->lookup(QStringLiteral("NOBRA"), {m_obras["NUMP"].asString().trimmed()}, QStringLiteral("NOBRA"))
                    .isValid();
        if (tienePartes) {
            data::prompt().warn(QStringLiteral("No se puede modificar el estado de una obra con partes introducidos"));
            return;
        }
    }
    try {
        m_obras.edit();
        m_obras.fieldByName(QStringLiteral("ESTADO")).setAsString(estado);
        QString pregunta;
        if (estado == QLatin1String("F"))
            pregunta = QStringLiteral("Ha marcado la obra como FINALIZADA.\r\n¿ Desea marcar la obra como No Activa ?");
        else if (estado == QLatin1String("R"))
            pregunta = QStringLiteral("Ha marcado la obra como NO ACEPTADA.\r\n¿ Desea marcar también la obra como No Activa ?");
        // Status and ACTIVA go out in one post(), so the question is asked while the row is still
        // being edited: Cancel drops the new status as well, No keeps ACTIVA as it was, and Yes
        // clears it. "C", "E" and "N" ask nothing.
        if (!pregunta.isEmpty()) {
            const data::Answer a = data::prompt().ask(pregunta, data::Buttons::YesNoCancel, data::caption::Confirmacion);
            if (a == data::Answer::Cancel) {
                m_obras.cancel();
                return;
            }
            if (a == data::Answer::Yes)
                m_obras.fieldByName(QStringLiteral("ACTIVA")).setAsBoolean(false);
        }
        m_obras.post();
    } catch (const std::exception &e) {
        if (m_obras.editing())
            m_obras.cancel();
        data::prompt().error(QString::fromUtf8(e.what()));
    }
    actualizaContador();
}

// Accepting, rejecting and closing the window end here, which makes it the place to hand the
// register back: no filter, NUMP order, and on the chosen row or the row it had at the start.
void TFrmBuscaObras::done(int r)
{
    // A repeated call goes straight to QDialog. Nothing here sets m_closing back to false, so a
    // dialog object serves for one exec().
    if (m_closing) {
        QDialog::done(r);
        return;
    }
    m_closing = true;
    HourglassGuard wait;
    QString nump = m_numpInicial;
    {
        data::ControlsGuard quiet(m_obras);
        if (m_obras.editing())
            m_obras.cancel();
        // Read before the filter and index change, because these can move the register off the
        // chosen row.
        if (r == QDialog::Accepted && !m_obras.isEmpty())
            nump = m_obras["NUMP"].asString().trimmed();
        if (m_filtroEx)
            m_obras.setFilterCallback(nullptr);
        m_obras.setFilter(QString());
        m_obras.setFiltered(false);
        m_obras.setIndexName(QStringLiteral("NUMP"));
        m_obras.refresh();
        // If the number is empty or its row is not found, the register goes to the first row.
        if (nump.isEmpty() || !m_obras.locate(QStringLiteral("NUMP"), {nump}))
            m_obras.first();
    }
    if (r != QDialog::Accepted)
        m_abrir = false;
    QDialog::done(r);
}

// --- TFrmBuscaObrasEx ----------------------------------------------------------------------

TFrmBuscaObrasEx::TFrmBuscaObrasEx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBuscaObrasEx"));
    setWindowTitle(QStringLiteral("Buscar Obra"));
    NombreEdt = new QLineEdit(this);
    ClienteEdt = new QLineEdit(this);
    DesdeEdt = new DateEdit(this);
    HastaEdt = new DateEdit(this);
    // A blank date means no limit on that side, as ObrasExFilterRecord reads it through
    // DateOrNull().
    for (DateEdit *d : {DesdeEdt, HastaEdt})
        d->AllowBlank();
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre"), NombreEdt);
    form->addRow(QStringLiteral("Cliente"), ClienteEdt);
    form->addRow(QStringLiteral("Desde"), DesdeEdt);
    form->addRow(QStringLiteral("Hasta"), HastaEdt);
    auto *ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// Decides for one record of the register and returns true to keep it. Fields left blank set no
// condition, and those filled in must hold together.
bool TFrmBuscaObrasEx::ObrasExFilterRecord(data::Dataset &obras) const
{
    const QString nombre = NombreEdt->text().trimmed().toUpper();
    if (!nombre.isEmpty() && !obras.fieldByName(QStringLiteral("DENOM")).asString().toUpper().contains(nombre))
        return false;
    const QDate fecha = obras.fieldByName(QStringLiteral("DATAP")).asDate();
    const QDate desde = DesdeEdt->DateOrNull();
    const QDate hasta = HastaEdt->DateOrNull();
    // Both limits are inclusive. A works without a date fails as soon as either limit is set.
    if (desde.isValid() && (!fecha.isValid() || fecha < desde))
        return false;
    if (hasta.isValid() && (!fecha.isValid() || fecha > hasta))
        return false;
    const QString cliente = ClienteEdt->text().trimmed().toUpper();
    if (!cliente.isEmpty() && !obras.fieldByName(QStringLiteral("Propiedad")).asString().toUpper().contains(cliente))
        return false;
    return true;
}

// --- Opening mode --------------------------------------------------------------------------

bool BuscaObrasYAbre(TDMGeneral &dm, QWidget *parent)
{
    if (!dm.Obras || !dm.Obras->active())
        return false;
    {
        data::ControlsGuard quiet(*dm.Obras);
        dm.Obras->refresh();
    }
    bool vacio = true;
    {
        // Emptiness is tested on the auxiliary table with range and filter off, so a filter on
        // dm.Obras cannot make a filled register look empty.
        data::Dataset &aux = *dm.ObrasAux;
        data::CursorGuard keep(aux);
        aux.cancelRange();
        aux.setFiltered(false);
        aux.refresh();
        vacio = aux.isEmpty();
    }
    if (vacio) {
        data::prompt().error(QStringLiteral("El Fichero de Obras está Vacio"));
        return false;
    }
    // The flags are copied out so that the dialog is destroyed before the works opens. By then
    // done() has left dm.Obras on the chosen row, which is how the choice gets past the dialog.
    bool abrir = false, ficha = false;
    {
        TFrmBuscaObras f(dm, parent);
        if (f.exec() != QDialog::Accepted)
            return false;
        abrir = f.AbrirObraElegida();
        ficha = f.AbrirFicha;
    }
    // Accepting can also end without opening, for example when the works was already open; the
    // answer then is whether the program has a works open.
    if (!abrir)
        return works::ObrasAbiertas() > 0;
    AbrirNavegadorObra(ficha ? 0 : -1);
    return works::ObrasAbiertas() > 0;
}
