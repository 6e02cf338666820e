/*
 * Searches the materials in a modal window and answers the code of the row the user settles on.
 * The grid, the search box and the code search all work on one cursor, m_mat, so whatever moves,
 * orders or filters it decides what Codigo returns. Three things must stay in step: the index of
 * m_mat, the text of OrdenCombo and m_campo, the field that typed text is looked for in. Ranges
 * and filters are separate restrictions on that cursor, and MostrarTodas lifts both. BuscaMaterial
 * at the end wraps the window for callers that only want the code.
 */
#include "purchasing/ui/TFrmBuscaMaterial.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "core/ui/CamposFicha.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These texts are both the entries of the combo and the index names given to setIndexName, so each
// must match an index of the materials table exactly.
const QStringList kOrdenes{QStringLiteral("COD.EAN"),   QStringLiteral("CODI"),      QStringLiteral("CODMATPROV"),
                           QStringLiteral("CODPROV"),   QStringLiteral("DESCRIPCIO"), QStringLiteral("FAM.ALFAB."),
                           QStringLiteral("FAMILIA"),   QStringLiteral("FECHASTOCK"), QStringLiteral("PROV+DESC"),
                           QStringLiteral("PROV+FAM"),  QStringLiteral("SUBFAM"),     QStringLiteral("UBICACION")};

// The title goes through fromUtf8 so that accented letters survive, while the field name is plain
// Latin-1.
GridColumn col(const char *field, int width, const char *title)
{
    GridColumn c(QLatin1String(field), width);
    c.title = QString::fromUtf8(title);
    return c;
}

// The caller owns the object and gets it with the BuscaMat group already open. QSettings writes
// pending changes when it is destroyed, so a short-lived object is enough for saving.
std::unique_ptr<QSettings> ajustes()
{
    auto s = std::make_unique<QSettings>(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    s->beginGroup(QStringLiteral("BuscaMat"));
    return s;
}

} // namespace

