/*
 * Collects the choices that limit and order a list of invoices and hands them over as one
 * structure. Rellena sets the starting values from the register, the user edits them, and
 * Parametros reads the widgets back; the dialog keeps no copy of the choices. Typing a client code
 * looks its name up at once, while a works code is read when editing ends, and that read also
 * fills the list of budgets. An empty budget list keeps its combo and button disabled.
 */
#include "sales/ui/TFrmParamRelFacturas.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/DirectInvoice.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FieldWidth.h"
#include "widgets/FormRows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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

    // Hidden until Rellena finds that the register shows a single company. Parametros reads the
    // combo in either case.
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
    // The company number travels as item data beside the visible name. Rellena finds its company
    // by matching this data exactly, so both sides must write the number in the same form.
    RunDataAction([&] {
        data::Table cfg(*dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasRelacion"));
        cfg.open();
        for (cfg.first(); !cfg.eof(); cfg.next())
            EmpresaComboParam->addItem(cfg["RAZONSOC"].asString().trimmed(), cfg["NUMERO"].asString());
    });

    auto *tipos = new QGroupBox(QStringLiteral(" Tipo de Facturas "), this);
    auto *tl = new QHBoxLayout(tipos);
    TipoFraCombo = new QComboBox(tipos);
    // The position in this list is the kind's number: Rellena and Parametros pass the index
    // straight through, from 0 for all kinds to 5 for Proformas. Reordering the entries would
    // change what is selected.
    TipoFraCombo->addItems({QStringLiteral("<Todas>"), QStringLiteral("Administración"), QStringLiteral("Certificaciones"),
                            QStringLiteral("Directas"), QStringLiteral("Rectificativas"), QStringLiteral("Proformas")});
    tl->addWidget(TipoFraCombo);
    tl->addStretch();
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas "), this);
    widgets::FormRows intervalo(nullptr, fechas, new QGridLayout(fechas));
    DesdeFechaEdt = intervalo.AddDate(QStringLiteral("Desde ")).edit;
    HastaFechaEdt = intervalo.BesideDate(QStringLiteral("Hasta")).edit;
    auto *fila = new QHBoxLayout;
    fila->addWidget(tipos);
    fila->addWidget(fechas, 1);
    lay->addLayout(fila);

    // Client, works and budget: F3 in a box runs its search.
    widgets::FormRows filas(nullptr, this);
    widgets::CodeRow cliente;
    cliente.label = QStringLiteral("Cliente ");
    cliente.box = CodClienteEdt = new QLineEdit(this);
    CodClienteEdt->setMaxLength(5);
    CodClienteEdt->setFixedWidth(ch * 8);
    CodClienteEdt->setToolTip(QStringLiteral("F3: Búsqueda de Clientes"));
    cliente.search = {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Clientes"),
                      [this] { BuscaCliente(); }};
    cliente.nameShown = true;
    NomClienteLbl = filas.AddCode(cliente).name;

    widgets::CodeRow obra;
    obra.label = QStringLiteral("Obra ");
    obra.box = BuscaObras = new QLineEdit(this);
    // With a mask set, text() drops the blanks but keeps the separator, so an empty box reads "/"
    // and not an empty string. That is why the tests for an empty works code remove the slash
    // first.
    BuscaObras->setInputMask(QStringLiteral("###/####;_"));
    widgets::ClickGoesToFirstBlank(BuscaObras);
    BuscaObras->setFixedWidth(ch * 11);
    BuscaObras->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    obra.search = {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Obras"),
                   [this] { BuscaObra(); }};
    obra.nameShown = true;
    NombreObra = filas.AddCode(obra).name;

    widgets::CodeRow presupuesto;
    presupuesto.label = QStringLiteral("&Prespuesto");
    presupuesto.box = NumPresupCombo = new QComboBox(this);
    NumPresupCombo->setMinimumWidth(ch * 40);
    NumPresupCombo->setEnabled(false);
    presupuesto.search = {QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView, QStringLiteral("Selección del Presupuesto"),
                          [this] { BuscaPresupuesto(); }};
    BuscaBtn = filas.AddCode(presupuesto).button;
    BuscaBtn->setEnabled(false);
    lay->addLayout(filas.Grid());

    auto *orden = new QGroupBox(QStringLiteral(" Ordenación del Listado "), this);
    auto *ol = new QGridLayout(orden);
    TipoOrdenGrp = new QButtonGroup(this);
    const QStringList ordenes{QStringLiteral("Ordenado por Cliente"), QStringLiteral("Ordenado por Tipo"),
                              QStringLiteral("Ordenado por Fecha"), QStringLiteral("Ordenado por Obra")};
    // The button id is the order number Parametros returns, so the texts must keep their sequence.
    // The grid has two columns: i = 2 gives row 1, column 0, and i = 3 gives row 1, column 1.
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
    // Runs at every change of the text, so it only adjusts what is shown and reads no data. The
    // works are looked up by ObraCambiada, once editing finishes.
    connect(BuscaObras, &QLineEdit::textChanged, this, [this] {
        const bool hay = !BuscaObras->text().remove(QLatin1Char('/')).trimmed().isEmpty();
        NombreObra->setVisible(hay);
        NumPresupCombo->setEnabled(hay && NumPresupCombo->count() > 0);
    });
    connect(BuscaObras, &QLineEdit::editingFinished, this, &TFrmParamRelFacturas::ObraCambiada);
}

