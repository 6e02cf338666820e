/*
 * Shows the salary advances of one worker in a child window and edits each of them in a modal
 * dialog. The worker code drives everything: a code that exists puts a range on the shared
 * advances table, attaches the grid and recomputes the total, while an unknown one detaches the
 * grid. List and dialog work on the same shared table, so pending edits are settled before the
 * range, filter or record changes. The total uses a separate cursor that the list's filter does
 * not touch. On destruction the window removes its range, filter and new-record handler from the
 * shared table.
 */
#include "workreports/ui/TFrmAnticipos.h"

#include "widgets/WindowAccess.h"
#include "data/FormatFloat.h"

#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/BarraEstadoDatos.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "report/TableDataset.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ProgramSetup.h"
#include "workreports/ReglasPersonal.h"
#include "workreports/ui/ReciboAnticipo.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// The pointer becomes null by itself when the window is destroyed, so it cannot dangle between two
// openings.
QPointer<TFrmAnticipos> FrmAnticipos;

using widgets::FormRows;

namespace {

// In calendar order: position plus one is the month number stored in MESDTO, so "Enero" at 0 is
// month 1 and "Diciembre" at 11 is month 12.
const QStringList kMeses = {QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
                            QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
                            QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
                            QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

} // namespace

// Held in a replaceable function so the display step can be exchanged. The preview runs modally,
// which keeps the caller's report alive until it closes.
std::function<void(report::Report &, QWidget *)> TFrmEntradaAnticipo::VistaPrevia = [](report::Report &r, QWidget *parent) {
    report::ReportPreview preview(&r, parent);
    preview.exec();
};

// Also replaceable: NouApuntClick goes through it instead of calling exec directly, and treats an
// empty function as a cancelled dialog.
std::function<int(TFrmEntradaAnticipo &)> TFrmAnticipos::EjecutaEntrada = [](TFrmEntradaAnticipo &d) { return d.exec(); };

// Opens the window, on a given worker if a code is passed. Without one, the cursor goes to the
// code box, except in a window already fixed to a worker, whose box is disabled. Returns null when
// there is no area to hold it.
TFrmAnticipos *MuestraAnticipos(QMdiArea *area, TDMGeneral &dm, const QString &codigo)
{
    if (!area)
        return nullptr;
    TFrmAnticipos *w = ShowMdiChild(area, FrmAnticipos, dm);
    if (!codigo.trimmed().isEmpty())
        w->FijaTrabajador(codigo);
    else if (w->CodiPersonal->isEnabled())
        w->CodiPersonal->setFocus();
    return w;
}

// Binds the fields to the current record of the shared advances, so the caller must place the
// table on the right record, or append one, beforehand. The month is the exception: it is a plain
// combo, and its value reaches the record only through GuardaAnticipo.
TFrmEntradaAnticipo::TFrmEntradaAnticipo(TDMGeneral &dm, QWidget *parent) : QDialog(parent, Qt::Tool), Dm(dm)
{
    setWindowTitle(QStringLiteral("Datos de Anticipo"));
    setObjectName(QStringLiteral("FrmEntradaAnticipo"));
    data::Dataset *a = dm.Anticipos;
    auto *lay = new QVBoxLayout(this);
    FormRows form(a, this);
    form.Add({QStringLiteral("Fecha Anticipo : "), QStringLiteral("DATA")});
    form.Add({QStringLiteral("Concepto "), QStringLiteral("DESC"), 40});
    a->fieldByName(QStringLiteral("IMPORTE")).setDisplayFormat(QStringLiteral("###,###,##0.00"));
    form.Add({QStringLiteral("Importe Anticipo "), QStringLiteral("IMPORTE"), 12});
    lay->addLayout(form.Grid());
    // Must come before the year control is created: it reaches the numeric editors existing so
    // far, and the year needs a format without grouping or decimals.
    for (DBEditNum *e : this->findChildren<DBEditNum *>())
        e->SetDisplayFormat(QStringLiteral(",0.00"));
    auto *dto = new QGroupBox(QStringLiteral(" A Descontar en ... "), this);
    auto *dl = new QHBoxLayout(dto);
    QWidget *anyo = widgets::FieldControl(a, QStringLiteral("ANYDTO"), 5, dto);
    // A year reads as one: "2027", never grouped as a quantity.
    if (auto *num = qobject_cast<DBEditNum *>(anyo))
        num->SetDisplayFormat(QStringLiteral("0"));
    dl->addWidget(anyo);
    MesDescuento = new QComboBox(dto);
    MesDescuento->addItems(kMeses);
    dl->addWidget(MesDescuento);
    dl->addStretch();
    lay->addWidget(dto);
    auto *botones = new QHBoxLayout;
    JustificanteBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print-preview"), QStyle::SP_FileDialogContentsView),
                                      QStringLiteral("&Justificante"), this);
    AceptarBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    CancelarBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                  QStringLiteral("&Cancelar"), this);
    AceptarBtn->setDefault(true);
    botones->addWidget(JustificanteBtn);
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    lay->addLayout(botones);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(JustificanteBtn, &QPushButton::clicked, this, [this] { JustificanteBtnClick(); });
    const int mes = a->active() ? (*a)[QStringLiteral("MESDTO")].asInteger() : 0;
    // A stored 4 selects position 3, "Abril". A month outside 1 to 12, such as the 0 of an empty
    // field, falls back to "Enero".
    MesDescuento->setCurrentIndex(mes >= 1 && mes <= 12 ? mes - 1 : 0);
}