TFrmBuscaMaterial::TFrmBuscaMaterial(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBuscaMaterial"));
    setWindowTitle(QStringLiteral("Búsqueda de Materiales"));
    // Families open first because the lookup field added to m_mat below reads from this table. The
    // same cursor later turns a description into a code in FiltraFamilia.
    m_fam = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Familias.dbf"), QStringLiteral("Familias"));
    m_fam->setIndexFieldNames(QStringLiteral("CODI"));
    m_fam->open();
    m_mat = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Materiales.dbf"), QStringLiteral("Materiales"));
    // NOMFAMILIA is not stored: the FAMILIA value of each material is matched with CODI in the
    // families, and DESC is shown.
    m_mat->addLookupField(QStringLiteral("NOMFAMILIA"), data::FieldType::String, 60, QStringLiteral("FAMILIA"), *m_fam,
                          QStringLiteral("CODI"), QStringLiteral("DESC"));
    m_mat->setIndexName(QStringLiteral("DESCRIPCIO"));
    m_mat->open();
    for (const char *f : {"PCOSTE", "PVP1"})
        m_mat->fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("###,##0.00"));
    m_mat->fieldByName(QStringLiteral("STOCK")).setDisplayFormat(QStringLiteral("###,###0.00"));
    // Matches the index chosen above, so typed text is looked for in the column the list is sorted
    // by.
    m_campo = QStringLiteral("DESCRIPCIO");

    ValorEdt = new QLineEdit(this);
    ValorEdt->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('n')) * 40);
    OrdenCombo = new QComboBox(this);
    OrdenCombo->addItems(kOrdenes);
    OrdenCombo->setCurrentText(QStringLiteral("DESCRIPCIO"));
    auto *top = new QHBoxLayout;
    top->addWidget(Etiqueta(QStringLiteral("&Valor a Buscar"), ValorEdt, this));
    top->addWidget(ValorEdt);
    top->addSpacing(12);
    top->addWidget(Etiqueta(QStringLiteral("&Ordenación"), OrdenCombo, this));
    top->addWidget(OrdenCombo);
    top->addStretch();

    Grid = new DBGrid(this);
    Grid->SetDesignColumns({col("DESCRIPCIO", 50, "DESCRIPCION"), col("UNIDAD", 3, "UD"), col("CODI", 21, "CODIGO"),
                            col("PCOSTE", 10, "P.COSTE"), col("PVP1", 10, "P.VENTA"),
                            col("FECHAMOD", 12, "FECHA"), col("NOMFAMILIA", 25, "FAMILIA"),
                            col("CODI2", 25, "CODIGO FABRICANTE"), col("STOCK", 10, "STOCK")});
    Grid->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("BuscaMatGrid"));
    Grid->SetDataSource(m_mat.get());
    Grid->LoadFromIniFile();
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Runs whenever the grid asks for the colours of a cell, and reads the check box at that
    // moment. The box is created further down, so the grid must not paint before the constructor
    // gets there.
    Grid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated())
            s.background = palette().color(QPalette::ToolTipBase);
        if (DesactualizadosChk->isChecked()) {
            const QDate fecha = m_mat->fieldByName(QStringLiteral("FECHAMOD")).asDate();
            // Old means 365 days or more, not a calendar year: a material dated 1 March 2023 is
            // marked from 29 February 2024, since that year has a leap day. A row without a valid
            // date is not marked.
            const bool viejo = fecha.isValid() && fecha.daysTo(QDate::currentDate()) >= 365;
            // Only the description turns red; the other cells are set to black explicitly while
            // marking is on.
            s.foreground = viejo && f.fieldName() == QLatin1String("DESCRIPCIO") ? QColor(Qt::red) : QColor(Qt::black);
        }
    };

    ModoTab = new QTabBar(this);
    ModoTab->addTab(QStringLiteral(" Busqueda "));
    ModoTab->addTab(QStringLiteral(" Filtro "));
    ModoTab->setShape(QTabBar::RoundedSouth);

    auto boton = [this](const char *icon, QStyle::StandardPixmap fallback, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setIcon(IconoTema(QLatin1String(icon), fallback));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    FamiliasBtn = boton("view-list-tree", QStyle::SP_DirIcon, QStringLiteral("F3\r\nFamilias de Materiales..."));
    FamiliasMenu = new QMenu(this);
    FamiliasBtn->setMenu(FamiliasMenu);
    // One click opens the menu, and its aboutToShow signal fills it just before it appears.
    FamiliasBtn->setPopupMode(QToolButton::InstantPopup);
    CodigoBtn = boton("edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("F5\r\nBúsqueda por Código..."));
    FiltroBtn = boton("view-filter", QStyle::SP_FileDialogDetailedView, QStringLiteral("F6 || Filtro por palabras"));
    DesactualizadosChk = new QCheckBox(QStringLiteral("Marcar Desactualizados"), this);
    ContadorLbl = new QLabel(this);
    AceptarBtn = new QPushButton(IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    CancelarBtn = new QPushButton(IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                  QStringLiteral("&Cancelar"), this);
    AceptarBtn->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(FamiliasBtn);
    bottom->addWidget(CodigoBtn);
    bottom->addWidget(FiltroBtn);
    bottom->addSpacing(8);
    bottom->addWidget(DesactualizadosChk);
    bottom->addSpacing(8);
    bottom->addWidget(ContadorLbl, 1);
    bottom->addWidget(AceptarBtn);
    bottom->addWidget(CancelarBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Grid, 1);
    lay->addWidget(ModoTab, 0, Qt::AlignLeft);
    lay->addLayout(bottom);
    resize(1000, 560);

    {
        auto s = ajustes();
        // Any stored value other than 1 falls back to the search tab. Both settings are restored
        // before the signals are connected, so no handler runs for them.
        ModoTab->setCurrentIndex(s->value(QStringLiteral("Modo"), 0).toInt() == 1 ? 1 : 0);
        DesactualizadosChk->setChecked(s->value(QStringLiteral("Desactualizados"), false).toBool());
    }

    // The signals textEdited and activated fire only for user actions. Code can therefore set the
    // combo, as Posiciona and MostrarTodas do, without cambiaOrden running and moving the cursor
    // again.
    connect(ValorEdt, &QLineEdit::textEdited, this, [this](const QString &t) { ValorCambiado(t); });
    connect(OrdenCombo, &QComboBox::activated, this, [this] { cambiaOrden(); });
    connect(FamiliasMenu, &QMenu::aboutToShow, this, [this] { CargaFamilias(); });
    connect(CodigoBtn, &QToolButton::clicked, this, [this] { BuscaCodigo(); });
    connect(FiltroBtn, &QToolButton::clicked, this, [this] { FiltroPalabras(); });
    // The colours depend on the box but the data does not change, so a repaint of the viewport is
    // enough.
    connect(DesactualizadosChk, &QCheckBox::toggled, Grid->viewport(), qOverload<>(&QWidget::update));
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    // With no rows there is no code to hand back, so a double click must not accept.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_mat->isEmpty())
            accept();
    });
    connect(Grid->Model(), &DatasetModel::currentRowChanged, this, [this] { filaCambiada(); });
    ValorEdt->installEventFilter(this);
    cuenta();
    filaCambiada();
}

