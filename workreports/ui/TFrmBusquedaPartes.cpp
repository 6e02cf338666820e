/*
 * Shows the reports of dm.PartesAux and lets the user pick, look up, filter, sort or print one.
 * Grid, budget texts and work memo all hang on that one shared cursor, so moving in the grid moves
 * the rest. The constructor opens it with an order and perhaps a range; Filtra, NumParteChange,
 * FiltroPresup and TituloClick then change its order, range or filter; the destructor puts the
 * resting state back. AceptarBtnClick therefore copies the chosen report into plain members, which
 * outlast that reset for as long as the dialog object lives.
 */
#include "workreports/ui/TFrmBusquedaPartes.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "workreports/ui/ImprimeParte.h"
#include "reports/ui/ReportLauncher.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "workreports/ReglasComun.h"
#include "workreports/ReglasVentanaPartes.h"
#include "workreports/ui/TFrmFiltro.h"
#include "xbase/FilterText.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kGranate(128, 0, 0);
}

// Worked example: an available area of 1920 x 1040 at (0, 0) and a window of 760 x 460 give x =
// 1919 + 1 - 760 - 5 = 1155 and y = 1039 + 1 - 460 - 5 = 575. The + 1 is there because
// QRect::right() and bottom() name the last pixel inside. On an area 640 wide x would be -125, and
// max() brings it back to the left edge, so the title and the first columns stay in view.
QRect PosicionBusquedaPartes(const QRect &disponible, const QSize &tam)
{
    // The available area already leaves out the desktop's panels: a small margin is enough.
    const int x = std::max(disponible.left(), disponible.right() + 1 - tam.width() - 5);
    const int y = std::max(disponible.top(), disponible.bottom() + 1 - tam.height() - 5);
    return QRect(QPoint(x, y), tam);
}

