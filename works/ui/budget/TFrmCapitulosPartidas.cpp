/*
 * Shows one budget of the register's current works as an outline, alone or beside its
 * certification, over tables the window opens for itself on the works' connection. FormActivate
 * binds those tables, from the constructor and again at each window activation, and returns early
 * when they already belong to the current works. The chosen budget number drives the rest:
 * NumPresupComboChange prepares the sums in m_calculos and narrows both tables to that number, and
 * the calculated fields read those sums. cierraDatos undoes the binding before a new one, when the
 * works goes away and in the destructor. A null Presupuesto is how the other methods know there is
 * no data.
 */
#include "works/ui/budget/TFrmCapitulosPartidas.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "widgets/ProgramSetup.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/WorksRegister.h"
#include "works/ui/budget/TFrmPresup.h"
#include "widgets/ToolButton.h"
#include "widgets/WindowAccess.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

// Becomes null by itself when the window is deleted, which WA_DeleteOnClose brings about on
// closing.
QPointer<TFrmCapitulosPartidas> FrmCapitulosPartidas;

namespace {

const QString kCompleto = QStringLiteral("Presupuesto Completo");
const QString kComparativa = QStringLiteral("Comparativa Presupuesto - Certificacion");

GridColumn titulada(const char *field, int width, const char *title)
{
    GridColumn c(QLatin1String(field), width);
    c.title = QString::fromUtf8(title);
    return c;
}

// qGray weighs red, green and blue as 11, 16 and 5 parts of 32. The dark green (0, 128, 0) gives
// 64 and gets white text; the pale yellow (255, 255, 128) gives 235 and gets black.
QColor contraste(const QColor &c)
{
    // Dark text on light backgrounds, light text on dark ones.
    return qGray(c.rgb()) > 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// Serves both grids, so it reads the level from the field's own dataset, which must have a NIVEL
// field. The rules run in order and a later one overwrites an earlier one: a calculated field that
// is also in marcadas loses its pale tint on rows below level 9.
void coloresCelda(data::Field &f, GridCellStyle &s)
{
    data::Dataset &ds = f.dataSet();
    const QString name = f.fieldName();
    if (f.isCalculated() && name != QLatin1String("IMAGEN"))
        s.background = QColor(255, 255, 225);
    const int nivel = ds.fieldByName(QStringLiteral("NIVEL")).asInteger();
    static const QStringList marcadas = {QStringLiteral("NUMPRE"), QStringLiteral("CODIGO"), QStringLiteral("PRECIO"),
                                         QStringLiteral("PRECIOCERT"), QStringLiteral("TOTALCERT"), QStringLiteral("TOTAL")};
    if (nivel == 0)
        s.bold = true;
    if (marcadas.contains(name)) {
        // Levels 0 and 1 are cyan and the others below 9 green; from level 9 on the cell keeps the
        // background it had.
        if (nivel == 0 || nivel == 1)
            s.background = QColor(Qt::cyan);
        else if (nivel < 9)
            s.background = QColor(Qt::green);
    }
    if (name == QLatin1String("POREJEC")) {
        // With 120 the cell turns light red, with exactly 100 dark green, with 99.9 or 40 yellow.
        // Zero returns before the text colour is touched, so the cell stays as the earlier rules
        // left it.
        const double p = f.asFloat();
        if (p > 100)
            s.background = QColor(254, 152, 152);
        else if (p == 100)
            s.background = QColor(0, 128, 0);
        else if (p != 0)
            s.background = QColor(255, 255, 128);
        else
            return;
        s.foreground = contraste(s.background);
    }
}

} // namespace

TFrmCapitulosPartidas::TFrmCapitulosPartidas(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmCapitulosPartidas"));
    setWindowTitle(QStringLiteral("Esquema de Obra"));
    setAttribute(Qt::WA_DeleteOnClose);
    EligeCarpeta = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Carpeta del libro de Excel"),
                                                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    };
    // The widgets have to exist before FormActivate, which fills the combo and hands the tables to
    // the grids.
    construye();
    // A works or folder that is missing is said; the window stays without data.
    RunDataAction([this] { FormActivate(); });
}

