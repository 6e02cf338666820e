#include "purchasing/ui/TFrmProveedores.h"

#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/Enlaces.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/SupplierRules.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TFrmProveedores> FrmProveedores;

std::function<bool(const QUrl &)> TFrmProveedores::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

std::function<bool(QWidget *, const QString &)> TFrmProveedores::EjecutaComando = [](QWidget *from, const QString &command) {
    auto *main = from ? qobject_cast<TFrmMain *>(from->window()) : nullptr;
    if (!main || !main->Acciones)
        return false;
    QAction *a = main->Acciones->Find(command);
    if (!a || !a->isEnabled())
        return false;
    return main->Acciones->Trigger(command);
};

namespace {

QPushButton *boton(const QString &icon, QStyle::StandardPixmap fallback, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(IconoTema(icon, fallback), QString(), parent);
    b->setToolTip(hint);
    return b;
}

DBDateEdit *fecha(data::Dataset *ds, const QString &field, QWidget *parent)
{
    auto *e = new DBDateEdit(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 30);
    return e;
}


const char *const kOrdenes[][2] = {{"CODIGO", "CODI"}, {"NOMBRE", "NOM"}, {"CONTACTO", "CONTACTO"}, {"TEL1", "TEL1"},
                                   {"CATEGORIA", "CATEGORIA"}};

} // namespace

TFrmProveedores *MuestraProveedores(QMdiArea *area, TDMGeneral &dm)
{
    if (!area)
        return nullptr;
    return ShowMdiChild(area, FrmProveedores, dm);
}

