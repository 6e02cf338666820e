#include "reports/ui/TFramePartesdeObra.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportListing.h"
#include "reports/ui/CajasListado.h"
#include "works/ui/EligeObra.h"

#include <QApplication>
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
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCodigoLibre = QStringLiteral("000000000000000");

QButtonGroup *radios(QWidget *owner, QGroupBox *g, const QStringList &textos, int marcado, bool vertical = false)
{
    auto *grupo = new QButtonGroup(owner);
    QBoxLayout *l = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(g)) : new QHBoxLayout(g);
    for (int i = 0; i < textos.size(); ++i) {
        auto *r = new QRadioButton(textos[i], g);
        grupo->addButton(r, i);
        l->addWidget(r);
    }
    l->addStretch();
    grupo->button(marcado)->setChecked(true);
    return grupo;
}

reports::ReglasCodigo reglasProveedor()
{
    reports::ReglasCodigo r;
    r.nombre = [](const QString &c) { return reports::NombreEnTabla(QStringLiteral("Proveedor.DBF"), "CODI", "NOM", c); };
    r.noExiste = [] { return QStringLiteral("El proveedor NO existe"); };
    r.busca = [](QWidget *parent) {
        return reports::BuscaEnTabla(parent, QStringLiteral("Búsqueda de Industriales"), QStringLiteral("Proveedor.DBF"), "CODI",
                                     "NOM");
    };
    r.nombresJuntos = false;
    return r;
}

// The material boxes take the free-line code too.
reports::ReglasCaja reglasMaterialLibre()
{
    reports::ReglasCaja r = reports::ReglasMaterial(false);
    const auto nombre = r.nombre;
    r.nombre = [nombre](const QString &c) -> std::optional<QString> {
        if (c.trimmed() == kCodigoLibre)
            return QString();
        return nombre(c);
    };
    return r;
}

QDateEdit *fecha(QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

} // namespace

