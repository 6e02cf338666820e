/*
 * Edits the prices per category of one works in a grid, and stores, applies or deletes them. The
 * works box drives the window: obraCambiada refills the projects and enables the buttons, while
 * CargaObra and GenerarBtnClick both hand their rows to muestra. That method keeps the full rows
 * in m_filas and shows only the name and two prices, so Filas later joins the edited cells to the
 * kept rows by position. AplicarBtnClick stores first and only then offers to put the same rows on
 * the reports.
 */
#include "workreports/ui/TFrmPreciosObra.h"
#include "data/FormatFloat.h"

#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "workreports/ReglasVentanaPartes.h"
#include "workreports/ui/CajaObra.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QStringList kTipos = {QStringLiteral("Administración"), QStringLiteral("Presupuesto"), QStringLiteral("No Facturable")};
// Parallel to kTipos: opciones picks the stored letter by the combo's index, so both lists must
// keep the same order and length. Index 1 shows "Presupuesto" and gives "P".
const QStringList kValoresTipo = {QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("N")};

// The one text form of a price in the grid. muestra fills the cells with it and the itemChanged
// handler compares typed text against it, so both have to go through here.
QString precio(double v)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), v);
}

// Reads with Spanish number rules whatever the system's locale is. "12.5" becomes "12,5" and gives
// 12.5; an empty text, or one that is no number, gives 0 and not an error.
double leePrecio(const QString &texto)
{
    // A "." typed in a price reads as the decimal comma.
    QString t = texto.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    bool ok = false;
    const double v = QLocale(QLocale::Spanish, QLocale::Spain).toDouble(t, &ok);
    return ok ? v : 0;
}

} // namespace

TFrmPreciosObra::TFrmPreciosObra(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPreciosObra"));
    setWindowTitle(QStringLiteral("Precios de Obra"));
    BuscaObras = new workreports::CajaObra(dm, this);
    NumPresupCombo = new QComboBox(this);
    NumPresupCombo->setMinimumWidth(260);
    DBText1 = new QLabel(this);
    DBText1->setMinimumWidth(40);
    SeparaObraChk = new QCheckBox(QStringLiteral("Separar por Presupuesto"), this);
    DataAplicacioEdt = new DateEdit(QDate::currentDate(), this);
    // With the start set to today, the range proposed runs from today to 31/12/2099, in practice
    // without an end unless the user sets one.
    HastaDateEdt = new DateEdit(QDate(2099, 12, 31), this);
    for (QDateEdit *e : {DataAplicacioEdt, HastaDateEdt}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    AplicaPartesChk = new QCheckBox(QStringLiteral("Aplicar a Partes de trabajo"), this);
    TipoParteCombo = new QComboBox(this);
    TipoParteCombo->addItems(kTipos);
    PreciosGrd = new QTableWidget(0, 3, this);
    PreciosGrd->setHorizontalHeaderLabels({QStringLiteral("CATEGORIA"), QStringLiteral("P.COSTE"), QStringLiteral("P.FACT.")});
    PreciosGrd->verticalHeader()->hide();
    PreciosGrd->setColumnWidth(0, 320);
    PreciosGrd->setColumnWidth(1, 110);
    PreciosGrd->setColumnWidth(2, 110);
    GenerarBtn = new QPushButton(QStringLiteral("Generar"), this);
    AplicarBtn = new QPushButton(QStringLiteral("&Aplicar"), this);
    BorrarBtn = new QPushButton(QStringLiteral("&Borrar"), this);
    CerrarBtn = new QPushButton(QStringLiteral("&Cerrar"), this);
    BuscaObras->SetSalida(CerrarBtn);

    auto *cab = new QGridLayout;
    auto *obraLbl = new QLabel(QStringLiteral("&Obra : "), this);
    obraLbl->setBuddy(BuscaObras->Caja);
    cab->addWidget(obraLbl, 0, 0);
    auto *obraFila = new QHBoxLayout;
    obraFila->addWidget(BuscaObras->Caja);
    obraFila->addWidget(BuscaObras->Boton);
    obraFila->addWidget(BuscaObras->Nombre, 1);
    cab->addLayout(obraFila, 0, 1, 1, 3);
    auto *preLbl = new QLabel(QStringLiteral("&Prespuesto"), this);
    preLbl->setBuddy(NumPresupCombo);
    cab->addWidget(preLbl, 1, 0);
    cab->addWidget(NumPresupCombo, 1, 1);
    cab->addWidget(DBText1, 1, 2);
    cab->addWidget(SeparaObraChk, 1, 3);
    cab->addWidget(new QLabel(QStringLiteral("Aplicar a partir de "), this), 2, 0);
    cab->addWidget(DataAplicacioEdt, 2, 1);
    auto *hasta = new QHBoxLayout;
    hasta->addWidget(new QLabel(QStringLiteral("Hasta "), this));
    hasta->addWidget(HastaDateEdt);
    hasta->addStretch();
    cab->addLayout(hasta, 2, 2, 1, 2);
    cab->addWidget(AplicaPartesChk, 3, 1);
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(new QLabel(QStringLiteral("Tipo de Parte"), this));
    tipo->addWidget(TipoParteCombo);
    tipo->addStretch();
    cab->addLayout(tipo, 3, 2, 1, 2);
    auto *paginas = new QTabWidget(this);
    paginas->addTab(PreciosGrd, QStringLiteral("Mano de Obra "));
    auto *botones = new QHBoxLayout;
    botones->addWidget(GenerarBtn);
    botones->addWidget(AplicarBtn);
    botones->addWidget(BorrarBtn);
    botones->addStretch();
    botones->addWidget(CerrarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cab);
    lay->addWidget(paginas, 1);
    lay->addLayout(botones);
    resize(720, 520);

    connect(BuscaObras, &workreports::CajaObra::cambiada, this, [this] { obraCambiada(); });
    connect(BuscaObras->Boton, &QToolButton::clicked, this, [this] {
        // The search's choice loads the works' rates (the box's own slot has put the code in).
        if (BuscaObras->Existe())
            CargaObra(BuscaObras->Codigo());
    });
    // currentIndexChanged also fires when code moves the selection, so the project number beside
    // the combo follows a refill by obraCambiada as well as a choice by the user.
    connect(NumPresupCombo, &QComboBox::currentIndexChanged, this,
            [this] { DBText1->setText(NumPresupCombo->currentData().toString()); });
    // A price typed is shown as the grid shows prices ("." read as the decimal comma).
    connect(PreciosGrd, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        // Column 0 holds the category's name, which must not be read as a price and overwritten.
        if (it->column() == 0)
            return;
        const QString bien = precio(leePrecio(it->text()));
        if (it->text() != bien) {
            // setText would emit itemChanged again and call this handler from within itself; the
            // blocker lasts just for this one write.
            const QSignalBlocker quiet(PreciosGrd);
            it->setText(bien);
        }
    });
    // Storing the works' rates changes them, removing them deletes them.
    widgets::GuardButton(AplicarBtn, data::Operacion::Modificar);
    widgets::GuardButton(BorrarBtn, data::Operacion::Borrar);
    connect(GenerarBtn, &QPushButton::clicked, this, [this] { GenerarBtnClick(); });
    connect(AplicarBtn, &QPushButton::clicked, this, [this] { AplicarBtnClick(); });
    connect(BorrarBtn, &QPushButton::clicked, this, [this] { BorrarBtnClick(); });
    connect(CerrarBtn, &QPushButton::clicked, this, &QDialog::reject);
    // No change signal has come yet, so this first call puts the buttons and the project controls
    // in the state that fits the works box as it opens.
    obraCambiada();
}

