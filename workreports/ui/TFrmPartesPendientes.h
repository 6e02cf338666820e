#pragma once
// "Relación de Partes de Trabajo": the work reports of a works or of every works, chosen by
// project, dates, number, type and invoicing state, each with its sale and cost totals, with
// the lines and texts of the current report below. From it a report is opened, deleted, the
// list exported to a spreadsheet and printed with the summaries of its lines.

#include "core/ui/TMdiChild.h"
#include "workreports/RelacionPartes.h"

#include <QHash>
#include <QPointer>
#include <memory>

class DBGrid;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}
namespace workreports {
class CajaObra;
}

class TFrmPartesPendientes : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmPartesPendientes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmPartesPendientes() override;

    workreports::CajaObra *BuscaObras = nullptr;
    // The project list is brought up to date with the works box before it drops down.
    QComboBox *NumPresupCombo = nullptr, *TipoParteCombo = nullptr, *EstadoCombo = nullptr;
    QLabel *NumPreLbl = nullptr;
    QCheckBox *TodosChk = nullptr;
    DateEdit *DesdeFechaEdt = nullptr, *HastaFechaEdt = nullptr;
    QLineEdit *NumAlbaranEdt = nullptr;
    QToolButton *BuscaDenomBtn = nullptr;
    QToolButton *SpeedButton3 = nullptr, *VerDetalleBtn = nullptr, *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    DBGrid *PendientesGrd = nullptr, *PersonalGrd = nullptr, *MaterialesGrd = nullptr, *IndustrialesGrd = nullptr;
    QTabWidget *Detalle = nullptr;
    QPlainTextEdit *TrabajoMemo = nullptr, *NotasMemo = nullptr, *TrabajoIndMemo = nullptr;
    QSplitter *Division = nullptr;   // the relation above, the report's lines below
    QPushButton *ImprimirBtn = nullptr, *CerrarBtn = nullptr;
    QMenu *GridMenu = nullptr;
    QAction *FichaObraAct = nullptr, *ColumnasAct = nullptr;
    // The main window's print drop-down while the relation is active: the work-report listings.
    QMenu *ImprimirMenu = nullptr;

    data::Table &Relacion() const { return *m_partes; }
    workreports::CriteriosRelacion Criterios() const;
    // The build: from the works box (`conObra`: does nothing while it is empty) or from the
    // search button (an empty result leaves the grid as it was).
    void Construye(bool conObra);
    // The current report in the work-report window.
    void IrAlParte();
    // The summary of the current report (its key may change there); the relation is built again.
    void VerResumen();
    // The main window's Delete button: the current report, asked first, through the header rule.
    void BorraParte();
    // "Recalcular...": the lines of the reports listed take their report's project (only with a
    // works typed).
    void RecalculaProyectos();
    // The list to an .xlsx file the user picks (`fichero` given: that one).
    void ExportaExcel(const QString &fichero = {});
    // "&Imprimir": the chooser on the work-report listings, then the print.
    void Imprimir();
    // The listing of caption `nombre` on the reports listed: previewed, or printed (`imprime`).
    void ImprimeInforme(const QString &nombre, bool imprime);
    // The project search: the works' projects by name; the one chosen builds the relation.
    void BuscaPresupuesto();
    // "Ficha de la Obra...": the card of the works typed in the works box, opened as the works
    // navigator opens it.
    void FichaObra();
    // "Elegir Columnas Visibles...": the column chooser of the relation, its choice kept.
    void ElegirColumnas();
    // F2 marks every report listed; Esc clears the marks (true when there were any).
    void MarcaTodos();
    bool QuitaMarcas();
    // A double click on the labour lines lets their cells be edited in place.
    void EditaPersonal();
    // The material grid's delete key: the current line, asked first, through the line rules.
    void BorraLineaMaterial();
    // The reports listed, in the relation's order.
    QVector<int> NumerosListados();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void cargaProyectos();
    // The lines and texts of the current report; the lines are ranged again only when the
    // report changed or `siempre`.
    void sigueParte(bool siempre = false);
    // After a line was written: the relation's totals and footers read again.
    void lineaCambiada();
    void muestraTrabajoInd();
    void muestraPies();
    TDMGeneral &m_dm;
    // Set while the window is destroyed: a box left as it goes starts nothing.
    bool m_cerrando = false;
    std::unique_ptr<data::Table> m_partes, m_totales, m_personal, m_material, m_industrial, m_trabajoInd;
    QHash<QString, QString> m_proyectos;   // project names of the works in the box
    QString m_obraProyectos;
    bool m_mostrada = false;               // the grid shows the relation
    int m_parteLineas = -2;                // the report the line grids are ranged on
    bool m_refrescoPendiente = false;
};

extern QPointer<TFrmPartesPendientes> FrmPartesPendientes;

namespace workreports {
// The relation's one instance on the type and state indexes given; the grid stays empty until
// a build. A new one opens maximised when the user left it so.
TFrmPartesPendientes *MuestraPartesPendientes(QMdiArea *area, TDMGeneral &dm, int tipo, int estado);
} // namespace workreports
