#pragma once
// The bank account of a card or a maintenance window: the IBAN's country and check digits,
// entity, office, control digits and account under their captions, and the check button. The
// banks, payment methods, clients and suppliers keep it under their own field names.

#include "core/CuentaBancaria.h"

#include <QWidget>

class DBComboBox;
class DBEdit;
class QPushButton;
namespace data {
class Dataset;
}
namespace widgets {
class FormRows;
}

class BankAccountBox : public QWidget {
    Q_OBJECT
public:
    enum class Check {
        // The whole account code, then the IBAN (cards, payment methods). Empty IBAN check
        // digits of a valid account are worked out as their box empties while editing.
        Account,
        // The control digits against "D.C." (an empty one is filled in), then the IBAN (banks).
        Bank,
    };
    BankAccountBox(data::Dataset *ds, const core::CamposCuenta &fields, Check check, QWidget *parent = nullptr);

    DBComboBox *PaisEdt = nullptr;
    DBEdit *IbanDcEdt = nullptr;
    DBEdit *EntidadEdt = nullptr;
    DBEdit *SucursalEdt = nullptr;
    DBEdit *DcEdt = nullptr;
    DBEdit *CuentaEdt = nullptr;
    QPushButton *VerificaBtn = nullptr;

    // A row "Cuenta Bancaria " of `form` holding the box, its label on the line of the boxes.
    void AddTo(widgets::FormRows &form);
    // The check button is enabled only while entity, office and account hold text.
    void CheckOnlyWhenFilled();
    // The check button: what is typed counts, then the check of its kind. False when the
    // account is wrong (the message has been shown).
    bool Verifica();

private:
    bool commitTyped();

    data::Dataset *m_ds;
    core::CamposCuenta m_fields;
    Check m_check;
};