TFrmProveedores::TFrmProveedores(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Proveedores"));
    setObjectName(QStringLiteral("FrmProveedores"));
    data::Dataset *p = dm.Proveedores;

    // Header: code, search, name, category.
    CodigoEdt = CampoEdit(p, QStringLiteral("CODI"), 6, this);
    BuscaBtn = boton(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Proveedores"), this);
    NombreEdt = CampoEdit(p, QStringLiteral("NOM"), 55, this);
    CategoriaCombo = new DBLookupCombo(this);
    CategoriaCombo->SetDataSource(p);
    CategoriaCombo->SetDataField(QStringLiteral("CATEG"));
    CategoriaCombo->SetLookup(dm.Categorias, QStringLiteral("CATEG"), QStringLiteral("DESCRIP"));
    CategoriaCombo->setMinimumWidth(200);
    auto *top = new QHBoxLayout;
    top->addWidget(Etiqueta(QStringLiteral("Código "), CodigoEdt, this));
    top->addWidget(CodigoEdt);
    top->addWidget(BuscaBtn);
    top->addSpacing(12);
    top->addWidget(Etiqueta(QStringLiteral("Nombre "), NombreEdt, this));
    top->addWidget(NombreEdt);
    top->addSpacing(12);
    top->addWidget(Etiqueta(QStringLiteral("Categoría "), CategoriaCombo, this));
    top->addWidget(CategoriaCombo);
    top->addStretch();

    // The card's own list of the supplier's prices, with the material's description.
    m_materiales = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("PRECPROV.dbf"), QStringLiteral("Materiales"));
    data::Table &mat = *m_materiales;
    mat.addLookupField(QStringLiteral("DESCRIPCIO"), data::FieldType::String, 80, QStringLiteral("CODMAT"), *dm.MaterialesAux,
                       QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"));
    mat.setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT"));
    mat.setMasterSource(p, QStringLiteral("CODI"));
    mat.beforeInsert = [](data::Dataset &) { data::Abort(); };
    mat.beforeDelete = [](data::Dataset &ds) {
        if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar el material ")
                                    + ds.fieldByName(QStringLiteral("DESCRIPCIO")).asString().trimmed() + QStringLiteral(" ?")))
            data::Abort();
    };
    mat.open();
    data::SetDisplayLabels(mat, {{"CODMAT", "CODIGO"},
                                 {"DESCRIPCIO", "DESCRIPCION"},
                                 {"PCOST", "P.COSTE"},
                                 {"DTO", "% DTO."},
                                 {"PVP", "P.V.P."},
                                 {"REFPRO", "REF.PROVEEDOR"},
                                 {"DATA", "FECHA"}});
    for (const char *f : {"PCOST", "PVP"})
        mat.fieldByName(QLatin1String(f)).setDisplayFormat(dm.FormatoDecimales(2));

    // The supplies summary.
    m_suministros = std::make_unique<data::MemTable>(QStringLiteral("MemSuministros"));
    data::MemTable &ms = *m_suministros;
    ms.addField(QStringLiteral("CODIGO"), xbase::FieldType::Character, 15);
    ms.addField(QStringLiteral("DESCRIPCIO"), xbase::FieldType::Character, 50);
    for (const char *f : {"PCOSTE", "PVENTA", "PMCOST", "PMVENTA", "PMAXCOSTE"})
        ms.addField(QLatin1String(f), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPCMAX"), xbase::FieldType::Date);
    ms.addField(QStringLiteral("PMINCOSTE"), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPCMIN"), xbase::FieldType::Date);
    ms.addField(QStringLiteral("PMAXVENTA"), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPVMAX"), xbase::FieldType::Date);
    ms.addField(QStringLiteral("PMINVENTA"), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPVMIN"), xbase::FieldType::Date);
    ms.createTable();
    ms.open();
    data::SetDisplayLabels(ms, {{"CODIGO", "CODIGO"},
                                {"DESCRIPCIO", "DESCRIPCION"},
                                {"PCOSTE", "P.COSTE"},
                                {"PVENTA", "P.VENTA"},
                                {"PMCOST", "P.M.COSTE"},
                                {"PMVENTA", "P.M.VENTA"},
                                {"PMAXCOSTE", "P.MAX. COSTE"},
                                {"FECPCMAX", "FECHA"},
                                {"PMINCOSTE", "P.MIN. COSTE"},
                                {"FECPCMIN", "FECHA"},
                                {"PMAXVENTA", "P.MAX.VENTA"},
                                {"FECPVMAX", "FECHA"},
                                {"PMINVENTA", "P.MIN.VENTA"},
                                {"FECPVMIN", "FECHA"}});
    for (const char *f : {"PCOSTE", "PVENTA", "PMCOST", "PMVENTA", "PMAXCOSTE", "PMINCOSTE", "PMAXVENTA", "PMINVENTA"})
        ms.fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("###,##0.00"));

    Paginas = new QTabWidget(this);
    Paginas->addTab(paginaDatos(), QStringLiteral("    &Datos      "));
    Paginas->addTab(paginaContabilidad(), QStringLiteral("Contabilidad "));
    Paginas->addTab(paginaNotas(), QStringLiteral("Notas"));
    PaginaMateriales = paginaMateriales();
    Paginas->addTab(PaginaMateriales, QStringLiteral("    Materiales"));
    PaginaSuministros = paginaSuministros();
    Paginas->addTab(PaginaSuministros, QStringLiteral("Suministros"));
    Paginas->addTab(paginaPRL(), QStringLiteral("P.R.L."));
    connect(Paginas, &QTabWidget::currentChanged, this, [this] {
        if (Paginas->currentWidget() == PaginaSuministros)
            CargaSuministros();
        else if (Paginas->currentWidget() == PaginaMateriales)
            actualizaTotalMateriales();
    });

    // Bottom bar: sort order, make a client, close.
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(new QLabel(QStringLiteral(" Criterio de Ordenación "), bar));
    OrdenCombo = new QComboBox(bar);
    for (const auto &o : kOrdenes)
        OrdenCombo->addItem(QLatin1String(o[0]), QLatin1String(o[1]));
    bar->addWidget(OrdenCombo);
    bar->addSeparator();
    DuplicarEnClienteBtn = new QPushButton(IconoTema(QStringLiteral("contact-new"), QStyle::SP_FileDialogNewFolder),
                                           QStringLiteral("Convertir el proveedor en cliente"), bar);
    bar->addWidget(DuplicarEnClienteBtn);
    bar->addSeparator();
    QAction *cerrar = bar->addAction(IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"));
    cerrar->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    connect(cerrar, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(OrdenCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString tag = OrdenCombo->itemData(i).toString();
        RunDataAction([&] {
            m_dm.Proveedores->checkBrowseMode();
            m_dm.Proveedores->setIndexName(tag);
        });
    });
    connect(DuplicarEnClienteBtn, &QPushButton::clicked, this, [this] { DuplicarEnClienteBtnClick(); });

    // Status bar: position, state icon, state text, a free panel.
    BarraEstado = new QStatusBar(this);
    BarraEstado->setSizeGripEnabled(false);
    m_registro = new QLabel(BarraEstado);
    m_registro->setMinimumWidth(160);
    m_icono = new QLabel(BarraEstado);
    m_estado = new QLabel(BarraEstado);
    m_estado->setMinimumWidth(90);
    BarraEstado->addWidget(m_registro);
    BarraEstado->addWidget(m_icono);
    BarraEstado->addWidget(m_estado);
    BarraEstado->addWidget(new QLabel(BarraEstado), 1);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Paginas, 1);
    lay->addWidget(bar);
    lay->addWidget(BarraEstado);

    connect(BuscaBtn, &QPushButton::clicked, this, [this] { BuscaBtnClick(); });
    connect(CodigoEdt, &QLineEdit::editingFinished, this, [this] { CodigoEdtExit(); });
    connect(p, &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
        actualizaEstado();
        if (ch == data::Dataset::Change::State)
            return;
        const QString code = m_dm.Proveedores->active() && !m_dm.Proveedores->isEmpty()
                                 ? m_dm.Proveedores->fieldByName(QStringLiteral("CODI")).asString()
                                 : QString();
        if (code != m_codigoMostrado)
            CodigoEdtChange();
    });

    // The register's rules ask the card while it exists.
    purchasing::SupplierCardHooks &hooks = purchasing::supplierCardHooks();
    hooks.fichaAbierta = [this] { return Tag == 0; };
    hooks.focoNombre = [this] { NombreEdt->setFocus(); };

    SetDataSource(p);
    AddEditDataset(p);
    AddEditDataset(dm.DireccionesProv);
    AddEditDataset(&mat);
    SearchHandler = [this] { BuscaBtnClick(); };
    RunDataAction([&] {
        // The addresses follow the supplier shown from the start.
        purchasing::ProveedoresAfterScroll(m_dm, *p);
        // An empty register starts on a new row; it gets its code when the code box is left.
        if (p->isEmpty())
            p->append();
    });
    CodigoEdtChange();
    CodigoEdt->setFocus();
}

TFrmProveedores::~TFrmProveedores()
{
    purchasing::supplierCardHooks() = {};
    // The grids read the card's own tables: they go first.
    delete MaterialesGrd;
    MaterialesGrd = nullptr;
    delete SuministrosGrd;
    SuministrosGrd = nullptr;
    try {
        if (m_materiales)
            m_materiales->close();
        // The shared datasets are given back unrestricted.
        if (m_dm.Saldos->active())
            m_dm.Saldos->cancelRange();
        if (m_dm.Materiales && m_dm.Materiales->active())
            m_dm.Materiales->refresh();
    } catch (...) {
    }
}

QWidget *TFrmProveedores::paginaDatos()
{
    data::Dataset *p = m_dm.Proveedores;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    int r = 0;
    auto fila = [&](const QString &caption, DBEdit *e) {
        g->addWidget(Etiqueta(caption, e, w), r, 0);
        g->addWidget(e, r++, 1);
    };
    fila(QStringLiteral("Nom. Comercial"), CampoEdit(p, QStringLiteral("NOMCOM"), 42, w));
    fila(QStringLiteral("Pers. Contacto"), CampoEdit(p, QStringLiteral("CONTACTO"), 40, w));
    CifEdt = CampoEdit(p, QStringLiteral("CIF"), 14, w);
    CheckCifBtn = boton(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton, QStringLiteral("Comprobación del CIF"), w);
    auto *cifRow = new QHBoxLayout;
    cifRow->addWidget(CifEdt);
    cifRow->addWidget(CheckCifBtn);
    cifRow->addStretch();
    g->addWidget(Etiqueta(QStringLiteral("C.I.F. "), CifEdt, w), r, 0);
    g->addLayout(cifRow, r++, 1);
    fila(QStringLiteral("Direccion  "), CampoEdit(p, QStringLiteral("DIRECCIO"), 42, w));
    DBEdit *cp = CampoEdit(p, QStringLiteral("CP"), 6, w);
    DBEdit *pob = CampoEdit(p, QStringLiteral("POBLACIO"), 28, w);
    auto *cpRow = new QHBoxLayout;
    cpRow->addWidget(cp);
    cpRow->addWidget(Etiqueta(QStringLiteral("Población "), pob, w));
    cpRow->addWidget(pob);
    cpRow->addStretch();
    g->addWidget(Etiqueta(QStringLiteral("C.P."), cp, w), r, 0);
    g->addLayout(cpRow, r++, 1);
    fila(QStringLiteral("Província "), CampoEdit(p, QStringLiteral("PROVINCIA"), 30, w));
    // Telephones, mail and web in a second column beside the address.
    int rr = 0;
    auto telefonos = [&](const char *cap1, const char *f1, const char *cap2, const char *f2) {
        auto *row = new QHBoxLayout;
        DBEdit *e1 = CampoEdit(p, QLatin1String(f1), 14, w);
        row->addWidget(e1);
        if (cap2) {
            DBEdit *e2 = CampoEdit(p, QLatin1String(f2), 14, w);
            row->addWidget(Etiqueta(QString::fromUtf8(cap2), e2, w));
            row->addWidget(e2);
        }
        row->addStretch();
        g->addWidget(Etiqueta(QString::fromUtf8(cap1), e1, w), rr, 2);
        g->addLayout(row, rr++, 3);
    };
    telefonos("Teléfono 1", "TEL1", "Teléfono 2", "TEL2");
    telefonos("Móvil 1", "MOVIL1", "Móvil 2", "MOVIL2");
    telefonos("FAX ", "FAX", nullptr, nullptr);
    EmailEdt = CampoEdit(p, QStringLiteral("EMAIL"), 30, w);
    EmailBtn = boton(QStringLiteral("mail-send"), QStyle::SP_ArrowRight, QStringLiteral("Enviar un correo"), w);
    UrlEdt = CampoEdit(p, QStringLiteral("URL"), 30, w);
    WebBtn = boton(QStringLiteral("internet-web-browser"), QStyle::SP_DriveNetIcon, QStringLiteral("Abrir la página web"), w);
    for (auto [caption, edit, btn] : {std::tuple{"E-Mail ", EmailEdt, EmailBtn}, std::tuple{"Web", UrlEdt, WebBtn}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(btn);
        row->addStretch();
        g->addWidget(Etiqueta(QString::fromUtf8(caption), edit, w), rr, 2);
        g->addLayout(row, rr++, 3);
    }
    r = std::max(r, rr);

    EtiquetaMemo = MemoEtiqueta(p, w, [this] { GenerarEtiqueta1Click(); }, [this] { BorrarEtiqueta1Click(); });
    auto *etq = new QGroupBox(QStringLiteral("Etiqueta"), w);
    auto *el = new QVBoxLayout(etq);
    el->addWidget(EtiquetaMemo);
    g->addWidget(etq, 0, 4, r, 1);

    // Further addresses.
    data::Dataset *d = m_dm.DireccionesProv;
    auto *dirs = new QGroupBox(QStringLiteral("   Direcciones Alternativas"), w);
    auto *dl = new QHBoxLayout(dirs);
    auto *gridCol = new QVBoxLayout;
    auto *nav = new QToolBar(dirs);
    nav->setIconSize(QSize(16, 16));
    auto navAct = [&](const QString &icon, QStyle::StandardPixmap fb, const QString &hint, std::function<void()> fn) {
        QAction *a = nav->addAction(IconoTema(icon, fb), hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [fn] { RunDataAction(fn); });
    };
    navAct(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [d] { d->checkBrowseMode(); d->first(); });
    navAct(QStringLiteral("go-previous"), QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [d] { d->checkBrowseMode(); d->prior(); });
    navAct(QStringLiteral("go-next"), QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [d] { d->checkBrowseMode(); d->next(); });
    navAct(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [d] { d->checkBrowseMode(); d->last(); });
    navAct(QStringLiteral("list-add"), QStyle::SP_FileIcon, QStringLiteral("Nueva dirección"), [this, d] {
        // An address belongs to a stored supplier.
        if (m_dm.Proveedores->editing())
            m_dm.Proveedores->post();
        d->append();
        TituloEdt->setFocus();
    });
    navAct(QStringLiteral("list-remove"), QStyle::SP_TrashIcon, QStringLiteral("Borrar dirección"), [d] {
        if (!d->isEmpty())
            d->deleteRecord();
    });
    navAct(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton, QStringLiteral("Guardar dirección"), [d] {
        if (d->editing())
            d->post();
    });
    gridCol->addWidget(nav);
    DireccionesGrd = new DBGrid(dirs);
    DireccionesGrd->SetDataSource(d);
    GridColumn titulo(QStringLiteral("TITULO"), 25);
    titulo.title = QStringLiteral("DIRECCION");
    DireccionesGrd->SetDesignColumns({titulo});
    DireccionesGrd->SetReadOnly(true);
    DireccionesGrd->setMaximumWidth(260);
    DireccionesGrd->setMinimumHeight(60);
    gridCol->addWidget(DireccionesGrd);
    dl->addLayout(gridCol);
    auto *datosDir = new QGroupBox(QStringLiteral(" Datos de Dirección "), dirs);
    auto *dg = new QGridLayout(datosDir);
    int dr = 0;
    TituloEdt = CampoEdit(d, QStringLiteral("TITULO"), 25, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("Título"), TituloEdt, datosDir), dr, 0);
    dg->addWidget(TituloEdt, dr++, 1, 1, 3);
    DBEdit *dirEdt = CampoEdit(d, QStringLiteral("DIRECCIO"), 45, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("Dirección"), dirEdt, datosDir), dr, 0);
    dg->addWidget(dirEdt, dr++, 1, 1, 3);
    auto par = [&](const QString &c1, DBEdit *e1, const QString &c2, DBEdit *e2) {
        dg->addWidget(Etiqueta(c1, e1, datosDir), dr, 0);
        dg->addWidget(e1, dr, 1);
        dg->addWidget(Etiqueta(c2, e2, datosDir), dr, 2);
        dg->addWidget(e2, dr++, 3);
    };
    par(QStringLiteral("C.P."), CampoEdit(d, QStringLiteral("CP"), 6, datosDir), QStringLiteral("Población"),
        CampoEdit(d, QStringLiteral("POBLACIO"), 30, datosDir));
    par(QStringLiteral("Provincia"), CampoEdit(d, QStringLiteral("PROVINCIA"), 25, datosDir), QStringLiteral("Pers.Cont."),
        CampoEdit(d, QStringLiteral("CONTACTO"), 30, datosDir));
    par(QStringLiteral("Tel. 1"), CampoEdit(d, QStringLiteral("TEL1"), 14, datosDir), QStringLiteral("Tel. 2"),
        CampoEdit(d, QStringLiteral("TEL2"), 14, datosDir));
    DirEmailEdt = CampoEdit(d, QStringLiteral("EMAIL"), 40, datosDir);
    DirEmailBtn = boton(QStringLiteral("mail-send"), QStyle::SP_ArrowRight, QStringLiteral("Enviar un correo"), datosDir);
    auto *mostrar = new DBCheckBox(QStringLiteral("Mostrar al Buscar"), datosDir);
    mostrar->SetDataSource(d);
    mostrar->SetDataField(QStringLiteral("MOSTRAR"));
    auto *dmail = new QHBoxLayout;
    dmail->addWidget(DirEmailEdt);
    dmail->addWidget(DirEmailBtn);
    dmail->addWidget(mostrar);
    dmail->addStretch();
    dg->addWidget(Etiqueta(QStringLiteral("E-Mail "), DirEmailEdt, datosDir), dr, 0);
    dg->addLayout(dmail, dr++, 1, 1, 3);
    dg->setColumnStretch(4, 1);
    dl->addWidget(datosDir, 1);
    g->addWidget(dirs, r++, 0, 1, 5);
    g->setColumnStretch(4, 1);
    g->setRowStretch(r - 1, 1);

    connect(CheckCifBtn, &QPushButton::clicked, this, [this] { CheckCifClick(); });
    connect(EmailBtn, &QPushButton::clicked, this, [this] { AbreCorreo(EmailEdt); });
    connect(DirEmailBtn, &QPushButton::clicked, this, [this] { AbreCorreo(DirEmailEdt); });
    connect(WebBtn, &QPushButton::clicked, this, [this] { AbreWeb(); });
    auto enable = [this] {
        CheckCifBtn->setEnabled(!CifEdt->text().trimmed().isEmpty());
        EmailBtn->setEnabled(!EmailEdt->text().trimmed().isEmpty());
        WebBtn->setEnabled(!UrlEdt->text().trimmed().isEmpty());
        DirEmailBtn->setEnabled(!DirEmailEdt->text().trimmed().isEmpty());
    };
    for (QLineEdit *e : {static_cast<QLineEdit *>(CifEdt), static_cast<QLineEdit *>(EmailEdt), static_cast<QLineEdit *>(UrlEdt),
                         static_cast<QLineEdit *>(DirEmailEdt)})
        connect(e, &QLineEdit::textChanged, this, enable);
    enable();
    return w;
}

