#pragma once
// "Historico de Obra": the labour history of one works, its work reports by date with the work
// done and, for the report chosen, the hours and cost per professional category. The summary
// is the window's own (costs/HistoricoObra.h), rebuilt each time the window is asked for.

#include "core/ui/TMdiChild.h"
#include "data/MemTable.h"
#include "data/Table.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class TDMGeneral;

class TFrmHistorico : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmHistorico(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmHistorico() override;

    // Rebuilds the history of works `obra` under a progress window and shows it. False when the
    // rebuild was cancelled or failed (told to the user).
    bool CargaObra(const QString &obra);
    QString Obra() const { return m_obra; }

    // "&Imprimir": the history with the report template "Historico.frf".
    void Imprimir();

    data::Table *Partes = nullptr;
    data::MemTable *Resumen = nullptr;
    QLineEdit *ObraEdt = nullptr;
    QLabel *NombreObraLbl = nullptr;
    DBGrid *PartesGrid = nullptr;
    DBGrid *DetalleGrid = nullptr;
    QLabel *TotalParteLbl = nullptr;
    QPushButton *CerrarBtn = nullptr;
    QPushButton *ImprimirBtn = nullptr;

private:
    void cambioParte();

    TDMGeneral &m_dm;
    QString m_obra;
    std::unique_ptr<data::Table> m_partes;
    std::unique_ptr<data::MemTable> m_resumen;
};

extern QPointer<TFrmHistorico> FrmHistorico;

// Opens (or brings forward) the history inside `area` on the program's current works, or on one
// the works search asks for; nothing when the search is cancelled.
TFrmHistorico *MuestraHistorico(QMdiArea *area, TDMGeneral &dm);