TFrmCapitulosPartidas::~TFrmCapitulosPartidas()
{
    // The table members are destroyed before the child widgets, which QWidget's destructor deletes
    // later. Without this the grids would still point at tables that are gone.
    cierraDatos();
}

void TFrmCapitulosPartidas::construye()
{
    auto *top = new QHBoxLayout;
    PresupuestoLbl = new QLabel(QStringLiteral("Presupuesto "), this);
    NumPresupCombo = new QComboBox(this);
    NumPresupCombo->setMinimumContentsLength(40);
    NumPresupCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PresupuestoLbl->setBuddy(NumPresupCombo);
    BuscaBtn = widgets::ToolButton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Selección del Presupuesto"));
    DBText1 = new QLabel(this);
    DBText1->setMinimumWidth(50);
    DBText1->setFrameShape(QFrame::StyledPanel);
    TipoEsquemaCombo = new QComboBox(this);
    TipoEsquemaCombo->addItems({kCompleto, kComparativa});
    ExportaXLSBtn = widgets::ToolButton(this, "x-office-spreadsheet", QStyle::SP_DialogSaveButton,
                          QStringLiteral("Exportación del esquema actual a Excel"));
    ExpertBtn = widgets::ToolButton(this, "document-edit", QStyle::SP_FileDialogDetailedView, QStringLiteral("Modificar los datos de la tabla "));
    ExpertBtn->setCheckable(true);
    SpeedButton1 = widgets::ToolButton(this, "view-sort-ascending", QStyle::SP_BrowserReload,
                         QStringLiteral("Proceder al recálculo de las posiciones en función del esquema actual"));
    top->addWidget(PresupuestoLbl);
    top->addWidget(NumPresupCombo);
    top->addWidget(BuscaBtn);
    top->addWidget(DBText1);
    top->addSpacing(12);
    top->addWidget(TipoEsquemaCombo);
    top->addSpacing(12);
    top->addWidget(ExportaXLSBtn);
    top->addWidget(ExpertBtn);
    top->addWidget(SpeedButton1);
    top->addStretch();

    EsquemaGrd = new DBGrid(this);
    EsquemaCertGrd = new DBGrid(this);
    for (DBGrid *g : {EsquemaGrd, EsquemaCertGrd}) {
        g->SetReadOnly(true);
        g->SetMultiSelect(true);
        g->Model()->CellColors = coloresCelda;
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is made further down; the lambda reads the member only when a menu is asked
        // for, so the order does not matter.
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &p) { EsquemaPopUp->popup(g->viewport()->mapToGlobal(p)); });
    }
    auto *stack = new QStackedWidget(this);
    stack->addWidget(EsquemaGrd);
    stack->addWidget(EsquemaCertGrd);
    Panel2 = new QLabel(this);

    EsquemaPopUp = new QMenu(this);
    ElegirColumnas = EsquemaPopUp->addAction(QStringLiteral("Elegir columnas visibles"));
    SeparadorExperto = EsquemaPopUp->addSeparator();
    Partida1 = EsquemaPopUp->addAction(QStringLiteral("Convertir en Partida..."));
    // These two belong to the expert mode and stay hidden until ExpertBtnClick shows them.
    SeparadorExperto->setVisible(false);
    Partida1->setVisible(false);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(stack, 1);
    lay->addWidget(Panel2);

    // activated comes only from the user's choice, not from setCurrentIndex. Code that sets the
    // index itself, as FormActivate and BuscaBtnClick do, must therefore call NumPresupComboChange
    // afterwards.
    connect(NumPresupCombo, &QComboBox::activated, this, [this] { NumPresupComboChange(); });
    connect(BuscaBtn, &QToolButton::clicked, this, [this] { BuscaBtnClick(); });
    // currentIndexChanged also fires when code changes the index, so the page of the stack and the
    // data source follow the combo in either case.
    connect(TipoEsquemaCombo, &QComboBox::currentIndexChanged, this, [this, stack] {
        stack->setCurrentIndex(TipoEsquemaCombo->currentIndex() == 1 ? 1 : 0);
        TipoEsquemaComboChange();
    });
    connect(ExportaXLSBtn, &QToolButton::clicked, this, [this] { ExportaXLSBtnClick(); });
    connect(ExpertBtn, &QToolButton::toggled, this, [this] { ExpertBtnClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunDataAction([this] { SpeedButton1Click(); }); });
    connect(ElegirColumnas, &QAction::triggered, this, [this] { ElegirColumnasVisibles(gridVisible()); });
    connect(Partida1, &QAction::triggered, this, [this] { RunDataAction([this] { Partida1Click(); }); });
    // The handlers of both ask for the right again through widgets::Require, since they are public
    // and can be called without the button or the menu.
    widgets::GuardButton(SpeedButton1, data::Operacion::Modificar);
    widgets::GuardAction(Partida1, this, data::Operacion::Convertir);
}