QWidget *TFrmProveedores::paginaContabilidad()
{
    data::Dataset *p = m_dm.Proveedores;
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    auto *row = new QHBoxLayout;
    auto *cont = new QGroupBox(QStringLiteral(" Datos Contables "), w);
    auto *cg = new QGridLayout(cont);
    CuentaContableEdt = CampoEdit(p, QStringLiteral("CTACBLE"), 12, cont);
    cg->addWidget(Etiqueta(QStringLiteral("Num. Cta. Contable "), CuentaContableEdt, cont), 0, 0);
    cg->addWidget(CuentaContableEdt, 0, 1, Qt::AlignLeft);
    FormaPagoCombo = new DBLookupCombo(cont);
    FormaPagoCombo->SetDataSource(p);
    FormaPagoCombo->SetDataField(QStringLiteral("FPAGO"));
    FormaPagoCombo->SetLookup(m_dm.FormaPagoAux, QStringLiteral("CODIGO"), QStringLiteral("DESC"));
    FormaPagoCombo->setMinimumWidth(220);
    cg->addWidget(Etiqueta(QStringLiteral("Forma de Pago "), FormaPagoCombo, cont), 1, 0);
    cg->addWidget(FormaPagoCombo, 1, 1);
    row->addWidget(cont);

    auto *iban = new QGroupBox(QStringLiteral(" Código IBAN "), w);
    auto *ig = new QGridLayout(iban);
    IBANPaisEdt = new DBComboBox(iban);
    IBANPaisEdt->SetItems({"AD", "AT", "BE", "CY", "CZ", "DK", "EE", "ES", "FI", "FR", "DE", "GI", "HU", "IS",
                           "IE", "IT", "LV", "LT", "LU", "NL", "NO", "PL", "PT", "SK", "SI", "SE", "CH", "GB"});
    IBANPaisEdt->SetDataSource(p);
    IBANPaisEdt->SetDataField(QStringLiteral("IBANPAIS"));
    IBANDCEdt = CampoEdit(p, QStringLiteral("IBANDC"), 3, iban);
    EntidadEdt = CampoEdit(p, QStringLiteral("ENTIDAD"), 5, iban);
    SucursalEdt = CampoEdit(p, QStringLiteral("SUCURSAL"), 5, iban);
    DcEdt = CampoEdit(p, QStringLiteral("DC"), 3, iban);
    CCCEdt = CampoEdit(p, QStringLiteral("NUMCC"), 11, iban);
    VerificaCCCBtn = boton(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton, QStringLiteral("Verificar la cuenta bancaria"), iban);
    ig->addWidget(new QLabel(QStringLiteral("Código IBAN"), iban), 0, 0, 1, 2);
    ig->addWidget(new QLabel(QStringLiteral("Entidad"), iban), 0, 2);
    ig->addWidget(new QLabel(QStringLiteral("Sucursal"), iban), 0, 3);
    ig->addWidget(new QLabel(QStringLiteral("D.C."), iban), 0, 4);
    ig->addWidget(new QLabel(QStringLiteral("C.C.C."), iban), 0, 5);
    ig->addWidget(IBANPaisEdt, 1, 0);
    ig->addWidget(IBANDCEdt, 1, 1);
    ig->addWidget(EntidadEdt, 1, 2);
    ig->addWidget(SucursalEdt, 1, 3);
    ig->addWidget(DcEdt, 1, 4);
    ig->addWidget(CCCEdt, 1, 5);
    ig->addWidget(VerificaCCCBtn, 1, 6);
    row->addWidget(iban);
    row->addStretch();
    lay->addLayout(row);

    // The supplier's entries of the year.
    SaldosGrd = new DBGrid(w);
    SaldosGrd->SetDataSource(m_dm.Saldos);
    GridColumn debe(QStringLiteral("DEBSAL"));
    debe.title = QStringLiteral("Importe Debe");
    debe.footerSum = true;
    GridColumn haber(QStringLiteral("HABSAL"));
    haber.title = QStringLiteral("Importe Haber");
    haber.footerSum = true;
    GridColumn fechaCol(QStringLiteral("DATAFAC"), 12);
    fechaCol.title = QStringLiteral("FECHA");
    GridColumn concepto(QStringLiteral("CONCEPTO"), 50);
    concepto.title = QStringLiteral("Descripción Asiento");
    GridColumn pos(QStringLiteral("POS"), 4);
    pos.title = QStringLiteral("POS");
    QList<GridColumn> cols;
    for (const GridColumn &c : {pos, fechaCol, concepto, debe, haber})
        if (m_dm.Saldos->findField(c.fieldName))
            cols << c;
    SaldosGrd->SetDesignColumns(cols);
    SaldosGrd->SetReadOnly(true);
    SaldosGrd->SetShowFooter(true);
    lay->addWidget(SaldosGrd, 1);
    auto *saldos = new QHBoxLayout;
    SaldoAnteriorEdt = new QLineEdit(w);
    SaldoActualEdt = new QLineEdit(w);
    for (QLineEdit *e : {SaldoAnteriorEdt, SaldoActualEdt}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(130);
    }
    saldos->addWidget(new QLabel(QStringLiteral("Saldo Anterior ...."), w));
    saldos->addWidget(SaldoAnteriorEdt);
    saldos->addSpacing(20);
    saldos->addWidget(new QLabel(QStringLiteral("Saldo Actual ...."), w));
    saldos->addWidget(SaldoActualEdt);
    saldos->addStretch();
    lay->addLayout(saldos);

    connect(VerificaCCCBtn, &QPushButton::clicked, this, [this] { VerificaCCCClick(); });
    auto enableCheck = [this] {
        VerificaCCCBtn->setEnabled(!EntidadEdt->text().trimmed().isEmpty() && !SucursalEdt->text().trimmed().isEmpty()
                                   && !CCCEdt->text().trimmed().isEmpty());
    };
    for (DBEdit *e : {EntidadEdt, SucursalEdt, CCCEdt})
        connect(e, &QLineEdit::textChanged, this, enableCheck);
    enableCheck();
    connect(IBANDCEdt, &QLineEdit::textChanged, this, [this] {
        data::Dataset &pr = *m_dm.Proveedores;
        if (pr.editing() && IBANDCEdt->text().trimmed().isEmpty())
            RunDataAction([&] { core::CompletaIbanDC(pr, purchasing::kCuentaProveedor); });
    });
    connect(CuentaContableEdt, &QLineEdit::editingFinished, this, [this] {
        const QString t = CuentaContableEdt->text().trimmed();
        data::Dataset &pr = *m_dm.Proveedores;
        if (!pr.editing() || t.isEmpty())
            return;
        RunDataAction([&] {
            const QString expanded = core::ExpandDotCode(t, 8);
            pr.fieldByName(QStringLiteral("CTACBLE")).setAsString(expanded);
            CuentaContableEdt->setText(expanded);
        });
    });
    return w;
}

