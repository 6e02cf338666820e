/*
 * Runs the price adjustment of one budget as a chain of choices, each opening the next. The works
 * code gives m_carpeta, which feeds the budget list; choosing a budget loads m_importes and, if no
 * certification has been issued, enables AceptarBtn. The global percentage and the new amount are
 * two views of one figure, each recalculated from the other against m_importes. AceptarBtnClick
 * gathers the boxes into an OpcionesAjuste, has it checked and hands it to works::AjustaPresup.
 * The arithmetic is in the works functions; here are the order of the steps and the state of the
 * controls.
 */
#include "works/ui/TFrmAjustaPresup.h"

#include "works/ui/EligeObra.h"

#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "widgets/TEditorNum.h"
#include "works/TDMObraRecalculo.h"
#include "works/ui/TFrmRecalculaPresup.h"
#include "works/ui/budget/TFrmPresup.h"
#include "widgets/WindowAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kImporte = QStringLiteral("###,###,##0.00");

TEditorNum *porcentaje(QWidget *parent)
{
    auto *e = new TEditorNum(parent);
    e->SetDisplayFormat(QStringLiteral(",0.00"));
    e->SetDecimalPlaces(2);
    e->setMaximumWidth(110);
    return e;
}

} // namespace

// The general module is kept by reference, so it must outlive the dialog.
TFrmAjustaPresup::TFrmAjustaPresup(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Ajustar Presupuesto"));
    setObjectName(QStringLiteral("FrmAjustaPresup"));

    const works::FilasObraPresupuesto filas = works::CreaFilasObraPresupuesto(this, dm);
    BuscaObraAjuste = filas.obra;
    BuscaObraBtn = filas.busca;
    NombreObra = filas.nombre;
    PresupCombo = filas.presupuestos;
    // The callback reads m_carpeta each time it is called, not when it is set here, so one
    // callback serves every works chosen later. Without a folder it gives an empty list.
    PresupCombo->Entradas = [this] { return m_carpeta.isEmpty() ? QStringList() : works::PresupuestosRecalculables(m_carpeta, false); };

    auto *opciones = new QGroupBox(QStringLiteral(" Opciones "), this);
    ManoObraChk = new QCheckBox(QStringLiteral("Mano de Obra"), opciones);
    MaterialesChk = new QCheckBox(QStringLiteral("Materiales"), opciones);
    IndustrialesChk = new QCheckBox(QStringLiteral("Industriales"), opciones);
    MaquinariaChk = new QCheckBox(QStringLiteral("Maquinaria"), opciones);
    // The boxes are ticked before their toggled signals are connected; the percentage boxes start
    // enabled, so both sides agree from the start.
    for (QCheckBox *c : {ManoObraChk, MaterialesChk, IndustrialesChk, MaquinariaChk})
        c->setChecked(true);
    // Machinery is always part of an adjustment by types.
    MaquinariaChk->setEnabled(false);
    auto *ol = new QVBoxLayout(opciones);
    for (QCheckBox *c : {ManoObraChk, MaterialesChk, IndustrialesChk, MaquinariaChk})
        ol->addWidget(c);
    ol->addStretch();

    auto *precios = new QGroupBox(QStringLiteral(" Actualización de Precios de Venta "), this);
    TipoActCombo = new QComboBox(precios);
    // The position in this list is the rule number passed to the works functions: 0 for cost, 1
    // for margin, 2 for sale price. Reordering the entries would change the rule applied.
    TipoActCombo->addItems({QStringLiteral("Aplicar % sobre Precio de Coste"), QStringLiteral("Aplicar % de Margen de Venta"),
                            QStringLiteral("Aplicar % sobre Precio de Venta")});
    // No rule is preselected: until the user picks one, the rule number passed on is -1.
    TipoActCombo->setCurrentIndex(-1);
    PorManoObra = porcentaje(precios);
    PorMateriales = porcentaje(precios);
    PorIndustriales = porcentaje(precios);
    PorMaquinaria = porcentaje(precios);
    GlobalEdt = porcentaje(precios);
    NuevoImporteEdt = new TEditorNum(precios);
    NuevoImporteEdt->SetDisplayFormat(QStringLiteral(",0.00"));
    NuevoImporteEdt->SetDecimalPlaces(2);
    NuevoImporteEdt->setMaximumWidth(160);
    MObraLbl = new QLabel(QStringLiteral("% Mano de Obra"), precios);
    MaterialesLbl = new QLabel(QStringLiteral("% Materiales"), precios);
    IndustrialesLbl = new QLabel(QStringLiteral("% Industriales"), precios);
    MaquinariaLbl = new QLabel(QStringLiteral("% Maquinaria"), precios);
    ImporteActLbl = new QLabel(QStringLiteral("0,00"), precios);
    TotCostPresupLbl = new QLabel(QStringLiteral("0,00"), precios);
    for (QLabel *l : {ImporteActLbl, TotCostPresupLbl}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(120);
    }
    auto *pg = new QGridLayout(precios);
    int row = 0;
    pg->addWidget(new QLabel(QStringLiteral("Tipo "), precios), row, 0);
    pg->addWidget(TipoActCombo, row++, 1, 1, 3);
    pg->addWidget(MObraLbl, row, 0);
    pg->addWidget(PorManoObra, row, 1);
    pg->addWidget(MaterialesLbl, row, 2);
    pg->addWidget(PorMateriales, row++, 3);
    pg->addWidget(IndustrialesLbl, row, 0);
    pg->addWidget(PorIndustriales, row, 1);
    pg->addWidget(MaquinariaLbl, row, 2);
    pg->addWidget(PorMaquinaria, row++, 3);
    pg->addWidget(new QLabel(QStringLiteral("% Global "), precios), row, 0);
    pg->addWidget(GlobalEdt, row, 1);
    pg->addWidget(new QLabel(QStringLiteral("Nuevo Importe"), precios), row, 2);
    pg->addWidget(NuevoImporteEdt, row++, 3);
    pg->addWidget(new QLabel(QStringLiteral("Importe Presupuesto "), precios), row, 0);
    pg->addWidget(ImporteActLbl, row, 1);
    pg->addWidget(new QLabel(QStringLiteral("Coste"), precios), row, 2);
    pg->addWidget(TotCostPresupLbl, row++, 3);

    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    // Stays off until PresupComboCloseUp accepts a budget.
    AceptarBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *groups = new QHBoxLayout;
    groups->addWidget(opciones);
    groups->addWidget(precios, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(filas.grid);
    lay->addLayout(groups);
    lay->addLayout(buttons);

    // A check box includes its resource type in an adjustment by types.
    const std::pair<QCheckBox *, std::pair<QLabel *, TEditorNum *>> pares[] = {
        {ManoObraChk, {MObraLbl, PorManoObra}},
        {MaterialesChk, {MaterialesLbl, PorMateriales}},
        {IndustrialesChk, {IndustrialesLbl, PorIndustriales}},
        {MaquinariaChk, {MaquinariaLbl, PorMaquinaria}}};
    // The enabled state of a percentage box is what marks its type as included: GlobalEdtChange
    // and Opciones test it, not the check box. Unticking a type keeps the figure in its box.
    for (const auto &[chk, ctl] : pares)
        connect(chk, &QCheckBox::toggled, this, [lbl = ctl.first, edt = ctl.second](bool on) {
            lbl->setEnabled(on);
            edt->setEnabled(on);
        });

    // This fires for typing, for a pick from the list and for a code set by the search dialog, so
    // all three go through the same handler.
    connect(BuscaObraAjuste, &QComboBox::currentTextChanged, this, [this] { BuscaObraAjusteChange(); });
    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] { BuscaObraAjusteCustomDlg(); });
    connect(PresupCombo, &QComboBox::activated, this, [this] { PresupComboCloseUp(); });
    // Code that deselects the budget with setCurrentIndex(-1) empties the text but does not emit
    // activated, so the button is switched off here.
    connect(PresupCombo, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            AceptarBtn->setEnabled(false);
    });
    // textEdited answers only to the user's typing. The two handlers write into each other's box,
    // and with textChanged each would set off the other.
    connect(GlobalEdt, &QLineEdit::textEdited, this, [this] { GlobalEdtChange(); });
    connect(NuevoImporteEdt, &QLineEdit::textEdited, this, [this] { NuevoImporteEdtChange(); });
    connect(TipoActCombo, &QComboBox::activated, this, [this] { TipoActComboCloseUp(); });
    // It rewrites the budget's prices.
    widgets::GuardButton(AceptarBtn, data::Operacion::Modificar);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { AceptarBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The explicit call covers a current works equal to the text already in the box, for instance
    // both empty, when no change signal is emitted.
    BuscaObraAjuste->setEditText(dm.ObraActual.trimmed());
    BuscaObraAjusteChange();
}

