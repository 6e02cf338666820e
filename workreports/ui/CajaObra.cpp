/*
 * Keeps an editable combo of works codes, a search button and a name label in step, with the box's
 * text as their common source. Each edit runs muestraNombre and then emits cambiada, so a listener
 * to that signal finds the label already up to date. F3 and leaving the box empty reach Busca
 * through the event filter, the button through its own signal. GrupoIntervalo stands apart and
 * builds a switched pair of dates.
 */
#include "workreports/ui/CajaObra.h"

#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "workreports/OperacionesPartes.h"
#include "works/ui/EligeObra.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace workreports {

CajaObra::CajaObra(TDMGeneral &dm, QWidget *parent, const QString &inicial) : QObject(parent), m_dm(dm)
{
    Caja = new QComboBox(parent);
    works::LlenaCodigosObra(*Caja, dm);
    // The list and the initial text go in before the signals are connected, so building the
    // control emits no cambiada; that is why the constructor ends with its own call to
    // muestraNombre.
    Caja->setEditText(inicial.trimmed());
    if (Caja->lineEdit())
        Caja->lineEdit()->setMaxLength(8);
    Caja->setMinimumWidth(QFontMetrics(Caja->font()).horizontalAdvance(QStringLiteral("000/00000")) + 40);
    Boton = works::BotonBuscaObras(parent);
    Nombre = new QLabel(parent);
    Nombre->setMinimumWidth(QFontMetrics(Nombre->font()).horizontalAdvance(QLatin1Char('X')) * 36);
    connect(Boton, &QToolButton::clicked, this, [this] { Busca(); });
    connect(Caja, &QComboBox::editTextChanged, this, [this] {
        muestraNombre();
        emit cambiada();
    });
    Caja->installEventFilter(this);
    if (Caja->lineEdit())
        Caja->lineEdit()->installEventFilter(this);
    muestraNombre();
}

QLabel *CajaObra::Coloca(widgets::FormRows &rows, const QString &label)
{
    widgets::CodeRow fila;
    fila.label = label;
    fila.box = Caja;
    fila.after = {Boton, Nombre};
    return rows.AddCode(fila).label;
}

QGroupBox *GrupoIntervalo(QWidget *parent, const QString &titulo, QCheckBox *&activo, QLabel *&desdeLbl, QDateEdit *&desde,
                          QLabel *&hastaLbl, QDateEdit *&hasta)
{
    auto *grupo = new QGroupBox(titulo, parent);
    widgets::FormRows filas(nullptr, grupo, new QGridLayout(grupo));
    const widgets::SwitchedInterval i =
        filas.AddSwitchedDateInterval(QStringLiteral("Intervalo de Fechas "), QStringLiteral("Desde "), QStringLiteral("Hasta"));
    activo = i.on;
    desdeLbl = i.dates.from.label;
    desde = i.dates.from.edit;
    hastaLbl = i.dates.to.label;
    hasta = i.dates.to.edit;
    return grupo;
}

QString CajaObra::Codigo() const
{
    return works::CodigoObraDeCaja(Caja->currentText());
}

void CajaObra::SetCodigo(const QString &codigo)
{
    // A text that differs from the current one raises editTextChanged, so the name is refreshed
    // and cambiada emitted just as when the user types.
    Caja->setEditText(codigo.trimmed());
}

bool CajaObra::Existe() const
{
    return ExisteObra(m_dm, Codigo());
}

void CajaObra::Busca()
{
    works::BuscaCodigoObra(Caja->window(), *Caja, m_dm);
}

void CajaObra::muestraNombre()
{
    QString nombre;
    const bool existe = ExisteObra(m_dm, Codigo(), &nombre);
    Nombre->setText(nombre);
    Nombre->setVisible(existe);
}

bool CajaObra::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        Busca();
        return true;
    }
    if (BuscaSiVacia && e->type() == QEvent::FocusOut && o == Caja->lineEdit() && Codigo().isEmpty()) {
        // At FocusOut the new focus is not settled yet, so the decision waits for the event loop.
        // The search is then dropped if the window is hidden, the box has the focus again, the
        // focus went to m_salida, or no widget holds it. With `this` as context, the timer does
        // nothing once the control is destroyed.
        QTimer::singleShot(0, this, [this] {
            QWidget *w = Caja->window();
            QWidget *f = w->focusWidget();
            if (!w->isVisible() || Caja->hasFocus() || (m_salida && f == m_salida) || !f)
                return;
            Busca();
        });
    }
    return QObject::eventFilter(o, e);
}

} // namespace workreports
