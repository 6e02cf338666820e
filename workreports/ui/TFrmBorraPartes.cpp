/*
 * Gathers the choice of works and dates for a bulk deletion of reports, and runs that deletion and
 * the bulk recalculation. The dialog writes nothing itself: Seleccion() packs its boxes into one
 * value, which BorrarPartesdeObra reads after exec(), checks and passes on to BorraPartesObra.
 * Both operations settle the right, the works and a yes/no question before touching data. The data
 * call then runs inside RunDataAction under a wait cursor with a progress object, and its outcome
 * is told last.
 */
#include "workreports/ui/TFrmBorraPartes.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmUsuariosPermisos.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "workreports/ui/CajaObra.h"
#include "works/ui/EligeObra.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBorraPartes::TFrmBorraPartes(TDMGeneral &dm, const QString &obra, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBorraPartes"));
    setWindowTitle(QStringLiteral("Borrar Partes de Obra..."));
    ObraOrigen = new workreports::CajaObra(dm, this, obra);
    ObraOrigen->Caja->setObjectName(QStringLiteral("ObraOrigenEdt"));
    ObraOrigen->Nombre->setObjectName(QStringLiteral("DenomObraOrigen"));

    auto *codigo = new QGroupBox(QStringLiteral(" Código de Obra "), this);
    widgets::FormRows obraFila(nullptr, codigo, new QGridLayout(codigo));
    ObraOrigen->Coloca(obraFila, QStringLiteral("&Obra a Borrar"));
    // The five pointers are still null here: GrupoIntervalo fills them in, and Seleccion()
    // dereferences three of them without a test.
    QGroupBox *fechas = workreports::GrupoIntervalo(this, QStringLiteral(" Intervalo de Fechas "), FechasChk, DesdeLbl, DesdeFecha,
                                                    HastaLbl, HastaFecha);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    ObraOrigen->SetSalida(CancelarBtn);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(codigo);
    lay->addWidget(fechas);
    lay->addLayout(botones);

    // It deletes the works' reports: closed unless the right lets the user delete.
    widgets::GuardButton(AceptarBtn, data::Operacion::Borrar);
    // A refusal by Require skips accept(), so the dialog stays open with its choice intact.
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        if (widgets::Require(this, data::Operacion::Borrar))
            accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The dates go along even when the check box is clear, so whoever reads the result must look at
// the flag before using them.
workreports::SeleccionPartes TFrmBorraPartes::Seleccion() const
{
    return {ObraOrigen->Codigo(), FechasChk->isChecked(), DesdeFecha->date(), HastaFecha->date()};
}

namespace workreports {

namespace {

// The works of the register in the works search; empty when cancelled or the register is empty.
QString EligeObra(QWidget *parent, TDMGeneral &dm)
{
    // This box is never shown: it just carries the code out of BuscaCodigoObra. It is editable so
    // that its text can be a code missing from its own item list.
    QComboBox caja;
    caja.setEditable(true);
    works::BuscaCodigoObra(parent, caja, dm);
    return caja.currentText().trimmed();
}

} // namespace

void BorrarPartesdeObra(QWidget *parent, TDMGeneral &dm)
{
    TFrmBorraPartes dlg(dm, dm.ObraActual, parent);
    // The right is tested again after the dialog closes, because accept() can also be reached
    // without the button's handler.
    if (dlg.exec() != QDialog::Accepted || !widgets::Allows(&dlg, data::Operacion::Borrar))
        return;
    const SeleccionPartes sel = dlg.Seleccion();
    if (sel.obra.isEmpty()) {
        data::prompt().error(QStringLiteral("No se ha indicado la obra a Borrar"), data::caption::ErrorDatos);
        return;
    }
    if (!ExisteObra(dm, sel.obra)) {
        data::prompt().error(QStringLiteral("No existe la obra ") + sel.obra, data::caption::ErrorDatos);
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al Borrado de los partes de obra ?"),
                                QStringLiteral("Confirmación de Borrado")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool hecho = false;
    {
        // The inner block ends the life of `barra` before the cursor is restored and the final
        // message appears.
        auto barra = data::prompt().beginProgress(QStringLiteral("Borrado de Partes de Obra"), 0);
        hecho = RunDataAction([&] { BorraPartesObra(dm, sel, barra.get()); });
    }
    QApplication::restoreOverrideCursor();
    if (hecho)
        data::prompt().inform(QStringLiteral("Proceso realizado correctamente"));
}

void RecalcularPartesdeObra(QWidget *parent, TDMGeneral &dm, bool todas)
{
    // It rewrites the reports' prices: asked before the works is chosen and the question.
    if (!ExigeNivelComando(data::Operacion::Modificar, parent))
        return;
    QString obra;
    if (!todas) {
        obra = EligeObra(parent, dm);
        // An empty code means every works to RecalculaPartes, so a cancelled search has to stop
        // here; going on would recalculate the whole register.
        if (obra.isEmpty())
            return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea recalcular los partes de la obra ?")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ResultadoRecalculo r;
    bool hecho = false;
    {
        auto barra = data::prompt().beginProgress(QStringLiteral("Recalculando Partes de Trabajo"), 0);
        hecho = RunDataAction([&] { r = RecalculaPartes(dm, obra, barra.get()); });
    }
    QApplication::restoreOverrideCursor();
    // Tested before r.cancelado: after a failed action `r` may still hold its initial values.
    if (!hecho)
        return;
    if (r.cancelado)
        data::prompt().warn(QStringLiteral("Proceso cancelado por el usuario. Partes recalculados: %1").arg(r.partes));
    else
        data::prompt().inform(QStringLiteral("Proceso finalizado correctamente"));
}

} // namespace workreports