void TFrmEntradaAnticipo::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Goes through the button so that Escape and "&Cancelar" follow one path.
        CancelarBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Saves the advance first and prints afterwards, because the voucher reads the table through its
// own cursors and would not find unsaved values. An exception in either step ends the action, so a
// failed save prints nothing.
void TFrmEntradaAnticipo::JustificanteBtnClick()
{
    data::Dataset &a = *Dm.Anticipos;
    HourglassGuard wait;
    RunDataAction([&] {
        // The voucher is of the advance as saved: the month chosen goes with it.
        workreports::GuardaAnticipo(a, MesDescuento->currentIndex() + 1);
        if (a.isEmpty())
            return;
        // The record number identifies the advance, since worker and date can be shared by
        // several.
        ImprimeReciboAnticipo(Dm, a[QStringLiteral("CODI")].asString(), a.recNo(), this, VistaPrevia);
    });
}

// Builds the window and hooks it to the shared advances table. No worker is chosen here: the grid
// receives its data in CodiPersonalChange.
TFrmAnticipos::TFrmAnticipos(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), Dm(dm)
{
    setWindowTitle(QStringLiteral("Control de Anticipos de Personal"));
    setObjectName(QStringLiteral("FrmAnticipos"));
    data::Table *a = dm.Anticipos;
    // Second cursor on the same file, used only for the total, so summing moves neither the grid's
    // record nor depends on its filter.
    m_loc = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("ANTICIP.dbf"), QStringLiteral("LocAnticipos"));
    m_loc->setIndexFieldNames(QStringLiteral("CODI;DATA"));
    m_loc->open();

    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    CodiPersonal = new QLineEdit(this);
    CodiPersonal->setMaxLength(5);
    CodiPersonal->setFixedWidth(CodiPersonal->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    BuscaPersonalBtn = widgets::IconButton({QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                            QStringLiteral("Búsqueda de Personal"), [this] { BuscaPersonal(); }},
                                           this);
    NomPersonal = new QLabel(this);
    NomPersonal->setVisible(false);
    QFont negrita = NomPersonal->font();
    negrita.setBold(true);
    NomPersonal->setFont(negrita);
    arriba->addWidget(widgets::BuddyLabel(QStringLiteral("Código "), CodiPersonal, this));
    arriba->addWidget(CodiPersonal);
    arriba->addWidget(BuscaPersonalBtn);
    arriba->addWidget(NomPersonal);
    arriba->addStretch();
    lay->addLayout(arriba);

    ControlPersonalGrd = new DBGrid(this);
    QList<GridColumn> cols = GridColumns({{"DATA", 12, "FECHA"}, {"DESC", 60, "DESCRIPCION"}, {"IMPORTE", 14, "IMPORTE"},
                                          {"DESCONT", 3, "DT."}, {"ANYDTO", 6, "AÑO"}, {"MESDTO", 4, "MES"}});
    // Position 3 is DESCONT, the deducted flag; moving the columns means moving this index.
    cols[3].checkBox = true;
    ControlPersonalGrd->SetDesignColumns(cols);
    ControlPersonalGrd->SetReadOnly(true);
    ControlPersonalGrd->SetShowFooter(true);
    ControlPersonalGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The menu consists of the actions added to the grid, in the order of the addAction calls.
    ControlPersonalGrd->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *nuevo = new QAction(widgets::ThemeIcon(QStringLiteral("document-new"), QStyle::SP_FileIcon), QStringLiteral("&Nuevo"), ControlPersonalGrd);
    nuevo->setToolTip(QStringLiteral("Nuevo Registro"));
    nuevo->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // Limits Ctrl+N to the grid and its children, so it does not fire while the code box has the
    // focus.
    nuevo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(nuevo, &QAction::triggered, this, [this] {
        if (ExigePermiso(data::Operacion::Anadir))
            NouApuntClick(true);
    });
    widgets::GuardAction(nuevo, this, data::Operacion::Anadir);
    auto *borrar = new QAction(widgets::ThemeIcon(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), QStringLiteral("&Borrar"), ControlPersonalGrd);
    borrar->setToolTip(QStringLiteral("Borrar Registro"));
    widgets::GuardAction(borrar, this, data::Operacion::Borrar);
    connect(borrar, &QAction::triggered, this, [this] {
        if (!ExigePermiso(data::Operacion::Borrar))
            return;
        RunDataAction([this] {
            // With no data source the grid shows no worker, yet the shared table may still stand
            // on somebody's record. Without this test the deletion would remove an advance the
            // user cannot see.
            if (ControlPersonalGrd->DataSource() && !Dm.Anticipos->isEmpty())
                Dm.Anticipos->deleteRecord();
        });
        ActualizaTotal();
    });
    ControlPersonalGrd->addAction(nuevo);
    ControlPersonalGrd->addAction(borrar);
    // Which advances the list shows, by their deduction state; the footer's total always counts
    // every advance of the worker.
    auto *separador = new QAction(ControlPersonalGrd);
    separador->setSeparator(true);
    ControlPersonalGrd->addAction(separador);
    auto *vista = new QActionGroup(this);
    const struct {
        const char *texto;
        Mostrar modo;
    } modos[] = {{"Mostrar Todo...", Mostrar::Todo},
                 {"&Mostrar Sólo Pendientes...", Mostrar::Pendientes},
                 {"Mostrar &Descontados...", Mostrar::Descontados}};
    for (const auto &m : modos) {
        // The literals are narrow strings with accented letters, hence the explicit UTF-8
        // conversion.
        auto *accion = new QAction(QString::fromUtf8(m.texto), vista);
        accion->setObjectName(QStringLiteral("Mostrar%1").arg(int(m.modo)));
        accion->setCheckable(true);
        accion->setChecked(m.modo == m_mostrar);
        const Mostrar modo = m.modo;
        connect(accion, &QAction::triggered, this, [this, modo] { FiltraAnticipos(modo); });
        ControlPersonalGrd->addAction(accion);
    }
    lay->addWidget(ControlPersonalGrd, 1);
    connect(ControlPersonalGrd, &QAbstractItemView::doubleClicked, this, [this] { NouApuntClick(false); });

    auto *abajo = new QHBoxLayout;
    ImprimirBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogYesButton), QStringLiteral("&Imprimir"), this);
    // The labour-cost reports of the catalogue, on the worker of the window.
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] {
        // The printing service is a function that may be empty; the button then does nothing, as
        // it does when no worker is set.
        const auto &imprime = core::servicios().informes.imprimePersonal;
        if (imprime && !m_codigo.trimmed().isEmpty())
            imprime(this, 5, m_codigo);
    });
    CerrarBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar"), this);
    CerrarBtn->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { widgets::CloseWindow(this); });
    abajo->addWidget(ImprimirBtn);
    abajo->addStretch();
    abajo->addWidget(CerrarBtn);
    lay->addLayout(abajo);
    BarraEstado = new BarraEstadoDatos(a, this);
    lay->addWidget(BarraEstado);

    // While the window lives, a new advance is of its worker.
    m_nuevo = a->onNewRecord.add([this](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("CODI")).setAsString(m_codigo);
        ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(QDate::currentDate());
        ds.fieldByName(QStringLiteral("IMPORTE")).setAsFloat(0);
        ds.fieldByName(QStringLiteral("DESCONT")).setAsBoolean(false);
    });
    connect(a, &data::Dataset::changed, this, [this](data::Dataset::Change) { BarraEstado->Actualiza(); });
    connect(CodiPersonal, &QLineEdit::textChanged, this, [this] { CodiPersonalChange(); });
    connect(CodiPersonal, &QLineEdit::editingFinished, this, [this] { CodiPersonalExit(); });
    SetDataSource(a);
    AddEditDataset(a);
    SearchHandler = [this] { BuscaPersonal(); };
}

