/*
 * Two modal dialogs enter the quantity of one certification item. The first takes quantity or
 * percentage, date, text and, for extra items, prices; its "Detallada" button opens the second,
 * which edits the measurement lines behind the quantity. Both work on the entry object m_e: edits
 * are pushed into it and muestraLista and muestraEstado redraw from it, so they belong after a
 * change to m_e. m_cargando is up while code fills widgets, so that change handlers ignore those
 * writes. The second dialog edits the works module's Medicert table directly, so its lines are
 * posted as they are entered, while the first dialog's edits are gathered in m_e by accept.
 */
#include "certifications/ui/TFrmEntradaCert.h"

#include "core/PimbrelData.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmSMICalc.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DateEdit.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/TEditorNum.h"
#include "works/TDMObra.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QSettings>
#include <QAction>
#include <QMenu>
#include <QClipboard>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Two decimals on display, while numero() gives the editors four decimal places: the display
// format and the entry precision are set apart.
const QString kNumero = QStringLiteral(",0.00");

// Tints a field to mark it as not open to typing. Only the Base colour is replaced; locking the
// field is a separate call that the caller makes.
void infoFondo(QWidget *w, bool on)
{
    QPalette p = w->palette();
    // Switching off takes the colour from the application's palette, because the widget's own Base
    // may still be the tint left by an earlier call.
    p.setColor(QPalette::Base, on ? w->palette().color(QPalette::ToolTipBase) : QApplication::palette().color(QPalette::Base));
    w->setPalette(p);
}

// The parent owns the editor returned. Callers adjust what differs afterwards, as PorcentEdt does
// with its own format and two decimals.
TEditorNum *numero(QWidget *parent, const char *name)
{
    auto *e = new TEditorNum(parent);
    e->setObjectName(QLatin1String(name));
    e->SetDisplayFormat(kNumero);
    e->SetDecimalPlaces(4);
    e->setMaximumWidth(130);
    return e;
}

// A button's action; a refusal is told to the user (a rule that aborted has told already).
void ejecuta(const std::function<void()> &f)
{
    // Slots run their work through here because Qt does not support exceptions that leave a slot.
    // AbortError has its own handler, placed first, so that it ends the action without a second
    // message.
    try {
        f();
    } catch (const data::AbortError &) {
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()));
    }
}

// The bottom row of both entry dialogs: "Borrar Medición" and the dialog's own button on the
// left, "&Aceptar" and "&Cancelar" (which closes the dialog) on the right. The buttons are made
// in the row's order, which the tab key follows.
struct FilaBotones {
    QPushButton *borrar = nullptr;
    // The one button that differs between the dialogs: "Detallada" in the entry, "Excel" in the
    // measurement lines.
    QPushButton *propio = nullptr;
    QPushButton *aceptar = nullptr;
    QPushButton *cancelar = nullptr;
    // Made without a parent: the caller must add it to its root layout, which then owns it.
    QHBoxLayout *fila = nullptr;
};

// `icono` is a theme icon name and `reserva` the style icon used when the theme lacks it. Only
// Cancelar is connected here; the caller connects the other three, since their actions differ and
// go through ejecuta.
FilaBotones filaBotones(QDialog *d, const char *icono, QStyle::StandardPixmap reserva, const QString &texto, const char *nombre)
{
    QStyle *st = d->style();
    FilaBotones b;
    b.fila = new QHBoxLayout;
    b.borrar = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-clear"), st->standardIcon(QStyle::SP_DialogResetButton)),
                               QStringLiteral("Borrar Medición"), d);
    b.borrar->setObjectName(QStringLiteral("BorrarMedBtn"));
    b.propio = new QPushButton(QIcon::fromTheme(QLatin1String(icono), st->standardIcon(reserva)), texto, d);
    b.propio->setObjectName(QLatin1String(nombre));
    b.aceptar = new QPushButton(st->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), d);
    b.aceptar->setObjectName(QStringLiteral("AceptarBtn"));
    b.cancelar = new QPushButton(st->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), d);
    b.cancelar->setObjectName(QStringLiteral("CancelarBtn"));
    b.fila->addWidget(b.borrar);
    b.fila->addWidget(b.propio);
    b.fila->addStretch(1);
    b.fila->addWidget(b.aceptar);
    b.fila->addWidget(b.cancelar);
    // reject is virtual, so in TFrmMediCert this click reaches its override, which first deals
    // with a line still being edited.
    QObject::connect(b.cancelar, &QPushButton::clicked, d, &QDialog::reject);
    return b;
}

} // namespace