TFrmBuscaMaterial::~TFrmBuscaMaterial()
{
    // The grid is a child widget, deleted by the base class after the members m_mat and m_fam are
    // gone. It has to let go of the table here or it would keep a dangling pointer.
    Grid->SetDataSource(nullptr);
    try {
        // Closing can throw, and an exception leaving a destructor would end the program.
        // Materials close first because their lookup reads from the families.
        m_mat->close();
        m_fam->close();
    } catch (...) {
    }
}

// Both accept and reject pass through here, so the tab, the check box and the column layout are
// kept even when the user cancels.
void TFrmBuscaMaterial::done(int r)
{
    auto s = ajustes();
    s->setValue(QStringLiteral("Modo"), ModoTab->currentIndex());
    s->setValue(QStringLiteral("Desactualizados"), DesactualizadosChk->isChecked());
    if (Grid->IniEnabled())
        Grid->SaveToIniFile();
    QDialog::done(r);
}

// Has to be called after each change of range or filter, as nothing updates the label by itself.
// The flag only picks the wording used after a family filter.
void TFrmBuscaMaterial::cuenta(bool minuscula)
{
    const QString n = data::FormatFloat(QStringLiteral("###,###,##0"), m_mat->recordCount());
    ContadorLbl->setText((minuscula ? QStringLiteral(" Número de materiales en el Fichero : ")
                                    : QStringLiteral(" Número de Materiales en el Fichero : ")) + n);
}

// Runs on each change of row, and once from the constructor for the first one. An empty table
// clears the tip, because there is no record to read the fields from.
void TFrmBuscaMaterial::filaCambiada()
{
    if (m_mat->isEmpty()) {
        Grid->setToolTip(QString());
        return;
    }
    Grid->setToolTip(QStringLiteral("Existencias : ") + m_mat->fieldByName(QStringLiteral("STOCK")).displayText() +
                     QStringLiteral("\r\nUbicación : ") + m_mat->fieldByName(QStringLiteral("UBICACION")).asString());
}

void TFrmBuscaMaterial::RestringeFamilia(const QString &familia)
{
    RunDataAction([&] {
        // The range value is a key of the current index, so the family index must be chosen before
        // setRange.
        m_mat->setIndexName(QStringLiteral("FAMILIA"));
        m_mat->setRange({familia});
        m_mat->first();
    });
    cuenta();
}

void TFrmBuscaMaterial::Posiciona(const QString &texto)
{
    RunDataAction([&] {
        // The limits of a range are keys of the index it was set on, so it is dropped before the
        // index changes.
        m_mat->cancelRange();
        m_mat->setIndexName(QStringLiteral("DESCRIPCIO"));
        m_mat->findNearest({texto});
        // A text beyond the last description leaves the cursor past the end. Stepping back to the
        // last row gives Codigo a real record to read.
        if (m_mat->eof() && !m_mat->isEmpty())
            m_mat->last();
    });
    OrdenCombo->setCurrentText(QStringLiteral("DESCRIPCIO"));
    m_campo = QStringLiteral("DESCRIPCIO");
}

// Changing the order drops the range but keeps the filter, so a filtered list stays filtered in
// its new order.
void TFrmBuscaMaterial::cambiaOrden()
{
    const QString orden = OrdenCombo->currentText();
    RunDataAction([&] {
        m_mat->cancelRange();
        m_mat->setIndexName(orden);
        m_mat->first();
    });
    // Index names and field names mostly coincide, but the index CODMATPROV is searched through
    // CODI2. A name that is no field leaves m_campo empty, and typing in search mode then does
    // nothing.
    if (orden == QLatin1String("CODMATPROV"))
        m_campo = QStringLiteral("CODI2");
    else if (m_mat->findField(orden))
        m_campo = orden;
    else
        m_campo.clear();
    cuenta();
}

