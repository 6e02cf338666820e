#pragma once
// "Esquema de Obra": one budget of the current works as a flat list of its rows in outline
// order, alone ("Presupuesto Completo") or against its certification ("Comparativa
// Presupuesto - Certificacion"). From here the outline goes to a workbook, rows are edited in
// the expert mode, and the items' positions are renumbered after the outline order.
//
// The window reads the works folder through datasets of its own (no budget rules run on
// them); the works module of the current works lends its sums (works/EsquemaPresupuesto.h).

#include "core/ui/TMdiChild.h"
#include "works/EsquemaPresupuesto.h"

#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QAction;
class TDMGeneral;
class TDMObra;

namespace data {
class Table;
}

class TFrmCapitulosPartidas : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmCapitulosPartidas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmCapitulosPartidas() override;

    // --- Components ---
    QLabel *PresupuestoLbl = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QToolButton *BuscaBtn = nullptr;
    QLabel *DBText1 = nullptr;
    QComboBox *TipoEsquemaCombo = nullptr;
    QToolButton *ExportaXLSBtn = nullptr;
    QToolButton *ExpertBtn = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    DBGrid *EsquemaGrd = nullptr;
    DBGrid *EsquemaCertGrd = nullptr;
    QLabel *Panel2 = nullptr;
    QMenu *EsquemaPopUp = nullptr;
    QAction *ElegirColumnas = nullptr, *SeparadorExperto = nullptr, *Partida1 = nullptr;

    // --- Datasets of the window ---
    std::unique_ptr<data::Table> Presupuesto, Certificacion, LocPresup;

    // Points the datasets at the current works (its module must be open); raises the
    // database errors of a missing works or folder.
    void FormActivate();
    void NumPresupComboChange();
    void BuscaBtnClick();
    void TipoEsquemaComboChange();
    void ExpertBtnClick();
    void Partida1Click();
    void SpeedButton1Click();
    void ExportaXLSBtnClick();

    TDMObra *DMObra() const { return m_obra; }
    QString NumPresup() const;

    // Chooses the folder the workbook goes to (a folder dialog unless a test answers).
    std::function<QString()> EligeCarpeta;
    // The file the last export wrote.
    QString UltimoFichero;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void cierraDatos();
    DBGrid *gridVisible() const;

    TDMGeneral &m_dm;
    QPointer<TDMObra> m_obra;
    std::unique_ptr<works::CalculosEsquema> m_calculos;
    QString m_codigoAlEditar;
    bool m_activando = false;
};

extern QPointer<TFrmCapitulosPartidas> FrmCapitulosPartidas;

// Makes the window's one instance (or brings it forward) in the main window's MDI area.
TFrmCapitulosPartidas *MuestraEsquemaPresupuesto(QMdiArea *area, TDMGeneral &dm);