TFrmBusquedaPartes::TFrmBusquedaPartes(TDMGeneral &dm, const QString &obra, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBusquedaPartes"));
    setWindowFlag(Qt::Tool);
    HourglassGuard wait;
    data::Table &aux = *dm.PartesAux;
    const QString titulo = QStringLiteral("Búsqueda de Partes de Obra");
    setWindowTitle(obra.isEmpty() ? titulo : titulo + QStringLiteral(" [") + obra + QLatin1Char(']'));
    RunDataAction([&] {
        // A range on the works needs an order that starts with NOBRA; DATA after it keeps the
        // reports of that works by date. Without a code there is no range, and the date alone
        // orders the list.
        workreports::abreVista(aux, obra.isEmpty() ? QStringLiteral("DATA") : QStringLiteral("NOBRA;DATA"));
        if (!obra.isEmpty())
            aux.setRange({obra});
        // The tag keeps this value while the dialog lives; the destructor sets it back to 0.
        aux.setTag(9);
        // The casts give the braced list one common element type. A table that isn't open is
        // skipped, not opened.
        for (data::Dataset *d : {static_cast<data::Dataset *>(dm.PartesPersonalAux), static_cast<data::Dataset *>(dm.ParteMaterialAux),
                                 static_cast<data::Dataset *>(dm.ParteIndustrialesAux)})
            if (d->active())
                d->refresh();
        aux.refresh();
        // Both orders end in the date, so the list starts on its latest report.
        aux.last();
    });

    BuscaPartesGrd = new DBGrid(this);
    BuscaPartesGrd->SetDesignColumns(GridColumns({{"DATA", 12, "FECHA"},
                                                  {"NUMPART", 11, "Num. PART."},
                                                  {"NOBRA", 10, "OBRA"},
                                                  {"DENOMINACION", 28, "DENOMINACION"},
                                                  {"TIPO", 2, "T"},
                                                  {"ESTAT", 3, "I"},
                                                  {"NOMPRESUP", 40, "NOMPRESUP"}}));
    BuscaPartesGrd->SetReadOnly(true);
    BuscaPartesGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    BuscaPartesGrd->SetDataSource(&aux);
    // Called with one cell's field; the other fields of its report are reached through
    // f.dataSet(). The number turns white on red when FACT is set, and the date turns white on
    // dark red at weekends.
    BuscaPartesGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        data::Dataset &p = f.dataSet();
        if (f.fieldName() == QLatin1String("NUMPART") && p.fieldByName(QStringLiteral("FACT")).asBoolean()) {
            s.background = Qt::red;
            s.foreground = Qt::white;
        } else if (f.fieldName() == QLatin1String("DATA")) {
            const QDate d = f.asDate();
            // Qt counts Monday as 1, so 6 and 7 are Saturday and Sunday. An empty date fails
            // isValid() and keeps the normal colours.
            if (d.isValid() && d.dayOfWeek() >= 6) {
                s.background = kGranate;
                s.foreground = Qt::white;
            }
        } else if (f.fieldName() == QLatin1String("ESTAT")) {
            s.background = palette().color(QPalette::ToolTipBase);
        }
    };
    BuscaPartesGrd->TitleButtonClick = [this](const QString &campo) { TituloClick(campo); };

    NumParteEdt = new QLineEdit(this);
    // The upper limit stays below 2147483647, the largest 32-bit int, so toInt() in NumParteChange
    // cannot overflow.
    NumParteEdt->setValidator(new QIntValidator(0, 999999999, NumParteEdt));
    NumParteEdt->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("9999999999")) + 12);
    EncontradoLbl = new QLabel(this);
    // Without this the label would not paint its Window colour, and the green or red set in
    // NumParteChange would not show.
    EncontradoLbl->setAutoFillBackground(true);
    EncontradoLbl->setVisible(false);
    NumPresupTxt = new DBText(this);
    NumPresupTxt->SetDataSource(&aux);
    NumPresupTxt->SetDataField(QStringLiteral("NUMPRE"));
    NomPresupTxt = new DBText(this);
    NomPresupTxt->SetDataSource(&aux);
    NomPresupTxt->SetDataField(QStringLiteral("NOMPRESUP"));
    FiltroPresupBtn = new QToolButton(this);
    FiltroPresupBtn->setCheckable(true);
    FiltroPresupBtn->setIcon(IconoTema(QStringLiteral("view-filter"), QStyle::SP_FileDialogDetailedView));
    FiltroPresupBtn->setToolTip(QStringLiteral("Sólo los partes de este presupuesto"));
    TrabajoMemo = new DBMemo(this);
    TrabajoMemo->SetDataSource(&aux);
    TrabajoMemo->SetDataField(QStringLiteral("DESCTREB"));
    TrabajoMemo->setReadOnly(true);
    TrabajoMemo->setMaximumHeight(QFontMetrics(font()).height() * 4);

    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    FiltrarBtn = new QPushButton(IconoTema(QStringLiteral("view-filter"), QStyle::SP_FileDialogDetailedView),
                                 QStringLiteral("&Filtrar"), this);
    ImprimirBtn = new QPushButton(IconoTema(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton),
                                  QStringLiteral("Imprimir"), this);
    ImprimirMenu = new QMenu(this);
    // The group number must be the same one ImprimirClick passes to BuscaInforme, since the
    // entry's name is looked up again there.
    CargaMenuInformes(4, ImprimirMenu, [this](const QString &nombre) { ImprimirClick(nombre); });
    ImprimirBtn->setMenu(ImprimirMenu);

    auto *numero = new QHBoxLayout;
    numero->addWidget(Etiqueta(QStringLiteral("&Número de Parte : "), NumParteEdt, this));
    numero->addWidget(NumParteEdt);
    numero->addWidget(EncontradoLbl);
    numero->addStretch();
    auto *presup = new QHBoxLayout;
    presup->addWidget(new QLabel(QStringLiteral(" Presupuesto : "), this));
    presup->addWidget(NumPresupTxt);
    presup->addWidget(NomPresupTxt, 1);
    presup->addWidget(FiltroPresupBtn);
    auto *trabajo = new QGroupBox(QStringLiteral(" Trabajo realizado "), this);
    (new QVBoxLayout(trabajo))->addWidget(TrabajoMemo);
    auto *botones = new QHBoxLayout;
    botones->addWidget(FiltrarBtn);
    botones->addWidget(ImprimirBtn);
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(numero);
    lay->addWidget(BuscaPartesGrd, 1);
    lay->addLayout(presup);
    lay->addWidget(trabajo);
    lay->addLayout(botones);

    connect(AceptarBtn, &QPushButton::clicked, this, [this] { AceptarBtnClick(); });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(FiltrarBtn, &QPushButton::clicked, this, [this] { FiltrarBtnClick(); });
    connect(BuscaPartesGrd, &QAbstractItemView::doubleClicked, this, [this] { AceptarBtnClick(); });
    connect(NumParteEdt, &QLineEdit::textChanged, this, [this](const QString &t) { NumParteChange(t); });
    connect(FiltroPresupBtn, &QToolButton::toggled, this, [this](bool on) { FiltroPresup(on); });

    // The size has to be settled first, because the position is worked out from size().
    resize(760, 460);
    if (QScreen *s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(PosicionBusquedaPartes(s->availableGeometry(), size()));
}

