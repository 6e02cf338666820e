/*
 * Lays out the account boxes in two grid rows, captions above and edits below, and binds them to
 * the dataset fields named in the CamposCuenta it is given. Typed text stays pending in an edit
 * until it is committed, while the checks in core are handed the dataset, so both the button and
 * the automatic filling of the IBAN digits commit first and compute afterwards. The Check value
 * chosen at construction decides which rule the button runs and whether the automatic filling is
 * connected. The dataset is kept as a bare pointer and must outlive the box.
 */
#include "core/ui/BankAccountBox.h"

#include "data/Dataset.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/FormRows.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

BankAccountBox::BankAccountBox(data::Dataset *ds, const core::CamposCuenta &fields, Check check, QWidget *parent)
    : QWidget(parent), m_ds(ds), m_fields(fields), m_check(check)
{
    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    PaisEdt = new DBComboBox(this);
    PaisEdt->SetItems(core::PaisesIBAN());
    PaisEdt->SetDataSource(ds);
    PaisEdt->SetDataField(fields.pais);
    IbanDcEdt = widgets::FieldEdit(ds, fields.ibanDc, 3, this);
    EntidadEdt = widgets::FieldEdit(ds, fields.entidad, 5, this);
    SucursalEdt = widgets::FieldEdit(ds, fields.oficina, 5, this);
    DcEdt = widgets::FieldEdit(ds, fields.dc, 3, this);
    CuentaEdt = widgets::FieldEdit(ds, fields.cuenta, 11, this);
    VerificaBtn = widgets::IconButton({QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton,
                                       QStringLiteral("Verificar la cuenta bancaria"), [this] { Verifica(); }},
                                      this);
    g->addWidget(widgets::BuddyLabel(QStringLiteral("Código IBAN"), PaisEdt, this), 0, 0, 1, 2);
    g->addWidget(widgets::BuddyLabel(QStringLiteral("Entidad"), EntidadEdt, this), 0, 2);
    g->addWidget(widgets::BuddyLabel(QStringLiteral("Sucursal"), SucursalEdt, this), 0, 3);
    g->addWidget(widgets::BuddyLabel(QStringLiteral("D.C."), DcEdt, this), 0, 4);
    g->addWidget(widgets::BuddyLabel(QStringLiteral("C.C.C."), CuentaEdt, this), 0, 5);
    int c = 0;
    for (QWidget *w : {static_cast<QWidget *>(PaisEdt), static_cast<QWidget *>(IbanDcEdt), static_cast<QWidget *>(EntidadEdt),
                       static_cast<QWidget *>(SucursalEdt), static_cast<QWidget *>(DcEdt), static_cast<QWidget *>(CuentaEdt),
                       static_cast<QWidget *>(VerificaBtn)})
        g->addWidget(w, 1, c++);
    // After the loop c is 7, one past the button's column 6, so an empty last column takes the
    // spare width and the boxes stay together on the left.
    g->setColumnStretch(c, 1);

    if (check == Check::Account)
        connect(IbanDcEdt, &QLineEdit::textChanged, this, [this] {
            // Moving to another row also changes this text; the editing test keeps mere browsing
            // from writing digits into a row.
            if (!m_ds->editing() || !IbanDcEdt->text().trimmed().isEmpty())
                return;
            // CompletaIbanDC gets the dataset and not the boxes, so digits still pending here
            // would be missing from its calculation.
            for (DBEdit *e : {EntidadEdt, SucursalEdt, DcEdt, CuentaEdt})
                if (e->Link()->Pending())
                    e->Link()->Commit();
            RunDataAction([this] { core::CompletaIbanDC(*m_ds, m_fields); });
        });
}

void BankAccountBox::AddTo(widgets::FormRows &form)
{
    QLabel *label = form.AddWidget(QStringLiteral("Cuenta Bancaria "), this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // The bottom margin lifts the text to the middle of the lower row: with a button 26 pixels
    // high and text of 16 it is 13 - 8 = 5 pixels.
    label->setContentsMargins(0, 0, 0, VerificaBtn->sizeHint().height() / 2 - label->fontMetrics().height() / 2);
}

void BankAccountBox::CheckOnlyWhenFilled()
{
    auto follow = [this] {
        VerificaBtn->setEnabled(!EntidadEdt->text().trimmed().isEmpty() && !SucursalEdt->text().trimmed().isEmpty()
                                && !CuentaEdt->text().trimmed().isEmpty());
    };
    for (DBEdit *e : {EntidadEdt, SucursalEdt, CuentaEdt})
        connect(e, &QLineEdit::textChanged, this, follow);
    // textChanged reports later changes only, so the button's first state is set by hand.
    follow();
}

bool BankAccountBox::commitTyped()
{
    // Stops at the first box whose commit is refused; the boxes before it stay committed.
    for (DBEdit *e : {EntidadEdt, SucursalEdt, DcEdt, CuentaEdt, IbanDcEdt})
        if (e->Link()->Pending() && !e->Link()->Commit())
            return false;
    return true;
}

bool BankAccountBox::Verifica()
{
    // What is typed in the boxes counts while the row is edited.
    if (!commitTyped())
        return false;
    // Stays false if the action ends before the check gives its answer, so callers see a failure.
    bool ok = false;
    RunDataAction([this, &ok] {
        ok = m_check == Check::Bank ? core::VerificaCCCBanco(*m_ds, m_fields) : core::VerificaCuenta(*m_ds, m_fields);
    });
    if (!ok && m_check == Check::Bank)
        DcEdt->setFocus();
    return ok;
}
