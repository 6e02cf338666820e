/*
 * Shows one worker's report lines for a month and works out what he is to be paid. EligeTrabajador
 * checks the code and CalendariChange loads the month into m_mes and narrows m_lineas to the same
 * days. From there m_mes is the single source of the figures: muestra writes it to the controls,
 * and Recalcula copies the edited rates back into it and calls muestra again. m_codigo, m_anyo and
 * m_mesNum record what is loaded, and m_cargando keeps the controls' own signals from being taken
 * for typing. Printing uses that loaded worker and month, not the text in the code box.
 */
#include "workreports/ui/TFrmControlPersonal.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/TFrmMain.h"
#include "core/PimbrelText.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/PersonnelReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "workreports/ReglasComun.h"
#include "workreports/ui/TFrmPartes.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFrmControlPersonal> FrmControlPersonal;

namespace {

const QString kFormato = QStringLiteral("###,##0.00");

// The minimum width is measured on a six-digit amount with its separators, so the totals keep
// their columns as the figures change.
QLabel *cifra(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("0,00"), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("999.999,99")) + 12);
    return l;
}

// The Spanish locale gives a decimal comma. The box holds two decimals within 0 to 9999999, and
// Recalcula reads the rates back from it, so a rate of 12.346 returns as 12.35.
QDoubleSpinBox *precio(QWidget *parent)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    s->setRange(0, 9999999);
    s->setDecimals(2);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    s->setAlignment(Qt::AlignRight);
    return s;
}

QString f2(double v)
{
    return data::FormatFloat(kFormato, v);
}

} // namespace

