#pragma once
// "Búsqueda Rápida": the suppliers or the clients as drawn cards with their phones, e-mail and
// addresses, narrowed by first letter, by typed name and (suppliers) by category; from a card
// its card window, its statement, mail or web.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QUrl>
#include <functional>

class QAbstractListModel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMdiArea;
class QMenu;
class QTimer;
class QToolButton;
class TDMGeneral;

class TFrmBusquedaRapida : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmBusquedaRapida(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmBusquedaRapida() override;

    // Pixels of a card.
    static constexpr int kAnchoTarjeta = 234;
    static constexpr int kAltoTarjeta = 134;

    // 0 suppliers, 1 clients.
    void TipoBusquedaChange(int modo);
    // An alphabet button (or a first typed letter).
    void Letra(QChar letra);
    // A letter typed on the cards.
    void Tecla(QChar letra);
    // The category `categ` ("" shows them all again).
    void FiltraCategoria(const QString &categ, const QString &descripcion);
    void CancelaFiltros();
    // Each time the window becomes the active one: the caption and the cancel button say
    // whether the shown table is filtered.
    void FormActivate();
    // Columns and rows of the card grid (1 x 20 is the list).
    void Disposicion(int columnas, int filas);
    void AbreFicha();
    void CreaFicha();
    void EnviaCorreo();
    void VaWeb();
    void Extracto();
    // Leaving the name search box.
    void TerminaBusqueda();
    // The count text; the texts of the card under the cursor (for tests and the paint).
    QString Cuenta() const;
    QStringList LineasTarjeta();

    // Opens a checked link; tests replace it.
    static std::function<bool(const QUrl &)> AbrirUrl;

    QComboBox *TipoBusqueda = nullptr;
    QToolButton *FiltroCatBtn = nullptr;
    QToolButton *CancelFiltroBtn = nullptr;
    QToolButton *PanelViewBtn = nullptr;
    QToolButton *CrearFichaBtn = nullptr;
    QLabel *CuentaLbl = nullptr;
    QLineEdit *IncrementalSearch = nullptr;
    QListView *BuscaRapidaPnl = nullptr;
    QMenu *TarjetaMenu = nullptr;
    // The catalogue's listings of the contacts shown (type 10 suppliers, 11 clients): the main
    // print button's drop-down and the cards' "Informes" sub-menu.
    QMenu *InformesMenu = nullptr;
    QTimer *BorrarBusqueda = nullptr;
    QString TextoBusqueda;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    data::Dataset &tabla() const;
    bool proveedores() const { return m_modo == 0; }
    void recarga();
    void cargaInformes();
    void sigueCursor();
    void menuTarjeta(const QPoint &p);
    void MuestraFiltro();

    TDMGeneral &m_dm;
    int m_modo = 0;
    QString m_nombreMayor;
    QString m_categoria;
    bool m_filtroCategoria = false;
    QString m_descCategoria;
    QAction *m_filtroCatAct = nullptr;
    QAction *m_cancelFiltroAct = nullptr;
    QAbstractListModel *m_modelo = nullptr;
};

bool MuestraBusquedaRapida(QMdiArea *area, TDMGeneral &dm);

extern QPointer<TFrmBusquedaRapida> FrmBusquedaRapida;
