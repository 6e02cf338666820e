/*
 * Edits a report template on a drawn page. The dialog owns a working copy of the template and the
 * selection, held as a band index and an object index where -1 means none; the canvas, the
 * property form and the tool bar all read and change that shared state. A change is made in the
 * copy and followed by a refresh of the canvas, and the form is rebuilt when the selection or the
 * geometry changes from outside it. The report receives the copy only after it has been written to
 * a file.
 */
#include "report/ReportDesigner.h"
#include "report/PageRenderer.h"
#include "report/ReportError.h"
#include "report/VariablesEditor.h"

#include "widgets/MessageBox.h"
#include "widgets/ProgramSetup.h"
#include "widgets/ScreenRoom.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

namespace report {

namespace {

// Screen scale at 96 dots per inch, about 3.78 pixels per millimetre: an A4 width of 210 mm takes
// 793 whole pixels. Mouse positions are divided by it to get back to millimetres.
constexpr double kPxPerMm = 96.0 / 25.4;
constexpr double kCaptionMm = 4.0; // strip above each band carrying its caption

// The kinds of object a band holds, as the tool bar shows them. The icon theme has pictures for
// text, images and documents but none for plain shapes or a bar code: those are drawn here, in
// the theme's colours, at the sizes the theme itself comes in.
QIcon drawnIcon(ObjectType type)
{
    return widgets::DrawnIcon([type](QPainter &p, int size) {
        // Shapes are laid out on a grid of 22 units, so a 44 pixel icon uses s = 2 and keeps the
        // same proportions and line weights.
        const double s = size / 22.0;
        const QColor outline(0x20, 0x4a, 0x87), fill(0x72, 0x9f, 0xcf), ink(0x2e, 0x34, 0x36);
        switch (type) {
        case ObjectType::Line:
            p.setPen(QPen(ink, 2.2 * s, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5 * s, 18.5 * s), QPointF(18.5 * s, 3.5 * s));
            break;
        case ObjectType::Rectangle:
        case ObjectType::RoundRectangle: {
            p.setPen(QPen(outline, 1.4 * s));
            p.setBrush(fill);
            const QRectF r(2.5 * s, 5.5 * s, 17 * s, 11 * s);
            if (type == ObjectType::Rectangle)
                p.drawRect(r);
            else
                p.drawRoundedRect(r, 4 * s, 4 * s);
            break;
        }
        case ObjectType::Barcode: {
            p.setPen(QPen(QColor(0x88, 0x8a, 0x85), 1.0 * s));
            p.setBrush(QColor(0xee, 0xee, 0xec));
            p.drawRect(QRectF(1.5 * s, 3.5 * s, 19 * s, 15 * s));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // Bars of one, two and three units, as a code's are.
            const int widths[] = {1, 1, 2, 1, 3, 1, 1, 2, 1, 1, 2, 1};
            double x = 3.5 * s;
            bool bar = true;
            const double unit = 15.0 * s / 19.0;
            // The widths alternate between bar and gap, starting with a bar. They add up to 17
            // units of 15/19 grid unit each, about 13.4, so from 3.5 the pattern ends near 16.9,
            // inside the plate that reaches 20.5.
            for (int w : widths) {
                if (bar)
                    p.drawRect(QRectF(x, 5.5 * s, w * unit, 11 * s));
                x += w * unit;
                bar = !bar;
            }
            break;
        }
        default:
            break;
        }
    });
}

QIcon objectTypeIcon(ObjectType type)
{
    // Theme icons have a standard style icon as a fallback; the remaining types, shapes and bar
    // codes, go to drawnIcon().
    switch (type) {
    case ObjectType::Text:
        return widgets::ThemeIcon(QStringLiteral("font-x-generic"), QStyle::SP_FileIcon);
    case ObjectType::Picture:
        return widgets::ThemeIcon(QStringLiteral("image-x-generic"), QStyle::SP_FileIcon);
    case ObjectType::RichText:
        return widgets::ThemeIcon(QStringLiteral("x-office-document"), QStyle::SP_FileIcon);
    default:
        return drawnIcon(type);
    }
}

// Names offered in the last entry of the field dialog. They are inserted without a dataset prefix,
// as in [PAGE#].
const char *const kSpecialValues[] = {"PAGE#", "TOTALPAGES", "LINE#", "LINETHROUGH#", "COLUMN#", "CURRENT#", "DATE", "TIME", "COPY#", "VALUE"};

} // namespace

// The page with its bands stacked from top to bottom as they are defined.
class DesignCanvas : public QWidget {
public:
    // Strong focus lets the canvas take the keyboard by click or tab, which the arrow and Delete
    // keys below depend on.
    explicit DesignCanvas(ReportDesigner *d) : QWidget(d), m_d(d)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    // Top of a band's body in page millimetres, below its caption strip. With a top margin of 10
    // and bands 20 and 15 high, band 0 starts at 14 and band 1 at 10 + 4 + 20 + 4 = 38. The index
    // may equal the number of bands: that gives 57 here, one caption past the last band, which
    // relayout() uses as the end of the stack.
    double bandTop(int index) const
    {
        double y = m_d->m_template.page.marginTop;
        for (int i = 0; i < index; ++i)
            y += kCaptionMm + m_d->m_template.bands[i].height;
        return y + kCaptionMm;
    }

