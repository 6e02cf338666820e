/*
 * Decides whether a typed name and password open the program, and keeps the installation's master
 * login in its settings file. CompruebaUsuario tries the master login first, then looks for an
 * empty table, then checks the row with the typed name; an accepted user or ADM ends as the
 * dataset's current row. The MasterLogin functions get the file's path through SystemFile(), and
 * two function-local statics can replace that path and the administrator test. Clear passwords met
 * on the way, in the file or in the table, are replaced by hashes where the row or file can be
 * written.
 */
#include "core/LoginRules.h"

#include "core/PasswordHash.h"
#include "data/Dataset.h"

#include "core/PimbrelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The same code is searched for and written in CODIGO; if the two differed, each master login
// would append another row.
const QString kAdm = QStringLiteral("ADM");

// Replaces a password still kept in the clear by its hash. The login has succeeded already: when
// another workstation holds the row, the replacement waits for the next login.
void upgradePassword(data::Dataset &usuarios, const QString &typed)
{
    data::Field &pw = usuarios.fieldByName(QStringLiteral("PASSWORD"));
    if (IsPasswordHash(TrimBlanks(pw.asString())))
        return;
    // Trimmed because PasswordMatches trims what is typed before verifying; a hash made with the
    // outer blanks would refuse the same user next time.
    const QString hash = HashPassword(TrimBlanks(typed));
    try {
        usuarios.edit();
        pw.setAsString(hash);
        usuarios.post();
    } catch (const data::LockConflictError &) {
        // The conflict may come with the row already in edit. Cancelling drops the unsaved hash,
        // the clear password stays stored, and the login still succeeds. Other errors go on to the
        // caller.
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
    // An empty password is left empty: its hash would be a non-empty text and Enabled() would take
    // the login as set. The object returned below carries the value as it was read, since
    // Matches() accepts both forms.
    if (!password.isEmpty() && !IsPasswordHash(password) && settings.isWritable()) {
        settings.setValue(QLatin1String(PasswordKey), HashPassword(password));
        settings.sync();
    }
    return MasterLogin(name, password);
}

namespace {

// Empty means no override. The static is returned by reference so that SetSystemFile can assign
// it, and it is built on first use, whatever the order of static initialisation.
QString &systemFileOverride()
{
    static QString path;
    return path;
}

bool &overrideAdministrator()
{
    // Read only while the override path is set; otherwise the effective user id decides.
    static bool administrador = true;
    return administrador;
}

// The machine's administrator runs this process.
bool administrador()
{
    return systemFileOverride().isEmpty() ? ::geteuid() == 0 : overrideAdministrator();
}

// Nobody but the machine's administrator can have written `path`: owned by root and writable
// by its owner alone. A file named by the tests is trusted as it is.
bool writtenByAdministrator(const QString &path)
{
    if (!systemFileOverride().isEmpty())
        return true;
    struct stat st {};
    // stat follows symbolic links, so owner and mode are those of the target. A file that cannot
    // be examined counts as not written by the administrator.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // With owner 0, mode 0644 passes, 0664 fails on the group's write bit and 0646 on the others'
    // bit.
    return S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString MasterLogin::SystemFile()
{
    if (!systemFileOverride().isEmpty())
        return systemFileOverride();
    return QStringLiteral("/etc/xdg/Bravonetta/Bravonetta.conf");
}

void MasterLogin::SetSystemFile(const QString &path, bool administrador)
{
    systemFileOverride() = path;
    overrideAdministrator() = administrador;
}

MasterLogin MasterLogin::FromSystem()
{
    const QString path = SystemFile();
    // The default object has an empty name and password, so Enabled() is false and Matches()
    // refuses every login.
    if (!QFileInfo::exists(path) || !writtenByAdministrator(path))
        return MasterLogin();
    QSettings settings(path, QSettings::IniFormat);
    return FromSettings(settings);
}

bool MasterLogin::SystemWritable()
{
    const QFileInfo file(SystemFile());
    if (!administrador())
        return false;
    if (file.exists())
        return file.isWritable();
    // A file not made yet: the first folder of its path that exists must let us in.
    QFileInfo folder(file.absolutePath());
    // Climbs one parent at a time: if /etc/xdg/Bravonetta is missing, /etc/xdg is tried next. The
    // second condition ends the loop at the root, which is its own parent.
    while (!folder.exists() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    return folder.isDir() && folder.isWritable();
}

QString MasterLogin::SoloAdministrador()
{
    return QStringLiteral("El usuario maestro es de la instalación y se guarda en %1, que sólo puede modificar el "
                          "administrador del equipo.\r\nInicie el programa como administrador (root) con la opción "
                          "--usuario-maestro.")
        .arg(SystemFile());
}

void MasterLogin::WriteSystem(const QString &name, const QString &password)
{
    const QString path = SystemFile();
    if (!SystemWritable())
        throw Refusal(SoloAdministrador());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Refusal(QStringLiteral("No se puede crear la carpeta %1").arg(QFileInfo(path).absolutePath()));
    {
        // The inner block destroys the settings object, which can still write on destruction,
        // before the permissions are set.
        QSettings settings(path, QSettings::IniFormat);
        Write(settings, name, password);
        // Write() has already synced, so a failure to save shows in the status here.
        if (settings.status() != QSettings::NoError)
            throw Refusal(QStringLiteral("No se puede guardar el usuario maestro en %1").arg(path));
    }
    // Every user reads it to check the master login; only the administrator writes it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
}

void MasterLogin::Write(QSettings &settings, const QString &name, const QString &password)
{
    settings.setValue(QLatin1String(NameKey), name);
    settings.setValue(QLatin1String(PasswordKey), HashPassword(password));
    settings.sync();
}

bool MasterLogin::Matches(const QString &name, const QString &password) const
{
    // Without the Enabled() test, an unset master login would match an empty name typed with an
    // empty password.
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
        // This comes before the empty-table test, so the master login can also make ADM in a table
        // without rows. An ADM already there keeps its own password; only TIPO is changed, and
        // nothing is posted when it is 3 already.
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
        // locate() has moved to the row of the typed name, so the previous current user is put
        // back before refusing.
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
