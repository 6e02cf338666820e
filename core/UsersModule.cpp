/*
 * Decides what the logged-in user may do and maintains the user table, its menu rights and the
 * mail passwords kept in the secret store. Open() must run first: it fixes the level that the
 * later checks read and narrows the visible rows. Changes to a user then pass through the handlers
 * hooked to Usuarios, where a save runs in two passes, the second under the table lock. Rights and
 * mail passwords are tied to a user by code, so creating, cancelling and deleting users have to
 * keep them in step.
 */
#include "core/UsersModule.h"

#include "core/CodigoLibre.h"
#include "core/PasswordHash.h"
#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "platform/SecretStore.h"
#include "xbase/FilterText.h"

#include <QDir>

namespace core {

namespace {

// Reserved code: its row cannot be deleted or change type, and a second one is refused instead of
// being renumbered.
const QString kAdm = QStringLiteral("ADM");
const QString kSinPermisos = QStringLiteral("No tiene Permisos para realizar esta operación.");

} // namespace

// --- Logged-in user and print right ------------------------------------------------------------

UsuarioActual UsuarioActual::De(data::Dataset &usuarios)
{
    UsuarioActual u;
    // A closed or empty table leaves hayUsuarios unset, which the callers take as "no users
    // defined" and answer by setting no limits.
    if (!usuarios.active() || usuarios.isEmpty())
        return u;
    u.hayUsuarios = true;
    // Reads the row the dataset stands on, without searching, so the caller must have left it on
    // the logged-in user. The code is trimmed because it is later compared with other trimmed
    // codes.
    u.codigo = usuarios["CODIGO"].asString().trimmed();
    u.nombre = usuarios["NOMBRE"].asString();
    u.tipo = usuarios.fieldByName(QStringLiteral("TIPO")).asInteger();
    u.imprimir = usuarios.fieldByName(QStringLiteral("LIMPRIMIR")).asBoolean();
    u.seguro = usuarios.fieldByName(QStringLiteral("LSEGURO")).asBoolean();
    return u;
}

bool PuedeModificarFacturas(TDMGeneral &dm)
{
    if (!dm.Usuarios || !dm.Usuarios->active())
        return true;
    const UsuarioActual u = UsuarioActual::De(*dm.Usuarios);
    if (!u.hayUsuarios)
        return true;
    // Both conditions must hold: full access on the first entry and the second one enabled. The
    // texts are lookup keys, passed with their ampersands and dots, so they have to be spelled as
    // the rights know them.
    const UserRights rights = UserRights::Load(*dm.BravonettaGeneral, u.codigo);
    return rights.Level(QStringLiteral("C&ontrol de Facturas...")) >= AccesoTotal
           && rights.Enabled(QStringLiteral("&Facturación"));
}

bool PuedeImprimir(data::Dataset &usuarios)
{
    const UsuarioActual u = UsuarioActual::De(usuarios);
    return !u.hayUsuarios || u.imprimir;
}

// Leaves through Abort() when the right is missing, so callers need no result to test; they only
// have to call it before printing starts.
void CompruebaPermisoImprimir(data::Dataset &usuarios)
{
    if (PuedeImprimir(usuarios))
        return;
    data::prompt().error(kSinPermisos, data::caption::ErrorDatos);
    data::Abort();
}

QString ClaveCorreoKey(const data::Connection &general, const QString &codigo)
{
    // The folder is part of the key, so the same code in two databases has two passwords, and
    // moving a database leaves its stored passwords under the old key. cleanPath makes
    // "D:/datos//gen/" and "D:/datos/gen" one key; with code "001" it is
    // "correo/D:/datos/gen/001".
    const QString where = general.inMemory() ? QStringLiteral("memoria") : QDir::cleanPath(general.folder());
    return QStringLiteral("correo/") + where + QLatin1Char('/') + codigo.trimmed();
}

// --- The module ----------------------------------------------------------------------------------

UsersModule::UsersModule(data::Connection &general, data::Dataset &logged, QObject *parent)
    : QObject(parent), m_general(general), m_loggedDataset(logged)
{
    // Usuarios, UsuariosAux and m_check are separate cursors on the same file. m_check must stay
    // unfiltered and apart from the window, since the uniqueness checks move it freely and have to
    // see every user. Accesos follows the current row of Usuarios through CODIGO.
    Usuarios = new data::Table(general, QStringLiteral("USR.dbf"), QStringLiteral("Usuarios"), this);
    Usuarios->setIndexFieldNames(QStringLiteral("CODIGO"));
    UsuariosAux = new data::Table(general, QStringLiteral("USR.dbf"), QStringLiteral("UsuariosAux"), this);
    UsuariosAux->setIndexFieldNames(QStringLiteral("CODIGO"));
    Accesos = new data::Table(general, QStringLiteral("ACCESOS.dbf"), QStringLiteral("Accesos"), this);
    Accesos->setIndexFieldNames(QStringLiteral("CODIGO;MENU"));
    Accesos->setMasterSource(Usuarios, QStringLiteral("CODIGO"));
    m_check = std::make_unique<data::Table>(general, QStringLiteral("USR.dbf"), QStringLiteral("Usuarios"));
    m_check->setIndexFieldNames(QStringLiteral("CODIGO"));

    // Only Usuarios carries these handlers, so edits have to go through it to be checked; a post
    // made on UsuariosAux or m_check would pass none of the rules below.
    Usuarios->beforeEdit += [this](data::Dataset &ds) { usuariosBeforeEdit(ds); };
    Usuarios->beforeInsert += [this](data::Dataset &ds) { usuariosBeforeInsert(ds); };
    Usuarios->onNewRecord += [this](data::Dataset &ds) { usuariosNewRecord(ds); };
    Usuarios->beforePost += [this](data::Dataset &ds) { usuariosBeforePost(ds); };
    Usuarios->beforeCancel += [this](data::Dataset &ds) { usuariosBeforeCancel(ds); };
    Usuarios->beforeDelete += [this](data::Dataset &ds) { usuariosBeforeDelete(ds); };
}

UsersModule::~UsersModule() = default;

void UsersModule::Open()
{
    if (!m_loggedDataset.active())
        m_loggedDataset.open();
    m_logged = UsuarioActual::De(m_loggedDataset);
    // Without users the level is 9, above every limit tested here. Otherwise it is the user's
    // TIPO: below 2 nothing can be edited, from 2 the own row, from 3 users can also be deleted.
    m_nivel = m_logged.hayUsuarios ? m_logged.tipo : 9;
    m_check->open();

    Accesos->open();
    UsuariosAux->open();
    Usuarios->open();
    if (m_logged.hayUsuarios && m_logged.tipo != 3) {
        // Anyone but an administrator sees only himself.
        const QString filter = QString::fromStdString(xbase::filterEquals("CODIGO", m_logged.codigo.toStdString()));
        for (data::Table *t : {Usuarios, UsuariosAux}) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
    }
    if (Usuarios->isEmpty()) {
        // The level goes up before the append, because append() fires usuariosBeforeInsert, which
        // turns away anyone who is not an administrator.
        m_nivel = 9;
        Usuarios->append();
    } else if (m_logged.hayUsuarios) {
        Usuarios->locate(QStringLiteral("CODIGO"), {m_logged.codigo});
    }
}

void UsersModule::Close()
{
    // The logged-in user's dataset stays open, since it belongs to the caller and is only borrowed
    // here.
    for (data::Table *t : {Usuarios, UsuariosAux, Accesos})
        t->close();
    m_check->close();
}

// The handlers and commands carry on after a refuse() as if the condition had been met, so they
// rely on Abort() not returning.
void UsersModule::refuse(const QString &text)
{
    data::prompt().error(text, data::caption::ErrorDatos);
    data::Abort();
}

QString UsersModule::codigoActual()
{
    return (*Usuarios)["CODIGO"].asString().trimmed();
}

bool UsersModule::PuedeCambiarTipo()
{
    return Administrador() && codigoActual() != kAdm;
}

// --- Events --------------------------------------------------------------------------------------

void UsersModule::usuariosBeforeEdit(data::Dataset &ds)
{
    if (m_nivel < 2)
        refuse(kSinPermisos);
    if (!Administrador() && ds["CODIGO"].asString().trimmed() != m_logged.codigo)
        refuse(kSinPermisos);
}

void UsersModule::usuariosBeforeInsert(data::Dataset &)
{
    if (!Administrador())
        refuse(kSinPermisos);
}

void UsersModule::usuariosNewRecord(data::Dataset &ds)
{
    // A new user starts at the lowest type, with printing allowed; SalidaCodigo raises the type to
    // 3 for the administrator's code.
    ds.fieldByName(QStringLiteral("TIPO")).setAsInteger(0);
    ds.fieldByName(QStringLiteral("ISOPERARIO")).setAsBoolean(false);
    ds.fieldByName(QStringLiteral("LSEGURO")).setAsBoolean(false);
    ds.fieldByName(QStringLiteral("LIMPRIMIR")).setAsBoolean(true);
}

void UsersModule::usuariosBeforePost(data::Dataset &ds)
{
    // This handler runs twice per save. The first pass checks permissions, hashes the password and
    // sets the flag; the post made under the lock enters again here and does only the checks that
    // need the lock.
    if (m_bajoBloqueo) {
        guardaBajoBloqueo(ds);
        return;
    }
    const bool inserting = ds.state() == data::DatasetState::Insert;
    if (m_nivel < 2 || (inserting && !Administrador()))
        refuse(kSinPermisos);

    const QString codigo = ds["CODIGO"].asString().trimmed();
    if (codigo.isEmpty())
        refuse(QStringLiteral("El código de usuario no puede quedar en blanco"));
    if (!Administrador() && codigo != m_logged.codigo)
        refuse(kSinPermisos);

    if (!inserting) {
        // The edit buffer already holds the new values, so the stored ones are read through
        // m_check, freshly loaded and placed on the same record number.
        m_check->refresh();
        m_check->gotoBookmark(ds.recNo());
        const auto changed = [&](const char *field) {
            return ds.fieldByName(QLatin1String(field)).value() != m_check->fieldByName(QLatin1String(field)).value();
        };
        // The rights rows hang on the code: renaming a user would leave them behind.
        if ((*m_check)["CODIGO"].asString().trimmed() != codigo)
            refuse(QStringLiteral("El código de un usuario existente no se puede cambiar"));
        if (codigo == kAdm && changed("TIPO"))
            refuse(QStringLiteral("No se puede modificar el tipo de usuario del usuario Administrador"));
        if (!Administrador() && (changed("TIPO") || changed("LIMPRIMIR") || changed("LSEGURO") || changed("DIRINFORM")))
            refuse(QStringLiteral("Sólo un administrador puede cambiar el tipo de usuario, el acceso a imprimir, "
                                  "el acceso seguro o la carpeta de informes"));
    }

    // Never a password in the clear: whatever reached the field is replaced by its hash. The
    // hash is slow on purpose, so it is made before the table is locked.
    data::Field &pw = ds.fieldByName(QStringLiteral("PASSWORD"));
    const QString password = TrimBlanks(pw.asString());
    // AsignaPassword and earlier saves leave a hash in the field; hashing it again would make the
    // user's password stop matching. Blanks are trimmed in both places so that the same typed text
    // is hashed.
    if (!IsPasswordHash(password))
        pw.setAsString(HashPassword(password));

    // Another workstation may store a user between the look and the save: codes and names are
    // checked again, and the row written, while the table's lock is held. A new user's code
    // taken meanwhile gives way to the next free one, and the user is told.
    m_bajoBloqueo = true;
    // Clears the flag on every way out, including a refusal thrown during the locked post. Left
    // set, it would make the next save skip the permission and password steps.
    struct Fin {
        bool &flag;
        ~Fin() { flag = false; }
    } fin{m_bajoBloqueo};
    // The administrator's own code never passes to another number: a second ADM is refused.
    const auto siguiente = [this, codigo] { return codigo == kAdm ? kAdm : SiguienteCodigoLibre(); };
    // An existing row never gets another code, so it goes straight to the locked post. A new row
    // first tries the save that can move to a free code, and the plain post follows only when that
    // returns false.
    if (!inserting || !GuardaConCodigoLibre(ds, *m_check, QStringLiteral("CODIGO"), siguiente))
        ConBloqueoTabla(*m_check, [&ds] { ds.post(); });
}

// The last part of the save, run by the post made under the table lock.
void UsersModule::guardaBajoBloqueo(data::Dataset &ds)
{
    const bool inserting = ds.state() == data::DatasetState::Insert;
    const QString codigo = ds["CODIGO"].asString().trimmed();
    const QString nombre = ds["NOMBRE"].asString().trimmed();

    // Uniqueness against every user, whatever this window's filter shows.
    m_check->refresh();
    // Record numbers start at 1, so 0 matches no row and a new user is compared with all of them.
    // An edited row, say record 4, skips record 4 and so does not clash with itself.
    const uint32_t self = inserting ? 0 : ds.recNo();
    for (m_check->first(); !m_check->eof(); m_check->next()) {
        if (m_check->recNo() == self)
            continue;
        if ((*m_check)["CODIGO"].asString().trimmed() == codigo)
            refuse(QStringLiteral("Ya existe un usuario con el código ") + codigo);
        if ((*m_check)["NOMBRE"].asString().trimmed() == nombre)
            refuse(QStringLiteral("Ya existe un usuario con el nombre ") + nombre);
    }

    // A mail password an older version left in the table moves to the secret store, under the
    // code the row is saved with.
    data::Field &mail = ds.fieldByName(QStringLiteral("PASSGMAIL"));
    if (!mail.asString().isEmpty()) {
        try {
            // The store is written before the field is emptied: if the write throws, the password
            // stays in the row, the user is warned and the save goes on.
            platform::SecretStore::Write(ClaveCorreoKey(m_general, codigo), mail.asString());
            mail.setAsString(QString());
        } catch (const platform::SecretStoreError &e) {
            data::prompt().warn(QStringLiteral("La contraseña del correo sigue guardada en la tabla de usuarios. ") +
                                e.message());
        }
    }
}

void UsersModule::usuariosBeforeCancel(data::Dataset &ds)
{
    // Cancelling the edit of an existing user leaves his rights as they are.
    if (ds.state() != data::DatasetState::Insert)
        return;
    const QString codigo = ds["CODIGO"].asString().trimmed();
    // Rights written for the new row go with it; never those of an existing user of that code.
    if (!codigo.isEmpty() && !CodigoExiste(codigo))
        DeleteUserRights(m_general, codigo);
}

void UsersModule::usuariosBeforeDelete(data::Dataset &ds)
{
    // Repeats the tests of Borrar() so that a delete started directly on the dataset meets them
    // too.
    if (ds["CODIGO"].asString().trimmed() == kAdm)
        refuse(QStringLiteral("No se puede eliminar el usuario ADMINISTRADOR"));
    if (m_nivel < 3)
        refuse(QStringLiteral("No tiene permisos para realizar esta operación"));
}

// --- Commands ------------------------------------------------------------------------------------

void UsersModule::Nuevo()
{
    Usuarios->append();
}

bool UsersModule::CodigoExiste(const QString &codigo)
{
    // Refreshes first to see codes stored by other workstations, and searches m_check so that the
    // window's filter hides none. It moves that cursor, so callers cannot count on its position
    // afterwards.
    m_check->refresh();
    return m_check->locate(QStringLiteral("CODIGO"), {codigo.trimmed()});
}

QString UsersModule::SiguienteCodigoLibre()
{
    // Returns the lowest gap, not the highest code plus one: with 001, 002 and 004 in use it gives
    // 003. Codes are padded to three digits, so 7 is tried as "007".
    for (int n = 1; n <= 999; ++n) {
        const QString code = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!CodigoExiste(code))
            return code;
    }
    throw core::Refusal(QStringLiteral("No quedan códigos de usuario libres"));
}

