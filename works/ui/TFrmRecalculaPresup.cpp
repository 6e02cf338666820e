/*
 * Collects a works code, a budget and the options, and hands them to works::RecalculaPresup. Each
 * change of the code is resolved to a folder kept in m_carpeta, and that folder drives the rest:
 * the warning about budgets left out, the entries of the budget list, whether Aceptar is enabled
 * and what gets recalculated. The list keeps no link to the works itself; it asks the Entradas
 * callback for its entries when the code changes and when it drops down.
 */
#include "works/ui/TFrmRecalculaPresup.h"

#include "works/ui/EligeObra.h"

#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/TDMObraRecalculo.h"
#include "widgets/WindowAccess.h"

#include <QCheckBox>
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

// Keeps the choice by its text, not its position, because the entries may differ from one load to
// the next.
void TListaPresupuestos::Rellena()
{
    const QString actual = currentText();
    clear();
    if (Entradas)
        addItems(Entradas());
    // findText gives -1 when nothing was chosen or the earlier budget is no longer listed. Index
    // -1 must be set explicitly, because Qt selects the first entry added to an empty combo.
    const int i = findText(actual);
    // Nothing chosen stands for every budget of the works.
    setCurrentIndex(i);
}

void TListaPresupuestos::showPopup()
{
    Rellena();
    QComboBox::showPopup();
}


TFrmRecalculaPresup::TFrmRecalculaPresup(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Recálculo Presupuestos"));
    setObjectName(QStringLiteral("FrmRecalculaPresup"));

    const works::FilasObraPresupuesto filas = works::CreaFilasObraPresupuesto(this, dm);
    BuscaObraAjuste = filas.obra;
    BuscaObraBtn = filas.busca;
    NombreObra = filas.nombre;
    PresupCombo = filas.presupuestos;
    // m_carpeta is read when the list asks, not when the callback is set, so a change of works
    // needs no new callback.
    PresupCombo->Entradas = [this] { return m_carpeta.isEmpty() ? QStringList() : works::PresupuestosRecalculables(m_carpeta); };
    CerradosLbl = new QLabel(this);
    CerradosLbl->setObjectName(QStringLiteral("CerradosLbl"));
    CerradosLbl->setWordWrap(true);
    CerradosLbl->setVisible(false);

    auto *opciones = new QGroupBox(QStringLiteral(" Opciones "), this);
    ManoObraChk = new QCheckBox(QStringLiteral("Recalcular Mediciones "), opciones);
    ManoObraChk->setChecked(true);
    // Recalculating prices would write nothing: the option is not offered.
    MaterialesChk = new QCheckBox(QStringLiteral("Recalcular Precios "), opciones);
    MaterialesChk->setChecked(true);
    // Hidden but still checked, so AceptarBtnClick passes precios as true.
    MaterialesChk->setVisible(false);
    auto *ol = new QVBoxLayout(opciones);
    ol->addWidget(ManoObraChk);
    ol->addWidget(MaterialesChk);

    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    AceptarBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    QGridLayout *grid = filas.grid;
    grid->addWidget(CerradosLbl, 2, 1);
    grid->addWidget(opciones, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);

    connect(BuscaObraAjuste, &QComboBox::currentTextChanged, this, [this] { BuscaObraAjusteChange(); });
    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] { BuscaObraAjusteCustomDlg(); });
    connect(PresupCombo, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        AceptarBtn->setEnabled(!m_carpeta.isEmpty() && !text.isEmpty());
    });
    // It rewrites the budget's figures.
    widgets::GuardButton(AceptarBtn, data::Operacion::Modificar);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { AceptarBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    BuscaObraAjuste->setEditText(dm.ObraActual.trimmed());
    // setEditText emits no signal when the text stays the same, as with an empty ObraActual, so
    // the first load is called directly.
    BuscaObraAjusteChange();
}

void TFrmRecalculaPresup::BuscaObraAjusteChange()
{
    // The list stays disabled until the code resolves to a folder; an unknown code leaves through
    // the early return below.
    PresupCombo->setEnabled(false);
    QString nombre;
    m_carpeta = works::CarpetaDeCodigoObra(m_dm, BuscaObraAjuste->currentText(), &nombre);
    NombreObra->setText(nombre);
    QString aviso;
    if (!m_carpeta.isEmpty())
        RunDataAction([&] { aviso = works::AvisoPresupuestosNoRecalculables(m_carpeta); });
    CerradosLbl->setText(aviso);
    CerradosLbl->setVisible(!aviso.isEmpty());
    if (m_carpeta.isEmpty()) {
        AceptarBtn->setEnabled(false);
        return;
    }
    PresupCombo->setEnabled(true);
    PresupCombo->Rellena();
    // Must come after Rellena: the list's text handler disables the button when the text becomes
    // empty, while here a works with no budget chosen is a valid request.
    AceptarBtn->setEnabled(true);
}

void TFrmRecalculaPresup::BuscaObraAjusteCustomDlg()
{
    works::BuscaCodigoObra(this, *BuscaObraAjuste, m_dm);
}

void TFrmRecalculaPresup::AceptarBtnClick()
{
    // The method is public, so the permission is asked here as well as on the button.
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (m_carpeta.isEmpty())
        return;
    works::OpcionesRecalculo opciones;
    opciones.mediciones = ManoObraChk->isChecked();
    opciones.precios = MaterialesChk->isChecked();
    const QString codigo = BuscaObraAjuste->currentText().trimmed();
    // A budget not chosen means every budget of the works.
    const QString entrada = PresupCombo->currentText();
    RunDataAction([&] { works::RecalculaPresup(m_carpeta, codigo, entrada, opciones); });
    accept();
}

void TFrmRecalculaPresup::keyPressEvent(QKeyEvent *e)
{
    // F3 is consumed here. Other keys go on to QDialog, which handles Escape and Enter.
    if (e->key() == Qt::Key_F3) {
        BuscaObraAjusteCustomDlg();
        return;
    }
    QDialog::keyPressEvent(e);
}
