/*
 * Adds two behaviours to an existing DBGrid from outside, without subclassing it. One rewires the
 * button in the grid's corner so that it works on the model's marked rows. The other puts a
 * wrapper in place of the grid's item delegate: the wrapper lets the former delegate paint, then
 * adds a picture on flagged rows. A delegate set on the grid later replaces the wrapper, and the
 * picture goes with it, so the wrapper has to be installed last.
 */
#include "widgets/GridMarks.h"

#include "data/Field.h"
#include "widgets/DBGrid.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

namespace grid_marks {

void CornerTogglesMarks(DBGrid *grid)
{
    // The button's class is private to Qt, so it can be told apart only by its class name. If
    // nothing matches, the grid keeps Qt's behaviour.
    for (QAbstractButton *b : grid->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(b->metaObject()->className(), "QTableCornerButton") != 0)
            continue;
        // The view's own "select all" selects cells, which a grid of marked rows does not use.
        b->disconnect(grid);
        // The model is asked for on each click, not captured, so the button works on whatever
        // model the grid has then. With the grid as context, the connection ends when the grid
        // does.
        QObject::connect(b, &QAbstractButton::clicked, grid, [grid] {
            DatasetModel *m = grid->Model();
            if (!m->SelectedList().isEmpty())
                m->UnselectAll();
            else
                m->SelectAll();
        });
    }
}

namespace {

// Paints as the grid's own delegate does, then the picture; everything else (editors, sizes,
// hints) is the grid's delegate's.
class EndPictureDelegate : public QStyledItemDelegate {
public:
    EndPictureDelegate(DBGrid *grid, QAbstractItemDelegate *base, const QString &fieldName, const QIcon &picture,
                       std::function<bool(const QModelIndex &)> flagged)
        : QStyledItemDelegate(grid), m_grid(grid), m_base(base), m_field(fieldName), m_picture(picture),
          m_flagged(std::move(flagged))
    {
    }

    // The column is matched by its field name, ignoring case, not by its position. `m_flagged` is
    // tested last, so it runs only for cells of that column.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_base->paint(painter, option, index);
        const data::Field *f = m_grid->Model()->FieldAt(index.column());
        if (!f || f->fieldName().compare(m_field, Qt::CaseInsensitive) != 0 || !m_flagged(index))
            return;
        // QRect::right() is the last pixel inside, hence the + 1: a cell spanning pixels 0 to 99
        // gets the picture on 84 to 99. In a row 12 pixels high the picture's box is 12 high too.
        const QRect r(option.rect.right() - 16 + 1, option.rect.top(), 16, std::min(16, option.rect.height()));
        m_picture.paint(painter, r, Qt::AlignRight | Qt::AlignTop);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_base->sizeHint(option, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_base->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override { m_base->setEditorData(editor, index); }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        m_base->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_base->updateEditorGeometry(editor, option, index);
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override { m_base->destroyEditor(editor, index); }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        return m_base->helpEvent(event, view, option, index);
    }

protected:
    // Protected in QStyledItemDelegate but public in QAbstractItemDelegate, which is why it can be
    // called through `m_base`.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        return m_base->editorEvent(event, model, option, index);
    }

private:
    DBGrid *m_grid;
    QPointer<QAbstractItemDelegate> m_base;
    QString m_field;
    QIcon m_picture;
    std::function<bool(const QModelIndex &)> m_flagged;
};

} // namespace

// The present delegate is read before it is replaced, so a second call wraps the first wrapper and
// both pictures can show.
void EndOfCellPicture(DBGrid *grid, const QString &fieldName, const QIcon &picture,
                      std::function<bool(const QModelIndex &)> flagged)
{
    grid->setItemDelegate(new EndPictureDelegate(grid, grid->itemDelegate(), fieldName, picture, std::move(flagged)));
}

} // namespace grid_marks
