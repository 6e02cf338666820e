/*
 * Takes a master name and a password typed twice, and holds the start-up functions around that
 * dialog. The dialog only checks and accepts: its callers read the edits after exec() and pass
 * them to core::MasterLogin::WriteSystem, so nothing is stored from inside it.
 * IdentificaUsuarioInicio picks the path, the first-start step while core::SinUsuarios holds and
 * the ordinary login otherwise. The right to write the login is asked before the dialog is built,
 * and a core::Error from the write is shown and ends the function.
 */
#include "core/ui/TFrmUsuarioMaestro.h"

#include "core/LoginRules.h"
#include "core/PimbrelError.h"
#include "core/ui/TFrmIdentificacion.h"
#include "data/Dataset.h"
#include "widgets/MessageBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The mode changes only the explanation; the controls and checks are the same for both uses. The
// controls are children of the dialog and die with it, so the public pointers must be read before
// it goes out of scope.
TFrmUsuarioMaestro::TFrmUsuarioMaestro(Modo modo, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUsuarioMaestro"));
    setWindowTitle(QStringLiteral("Usuario Maestro"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ExplicacionLbl = new QLabel(this);
    ExplicacionLbl->setWordWrap(true);
    ExplicacionLbl->setText(
        modo == Modo::PrimerInicio
            ? QStringLiteral("Es la primera puesta en marcha: todavía no hay ningún usuario.\n\n"
                             "Defina el usuario maestro de esta instalación. Con él se entra como administrador "
                             "(usuario ADM) para dar de alta a los demás usuarios en \"Usuarios...\".\n\n"
                             "Guárdelo en lugar seguro: también sirve para volver a entrar si se pierde la clave "
                             "del administrador.")
            : QStringLiteral("Nuevo usuario maestro de esta instalación.\n\n"
                             "Entrando con él, el usuario ADM pasa a ser administrador y puede dar una clave nueva "
                             "a cualquier usuario en \"Usuarios...\". El usuario maestro anterior deja de valer."));
    NombreEdt = new QLineEdit(this);
    NombreEdt->setObjectName(QStringLiteral("NombreEdt"));
    NombreEdt->setMaxLength(45);
    ClaveEdt = new QLineEdit(this);
    ClaveEdt->setObjectName(QStringLiteral("ClaveEdt"));
    ClaveEdt->setEchoMode(QLineEdit::Password);
    RepiteEdt = new QLineEdit(this);
    RepiteEdt->setObjectName(QStringLiteral("RepiteEdt"));
    RepiteEdt->setEchoMode(QLineEdit::Password);
    // Made without a parent: addLayout further down hands it to the dialog's layout, which then
    // owns it.
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Usuario "), NombreEdt);
    form->addRow(QStringLiteral("Password "), ClaveEdt);
    form->addRow(QStringLiteral("Repetir Password "), RepiteEdt);

    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setObjectName(QStringLiteral("AceptarBtn"));
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    CancelarBtn->setObjectName(QStringLiteral("CancelarBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelarBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ExplicacionLbl);
    layout->addSpacing(layout->spacing() * 2);
    layout->addLayout(form);
    layout->addSpacing(layout->spacing() * 2);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Goes to the checks and not straight to accept(), so exec() gives Accepted only for input
    // that passed them.
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmUsuarioMaestro::AceptarBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The checks run in order and stop at the first failure, which is told and puts the cursor in the
// box to correct.
void TFrmUsuarioMaestro::AceptarBtnClick()
{
    // The name is compared exactly at the login: blanks around it would never be typed again.
    if (NombreEdt->text().trimmed().isEmpty() || NombreEdt->text() != NombreEdt->text().trimmed()) {
        MessageBox::DataError(QStringLiteral("Escriba el nombre del usuario maestro, sin espacios al principio ni al final"));
        NombreEdt->setFocus();
        return;
    }
    // Blanks at the ends don't count towards the minimum but stay in the password: "  abc1234  "
    // counts 7 and is refused, "abcd efg" counts 8 and passes.
    if (ClaveEdt->text().trimmed().size() < LongitudMinima) {
        MessageBox::DataError(QStringLiteral("La clave del usuario maestro debe tener al menos %1 caracteres")
                                  .arg(LongitudMinima));
        ClaveEdt->setFocus();
        ClaveEdt->selectAll();
        return;
    }
    if (ClaveEdt->text() != RepiteEdt->text()) {
        MessageBox::DataError(QStringLiteral("Las dos claves no coinciden"));
        RepiteEdt->setFocus();
        RepiteEdt->selectAll();
        return;
    }
    accept();
}

// Each path returns 1, also after a cancel or a failed write, so the result doesn't tell whether a
// master login now exists.
int PrimerInicioUsuarioMaestro(data::Dataset &usuarios, QWidget *parent)
{
    if (!core::SinUsuarios(usuarios) || core::MasterLogin::FromSystem().Enabled() || !core::MasterLogin::SystemWritable())
        return 1;
    TFrmUsuarioMaestro dlg(TFrmUsuarioMaestro::Modo::PrimerInicio, parent);
    if (dlg.exec() != QDialog::Accepted)
        return 1;
    const QString name = dlg.NombreEdt->text();
    const QString password = dlg.ClaveEdt->text();
    try {
        // Must come before the login below, which asks FromSystem() anew; a failed write leaves
        // before that login is tried.
        core::MasterLogin::WriteSystem(name, password);
    } catch (const core::Error &e) {
        MessageBox::Error(e.message());
        return 1;
    }
    // Entering with it makes the administrator, who is the current user from now on.
    core::CompruebaUsuario(usuarios, name, password, core::MasterLogin::FromSystem());
    return 1;
}

// Here a missing right to write is told, while the first start passes over it in silence. False
// covers three cases: no right, a cancel and a failed write.
bool CambiaUsuarioMaestro(QWidget *parent)
{
    if (!core::MasterLogin::SystemWritable()) {
        MessageBox::Error(core::MasterLogin::SoloAdministrador());
        return false;
    }
    TFrmUsuarioMaestro dlg(TFrmUsuarioMaestro::Modo::Cambio, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    try {
        core::MasterLogin::WriteSystem(dlg.NombreEdt->text(), dlg.ClaveEdt->text());
    } catch (const core::Error &e) {
        MessageBox::Error(e.message());
        return false;
    }
    return true;
}

int IdentificaUsuarioInicio(data::Dataset &usuarios, QWidget *parent)
{
    if (core::SinUsuarios(usuarios))
        return PrimerInicioUsuarioMaestro(usuarios, parent);
    // The ordinary login gets the master login too, read afresh at this moment.
    return IdentificaUsuario(usuarios, core::MasterLogin::FromSystem(), parent);
}
