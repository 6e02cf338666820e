/*
 * Shows the supplier or client table as cards and keeps the table's cursor and the selected card
 * in step. The window works directly on the shared datasets of TDMGeneral: modes, letters and
 * categories change the table's index and range, and recarga then rebuilds the card model and the
 * count. Card texts are not stored: the model visits a row when the view asks for it, and
 * LineasTarjeta reads whatever record is current. Selecting a card moves the cursor and
 * sigueCursor does the reverse, so the card actions just use the current record.
 */
#include "sales/ui/TFrmBusquedaRapida.h"

#include "core/Company.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "reports/ui/ReportLauncher.h"
#include "sales/QuickSearch.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmExtracto.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "widgets/ProgramSetup.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QActionGroup>
#include <QToolButton>
#include <QVBoxLayout>

// Turns null by itself when the window is destroyed, which is how MuestraBusquedaRapida tells a
// new window from one already open.
QPointer<TFrmBusquedaRapida> FrmBusquedaRapida;
std::function<bool(const QUrl &)> TFrmBusquedaRapida::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

namespace {

// The rows of the mode's table as cards: each row's lines are read without moving the cursor.
class ModeloTarjetas : public QAbstractListModel {
public:
    ModeloTarjetas(TFrmBusquedaRapida *w, QObject *parent) : QAbstractListModel(parent), m_w(w) {}
    // Swaps the dataset, the two readers and the row count inside one model reset, so the view
    // drops its old indexes before asking for anything new. The count is held until the next call,
    // because rowCount must not change without telling the view. A null dataset gives no rows.
    void cambia(data::Dataset *ds, std::function<QStringList()> lineas, std::function<QString()> categoria)
    {
        beginResetModel();
        m_ds = ds;
        m_lineas = std::move(lineas);
        m_categoria = std::move(categoria);
        m_filas = ds ? ds->recordCount() : 0;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_filas; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Another window may have filtered the shared table since the cards were counted: a
        // card past its rows shows blank until the window is active again and counts anew.
        if (!m_ds || !index.isValid() || index.row() >= m_filas || index.row() >= m_ds->recordCount())
            return {};
        if (role == Qt::DisplayRole) {
            QStringList out;
            // The reader takes no row number: it reads the dataset's current record, so it must
            // run inside withRowAt.
            m_ds->withRowAt(index.row(), [&] { out = m_lineas(); });
            return out;
        }
        if (role == Qt::UserRole) {
            QString out;
            // Without a category reader the answer is a null string, not merely an empty one; the
            // painter tells the two apart.
            m_ds->withRowAt(index.row(), [&] { out = m_categoria ? m_categoria() : QString(); });
            return out;
        }
        return {};
    }

private:
    TFrmBusquedaRapida *m_w;
    data::Dataset *m_ds = nullptr;
    std::function<QStringList()> m_lineas;
    std::function<QString()> m_categoria;
    int m_filas = 0;
};

// Draws one card from the model's two roles: the text lines from the top down and, outside the
// list layout, the category in a box at the foot. It holds a pointer to the layout flag, not a
// copy, so a change of layout needs no new delegate, but the flag must outlive it.
class PintorTarjeta : public QStyledItemDelegate {
public:
    PintorTarjeta(bool *lista, QObject *parent) : QStyledItemDelegate(parent), m_lista(lista) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The same answer for any row, as setUniformItemSizes expects: Qt may measure one item and
        // use its size for the rest.
        return {TFrmBusquedaRapida::kAnchoTarjeta, TFrmBusquedaRapida::kAltoTarjeta};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const QRect r = opt.rect.adjusted(1, 1, -1, -1);
        const bool sel = opt.state & QStyle::State_Selected;
        const QPalette &pal = opt.palette;
        p->save();
        p->fillRect(r, sel ? pal.highlight() : pal.base());
        p->setPen(pal.mid().color());
        p->drawRect(r);
        p->setPen(sel ? pal.highlightedText().color() : pal.text().color());
        const QStringList lineas = index.data(Qt::DisplayRole).toStringList();
        QFont f = opt.font;
        int y = r.top() + 1;
        for (int i = 0; i < lineas.size(); ++i) {
            // The first line, name and code, is bold. The metrics are taken again for each line
            // because bold text has different widths, which the eliding depends on.
            f.setBold(i == 0);
            p->setFont(f);
            // Each line as tall as the font needs; one too long for the card ends in "…"
            // rather than in half a letter.
            const QFontMetrics fm(f);
            const int alto = std::max(13, fm.height());
            // Cards keep 20 pixels free at the foot for the category box; the list layout has no
            // box and uses the full height. In a rectangle 134 pixels high with 13-pixel lines,
            // eight lines fit and the rest are dropped.
            if (y + alto > r.bottom() - (*m_lista ? 0 : 20))
                break;
            const int ancho = r.width() - 8;
            p->drawText(QRect(r.left() + 4, y, ancho, alto), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(lineas[i], Qt::ElideRight, ancho));
            y += alto;
        }
        const QString categoria = index.data(Qt::UserRole).toString();
        // Null means there is no category to speak of, as with clients, and no box is drawn. An
        // empty but non-null text, a supplier whose category is not found, still gets its empty
        // box.
        if (!*m_lista && !categoria.isNull()) {
            const QRect caja(r.left() + 4, r.bottom() - 18, r.width() - 29, 16);
            p->setPen(Qt::gray);
            p->setBrush(QToolTip::palette().color(QPalette::ToolTipBase));
            p->drawRect(caja);
            p->setPen(sel ? QColor(Qt::darkBlue) : pal.text().color());
            f.setBold(false);
            p->setFont(f);
            p->drawText(caja.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, categoria);
        }
        p->restore();
    }

private:
    bool *m_lista;
};

