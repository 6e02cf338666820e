/*
 * Edits the three discount percentages of one works and stores them, optionally applying them to
 * reports that already exist. Each change of the code box runs BuscaObrasChange, which reads the
 * stored discounts and enables the percentage boxes only when the works is found; the search
 * button and F3 reach the same handler through the picker. AceptarBtnClick relies on that enabled
 * state to decide whether there is anything to store, so the two methods must keep agreeing on it.
 */
#include "sales/ui/TFrmDescuentos.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "sales/DescuentosObra.h"
#include "sales/ui/SalesForms.h"
#include "widgets/WindowAccess.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/FieldWidth.h"
#include "widgets/HourglassGuard.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

TFrmDescuentos::TFrmDescuentos(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmDescuentos"));
    setWindowTitle(QStringLiteral("Descuentos por naturalezas"));
    // Width of one digit in the current font, used as the unit for the fixed box widths so that
    // they scale with the font.
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    auto *lay = new QVBoxLayout(this);
    auto *g = new QGridLayout;

    BuscaObras = new QLineEdit(this);
    // The slash belongs to the mask, so text() returns it even when nothing is typed; codigo has
    // to allow for that.
    BuscaObras->setInputMask(QStringLiteral("###/####;_"));
    widgets::ClickGoesToFirstBlank(BuscaObras);
    BuscaObras->setFixedWidth(ch * 11);
    BuscaObras->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    BuscaObras->installEventFilter(this);
    BuscaObrasBtn = new QToolButton(this);
    BuscaObrasBtn->setIcon(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    BuscaObrasBtn->setToolTip(QStringLiteral("Búsqueda de Obras"));
    NombreObraLbl = new QLabel(this);
    NombreObraLbl->setMinimumWidth(ch * 42);
    NombreObraLbl->hide();
    auto *obra = new QHBoxLayout;
    obra->addWidget(BuscaObras);
    obra->addWidget(BuscaObrasBtn);
    obra->addWidget(NombreObraLbl, 1);
    g->addWidget(sales::Etiqueta(QStringLiteral("&Obra : "), BuscaObras, this), 0, 0);
    g->addLayout(obra, 0, 1);

    FechaParte = new DBDateEdit(this);
    FechaParte->setFixedWidth(ch * 13);
    g->addWidget(sales::Etiqueta(QStringLiteral("&Fecha "), FechaParte, this), 1, 0);
    g->addWidget(FechaParte, 1, 1, Qt::AlignLeft);
    lay->addLayout(g);

    auto *precios = new QGroupBox(QStringLiteral(" Tipo de Precios "), this);
    auto *p = new QGridLayout(precios);
    // Takes the member pointer by reference because it creates the box and stores it there. The
    // box starts disabled until a works is found. Values are held between 0 and 100 with two
    // decimals, and setValue clamps to the same range.
    auto porcentaje = [&](QDoubleSpinBox *&edt, int fila, const QString &texto) {
        edt = new QDoubleSpinBox(precios);
        edt->setDecimals(2);
        edt->setRange(0, 100);
        edt->setGroupSeparatorShown(true);
        edt->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        edt->setAlignment(Qt::AlignRight);
        edt->setFixedWidth(ch * 12);
        edt->setEnabled(false);
        p->addWidget(sales::Etiqueta(texto, edt, precios), fila, 0);
        p->addWidget(edt, fila, 1, Qt::AlignLeft);
    };
    porcentaje(PorMObraEdt, 0, QStringLiteral("Mano de Obra  "));
    porcentaje(PorMatEdt, 1, QStringLiteral("Materiales"));
    porcentaje(PorIndEdt, 2, QStringLiteral("Industriales"));
    p->setColumnStretch(2, 1);
    lay->addWidget(precios);

    AplicaDto = new QCheckBox(QStringLiteral("Aplicar los descuentos en los partes ya creados "), this);
    lay->addWidget(AplicaDto);

    auto *botones = new QHBoxLayout;
    auto *aceptar = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton),
                                    QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("AceptarBtn"));
    aceptar->setDefault(true);
    auto *cancelar = new QPushButton(sales::IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                     QStringLiteral("&Cancelar"), this);
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    lay->addLayout(botones);

    // textChanged fires on each keystroke and also when code sets the text, so the discounts are
    // read again for partial codes too.
    connect(BuscaObras, &QLineEdit::textChanged, this, &TFrmDescuentos::BuscaObrasChange);
    connect(BuscaObrasBtn, &QToolButton::clicked, this, &TFrmDescuentos::BuscaObrasCustomDlg);
    connect(aceptar, &QPushButton::clicked, this, &TFrmDescuentos::AceptarBtnClick);
    // It stores and applies the discounts: closed under a right that lets nothing change.
    widgets::GuardButton(aceptar, data::Operacion::Modificar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Tests a copy without the slash but returns the text with it: an untouched box reads "/", which
// gives an empty code, while "12/3" comes back as "12/3".
QString TFrmDescuentos::codigo() const
{
    QString digitos = BuscaObras->text();
    return digitos.remove(QLatin1Char('/')).trimmed().isEmpty() ? QString() : BuscaObras->text().trimmed();
}

void TFrmDescuentos::BuscaObrasCustomDlg()
{
    // Starts as true, and only a completed check can clear it, so the picker is not opened unless
    // the works file is known to hold rows.
    bool vacio = true;
    RunDataAction([&] { vacio = m_dm.Obras->isEmpty(); });
    if (vacio) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    // The typed-code handler shows the works and its stored discounts.
    if (sales::EligeObra(m_dm, *BuscaObras, this))
        BuscaObrasChange();
}

// A code that is empty or not found leaves d unset: the name is hidden and the boxes are disabled
// but keep their last numbers. Those numbers are not stored, because AceptarBtnClick skips
// disabled boxes. A found works overwrites all three.
void TFrmDescuentos::BuscaObrasChange()
{
    const QString obra = codigo();
    std::optional<sales::DescuentosObra> d;
    QString nombre;
    if (!obra.isEmpty())
        RunDataAction([&] { d = sales::LeeDescuentosObra(m_dm, obra, &nombre); });
    NombreObraLbl->setText(nombre);
    NombreObraLbl->setVisible(bool(d));
    for (QDoubleSpinBox *e : {PorMObraEdt, PorMatEdt, PorIndEdt})
        e->setEnabled(bool(d));
    if (!d)
        return;
    PorMObraEdt->setValue(d->manoObra);
    PorMatEdt->setValue(d->materiales);
    PorIndEdt->setValue(d->industriales);
}

// With no code, or a works that was not found, ok stays true and the dialog closes without storing
// anything. When storing fails, ok is false and the dialog stays open with the typed values.
// PorMObraEdt stands for all three boxes here, since BuscaObrasChange enables them together.
void TFrmDescuentos::AceptarBtnClick()
{
    // The right is asked for again here, because this public slot can be called without going
    // through the guarded button.
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const QString obra = codigo();
    bool ok = true;
    if (!obra.isEmpty() && PorMObraEdt->isEnabled()) {
        // A half-typed value in a box counts as shown.
        for (QDoubleSpinBox *e : {PorMObraEdt, PorMatEdt, PorIndEdt})
            e->interpretText();
        const sales::DescuentosObra d{PorMObraEdt->value(), PorMatEdt->value(), PorIndEdt->value()};
        HourglassGuard hourglass;
        ok = RunDataAction([&] {
            // FechaParte is bound to no field, so its text is parsed here. Parsing comes before
            // the store: if it throws, nothing has been written.
            const QDate desde = DBDateEdit::ParseDate(FechaParte->text());
            sales::GuardaDescuentosObra(m_dm, obra, d, AplicaDto->isChecked(), desde);
        });
    }
    if (ok)
        accept();
}

// F3 in the code box opens the picker; returning true keeps the key from the line edit. Other
// events go on to QDialog.
bool TFrmDescuentos::eventFilter(QObject *o, QEvent *e)
{
    if (o == BuscaObras && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        BuscaObrasCustomDlg();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