// Resolves the typed code on each change, so half-typed codes pass through here too. The list is
// switched off first and comes back only for a code with a folder; m_carpeta must be set before
// Rellena, because the list's callback reads it.
void TFrmAjustaPresup::BuscaObraAjusteChange()
{
    PresupCombo->setEnabled(false);
    QString nombre;
    m_carpeta = works::CarpetaDeCodigoObra(m_dm, BuscaObraAjuste->currentText(), &nombre);
    NombreObra->setText(nombre);
    if (m_carpeta.isEmpty()) {
        AceptarBtn->setEnabled(false);
        return;
    }
    PresupCombo->setEnabled(true);
    PresupCombo->Rellena();
    // Whatever Rellena leaves selected is dropped, so the user has to choose a budget of the new
    // works.
    PresupCombo->setCurrentIndex(-1);
    // A budget has to be chosen (and pass the certification check) before anything is adjusted.
    AceptarBtn->setEnabled(false);
}

void TFrmAjustaPresup::BuscaObraAjusteCustomDlg()
{
    // The chosen code changes the box's text, and that signal runs BuscaObraAjusteChange; nothing
    // else is needed here.
    works::BuscaCodigoObra(this, *BuscaObraAjuste, m_dm);
}

void TFrmAjustaPresup::PresupComboCloseUp()
{
    // The first four characters of the entry are used as the budget number; AceptarBtnClick must
    // cut it the same way.
    const QString numPre = PresupCombo->currentText().left(4);
    if (m_carpeta.isEmpty() || numPre.isEmpty())
        return;
    RunDataAction([&] {
        // The amounts are loaded and shown before the certification check, so a refused budget
        // still shows its sale and cost figures.
        m_importes = works::ImportesPresupuestoAjuste(m_carpeta, numPre);
        ImporteActLbl->setText(data::FormatFloat(kImporte, m_importes.venta));
        TotCostPresupLbl->setText(data::FormatFloat(kImporte, m_importes.coste));
        if (works::UltimaCertificacionEmitida(m_carpeta, numPre)) {
            data::prompt().message(data::MessageKind::Error, QStringLiteral("Error de Dartos"),
                                   QStringLiteral("No se puede ajustar el presupuesto. Existen certificaciones emitidas"),
                                   data::Buttons::Ok);
            PresupCombo->setCurrentIndex(-1);
            AceptarBtn->setEnabled(false);
            return;
        }
        AceptarBtn->setEnabled(true);
    });
}