    // The canvas is at least as tall as the paper and grows when the stacked bands need more,
    // since each band is shown once with its caption whatever the printed page would hold. It has
    // to run after any change of band heights, margins or paper, because the surrounding scroll
    // area follows this fixed size.
    void relayout()
    {
        const PageSetup &p = m_d->m_template.page;
        const double h = qMax(p.pageSize().height(), bandTop(m_d->m_template.bands.size()) + p.marginBottom);
        setFixedSize(int(p.pageSize().width() * kPxPerMm) + 1, int(h * kPxPerMm) + 1);
        update();
    }

protected:
    // Paints band by band: caption strip, dashed body outline, the objects, then the object
    // outlines. The outlines come last so that a filled object cannot hide the selection mark.
    // Positions are worked out in millimetres and turned into pixels by px() or by the page
    // painter.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const ReportTemplate &t = m_d->m_template;
        const double left = t.page.marginLeft;
        const double width = t.page.pageSize().width() - t.page.marginLeft - t.page.marginRight;
        for (int b = 0; b < t.bands.size(); ++b) {
            const Band &band = t.bands[b];
            const double top = bandTop(b);
            const QRectF strip = px(QRectF(left, top - kCaptionMm, width, kCaptionMm));
            // The strip is highlighted only while the band itself is selected; with one of its
            // objects selected, the mark is on the object.
            p.fillRect(strip, b == m_d->m_band && m_d->m_object < 0 ? QColor(180, 200, 240) : QColor(230, 230, 230));
            p.setPen(Qt::darkGray);
            QFont f = font();
            f.setPointSize(7);
            p.setFont(f);
            QString caption = bandTypeCaption(band.type) + QStringLiteral(": ") + band.name;
            if (!band.dataset.isEmpty())
                caption += QStringLiteral(" [") + band.dataset + QLatin1Char(']');
            p.drawText(strip.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
            p.setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
            p.drawRect(px(QRectF(left, top, width, band.height)));
            // Objects drawn with their design text.
            PreparedPage page;
            for (const ReportObject &o : band.objects) {
                // Objects are turned into prepared items so that the painter used for printing
                // draws them, with their real font, frame, fill and rotation. The kind and the
                // text are set here because no data is read in the designer.
                PreparedItem it = preparedItemLook(o);
                // Object rectangles are relative to their band's body. An object at (5, 2) in a
                // band starting at 38, with a left margin of 10, lands at (15, 40) on the page.
                it.rect = o.rect.translated(left, top);
                it.text = o.text;
                switch (o.type) {
                case ObjectType::Line: it.kind = ItemKind::Line; break;
                case ObjectType::Rectangle: it.kind = ItemKind::Rectangle; break;
                case ObjectType::RoundRectangle: it.kind = ItemKind::RoundRectangle; break;
                case ObjectType::Picture:
                    // A picture is shown as a framed box with its field name, or a fixed label
                    // when it has none. The look may be shared, so ownLook() makes it this item's
                    // own before the frame is changed, and the template object keeps its frame
                    // setting.
                    it.kind = ItemKind::Text;
                    it.text = o.field.isEmpty() ? QStringLiteral("(Imagen)") : o.field;
                    it.ownLook().frameSides = FrameAll;
                    break;
                case ObjectType::Barcode:
                    it.kind = ItemKind::Text;
                    // Bar codes show their source text behind a few strokes, since the text may be
                    // an expression that has no digits yet.
                    it.text = QStringLiteral("|||| ") + o.text;
                    break;
                // Rich text also lands here and shows its source as plain text.
                default: it.kind = ItemKind::Text; break;
                }
                page.items.append(it);
            }
            paintPage(p, page, kPxPerMm);
            for (int o = 0; o < band.objects.size(); ++o) {
                const QRectF r = px(band.objects[o].rect.translated(left, top));
                if (b == m_d->m_band && o == m_d->m_object) {
                    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
                    p.setBrush(Qt::NoBrush);
                    // The property form accepts negative widths and heights, so the rectangle is
                    // normalized before it is outlined.
                    p.drawRect(r.normalized());
                    // The handle is a 6 pixel square centred on the bottom right corner, the same
                    // corner that a press tests for resizing.
                    p.fillRect(QRectF(r.bottomRight() - QPointF(3, 3), QSizeF(6, 6)), Qt::blue);
                } else {
                    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
                    p.drawRect(r.normalized());
                }
            }
        }
    }

