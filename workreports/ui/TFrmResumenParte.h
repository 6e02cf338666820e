#pragma once
// "Resumen del Parte de Obra": the cost and sale totals of one work report by kind of line, the
// change of its key (works, project, type, date) with the merge into a report that already has
// the new key, the rebuild of its totals ("&Recalculo") and its release from the invoice that
// bills it ("Liberar"). Modal; made only through workreports::MuestraResumenParte.

#include "core/ServiciosPartes.h"
#include "workreports/ResumenParte.h"

#include <QDate>
#include <QDialog>
#include <QVector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmResumenParte : public QDialog {
    Q_OBJECT
public:
    // On report `numPart`; `proyectos` fills the project selector.
    TFrmResumenParte(TDMGeneral &dm, int numPart, const QVector<ProyectoObra> &proyectos, QWidget *parent = nullptr);

    QLabel *NombreObra = nullptr, *NumObra = nullptr, *DBText1 = nullptr, *FechaLbl = nullptr, *NumPartLbl = nullptr;
    QToolButton *CambioObraBtn = nullptr, *CambiaFechaBtn = nullptr;
    QComboBox *NumResumPresupCombo = nullptr, *TipoBombo = nullptr;
    QLabel *TotMOBCost = nullptr, *TotMOBFact = nullptr, *TotMatCost = nullptr, *TotMatFact = nullptr,
           *TotMAUXCost = nullptr, *TotMAUXFact = nullptr, *TOTIndCost = nullptr, *TotIndFact = nullptr,
           *TOTALCOST = nullptr, *TOTALFACT = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPushButton *RecalculoBtn = nullptr, *LiberarBtn = nullptr, *BitBtn1 = nullptr;

    // Selection mode: a supply window picks a report key; project and type changes and the
    // recalculation do nothing.
    bool Seleccion = false;
    // The works search of the works change; tests answer it (empty: cancelled).
    static std::function<QString(TDMGeneral &dm, QWidget *parent)> EligeObra;

    void MuestraTotales(const workreports::TotalesParte &t);
    // The report's key and number as it stands now.
    workreports::ClaveParte Clave() const { return m_clave; }
    int NumParte() const { return m_num; }
    // The key picked in selection mode: the report's, with the type and project selectors' values.
    workreports::ClaveParte ClaveElegida() const;
    bool Cambiado() const { return m_cambiado; }

    void CambiaFechaBtnClick();
    void CambioObraBtnClick();
    void NumResumPresupComboExit();
    void TipoBomboExit();
    void RecalculoBtnClick();
    void LiberarBtnClick();
    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Reads the report's header again (after a change).
    void leeCabecera();
    void llenaProyectos(const QVector<ProyectoObra> &proyectos, const QString &numPre);
    // Runs the key change to `destino`; true when it was applied.
    bool aplica(const workreports::ClaveParte &destino, bool anadeTexto);
    workreports::ClaveParte claveSeleccionada() const;

    TDMGeneral &m_dm;
    int m_num = 0;
    workreports::ClaveParte m_clave;   // the recorded key
    bool m_fact = false;
    bool m_cambiado = false;
};

namespace workreports {

// Who shows the summary and what it passes.
struct OrigenResumen {
    // The totals the caller shows, for a report without a totals row (the work-report window).
    const TotalesParte *totales = nullptr;
    // The caller's project list and whether its project box may be used.
    QVector<ProyectoObra> proyectos;
    bool proyectoActivo = false;
    bool seleccion = false;
};

struct ResultadoResumen {
    bool aceptado = false;
    bool cambiado = false;
    int numParte = 0;
    ClaveParte clave;   // the key shown when the summary closed
};

// The summary of the report on which dm.Partes stands; afterwards dm.Partes stands on the
// report as it now is (the one the lines went to after a merge).
ResultadoResumen MuestraResumenParte(QWidget *parent, TDMGeneral &dm, const OrigenResumen &origen);

} // namespace workreports
