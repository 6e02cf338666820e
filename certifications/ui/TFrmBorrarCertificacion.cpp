/*
 * Modal dialog that lets the user choose a budget, shows its certifications and deletes the last
 * one. The constructor builds the widgets, binds the grid to the module's shared TabCert and loads
 * the budgets; from then on each change of budget goes through PresupComboChange, which narrows
 * TabCert and decides whether there is something to delete. BorrarBtnClick hands the deletion to
 * BorraUltimaCertificacion and then runs PresupComboChange again. The destructor takes the grid
 * off TabCert and cancels the range, since the table outlives the dialog.
 */
#include "certifications/ui/TFrmBorrarCertificacion.h"

#include "certifications/BorradoCertificacion.h"
#include "certifications/CertificacionComun.h"
#include "certifications/ui/PresupuestosCertificacion.h"
#include "certifications/ui/TFrmCertific.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/Table.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "widgets/WindowAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

TFrmBorrarCertificacion::TFrmBorrarCertificacion(TDMGeneral &dm, TDMObra &obra, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_obra(&obra)
{
    setObjectName(QStringLiteral("FrmBorrarCertificacion"));
    setWindowTitle(QStringLiteral("Borrar Última Certificación Emitida"));
    // A replaceable function, evaluated at the moment of deleting, so a caller can set another
    // answer after construction.
    PuedeBorrarFacturas = [this] { return core::PuedeModificarFacturas(m_dm); };
    HourglassGuard hourglass;

    auto *lay = new QVBoxLayout(this);
    auto *obraGrp = new QGroupBox(QStringLiteral(" Obra "), this);
    auto *og = new QGridLayout(obraGrp);
    NumeroObraLbl = certifications::EtiquetaValor(obraGrp, 9);
    DenominacionObraLbl = certifications::EtiquetaValor(obraGrp, 40);
    og->addWidget(new QLabel(QStringLiteral("Obra"), obraGrp), 0, 0);
    og->addWidget(NumeroObraLbl, 0, 1);
    og->addWidget(DenominacionObraLbl, 0, 2);
    PresupCombo = new QComboBox(obraGrp);
    PresupCombo->setMinimumWidth(PresupCombo->fontMetrics().averageCharWidth() * 45);
    NumPresupLbl = certifications::EtiquetaValor(obraGrp, 5);
    BuscaBtn = new QToolButton(obraGrp);
    BuscaBtn->setIcon(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    BuscaBtn->setToolTip(QStringLiteral("Selección del Presupuesto"));
    BuscaBtn->setAutoRaise(true);
    auto *preRow = new QHBoxLayout;
    preRow->addWidget(PresupCombo);
    preRow->addWidget(NumPresupLbl);
    preRow->addWidget(BuscaBtn);
    preRow->addStretch();
    og->addWidget(new QLabel(QStringLiteral("Presupuesto"), obraGrp), 1, 0);
    og->addLayout(preRow, 1, 1, 1, 2);
    og->setColumnStretch(3, 1);
    lay->addWidget(obraGrp);

    ResumenCert = new DBGrid(this);
    ResumenCert->setMinimumSize(480, 200);
    lay->addWidget(ResumenCert, 1);
    BorraMedChk = new QCheckBox(QStringLiteral("Borrar Mediciones y Cantidades introducidas"), this);
    lay->addWidget(BorraMedChk);
    auto *botones = new QHBoxLayout;
    BorrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), QStringLiteral("&Borrar"), this);
    CerrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                QStringLiteral("&Cerrar..."), this);
    botones->addStretch();
    botones->addWidget(BorrarBtn);
    botones->addWidget(CerrarBtn);
    lay->addLayout(botones);

    // The works, its budgets and its certifications.
    QString codigo = m_dm.ObraActual;
    if (obra.FitObra->active() && !obra.FitObra->isEmpty()) {
        // The general module's current works has priority; the card's code is the substitute when
        // that one is blank.
        if (codigo.isEmpty())
            codigo = (*obra.FitObra)["NUMP"].asString();
        DenominacionObraLbl->setText((*obra.FitObra)["DENOM"].asString().trimmed());
    }
    NumeroObraLbl->setText(codigo);
    data::Table &t = *obra.TabCert;
    if (!t.active())
        t.open();
    ResumenCert->SetDataSource(&t);
    ResumenCert->SetColumns(certifications::ColumnasResumenCert(false));

    // While it is set PresupComboChange returns at once, so filling the combo does not query
    // certifications for a half-loaded list. The explicit call after it is cleared shows the
    // budget finally chosen.
    m_cargando = true;
    certifications::CargaPresupuestos(*PresupCombo, obra);
    BuscaBtn->setEnabled(PresupCombo->count() > 0);
    m_cargando = false;
    PresupComboChange();

    // Connected after the first load, so from here on only later changes of the combo arrive
    // through the signal.
    connect(PresupCombo, &QComboBox::currentIndexChanged, this, [this](int) { PresupComboChange(); });
    connect(BuscaBtn, &QToolButton::clicked, this, [this] { BuscaBtnClick(); });
    // WidgetShortcut limits F3 to the moments when the combo has the focus.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), PresupCombo, nullptr, nullptr, Qt::WidgetShortcut);
    connect(f3, &QShortcut::activated, this, [this] { BuscaBtnClick(); });
    widgets::GuardButton(BorrarBtn, data::Operacion::Borrar);
    connect(BorrarBtn, &QPushButton::clicked, this, [this] { BorrarBtnClick(); });
    connect(CerrarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is detached first so that it does not follow the table while its range goes. A table in
// edit keeps its range, and exceptions are swallowed because a destructor must not throw.
TFrmBorrarCertificacion::~TFrmBorrarCertificacion()
{
    ResumenCert->SetDataSource(nullptr);
    if (m_obra && m_obra->TabCert->active()) {
        try {
            if (!m_obra->TabCert->editing())
                m_obra->TabCert->cancelRange();
        } catch (...) {
        }
    }
}

QString TFrmBorrarCertificacion::PresupuestoElegido() const
{
    return PresupCombo->currentData().toString();
}

// Narrows TabCert to the chosen budget and moves to its last row, the certification the dialog is
// about. `hay` starts false and is set inside the action, so if that fails midway the delete
// button stays disabled.
void TFrmBorrarCertificacion::PresupComboChange()
{
    if (m_cargando || !m_obra)
        return;
    const QString numPre = PresupuestoElegido();
    NumPresupLbl->setText(numPre);
    bool hay = false;
    RunDataAction([&] {
        data::Table &t = certifications::comun::CertificacionesPresupuesto(*m_obra, numPre);
        t.last();
        hay = !numPre.isEmpty() && !t.isEmpty();
    });
    BorrarBtn->setEnabled(hay);
}

// The combo's own signal refreshes when the search moved it; the direct call covers a budget that
// was already current.
void TFrmBorrarCertificacion::BuscaBtnClick()
{
    bool cambiado = false;
    if (m_obra && certifications::BuscaPresupuesto(this, *m_obra, *PresupCombo, cambiado) && !cambiado)
        PresupComboChange();
}

// The permission is asked again here although the button is guarded. `borrada` becomes true only
// if the deletion reports success, so a failed one does not touch the certification window.
void TFrmBorrarCertificacion::BorrarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!m_obra)
        return;
    bool borrada = false;
    {
        // The inner block ends the hourglass before the windows are refreshed.
        HourglassGuard hourglass;
        RunDataAction([&] {
            // An emptied PuedeBorrarFacturas counts as no right to delete invoices.
            borrada = certifications::BorraUltimaCertificacion(m_dm, *m_obra, PresupuestoElegido(), BorraMedChk->isChecked(),
                                                                PuedeBorrarFacturas ? PuedeBorrarFacturas() : false);
        });
    }
    // The certification window shows the quantities left.
    if (borrada && BorraMedChk->isChecked() && FrmCertific && FrmCertific->DMObra() == m_obra)
        FrmCertific->EstructuraTreeChange();
    // Runs after a failure too: the grid and the button then show what the table really holds.
    PresupComboChange();
    update();
}

void TFrmBorrarCertificacion::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void MuestraBorrarCertificacion(TDMGeneral &dm, TDMObra &obra, QWidget *parent)
{
    // Lives on the stack, so its destructor releases TabCert as soon as exec returns.
    TFrmBorrarCertificacion dlg(dm, obra, parent);
    dlg.exec();
}