    // Finds what was pressed and decides what the following drag does. Inside a band the order of
    // tests is bottom edge, then objects from the last to the first, then the band itself. The
    // last object is painted on top, so it is also the one picked where objects overlap. A press
    // outside every band leaves the selection alone and starts no drag.
    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        const QPointF mm = e->position() / kPxPerMm;
        const ReportTemplate &t = m_d->m_template;
        m_dragStart = mm;
        m_mode = Drag::None;
        for (int b = 0; b < t.bands.size(); ++b) {
            const double top = bandTop(b);
            // The band's range covers its caption strip above and 0.8 mm below its bottom edge, so
            // the edge can be caught from either side. The edge is tested before the objects,
            // which lets a band be resized even where an object touches its bottom.
            if (mm.y() < top - kCaptionMm || mm.y() > top + t.bands[b].height + 0.8)
                continue;
            // Bottom edge of the band: drag to change its height.
            if (std::abs(mm.y() - (top + t.bands[b].height)) < 0.8) {
                m_d->selectBand(b);
                m_mode = Drag::BandHeight;
                return;
            }
            const QPointF local(mm.x() - t.page.marginLeft, mm.y() - top);
            for (int o = t.bands[b].objects.size() - 1; o >= 0; --o) {
                // The margin of 0.8 mm, about 3 pixels, is what makes a thin object clickable: a
                // horizontal line of height 0 gets a target 1.6 mm high.
                const QRectF r = t.bands[b].objects[o].rect.normalized().adjusted(-0.8, -0.8, 0.8, 0.8);
                if (r.contains(local)) {
                    m_d->selectObject(b, o);
                    const QPointF corner = t.bands[b].objects[o].rect.bottomRight();
                    // A press within 1.6 mm of the bottom right corner resizes, anywhere else it
                    // moves. On an object smaller than that the whole area may count as the
                    // corner.
                    m_mode = QLineF(corner, local).length() < 1.6 ? Drag::Resize : Drag::Move;
                    return;
                }
            }
            m_d->selectBand(b);
            return;
        }
    }

    // Turns the pointer's travel into steps of half a millimetre. A travel of 1.3 mm gives
    // round(2.6) / 2 = 1.5, and one of 0.2 mm gives 0 and waits for more movement.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton) || m_mode == Drag::None)
            return;
        const QPointF mm = e->position() / kPxPerMm;
        const QPointF delta = mm - m_dragStart;
        const double dx = std::round(delta.x() * 2) / 2, dy = std::round(delta.y() * 2) / 2; // half-mm grid
        if (dx == 0 && dy == 0)
            return;
        // A band height drag takes the resize branch too: pressing the edge selected the band
        // without an object, so resizeSelection() applies the vertical part to the band and
        // ignores the horizontal one.
        if (m_mode == Drag::Move)
            m_d->moveSelection(dx, dy);
        else
            m_d->resizeSelection(dx, dy);
        // The start advances by the snapped step and not by the real travel, so the rounding
        // remainder stays in the next difference and the object does not drift from the pointer.
        m_dragStart += QPointF(dx, dy);
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_mode = Drag::None; }

    // Arrow keys move the selected object by 1 mm, or by 0.5 mm with Control; Shift makes them
    // resize instead. For a selected band the plain arrows do nothing, because moving needs an
    // object, while Shift with up or down changes its height.
    void keyPressEvent(QKeyEvent *e) override
    {
        const bool resize = e->modifiers() & Qt::ShiftModifier;
        const double step = (e->modifiers() & Qt::ControlModifier) ? 0.5 : 1.0;
        auto act = [&](double dx, double dy) { resize ? m_d->resizeSelection(dx, dy) : m_d->moveSelection(dx, dy); };
        switch (e->key()) {
        case Qt::Key_Left: act(-step, 0); break;
        case Qt::Key_Right: act(step, 0); break;
        case Qt::Key_Up: act(0, -step); break;
        case Qt::Key_Down: act(0, step); break;
        case Qt::Key_Delete: m_d->deleteSelection(); break;
        // Unhandled keys return before accept(), so they pass on to the dialog, which closes on
        // Escape.
        default: QWidget::keyPressEvent(e); return;
        }
        e->accept();
    }

private:
    enum class Drag { None, Move, Resize, BandHeight };
    // Scales position and size alike and keeps a negative width or height negative, so callers
    // normalize where it matters.
    static QRectF px(const QRectF &mm) { return QRectF(mm.topLeft() * kPxPerMm, mm.size() * kPxPerMm); }
    ReportDesigner *m_d;
    QPointF m_dragStart;
    Drag m_mode = Drag::None;
};

// Properties of the selected band or object, applied as they are edited.
class PropertyEditor : public QScrollArea {
public:
    explicit PropertyEditor(ReportDesigner *d) : QScrollArea(d), m_d(d)
    {
        setWidgetResizable(true);
        setMinimumWidth(280);
    }

    // Builds a new form for the current selection; setWidget() deletes the previous form together
    // with its editors and their connections. The editors hold references into the working
    // template's band and object lists, so a new form is needed after these lists change. With
    // nothing selected the form stays empty.
    void rebuild()
    {
        auto *w = new QWidget;
        auto *form = new QFormLayout(w);
        const int b = m_d->selectedBand(), o = m_d->selectedObject();
        ReportTemplate &t = m_d->workingTemplate();
        if (b >= 0 && b < t.bands.size()) {
            if (o >= 0 && o < t.bands[b].objects.size())
                objectForm(form, t.bands[b].objects[o]);
            else
                bandForm(form, t.bands[b]);
        }
        setWidget(w);
    }

private:
    // Only the canvas is refreshed. Rebuilding the form here would delete the editor whose signal
    // is still being handled.
    void changed() { m_d->refresh(); }