TFrmControlPersonal::TFrmControlPersonal(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmControlPersonal"));
    setWindowTitle(QStringLiteral("Control de Coste - Personal"));
    // Closing destroys the window, and the QPointer FrmControlPersonal then becomes null by
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    using data::FieldType;
    m_lineas = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("PartePersonal.dbf"), QStringLiteral("ControlPersonal"));
    // The ranges set on this table are keys of worker code and date in that order, so they depend
    // on this index.
    m_lineas->setIndexFieldNames(QStringLiteral("CODI;DATA"));
    // The lines store only codes. The works' name is found by matching NOBRA with NUMP, and the
    // work description and the invoiced mark by matching NUMPART in ContadorPartes.
    m_lineas->addLookupField(QStringLiteral("DENOM"), FieldType::String, 50, QStringLiteral("NOBRA"), *dm.DenomObras,
                             QStringLiteral("NUMP"), QStringLiteral("DENOM"));
    m_lineas->addLookupField(QStringLiteral("TRABAJO"), FieldType::Memo, 0, QStringLiteral("NUMPART"), *dm.ContadorPartes,
                             QStringLiteral("NUMPART"), QStringLiteral("DESCTREB"));
    m_lineas->addLookupField(QStringLiteral("FACT"), FieldType::Boolean, 0, QStringLiteral("NUMPART"), *dm.ContadorPartes,
                             QStringLiteral("NUMPART"), QStringLiteral("FACT"));
    m_lineas->addCalcField(QStringLiteral("TOTHORAS"), FieldType::Float);
    // Computed for each line and not stored: 8 normal hours and 1.5 extra ones show as 9.5.
    m_lineas->onCalcFields += [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("TOTHORAS"))
            .setAsFloat(ds.fieldByName(QStringLiteral("CANTHN")).asFloat() + ds.fieldByName(QStringLiteral("CANTHE")).asFloat());
    };
    RunDataAction([this] {
        m_lineas->open();
        // A control character as the worker code leaves the range without lines until a worker is
        // chosen; otherwise the open table would hold everybody's.
        m_lineas->setRange({QStringLiteral("\x01")});
    });

    CodiPersonal = new QLineEdit(this);
    CodiPersonal->setMaxLength(5);
    CodiPersonal->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000000")) + 12);
    BuscaPersonalBtn = new QToolButton(this);
    BuscaPersonalBtn->setIcon(IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    BuscaPersonalBtn->setToolTip(QStringLiteral("Búsqueda de Personal (F3)"));
    NomPersonal = new QLabel(this);
    QFont negrita = NomPersonal->font();
    negrita.setBold(true);
    NomPersonal->setFont(negrita);
    NomPersonal->hide();
    auto *cab = new QHBoxLayout;
    cab->addWidget(Etiqueta(QStringLiteral("Código "), CodiPersonal, this));
    cab->addWidget(CodiPersonal);
    cab->addWidget(BuscaPersonalBtn);
    cab->addWidget(NomPersonal, 1);

    Calendari = new QCalendarWidget(this);
    Calendari->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    Calendari->setSelectedDate(QDate::currentDate());
    Calendari->setMaximumWidth(300);
    TrabajoMemo = new QPlainTextEdit(this);
    TrabajoMemo->setReadOnly(true);
    auto *izq = new QVBoxLayout;
    izq->addWidget(Calendari);
    izq->addWidget(new QLabel(QStringLiteral("Trabajo Realizado"), this));
    izq->addWidget(TrabajoMemo, 1);

    ControlPersonalGrd = new DBGrid(this);
    ControlPersonalGrd->SetDesignColumns(GridColumns({{"DATA", 11, "FECHA"},
                                                      {"NUMPART", 11, "NUM.PARTE"},
                                                      {"TIPO", 2, "T"},
                                                      {"NOBRA", 10, "OBRA"},
                                                      {"NUMPRE", 6, "N.PRS."},
                                                      {"DENOM", 36, "DENOMINACION"},
                                                      {"CANTHN", 10, "H.NORM."},
                                                      {"CANTHE", 10, "H.EXTRA"},
                                                      {"TOTHORAS", 13, "TOTAL HORAS"},
                                                      {"NOTALIN", 30, "NOTAS"}}));
    ControlPersonalGrd->SetReadOnly(true);
    // The report number turns red when the report is invoiced, and the date turns dark red on
    // Saturday or Sunday, days 6 and 7 of dayOfWeek(). The two tests look at different columns, so
    // one line can show both colours.
    ControlPersonalGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.fieldName() == QLatin1String("NUMPART") && m_lineas->fieldByName(QStringLiteral("FACT")).asBoolean()) {
            s.background = Qt::red;
            s.foreground = Qt::white;
        } else if (f.fieldName() == QLatin1String("DATA") && f.asDate().isValid() && f.asDate().dayOfWeek() >= 6) {
            s.background = QColor(128, 0, 0);
            s.foreground = Qt::white;
        }
    };

    TotHNLbl = cifra(this);
    TotalHNLbl = cifra(this);
    TotHELbl = cifra(this);
    TotalHExtLbl = cifra(this);
    TotHorasLbl = cifra(this);
    TotaHorasLbl = cifra(this);
    Dietas = cifra(this);
    TotDietaLbl = cifra(this);
    AnticiposLbl = cifra(this);
    TotaCobrarLbl = cifra(this);
    QFont grande = TotaCobrarLbl->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    TotaCobrarLbl->setFont(grande);
    ValorHNEdt = precio(this);
    ValHExtEdt = precio(this);
    PrecioDieta = precio(this);
    PrecioDieta->setReadOnly(true);
    MejorasEdt = precio(this);
    CalculHNChk = new QCheckBox(QStringLiteral("Calcular Horas Normales"), this);
    auto *totales = new QGridLayout;
    int fila = 0;
    // Adds one row of the totals: label, quantity, rate and amount. A null widget leaves its cell
    // empty so that the columns stay aligned, and fila moves on each time, which puts the check
    // box below in the row after the last line.
    auto linea = [&](const QString &texto, QWidget *a, QWidget *b, QWidget *c) {
        totales->addWidget(new QLabel(texto, this), fila, 0);
        if (a)
            totales->addWidget(a, fila, 1);
        if (b)
            totales->addWidget(b, fila, 2);
        if (c)
            totales->addWidget(c, fila, 3);
        ++fila;
    };
    linea(QStringLiteral("Total Horas "), TotHNLbl, ValorHNEdt, TotalHNLbl);
    linea(QStringLiteral("Total Horas Extras"), TotHELbl, ValHExtEdt, TotalHExtLbl);
    linea(QStringLiteral("Total Horas "), TotHorasLbl, nullptr, TotaHorasLbl);
    linea(QStringLiteral("Dietas"), Dietas, PrecioDieta, TotDietaLbl);
    linea(QStringLiteral("Anticipos"), nullptr, nullptr, AnticiposLbl);
    linea(QStringLiteral("Fijo Mensual"), nullptr, MejorasEdt, nullptr);
    totales->addWidget(CalculHNChk, fila, 1, 1, 2);
    auto *cobrar = new QGroupBox(QStringLiteral(" TOTAL A COBRAR "), this);
    auto *cl = new QHBoxLayout(cobrar);
    cl->addWidget(TotaCobrarLbl);
    totales->addWidget(cobrar, 0, 4, 4, 1);
    totales->setColumnStretch(5, 1);

    CerrarBtn = new QPushButton(IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar..."), this);
    CerrarBtn->setDefault(true);
    ImprimirBtn = new QPushButton(IconoTema(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton), QStringLiteral("&Imprimir"), this);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(ImprimirBtn);
    abajo->addWidget(CerrarBtn);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(ControlPersonalGrd, 1);
    derecha->addLayout(totales);
    auto *cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izq);
    cuerpo->addLayout(derecha, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cab);
    lay->addLayout(cuerpo, 1);
    lay->addLayout(abajo);

    // There is nothing to price before a worker is loaded; from then on muestra decides which of
    // these boxes are open.
    ValorHNEdt->setEnabled(false);
    ValHExtEdt->setEnabled(false);
    MejorasEdt->setEnabled(false);
    // editingFinished also comes when the focus leaves the box. An empty code is ignored, and so
    // is a move to the close button, so a half-typed code does not raise an error on the way out.
    connect(CodiPersonal, &QLineEdit::editingFinished, this, [this] {
        if (CodiPersonal->text().trimmed().isEmpty() || focusWidget() == CerrarBtn)
            return;
        EligeTrabajador(CodiPersonal->text());
    });
    connect(BuscaPersonalBtn, &QToolButton::clicked, this, [this] {
        const QVariant code = BuscaCodigo(this, QStringLiteral("Búsqueda de Personal"), *m_dm.PersonalAux,
                                          GridColumns({{"CODI", 5, "CODIGO"},
                                                       {"LLIN1", 20, "1er. APELLIDO"},
                                                       {"LLIN2", 20, "2º APELLIDO"},
                                                       {"NOM", 20, "NOMBRE"}}),
                                          QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"));
        if (code.isValid())
            EligeTrabajador(code.toString());
    });
    // Only a click on a day loads data. Paging the calendar to another month changes nothing until
    // a day in it is clicked.
    connect(Calendari, &QCalendarWidget::clicked, this, [this] { CalendariChange(); });
    // valueChanged fires for setValue as well as for typing, so muestra would set off Recalcula
    // halfway through its own work if m_cargando did not hold it back.
    for (QDoubleSpinBox *s : {ValorHNEdt, ValHExtEdt, MejorasEdt})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { Recalcula(); });
    connect(CalculHNChk, &QCheckBox::toggled, this, [this] { Recalcula(); });
    connect(ControlPersonalGrd, &QAbstractItemView::doubleClicked, this, [this] { AbreLinea(); });
    // The memo follows the current line of the grid. The text starts out empty, so a month without
    // lines clears what the previous one left.
    connect(m_lineas.get(), &data::Dataset::changed, this, [this](data::Dataset::Change) {
        QString t;
        RunDataAction([&] {
            if (!m_lineas->isEmpty() && !m_lineas->eof())
                t = m_lineas->fieldByName(QStringLiteral("TRABAJO")).asString();
        });
        TrabajoMemo->setPlainText(t);
    });
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { Imprimir(); });
    // Inside the MDI area the frame around this widget is what has to be closed; closing the
    // widget alone would leave the frame behind.
    connect(CerrarBtn, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    // The grid gets its data from CalendariChange, once the first month has been loaded.
    ControlPersonalGrd->SetDataSource(nullptr);
}

