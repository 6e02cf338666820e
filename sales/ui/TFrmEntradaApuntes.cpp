/*
 * Enters or edits one account entry: date, text, debit or credit amount, and its accounting
 * breakdown of base, VAT, withholding, retention and outlays. The boxes are bound to the current
 * row of the shared dataset Saldos, so that row must be in place before the dialog is built.
 * Leaving a percentage box computes and locks its amount, and each dataset change refreshes the
 * total. Accepting, opening the due dates and charging costs all write pending boxes first and
 * then save through GuardaApunte; rejecting cancels only what is still in edit.
 */
#include "sales/ui/TFrmEntradaApuntes.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmEntradaVencimientos.h"
#include "core/ui/TeclasImporte.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBText.h"
#include "widgets/IntroTab.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The width is that of the given number of zeros in the box's own font plus 16 pixels, so 14
// characters leave room for an amount such as 1,234,567.89.
DBEditNum *numero(data::Dataset *ds, const QString &field, int chars, const QString &format, QWidget *parent)
{
    auto *e = new DBEditNum(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    e->SetDisplayFormat(format);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 16);
    return e;
}

// Marks a locked box with the tooltip background colour and gives an open one the style's standard
// base colour, so the user can see which amounts accept typing.
void colorSoloLectura(DBEditNum *e, bool soloLectura)
{
    // On the link too: the box takes the link's state each time it shows the field again.
    e->Link()->SetReadOnly(soloLectura);
    e->setReadOnly(soloLectura);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, soloLectura ? QToolTip::palette().color(QPalette::ToolTipBase)
                                           : e->style()->standardPalette().color(QPalette::Base));
    e->setPalette(p);
}

} // namespace

