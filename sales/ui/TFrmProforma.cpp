#include "sales/ui/TFrmProforma.h"

#include "core/TDMGeneral.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ProformaObra.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "works/ui/TFrmBuscaObras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

QPointer<TFrmProforma> FrmProforma;

namespace {

const QString kSeccion = QStringLiteral("Proformas");

} // namespace

TFrmProforma::TFrmProforma(TDMGeneral &dm, const QString &nobra, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmProforma"));
    setWindowTitle(QStringLiteral("Confección de Facturas Proforma"));
    setAttribute(Qt::WA_DeleteOnClose);
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    auto *lay = new QVBoxLayout(this);
    auto buscar = [&](const QString &pista) {
        auto *b = new QToolButton(this);
        b->setIcon(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
        b->setToolTip(pista);
        return b;
    };

    auto *g = new QGridLayout;
    CodiObraEdt = new QLineEdit(this);
    CodiObraEdt->setReadOnly(true);
    CodiObraEdt->setFixedWidth(ch * 11);
    CodiObraEdt->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    CodiObraEdt->installEventFilter(this);
    CodiObraBtn = buscar(QStringLiteral("Búsqueda de Obras"));
    NomObraLbl = new QLabel(this);
    NomObraLbl->setMinimumWidth(ch * 40);
    auto *obra = new QHBoxLayout;
    obra->addWidget(CodiObraEdt);
    obra->addWidget(CodiObraBtn);
    obra->addWidget(NomObraLbl, 1);
    g->addWidget(sales::Etiqueta(QStringLiteral("Obra "), CodiObraEdt, this), 0, 0);
    g->addLayout(obra, 0, 1);

    // The budgets by name, with their number beside it.
    NumPresupCombo = new QComboBox(this);
    auto *vista = new QTreeView(NumPresupCombo);
    vista->setRootIsDecorated(false);
    vista->header()->setStretchLastSection(false);
    NumPresupCombo->setView(vista);
    NumPresupCombo->setModel(new QStandardItemModel(0, 2, NumPresupCombo));
    NumPresupCombo->setMinimumWidth(ch * 44);
    BuscaBtn = buscar(QStringLiteral("Selección del Presupuesto"));
    auto *pre = new QHBoxLayout;
    pre->addWidget(NumPresupCombo);
    pre->addWidget(BuscaBtn);
    pre->addStretch();
    g->addWidget(sales::Etiqueta(QStringLiteral("Presupuesto "), NumPresupCombo, this), 1, 0);
    g->addLayout(pre, 1, 1);
    lay->addLayout(g);

    auto fechaEdt = [&](QWidget *padre) {
        auto *e = new DBDateEdit(padre);
        e->setFixedWidth(ch * 13);
        return e;
    };
    auto *periodo = new QGroupBox(QStringLiteral(" Intervalo de Fechas de Partes de Obra "), this);
    auto *pl = new QHBoxLayout(periodo);
    DesdeEdt = fechaEdt(periodo);
    HastaEdt = fechaEdt(periodo);
    pl->addWidget(sales::Etiqueta(QStringLiteral("Desde "), DesdeEdt, periodo));
    pl->addWidget(DesdeEdt);
    pl->addSpacing(ch * 3);
    pl->addWidget(sales::Etiqueta(QStringLiteral("Hasta"), HastaEdt, periodo));
    pl->addWidget(HastaEdt);
    pl->addStretch();
    lay->addWidget(periodo);

    auto *datos = new QGroupBox(QStringLiteral(" Datos Factura Proforma "), this);
    auto *dl = new QGridLayout(datos);
    NumFacturaEdt = new QLineEdit(datos);
    NumFacturaEdt->setMaxLength(6);   // the number field of an invoice
    NumFacturaEdt->setFixedWidth(ch * 10);
    FechaEdt = fechaEdt(datos);
    CabeceraEdt = new QLineEdit(datos);
    CabeceraEdt->setMinimumWidth(ch * 50);
    CodClienteEdt = new QLineEdit(datos);
    CodClienteEdt->setMaxLength(5);
    CodClienteEdt->setFixedWidth(ch * 8);
    CodClienteEdt->setToolTip(QStringLiteral("F3: Búsqueda de Clientes"));
    CodClienteEdt->installEventFilter(this);
    auto *buscaCli = buscar(QStringLiteral("Búsqueda de Clientes"));
    buscaCli->setParent(datos);
    NomClienteLbl = new QLabel(datos);
    dl->addWidget(sales::Etiqueta(QStringLiteral("Numero de Factura Proforma  "), NumFacturaEdt, datos), 0, 0);
    dl->addWidget(NumFacturaEdt, 0, 1, Qt::AlignLeft);
    dl->addWidget(sales::Etiqueta(QStringLiteral("Fecha "), FechaEdt, datos), 1, 0);
    dl->addWidget(FechaEdt, 1, 1, Qt::AlignLeft);
    dl->addWidget(sales::Etiqueta(QStringLiteral("Cabecera "), CabeceraEdt, datos), 2, 0);
    dl->addWidget(CabeceraEdt, 2, 1);
    auto *cli = new QHBoxLayout;
    cli->addWidget(CodClienteEdt);
    cli->addWidget(buscaCli);
    cli->addWidget(NomClienteLbl, 1);
    dl->addWidget(sales::Etiqueta(QStringLiteral("Cliente"), CodClienteEdt, datos), 3, 0);
    dl->addLayout(cli, 3, 1);
    lay->addWidget(datos);

    auto *porc = new QGroupBox(QStringLiteral(" Porcentajes "), this);
    auto *ql = new QHBoxLayout(porc);
    auto porcentaje = [&](QDoubleSpinBox *&edt, QLabel *&lbl, const QString &texto) {
        edt = new QDoubleSpinBox(porc);
        edt->setDecimals(2);
        edt->setRange(0, 100);
        edt->setAlignment(Qt::AlignRight);
        edt->setFixedWidth(ch * 10);
        lbl = sales::Etiqueta(texto, edt, porc);
        ql->addWidget(lbl);
        ql->addWidget(edt);
        ql->addSpacing(ch * 2);
    };
    QLabel *lblDto = nullptr, *lblIva = nullptr;
    porcentaje(PorDtoEdt, lblDto, QStringLiteral("% Dto. "));
    porcentaje(PorBenIndEdt, PorBenIndLbl, QStringLiteral("% Ben. Ind. "));
    porcentaje(PorIVAEdt, lblIva, QStringLiteral("% I.V.A."));
    ql->addStretch();
    lay->addWidget(porc);

    AgruparChk = new QCheckBox(QStringLiteral("Argupar Mano de Obra por Grupos"), this);
    lay->addWidget(AgruparChk);

    auto *botones = new QHBoxLayout;
    ProformaBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-print-preview"), QStyle::SP_FileDialogContentsView),
                                  QStringLiteral("Mostrar"), this);
    ProformaBtn->setObjectName(QStringLiteral("ProformaBtn"));
    ProformaBtn->setDefault(true);
    CancelarBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                  QStringLiteral("&Cancelar"), this);
    botones->addStretch();
    botones->addWidget(ProformaBtn);
    botones->addWidget(CancelarBtn);
    lay->addLayout(botones);

    // Creation defaults: the company's overheads when it uses them, the stored grouping and
    // percentages, today's date, and the works with the period of all its reports.
    sales::PorcentajesEmpresaProforma emp;
    RunDataAction([&] { emp = sales::LeePorcentajesEmpresaProforma(m_dm); });
    PorBenIndLbl->setVisible(emp.usarBi);
    PorBenIndEdt->setVisible(emp.usarBi);
    PorBenIndEdt->setValue(emp.porBi);
    QSettings st;
    st.beginGroup(kSeccion);
    AgruparChk->setChecked(st.value(QStringLiteral("Agrupar"), false).toBool());
    PorDtoEdt->setValue(st.value(QStringLiteral("PorDto"), 0.0).toDouble());
    if (emp.usarBi && st.contains(QStringLiteral("PorBenInd")))
        PorBenIndEdt->setValue(st.value(QStringLiteral("PorBenInd")).toDouble());
    st.endGroup();
    FechaEdt->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    cargaObra(nobra, false);

    connect(CodiObraBtn, &QToolButton::clicked, this, &TFrmProforma::CodiObraEdtCustomDlg);
    connect(BuscaBtn, &QToolButton::clicked, this, &TFrmProforma::BuscaBtnClick);
    connect(buscaCli, &QToolButton::clicked, this, &TFrmProforma::buscaCliente);
    connect(CodClienteEdt, &QLineEdit::textChanged, this, &TFrmProforma::muestraCliente);
    connect(PorIVAEdt, &QDoubleSpinBox::valueChanged, this, &TFrmProforma::PorIVAEdtChange);
    connect(ProformaBtn, &QPushButton::clicked, this, &TFrmProforma::ProformaBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::close);
    PorIVAEdtChange();
}

