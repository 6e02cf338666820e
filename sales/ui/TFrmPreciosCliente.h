#pragma once
// "Precios por Cliente": the client's labour price per professional category, edited in a
// list of every category (the category's own sale price where the client has none) and saved
// as the client's rows of PrecClient.dbf. Opened by the client card on its current client.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class TDMGeneral;

namespace data {
class MemTable;
}

class TFrmPreciosCliente : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmPreciosCliente(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmPreciosCliente() override;

    // Fills the list for the client the card stands on; the list is unchanged afterwards.
    void CargaPrecios();
    void ActualizarBtnClick();
    void BitBtn1Click();
    // With the list changed, asks whether to save it for its client (and does).
    void OfreceGuardar();

    data::MemTable *PreciosCategoria() const { return m_precios.get(); }
    bool Modificado() const { return m_modificado; }

    // The client the list belongs to (not the card's moving cursor: the list is saved for it).
    QLineEdit *CodigoEdt = nullptr;
    QLineEdit *NombreEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    QTabWidget *Paginas = nullptr;
    DBGrid *PreciosGrd = nullptr;
    QPushButton *ActualizarBtn = nullptr;
    QPushButton *BorrarBtn = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void guarda();

    TDMGeneral &m_dm;
    std::unique_ptr<data::MemTable> m_precios;
    QString m_cliente;
    bool m_modificado = false;
    bool m_desdeCierre = false;
};

// Makes the window on the client card's current client (or brings it forward with the list
// read again), as big as the main window's area.
void MuestraPreciosCliente(QMdiArea *area, TDMGeneral &dm);

extern QPointer<TFrmPreciosCliente> FrmPreciosCliente;
