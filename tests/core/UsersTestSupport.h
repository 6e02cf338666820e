#pragma once
// A general database made from the table descriptors in a temporary folder, with the program's
// users dataset, for the login, users and rights tests. Rows are written as another program
// (or an older version) would, straight into the tables.

#include "support/TestDataRoot.h"
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "platform/SecretStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct GeneralDb {
    QTemporaryDir dir;
    std::unique_ptr<data::Connection> conn;
    std::unique_ptr<data::Table> usuarios;   // the program's current user is its current row
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    platform::MemorySecretStore secrets;
    platform::SecretStoreScope secretScope{secrets};

    GeneralDb()
    {
        bvtest::copyFolder(bvtest::templateGeneralDatabase(), dir.path());
        conn = std::make_unique<data::Connection>(dir.path());
        usuarios = std::make_unique<data::Table>(*conn, QStringLiteral("USR.dbf"), QStringLiteral("Usuarios"));
        usuarios->setIndexFieldNames(QStringLiteral("CODIGO"));
        usuarios->open();
    }

    // A user row as written by hand: `password` goes into the table as it stands.
    void addUser(const QString &codigo, const QString &nombre, const QString &password, int tipo,
                 bool imprimir = true, const QString &passGmail = {})
    {
        data::Table t(*conn, QStringLiteral("USR.dbf"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
        t.fieldByName(QStringLiteral("NOMBRE")).setAsString(nombre);
        t.fieldByName(QStringLiteral("PASSWORD")).setAsString(password);
        t.fieldByName(QStringLiteral("TIPO")).setAsInteger(tipo);
        t.fieldByName(QStringLiteral("LIMPRIMIR")).setAsBoolean(imprimir);
        t.fieldByName(QStringLiteral("LSEGURO")).setAsBoolean(false);
        t.fieldByName(QStringLiteral("ISOPERARIO")).setAsBoolean(false);
        t.fieldByName(QStringLiteral("PASSGMAIL")).setAsString(passGmail);
        t.post();
        usuarios->refresh();
    }

    void addRight(const QString &codigo, const QString &menu, int permiso, bool acceso)
    {
        data::Table t(*conn, QStringLiteral("ACCESOS.dbf"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
        t.fieldByName(QStringLiteral("MENU")).setAsString(menu);
        t.fieldByName(QStringLiteral("PERMISO")).setAsInteger(permiso);
        t.fieldByName(QStringLiteral("ACCESO")).setAsBoolean(acceso);
        t.post();
    }

    // Every rights row as "CODIGO|MENU|PERMISO|ACCESO", in key order.
    QStringList rights()
    {
        data::Table t(*conn, QStringLiteral("ACCESOS.dbf"));
        t.setIndexFieldNames(QStringLiteral("CODIGO;MENU"));
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(t.fieldByName(QStringLiteral("CODIGO")).asString(),
                            t.fieldByName(QStringLiteral("MENU")).asString())
                       .arg(t.fieldByName(QStringLiteral("PERMISO")).asInteger())
                       .arg(t.fieldByName(QStringLiteral("ACCESO")).asBoolean() ? QStringLiteral("T")
                                                                                : QStringLiteral("F"));
        return out;
    }

    // Makes `codigo` the program's current user.
    void loginAs(const QString &codigo)
    {
        usuarios->refresh();
        ASSERT_TRUE(usuarios->locate(QStringLiteral("CODIGO"), {codigo}));
    }

    QString field(const QString &codigo, const QString &name)
    {
        data::Table t(*conn, QStringLiteral("USR.dbf"));
        t.open();
        if (!t.locate(QStringLiteral("CODIGO"), {codigo}))
            return QStringLiteral("<no existe>");
        return t.fieldByName(name).asString();
    }
};
