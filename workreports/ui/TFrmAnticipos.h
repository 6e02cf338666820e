#pragma once
// "Control de Anticipos de Personal": the salary advances of one worker (ANTICIP.dbf) with
// their total, and the entry dialog "Datos de Anticipo" (TFrmEntradaAnticipo) where an advance
// is typed and its voucher printed.
//
// Opened from the worker card on that worker (the window stays on it) or from the menu, where
// the user chooses the worker.

#include "core/ui/TMdiChild.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class BarraEstadoDatos;
class DBGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class TDMGeneral;
namespace data {
class Table;
}
namespace report {
class Report;
}

class TFrmEntradaAnticipo : public QDialog {
    Q_OBJECT
public:
    TFrmEntradaAnticipo(TDMGeneral &dm, QWidget *parent = nullptr);

    // Shows the prepared voucher (tests replace it).
    static std::function<void(report::Report &, QWidget *parent)> VistaPrevia;

    QComboBox *MesDescuento = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr, *JustificanteBtn = nullptr;

    // Saves the advance being edited and previews its voucher.
    void JustificanteBtnClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &Dm;
};

class TFrmAnticipos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmAnticipos(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmAnticipos() override;

    // Shows the entry dialog (tests replace it); its result.
    static std::function<int(TFrmEntradaAnticipo &)> EjecutaEntrada;

    QLineEdit *CodiPersonal = nullptr;
    QPushButton *BuscaPersonalBtn = nullptr;
    QLabel *NomPersonal = nullptr;
    DBGrid *ControlPersonalGrd = nullptr;
    QPushButton *ImprimirBtn = nullptr, *CerrarBtn = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

    // The worker shown ("" before one is chosen).
    QString Trabajador() const { return m_codigo; }
    // Keeps the window on `codi` (opened from the worker card).
    void FijaTrabajador(const QString &codi);

    void CodiPersonalChange();
    bool CodiPersonalExit();   // false: unknown worker, box emptied
    void BuscaPersonal();
    // The entry dialog: on a new advance from the menu or New (`nuevo`), else on the current
    // one (a new one when the worker has none).
    void NouApuntClick(bool nuevo);
    void ActualizaTotal();
    // The list's choice of advances by deduction state (the grid's pop-up radio items).
    enum class Mostrar { Todo, Pendientes, Descontados };
    void FiltraAnticipos(Mostrar modo);
    Mostrar Mostrando() const { return m_mostrar; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &Dm;
    std::unique_ptr<data::Table> m_loc;   // LocAnticipos: the total's own cursor
    QString m_codigo;
    int m_nuevo = 0;
    Mostrar m_mostrar = Mostrar::Pendientes;
    void AplicaMostrar();
};

extern QPointer<TFrmAnticipos> FrmAnticipos;

// Shows the one advances window in `area`; with a code, fixed on that worker.
TFrmAnticipos *MuestraAnticipos(QMdiArea *area, TDMGeneral &dm, const QString &codigo = {});
