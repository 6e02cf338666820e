/*
 * Asks for an invoice number and series, then moves the chosen mode's table onto that invoice.
 * MuestraBuscaFacturas sets the mode and series, runs the dialog modally and reads the boxes back
 * after acceptance. The search runs inside RunDataAction, and its result comes back through a
 * captured flag.
 */
#include "sales/ui/TFrmBuscaFacturas.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "sales/InvoiceRegister.h"
#include "widgets/DBFieldLink.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmBuscaFacturas::TFrmBuscaFacturas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBuscaFacturas"));
    setWindowTitle(QStringLiteral("Búsqueda de Facturas"));
    auto *g = new QGridLayout(this);
    NumFraEdt = new QLineEdit(this);
    NumFraEdt->setMaxLength(6);
    NumFraEdt->setFixedWidth(NumFraEdt->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    SerieEdt = new QLineEdit(this);
    SerieEdt->setMaxLength(4);
    SerieEdt->setFixedWidth(SerieEdt->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    auto *lbl = new QLabel(QStringLiteral("Numero de Factura : "), this);
    lbl->setBuddy(NumFraEdt);
    g->addWidget(lbl, 0, 0);
    g->addWidget(NumFraEdt, 0, 1);
    g->addWidget(new QLabel(QStringLiteral(" / "), this), 0, 2);
    g->addWidget(SerieEdt, 0, 3);
    AceptarBtn = new QPushButton(QStringLiteral("Aceptar&"), this);
    AceptarBtn->setDefault(true);
    g->addWidget(AceptarBtn, 1, 0, 1, 4, Qt::AlignRight);
    connect(NumFraEdt, &QLineEdit::editingFinished, this, &TFrmBuscaFacturas::RellenaNumero);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        // Aceptar can fire without the number box having lost the focus, so the padding is
        // repeated here; a number already six digits long stays as it is.
        RellenaNumero();
        accept();
    });
}

void TFrmBuscaFacturas::RellenaNumero()
{
    // A blank box stays blank instead of turning into 000000, while "42" becomes "000042".
    if (!NumFraEdt->text().trimmed().isEmpty())
        NumFraEdt->setText(core::PadZeros(NumFraEdt->text().trimmed(), 6));
}

bool MuestraBuscaFacturas(TDMGeneral &dm, QChar modo, QWidget *parent)
{
    TFrmBuscaFacturas dlg(parent);
    dlg.Modo = modo;
    dlg.SerieEdt->setText(QString::number(QDate::currentDate().year()));
    if (dlg.exec() != QDialog::Accepted)
        return true;
    // Stays false unless the search gets as far as its assignment, so an action that breaks off
    // counts as not found.
    bool found = false;
    RunDataAction([&] {
        found = sales::LocalizaFacturaPorNumero(dm, dlg.Modo, dlg.SerieEdt->text(), dlg.NumFraEdt->text());
    });
    return found;
}
