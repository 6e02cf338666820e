/*
 * Builds a modal-less dialog that collects a works, a budget, a date range, a client and
 * percentages, and turns them into a proforma shown in the report preview. Loading a works fills
 * the name, the VAT, the dates and the budget list in one go, both at creation and after a search.
 * The Mostrar button copies the widgets into one request, lets the user choose a template, and
 * computes the proforma inside the report launcher's callback. Grouping and percentages are kept
 * in QSettings between windows: read by the constructor, written by the destructor. A single
 * instance is reached through a global guarded pointer.
 */
#include "sales/ui/TFrmProforma.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ProformaObra.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/FormRows.h"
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

// QPointer goes back to null when the dialog is deleted, which is how MuestraProforma knows that
// it must build a new one.
QPointer<TFrmProforma> FrmProforma;

namespace {

using widgets::RowButton;

// Settings group shared by the constructor and the destructor; both must use the same one or the
// saved values are not found again.
const QString kSeccion = QStringLiteral("Proformas");

} // namespace

// The widgets come first, then the stored defaults, then the works, and the signals last. The
// order matters because cargaObra writes into nearly all of the widgets, and the signal handlers
// read them.
TFrmProforma::TFrmProforma(TDMGeneral &dm, const QString &nobra, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmProforma"));
    setWindowTitle(QStringLiteral("Confección de Facturas Proforma"));
    // Closing deletes the dialog, so the destructor runs at each close and saves the settings,
    // also after Cancelar.
    setAttribute(Qt::WA_DeleteOnClose);
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    auto *lay = new QVBoxLayout(this);
    const RowButton busca{{}, QStyle::SP_FileDialogContentsView};

    widgets::FormRows obraPresup(nullptr, this);
    CodiObraEdt = new QLineEdit(this);
    // The works can only be changed through the search, so the code shown is one that cargaObra
    // has loaded together with its dates and budgets.
    CodiObraEdt->setReadOnly(true);
    CodiObraEdt->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    RowButton buscaObra = busca;
    buscaObra.hint = QStringLiteral("Búsqueda de Obras");
    buscaObra.click = [this] { CodiObraEdtCustomDlg(); };
    const widgets::CodeBox obra = obraPresup.AddCode({QStringLiteral("Obra "), 11, buscaObra, CodiObraEdt, {}, {}, 40, {}, true});
    CodiObraEdt->setFixedWidth(ch * 11);
    CodiObraBtn = obra.button;
    NomObraLbl = obra.name;

    // The budgets by name, with their number beside it.
    NumPresupCombo = new QComboBox(this);
    // A plain combo popup shows one column. The tree view lets the list show name and number side
    // by side, while the closed combo shows column 0, the name.
    auto *vista = new QTreeView(NumPresupCombo);
    vista->setRootIsDecorated(false);
    vista->header()->setStretchLastSection(false);
    NumPresupCombo->setView(vista);
    NumPresupCombo->setModel(new QStandardItemModel(0, 2, NumPresupCombo));
    NumPresupCombo->setMinimumWidth(ch * 44);
    RowButton buscaPresup = busca;
    buscaPresup.hint = QStringLiteral("Selección del Presupuesto");
    buscaPresup.click = [this] { BuscaBtnClick(); };
    BuscaBtn = obraPresup.AddCode({QStringLiteral("Presupuesto "), 0, buscaPresup, NumPresupCombo}).button;
    lay->addLayout(obraPresup.Grid());

    auto *periodo = new QGroupBox(QStringLiteral(" Intervalo de Fechas de Partes de Obra "), this);
    widgets::FormRows fechas(nullptr, periodo, new QGridLayout(periodo));
    auto fechaEdt = [&](QWidget *padre) {
        auto *e = new DBDateEdit(padre);
        e->setFixedWidth(ch * 13);
        return e;
    };
    DesdeEdt = fechaEdt(periodo);
    HastaEdt = fechaEdt(periodo);
    fechas.AddWidget(QStringLiteral("Desde "), DesdeEdt);
    fechas.BesideWidget(QStringLiteral("Hasta"), HastaEdt);
    lay->addWidget(periodo);

    auto *datos = new QGroupBox(QStringLiteral(" Datos Factura Proforma "), this);
    widgets::FormRows factura(nullptr, datos, new QGridLayout(datos));
    NumFacturaEdt = new QLineEdit(datos);
    // Longer input is refused while typing, so the number needs no length check when the request
    // is built.
    NumFacturaEdt->setMaxLength(6);   // the number field of an invoice
    NumFacturaEdt->setFixedWidth(ch * 10);
    factura.AddWidget(QStringLiteral("Numero de Factura Proforma  "), NumFacturaEdt);
    FechaEdt = fechaEdt(datos);
    factura.AddWidget(QStringLiteral("Fecha "), FechaEdt);
    CabeceraEdt = new QLineEdit(datos);
    CabeceraEdt->setMinimumWidth(ch * 50);
    factura.AddWidget(QStringLiteral("Cabecera "), CabeceraEdt);
    RowButton buscaCli = busca;
    buscaCli.hint = QStringLiteral("Búsqueda de Clientes");
    buscaCli.click = [this] { buscaCliente(); };
    // Turns a client code into the name shown beside it. A code that the lookup does not find
    // gives an empty name, without a message.
    const widgets::CodeBox cliente = factura.AddCode({QStringLiteral("Cliente"), 5, buscaCli, nullptr, {}, [this](const QString &codi) {
        QString nom;
        RunDataAction([&] {
            const QVariant v = m_dm.ClientesAux->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM"));
            nom = v.isNull() ? QString() : v.toString().trimmed();
        });
        return nom;
    }});
    CodClienteEdt = cliente.edit;
    CodClienteEdt->setToolTip(QStringLiteral("F3: Búsqueda de Clientes"));
    NomClienteLbl = cliente.name;
    lay->addWidget(datos);

    auto *porc = new QGroupBox(QStringLiteral(" Porcentajes "), this);
    auto *ql = new QHBoxLayout(porc);
    // Takes the pointers by reference so that it can fill the member fields themselves.
    // PorBenIndLbl is a member because it is hidden along with its box; the other two labels are
    // never touched again and stay local.
    auto porcentaje = [&](QDoubleSpinBox *&edt, QLabel *&lbl, const QString &texto) {
        edt = new QDoubleSpinBox(porc);
        edt->setDecimals(2);
        // The spin box clamps to this range, so a stored or company value of 120 would be shown
        // and used as 100.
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
    // Label and box go together. The visibility set here is also what the destructor and
    // ProformaBtnClick test later to know whether this percentage counts.
    PorBenIndLbl->setVisible(emp.usarBi);
    PorBenIndEdt->setVisible(emp.usarBi);
    PorBenIndEdt->setValue(emp.porBi);
    QSettings st;
    st.beginGroup(kSeccion);
    AgruparChk->setChecked(st.value(QStringLiteral("Agrupar"), false).toBool());
    PorDtoEdt->setValue(st.value(QStringLiteral("PorDto"), 0.0).toDouble());
    // The stored percentage wins over the company's own, set just above: with 13 from the company
    // and 10 stored, the box opens on 10. With nothing stored, the company's value stays.
    if (emp.usarBi && st.contains(QStringLiteral("PorBenInd")))
        PorBenIndEdt->setValue(st.value(QStringLiteral("PorBenInd")).toDouble());
    st.endGroup();
    FechaEdt->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // False asks for the period of all the reports; a works chosen later in the search is loaded
    // with its pending ones only.
    cargaObra(nobra, false);

    // Connected after cargaObra, so the first VAT value does not reach the handler through the
    // signal. The direct call below makes the first check, and would be needed anyway for a VAT of
    // 0, where the value does not change and no signal is sent.
    connect(PorIVAEdt, &QDoubleSpinBox::valueChanged, this, &TFrmProforma::PorIVAEdtChange);
    connect(ProformaBtn, &QPushButton::clicked, this, &TFrmProforma::ProformaBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::close);
    PorIVAEdtChange();
}

// The child widgets still exist here, as QWidget deletes them after this body has run, so their
// values can be read.
TFrmProforma::~TFrmProforma()
{
    QSettings st;
    st.beginGroup(kSeccion);
    st.setValue(QStringLiteral("Agrupar"), AgruparChk->isChecked());
    st.setValue(QStringLiteral("PorDto"), PorDtoEdt->value());
    // By now the window itself is hidden and isVisible() would be false for its children.
    // isVisibleTo(this) ignores the window's own state and tells whether the box was hidden on
    // purpose; in that case the stored percentage is left as it was.
    if (PorBenIndEdt->isVisibleTo(this))
        st.setValue(QStringLiteral("PorBenInd"), PorBenIndEdt->value());
    st.endGroup();
}

// Replaces everything in the dialog that depends on the works. The client, the invoice data and
// the other percentages are left as the user has them.
void TFrmProforma::cargaObra(const QString &nobra, bool soloPendientes)
{
    sales::ObraProforma o;
    RunDataAction([&] { o = sales::LeeObraProforma(m_dm, nobra, soloPendientes); });
    // Only a warning: the works is still loaded below. It needs a works that exists, so an unknown
    // one does not get the message about pending reports.
    if (soloPendientes && o.existe && !o.hayPendientes)
        data::prompt().message(data::MessageKind::Information, data::caption::ErrorDatos,
                               QStringLiteral("No hay ningún parte Pendiente de Facturación"), data::Buttons::Ok);
    CodiObraEdt->setText(o.nobra);
    NomObraLbl->setText(o.denom);
    // An invalid date, as for a works without reports, becomes an empty box.
    DesdeEdt->setText(o.desde.isValid() ? o.desde.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    HastaEdt->setText(o.hasta.isValid() ? o.hasta.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    // Once the constructor has finished, a changed value also runs PorIVAEdtChange and so
    // refreshes the warning colour.
    PorIVAEdt->setValue(o.porIva);
    auto *model = static_cast<QStandardItemModel *>(NumPresupCombo->model());
    // clear() drops the header labels along with the rows, so they have to be set again on each
    // load.
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("DENOMINACION"), QStringLiteral("NUM.")});
    for (const sales::ObraProforma::Presupuesto &p : o.presupuestos) {
        auto *nombre = new QStandardItem(p.denomPre.trimmed());
        // The number is stored on the name's item because currentData() reads from the combo's own
        // column, which is column 0. The second column is there only to be seen.
        nombre->setData(p.numPre.trimmed(), Qt::UserRole);
        model->appendRow({nombre, new QStandardItem(p.numPre.trimmed())});
    }
    NumPresupCombo->setCurrentIndex(o.presupuestos.isEmpty() ? -1 : 0);
    // A disabled combo also tells ProformaBtnClick to leave the budget number out of the request.
    NumPresupCombo->setEnabled(!o.presupuestos.isEmpty());
    if (auto *vista = qobject_cast<QTreeView *>(NumPresupCombo->view()))
        vista->resizeColumnToContents(0);
    // Only a works with more than one budget root has a choice to make.
    const int raices = int(std::count_if(o.presupuestos.begin(), o.presupuestos.end(), [](const auto &p) {
        return p.numPre.trimmed() != QLatin1String("0000");
    }));
    // "0000" is left out of the count: budgets 0000 and 0001 give 1 and the button is off, while
    // 0000, 0001 and 0002 give 2 and it is on. The combo remains usable in both cases.
    BuscaBtn->setEnabled(raices > 1);
}

void TFrmProforma::CodiObraEdtCustomDlg()
{
    // Starts as true so that a check that does not complete ends in the warning and not in a
    // search.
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
    // The choice comes back through the cursor of the shared Obras table, so the code is read from
    // its current record right after the search is accepted.
    RunDataAction([&] { nobra = m_dm.Obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed(); });
    cargaObra(nobra, true);
}

// Offers the combo's rows in a searchable chooser and moves the combo to the one picked. It reads
// the combo's model and not the tables, so both lists hold the same budgets.
void TFrmProforma::BuscaBtnClick()
{
    auto *model = static_cast<QStandardItemModel *>(NumPresupCombo->model());
    QList<QStringList> filas;
    for (int r = 0; r < model->rowCount(); ++r)
        filas << QStringList{model->item(r, 0)->text(), model->item(r, 0)->data(Qt::UserRole).toString()};
    const QVariant elegido = widgets::ChooseFromRows(this, QStringLiteral("Selección del Presupuesto"),
                                                     {{QStringLiteral("DENOMPRE"), 50, QStringLiteral("DENOMINACION"), 80},
                                                      {QStringLiteral("NUMPRE"), 6, QStringLiteral("NUM."), 4}},
                                                     filas, QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    // No choice made: the budget selected before stays.
    if (!elegido.isValid())
        return;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 0)->data(Qt::UserRole).toString() == elegido.toString().trimmed())
            NumPresupCombo->setCurrentIndex(r);
}