TFramePartesdeObra::TFramePartesdeObra(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FramePartesdeObra"));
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
    NumPreEdt = new QLabel(obra);
    NumPreEdt->hide();
    TodasChk = new QCheckBox(QStringLiteral("Todas las SubObras "), obra);
    NoActivasChk = new QCheckBox(QStringLiteral("Incluir Obras No Activas"), obra);
    og->addWidget(ObraOrigenEdt, 0, 0);
    og->addWidget(buscaObra, 0, 1);
    og->addWidget(DenomObraOrigen, 0, 2, 1, 3);
    og->addWidget(PresupLbl, 1, 0, Qt::AlignRight);
    og->addWidget(NumPresupCombo, 1, 1, 1, 3);
    og->addWidget(NumPreEdt, 1, 4);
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
    auto *tipo = new QGroupBox(QStringLiteral(" Tipo de Parte "), this);
    auto *tl = new QVBoxLayout(tipo);
    TipoParteCombo = new QComboBox(tipo);
    TipoParteCombo->addItems({QStringLiteral("Administración"), QStringLiteral("Presupuesto"), QStringLiteral("No Facturable"),
                              QStringLiteral("Administración Ampliada 1"), QStringLiteral("Administración Ampliada 2"),
                              QStringLiteral("Administración Ampliada 3"), QStringLiteral("<Todos>")});
    TipoParteCombo->setCurrentIndex(6);
    tl->addWidget(TipoParteCombo);
    tl->addStretch();
    medio->addWidget(tipo);
    auto *estado = new QGroupBox(QStringLiteral(" Estado del Parte "), this);
    EstadoGrp = radios(this, estado, {QStringLiteral("Pendiente"), QStringLiteral("Facturado"), QStringLiteral("Todos")}, 2, true);
    medio->addWidget(estado);
    v->addLayout(medio);

    OpcionesParteControl = new QTabWidget(this);
    auto *mo = new QWidget(OpcionesParteControl);
    auto *ml = new QVBoxLayout(mo);
    AgrupaMOChk = new QCheckBox(QStringLiteral("Agrupar Mano de Obra Por Categorías"), mo);
    ml->addWidget(AgrupaMOChk);
    auto *pers = new QGroupBox(QStringLiteral(" Selección de Personal "), mo);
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
    ml->addWidget(pers);
    auto *subc = new QGroupBox(QStringLiteral(" Subcontrata "), mo);
    auto *sl = new QGridLayout(subc);
    const reports::CajaCodigo sc = reports::CajaCodigo::crea(subc, sl, 0, QString(), 5, true);
    sl->setColumnStretch(3, 1);
    reports::ConectaCodigo(this, sc, sc, reglasProveedor());
    CodiSubcontrata = sc.edit;
    NomSubcontrata = sc.nombre;
    ml->addWidget(subc);
    ml->addStretch();
    OpcionesParteControl->addTab(mo, QStringLiteral("Mano de Obra "));

    auto *mat = new QWidget(OpcionesParteControl);
    auto *mtl = new QVBoxLayout(mat);
    auto *ordMat = new QGroupBox(QStringLiteral(" Ordenación de Materiales (Sólo Resumen)"), mat);
    OrdenaMatGrp = radios(this, ordMat, {QStringLiteral("Alfabético"), QStringLiteral("Por Código")}, 0);
    mtl->addWidget(ordMat);
    auto *selMat = new QGroupBox(QStringLiteral(" Selección de Material"), mat);
    auto *sml = new QGridLayout(selMat);
    const reports::CajaCodigo md = reports::CajaCodigo::crea(selMat, sml, 0, QStringLiteral("Desde "), 15, false);
    const reports::CajaCodigo mh = reports::CajaCodigo::crea(selMat, sml, 1, QStringLiteral("Hasta "), 15, false);
    sml->setColumnStretch(3, 1);
    reports::ConectaCaja(this, md, reglasMaterialLibre());
    reports::ConectaCaja(this, mh, reglasMaterialLibre());
    CodiMaterialDesde = md.edit;
    CodiMaterialHasta = mh.edit;
    NomMaterialDesde = md.nombre;
    NomMaterialHasta = mh.nombre;
    mtl->addWidget(selMat);
    SoloPVPCeroChk = new QCheckBox(QStringLiteral("Listar Sólo PVP = 0"), mat);
    SoloPCOSTECeroChk = new QCheckBox(QStringLiteral("Listar Sólo P.COSTE = 0"), mat);
    mtl->addWidget(SoloPVPCeroChk);
    mtl->addWidget(SoloPCOSTECeroChk);
    mtl->addStretch();
    OpcionesParteControl->addTab(mat, QStringLiteral("Materiales"));

    auto *ind = new QWidget(OpcionesParteControl);
    auto *il = new QVBoxLayout(ind);
    auto *indG = new QGroupBox(QStringLiteral(" Industriales "), ind);
    auto *igl = new QGridLayout(indG);
    const reports::CajaCodigo pr = reports::CajaCodigo::crea(indG, igl, 0, QString(), 5, true);
    igl->setColumnStretch(3, 1);
    reports::ConectaCodigo(this, pr, pr, reglasProveedor());
    DesdeEdt = pr.edit;
    NomProveedorDesde = pr.nombre;
    il->addWidget(indG);
    il->addStretch();
    OpcionesParteControl->addTab(ind, QStringLiteral("Industriales"));

    auto *exi = new QWidget(OpcionesParteControl);
    auto *el = new QHBoxLayout(exi);
    el->addWidget(new QLabel(QStringLiteral("Fecha Límite Inventario : "), exi));
    DataInventari = fecha(exi);
    el->addWidget(DataInventari);
    el->addStretch();
    OpcionesParteControl->addTab(exi, QStringLiteral("Existencias   "));
    v->addWidget(OpcionesParteControl);

    auto *abajo = new QHBoxLayout;
    auto *notas = new QGroupBox(QStringLiteral(" Notas "), this);
    auto *nl = new QHBoxLayout(notas);
    NotasEdt = new QLineEdit(notas);
    nl->addWidget(NotasEdt);
    abajo->addWidget(notas, 1);
    auto *orden = new QGroupBox(QStringLiteral(" Ordenación del Informe"), this);
    auto *orl = new QHBoxLayout(orden);
    OrdenCombo = new QComboBox(orden);
    OrdenCombo->addItems({QStringLiteral("Ordenado por Fecha"), QStringLiteral("Ordenado por Tipo de Obra y Fecha")});
    orl->addWidget(OrdenCombo);
    abajo->addWidget(orden);
    v->addLayout(abajo);
    v->addStretch();

    auto fechasActivas = [this] {
        DesdeFecha->setEnabled(FechasChk->isChecked() && !reports::FechaLimiteUsuario());
        HastaFecha->setEnabled(FechasChk->isChecked());
    };
    connect(FechasChk, &QCheckBox::toggled, this, fechasActivas);
    fechasActivas();
    connect(TodasChk, &QCheckBox::toggled, this, [this] { ActivaPresupuestos(); });
    connect(NumPresupCombo, &QComboBox::currentIndexChanged, this, [this] {
        NumPreEdt->setText(NumPresupCombo->currentData().toString());
        NumPreEdt->setVisible(!NumPresupCombo->currentText().isEmpty());
    });
    connect(ObraOrigenEdt, &QComboBox::editTextChanged, this, [this] { CargaPresupuestos(); });
    auto buscaObras = [this] {
        if (DMGeneral)
            works::BuscaCodigoObra(this, *ObraOrigenEdt, *DMGeneral);
    };
    connect(buscaObra, &QToolButton::clicked, this, buscaObras);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), ObraOrigenEdt, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f3, &QShortcut::activated, this, buscaObras);
    ActivaPresupuestos();
}

