#pragma once
// TFrmDatos, the works navigator: a narrow MDI child at the left of the main window that owns
// the data module of one open works and the works card, budget and certification windows
// opened from it. Closing the navigator frees all of them; the other open works keep theirs.
//
// The works windows come from their own subsystems: each registers how it is made and bound
// (RegistraVentanaObra). AcCreaPantalla creates or brings forward the window of the current
// navigator; the openers (AcAbrir, AbrirNavegadorObra) run the whole opening sequence.
//
// What the navigator needs of the main window comes through TFrmDatosHost.

#include "core/ui/TMdiChild.h"
#include "works/TDMObra.h"

#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QMdiArea;
class TOutlook;
namespace data {
class Dataset;
}

// The main window's services the navigator and the works windows use. Defaults do nothing.
class TFrmDatosHost {
public:
    virtual ~TFrmDatosHost() = default;
    virtual QMdiArea *MdiArea() = 0;
    // Status bar (font "Segoe UI"): panels 0 and 1.
    virtual void SetStatusPanels(const QString &panel0, const QString &panel1) {}
    virtual void SetMainCaption(const QString &caption) {}
    // Makes the navigation bar visible and binds its record navigator.
    virtual void BindRecordNavigator(data::Dataset *ds) {}
    // The invoicing menu item "Por &Administración..." and the work-report button.
    virtual void ClickInvoicing() {}
    virtual void ClickWorkReports() {}
    // Whether those two lead anywhere yet (their windows exist); the side bar greys them out
    // otherwise.
    virtual bool InvoicingAvailable() const { return false; }
    virtual bool WorkReportsAvailable() const { return false; }
    virtual QString ProgramFolder() const;
    // The program's version text in a FileVersionText style (3 for captions, 2 for VER).
    virtual QString VersionText(int style) const;
};
void SetTFrmDatosHost(TFrmDatosHost *host);
TFrmDatosHost *tfrmDatosHost();

class TFrmDatos;

// How a works window is made and bound to a works module. `crea` makes the window (not yet
// shown); `enlaza` binds it to the works module (EnlazarFichaObra, DMObra := ...).
struct VentanaObra {
    std::function<TMdiChild *(TFrmDatos &navegador)> crea;
    std::function<void(TMdiChild &ventana, TDMObra *dm)> enlaza;
};
// Tag 0 works card, 1 budget window, 2 certification window. The subsystem that brings the
// window registers it from its main-window wiring; until then the commands and side-bar items
// that open it are disabled. An empty VentanaObra takes the registration back.
void RegistraVentanaObra(int tag, const VentanaObra &ventana);
bool VentanaObraRegistrada(int tag);
// Run after every registration (the main window's commands and open navigators follow it).
extern std::function<void()> VentanasObraCambiadas;
// The window of that kind created last (null when none is alive).
TMdiChild *UltimaVentanaObra(int tag);
// "Ficha_", "Presupuesto_", "Certificacion_".
QString PrefijoVentanaObra(int tag);

class TFrmDatos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmDatos(QWidget *parent = nullptr);
    ~TFrmDatos() override;

    QString CarpetaObra;   // key of the works (folder name, "c" in front when the module got it)
    QString CodigoObra;    // the works code (NUMP)
    QString RutaObra;      // full path of the works folder

    TOutlook *Outlook1 = nullptr;
    QLabel *NomObraLbl = nullptr;

    // The works module this navigator owns (null until AbrirObra succeeds).
    TDMObra *DMObra() const { return m_dm; }
    // Windows created for this navigator and still alive.
    QList<TMdiChild *> VentanasPropias() const;
    bool Posee(const QWidget *w) const;
    // Takes `w` as one of its windows: it is freed with the navigator.
    void Adopta(TMdiChild *w);

    // Side-bar items 1 to 6.
    void Outlook1ItemClick(int index);
    // The same for the main window's menu, 0-based; 5 closes without clearing the current works.
    void OvcLookOutBar1ItemClick(int index);
    // The navigator became the active window: the register and the main window follow its works.
    void FormActivate();
    // Shows the works key in the label and the main window's status bar and caption.
    void MuestraObra();
    // Greys out the side-bar items whose windows do not exist yet.
    void ActualizaOpciones();

    // Called by AbrirObra.
    void SetDMObra(TDMObra *dm) { m_dm = dm; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void dejaEnCurso();
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool cerrarVentanas();

    QPointer<TDMObra> m_dm;
    QList<QPointer<TMdiChild>> m_windows;
};

// The navigator created last; cleared when any navigator closes.
extern QPointer<TFrmDatos> FrmDatos;

// Adds a navigator (or any works window) to the main window's MDI area and shows it.
void MuestraEnArea(TMdiChild *w);

// Opens works folder `carpeta` in a new module owned by `navegador`. False when anything
// failed: the reason is shown, nothing of the works stays open or counted.
bool AbrirObra(TFrmDatos *navegador, const QString &carpeta);

// The opening sequence for the works register's current row; on success runs AcCreaPantalla
// with `tag` (-1: no window).
void AbrirNavegadorObra(int tag);

// Opens the works folder the explorer chose (`eligeCarpeta` shows it and returns the folder,
// empty when cancelled); then its works card.
// `tag` chooses the window opened with it (0 works card, 1 budget, 2 certification; others:
// none).
void AcAbrir(const std::function<QString()> &eligeCarpeta, int tag = 0);

// Creates or brings forward window `tag` of the current navigator (the active MDI child when
// it is a navigator, else FrmDatos). Other tags do nothing.
void AcCreaPantalla(int tag);

// Creates the list of live data modules once, refreshes it and shows it.
void AcVerDM();
