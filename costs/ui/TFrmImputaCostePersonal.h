#pragma once
// "Imputación de costes de Personal a Obra": the work reports of one works and, for the report
// chosen, its labour lines with their cost; the current line, or every line of the report, is
// imputed to a chapter of the works' cost structure chosen in the cost selection dialog.
//
// Works on the general module's report view PartesAux (ranged on the works while the window
// lives) and its labour view PartesPersonalAux, and on a cost table of its own in the works
// folder for the chapter descriptions.

#include "core/ui/TMdiChild.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class DBMemo;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QToolButton;
class TDMGeneral;
class TFrmImputaCostes;

class TFrmImputaCostePersonal : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmImputaCostePersonal(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmImputaCostePersonal() override;

    // Shows works `obra`: the register row, the cost table of its folder, its reports. False
    // (with a message) when the works cannot be shown; the window keeps what it showed.
    bool PonObra(const QString &obra);
    QString Obra() const { return m_obra; }

    // The imputation buttons: the current line, or every line of the current report.
    void ImputaLinea();
    void ImputaParte();
    // The works button: another works chosen in the works search.
    void CambiaObra();
    // Double click on a report: the work-report window on the current line's report.
    void AbreParteActual();

    // When set, answers the selection dialog in place of the user (tests): it chooses and
    // accepts or rejects; the dialog is not shown.
    std::function<void(TFrmImputaCostes &)> AntesDeElegir;

    QLineEdit *ObraEdt = nullptr;
    QToolButton *BuscaObraBtn = nullptr;
    QLabel *NombreObraLbl = nullptr;
    DBGrid *PartesGrid = nullptr;
    DBMemo *TrabajoMemo = nullptr;
    DBGrid *PersonalGrid = nullptr;
    QLabel *TotalLineaLbl = nullptr;
    QLabel *TotalParteLbl = nullptr;
    QLabel *CapituloLbl = nullptr;
    QPushButton *LineaBtn = nullptr;
    QPushButton *ParteBtn = nullptr;
    data::Table *CapCostes = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void cambioParte();
    void cambioLinea();
    // The chapter chosen in the dialog, or false on cancel.
    bool eligeCapitulo(QString &numpre, QString &cap);
    void suelta();

    TDMGeneral &m_dm;
    QString m_obra;
    std::unique_ptr<data::Connection> m_conn;
    std::unique_ptr<data::Table> m_capCostes;
    QPointer<data::Table> m_partesAux;   // the general module's view this window ranges
    int m_scrollId = 0;
};

extern QPointer<TFrmImputaCostePersonal> FrmImputaCostePersonal;

// Opens (or brings forward) the window inside `area` on the program's current works, or on one
// the works search asks for; nothing when the search is cancelled.
TFrmImputaCostePersonal *MuestraImputaCostePersonal(QMdiArea *area, TDMGeneral &dm);
