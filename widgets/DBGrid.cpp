#include "widgets/DBGrid.h"

#include "widgets/CellEscape.h"
#include "widgets/DBFieldLink.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

// Cell editors: a drop-down for pick-list columns, the usual line edit otherwise. The grid
// keeps the open editor so that its text is written when the row is posted from elsewhere.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = nullptr;
        const QList<GridColumn> &cols = m_grid->Model()->Columns();
        if (index.column() < cols.size() && !cols[index.column()].pickList.isEmpty()) {
            // A calculated column typed through its list (a line's VAT kind in words) takes only
            // the list's texts: the window turns each of them into the stored fields, and
            // anything else typed there would only be refused.
            const data::Field *f = m_grid->Model()->FieldAt(index.column());
            auto *combo = new QComboBox(parent);
            combo->setEditable(!(f && f->isCalculated()));
            combo->addItems(cols[index.column()].pickList);
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // The first key typed puts the row in edit state, as in any data-aware control.
        const QPersistentModelIndex at(index);
        QLineEdit *line = qobject_cast<QLineEdit *>(editor);
        auto touched = [g = m_grid, at, editor] {
            const bool first = !editor->property(kTouched).toBool();
            editor->setProperty(kTouched, true);
            g->beginRowEdit(at, first);
        };
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            line = combo->lineEdit();
            QObject::connect(combo, &QComboBox::activated, m_grid, touched);
        }
        if (line)
            QObject::connect(line, &QLineEdit::textEdited, m_grid, touched);
        const data::Field *field = m_grid->Model()->FieldAt(index.column());
        // A text cell takes no more characters than its field holds, as the edit boxes do: a
        // 3-character code stops at 3 instead of being refused when the row is saved.
        if (line && field && field->dataType() == data::FieldType::String && field->size() > 0 && !field->isCalculated())
            line->setMaxLength(field->size());
        const auto button = field ? m_grid->m_editorButtons.constFind(field->fieldName().toUpper()) : m_grid->m_editorButtons.cend();
        if (line && button != m_grid->m_editorButtons.cend()) {
            QAction *a = line->addAction(dotsIcon(line), QLineEdit::TrailingPosition);
            a->setObjectName(QStringLiteral("EditorButton"));
            a->setToolTip(QStringLiteral("..."));
            // Queued: the editor goes away, and it is the one that sent the signal.
            QObject::connect(a, &QAction::triggered, m_grid, [g = m_grid, click = button.value()] {
                QMetaObject::invokeMethod(
                    g,
                    [g, click] {
                        if (g->m_editor)
                            g->closeEditor(g->m_editor, QAbstractItemDelegate::RevertModelCache);
                        click();
                    },
                    Qt::QueuedConnection);
            });
        }
        m_grid->m_editor = editor;
        m_grid->m_editorIndex = index;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // What the user is typing or has chosen is not overwritten by the row's refresh.
        if (editor->property(kTouched).toBool())
            return;
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // What the cell holds becomes the row's: an Esc later no longer gives the row up.
        m_grid->m_rowEditByCell = false;
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Esc keeps what the cell shows and goes on to the grid, whose window answers it for
        // the whole row (it offers to save what was typed), instead of dropping the cell's text.
        if (widgets::EscapeKeepsTypedCell(m_grid) && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            auto *editor = qobject_cast<QWidget *>(object);
            if (editor && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                if (editor->property(kTouched).toBool())
                    emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(m_grid, &again);
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && !widgets::EscapeKeepsTypedCell(m_grid)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                // Esc drops what was typed into the cell; a row that only that cell had put in
                // edit goes back to what it was, as it was before the first key.
                const bool cellOnly = m_grid->m_rowEditByCell;
                const bool handled = QStyledItemDelegate::eventFilter(object, event);
                if (cellOnly)
                    m_grid->cancelRowEditByCell();
                return handled;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    static QIcon dotsIcon(QWidget *w)
    {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(w->palette().color(QPalette::Text));
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("..."));
        return QIcon(pm);
    }

    static QVariant editorValue(QWidget *editor)
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->currentText();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        const QByteArray prop = editor->metaObject()->userProperty().name();
        return editor->property(prop.constData());
    }

private:
    static constexpr const char *kTouched = "bvTouched";
    DBGrid *m_grid;
};

