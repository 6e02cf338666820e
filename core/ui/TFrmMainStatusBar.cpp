/*
 * Shows five text panels, each an icon label and a text label in a box, and turns a double click
 * on the bar or on one of its parts into the doubleClicked signal. Panels are addressed by index
 * from 0 to 4, and the text and icon calls ignore an index outside that range.
 */
#include "core/ui/TFrmMainStatusBar.h"

#include "core/TDMGeneral.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

TBarraEstado::TBarraEstado(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("BarraEstado"));
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    static const int kWidths[PanelCount] = {125, 350, 100, 50, 100};
    for (int i = 0; i < PanelCount; ++i) {
        auto *box = new QWidget(this);
        auto *lay = new QHBoxLayout(box);
        lay->setContentsMargins(2, 0, 2, 0);
        lay->setSpacing(4);
        m_icon[i] = new QLabel(box);
        m_icon[i]->setVisible(false);
        m_text[i] = new QLabel(box);
        lay->addWidget(m_icon[i]);
        lay->addWidget(m_text[i], 1);
        box->setMinimumWidth(kWidths[i]);
        box->installEventFilter(this);
        // The mouse event goes to the child under the pointer, so the box and both labels are
        // watched.
        m_text[i]->installEventFilter(this);
        m_icon[i]->installEventFilter(this);
        // Only the last panel stretches and takes the width left over.
        addPermanentWidget(box, i == 4 ? 1 : 0);
    }
}

QString TBarraEstado::PanelText(int panel) const
{
    return panel >= 0 && panel < PanelCount ? m_text[panel]->text() : QString();
}

void TBarraEstado::SetPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < PanelCount) {
        m_text[panel]->setText(text);
        // Painted at once, so the text shows even while a long operation holds up the event loop.
        m_text[panel]->repaint();
    }
}

void TBarraEstado::SetPanelIcon(int panel, const QIcon &icon)
{
    if (panel >= 0 && panel < PanelCount) {
        m_icon[panel]->setPixmap(icon.pixmap(16, 16));
        m_icon[panel]->setVisible(!icon.isNull());
    }
}

bool TBarraEstado::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        // Consumed here; passed on, it could reach the bar's own handler and emit the signal
        // twice.
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

void TBarraEstado::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

void MuestraEstado(TBarraEstado *Bar, const data::Dataset *Source)
{
    if (!Bar)
        return;
    Bar->SetPanelText(2, TDMGeneral::TextoEstado(Source));
}
