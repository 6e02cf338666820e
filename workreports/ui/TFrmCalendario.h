#pragma once
// "Calendario Laboral": one year of the work calendar, the non-working days of Calendari.dbf in
// bold; a double click records the day. Beside it the small list "Detalle de Dias No
// Laborables" (TFrmDetalleDias) of the year's days, where their names are typed and days
// corrected or deleted.
//
// The window reads the days through cursors of its own: the year shown is never a filter on
// the general module's calendar, which the labour pricing of every year reads.

#include "core/ui/TMdiChild.h"

#include <QDate>
#include <QPointer>
#include <memory>

class DBGrid;
class QCalendarWidget;
class QMdiArea;
class QSpinBox;
class QToolButton;
class TDMGeneral;
namespace data {
class Table;
}

class TFrmDetalleDias : public QWidget {
    Q_OBJECT
public:
    TFrmDetalleDias(data::Table *dias, QWidget *owner);
    DBGrid *GridDetalle = nullptr;
};

class TFrmCalendario : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmCalendario(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmCalendario() override;

    QSpinBox *AnyEdt = nullptr;
    QToolButton *VerArbreBtn = nullptr;
    QCalendarWidget *CalLaboral = nullptr;
    QPointer<TFrmDetalleDias> Detalle;

    int Anyo() const { return m_anyo; }
    // The year's days, as the list shows them.
    data::Table *Dias() const { return m_dias.get(); }

    void AnyEdtChange(int anyo);
    void CalLaboralDblClick();   // records the calendar's current day
    void VerDetalleClick(bool down);
    bool EsFestivo(const QDate &d) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void pintaFestivos();

    TDMGeneral &Dm;
    std::unique_ptr<data::Table> m_todos;   // every day, for recording
    std::unique_ptr<data::Table> m_dias;    // the year shown
    int m_anyo = 0;
    QList<QDate> m_negritas;
};

extern QPointer<TFrmCalendario> FrmCalendario;

TFrmCalendario *MuestraCalendario(QMdiArea *area, TDMGeneral &dm);
