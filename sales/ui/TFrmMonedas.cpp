/*
 * Shows the currency table in an editable grid and keeps each code unique while rows are typed.
 * Two views of the same file work together: one feeds the grid and the maintenance toolbar, the
 * other serves the duplicate check and the search, so that looking a code up does not move the row
 * being edited. Both are ordered by CODDIV, the key the duplicate check looks for.
 */
#include "sales/ui/TFrmMonedas.h"

#include "core/TDMGeneral.h"
#include "core/ui/BarraEstadoDatos.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/MaintenanceWindow.h"

#include <QToolBar>
#include <QVBoxLayout>

// A QPointer turns null when its window is destroyed, so this global never dangles after the
// window has gone.
QPointer<TFrmMonedas> FrmMonedas;

TFrmMonedas::TFrmMonedas(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent)
{
    setWindowTitle(QStringLiteral("Monedas"));
    setObjectName(QStringLiteral("FrmMonedas"));
    m_monedas = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("MONEDAS.dbf"), QStringLiteral("Monedas"));
    m_monedasAux = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("MONEDAS.dbf"), QStringLiteral("MonedasAux"));
    m_monedas->setIndexFieldNames(QStringLiteral("CODDIV"));
    m_monedasAux->setIndexFieldNames(QStringLiteral("CODDIV"));
    m_monedas->open();
    m_monedasAux->open();
    data::Table *m = m_monedas.get();
    data::Table *aux = m_monedasAux.get();
    m->fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral(",0.0000"));
    // Only a new row takes a typed code; an existing code moves there instead.
    m->fieldByName(QStringLiteral("CODDIV")).onSetText = [m, aux](data::Field &f, const QString &text) {
        // Codes are compared and stored trimmed and in upper case: " usd" becomes "USD". Blank
        // text leaves the field as it was.
        const QString code = text.trimmed().toUpper();
        if (code.isEmpty())
            return;
        // Refreshed first so that the second view also knows codes saved through the grid's view.
        // If "EUR" is stored and "eur" is typed into a new row, that row is discarded and the grid
        // moves to EUR.
        aux->refresh();
        if (aux->findKey({code})) {
            m->cancel();
            m->locate(QStringLiteral("CODDIV"), {code});
            return;
        }
        // Here the code is unknown. In a stored row the whole edit is cancelled, including changes
        // to its other columns; only an inserted row goes on to take the code.
        if (m->state() == data::DatasetState::Edit) {
            m->cancel();
            return;
        }
        f.setText(code);
    };

    Mantenimiento = new widgets::MaintenanceWindow(this, m);
    // Currencies are not deleted (invoices and works name them) and have no printout.
    ToolBar = Mantenimiento->AddToolBar({QStringLiteral("Dar de Alta una nueva Categoría"), QStringLiteral("Guardar los Cambios Realizados"),
                                         QStringLiteral("Eliminar la categoría activa"), QStringLiteral("Buscar Categorías"),
                                         QStringLiteral("Salir de la Ventana de Categorías"), false, true});
    NuevoBtn = Mantenimiento->Nuevo;
    GuardarBtn = Mantenimiento->Guardar;
    BorrarBtn = Mantenimiento->Borrar;
    BuscarBtn = Mantenimiento->Buscar;
    ImprimirBtn = Mantenimiento->Imprimir;
    SalirBtn = Mantenimiento->Salir;

    CategoriasGrd = new DBGrid(this);
    CategoriasGrd->SetDataSource(m);
    CategoriasGrd->SetDesignColumns(
        GridColumns({{"CODDIV", 5, "COD"}, {"NOMBRE", 25, "NOMBRE"}, {"VALOR", 10, "VALOR"}, {"ISONAME", 5, "ISO"}, {"SIGLA", 6, "SIGLA"}}));
    CategoriasGrd->SortOnTitleClick = true;
    Mantenimiento->Body()->addWidget(CategoriasGrd, 1);
    Mantenimiento->SetStatusBar(new BarraEstadoDatos(m, this));
    Mantenimiento->SetSearch({QStringLiteral("Localización de Categoria"), aux,
                              GridColumns({{"CODDIV", 3, "COD"}, {"NOMBRE", 25, "NOMBRE"}}), QStringLiteral("CODDIV"),
                              QStringLiteral("NOMBRE")});
    UseMaintenance(Mantenimiento);
}

// Members are destroyed before QWidget deletes its children, so a grid left to its parent would
// outlive the table it reads.
TFrmMonedas::~TFrmMonedas()
{
    // The grid reads the window's own currency view: it goes first.
    delete CategoriasGrd;
    CategoriasGrd = nullptr;
    RunDataAction([this] {
        m_monedas->close();
        m_monedasAux->close();
    });
}

void TFrmMonedas::Buscar()
{
    Mantenimiento->Search();
}

void MuestraMonedas(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    ShowMdiChild(area, FrmMonedas, dm);
}