void TFramePartesdeObra::Inicia()
{
    if (DMGeneral && DMGeneral->ObrasAux) {
        const QSignalBlocker quiet(ObraOrigenEdt);
        works::LlenaCodigosObra(*ObraOrigenEdt, *DMGeneral);
    }
    ObraOrigenEdt->setEditText(DMGeneral ? DMGeneral->ObraActual : QString());
    CargaPresupuestos();
    TDMGeneral *dm = DMGeneral;
    if (dm && dm->Configuracion && dm->Configuracion->active() && !dm->Configuracion->isEmpty())
        if (const data::Field *f = dm->Configuracion->findField(QStringLiteral("FACTAG")))
            AgrupaMOChk->setChecked(f->asBoolean());
    DataInventari->setDate(QDate::currentDate());
    DesdeFecha->setDate(QDate(QDate::currentDate().year(), 1, 1));
    HastaFecha->setDate(QDate::currentDate());
    if (const std::optional<QDate> limite = reports::FechaLimiteUsuario()) {
        FechasChk->setChecked(true);
        FechasChk->setEnabled(false);
        DesdeFecha->setMinimumDate(*limite);
        DesdeFecha->setDate(*limite);
        DesdeFecha->setEnabled(false);
    }
}

void TFramePartesdeObra::CargaPresupuestos()
{
    reports::LlenaPresupuestosObra(works::CodigoObraDeCaja(ObraOrigenEdt->currentText()), *NumPresupCombo, *DenomObraOrigen);
    NumPreEdt->setText(NumPresupCombo->currentData().toString());
    NumPreEdt->setVisible(NumPresupCombo->count() > 0);
    ActivaPresupuestos();
}

void TFramePartesdeObra::ActivaPresupuestos()
{
    const bool activos = !TodasChk->isChecked() && NumPresupCombo->count() > 0;
    for (QWidget *w : {static_cast<QWidget *>(PresupLbl), static_cast<QWidget *>(NumPreEdt), static_cast<QWidget *>(NumPresupCombo)})
        w->setEnabled(activos);
}

