/*
 * Edits the shared Profesiones dataset through bound boxes, and beside it a labour group and its
 * sale price, which live in another table, GRUPOS.dbf. The group name is a field of the category,
 * but its box is a plain line edit, so this code carries the text both ways: CodiEdtChange from
 * record to box, GrupoEdtChange from box to record. muestraPrecioGrupo then finds the price
 * through the window's own cursor, and PVPFactGrupoChange writes it back. ActualizarBtnClick
 * passes the categories' prices on to the workers, after pending edits have been settled.
 */
#include "workreports/ui/TFrmCategoriaProfesional.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/BarraEstadoDatos.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/IntroTab.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ProgramSetup.h"
#include "widgets/TEditorNum.h"
#include "workreports/ReglasPersonal.h"
#include "widgets/WindowAccess.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QToolBar>
#include <QVBoxLayout>

QPointer<TFrmCategoriaProfesional> FrmCategoriaProfesional;

using widgets::FormRows;

TFrmCategoriaProfesional *MuestraCategoriasProfesionales(QMdiArea *area, TDMGeneral &dm)
{
    if (!area)
        return nullptr;
    HourglassGuard wait;
    TFrmCategoriaProfesional *w = ShowMdiChild(area, FrmCategoriaProfesional, dm);
    // The Browse test keeps a row already being typed from being joined by another: after append()
    // the dataset is no longer in Browse, so showing the window again leaves that row alone.
    RunDataAction([&] {
        data::Dataset &p = *dm.Profesiones;
        if (p.state() == data::DatasetState::Browse && p.isEmpty())
            p.append();
    });
    return w;
}

