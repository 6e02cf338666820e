#include "sales/ui/TFrmParamRelFacturas.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/DirectInvoice.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FieldWidth.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrmParamRelFacturas::TFrmParamRelFacturas(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmParamRelFacturas"));
    setWindowTitle(QStringLiteral("Impresión de relación de Facturas"));
    auto *lay = new QVBoxLayout(this);
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('n'));

    EmpresaPnl = new QWidget(this);
    auto *emp = new QHBoxLayout(EmpresaPnl);
    emp->setContentsMargins(0, 0, 0, 0);
    EmpresaComboParam = new QComboBox(EmpresaPnl);
    EmpresaComboParam->setMinimumWidth(ch * 32);
    emp->addWidget(sales::Etiqueta(QStringLiteral("Empresa "), EmpresaComboParam, EmpresaPnl));
    emp->addWidget(EmpresaComboParam);
    emp->addStretch();
    EmpresaPnl->hide();
    lay->addWidget(EmpresaPnl);
    RunDataAction([&] {
        data::Table cfg(*dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasRelacion"));
        cfg.open();
        for (cfg.first(); !cfg.eof(); cfg.next())
            EmpresaComboParam->addItem(cfg["RAZONSOC"].asString().trimmed(), cfg["NUMERO"].asString());
    });

    auto *tipos = new QGroupBox(QStringLiteral(" Tipo de Facturas "), this);
    auto *tl = new QHBoxLayout(tipos);
    TipoFraCombo = new QComboBox(tipos);
    TipoFraCombo->addItems({QStringLiteral("<Todas>"), QStringLiteral("Administración"), QStringLiteral("Certificaciones"),
                            QStringLiteral("Directas"), QStringLiteral("Rectificativas"), QStringLiteral("Proformas")});
    tl->addWidget(TipoFraCombo);
    tl->addStretch();
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas "), this);
    auto *fl = new QHBoxLayout(fechas);
    DesdeFechaEdt = new DateEdit(fechas);
    HastaFechaEdt = new DateEdit(fechas);
    for (QDateEdit *d : {DesdeFechaEdt, HastaFechaEdt}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    fl->addWidget(sales::Etiqueta(QStringLiteral("Desde "), DesdeFechaEdt, fechas));
    fl->addWidget(DesdeFechaEdt);
    fl->addSpacing(12);
    fl->addWidget(sales::Etiqueta(QStringLiteral("Hasta"), HastaFechaEdt, fechas));
    fl->addWidget(HastaFechaEdt);
    fl->addStretch();
    auto *fila = new QHBoxLayout;
    fila->addWidget(tipos);
    fila->addWidget(fechas, 1);
    lay->addLayout(fila);

    auto *g = new QGridLayout;
    CodClienteEdt = new QLineEdit(this);
    CodClienteEdt->setMaxLength(5);
    CodClienteEdt->setFixedWidth(ch * 8);
    CodClienteEdt->setToolTip(QStringLiteral("F3: Búsqueda de Clientes"));
    CodClienteEdt->installEventFilter(this);
    auto *buscaCli = new QToolButton(this);
    buscaCli->setIcon(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    buscaCli->setToolTip(QStringLiteral("Búsqueda de Clientes"));
    NomClienteLbl = new QLabel(this);
    g->addWidget(sales::Etiqueta(QStringLiteral("Cliente "), CodClienteEdt, this), 0, 0);
    auto *cli = new QHBoxLayout;
    cli->addWidget(CodClienteEdt);
    cli->addWidget(buscaCli);
    cli->addWidget(NomClienteLbl, 1);
    g->addLayout(cli, 0, 1);

    BuscaObras = new QLineEdit(this);
    BuscaObras->setInputMask(QStringLiteral("###/####;_"));
    widgets::ClickGoesToFirstBlank(BuscaObras);
    BuscaObras->setFixedWidth(ch * 11);
    BuscaObras->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    BuscaObras->installEventFilter(this);
    auto *buscaObra = new QToolButton(this);
    buscaObra->setIcon(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    buscaObra->setToolTip(QStringLiteral("Búsqueda de Obras"));
    NombreObra = new QLabel(this);
    g->addWidget(sales::Etiqueta(QStringLiteral("Obra "), BuscaObras, this), 1, 0);
    auto *obra = new QHBoxLayout;
    obra->addWidget(BuscaObras);
    obra->addWidget(buscaObra);
    obra->addWidget(NombreObra, 1);
    g->addLayout(obra, 1, 1);

    NumPresupCombo = new QComboBox(this);
    NumPresupCombo->setMinimumWidth(ch * 40);
    NumPresupCombo->setEnabled(false);
    BuscaBtn = new QToolButton(this);
    BuscaBtn->setIcon(sales::IconoTema(QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView));
    BuscaBtn->setToolTip(QStringLiteral("Selección del Presupuesto"));
    BuscaBtn->setEnabled(false);
    g->addWidget(sales::Etiqueta(QStringLiteral("&Prespuesto"), NumPresupCombo, this), 2, 0);
    auto *pre = new QHBoxLayout;
    pre->addWidget(NumPresupCombo);
    pre->addWidget(BuscaBtn);
    pre->addStretch();
    g->addLayout(pre, 2, 1);
    g->setColumnStretch(1, 1);
    lay->addLayout(g);

    auto *orden = new QGroupBox(QStringLiteral(" Ordenación del Listado "), this);
    auto *ol = new QGridLayout(orden);
    TipoOrdenGrp = new QButtonGroup(this);
    const QStringList ordenes{QStringLiteral("Ordenado por Cliente"), QStringLiteral("Ordenado por Tipo"),
                              QStringLiteral("Ordenado por Fecha"), QStringLiteral("Ordenado por Obra")};
    for (int i = 0; i < ordenes.size(); ++i) {
        auto *rb = new QRadioButton(ordenes[i], orden);
        TipoOrdenGrp->addButton(rb, i);
        ol->addWidget(rb, i / 2, i % 2);
    }
    TipoOrdenGrp->button(0)->setChecked(true);
    lay->addWidget(orden);

    auto *bb = new QDialogButtonBox(this);
    QPushButton *aceptar = bb->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setDefault(true);
    aceptar->setObjectName(QStringLiteral("AceptarBtn"));
    bb->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelarBtn"));
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(bb);

    connect(CodClienteEdt, &QLineEdit::textChanged, this, &TFrmParamRelFacturas::ClienteCambiado);
    connect(buscaCli, &QToolButton::clicked, this, &TFrmParamRelFacturas::BuscaCliente);
    connect(BuscaObras, &QLineEdit::textChanged, this, [this] {
        const bool hay = !BuscaObras->text().remove(QLatin1Char('/')).trimmed().isEmpty();
        NombreObra->setVisible(hay);
        NumPresupCombo->setEnabled(hay && NumPresupCombo->count() > 0);
    });
    connect(BuscaObras, &QLineEdit::editingFinished, this, &TFrmParamRelFacturas::ObraCambiada);
    connect(buscaObra, &QToolButton::clicked, this, &TFrmParamRelFacturas::BuscaObra);
    connect(BuscaBtn, &QToolButton::clicked, this, &TFrmParamRelFacturas::BuscaPresupuesto);
}

void TFrmParamRelFacturas::Rellena(const sales::SeleccionRegistro &r)
{
    EmpresaPnl->setVisible(!r.todas);
    const int i = EmpresaComboParam->findData(r.empresa);
    if (i >= 0)
        EmpresaComboParam->setCurrentIndex(i);
    const sales::ParametrosRelacion p = sales::ParametrosDesdeRegistro(r);
    DesdeFechaEdt->setDate(p.desde);
    HastaFechaEdt->setDate(p.hasta);
    // Past the list ("Posición Global"): no kind selected.
    TipoFraCombo->setCurrentIndex(p.tipo < TipoFraCombo->count() ? p.tipo : -1);
}

sales::ParametrosRelacion TFrmParamRelFacturas::Parametros() const
{
    sales::ParametrosRelacion p;
    p.empresa = EmpresaComboParam->currentData().toString();
    p.tipo = TipoFraCombo->currentIndex() < 0 ? TipoFraCombo->count() + 1 : TipoFraCombo->currentIndex();
    p.desde = DesdeFechaEdt->date();
    p.hasta = HastaFechaEdt->date();
    p.orden = TipoOrdenGrp->checkedId() < 0 ? 0 : TipoOrdenGrp->checkedId();
    p.cliente = CodClienteEdt->text().trimmed();
    QString obra = BuscaObras->text();
    p.obra = obra.remove(QLatin1Char('/')).trimmed().isEmpty() ? QString() : BuscaObras->text().trimmed();
    p.presupuesto = NumPresupCombo->isEnabled() ? NumPresupCombo->currentData().toString() : QString();
    return p;
}

void TFrmParamRelFacturas::ClienteCambiado()
{
    const QString codi = CodClienteEdt->text().trimmed();
    NomClienteLbl->setVisible(!codi.isEmpty());
    QString nom;
    if (!codi.isEmpty())
        RunDataAction([&] {
            const QVariant v = m_dm.ClientesAux->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM"));
            nom = v.isNull() ? QString() : v.toString().trimmed();
        });
    NomClienteLbl->setText(nom);
}

void TFrmParamRelFacturas::BuscaCliente()
{
    GridColumn codi(QStringLiteral("CODI"), 5), nom(QStringLiteral("NOM"), 80);
    codi.title = QStringLiteral("CODIGO");
    nom.title = QStringLiteral("NOMBRE CLIENTE");
    const QVariant elegido = sales::BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux, {codi, nom},
                                                QStringLiteral("CODI"), QStringLiteral("NOM"));
    if (elegido.isValid())
        CodClienteEdt->setText(elegido.toString());
}

void TFrmParamRelFacturas::BuscaObra()
{
    if (m_dm.Obras->isEmpty()) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    if (sales::EligeObra(m_dm, *BuscaObras, this))
        ObraCambiada();
}

void TFrmParamRelFacturas::ObraCambiada()
{
    NumPresupCombo->clear();
    NombreObra->clear();
    QString nobra = BuscaObras->text();
    if (nobra.remove(QLatin1Char('/')).trimmed().isEmpty()) {
        NumPresupCombo->setEnabled(false);
        BuscaBtn->setEnabled(false);
        return;
    }
    sales::DatosObraFactura o;
    RunDataAction([&] { o = sales::LeeDatosObraFactura(m_dm, BuscaObras->text().trimmed()); });
    NombreObra->setText(o.denom);
    for (const auto &p : o.presupuestos)
        NumPresupCombo->addItem(p.denomPre, p.numPre);
    NumPresupCombo->setCurrentIndex(-1);
    NumPresupCombo->setEnabled(NumPresupCombo->count() > 0);
    BuscaBtn->setEnabled(NumPresupCombo->count() > 0);
}

void TFrmParamRelFacturas::BuscaPresupuesto()
{
    if (NumPresupCombo->count() == 0)
        ObraCambiada();
    if (NumPresupCombo->count() == 0)
        return;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Selección del Presupuesto"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *lista = new QListWidget(&dlg);
    for (int i = 0; i < NumPresupCombo->count(); ++i)
        lista->addItem(NumPresupCombo->itemData(i).toString() + QStringLiteral("  ") + NumPresupCombo->itemText(i));
    lista->setCurrentRow(qMax(0, NumPresupCombo->currentIndex()));
    lay->addWidget(lista);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(lista, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    lay->addWidget(bb);
    if (dlg.exec() == QDialog::Accepted && lista->currentRow() >= 0)
        NumPresupCombo->setCurrentIndex(lista->currentRow());
}

bool TFrmParamRelFacturas::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        if (o == CodClienteEdt) {
            BuscaCliente();
            return true;
        }
        if (o == BuscaObras) {
            BuscaObra();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