QWidget *TFrmProveedores::paginaNotas()
{
    auto *memo = new DBMemo(this);
    memo->SetDataSource(m_dm.Proveedores);
    memo->SetDataField(QStringLiteral("OBSERVAC"));
    return memo;
}

QWidget *TFrmProveedores::paginaMateriales()
{
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    auto *bar = new QHBoxLayout;
    auto *localiza = new QPushButton(IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView),
                                     QStringLiteral("Localizar un Material..."), w);
    auto *imprime = new QPushButton(IconoTema(QStringLiteral("document-print"), QStyle::SP_DialogYesButton), QStringLiteral("Imprimir"), w);
    // The list of the supplier's materials prints with the materials' listing, which this
    // program does not have yet.
    imprime->setEnabled(false);
    imprime->setToolTip(QStringLiteral("El listado de materiales del proveedor aún no está disponible"));
    TotalMaterialesLbl = new QLabel(w);
    bar->addWidget(localiza);
    bar->addWidget(imprime);
    bar->addStretch();
    bar->addWidget(TotalMaterialesLbl);
    lay->addLayout(bar);
    MaterialesGrd = new DBGrid(w);
    MaterialesGrd->SetDataSource(m_materiales.get());
    QList<GridColumn> cols = GridColumns({{"CODMAT", 21, "CODIGO"},
                                          {"DESCRIPCIO", 45, "DESCRIPCION"},
                                          {"PCOST", 10, "P.COSTE"},
                                          {"DTO", 6, "% DTO."},
                                          {"PVP", 10, "P.V.P."},
                                          {"REFPRO", 25, "REF.PROVEEDOR"},
                                          {"DATA", 12, "FECHA"}});
    // The material is chosen in its own card; its description is looked up.
    cols[0].readOnly = true;
    cols[1].readOnly = true;
    MaterialesGrd->SetDesignColumns(cols);
    MaterialesGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &style) {
        if (f.isCalculated())
            style.background = QColor(255, 255, 225);
    };
    MaterialesGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Proveedores"));
    lay->addWidget(MaterialesGrd, 1);
    connect(MaterialesGrd, &QAbstractItemView::doubleClicked, this, [this] { MaterialesGrdDblClick(); });
    connect(localiza, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Localización de Material"), QStringLiteral("DESCRIPCION"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok || text.trimmed().isEmpty())
            return;
        RunDataAction([&] {
            data::LocateOptions o;
            o.caseInsensitive = true;
            o.partialKey = true;
            if (!m_materiales->locate(QStringLiteral("DESCRIPCIO"), {text.trimmed()}, o))
                QApplication::beep();
        });
    });
    return w;
}

