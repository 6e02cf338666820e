#pragma once
// "Control de Coste - Personal": one worker's labour lines of one calendar month, his normal
// and extra hours (at most 8 normal hours a day), diets, fixed pay and the advances due that
// month, and what he is to be paid. A line opens its work report.

#include "core/ui/TMdiChild.h"
#include "workreports/ControlPersonal.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QCalendarWidget;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmControlPersonal : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmControlPersonal(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmControlPersonal() override;

    QLineEdit *CodiPersonal = nullptr;
    QToolButton *BuscaPersonalBtn = nullptr;
    QLabel *NomPersonal = nullptr;
    QCalendarWidget *Calendari = nullptr;
    QPlainTextEdit *TrabajoMemo = nullptr;
    DBGrid *ControlPersonalGrd = nullptr;
    QLabel *TotHNLbl = nullptr, *TotalHNLbl = nullptr, *TotHELbl = nullptr, *TotalHExtLbl = nullptr, *TotHorasLbl = nullptr,
           *TotaHorasLbl = nullptr, *Dietas = nullptr, *TotDietaLbl = nullptr, *AnticiposLbl = nullptr, *TotaCobrarLbl = nullptr;
    QDoubleSpinBox *ValorHNEdt = nullptr, *ValHExtEdt = nullptr, *PrecioDieta = nullptr, *MejorasEdt = nullptr;
    QCheckBox *CalculHNChk = nullptr;
    QPushButton *CerrarBtn = nullptr, *ImprimirBtn = nullptr;

    // The worker typed or chosen: his month computed (an unknown code is told and the box emptied).
    void EligeTrabajador(const QString &codigo);
    // The month of the calendar: reloaded when it is another month (or none is shown yet).
    void CalendariChange();
    // A price, the fixed pay or the tick changed: the amounts again from the kept hours.
    void Recalcula();
    // The current line's report in the work-report window; a line without report may be deleted.
    void AbreLinea();
    // "&Imprimir" (Ctrl+F12): the chooser on the labour-cost listings, then the worker's month.
    void Imprimir();
    const workreports::ControlMes &Mes() const { return m_mes; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void muestra();
    TDMGeneral &m_dm;
    // Set while the window is destroyed: a box left as it goes starts nothing.
    bool m_cerrando = false;
    std::unique_ptr<data::Table> m_lineas;
    workreports::ControlMes m_mes;
    QString m_codigo;
    int m_anyo = 0, m_mesNum = 0;
    bool m_cargando = false;
};

extern QPointer<TFrmControlPersonal> FrmControlPersonal;

namespace workreports {
TFrmControlPersonal *MuestraControlPersonal(QMdiArea *area, TDMGeneral &dm);
} // namespace workreports
