#pragma once
// Dragging rows of a grid or nodes of a tree with the mouse, and dropping them on another row
// or node of the same window. Installed on a view, it starts the drag, accepts or refuses the
// drags passing over the view (scrolling it near its edges) and hands a drop to the window.
// What a drag carries names the window, the view it left and the row (a bookmark), so that a
// drag from another window or another view is refused.

#include "data/Dataset.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QDropEvent;
class QMimeData;

class ArrastreVista : public QObject {
    Q_OBJECT
public:
    // How a drag starts: with Ctrl held while the mouse moves pressed (the trees), or by
    // moving the mouse pressed while a row is marked (the grids).
    enum class Inicio { ConCtrl, ConMarca };
    // How the view scrolls while a drag passes near its top or bottom edge (`margen` pixels):
    // a line or a page per move.
    enum class Desplaza { Linea, Pagina };

    ArrastreVista(QAbstractItemView *vista, QObject *ventana, const QString &origen, Inicio inicio, Desplaza desplaza,
                  int margen);

    // The row a drag started now would carry (0: nothing to drag).
    std::function<data::Bookmark()> Arrastrado;
    // The views of the same window whose drags this one takes (empty: none).
    QStringList Acepta;
    // A drop accepted here: the view the drag left, its row, and the point in the viewport.
    std::function<void(const QString &origen, data::Bookmark fila, const QPoint &punto)> Suelta;

    // The payload of a drag from `origen` of `ventana` carrying `fila`.
    static QMimeData *Carga(const QObject *ventana, const QString &origen, data::Bookmark fila);
    static const char *const kTipo;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The view and row a payload names, when it comes from this window and is taken here.
    bool lee(const QMimeData *mime, QString &origen, data::Bookmark &fila) const;
    void desplaza(const QPoint &punto);

    QPointer<QAbstractItemView> m_vista;
    const QObject *m_ventana;
    QString m_origen;
    Inicio m_inicio;
    Desplaza m_desplaza;
    int m_margen;
    QPoint m_pulsado;
    bool m_pulsando = false;
};
