#include "reports/ui/TFrameListCost.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/PersonnelReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/CajasListado.h"
#include "works/ui/EligeObra.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

PreparaListadoCoste &ListadoCosteServicio()
{
    static PreparaListadoCoste servicio;
    return servicio;
}

} // namespace reports

namespace {

QButtonGroup *radios(QWidget *owner, QGroupBox *g, const QStringList &textos, int marcado)
{
    auto *grupo = new QButtonGroup(owner);
    auto *l = new QHBoxLayout(g);
    for (int i = 0; i < textos.size(); ++i) {
        auto *r = new QRadioButton(textos[i], g);
        grupo->addButton(r, i);
        l->addWidget(r);
    }
    l->addStretch();
    grupo->button(marcado)->setChecked(true);
    return grupo;
}

QDateEdit *fecha(QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setDate(QDate::currentDate());
    return e;
}

// The personnel rows of the cost listing under names of their own: its header is the listing's.
void anadeCostesPersonal(reports::InformePresupuesto &personal, reports::InformePresupuesto &out)
{
    const reports::ReportTable &cab = personal.tabla(QStringLiteral("Cabecera"));
    reports::ReportTable costes(QStringLiteral("CabeceraPersonal"), cab.fields(), cab.master());
    for (int r = 0; r < cab.rowCount(); ++r) {
        const int row = costes.addRow(cab.parentOf(r));
        for (const QString &f : cab.fields())
            costes.set(row, f, cab.value(r, f));
    }
    out.tablas[costes.name()] = std::move(costes);
    for (const char *t : {"FrPersonal", "frAnticipos", "frControlPersonal"})
        out.tablas[QLatin1String(t)] = std::move(personal.tabla(QLatin1String(t)));
}

} // namespace

TFrameListCost::TFrameListCost(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameListCost"));
    auto *v = new QVBoxLayout(this);

    auto *obra = new QGroupBox(QStringLiteral(" Código de Obra "), this);
    auto *og = new QGridLayout(obra);
    ObraOrigenEdt = new QComboBox(obra);
    QToolButton *buscaObra = works::BotonBuscaObras(obra);
    DenomObraOrigen = new QLabel(obra);
    DenomObraOrigen->hide();
    PresupLbl = new QLabel(QStringLiteral("Pto. "), obra);
    NumPresupCombo = new QComboBox(obra);
    NumPresupCombo->setMinimumContentsLength(30);
    DBText1 = new QLabel(obra);
    DBText1->hide();
    TodasChk = new QCheckBox(QStringLiteral("Todas las SubObras "), obra);
    NoActivasChk = new QCheckBox(QStringLiteral("Incluir Obras No Activas"), obra);
    og->addWidget(ObraOrigenEdt, 0, 0);
    og->addWidget(buscaObra, 0, 1);
    og->addWidget(DenomObraOrigen, 0, 2, 1, 3);
    og->addWidget(PresupLbl, 1, 0, Qt::AlignRight);
    og->addWidget(NumPresupCombo, 1, 1, 1, 3);
    og->addWidget(DBText1, 1, 4);
    og->addWidget(TodasChk, 2, 0, 1, 2);
    og->addWidget(NoActivasChk, 2, 2, 1, 3);
    og->setColumnStretch(3, 1);
    v->addWidget(obra);

    auto *medio = new QHBoxLayout;
    auto *fechas = new QGroupBox(this);
    auto *fl = new QGridLayout(fechas);
    FechasChk = new QCheckBox(QStringLiteral("Intervalo de Fechas "), fechas);
    DesdeFecha = fecha(fechas);
    HastaFecha = fecha(fechas);
    fl->addWidget(FechasChk, 0, 0, 1, 2);
    fl->addWidget(new QLabel(QStringLiteral("Desde "), fechas), 1, 0);
    fl->addWidget(DesdeFecha, 1, 1);
    fl->addWidget(new QLabel(QStringLiteral("Hasta"), fechas), 2, 0);
    fl->addWidget(HastaFecha, 2, 1);
    medio->addWidget(fechas);
    auto *estado = new QGroupBox(QStringLiteral(" Estado del Parte "), this);
    EstadoGrp = radios(this, estado, {QStringLiteral("Pendiente"), QStringLiteral("Facturado"), QStringLiteral("Todos")}, 2);
    medio->addWidget(estado, 1);
    v->addLayout(medio);

    auto *pers = new QGroupBox(QStringLiteral(" Selección de Personal "), this);
    auto *pl = new QGridLayout(pers);
    const reports::CajaCodigo pd = reports::CajaCodigo::crea(pers, pl, 0, QStringLiteral("Desde "), 5, false);
    const reports::CajaCodigo ph = reports::CajaCodigo::crea(pers, pl, 1, QStringLiteral("Hasta "), 5, false);
    pl->setColumnStretch(3, 1);
    reports::ConectaCaja(this, pd, reports::ReglasTrabajador());
    reports::ConectaCaja(this, ph, reports::ReglasTrabajador());
    CodiPersonal = pd.edit;
    CodiPersonalHasta = ph.edit;
    NomPersonalDesde = pd.nombre;
    NomPersonalHasta = ph.nombre;
    v->addWidget(pers);
    auto *cont = new QGroupBox(QStringLiteral(" Tipo de Contratación"), this);
    TipoContGrp = radios(this, cont, {QStringLiteral("Propio"), QStringLiteral("Subcontratado"), QStringLiteral("Todos")}, 2);
    v->addWidget(cont);
    auto *opc = new QGroupBox(QStringLiteral(" Opciones de Mano de Obra "), this);
    auto *opl = new QHBoxLayout(opc);
    AgrupaMOChk = new QCheckBox(QStringLiteral("Agrupar Mano de Obra Por Categorías"), opc);
    opl->addWidget(AgrupaMOChk);
    v->addWidget(opc);
    v->addStretch();

    auto fechasActivas = [this] {
        DesdeFecha->setEnabled(FechasChk->isChecked() && FechasChk->isEnabled());
        HastaFecha->setEnabled(FechasChk->isChecked());
    };
    connect(FechasChk, &QCheckBox::toggled, this, fechasActivas);
    fechasActivas();
    auto activa = [this] {
        const bool on = !TodasChk->isChecked();
        PresupLbl->setEnabled(on);
        DBText1->setEnabled(on);
        NumPresupCombo->setEnabled(on && NumPresupCombo->count() > 0);
    };
    connect(TodasChk, &QCheckBox::toggled, this, activa);
    connect(NumPresupCombo, &QComboBox::currentIndexChanged, this, [this] {
        DBText1->setText(NumPresupCombo->currentData().toString());
        DBText1->setVisible(!NumPresupCombo->currentText().isEmpty());
    });
    connect(ObraOrigenEdt, &QComboBox::editTextChanged, this, [this, activa] {
        CargaPresupuestos();
        activa();
    });
    auto buscaObras = [this] {
        if (DMGeneral)
            works::BuscaCodigoObra(this, *ObraOrigenEdt, *DMGeneral);
    };
    connect(buscaObra, &QToolButton::clicked, this, buscaObras);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), ObraOrigenEdt, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f3, &QShortcut::activated, this, buscaObras);
    activa();
}

