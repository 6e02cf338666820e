/*
 * Runs a modal picker over the price base and hands back a bookmark that tells whether it marks a
 * chapter or an item. The constructor builds a tree page and a text search page. The tree is
 * filled through tables of its own, while the search page works directly on the data module's
 * DBPartidas, whose filter, range and master link it changes for as long as the dialog is open.
 * Closing goes through done(), which first reads the choice and then gives DBPartidas back its
 * link to DBCapitulos. BuscarPartidaBase wraps the whole cycle and copies the two option boxes to
 * the data module when something was chosen.
 */
#include "works/ui/TFrmBuscaPartidas.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each tree node carries its record's bookmark under kMarca. A bookmark alone doesn't say which
// table it belongs to, so kEsCapitulo goes with it: true for DBCapitulos, false for DBPartidas.
constexpr int kMarca = Qt::UserRole;
constexpr int kEsCapitulo = Qt::UserRole + 1;

// The settings key under which the last page is kept. Constructor and destructor must both take it
// from here, or the page saved at closing would not be found at the next opening.
QString aplicacion(const TDMGeneral &dm)
{
    return dm.TituloPrograma.isEmpty() ? QStringLiteral("Bravonetta") : dm.TituloPrograma;
}

} // namespace

// With soloCapitulos the dialog is reduced to the chapter tree: the options are hidden, the search
// page is disabled and DBPartidas is left alone. Otherwise a filter callback that captures this
// dialog is installed on DBPartidas, and done() has to remove it before the dialog goes away.
TFrmBuscaPartidas::TFrmBuscaPartidas(TDMGeneral &dm, bool soloCapitulos, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_soloCapitulos(soloCapitulos)
{
    setObjectName(QStringLiteral("FrmBuscaPartidas"));
    setWindowTitle(QStringLiteral("Búsqueda de Partidas"));
    resize(900, 560);

    TipoBusqueda = new QTabWidget(this);
    PreciosView = new QTreeWidget(TipoBusqueda);
    PreciosView->setHeaderHidden(true);
    TipoBusqueda->addTab(PreciosView, QStringLiteral(" Arbol "));

    auto *busqueda = new QWidget(TipoBusqueda);
    BuscadorEdt = new QLineEdit(busqueda);
    auto *buscar = new QPushButton(QStringLiteral("&Buscar"), busqueda);
    BusquedaGrd = new DBGrid(busqueda);
    BusquedaGrd->SetReadOnly(true);
    auto *bl = new QVBoxLayout(busqueda);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Texto a Buscar "), busqueda));
    row->addWidget(BuscadorEdt, 1);
    row->addWidget(buscar);
    bl->addLayout(row);
    bl->addWidget(BusquedaGrd, 1);
    TipoBusqueda->addTab(busqueda, QStringLiteral(" Búsqueda "));

    OpcionesPnl = new QGroupBox(QStringLiteral(" Opciones de Actualización "), this);
    CopyTextChk = new QCheckBox(QStringLiteral("Copiar Texto"), OpcionesPnl);
    CopyDescChk = new QCheckBox(QStringLiteral("Copiar Descompuesto"), OpcionesPnl);
    CopyTextChk->setChecked(dm.CopiaTexto);
    CopyDescChk->setChecked(dm.CopiaDesc);
    auto *ol = new QHBoxLayout(OpcionesPnl);
    ol->addWidget(CopyTextChk);
    ol->addWidget(CopyDescChk);
    ol->addStretch();
    OpcionesPnl->setVisible(!soloCapitulos);

    auto *aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OpcionesPnl, 1);
    buttons->addWidget(aceptar);
    buttons->addWidget(cancelar);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(TipoBusqueda, 1);
    lay->addLayout(buttons);

    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(buscar, &QPushButton::clicked, this, [this] { BuscarBtnClick(); });
    connect(BuscadorEdt, &QLineEdit::returnPressed, this, [this] { BuscarBtnClick(); });
    // When items can be chosen, a double click on a chapter does not accept, so it can serve to
    // expand the node; only a child node closes the dialog. With chapters only, the top nodes are
    // the choice and accept at once.
    connect(PreciosView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && (item->parent() || m_soloCapitulos))
            accept();
    });
    connect(BusquedaGrd, &QAbstractItemView::doubleClicked, this, &QDialog::accept);

    cargaArbol();
    if (soloCapitulos) {
        TipoBusqueda->setTabEnabled(1, false);
    } else {
        // The items of the whole price base, filtered by the text typed.
        data::Table &items = *dm.DBPartidas;
        // The callback reads m_texto at the time each record is tested, so a new search only has
        // to change that member. An empty text lets every record through.
        items.setFilterCallback([this](data::Dataset &ds) {
            if (m_texto.isEmpty())
                return true;
            const QString titulo = ds.fieldByName(QStringLiteral("DENOMPRE")).asString();
            // For the title "Muro de carga", "Muro" matches as it stands, "MURO" matches the
            // capitals and "muro" the small letters. "mUro" matches none of the three, so this is
            // not a full case-insensitive search.
            return titulo.contains(m_texto) || titulo.toUpper().contains(m_texto) || titulo.toLower().contains(m_texto);
        });
        BusquedaGrd->SetDesignColumns({GridColumn(QStringLiteral("CODIGO"), 12), GridColumn(QStringLiteral("DENOMPRE"), 50),
                                       GridColumn(QStringLiteral("PREMOB"), 12), GridColumn(QStringLiteral("PREMAT"), 12),
                                       GridColumn(QStringLiteral("MEDAUX"), 8), GridColumn(QStringLiteral("TOTPREU"), 12),
                                       GridColumn(QStringLiteral("TOTPREUCOST"), 12), GridColumn(QStringLiteral("DATA"), 10)});
        // The columns are read back, given their headings by field name and set again. CODIGO has
        // no entry in the list and keeps the title it already had.
        QList<GridColumn> cols = BusquedaGrd->DesignColumns();
        const std::pair<const char *, const char *> titulos[] = {{"DENOMPRE", "TITULO"}, {"PREMOB", "PRECIO"},
                                                                 {"PREMAT", "P.COSTE"}, {"MEDAUX", "% M.AUX"},
                                                                 {"TOTPREU", "TOTAL PVP"}, {"TOTPREUCOST", "TOTAL COSTE"},
                                                                 {"DATA", "FECHA"}};
        for (GridColumn &c : cols)
            for (const auto &[f, t] : titulos)
                if (c.fieldName == QLatin1String(f))
                    c.title = QLatin1String(t);
        BusquedaGrd->SetDesignColumns(cols);
        BusquedaGrd->SetDataSource(dm.DBPartidas);
        QSettings s(QStringLiteral("Bravonetta"), aplicacion(dm));
        // Any stored value other than 1 falls back to the tree, so a damaged setting cannot select
        // a page that doesn't exist.
        TipoBusqueda->setCurrentIndex(s.value(QStringLiteral("BuscaPartidas/TipoBusqueda"), 0).toInt() == 1 ? 1 : 0);
    }
}