TFrmEntradaApuntes::TFrmEntradaApuntes(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmEntradaApuntes"));
    setWindowTitle(QStringLiteral("Introducción de Apuntes en Cuenta de Contacto"));
    data::Dataset *s = dm.Saldos;
    auto *lay = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    ContactoLbl = new DBText(this);
    ContactoLbl->SetDataSource(s);
    ContactoLbl->SetDataField(QStringLiteral("NOMPROVEEDOR"));
    ContactoLbl->setStyleSheet(QStringLiteral("font-weight: bold;"));
    SaldoLbl = new QLabel(this);
    SaldoLbl->setStyleSheet(QStringLiteral("font-weight: bold;"));
    top->addWidget(new QLabel(QStringLiteral("Contacto "), this));
    top->addWidget(ContactoLbl, 1);
    top->addWidget(new QLabel(QStringLiteral("Saldo "), this));
    top->addWidget(SaldoLbl);
    lay->addLayout(top);

    auto *datos = new QGroupBox(QStringLiteral(" Datos del Apunte "), this);
    auto *g = new QGridLayout(datos);
    FechaEdt = new DBDateEdit(datos);
    FechaEdt->SetDataSource(s);
    FechaEdt->SetDataField(QStringLiteral("DATAFAC"));
    ConceptoEdt = sales::CampoEdit(s, QStringLiteral("CONCEPTO"), 60, datos);
    TipoApunte = new QComboBox(datos);
    // The order matters: the index is cast straight to LadoApunte and back, so 0 has to remain
    // Debe and 1 Haber.
    TipoApunte->addItems({QStringLiteral("Debe"), QStringLiteral("Haber")});
    // Bound to DEBSAL to match the combo's first item; SetTipo moves the binding when the entry is
    // on the other side.
    ImporteEdt = numero(s, QStringLiteral("DEBSAL"), 14, QStringLiteral("#,###,##0.00"), datos);
    PagadaChk = new DBCheckBox(QStringLiteral("Factura Pagada"), datos);
    PagadaChk->SetDataSource(s);
    PagadaChk->SetDataField(QStringLiteral("PAGAT"));
    g->addWidget(sales::Etiqueta(QStringLiteral("Fecha"), FechaEdt, datos), 0, 0);
    g->addWidget(FechaEdt, 0, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Descripción"), ConceptoEdt, datos), 1, 0);
    g->addWidget(ConceptoEdt, 1, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Tipo Apunte "), TipoApunte, datos), 2, 0);
    g->addWidget(TipoApunte, 2, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Total Apunte"), ImporteEdt, datos), 2, 2);
    g->addWidget(ImporteEdt, 2, 3, Qt::AlignLeft);
    g->addWidget(PagadaChk, 3, 1, 1, 2);
    g->setColumnStretch(3, 1);
    lay->addWidget(datos);

    auto *conta = new QGroupBox(QStringLiteral(" Contabilidad "), this);
    auto *c = new QGridLayout(conta);
    const QString pct = QStringLiteral("##0.00");
    const QString imp = QStringLiteral(",0.00");
    BaseImponibleEdt = numero(s, QStringLiteral("IMPORTE"), 14, QStringLiteral("#,###,##0.00"), conta);
    IvaEdt = numero(s, QStringLiteral("IVA"), 6, pct, conta);
    ImporteIVAEdt = numero(s, QStringLiteral("IMPORTEIVA"), 14, imp, conta);
    IrpfEdt = numero(s, QStringLiteral("RETIRPF"), 6, pct, conta);
    ImporteIRPFEdt = numero(s, QStringLiteral("IMPORTIRPF"), 14, imp, conta);
    PorRetEdt = numero(s, QStringLiteral("RETGAR"), 6, pct, conta);
    ImporteRetEdt = numero(s, QStringLiteral("IMPORTRET"), 14, imp, conta);
    SuplidosEdt = numero(s, QStringLiteral("SUPLIDOS"), 14, imp, conta);
    // Five characters are enough for a percentage such as 21.00.
    for (DBEditNum *e : {IvaEdt, IrpfEdt, PorRetEdt})
        e->setMaxLength(5);
    TotalLbl = new QLabel(conta);
    TotalLbl->setObjectName(QStringLiteral("TotalLbl"));
    TotalLbl->setStyleSheet(QStringLiteral("font-weight: bold;"));
    c->addWidget(sales::Etiqueta(QStringLiteral("Base Imponible "), BaseImponibleEdt, conta), 0, 0);
    c->addWidget(BaseImponibleEdt, 0, 1, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("% I.V.A. "), IvaEdt, conta), 1, 0);
    c->addWidget(IvaEdt, 1, 1, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("Importe IVA"), ImporteIVAEdt, conta), 1, 2);
    c->addWidget(ImporteIVAEdt, 1, 3, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("% I.R.P.F."), IrpfEdt, conta), 2, 0);
    c->addWidget(IrpfEdt, 2, 1, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("Importe IRPF"), ImporteIRPFEdt, conta), 2, 2);
    c->addWidget(ImporteIRPFEdt, 2, 3, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("% Ret. Gar."), PorRetEdt, conta), 3, 0);
    c->addWidget(PorRetEdt, 3, 1, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("Importe Ret."), ImporteRetEdt, conta), 3, 2);
    c->addWidget(ImporteRetEdt, 3, 3, Qt::AlignLeft);
    c->addWidget(sales::Etiqueta(QStringLiteral("Suplidos "), SuplidosEdt, conta), 4, 0);
    c->addWidget(SuplidosEdt, 4, 1, Qt::AlignLeft);
    c->addWidget(new QLabel(QStringLiteral("TOTAL"), conta), 4, 2);
    c->addWidget(TotalLbl, 4, 3, Qt::AlignLeft);
    c->setColumnStretch(4, 1);
    lay->addWidget(conta);

    auto *botones = new QHBoxLayout;
    CostesBtn = new QPushButton(QStringLiteral("C&ostes"), this);
    VencBtn = new QPushButton(QStringLiteral("&Venc."), this);
    AceptarBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton),
                                 QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                  QStringLiteral("&Cancelar"), this);
    botones->addWidget(CostesBtn);
    botones->addWidget(VencBtn);
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    lay->addLayout(botones);

    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmEntradaApuntes::AceptarBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &TFrmEntradaApuntes::CancelarBtnClick);
    connect(VencBtn, &QPushButton::clicked, this, &TFrmEntradaApuntes::VencBtnClick);
    connect(CostesBtn, &QPushButton::clicked, this, &TFrmEntradaApuntes::CostesBtnClick);
    // activated fires only on a user's choice, so the setCurrentIndex inside SetTipo does not come
    // back here. The order counts: pending boxes are written while ImporteEdt is still bound to
    // the old side, then the row changes side, and only then is the box bound to the new field.
    connect(TipoApunte, &QComboBox::activated, this, [this](int i) {
        data::Dataset &ds = *m_dm.Saldos;
        RunDataAction([&] {
            escribeCajas();
            if (!ds.editing())
                ds.edit();
            sales::CambiaLadoApunte(ds, sales::LadoApunte(i));
        });
        SetTipo(sales::LadoApunte(i));
    });
    // Ties a percentage box to its amount box and to the two field names. Everything is captured
    // by value because the slots outlive the constructor, and the timer has the dialog as context,
    // so a pending call is dropped if the dialog is destroyed first.
    auto dejar = [this](DBEditNum *p, DBEditNum *i, const char *cp, const char *ci) {
        connect(p, &QLineEdit::editingFinished, this, [=, this] {
            // After the box has written its value.
            QTimer::singleShot(0, this, [=, this] { porcentajeDejado(p, i, QLatin1String(cp), QLatin1String(ci)); });
        });
    };
    dejar(IvaEdt, ImporteIVAEdt, "IVA", "IMPORTEIVA");
    dejar(IrpfEdt, ImporteIRPFEdt, "RETIRPF", "IMPORTIRPF");
    dejar(PorRetEdt, ImporteRetEdt, "RETGAR", "IMPORTRET");
    // The total follows every value the entry takes, typed into a box or computed from a percentage.
    connect(s, &data::Dataset::changed, this, [this] { muestraTotal(); });
    for (DBEditNum *e : {ImporteEdt, BaseImponibleEdt, IvaEdt, ImporteIVAEdt, IrpfEdt, ImporteIRPFEdt, PorRetEdt,
                         ImporteRetEdt, SuplidosEdt})
        e->installEventFilter(this);

    // Sets the locks and total from the row as it stands now. Afterwards the locks change only
    // through porcentajeDejado and a double click, so a row loaded later would not update them by
    // itself.
    bloqueaImportes();
    muestraTotal();
    FechaEdt->setFocus();
}