    // Binds a line edit to a string of the template. The value is taken when editing finishes, by
    // Enter or by leaving the field, so a half-typed name or condition does not reach the
    // template. `target` must live as long as the editor, since the handler keeps a reference to
    // it.
    QLineEdit *text(QFormLayout *f, const QString &label, QString &target)
    {
        auto *e = new QLineEdit(target);
        f->addRow(label, e);
        QObject::connect(e, &QLineEdit::editingFinished, e, [this, e, &target] {
            target = e->text();
            changed();
        });
        return e;
    }
    // Takes a setter instead of a reference because some values, such as an object's left edge,
    // are not plain fields. The value is set before the signal is connected, so showing it with
    // one decimal does not write the rounded number back; the template changes only when the user
    // edits the box.
    void number(QFormLayout *f, const QString &label, double value, std::function<void(double)> set, double lo = -1000, double hi = 1000)
    {
        auto *s = new QDoubleSpinBox;
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setValue(value);
        f->addRow(label, s);
        QObject::connect(s, &QDoubleSpinBox::valueChanged, s, [this, set](double v) {
            set(v);
            changed();
        });
    }
    void check(QFormLayout *f, const QString &label, bool &target)
    {
        auto *c = new QCheckBox(label);
        c->setChecked(target);
        f->addRow(QString(), c);
        // Connected after the initial state is set, so building the form does not trigger a
        // change.
        QObject::connect(c, &QCheckBox::toggled, c, [this, &target](bool v) {
            target = v;
            changed();
        });
    }