// Shared by the painter, through its address, and Disposicion. At namespace scope it outlives the
// delegates that point to it, and its value is common to all windows of this class.
bool g_lista = false;

} // namespace

TFrmBusquedaRapida::TFrmBusquedaRapida(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBusquedaRapida"));
    setWindowTitle(QStringLiteral("Búsqueda Rápida"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CrearFichaBtn = new QToolButton(bar);
    CrearFichaBtn->setIcon(sales::IconoTema(QStringLiteral("document-new"), QStyle::SP_FileIcon));
    CrearFichaBtn->setText(QStringLiteral("Crear Ficha"));
    CrearFichaBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TipoBusqueda = new QComboBox(bar);
    TipoBusqueda->addItems({QStringLiteral("Proveedores"), QStringLiteral("Clientes")});
    TipoBusqueda->setToolTip(QStringLiteral("Tipo de Datos a Mostrar (Clientes / Proveedores)"));
    FiltroCatBtn = new QToolButton(bar);
    FiltroCatBtn->setIcon(sales::IconoTema(QStringLiteral("view-filter"), QStyle::SP_FileDialogListView));
    FiltroCatBtn->setText(QStringLiteral("Categorías"));
    FiltroCatBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FiltroCatBtn->setPopupMode(QToolButton::InstantPopup);
    // Starts empty; the aboutToShow handler further down fills it whenever it is opened.
    FiltroCatBtn->setMenu(new QMenu(FiltroCatBtn));
    CancelFiltroBtn = new QToolButton(bar);
    CancelFiltroBtn->setIcon(sales::IconoTema(QStringLiteral("edit-clear"), QStyle::SP_DialogResetButton));
    CancelFiltroBtn->setToolTip(QStringLiteral("Cancelar los Filtros"));
    PanelViewBtn = new QToolButton(bar);
    PanelViewBtn->setIcon(sales::IconoTema(QStringLiteral("view-grid"), QStyle::SP_FileDialogDetailedView));
    PanelViewBtn->setToolTip(QStringLiteral("Disposición de las fichas"));
    PanelViewBtn->setPopupMode(QToolButton::InstantPopup);
    auto *disp = new QMenu(PanelViewBtn);
    auto *grupo = new QActionGroup(disp);
    // Text, columns and rows of each layout. The entry checked at the start, three columns, has to
    // match the Disposicion call that ends the constructor.
    const QList<std::tuple<QString, int, int>> items{{QStringLiteral("&Lista..."), 1, 20},
                                                      {QStringLiteral("2 x 2 ..."), 2, 2},
                                                      {QStringLiteral("3 x 3 "), 3, 3},
                                                      {QStringLiteral("4 x 4 "), 4, 4}};
    for (const auto &[texto, c, f] : items) {
        // Plain copies for the lambda, since structured bindings cannot be captured before C++20.
        const int cols = c, filas = f;
        QAction *a = disp->addAction(texto, this, [this, cols, filas] { Disposicion(cols, filas); });
        a->setCheckable(true);
        a->setChecked(cols == 3);
        grupo->addAction(a);
    }
    PanelViewBtn->setMenu(disp);
    CuentaLbl = new QLabel(bar);
    bar->addWidget(CrearFichaBtn);
    bar->addSeparator();
    // Alt+B goes to the list its letter names; without a buddy the label would show the "&".
    auto *tipoLbl = new QLabel(QStringLiteral(" Tipo de &Búsqueda "), bar);
    tipoLbl->setBuddy(TipoBusqueda);
    bar->addWidget(tipoLbl);
    bar->addWidget(TipoBusqueda);
    // A widget on a tool bar shows and hides through its action.
    m_filtroCatAct = bar->addWidget(FiltroCatBtn);
    m_cancelFiltroAct = bar->addWidget(CancelFiltroBtn);
    bar->addWidget(PanelViewBtn);
    bar->addSeparator();
    bar->addWidget(CuentaLbl);
    lay->addWidget(bar);

    auto *busca = new QHBoxLayout;
    IncrementalSearch = new QLineEdit(this);
    IncrementalSearch->setPlaceholderText(QStringLiteral("  Búsqueda Por Nombre "));
    IncrementalSearch->setFixedWidth(IncrementalSearch->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('x'))));
    IncrementalSearch->hide();
    IncrementalSearch->installEventFilter(this);
    busca->addWidget(IncrementalSearch);
    busca->addStretch();
    lay->addLayout(busca);

    auto *cuerpo = new QHBoxLayout;
    BuscaRapidaPnl = new QListView(this);
    BuscaRapidaPnl->setObjectName(QStringLiteral("BuscaRapidaPnl"));
    BuscaRapidaPnl->setViewMode(QListView::IconMode);
    BuscaRapidaPnl->setFlow(QListView::LeftToRight);
    BuscaRapidaPnl->setWrapping(true);
    BuscaRapidaPnl->setResizeMode(QListView::Adjust);
    BuscaRapidaPnl->setMovement(QListView::Static);
    BuscaRapidaPnl->setUniformItemSizes(true);
    BuscaRapidaPnl->setSpacing(2);
    BuscaRapidaPnl->setSelectionMode(QAbstractItemView::SingleSelection);
    BuscaRapidaPnl->setItemDelegate(new PintorTarjeta(&g_lista, BuscaRapidaPnl));
    BuscaRapidaPnl->setContextMenuPolicy(Qt::CustomContextMenu);
    BuscaRapidaPnl->installEventFilter(this);
    m_modelo = new ModeloTarjetas(this, this);
    BuscaRapidaPnl->setModel(m_modelo);
    // The selection model is created by setModel, so this connection has to come after it. The row
    // number is turned into a cursor position by going to the first record and stepping: card 4 is
    // first() and four steps on. When the cursor is already there nothing moves, which also ends
    // the round trip started by sigueCursor.
    connect(BuscaRapidaPnl->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        if (!i.isValid())
            return;
        RunDataAction([&] {
            data::Dataset &t = tabla();
            if (t.currentViewRow() != i.row()) {
                t.first();
                t.moveBy(i.row());
            }
        });
    });
    cuerpo->addWidget(BuscaRapidaPnl, 1);
    auto *letras = new QVBoxLayout;
    letras->setSpacing(0);
    for (char c = 'a'; c <= 'z'; ++c) {
        auto *b = new QPushButton(QString(QChar(c)), this);
        b->setObjectName(QStringLiteral("Letra_") + QChar(c));
        b->setFixedSize(26, 20);
        // A click on a letter must not take the focus: the search box losing it would run
        // TerminaBusqueda.
        b->setFocusPolicy(Qt::NoFocus);
        const QChar l(c);
        connect(b, &QPushButton::clicked, this, [this, l] { Letra(l); });
        letras->addWidget(b);
    }
    letras->addStretch();
    cuerpo->addLayout(letras);
    lay->addLayout(cuerpo, 1);

    // Forgets a lone typed letter, so that the next one starts afresh; texts of two letters or
    // more are kept. The timer runs freely and is not restarted by a key, so the second letter has
    // at most a second: "m" and "a" within the same tick seek "ma", otherwise they are two
    // separate first letters.
    BorrarBusqueda = new QTimer(this);
    BorrarBusqueda->setInterval(1000);
    connect(BorrarBusqueda, &QTimer::timeout, this, [this] {
        if (TextoBusqueda.size() == 1)
            TextoBusqueda.clear();
    });
    BorrarBusqueda->start();

    // The activated signal comes from the user's choice alone, so the setCurrentIndex inside
    // TipoBusquedaChange does not call back here.
    connect(TipoBusqueda, &QComboBox::activated, this, [this](int i) {
        TipoBusquedaChange(i);
        BuscaRapidaPnl->setFocus();
    });
    connect(CrearFichaBtn, &QToolButton::clicked, this, &TFrmBusquedaRapida::CreaFicha);
    connect(CancelFiltroBtn, &QToolButton::clicked, this, &TFrmBusquedaRapida::CancelaFiltros);
    // The menu is rebuilt at each opening, so it lists the categories as they stand at that
    // moment.
    connect(FiltroCatBtn->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu *m = FiltroCatBtn->menu();
        m->clear();
        data::Table cat(*m_dm.BravonettaGeneral, QStringLiteral("Categorias.dbf"), QStringLiteral("CategoriasRapida"));
        RunDataAction([&] {
            cat.open();
            cat.setIndexFieldNames(QStringLiteral("DESCRIP"));
            for (cat.first(); !cat.eof(); cat.next()) {
                // Code and description are copied into the action, because the local table is gone
                // by the time the user picks an entry.
                const QString codigo = cat["CATEG"].asString(), desc = cat["DESCRIP"].asString().trimmed();
                m->addAction(desc, this, [this, codigo, desc] { FiltraCategoria(codigo, desc); });
            }
        });
        m->addSeparator();
        m->addAction(QStringLiteral("Mostrar Todos"), this, [this] { FiltraCategoria(QString(), QString()); });
    });
    connect(BuscaRapidaPnl, &QAbstractItemView::doubleClicked, this, [this] { AbreFicha(); });
    connect(BuscaRapidaPnl, &QWidget::customContextMenuRequested, this, &TFrmBusquedaRapida::menuTarjeta);
    // Follows the user's typing only: textEdited is not sent for the setText in Tecla, which
    // therefore does its own search.
    connect(IncrementalSearch, &QLineEdit::textEdited, this, [this](const QString &t) {
        TextoBusqueda = t;
        RunDataAction([&] {
            tabla().locate(QStringLiteral("NOM"), {t}, {true, true});
        });
        sigueCursor();
    });
    auto *nuevo = new QMenu(this);
    nuevo->addAction(QStringLiteral("&Nuevo"), this, [this] { CreaFicha(); });
    SetNewMenu(nuevo);

    // Comes last because it fills the model, the count, the menus and the title, all of which must
    // exist by now.
    TipoBusquedaChange(0);
    Disposicion(3, 3);
}