// Marks an unusual VAT with a red background. It is a hint only: ProformaBtnClick does not look at
// it and prints with the percentage entered.
void TFrmProforma::PorIVAEdtChange()
{
    sales::PorcentajesEmpresaProforma emp;
    RunDataAction([&] { emp = sales::LeePorcentajesEmpresaProforma(m_dm); });
    m_ivaInusual = sales::IvaProformaInusual(emp, PorIVAEdt->value());
    QPalette pal = PorIVAEdt->palette();
    // The usual colour is taken from the dialog's palette, not from the box's own, which may still
    // hold the red of an earlier value.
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

void TFrmProforma::ProformaBtnClick()
{
    sales::PeticionProforma p;
    // The three dates are parsed before anything else, so a date that cannot be read stops the
    // request before the template chooser opens.
    bool ok = RunDataAction([&] {
        p.desde = DBDateEdit::ParseDate(DesdeEdt->text());
        p.hasta = DBDateEdit::ParseDate(HastaEdt->text());
        p.fecha = DBDateEdit::ParseDate(FechaEdt->text());
    });
    if (!ok)
        return;
    // Makes each box turn text still being typed into its value, so that value() below agrees with
    // what is on screen.
    for (QDoubleSpinBox *e : {PorDtoEdt, PorBenIndEdt, PorIVAEdt})
        e->interpretText();
    p.nobra = CodiObraEdt->text().trimmed();
    if (NumPresupCombo->isEnabled() && NumPresupCombo->currentIndex() >= 0)
        p.numPre = NumPresupCombo->currentData(Qt::UserRole).toString();
    p.numero = NumFacturaEdt->text();
    p.cabecera = CabeceraEdt->text();
    p.cliente = CodClienteEdt->text();
    p.porDto = PorDtoEdt->value();
    // A hidden box may still hold the company's percentage; it must count as 0.
    p.porBenInd = PorBenIndEdt->isVisibleTo(this) ? PorBenIndEdt->value() : 0.0;
    p.porIva = PorIVAEdt->value();
    p.agrupar = AgruparChk->isChecked();

    // Both buttons of the chooser end in the preview: a proforma is looked at before anything.
    reports::FilaCatalogo fila;
    // Zero means that the chooser was left without a template.
    if (EligeInforme(this, 25, fila) == 0)
        return;
    const QString obra = NomObraLbl->text();
    // The callback holds p and obra by reference, so it has to run before this method returns. Its
    // false result means that there is nothing to show.
    reports::EjecutaInformeListado(fila, reports::AccionInforme::VistaPrevia, this,
                                   [&](TDMGeneral &dm, TDMInformes &inf, report::Report &) {
                                       sales::Proforma proforma;
                                       {
                                           // The inner block ends the hourglass and the progress
                                           // box before a message can appear below.
                                           HourglassGuard wait;
                                           auto barra = data::prompt().beginProgress(QStringLiteral("Calculando Listado..."), 0);
                                           barra->setText(obra + QStringLiteral("\nCálculo de listado de Facturas..."));
                                           // Called as the work advances. The total is not known
                                           // when the progress box is created with 0, so the
                                           // maximum is set on each call; returning false asks for
                                           // the calculation to stop.
                                           proforma = sales::PreparaProforma(dm, p, [&](const QString &linea, int hechos, int total) {
                                               barra->setMaximum(total);
                                               barra->setPosition(hechos);
                                               barra->setText(obra + QLatin1Char('\n') + linea);
                                               return !barra->cancelled();
                                           });
                                       }
                                       // The budget's own client is the one it was made out to.
                                       CodClienteEdt->setText(proforma.cliente);
                                       // Tested before the count of reports, so that a cancelled
                                       // run does not also say that the period is empty.
                                       if (proforma.cancelado)
                                           return false;
                                       if (proforma.partes == 0) {
                                           data::prompt().message(data::MessageKind::Information, data::caption::ErrorDatos,
                                                                  QStringLiteral("No hay ningún parte en el periodo seleccionado"),
                                                                  data::Buttons::Ok);
                                           return false;
                                       }
                                       // The company's table joins the proforma's own tables under
                                       // its own name, and this must happen before the whole set
                                       // is moved into inf.
                                       reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
                                       proforma.informe.tablas[emp.name()] = std::move(emp);
                                       inf.Informe = std::move(proforma.informe);
                                       return true;
                                   });
}

// The arguments matter only when the window is created: one that is already open keeps the works
// and the data entered and is just brought to the front.
void MuestraProforma(QWidget *main, TDMGeneral &dm, const QString &nobra)
{
    if (!FrmProforma) {
        FrmProforma = new TFrmProforma(dm, nobra, main);
        // A dialog not yet shown has no final size, and the centring below needs it.
        FrmProforma->adjustSize();
        if (main) {
            const QRect m = main->geometry();
            const QSize s = FrmProforma->size();
            // With a main window 900 high and a dialog 600 high, the dialog starts 100 below the
            // main window's top, leaving 200 underneath.
            FrmProforma->move(m.x() + (m.width() - s.width()) / 2, m.y() + (m.height() - s.height()) / 3);
        }
    }
    FrmProforma->show();
    FrmProforma->raise();
    FrmProforma->activateWindow();
}
