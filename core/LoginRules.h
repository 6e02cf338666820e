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
// part of the program; without the setting there is no master login. It belongs to the
// machine, not to one system user: it is kept in the system-wide settings file, which only
// the machine's administrator can write, so that nobody who can start the program makes
// himself administrator by writing his own.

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

    // From the settings given. A password found in the clear is replaced there by its hash
    // when the file can be written.
    static MasterLogin FromSettings(QSettings &settings);
    // Writes a master login into the settings, the password as its hash.
    static void Write(QSettings &settings, const QString &name, const QString &password);

    // The installation's file: the system-wide settings of the program
    // (/etc/xdg/Bravonetta/Bravonetta.conf).
    static QString SystemFile();
    // Tests keep the installation's file elsewhere (empty: back to the system's) and say
    // whether this process counts as the machine's administrator. A file named here is
    // trusted whoever owns it.
    static void SetSystemFile(const QString &path, bool administrador = true);
    // The installation's master login. A file that somebody other than the machine's
    // administrator could have written (not owned by root, or writable by group or others)
    // holds no master login.
    static MasterLogin FromSystem();
    // True when this process may write the installation's file (the machine's administrator).
    static bool SystemWritable();
    // Why this process may not change it.
    static QString SoloAdministrador();
    // Writes the installation's master login; core::Refusal with the reason when this
    // process may not.
    static void WriteSystem(const QString &name, const QString &password);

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
