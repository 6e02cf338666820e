/*
 * Builds the dialog that edits one ledger entry and checks its supplier. The boxes are bound to
 * the caller's dataset, so typing changes that dataset's current row and not a copy. Supplier
 * codes that are typed, found by the search or confirmed with the OK button all go through
 * CompruebaProveedor, which writes the code to the row and shows the name. The total is worked out
 * again whenever the dataset reports a change. The dataset and the general module are held by
 * reference and must outlive the dialog.
 */
#include "costs/ui/TFrmCosteDirecto.h"
#include "core/ui/TeclasImporte.h"

#include "core/PimbrelError.h"
#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmSMICalc.h"
#include "costs/ControlCostes.h"
#include "costs/CostesDirectos.h"
#include "data/Dataset.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/FormRows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFrmCosteDirecto::TFrmCosteDirecto(TDMGeneral &dm, data::Dataset &facturas, const QString &capitulo, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_facturas(facturas)
{
    setObjectName(QStringLiteral("FrmCosteDirecto"));
    setWindowTitle(QStringLiteral("Inserción de Coste de Obra"));
    auto *main = new QVBoxLayout(this);

    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Obra : "), this));
    ObraLbl = new QLabel(this);
    // The heading is taken from the current row of the shared works table; with none open the
    // label stays empty.
    if (dm.Obras->active() && !dm.Obras->isEmpty())
        ObraLbl->setText((*dm.Obras)["NUMP"].asString().trimmed() + QStringLiteral("  ") +
                         (*dm.Obras)["DENOM"].asString().trimmed());
    QFont negrita = ObraLbl->font();
    negrita.setBold(true);
    ObraLbl->setFont(negrita);
    cabecera->addWidget(ObraLbl, 1);
    main->addLayout(cabecera);
    CapituloLbl = new QLabel(capitulo, this);
    CapituloLbl->setToolTip(QStringLiteral("Doble clic: cambiar el presupuesto y el capítulo"));
    // QLabel has no double-click signal, so the event filter catches the double click.
    CapituloLbl->installEventFilter(this);
    main->addWidget(CapituloLbl);
    ClavesPanel = new QWidget(this);
    auto *claves = new QHBoxLayout(ClavesPanel);
    claves->setContentsMargins(0, 0, 0, 0);
    NumPreEdt = widgets::FieldEdit(&facturas, QStringLiteral("NUMPRE"), 0, ClavesPanel);
    CapEdt = widgets::FieldEdit(&facturas, QStringLiteral("CAP"), 0, ClavesPanel);
    claves->addWidget(widgets::BuddyLabel(QStringLiteral("Presupuesto"), NumPreEdt, ClavesPanel));
    claves->addWidget(NumPreEdt);
    claves->addWidget(widgets::BuddyLabel(QStringLiteral("Capítulo"), CapEdt, ClavesPanel));
    claves->addWidget(CapEdt);
    claves->addStretch(1);
    main->addWidget(ClavesPanel);
    // The boxes are already bound to the row, so making the panel visible is all that
    // MuestraCapitulo needs to do.
    ClavesPanel->setVisible(false);

    auto *grupo = new QGroupBox(QStringLiteral(" Datos del Apunte "), this);
    widgets::FormRows form(&facturas, grupo, new QGridLayout(grupo));
    FechaEdt = form.Add({QStringLiteral("Fecha"), QStringLiteral("DATAFAC"), 0}).control;
    auto prov = form.Add({QStringLiteral("Proveedor"), QStringLiteral("CODI"), 6,
                          {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                           QStringLiteral("Búsqueda de Cuentas"), [this] { BuscaProveedor(); }}});
    ProveedorEdt = prov.Edit();
    NombreProveedorEdt = new QLineEdit(grupo);
    NombreProveedorEdt->setReadOnly(true);
    NombreProveedorEdt->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    form.BesideWidget({}, NombreProveedorEdt);
    ConceptoEdt = form.Add({QStringLiteral("Descripción"), QStringLiteral("CONCEPTO"), 60}).control;
    ImporteEdt = form.Add({QStringLiteral("Base Imponile"), QStringLiteral("IMPORTE"), 14}).control;
    IvaEdt = form.Add({QStringLiteral("% I.V.A.:"), QStringLiteral("IVA"), 5}).control;
    QWidget *impIva = widgets::FieldControl(&facturas, QStringLiteral("IMPORTEIVA"), 14, grupo);
    // The tax amount can be seen but not typed; only the percentage beside it is open to the user.
    // The I.R.P.F. pair works the same way.
    impIva->setEnabled(false);
    form.BesideWidget({}, impIva);
    IrpfEdt = form.Add({QStringLiteral("% I.R.P.F.:"), QStringLiteral("RETIRPF"), 5}).control;
    QWidget *impIrpf = widgets::FieldControl(&facturas, QStringLiteral("IMPORTIRPF"), 14, grupo);
    impIrpf->setEnabled(false);
    form.BesideWidget({}, impIrpf);
    TotalLbl = new QLabel(grupo);
    TotalLbl->setFont(negrita);
    TotalLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TotalLbl->setFrameShape(QFrame::StyledPanel);
    TotalLbl->setMinimumWidth(fontMetrics().averageCharWidth() * 16);
    form.AddWidget(QStringLiteral("Total Apunte"), TotalLbl);
    main->addWidget(grupo);

    auto *botones = new QHBoxLayout;
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addStretch(1);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    main->addLayout(botones);
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmCosteDirecto::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    ProveedorEdt->installEventFilter(this);
    for (QWidget *w : {ImporteEdt, IvaEdt, IrpfEdt})
        w->installEventFilter(this);
    // With the dialog as context the connection ends with it, while the dataset lives on in the
    // cost window.
    connect(&facturas, &data::Dataset::changed, this, [this](data::Dataset::Change) { muestraTotal(); });

    QString nombre;
    // An entry may open with a blank or unknown supplier. The refusal is swallowed here so that
    // the dialog opens with an empty name instead of an error message.
    try {
        costs::CodigoProveedorCoste(*dm.ProveedoresAux, facturas["CODI"].asString(), &nombre);
    } catch (const core::Refusal &) {
    }
    NombreProveedorEdt->setText(nombre.isEmpty() ? QString() : QStringLiteral(" ") + nombre);
    muestraTotal();
    FechaEdt->setFocus();
}

