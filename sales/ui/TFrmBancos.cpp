/*
 * Lays out the bank maintenance window over the general module's Bancos dataset. The bound edits,
 * the account box and the status bar all take that same dataset, so they follow one current row,
 * while MaintenanceWindow supplies the search, the code check and the keys. The window's own
 * methods only pass a click on to the part that does the work.
 */
#include "sales/ui/TFrmBancos.h"

#include "core/TDMGeneral.h"
#include "core/ui/BankAccountBox.h"
#include "core/ui/BarraEstadoDatos.h"
#include "data/Prompt.h"
#include "sales/ReferenceRules.h"
#include "widgets/DBEdit.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

// Being a QPointer, it falls back to null by itself when the window is destroyed, so it can be
// tested before use.
QPointer<TFrmBancos> FrmBancos;

using widgets::FormRows;

TFrmBancos::TFrmBancos(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Bancos"));
    setObjectName(QStringLiteral("FrmBancos"));
    data::Dataset *b = dm.Bancos;
    Mantenimiento = new widgets::MaintenanceWindow(this, b);

    FormRows form(b, this);
    const FormRows::Added code = form.Add({QStringLiteral("Código "), QStringLiteral("BANC"), 6,
                                           {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                            QStringLiteral("Buscar Bancos"), [this] { BuscaBancoClick(); }}});
    CodigoEdt = code.Edit();
    BuscaBtn = code.button;
    NombreEdt = form.Add({QStringLiteral("Nombre Banco"), QStringLiteral("NOMBANC"), 50}).Edit();

    auto *contables = new QGroupBox(QStringLiteral(" Datos Contables "), this);
    // The group box gets a grid of its own, so the account rows don't take rows from the outer
    // form.
    FormRows cuenta(b, contables, new QGridLayout(contables));
    CuentaBancaria = new BankAccountBox(b, sales::kCuentaBanco, BankAccountBox::Check::Bank, contables);
    CuentaBancaria->AddTo(cuenta);
    form.Grid()->addWidget(contables, form.NextRow(), 0, 1, 2);
    // The group was put on the grid directly, which doesn't advance the form's row counter, hence
    // the + 1. If NextRow() gives 2, the group sits in row 2 and the address rows start at 3.
    FormRows rest(b, this, form.Grid(), 0, form.NextRow() + 1);
    rest.Add({QStringLiteral("Dirección"), QStringLiteral("DIRBANC"), 45});
    rest.Add({QStringLiteral("Población"), QStringLiteral("POBLBANC"), 45});
    rest.Add({QStringLiteral("Teléfono"), QStringLiteral("TELBANC"), 20});
    rest.Add({QStringLiteral("E-Mail"), QStringLiteral("EMAIL"), 50});
    rest.Add({QStringLiteral("Página WEB"), QStringLiteral("URL"), 50});
    form.Grid()->setColumnStretch(1, 1);
    Mantenimiento->Body()->addLayout(form.Grid());
    Mantenimiento->Body()->addStretch();
    BarraEstado = new BarraEstadoDatos(b, this);
    Mantenimiento->SetStatusBar(BarraEstado);

    // The look-up runs on BancosAux, so moving through its list doesn't disturb the row being
    // edited in Bancos. BANC is the key the two share.
    Mantenimiento->SetSearch({QStringLiteral("Búsqeuda de Bancos"), dm.BancosAux,
                              GridColumns({{"BANC", 4, "CODIGO"}, {"NOMBANC", 60, "BANCO"}}), QStringLiteral("BANC"),
                              QStringLiteral("NOMBANC"), {},
                              // The same text as the payment methods' window, as the program has always said it.
                              QStringLiteral("Error de Base de Datos [FormaPago]\r\nDato no encontrado"),
                              data::caption::ErrorDatos, {}, NombreEdt, CodigoEdt});
    Mantenimiento->RequireCode(CodigoEdt, QStringLiteral("BANC"));
    Mantenimiento->SetPageKeys(true);
    // Comes last, once the search, the required code and the page keys are set up.
    UseMaintenance(Mantenimiento);
}

void TFrmBancos::BuscaBancoClick()
{
    Mantenimiento->Search();
}

void TFrmBancos::VerificaCCCBtnClick()
{
    CuentaBancaria->Verifica();
}