    // Shows the links to other bands only for the types that use them here: data bands name a
    // dataset and a master, headers, footers and groups name their data band, and a group footer
    // names its group header. The links are names, so renaming a band does not update the bands
    // that refer to it.
    void bandForm(QFormLayout *f, Band &b)
    {
        f->addRow(QStringLiteral("Tipo :"), new QLabel(bandTypeCaption(b.type)));
        text(f, QStringLiteral("Nombre :"), b.name);
        number(f, QStringLiteral("Altura (mm) :"), b.height, [&b](double v) { b.height = v; }, 0, 1000);
        if (b.type == BandType::Data) {
            auto *combo = new QComboBox;
            // The box is editable so that a template can keep or be given a dataset name that the
            // list does not offer.
            combo->setEditable(true);
            combo->addItems(m_d->datasetNames());
            combo->setCurrentText(b.dataset);
            f->addRow(QStringLiteral("Conjunto de datos :"), combo);
            QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this, &b](const QString &s) {
                b.dataset = s;
                changed();
            });
            text(f, QStringLiteral("Banda maestra :"), b.master);
        }
        if (b.type == BandType::DataHeader || b.type == BandType::DataFooter || b.type == BandType::GroupHeader)
            text(f, QStringLiteral("Banda de datos :"), b.dataBand);
        if (b.type == BandType::GroupHeader)
            text(f, QStringLiteral("Condición :"), b.condition);
        if (b.type == BandType::GroupFooter)
            text(f, QStringLiteral("Cabecera de grupo :"), b.groupHeader);
        text(f, QStringLiteral("Visible cuando :"), b.visibleWhen);
        check(f, QStringLiteral("Salto de página antes"), b.pageBreakBefore);
        check(f, QStringLiteral("Salto de página después"), b.pageBreakAfter);
        check(f, QStringLiteral("Imprimir si está vacía"), b.printIfEmpty);
        check(f, QStringLiteral("Estirar"), b.stretch);
        check(f, QStringLiteral("Mantener unida"), b.keepTogether);
    }

    // Common fields come first, then those that apply to the object's type. The geometry handlers
    // for left and top move the rectangle and keep its size, while those for width and height keep
    // its top left corner: an object from 10 to 50 moved to left 20 then runs from 20 to 60.
    void objectForm(QFormLayout *f, ReportObject &o)
    {
        f->addRow(QStringLiteral("Tipo :"), new QLabel(objectTypeCaption(o.type)));
        text(f, QStringLiteral("Nombre :"), o.name);
        number(f, QStringLiteral("Izquierda :"), o.rect.x(), [&o](double v) { o.rect.moveLeft(v); });
        number(f, QStringLiteral("Arriba :"), o.rect.y(), [&o](double v) { o.rect.moveTop(v); });
        number(f, QStringLiteral("Ancho :"), o.rect.width(), [&o](double v) { o.rect.setWidth(v); });
        number(f, QStringLiteral("Alto :"), o.rect.height(), [&o](double v) { o.rect.setHeight(v); });
        if (o.type == ObjectType::Text || o.type == ObjectType::RichText || o.type == ObjectType::Barcode) {
            // Unlike the single-line fields, this memo writes every keystroke to the object, so
            // the canvas shows the text while it is typed.
            auto *memo = new QPlainTextEdit(o.text);
            memo->setMaximumHeight(90);
            f->addRow(QStringLiteral("Texto :"), memo);
            QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo, &o] {
                o.text = memo->toPlainText();
                m_d->refresh();
            });
        }
        if (o.type == ObjectType::Text) {
            text(f, QStringLiteral("Formato :"), o.displayFormat);
            auto *align = new QComboBox;
            align->addItem(QStringLiteral("Izquierda"), int(Qt::AlignLeft));
            align->addItem(QStringLiteral("Centro"), int(Qt::AlignHCenter));
            align->addItem(QStringLiteral("Derecha"), int(Qt::AlignRight));
            align->addItem(QStringLiteral("Justificado"), int(Qt::AlignJustify));
            // Only the horizontal bits are compared, and a value not in the list shows as the
            // first entry. The object itself is left alone until the user picks something.
            align->setCurrentIndex(qMax(0, align->findData(o.alignment & Qt::AlignHorizontal_Mask)));
            f->addRow(QStringLiteral("Alineación :"), align);
            QObject::connect(align, &QComboBox::currentIndexChanged, align, [this, align, &o](int) {
                // The vertical bits survive the change: 0x81, left and vertically centred, becomes
                // 0x82 when right is chosen.
                o.alignment = (o.alignment & ~Qt::AlignHorizontal_Mask) | align->currentData().toInt();
                changed();
            });
            check(f, QStringLiteral("Ajustar líneas"), o.wordWrap);
            check(f, QStringLiteral("Estirar"), o.stretch);
            auto *rot = new QComboBox;
            for (int r : {0, 90, 180, 270})
                rot->addItem(QString::number(r) + QStringLiteral("°"), r);
            // A rotation outside the four listed angles shows as 0°, and the object keeps its own
            // value until another entry is picked.
            rot->setCurrentIndex(qMax(0, rot->findData(o.rotation)));
            f->addRow(QStringLiteral("Giro :"), rot);
            QObject::connect(rot, &QComboBox::currentIndexChanged, rot, [this, rot, &o](int) {
                o.rotation = rot->currentData().toInt();
                changed();
            });
            text(f, QStringLiteral("Fuente :"), o.font.family);
            number(f, QStringLiteral("Tamaño :"), o.font.pointSize, [&o](double v) { o.font.pointSize = v; }, 1, 200);
            check(f, QStringLiteral("Negrita"), o.font.bold);
            check(f, QStringLiteral("Cursiva"), o.font.italic);
            check(f, QStringLiteral("Subrayado"), o.font.underline);
        }
        if (o.type == ObjectType::Text || o.type == ObjectType::Picture || o.type == ObjectType::RichText) {
            auto *frame = new QCheckBox(QStringLiteral("Marco"));
            // The box knows only all sides or none. An object framed on some sides shows as
            // unchecked and keeps those sides until the box is toggled.
            frame->setChecked(o.frameSides == FrameAll);
            f->addRow(QString(), frame);
            QObject::connect(frame, &QCheckBox::toggled, frame, [this, &o](bool v) {
                o.frameSides = v ? FrameAll : 0;
                changed();
            });
        }
        if (o.type != ObjectType::Line && o.type != ObjectType::Barcode) {
            auto *fill = new QLineEdit(o.fillColor.isValid() ? o.fillColor.name() : QString());
            fill->setPlaceholderText(QStringLiteral("#rrggbb"));
            f->addRow(QStringLiteral("Relleno :"), fill);
            QObject::connect(fill, &QLineEdit::editingFinished, fill, [this, fill, &o] {
                // An empty field gives an invalid colour, which this form shows as blank. Text
                // that does not name a colour gives an invalid one as well.
                o.fillColor = fill->text().isEmpty() ? QColor() : QColor::fromString(fill->text());
                changed();
            });
        }
        number(f, QStringLiteral("Grosor de línea :"), o.frameWidth, [&o](double v) { o.frameWidth = v; }, 0, 10);
        if (o.type == ObjectType::RoundRectangle)
            number(f, QStringLiteral("Radio :"), o.cornerRadius, [&o](double v) { o.cornerRadius = v; }, 0, 100);
        if (o.type == ObjectType::Picture) {
            text(f, QStringLiteral("Campo :"), o.field);
            auto *load = new QPushButton(QStringLiteral("Cargar imagen..."));
            f->addRow(QString(), load);
            QObject::connect(load, &QPushButton::clicked, load, [this, &o] {
                const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Cargar imagen"), QString(),
                                                                  QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp)"));
                QFile file(path);
                if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
                    // The file's bytes are kept in the object as they are, so the template does
                    // not depend on the picture's path afterwards. A cancelled dialog or a file
                    // that cannot be opened leaves the old picture in place.
                    o.picture = file.readAll();
                    changed();
                }
            });
            check(f, QStringLiteral("Mantener proporción"), o.keepAspect);
        }
        text(f, QStringLiteral("Visible cuando :"), o.visibleWhen);
    }

    ReportDesigner *m_d;
};

// Two lists: datasets (sorted, the special values last) and the fields of the chosen one.
class FieldDialog : public QDialog {
public:
    // One dialog serves two uses. Without the editor it picks a single field, and a double click
    // accepts it. With the editor a double click inserts the field in brackets at the cursor, so
    // an expression can be put together from several fields before OK.
    FieldDialog(ReportDesigner *d, bool withEditor) : QDialog(d)
    {
        setWindowTitle(withEditor ? QStringLiteral("Editor de Expresiones") : QStringLiteral("Insertar Campo"));
        auto *layout = new QVBoxLayout(this);
        if (withEditor) {
            m_editor = new QPlainTextEdit(this);
            m_editor->setMaximumHeight(80);
            layout->addWidget(m_editor);
        }
        auto *lists = new QHBoxLayout;
        datasets = new QListWidget(this);
        fields = new QListWidget(this);
        datasets->addItems(d->datasetNames());
        datasets->addItem(QStringLiteral("Valores especiales"));
        lists->addWidget(datasets);
        lists->addWidget(fields);
        layout->addLayout(lists);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Refills the field list for the chosen dataset. The special values are recognised by
        // being the last row and not by their caption, so they must remain the last entry added.
        connect(datasets, &QListWidget::currentRowChanged, this, [this, d](int row) {
            fields->clear();
            if (row < 0)
                return;
            if (row == datasets->count() - 1)
                fields->addItems(ReportDesigner::specialValueNames());
            else
                fields->addItems(d->fieldsOf(datasets->item(row)->text()));
        });
        connect(fields, &QListWidget::itemDoubleClicked, this, [this] {
            if (m_editor)
                m_editor->insertPlainText(QStringLiteral("[") + chosen() + QStringLiteral("]"));
            else
                accept();
        });
    }