namespace widgets {

namespace {
const char *const kEscapeKeepsTypedCell = "bvEscapeKeepsTypedCell";
}

void SetEscapeKeepsTypedCell(DBGrid *grid, bool on)
{
    grid->setProperty(kEscapeKeepsTypedCell, on);
}

bool EscapeKeepsTypedCell(const DBGrid *grid)
{
    return grid->property(kEscapeKeepsTypedCell).toBool();
}

} // namespace widgets

// The footer line under the columns.
class DBGridFooter : public QWidget {
public:
    explicit DBGridFooter(DBGrid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        QHeaderView *h = m_grid->horizontalHeader();
        for (int c = 0; c < m_grid->Model()->columnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString text = m_grid->Model()->FooterText(c);
            if (text.isEmpty())
                continue;
            const QRect r(h->sectionViewportPosition(c) + 3, 0, h->sectionSize(c) - 6, height());
            const QVariant align = m_grid->Model()->data(m_grid->Model()->index(0, c), Qt::TextAlignmentRole);
            p.drawText(r, align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter), text);
        }
    }

private:
    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // A title click is the window's (sorting, its own handler): it must not select the column
    // and so move the cursor to the top row.
    QObject::disconnect(horizontalHeader(), &QHeaderView::sectionPressed, nullptr, nullptr);
    QObject::disconnect(horizontalHeader(), &QHeaderView::sectionEntered, nullptr, nullptr);
    m_footer = new DBGridFooter(this);
    m_footer->hide();
    connect(m_model, &DatasetModel::currentRowChanged, this, &DBGrid::followCursor);
    connect(m_model, &DatasetModel::footersChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &DatasetModel::footersChanged, this, &DBGrid::fitFiguresLater);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::fitFiguresLater);
    // What the rows show is measured again only when it may have changed; a fit to a new width
    // alone reuses the measure.
    const auto otraVista = [this] { m_measured = false; };
    connect(m_model, &QAbstractItemModel::modelReset, this, otraVista);
    connect(m_model, &QAbstractItemModel::dataChanged, this, otraVista);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, otraVista);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, otraVista);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, otraVista);
    connect(m_model, &DatasetModel::footersChanged, this, otraVista);
    // Rows scrolled into sight may hold wider figures.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DBGrid::fitFiguresLater);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::onSectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // Let the header finish its move before the columns are rebuilt in the new order.
        QMetaObject::invokeMethod(this, &DBGrid::onSectionMoved, Qt::QueuedConnection);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::onTitleClicked);
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, &DBGrid::onIndicatorClicked);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    m_searchClock.start();
}

DBGrid::~DBGrid()
{
    if (m_updaterDataset && m_updaterId)
        m_updaterDataset->removeRecordUpdater(m_updaterId);
    if (IniEnabled() && !m_model->Columns().isEmpty()) {
        try {
            SaveToIniFile();
        } catch (...) {
            // Losing a column layout is no reason to stop closing a window.
        }
    }
}

void DBGrid::SetDataSource(data::Dataset *ds)
{
    if (m_updaterDataset && m_updaterId)
        m_updaterDataset->removeRecordUpdater(m_updaterId);
    m_updaterId = 0;
    m_updaterDataset = ds;
    if (ds)
        m_updaterId = ds->addRecordUpdater([this] { writeOpenEditor(); });
    m_model->SetDataset(ds);
    if (!m_hasDesign)
        m_model->SetColumns(allFieldColumns());
    else if (m_model->Columns().isEmpty())
        m_model->SetColumns(m_design);
    applyWidths();
    if (IniEnabled())
        LoadFromIniFile();
    followCursor(m_model->CurrentRow());
}

QList<GridColumn> DBGrid::allFieldColumns() const
{
    QList<GridColumn> cols;
    if (data::Dataset *ds = DataSource())
        for (const auto &f : ds->fields())
            if (f->visible()) {
                GridColumn c;
                c.fieldName = f->fieldName();
                cols << c;
            }
    return cols;
}

// ---------------------------------------------------------------------------------------
// Columns

void DBGrid::SetDesignColumns(const QList<GridColumn> &columns)
{
    m_design = columns;
    m_hasDesign = true;
    SetColumns(columns);
    if (IniEnabled() && DataSource())
        LoadFromIniFile();
}

