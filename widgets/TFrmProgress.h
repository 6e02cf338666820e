#pragma once
// The progress window of long jobs: a detail line, a bar and "&Cancelar".
// The window's Tag is the cancel mark: 0 while running, -1 once the user asked to stop.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFrmProgress(QWidget *parent = nullptr);

    int Tag = 0;
    QLabel *LineaDetalleLbl = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *CancelBtn = nullptr;

    // One step of a job: shows `detail`, moves the bar, lets pending messages through
    // and answers whether the job may go on (false once cancelled).
    bool Step(const QString &detail, int position);
    bool Cancelled() const { return Tag == -1; }

    static QString CancelledMessage() { return QStringLiteral("Operación Cancelada por el usuario"); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void reject() override;
};
