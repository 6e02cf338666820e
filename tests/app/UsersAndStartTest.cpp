// The users window and the start's question, in the real program with real keys and clicks: a
// new user's code is proposed when its box is left empty, the rights chosen for a new user are
// stored with it and its tree starts from its own (full) rights; each user opens the window on
// himself, an expert changing nobody's rights; a typed name keeps its blanks and closing asks
// nothing; the question about the default VAT rates comes once per start, whatever the answer
// and however often the program comes back to the front.

#include "ShownProgram.h"
#include "UserInput.h"
#include "support/Screenshot.h"

#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmUsuarios.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "core/ui/NavigationBar.h"
#include "widgets/ActionRegistry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using apptest::clic;
using apptest::tecla;
using apptest::teclea;

namespace {

// The rights stored for `codigo`: "MENU=PERMISO" per row.
QStringList accesos(TDMGeneral &dm, const QString &codigo)
{
    data::Table t(*dm.BravonettaGeneral, "ACCESOS.dbf");
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        if (t["CODIGO"].asString().trimmed() == codigo && t["PERMISO"].asInteger() != 3)
            out << t["MENU"].asString().trimmed() + "=" + QString::number(t["PERMISO"].asInteger());
    return out;
}

QStringList usuarios(TDMGeneral &dm)
{
    data::Table t(*dm.BravonettaGeneral, "USR.dbf");
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t["CODIGO"].asString().trimmed() + " " + t["NOMBRE"].asString().trimmed();
    return out;
}

// The level the rights tree shows for each node.
QList<int> niveles(const TFrmUsuarios &w)
{
    QList<int> out;
    for (size_t i = 0; i < w.Arbol().Nodes().size(); ++i)
        out << w.Arbol().Level(int(i));
    return out;
}

// The program started as RunningProgram starts it, with logins on: `prepare` may write users
// into the root, and the login lets in the user of code `entra` (with no code, whoever the
// users table stands on: no user is defined yet).
struct ProgramWithLogins : RunningProgram {
    explicit ProgramWithLogins(data::Prompt &prompt, const std::function<void(bvtest::TestDataRoot &)> &prepare = {},
                               const QString &entra = {})
        : RunningProgram(
              prompt,
              [prepare](bvtest::TestDataRoot &root) {
                  apptest::fila(root.general(), "Config.DBF", {{"NUMERO", "001"}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0}});
                  if (prepare)
                      prepare(root);
              },
              {[](core::DbFileIni &ini) { ini.usr = QStringLiteral("1"); },
               [entra](StartUpOptions &o) {
                   o.login = [entra](TDMGeneral &dm) {
                       if (!entra.isEmpty())
                           EXPECT_TRUE(dm.Usuarios->locate(QStringLiteral("CODIGO"), {entra})) << entra.toStdString();
                       return 1;
                   };
               }})
    {
        if (session.main) {
            session.main->resize(1366, 768);
            session.main->show();
            settle();
        }
    }
    TFrmMain &main() { return *session.main; }
    TDMGeneral &dm() { return *session.general; }
    // The users window, from its menu entry.
    TFrmUsuarios &usuarios()
    {
        EXPECT_TRUE(main().Acciones->Trigger("Usuarios"));
        settle();
        EXPECT_TRUE(FrmUsuarios);
        return *FrmUsuarios;
    }
};

// The administrator ADM, the expert Ana (001, who may not print) and Luis (002), as their rows
// stand in the users table; `mas` writes more.
void tresUsuarios(bvtest::TestDataRoot &root)
{
    auto usuario = [&](const char *codigo, const char *nombre, int tipo, bool imprimir) {
        apptest::fila(root.general(), "USR.dbf", {{"CODIGO", codigo}, {"NOMBRE", nombre}, {"PASSWORD", "x"}, {"TIPO", tipo},
                                                   {"LIMPRIMIR", imprimir}, {"LSEGURO", false}, {"ISOPERARIO", false}});
    };
    usuario("ADM", "ADMINISTRADOR", 3, true);
    usuario("001", "ANA", 2, false);
    usuario("002", "LUIS", 3, true);
}

// The value of `campo` of user `codigo`, read from the file.
QString campoUsuario(TDMGeneral &dm, const QString &codigo, const char *campo)
{
    data::Table t(*dm.BravonettaGeneral, "USR.dbf");
    t.open();
    return t.locate("CODIGO", {codigo}) ? t[campo].asString() : QStringLiteral("<no existe>");
}

} // namespace