TFrmBuscaPartidas::~TFrmBuscaPartidas()
{
    // The grid is a child widget and is still alive here; it is detached from the data module's
    // table before Qt destroys it.
    BusquedaGrd->SetDataSource(nullptr);
    if (!m_soloCapitulos) {
        QSettings s(QStringLiteral("Bravonetta"), aplicacion(m_dm));
        s.setValue(QStringLiteral("BuscaPartidas/TipoBusqueda"), TipoBusqueda->currentIndex());
    }
}

// Fills the tree in one pass over the chapters, with a nested pass over the items of each one. The
// bookmarks stored here come from separate tables over the same files, and done() later uses them
// on the data module's own tables.
void TFrmBuscaPartidas::cargaArbol()
{
    PreciosView->setUpdatesEnabled(false);
    PreciosView->clear();
    data::Table &caps = *m_dm.DBCapitulos;
    if (!caps.active())
        caps.open();
    // Views of their own, so that the window's chapter and items stay where they are.
    data::Table capitulos(*m_dm.BravonettaGeneral, QStringLiteral("DBCAPITULO.dbf"), QStringLiteral("DBCapitulos"));
    capitulos.setIndexFieldNames(QStringLiteral("CAP"));
    capitulos.open();
    std::unique_ptr<data::Table> items;
    if (!m_soloCapitulos) {
        items = std::make_unique<data::Table>(*m_dm.BravonettaGeneral, QStringLiteral("DBCodpre.DBF"), QStringLiteral("DBPartidas"));
        // CAP has to lead this index: the range set below for each chapter gives only that field,
        // and CODIGO then orders the items inside it.
        items->setIndexFieldNames(QStringLiteral("CAP;CODIGO"));
        items->open();
    }
    for (capitulos.first(); !capitulos.eof(); capitulos.next()) {
        const QString cap = capitulos.fieldByName(QStringLiteral("CAP")).asString();
        auto *node = new QTreeWidgetItem(PreciosView, {capitulos.fieldByName(QStringLiteral("DESCAP")).asString().trimmed()});
        node->setData(0, kMarca, QVariant::fromValue<qulonglong>(capitulos.bookmark()));
        node->setData(0, kEsCapitulo, true);
        // No items table was created for a chapters-only search, so the node stays without
        // children.
        if (!items)
            continue;
        items->setRange({cap});
        for (items->first(); !items->eof(); items->next()) {
            auto *child = new QTreeWidgetItem(node, {items->fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed()});
            child->setData(0, kMarca, QVariant::fromValue<qulonglong>(items->bookmark()));
            child->setData(0, kEsCapitulo, false);
        }
    }
    PreciosView->setUpdatesEnabled(true);
}