QWidget *TFrmProveedores::paginaSuministros()
{
    SuministrosGrd = new DBGrid(this);
    SuministrosGrd->SetDataSource(m_suministros.get());
    SuministrosGrd->SetDesignColumns(GridColumns({{"CODIGO", 15, "CODIGO"},
                                                  {"DESCRIPCIO", 50, "DESCRIPCION"},
                                                  {"PCOSTE", 10, "P.COSTE"},
                                                  {"PVENTA", 10, "P.VENTA"},
                                                  {"PMCOST", 10, "P.M.COSTE"},
                                                  {"PMVENTA", 10, "P.M.VENTA"},
                                                  {"PMAXCOSTE", 10, "P.MAX. COSTE"},
                                                  {"FECPCMAX", 12, "FECHA"},
                                                  {"PMINCOSTE", 10, "P.MIN. COSTE"},
                                                  {"FECPCMIN", 12, "FECHA"},
                                                  {"PMAXVENTA", 10, "P.MAX.VENTA"},
                                                  {"FECPVMAX", 12, "FECHA"},
                                                  {"PMINVENTA", 10, "P.MIN.VENTA"},
                                                  {"FECPVMIN", 12, "FECHA"}}));
    SuministrosGrd->SetReadOnly(true);
    return SuministrosGrd;
}