// The members are destroyed before the base class deletes the child widgets, so the grid has to
// let go of m_lineas here while the table still exists. m_cerrando turns away any late signal,
// such as the code box losing the focus, that would start a new load.
TFrmControlPersonal::~TFrmControlPersonal()
{
    m_cerrando = true;
    ControlPersonalGrd->SetDataSource(nullptr);
}

// Makes a worker current only after finding him. An unknown code clears the box and returns before
// m_codigo or the month is touched, so the worker loaded earlier stays loaded.
void TFrmControlPersonal::EligeTrabajador(const QString &codigo)
{
    if (m_cerrando)
        return;
    QString code = codigo.trimmed();
    // Short codes are filled up with zeros to five characters, the most the box accepts: a
    // two-character code gets three zeros. An empty one is left as it is.
    if (!code.isEmpty() && code.size() < 5)
        code = core::PadZeros(code, 5);
    workreports::ControlMes c;
    RunDataAction([&] { c = workreports::CalculaControlPersonal(m_dm, code, Calendari->selectedDate().year(), Calendari->selectedDate().month()); });
    if (!c.existe) {
        data::prompt().error(QStringLiteral("El trabajador no existe"), data::caption::ErrorDatos);
        CodiPersonal->clear();
        CodiPersonal->setFocus();
        return;
    }
    CodiPersonal->setText(code);
    m_codigo = code;
    m_anyo = 0;   // another worker: his month is loaded whatever month was shown
    CalendariChange();
}