TFrmProforma::~TFrmProforma()
{
    QSettings st;
    st.beginGroup(kSeccion);
    st.setValue(QStringLiteral("Agrupar"), AgruparChk->isChecked());
    st.setValue(QStringLiteral("PorDto"), PorDtoEdt->value());
    if (PorBenIndEdt->isVisibleTo(this))
        st.setValue(QStringLiteral("PorBenInd"), PorBenIndEdt->value());
    st.endGroup();
}

void TFrmProforma::cargaObra(const QString &nobra, bool soloPendientes)
{
    sales::ObraProforma o;
    RunDataAction([&] { o = sales::LeeObraProforma(m_dm, nobra, soloPendientes); });
    if (soloPendientes && o.existe && !o.hayPendientes)
        data::prompt().message(data::MessageKind::Information, data::caption::ErrorDatos,
                               QStringLiteral("No hay ningún parte Pendiente de Facturación"), data::Buttons::Ok);
    CodiObraEdt->setText(o.nobra);
    NomObraLbl->setText(o.denom);
    DesdeEdt->setText(o.desde.isValid() ? o.desde.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    HastaEdt->setText(o.hasta.isValid() ? o.hasta.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    PorIVAEdt->setValue(o.porIva);
    auto *model = static_cast<QStandardItemModel *>(NumPresupCombo->model());
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("DENOMINACION"), QStringLiteral("NUM.")});
    for (const sales::ObraProforma::Presupuesto &p : o.presupuestos) {
        auto *nombre = new QStandardItem(p.denomPre.trimmed());
        nombre->setData(p.numPre.trimmed(), Qt::UserRole);
        model->appendRow({nombre, new QStandardItem(p.numPre.trimmed())});
    }
    NumPresupCombo->setCurrentIndex(o.presupuestos.isEmpty() ? -1 : 0);
    NumPresupCombo->setEnabled(!o.presupuestos.isEmpty());
    if (auto *vista = qobject_cast<QTreeView *>(NumPresupCombo->view()))
        vista->resizeColumnToContents(0);
    // Only a works with more than one budget root has a choice to make.
    const int raices = int(std::count_if(o.presupuestos.begin(), o.presupuestos.end(), [](const auto &p) {
        return p.numPre.trimmed() != QLatin1String("0000");
    }));
    BuscaBtn->setEnabled(raices > 1);
}