// Goes from percentage to amount, under the chosen rule and the loaded amounts.
// NuevoImporteEdtChange goes the other way.
void TFrmAjustaPresup::muestraNuevoImporte()
{
    const auto nuevo = works::NuevoImporteAjuste(TipoActCombo->currentIndex(), GlobalEdt->Value(), m_importes);
    // A margin of 100 % has no amount: the box stays empty until the percentage changes.
    if (nuevo)
        NuevoImporteEdt->SetValue(*nuevo);
    else
        NuevoImporteEdt->Clear();
    // The amount now follows from a percentage, so the refusal in AceptarBtnClick for an amount
    // without a base no longer applies.
    m_importeSinBase = false;
}

void TFrmAjustaPresup::GlobalEdtChange()
{
    muestraNuevoImporte();
    const double g = GlobalEdt->Value();
    // The global figure overwrites the individual ones of the included types. With Materiales
    // unticked and holding 3, typing 5 puts 5 in the other three and leaves the 3.
    for (TEditorNum *e : {PorManoObra, PorMateriales, PorIndustriales, PorMaquinaria})
        if (e->isEnabled())
            e->SetValue(g);
}

void TFrmAjustaPresup::TipoActComboCloseUp()
{
    muestraNuevoImporte();
}

void TFrmAjustaPresup::NuevoImporteEdtChange()
{
    // Without a sale amount there is no percentage: the global box keeps its earlier figure, and
    // the flag makes AceptarBtnClick refuse rather than apply that old figure.
    const auto g = works::PorcentajeAjuste(NuevoImporteEdt->Value(), m_importes.venta);
    m_importeSinBase = !g;
    if (g)
        GlobalEdt->SetValue(*g);
}