// The handler goes first, because it would otherwise call into a destroyed window. The grid is
// detached next, so it does not display the whole table while the range and filter are being
// lifted.
TFrmAnticipos::~TFrmAnticipos()
{
    data::Table *a = Dm.Anticipos;
    a->onNewRecord.remove(m_nuevo);
    ControlPersonalGrd->SetDataSource(nullptr);
    // The shared advances are given back whole.
    RunDataAction([a] {
        if (a->active()) {
            // Leaves any edit state before the range and filter change under the current record.
            a->checkBrowseMode();
            a->cancelRange();
            a->setFiltered(false);
            a->setFilterCallback(nullptr);
        }
    });
}

// Fixes the window to one worker. A code such as "42" is padded to "00042", the five-character
// form also used when the user leaves the box.
void TFrmAnticipos::FijaTrabajador(const QString &codi)
{
    CodiPersonal->setText(core::PadZeros(codi.trimmed(), 5));
    // Setting the text already runs this through textChanged, but only when the text differs. The
    // direct call covers a box that held the same code, and repeating it merely reloads the same
    // worker.
    CodiPersonalChange();
    // Opened on one worker: the window stays on it.
    BuscaPersonalBtn->setVisible(false);
    CodiPersonal->setEnabled(false);
}

void TFrmAnticipos::BuscaPersonal()
{
    // The search handler can still be invoked when the button is hidden, so a fixed window refuses
    // here.
    if (!CodiPersonal->isEnabled())
        return;
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Personal"), *Dm.PersonalAux,
                                   GridColumns({{"CODI", 5, "CODIGO"}, {"LLIN1", 20, "1er. APELLIDO"}, {"LLIN2", 20, "2º APELLIDO"},
                                                {"NOM", 20, "NOMBRE"}}),
                                   QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"));
    if (c.isValid())
        CodiPersonal->setText(c.toString());
}