TFrmBusquedaRapida::~TFrmBusquedaRapida()
{
    // Both tables are cleared, not just the one shown: changing the mode leaves the range of the
    // previous table in place, and these shared tables outlive the window. A table that is missing
    // or closed is passed over.
    for (data::Dataset *d : {static_cast<data::Dataset *>(m_dm.Proveedores), static_cast<data::Dataset *>(m_dm.Clientes)})
        if (d && d->active())
            RunDataAction([&] {
                d->setFiltered(false);
                d->cancelRange();
            });
}

// The table of the present mode. Both pointers are used without a check, so the tables must exist
// before the window does; the casts give the two branches one type.
data::Dataset &TFrmBusquedaRapida::tabla() const
{
    return proveedores() ? static_cast<data::Dataset &>(*m_dm.Proveedores) : static_cast<data::Dataset &>(*m_dm.Clientes);
}

QString TFrmBusquedaRapida::Cuenta() const
{
    return CuentaLbl->text();
}

// Builds the texts of the current record, so the caller has to place the cursor first. Name with
// code, trade line and contact take the first three places even when blank; phones and e-mail
// follow only when filled in, and a supplier's addresses come last. An empty table gives an empty
// list.
QStringList TFrmBusquedaRapida::LineasTarjeta()
{
    data::Dataset &t = tabla();
    QStringList out;
    if (t.isEmpty())
        return out;
    const int ancho = kAnchoTarjeta;
    // A field the table does not have reads as blank, so one list of names serves both suppliers
    // and clients.
    auto campo = [&](const char *f) { return t.findField(QLatin1String(f)) ? t[QLatin1String(f)].asString().trimmed() : QString(); };
    out << sales::LineaTarjeta((campo("NOM") + QStringLiteral(" (") + campo("CODI") + QStringLiteral(")")).trimmed(), ancho);
    out << sales::LineaTarjeta(campo("NOMCOM"), ancho) << sales::LineaTarjeta(campo("CONTACTO"), ancho);
    const QList<QPair<const char *, QString>> telefonos{{"TEL1", QStringLiteral("Teléfono 1 : ")},
                                                        {"TEL2", QStringLiteral("Teléfono 2 : ")},
                                                        {"MOVIL1", QStringLiteral("Móvil : ")},
                                                        {"MOVIL2", QStringLiteral("Móvil : ")},
                                                        {"FAX", QStringLiteral("Fax : ")},
                                                        {"EMAIL", QStringLiteral("E-Mail : ")}};
    for (const auto &[f, texto] : telefonos)
        if (!campo(f).isEmpty())
            out << (texto + campo(f)).trimmed();
    if (proveedores()) {
        // A table of its own, so that no other cursor on the addresses is disturbed. It is opened
        // on each call, that is, whenever the view asks for a supplier card's lines, so anything
        // added here weighs on the drawing.
        data::Table dir(*m_dm.BravonettaGeneral, QStringLiteral("DIRECCIONES.dbf"), QStringLiteral("DireccionesRapida"));
        dir.open();
        dir.setIndexName(QStringLiteral("CODI"));
        // Limits the rows to this supplier's code with type "P", the same letter Extracto passes
        // for suppliers; of these, the ones marked MOSTRAR are listed.
        dir.setRange({campo("CODI"), QStringLiteral("P")});
        for (dir.first(); !dir.eof(); dir.next())
            if (dir["MOSTRAR"].asBoolean())
                out << dir["TITULO"].asString().trimmed() + QStringLiteral(" - ") + dir["TEL1"].asString().trimmed();
    }
    return out;
}