void TFrmEntradaApuntes::showEvent(QShowEvent *e)
{
    // Enter goes from box to box while an entry is typed.
    widgets::AplicaIntroTab(true);
    QDialog::showEvent(e);
}

// Combo and amount field must change together, or the amount would be written to the wrong side.
// The constructor leaves the dialog on Debe, so a Haber entry needs this call.
void TFrmEntradaApuntes::SetTipo(sales::LadoApunte lado)
{
    TipoApunte->setCurrentIndex(int(lado));
    ImporteEdt->SetDataField(sales::CampoImporte(lado));
}

// Anything but index 1 counts as Debe, including the -1 of a combo with no selection.
sales::LadoApunte TFrmEntradaApuntes::Tipo() const
{
    return TipoApunte->currentIndex() == 1 ? sales::LadoApunte::Haber : sales::LadoApunte::Debe;
}

// Pressing Enter on the default button or using a shortcut can act while a box still has the focus
// and an unwritten value. Committing the pending links here makes the save see what the user sees.
void TFrmEntradaApuntes::escribeCajas()
{
    for (DBEditNum *e : {ImporteEdt, BaseImponibleEdt, IvaEdt, ImporteIVAEdt, IrpfEdt, ImporteIRPFEdt, PorRetEdt,
                         ImporteRetEdt, SuplidosEdt})
        if (e->Link()->Pending())
            e->Link()->Commit();
}

// An amount with a non-zero percentage is derived from it and therefore locked; with a percentage
// of zero the amount is typed by hand.
void TFrmEntradaApuntes::bloqueaImportes()
{
    data::Dataset &s = *m_dm.Saldos;
    colorSoloLectura(ImporteIVAEdt, s["IVA"].asFloat() != 0);
    colorSoloLectura(ImporteIRPFEdt, s["RETIRPF"].asFloat() != 0);
    colorSoloLectura(ImporteRetEdt, s["RETGAR"].asFloat() != 0);
}

void TFrmEntradaApuntes::muestraTotal()
{
    TotalLbl->setText(sales::TotalApunte(*m_dm.Saldos).toString());
}

// With IVA at 21 the IMPORTEIVA box is locked and its amount computed again, which also replaces
// one typed after a double click. With IVA back at 0 the box opens and keeps the last amount, as
// nothing clears it.
void TFrmEntradaApuntes::porcentajeDejado(DBEditNum *, DBEditNum *importe, const QString &campoPorcentaje,
                                          const QString &campoImporte)
{
    data::Dataset &s = *m_dm.Saldos;
    const bool conPorcentaje = s[campoPorcentaje].asFloat() != 0;
    colorSoloLectura(importe, conPorcentaje);
    // Only a row already in edit takes the computed amount, so merely passing through a percentage
    // box does not put a stored entry into edit.
    if (s.editing() && conPorcentaje)
        RunDataAction([&] { s[campoImporte].setAsCurrency(sales::ImportePorcentaje(s, campoPorcentaje)); });
    muestraTotal();
}