// Runs on every change of the text, typed or set by code. It looks the code up, then either drops
// the previous worker or moves the shared table to the new one. Incomplete codes are normal here
// and raise no message; that is left to CodiPersonalExit.
void TFrmAnticipos::CodiPersonalChange()
{
    const QString codi = CodiPersonal->text().trimmed();
    QString nombre;
    bool existe = false;
    RunDataAction([&] {
        data::Dataset &pa = *Dm.PersonalAux;
        // The lookup changes the index and position of a shared dataset, so the guard is taken
        // before either.
        data::CursorGuard keep(pa);
        pa.setIndexFieldNames(QStringLiteral("CODI"));
        existe = !codi.isEmpty() && pa.findKey({codi});
        if (existe)
            nombre = pa[QStringLiteral("NOMCOMPLETO")].asString();
    });
    if (!existe) {
        // Not a worker (yet): the previous worker's advances are not shown under this code.
        if (!m_codigo.isEmpty() && codi != m_codigo) {
            m_codigo.clear();
            ControlPersonalGrd->SetDataSource(nullptr);
            NomPersonal->setVisible(false);
            ActualizaTotal();
        }
        return;
    }
    // Pending edits belong to the previous worker, so they are settled while m_codigo still names
    // that worker. If the user declines, nothing below runs.
    if (!ConfirmPendingEdits())
        return;
    m_codigo = codi;
    NomPersonal->setText(nombre);
    NomPersonal->setVisible(true);
    RunDataAction([&] {
        data::Table &a = *Dm.Anticipos;
        a.checkBrowseMode();
        // The range is given on CODI, so the index must begin with that field; DATA then orders
        // the worker's advances by date.
        a.setIndexFieldNames(QStringLiteral("CODI;DATA"));
        a.setRange({codi});
        // The current view is applied again because the filter may not have been set yet: a view
        // chosen with no worker is only remembered.
        AplicaMostrar();
        a.first();
    });
    ControlPersonalGrd->SetDataSource(Dm.Anticipos);
    ActualizaTotal();
}

// Completes and validates the code when editing ends. Returns true only for an existing worker; an
// empty code just beeps.
bool TFrmAnticipos::CodiPersonalExit()
{
    QString codi = CodiPersonal->text().trimmed();
    if (codi.isEmpty()) {
        QApplication::beep();
        return false;
    }
    codi = core::PadZeros(codi, 5);
    // "7" becomes "00007", and setting it runs CodiPersonalChange, which loads the worker. An
    // unchanged text was already handled while typing.
    if (codi != CodiPersonal->text())
        CodiPersonal->setText(codi);
    if (Dm.PersonalAux->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("CODI")).toString().isEmpty()) {
        data::prompt().error(QStringLiteral("El trabajador no existe"), QStringLiteral("Error de Dtos"));
        CodiPersonal->clear();
        CodiPersonal->setFocus();
        return false;
    }
    return true;
}