// On the filter tab each keystroke rebuilds the list; on the search tab it only moves the cursor.
// The table has a single filter callback, so typed text replaces a family or word filter, and
// emptying the box removes it.
void TFrmBuscaMaterial::ValorCambiado(const QString &texto)
{
    if (ModoTab->currentIndex() == 1) {
        RunDataAction([&] {
            if (texto.isEmpty()) {
                m_mat->setFiltered(false);
                m_mat->setFilterCallback(nullptr);
            } else {
                // What the user typed is looked for as it stands, in capitals and in small letters.
                const QString t = texto;
                // The text is captured by value because the callback outlives this call. Typing
                // "tubo" finds "TUBO PVC" through the lower-case copy, but "Tubo" only finds a
                // description written with that same mix.
                m_mat->setFilterCallback([t](data::Dataset &r) {
                    const QString d = r.fieldByName(QStringLiteral("DESCRIPCIO")).asString();
                    return d.contains(t) || d.toUpper().contains(t) || d.toLower().contains(t);
                });
                m_mat->setFiltered(true);
            }
            m_mat->first();
        });
        cuenta();
        return;
    }
    if (m_campo.isEmpty() || texto.isEmpty())
        return;
    RunDataAction([&] {
        // With both options a beginning in any case is enough: "tub" can stop at "TUBO PVC".
        data::LocateOptions o;
        o.caseInsensitive = true;
        o.partialKey = true;
        m_mat->locate(m_campo, {texto}, o);
    });
}

// Clearing first matters because F3 calls this and then popup, whose aboutToShow signal calls it
// again; without it the entries would double. The walk uses the shared families dataset, so it
// moves that cursor and leaves it ordered by DESC.
void TFrmBuscaMaterial::CargaFamilias()
{
    FamiliasMenu->clear();
    // The general module's families stay in description order, as the menu lists them.
    data::Table &fam = *m_dm.Familias;
    RunDataAction([&] {
        fam.checkBrowseMode();
        fam.setIndexFieldNames(QStringLiteral("DESC"));
        for (fam.first(); !fam.eof(); fam.next()) {
            const QString desc = fam.fieldByName(QStringLiteral("DESC")).asString();
            // The description is copied into the handler, since the cursor has moved on by the
            // time an entry is chosen.
            connect(FamiliasMenu->addAction(desc), &QAction::triggered, this, [this, desc] { FiltraFamilia(desc); });
        }
    });
    FamiliasMenu->addSeparator();
    connect(FamiliasMenu->addAction(QStringLiteral("Mostrar Todas")), &QAction::triggered, this, [this] { MostrarTodas(); });
}

// Turns the description into its code through m_fam, then filters on the code. Being a filter and
// not a range, it works under whatever order is current. A description that is not found leaves
// the list and the title untouched.
void TFrmBuscaMaterial::FiltraFamilia(const QString &descripcion)
{
    if (descripcion.isEmpty()) {
        MostrarTodas();
        return;
    }
    QString codigo;
    if (!m_fam->locate(QStringLiteral("DESC"), {descripcion}))
        return;
    codigo = m_fam->fieldByName(QStringLiteral("CODI")).asString();
    setWindowTitle(QStringLiteral("Búsqueda de Materiales [") + descripcion + QLatin1Char(']'));
    RunDataAction([&] {
        m_mat->setFilterCallback(
            [codigo](data::Dataset &r) { return r.fieldByName(QStringLiteral("FAMILIA")).asString() == codigo; });
        m_mat->setFiltered(true);
        m_mat->first();
    });
    cuenta(true);
}

// Removes filter and range together and goes back to the state the window opens with, including
// the combo, m_campo and the title.
void TFrmBuscaMaterial::MostrarTodas()
{
    RunDataAction([&] {
        m_mat->setFiltered(false);
        m_mat->setFilterCallback(nullptr);
        m_mat->cancelRange();
        m_mat->setIndexName(QStringLiteral("DESCRIPCIO"));
        m_mat->first();
    });
    OrdenCombo->setCurrentText(QStringLiteral("DESCRIPCIO"));
    m_campo = QStringLiteral("DESCRIPCIO");
    setWindowTitle(QStringLiteral("Búsqueda de Materiales"));
    cuenta();
}