// Runs whether the dialog was accepted or cancelled. The range goes before the order is changed,
// since its bounds belong to the fields of the order in use.
TFrmBusquedaPartes::~TFrmBusquedaPartes()
{
    RunDataAction([this] {
        data::Dataset &aux = *m_dm.PartesAux;
        aux.cancelRange();
        aux.setFiltered(false);
        aux.setFilter(QString());
        aux.setIndexFieldNames(workreports::kClaveParte);
        aux.setTag(0);
    });
}

// Judges the list as currently limited: a range without reports also gives false.
bool TFrmBusquedaPartes::HayPartes() const
{
    return !m_dm.PartesAux->isEmpty();
}

// With an empty list nothing happens and the dialog stays open. Otherwise the five values are
// copied before accept(), because the cursor is reset when the dialog is destroyed.
void TFrmBusquedaPartes::AceptarBtnClick()
{
    data::Dataset &aux = *m_dm.PartesAux;
    if (aux.isEmpty())
        return;
    NumParte = aux.fieldByName(QStringLiteral("NUMPART")).asInteger();
    Obra = aux.fieldByName(QStringLiteral("NOBRA")).asString();
    Presup = aux.fieldByName(QStringLiteral("NUMPRE")).asString();
    Tipo = aux.fieldByName(QStringLiteral("TIPO")).asString();
    Fecha = aux.fieldByName(QStringLiteral("DATA")).asDate();
    accept();
}

void TFrmBusquedaPartes::FiltrarBtnClick()
{
    QString obra;
    // The works proposed to the filter dialog comes from dm.Partes, not from the row selected in
    // this list; a closed or empty table proposes none.
    if (m_dm.Partes->active() && !m_dm.Partes->isEmpty())
        obra = m_dm.Partes->fieldByName(QStringLiteral("NOBRA")).asString().trimmed();
    TFrmFiltro filtro(m_dm, obra, this);
    if (filtro.exec() != QDialog::Accepted)
        return;
    Filtra(filtro.Obra(), filtro.Desde(), filtro.Hasta());
}

void TFrmBusquedaPartes::Filtra(const QString &obra, const QDate &desde, const QDate &hasta)
{
    data::Dataset &aux = *m_dm.PartesAux;
    // 0 stands for "no place to return to", which is the case when the list was already empty.
    const data::Bookmark antes = aux.isEmpty() ? 0 : aux.bookmark();
    // Holds the attached controls still while the cursor is moved and possibly moved back.
    data::ControlsGuard quiet(aux);
    bool vacio = false;
    RunDataAction([&] {
        aux.cancelRange();
        aux.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        // Both bounds carry the same works, so the date is the part that varies: from the first to
        // the last day of March, for instance, the range runs from (obra, 1 March) to (obra, 31
        // March).
        aux.setRange({obra, desde}, {obra, hasta});
        aux.first();
        vacio = aux.isEmpty();
    });
    // A failure before the isEmpty() test also leaves `vacio` false, so the message below is
    // reserved for a range that was really found empty.
    if (!vacio)
        return;
    data::prompt().error(QStringLiteral("No hay ningún registro que cumpla las condiciones"), QStringLiteral("Error de Datos"));
    RunDataAction([&] {
        // The range is lifted before the bookmark is used, because the earlier report may lie
        // outside it. The order remains NOBRA;DATA.
        aux.cancelRange();
        if (antes != 0)
            aux.gotoBookmark(antes);
    });
}

