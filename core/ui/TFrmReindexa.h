#pragma once
// "Utilidades": the progress window of the rebuilds and of long budget operations.
// Tag is the cancel mark (-1: the user asked to stop).

#include "core/Servicios.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class TDMGeneral;
namespace data {
class Table;
}

class TFrmReindexa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReindexa(QWidget *parent = nullptr);

    int Tag = 0;
    QLabel *Label1 = nullptr;
    QLabel *TipoProcesoLbl = nullptr;
    QLabel *NomObraLbl = nullptr;
    QLabel *LineaDetalleLbl = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTimer *TimerAnimate = nullptr;

    // Advances the animation one frame (long operations call it directly too).
    void TimerAnimateTimer();
    int Frame() const { return m_frame; }
    static constexpr int kStopFrame = 31;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void reject() override;

private:
    class Animation;
    Animation *Animate = nullptr;
    int m_frame = 1;
};

// The one progress window of the running rebuild (null when none runs).
extern TFrmReindexa *FrmReindexa;

// Progress callbacks of the rebuilds: (Position, Total, FileName) -> go on?
// ReindexaProgress serves start-up; ReindexaFileProgress the reindex commands.
bool ReindexaProgress(int position, int total, const QString &fileName);
bool ReindexaFileProgress(int position, int total, const QString &fileName);

// --- The reindex commands of the main window ----------------------------------------------

// The works subsystem's service (core::servicios().obras.obraEnCurso, core/Servicios.h),
// under the name the commands have always used. The reports module's tables and whether a
// window belongs to a works come from the reports and works services too.
using core::ObraEnCursoReindex;
extern std::function<std::optional<ObraEnCursoReindex>()> &ObraEnCursoHook;

// (Position, Total, FileName) -> go on? The commands pass it to the rebuild.
using ReindexaCallback = std::function<bool(int position, int total, const QString &fileName)>;

// "Reindexar la obra en Curso...": rebuilds the current works' folder. Nothing to say at the
// end; a cancel says so through the callback.
void ReindexarObraEnCurso(TDMGeneral &dm, const ReindexaCallback &progress = ReindexaFileProgress);
// "Reindexar Todas las obras...": the template folder, then every works of the register whose
// folder exists under the data root. A cancel stops the folder being rebuilt; the closing
// message then names the works left half done instead of reporting success.
void ReindexarTodasLasObras(TDMGeneral &dm, const ReindexaCallback &progress = ReindexaFileProgress);
// "&Reindexar Ficheros Comunes...": the general database folder the program is connected to;
// afterwards no works of the register is left without ACTIVA. The other windows of the main
// area (clients, suppliers...) keep general tables open of their own: they are closed first,
// each asking its own save question; one that stays open stops the command, and it says which.
void ReindexarFicherosComunes(TDMGeneral &dm, const ReindexaCallback &progress = ReindexaFileProgress);

// Texts of the closing messages.
extern const QString kReindexOkComunes;      // "Proceso de Reindexación realizado correctamente"
extern const QString kReindexOkObras;        // "Proceso de reindexación realizado correctamente"
extern const QString kReindexCanceladoComunes;
extern const QString kReindexCanceladoObras;  // followed by one line per works left half done
