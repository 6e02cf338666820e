/*
 * Collects the scope and options for re-pricing work reports and passes them to the purchasing
 * update as one options structure. Choosing a works fills the list of its estimates, and one
 * method then decides which selectors are available, so that a single works and all works exclude
 * each other. Accepting checks the input, replaces empty dates with open bounds, asks for
 * permission, runs the update with a progress bar and refreshes the shared datasets. Percentages,
 * update type and report type are read from the settings on opening and written back on
 * destruction.
 */
#include "workreports/ui/TFrmActualizaPrecios.h"

#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "purchasing/ActualizaPrecios.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "workreports/OperacionesPartes.h"
#include "workreports/ReglasVentanaPartes.h"
#include "workreports/ui/CajaObra.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSeccion = QStringLiteral("Actualizacion");

// The window's progress gauge as the operation's progress.
class Gauge : public data::Progress {
public:
    explicit Gauge(QProgressBar *bar) : m_bar(bar) {}
    void setMaximum(int maximum) override { m_bar->setMaximum(maximum); }
    // Each step pumps the event loop so the bar repaints while the update holds the GUI thread.
    // User input is excluded, so a second click on the accept button cannot start another update
    // inside this one.
    void setPosition(int position) override
    {
        m_bar->setValue(position);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void setText(const QString &) override {}
    // The window offers no way to interrupt an update once it has begun.
    bool cancelled() override { return false; }

private:
    QProgressBar *m_bar;
};

} // namespace