void TFrmCosteDirecto::muestraTotal()
{
    // Without a current row there is nothing to add up. A row being inserted into an empty ledger
    // does count, which is why editing() is asked too.
    if (!m_facturas.active() || (m_facturas.isEmpty() && !m_facturas.editing()))
        return;
    // The same rule fills TOTFRA in the cost window's ledger, so both totals agree.
    TotalLbl->setText(data::FormatFloat(QStringLiteral("#,###,##0.00"), costs::TotalApunteCoste(m_facturas).toDouble()));
}

bool TFrmCosteDirecto::eventFilter(QObject *o, QEvent *e)
{
    if (o == CapituloLbl && e->type() == QEvent::MouseButtonDblClick) {
        MuestraCapitulo();
        return true;
    }
    // The event is not consumed: after the check it goes on to the base class and the box loses
    // the focus as usual.
    if (o == ProveedorEdt && e->type() == QEvent::FocusOut)
        CompruebaProveedor();
    // Amounts are typed with the decimal comma; Ctrl+F10 opens the calculator on the amount.
    if ((o == ImporteEdt || o == IvaEdt || o == IrpfEdt) && core::TeclaImporte(qobject_cast<TEditorNum *>(o), e))
        return true;
    return QDialog::eventFilter(o, e);
}

void TFrmCosteDirecto::MuestraCapitulo()
{
    ClavesPanel->setVisible(true);
    NumPreEdt->setFocus();
}

bool TFrmCosteDirecto::CompruebaProveedor()
{
    // Reads the text of the box, which may not have reached the row yet.
    const QString texto = ProveedorEdt->FieldText().trimmed();
    // A blank supplier passes the check; only the name shown is cleared.
    if (texto.isEmpty()) {
        NombreProveedorEdt->clear();
        return true;
    }
    // Fields can be written only in edit state, so checking a filled supplier box starts an edit
    // even when nothing was changed. The caller cancels it if the dialog is rejected.
    if (!m_facturas.editing())
        m_facturas.edit();
    QString nombre;
    try {
        // The code stored is the one the lookup returns, which may differ from the typed text; an
        // unknown supplier arrives as core::Refusal.
        const QString code = costs::CodigoProveedorCoste(*m_dm.ProveedoresAux, texto, &nombre);
        m_facturas["CODI"].setValue(code);
        NombreProveedorEdt->setText(QStringLiteral(" ") + nombre);
        return true;
    } catch (const core::Refusal &r) {
        // Row and name are emptied before the message is shown. The message box takes the focus,
        // and a check started by that FocusOut then finds a blank box and does not complain a
        // second time.
        m_facturas["CODI"].setValue(QString());
        NombreProveedorEdt->clear();
        data::prompt().error(r.message(), data::caption::ErrorDatos);
        ProveedorEdt->setFocus();
        return false;
    }
}

void TFrmCosteDirecto::BuscaProveedor()
{
    // The search is a hook of the purchasing services; when none is installed the button does
    // nothing.
    auto &busca = core::servicios().compras.buscaProveedor;
    if (!busca)
        return;
    const QVariant code = busca(this);
    if (!code.isValid())
        return;
    if (!m_facturas.editing())
        m_facturas.edit();
    m_facturas["CODI"].setValue(code.toString().trimmed());
    // The found code gets the same check as a typed one, which also fills in the name.
    CompruebaProveedor();
}

// Enter presses the default button without moving the focus, so a code just typed may not have had
// its FocusOut check yet.
void TFrmCosteDirecto::accept()
{
    // What is typed in the box reaches the row first; an unknown supplier stops the OK.
    if (!CompruebaProveedor())
        return;
    QDialog::accept();
}
