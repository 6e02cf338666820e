#pragma once
// The login dialog: a user name and a password checked against the users table. A good login
// leaves the user as the current row of the users dataset given (the program's current user);
// a refused one says why and keeps the dialog open; Cancel leaves the previous user.

#include "core/LoginRules.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace data {
class Dataset;
}

class TFrmIdentificacion : public QDialog {
    Q_OBJECT
public:
    TFrmIdentificacion(data::Dataset &usuarios, core::MasterLogin master, QWidget *parent = nullptr);

    QLineEdit *NomUsuari = nullptr;
    QLineEdit *PassWord = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

    void AceptarBtnClick();
    void CancelarBtnClick();

private:
    data::Dataset &m_usuarios;
    core::MasterLogin m_master;
};

// 1 when a user logged in or no user exists (no dialog then); 2 when the dialog was cancelled.
// The master login comes from the program's settings unless given.
int IdentificaUsuario(data::Dataset &usuarios, const core::MasterLogin &master, QWidget *parent = nullptr);
int IdentificaUsuario(data::Dataset &usuarios, QWidget *parent = nullptr);