// Has to run after any change to the mode, index, range or filter, since the model keeps its row
// count until then. The mode must be set first: the readers handed over call tabla() and
// proveedores() again when a card is drawn, and must find the same table as the one passed here.
void TFrmBusquedaRapida::recarga()
{
    data::Dataset *ds = &tabla();
    const bool prov = proveedores();
    auto *modelo = static_cast<ModeloTarjetas *>(m_modelo);
    modelo->cambia(ds, [this] { return LineasTarjeta(); },
                   prov ? std::function<QString()>([this] {
                       const QVariant d = m_dm.Categorias->lookup(QStringLiteral("CATEG"),
                                                                  {m_dm.Proveedores->fieldByName(QStringLiteral("CATEG")).asString()},
                                                                  QStringLiteral("DESCRIP"));
                       // An empty literal is not null, so the painter still draws the box; a null
                       // string here would make it vanish.
                       return d.isNull() ? QStringLiteral("") : d.toString().trimmed();
                   })
                        : std::function<QString()>());
    // The Spanish locale groups thousands with a dot: 12345 shows as 12.345.
    CuentaLbl->setText((prov ? QStringLiteral("Número de Proveedores : ") : QStringLiteral("Número de Clientes : ")) +
                       QLocale(QLocale::Spanish).toString(ds->recordCount()));
    // The reset has dropped the selected card, so it is set again from the table's cursor.
    sigueCursor();
}