TEST(UsersWindow, ANewUsersCodeIsProposedAndTheRightsChosenForItAreItsOwn)
{
    data::ScriptedPrompt answers;
    ProgramWithLogins program(answers);
    ASSERT_TRUE(program.session.main);
    TDMGeneral &dm = program.dm();
    TFrmMain &main = program.main();
    ASSERT_TRUE(dm.LoginActivo);
    ASSERT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();

    TFrmUsuarios &w = program.usuarios();
    ASSERT_EQ(w.NivelUsuario(), 9);

    // The first user of the empty table: the name typed, the code box left empty with Tab.
    clic(w.NomEdt);
    teclea("Ana García");
    tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.CodigoEdt);
    tecla(Qt::Key_Tab);
    EXPECT_EQ(w.CodigoEdt->text(), "001");
    clic(w.GuardarBtn);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    ASSERT_EQ(usuarios(dm), QStringList{"001 Ana García"});

    // Ana loses the first entry of the menu; saved with its question.
    clic(w.Paginas->tabBar(), w.Paginas->tabBar()->tabRect(w.Paginas->indexOf(w.PermisosUsuario)).center());
    ASSERT_TRUE(w.View->isVisible());
    QTreeWidgetItem *primera = w.View->topLevelItem(0);
    QTreeWidgetItem *segunda = w.View->topLevelItem(1);
    ASSERT_TRUE(primera && segunda);
    const QString menuPrimera = w.Arbol().Nodes()[size_t(primera->data(0, Qt::UserRole).toInt())].menu.trimmed();
    const size_t nodoSegunda = size_t(segunda->data(0, Qt::UserRole).toInt());
    const QString menuSegunda = w.Arbol().Nodes()[nodoSegunda].menu.trimmed();
    ASSERT_TRUE(apptest::menuContextual(w.View->viewport(), " &Sin Acceso...", w.View->visualItemRect(primera).center()));
    EXPECT_EQ(w.Arbol().Level(primera->data(0, Qt::UserRole).toInt()), 0);
    answers.answer(data::Answer::Yes);
    clic(w.GuardarBtn);
    const QStringList guardar{"¿ Desea guardar los permisos del usuario ?", "Guardando permisos"};
    EXPECT_EQ(answers.texts(), guardar);
    answers.clear();
    ASSERT_TRUE(accesos(dm, "001").contains(menuPrimera + "=0")) << accesos(dm, "001").join('|').toStdString();

    // A new user: his tree shows his own rights, all of them, not Ana's.
    clic(w.NuevoBtn);
    ASSERT_EQ(w.Module().Usuarios->state(), data::DatasetState::Insert);
    EXPECT_EQ(niveles(w), QList<int>(qsizetype(w.Arbol().Nodes().size()), 3)) << "the tree shows the previous user's rights";

    // Read only on the second entry, chosen before his first save: stored with him.
    ASSERT_TRUE(apptest::menuContextual(w.View->viewport(), " Acceso &Solo Lectura...",
                                        w.View->visualItemRect(w.View->topLevelItem(1)).center()));
    clic(w.NomEdt);
    teclea("Luis Pardo");
    tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.CodigoEdt);
    tecla(Qt::Key_Tab);
    EXPECT_EQ(w.CodigoEdt->text(), "002");
    bvtest::Screenshot(main, "usuarios-nuevo-con-permisos");
    answers.answer(data::Answer::Yes);
    clic(w.GuardarBtn);
    EXPECT_EQ(answers.texts(), guardar);
    EXPECT_EQ(usuarios(dm), (QStringList{"001 Ana García", "002 Luis Pardo"}));
    // The entry and every entry under it (rights go by caption: another entry of the same
    // caption shares them), all read only, and none of Ana's.
    const QStringList guardados = accesos(dm, "002");
    const auto &nodos = w.Arbol().Nodes();
    for (size_t i = nodoSegunda; i < nodos.size() && (i == nodoSegunda || nodos[i].depth > nodos[nodoSegunda].depth); ++i)
        EXPECT_TRUE(guardados.contains(nodos[i].menu.trimmed() + "=1")) << nodos[i].menu.toStdString();
    for (const QString &g : guardados)
        EXPECT_TRUE(g.endsWith("=1")) << g.toStdString();
    EXPECT_TRUE(accesos(dm, "001").contains(menuPrimera + "=0"));
    EXPECT_FALSE(accesos(dm, "001").contains(menuSegunda + "=1"));
}

