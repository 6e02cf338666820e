/*
 * Edits one client's prices per category in a memory table, apart from the stored data until they
 * are saved. CargaPrecios copies the prices of the current client into the table, the grid edits
 * them there, and guarda writes the whole list back. Posted and deleted rows set a modified flag,
 * which decides whether OfreceGuardar asks to save when the window closes or is shown again for
 * another client. The client code is remembered at load time, so saving does not depend on where
 * the client table stands by then.
 */
#include "sales/ui/TFrmPreciosCliente.h"

#include "widgets/WindowAccess.h"

#include "core/TDMGeneral.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ClientPrices.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

QPointer<TFrmPreciosCliente> FrmPreciosCliente;

TFrmPreciosCliente::TFrmPreciosCliente(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Precios por Cliente"));
    setObjectName(QStringLiteral("FrmPreciosCliente"));

    m_precios = std::make_unique<data::MemTable>(QStringLiteral("PreciosCategoria"));
    data::MemTable &p = *m_precios;
    p.addField(QStringLiteral("NOMCATE"), xbase::FieldType::Character, 50);
    p.addField(QStringLiteral("DTO"), xbase::FieldType::Double);
    p.addField(QStringLiteral("PRECIO"), xbase::FieldType::Double);
    p.addField(QStringLiteral("FECAPLIC"), xbase::FieldType::Date);
    // Hidden from the user below, but needed: guarda reads it back to tell which category each
    // price belongs to.
    p.addField(QStringLiteral("CODCATE"), xbase::FieldType::Character, 3);
    p.createTable();
    p.open();
    p.fieldByName(QStringLiteral("NOMCATE")).setDisplayLabel(QStringLiteral("CATEGORIA"));
    p.fieldByName(QStringLiteral("DTO")).setDisplayLabel(QStringLiteral("% DTO."));
    p.fieldByName(QStringLiteral("DTO")).setDisplayFormat(QStringLiteral("##0.00"));
    p.fieldByName(QStringLiteral("PRECIO")).setDisplayFormat(QStringLiteral("###,###,##0.00"));
    p.fieldByName(QStringLiteral("FECAPLIC")).setDisplayLabel(QStringLiteral("FEC.APLIC."));
    p.fieldByName(QStringLiteral("CODCATE")).setVisible(false);
    p.afterPost += [this](data::Dataset &) { m_modificado = true; };
    // Abort() stops the deletion, first for a missing permission and then for a refused question.
    // A confirmed deletion removes the row from the memory list only; stored prices change when
    // the list is saved.
    p.beforeDelete += [this](data::Dataset &) {
        if (!widgets::Require(this, data::Operacion::Borrar))
            data::Abort();
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la categoría seleccionada para este Cliente ?"),
                                    data::caption::Pregunta))
            data::Abort();
    };
    p.afterDelete += [this](data::Dataset &) { m_modificado = true; };
    // The list holds the categories there are: no rows are added by hand.
    p.beforeInsert += [](data::Dataset &) { data::Abort(); };

    // The client, read-only: the card chooses it.
    CodigoEdt = new QLineEdit(this);
    CodigoEdt->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    NombreEdt = new QLineEdit(this);
    NombreEdt->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 60);
    for (QLineEdit *e : {CodigoEdt, NombreEdt}) {
        e->setReadOnly(true);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
        e->setPalette(pal);
    }
    BuscaBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView), QString(), this);
    BuscaBtn->setEnabled(false);
    auto *top = new QHBoxLayout;
    top->addWidget(sales::Etiqueta(QStringLiteral("Cliente "), CodigoEdt, this));
    top->addWidget(CodigoEdt);
    top->addWidget(BuscaBtn);
    top->addWidget(NombreEdt);
    top->addStretch();

    PreciosGrd = new DBGrid(this);
    PreciosGrd->SetDataSource(&p);
    PreciosGrd->SetDesignColumns({GridColumn(QStringLiteral("NOMCATE"), 50), GridColumn(QStringLiteral("DTO"), 8),
                                  GridColumn(QStringLiteral("PRECIO"), 14), GridColumn(QStringLiteral("FECAPLIC"), 10)});
    Paginas = new QTabWidget(this);
    Paginas->addTab(PreciosGrd, QStringLiteral("Mano de Obra  "));
    Paginas->addTab(new QWidget(this), QStringLiteral("Materiales    "));

    ActualizarBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton),
                                    QStringLiteral("&Actualizar"), this);
    BorrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), QStringLiteral("&Borrar"), this);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(ActualizarBtn);
    botones->addWidget(BorrarBtn);
    connect(ActualizarBtn, &QPushButton::clicked, this, [this] { ActualizarBtnClick(); });
    widgets::GuardButton(ActualizarBtn, data::Operacion::Modificar);
    // The permission is checked at the click, and BitBtn1Click checks it again for callers that do
    // not come through this button.
    connect(BorrarBtn, &QPushButton::clicked, this, [this] {
        if (ExigePermiso(data::Operacion::Borrar))
            BitBtn1Click();
    });
    widgets::GuardButton(BorrarBtn, data::Operacion::Borrar);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Paginas, 1);
    lay->addLayout(botones);
    AddEditDataset(&p);
    // A new window loads itself here, so MuestraPreciosCliente reloads only a window that already
    // existed.
    CargaPrecios();
}