// --- TFrmEntradaCert -------------------------------------------------------------------------------

TFrmEntradaCert::TFrmEntradaCert(certifications::EntradaCertificacion &entrada, QWidget *parent)
    : QDialog(parent), m_e(entrada)
{
    setObjectName(QStringLiteral("FrmEntradaCert"));
    setWindowTitle(QStringLiteral("Entrada de detalle de Certificación"));
    auto *root = new QVBoxLayout(this);

    DetalleGrd = new QTableWidget(0, 4, this);
    DetalleGrd->setObjectName(QStringLiteral("DetalleGrd"));
    DetalleGrd->setHorizontalHeaderLabels({QStringLiteral("NUM"), QStringLiteral("FECHA"), QStringLiteral("DESCRIPCION"),
                                           QStringLiteral("TOTAL")});
    DetalleGrd->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DetalleGrd->verticalHeader()->hide();
    // The list starts locked. A double click, after a confirmation, opens it for editing through
    // the cellDoubleClicked handler below.
    DetalleGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetalleGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetalleGrd->setMinimumHeight(110);
    root->addWidget(DetalleGrd, 1);

    auto *g = new QGridLayout;
    NumCertEdt = new QLineEdit(this);
    NumCertEdt->setObjectName(QStringLiteral("NumCertEdt"));
    NumCertEdt->setReadOnly(true);
    NumCertEdt->setMaximumWidth(50);
    infoFondo(NumCertEdt, true);
    FechaEdt = new DateEdit(this);
    FechaEdt->setObjectName(QStringLiteral("FechaEdt"));
    FechaEdt->setCalendarPopup(true);
    FechaEdt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DescripEdt = new QLineEdit(this);
    DescripEdt->setObjectName(QStringLiteral("DescripEdt"));
    // The limit also cuts text set by code: a longer m_e.Descripcion is shortened when loaded, and
    // accept() then writes the shortened text back.
    DescripEdt->setMaxLength(20);
    MedicionEdt = numero(this, "MedicionEdt");
    PorcentBtn = new QToolButton(this);
    PorcentBtn->setObjectName(QStringLiteral("PorcentBtn"));
    PorcentBtn->setText(QStringLiteral("%"));
    PorcentBtn->setCheckable(true);
    PorcentBtn->setToolTip(QStringLiteral("Entrar la cantidad como porcentaje de la medición del presupuesto"));
    PorcentEdt = numero(this, "PorcentEdt");
    PorcentEdt->SetDisplayFormat(QStringLiteral(",0.00 %"));
    PorcentEdt->SetDecimalPlaces(2);
    TotOrigenLbl = new QLabel(this);
    TotOrigenLbl->setObjectName(QStringLiteral("TotOrigenLbl"));
    MedPresupLbl = new QLabel(this);
    MedPresupLbl->setObjectName(QStringLiteral("MedPresupLbl"));
    QFont bold = font();
    bold.setBold(true);
    TotOrigenLbl->setFont(bold);
    MedPresupLbl->setFont(bold);

    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("N.Cert."), this), r, 0);
    g->addWidget(NumCertEdt, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha "), this), r, 2);
    g->addWidget(FechaEdt, r, 3);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Descripción"), this), r, 0);
    g->addWidget(DescripEdt, r, 1, 1, 3);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Medición"), this), r, 0);
    auto *med = new QHBoxLayout;
    med->addWidget(MedicionEdt);
    med->addWidget(PorcentBtn);
    med->addWidget(PorcentEdt);
    med->addStretch(1);
    g->addLayout(med, r, 1, 1, 3);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Total a Origen "), this), r, 0);
    g->addWidget(TotOrigenLbl, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Med. Presupuesto  "), this), r, 2);
    g->addWidget(MedPresupLbl, r, 3);
    root->addLayout(g);

    // Prices: only items that the budget does not have take them here.
    PreciosGrp = new QWidget(this);
    // All price fields hang from this one widget, so a single setVisible shows or hides them
    // together.
    PreciosGrp->setObjectName(QStringLiteral("PreciosGrp"));
    auto *pg = new QGridLayout(PreciosGrp);
    pg->setContentsMargins(0, 0, 0, 0);
    PrecioUnitEdt = numero(PreciosGrp, "PrecioUnitEdt");
    PorMAUX = numero(PreciosGrp, "PorMAUX");
    PorBIEdt = numero(PreciosGrp, "PorBIEdt");
    TotalPrecio = numero(PreciosGrp, "TotalPrecio");
    // Worked out by CalculaPrecio from the unit price and the two percentages, so it is never
    // typed.
    TotalPrecio->setReadOnly(true);
    infoFondo(TotalPrecio, true);
    PorBILbl = new QLabel(QStringLiteral("% Ben. Ind."), PreciosGrp);
    pg->addWidget(new QLabel(QStringLiteral("Precio Unitario"), PreciosGrp), 0, 0);
    pg->addWidget(PrecioUnitEdt, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("% M.Aux. "), PreciosGrp), 0, 2);
    pg->addWidget(PorMAUX, 0, 3);
    pg->addWidget(PorBILbl, 1, 2);
    pg->addWidget(PorBIEdt, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Precio "), PreciosGrp), 1, 0);
    pg->addWidget(TotalPrecio, 1, 1);
    root->addWidget(PreciosGrp);

    const FilaBotones botones = filaBotones(this, "view-list-details", QStyle::SP_FileDialogDetailedView, QStringLiteral("Detallada"), "MedDetBtn");
    BorrarMedBtn = botones.borrar;
    MedDetBtn = botones.propio;
    AceptarBtn = botones.aceptar;
    AceptarBtn->setDefault(true);
    CancelarBtn = botones.cancelar;
    root->addLayout(botones.fila);

    connect(AceptarBtn, &QPushButton::clicked, this, [this] { ejecuta([this] { accept(); }); });
    connect(MedDetBtn, &QPushButton::clicked, this, [this] { ejecuta([this] { MedDetBtnClick(); }); });
    connect(BorrarMedBtn, &QPushButton::clicked, this, [this] { ejecuta([this] { BorrarMedBtnClick(); }); });
    // The guard is set after muestraEstado's rule has been planned for the same button: that rule
    // enables it by whether there are lines, the guard deals with the delete operation.
    widgets::GuardButton(BorrarMedBtn, data::Operacion::Borrar);
    // Not held back by m_cargando: muestraEstado only sets widget states, so the early call made
    // when the button is loaded does no harm. Toggling changes no quantity; the percentage is
    // applied on leaving PorcentEdt or on accepting.
    connect(PorcentBtn, &QToolButton::toggled, this, [this](bool) { muestraEstado(); });
    connect(PorcentEdt, &TEditorNum::exited, this, [this] { PorcentEdtExit(); });
    // Each keystroke goes to the rules and the list is redrawn at once, so the total to date
    // follows the typing.
    connect(MedicionEdt, &QLineEdit::textEdited, this, [this] {
        if (m_cargando)
            return;
        m_e.CambiaMedicion(MedicionEdt->Value());
        muestraLista();
    });
    // Shared by the three price inputs. All of them are copied into m_e before CalculaPrecio,
    // which takes no arguments and so has to find the current values there.
    auto precio = [this] {
        if (m_cargando)
            return;
        m_e.PrecioUnitario = PrecioUnitEdt->Value();
        m_e.PorMAux = PorMAUX->Value();
        m_e.PorBenInd = PorBIEdt->Value();
        TotalPrecio->SetValue(m_e.CalculaPrecio());
    };
    for (TEditorNum *e : {PrecioUnitEdt, PorMAUX, PorBIEdt})
        connect(e, &QLineEdit::textEdited, this, precio);
    // Ctrl+F10 on the quantity or a price: the calculator on its value, the result written back
    // as if typed.
    auto *calculadora = new QAction(this);
    calculadora->setShortcut(QKeySequence(QStringLiteral("Ctrl+F10")));
    calculadora->setShortcutContext(Qt::WindowShortcut);
    addAction(calculadora);
    connect(calculadora, &QAction::triggered, this, [this] {
        // Works on whichever editor has the focus. Any other widget gives a null pointer or an
        // editor that fails all three comparisons, and nothing happens.
        auto *edit = qobject_cast<TEditorNum *>(QApplication::focusWidget());
        if (edit != MedicionEdt && edit != PrecioUnitEdt && edit != TotalPrecio)
            return;
        // TotalPrecio passes the test above but is read-only, so it stops here. So does the
        // quantity when it comes from a percentage or from measurement lines.
        if (edit->isReadOnly() || !edit->isEnabled())
            return;
        double valor = edit->Value();
        if (ShowSMICalc(valor, true, true, this) != QDialog::Accepted)
            return;
        edit->SetValue(valor);
        // textEdited is for user typing and is not sent when code sets the text. Without this line
        // the new value would show in the field but m_e and the totals would keep the old one.
        emit edit->textEdited(edit->text());
    });
    connect(DetalleGrd, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        // A double click toggles the mode. Leaving it reads the totals back into m_e without
        // asking; entering it needs a Yes, and a No leaves the list locked.
        if (m_listaEditable) {
            leeLista();
            m_listaEditable = false;
        } else if (data::prompt().confirm(
                       QStringLiteral("Está intentando modificar los datos de una certificación anterior...\r\nEste "
                                      "proceso puede producir errores en lascertificaciones. \r\n¿ Esta seguro que desea "
                                      "continuar ?"))) {
            m_listaEditable = true;
        }
        // Opens the table as a whole, but the item flags set in muestraLista leave just the TOTAL
        // column editable.
        DetalleGrd->setEditTriggers(m_listaEditable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    });
    connect(DetalleGrd, &QTableWidget::cellChanged, this, [this](int, int col) {
        // muestraLista writes cells too and each write sends this signal; the flag keeps the
        // redraw below from calling back into this handler.
        if (!m_cargando && col == 3) {
            // Reads first, then redraws: the cell comes back formatted, and a text that could not
            // be read is replaced by the total still held in m_e.
            leeLista();
            muestraLista();
        }
    });

    // The fields from the rules.
    m_cargando = true;
    // The handlers are already connected at this point, which is why the flag was raised before
    // loading.
    NumCertEdt->setText(QString::number(m_e.NumCert));
    FechaEdt->setDate(m_e.Fecha);
    DescripEdt->setText(m_e.Descripcion);
    MedicionEdt->SetValue(m_e.Medicion);
    MedPresupLbl->setText(data::FormatFloat(kNumero, m_e.MedPresupuesto));
    PorcentBtn->setChecked(m_e.Porcentaje);
    PorcentEdt->SetValue(m_e.PorcentajeValor);
    PrecioUnitEdt->SetValue(m_e.PrecioUnitario);
    PorMAUX->SetValue(m_e.PorMAux);
    PorBIEdt->SetValue(m_e.PorBenInd);
    // Shown as stored. It is worked out again when one of the three price inputs is edited, not on
    // opening.
    TotalPrecio->SetValue(m_e.PrecioTotal);
    PreciosGrp->setVisible(m_e.Extra);
    if (m_e.TieneDescompuesto) {
        // An item with a breakdown keeps its unit price locked; the two percentages stay open and
        // still change the final price.
        PrecioUnitEdt->setEnabled(false);
        PrecioUnitEdt->setReadOnly(true);
        infoFondo(PrecioUnitEdt, true);
    }
    // The profit percentage shows only where the works card puts it per budget.
    const bool verBenInd = m_e.FichaPresupuesto && m_e.BenPto;
    // Hidden or not, the field holds PorBenInd, and both the price handler and accept() read it
    // back, so it must be loaded in either case.
    PorBILbl->setVisible(verBenInd);
    PorBIEdt->setVisible(verBenInd);
    m_cargando = false;
    muestraLista();
    muestraEstado();
    // The price group needs the extra height: 420 with it, 360 without.
    resize(560, m_e.Extra ? 420 : 360);
}

// Rebuilds the table and the total to date from m_e.Lista, row i standing for element i. leeLista
// relies on that same order to write the totals back.
void TFrmEntradaCert::muestraLista()
{
    // The flag ends as false rather than as it was found, so a caller that goes on filling widgets
    // after this call must raise it again.
    m_cargando = true;
    DetalleGrd->setRowCount(int(m_e.Lista.size()));
    for (int i = 0; i < int(m_e.Lista.size()); ++i) {
        const auto &l = m_e.Lista[size_t(i)];
        // Same order as the column headers; the index 3 used here and in leeLista means TOTAL.
        const QStringList textos{QString::number(l.num), l.fecha.toString(QStringLiteral("dd/MM/yyyy")), l.descripcion,
                                 data::FormatFloat(QStringLiteral("###,###,##0.00"), l.total)};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(textos[c]);
            if (c == 0 || c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c != 3)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table owns the item and deletes the one it replaces, so repeated redraws do not
            // pile up items.
            DetalleGrd->setItem(i, c, item);
        }
    }
    TotOrigenLbl->setText(data::FormatFloat(kNumero, m_e.TotalOrigen()));
    m_cargando = false;
}