DBGrid *TFrmCapitulosPartidas::gridVisible() const
{
    return TipoEsquemaCombo->currentIndex() == 1 ? EsquemaCertGrd : EsquemaGrd;
}

// The combo shows the budget's name and carries its number as item data. With nothing selected the
// data is an invalid QVariant and the result is an empty string.
QString TFrmCapitulosPartidas::NumPresup() const
{
    return NumPresupCombo->currentData().toString();
}

// Grids and window let go of the tables before these are destroyed, and m_calculos goes last
// because the tables' calculation handlers use it. It can be called when nothing is bound.
void TFrmCapitulosPartidas::cierraDatos()
{
    EsquemaGrd->SetDataSource(nullptr);
    EsquemaCertGrd->SetDataSource(nullptr);
    SetDataSource(nullptr);
    Presupuesto.reset();
    Certificacion.reset();
    LocPresup.reset();
    m_calculos.reset();
}

void TFrmCapitulosPartidas::FormActivate()
{
    // Something shown while this runs can activate the window again and call it from event(); the
    // flag turns that nested call away. The local Reset clears the flag on every way out,
    // exceptions included, or the window could never be bound again.
    if (m_activando)
        return;
    m_activando = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{m_activando};

    // The works that is current in the register.
    data::Dataset &obras = *m_dm.Obras;
    QString ubicacion;
    {
        // The folder is copied out while the cursor stands on the works' row; the block ends the
        // guard before anything else uses the register.
        data::CursorGuard keep(obras);
        if (!obras.locate(QStringLiteral("NUMP"), {m_dm.ObraActual}))
            throw data::DataError(QStringLiteral("La obra ") + m_dm.ObraActual + QStringLiteral(" No existe"));
        ubicacion = obras.fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
    }
    // The folder name is checked first, so no path is built from one that is not valid.
    if (!core::UbicacionObraValida(ubicacion) || !QFileInfo(core::RutaCarpetaObra(m_dm.CarpetaObras, ubicacion)).isDir())
        throw data::DataError(QStringLiteral("El directorio de la obra No existe"));
    TDMObra *obra = works::BuscaDMObra(works::NombreModuloObra(ubicacion));
    if (!obra)
        throw data::DataError(QStringLiteral("La obra ") + m_dm.ObraActual + QStringLiteral(" no está abierta"));
    // Coming back to the window with the same works current leaves the chosen budget and the row
    // where the user had them.
    if (obra == m_obra && Presupuesto)
        return;

    cierraDatos();
    m_obra = obra;
    // The window's tables live on the works' connection: they go with the works.
    connect(obra, &QObject::destroyed, this, [this] {
        cierraDatos();
        close();
    });
    data::Connection &con = *obra->DBObra;
    // Made before the tables are opened, because their onCalcFields handlers use it without
    // testing it.
    m_calculos = std::make_unique<works::CalculosEsquema>(*obra, m_dm.DecPrecio);

    Presupuesto = std::make_unique<data::Table>(con, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
    // NumPresupComboChange sets a range on this index with the budget number alone, so that number
    // has to be the index's leading key. The certification table needs the same.
    Presupuesto->setIndexName(QStringLiteral("ORDENPLA"));
    works::DeclaraCamposEsquema(*Presupuesto);
    Presupuesto->onCalcFields += [this](data::Dataset &ds) { m_calculos->PresupuestoCalcFields(ds); };
    // Keeps the code as it was before the edit, for afterPost to compare with the stored one.
    Presupuesto->beforeEdit += [this](data::Dataset &ds) { m_codigoAlEditar = ds.fieldByName(QStringLiteral("CODIGO")).asString(); };
    Presupuesto->afterPost += [this](data::Dataset &ds) {
        const QString codigo = ds.fieldByName(QStringLiteral("CODIGO")).asString();
        // A null string means no edit began, so there is nothing to compare. If 01.02 was edited
        // to 01.03, CambiaCodigoEsquema gets the works and budget numbers and both codes. The sums
        // are prepared again before the refresh, because the refreshed rows calculate from them.
        if (!m_codigoAlEditar.isNull() && m_codigoAlEditar != codigo) {
            works::CambiaCodigoEsquema(*m_obra, ds.fieldByName(QStringLiteral("NOBRA")).asString(),
                                       ds.fieldByName(QStringLiteral("NUMPRE")).asString(), m_codigoAlEditar, codigo);
            m_calculos->Prepara(NumPresup());
            ds.refresh();
        }
        m_codigoAlEditar = QString();
    };
    // Aborting is how a deletion is refused here. Outside the expert mode it stops at once,
    // without asking for the right; with the right, the user still has to confirm the row by its
    // name.
    Presupuesto->beforeDelete += [this](data::Dataset &ds) {
        if (!ExpertBtn->isChecked() || !widgets::Require(this, data::Operacion::Borrar))
            data::Abort();
        if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la linea seleccionada [")
                                    + ds.fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed() + QStringLiteral("] ?")))
            data::Abort();
    };
    Certificacion = std::make_unique<data::Table>(con, QStringLiteral("CODCERT.DBF"), QStringLiteral("Certificacion"));
    Certificacion->setIndexName(QStringLiteral("ORDENPLA"));
    works::DeclaraCamposComparativa(*Certificacion);
    Certificacion->onCalcFields += [this](data::Dataset &ds) { m_calculos->CertificacionCalcFields(ds); };
    // A second table on the same file as Presupuesto, so that filling the combo and searching for
    // a budget do not move the outline's cursor, range or filter.
    LocPresup = std::make_unique<data::Table>(con, QStringLiteral("CODPRE.DBF"), QStringLiteral("LocPresup"));
    LocPresup->setIndexFieldNames(QStringLiteral("NUMPRE;CAP;SUBCAP"));
    for (data::Table *t : {Presupuesto.get(), Certificacion.get(), LocPresup.get()})
        t->open();
    AddEditDataset(Presupuesto.get());

    EsquemaGrd->SetDesignColumns({titulada("IMAGEN", 2, "T"), titulada("NUMPRE", 6, "N.PRE"),
                                  GridColumn(QStringLiteral("CODIGO"), 12), GridColumn(QStringLiteral("UD"), 4),
                                  titulada("DENOMPRE", 50, "DENOMINACION"), titulada("CANT", 11, "CANT."),
                                  titulada("PRECIO", 12, "PRECIO"), titulada("TOTAL", 14, "IMP.PRES."),
                                  titulada("PRECIOCERT", 12, "PR.CERT.")});
    EsquemaGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Esquema.Presup"));
    EsquemaGrd->SetDataSource(Presupuesto.get());
    EsquemaCertGrd->SetDesignColumns({titulada("IMAGEN", 2, "T"), titulada("NUMPRE", 6, "N.PRE"),
                                      GridColumn(QStringLiteral("CODIGO"), 12), GridColumn(QStringLiteral("UD"), 4),
                                      titulada("DENOMPRE", 50, "DENOMINACION"), titulada("CANTPRE", 11, "CANT.PRES."),
                                      titulada("CANTCERT", 11, "CANT.CERT."), titulada("DIFCANT", 11, "DIF.CANT."),
                                      titulada("PRECIO", 12, "PRECIO"), titulada("TOTAL", 14, "IMP.PRES."),
                                      titulada("TOTALCERT", 14, "IMP.CERT."), titulada("POREJEC", 8, "% EJEC.")});
    EsquemaCertGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Esquema.CompCertPresup"));
    EsquemaCertGrd->SetDataSource(Certificacion.get());

    // Open budgets only.
    NumPresupCombo->clear();
    {
        data::ControlsGuard quiet(*LocPresup);
        // Rows of level 0 stand for the budgets themselves; one with anything but blanks in ESTAT
        // is left out. BuscaBtnClick filters by the same two conditions and has to stay in step
        // with this.
        for (LocPresup->first(); !LocPresup->eof(); LocPresup->next())
            if (LocPresup->fieldByName(QStringLiteral("NIVEL")).asInteger() == 0
                && LocPresup->fieldByName(QStringLiteral("ESTAT")).asString().trimmed().isEmpty()) {
                const QString numpre = LocPresup->fieldByName(QStringLiteral("NUMPRE")).asString();
                NumPresupCombo->addItem(LocPresup->fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed(), numpre);
            }
    }
    const bool hay = NumPresupCombo->count() > 0;
    for (QWidget *w : {static_cast<QWidget *>(PresupuestoLbl), static_cast<QWidget *>(NumPresupCombo),
                       static_cast<QWidget *>(BuscaBtn)})
        w->setEnabled(hay);
    // Setting the index does not emit activated, hence the direct calls that follow. With no
    // budget in the list the index is -1 and NumPresup gives an empty number.
    NumPresupCombo->setCurrentIndex(hay ? 0 : -1);
    NumPresupComboChange();
    TipoEsquemaComboChange();
}

