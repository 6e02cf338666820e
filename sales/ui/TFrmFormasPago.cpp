/*
 * Edits one payment method at a time through boxes bound straight to the FormaPago dataset, so the
 * window keeps no copy of the record. The constructor does nearly all the work: it lays out the
 * main rows, nests two group boxes with rows over the same dataset, and hands layout, status bar,
 * search and code rule to the maintenance window. The click methods pass the request on to objects
 * made there. The window's geometry is restored as the last step of construction and saved by the
 * destructor.
 */
#include "sales/ui/TFrmFormasPago.h"

#include "core/TDMGeneral.h"
#include "core/ui/BankAccountBox.h"
#include "core/ui/BarraEstadoDatos.h"
#include "core/ui/CamposFicha.h"
#include "data/Prompt.h"
#include "sales/ReferenceRules.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QSettings>
#include <QVBoxLayout>

// A QPointer becomes null by itself when the window is destroyed, so testing it tells whether the
// window still exists.
QPointer<TFrmFormasPago> FrmFormasPago;

using widgets::FormRows;

TFrmFormasPago::TFrmFormasPago(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Formas de Pago"));
    setObjectName(QStringLiteral("FrmFormasPago"));
    data::Dataset *f = dm.FormaPago;
    Mantenimiento = new widgets::MaintenanceWindow(this, f);

    FormRows form(f, this);
    const FormRows::Added code = form.Add({QStringLiteral("Código "), QStringLiteral("CODIGO"), 5,
                                           {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                            QStringLiteral("Buscar Formas de Pago"), [this] { BuscaFormasPagoClick(); }}});
    CodigoEdt = code.Edit();
    BuscaBtn = code.button;
    NombreEdt = form.Add({QStringLiteral("Descripción "), QStringLiteral("DESC"), 30}).Edit();

    auto *vtos = new QGroupBox(QStringLiteral(" Vencimientos "), this);
    FormRows plazos(f, vtos, new QGridLayout(vtos));
    // The label goes through fromUtf8 because it may hold accents, while the field name is plain
    // ASCII. These fields must yield a DBEditNum, since the cast's result is used at once. The
    // format drops decimals and still shows a zero: 30 reads "30" and 0 reads "0".
    auto contador = [&](const char *label, const char *field) {
        auto *e = qobject_cast<DBEditNum *>(plazos.Add({QString::fromUtf8(label), QLatin1String(field), 5}).control);
        e->SetDisplayFormat(QStringLiteral("##0"));
        return e;
    };
    NumVtosEdt = contador("Número de Vencimientos : ", "NUMVTOS");
    DiasIniEdt = contador("Intervalo Inicial (Días) :", "DIASINI");
    DiasEdt = contador("Intervalo (Días) :", "DIAS");
    VtoMesChk = qobject_cast<DBCheckBox *>(plazos.Add({QStringLiteral("Calcular Vencimiento por meses"), QStringLiteral("VTOMES")}).control);
    form.Grid()->addWidget(vtos, form.NextRow(), 0, 1, 2);

    auto *contables = new QGroupBox(QStringLiteral(" Datos Contables "), this);
    FormRows cuentas(f, contables, new QGridLayout(contables));
    CuentaContableEdt = ExpandsDotCode(cuentas.Add({QStringLiteral("Cuenta Contable "), QStringLiteral("CTACTBLE"), 12}).Edit(), f,
                                       QStringLiteral("CTACTBLE"));
    CuentaBancaria = new BankAccountBox(f, sales::kCuentaFormaPago, BankAccountBox::Check::Account, contables);
    CuentaBancaria->AddTo(cuentas);
    form.Grid()->addWidget(contables, form.NextRow() + 1, 0, 1, 2);
    // Column 1 holds the boxes, so it takes the spare width when the window grows and the labels
    // keep theirs.
    form.Grid()->setColumnStretch(1, 1);
    Mantenimiento->Body()->addLayout(form.Grid());
    Mantenimiento->Body()->addStretch();
    BarraEstado = new BarraEstadoDatos(f, this);
    Mantenimiento->SetStatusBar(BarraEstado);

    Mantenimiento->SetSearch({QStringLiteral("Búsqeuda de Formas de Pago"), dm.FormaPagoAux,
                              GridColumns({{"CODIGO", 5, "CODIGO"}, {"DESC", 35, "DESCRIPCION"}}), QStringLiteral("CODIGO"),
                              QStringLiteral("CODIGO"), {}, QStringLiteral("Error de Base de Datos [FormaPago]\r\nDato no encontrado"),
                              data::caption::ErrorDatos, {}, NombreEdt, CodigoEdt});
    Mantenimiento->RequireCode(CodigoEdt, QStringLiteral("CODIGO"));
    Mantenimiento->SetPageKeys(true);
    UseMaintenance(Mantenimiento);
    // The window's placement is kept between runs.
    auto settings = ColumnLayout::OpenSettings();
    // On a first run there is no stored value, the array is empty and the window keeps its default
    // size.
    const QByteArray geometry = settings->value(QStringLiteral("FormasDePago/Geometria")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

TFrmFormasPago::~TFrmFormasPago()
{
    // The key must match the one read in the constructor, or the placement is saved and never
    // found again.
    auto settings = ColumnLayout::OpenSettings();
    settings->setValue(QStringLiteral("FormasDePago/Geometria"), saveGeometry());
}

void TFrmFormasPago::BuscaFormasPagoClick()
{
    Mantenimiento->Search();
}

void TFrmFormasPago::VerificNumCCBtnClick()
{
    CuentaBancaria->Verifica();
}