// Copies the TOTAL column into m_e.Lista and takes the last line as the quantity being certified.
// With totals 10, 4 and 6, Medicion becomes 6; with an empty list it becomes 0.
void TFrmEntradaCert::leeLista()
{
    // Stops at the shorter of table and list, so a table not yet redrawn cannot index past the
    // end.
    for (int i = 0; i < DetalleGrd->rowCount() && i < int(m_e.Lista.size()); ++i)
        if (QTableWidgetItem *item = DetalleGrd->item(i, 3)) {
            // A text that cannot be converted leaves that line's total as it was, and the
            // remaining rows are still read.
            try {
                m_e.Lista[size_t(i)].total = TEditorNum::TextToValue(item->text());
            } catch (const std::exception &) {
            }
        }
    m_e.Medicion = m_e.Lista.empty() ? 0 : m_e.Lista.back().total;
    m_cargando = true;
    MedicionEdt->SetValue(m_e.Medicion);
    m_cargando = false;
}

// Sets what can be typed from two facts: the % button and whether there are measurement lines.
// With %, the quantity stays enabled but read-only; with lines, it is disabled and the % button
// with it.
void TFrmEntradaCert::muestraEstado()
{
    // The button is read, not m_e.Porcentaje, which accept() brings up to date only at the end.
    const bool porc = PorcentBtn->isChecked();
    PorcentEdt->setVisible(porc);
    // With measurement lines the quantity comes from them only.
    MedicionEdt->setEnabled(!m_e.TieneMediciones);
    PorcentBtn->setEnabled(!m_e.TieneMediciones);
    MedicionEdt->setReadOnly(porc || m_e.TieneMediciones);
    infoFondo(MedicionEdt, porc || m_e.TieneMediciones);
    BorrarMedBtn->setEnabled(m_e.TieneMediciones);
}