// Amount keys go to TeclaImporte first, and what it handles goes no further. The double click
// covers VAT and withholding only: the retention amount stays locked while RETGAR is not zero.
bool TFrmEntradaApuntes::eventFilter(QObject *o, QEvent *e)
{
    if (auto *num = qobject_cast<DBEditNum *>(o); num && core::TeclaImporte(num, e))
        return true;
    // A computed VAT or withholding amount may be overridden: a double click opens its box.
    if (e->type() == QEvent::MouseButtonDblClick && (o == ImporteIVAEdt || o == ImporteIRPFEdt)) {
        data::Dataset &s = *m_dm.Saldos;
        // The row goes into edit before the box is opened, so that the typed amount has a record
        // to be written to.
        RunDataAction([&] {
            if (!s.editing())
                s.edit();
        });
        colorSoloLectura(static_cast<DBEditNum *>(o), false);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ok becomes true only when GuardaApunte accepts the entry. Otherwise the dialog stays open, with
// the focus on the taxable base and the typed values still there.
void TFrmEntradaApuntes::AceptarBtnClick()
{
    data::Dataset &s = *m_dm.Saldos;
    bool ok = false;
    RunDataAction([&] {
        escribeCajas();
        ok = sales::GuardaApunte(s, *m_dm.SaldosAux, Tipo());
    });
    if (!ok) {
        BaseImponibleEdt->setFocus();
        return;
    }
    accept();
}

void TFrmEntradaApuntes::CancelarBtnClick()
{
    reject();
}

// Overridden because Escape and the window's close button also end in reject, not just the Cancel
// button. An entry already saved from the due-date or cost button is no longer in edit, so it
// stays stored; only changes made after that save are dropped.
void TFrmEntradaApuntes::reject()
{
    data::Dataset &s = *m_dm.Saldos;
    if (s.editing())
        RunDataAction([&] { s.cancel(); });
    QDialog::reject();
}

void TFrmEntradaApuntes::VencBtnClick()
{
    data::Dataset &s = *m_dm.Saldos;
    data::Dataset &v = *m_dm.Vencimientos;
    bool ok = false;
    // The entry is saved, checked like any save, before its due dates can point to it.
    RunDataAction([&] {
        escribeCajas();
        ok = sales::GuardaApunte(s, *m_dm.SaldosAux, Tipo());
    });
    if (!ok) {
        BaseImponibleEdt->setFocus();
        return;
    }
    RunDataAction([&] {
        // Refreshed after the save, so that isEmpty does not judge rows loaded before the entry
        // was stored.
        v.refresh();
        // A debit entry without due dates is offered one for its full amount, due on the entry's
        // own date: an entry of 500.00 dated 10 March gives one due date of 500.00 on 10 March.
        // The text is cut to 80 characters. The row is not posted here, so the next dialog opens
        // with it still in edit. A credit entry starts with no proposal.
        if (Tipo() == sales::LadoApunte::Debe && v.isEmpty()) {
            v.append();
            v["CODIPRO"].setValue(s["CODI"].asString());
            v["NUMEMP"].setValue(s["NUMEMP"].asString());
            v["APUNT"].setValue(s["NUMAP"].asInteger());
            v["DATAFRA"].setValue(s["DATAFAC"].value());
            v["DATAVTO"].setValue(s["DATAFAC"].value());
            v["DESCRIP"].setValue(s["CONCEPTO"].asString().left(80));
            v["IMPORT"].setAsCurrency(s["DEBSAL"].asCurrency());
            v["TIPCUEN"].setValue(s["TIPCUEN"].asString());
        }
    });
    TFrmEntradaVencimientos dlg(m_dm, Tipo(), this);
    dlg.exec();
}

void TFrmEntradaApuntes::CostesBtnClick()
{
    data::Dataset &s = *m_dm.Saldos;
    // The entry is saved, checked like any save, before a cost chapter is put on it.
    bool ok = RunDataAction([&] {
        if (!s.editing())
            return;
        escribeCajas();
        if (s["TIPCUEN"].asString().trimmed().isEmpty())
            s["TIPCUEN"].setValue(TipoCuenta);
        if (s["CODI"].asString().trimmed().isEmpty())
            s["CODI"].setValue(Cuenta);
        if (!sales::GuardaApunte(s, *m_dm.SaldosAux, Tipo()))
            data::Abort();
    });
    if (!ok) {
        BaseImponibleEdt->setFocus();
        return;
    }
    // Cost control's dialog; a program without it leaves the entry uncharged.
    const auto &selecciona = core::servicios().costes.seleccionaCosteObra;
    // The function is tested before it is called, and the order of the two conditions ensures
    // that. An empty answer means nothing was chosen, and the entry is left as saved.
    if (!selecciona || selecciona(m_dm, this, s["OBRA"].asString(), QStringLiteral("C"), false, true, QString()).isEmpty())
        return;
    // The choice is read from the data module's Coste fields, not from the returned text. It is a
    // second write after the save above, so the row is put into edit again, posted, and then
    // refreshed to show what was stored.
    RunDataAction([&] {
        s.edit();
        s["OBRA"].setValue(m_dm.CosteObra);
        s["NUMPRE"].setValue(m_dm.CostePresup);
        s["CAP"].setValue(m_dm.CosteCap);
        s.post();
        s.refresh();
    });
}
