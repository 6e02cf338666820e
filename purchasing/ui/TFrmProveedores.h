#pragma once
// "Mantenimiento de Proveedores": the supplier card. One supplier at a time of the general
// module's Proveedores under the register's rules (codes, new rows, deletes, addresses), with
// its account entries of the year and the balance before it, notes, its price list, what it
// has supplied, and its occupational-safety certificates; it also makes a client of it.
//
// Callers open a given supplier by moving DMGeneral.Proveedores to it before showing the card
// (MuestraProveedores).

#include "core/ui/ThirdPartyCard.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class DBCheckBox;
class DBGrid;
class DBLookupCombo;
class QLabel;
class QMenu;
class TDMGeneral;

namespace data {
class MemTable;
class Table;
} // namespace data

class TFrmProveedores : public ThirdPartyCard {
    Q_OBJECT
public:
    explicit TFrmProveedores(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmProveedores() override;

    // Opens a checked link with the desktop; false when it could not (tests replace it).
    static std::function<bool(const QUrl &)> AbrirUrl;
    // Runs a command of the main window (the client card after a supplier became a client, the
    // material card); false when the command is not available.
    static std::function<bool(QWidget *from, const QString &command)> EjecutaComando;

    // The supplier's account statement window, and the supplier's statement printed with report
    // `informe` of the catalogue's statements; the accounts set them (without them the card's
    // balances open and print nothing).
    static std::function<void(TFrmProveedores &card, const QString &codigo)> AbreExtracto;
    static std::function<void(TFrmProveedores &card, const QString &codigo, const QString &informe)> ImprimeExtracto;

    DBLookupCombo *CategoriaCombo = nullptr;
    DBGrid *MaterialesGrd = nullptr;
    QLabel *TotalMaterialesLbl = nullptr;
    DBGrid *SuministrosGrd = nullptr;
    QWidget *PaginaMateriales = nullptr;
    QWidget *PaginaSuministros = nullptr;
    QPushButton *DuplicarEnClienteBtn = nullptr;
    QList<DBCheckBox *> GruposPRL;

    // Balances, and the supplies while their page shows, of the supplier shown.
    void CodigoEdtChange() override;
    void NuevoProveedor();      // F2
    void DuplicarEnClienteBtnClick();
    void CargaSuministros();
    void MaterialesGrdDblClick();
    // Double click on the balances: the statement of the supplier shown.
    void ExtractoGrdDblClick();
    // The balances' pop-up menu: the statement, and its print with each statement report.
    QMenu *MenuExtracto(QWidget *parent);
    data::Table *Materiales() const { return m_materiales.get(); }
    data::MemTable *MemSuministros() const { return m_suministros.get(); }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *paginaContabilidad();
    QWidget *paginaMateriales();
    QWidget *paginaSuministros();
    QWidget *paginaPRL();
    void actualizaTotalMateriales();

    std::unique_ptr<data::Table> m_materiales;
    std::unique_ptr<data::MemTable> m_suministros;
};

extern QPointer<TFrmProveedores> FrmProveedores;

class QMdiArea;
// Shows the one supplier card in `area` (created when absent) on the supplier
// DMGeneral.Proveedores stands on.
TFrmProveedores *MuestraProveedores(QMdiArea *area, TDMGeneral &dm);
