/*
 * Runs the data repairs the user ticks and shows their progress in the same dialog. A click on
 * Aceptar checks the permission, copies the boxes into an options struct, and hands the integrity
 * check a set of callbacks that write to the labels and the bar. The run happens inside the click
 * handler, so the window is redrawn through those callbacks and not by the normal event loop. Once
 * a run has started, the dialog closes however it ends.
 */
#include "core/ui/TFrmComprobarIntegridad.h"

#include "core/IntegrityCheck.h"
#include "widgets/HourglassGuard.h"
#include "widgets/ScreenRoom.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The dataset pointers and the connection reference are kept without ownership, so both must
// outlive the dialog.
TFrmComprobarIntegridad::TFrmComprobarIntegridad(std::vector<data::Dataset *> datasets, data::Connection &general,
                                                 QWidget *parent)
    : QDialog(parent), m_datasets(std::move(datasets)), m_general(general)
{
    setWindowTitle(QStringLiteral("Comprobación de Integridad de Datos"));
    auto *layout = new QVBoxLayout(this);

    OpcionesGrp = new QGroupBox(QStringLiteral(" Opciones "), this);
    auto *opts = new QVBoxLayout(OpcionesGrp);
    auto check = [&](const QString &text) {
        auto *c = new QCheckBox(text, OpcionesGrp);
        opts->addWidget(c);
        return c;
    };
    ContactosChk = check(QStringLiteral("Contactos (Proveedores y Clientes)"));
    PartesChk = check(QStringLiteral("Partes de Trabajo"));
    FacturasChk = check(QStringLiteral("Facturas "));
    ConfiguracionChk = check(QStringLiteral("Configuración"));
    ObrasChk = check(QStringLiteral("Obras "));
    InventarioChk = check(QStringLiteral("Inventario"));
    DetParteschk = check(QStringLiteral("Detalle Partes"));
    layout->addWidget(OpcionesGrp);

    TipoProcesoLbl = new QLabel(this);
    layout->addWidget(TipoProcesoLbl);
    auto *panel = new QHBoxLayout;
    Animate = new QLabel(this);
    Label1 = new QLabel(QStringLiteral("Procesando..."), this);
    panel->addWidget(Animate);
    panel->addWidget(Label1, 1);
    layout->addLayout(panel);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    GroupBox1 = new QGroupBox(this);
    auto *g = new QVBoxLayout(GroupBox1);
    NomObraLbl = new QLabel(GroupBox1);
    LineaDetalleLbl = new QLabel(GroupBox1);
    NomObraLbl->hide();
    LineaDetalleLbl->hide();
    g->addWidget(NomObraLbl);
    g->addWidget(LineaDetalleLbl);
    layout->addWidget(GroupBox1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    TimerAnimate = new QTimer(this);
    TimerAnimate->setInterval(100);
    connect(TimerAnimate, &QTimer::timeout, this, &TFrmComprobarIntegridad::TimerAnimateTimer);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The check mends the rows it finds wrong.
    widgets::GuardButton(AceptarBtn, data::Operacion::Modificar);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        // Asked before the Closer exists, so a refused permission leaves the dialog open with its
        // ticks intact.
        if (!widgets::Require(this, data::Operacion::Modificar))
            return;
        // Closed whatever the run gives; an error goes on to the program's error capture.
        struct Closer {
            QDialog *d;
            ~Closer() { d->accept(); }
        } closer{this};
        AceptarBtnClick();
    });
    FitTitle(this);
}

void TFrmComprobarIntegridad::TimerAnimateTimer()
{
    // A simple turning mark stands in for the file-copy animation.
    static const char *frames[] = {"|", "/", "-", "\\"};
    Animate->setText(QString::fromLatin1(frames[m_frame % 4]));
    // The counter goes from 1 to 31 and back to 1, and its remainder by 4 picks the mark: 6 gives
    // frames[2], the dash.
    m_frame = m_frame >= 31 ? 1 : m_frame + 1;
}

void TFrmComprobarIntegridad::AceptarBtnClick()
{
    m_frame = 1;
    TimerAnimate->start();
    // The stop sits in a destructor so that an exception thrown by the check also ends the
    // animation.
    struct TimerStop {
        QTimer *t;
        ~TimerStop() { t->stop(); }
    } stop{TimerAnimate};
    HourglassGuard hourglass;

    core::IntegrityOptions o;
    o.Contactos = ContactosChk->isChecked();
    o.Partes = PartesChk->isChecked();
    o.Facturas = FacturasChk->isChecked();
    o.Configuracion = ConfiguracionChk->isChecked();
    o.Obras = ObrasChk->isChecked();
    o.Inventario = InventarioChk->isChecked();
    o.DetPartes = DetParteschk->isChecked();

    core::IntegrityHooks hooks;
    // repaint() draws at once; a plain update would wait for the event loop, which this handler is
    // blocking.
    hooks.datasetText = [this](const QString &t) {
        NomObraLbl->setText(t);
        NomObraLbl->show();
        NomObraLbl->repaint();
    };
    hooks.detailText = [this](const QString &t) {
        LineaDetalleLbl->setText(t);
        LineaDetalleLbl->show();
        LineaDetalleLbl->repaint();
    };
    // Each new maximum also returns the bar to zero, because step only adds one to the present
    // value.
    hooks.setMaximum = [this](int max) {
        ProgressBar1->setMaximum(max);
        ProgressBar1->setValue(0);
    };
    hooks.step = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    // Timer ticks wait in the event queue during the run; the turning mark moves when the check
    // calls this hook.
    hooks.processEvents = [] { QApplication::processEvents(); };

    core::IntegrityCheck check(m_datasets, m_general);
    check.run(o, hooks);
}