void TFrmCapitulosPartidas::NumPresupComboChange()
{
    if (!Presupuesto)
        return;
    HourglassGuard wait;
    const QString numPre = NumPresup();
    DBText1->setText(numPre);
    // The sums must be those of the new budget before the rows are read again, or the calculated
    // fields would show the previous budget's figures.
    m_calculos->Prepara(numPre);
    // Both tables are narrowed, not just the one on show, so that switching the view needs no
    // reload.
    for (data::Table *t : {Presupuesto.get(), Certificacion.get()}) {
        t->cancelRange();
        t->setRange({numPre});
        t->refresh();
        t->first();
    }
}

void TFrmCapitulosPartidas::BuscaBtnClick()
{
    if (!LocPresup)
        return;
    LocPresup->setFilter(QStringLiteral("NIVEL = 0 AND ESTAT = ''"));
    LocPresup->setFiltered(true);
    const QVariant numpre = BuscaCodigo(this, QStringLiteral("Selección del Presupuesto"), *LocPresup,
                                        {titulada("DENOMPRE", 50, "DENOMINACION"), titulada("NUMPRE", 6, "N.PRE")},
                                        QStringLiteral("DENOMPRE"), QStringLiteral("NUMPRE"));
    // Switched off before the answer is looked at, so that a cancelled search does not leave the
    // table filtered.
    LocPresup->setFiltered(false);
    // An invalid value means that nothing was chosen.
    if (!numpre.isValid())
        return;
    // The budget is found by its number, because two budgets could share a name. If the combo does
    // not hold it, the selection stays as it was.
    const int i = NumPresupCombo->findData(numpre.toString());
    if (i >= 0) {
        NumPresupCombo->setCurrentIndex(i);
        NumPresupComboChange();
    }
}

