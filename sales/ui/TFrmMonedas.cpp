#include "sales/ui/TFrmMonedas.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

QPointer<TFrmMonedas> FrmMonedas;

TFrmMonedas::TFrmMonedas(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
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
        const QString code = text.trimmed().toUpper();
        if (code.isEmpty())
            return;
        aux->refresh();
        if (aux->findKey({code})) {
            m->cancel();
            m->locate(QStringLiteral("CODDIV"), {code});
            return;
        }
        if (m->state() == data::DatasetState::Edit) {
            m->cancel();
            return;
        }
        f.setText(code);
    };

    ToolBar = new QToolBar(this);
    // Currencies are not deleted (invoices and works name them) and have no printout.
    const sales::AccionesMantenimiento acciones = sales::BarraMantenimiento(
        ToolBar, this, m,
        {QStringLiteral("Dar de Alta una nueva Categoría"), QStringLiteral("Guardar los Cambios Realizados"),
         QStringLiteral("Eliminar la categoría activa"), QStringLiteral("Buscar Categorías"),
         QStringLiteral("Salir de la Ventana de Categorías")},
        {}, [this] { Buscar(); });
    NuevoBtn = acciones.nuevo;
    GuardarBtn = acciones.guardar;
    BorrarBtn = acciones.borrar;
    BuscarBtn = acciones.buscar;
    ImprimirBtn = acciones.imprimir;
    SalirBtn = acciones.salir;

    CategoriasGrd = new DBGrid(this);
    CategoriasGrd->SetDataSource(m);
    GridColumn cod(QStringLiteral("CODDIV"), 5);
    cod.title = QStringLiteral("COD");
    GridColumn iso(QStringLiteral("ISONAME"), 5);
    iso.title = QStringLiteral("ISO");
    CategoriasGrd->SetDesignColumns({cod, GridColumn(QStringLiteral("NOMBRE"), 25), GridColumn(QStringLiteral("VALOR"), 10), iso,
                                     GridColumn(QStringLiteral("SIGLA"), 6)});
    CategoriasGrd->SortOnTitleClick = true;

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(ToolBar);
    lay->addWidget(CategoriasGrd, 1);
    auto *barra = new BarraEstadoDatos(m, this);
    lay->addWidget(barra);
    SetDataSource(m);
    AddEditDataset(m);
    SearchHandler = [this] { Buscar(); };
}

TFrmMonedas::~TFrmMonedas()
{
    // The grid reads the window's own currency view: it goes first.
    delete CategoriasGrd;
    CategoriasGrd = nullptr;
    try {
        m_monedas->close();
        m_monedasAux->close();
    } catch (...) {
    }
}

void TFrmMonedas::Buscar()
{
    const QVariant code = sales::BuscaCodigo(this, QStringLiteral("Localización de Categoria"), *m_monedasAux,
                                             {GridColumn(QStringLiteral("CODDIV"), 3), GridColumn(QStringLiteral("NOMBRE"), 25)},
                                             QStringLiteral("CODDIV"), QStringLiteral("NOMBRE"));
    if (code.isValid())
        RunDataAction([&] {
            m_monedas->checkBrowseMode();
            m_monedas->locate(QStringLiteral("CODDIV"), {code});
        });
}

void TFrmMonedas::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3) {
        Buscar();
        return;
    }
    if (e->key() == Qt::Key_Escape && !m_monedas->editing()) {
        sales::CierraVentana(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

void MuestraMonedas(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    ShowMdiChild(area, FrmMonedas, dm);
}
