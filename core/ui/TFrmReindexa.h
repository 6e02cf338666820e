#pragma once
// "Utilidades": the progress window of the rebuilds and of long budget operations.
// Tag is the cancel mark (-1: the user asked to stop).

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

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