// Creates the controls, restores the saved values, lays everything out and only then connects the
// signals, so restoring does not trigger the handlers. The closing call to obraCambiada brings the
// estimate list and the enabled states into line with the initial works code.
TFrmActualizaPrecios::TFrmActualizaPrecios(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmActualizaPrecios"));
    setWindowTitle(QStringLiteral("Actualización de Precios de Partes de Obra"));
    BuscaObras = new workreports::CajaObra(dm, this);
    TodasChk = new QCheckBox(QStringLiteral("Actualizar Todas las Obras Activas"), this);
    NumPresupCombo = new QComboBox(this);
    NumPresupCombo->setMinimumWidth(260);
    DBText1 = new QLabel(this);
    DBText1->setMinimumWidth(40);
    lTotSubObrasChk = new QCheckBox(QStringLiteral("Actualizar todas las SubObras"), this);
    TipoParteCombo = new QComboBox(this);
    TipoParteCombo->addItems(workreports::TiposParte());
    // Added after the types from TiposParte, so it holds the last position. Both the default below
    // and the translation in BitBtn1Click depend on that.
    TipoParteCombo->addItem(QStringLiteral("<Todos>"));
    DesdeFechaEdt = new DateEdit(this);
    HastaFechaEdt = new DateEdit(this);
    for (DateEdit *e : {DesdeFechaEdt, HastaFechaEdt})
        e->AllowBlank();
    ManoObraChk = new QCheckBox(QStringLiteral("Mano de Obra"), this);
    MaterialesChk = new QCheckBox(QStringLiteral("Materiales"), this);
    IndustrialesChk = new QCheckBox(QStringLiteral("Industriales"), this);
    PorManoObra = new QDoubleSpinBox(this);
    PorMateriales = new QDoubleSpinBox(this);
    PorIndustriales = new QDoubleSpinBox(this);
    for (QDoubleSpinBox *s : {PorManoObra, PorMateriales, PorIndustriales}) {
        s->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
        s->setRange(-100, 10000);
        s->setDecimals(2);
    }
    for (QCheckBox *c : {ManoObraChk, MaterialesChk, IndustrialesChk})
        c->setChecked(true);
    TipoActCombo = new QComboBox(this);
    TipoActCombo->addItems({QStringLiteral("Aplicar % sobre Precio de Coste --> Precio de Venta"),
                            QStringLiteral("Actualizar precios de la base de datos de Materiales"),
                            QStringLiteral("Aplicar %  Descuento sobre Precio de Venta")});
    PrecioCosteChk = new QCheckBox(QStringLiteral("Precio de Coste"), this);
    PrecioVentaChk = new QCheckBox(QStringLiteral("Precio de Venta"), this);
    SoloPreciosaCeroChk = new QCheckBox(QStringLiteral("Actualizar sólo precios a 0"), this);
    Progreso = new QProgressBar(this);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    // What the window kept from its last use.
    {
        auto s = ColumnLayout::OpenSettings();
        s->beginGroup(kSeccion);
        PorManoObra->setValue(s->value(QStringLiteral("PorManoObra"), 0).toDouble());
        PorMateriales->setValue(s->value(QStringLiteral("PorMateriales"), 0).toDouble());
        PorIndustriales->setValue(s->value(QStringLiteral("PorIndustriales"), 0).toDouble());
        TipoActCombo->setCurrentIndex(s->value(QStringLiteral("TipoAct"), 0).toInt());
        TipoParteCombo->setCurrentIndex(s->value(QStringLiteral("TipoParte"), TipoParteCombo->count() - 1).toInt());
        s->endGroup();
    }

    auto *obra = new QGridLayout;
    auto *obraLbl = new QLabel(QStringLiteral("&Obra : "), this);
    obraLbl->setBuddy(BuscaObras->Caja);
    obra->addWidget(obraLbl, 0, 0);
    auto *obraFila = new QHBoxLayout;
    obraFila->addWidget(BuscaObras->Caja);
    obraFila->addWidget(BuscaObras->Boton);
    obraFila->addWidget(BuscaObras->Nombre, 1);
    obra->addLayout(obraFila, 0, 1, 1, 3);
    obra->addWidget(TodasChk, 1, 1, 1, 3);
    obra->addWidget(new QLabel(QStringLiteral("Pto. "), this), 2, 0);
    obra->addWidget(NumPresupCombo, 2, 1);
    obra->addWidget(DBText1, 2, 2);
    obra->addWidget(lTotSubObrasChk, 2, 3);
    auto *tipoGrp = new QGroupBox(QStringLiteral(" Tipo de Parte de Trabajo "), this);
    auto *tl = new QHBoxLayout(tipoGrp);
    tl->addWidget(TipoParteCombo);
    auto *fechasGrp = new QGroupBox(QStringLiteral(" Intervalo de Fechas "), this);
    auto *fl = new QHBoxLayout(fechasGrp);
    fl->addWidget(new QLabel(QStringLiteral("Desde"), fechasGrp));
    fl->addWidget(DesdeFechaEdt);
    fl->addWidget(new QLabel(QStringLiteral("Hasta"), fechasGrp));
    fl->addWidget(HastaFechaEdt);
    auto *fila2 = new QHBoxLayout;
    fila2->addWidget(tipoGrp);
    fila2->addWidget(fechasGrp);
    auto *opciones = new QGroupBox(QStringLiteral(" Opciones "), this);
    auto *ol = new QGridLayout(opciones);
    // Pairs each kind with its percentage box; the order must match the labels in the next array,
    // because the loop joins them by position.
    const std::pair<QCheckBox *, QDoubleSpinBox *> kinds[] = {
        {ManoObraChk, PorManoObra}, {MaterialesChk, PorMateriales}, {IndustrialesChk, PorIndustriales}};
    const QString etiquetas[] = {QStringLiteral("% Mano de Obra"), QStringLiteral("% Materiales"), QStringLiteral("% Industriales")};
    for (int i = 0; i < 3; ++i) {
        ol->addWidget(kinds[i].first, i, 0);
        auto *l = new QLabel(etiquetas[i], opciones);
        ol->addWidget(l, i, 1);
        ol->addWidget(kinds[i].second, i, 2);
        QCheckBox *chk = kinds[i].first;
        QDoubleSpinBox *box = kinds[i].second;
        // Unticking a kind greys its percentage and label but keeps the value, which is still
        // saved on closing. The three boxes start ticked and their percentages enabled, so no
        // initial call is needed.
        connect(chk, &QCheckBox::toggled, this, [box, l](bool on) {
            box->setEnabled(on);
            l->setEnabled(on);
        });
    }
    auto *venta = new QGroupBox(QStringLiteral(" Actualización de Precios de Venta "), this);
    auto *vl = new QGridLayout(venta);
    vl->addWidget(new QLabel(QStringLiteral("Tipo "), venta), 0, 0);
    vl->addWidget(TipoActCombo, 0, 1, 1, 3);
    vl->addWidget(PrecioCosteChk, 1, 1);
    vl->addWidget(PrecioVentaChk, 1, 2);
    vl->addWidget(SoloPreciosaCeroChk, 1, 3);
    auto *progreso = new QHBoxLayout;
    progreso->addWidget(new QLabel(QStringLiteral("Partes de Trabajo"), this));
    progreso->addWidget(Progreso, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(obra);
    lay->addLayout(fila2);
    lay->addWidget(opciones);
    lay->addWidget(venta);
    lay->addLayout(progreso);
    lay->addLayout(botones);

    connect(BuscaObras, &workreports::CajaObra::cambiada, this, [this] { obraCambiada(); });
    connect(TodasChk, &QCheckBox::toggled, this, [this] { habilita(); });
    connect(lTotSubObrasChk, &QCheckBox::toggled, this, [this] { habilita(); });
    // The list shows the description of each estimate and carries its number as item data; the
    // label beside it displays that number.
    connect(NumPresupCombo, &QComboBox::currentIndexChanged, this,
            [this] { DBText1->setText(NumPresupCombo->currentData().toString()); });
    // It rewrites the prices of the reports.
    widgets::GuardButton(AceptarBtn, data::Operacion::Modificar);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    obraCambiada();
}

// Saves the choices however the window was closed, cancelling included. The child widgets are
// still alive at this point because QWidget deletes them later, in its own destructor.
TFrmActualizaPrecios::~TFrmActualizaPrecios()
{
    auto s = ColumnLayout::OpenSettings();
    s->beginGroup(kSeccion);
    s->setValue(QStringLiteral("PorManoObra"), PorManoObra->value());
    s->setValue(QStringLiteral("PorMateriales"), PorMateriales->value());
    s->setValue(QStringLiteral("PorIndustriales"), PorIndustriales->value());
    s->setValue(QStringLiteral("TipoAct"), TipoActCombo->currentIndex());
    s->setValue(QStringLiteral("TipoParte"), TipoParteCombo->currentIndex());
    s->endGroup();
}

// Rebuilds the estimate list for the works now in the box. An unknown works, or a read that fails,
// leaves the list empty, and habilita then disables the selectors that depend on it.
void TFrmActualizaPrecios::obraCambiada()
{
    NumPresupCombo->clear();
    if (BuscaObras->Existe()) {
        workreports::ProyectosParte p;
        RunDataAction([&] { p = workreports::ProyectosDeParte(m_dm, BuscaObras->Codigo()); });
        for (const ProyectoObra &pr : p.proyectos)
            NumPresupCombo->addItem(pr.denomPre, pr.numPre);
    }
    // Set explicitly because the combo signals only when its index changes: a list that was empty
    // and stays empty emits nothing.
    DBText1->setText(NumPresupCombo->currentData().toString());
    habilita();
}

// Single place where the availability of the scope controls is worked out from the works code, the
// two "all" boxes and the estimate list. Call it after changing any of them.
void TFrmActualizaPrecios::habilita()
{
    const bool vacia = BuscaObras->Codigo().isEmpty();
    const bool todas = TodasChk->isChecked();
    // With a works typed in, the box for all works is locked, unless it is already ticked: it must
    // remain reachable to be unticked.
    TodasChk->setEnabled(vacia || todas);
    BuscaObras->Caja->setEnabled(!todas);
    BuscaObras->Boton->setEnabled(!todas);
    const bool lista = NumPresupCombo->count() > 0;
    lTotSubObrasChk->setEnabled(!vacia && lista && !todas);
    // A disabled list also means that no single estimate applies: BitBtn1Click reads this enabled
    // state when it fills the options.
    NumPresupCombo->setEnabled(!todas && lista && !lTotSubObrasChk->isChecked());
    DBText1->setVisible(NumPresupCombo->currentIndex() >= 0);
}

// Validates from the cheapest check to the permission question, and returns on the first refusal
// with the window still open. Only a completed update reaches the refresh, the message and accept.
void TFrmActualizaPrecios::BitBtn1Click()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const QString obra = BuscaObras->Codigo();
    const bool todas = TodasChk->isChecked();
    if (obra.isEmpty() && !todas) {
        data::prompt().error(QStringLiteral("No se ha indicado la obra a Actualizar"), data::caption::ErrorDatos);
        BuscaObras->Caja->setFocus();
        return;
    }
    if (!PrecioCosteChk->isChecked() && !PrecioVentaChk->isChecked()) {
        data::prompt().error(QStringLiteral("No se ha seleccionado tipo de precio a actualizar"), data::caption::ErrorDatos);
        return;
    }
    // Runs after the empty-code check, so the message has a code to show. With all works selected
    // the box is not consulted.
    if (!todas && !BuscaObras->Existe()) {
        data::prompt().error(QStringLiteral("No existe la obra ") + obra, data::caption::ErrorDatos);
        BuscaObras->Caja->setFocus();
        return;
    }
    // Empty dates cover every report, and say so.
    QDate desde = DesdeFechaEdt->DateOrNull(), hasta = HastaFechaEdt->DateOrNull();
    if (!desde.isValid())
        desde = purchasing::kDesdeSinFecha;
    if (!hasta.isValid())
        hasta = purchasing::kHastaSinFecha;
    // The substituted bounds are written back to the editors before permission is asked, so the
    // user sees the interval that will be used. They stay there if the operation is then refused
    // or fails.
    DesdeFechaEdt->setDate(desde);
    HastaFechaEdt->setDate(hasta);
    if (!workreports::PermiteOperacion(m_dm, {QStringLiteral("&Actualizar Precios...")}, core::Modificacion))
        return;

    purchasing::OpcionesActualizaPrecios o;
    // The code in the box is dropped when all works are selected, so the options never carry both
    // scopes.
    o.obra = todas ? QString() : obra;
    o.todasObras = todas;
    // The estimate is empty when the list is disabled: all works, all sub-works, or a works
    // without estimates.
    o.presup = NumPresupCombo->isEnabled() ? NumPresupCombo->currentData().toString() : QString();
    o.todosPresup = lTotSubObrasChk->isChecked();
    const int tipo = TipoParteCombo->currentIndex();
    o.tipoParte = tipo < workreports::ValoresTipoParte().size() ? workreports::ValoresTipoParte().at(tipo) : QString();
    o.desde = desde;
    o.hasta = hasta;
    o.manoObra = ManoObraChk->isChecked();
    o.materiales = MaterialesChk->isChecked();
    o.industriales = IndustrialesChk->isChecked();
    o.pctManoObra = PorManoObra->value();
    o.pctMateriales = PorMateriales->value();
    o.pctIndustriales = PorIndustriales->value();
    // The position is cast straight to the enumeration, so the texts of TipoActCombo must keep the
    // order of its values. Reordering the texts would also change the meaning of the position kept
    // in the settings.
    o.tipo = static_cast<purchasing::TipoActualizacion>(TipoActCombo->currentIndex());
    o.coste = PrecioCosteChk->isChecked();
    o.venta = PrecioVentaChk->isChecked();
    o.soloCeros = SoloPreciosaCeroChk->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Gauge gauge(Progreso);
    const bool hecho = RunDataAction([&] { purchasing::ActualizaPreciosPartes(m_dm, o, &gauge); });
    // Restored before the result is examined, so the failure path does not leave the wait cursor
    // on.
    QApplication::restoreOverrideCursor();
    if (!hecho)
        return;
    // Windows open on these shared datasets would go on showing the old prices. Closed ones have
    // nothing to reload, and one being edited is skipped so that its pending changes are not
    // disturbed.
    for (data::Dataset *d : {static_cast<data::Dataset *>(m_dm.Partes), static_cast<data::Dataset *>(m_dm.PartesPersonal),
                             static_cast<data::Dataset *>(m_dm.ParteMaterial), static_cast<data::Dataset *>(m_dm.ParteIndustriales),
                             static_cast<data::Dataset *>(m_dm.TotalParte)})
        if (d->active() && !d->editing())
            d->refresh();
    data::prompt().inform(QStringLiteral("Proceso de actualización realizado correctamente"));
    accept();
}
