#pragma once
// "Selección del Informe": the report chooser. It lists the catalogue's rows of one report
// type and either runs the chosen one (typed mode: the main window's report entries, with the
// type's frame docked at the right; for budgets the budget print options) or only returns the
// choice to the window that opened it (plain mode, Tag -1).

#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListado.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QTableWidget;
class QPushButton;
class QWidget;
class TImpPresupFrame;

class TFrmSelectInformes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectInformes(QWidget *parent = nullptr);

    // The report type in typed mode; -1 in plain mode.
    int Tag = -1;
    // Plain mode: the buttons only close the chooser with these results.
    bool SoloElegir = false;
    static constexpr int ResultadoPrevia = 1;
    static constexpr int ResultadoImprimir = 6;

    QTableWidget *InformeGrd = nullptr;
    QWidget *RecDock = nullptr;
    QWidget *TipoListadoPnl = nullptr;
    QComboBox *TipoInforme = nullptr;
    QPushButton *PrevBtn = nullptr, *ImpBtn = nullptr, *DisenyBtn = nullptr, *CerrarBtn = nullptr;
    // Typed mode: why the listed type is not printed from here (its buttons then stay off).
    QLabel *AvisoLbl = nullptr;

    // Lists only this company's rows when set (several companies in the settings).
    std::optional<QString> Empresa;
    // Lists the rows of `tipo` (and docks its frame in typed mode).
    void Carga(int tipo);
    // The chosen row (none when the list is empty).
    std::optional<reports::FilaCatalogo> FilaActual() const;
    const QList<reports::FilaCatalogo> &Filas() const { return m_filas; }

    void FormActivate();
    // The listing frame docked for the listed type (types 10, 11, 16, 17, 20), none otherwise.
    TFrameListado *FrameListado() const { return m_listado; }
    void TipoInformeChange();
    // "&Prev." (0) and "&Imprimir" (1): run the chosen report, or close with the choice.
    void PrevBtnClick(int tag);
    void DisenyBtnClick();

private:
    QList<reports::FilaCatalogo> m_filas;
    QPointer<TImpPresupFrame> m_frame;
    QPointer<TFrameListado> m_listado;
};

// Typed mode: the chooser of report type `tipo` with `caption` ("Selección de Informe     [" +
// caption + "]"); `conTipo` shows the report-type combo.
void MuestraSelectInformes(QWidget *parent, int tipo, const QString &caption, bool conTipo = false);

// Plain mode: lets the user choose a report of type `tipo`; the result is 0 (closed), 1 preview
// or 6 print, with the chosen row. Refuses an empty type with "No hay informes definidos para
// esta categoría [" + tipo + "]".
int EligeInforme(QWidget *parent, int tipo, reports::FilaCatalogo &elegida);
// The same on the rows of company `empresa`.
int EligeInforme(QWidget *parent, int tipo, reports::FilaCatalogo &elegida, const QString &empresa);

// The entry point of print buttons: the plain chooser on `tipo`, then the launcher runs the
// chosen report for the works and budget in use (preview or print).
void ImprimeInformeTipo(QWidget *parent, int tipo);

// The budgets window's print: budget report `nombre` (its caption; empty: the plain chooser on
// budget reports asks for one) on budget `numPresup` of the works in folder `carpetaObra` (a
// name under the works root); the works' open module when there is one, else its folder read as
// it stands, without opening it. A caption the catalogue does not hold for this company is
// refused with "No Existe el Informe : " + caption.
void ImprimePresupuestoObra(QWidget *parent, const QString &carpetaObra, const QString &numPresup,
                            const QString &nombre = QString());

// The works search's print: the plain chooser on works card reports (type 9), then the chosen
// one on the works in folder `carpetaObra`, as ImprimePresupuestoObra binds it (its first
// budget's card row).
void ImprimeFichaObra(QWidget *parent, const QString &carpetaObra);
