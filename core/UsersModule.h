#pragma once
// The users window's data and rules, without the window: its own cursors on USR.dbf and
// ACCESOS.dbf (browsing users there never moves the program's current user), the working level
// of the logged-in user, and what each level may do.
//
// Levels: 3 administrator, 2 expert, 0 and 1 look only; 9 when no user exists yet (the first
// user of an empty system may do everything). An administrator (3 or 9) adds and deletes
// users, sets rights and changes a user's type, print right, secure access and reports folder;
// an expert edits and saves his own row only; below that nothing is written.
//
// Every refusal is a message through data::prompt() and a silent Abort, leaving the data as it
// was. Passwords are stored as salted hashes; the mail password goes to the desktop's secret
// store and never to the table.

#include "core/Rights.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <QObject>
#include <QString>

class TDMGeneral;

namespace core {

// The logged-in user: the current row of the program's users dataset.
struct UsuarioActual {
    bool hayUsuarios = false;
    QString codigo;
    QString nombre;
    int tipo = 0;
    bool imprimir = false;
    bool seguro = false;

    static UsuarioActual De(data::Dataset &usuarios);
    bool administrador() const { return !hayUsuarios || tipo == 3; }
};

// The print right: the logged-in user's LIMPRIMIR, or no user defined. Every print and preview
// path asks it; CompruebaPermisoImprimir refuses with a message and a silent Abort.
bool PuedeImprimir(data::Dataset &usuarios);
void CompruebaPermisoImprimir(data::Dataset &usuarios);

// The right to change and delete stored invoices: full access to "C&ontrol de Facturas..."
// with "&Facturación" reachable, or no user defined. Releasing a work report from its invoice
// and deleting a certification with its invoice both ask it.
bool PuedeModificarFacturas(TDMGeneral &dm);

// The key of a user's mail password in the secret store: per general database and user code.
QString ClaveCorreoKey(const data::Connection &general, const QString &codigo);

class UsersModule : public QObject {
public:
    // `general`: the general database. `logged`: the program's users dataset (its current row is
    // the logged-in user); refreshed after every save.
    UsersModule(data::Connection &general, data::Dataset &logged, QObject *parent = nullptr);
    ~UsersModule() override;

    data::Table *Usuarios = nullptr;      // order CODIGO
    data::Table *UsuariosAux = nullptr;   // order CODIGO, to test codes
    data::Table *Accesos = nullptr;       // detail of Usuarios on CODIGO, order CODIGO;MENU

    // Opens the datasets (an administrator sees every user, anyone else only himself), takes
    // the working level, and on an empty table starts a new user. Positions on the logged-in
    // user.
    void Open();
    void Close();

    int NivelUsuario() const { return m_nivel; }
    const UsuarioActual &Logged() const { return m_logged; }
    bool Administrador() const { return m_nivel >= 3; }
    // The shown user's type may be changed (not ADM, and only by an administrator).
    bool PuedeCambiarTipo();

    // New user (the row gets TIPO 0, not an operator, no secure access, print right on).
    void Nuevo();
    // The code edit was left with `typed`: the code the edit shows afterwards. An empty code
    // takes the first free "001", "002", ...; an existing code changes nothing; a new code goes
    // into a new row. An existing user's code is never changed.
    QString SalidaCodigo(const QString &typed);
    bool CodigoExiste(const QString &codigo);
    QString SiguienteCodigoLibre();

    // The password typed for the shown user (put in edit when needed); stored as its hash.
    void AsignaPassword(const QString &password);
    // The shown user's mail password in the secret store. Raises platform::SecretStoreError
    // with the reason when no store runs.
    void GuardaClaveCorreo(const QString &password);
    QString ClaveCorreo();

    // Save: posts a pending edit; when rights were changed and the user agrees, writes them
    // (all or nothing). Refreshes the program's users dataset.
    void Guardar(RightsTree *tree);
    // Delete the shown user with his rights, after the checks and the question.
    void Borrar();
    // Deletes every rights row of the shown user, after the question.
    void Inicializar();

    // The rights tree of the shown user over the classic menu.
    RightsTree ArbolPermisos(const std::vector<RightsMenuItem> &menu);

private:
    void refuse(const QString &text);
    void usuariosBeforeEdit(data::Dataset &ds);
    void usuariosBeforeInsert(data::Dataset &ds);
    void usuariosNewRecord(data::Dataset &ds);
    void usuariosBeforePost(data::Dataset &ds);
    void guardaBajoBloqueo(data::Dataset &ds);
    void usuariosBeforeCancel(data::Dataset &ds);
    void usuariosBeforeDelete(data::Dataset &ds);
    QString codigoActual();

    data::Connection &m_general;
    data::Dataset &m_loggedDataset;
    UsuarioActual m_logged;
    int m_nivel = 9;
    bool m_bajoBloqueo = false;   // the save's own post, made under the table lock
    std::unique_ptr<data::Table> m_check;   // every user, unfiltered: uniqueness and old values
};

} // namespace core
