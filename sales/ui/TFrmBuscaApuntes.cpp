/*
 * Searches the ledger from a dialog and hands back the number of one entry. The constructor opens
 * a private cursor on the ledger table and binds the result grid to it; BuscarBtnClick gathers the
 * boxes into a BusquedaApuntes and lets sales::BuscaApuntes apply it to that cursor, so the grid
 * shows the result without any copying. A double click then stores the row's number in
 * ApunteElegido and closes the dialog, and the caller reads it after exec().
 */
#include "sales/ui/TFrmBuscaApuntes.h"

#include "core/ui/TeclasImporte.h"
#include "widgets/DateEdit.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "sales/AccountEntry.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "widgets/TEditorNum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBuscaApuntes::TFrmBuscaApuntes(TDMGeneral &dm, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBuscaApuntes"));
    setWindowTitle(QStringLiteral("Búsqueda de datos en Apuntes..."));
    // Its own cursor: the numbering and the statement read the general ones whole.
    m_cursor = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"),
                                             QStringLiteral("BuscaApuntes"));
    data::Table &c = *m_cursor;
    // The order matters: the table must be open before its index is chosen, and the range is set
    // on the key of the index in use, here NUMAP. A range of -1 leaves the grid empty as long as
    // no entry carries that number.
    RunDataAction([&] {
        c.open();
        c.setIndexName(QStringLiteral("NUMAP"));
        c.setRange({-1});   // nothing shown before a search
    });
    // Formats and labels are set on this cursor's own fields, so other windows on the same table
    // keep theirs. The labels serve as column titles, since the grid columns below are given only
    // a field and a width.
    for (const char *f : {"DEBSAL", "HABSAL"}) {
        c.fieldByName(QLatin1String(f)).setCurrency(true);
        c.fieldByName(QLatin1String(f)).setDisplayFormat(data::kMoneyFormat);
    }
    c.fieldByName(QStringLiteral("DEBSAL")).setDisplayLabel(QStringLiteral("IMPORTE DEBE"));
    c.fieldByName(QStringLiteral("HABSAL")).setDisplayLabel(QStringLiteral("IMPORTE HABER"));
    c.fieldByName(QStringLiteral("CONCEPTO")).setDisplayLabel(QStringLiteral("Descripción Asiento"));
    c.fieldByName(QStringLiteral("DATAFAC")).setDisplayLabel(QStringLiteral("FECHA"));
    // The entry's number, kind and account under the names the dialog's boxes give them.
    c.fieldByName(QStringLiteral("NUMAP")).setDisplayLabel(QStringLiteral("Num. Ap."));
    c.fieldByName(QStringLiteral("TIPCUEN")).setDisplayLabel(QStringLiteral("Tipo"));
    c.fieldByName(QStringLiteral("CODI")).setDisplayLabel(QStringLiteral("Cuenta"));

    auto *lay = new QVBoxLayout(this);
    auto *valores = new QGroupBox(QStringLiteral(" Valores a Buscar "), this);
    auto *g = new QGridLayout(valores);
    // Takes the member pointers by reference, because it creates the widgets and stores them
    // there. Each date box starts disabled and follows its tick, so a date that can be edited is
    // one that takes part in the search.
    auto fecha = [&](QCheckBox *&chk, QDateEdit *&edt, const QString &texto) {
        chk = new QCheckBox(texto, valores);
        edt = new DateEdit(QDate::currentDate(), valores);
        edt->setCalendarPopup(true);
        edt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edt->setEnabled(false);
        connect(chk, &QCheckBox::toggled, edt, &QWidget::setEnabled);
    };
    fecha(DesdeChk, DesdeEdt, QStringLiteral("&Desde "));
    fecha(HastaChk, HastaEdt, QStringLiteral("&Hasta"));
    TipoApunte = new QComboBox(valores);
    TipoApunte->addItems({QStringLiteral("Debe"), QStringLiteral("Haber"), QStringLiteral("Todos")});
    TipoApunte->setCurrentIndex(2);
    ImporteEdt = new TEditorNum(valores);
    ImporteEdt->SetDisplayFormat(QStringLiteral(",0.00"));
    ImporteEdt->setFixedWidth(ImporteEdt->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000")) + 16);
    // Sends the amount box's events through eventFilter below before the box sees them.
    ImporteEdt->installEventFilter(this);
    NumApEdt = new QLineEdit(valores);
    NumApEdt->setFixedWidth(NumApEdt->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    DescripcionEdt = new QLineEdit(valores);
    DescripcionEdt->setMaxLength(120);
    BuscarBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView),
                                QStringLiteral("&Buscar"), valores);
    g->addWidget(DesdeChk, 0, 0);
    g->addWidget(DesdeEdt, 0, 1, Qt::AlignLeft);
    g->addWidget(HastaChk, 0, 2);
    g->addWidget(HastaEdt, 0, 3, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Tipo Apunte "), TipoApunte, valores), 1, 0);
    g->addWidget(TipoApunte, 1, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Importe"), ImporteEdt, valores), 1, 2);
    g->addWidget(ImporteEdt, 1, 3, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Num. Ap."), NumApEdt, valores), 2, 0);
    g->addWidget(NumApEdt, 2, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Descripción"), DescripcionEdt, valores), 3, 0);
    g->addWidget(DescripcionEdt, 3, 1, 1, 3);
    g->addWidget(BuscarBtn, 3, 4);
    g->setColumnStretch(3, 1);
    lay->addWidget(valores);

    ResultadoGrd = new DBGrid(this);
    ResultadoGrd->SetDataSource(&c);
    // Wide enough for the codes, the dates, the amounts and their titles.
    ResultadoGrd->SetDesignColumns({GridColumn(QStringLiteral("NUMAP"), 8), GridColumn(QStringLiteral("TIPCUEN"), 8),
                                    GridColumn(QStringLiteral("CODI"), 7), GridColumn(QStringLiteral("DATAFAC"), 12),
                                    GridColumn(QStringLiteral("CONCEPTO"), 36), GridColumn(QStringLiteral("DEBSAL"), 17),
                                    GridColumn(QStringLiteral("HABSAL"), 17)});
    // The results are for choosing only; the grid is bound to the live ledger table, so an
    // editable cell would change real entries.
    ResultadoGrd->SetReadOnly(true);
    lay->addWidget(ResultadoGrd, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    AceptarBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton),
                                 QStringLiteral("&Aceptar"), this);
    botones->addWidget(AceptarBtn);
    lay->addLayout(botones);

    connect(BuscarBtn, &QPushButton::clicked, this, &TFrmBuscaApuntes::BuscarBtnClick);
    // This button closes the dialog without going through Elige, so ApunteElegido keeps its -1. A
    // caller must test that value as well as the dialog's result.
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ResultadoGrd, &QAbstractItemView::doubleClicked, this, [this] { Elige(); });
    resize(1000, 520);   // every column in sight at 1366x768
}

// Defined here rather than in the header, where data::Table is only declared: unique_ptr needs the
// complete type to delete the cursor.
TFrmBuscaApuntes::~TFrmBuscaApuntes() = default;

void TFrmBuscaApuntes::BuscarBtnClick()
{
    sales::BusquedaApuntes b;
    // A date is passed on only when its box is ticked; otherwise the field keeps the value
    // BusquedaApuntes starts with. The amount, number and description are always passed, even when
    // blank.
    if (DesdeChk->isChecked())
        b.desde = DesdeEdt->date();
    if (HastaChk->isChecked())
        b.hasta = HastaEdt->date();
    b.tipo = TipoApunte->currentIndex();
    b.importe = ImporteEdt->Value();
    b.numAp = NumApEdt->text();
    b.descripcion = DescripcionEdt->text();
    // The wait cursor lasts until the method returns, so it covers the whole search.
    HourglassGuard hourglass;
    RunDataAction([&] { sales::BuscaApuntes(*m_cursor, b); });
}

void TFrmBuscaApuntes::Elige()
{
    data::Table &c = *m_cursor;
    // A double click with no results has no row to read, so the dialog stays open.
    if (c.isEmpty())
        return;
    // Stored before accept(), because the caller reads it as soon as exec() returns.
    ApunteElegido = c["NUMAP"].asInteger();
    accept();
}

bool TFrmBuscaApuntes::eventFilter(QObject *o, QEvent *e)
{
    // An event that TeclaImporte handles is swallowed here and never reaches the box; everything
    // else takes the normal path through QDialog.
    if (o == ImporteEdt && core::TeclaImporte(ImporteEdt, e))
        return true;
    return QDialog::eventFilter(o, e);
}