QString UsersModule::SalidaCodigo(const QString &typed)
{
    // Typed text is normalised before any search: " adm1 " becomes "ADM".
    QString code = typed.trimmed().toUpper().left(3);
    // A free code proposed here goes into the new row even when another workstation takes it
    // a moment later: the save gives it the next free one then.
    const bool propuesto = code.isEmpty();
    if (propuesto)
        code = SiguienteCodigoLibre();
    const bool inserting = Usuarios->state() == data::DatasetState::Insert;
    if (code == kAdm && inserting)
        Usuarios->fieldByName(QStringLiteral("TIPO")).setAsInteger(3);
    // A typed code that already exists is only handed back, leaving Usuarios where it was; moving
    // to that user is up to the caller.
    if (!propuesto && CodigoExiste(code))
        return code;
    if (!Usuarios->editing())
        Usuarios->append();
    // Only a new row takes the code. While an existing user is being edited his code stays as it
    // is, since the save would refuse a change.
    if (Usuarios->state() == data::DatasetState::Insert)
        Usuarios->fieldByName(QStringLiteral("CODIGO")).setAsString(code);
    return code;
}

void UsersModule::AsignaPassword(const QString &password)
{
    // edit() fires usuariosBeforeEdit, so the permission check applies here as well. The hash is
    // only put in the field; it reaches the table with the next post.
    if (!Usuarios->editing())
        Usuarios->edit();
    Usuarios->fieldByName(QStringLiteral("PASSWORD")).setAsString(HashPassword(TrimBlanks(password)));
}

