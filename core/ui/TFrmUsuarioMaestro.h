#pragma once
// The master login of the installation: the first start asks for it while nobody is a user
// yet, and the option --usuario-maestro replaces it when the administrator's password is
// lost; both only for the machine's administrator, who alone writes where it is kept. With it the program is entered as the administrator ADM (made when missing), who
// then gives the other users their passwords in the users window.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
namespace data {
class Dataset;
}

class TFrmUsuarioMaestro : public QDialog {
    Q_OBJECT
public:
    enum class Modo { PrimerInicio, Cambio };
    explicit TFrmUsuarioMaestro(Modo modo, QWidget *parent = nullptr);

    QLabel *ExplicacionLbl = nullptr;
    QLineEdit *NombreEdt = nullptr;
    QLineEdit *ClaveEdt = nullptr;
    QLineEdit *RepiteEdt = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

    // Checks what was typed; a refusal is said and the dialog stays open.
    void AceptarBtnClick();

    // The shortest password the master login takes.
    static constexpr int LongitudMinima = 8;
};

// First start: while the users table `usuarios` is empty and the installation has no master
// login, the machine's administrator is asked for one, which is kept in the installation's
// file (core::MasterLogin::SystemFile) and entered with (ADM made, the current user). Anyone
// else, or a cancel, starts the program without a user, as before. Returns the login's 1.
int PrimerInicioUsuarioMaestro(data::Dataset &usuarios, QWidget *parent = nullptr);

// The option --usuario-maestro: asks the machine's administrator for a new master login and
// keeps it in the installation's file; anyone else is told why not. True when one was written.
bool CambiaUsuarioMaestro(QWidget *parent = nullptr);

// The program's start-up login: the first-start step while no user exists, otherwise the
// login dialog, with the installation's master login.
int IdentificaUsuarioInicio(data::Dataset &usuarios, QWidget *parent = nullptr);