void TFrmBusquedaRapida::sigueCursor()
{
    data::Dataset &t = tabla();
    const int fila = t.currentViewRow();
    // A cursor without a row, or one beyond the rows counted at the last reset, leaves the
    // selection as it is.
    if (fila >= 0 && fila < m_modelo->rowCount()) {
        const QModelIndex i = m_modelo->index(fila);
        BuscaRapidaPnl->setCurrentIndex(i);
        BuscaRapidaPnl->scrollTo(i);
    }
}

void TFrmBusquedaRapida::TipoBusquedaChange(int modo)
{
    HourglassGuard hourglass;
    // Set before anything else because tabla() and proveedores() depend on it; any value other
    // than 1 means suppliers.
    m_modo = modo == 1 ? 1 : 0;
    TipoBusqueda->setCurrentIndex(m_modo);
    RunDataAction([&] {
        data::Dataset &t = tabla();
        // The range has to go and the name index has to be in place before last(), so that it
        // lands on the greatest name of the table and not of a leftover range. That name becomes
        // the upper bound of the ranges in Letra.
        t.cancelRange();
        t.setIndexFieldNames(QStringLiteral("NOM"));
        t.last();
        m_nombreMayor = t.isEmpty() ? QString() : t["NOM"].asString();
        t.first();
    });
    // A category does not survive a change of mode. The flag alone is enough, as the stored code
    // and description are read only while it is set.
    m_filtroCategoria = false;
    m_filtroCatAct->setVisible(proveedores());
    SetDataSource(&tabla());
    cargaInformes();
    recarga();
    MuestraFiltro();
}