QWidget *TFrmProveedores::paginaPRL()
{
    data::Dataset *p = m_dm.Proveedores;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    auto grupo = [&](const QString &check, const QString &field, int row, int col,
                     const std::function<void(QGridLayout *, QWidget *)> &fill) {
        auto *box = new QGroupBox(w);
        auto *bl = new QGridLayout(box);
        auto *chk = new DBCheckBox(check, box);
        chk->SetDataSource(p);
        chk->SetDataField(field);
        bl->addWidget(chk, 0, 0, 1, 4);
        auto *inner = new QWidget(box);
        auto *il = new QGridLayout(inner);
        il->setContentsMargins(0, 0, 0, 0);
        fill(il, inner);
        il->setColumnStretch(4, 1);
        bl->addWidget(inner, 1, 0, 1, 4);
        // The group's boxes follow the check box, typed or shown with another supplier.
        connect(chk, &QCheckBox::toggled, inner, &QWidget::setEnabled);
        inner->setEnabled(chk->isChecked());
        GruposPRL << chk;
        g->addWidget(box, row, col);
    };
    auto fechas = [&](QGridLayout *il, QWidget *inner, int row, const char *fecha1, const char *fecha2) {
        DBDateEdit *d1 = fecha(p, QLatin1String(fecha1), inner);
        DBDateEdit *d2 = fecha(p, QLatin1String(fecha2), inner);
        il->addWidget(Etiqueta(QStringLiteral("Fecha Certificado"), d1, inner), row, 0);
        il->addWidget(d1, row, 1);
        il->addWidget(Etiqueta(QStringLiteral("Fecha Caducidad"), d2, inner), row, 2);
        il->addWidget(d2, row, 3);
    };
    grupo(QStringLiteral("Certificado Seguridad Social "), QStringLiteral("SS"), 0, 0, [&](QGridLayout *il, QWidget *inner) {
        DBEdit *num = CampoEdit(p, QStringLiteral("NUMSS"), 14, inner);
        il->addWidget(Etiqueta(QStringLiteral("Numero de Seg.Social"), num, inner), 0, 0);
        il->addWidget(num, 0, 1, 1, 3, Qt::AlignLeft);
        fechas(il, inner, 1, "DATASS", "CADSS");
    });
    grupo(QStringLiteral("Registro Empresas Acreditadas (REA)"), QStringLiteral("REA"), 0, 1, [&](QGridLayout *il, QWidget *inner) {
        DBEdit *num = CampoEdit(p, QStringLiteral("NUMREA"), 20, inner);
        il->addWidget(Etiqueta(QStringLiteral("Numero de Registro REA "), num, inner), 0, 0);
        il->addWidget(num, 0, 1, 1, 3, Qt::AlignLeft);
        DBDateEdit *d1 = fecha(p, QStringLiteral("DATAREA"), inner);
        DBDateEdit *d2 = fecha(p, QStringLiteral("CADREA"), inner);
        il->addWidget(Etiqueta(QStringLiteral("Fecha Registro "), d1, inner), 1, 0);
        il->addWidget(d1, 1, 1);
        il->addWidget(Etiqueta(QStringLiteral("Fecha Caducidad"), d2, inner), 1, 2);
        il->addWidget(d2, 1, 3);
        // The certificate's file name is shown for typing only; it is not stored.
        auto *cert = new QLineEdit(inner);
        cert->setMinimumWidth(220);
        il->addWidget(Etiqueta(QStringLiteral("Certificado de REA "), cert, inner), 2, 0);
        il->addWidget(cert, 2, 1, 1, 3);
    });
    grupo(QStringLiteral("Servicio de Prevención Ajeno"), QStringLiteral("SPA"), 1, 0, [&](QGridLayout *il, QWidget *inner) {
        DBEdit *nom = CampoEdit(p, QStringLiteral("NOMSPA"), 40, inner);
        auto *busca = boton(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Proveedores"), inner);
        connect(busca, &QPushButton::clicked, this, [this] { BuscaBtnClick(); });
        auto *nr = new QHBoxLayout;
        nr->addWidget(nom);
        nr->addWidget(busca);
        nr->addStretch();
        il->addWidget(Etiqueta(QStringLiteral("Nombre "), nom, inner), 0, 0);
        il->addLayout(nr, 0, 1, 1, 3);
        fechas(il, inner, 1, "DATASPA", "CADSPA");
    });
    grupo(QStringLiteral("Certificado Agencia Tributaria "), QStringLiteral("AEAT"), 1, 1,
          [&](QGridLayout *il, QWidget *inner) { fechas(il, inner, 0, "DATAAEAT", "CADAEAT"); });
    g->setRowStretch(2, 1);
    g->setColumnStretch(2, 1);
    return w;
}

void TFrmProveedores::actualizaEstado()
{
    data::Dataset &p = *m_dm.Proveedores;
    if (!p.active()) {
        m_registro->clear();
        m_estado->clear();
        return;
    }
    m_registro->setText(QStringLiteral("Registro ") + QString::number(p.position()) + QStringLiteral(" de ")
                        + QString::number(p.recordCount()));
    const bool editing = p.editing();
    m_icono->setPixmap(IconoTema(editing ? QStringLiteral("document-edit") : QStringLiteral("document-open"),
                             editing ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon)
                           .pixmap(16, 16));
    m_estado->setText(TDMGeneral::TextoEstado(&p));
}

void TFrmProveedores::actualizaTotalMateriales()
{
    int n = 0;
    RunDataAction([&] {
        if (!m_materiales->active())
            m_materiales->open();
        n = m_materiales->recordCount();
    });
    TotalMaterialesLbl->setText(QStringLiteral("Total Materiales : ") + QString::number(n));
}

void TFrmProveedores::CodigoEdtChange()
{
    HourglassGuard wait;
    data::Dataset &p = *m_dm.Proveedores;
    const QString code = p.active() && !p.isEmpty() ? p.fieldByName(QStringLiteral("CODI")).asString() : QString();
    m_codigoMostrado = code;
    actualizaEstado();
    if (Paginas->currentWidget() == PaginaSuministros)
        CargaSuministros();
    if (Paginas->currentWidget() == PaginaMateriales)
        actualizaTotalMateriales();
    purchasing::SaldosProveedor s;
    RunDataAction([&] { s = purchasing::CargaSaldosProveedor(m_dm, code, QDate::currentDate().year()); });
    m_saldoAnterior = s.anterior.toDouble();
    m_saldoActual = s.actual().toDouble();
    SaldoAnteriorEdt->setText(s.anterior.toString());
    SaldoActualEdt->setText(s.actual().toString());
}

void TFrmProveedores::CodigoEdtExit()
{
    if (!CodigoEdt->text().trimmed().isEmpty())
        return;
    data::Dataset &p = *m_dm.Proveedores;
    RunDataAction([&] { purchasing::ProveedoresCODISetText(m_dm, p.fieldByName(QStringLiteral("CODI")), QString()); });
}

void TFrmProveedores::BuscaBtnClick()
{
    if (m_dm.ProveedoresAux->isEmpty()) {
        QApplication::beep();
        data::prompt().inform(QStringLiteral("No hay ningún proveedor en la Tabla de Proveedores."));
        return;
    }
    const QVariant code = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedores"), *m_dm.ProveedoresAux,
                                      GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 45, "NOMBRE"}, {"TEL1", 12, "TELEFONO 1"},
                                                   {"TEL2", 12, "TELEFONO 2"}}),
                                      QStringLiteral("CODI"), QStringLiteral("NOM"));
    if (!code.isValid())
        return;
    data::Dataset &p = *m_dm.Proveedores;
    bool found = false;
    RunDataAction([&] {
        if (!core::ConfirmSaveChanges(p))
            return;
        p.setIndexName(QStringLiteral("CODI"));
        found = p.locate(QStringLiteral("CODI"), {code});
    });
    OrdenCombo->blockSignals(true);
    OrdenCombo->setCurrentIndex(0);
    OrdenCombo->blockSignals(false);
    if (found) {
        NombreEdt->setFocus();
    } else {
        QApplication::beep();
        data::prompt().error(QStringLiteral("Error de Base de Datos [Proveedores]\r\nDato no encontrado."));
        CodigoEdt->setFocus();
    }
}

