#pragma once
// "Control de Vencimientos": the client due dates of a company's sales invoices falling in a
// year, with their paid and receipt-printed marks; from a due date its invoice's due-date
// window, its receipt and the invoice itself; the list exported.

#include "core/ui/TMdiChild.h"

#include <QDate>
#include <QPointer>

class DBGrid;
class QComboBox;
class QMdiArea;
class QPushButton;
class QSpinBox;
class TDMGeneral;

class TFrmControlVencimientos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmControlVencimientos(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmControlVencimientos() override;

    void Selecciona();
    void IrAVencimientos();
    void ImprimirRecibo();
    void VerFactura();
    void Exportar(const QString &carpeta = QString());

    QDate Desde, Hasta;
    QSpinBox *AnyEdt = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    DBGrid *ControlVencimientosGrd = nullptr;
    QPushButton *CerrarBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void menu(const QPoint &p);
    QMdiArea *area() const;
    TDMGeneral &m_dm;
};

void MuestraControlVencimientos(QMdiArea *area, TDMGeneral &dm);

extern QPointer<TFrmControlVencimientos> FrmControlVencimientos;