void TFrmBusquedaRapida::FormActivate()
{
    // What other windows did to the shared table meanwhile (a filter, new contacts) shows.
    recarga();
    MuestraFiltro();
}

// A name filter takes precedence over a category in the title. A letter range leaves no mark
// there, and the cancel button follows the name filter alone.
void TFrmBusquedaRapida::MuestraFiltro()
{
    // Another window (a search of the cards) may have left the shown table filtered by name:
    // the caption says so and the cancel button is there only while it is.
    const bool filtrada = tabla().active() && tabla().filtered();
    m_cancelFiltroAct->setVisible(filtrada);
    if (filtrada)
        setWindowTitle(proveedores() ? QStringLiteral("Búsqueda Rápida [Filtro por Nombre de Proveedor]")
                                     : QStringLiteral("Búsqueda Rápida [Filtro por Nombre de Cliente]"));
    else if (proveedores() && m_filtroCategoria)
        setWindowTitle(QStringLiteral("Búsqueda Rápida [") + m_descCategoria + QStringLiteral("]"));
    else
        setWindowTitle(QStringLiteral("Búsqueda Rápida"));
}

void TFrmBusquedaRapida::cargaInformes()
{
    // The menu object is made once and only refilled, because the print button and the card menu
    // both refer to it.
    if (!InformesMenu)
        InformesMenu = new QMenu(QStringLiteral("Informes"), this);
    InformesMenu->clear();
    const int tipo = proveedores() ? 10 : 11;
    for (const reports::FilaCatalogo &f : reports::FilasCatalogo(tipo)) {
        // Copied so that the action keeps its own name after the catalogue row has gone.
        const QString nombre = f.nombre;
        QAction *a = InformesMenu->addAction(widgets::ThemeIcon(QStringLiteral("x-office-document")), nombre, this,
                                             [nombre, tipo] { reports::AcImprimirInformeExecute(nombre, tipo, 9); });
        a->setToolTip(f.informe);
    }
    SetPrintMenu(InformesMenu);
}

// Shows the names from the letter to the end of the alphabet, not just those beginning with it:
// with "M", Martín and Zamora stay and López drops out. "A" therefore lifts the lower bound
// altogether, which also lets in names that sort before it.
void TFrmBusquedaRapida::Letra(QChar letra)
{
    const QChar l = letra.toUpper();
    RunDataAction([&] {
        data::Dataset &t = tabla();
        if (proveedores() && m_filtroCategoria) {
            // The index goes first, since the range values are matched with its fields in order.
            // Here that is category, then name, so the letter narrows within the category. The
            // upper name was taken from the whole table, and so bounds a single category as well.
            t.setIndexFieldNames(QStringLiteral("CATEG;NOM"));
            if (l == QLatin1Char('A'))
                t.setRange({m_categoria});
            else
                t.setRange({m_categoria, QString(l)}, {m_categoria, m_nombreMayor});
        } else {
            t.setIndexFieldNames(QStringLiteral("NOM"));
            if (l == QLatin1Char('A'))
                t.cancelRange();
            else
                t.setRange({QString(l)}, {m_nombreMayor});
        }
        t.first();
    });
    recarga();
}

void TFrmBusquedaRapida::Tecla(QChar letra)
{
    // Leaves out digits and signs, and also letters beyond plain "z" such as "ñ" or accented ones.
    if (!letra.isLetter() || letra.unicode() > 'z')
        return;
    TextoBusqueda += letra;
    // The first letter acts like its alphabet button; the search box appears with the second.
    if (TextoBusqueda.size() == 1) {
        IncrementalSearch->hide();
        Letra(letra);
        return;
    }
    // From the second letter on, the whole name is sought.
    RunDataAction([&] {
        data::Dataset &t = tabla();
        // The first letter had cut the table down, and locate should see all the names again. With
        // a category active the range stays, because cancelling it would bring in suppliers of
        // other categories.
        if (!(proveedores() && m_filtroCategoria))
            t.cancelRange();
    });
    recarga();
    // Shown before it is given the focus, as a hidden box cannot take it. From here on the keys go
    // to the box, and textEdited carries on the search.
    IncrementalSearch->show();
    IncrementalSearch->setText(TextoBusqueda);
    IncrementalSearch->setFocus();
    IncrementalSearch->setCursorPosition(TextoBusqueda.size());
    RunDataAction([&] { tabla().locate(QStringLiteral("NOM"), {TextoBusqueda}, {true, true}); });
    sigueCursor();
}

