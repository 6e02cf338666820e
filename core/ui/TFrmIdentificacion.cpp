/*
 * Asks for a user name and a password and reduces the outcome to 1 or 2 for the caller.
 * IdentificaUsuario runs the dialog modally unless there are no users; each press of the accept
 * button hands both texts, the users dataset and the master login to core::CompruebaUsuario. An
 * accepted result closes the dialog, and a refused one leaves it open for another try.
 */
#include "core/ui/TFrmIdentificacion.h"

#include "data/Dataset.h"
#include "widgets/MessageBox.h"
#include "widgets/ScreenRoom.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFrmIdentificacion::TFrmIdentificacion(data::Dataset &usuarios, core::MasterLogin master, QWidget *parent)
    : QDialog(parent), m_usuarios(usuarios), m_master(std::move(master))
{
    setObjectName(QStringLiteral("FrmIdentificacion"));
    setWindowTitle(QStringLiteral("Identificación de Usuario"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *group = new QGroupBox(this);
    auto *picture = new QLabel(group);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    NomUsuari = new QLineEdit(group);
    NomUsuari->setObjectName(QStringLiteral("NomUsuari"));
    NomUsuari->setMaxLength(45);
    PassWord = new QLineEdit(group);
    PassWord->setObjectName(QStringLiteral("PassWord"));
    PassWord->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Usuario "), NomUsuari);
    form->addRow(QStringLiteral("Password "), PassWord);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(picture, 0, Qt::AlignTop);
    groupLayout->addLayout(form, 1);

    auto *panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), panel);
    AceptarBtn->setObjectName(QStringLiteral("AceptarBtn"));
    // As the default button it is also pressed by Enter in either text box.
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), panel);
    CancelarBtn->setObjectName(QStringLiteral("CancelarBtn"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelarBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(panel);

    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmIdentificacion::AceptarBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &TFrmIdentificacion::CancelarBtnClick);
    FitTitle(this);
}

void TFrmIdentificacion::AceptarBtnClick()
{
    // Both texts go as typed; nothing is trimmed here.
    const core::LoginResult r = core::CompruebaUsuario(m_usuarios, NomUsuari->text(), PassWord->text(), m_master);
    if (r.accepted()) {
        accept();
        return;
    }
    MessageBox::DataError(r.message);
    // An unknown name sends the user back to the name box, every other refusal to the password
    // box. The text is selected so that the next key replaces it.
    if (r.outcome == core::LoginOutcome::UnknownUser) {
        NomUsuari->setFocus();
        NomUsuari->selectAll();
    } else {
        PassWord->setFocus();
        PassWord->selectAll();
    }
}

void TFrmIdentificacion::CancelarBtnClick()
{
    reject();
}

int IdentificaUsuario(data::Dataset &usuarios, const core::MasterLogin &master, QWidget *parent)
{
    // With no users there is nobody to check against, so the answer is the same 1 as after a good
    // login.
    if (core::SinUsuarios(usuarios))
        return 1;
    TFrmIdentificacion dlg(usuarios, master, parent);
    // Escape and the window's close button reject the dialog too, so they give 2 just like Cancel.
    return dlg.exec() == QDialog::Accepted ? 1 : 2;
}

int IdentificaUsuario(data::Dataset &usuarios, QWidget *parent)
{
    return IdentificaUsuario(usuarios, core::MasterLogin::FromSystem(), parent);
}
