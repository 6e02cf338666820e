/*
 * Keeps the calendar of non-working days: shows them in bold, records one on a double click and
 * lists a year's days in a floating detail window. Two cursors on Calendari.dbf share the work:
 * m_todos reads across years and records days, while m_dias is held to the chosen year and feeds
 * the detail grid. Changes end in pintaFestivos, which rebuilds m_negritas from the table and
 * repaints the calendar from it. The window also registers itself in ventanasPersonal(), so a day
 * changed elsewhere can trigger the same repaint.
 */
#include "workreports/ui/TFrmCalendario.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ProgramSetup.h"
#include "workreports/ReglasPersonal.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, so it can't be left pointing at a
// closed calendar.
QPointer<TFrmCalendario> FrmCalendario;

TFrmCalendario *MuestraCalendario(QMdiArea *area, TDMGeneral &dm)
{
    if (!area)
        return nullptr;
    return ShowMdiChild(area, FrmCalendario, dm);
}

// `dias` belongs to the calendar window and must outlive this grid; see the calendar's destructor.
TFrmDetalleDias::TFrmDetalleDias(data::Table *dias, QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Detalle de Dias No Laborables"));
    setObjectName(QStringLiteral("FrmDetalleDias"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    GridDetalle = new DBGrid(this);
    GridDetalle->SetDataSource(dias);
    GridDetalle->SetDesignColumns(GridColumns({{"DATA", 12, "FECHA"}, {"FIESTA", 24, "FIESTA"}}));
    lay->addWidget(GridDetalle);
    resize(307, 420);
    // At the screen's right edge, its bottom 50 pixels over the screen's.
    if (const QScreen *s = owner ? owner->screen() : nullptr) {
        const QRect r = s->availableGeometry();
        // With an available area of 1920 x 1040 and this 307 x 420 window: x = 1919 - 307 = 1612,
        // y = 1039 - 420 - 50 = 569.
        move(r.right() - width(), r.bottom() - height() - 50);
    }
}

TFrmCalendario::TFrmCalendario(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), Dm(dm)
{
    setWindowTitle(QStringLiteral("Calendario Laboral"));
    setObjectName(QStringLiteral("FrmCalendario"));
    m_todos = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Calendari.dbf"), QStringLiteral("Calendari"));
    m_todos->setIndexFieldNames(QStringLiteral("DATA"));
    m_dias = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Calendari.dbf"), QStringLiteral("Calendari"));
    m_dias->setIndexFieldNames(QStringLiteral("DATA"));
    for (data::Table *t : {m_todos.get(), m_dias.get()}) {
        // Attached before open(), so the rules are already in place when the table opens.
        workreports::EnganchaCalendario(*t);
        t->open();
    }
    AddEditDataset(m_dias.get());

    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    AnyEdt = new QSpinBox(this);
    AnyEdt->setRange(1990, 2099);
    AnyEdt->setFixedWidth(80);
    arriba->addWidget(new QLabel(QStringLiteral("Calendario para el año "), this));
    arriba->addWidget(AnyEdt);
    VerArbreBtn = new QToolButton(this);
    VerArbreBtn->setCheckable(true);
    VerArbreBtn->setIcon(widgets::ThemeIcon(QStringLiteral("view-list-details"), QStyle::SP_FileDialogDetailedView));
    VerArbreBtn->setToolTip(QStringLiteral("Permite Mostrar o esconder el Detalle de los dias No laborables"));
    arriba->addWidget(VerArbreBtn);
    arriba->addStretch();
    lay->addLayout(arriba);
    CalLaboral = new QCalendarWidget(this);
    CalLaboral->setFirstDayOfWeek(Qt::Monday);
    CalLaboral->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    CalLaboral->setGridVisible(true);
    CalLaboral->setStyleSheet(QStringLiteral("#qt_calendar_navigationbar { background-color: navy; }"));
    lay->addWidget(CalLaboral, 1);
    // The calendar's days are a table view inside it: its double click records the day.
    if (auto *vista = CalLaboral->findChild<QTableView *>())
        vista->viewport()->installEventFilter(this);

    const int anyo = QDate::currentDate().year();
    // Narrows the widget's very wide default range first. AnyEdtChange can just widen it, so
    // without this line the calendar would stay open to centuries of dates.
    CalLaboral->setDateRange(QDate(anyo, 1, 1), QDate(anyo, 12, 31));
    connect(AnyEdt, &QSpinBox::valueChanged, this, [this](int a) { AnyEdtChange(a); });
    connect(CalLaboral, &QCalendarWidget::clicked, this, [this] { pintaFestivos(); });
    connect(VerArbreBtn, &QToolButton::toggled, this, [this](bool on) { VerDetalleClick(on); });
    workreports::ventanasPersonal().diaCalendarioCambiado = [this](const QDate &) { pintaFestivos(); };
    {
        // Setting the year would fire AnyEdtChange through the signal, except when the value
        // equals the box's initial one. Blocking it and calling the method by hand makes it run
        // exactly once.
        const QSignalBlocker quiet(AnyEdt);
        AnyEdt->setValue(anyo);
    }
    AnyEdtChange(anyo);
    // Must follow the connect above: the toggled signal is what creates and shows the detail
    // window.
    VerArbreBtn->setChecked(true);
}

TFrmCalendario::~TFrmCalendario()
{
    // The stored function captures this window, so it may not outlive it.
    workreports::ventanasPersonal().diaCalendarioCambiado = nullptr;
    // Deleted by hand because members die before QWidget deletes its children: otherwise m_dias
    // would be gone while the detail grid still used it.
    delete Detalle;
}

void TFrmCalendario::AnyEdtChange(int anyo)
{
    m_anyo = anyo;
    // The calendar's range only grows while the window is open: years already seen stay reachable.
    const QDate desde(anyo, 1, 1), hasta(anyo, 12, 31);
    // Opened in year Y and then set to Y - 2, the calendar runs from 1 January of Y - 2 to 31
    // December of Y, with the year between included.
    CalLaboral->setDateRange(std::min(CalLaboral->minimumDate(), desde), std::max(CalLaboral->maximumDate(), hasta));
    // The current year opens on today, the month a user is planning; another year on its first day.
    const QDate hoy = QDate::currentDate();
    const QDate dia = hoy.year() == anyo ? hoy : desde;
    // Comes after the range was widened, since QCalendarWidget doesn't select a day outside its
    // range.
    CalLaboral->setSelectedDate(dia);
    CalLaboral->setCurrentPage(dia.year(), dia.month());
    RunDataAction([&] {
        data::Table &d = *m_dias;
        // Settles an edit under way in the detail grid before the range changes beneath it.
        d.checkBrowseMode();
        d.setRange({desde}, {hasta});
        d.first();
    });
    pintaFestivos();
}

// Answers from the last repaint, so it knows just the days inside the calendar's present range.
bool TFrmCalendario::EsFestivo(const QDate &d) const
{
    return m_negritas.contains(d);
}

void TFrmCalendario::pintaFestivos()
{
    // The old bold days are cleared one by one before the set is rebuilt; a day since deleted from
    // the table would otherwise stay bold.
    for (const QDate &d : std::as_const(m_negritas))
        CalLaboral->setDateTextFormat(d, QTextCharFormat());
    m_negritas.clear();
    // Every recorded day inside the calendar's range: the years reached before keep their bold days.
    RunDataAction([&] {
        data::Table &t = *m_todos;
        t.refresh();
        t.setRange({CalLaboral->minimumDate()}, {CalLaboral->maximumDate()});
        for (t.first(); !t.eof(); t.next())
            m_negritas << t[QStringLiteral("DATA")].asDate();
        // Lifted so that MarcaDiaNoLaborable, which uses this same cursor, is not confined to
        // these years.
        t.cancelRange();
        // A refresh during an edit could disturb the row being typed, so the detail list then
        // waits for a later repaint.
        if (!m_dias->editing())
            m_dias->refresh();
    });
    QTextCharFormat negrita;
    negrita.setFontWeight(QFont::Bold);
    for (const QDate &d : std::as_const(m_negritas))
        CalLaboral->setDateTextFormat(d, negrita);
}

void TFrmCalendario::CalLaboralDblClick()
{
    const QDate dia = CalLaboral->selectedDate();
    RunDataAction([&] { workreports::MarcaDiaNoLaborable(*m_todos, dia); });
    pintaFestivos();
    // Works because pintaFestivos has just refreshed m_dias: the day was recorded through the
    // other cursor.
    RunDataAction([&] { m_dias->locate(QStringLiteral("DATA"), {dia}); });
    if (Detalle && Detalle->isVisible()) {
        // The day's name is typed next.
        Detalle->activateWindow();
        DBGrid *g = Detalle->GridDetalle;
        g->setFocus();
        // Column 1 is FIESTA. Without a current cell row() is -1, and max() turns that into the
        // first row.
        if (g->model() && g->model()->columnCount() > 1)
            g->setCurrentIndex(g->model()->index(std::max(0, g->currentIndex().row()), 1));
    }
}

void TFrmCalendario::VerDetalleClick(bool down)
{
    if (down) {
        if (!Detalle)
            Detalle = new TFrmDetalleDias(m_dias.get(), this);
        Detalle->show();
    } else if (Detalle) {
        Detalle->close();
        Detalle->deleteLater();
        // Cleared at once, since deleteLater() destroys the window later; the next press then
        // builds a new one.
        Detalle = nullptr;
    }
}

bool TFrmCalendario::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The calendar selects the day first, on the press.
        QMetaObject::invokeMethod(this, [this] { CalLaboralDblClick(); }, Qt::QueuedConnection);
    }
    // The event is passed on, so the calendar still handles the double click itself.
    return TMdiChild::eventFilter(watched, e);
}

void TFrmCalendario::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // When the pending edits are not settled the window stays open, and Escape is consumed all
        // the same.
        if (ConfirmPendingEdits())
            widgets::CloseWindow(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}
