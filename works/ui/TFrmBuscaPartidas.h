#pragma once
// "Búsqueda de Partidas": picks a chapter or an item of the price base, browsing a tree of
// chapters and items or filtering the items by a text. The budget editor inserts prices with
// it and chooses the chapter that receives an item copied to the price base.

#include "data/Dataset.h"

#include <QDialog>
#include <optional>

class DBGrid;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class TDMGeneral;

// What the search gives back: a bookmark of DBCapitulos (a chapter) or of DBPartidas.
struct PartidaElegida {
    bool capitulo = false;
    data::Bookmark marca = 0;
};

class TFrmBuscaPartidas : public QDialog {
    Q_OBJECT
public:
    TFrmBuscaPartidas(TDMGeneral &dm, bool soloCapitulos, QWidget *parent = nullptr);
    ~TFrmBuscaPartidas() override;

    QTabWidget *TipoBusqueda = nullptr;
    QTreeWidget *PreciosView = nullptr;
    DBGrid *BusquedaGrd = nullptr;
    QLineEdit *BuscadorEdt = nullptr;
    QGroupBox *OpcionesPnl = nullptr;
    QCheckBox *CopyTextChk = nullptr, *CopyDescChk = nullptr;

    // "&Buscar": the items of the whole price base whose title holds the text, as typed, in
    // capitals or in small letters; the text is compared as text, never read as a filter.
    void BuscarBtnClick();
    // The chosen chapter or item, from the page shown; empty when nothing is chosen.
    std::optional<PartidaElegida> Resultado() const;
    // What was chosen when the dialog closed (read before the items went back to their chapter).
    std::optional<PartidaElegida> Elegida;

protected:
    void done(int r) override;

private:
    void cargaArbol();
    TDMGeneral &m_dm;
    bool m_soloCapitulos;
    QString m_texto;
};

// Shows the search modally; the chosen chapter or item, or nothing when cancelled. OK also
// sets the general module's CopiaTexto and CopiaDesc from the two option boxes.
std::optional<PartidaElegida> BuscarPartidaBase(TDMGeneral &dm, bool soloCapitulos, QWidget *parent = nullptr);