// Turns the percentage into a quantity when its field is left. PorcentajeValor must be set before
// AplicaPorcentaje, whose result is then read from m_e.Medicion.
void TFrmEntradaCert::PorcentEdtExit()
{
    if (!PorcentBtn->isChecked())
        return;
    m_e.PorcentajeValor = PorcentEdt->Value();
    m_e.AplicaPorcentaje();
    m_cargando = true;
    MedicionEdt->SetValue(m_e.Medicion);
    m_cargando = false;
    muestraLista();
    // Moves on to Aceptar, so that the keyboard user can confirm straight away.
    AceptarBtn->setFocus();
}

void TFrmEntradaCert::MedDetBtnClick()
{
    // Taken once and kept: the lines dialog and TrasDetallada must both work on the same
    // certification number.
    const int numero = m_e.NumeroDetallada();
    // Text typed so far is still only in the edit; pushing it now means m_e has it while the lines
    // are being entered.
    m_e.Descripcion = DescripEdt->text();
    TFrmMediCert dlg(m_e, numero, this);
    if (dlg.exec() != QDialog::Accepted) {
        m_e.TieneMediciones = m_e.TieneMediciones;
        return;
    }
    // Must come before the refresh: the quantity, the list and the locks below are all read from
    // m_e after it has taken in the accepted lines.
    m_e.TrasDetallada(numero);
    m_cargando = true;
    MedicionEdt->SetValue(m_e.Medicion);
    m_cargando = false;
    muestraLista();
    muestraEstado();
}

