#pragma once
// TFrmMain, the main window (FrmMain): the MDI frame every other window of the program
// lives in. It carries the menu bar and tool bars (every entry an action of one registry),
// the shared navigation bar, the status bar BarraEstado, the wallpaper, the open-works
// count, the close sequence with its clean-up, and the change of user.
//
// Commands whose windows are not part of the program yet are registered, shown and
// disabled; the subsystem that brings a window enables its command through the registry:
//
//     FrmMain->EnableCommand("Clientes", [] { ShowMdiChild(...); });

#include "core/ui/TFrmMainStatusBar.h"
#include "widgets/ActionRegistry.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;
class NavigationBar;
class TDMGeneral;
class TMDIWallpaper;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- Switches other windows read --------------------------------------------------
    bool SoloAlmacen = false;
    bool SinAvisosBD = false;
    int ObrasAbiertas = 0;
    QString RutaTapiz;
    QString TextoPila;
    QString VersionWindows;

    // --- Components ---------------------------------------------------------------------
    QMdiArea *MdiArea = nullptr;
    ActionRegistry *Acciones = nullptr;
    QToolBar *OpcionesBar = nullptr;
    NavigationBar *DBNavegacionBar = nullptr;
    QToolBar *MantenimientosBar = nullptr;
    QToolBar *AuxiliaresBar = nullptr;
    QToolBar *MenuPartes = nullptr;
    QToolBar *AlmacenBar = nullptr;
    TBarraEstado *BarraEstado = nullptr;
    TMDIWallpaper *Tapiz = nullptr;
    QMenu *CuentasMenu = nullptr;
    QMenu *VencimientosMenu = nullptr;
    QMenu *AlmacenMenu = nullptr;
    QMenu *OfertasMenu = nullptr;
    QMenu *PersonalMenu = nullptr;
    // The classic menu: never shown; its entries carry the users' rights.
    QMenu *MenuPrincipal = nullptr;

    // A top-level menu of the menu bar by its caption ("&Archivo"), or null.
    QMenu *TopMenu(const QString &caption) const;
    // An entry of the classic menu by its component name ("Reindexacin1"), or null.
    QAction *ClassicItem(const QString &name) const;
    // Entries added under "&Informes" from the report catalogue.
    QList<QAction *> ReportEntries() const { return m_reportEntries; }
    // Commands that gave up their listed shortcut to a narrower command of the window
    // (command, the one that kept the key).
    QList<QPair<QString, QString>> ShortcutsGivenUp() const { return m_shortcutsGivenUp; }

    // Gives a registered command its handler and enables it; a null handler disables it
    // again. An id no command has raises std::logic_error.
    void EnableCommand(const QString &id, std::function<void()> handler);
    // The command's Tag: callers of a shared command (AcCreaPantalla) set it, then trigger it.
    int CommandTag(const QString &id) const;
    void SetCommandTag(const QString &id, int tag);

    // --- Behaviour ----------------------------------------------------------------------
    // The status bar's first two panels show the general connection (kind and folder), as
    // at the start and again once no works names them.
    void MuestraConexion();
    // Recounts the open works and enables what depends on them.
    void ActivaMenus();
    // The warehouse-only mode of the "-A" switch.
    void ActivaSoloAlmacen();
    // The VAT question of an activation; true when it was asked.
    bool FormActivate();
    // The close query; true when the program may close (every child closed, files cleaned).
    bool FormCloseQuery();
    void BorraFicherosTemporalesExecute();
    // Change of user (a double click on the status bar).
    void BarraEstadoDblClick();
    // Applies the current user's rights to every command (the users' rights set it), and
    // closes the menus they leave with nothing to open.
    void AplicaPermisos();
    void CierraMenusSinPermiso();
    // The calculator on the focused field: its value goes in, the accepted result comes back.
    void CalculadoraBtnClick();
    // The wallpaper command, the about box and the release notes.
    void ToolButton1Click();
    void Acercade1Click();
    void Notasalaversin1Click();
    void Barrade1Click(int tag);
    // "Comprobar Integridad..." and "Enviar Obra a Soporte...", modal.
    void ComprobarIntegridad1Click();
    void EnviarObraaSoporte1Click();
    // The reindex commands: the works in course, every works, the general tables.
    void Reindexacin1Click();
    void ReindexarTodaslasobras1Click();
    void ReindexarFicherosComunes1Click();
    void TileHorizontal();
    void TileVertical();

    // Hook of the program: the login (1 accepted, 2 cancelled).
    static std::function<int(TDMGeneral &)> LoginHook;

    // The settings store of the window placement and the wallpaper.
    QString SettingsApplication() const;
    void SavePlacement();
    void RestorePlacement();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;

private:
    void buildGeneralActions();
    void buildMenuBar();
    void buildToolBars();
    void buildDropDownMenus();
    void buildClassicMenu();
    void buildReportEntries();
    void FormCreate();
    void updateUserPanel();
    QToolButton *addButton(QToolBar *bar, const QString &name, const QString &actionId);
    QToolButton *addPlainButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint,
                                std::function<void()> handler);
    QToolButton *addMenuButton(QToolBar *bar, const QString &name, const QString &hint, QMenu *menu);
    QAction *command(const QString &id, const QString &caption, const QString &shortcut,
                     std::function<void()> handler, const QString &scope = QString());

    TDMGeneral &m_dm;
    QHash<QString, QMenu *> m_topMenus;
    QHash<QString, QAction *> m_classic;
    QHash<QString, std::shared_ptr<std::function<void()>>> m_handlerSlots;
    QList<QAction *> m_reportEntries;
    QList<QPair<QString, QString>> m_shortcutsGivenUp;
    bool m_closing = false;
    bool m_closeAccepted = false;
    bool m_activated = false;
};

extern QPointer<TFrmMain> FrmMain;