works::OpcionesAjuste TFrmAjustaPresup::Opciones() const
{
    works::OpcionesAjuste o;
    o.regla = TipoActCombo->currentIndex();
    o.global = GlobalEdt->Value();
    // The array order is the index order of porTipo, and it differs from the form: machinery is 2
    // and industrials 3. With labour at 5 and Industriales unticked, porTipo[0] gets 5 and
    // porTipo[3] is not assigned.
    const TEditorNum *edits[] = {PorManoObra, PorMateriales, PorMaquinaria, PorIndustriales};
    for (size_t i = 0; i < 4; ++i)
        if (edits[i]->isEnabled())
            o.porTipo[i] = const_cast<TEditorNum *>(edits[i])->Value();
    return o;
}

void TFrmAjustaPresup::AceptarBtnClick()
{
    // The permission is asked for again here because this method is public and can be called
    // without the guarded button.
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const QString numPre = PresupCombo->currentText().left(4);
    if (m_carpeta.isEmpty() || numPre.isEmpty())
        return;
    if (m_importeSinBase) {
        // No percentage of an amount of nothing reaches the amount typed.
        data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos,
                               QStringLiteral("El presupuesto no tiene importe: no se puede ajustar a un nuevo importe."),
                               data::Buttons::Ok);
        NuevoImporteEdt->setFocus();
        return;
    }
    // The boxes are read once, so the options checked are the same ones applied. A refusal leaves
    // the dialog open with its figures to correct.
    const works::OpcionesAjuste opciones = Opciones();
    if (const QString refusal = works::CompruebaAjuste(opciones); !refusal.isEmpty()) {
        data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos, refusal, data::Buttons::Ok);
        return;
    }
    {
        // The inner block ends the guard before accept() closes the dialog.
        HourglassGuard wait;
        RunDataAction([&] { works::AjustaPresup(m_carpeta, numPre, opciones); });
    }
    accept();
}

// Both accept() and reject() end here, so an open budget window reloads its tree after a cancel
// too.
void TFrmAjustaPresup::done(int r)
{
    // The budget window shows the new prices as soon as the dialog is gone.
    if (FrmPresup)
        RunDataAction([] { FrmPresup->CargarArbol(); });
    QDialog::done(r);
}

void TFrmAjustaPresup::keyPressEvent(QKeyEvent *e)
{
    // F3 opens the search only from the works code box; other keys go on to QDialog, which handles
    // Enter and Escape.
    if (e->key() == Qt::Key_F3 && BuscaObraAjuste->hasFocus()) {
        BuscaObraAjusteCustomDlg();
        return;
    }
    QDialog::keyPressEvent(e);
}