// When BorraMedicion returns false nothing on screen changes. Otherwise the entry goes back to
// quantity 0, no description and today's date, which accept() will read from the edits.
void TFrmEntradaCert::BorrarMedBtnClick()
{
    if (!m_e.BorraMedicion())
        return;
    m_cargando = true;
    MedicionEdt->SetValue(0);
    DescripEdt->clear();
    FechaEdt->setDate(QDate::currentDate());
    m_cargando = false;
    muestraLista();
    muestraEstado();
}

void TFrmEntradaCert::accept()
{
    // What the edits show is what is stored.
    m_e.Descripcion = DescripEdt->text();
    m_e.Fecha = FechaEdt->date();
    m_e.Porcentaje = PorcentBtn->isChecked();
    // Three cases: a percentage is applied, a typed quantity is passed on, and with measurement
    // lines the quantity is left alone because it comes from them.
    if (m_e.Porcentaje && !m_e.TieneMediciones) {
        m_e.PorcentajeValor = PorcentEdt->Value();
        // Applied again even if PorcentEdtExit already did so, since the dialog can be accepted
        // with the focus still in the percentage field.
        m_e.AplicaPorcentaje();
    } else if (!m_e.TieneMediciones) {
        m_e.CambiaMedicion(MedicionEdt->Value());
    }
    // For items of the budget the price fields are hidden, and m_e keeps its prices untouched.
    if (m_e.Extra) {
        m_e.PrecioUnitario = PrecioUnitEdt->Value();
        m_e.PorMAux = PorMAUX->Value();
        m_e.PorBenInd = PorBIEdt->Value();
    }
    // Comes last, so that an exception from the rules above skips it: ejecuta shows the message
    // and the dialog stays open with what was typed.
    QDialog::accept();
}

