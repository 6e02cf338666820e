#pragma once
// "Parámetros de la Impresión": the modal dialog of print parameters that the report launcher
// shows before a budget report, with the frame of the report kind docked in RecDock (Tag 0:
// the budget options TImpPresupFrame; other kinds bring their own frames).

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Opciones": what a budget prints.
class TImpPresupFrame : public QFrame {
    Q_OBJECT
public:
    explicit TImpPresupFrame(QWidget *parent = nullptr);

    QLabel *NomInformeLbl = nullptr;
    QCheckBox *ImprimirPrecios = nullptr;
    QCheckBox *ImprimirMedicion = nullptr;
    QGroupBox *MostrarPreciosGrp = nullptr;
    QCheckBox *MaqChk = nullptr, *MatChk = nullptr, *MObraChk = nullptr, *IndChk = nullptr;
    QCheckBox *FechaPresChk = nullptr;
    QLabel *FechaPresentacionLbl = nullptr;
    QDateEdit *FechaPresentacionEdt = nullptr;
    QLineEdit *CapInicialEdt = nullptr;
    QLineEdit *CapFinalEdt = nullptr;

    // The title strip: one blank and the catalogue caption of the chosen report.
    void SetNombreInforme(const QString &nombre);
    void ImprimirPreciosClick();
    void FechaPresChkClick();
    // Opens the designer on the chosen report (double click on the title strip), when the user may.
    std::function<void()> DisenaInforme;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

class TFrmParamImp : public QDialog {
    Q_OBJECT
public:
    explicit TFrmParamImp(QWidget *parent = nullptr);

    // Kind of parameters: 0 budget.
    int Tag = 0;
    QDate FechaPresentacion;
    QWidget *RecDock = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

    // Docks the frame of the kind once; callers run it before showing to preset the frame.
    void FormActivate();
    // Docks a frame a subsystem brings for its own kind (Tag not 0), in place of the kind's.
    void DockFrame(QFrame *frame);
    QFrame *FrameParametros() const { return m_frame; }
    TImpPresupFrame *FramePresupuesto() const { return qobject_cast<TImpPresupFrame *>(m_frame); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QPointer<QFrame> m_frame;
};