TFrmCategoriaProfesional::TFrmCategoriaProfesional(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), Dm(dm)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Categorías Profesionales"));
    setObjectName(QStringLiteral("FrmCategoriaProfesional"));
    data::Dataset *p = dm.Profesiones;
    // A cursor of its own lets the group lookups move freely without shifting the row of
    // Dm.Grupos. The index on GRUPO is what findKey({grupo}) searches in muestraPrecioGrupo and
    // PVPFactGrupoChange.
    m_grupos = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("GRUPOS.dbf"), QStringLiteral("Grupos"));
    m_grupos->setIndexFieldNames(QStringLiteral("GRUPO"));
    m_grupos->open();
    Mantenimiento = new widgets::MaintenanceWindow(this, p);
    widgets::SigueIntroTab(this, dm.Configuracion);

    auto *cuerpo = new QWidget(this);
    auto *g = new QGridLayout(cuerpo);
    FormRows form(p, cuerpo, g);
    const FormRows::Added code = form.Add({QStringLiteral("Código"), QStringLiteral("CODI"), 4,
                                           {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                            QStringLiteral("Buscar Categorías"), [this] { Mantenimiento->Search(); }}});
    CodiEdt = code.Edit();
    BuscaBtn = code.button;
    form.Add({QStringLiteral("Descripción"), QStringLiteral("DESCRIPCIO"), 50});
    form.Add({QStringLiteral("Descripción Abreviada"), QStringLiteral("DESCCURTA"), 15});
    for (const char *f : {"PCOST", "PHEXT", "PCOSTFEST", "PFACT", "PFACTFEST"})
        p->fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("###,###,##0.00"));

    auto *precios = new QHBoxLayout;
    auto *coste = new QGroupBox(QStringLiteral(" Precios COSTE"), cuerpo);
    FormRows c(p, coste, new QGridLayout(coste));
    c.Add({QStringLiteral("Coste Hora"), QStringLiteral("PCOST"), 10});
    c.Add({QStringLiteral("Hora Extra"), QStringLiteral("PHEXT"), 10});
    c.Add({QStringLiteral("Hora Festivo"), QStringLiteral("PCOSTFEST"), 10});
    auto *fact = new QGroupBox(QStringLiteral(" Precios FACTURACION "), cuerpo);
    FormRows f(p, fact, new QGridLayout(fact));
    f.Add({QStringLiteral("Facturación "), QStringLiteral("PFACT"), 10});
    f.Add({QStringLiteral("Hora Festivo"), QStringLiteral("PFACTFEST"), 10});
    precios->addWidget(coste);
    precios->addWidget(fact);
    precios->addStretch();
    g->addLayout(precios, form.NextRow(), 0, 1, 3);
    // Runs after both price boxes are filled, because findChildren only sees the editors that
    // exist by then. The group's price editor is made later and sets its own format.
    for (DBEditNum *e : cuerpo->findChildren<DBEditNum *>())
        e->SetDisplayFormat(QStringLiteral(",0.00"));

    auto *agrupa = new QGroupBox(QStringLiteral(" Agrupación de Mano de obra (Facturación) "), cuerpo);
    auto *al = new QGridLayout(agrupa);
    GrupoEdt = new QLineEdit(agrupa);
    GrupoEdt->setMaxLength(25);
    GrupoEdt->setMinimumWidth(GrupoEdt->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 20);
    PVPFactGrupo = new TEditorNum(agrupa);
    PVPFactGrupo->SetDisplayFormat(QStringLiteral(",0.00"));
    PVPFactGrupo->SetDecimalPlaces(2);
    PVPFactGrupo->setFixedWidth(110);
    // Disabled until muestraPrecioGrupo sees a group name, as a price without a group has no row
    // to go to.
    PVPFactGrupo->setEnabled(false);
    al->addWidget(widgets::BuddyLabel(QStringLiteral("Agrupar en "), GrupoEdt, agrupa), 0, 0);
    al->addWidget(GrupoEdt, 0, 1);
    al->addWidget(widgets::BuddyLabel(QStringLiteral("Precio Facturación"), PVPFactGrupo, agrupa), 0, 2);
    al->addWidget(PVPFactGrupo, 0, 3);
    al->setColumnStretch(4, 1);
    g->addWidget(agrupa, form.NextRow() + 1, 0, 1, 3);
    g->setRowStretch(form.NextRow() + 2, 1);
    g->setColumnStretch(2, 1);
    // textEdited fires for the user's typing only, not for setText. With textChanged, merely
    // moving to another category would put it into edit mode through GrupoEdtChange.
    connect(GrupoEdt, &QLineEdit::textEdited, this, [this](const QString &t) { GrupoEdtChange(t); });
    connect(GrupoEdt, &QLineEdit::editingFinished, this, [this] { GrupoEdtExit(); });
    connect(PVPFactGrupo, &QLineEdit::editingFinished, this, [this] { PVPFactGrupoChange(); });

    auto *barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->addWidget(new QLabel(QStringLiteral(" Criterio de Ordenación "), barra));
    OrdenPersonalCombo = new QComboBox(barra);
    OrdenPersonalCombo->addItem(QStringLiteral("CODIGO"), QStringLiteral("CODI"));
    OrdenPersonalCombo->addItem(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCIO"));
    barra->addWidget(OrdenPersonalCombo);
    // Connected after the items are added, since adding the first one already changes the current
    // index and would run this handler during construction. Each item's data is the index name
    // given to setIndexName, and a pending edit is dealt with by checkBrowseMode before the order
    // changes.
    connect(OrdenPersonalCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString tag = OrdenPersonalCombo->itemData(i).toString();
        RunDataAction([&] {
            Dm.Profesiones->checkBrowseMode();
            Dm.Profesiones->setIndexName(tag);
        });
    });
    barra->addSeparator();
    ActualizarBtn = barra->addAction(widgets::ThemeIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), QStringLiteral("&Actualizar"));
    ActualizarBtn->setToolTip(QStringLiteral("Actualizar los precios de los trabajadores con los de su categoría"));
    connect(ActualizarBtn, &QAction::triggered, this, [this] { ActualizarBtnClick(); });
    widgets::GuardAction(ActualizarBtn, this, data::Operacion::Modificar);
    ToolButton1 = barra->addAction(widgets::ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar..."));
    ToolButton1->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    connect(ToolButton1, &QAction::triggered, Mantenimiento, &widgets::MaintenanceWindow::Close);

    Mantenimiento->Body()->addWidget(cuerpo, 1);
    Mantenimiento->Body()->addWidget(barra);
    BarraEstado = new BarraEstadoDatos(p, this);
    Mantenimiento->SetStatusBar(BarraEstado);
    // The search works on ProfesionesAux rather than on the dataset being edited, so looking
    // through the list is kept apart from the category shown.
    Mantenimiento->SetSearch({QStringLiteral("Búsqueda de Categorías"), dm.ProfesionesAux,
                              GridColumns({{"CODI", 3, "COD."}, {"DESCRIPCIO", 35, "DESCRIPCION"}}), QStringLiteral("CODI"),
                              QStringLiteral("DESCRIPCIO"), {}, {}, data::caption::ErrorDatos, {}, CodiEdt, CodiEdt});
    Mantenimiento->SetSearchKeyIn(CodiEdt);
    Mantenimiento->SetPageKeys(true);
    UseMaintenance(Mantenimiento);

    connect(CodiEdt, &QLineEdit::editingFinished, this, [this] {
        // Left empty: the code rule gives the lowest free code to a new category.
        if (CodiEdt->text().trimmed().isEmpty())
            RunDataAction([this] { Dm.Profesiones->fieldByName(QStringLiteral("CODI")).setAsString(QString()); });
    });
    // A change of state alone must not refill the group box. Say the record holds "A" and the user
    // types "AB": GrupoEdtChange first calls edit(), and a refill at that moment would put the old
    // "A" back over the typed text before it reaches the field.
    connect(p, &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
        BarraEstado->Actualiza();
        if (ch != data::Dataset::Change::State)
            CodiEdtChange();
    });
    // This shared hook captures the window, so it may live no longer than the window does; the
    // destructor clears it.
    workreports::ventanasPersonal().focoCodigoCategoria = [this] { CodiEdt->setFocus(); };
    CodiEdtChange();
    CodiEdt->setFocus();
}

