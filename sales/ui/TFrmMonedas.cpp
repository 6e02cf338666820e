#include "sales/ui/TFrmMonedas.h"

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
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto act = [this](const QString &icon, int fallback, const QString &hint, std::function<void()> fn) {
        QAction *a = ToolBar->addAction(sales::IconoTema(icon, fallback), hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [fn] { RunDataAction(fn); });
        return a;
    };
    act(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [m] { m->checkBrowseMode(); m->first(); });
    act(QStringLiteral("go-previous"), QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [m] { m->checkBrowseMode(); m->prior(); });
    act(QStringLiteral("go-next"), QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [m] { m->checkBrowseMode(); m->next(); });
    act(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [m] { m->checkBrowseMode(); m->last(); });
    act(QStringLiteral("edit-undo"), QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar"), [m] { if (m->editing()) m->cancel(); });
    act(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload, QStringLiteral("Refrescar"), [m] { m->refresh(); });
    ToolBar->addSeparator();
    NuevoBtn = act(QStringLiteral("document-new"), QStyle::SP_FileIcon, QStringLiteral("Dar de Alta una nueva Categoría"), [m] { m->append(); });
    NuevoBtn->setText(QStringLiteral("&Nuevo"));
    GuardarBtn = act(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton, QStringLiteral("Guardar los Cambios Realizados"),
                     [m] { m->post(); });
    BorrarBtn = act(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon, QStringLiteral("Eliminar la categoría activa"), [] {});
    BorrarBtn->setEnabled(false);   // currencies are not deleted: invoices and works name them
    BuscarBtn = act(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Categorías"),
                    [this] { Buscar(); });
    ImprimirBtn = act(QStringLiteral("document-print"), QStyle::SP_DialogYesButton, QStringLiteral("&Imprimir"), [] {});
    ImprimirBtn->setEnabled(false);
    SalirBtn = act(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton,
                   QStringLiteral("Salir de la Ventana de Categorías"), [this] {
                       if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
                           sub->close();
                       else
                           close();
                   });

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
    auto *barra = new sales::BarraEstadoDatos(m, this);
    lay->addWidget(barra);
    connect(m, &data::Dataset::changed, this, [this](data::Dataset::Change) { actualizaBotones(); });
    actualizaBotones();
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

void TFrmMonedas::actualizaBotones()
{
    const bool editing = m_monedas->editing();
    NuevoBtn->setEnabled(!editing);
    GuardarBtn->setEnabled(editing);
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
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

void MuestraMonedas(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    ShowMdiChild(area, FrmMonedas, dm);
}
