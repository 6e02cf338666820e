#pragma once
// The master login of the installation: the first start asks for it while nobody is a user
// yet, and the option --usuario-maestro replaces it when the administrator's password is
// lost. With it the program is entered as the administrator ADM (made when missing), who
// then gives the other users their passwords in the users window.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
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
// login, asks for one, keeps it in `settings` and enters with it (ADM made, the current
// user). Cancelled, the program starts without a user, as before. Returns the login's 1.
int PrimerInicioUsuarioMaestro(data::Dataset &usuarios, QSettings &settings, QWidget *parent = nullptr);

// The option --usuario-maestro: asks for a new master login and keeps it in `settings`.
// True when one was written.
bool CambiaUsuarioMaestro(QSettings &settings, QWidget *parent = nullptr);

// The program's start-up login: the first-start step while no user exists, otherwise the
// login dialog, with the master login of the program's settings.
int IdentificaUsuarioInicio(data::Dataset &usuarios, QWidget *parent = nullptr);