void TFrmProveedores::NuevoProveedor()
{
    data::Dataset &p = *m_dm.Proveedores;
    RunDataAction([&] {
        const QString code = purchasing::SiguienteCodigoProveedor(*m_dm.ProveedoresAux);
        if (p.editing())
            p.cancel();
        p.append();
        p.fieldByName(QStringLiteral("CODI")).setText(code);
    });
    NombreEdt->setFocus();
}

void TFrmProveedores::CheckCifClick()
{
    RunDataAction([&] { core::CorrigeNIF(*m_dm.Proveedores, QStringLiteral("CIF"), CifEdt->text()); });
}

void TFrmProveedores::VerificaCCCClick()
{
    for (DBEdit *e : {EntidadEdt, SucursalEdt, DcEdt, CCCEdt, IBANDCEdt})
        if (e->Link()->Pending() && !e->Link()->Commit())
            return;
    RunDataAction([&] { core::VerificaCuenta(*m_dm.Proveedores, purchasing::kCuentaProveedor); });
}

void TFrmProveedores::GenerarEtiqueta1Click()
{
    data::Dataset &p = *m_dm.Proveedores;
    if (p.isEmpty())
        return;
    if (!p.fieldByName(QStringLiteral("ETIQUETA")).asString().trimmed().isEmpty()
        && !data::prompt().confirm(QStringLiteral("La etiqueta no está vacia. \r\n¿ Desea regenerala ?")))
        return;
    RunDataAction([&] {
        if (!p.editing())
            p.edit();
        p.fieldByName(QStringLiteral("ETIQUETA")).setAsString(purchasing::EtiquetaProveedor(p));
        p.post();
    });
}

