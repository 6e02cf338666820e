/*
 * Builds the panel of the global-position listing and turns its choices into report rows. Accion
 * translates combo positions and radio ids into the codes of the options struct, and the callback
 * given to Ejecuta adds what depends on the open company, prepares the rows and hands them to
 * TDMInformes. The order of the captions in the constructor and the code lists in Accion must
 * match, since only the position links them.
 */
#include "reports/ui/TFrameListObras.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/TDMInformes.h"
#include "reports/WorksReportRows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QComboBox *combo(QWidget *parent, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

// Adding `w` to the layout makes the new box its parent, so the box owns it from then on, whatever
// parent it was created with.
QGroupBox *grupo(QWidget *parent, const QString &titulo, QWidget *w)
{
    auto *g = new QGroupBox(titulo, parent);
    auto *l = new QHBoxLayout(g);
    l->addWidget(w);
    return g;
}

} // namespace

TFrameListObras::TFrameListObras(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameListObras"));
    auto *v = new QVBoxLayout(this);

    v->addWidget(reports::GrupoFechas(this, DesdeFecha, HastaFecha));

    auto *estado = new QGroupBox(QStringLiteral(" Estado de la Obra"), this);
    auto *el = new QHBoxLayout(estado);
    EstadoGrp = new QButtonGroup(this);
    const QStringList estados = {QStringLiteral("Desactivadas"), QStringLiteral("Activas"), QStringLiteral("Todas")};
    for (int i = 0; i < estados.size(); ++i) {
        auto *r = new QRadioButton(estados[i], estado);
        // The position in the list becomes the button id, which Accion passes on as the state of
        // the works.
        EstadoGrp->addButton(r, i);
        el->addWidget(r);
    }
    EstadoGrp->button(2)->setChecked(true);
    v->addWidget(estado);

    TipoObraCombo = combo(this, {QStringLiteral("<Todas>"), QStringLiteral("Administración"), QStringLiteral("Presupuesto")});
    v->addWidget(grupo(this, QStringLiteral(" Tipo de Obra "), TipoObraCombo));
    FaseCombo = combo(this, {QStringLiteral("<Todas>"), QStringLiteral("En Estudio"), QStringLiteral("En Curso"),
                             QStringLiteral("Finalizadas")});
    v->addWidget(grupo(this, QStringLiteral(" Fase de la Obra"), FaseCombo));
    TipoParteCombo = combo(this, {QStringLiteral("Partes Pendientes de Facturación"), QStringLiteral("Partes Facturados"),
                                  QStringLiteral("Todos los Partes")});
    v->addWidget(grupo(this, QStringLiteral(" Tipo de Parte "), TipoParteCombo));
    CosteDirectoChk = new QCheckBox(QStringLiteral("Incluir Coste Directo de Obras"), this);
    v->addWidget(CosteDirectoChk);
    NoCeroChk = new QCheckBox(QStringLiteral("Listar Sólo importes <> 0"), this);
    NoCeroChk->setChecked(true);
    NoCeroChk->hide();
    v->addStretch();
}

void TFrameListObras::Inicia()
{
    if (const std::optional<QDate> limite = reports::FechaLimiteUsuario()) {
        reports::PonFecha(DesdeFecha, *limite);
        // Disabled as well as set, so the user cannot move the start before the limit. With no
        // limit the date stays editable and as the constructor left it.
        DesdeFecha->setEnabled(false);
    }
}

void TFrameListObras::Accion(int tag)
{
    reports::OpcionesPosicionGlobal op;
    op.desde = reports::FechaDe(DesdeFecha);
    op.hasta = reports::FechaDe(HastaFecha);
    // No button checked (-1) counts as 2, works in any state.
    op.estado = EstadoGrp->checkedId() < 0 ? 2 : EstadoGrp->checkedId();
    // Turns the position into the code: 1 gives "A" and 2 gives "P". value() returns an empty text
    // for a position outside the list, so an unset combo (-1) acts like "<Todas>".
    op.tipoObra = QStringList{QString(), QStringLiteral("A"), QStringLiteral("P")}.value(TipoObraCombo->currentIndex());
    // Same scheme, with one more entry: position 3, "Finalizadas", gives "F".
    op.fase = QStringList{QString(), QStringLiteral("E"), QStringLiteral("C"), QStringLiteral("F")}.value(FaseCombo->currentIndex());
    op.tipoParte = TipoParteCombo->currentIndex() < 0 ? 0 : TipoParteCombo->currentIndex();
    op.costeDirecto = CosteDirectoChk->isChecked();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        // The field is read only from an open table with a record, and only if it exists;
        // otherwise mediosAuxiliares keeps its default.
        if (g.Configuracion && g.Configuracion->active() && !g.Configuracion->isEmpty())
            if (const data::Field *f = g.Configuracion->findField(QStringLiteral("VERMAUX")))
                op.mediosAuxiliares = f->asBoolean();
        // Set here and not with the other options, because TDMGeneral is at hand only inside the
        // callback.
        op.carpetaDatos = g.CarpetaObras;
        std::optional<reports::InformePresupuesto> rows;
        reports::ConProgreso(QStringLiteral("Recálculo de Resumen de Obra"), [&](const reports::PasoListado &paso) {
            rows = reports::PreparaInformePosicionGlobal(*g.BravonettaGeneral, op, paso);
        });
        // Empty means the user stopped the calculation. This must be tested before `rows` is
        // dereferenced below.
        if (!rows) {
            data::prompt().inform(QStringLiteral("Proceso cancelado por el usuario"), QStringLiteral("Cancelación"));
            return false;
        }
        // A run that finished can still have found nothing; the summary table decides, whatever
        // the other tables hold.
        if (rows->tabla(QStringLiteral("frResumen")).rowCount() == 0) {
            data::prompt().error(QStringLiteral("No hay ningún valor que cumpla las condiciones"));
            return false;
        }
        inf.FechaDesde = op.desde;
        // Without a valid end date the report shows today's, while op.hasta stays invalid for the
        // preparation of the rows above.
        inf.FechaHasta = op.hasta.isValid() ? op.hasta : QDate::currentDate();
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows->tablas[emp.name()] = std::move(emp);
        // Last use of `rows`: the company table has to be in it before the move.
        inf.Informe = std::move(*rows);
        return true;
    });
}