void TFrameListCost::Inicia()
{
    if (DMGeneral && DMGeneral->ObrasAux) {
        const QSignalBlocker quiet(ObraOrigenEdt);
        works::LlenaCodigosObra(*ObraOrigenEdt, *DMGeneral);
        ObraOrigenEdt->setEditText(QString());
    }
    if (const std::optional<QDate> limite = reports::FechaLimiteUsuario()) {
        FechasChk->setChecked(true);
        FechasChk->setEnabled(false);
        DesdeFecha->setMinimumDate(*limite);
        DesdeFecha->setDate(*limite);
        DesdeFecha->setEnabled(false);
    }
}

void TFrameListCost::CargaPresupuestos()
{
    reports::LlenaPresupuestosObra(works::CodigoObraDeCaja(ObraOrigenEdt->currentText()), *NumPresupCombo, *DenomObraOrigen);
    DBText1->setText(NumPresupCombo->currentData().toString());
    DBText1->setVisible(NumPresupCombo->count() > 0);
}

reports::SeleccionListadoCoste TFrameListCost::Seleccion() const
{
    reports::SeleccionListadoCoste s;
    s.obra = works::CodigoObraDeCaja(ObraOrigenEdt->currentText());
    s.numPre = NumPresupCombo->currentData().toString();
    s.todas = TodasChk->isChecked();
    if (FechasChk->isChecked()) {
        s.desde = DesdeFecha->date();
        s.hasta = HastaFecha->date();
    } else {
        s.desde = QDate(1980, 1, 1);
        s.hasta = QDate::currentDate();
    }
    const int e = EstadoGrp->checkedId();
    s.estado = e == 0 ? QStringLiteral("P") : e == 1 ? QStringLiteral("F") : QString();
    s.desdeTrabajador = CodiPersonal->text().trimmed();
    s.hastaTrabajador = CodiPersonalHasta->text().trimmed();
    s.contrato = TipoContGrp->checkedId() < 0 ? 2 : TipoContGrp->checkedId();
    s.agrupaCategorias = AgrupaMOChk->isChecked();
    return s;
}

void TFrameListCost::Accion(int tag)
{
    reports::SeleccionListadoCoste sel = Seleccion();
    if (sel.obra.isEmpty() || !reports::ListadoCosteServicio())
        return;
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        sel.decPrecio = g.DecPrecio;
        sel.decTotal = g.DecTotal;
        std::optional<reports::InformePresupuesto> rows;
        int partes = 0;
        {
            std::unique_ptr<data::Progress> progreso =
                data::prompt().beginProgress(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), 0);
            rows = reports::ListadoCosteServicio()(g, sel, [&](const QString &linea, int hechos, int total) {
                progreso->setMaximum(total);
                progreso->setText(linea);
                progreso->setPosition(hechos);
                return !progreso->cancelled();
            }, partes);
        }
        // A cancelled listing shows nothing and says nothing.
        if (!rows)
            return false;
        if (partes == 0) {
            data::prompt().warn(QStringLiteral("No hay ningún valor que cumpla las condiciones"), data::caption::ErrorDatos);
            return false;
        }
        // Each worker of the range with his cost in the works over the interval.
        reports::OpcionesPersonal op;
        op.rango = true;
        op.desde = sel.desdeTrabajador;
        op.hasta = sel.hastaTrabajador;
        op.intervalo = true;
        op.fechaDesde = sel.desde;
        op.fechaHasta = sel.hasta;
        op.contrato = sel.contrato;
        op.obra = sel.obra;
        reports::InformePresupuesto personal = reports::PreparaInformePersonal(*g.BravonettaGeneral, op);
        anadeCostesPersonal(personal, *rows);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        inf.FechaDesde = sel.desde;
        inf.FechaHasta = sel.hasta;
        inf.Informe = std::move(*rows);
        return true;
    });
}