QList<GridColumn> DBGrid::DesignColumns() const
{
    return m_hasDesign ? m_design : allFieldColumns();
}

void DBGrid::SetColumns(const QList<GridColumn> &columns)
{
    const int current = currentIndex().column();
    m_model->SetColumns(columns);
    for (const GridColumn &c : columns)
        if (c.width > 0)
            m_fieldWidths[c.fieldName.toUpper()] = c.width;
    applyWidths();
    followCursor(m_model->CurrentRow());
    if (current >= 0 && current < columns.size())
        setCurrentIndex(m_model->index(m_model->CurrentRow(), current));
}

int DBGrid::titleWidth(int column) const
{
    // A column is never narrower than its title: a cut title ("ODIGO") reads as another word.
    const QHeaderView *h = horizontalHeader();
    const QString titulo = m_model->headerData(column, Qt::Horizontal).toString();
    const int margen = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 6;
    return h->fontMetrics().horizontalAdvance(titulo) + margen;
}

void DBGrid::applyWidths()
{
    m_applyingWidths = true;
    QHeaderView *h = horizontalHeader();
    const QList<GridColumn> &cols = m_model->Columns();
    m_wanted.clear();
    m_narrowed.clear();
    for (int i = 0; i < cols.size(); ++i) {
        int chars = cols[i].width;
        if (chars <= 0) {
            data::Field *f = m_model->FieldAt(i);
            chars = f ? FieldDisplayWidth(*f) : 10;
        }
        m_wanted << std::max(CharsToPixels(chars), titleWidth(i));
        h->resizeSection(i, m_wanted.last());
    }
    m_applyingWidths = false;
    m_fittedWidth = -1;
    fitFigures();
}

namespace {

// An amount, a quantity, a percentage: what a column of numbers with decimals holds (a
// document's number or a line's position is not among the figures to keep in sight).
bool esCifra(const data::Field *f)
{
    return f && (f->dataType() == data::FieldType::Float || f->dataType() == data::FieldType::Currency);
}

bool esTexto(const data::Field *f)
{
    return f && (f->dataType() == data::FieldType::String || f->dataType() == data::FieldType::Memo);
}

// Takes `excess` pixels off the `widths` of the columns in `floors` (column, least width), the
// widest first, none below its least width; returns what could not be taken.
int estrecha(QList<int> &widths, const QList<std::pair<int, int>> &floors, int excess)
{
    if (excess <= 0)
        return 0;
    const auto quitado = [&](int nivel) {
        int total = 0;
        for (const auto &[c, minimo] : floors)
            total += std::max(0, widths[c] - std::max(minimo, nivel));
        return total;
    };
    int techo = 0;
    for (const auto &[c, minimo] : floors)
        techo = std::max(techo, widths[c]);
    // The highest level at which what the columns above it give covers the excess.
    int lo = 0, hi = techo;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (quitado(mid) >= excess)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int dado = quitado(lo);
    for (const auto &[c, minimo] : floors)
        widths[c] = std::min(widths[c], std::max(minimo, lo));
    return std::max(0, excess - dado);
}

} // namespace

const QList<int> &DBGrid::cifrasALaVista(const QList<int> &vistas)
{
    // The rows in sight, as the view lays them out now.
    QHeaderView *v = verticalHeader();
    const int filas = m_model->rowCount();
    const int arriba = filas > 0 ? std::max(0, v->visualIndexAt(0)) : 0;
    int abajo = v->visualIndexAt(viewport()->height());
    if (abajo < 0)
        abajo = filas - 1;
    if (m_measured && m_measuredRows == std::pair{arriba, abajo} && m_figureRoom.size() == m_model->columnCount())
        return m_figureRoom;
    m_figureRoom = QList<int>(m_model->columnCount(), 0);
    QList<int> cifras;
    for (int c : vistas)
        if (esCifra(m_model->FieldAt(c)))
            cifras << c;
    if (!cifras.isEmpty()) {
        // Row by row, every figure column of a row from one reading of it (a row's calculated
        // fields and look-ups are computed once), and the rows kept for the paint that follows.
        QStyleOptionViewItem opcion;
        initViewItemOption(&opcion);
        const DatasetModel::KeepRows guarda(*m_model);
        for (int vr = arriba; vr <= abajo && vr < filas; ++vr) {
            const int fila = v->logicalIndex(vr);
            if (fila < 0 || v->isSectionHidden(fila))
                continue;
            for (int c : cifras) {
                const QModelIndex i = m_model->index(fila, c);
                m_figureRoom[c] = std::max(m_figureRoom[c], itemDelegateForIndex(i)->sizeHint(opcion, i).width());
            }
        }
        const int rejilla = showGrid() ? 1 : 0;
        for (int c : cifras) {
            const QString pie = m_model->FooterText(c);
            m_figureRoom[c] = std::max(m_figureRoom[c] + rejilla, pie.isEmpty() ? 0 : fontMetrics().horizontalAdvance(pie) + 8);
        }
    }
    m_measured = true;
    m_measuredRows = {arriba, abajo};
    return m_figureRoom;
}