reports::OpcionesPartes TFramePartesdeObra::Opciones() const
{
    reports::OpcionesPartes op;
    op.nobra = works::CodigoObraDeCaja(ObraOrigenEdt->currentText());
    if (FechasChk->isChecked()) {
        op.desde = DesdeFecha->date();
        op.hasta = HastaFecha->date();
    }
    reports::SeleccionPartes &s = op.seleccion;
    if (!op.nobra.isEmpty() && NumPresupCombo->isEnabled() && !TodasChk->isChecked())
        s.numPre = NumPresupCombo->currentData().toString();
    static const char *kTipos[] = {"A", "P", "N", "1", "2", "3"};
    const int t = TipoParteCombo->currentIndex();
    if (t >= 0 && t < 6)
        s.tipo = QLatin1String(kTipos[t]);
    s.estado = EstadoGrp->checkedId() < 0 ? 2 : EstadoGrp->checkedId();
    s.limiteFacturacion = DataInventari->date();
    s.desdeTrabajador = CodiPersonal->text().trimmed();
    s.hastaTrabajador = CodiPersonalHasta->text().trimmed();
    s.subcontrata = CodiSubcontrata->text().trimmed();
    s.industrial = DesdeEdt->text().trimmed();
    s.nota = NotasEdt->text().trimmed();
    s.desdeMaterial = CodiMaterialDesde->text().trimmed();
    s.hastaMaterial = CodiMaterialHasta->text().trimmed();
    s.soloPvpCero = SoloPVPCeroChk->isChecked();
    s.soloCosteCero = SoloPCOSTECeroChk->isChecked();
    op.porTipo = OrdenCombo->currentIndex() == 1;
    op.totalesGuardados = true;
    return op;
}

QString TFramePartesdeObra::TextoSeleccion() const
{
    QString col1;
    if (FechasChk->isChecked())
        col1 = QStringLiteral("Desde : ") + DesdeFecha->date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" hasta : ") +
               HastaFecha->date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString industrial = DesdeEdt->text().trimmed();
    if (!industrial.isEmpty())
        col1 += QStringLiteral("\nIndustrial : ") + industrial + QStringLiteral(" - ") + NomProveedorDesde->text();
    const QString nota = NotasEdt->text().trimmed();
    if (!nota.isEmpty())
        col1 += QStringLiteral("\nNota : ") + nota;
    return col1;
}

void TFramePartesdeObra::Accion(int tag)
{
    reports::OpcionesListadoPartes op;
    op.partes = Opciones();
    op.agrupaCategorias = AgrupaMOChk->isChecked();
    op.materialesPorCodigo = OrdenaMatGrp->checkedId() == 1;
    op.cabecera = TextoSeleccion();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        op.partes.carpetaDatos = g.CarpetaObras;
        op.decPrecio = g.DecPrecio;
        op.decTotal = g.DecTotal;
        std::optional<reports::InformePresupuesto> rows;
        {
            std::unique_ptr<data::Progress> progreso =
                data::prompt().beginProgress(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), 0);
            rows = reports::PreparaListadoPartes(*g.BravonettaGeneral, op, [&](const QString &linea, int hechos, int total) {
                progreso->setMaximum(total);
                progreso->setText(linea);
                progreso->setPosition(hechos);
                return !progreso->cancelled();
            });
        }
        if (!rows) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("Informe cancelado por el usuario"), QStringLiteral("Error"));
            return false;
        }
        if (rows->tabla(QStringLiteral("FrPartes")).rowCount() == 0) {
            data::prompt().warn(QStringLiteral("No hay ningún parte que cumpla las condiciones"));
            return false;
        }
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        inf.NumPresup = op.partes.nobra;
        inf.PresupFicha = op.partes.seleccion.numPre;
        inf.Informe = std::move(*rows);
        return true;
    });
}