    // Gives "dataset.field" for a dataset's field, the bare name for a special value, and an empty
    // string when no field is current. Callers add the brackets. Because the field list is cleared
    // on each change of dataset, the two current items belong together.
    QString chosen() const
    {
        if (!fields->currentItem())
            return QString();
        if (datasets->currentRow() == datasets->count() - 1)
            return fields->currentItem()->text();
        return datasets->currentItem()->text() + QLatin1Char('.') + fields->currentItem()->text();
    }
    QString expression() const { return m_editor ? m_editor->toPlainText() : QString(); }

    QListWidget *datasets;
    QListWidget *fields;

private:
    QPlainTextEdit *m_editor = nullptr;
};

// The template is copied, so closing the dialog without saving leaves the report's own template
// untouched. The report and the datasets in the options are kept by pointer and must outlive the
// dialog.
ReportDesigner::ReportDesigner(Report *report, const DesignOptions &options, QWidget *parent)
    : QDialog(parent), m_report(report), m_options(options), m_template(report->reportTemplate())
{
    setWindowTitle(QStringLiteral("Diseñador de Informes - ") + report->title());
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DesignerBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(22, 22));
    layout->addWidget(bar);
    // Each command shows its picture with its name under it, and the name again as its tip.
    auto command = [bar, this](const QIcon &icon, const QString &text, auto &&run) {
        QAction *a = bar->addAction(icon, text);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, std::forward<decltype(run)>(run));
        return a;
    };
    command(widgets::ThemeIcon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton), QStringLiteral("Guardar"), [this] {
        // The error is shown here because an exception must not leave a slot and pass through Qt's
        // event loop. The designer stays open with the edits intact.
        try {
            save();
        } catch (const ReportError &e) {
            MessageBox::Error(e.message());
        }
    });
    command(widgets::ThemeIcon(QStringLiteral("document-properties"), QStyle::SP_FileDialogDetailedView), QStringLiteral("Página..."),
            [this] { openPageSetup(); });
    bar->addSeparator();
    auto *bandCombo = new QComboBox(this);
    // Each entry carries its band type as data, so the button next to it reads the type from the
    // current entry and does not depend on the order of the list.
    for (BandType t : allBandTypes())
        bandCombo->addItem(bandTypeCaption(t), int(t));
    bar->addWidget(bandCombo);
    command(widgets::ThemeIcon(QStringLiteral("list-add"), QStyle::SP_FileIcon), QStringLiteral("Añadir banda"),
            [this, bandCombo] { addBand(BandType(bandCombo->currentData().toInt())); });
    bar->addSeparator();
    for (ObjectType t : {ObjectType::Text, ObjectType::Picture, ObjectType::Line, ObjectType::Rectangle, ObjectType::RoundRectangle,
                         ObjectType::RichText, ObjectType::Barcode})
        command(objectTypeIcon(t), objectTypeCaption(t), [this, t] { addObject(t); });
    bar->addSeparator();
    command(widgets::ThemeIcon(QStringLiteral("x-office-spreadsheet"), QStyle::SP_FileDialogListView), QStringLiteral("Campo..."),
            [this] { openFieldDialog(); });
    command(widgets::ThemeIcon(QStringLiteral("accessories-calculator"), QStyle::SP_FileIcon), QStringLiteral("Expresión..."),
            [this] { openExpressionEditor(); });
    command(widgets::ThemeIcon(QStringLiteral("text-x-script"), QStyle::SP_FileDialogInfoView), QStringLiteral("Variables..."),
            [this] { openVariablesEditor(); });
    command(widgets::ThemeIcon(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), QStringLiteral("Eliminar"), [this] { deleteSelection(); });

    auto *split = new QSplitter(this);
    auto *scroll = new QScrollArea(split);
    scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new DesignCanvas(this);
    scroll->setWidget(m_canvas);
    m_properties = new PropertyEditor(this);
    split->addWidget(scroll);
    split->addWidget(m_properties);
    split->setStretchFactor(0, 1);
    layout->addWidget(split, 1);
    // Both views exist only from here on. The refresh gives the canvas its first size, without
    // which the scroll area would have nothing to show, and the form starts empty because nothing
    // is selected.
    refresh();
    m_properties->rebuild();
    // A laptop's screen holds the whole designer: the page scrolls inside it. It opens wide
    // enough for every command of its tool bar where the screen has the room.
    ResizeWithinScreen(this, QSize(qMax(1100, bar->sizeHint().width()), 760));
}

