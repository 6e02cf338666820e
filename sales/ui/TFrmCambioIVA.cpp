/*
 * Replaces one VAT rate by another in the client records. The new rate comes from the
 * configuration field that the caller names and is shown read-only; the user types just the rate
 * to be replaced. AplicarClick checks the permission, asks for confirmation and hands both rates
 * to sales::CambiaIvaClientes.
 */
#include "sales/ui/TFrmCambioIVA.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "sales/ClientRules.h"
#include "sales/InvoiceRules.h"
#include "widgets/DBFieldLink.h"
#include "widgets/TEditorNum.h"
#include "widgets/WindowAccess.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

TFrmCambioIVA::TFrmCambioIVA(TDMGeneral &dm, const QString &campo, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Cambio de aplicación de IVA a Clientes"));
    // Read once, so an open dialog applies the rate it was created with even if the configuration
    // changes meanwhile.
    m_nuevo = sales::ConfigNumero(dm, campo);
    auto *g = new QGridLayout(this);
    IvaViejoEdt = new TEditorNum(this);
    IvaViejoEdt->SetDecimalPlaces(2);
    IvaViejoEdt->setFixedWidth(80);
    // The text is rounded to two decimals for display; the replacement uses m_nuevo itself.
    dbIVAGeneral = new QLineEdit(QLocale().toString(m_nuevo, 'f', 2), this);
    dbIVAGeneral->setReadOnly(true);
    dbIVAGeneral->setFixedWidth(80);
    dbIVAGeneral->setAlignment(Qt::AlignRight);
    g->addWidget(new QLabel(QStringLiteral("Sustituir IVA "), this), 0, 0);
    g->addWidget(IvaViejoEdt, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Por IVA (Actual) "), this), 1, 0);
    g->addWidget(dbIVAGeneral, 1, 1);
    auto *buttons = new QDialogButtonBox(this);
    AplicarBtn = buttons->addButton(QStringLiteral("&Aplicar"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    // The box's accepted signal is not connected: AplicarClick decides when to close, so refusing
    // the question leaves the dialog open with the typed rate.
    connect(AplicarBtn, &QPushButton::clicked, this, [this] { AplicarClick(); });
    widgets::GuardButton(AplicarBtn, data::Operacion::Modificar);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    g->addWidget(buttons, 2, 0, 1, 2);
}

void TFrmCambioIVA::AplicarClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea sustituir el nuevo IVA en la ficha de Clientes ?")))
        return;
    const double viejo = IvaViejoEdt->Value();
    // The message depends on RunDataAction reporting success; the dialog closes in either case.
    if (RunDataAction([&] { sales::CambiaIvaClientes(m_dm, viejo, m_nuevo); }))
        data::prompt().inform(QStringLiteral("Proceso de actualización realizado correctamente"));
    accept();
}