void DBGrid::fitFigures()
{
    if (m_applyingWidths)
        return;
    const int columnas = m_model->columnCount();
    if (!isVisible() || m_wanted.size() != columnas) {
        m_fittedWidth = -1;
        return;
    }
    const int sitio = viewport()->width();
    m_fittedWidth = sitio;
    QHeaderView *h = horizontalHeader();
    // The shown columns in their on-screen order, up to the last figure.
    QList<int> vistas;
    int hasta = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= columnas || h->isSectionHidden(c))
            continue;
        vistas << c;
        if (esCifra(m_model->FieldAt(c)))
            hasta = int(vistas.size());
    }
    vistas = vistas.mid(0, hasta);
    QList<int> anchos = m_wanted;
    int exceso = -sitio;
    for (int c : vistas)
        exceso += anchos[c];
    if (exceso > 0) {
        QList<std::pair<int, int>> textos, textosAlTitulo, cifras;
        const QList<int> *medidas = nullptr;
        // A description keeps the room of twenty characters as long as it can.
        const int legible = CharsToPixels(20), minimo = CharsToPixels(4);
        for (int c : vistas) {
            const data::Field *f = m_model->FieldAt(c);
            const int titulo = titleWidth(c);
            if (esTexto(f)) {
                textos << std::pair{c, std::max(titulo, std::min(anchos[c], legible))};
                textosAlTitulo << std::pair{c, std::max(titulo, std::min(anchos[c], minimo))};
            } else if (esCifra(f)) {
                // What the rows in sight and the footer show, written whole.
                if (!medidas)
                    medidas = &cifrasALaVista(vistas);
                cifras << std::pair{c, std::max(titulo, (*medidas)[c])};
            }
        }
        exceso = estrecha(anchos, textos, exceso);
        exceso = estrecha(anchos, cifras, exceso);
        estrecha(anchos, textosAlTitulo, exceso);
    }
    m_applyingWidths = true;
    m_narrowed.clear();
    for (int c = 0; c < columnas; ++c) {
        if (h->sectionSize(c) != anchos[c])
            h->resizeSection(c, anchos[c]);
        if (anchos[c] < m_wanted[c])
            m_narrowed.insert(c);
    }
    m_applyingWidths = false;
    m_footer->update();
}

void DBGrid::fitFiguresLater()
{
    // What the rows show changed: the figures' room is measured again once the view settled.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitPending = false;
            fitFigures();
        },
        Qt::QueuedConnection);
}

void DBGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // The rows kept from the measure were for this paint; the next one reads them afresh.
    m_model->ForgetKeptRows();
}

void DBGrid::showEvent(QShowEvent *e)
{
    QTableView::showEvent(e);
    if (viewport()->width() != m_fittedWidth)
        fitFigures();
}

QList<GridColumn> DBGrid::Columns() const
{
    QList<GridColumn> out;
    const QHeaderView *h = horizontalHeader();
    const QList<GridColumn> &cols = m_model->Columns();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= cols.size())
            continue;
        GridColumn c = cols[logical];
        // A column the grid's width narrowed keeps the width it asks for.
        const bool estrechada = m_narrowed.contains(logical) && logical < m_wanted.size();
        c.width = PixelsToChars(estrechada ? m_wanted[logical] : h->sectionSize(logical));
        if (c.title.isEmpty())
            c.title = m_model->headerData(logical, Qt::Horizontal).toString();
        out << c;
    }
    return out;
}

