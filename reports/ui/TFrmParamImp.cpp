/*
 * Builds the print-parameter dialog and the budget options panel it can hold. FormActivate fills
 * the dock once, with the budget panel when Tag is 0, while DockFrame puts in a panel supplied by
 * the caller; both record it in m_frame, which stops a later FormActivate from replacing it. The
 * dialog only accepts or rejects: whoever opened it reads the choices from the panel's public
 * controls.
 */
#include "reports/ui/TFrmParamImp.h"

#include "widgets/DateEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QRegularExpression>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TImpPresupFrame::TImpPresupFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ImpPresupFrame"));
    auto *outer = new QVBoxLayout(this);
    NomInformeLbl = new QLabel(QStringLiteral(" "), this);
    NomInformeLbl->setObjectName(QStringLiteral("NomInformeLbl"));
    NomInformeLbl->setStyleSheet(QStringLiteral("background: #1f3f77; color: white; font-weight: bold; padding: 3px;"));
    // A QLabel has no double-click signal, so the panel watches the label's events itself in
    // eventFilter.
    NomInformeLbl->installEventFilter(this);
    outer->addWidget(NomInformeLbl);

    auto *opciones = new QGroupBox(QStringLiteral(" Opciones "), this);
    auto *ov = new QVBoxLayout(opciones);
    auto *impresion = new QGroupBox(QStringLiteral(" Opciones Impresión "), opciones);
    auto *iv = new QVBoxLayout(impresion);
    ImprimirPrecios = new QCheckBox(QStringLiteral("Precios "), impresion);
    ImprimirPrecios->setChecked(true);
    ImprimirMedicion = new QCheckBox(QStringLiteral("Medición Detallada"), impresion);
    ImprimirMedicion->setChecked(true);
    iv->addWidget(ImprimirPrecios);
    iv->addWidget(ImprimirMedicion);
    MostrarPreciosGrp = new QGroupBox(QStringLiteral(" Mostrar Precios "), opciones);
    auto *pg = new QGridLayout(MostrarPreciosGrp);
    MaqChk = new QCheckBox(QStringLiteral("Maquinaria"), MostrarPreciosGrp);
    MatChk = new QCheckBox(QStringLiteral("Materiales"), MostrarPreciosGrp);
    MObraChk = new QCheckBox(QStringLiteral("Mano de Obra"), MostrarPreciosGrp);
    IndChk = new QCheckBox(QStringLiteral("Industriales "), MostrarPreciosGrp);
    for (QCheckBox *c : {MaqChk, MatChk, MObraChk, IndChk})
        c->setChecked(true);
    pg->addWidget(MObraChk, 0, 0);
    pg->addWidget(MatChk, 0, 1);
    pg->addWidget(MaqChk, 1, 0);
    pg->addWidget(IndChk, 1, 1);
    auto *fila = new QHBoxLayout;
    fila->addWidget(impresion);
    fila->addWidget(MostrarPreciosGrp);
    ov->addLayout(fila);

    FechaPresChk = new QCheckBox(QStringLiteral("Fecha de Presentación "), opciones);
    ov->addWidget(FechaPresChk);
    auto *form = new QFormLayout;
    FechaPresentacionLbl = new QLabel(QStringLiteral("Fecha de Presentacion : "), opciones);
    FechaPresentacionEdt = new DateEdit(opciones);
    FechaPresentacionEdt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FechaPresentacionEdt->setCalendarPopup(true);
    // Qt shows the special text whenever the date equals the minimum, so 1 January 1900 stands for
    // "no date" and appears blank. FechaPresChkClick tests for that same minimum.
    FechaPresentacionEdt->setSpecialValueText(QStringLiteral(" "));
    FechaPresentacionEdt->setMinimumDate(QDate(1900, 1, 1));
    FechaPresentacionEdt->setDate(FechaPresentacionEdt->minimumDate());
    FechaPresentacionLbl->setEnabled(false);
    FechaPresentacionEdt->setEnabled(false);
    form->addRow(FechaPresentacionLbl, FechaPresentacionEdt);
    // Chapter codes: two characters, as the budget numbers its chapters.
    auto *validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]{0,2}")), this);
    CapInicialEdt = new QLineEdit(QStringLiteral("01"), opciones);
    CapFinalEdt = new QLineEdit(QStringLiteral("99"), opciones);
    // The validator also accepts an empty text or a single character, so code that reads these
    // fields can receive "" or "1" as well as "01".
    for (QLineEdit *e : {CapInicialEdt, CapFinalEdt}) {
        e->setMaxLength(2);
        e->setValidator(validator);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
    }
    form->addRow(QStringLiteral("Capítulo Inicial : "), CapInicialEdt);
    form->addRow(QStringLiteral("Capítulo Final : "), CapFinalEdt);
    ov->addLayout(form);
    outer->addWidget(opciones);
    outer->addStretch();

    // clicked fires on user action, not on setChecked. Code that presets one of these boxes has to
    // call the matching handler itself, or the dependent controls keep their old enabled state.
    connect(ImprimirPrecios, &QCheckBox::clicked, this, &TImpPresupFrame::ImprimirPreciosClick);
    connect(FechaPresChk, &QCheckBox::clicked, this, &TImpPresupFrame::FechaPresChkClick);
}