// Loads the month of the selected day for the current worker, and does nothing while none has been
// chosen. The day itself does not matter, only its month and year.
void TFrmControlPersonal::CalendariChange()
{
    if (m_cerrando)
        return;
    if (m_codigo.isEmpty())
        return;
    const QDate d = Calendari->selectedDate();
    // Clicking from the 3rd to the 17th of one month is not a change, so rates typed by the user
    // survive it. EligeTrabajador sets m_anyo to 0, a year no valid QDate has, which makes this
    // true for a newly chosen worker.
    const bool otroMes = d.year() != m_anyo || d.month() != m_mesNum;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    workreports::ControlMes c;
    RunDataAction([&] { c = workreports::CalculaControlPersonal(m_dm, m_codigo, d.year(), d.month()); });
    if (!otroMes) {
        // The month shown keeps its figures; only the advances and the total are read again.
        m_mes.anticipos = c.anticipos;
    } else {
        m_mes = c;
        m_anyo = d.year();
        m_mesNum = d.month();
        RunDataAction([&] {
            data::ControlsGuard quiet(*m_lineas);
            // The last day is found by going one month on and one day back, which copes with any
            // month length: from 1 February 2024 to 1 March, then back to 29 February.
            const QDate primero(d.year(), d.month(), 1);
            m_lineas->setRange({m_codigo, primero}, {m_codigo, primero.addMonths(1).addDays(-1)});
            m_lineas->first();
        });
        ControlPersonalGrd->SetDataSource(m_lineas.get());
    }
    muestra();
    QApplication::restoreOverrideCursor();
}

// Writes m_mes to the controls in two stages: first the editable values, under m_cargando, then
// the amounts, which Importes works out again from those same values.
void TFrmControlPersonal::muestra()
{
    m_cargando = true;
    NomPersonal->setText(m_mes.nombre);
    NomPersonal->setVisible(m_mes.existe);
    ValorHNEdt->setValue(m_mes.precioNormal);
    ValHExtEdt->setValue(m_mes.precioExtra);
    PrecioDieta->setValue(m_mes.precioDieta);
    MejorasEdt->setValue(m_mes.fijo);
    CalculHNChk->setChecked(m_mes.calculaNormales);
    // A worker paid only by hours always has his normal hours paid.
    CalculHNChk->setEnabled(!m_mes.soloHoras);
    // The normal rate can be edited only while normal hours are being paid, and the fixed monthly
    // amount only for payment type "1".
    ValorHNEdt->setEnabled(m_mes.calculaNormales);
    ValHExtEdt->setEnabled(m_mes.existe);
    MejorasEdt->setEnabled(m_mes.tipoPago == QLatin1String("1"));
    m_cargando = false;
    // Has to come before the labels below, which read the amounts and the total from m_mes.
    workreports::Importes(m_mes);
    TotHNLbl->setText(f2(m_mes.horas.normales));
    TotHELbl->setText(f2(m_mes.horas.extras));
    TotHorasLbl->setText(f2(m_mes.horas.normales + m_mes.horas.extras));
    Dietas->setText(f2(m_mes.horas.dietas));
    TotalHNLbl->setText(f2(m_mes.importeNormales.toDouble()));
    TotalHExtLbl->setText(f2(m_mes.importeExtras.toDouble()));
    // The two amounts are added in their own type and turned into a double only for display.
    TotaHorasLbl->setText(f2((m_mes.importeNormales + m_mes.importeExtras).toDouble()));
    TotDietaLbl->setText(data::FormatFloat(QStringLiteral("##0.00"), m_mes.importeDietas.toDouble()));
    AnticiposLbl->setText(f2(m_mes.anticipos.toDouble()));
    TotaCobrarLbl->setText(f2(m_mes.total.toDouble()));
}