// Runs at every keystroke: typing 123 looks up 1, then 12, then 123, and the label follows each
// result. Clearing the box hides the label but leaves the order and position of the last lookup.
void TFrmBusquedaPartes::NumParteChange(const QString &texto)
{
    data::Dataset &aux = *m_dm.PartesAux;
    if (texto.trimmed().isEmpty()) {
        EncontradoLbl->setVisible(false);
        return;
    }
    bool encontrado = false;
    RunDataAction([&] {
        // findKey searches by the current order, so the first digit switches it to NUMPART and
        // drops any range. Later digits find the order in place and skip this step.
        if (aux.indexFieldNames() != QLatin1String("NUMPART")) {
            aux.cancelRange();
            aux.setIndexFieldNames(QStringLiteral("NUMPART"));
        }
        encontrado = aux.findKey({texto.trimmed().toInt()});
    });
    EncontradoLbl->setText(encontrado ? QStringLiteral("Encontrado") : QStringLiteral("No Encontrado"));
    QPalette p = EncontradoLbl->palette();
    p.setColor(QPalette::Window, encontrado ? Qt::green : Qt::red);
    p.setColor(QPalette::WindowText, encontrado ? Qt::black : Qt::white);
    EncontradoLbl->setPalette(p);
    EncontradoLbl->setVisible(true);
}

// Takes the budget from the report that is current when the button goes down. The filter works on
// top of the order and range, which are left alone; releasing the button clears both its text and
// its switch.
void TFrmBusquedaPartes::FiltroPresup(bool on)
{
    data::Dataset &aux = *m_dm.PartesAux;
    RunDataAction([&] {
        if (on && !aux.isEmpty()) {
            // The typed value goes through the literal-quoting routine, never between quotes by hand.
            aux.setFilter(QString::fromStdString(
                xbase::filterEquals("NUMPRE", aux.fieldByName(QStringLiteral("NUMPRE")).asString().toStdString())));
            aux.setFiltered(true);
        } else {
            aux.setFilter(QString());
            aux.setFiltered(false);
        }
    });
}

// The bracket in the window title serves as the mark of a limited list: the constructor adds it
// just when it was given a works code.
void TFrmBusquedaPartes::TituloClick(const QString &campo)
{
    // A list limited to one works keeps its order.
    if (windowTitle().contains(QLatin1Char('[')))
        return;
    // Stays empty for the other columns, whose titles then do nothing.
    QString orden;
    if (campo == QLatin1String("DATA"))
        orden = QStringLiteral("DATA");
    else if (campo == QLatin1String("NUMPART"))
        orden = QStringLiteral("NUMPART");
    else if (campo == QLatin1String("NOBRA"))
        orden = QStringLiteral("NOBRA;DATA");
    if (!orden.isEmpty())
        RunDataAction([&] { m_dm.PartesAux->setIndexFieldNames(orden); });
}

void TFrmBusquedaPartes::ImprimirClick(const QString &nombre)
{
    data::Dataset &aux = *m_dm.PartesAux;
    if (aux.isEmpty())
        return;
    QString limpio = nombre;
    // Menu texts can carry the mnemonic mark, so "&Parte" has to become "Parte" before the
    // catalogue is searched. The message below shows the name as it came.
    limpio.remove(QLatin1Char('&'));
    const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(limpio, 4);
    if (!fila) {
        QApplication::beep();
        data::prompt().inform(QStringLiteral("No Existe el Informe : ") + nombre);
        return;
    }
    const int numPart = aux.fieldByName(QStringLiteral("NUMPART")).asInteger();
    HourglassGuard wait;
    workreports::ImprimeParte(*fila, numPart, reports::AccionInforme::VistaPrevia, this);
}

void TFrmBusquedaPartes::keyPressEvent(QKeyEvent *e)
{
    // F3 does the same as the filter button; other keys go on to QDialog, which handles Escape and
    // Enter.
    if (e->key() == Qt::Key_F3) {
        FiltrarBtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}