// Each user opens the window on himself: an expert sees his own row and tree and can change
// neither his rights nor anyone else; the administrator may add users, and his own rights page
// is not shown (he has every right), another user's is. Browsing never moves the program's
// current user.
TEST(UsersWindow, OpensOnTheLoggedUserWithHisTree)
{
    {
        data::ScriptedPrompt answers;
        ProgramWithLogins program(
            answers,
            [](bvtest::TestDataRoot &root) {
                tresUsuarios(root);
                apptest::fila(root.general(), "ACCESOS.dbf", {{"CODIGO", "001"}, {"MENU", "&Facturación"}, {"PERMISO", 0}, {"ACCESO", false}});
            },
            "001");
        ASSERT_TRUE(program.session.main);
        TFrmUsuarios &w = program.usuarios();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Mantenimiento de Usuarios"));
        EXPECT_EQ(w.NomEdt->text(), QStringLiteral("ANA"));
        EXPECT_EQ(w.CodigoEdt->text(), QStringLiteral("001"));
        EXPECT_FALSE(w.NuevoBtn->isEnabled());
        EXPECT_FALSE(w.BorrarBtn->isEnabled());
        EXPECT_FALSE(w.TipoUsuarioCombo->isEnabled());
        EXPECT_FALSE(w.InicializarBtn->isEnabled());
        apptest::pestana(w.Paginas, w.PermisosUsuario);
        ASSERT_GT(w.View->topLevelItemCount(), 0);
        // An expert cannot change rights: the tree's menu takes nothing from him.
        QTreeWidgetItem *primera = w.View->topLevelItem(0);
        apptest::menuContextual(w.View->viewport(), " &Sin Acceso...", w.View->visualItemRect(primera).center());
        EXPECT_FALSE(w.PermisosModificados());
        EXPECT_EQ(program.dm().Usuarios->fieldByName(QStringLiteral("CODIGO")).asString(), QStringLiteral("001"));
        bvtest::Screenshot(program.main(), "usuarios-experto");
    }
    data::ScriptedPrompt answers;
    ProgramWithLogins program(answers, tresUsuarios, "ADM");
    ASSERT_TRUE(program.session.main);
    TFrmUsuarios &w = program.usuarios();
    EXPECT_EQ(w.CodigoEdt->text(), QStringLiteral("ADM"));
    EXPECT_TRUE(w.NuevoBtn->isEnabled());
    EXPECT_FALSE(w.Paginas->isTabVisible(w.Paginas->indexOf(w.PermisosUsuario)));
    // The first user in code order, through the main window's navigator.
    apptest::pulsa(apptest::barraNavegacion(program.main()).First);
    ASSERT_EQ(w.CodigoEdt->text(), QStringLiteral("001"));
    EXPECT_TRUE(w.Paginas->isTabVisible(w.Paginas->indexOf(w.PermisosUsuario)));
    EXPECT_TRUE(w.TipoUsuarioCombo->isEnabled());
    EXPECT_EQ(program.dm().Usuarios->fieldByName(QStringLiteral("CODIGO")).asString(), QStringLiteral("ADM"));
}

// A new user typed key by key keeps the blank between the words of his name, and closing the
// window afterwards asks nothing.
TEST(UsersWindow, TypedNamesKeepTheirSpacesAndClosingSaysNothing)
{
    data::ScriptedPrompt answers;
    ProgramWithLogins program(answers, tresUsuarios, "ADM");
    ASSERT_TRUE(program.session.main);
    TFrmUsuarios &w = program.usuarios();
    clic(w.NuevoBtn);
    apptest::escribe(w.CodigoEdt, "010");
    EXPECT_EQ(w.CodigoEdt->text(), "010");
    clic(w.NomEdt);
    teclea("Ana García");
    EXPECT_EQ(w.NomEdt->text(), QStringLiteral("Ana García"));
    auto *direccion = w.findChild<QLineEdit *>(QStringLiteral("DIRECCION"));
    ASSERT_TRUE(direccion);
    apptest::escribe(direccion, "C/ Mayor 1");
    clic(w.GuardarBtn);
    EXPECT_EQ(campoUsuario(program.dm(), "010", "NOMBRE"), QStringLiteral("Ana García"));
    EXPECT_EQ(campoUsuario(program.dm(), "010", "DIRECCION").trimmed(), QStringLiteral("C/ Mayor 1"));
    EXPECT_EQ(w.NomEdt->text(), QStringLiteral("Ana García"));

    // Closed from the "Ventana" menu: nothing asked, no closed dataset reported.
    answers.clear();
    program.main().Acciones->Find("AcTancaFinestra")->trigger();
    settle();
    EXPECT_FALSE(FrmUsuarios);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QStringLiteral(" | ")).toStdString();
}

// The question about the default VAT rates: once, at the start. Neither "No", nor the program
// coming back to the front, nor the company window that "Sí" opens bring it back.
TEST(StartQuestions, TheVatQuestionIsAskedOncePerStart)
{
    const QString pregunta = "No se han definido los tipos de IVA por defecto.";
    for (const data::Answer respuesta : {data::Answer::No, data::Answer::Yes}) {
        data::ScriptedPrompt answers;
        for (int i = 0; i < 8; ++i)
            answers.answer(respuesta);
        RunningProgram program(answers);
        ASSERT_TRUE(program.session.main);
        TFrmMain &main = program.main();
        main.resize(1366, 768);
        main.show();
        settle();
        // The user goes to another program and back, twice, as the desktop tells it.
        for (int i = 0; i < 2; ++i) {
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            settle();
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
            settle();
        }
        const QStringList vistas = answers.texts().filter(pregunta);
        EXPECT_EQ(vistas.size(), 1) << (respuesta == data::Answer::Yes ? "Sí: " : "No: ")
                                    << answers.texts().join(" | ").toStdString();
        if (respuesta == data::Answer::Yes) {
            bool empresa = false;
            for (QMdiSubWindow *s : main.MdiArea->subWindowList())
                empresa = empresa || s->isVisible();
            EXPECT_TRUE(empresa) << "Sí opens the company window";
        }
        for (QMdiSubWindow *s : main.MdiArea->subWindowList())
            s->close();
        settle();
    }
}