// Takes over every editable value at once, whichever control changed, and lets muestra recompute
// and redraw. It ignores the changes muestra makes itself and those made with no worker loaded.
void TFrmControlPersonal::Recalcula()
{
    if (m_cargando || !m_mes.existe)
        return;
    m_mes.precioNormal = ValorHNEdt->value();
    m_mes.precioExtra = ValHExtEdt->value();
    m_mes.fijo = MejorasEdt->value();
    m_mes.calculaNormales = CalculHNChk->isChecked();
    muestra();
}

// Opens the report that the current line belongs to. When AbreParte does not open it, the user is
// offered the deletion of the line instead, and both the right to delete and a Yes are needed for
// that.
void TFrmControlPersonal::AbreLinea()
{
    if (m_lineas->isEmpty() || m_lineas->eof())
        return;
    const workreports::ClaveParte k = workreports::claveDe(*m_lineas, "TIPO");
    if (FrmMain && workreports::AbreParte(FrmMain->MdiArea, m_dm, k.obra, k.presup, k.tipo, k.fecha))
        return;
    // Offered only to a user who may delete the line.
    if (!widgets::Allows(this, data::Operacion::Borrar))
        return;
    if (data::prompt().ask(QStringLiteral("El parte de Trabajo no existe. \r\n¿ Desea borrar la linea ?"), data::Buttons::YesNo,
                           data::caption::ErrorDatos)
        != data::Answer::Yes)
        return;
    // The report is gone: its line goes straight, no report total follows it.
    if (RunDataAction([&] { m_lineas->deleteRecord(); }))
        CalendariChange();
}

// Needs a worker and a loaded month, since the report's dates are built from m_anyo and m_mesNum.
// A result of 0 from the choice of report ends it without printing; otherwise the result decides
// between printer and preview.
void TFrmControlPersonal::Imprimir()
{
    if (m_codigo.isEmpty() || m_anyo == 0)
        return;
    reports::FilaCatalogo fila;
    const int r = EligeInforme(this, 5, fila);
    if (r == 0)
        return;
    // The worker's month shown: his lines, his header row and the advances due in it.
    const QDate primero(m_anyo, m_mesNum, 1);
    const QString codigo = m_codigo;
    reports::EjecutaInformeListado(fila,
                                   r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir
                                                                              : reports::AccionInforme::VistaPrevia,
                                   this, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
                                       reports::OpcionesPersonal op;
                                       op.codigo = codigo;
                                       op.intervalo = true;
                                       op.fechaDesde = primero;
                                       op.fechaHasta = primero.addMonths(1).addDays(-1);
                                       // This assignment replaces the whole report data, so the
                                       // company table can be added only after it; in the reverse
                                       // order it would be lost.
                                       inf.Informe = reports::PreparaInformePersonal(*g.BravonettaGeneral, op);
                                       reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
                                       // std::move is only a cast here, so emp.name() can still be
                                       // read as the key before the table's contents are moved
                                       // into the map.
                                       inf.Informe.tablas[emp.name()] = std::move(emp);
                                       return true;
                                   });
}

// The keys handled here return at once and do not reach the base class. F3 and Ctrl+F12 go through
// the buttons' click(), so they follow the same path as the mouse and do nothing while the button
// is disabled.
void TFrmControlPersonal::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3) {
        BuscaPersonalBtn->click();
        return;
    }
    if (e->key() == Qt::Key_F12 && (e->modifiers() & Qt::ControlModifier)) {
        ImprimirBtn->click();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

namespace workreports {

// Goes through the global FrmControlPersonal, which is null again after the window is closed, so
// the next call does not meet a stale pointer.
TFrmControlPersonal *MuestraControlPersonal(QMdiArea *area, TDMGeneral &dm)
{
    return ShowMdiChild(area, FrmControlPersonal, dm);
}

} // namespace workreports