void TFrmParamRelFacturas::Rellena(const sales::SeleccionRegistro &r)
{
    EmpresaPnl->setVisible(!r.todas);
    // A company that is not in the list gives -1 and leaves the combo's selection alone.
    const int i = EmpresaComboParam->findData(r.empresa);
    if (i >= 0)
        EmpresaComboParam->setCurrentIndex(i);
    const sales::ParametrosRelacion p = sales::ParametrosDesdeRegistro(r);
    DesdeFechaEdt->setDate(p.desde);
    HastaFechaEdt->setDate(p.hasta);
    // Past the list ("Posición Global"): no kind selected.
    TipoFraCombo->setCurrentIndex(p.tipo < TipoFraCombo->count() ? p.tipo : -1);
}

// Builds the result from the widgets as they stand, so it can be called after the dialog has
// closed, as long as the object exists.
sales::ParametrosRelacion TFrmParamRelFacturas::Parametros() const
{
    sales::ParametrosRelacion p;
    p.empresa = EmpresaComboParam->currentData().toString();
    // With six kinds listed, no selection returns 7. Returning 0 would turn it into "<Todas>", and
    // 1 to 5 would name a listed kind.
    p.tipo = TipoFraCombo->currentIndex() < 0 ? TipoFraCombo->count() + 1 : TipoFraCombo->currentIndex();
    p.desde = DesdeFechaEdt->date();
    p.hasta = HastaFechaEdt->date();
    p.orden = TipoOrdenGrp->checkedId() < 0 ? 0 : TipoOrdenGrp->checkedId();
    p.cliente = CodClienteEdt->text().trimmed();
    // remove() changes the string in place, so the emptiness test works on a copy. A code such as
    // "123/4567" is returned with its slash, and a box holding only "/" gives an empty string.
    QString obra = BuscaObras->text();
    p.obra = obra.remove(QLatin1Char('/')).trimmed().isEmpty() ? QString() : BuscaObras->text().trimmed();
    // A disabled combo means there is no budget to choose. When it is enabled but nothing is
    // picked, currentData() is invalid and also converts to an empty string.
    p.presupuesto = NumPresupCombo->isEnabled() ? NumPresupCombo->currentData().toString() : QString();
    return p;
}

// Connected to textChanged, so it runs for typed text and for a code set by BuscaCliente. The name
// starts empty, so a half-typed or unknown code clears the previous client's name.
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
    // An invalid value means nothing was chosen and the box keeps its code. Setting a different
    // text fires textChanged, which brings in the client's name.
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
    // A text set from code does not emit editingFinished, so the works' name and budgets have to
    // be loaded by an explicit call here.
    if (sales::EligeObra(m_dm, *BuscaObras, this))
        ObraCambiada();
}

// Reloads everything that depends on the works code. The old name and budgets are cleared before
// anything is read, so they cannot remain beside another code; a budget chosen earlier is dropped
// too.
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
    // Qt selects the first item added to an empty combo. Resetting to -1 leaves the budget
    // unchosen until the user picks one, so the list is not narrowed to the first budget by
    // accident.
    NumPresupCombo->setCurrentIndex(-1);
    NumPresupCombo->setEnabled(NumPresupCombo->count() > 0);
    BuscaBtn->setEnabled(NumPresupCombo->count() > 0);
}

// Offers the loaded budgets in a small modal list. An empty combo is given one more chance by
// reading the works again; if it is still empty, no dialog opens.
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
    // Rows are added in the combo's own order, so the chosen row number can be used directly as
    // the combo index.
    for (int i = 0; i < NumPresupCombo->count(); ++i)
        lista->addItem(NumPresupCombo->itemData(i).toString() + QStringLiteral("  ") + NumPresupCombo->itemText(i));
    // With no budget chosen the index is -1, and qMax starts the list on row 0.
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