// Runs on each change of the works box. The buttons need only some code in it, while the project
// list needs a works that exists; that is why AplicarBtnClick and BorrarBtnClick test Existe
// again.
void TFrmPreciosObra::obraCambiada()
{
    const bool hay = !BuscaObras->Codigo().isEmpty();
    for (QPushButton *b : {GenerarBtn, AplicarBtn, BorrarBtn})
        b->setEnabled(hay);
    NumPresupCombo->clear();
    if (BuscaObras->Existe()) {
        workreports::ProyectosParte p;
        // When the action fails p stays empty, so the combo gets no items and the project controls
        // are disabled below.
        RunDataAction([&] { p = workreports::ProyectosDeParte(m_dm, BuscaObras->Codigo()); });
        for (const ProyectoObra &pr : p.proyectos)
            NumPresupCombo->addItem(pr.denomPre, pr.numPre);
    }
    const bool proyectos = NumPresupCombo->count() > 0;
    NumPresupCombo->setEnabled(proyectos);
    SeparaObraChk->setEnabled(proyectos);
    // A disabled box keeps its tick, and opciones reads it without looking at its state. Clearing
    // it stops a split by project from being asked for a works that has none.
    if (!proyectos)
        SeparaObraChk->setChecked(false);
    DBText1->setText(NumPresupCombo->currentData().toString());
}

void TFrmPreciosObra::CargaObra(const QString &codigo)
{
    BuscaObras->SetCodigo(codigo);
    // muestra is called with the finished result, so a load that throws never reaches it.
    RunDataAction([&] { muestra(workreports::CargaTarifasObra(m_dm, codigo)); });
}

