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
//
// The transfers run on a thread of their own: the window (and the main program behind it)
// keeps answering while a server is slow or silent, and "Cancelar" stops a transfer at once.
// What the window does with a transfer's result runs back on its own thread.

#include "core/PimbrelFiles.h"
#include "updater/OnlineUpdate.h"
#include "updater/UpdateAccount.h"

#include <QDateTime>
#include <QDialog>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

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
    // A check or a download is under way on the transfer thread.
    bool Ocupada() const { return m_ocupada; }
    const core::TUpdate &Entrada() const { return m_entrada; }
    const QString &ProgramFolder() const { return m_programFolder; }
    // Where the main program lies when the updater runs on its own: beside the updater,
    // whatever data root the settings name (by default, the program folder).
    void setCarpetaEjecutable(const QString &folder);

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
    // Runs `trabajo` on the transfer thread with the flag that cancels it; `fin` then runs on
    // the window's thread with the error it raised (null when none). Nothing runs after the
    // window is gone.
    using Trabajo = std::function<void(const std::shared_ptr<const std::atomic_bool> &cancelar)>;
    void lanza(Trabajo trabajo, std::function<void(std::exception_ptr)> fin);
    // From the transfer thread: `f` runs on the window's thread.
    void enVentana(std::function<void()> f);
    void terminaComprobacion(std::exception_ptr error, const QByteArray &lista);
    void terminaDescarga(std::exception_ptr error, const QString &ruta);
    void muestraProgreso(qint64 received, qint64 total);
    void instala(const QString &installerName, const QString &version);
    updater::CuentaActualizacion leeCuenta();

    Programa m_programa;
    QString m_programFolder;
    QString m_exeFolder;
    Identidad m_identidad;
    core::TUpdate m_entrada;
    int m_cancelTag = 0;
    bool m_conectado = false;
    bool m_descargando = false;
    bool m_activada = false;
    bool m_cerrando = false;
    // The transfer thread and the flag that stops its transfer.
    std::thread m_hilo;
    std::shared_ptr<std::atomic_bool> m_cancelar;
    bool m_ocupada = false;
    // The cancel question of a download is on screen; the download's end waits for it.
    bool m_preguntando = false;
    bool m_descargaCancelada = false;
    std::function<void()> m_finPendiente;
};

// The main program's copy: created, shown modally under the hourglass, freed afterwards.
extern TFrmActualiza *FrmActualiza;

namespace updater {

// Opens the update window modally (main program). True when the user chose to install:
// the caller then closes the program in order, and the installer starts afterwards.
bool MuestraActualizacion(const QString &programFolder);

} // namespace updater