// Any index but 1 counts as the full outline, as in gridVisible. The window's own data source
// follows the grid on show; before the tables are bound, it is set to null.
void TFrmCapitulosPartidas::TipoEsquemaComboChange()
{
    const bool completo = TipoEsquemaCombo->currentIndex() != 1;
    if (Presupuesto)
        for (const char *f : {"CANCERT", "TOTALCERT", "POREJEC", "DIFERENCIA", "DIFCANT"})
            Presupuesto->fieldByName(QLatin1String(f)).setVisible(!completo);
    EsquemaGrd->setVisible(completo);
    EsquemaCertGrd->setVisible(!completo);
    SetDataSource(completo ? static_cast<data::Dataset *>(Presupuesto.get()) : Certificacion.get());
}

// Only the full outline becomes editable; the comparison grid keeps the read-only state given in
// construye. The button's state also decides in beforeDelete whether a row may be deleted.
void TFrmCapitulosPartidas::ExpertBtnClick()
{
    const bool experto = ExpertBtn->isChecked();
    EsquemaGrd->SetReadOnly(!experto);
    SeparadorExperto->setVisible(experto);
    Partida1->setVisible(experto);
}

void TFrmCapitulosPartidas::Partida1Click()
{
    if (!widgets::Require(this, data::Operacion::Convertir))
        return;
    if (!Presupuesto || Presupuesto->isEmpty()
        || !data::prompt().confirm(QStringLiteral("¿Desea convertir la linea en Partida ?")))
        return;
    // Goes through the same beforeEdit and afterPost handlers as an edit in the grid; the code
    // does not change, so nothing is passed on to CambiaCodigoEsquema. Level 9 is the first that
    // coloresCelda leaves without a level colour.
    Presupuesto->edit();
    Presupuesto->fieldByName(QStringLiteral("NIVEL")).setAsInteger(9);
    Presupuesto->post();
}