void TImpPresupFrame::SetNombreInforme(const QString &nombre)
{
    NomInformeLbl->setText(QLatin1Char(' ') + nombre);
}

// Only the enabled state changes. With prices off, the four boxes keep their ticks and isChecked
// still returns them, so a reader has to look at ImprimirPrecios too.
void TImpPresupFrame::ImprimirPreciosClick()
{
    for (QCheckBox *c : {MObraChk, MatChk, MaqChk, IndChk})
        c->setEnabled(ImprimirPrecios->isChecked());
}

void TImpPresupFrame::FechaPresChkClick()
{
    const bool on = FechaPresChk->isChecked();
    FechaPresentacionLbl->setEnabled(on);
    FechaPresentacionEdt->setEnabled(on);
    // Only the blank date is replaced by today. A date that was preset or already chosen survives
    // unticking and ticking the box again.
    if (on && FechaPresentacionEdt->date() <= FechaPresentacionEdt->minimumDate())
        FechaPresentacionEdt->setDate(QDate::currentDate());
}

// Returning true consumes the double click once the designer callback has run. With no callback
// set, the click takes the normal route and nothing opens.
bool TImpPresupFrame::eventFilter(QObject *o, QEvent *e)
{
    if (o == NomInformeLbl && e->type() == QEvent::MouseButtonDblClick && DisenaInforme) {
        DisenaInforme();
        return true;
    }
    return QFrame::eventFilter(o, e);
}

TFrmParamImp::TFrmParamImp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmParamImp"));
    setWindowTitle(QStringLiteral("Parámetros de la Impresión"));
    auto *v = new QVBoxLayout(this);
    RecDock = new QWidget(this);
    RecDock->setObjectName(QStringLiteral("RecDock"));
    // Without this the white Window colour set below would not be painted, as a plain child widget
    // does not fill its own background.
    RecDock->setAutoFillBackground(true);
    QPalette p = RecDock->palette();
    p.setColor(QPalette::Window, Qt::white);
    RecDock->setPalette(p);
    auto *dock = new QVBoxLayout(RecDock);
    dock->setContentsMargins(0, 0, 0, 0);
    v->addWidget(RecDock, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    v->addLayout(botones);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

// Safe to call repeatedly: a docked panel makes it return at once, so choices already made are
// kept. m_frame is a QPointer, so if the panel is destroyed it turns null and the next call can
// dock a new one. With Tag other than 0 the dock stays empty until DockFrame is called.
void TFrmParamImp::FormActivate()
{
    if (m_frame)
        return;
    // Direct children only: deleting a child also destroys its own children, so a recursive list
    // would hold pointers to widgets already gone.
    for (QWidget *w : RecDock->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    if (Tag == 0) {
        auto *f = new TImpPresupFrame(RecDock);
        // The date is put in while the box stays unticked and the field disabled; ticking the box
        // later keeps it, because it lies above the minimum.
        if (FechaPresentacion.isValid())
            f->FechaPresentacionEdt->setDate(FechaPresentacion);
        m_frame = f;
        RecDock->layout()->addWidget(f);
    }
}

// The dialog takes ownership of the frame through its parent, and the panel docked before is
// destroyed, so pointers to it must not be kept. Docking the same frame again is allowed, since
// the loop skips it.
void TFrmParamImp::DockFrame(QFrame *frame)
{
    for (QWidget *w : RecDock->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != frame)
            delete w;
    frame->setParent(RecDock);
    RecDock->layout()->addWidget(frame);
    m_frame = frame;
}

void TFrmParamImp::showEvent(QShowEvent *e)
{
    // Runs before the base handler so that a dialog shown without an earlier FormActivate call
    // already has its panel in place.
    FormActivate();
    QDialog::showEvent(e);
}
