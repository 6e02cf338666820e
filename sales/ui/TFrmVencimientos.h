#pragma once
// "Control de Vencimientos [Proveedores]" / "[Clientes]": the due dates of suppliers or of
// clients by bank and date, the pending ones at first; the paid mark ticked in the list, the
// entry behind a due date, filters by dates, by a row's date or account, the print of the
// listing and its export.

#include "core/ui/TMdiChild.h"

#include <QDate>
#include <QPointer>

class DBGrid;
class QCheckBox;
class QComboBox;
class QMdiArea;
class QMenu;
class QPushButton;
class TDMGeneral;

class TFrmVencimientos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmVencimientos(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmVencimientos() override;

    // The bank list, the account kind's due dates, the pending filter and the print menu.
    void Activa();
    void BancoCambiado();
    void PendientesClick();
    // "&Filtrar" with the dates chosen (the dialog asks them when not given).
    void Filtrar(const QDate &desde = QDate(), const QDate &hasta = QDate());
    void FiltroFecha();
    void FiltroCuenta();
    void CancelarFiltros();
    void Buscar();
    void AbreApunte();
    // The listing of catalogue row `nombre` (empty: the chooser asks) over the dates given
    // (invalid: the dialog asks).
    void Imprimir(const QString &nombre = QString(), const QDate &desde = QDate(), const QDate &hasta = QDate());
    void Exportar(const QString &carpeta = QString());
    QString Titulo() const;

    QString TipoCuenta = QStringLiteral("P");
    QDate FiltroDesde, FiltroHasta;

    QComboBox *NomBancCombo = nullptr;
    QCheckBox *PendientesChk = nullptr;
    DBGrid *VencimientosGrd = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *FiltroBtn = nullptr;
    QPushButton *CancelFiltroBtn = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *CerrarBtn = nullptr;
    QMenu *ImprimirMenu = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString bancoElegido() const;
    void menu(const QPoint &p);

    TDMGeneral &m_dm;
    // The narrowing by a row's date and account the print repeats.
    QList<QDate> m_fechas;
    QStringList m_cuentas;
};

// Makes the window for account kind `tipoCuenta` ("P" suppliers, "C" clients) or brings it
// forward for that kind.
bool MuestraVencimientos(QMdiArea *area, TDMGeneral &dm, const QString &tipoCuenta);

extern QPointer<TFrmVencimientos> FrmVencimientos;