TFrmCategoriaProfesional::~TFrmCategoriaProfesional()
{
    // Left set, the hook would call setFocus through a pointer to a destroyed window.
    workreports::ventanasPersonal().focoCodigoCategoria = nullptr;
}

// Fills the group box from the current record, then its price. The constructor also calls it once,
// because the dataset was already on a row before the changed signal was connected.
void TFrmCategoriaProfesional::CodiEdtChange()
{
    data::Dataset &p = *Dm.Profesiones;
    // A first category being typed into an empty file still counts as a record, hence the
    // editing() test; with no record at all the group reads as empty. The text is set only when it
    // differs, because setText would send the cursor to the end while the user types in the middle
    // of the name.
    const QString grupo = p.active() && (!p.isEmpty() || p.editing()) ? p[QStringLiteral("GRUPO")].asString() : QString();
    // Showing a category fills the box only; it does not edit the category.
    if (GrupoEdt->text() != grupo)
        GrupoEdt->setText(grupo);
    muestraPrecioGrupo();
}

// Shows the price of the group named in the box, not of the one saved in the record, so it also
// serves while a name is being typed. A blank name or one without a row in GRUPOS.dbf shows 0.
void TFrmCategoriaProfesional::muestraPrecioGrupo()
{
    const QString grupo = GrupoEdt->text();
    double pvp = 0;
    if (!grupo.trimmed().isEmpty())
        RunDataAction([&] {
            // Refreshing first lets a row or price written through another cursor be found.
            m_grupos->refresh();
            if (m_grupos->findKey({grupo}))
                pvp = (*m_grupos)[QStringLiteral("PVP")].asFloat();
        });
    PVPFactGrupo->setEnabled(!grupo.isEmpty());
    PVPFactGrupo->SetValue(pvp);
}

// Runs at each keystroke: the category enters edit mode at the first one, and the later ones find
// it already editing. The price lookup follows every time, so it changes as the name takes shape.
void TFrmCategoriaProfesional::GrupoEdtChange(const QString &text)
{
    RunDataAction([&] {
        data::Dataset &p = *Dm.Profesiones;
        if (!p.editing())
            p.edit();
        p.fieldByName(QStringLiteral("GRUPO")).setAsString(text);
    });
    muestraPrecioGrupo();
}

// Waits for the end of typing so that half-written names are not passed to CreaGrupo. The name
// comes from the record, and the price is read again afterwards in case the group's row has only
// just appeared.
void TFrmCategoriaProfesional::GrupoEdtExit()
{
    data::Dataset &p = *Dm.Profesiones;
    if (!p.active() || p[QStringLiteral("GRUPO")].asString().trimmed().isEmpty())
        return;
    RunDataAction([&] { workreports::CreaGrupo(Dm, p[QStringLiteral("GRUPO")].asString()); });
    muestraPrecioGrupo();
}

// Writes straight to GRUPOS.dbf, apart from any pending edit of the category. Nothing is written
// when the group has no row or the price is unchanged, so just leaving the box does not touch the
// file; the refresh makes that comparison use the stored price.
void TFrmCategoriaProfesional::PVPFactGrupoChange()
{
    const QString grupo = GrupoEdt->text();
    if (grupo.trimmed().isEmpty())
        return;
    const double pvp = PVPFactGrupo->Value();
    // The group's price is shared by every category of the group: it is written at once.
    RunDataAction([&] {
        data::Table &g = *m_grupos;
        g.refresh();
        if (!g.findKey({grupo}) || g[QStringLiteral("PVP")].asFloat() == pvp)
            return;
        g.edit();
        g.fieldByName(QStringLiteral("PVP")).setAsFloat(pvp);
        g.post();
        // The shared groups dataset is brought up to date too, unless a row of it is being edited,
        // which a refresh could disturb.
        if (Dm.Grupos && Dm.Grupos->active() && !Dm.Grupos->editing())
            Dm.Grupos->refresh();
    });
}

// The right, the confirmation and the saving of pending changes each can stop the update, and all
// three come before the first worker is changed.
void TFrmCategoriaProfesional::ActualizarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (data::prompt().ask(QStringLiteral("¿ Desea actualizar los trabajadores con las nuevas categorías ?"), data::Buttons::YesNo,
                           data::caption::Confirmacion)
        != data::Answer::Yes)
        return;
    // Prices of a category being typed count.
    if (!core::ConfirmSaveChanges(*Dm.Profesiones))
        return;
    HourglassGuard wait;
    RunDataAction([this] {
        int total = 0;
        {
            // Counts the workers to size the progress bar, which advances one step for each worker
            // reported by the callback. The block closes this extra cursor before the update
            // starts.
            data::Table t(*Dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), QStringLiteral("Personal"));
            t.open();
            total = t.recordCount();
        }
        auto barra = data::prompt().beginProgress(QStringLiteral("Actualizando Precios de Categorías..."), total);
        workreports::ActualizaPreciosCategorias(Dm, [&](const QString &categoria, const QString &trabajador) {
            barra->setText(categoria.trimmed() + QStringLiteral(" - ") + trabajador);
            barra->step();
        });
    });
}