// m_filas and the grid are replaced together and in the same order, which Filas relies on. The
// grid owns the new items and deletes the ones they replace.
void TFrmPreciosObra::muestra(const QVector<workreports::TarifaCategoria> &filas)
{
    m_filas = filas;
    PreciosGrd->setRowCount(int(filas.size()));
    for (int i = 0; i < filas.size(); ++i) {
        // A row without a category name shows its catProf instead, so no line is left unlabelled.
        auto *cat = new QTableWidgetItem(filas[i].categoria.isEmpty() ? filas[i].catProf : filas[i].categoria);
        cat->setFlags(cat->flags() & ~Qt::ItemIsEditable);
        PreciosGrd->setItem(i, 0, cat);
        for (int c : {1, 2}) {
            auto *it = new QTableWidgetItem(precio(c == 1 ? filas[i].pCost : filas[i].pFact));
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            PreciosGrd->setItem(i, c, it);
        }
    }
    // Column 0 is read-only, so the cursor starts on the first cost price, where typing can begin.
    if (!filas.isEmpty())
        PreciosGrd->setCurrentCell(0, 1);
}

// Starts from a copy of m_filas and overwrites the two prices, so the fields the grid does not
// show are carried along unchanged. Sorting or removing grid rows without doing the same in
// m_filas would give prices to the wrong category.
QVector<workreports::TarifaCategoria> TFrmPreciosObra::Filas() const
{
    QVector<workreports::TarifaCategoria> out = m_filas;
    for (int i = 0; i < out.size() && i < PreciosGrd->rowCount(); ++i) {
        out[i].pCost = leePrecio(PreciosGrd->item(i, 1)->text());
        out[i].pFact = leePrecio(PreciosGrd->item(i, 2)->text());
    }
    return out;
}

workreports::OpcionesTarifas TFrmPreciosObra::opciones() const
{
    workreports::OpcionesTarifas o;
    o.obra = BuscaObras->Codigo();
    o.separaPresupuesto = SeparaObraChk->isChecked();
    o.presup = NumPresupCombo->currentData().toString();
    o.desde = DataAplicacioEdt->date();
    o.hasta = HastaDateEdt->date();
    o.aplicaPartes = AplicaPartesChk->isChecked();
    // value() returns an empty text for an index outside the list, such as -1 when nothing is
    // selected.
    o.tipoParte = kValoresTipo.value(TipoParteCombo->currentIndex());
    return o;
}

// Replaces the rows of the grid, prices typed there included. The result has to be sent on with
// AplicarBtnClick to be stored for the works.
void TFrmPreciosObra::GenerarBtnClick()
{
    RunDataAction([&] { muestra(workreports::GeneraTarifas(m_dm)); });
}

void TFrmPreciosObra::AplicarBtnClick()
{
    // Asked here as well as on the button, because the method is public and can be called without
    // a click.
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const workreports::OpcionesTarifas o = opciones();
    if (!BuscaObras->Existe()) {
        data::prompt().error(QStringLiteral("No existe la obra ") + o.obra, data::caption::ErrorDatos);
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea generar las tarifas para esta obra ?")))
        return;
    // Read once, so the prices stored and those put on the reports are the same rows.
    const QVector<workreports::TarifaCategoria> filas = Filas();
    // A save that fails ends here, before the reports are offered prices that were not stored.
    if (!RunDataAction([&] { workreports::GuardaTarifas(m_dm, o, filas); }))
        return;
    if (o.aplicaPartes
        && data::prompt().confirm(QStringLiteral("¿ Desea aplicar los precios seleccionados a los partes de obra no facturados ?"))) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool hecho = false;
        {
            // The inner block ends the progress display before the cursor is restored. Stopping
            // this second step does not take back the rates stored above; it only skips the
            // closing message.
            auto barra = data::prompt().beginProgress(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), 0);
            hecho = RunDataAction([&] { workreports::AplicaTarifasPartes(m_dm, o, filas, barra.get()); });
        }
        QApplication::restoreOverrideCursor();
        // A cancel or a failure was told and changed no line.
        if (!hecho)
            return;
    }
    data::prompt().inform(QStringLiteral("Proceso de actualización realizado correctamente"));
}

void TFrmPreciosObra::BorrarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    const QString obra = BuscaObras->Codigo();
    if (!BuscaObras->Existe()) {
        data::prompt().error(QStringLiteral("No existe la obra ") + obra, data::caption::ErrorDatos);
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea Eliminar las tarifas para esta obra ?")))
        return;
    // Just the works' code is passed: the project, dates and type chosen in the window play no
    // part. The window closes after a delete that worked and stays open after one that failed.
    if (RunDataAction([&] { workreports::BorraTarifas(m_dm, obra); }))
        accept();
}
