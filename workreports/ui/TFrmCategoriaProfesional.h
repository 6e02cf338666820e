#pragma once
// "Mantenimiento de Categorías Profesionales": one professional category at a time of the
// general module's Profesiones under the table's rules (codes, new rows, deletes, its labour
// group): description, cost and sale prices per hour, the labour group its hours gather under
// on invoices with the group's sale price, and the push of the categories' prices to their
// workers.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <memory>

class BarraEstadoDatos;
class DBEdit;
class QComboBox;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QToolBar;
class TDMGeneral;
class TEditorNum;
namespace data {
class Table;
}
namespace widgets {
class MaintenanceWindow;
}

class TFrmCategoriaProfesional : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmCategoriaProfesional(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmCategoriaProfesional() override;

    DBEdit *CodiEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    QLineEdit *GrupoEdt = nullptr;
    TEditorNum *PVPFactGrupo = nullptr;
    QComboBox *OrdenPersonalCombo = nullptr;
    QAction *ActualizarBtn = nullptr, *ToolButton1 = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;
    widgets::MaintenanceWindow *Mantenimiento = nullptr;

    // The category shown changed: its group in the group box.
    void CodiEdtChange();
    void GrupoEdtChange(const QString &text);   // typed by the user
    void GrupoEdtExit();
    void PVPFactGrupoChange();
    void ActualizarBtnClick();

private:
    void muestraPrecioGrupo();

    TDMGeneral &Dm;
    std::unique_ptr<data::Table> m_grupos;   // the window's own cursor on GRUPOS.dbf
};

extern QPointer<TFrmCategoriaProfesional> FrmCategoriaProfesional;

// Shows the one categories window in `area`; on an empty file it starts a first category.
TFrmCategoriaProfesional *MuestraCategoriasProfesionales(QMdiArea *area, TDMGeneral &dm);