QStringList DBGrid::Selected() const
{
    QStringList out;
    for (const GridColumn &c : Columns())
        out << c.fieldName + QLatin1Char('\t') + QString::number(c.width) + QLatin1Char('\t') + c.title +
                   QLatin1Char('\t') + (c.readOnly ? QLatin1Char('T') : QLatin1Char('F'));
    return out;
}

void DBGrid::ClearSelected()
{
    SetColumns({});
}

int DBGrid::DefaultDisplayWidth(const data::Field &f)
{
    using T = data::FieldType;
    switch (f.dataType()) {
    case T::String: return std::max(1, f.size());
    case T::Date: return 10;
    case T::Boolean: return 5;
    case T::Memo:
    case T::Blob: return 10;
    default: return f.size() > 0 ? f.size() : 10;
    }
}

int DBGrid::FieldDisplayWidth(const data::Field &f) const
{
    auto it = m_fieldWidths.constFind(f.fieldName().toUpper());
    return it != m_fieldWidths.constEnd() && *it > 0 ? *it : DefaultDisplayWidth(f);
}

// A character of a column is as wide as a digit at least: codes, dates and amounts are digits,
// wider than the average letter, and a column of their width must show them whole.
static int anchoCaracter(const QFontMetrics &fm)
{
    return std::max({1, fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))});
}

int DBGrid::CharsToPixels(int chars) const
{
    return chars * anchoCaracter(fontMetrics()) + 8;
}

int DBGrid::PixelsToChars(int pixels) const
{
    const int w = anchoCaracter(fontMetrics());
    return std::max(1, (pixels - 8 + w / 2) / w);
}

void DBGrid::onSectionResized(int logical, int, int newSize)
{
    if (m_applyingWidths)
        return;
    const QList<GridColumn> &cols = m_model->Columns();
    if (logical >= 0 && logical < cols.size())
        m_fieldWidths[cols[logical].fieldName.toUpper()] = PixelsToChars(newSize);
    // The user's width is the column's own from now on.
    m_narrowed.remove(logical);
    if (logical >= 0 && logical < m_wanted.size())
        m_wanted[logical] = newSize;
    m_footer->update();
}

void DBGrid::onSectionMoved()
{
    // The model's columns follow the on-screen order, so that Selected() and the stored
    // layout read in one order.
    const QList<GridColumn> cols = Columns();
    QHeaderView *h = horizontalHeader();
    const bool blocked = h->blockSignals(true);
    for (int v = 0; v < h->count(); ++v)
        if (h->logicalIndex(v) != v)
            h->moveSection(h->visualIndex(v), v);
    h->blockSignals(blocked);
    SetColumns(cols);
    if (ColumnMoved)
        ColumnMoved();
}

// ---------------------------------------------------------------------------------------
// Stored layout

void DBGrid::SetIniAttributes(const QString &key, const QString &section)
{
    m_iniKey = key;
    m_iniSection = section;
    if (IniEnabled() && DataSource())
        LoadFromIniFile();
}

void DBGrid::LoadFromIniFile()
{
    if (!IniEnabled())
        return;
    const QList<ColumnLayoutEntry> entries = ColumnLayout::Read(m_iniKey, m_iniSection);
    if (entries.isEmpty())
        return;
    ApplyLayout(entries);
}

void DBGrid::ApplyLayout(const QList<ColumnLayoutEntry> &entries)
{
    data::Dataset *ds = DataSource();
    const QList<GridColumn> design = DesignColumns();
    QList<GridColumn> cols;
    for (const ColumnLayoutEntry &e : entries) {
        if (ds && !ds->findField(e.fieldName))
            continue;
        GridColumn c;
        c.fieldName = e.fieldName;
        // What the layout does not hold (check boxes, lists, sums) comes from the design.
        for (const GridColumn &d : design)
            if (d.fieldName.compare(e.fieldName, Qt::CaseInsensitive) == 0) {
                c = d;
                break;
            }
        c.fieldName = e.fieldName;
        c.width = e.width;
        // A layout kept while the design had no title for the column holds its field name (what
        // the header showed then): today's design title shows instead.
        const bool untitled = e.title.isEmpty() || e.title.compare(e.fieldName, Qt::CaseInsensitive) == 0;
        if (!untitled || c.title.isEmpty())
            c.title = e.title;
        c.readOnly = e.readOnly;
        cols << c;
    }
    SetColumns(cols);
}

