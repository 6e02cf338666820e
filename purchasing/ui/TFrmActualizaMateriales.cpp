/*
 * Carries the current prices of one material or one worker into the pending work reports, with a
 * gauge that follows the run. The constructor builds the widgets and ties the accept button to
 * Ejecuta, which gathers the options, hands them to purchasing::ActualizaPreciosPartes and then
 * refreshes the report datasets. The answer of Ejecuta says whether the dialog may close, not
 * whether prices changed. MuestraActualizaMateriales runs the whole exchange modally.
 */
#include "purchasing/ui/TFrmActualizaMateriales.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ActualizaPrecios.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "widgets/HourglassGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The gauge of the dialog, counting the lines as the rule walks them.
class Gauge final : public data::Progress {
public:
    // The bar is borrowed: the dialog owns it and must outlive this object, which lives only
    // during one run.
    explicit Gauge(QProgressBar *bar) : m_bar(bar) {}
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, so a run with no
    // lines gets a maximum of 1.
    void setMaximum(int maximum) override { m_bar->setMaximum(qMax(1, maximum)); }
    void setPosition(int position) override
    {
        m_bar->setValue(position);
        // Repaints at positions 0, 200, 400 and so on, to keep the cost of event handling low.
        // User input stays excluded, otherwise a second click on the accept button could start
        // Ejecuta again inside the running one.
        if (position % 200 == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void setText(const QString &) override {}
    // The run cannot be interrupted from the dialog; it goes on until the rule ends or fails.
    bool cancelled() override { return false; }

private:
    QProgressBar *m_bar;
};

} // namespace

TFrmActualizaMateriales::TFrmActualizaMateriales(TDMGeneral &dm, const QString &codigo, bool personal, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_codigo(codigo), m_personal(personal)
{
    setObjectName(QStringLiteral("FrmActualizaMateriales"));
    setWindowTitle(personal ? QStringLiteral("Actualización de Personal en Partes de Obra")
                            : QStringLiteral("Actualización de Materiales en Partes de Obra"));
    PartesLst = new QListWidget(this);
    PartesLst->addItem(QStringLiteral("Partes de Trabajo pendientes de Facturación"));
    PartesLst->setCurrentRow(0);
    PartesLst->setMaximumHeight(QFontMetrics(font()).height() * 3);
    auto *precios = new QGroupBox(QStringLiteral(" Precios "), this);
    auto *pl = new QHBoxLayout(precios);
    CosteChk = new QCheckBox(QStringLiteral("Precio de Coste"), precios);
    VentaChk = new QCheckBox(QStringLiteral("Precio de Venta"), precios);
    pl->addWidget(CosteChk);
    pl->addWidget(VentaChk);
    pl->addStretch();
    SoloCerosChk = new QCheckBox(QStringLiteral("Actualizar sólo precios = 0"), this);
    auto *fechas = new QGroupBox(QStringLiteral(" Intervalo de Fechas "), this);
    // A blank date: no limit on that side.
    widgets::FormRows intervalo(nullptr, fechas, new QGridLayout(fechas));
    const widgets::DateInterval i = intervalo.AddDateInterval(QStringLiteral("Desde"), QStringLiteral("Hasta"));
    DesdeEdt = i.from.edit;
    HastaEdt = i.to.edit;
    Gauge = new QProgressBar(this);
    Gauge->setValue(0);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Partes de Trabajo"), this));
    lay->addWidget(PartesLst);
    lay->addWidget(precios);
    lay->addWidget(SoloCerosChk);
    lay->addWidget(fechas);
    lay->addWidget(Gauge);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(AceptarBtn);
    b->addWidget(CancelarBtn);
    lay->addLayout(b);

    // Only a true answer closes the dialog, so the user can correct the options after a false one.
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        if (Ejecuta())
            accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrmActualizaMateriales::Ejecuta()
{
    purchasing::OpcionesActualizaPrecios o;
    o.codigo = m_codigo;
    o.personal = m_personal;
    o.coste = CosteChk->isChecked();
    o.venta = VentaChk->isChecked();
    o.soloCeros = SoloCerosChk->isChecked();
    if (!o.coste && !o.venta) {
        data::prompt().error(QStringLiteral("No se ha seleccionado tipo de precio a actualizar"), data::caption::ErrorDatos);
        return false;
    }
    // An edit still at its minimum date counts as blank. It takes the constant for an open limit,
    // so the rule receives a real date on both sides and needs no case for a missing one.
    if (DesdeEdt->date() == DesdeEdt->minimumDate())
        DesdeEdt->setDate(purchasing::kDesdeSinFecha);
    if (HastaEdt->date() == HastaEdt->minimumDate())
        HastaEdt->setDate(purchasing::kHastaSinFecha);
    o.desde = DesdeEdt->date();
    o.hasta = HastaEdt->date();
    purchasing::ResultadoActualizaPrecios r;
    bool hecho = false;
    {
        // The inner scope ends the hourglass before any message is shown. The class is written
        // ::Gauge below because the member Gauge, the progress bar, hides its name here.
        HourglassGuard wait;
        ::Gauge gauge(Gauge);
        hecho = RunDataAction([&] { r = purchasing::ActualizaPreciosPartes(m_dm, o, &gauge); });
    }
    // Windows showing the reports see the new prices and totals.
    for (data::Dataset *d : {static_cast<data::Dataset *>(m_dm.ParteMaterial), static_cast<data::Dataset *>(m_dm.PartesPersonal),
                             static_cast<data::Dataset *>(m_dm.TotalParte)})
        RunDataAction([d] {
            // A dataset in the middle of an edit is left alone, as a refresh could disturb what
            // the user is typing there. Each one has its own RunDataAction, so a failure in one
            // does not stop the others.
            if (d && d->active() && !d->editing())
                d->refresh();
        });
    // When the action failed, r still holds its initial values and says nothing about the outcome,
    // so it must not be read. The dialog closes without the success message.
    if (!hecho)
        return true;
    if (r.estado == purchasing::ResultadoActualizaPrecios::Estado::NoExiste) {
        data::prompt().error(m_personal ? QStringLiteral("El Código de Personal NO existe") : QStringLiteral("El material no existe"),
                             data::caption::ErrorDatos);
        return true;
    }
    data::prompt().inform(QStringLiteral("Proceso de actualización realizado correctamente"), data::caption::Informacion);
    return true;
}

namespace purchasing {

bool MuestraActualizaMateriales(TDMGeneral &dm, const QString &codigo, bool personal, QWidget *parent)
{
    // Without a parent the dialog attaches to the active window. The result of exec is not used:
    // the function answers true after a cancel as well.
    TFrmActualizaMateriales d(dm, codigo, personal, parent ? parent : QApplication::activeWindow());
    d.exec();
    return true;
}

} // namespace purchasing
