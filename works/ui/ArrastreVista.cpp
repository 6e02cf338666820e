/*
 * Turns the mouse and drag events of a view's viewport into row drags and drops, through one event
 * filter. A press records whether and where a drag may begin, and a move far enough from it packs
 * window, view and row into a payload. The filter of the view under the mouse reads that payload
 * back with lee on enter, move and drop, so hovering and dropping follow the same rule. The window
 * says what is dragged and what a drop does through the Arrastrado and Suelta callbacks.
 */
#include "works/ui/ArrastreVista.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

const char *const ArrastreVista::kTipo = "application/x-bravonetta-fila";

ArrastreVista::ArrastreVista(QAbstractItemView *vista, QObject *ventana, const QString &origen, Inicio inicio,
                             Desplaza desplaza, int margen)
    : QObject(vista), m_vista(vista), m_ventana(ventana), m_origen(origen), m_inicio(inicio), m_desplaza(desplaza),
      m_margen(margen)
{
    vista->setAcceptDrops(true);
    vista->viewport()->setAcceptDrops(true);
    vista->viewport()->installEventFilter(this);
}

QMimeData *ArrastreVista::Carga(const QObject *ventana, const QString &origen, data::Bookmark fila)
{
    auto *mime = new QMimeData;
    // Three text lines: the window's address in decimal, the view's name and the bookmark. A name
    // holding a line break would give more than three parts, and lee would refuse it.
    mime->setData(QLatin1String(kTipo), QStringLiteral("%1\n%2\n%3").arg(quintptr(ventana)).arg(origen).arg(fila).toUtf8());
    return mime;
}

bool ArrastreVista::lee(const QMimeData *mime, QString &origen, data::Bookmark &fila) const
{
    if (!mime || !mime->hasFormat(QLatin1String(kTipo)))
        return false;
    const QStringList partes = QString::fromUtf8(mime->data(QLatin1String(kTipo))).split(QLatin1Char('\n'));
    // The address is compared as text and never turned back into a pointer.
    if (partes.size() != 3 || partes[0] != QString::number(quintptr(m_ventana)) || !Acepta.contains(partes[1]))
        return false;
    bool ok = false;
    fila = partes[2].toUInt(&ok);
    origen = partes[1];
    // Text that is not a number clears ok, and 0 is the bookmark for nothing to drag, so both are
    // refused.
    return ok && fila != 0;
}

void ArrastreVista::desplaza(const QPoint &punto)
{
    QScrollBar *barra = m_vista->verticalScrollBar();
    const bool pagina = m_desplaza == Desplaza::Pagina;
    // With a margin of 20 and a viewport 300 high, y under 20 scrolls up and y over 280 scrolls
    // down.
    if (punto.y() < m_margen)
        barra->triggerAction(pagina ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderSingleStepSub);
    else if (punto.y() > m_vista->viewport()->height() - m_margen)
        barra->triggerAction(pagina ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderSingleStepAdd);
}

bool ArrastreVista::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_vista || watched != m_vista->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Ctrl is tested at the press; the move that starts the drag does not test it again.
        m_pulsando = e->button() == Qt::LeftButton &&
                     (m_inicio != Inicio::ConCtrl || (e->modifiers() & Qt::ControlModifier));
        m_pulsado = e->position().toPoint();
        // False lets the view handle the press as well, so its current row changes as usual.
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_pulsando = false;
        return false;
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_pulsando || !(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_pulsado).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before exec, which runs until the drop: the release may never arrive here, and a
        // flag left set would let a later move start another drag.
        m_pulsando = false;
        const data::Bookmark fila = Arrastrado ? Arrastrado() : 0;
        if (!fila)
            return false;
        // The drag object takes ownership of the payload, and Qt deletes the drag itself after
        // exec.
        auto *drag = new QDrag(m_vista->viewport());
        drag->setMimeData(Carga(m_ventana, m_origen, fila));
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        QString origen;
        data::Bookmark fila = 0;
        if (lee(e->mimeData(), origen, fila)) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
            if (event->type() == QEvent::DragMove)
                desplaza(e->position().toPoint());
        } else {
            e->ignore();
        }
        // True for refusals as well, so that the view's own drag handling cannot change the
        // answer.
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        QString origen;
        data::Bookmark fila = 0;
        if (!lee(e->mimeData(), origen, fila)) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::MoveAction);
        e->accept();
        if (Suelta)
            Suelta(origen, fila, e->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}