// --- TFrmMediCert ------------------------------------------------------------------------------------

TFrmMediCert::TFrmMediCert(certifications::EntradaCertificacion &entrada, int numCert, QWidget *parent)
    : QDialog(parent), m_e(entrada), m_numCert(numCert)
{
    setObjectName(QStringLiteral("FrmMediCert"));
    setWindowTitle(QStringLiteral("Medición Detallada de la Certificación"));
    TDMObra &obra = m_e.Obra();
    auto *root = new QVBoxLayout(this);
    auto *cab = new QHBoxLayout;
    PartidaLbl = new QLabel(this);
    PartidaLbl->setObjectName(QStringLiteral("PartidaLbl"));
    CantidadLbl = new QLabel(this);
    CantidadLbl->setObjectName(QStringLiteral("CantidadLbl"));
    QFont bold = font();
    bold.setBold(true);
    PartidaLbl->setFont(bold);
    CantidadLbl->setFont(bold);
    // The item's name may be long; ignoring its width hint lets it be cut instead of widening the
    // dialog.
    PartidaLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cab->addWidget(PartidaLbl, 1);
    cab->addWidget(CantidadLbl);
    root->addLayout(cab);
    // The dialog works on the current row of Certific: the heading, the budget range and the
    // certified amount are all read from it.
    data::Table &c = *obra.Certific;
    PartidaLbl->setText(c.fieldByName(QStringLiteral("POSPART")).asString() + QStringLiteral("  ") +
                        c.fieldByName(QStringLiteral("DENOMPRE")).asString());

    Paginas = new QTabWidget(this);
    MedicionesDetGrid = new DBGrid;
    MedicionesDetGrid->setObjectName(QStringLiteral("MedicionesDetGrid"));
    MedicionesDetGrid->SetMultiSelect(true);
    QList<GridColumn> cols = GridColumns({{"POS", 5, "POS"},
                                          {"NUMCERT", 5, "N.CERT"},
                                          {"DESC", 30, "DESCRIPCION"},
                                          {"CANT", 9, "CANTIDAD"},
                                          {"MED1", 9, "ALTO"},
                                          {"MED2", 9, "ANCHO"},
                                          {"MED3", 9, "LARGO"},
                                          {"TOTLIN", 10, "TOT.LINEA"},
                                          {"DATA", 10, "FECHA"}});
    // These are positions in the list above: POS, NUMCERT, TOTLIN and DATA. Adding or moving a
    // column there means changing them here.
    cols[0].readOnly = cols[1].readOnly = cols[7].readOnly = cols[8].readOnly = true;
    MedicionesDetGrid->SetDesignColumns(cols);
    MedicionesDetGrid->SetDataSource(obra.Medicert);
    MedicionesDetGrid->SetColumns(ExistingColumns(cols, obra.Medicert));
    // Lines of an issued certification are drawn apart: they were billed as they are.
    MedicionesDetGrid->Model()->CellColors = [this, &obra](data::Field &f, GridCellStyle &s) {
        const int n = obra.Medicert->fieldByName(QStringLiteral("NUMCERT")).asInteger();
        // With m_numCert 3, lines of certifications 1 and 2 are tinted whole, while those of 3
        // have just POS and TOTLIN tinted. This is colour only and does not lock a cell.
        if (n < m_numCert || f.fieldName() == QLatin1String("TOTLIN") || f.fieldName() == QLatin1String("POS"))
            s.background = palette().color(QPalette::ToolTipBase);
    };
    Paginas->addTab(MedicionesDetGrid, QStringLiteral("Medición de la Certificación "));

    MedDetPresupGrid = new DBGrid;
    MedDetPresupGrid->setObjectName(QStringLiteral("MedDetPresupGrid"));
    // A table object of its own, so that its range and position do not disturb the works module's
    // tables.
    m_presupuesto = std::make_unique<data::Table>(*obra.DBObra, QStringLiteral("MEDIC.DBF"), QStringLiteral("MedicionPresupuesto"));
    // setRange below gives values for the first four of these fields, in this order; ORDEN is left
    // free and sorts the lines within the item.
    m_presupuesto->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    // Number, line total and group subtotal as the budget window shows them.
    m_presupuesto->addCalcField(QStringLiteral("POS"), data::FieldType::String, 3);
    m_presupuesto->addCalcField(QStringLiteral("TOTLIN"), data::FieldType::Float);
    m_presupuesto->addCalcField(QStringLiteral("TOTAGRUP"), data::FieldType::String, 15);
    m_presupuesto->addCalcField(QStringLiteral("TOTALMED"), data::FieldType::Float);
    m_presupuesto->onCalcFields += [&obra](data::Dataset &ds) { obra.MedicionCalcFields(ds); };
    // Opened before m_presupuesto, whose calculated fields are needed from its own open() on. It
    // is not closed again here.
    if (!obra.MedicionAux->active())
        obra.MedicionAux->open();
    m_presupuesto->open();
    // Limits the table to this item's lines. Only the first four characters of NUMPRE count: a
    // value such as 0012A looks for budget 0012.
    m_presupuesto->setRange({c.fieldByName(QStringLiteral("NOBRA")).asString(), c.fieldByName(QStringLiteral("NUMPRE")).asString().left(4),
                             c.fieldByName(QStringLiteral("MASTER")).asString(), c.fieldByName(QStringLiteral("SUBCAP")).asString()});
    const QList<GridColumn> pres = GridColumns({{"POS", 3, "NUM"},
                                                {"DESC", 30, "DESCRIPCION"},
                                                {"CANT", 9, "UNIDADES"},
                                                {"DIM1", 9, "LONGITUD"},
                                                {"DIM2", 9, "ANCHURA"},
                                                {"DIM3", 9, "ALTURA"},
                                                {"TOTLIN", 10, "TOTAL"},
                                                {"TOTAGRUP", 12, "SUBTOTAL"}});
    MedDetPresupGrid->SetDesignColumns(pres);
    MedDetPresupGrid->SetDataSource(m_presupuesto.get());
    MedDetPresupGrid->SetColumns(ExistingColumns(pres, m_presupuesto.get()));
    MedDetPresupGrid->SetReadOnly(true);
    Paginas->addTab(MedDetPresupGrid, QStringLiteral("Medición del  Presupuesto"));
    // Both grids keep the user's columns; the dialog its size and place.
    if (DMGeneral && !DMGeneral->TituloPrograma.isEmpty()) {
        // The attributes name where each grid keeps its columns, so they come before loading.
        // Without a program title this is skipped, and the destructor saves only grids that have a
        // key.
        MedicionesDetGrid->SetIniAttributes(DMGeneral->TituloPrograma, QStringLiteral("MedicionesDetCert"));
        MedDetPresupGrid->SetIniAttributes(DMGeneral->TituloPrograma, QStringLiteral("MedicionesDetPres"));
        MedicionesDetGrid->LoadFromIniFile();
        MedDetPresupGrid->LoadFromIniFile();
    }
    // The lines' pop-up: copy the marked lines as text, or the lines to a workbook.
    Copiar = new QAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("&Copiar"), this);
    Copiar->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // Limits Ctrl+C to the lines grid, to which the action is added, so copying elsewhere in the
    // dialog keeps its usual meaning.
    Copiar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    MedicionesDetGrid->addAction(Copiar);
    connect(Copiar, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(MedicionesDetGrid->SelectedRowsText()); });
    auto *exportar = new QAction(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")), QStringLiteral("Exportar a Excel..."), this);
    connect(exportar, &QAction::triggered, this, [this] {
        try {
            ExcelBtnClick();
        } catch (const std::exception &e) {
            data::prompt().error(QString::fromUtf8(e.what()));
        }
    });
    MedicionesDetGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MedicionesDetGrid, &QWidget::customContextMenuRequested, this, [this, exportar](const QPoint &p) {
        QMenu menu(this);
        menu.addAction(Copiar);
        menu.addAction(exportar);
        menu.exec(MedicionesDetGrid->viewport()->mapToGlobal(p));
    });
    root->addWidget(Paginas, 1);

    const FilaBotones botones = filaBotones(this, "x-office-spreadsheet", QStyle::SP_FileIcon, QStringLiteral("Excel"), "ExcelBtn");
    BorrarMedBtn = botones.borrar;
    ExcelBtn = botones.propio;
    ExcelBtn->setToolTip(QStringLiteral("Exportar a Excel..."));
    AceptarBtn = botones.aceptar;
    CancelarBtn = botones.cancelar;
    root->addLayout(botones.fila);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { ejecuta([this] { accept(); }); });
    connect(BorrarMedBtn, &QPushButton::clicked, this, [this] { ejecuta([this] { BorrarMedBtnClick(); }); });
    widgets::GuardButton(BorrarMedBtn, data::Operacion::Borrar);
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ejecuta([this] { ExcelBtnClick(); }); });
    // CANTCERT is read from Certific, not summed here; a change in the lines is the cue to read it
    // again. Having the dialog as context ends the connection when it is destroyed.
    connect(obra.Medicert, &data::Dataset::changed, this, [this](data::Dataset::Change) { actualizaCantidad(); });
    actualizaCantidad();
    resize(820, 420);
    // Empty on first use, when the size set just above stands. The destructor writes the same key.
    const QByteArray lugar = ColumnLayout::OpenSettings()->value(QStringLiteral("MedicionesDetCert/Geometria")).toByteArray();
    if (!lugar.isEmpty())
        restoreGeometry(lugar);
}

