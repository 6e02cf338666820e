#pragma once
// "Base de Datos de Precios": the price base's items of one chapter with their long
// descriptions and decomposition lines; items are copied, pasted and duplicated through the
// user's price base clipboard (works/PortapapelesBase.h). "Capítulos de Base de Precios":
// the chapters and their comments. Both edit the general module's price base datasets, whose
// rules are works/PriceBase.h.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <functional>

class DBGrid;
class DBMemo;
class QComboBox;
class QLabel;
class QMenu;
class QPoint;
class QTabWidget;
class TDMGeneral;
class TFrmPastePartidas;

class TFrmBasePrecios : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmBasePrecios(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmBasePrecios() override;

    QComboBox *CapitulosCombo = nullptr;
    QTabWidget *BasePrecios = nullptr;
    DBGrid *PreciosGrd = nullptr;
    DBGrid *DBDescompuestoGrd = nullptr;
    QLabel *CodigoPartidaLbl = nullptr, *TituloPartidaLbl = nullptr;
    DBMemo *DBMemo1 = nullptr;
    QLabel *Panel0 = nullptr;
    // The state picture: browsing, or a change of the items or lines pending.
    QLabel *Panel1 = nullptr;
    QMenu *OpcionesMenu = nullptr, *TipoLinea = nullptr;

    // Fills the chapter list again and shows the current chapter.
    void CargaCapitulos();
    void CapitulosComboChange();
    void FormActivate();
    void CopiarPartida1Click();
    void PegarPartida1Click(bool duplicado = false);
    void DuplicarPartida1Click();
    // Sets the current line's TIPO ("0" to "3").
    void TipoLineaClick(int tipo);
    // The material search of a line's code (its button, F3 in the lines grid): the code chosen
    // goes through the line's code rule.
    void BuscaCodiMatEdtCustomDlg();
    // Double click on a line: the material card on the line's code.
    void DBDescompuestoGrdDblClick();
    // Whether the state picture shows a pending change.
    bool EstadoEdicion() const;
    // Delete in a grid: the selected rows at once, or the current one with its questions.
    void BorraSeleccion(DBGrid *grid);
    // Moves the one selected line in front of the line `destino` (its ORDEN: the midpoint
    // between the target's and its predecessor's, half the target's for the first line).
    void MueveLinea(data::Bookmark destino);
    // A drag of a marked line let go at `punto` of the lines grid's viewport.
    void DBDescompuestoGrdDragDrop(const QPoint &punto);

    // Prepares the paste dialog before it is shown (tests fill it here; the program shows it).
    std::function<int(TFrmPastePartidas &)> EjecutaPegado;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void muestraPosicion(DBGrid *grid);
    void actualizaPie();
    void muestraEstado();

    TDMGeneral &m_dm;
    bool m_cargando = false;
};

class TFrmCapitulosBase : public TMdiChild {
    Q_OBJECT
public:
    TFrmCapitulosBase(TDMGeneral &dm, bool soloLectura, QWidget *parent = nullptr);
    ~TFrmCapitulosBase() override;

    DBGrid *CategoriasGrd = nullptr;
    // Position, state picture (browsing or editing) and state text.
    QLabel *Panel0 = nullptr, *Panel1 = nullptr, *Panel2 = nullptr;
    // The look-up of a chapter by code or description (the main window's Search, F3).
    void Buscar();

    // Comments of the current chapter in the notes window.
    void EditaComentarios();
    // Set while the window is used to choose a chapter: a double click on a read-only grid
    // marks the chapters' dataset (Tag 1) and runs it.
    std::function<void()> Elige;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    TDMGeneral &m_dm;
};

extern QPointer<TFrmBasePrecios> FrmBasePrecios;
extern QPointer<TFrmCapitulosBase> FrmCapitulosBase;

TFrmBasePrecios *MuestraBasePrecios(QMdiArea *area, TDMGeneral &dm);
TFrmCapitulosBase *MuestraCapitulosBase(QMdiArea *area, TDMGeneral &dm, bool soloLectura);
// The chapters window shown modally, read-only, to choose a chapter: true when one was chosen
// with a double click (DBCapitulos is left on it). `antes` runs once the window is built
// (tests act on it there).
bool EligeCapituloBase(QWidget *parent, TDMGeneral &dm, const std::function<void(TFrmCapitulosBase &)> &antes = {});
