#pragma once
// "Búsqueda de Partes de Obra": the stored reports of a works (or of every works), to pick one,
// narrow the list by works and dates, look a report up by its number and print it. Modal,
// made by the work-report window for one use; the chosen report's key is read after OK.
//
// It works on the general module's PartesAux and leaves it as it found it: ordered by the
// report key, unfiltered, without range, Tag 0.

#include <QDate>
#include <QDialog>
#include <QRect>

class DBGrid;
class DBMemo;
class DBText;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmBusquedaPartes : public QDialog {
    Q_OBJECT
public:
    // `obra`: the works the list is limited to; empty: every report by date.
    TFrmBusquedaPartes(TDMGeneral &dm, const QString &obra, QWidget *parent = nullptr);
    ~TFrmBusquedaPartes() override;

    // The list holds a report.
    bool HayPartes() const;

    // The chosen report, after "&Aceptar".
    int NumParte = 0;
    QString Obra, Presup, Tipo;
    QDate Fecha;

    DBGrid *BuscaPartesGrd = nullptr;
    QLineEdit *NumParteEdt = nullptr;
    QLabel *EncontradoLbl = nullptr;
    DBText *NumPresupTxt = nullptr, *NomPresupTxt = nullptr;
    QToolButton *FiltroPresupBtn = nullptr;
    DBMemo *TrabajoMemo = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr, *FiltrarBtn = nullptr, *ImprimirBtn = nullptr;
    QMenu *ImprimirMenu = nullptr;

    void AceptarBtnClick();
    // "&Filtrar": the filter dialog, then the list limited to its works and dates.
    void FiltrarBtnClick();
    // Applies a filter of works `obra` from `desde` to `hasta`; with nothing in it the user is
    // told and the list goes back to where it was (every works).
    void Filtra(const QString &obra, const QDate &desde, const QDate &hasta);
    void NumParteChange(const QString &texto);
    void FiltroPresup(bool on);
    void TituloClick(const QString &campo);
    // The print-menu entry `nombre` on the current report.
    void ImprimirClick(const QString &nombre);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &m_dm;
};

// Where the search sits: at the right and the bottom of the screen's available area.
QRect PosicionBusquedaPartes(const QRect &disponible, const QSize &tam);