ReportDesigner::~ReportDesigner() = default;

// Sorted without regard to case for display, so a position in this list says nothing about the
// position in the options.
QStringList ReportDesigner::datasetNames() const
{
    QStringList names;
    for (ReportDataset *ds : m_options.datasets)
        names.append(ds->name());
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Case is ignored, as when the report looks up a dataset by name; an unknown name gives an empty
// list.
QStringList ReportDesigner::fieldsOf(const QString &dataset) const
{
    for (ReportDataset *ds : m_options.datasets)
        if (ds->name().compare(dataset, Qt::CaseInsensitive) == 0)
            return ds->fieldNames();
    return {};
}

QStringList ReportDesigner::specialValueNames()
{
    QStringList l;
    for (const char *n : kSpecialValues)
        l.append(QString::fromLatin1(n));
    return l;
}

// Lays the canvas out again as well as repainting it, since an edit may have changed a band's
// height or the page.
void ReportDesigner::refresh()
{
    if (m_canvas)
        m_canvas->relayout();
}

// Passing -1 clears the selection. Both indices are set before the views are updated, because the
// canvas and the form read them at once and an object index left from another band would mark the
// wrong object.
void ReportDesigner::selectBand(int band)
{
    m_band = band;
    m_object = -1;
    refresh();
    m_properties->rebuild();
    emit selectionChanged();
}

// The caller must pass indices that exist in the template, since the band and object operations
// look up the selected object by them.
void ReportDesigner::selectObject(int band, int object)
{
    m_band = band;
    m_object = object;
    refresh();
    m_properties->rebuild();
    emit selectionChanged();
}

// Appends the band at the end and selects it. With data bands D1 and D2 already there, a new data
// footer is linked to D2. The links are filled in before the band is added, and the user can
// change them in the property form.
void ReportDesigner::addBand(BandType type)
{
    Band b;
    b.type = type;
    b.name = m_template.uniqueBandName(type);
    // A new header, footer or group serves the last data band, the usual intent.
    for (int i = m_template.bands.size() - 1; i >= 0; --i)
        if (m_template.bands[i].type == BandType::Data) {
            if (type == BandType::DataHeader || type == BandType::DataFooter || type == BandType::GroupHeader)
                b.dataBand = m_template.bands[i].name;
            break;
        }
    // In the same way a group footer is linked to the last group header, or left without a link
    // when there is none.
    if (type == BandType::GroupFooter)
        for (int i = m_template.bands.size() - 1; i >= 0; --i)
            if (m_template.bands[i].type == BandType::GroupHeader) {
                b.groupHeader = m_template.bands[i].name;
                break;
            }
    // Appending may move the bands in memory. Selecting the new band right after it rebuilds the
    // form, so its editors refer to the list as it now stands.
    m_template.bands.append(b);
    selectBand(m_template.bands.size() - 1);
}

void ReportDesigner::addObject(ObjectType type)
{
    if (m_band < 0 || m_band >= m_template.bands.size()) {
        MessageBox::Warning(QStringLiteral("Seleccione primero la banda donde se añade el objeto"));
        return;
    }
    ReportObject o;
    o.type = type;
    o.name = m_template.uniqueObjectName(type);
    // The starting height follows the band but stays between 1 and 5 mm: bands 0.5, 3 and 20 high
    // give 1, 3 and 5. A line starts 40 mm long with height 0, which makes it horizontal.
    o.rect = type == ObjectType::Line ? QRectF(0, 0, 40, 0) : QRectF(0, 0, 40, qMin(5.0, qMax(1.0, m_template.bands[m_band].height)));
    // A bar code gets 15 mm of height whatever the band's height is.
    if (type == ObjectType::Barcode)
        o.rect.setSize(QSizeF(40, 15));
    if (type == ObjectType::Rectangle || type == ObjectType::RoundRectangle)
        o.frameSides = FrameAll;
    m_template.bands[m_band].objects.append(o);
    selectObject(m_band, m_template.bands[m_band].objects.size() - 1);
}

// Deletes the selected object, or the band with all its objects when no object is selected. After
// an object goes, its band stays selected; after a band goes, nothing is. The selection call also
// replaces the form, whose editors referred to what was removed.
void ReportDesigner::deleteSelection()
{
    if (m_band < 0 || m_band >= m_template.bands.size())
        return;
    if (m_object >= 0) {
        m_template.bands[m_band].objects.removeAt(m_object);
        selectBand(m_band);
    } else {
        m_template.bands.removeAt(m_band);
        selectBand(-1);
    }
}

// Moves the selected object and keeps its size. The left and top edges stop at 0, the band's
// corner: an object at 0.5 moved by -1 ends at 0. The right and bottom edges are not limited here.
void ReportDesigner::moveSelection(double dx, double dy)
{
    if (m_band < 0 || m_band >= m_template.bands.size() || m_object < 0)
        return;
    ReportObject &o = m_template.bands[m_band].objects[m_object];
    o.rect.translate(dx, dy);
    if (o.rect.left() < 0)
        o.rect.moveLeft(0);
    if (o.rect.top() < 0)
        o.rect.moveTop(0);
    refresh();
    // The form is rebuilt so that its position fields show the new place.
    m_properties->rebuild();
}

// Changes the selected object's size, or the height of the band when no object is selected; `dw`
// then has no effect. Sizes stop at 0, so a band 2 mm high reduced by 3 becomes 0 and not
// negative.
void ReportDesigner::resizeSelection(double dw, double dh)
{
    if (m_band < 0 || m_band >= m_template.bands.size())
        return;
    if (m_object < 0) {
        Band &b = m_template.bands[m_band];
        b.height = qMax(0.0, b.height + dh);
    } else {
        ReportObject &o = m_template.bands[m_band].objects[m_object];
        o.rect.setWidth(qMax(0.0, o.rect.width() + dw));
        o.rect.setHeight(qMax(0.0, o.rect.height() + dh));
    }
    refresh();
    m_properties->rebuild();
}

// A report loaded from a file is saved over that file; one without a file name asks for it.
// Cancelling that question saves nothing and leaves saved() as it was.
void ReportDesigner::save()
{
    QString path = m_report->fileName();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar la plantilla"), QString(), QStringLiteral("Plantillas de informe (*.frf)"));
        if (path.isEmpty())
            return;
    }
    saveAs(path);
}