void TFrmBuscaPartidas::BuscarBtnClick()
{
    data::Table &items = *m_dm.DBPartidas;
    try {
        // The whole price base is searched, not only the chapter the items hang from.
        if (items.masterSource())
            items.setMasterSource(nullptr, QString());
        // Both the master link and any range restrict the visible items, so both are lifted before
        // filtering.
        items.cancelRange();
        // The text must be in place before the filter is switched on, because the callback
        // compares against it. With an empty text the filter is switched off and the whole base is
        // listed.
        m_texto = BuscadorEdt->text();
        items.setFiltered(!m_texto.isEmpty());
        items.refresh();
        items.first();
    } catch (const std::exception &e) {
        // The items stay as they were; the user learns why nothing was found.
        data::prompt().error(QStringLiteral("No se ha podido buscar en la base de precios:\r\n") + QString::fromUtf8(e.what()));
    }
}

// The page in view decides the source: the tree's current node, or the grid's current record. A
// choice left on the other page is ignored.
std::optional<PartidaElegida> TFrmBuscaPartidas::Resultado() const
{
    if (TipoBusqueda->currentIndex() == 0) {
        QTreeWidgetItem *n = PreciosView->currentItem();
        if (!n)
            return std::nullopt;
        return PartidaElegida{n->data(0, kEsCapitulo).toBool(), data::Bookmark(n->data(0, kMarca).toULongLong())};
    }
    data::Table &items = *m_dm.DBPartidas;
    // A search without matches leaves the table empty, and then there is no record to return even
    // if the user accepts.
    if (!items.active() || items.isEmpty())
        return std::nullopt;
    return PartidaElegida{false, items.bookmark()};
}

void TFrmBuscaPartidas::done(int r)
{
    // This has to come first: removing the filter and restoring the master link below can move the
    // current record that Resultado() reads.
    Elegida = r == QDialog::Accepted ? Resultado() : std::nullopt;
    if (!m_soloCapitulos) {
        // The items go back to their chapter and lose the text filter.
        data::Table &items = *m_dm.DBPartidas;
        m_texto.clear();
        const std::optional<PartidaElegida> elegida = Elegida;
        try {
            items.setFiltered(false);
            items.setFilterCallback({});
            // The link is missing only if a search removed it; when the user just browsed the tree
            // it is still there.
            if (!items.masterSource())
                items.setMasterSource(m_dm.DBCapitulos, QStringLiteral("CAP"));
            // A separate table without range or filter can reach the item whatever its chapter,
            // and gives its CAP. DBCapitulos must move to that chapter first, since DBPartidas
            // hangs from it; only then is the item's bookmark applied. A chosen chapter moves
            // nothing here and is returned as a bookmark only.
            if (elegida && !elegida->capitulo) {
                // The chapter and the item the user chose become current.
                data::Table aux(*m_dm.BravonettaGeneral, QStringLiteral("DBCodpre.DBF"), QStringLiteral("DBPartidas"));
                aux.open();
                aux.gotoBookmark(elegida->marca);
                const QString cap = aux.fieldByName(QStringLiteral("CAP")).asString();
                if (m_dm.DBCapitulos->locate(QStringLiteral("CAP"), {cap}))
                    items.gotoBookmark(elegida->marca);
                else
                    data::prompt().warn(QStringLiteral("La partida elegida es del capítulo %1, que no está en la base de precios.")
                                            .arg(cap.trimmed()));
            }
        } catch (const std::exception &e) {
            // The item cannot be read (another workstation may have deleted it): nothing is taken.
            Elegida.reset();
            data::prompt().error(QStringLiteral("No se ha podido leer la partida elegida de la base de precios:\r\n") +
                                 QString::fromUtf8(e.what()));
        }
    }
    // The result code stays Accepted even when the choice was dropped above, so callers must look
    // at Elegida as well.
    QDialog::done(r);
}

std::optional<PartidaElegida> BuscarPartidaBase(TDMGeneral &dm, bool soloCapitulos, QWidget *parent)
{
    TFrmBuscaPartidas f(dm, soloCapitulos, parent);
    if (f.exec() != QDialog::Accepted)
        return std::nullopt;
    const std::optional<PartidaElegida> r = f.Elegida;
    // OK with nothing selected also arrives here empty, and then the copy options stay unchanged.
    // In a chapters-only search the hidden boxes still hold the values loaded at the start, so
    // writing them back changes nothing.
    if (r) {
        dm.CopiaTexto = f.CopyTextChk->isChecked();
        dm.CopiaDesc = f.CopyDescChk->isChecked();
    }
    return r;
}