void TFrmProforma::CodiObraEdtCustomDlg()
{
    bool vacio = true;
    RunDataAction([&] { vacio = m_dm.Obras->isEmpty(); });
    if (vacio) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    TFrmBuscaObras f(m_dm, this);
    f.SoloSeleccion = true;
    if (f.exec() != QDialog::Accepted) {
        CodiObraEdt->setFocus();
        return;
    }
    QString nobra;
    RunDataAction([&] { nobra = m_dm.Obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed(); });
    cargaObra(nobra, true);
}

void TFrmProforma::BuscaBtnClick()
{
    auto *model = static_cast<QStandardItemModel *>(NumPresupCombo->model());
    data::MemTable lista(QStringLiteral("LocPresupMem"));
    lista.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    lista.addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 80);
    lista.addField(QStringLiteral("NOBRA"), xbase::FieldType::Character, 8);
    QVariant elegido;
    RunDataAction([&] {
        lista.createTable();
        lista.open();
        for (int r = 0; r < model->rowCount(); ++r) {
            lista.append();
            lista["NUMPRE"].setValue(model->item(r, 0)->data(Qt::UserRole).toString());
            lista["DENOMPRE"].setValue(model->item(r, 0)->text());
            lista["NOBRA"].setValue(CodiObraEdt->text());
            lista.post();
        }
        GridColumn nombre(QStringLiteral("DENOMPRE"), 50), num(QStringLiteral("NUMPRE"), 6);
        nombre.title = QStringLiteral("DENOMINACION");
        num.title = QStringLiteral("NUM.");
        elegido = sales::BuscaCodigo(this, QStringLiteral("Selección del Presupuesto"), lista, {nombre, num},
                                     QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    });
    if (!elegido.isValid())
        return;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 0)->data(Qt::UserRole).toString() == elegido.toString().trimmed())
            NumPresupCombo->setCurrentIndex(r);
}

void TFrmProforma::PorIVAEdtChange()
{
    sales::PorcentajesEmpresaProforma emp;
    RunDataAction([&] { emp = sales::LeePorcentajesEmpresaProforma(m_dm); });
    m_ivaInusual = sales::IvaProformaInusual(emp, PorIVAEdt->value());
    QPalette pal = PorIVAEdt->palette();
    pal.setColor(QPalette::Base, m_ivaInusual ? QColor(255, 128, 128) : palette().color(QPalette::Base));
    PorIVAEdt->setPalette(pal);
    PorIVAEdt->setProperty("ivaInusual", m_ivaInusual);
}

