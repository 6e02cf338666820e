#pragma once
// "Resumen Comparativo Presupuesto": the summary of one budget of an open works. The
// closing lines and the budget total on the left, the chapters with their totals and share
// of the budget in a grid, and the cost per square metre of built surface, in euros and
// pesetas, overall and per chapter. The built surface is edited from here (surfaces dialog).
// Made, filled and shown modally by MuestraResumenPresup (the budget window's summary).

#include <QDialog>
#include <QHash>
#include <QPointer>

class DBGrid;
class FormBinding;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDMObra;
namespace data {
class Table;
}

class TFrmResumenPresup : public QDialog {
    Q_OBJECT
public:
    // The summary of budget `numPre` of the works `dm`.
    TFrmResumenPresup(TDMObra &dm, const QString &numPre, QWidget *parent = nullptr);
    ~TFrmResumenPresup() override;

    QPlainTextEdit *Resumen = nullptr;
    QPlainTextEdit *Valores = nullptr;
    // The budget total with its closing concepts; the total per square metre (0 without surface).
    double TotalPresup = 0;
    double RepercusionM2 = 0;

    data::Table *LocPresup = nullptr;
    DBGrid *Grid = nullptr;
    QLineEdit *TotalSupEdt = nullptr;
    QToolButton *DetalleSupBtn = nullptr;
    QLabel *RepM2 = nullptr;
    QLabel *Repm2Pta = nullptr;
    QPushButton *AceptarBtn = nullptr;

    // Fills the summary lines from the budget window's total text and the concepts.
    void Rellena(const QString &totalTexto);
    // The per-square-metre figures from TotalPresup and the built surface.
    void Activa();
    void DetalleSupBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void calcula(data::Table &ds);

    TDMObra &m_dm;
    QString m_numPre;
    FormBinding *m_ficha = nullptr;
    QHash<QString, double> m_totales;
    QHash<uint32_t, int> m_posiciones;
    double m_importe = 0;
};

// The budget window's summary: fills and shows the summary of budget `numPre` modally.
void MuestraResumenPresup(TDMObra &dm, const QString &numPre, const QString &totalTexto, QWidget *parent);