// The file is written first. If that throws, the report keeps its previous template and the saved
// mark does not change, so a true saved() means that at least one save reached a file and the
// report.
void ReportDesigner::saveAs(const QString &path)
{
    m_template.save(path);
    m_report->setTemplate(m_template);
    m_saved = true;
}

// Appends the chosen field to the end of the selected object's text: "Total: " with the field
// Importe of frPartidas becomes "Total: [frPartidas.Importe]". The form is rebuilt because its
// memo holds a copy of the old text.
void ReportDesigner::openFieldDialog()
{
    FieldDialog dlg(this, false);
    if (dlg.exec() != QDialog::Accepted || dlg.chosen().isEmpty())
        return;
    if (m_band >= 0 && m_object >= 0) {
        m_template.bands[m_band].objects[m_object].text += QStringLiteral("[") + dlg.chosen() + QStringLiteral("]");
        refresh();
        m_properties->rebuild();
    }
}

void ReportDesigner::openExpressionEditor()
{
    FieldDialog dlg(this, true);
    if (dlg.exec() != QDialog::Accepted || dlg.expression().isEmpty())
        return;
    if (m_band >= 0 && m_object >= 0) {
        // Appended as typed, with no brackets added: the dialog has already put them around the
        // fields inserted by double click.
        m_template.bands[m_band].objects[m_object].text += dlg.expression();
        refresh();
        m_properties->rebuild();
    }
}

// The controls work on copies of the page's values, and the page is written only after OK, so
// Cancel leaves it as it was.
void ReportDesigner::openPageSetup()
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Configuración de Página"));
    auto *form = new QFormLayout(&dlg);
    PageSetup &p = m_template.page;
    auto spin = [&](double v, double hi) {
        auto *s = new QDoubleSpinBox(&dlg);
        s->setRange(0, hi);
        s->setDecimals(1);
        s->setValue(v);
        return s;
    };
    auto *paper = new QComboBox(&dlg);
    // The sizes are given upright, in millimetres. Landscape is kept as a flag of its own, and the
    // canvas asks the page for its pageSize() instead of reading the stored size.
    paper->addItem(QStringLiteral("A4"), QSizeF(210, 297));
    paper->addItem(QStringLiteral("A3"), QSizeF(297, 420));
    paper->addItem(QStringLiteral("A5"), QSizeF(148, 210));
    paper->addItem(QStringLiteral("Carta"), QSizeF(215.9, 279.4));
    paper->setCurrentIndex(qMax(0, paper->findText(p.paper)));
    auto *landscape = new QCheckBox(QStringLiteral("Apaisado"), &dlg);
    landscape->setChecked(p.landscape);
    auto *l = spin(p.marginLeft, 100), *t = spin(p.marginTop, 100), *r = spin(p.marginRight, 100), *b = spin(p.marginBottom, 100);
    auto *cols = new QSpinBox(&dlg);
    cols->setRange(1, 10);
    cols->setValue(p.columns);
    auto *gap = spin(p.columnGap, 100);
    form->addRow(QStringLiteral("Papel :"), paper);
    form->addRow(QString(), landscape);
    form->addRow(QStringLiteral("Margen izquierdo :"), l);
    form->addRow(QStringLiteral("Margen superior :"), t);
    form->addRow(QStringLiteral("Margen derecho :"), r);
    form->addRow(QStringLiteral("Margen inferior :"), b);
    form->addRow(QStringLiteral("Columnas :"), cols);
    form->addRow(QStringLiteral("Separación de columnas :"), gap);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Name and size come from the same entry, which keeps them in agreement.
    p.paper = paper->currentText();
    p.size = paper->currentData().toSizeF();
    p.landscape = landscape->isChecked();
    p.marginLeft = l->value();
    p.marginTop = t->value();
    p.marginRight = r->value();
    p.marginBottom = b->value();
    p.columns = cols->value();
    p.columnGap = gap->value();
    // New margins or paper shift the bands and may change the canvas size.
    refresh();
}

void ReportDesigner::openVariablesEditor()
{
    VariablesEditor editor(m_template, this);
    if (editor.exec() == QDialog::Accepted)
        m_template = editor.result();
}

} // namespace report