void TFrmCapitulosPartidas::SpeedButton1Click()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!Presupuesto || !m_obra)
        return;
    if (data::prompt().ask(QStringLiteral("¿ Desea proceder al recálculo en función de la posición actual ?"),
                           data::Buttons::YesNo, data::caption::Informacion)
        != data::Answer::Yes)
        return;
    {
        // The block ends the wait cursor before the closing message. Inside it the order counts:
        // positions first, then the sums, then both tables, whose calculated fields read those
        // sums.
        HourglassGuard wait;
        // The callback shows the progress text in the bottom label, which is cleared once the user
        // has closed the final message.
        works::RenumeraPosiciones(*m_obra, *Presupuesto, [this](const QString &t) { Panel2->setText(t); });
        m_calculos->Prepara(NumPresup());
        Certificacion->refresh();
        Presupuesto->refresh();
    }
    data::prompt().message(data::MessageKind::Information, data::caption::Confirmacion, QStringLiteral("Proceso finalizado"),
                           data::Buttons::Ok);
    Panel2->clear();
}

void TFrmCapitulosPartidas::ExportaXLSBtnClick()
{
    if (!Presupuesto || NumPresup().isEmpty())
        return;
    // An empty folder, from a cancelled dialog or from no chooser at all, ends the export without
    // a message.
    const QString carpeta = EligeCarpeta ? EligeCarpeta() : QString();
    if (carpeta.isEmpty())
        return;
    const QString path = QDir(carpeta).filePath(works::NombreFicheroEsquema(NumPresupCombo->currentText()) + QStringLiteral(".xlsx"));
    HourglassGuard wait;
    RunDataAction([&] {
        // Data errors pass unchanged; other standard exceptions are turned into one, so that
        // RunDataAction tells them to the user in the same way.
        try {
            works::ExportaEsquemaXlsx(*Presupuesto, NumPresup(), NumPresupCombo->currentText(), path);
        } catch (const data::DataError &) {
            throw;
        } catch (const std::exception &e) {
            throw data::DataError(QString::fromStdString(e.what()));
        }
        // Set only after the export has succeeded; a failed one leaves the path of the last good
        // export.
        UltimoFichero = path;
        data::prompt().inform(QStringLiteral("Esquema exportado a ") + QDir::toNativeSeparators(path));
    });
}

bool TFrmCapitulosPartidas::event(QEvent *e)
{
    // Another works may have become current while the window was in the background. Errors are
    // handled here, so the event still reaches the base class.
    if (e->type() == QEvent::WindowActivate)
        RunDataAction([this] { FormActivate(); });
    return TMdiChild::event(e);
}

void TFrmCapitulosPartidas::keyPressEvent(QKeyEvent *e)
{
    TMdiChild::keyPressEvent(e);
}

TFrmCapitulosPartidas *MuestraEsquemaPresupuesto(QMdiArea *area, TDMGeneral &dm)
{
    return ShowMdiChild(area, FrmCapitulosPartidas, dm);
}
