#pragma once
// "Iniciando Aplicación...": the splash shown while the program starts. Its line InfoScreen
// and its gauge follow the general module's progress while the datasets open.

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(const QString &title, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *InfoScreen = nullptr;
    QLabel *Derechos = nullptr;
    QProgressBar *Gauge1 = nullptr;

    void SetInfo(const QString &text);
    void SetGaugeMaximum(int maximum);
    void GaugeStep();

private:
    QElapsedTimer m_painted;
    QElapsedTimer m_gaugePainted;
    int m_steps = 0;
};

extern TFrmSplash *FrmSplash;
