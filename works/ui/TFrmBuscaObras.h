#pragma once
// "Búsqueda Rápida de Obras": the one window through which a works is found, over the works
// register (TDMGeneral::Obras): by name as the user types, by code, by filters on type,
// state, company and activity, or by the extended search ("Buscar Obra").
//
// Two modes: opening mode (the main window's "&Abrir Obra..."), where accepting opens the
// chosen works and "&Nueva" creates one; selection mode (SoloSeleccion), where the caller
// reads the register's current NUMP after OK. Shown modally:
//
//     TFrmBuscaObras f(dm, parent);
//     f.SoloSeleccion = true;
//     if (f.exec() == QDialog::Accepted) codigo = dm.Obras->fieldByName("NUMP").asString();
//
// Typed text is matched as text: filters carry it as a quoted literal, never spliced in.

#include <QDialog>
#include <QString>

class DBGrid;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class QAction;
class TDMGeneral;
namespace data {
class Dataset;
class Field;
}
struct GridCellStyle;

class TFrmBuscaObras : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaObras(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmBuscaObras() override;

    bool SoloSeleccion = false;
    bool AbrirFicha = false;
    QString FiltroObras;

    DBGrid *BuscarGrid = nullptr;
    QLineEdit *ValoraBuscar = nullptr;
    QTabBar *TipoBuscaObras = nullptr;
    QWidget *EmpresaPanel = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QCheckBox *ActivasChk = nullptr;
    QLabel *NumObrasLbl = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;
    QPushButton *NuevaObraBtn = nullptr;
    QPushButton *BuscaCodiBtn = nullptr;
    QPushButton *BuscarBtn = nullptr;
    QToolButton *ImprimirBtn = nullptr;
    QToolButton *FiltroBtn = nullptr;
    QMenu *FiltroMenu = nullptr;
    QMenu *GridMenu = nullptr;
    QAction *ActivarAction = nullptr;
    QAction *ProyectosAction = nullptr;

    // What accepting in opening mode asks the caller to do once the window has closed:
    // open the register's current works (with its card when AbrirFicha).
    bool AbrirObraElegida() const { return m_abrir; }

    // Handlers.
    void AceptarBtnClick();
    void NuevaObraBtnClick();
    void BuscaCodiBtnClick();
    void BuscarBtnClick();
    // The print button (Ctrl+F12): the works card reports of the works on which the list stands.
    void ImprimirBtnClick();
    // Filter menu: type "P"/"A" (field "TIPO"), state "E","N","C","F","R" (field "ESTADO");
    // empty field: "Cancelar Filtros...".
    void FiltroMenuClick(const QString &field, const QString &code);
    void ActivasChkClick();
    void EmpresaComboChange();
    void ValoraBuscarChange(const QString &text);
    void TipoBuscaObrasChange(int tab);
    // Grid pop-up: activate / deactivate, and the states.
    void Obra1Click();
    void EstadoObraClick(const QString &estado);
    // Colours and hint of a grid cell (the grid asks for the row being painted).
    void CellColors(data::Field &field, GridCellStyle &style);
    QString CellHint(data::Field &field);

    // The filter the register carries now.
    QString FiltroActual() const;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString componeFiltro(bool conEmpresa) const;
    bool aplicaFiltro(const QString &filtro, bool avisaVacio);
    void actualizaContador();
    void actualizaTitulo();
    void aceptaObra();
    QString numeroEmpresa() const;

    TDMGeneral &m_dm;
    data::Dataset &m_obras;
    QString m_tipoCond, m_estadoCond, m_tipoTxt, m_estadoTxt;
    QString m_numpInicial;
    bool m_abrir = false;
    bool m_cancelado = true;
    bool m_filtroEx = false;
    bool m_closing = false;
};

// "Buscar Obra": the extended search on name, promoter or client and dates.
class TFrmBuscaObrasEx : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaObrasEx(QWidget *parent = nullptr);
    QLineEdit *NombreEdt = nullptr;
    QLineEdit *ClienteEdt = nullptr;
    DateEdit *DesdeEdt = nullptr;
    DateEdit *HastaEdt = nullptr;
    // The record filter installed on the register.
    bool ObrasExFilterRecord(data::Dataset &obras) const;
};

// Runs the works search in opening mode over `dm`'s register. An empty register says so
// ("El Fichero de Obras está Vacio") and shows nothing. True when a works was opened.
bool BuscaObrasYAbre(TDMGeneral &dm, QWidget *parent);