void DBGrid::SaveToIniFile()
{
    if (!IniEnabled())
        return;
    QList<ColumnLayoutEntry> entries;
    for (const GridColumn &c : Columns())
        entries << ColumnLayoutEntry{c.fieldName, c.width, c.title, c.readOnly};
    ColumnLayout::Write(m_iniKey, m_iniSection, entries);
}

void DBGrid::RestoreDesignLayout()
{
    if (IniEnabled())
        ColumnLayout::Remove(m_iniKey, m_iniSection);
    m_fieldWidths.clear();
    SetColumns(DesignColumns());
    SaveToIniFile();
}

// ---------------------------------------------------------------------------------------
// Behaviour

void DBGrid::SetReadOnly(bool on)
{
    m_model->SetReadOnly(on);
}

void DBGrid::SetMultiSelect(bool on)
{
    m_model->SetMultiSelect(on);
}

void DBGrid::SetShowFooter(bool on)
{
    m_showFooter = on;
    m_footer->setVisible(on);
    updateGeometries();
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFooter();
    if (!m_applyingWidths && isVisible() && viewport()->width() != m_fittedWidth)
        fitFigures();
}

void DBGrid::placeFooter()
{
    if (!m_showFooter) {
        return;
    }
    const int h = fontMetrics().height() + 8;
    const QMargins m = viewportMargins();
    if (m.bottom() != h)
        setViewportMargins(m.left(), m.top(), m.right(), h);
    const QRect vp = viewport()->geometry();
    m_footer->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
    m_footer->raise();
    m_footer->update();
}

void DBGrid::onTitleClicked(int logical)
{
    const QList<GridColumn> &cols = m_model->Columns();
    if (logical < 0 || logical >= cols.size())
        return;
    const QString field = cols[logical].fieldName;
    if (TitleButtonClick) {
        RunDataAction([&] { TitleButtonClick(field); });
        return;
    }
    data::Field *f = m_model->FieldAt(logical);
    if (!SortOnTitleClick || !f || f->isCalculated() || f->dataType() == data::FieldType::Memo ||
        f->dataType() == data::FieldType::Blob)
        return;
    RunDataAction([&] { DataSource()->setIndexFieldNames(field); });
}

void DBGrid::onIndicatorClicked(int row)
{
    if (!m_model->MultiSelect())
        return;
    m_model->ToggleSelected(row);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid())
        return;
    if (current.row() != m_model->CurrentRow())
        m_model->MoveToRow(current.row());   // a refusal sends the view back through followCursor
    if (current.column() != m_searchColumn)
        m_searchText.clear();
}

void DBGrid::followCursor(int row)
{
    if (m_following)
        return;
    m_following = true;
    if (row < 0) {
        if (selectionModel())
            selectionModel()->clearCurrentIndex();
    } else {
        int col = currentIndex().column();
        if (col < 0 || col >= m_model->columnCount())
            col = 0;
        const QModelIndex idx = m_model->index(row, col);
        if (idx.isValid() && currentIndex() != idx) {
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
            scrollTo(idx);
        }
    }
    m_following = false;
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QString field;
    if (editor == m_editor) {
        m_lastEditorText = DBGridDelegate::editorValue(editor).toString();
        const QList<GridColumn> cols = Columns();
        if (m_editorIndex.isValid() && m_editorIndex.column() < cols.size())
            field = cols[m_editorIndex.column()].fieldName;
        m_editor = nullptr;
        m_editorIndex = QPersistentModelIndex();
    }
    QTableView::closeEditor(editor, hint);
    if (!field.isEmpty() && hint != QAbstractItemDelegate::RevertModelCache && CellEditorExit)
        CellEditorExit(field);
    if (!field.isEmpty() && hint == QAbstractItemDelegate::SubmitModelCache && CellEditorConfirmed)
        CellEditorConfirmed(field);
}

void DBGrid::SetEditorButton(const QString &fieldName, std::function<void()> click)
{
    if (click)
        m_editorButtons.insert(fieldName.toUpper(), std::move(click));
    else
        m_editorButtons.remove(fieldName.toUpper());
}