// Closes the box but leaves the range and the cursor where the search put them, so the card found
// stays selected. Hiding a focused box may itself send a FocusOut that leads back here; repeating
// these steps changes nothing.
void TFrmBusquedaRapida::TerminaBusqueda()
{
    TextoBusqueda.clear();
    IncrementalSearch->hide();
    BuscaRapidaPnl->setFocus();
}

void TFrmBusquedaRapida::FiltraCategoria(const QString &categ, const QString &descripcion)
{
    RunDataAction([&] {
        // Names the suppliers' table directly instead of using tabla(), since the category button
        // and F9 are offered in supplier mode only.
        data::Dataset &t = *m_dm.Proveedores;
        if (categ.isEmpty()) {
            m_filtroCategoria = false;
            m_descCategoria.clear();
            t.setIndexFieldNames(QStringLiteral("NOM"));
            t.cancelRange();
        } else {
            m_filtroCategoria = true;
            m_categoria = categ;
            m_descCategoria = descripcion;
            t.setIndexFieldNames(QStringLiteral("CATEG;NOM"));
            // One value against a two-field index matches on the category alone, so its suppliers
            // all appear, sorted by name.
            t.setRange({categ});
        }
        t.first();
    });
    MuestraFiltro();
    recarga();
}

// Lifts the name filter only; a letter or category range stays in force.
void TFrmBusquedaRapida::CancelaFiltros()
{
    RunDataAction([&] { tabla().setFiltered(false); });
    MuestraFiltro();
    recarga();
}

// The column count sets a minimum width, not a limit: a wider window wraps later and shows more
// cards in a row. Three columns need 3 x (234 + 4) + 24 = 738 pixels. The list uses one cell of
// triple width, 702 + 4, and needs 730.
void TFrmBusquedaRapida::Disposicion(int columnas, int filas)
{
    // Set before the repaint at the end, because the painter reads this flag through its pointer.
    g_lista = columnas == 1;
    const int ancho = g_lista ? kAnchoTarjeta * 3 : kAnchoTarjeta;
    BuscaRapidaPnl->setGridSize(QSize(ancho + 4, (g_lista ? 40 : kAltoTarjeta) + 4));
    BuscaRapidaPnl->setMinimumWidth(columnas * (ancho + 4) + 24);
    Q_UNUSED(filas);
    BuscaRapidaPnl->doItemsLayout();
    BuscaRapidaPnl->viewport()->update();
}

void TFrmBusquedaRapida::AbreFicha()
{
    auto *main = qobject_cast<TFrmMain *>(window());
    if (!main || tabla().isEmpty())
        return;
    // Read before the card window opens, as that window works on the same shared table and may
    // move its cursor; the locate below returns to the chosen record.
    const QString codigo = tabla().fieldByName(QStringLiteral("CODI")).asString();
    RunDataAction([&] {
        if (proveedores()) {
            MuestraProveedores(main->MdiArea, m_dm);
        } else {
            ShowMdiChild(main->MdiArea, FrmClientes, m_dm);
        }
        tabla().locate(QStringLiteral("CODI"), {codigo});
    });
}

void TFrmBusquedaRapida::CreaFicha()
{
    auto *main = qobject_cast<TFrmMain *>(window());
    if (!main)
        return;
    RunDataAction([&] {
        if (proveedores())
            MuestraProveedores(main->MdiArea, m_dm);
        else
            ShowMdiChild(main->MdiArea, FrmClientes, m_dm);
        // Started once the card window is open, so that the new record of the shared table is
        // there to be filled in.
        tabla().append();
    });
}

void TFrmBusquedaRapida::EnviaCorreo()
{
    const QUrl url = core::CompanyMailUrl(tabla().fieldByName(QStringLiteral("EMAIL")).asString());
    // An invalid address is never passed to AbrirUrl; a refused address and a failed opening both
    // end in a beep.
    if (!url.isValid() || !AbrirUrl(url))
        QApplication::beep();
}

