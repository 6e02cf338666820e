#pragma once
// TFrmActualiza, "Actualización On Line": asks the update server which version of the
// program is current, compares it with the installed one, downloads the installer and
// starts it. The main program opens it modally from its menu and checks on a timer; the
// updater program Actualizar is this window alone, checking when "Comprobar" is pressed.
//
//     TFrmActualiza w(TFrmActualiza::Programa::Actualizador, programFolder);
//     w.show();   // the updater program's main window
//
// A downloaded installer is started only after its signed entry and its hash are checked
// (updater/OnlineUpdate.h); in the main program only once the program has closed in order.

#include "core/PimbrelFiles.h"
#include "updater/OnlineUpdate.h"
#include "updater/UpdateAccount.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;

class TFrmActualiza : public QDialog {
    Q_OBJECT
public:
    enum class Programa {
        Principal,    // opened from the main program's menu
        Actualizador, // the updater program's only window
    };
    // The program being updated: its name, its version words and its file date.
    struct Identidad {
        QString nombre;
        uint32_t versionMS = 0;
        uint32_t versionLS = 0;
        QDateTime fecha;
    };

    TFrmActualiza(Programa programa, const QString &programFolder, QWidget *parent = nullptr);
    ~TFrmActualiza() override;

    // --- Controls -----------------------------------------------------------------------
    QLabel *TituloLbl = nullptr;
    QLabel *DescripcionLbl = nullptr;
    QTextEdit *Memo1 = nullptr;
    QWidget *DetallesPnl = nullptr;
    QLabel *CurrBytesLbl = nullptr;
    QLabel *TotalBytesLbl = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *ComprobarBtn = nullptr;
    QPushButton *ActualizarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTimer *Timer1 = nullptr;

    // The cancel state: 0 idle, -1 a cancel asked for while connected, 9 the button closes.
    int CancelTag() const { return m_cancelTag; }
    // True between a check that ran to its end and the end of a download.
    bool Conectado() const { return m_conectado; }
    const core::TUpdate &Entrada() const { return m_entrada; }
    const QString &ProgramFolder() const { return m_programFolder; }

    // --- Handlers -----------------------------------------------------------------------
    void FormActivate();
    void Timer1Timer();
    void ComprobarBtnClick() { Timer1Timer(); }
    void ActualizarBtnClick();
    void CancelBtnClick();

    // --- What the window reaches outside itself (the tests put their own) ------------------
    // The running main program's identity (main program only).
    std::function<Identidad()> IdentificaPrograma;
    // The update server's account, read before each connection.
    std::function<updater::CuentaActualizacion()> LeeCuenta = updater::LeeCuentaActualizacion;
    // Starts a program; empty: core::StartProgram.
    updater::StartFunction Arranca;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void log(const QString &line);
    bool descargaProgreso(qint64 received, qint64 total);
    void instala(const QString &installerName, const QString &version);

    Programa m_programa;
    QString m_programFolder;
    Identidad m_identidad;
    core::TUpdate m_entrada;
    int m_cancelTag = 0;
    bool m_conectado = false;
    bool m_descargando = false;
    bool m_activada = false;
    bool m_cerrando = false;
};

// The main program's copy: created, shown modally under the hourglass, freed afterwards.
extern TFrmActualiza *FrmActualiza;

namespace updater {

// Opens the update window modally (main program). True when the user chose to install:
// the caller then closes the program in order, and the installer starts afterwards.
bool MuestraActualizacion(const QString &programFolder);

} // namespace updater