void UsersModule::GuardaClaveCorreo(const QString &password)
{
    const QString codigo = codigoActual();
    // The secret store is outside the dataset, so no handler guards it and the permissions are
    // tested here. The change takes effect at once: cancelling the row does not undo it.
    if (m_nivel < 2 || (!Administrador() && codigo != m_logged.codigo))
        refuse(kSinPermisos);
    if (codigo.isEmpty())
        refuse(QStringLiteral("El código de usuario no puede quedar en blanco"));
    if (password.isEmpty())
        platform::SecretStore::Remove(ClaveCorreoKey(m_general, codigo));
    else
        platform::SecretStore::Write(ClaveCorreoKey(m_general, codigo), password);
}

QString UsersModule::ClaveCorreo()
{
    const QString codigo = codigoActual();
    if (codigo.isEmpty())
        return {};
    return platform::SecretStore::Read(ClaveCorreoKey(m_general, codigo));
}

void UsersModule::Guardar(RightsTree *tree)
{
    if (m_nivel <= 1)
        return;
    // The row is settled before the rights are written, because the save can give a new user
    // another code; codigoActual() below then reads the final one.
    Usuarios->checkBrowseMode();
    // The question comes last in the condition, so it appears only to an administrator whose tree
    // has changes.
    if (tree && tree->Modified() && Administrador() &&
        data::prompt().confirm(QStringLiteral("¿ Desea guardar los permisos del usuario ?"))) {
        tree->Save(m_general, codigoActual());
        Accesos->refresh();
    }
    // The logged-in user may have changed his own row, so his dataset is read again.
    m_loggedDataset.refresh();
}