void TFrmBusquedaRapida::VaWeb()
{
    // Only a web address opens: what is stored may be anything.
    const QUrl url = core::CompanyWebUrl(tabla().fieldByName(QStringLiteral("URL")).asString());
    if (!url.isValid() || !AbrirUrl(url))
        QApplication::beep();
}

void TFrmBusquedaRapida::Extracto()
{
    auto *main = qobject_cast<TFrmMain *>(window());
    if (!main || tabla().isEmpty())
        return;
    // The statement is asked for by type and code, "P" for suppliers and "C" for clients, so it
    // does not depend on this table's cursor staying put.
    MuestraExtractoCuentas(main->MdiArea, m_dm, proveedores() ? QStringLiteral("P") : QStringLiteral("C"),
                           tabla().fieldByName(QStringLiteral("CODI")).asString());
}

// The entries act on the table's current record; the point p merely places the menu. Mail and web
// appear only when the table has the field and the record fills it.
void TFrmBusquedaRapida::menuTarjeta(const QPoint &p)
{
    data::Dataset &t = tabla();
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Nuevo"), QKeySequence(QStringLiteral("Ctrl+N")), this, [this] { CreaFicha(); })
        ->setToolTip(QStringLiteral("Nuevo Registro"));
    menu.addAction(QStringLiteral("Ir al Contacto seleccionado..."), this, [this] { AbreFicha(); });
    menu.addAction(QStringLiteral("Ordenar Por..."))->setEnabled(false);
    // Checked first in both conditions below, since an empty table has no record to read.
    const bool hay = !t.isEmpty();
    if (hay && t.findField(QStringLiteral("EMAIL")) && !t[QStringLiteral("EMAIL")].asString().trimmed().isEmpty())
        menu.addAction(QStringLiteral("Enviar e-mail..."), this, [this] { EnviaCorreo(); });
    if (hay && t.findField(QStringLiteral("URL")) && !t[QStringLiteral("URL")].asString().trimmed().isEmpty())
        menu.addAction(QStringLiteral("Ir al sitio web..."), this, [this] { VaWeb(); });
    menu.addAction(QStringLiteral("&Extracto de Cuentas..."), this, [this] { Extracto(); });
    if (InformesMenu && !InformesMenu->isEmpty()) {
        menu.addSeparator();
        // addMenu does not take ownership, so the shared reports menu survives this local one.
        menu.addMenu(InformesMenu);
    }
    menu.exec(BuscaRapidaPnl->viewport()->mapToGlobal(p));
}

// Handles the keys of the cards and of the search box before they do. Returning true keeps a
// letter from also starting the list view's own keyboard search. FocusOut is passed on after the
// search is closed, so the box still completes its own handling.
bool TFrmBusquedaRapida::eventFilter(QObject *o, QEvent *e)
{
    if (o == BuscaRapidaPnl && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QString t = k->text();
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            AbreFicha();
            return true;
        }
        // Tested before the letters, so that a Ctrl combination other than Ctrl+N goes to the view
        // and is not taken as typed text.
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_N) {
                CreaFicha();
                return true;
            }
            return false;
        }
        if (t.size() == 1 && t[0].isLetter() && t[0].unicode() < 128) {
            Tecla(t[0]);
            return true;
        }
    }
    if (o == IncrementalSearch) {
        if (e->type() == QEvent::FocusOut) {
            TerminaBusqueda();
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            TerminaBusqueda();
            return true;
        }
    }
    return TMdiChild::eventFilter(o, e);
}

void TFrmBusquedaRapida::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F9 && proveedores()) {
        FiltroCatBtn->showMenu();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

bool MuestraBusquedaRapida(QMdiArea *area, TDMGeneral &dm)
{
    // Must be noted before ShowMdiChild, which fills the pointer. Connecting again on later calls
    // would run FormActivate once more per activation for each time the window had been asked for.
    const bool nueva = !FrmBusquedaRapida;
    TFrmBusquedaRapida *w = ShowMdiChild(area, FrmBusquedaRapida, dm);
    if (nueva)
        QObject::connect(area, &QMdiArea::subWindowActivated, w, [w](QMdiSubWindow *sub) {
            if (sub && sub->widget() == w)
                w->FormActivate();
        });
    // Called directly because the connection is made after the window has been shown, and its
    // first activation may already have passed.
    w->FormActivate();
    return true;
}
