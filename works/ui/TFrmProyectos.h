#pragma once
// "Proyectos de la Obra": the budgets of one works, read straight from its folder without
// opening it, with their state and client. From the grid's pop-up menu the user changes a
// budget's state, converts a budget by administration into a priced one, prints it, or opens
// the works on the budget window; the works-card button opens the works card on the chosen
// budget.
// One instance: an MDI child of the main window, or a modal window over the works search.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPushButton;
class QToolButton;
class QAction;
class TDMGeneral;
namespace data {
class MemTable;
}

class TFrmProyectos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmProyectos(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmProyectos() override;

    // Read by the report launcher.
    QString CarpetaObra;      // the works folder (under the data root)
    QString CodigoObra;
    QString PresupImprimir;

    QLineEdit *BuscaObras = nullptr;
    QToolButton *BuscaObrasBtn = nullptr;
    QLabel *NombreObra = nullptr;
    QToolButton *FichaObraBtn = nullptr;
    QComboBox *VerCombo = nullptr;
    DBGrid *Grid = nullptr;
    QPushButton *CerrarBtn = nullptr;
    data::MemTable *LocPresupMem = nullptr;

    // Pop-up menu of the grid, rebuilt each time it opens (ConstruyeMenu).
    QMenu *GridMenu = nullptr;
    QAction *AbrirProyectoAction = nullptr;
    QAction *ImprimirAction = nullptr;
    QAction *ConvertirAction = nullptr;
    QAction *MarcarPresupuestoAction = nullptr;
    QAction *MarcarBloqueadoAction = nullptr;
    QAction *MarcarAnuladoAction = nullptr;
    QAction *MarcarAdministracionAction = nullptr;
    QAction *MarcarFacturadoAction = nullptr;

    // Loads the works of the code field (as on leaving it).
    void CargaObra();
    // The works search in selection mode (the field's button, F3 in the field).
    void BuscaObrasClick();
    // "Buscar": positions the grid on a budget chosen by name.
    void BuscarClick();
    void VerComboChange();
    void ConstruyeMenu();
    // The five "Marcar como ..." items: new state and the question's ending.
    void MarcarEstado(const QString &estat, const QString &pregunta);
    void ConvertirClick();
    // "Imprimir": the chosen budget of this window's works through the report chooser.
    void ImprimirClick();
    // An entry of the print menu: budget report `nombre` on the chosen budget of this window's
    // works.
    void ImprimirInforme(const QString &nombre);
    // The catalogue's budget reports, the main window's print drop-down while this window is
    // active; while it is open its entries are enabled on a budget row the user may print.
    QMenu *ImprimirMenu = nullptr;
    void CargaMenuImprimir();
    void AbrirProyectoClick();
    void FichaObraBtnClick();
    // The budget number of the grid's row (empty when none).
    QString PresupuestoActual() const;
    // Fixes the works: the code field is filled, loaded, and made read-only.
    void FijaObra(const QString &codigo);

    // The works search in selection mode: the chosen works code, empty when cancelled (tests
    // put their choice here).
    static std::function<QString(TDMGeneral &dm, QWidget *parent)> EligeObra;

signals:
    void cerrada();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void rellena();
    QString estadoActual() const;

    TDMGeneral &m_dm;
    QString m_cargado;
};

extern QPointer<TFrmProyectos> FrmProyectos;

// Shows the budgets window (brought forward when it exists: the arguments are ignored then).
// `codObra` fixes the works; `ajustarAlMarco` sizes it to the main window's area; `modal`
// shows it as a modal window over `parent` and frees it afterwards, else as an MDI child of
// `area`. Always true.
bool MuestraProyectosObra(TDMGeneral &dm, const QString &codObra, bool ajustarAlMarco, bool modal,
                          QMdiArea *area = nullptr, QWidget *parent = nullptr);

// Opens the works of code `codObra` unless it is open (then it becomes the current works):
// false when the code is not in the register or its folder is missing, with the reason shown.
bool AbrirObraPorCodigo(TDMGeneral &dm, const QString &codObra);
