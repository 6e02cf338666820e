#include "core/LoginRules.h"

#include "core/PasswordHash.h"
#include "data/Dataset.h"

#include <QSettings>

namespace core {

namespace {

const QString kAdm = QStringLiteral("ADM");

// Replaces a password still kept in the clear by its hash. The login has succeeded already: when
// another workstation holds the row, the replacement waits for the next login.
void upgradePassword(data::Dataset &usuarios, const QString &typed)
{
    data::Field &pw = usuarios.fieldByName(QStringLiteral("PASSWORD"));
    if (IsPasswordHash(TrimBlanks(pw.asString())))
        return;
    const QString hash = HashPassword(TrimBlanks(typed));
    try {
        usuarios.edit();
        pw.setAsString(hash);
        usuarios.post();
    } catch (const data::LockConflictError &) {
        if (usuarios.editing())
            usuarios.cancel();
    }
}

} // namespace

// --- MasterLogin -----------------------------------------------------------------------------

MasterLogin MasterLogin::FromSettings(QSettings &settings)
{
    const QString name = settings.value(QLatin1String(NameKey)).toString();
    const QString password = settings.value(QLatin1String(PasswordKey)).toString();
    if (!password.isEmpty() && !IsPasswordHash(password) && settings.isWritable()) {
        settings.setValue(QLatin1String(PasswordKey), HashPassword(password));
        settings.sync();
    }
    return MasterLogin(name, password);
}

MasterLogin MasterLogin::FromProgramSettings()
{
    QSettings settings(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    return FromSettings(settings);
}

void MasterLogin::Write(QSettings &settings, const QString &name, const QString &password)
{
    settings.setValue(QLatin1String(NameKey), name);
    settings.setValue(QLatin1String(PasswordKey), HashPassword(password));
    settings.sync();
}

bool MasterLogin::Matches(const QString &name, const QString &password) const
{
    if (!Enabled() || name != m_name)
        return false;
    if (IsPasswordHash(m_password))
        return VerifyPasswordHash(m_password, password);
    return password == m_password;
}

// --- Login -----------------------------------------------------------------------------------

bool SinUsuarios(data::Dataset &usuarios)
{
    return usuarios.isEmpty();
}

LoginResult CompruebaUsuario(data::Dataset &usuarios, const QString &nombre, const QString &password,
                             const MasterLogin &master)
{
    LoginResult r;
    // Master login: ADM is made an administrator, or made.
    if (master.Matches(nombre, password)) {
        if (usuarios.locate(QStringLiteral("CODIGO"), {kAdm})) {
            if (usuarios.fieldByName(QStringLiteral("TIPO")).asInteger() != 3) {
                usuarios.edit();
                usuarios.fieldByName(QStringLiteral("TIPO")).setAsInteger(3);
                usuarios.post();
            }
        } else {
            usuarios.append();
            usuarios.fieldByName(QStringLiteral("CODIGO")).setAsString(kAdm);
            usuarios.fieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("ADMINISTRADOR"));
            usuarios.fieldByName(QStringLiteral("PASSWORD")).setAsString(HashPassword(password));
            usuarios.fieldByName(QStringLiteral("TIPO")).setAsInteger(3);
            usuarios.fieldByName(QStringLiteral("LIMPRIMIR")).setAsBoolean(true);
            usuarios.fieldByName(QStringLiteral("LSEGURO")).setAsBoolean(true);
            usuarios.fieldByName(QStringLiteral("ISOPERARIO")).setAsBoolean(false);
            usuarios.post();
            // The new row is the current user.
            usuarios.locate(QStringLiteral("CODIGO"), {kAdm});
        }
        r.outcome = LoginOutcome::MasterAccepted;
        return r;
    }

    if (usuarios.isEmpty()) {
        r.outcome = LoginOutcome::NoUsers;
        return r;
    }

    // The first user of that name in code order; the current user stays where it is until the
    // password is right.
    const data::Bookmark previous = usuarios.bookmark();
    if (!usuarios.locate(QStringLiteral("NOMBRE"), {nombre})) {
        r.outcome = LoginOutcome::UnknownUser;
        r.message = QStringLiteral("El Usuario ") + nombre + QStringLiteral(" NO Existe");
        return r;
    }
    const QString stored = usuarios.fieldByName(QStringLiteral("PASSWORD")).asString();
    if (!PasswordMatches(stored, password)) {
        if (previous && usuarios.bookmarkValid(previous))
            usuarios.gotoBookmark(previous);
        r.outcome = LoginOutcome::WrongPassword;
        r.message = QStringLiteral("La Clave de Acceso No Es Correcta");
        return r;
    }
    upgradePassword(usuarios, password);
    r.outcome = LoginOutcome::Accepted;
    return r;
}

} // namespace core