void TFrmBuscaMaterial::BuscaCodigo()
{
    QString tecleado;
    if (!InputBoxQuery(QStringLiteral("Búsqueda de código de artículo"), QStringLiteral("Código de Articulo"), tecleado))
        return;
    BuscaCodigo(tecleado);
}

bool TFrmBuscaMaterial::BuscaCodigo(const QString &tecleado)
{
    if (tecleado.trimmed().isEmpty())
        return false;
    // Codes are compared at their full 15 characters, so a typed "123" gains twelve zeros before
    // the key search.
    const QString codigo = core::PadZeros(tecleado.trimmed(), 15);
    bool encontrado = false;
    RunDataAction([&] {
        m_mat->cancelRange();
        m_mat->setIndexName(QStringLiteral("CODI"));
        encontrado = m_mat->findKey({codigo});
    });
    // Done even when the code is missing, because the index has already changed and the window
    // stays open in code order.
    OrdenCombo->setCurrentText(QStringLiteral("CODI"));
    m_campo = QStringLiteral("CODI");
    // The cursor already stands on the material, so closing is enough for Codigo to return it.
    if (encontrado)
        accept();
    return encontrado;
}

void TFrmBuscaMaterial::FiltroPalabras()
{
    // The column of the current cell decides where to look; with no current cell it is the first
    // column.
    data::Field *f = Grid->Model()->FieldAt(Grid->currentIndex().isValid() ? Grid->currentIndex().column() : 0);
    if (!f)
        return;
    QString texto;
    if (!InputBoxQuery(QStringLiteral("Busqueda por Contenido [") + f->fieldName() + QLatin1Char(']'),
                       QStringLiteral("Valor a Buscar"), texto))
        return;
    FiltraPalabras(f->fieldName(), texto);
}

void TFrmBuscaMaterial::FiltraPalabras(const QString &campo, const QString &texto)
{
    // The text is looked for inside the column's value; it never becomes part of an expression.
    const QString t = texto.toUpper();
    try {
        // Field and text are copied in because the callback outlives this call. The field is
        // looked up again on each record, and a record without it is left out.
        m_mat->setFilterCallback([campo, t](data::Dataset &r) {
            data::Field *f = r.findField(campo);
            return f && f->asString().contains(t);
        });
        m_mat->setFiltered(true);
        m_mat->first();
    } catch (const std::exception &) {
        // A column that cannot be searched leaves the list as it was.
    }
    Grid->setFocus();
    cuenta();
}

QString TFrmBuscaMaterial::Codigo() const
{
    return m_mat->isEmpty() ? QString() : m_mat->fieldByName(QStringLiteral("CODI")).asString();
}

bool TFrmBuscaMaterial::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ValorEdt && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // Up and down in the search box pass the focus to the grid. Returning true consumes the
        // key, so this first press does not move the row.
        if (k == Qt::Key_Up || k == Qt::Key_Down) {
            Grid->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The shortcuts work from any child widget that does not take the key itself; other keys go on to
// QDialog, which handles Enter and Escape.
void TFrmBuscaMaterial::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F3:
        CargaFamilias();
        FamiliasMenu->popup(FamiliasBtn->mapToGlobal(QPoint(0, FamiliasBtn->height())));
        return;
    case Qt::Key_F5:
        BuscaCodigo();
        return;
    case Qt::Key_F6:
        FiltroPalabras();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

namespace purchasing {

QString BuscaMaterial(TDMGeneral &dm, QWidget *parent, const QString &familia, const QString &texto)
{
    TFrmBuscaMaterial w(dm, parent);
    if (!familia.trimmed().isEmpty())
        w.RestringeFamilia(familia);
    if (!texto.trimmed().isEmpty())
        w.Posiciona(texto);
    // The code is read while the window still exists, as its cursor closes with it. An empty
    // answer means a cancel or an accept on an empty list.
    if (w.exec() != QDialog::Accepted)
        return {};
    return w.Codigo();
}

} // namespace purchasing