void DBGrid::beginRowEdit(const QModelIndex &index, bool firstKey)
{
    data::Dataset *ds = DataSource();
    if (!ds || !ds->active() || !index.isValid())
        return;
    if (ds->editing()) {
        // A row already being typed into: this cell did not start its edit.
        if (firstKey)
            m_rowEditByCell = false;
        return;
    }
    if (index.row() != m_model->CurrentRow() && !m_model->MoveToRow(index.row()))
        return;
    m_rowEditByCell = RunDataAction([ds] { ds->edit(); }) && ds->state() == data::DatasetState::Edit;
}

void DBGrid::cancelRowEditByCell()
{
    m_rowEditByCell = false;
    data::Dataset *ds = DataSource();
    if (ds && ds->active() && ds->state() == data::DatasetState::Edit)
        RunDataAction([ds] { ds->cancel(); });
}

void DBGrid::writeOpenEditor()
{
    // The row is being posted (a Save button, a move elsewhere) with a cell still open: what
    // was typed there is written first, and a refusal stops the post.
    if (!m_editor || !m_editorIndex.isValid())
        return;
    const QModelIndex idx = m_editorIndex;
    const QVariant typed = DBGridDelegate::editorValue(m_editor);
    if (typed == m_model->data(idx, Qt::EditRole))
        return;
    data::Field *f = m_model->FieldAt(idx.column());
    data::Dataset *ds = DataSource();
    if (!f || !ds || !ds->editing() || idx.row() != m_model->CurrentRow())
        return;
    if (typed.typeId() == QMetaType::QString)
        f->setAsString(typed.toString());
    else
        f->setValue(typed);
}

bool DBGrid::incrementalSearch(QKeyEvent *e)
{
    data::Dataset *ds = DataSource();
    const QModelIndex cur = currentIndex();
    if (!ds || !ds->active() || ds->editing() || state() == QAbstractItemView::EditingState)
        return false;
    const int col = cur.isValid() ? cur.column() : 0;
    data::Field *f = m_model->FieldAt(col);
    if (!f || f->isCalculated())
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    QString text = m_searchText;
    if (m_searchClock.elapsed() > 1000 || m_searchColumn != col)
        text.clear();
    if (e->key() == Qt::Key_Backspace) {
        text.chop(1);
    } else {
        const QString typed = e->text();
        if (typed.isEmpty() || !typed.at(0).isPrint())
            return false;
        text += typed;
    }
    m_searchClock.restart();
    m_searchColumn = col;
    if (text.isEmpty()) {
        m_searchText.clear();
        return true;
    }
    bool found = false;
    RunDataAction([&] {
        found = ds->locate(f->fieldName(), {text}, {true, true});
    });
    if (found)
        m_searchText = text;
    else
        QApplication::beep();
    return true;
}

void DBGrid::keyPressEvent(QKeyEvent *e)
{
    if (IncrementalSearch && incrementalSearch(e))
        return;
    // A check-box cell toggles with the space bar.
    if (e->key() == Qt::Key_Space && currentIndex().isValid() &&
        (m_model->flags(currentIndex()) & Qt::ItemIsUserCheckable)) {
        const bool on = currentIndex().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        m_model->setData(currentIndex(), int(on ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
        return;
    }
    // A click on the cell already current opens its editor only after the double-click time;
    // a key typed before that would be taken for a search and lost. The key opens the editor
    // now: asking for an edit on a current change drops the pending one (and opens nothing).
    if (!e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        && state() != QAbstractItemView::EditingState && currentIndex().isValid())
        edit(currentIndex(), QAbstractItemView::CurrentChanged, nullptr);
    QTableView::keyPressEvent(e);
}

QString DBGrid::SelectedRowsText() const
{
    data::Dataset *ds = DataSource();
    if (!ds || !ds->active() || ds->isEmpty())
        return {};
    auto fila = [this] {
        QString linea;
        for (int c = 0; c < m_model->Columns().size(); ++c)
            if (data::Field *f = m_model->FieldAt(c))
                linea += f->displayText() + QLatin1Char('\t');
        return linea + QLatin1Char('\r');
    };
    if (ds->editing())   // the row being typed, as it stands
        return fila();
    QList<data::Bookmark> rows = m_model->SelectedList();
    data::CursorGuard keep(*ds);
    if (rows.isEmpty())
        rows << ds->bookmark();
    QString out;
    for (data::Bookmark b : rows) {
        if (!ds->bookmarkValid(b))
            continue;
        ds->gotoBookmark(b);
        out += fila();
    }
    return out;
}