TFrmMediCert::~TFrmMediCert()
{
    ColumnLayout::OpenSettings()->setValue(QStringLiteral("MedicionesDetCert/Geometria"), saveGeometry());
    for (DBGrid *g : {MedicionesDetGrid, MedDetPresupGrid})
        if (!g->IniKey().isEmpty())
            g->SaveToIniFile();
    // The grids must let go here: m_presupuesto is a member and is destroyed before QDialog
    // deletes its child widgets, so a grid still bound to it would point to a dead table.
    MedicionesDetGrid->SetDataSource(nullptr);
    MedDetPresupGrid->SetDataSource(nullptr);
}

// With Certific closed or empty the label keeps its last text, as there is no row to read.
void TFrmMediCert::actualizaCantidad()
{
    data::Table &c = *m_e.Obra().Certific;
    if (c.active() && !c.isEmpty())
        CantidadLbl->setText(QStringLiteral("Cantidad Certificada: ") +
                             data::FormatFloat(QStringLiteral("###,###,##0.00"), c.fieldByName(QStringLiteral("CANTCERT")).asFloat()));
}

// Deletes the lines numbered m_numCert and leaves those of other certifications. Lines already
// deleted stay deleted if a later one is refused.
void TFrmMediCert::BorrarMedBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la medición detallada de toda la certificación Activa ?")))
        return;
    HourglassGuard hourglass;
    data::Table &m = *m_e.Obra().Medicert;
    // Each line through its delete rule, which asks; a No ends the loop.
    for (m.first(); !m.eof();) {
        if (m.fieldByName(QStringLiteral("NUMCERT")).asInteger() != m_numCert) {
            m.next();
            continue;
        }
        try {
            m.deleteRecord();
        } catch (const data::AbortError &) {
            break;
        }
    }
}

// Exports the lines in Medicert without picking a certification, under a name built from the
// item's position: 01.02 gives Medicion_01.02.xls.
void TFrmMediCert::ExcelBtnClick()
{
    data::Table &c = *m_e.Obra().Certific;
    core::ExportToExcel(*m_e.Obra().Medicert, QStringLiteral("Medicion_") + c.fieldByName(QStringLiteral("POSPART")).asString() +
                                                  QStringLiteral(".xls"),
                        true, true);
}

// Posts the line still being edited before closing. If the post fails, the exception skips
// QDialog::accept and the dialog stays open on that line.
void TFrmMediCert::accept()
{
    data::Table &m = *m_e.Obra().Medicert;
    if (m.editing())
        m.post();
    QDialog::accept();
}

// Also reached with Esc and the window's close button, since QDialog sends both here.
void TFrmMediCert::reject()
{
    // Lines already typed stay, with their own rules; a line half typed is kept too.
    data::Table &m = *m_e.Obra().Medicert;
    if (m.editing()) {
        try {
            m.post();
        } catch (const std::exception &) {
            // A line that its rules refuse is dropped, so that the shared table is not left in
            // edit mode after the dialog closes.
            m.cancel();
        }
    }
    QDialog::reject();
}