// Members are destroyed before QWidget deletes its children. Without this delete the grid would
// still exist after m_precios had gone.
TFrmPreciosCliente::~TFrmPreciosCliente()
{
    // The grid reads the window's own list: it goes first.
    delete PreciosGrd;
    PreciosGrd = nullptr;
}

// Replaces the list with the prices of the client now current in Clientes. Unsaved changes are
// lost, so OfreceGuardar has to run first when the window is reused.
void TFrmPreciosCliente::CargaPrecios()
{
    m_cliente = m_dm.Clientes->fieldByName(QStringLiteral("CODI")).asString();
    CodigoEdt->setText(m_cliente);
    NombreEdt->setText(m_dm.Clientes->fieldByName(QStringLiteral("NOM")).asString());
    data::MemTable &p = *m_precios;
    RunDataAction([&] {
        // The prices are read before the table is emptied, so the old rows go only once the new
        // ones are at hand.
        const QVector<sales::PrecioCategoria> precios = sales::PreciosDelCliente(m_dm, m_cliente);
        data::ControlsGuard controls(p);
        p.checkBrowseMode();
        p.emptyTable();
        // Both handlers are taken off while the rows are filled in: beforeInsert would abort the
        // first append, and afterPost would count each loaded row as a change by the user. They go
        // back once the last row is posted.
        auto insert = std::move(p.beforeInsert);
        auto post = std::move(p.afterPost);
        for (const sales::PrecioCategoria &r : precios) {
            p.append();
            p.fieldByName(QStringLiteral("CODCATE")).setAsString(r.codCate);
            p.fieldByName(QStringLiteral("NOMCATE")).setAsString(r.nomCate);
            p.fieldByName(QStringLiteral("DTO")).setAsFloat(r.dto);
            p.fieldByName(QStringLiteral("PRECIO")).setAsFloat(r.precio);
            // A category without a date leaves FECAPLIC unset instead of storing an invalid date.
            if (r.fecAplic.isValid())
                p.fieldByName(QStringLiteral("FECAPLIC")).setAsDateTime(r.fecAplic);
            p.post();
        }
        p.beforeInsert = std::move(insert);
        p.afterPost = std::move(post);
        p.first();
    });
    m_modificado = false;
}

// Collects all rows in the order shown and saves them for m_cliente, the client the list was
// loaded for. The walk moves the table's cursor, hence the guard.
void TFrmPreciosCliente::guarda()
{
    data::MemTable &p = *m_precios;
    QVector<sales::PrecioCategoria> precios;
    data::CursorGuard keep(p);
    for (p.first(); !p.eof(); p.next())
        precios.push_back({p.fieldByName(QStringLiteral("CODCATE")).asString(), p.fieldByName(QStringLiteral("NOMCATE")).asString(),
                           p.fieldByName(QStringLiteral("DTO")).asFloat(), p.fieldByName(QStringLiteral("PRECIO")).asFloat(),
                           p.fieldByName(QStringLiteral("FECAPLIC")).asDate()});
    sales::GuardaPreciosCliente(m_dm, m_cliente, precios);
}

void TFrmPreciosCliente::ActualizarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    RunDataAction([&] {
        // A row still being edited is settled first, because guarda moves through the table and
        // should find finished rows. Coming from OfreceGuardar the question has already been
        // answered, so it is not asked twice.
        m_precios->checkBrowseMode();
        if (m_desdeCierre || data::prompt().confirm(QStringLiteral("¿ Desea guardar los precios para este cliente ?")))
            guarda();
    });
    m_modificado = false;
}

void TFrmPreciosCliente::BitBtn1Click()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar los precios para el cliente ?")))
        return;
    RunDataAction([&] { sales::BorraPreciosCliente(m_dm, m_cliente); });
    // Cleared before the window closes: closeEvent calls OfreceGuardar, which with the flag still
    // set would offer to write the deleted prices back.
    m_modificado = false;
    sales::CierraVentana(this);
}

void TFrmPreciosCliente::OfreceGuardar()
{
    // The open row is posted before the flag is tested, since it is afterPost that sets the flag.
    // In the other order a change typed last would go unnoticed.
    if (m_precios->editing())
        RunDataAction([&] { m_precios->post(); });
    if (m_modificado
        && data::prompt().confirm(QStringLiteral("  Se han modificado los valores de la tarifa\r\n¿ Desea actualizar la tarifa para este cliente ?"))) {
        m_desdeCierre = true;
        ActualizarBtn->setProperty("Tag", 1);
        ActualizarBtnClick();
        ActualizarBtn->setProperty("Tag", 0);
        m_desdeCierre = false;
    }
    m_modificado = false;
}

// The offer comes first, while the list and its client are still there. Either answer lets the
// closing go on.
void TFrmPreciosCliente::closeEvent(QCloseEvent *e)
{
    OfreceGuardar();
    TMdiChild::closeEvent(e);
}

void MuestraPreciosCliente(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    // Noted before ShowMdiChild, which may create the window and fill the pointer; afterwards a
    // new window could not be told from an old one.
    const bool existed = FrmPreciosCliente;
    TFrmPreciosCliente *w = ShowMdiChild(area, FrmPreciosCliente, dm);
    if (existed) {
        // The list shown may hold changes for the client it was read for.
        w->OfreceGuardar();
        w->CargaPrecios();
    }
}
