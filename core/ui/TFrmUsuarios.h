#pragma once
// The users window: the users and, per user, the rights tree over the main window's classic
// menu. Data and rules live in core::UsersModule; this window shows them and passes on what
// the user does. Browsing here never moves the program's current user.

#include "core/Rights.h"
#include "core/UsersModule.h"
#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <map>
#include <memory>

class FormBinding;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmUsuarios : public TMdiChild {
    Q_OBJECT
public:
    // `general`: the general database; `usuarios`: the program's users dataset (its current row
    // is the logged-in user).
    TFrmUsuarios(data::Connection &general, data::Dataset &usuarios, QWidget *parent = nullptr);
    ~TFrmUsuarios() override;

    core::UsersModule &Module() { return *m_module; }
    int NivelUsuario() const { return m_module->NivelUsuario(); }
    bool PermisosModificados() const { return m_tree.Modified(); }
    const core::RightsTree &Arbol() const { return m_tree; }

    // Called when the window closes showing the logged-in user, with that user's print right
    // (the main window opens or closes its reports menu with it).
    std::function<void(bool imprimir)> AlCerrarImprimir;

    QLineEdit *NomEdt = nullptr;
    QLineEdit *CodigoEdt = nullptr;
    QTabWidget *Paginas = nullptr;
    QLineEdit *PasswordEdt = nullptr;
    QGroupBox *TipoUsuarioGrp = nullptr;
    QCheckBox *IsVendedor = nullptr;
    QCheckBox *AccesoSeguroChk = nullptr;
    QCheckBox *ImprimirChk = nullptr;
    QLabel *CarpetaLbl = nullptr;
    QLineEdit *InformesLocalEdt = nullptr;
    QComboBox *TipoUsuarioCombo = nullptr;
    QWidget *PermisosUsuario = nullptr;
    QTreeWidget *View = nullptr;
    QProgressBar *Progreso = nullptr;
    QPushButton *InicializarBtn = nullptr;
    QLineEdit *GmailEdt = nullptr;
    QLineEdit *PassGmailEdt = nullptr;
    QMenu *AccesoMenu = nullptr;
    QToolButton *NuevoBtn = nullptr;
    QToolButton *GuardarBtn = nullptr;
    QToolButton *BorrarBtn = nullptr;
    QToolButton *BuscaBtn = nullptr;
    QToolButton *ImprimirBtn = nullptr;
    QToolButton *SalirBtn = nullptr;

    void NuevoBtnClick();
    void GuardarBtnClick();
    void BorrarBtnClick();
    void BuscaBtnClick();
    void InicializarBtnClick();
    void CodigoEdtExit();
    // Sets a level (0 to 3) on the selected node of the rights tree, as the access menu does.
    void AsignaPermisoSeleccionado(int level);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void stateChanged();
    void afterScroll();
    void cargarArbol();
    void muestraArbol(const core::RightsTree &tree);
    void pintarArbol();
    void run(const std::function<void()> &command);

    std::unique_ptr<core::UsersModule> m_module;
    data::Dataset &m_logged;
    core::RightsTree m_tree;
    std::vector<QTreeWidgetItem *> m_items;   // by tree node
    FormBinding *m_form = nullptr;
    std::vector<QAction *> m_levelActions;
    bool m_enAlta = false;   // a new user is being added
};

extern QPointer<TFrmUsuarios> FrmUsuarios;

// Shows the users window (made once, restored when minimised).
TFrmUsuarios *MuestraUsuarios(QMdiArea *area, data::Connection &general, data::Dataset &usuarios);
