#pragma once
// Identification of a user against the users table (USR.dbf): the rules behind the login
// dialog, without the dialog.
//
// The dataset given is the one whose current row is, for the whole program, the current user
// (the general module's Usuarios, ordered by CODIGO). A good login leaves the user there; a
// refused one leaves the dataset where it was, so a cancelled change of user keeps the
// previous user.
//
// Passwords are checked against salted hashes. A password an older version left in the clear
// is accepted once (compared the same way) and replaced by its hash.
//
// The master login opens the program as the administrator "ADM" when nobody remembers a
// password. Its name and password are a setting of the installation (see MasterLogin), never
// part of the program; without the setting there is no master login.

#include <QString>

class QSettings;

namespace data {
class Dataset;
}

namespace core {

class MasterLogin {
public:
    static constexpr const char *NameKey = "Identificacion/UsuarioMaestro";
    static constexpr const char *PasswordKey = "Identificacion/ClaveMaestra";

    MasterLogin() = default;
    // `password` may be a hash or the password itself.
    MasterLogin(QString name, QString password) : m_name(std::move(name)), m_password(std::move(password)) {}

    // From the settings given (tests) or the program's own settings. A password found in the
    // clear is replaced there by its hash.
    static MasterLogin FromSettings(QSettings &settings);
    static MasterLogin FromProgramSettings();
    // Writes a master login into the settings, the password as its hash.
    static void Write(QSettings &settings, const QString &name, const QString &password);

    bool Enabled() const { return !m_name.isEmpty() && !m_password.isEmpty(); }
    // Exactly the master name and password: no blanks removed, case counts.
    bool Matches(const QString &name, const QString &password) const;
    // The password as typed, once Matches() accepted it (used for a new ADM row).
    const QString &Name() const { return m_name; }

private:
    QString m_name;
    QString m_password;
};

enum class LoginOutcome {
    Accepted,        // the user is the current row
    MasterAccepted,  // ADM made or promoted; it is the current row
    NoUsers,         // the table is empty: nothing to check
    UnknownUser,     // "El Usuario X NO Existe"
    WrongPassword,   // "La Clave de Acceso No Es Correcta"
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::UnknownUser;
    QString message;   // the refusal, empty when accepted
    bool accepted() const
    {
        return outcome == LoginOutcome::Accepted || outcome == LoginOutcome::MasterAccepted ||
               outcome == LoginOutcome::NoUsers;
    }
};

// The Accept button of the login dialog. `usuarios` must be open. Database errors go to the
// caller.
LoginResult CompruebaUsuario(data::Dataset &usuarios, const QString &nombre, const QString &password,
                             const MasterLogin &master);

// The users table holds no row (no login is asked then).
bool SinUsuarios(data::Dataset &usuarios);

} // namespace core