void UsersModule::Borrar()
{
    const QString codigo = codigoActual();
    if (codigo == kAdm)
        refuse(QStringLiteral("No se puede eliminar el usuario ADMINISTRADOR"));
    if (m_nivel < 3)
        refuse(QStringLiteral("No tiene permisos para realizar esta operación"));
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el Usuario ") + (*Usuarios)["NOMBRE"].asString() +
                                QStringLiteral("?")))
        return;
    if (Usuarios->editing())
        Usuarios->cancel();
    if (Usuarios->isEmpty())
        return;
    // Kept in a local because deleteRecord() takes the row away and the secret store key still
    // needs its code.
    const QString deleted = codigoActual();
    DeleteUserRights(m_general, deleted);
    Usuarios->deleteRecord();
    // By now the user and his rights are gone, so a failure here gives only a warning instead of
    // stopping the command.
    try {
        platform::SecretStore::Remove(ClaveCorreoKey(m_general, deleted));
    } catch (const platform::SecretStoreError &e) {
        data::prompt().warn(QStringLiteral("No se ha podido borrar la contraseña del correo del usuario. ") +
                            e.message());
    }
    m_loggedDataset.refresh();
}

void UsersModule::Inicializar()
{
    if (m_nivel < 3)
        refuse(kSinPermisos);
    if (!data::prompt().confirm(QStringLiteral("¿ Desea inicializar los permisos del usuario ?")))
        return;
    // Removes the stored rights but leaves the user; Accesos is refreshed so that it stops showing
    // the deleted rows.
    DeleteUserRights(m_general, codigoActual());
    Accesos->refresh();
}

RightsTree UsersModule::ArbolPermisos(const std::vector<RightsMenuItem> &menu)
{
    // The tree holds the rights of the user current at this moment, while Guardar() saves under
    // the one current then. Build a new tree whenever the selected user changes.
    return RightsTree(menu, UserRights::Load(m_general, codigoActual()));
}

} // namespace core