void TFrmProveedores::BorrarEtiqueta1Click()
{
    data::Dataset &p = *m_dm.Proveedores;
    if (p.isEmpty())
        return;
    RunDataAction([&] {
        if (!p.editing())
            p.edit();
        p.fieldByName(QStringLiteral("ETIQUETA")).setAsString(QString());
        p.post();
    });
}

void TFrmProveedores::AbreCorreo(DBEdit *edit)
{
    const QString link = core::EnlaceCorreo(edit->text());
    if (link.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(link)))
        QApplication::beep();
}

void TFrmProveedores::AbreWeb()
{
    const QString link = core::EnlaceWeb(UrlEdt->text());
    if (link.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(link)))
        QApplication::beep();
}

void TFrmProveedores::DuplicarEnClienteBtnClick()
{
    data::Dataset &p = *m_dm.Proveedores;
    if (p.editing() && !ConfirmPendingEdits())
        return;
    if (p.isEmpty())
        return;
    QString codigo;
    if (!RunDataAction([&] { codigo = purchasing::CreaClienteDeProveedor(m_dm); }) || codigo.isEmpty())
        return;
    if (!data::prompt().confirm(
            QStringLiteral("El cliente se ha creado correctamente.\r\n¿ Desea abrir la ficha de cliente para completar datos ?")))
        return;
    RunDataAction([&] { m_dm.Clientes->locate(QStringLiteral("CODI"), {codigo}); });
    if (!EjecutaComando || !EjecutaComando(this, QStringLiteral("Clientes")))
        data::prompt().inform(QStringLiteral("La ficha de clientes no está disponible."));
}

void TFrmProveedores::CargaSuministros()
{
    HourglassGuard wait;
    data::MemTable &ms = *m_suministros;
    const QString code = m_codigoMostrado;
    RunDataAction([&] {
        const QVector<purchasing::ResumenSuministro> rows = purchasing::ResumenSuministrosProveedor(m_dm, code);
        data::ControlsGuard controls(ms);
        ms.checkBrowseMode();
        ms.emptyTable();
        auto money = [&](const char *f, data::Currency v) { ms.fieldByName(QLatin1String(f)).setAsFloat(v.toDouble()); };
        auto date = [&](const char *f, const QDate &d) {
            if (d.isValid())
                ms.fieldByName(QLatin1String(f)).setAsDateTime(d);
        };
        for (const purchasing::ResumenSuministro &r : rows) {
            ms.append();
            ms.fieldByName(QStringLiteral("CODIGO")).setAsString(r.codigo);
            ms.fieldByName(QStringLiteral("DESCRIPCIO")).setAsString(r.descripcion.left(50));
            money("PCOSTE", r.pcoste);
            money("PVENTA", r.pventa);
            money("PMCOST", r.pmcost);
            money("PMVENTA", r.pmventa);
            money("PMAXCOSTE", r.pmaxcoste);
            money("PMINCOSTE", r.pmincoste);
            money("PMAXVENTA", r.pmaxventa);
            money("PMINVENTA", r.pminventa);
            date("FECPCMAX", r.fecpcmax);
            date("FECPCMIN", r.fecpcmin);
            date("FECPVMAX", r.fecpvmax);
            date("FECPVMIN", r.fecpvmin);
            ms.post();
        }
        ms.first();
    });
}

void TFrmProveedores::MaterialesGrdDblClick()
{
    data::Table &mat = *m_materiales;
    if (!mat.active() || mat.isEmpty())
        return;
    const QString codmat = mat.fieldByName(QStringLiteral("CODMAT")).asString();
    bool found = false;
    RunDataAction([&] {
        m_dm.Materiales->checkBrowseMode();
        found = m_dm.Materiales->locate(QStringLiteral("CODI"), {codmat});
    });
    if (!found)
        return;
    // The material card belongs to the materials window of the main menu.
    if (!EjecutaComando || !EjecutaComando(this, QStringLiteral("MantenimientoMateriales")))
        data::prompt().inform(QStringLiteral("La ficha de materiales no está disponible."));
}

void TFrmProveedores::keyPressEvent(QKeyEvent *e)
{
    data::Dataset &p = *m_dm.Proveedores;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_F2) {
        NuevoProveedor();
        return;
    }
    if ((e->key() == Qt::Key_B && ctrl) || (e->key() == Qt::Key_F3 && focusWidget() == CodigoEdt)) {
        BuscaBtnClick();
        return;
    }
    if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
        // Inside a memo or a grid the keys move there, not to another supplier.
        QWidget *f = focusWidget();
        if (!qobject_cast<QAbstractItemView *>(f) && !qobject_cast<QPlainTextEdit *>(f) && !qobject_cast<QTextEdit *>(f)) {
            RunDataAction([&] {
                p.checkBrowseMode();
                e->key() == Qt::Key_PageUp ? p.prior() : p.next();
            });
            return;
        }
    }
    if (e->key() == Qt::Key_Escape && !p.editing() && !m_dm.DireccionesProv->editing() && !m_materiales->editing()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}