// Edits the current advance, or appends one when asked to or when the list is empty, so a double
// click on an empty list creates the first. Nothing happens without a worker. The record is
// prepared before the dialog is built, because its controls bind to it.
void TFrmAnticipos::NouApuntClick(bool nuevo)
{
    if (m_codigo.isEmpty())
        return;
    data::Table &a = *Dm.Anticipos;
    if (!RunDataAction([&] {
            a.checkBrowseMode();
            if (nuevo || a.isEmpty())
                a.append();
        }))
        return;
    TFrmEntradaAnticipo dlg(Dm, this);
    if (a.state() == data::DatasetState::Insert) {
        RunDataAction([&] { workreports::DeduccionAnticipoNuevo(a, QDate::currentDate()); });
        // The dialog picked its month before the default deduction was filled in, so the combo is
        // set again from the record. Month 1 is position 0.
        dlg.MesDescuento->setCurrentIndex(a[QStringLiteral("MESDTO")].asInteger() - 1);
    }
    const int r = EjecutaEntrada ? EjecutaEntrada(dlg) : QDialog::Rejected;
    if (r == QDialog::Accepted) {
        // A save that fails is cancelled, so the shared table is not left in edit state once the
        // dialog is gone.
        if (!RunDataAction([&] { workreports::GuardaAnticipo(a, dlg.MesDescuento->currentIndex() + 1); }))
            RunDataAction([&] { a.cancel(); });
    } else {
        RunDataAction([&] {
            // The voucher button may have saved the advance already; then there is no edit left to
            // cancel and the saved record stays.
            if (a.editing())
                a.cancel();
        });
    }
    ActualizaTotal();
}

// Turns m_mostrar into the filter of the shared table. It neither settles edits nor repositions
// the cursor; its callers do both around it.
void TFrmAnticipos::AplicaMostrar()
{
    data::Table &a = *Dm.Anticipos;
    if (m_mostrar == Mostrar::Todo) {
        a.setFiltered(false);
        a.setFilterCallback(nullptr);
        return;
    }
    const bool descontados = m_mostrar == Mostrar::Descontados;
    // The flag is captured by value because the callback outlives this function. One comparison
    // serves both views: true keeps the deducted advances, false the pending ones.
    a.setFilterCallback([descontados](data::Dataset &ds) {
        return ds.fieldByName(QStringLiteral("DESCONT")).asBoolean() == descontados;
    });
    a.setFiltered(true);
}

void TFrmAnticipos::FiltraAnticipos(Mostrar modo)
{
    if (modo == m_mostrar || !ConfirmPendingEdits())
        return;
    m_mostrar = modo;
    // With no worker loaded the choice is only stored; CodiPersonalChange applies it to the next
    // one.
    if (m_codigo.isEmpty())
        return;
    RunDataAction([this] {
        Dm.Anticipos->checkBrowseMode();
        AplicaMostrar();
        Dm.Anticipos->first();
    });
}

// Recomputes the footer after anything that can alter the sum: a change of worker, an edit or a
// deletion. Without a worker the footer is blank.
void TFrmAnticipos::ActualizaTotal()
{
    QString texto;
    if (!m_codigo.isEmpty()) {
        double total = 0;
        // A sum cut short is not the total: the footer says it could not be summed.
        if (RunDataAction([&] {
                // Changes are made through the shared table, so this separate cursor is reloaded
                // before summing.
                m_loc->refresh();
                total = workreports::TotalAnticipos(*m_loc, m_codigo);
            }))
            texto = data::FormatFloat(QStringLiteral("###,###,##0.00"), total);
        else
            texto = QStringLiteral("Error al sumar");
    }
    ControlPersonalGrd->Model()->SetFooterValue(QStringLiteral("IMPORTE"), texto);
}

void TFrmAnticipos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        widgets::CloseWindow(this);
        return;
    }
    // Restricted to the grid's focus, so Insert keeps its usual effect in the code box.
    if (e->key() == Qt::Key_Insert && ControlPersonalGrd->hasFocus()) {
        NouApuntClick(true);
        return;
    }
    if (e->key() == Qt::Key_F3 && CodiPersonal->hasFocus()) {
        BuscaPersonal();
        return;
    }
    TMdiChild::keyPressEvent(e);
}