void TFrmProforma::buscaCliente()
{
    GridColumn codi(QStringLiteral("CODI"), 5), nom(QStringLiteral("NOM"), 80);
    codi.title = QStringLiteral("CODIGO");
    nom.title = QStringLiteral("NOMBRE CLIENTE");
    QVariant elegido;
    RunDataAction([&] {
        elegido = sales::BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux, {codi, nom},
                                     QStringLiteral("CODI"), QStringLiteral("NOM"));
    });
    if (elegido.isValid())
        CodClienteEdt->setText(elegido.toString().trimmed());
}

void TFrmProforma::muestraCliente()
{
    const QString codi = CodClienteEdt->text().trimmed();
    QString nom;
    if (!codi.isEmpty())
        RunDataAction([&] {
            const QVariant v = m_dm.ClientesAux->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM"));
            nom = v.isNull() ? QString() : v.toString().trimmed();
        });
    NomClienteLbl->setText(nom);
}

void TFrmProforma::ProformaBtnClick()
{
    sales::PeticionProforma p;
    bool ok = RunDataAction([&] {
        p.desde = DBDateEdit::ParseDate(DesdeEdt->text());
        p.hasta = DBDateEdit::ParseDate(HastaEdt->text());
        p.fecha = DBDateEdit::ParseDate(FechaEdt->text());
    });
    if (!ok)
        return;
    for (QDoubleSpinBox *e : {PorDtoEdt, PorBenIndEdt, PorIVAEdt})
        e->interpretText();
    p.nobra = CodiObraEdt->text().trimmed();
    if (NumPresupCombo->isEnabled() && NumPresupCombo->currentIndex() >= 0)
        p.numPre = NumPresupCombo->currentData(Qt::UserRole).toString();
    p.numero = NumFacturaEdt->text();
    p.cabecera = CabeceraEdt->text();
    p.cliente = CodClienteEdt->text();
    p.porDto = PorDtoEdt->value();
    p.porBenInd = PorBenIndEdt->isVisibleTo(this) ? PorBenIndEdt->value() : 0.0;
    p.porIva = PorIVAEdt->value();
    p.agrupar = AgruparChk->isChecked();

    // Both buttons of the chooser end in the preview: a proforma is looked at before anything.
    reports::FilaCatalogo fila;
    if (EligeInforme(this, 25, fila) == 0)
        return;
    const QString obra = NomObraLbl->text();
    reports::EjecutaInformeListado(fila, reports::AccionInforme::VistaPrevia, this,
                                   [&](TDMGeneral &dm, TDMInformes &inf, report::Report &) {
                                       sales::Proforma proforma;
                                       {
                                           HourglassGuard wait;
                                           auto barra = data::prompt().beginProgress(QStringLiteral("Calculando Listado..."), 0);
                                           barra->setText(obra + QStringLiteral("\nCálculo de listado de Facturas..."));
                                           proforma = sales::PreparaProforma(dm, p, [&](const QString &linea, int hechos, int total) {
                                               barra->setMaximum(total);
                                               barra->setPosition(hechos);
                                               barra->setText(obra + QLatin1Char('\n') + linea);
                                               return !barra->cancelled();
                                           });
                                       }
                                       // The budget's own client is the one it was made out to.
                                       CodClienteEdt->setText(proforma.cliente);
                                       if (proforma.cancelado)
                                           return false;
                                       if (proforma.partes == 0) {
                                           data::prompt().message(data::MessageKind::Information, data::caption::ErrorDatos,
                                                                  QStringLiteral("No hay ningún parte en el periodo seleccionado"),
                                                                  data::Buttons::Ok);
                                           return false;
                                       }
                                       reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
                                       proforma.informe.tablas[emp.name()] = std::move(emp);
                                       inf.Informe = std::move(proforma.informe);
                                       return true;
                                   });
}

bool TFrmProforma::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        if (o == CodiObraEdt) {
            CodiObraEdtCustomDlg();
            return true;
        }
        if (o == CodClienteEdt) {
            buscaCliente();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void MuestraProforma(QWidget *main, TDMGeneral &dm, const QString &nobra)
{
    if (!FrmProforma) {
        FrmProforma = new TFrmProforma(dm, nobra, main);
        FrmProforma->adjustSize();
        if (main) {
            const QRect m = main->geometry();
            const QSize s = FrmProforma->size();
            FrmProforma->move(m.x() + (m.width() - s.width()) / 2, m.y() + (m.height() - s.height()) / 3);
        }
    }
    FrmProforma->show();
    FrmProforma->raise();
    FrmProforma->activateWindow();
}
