/*
 * Shows the account entry on which dm.Saldos stands and lets its due dates be edited. The entry's
 * widgets are bound to Saldos, while the grid writes straight into dm.Vencimientos, so the dialog
 * holds no copy of the rows. The pop-up menu calls Genera, which has the rows made for a payment
 * term. AceptarBtnClick posts a row still being edited and closes if that works; reject drops such
 * a row. The caller places Saldos on the entry and refreshes Vencimientos before opening the
 * dialog.
 */
#include "sales/ui/TFrmEntradaVencimientos.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "sales/EntryDueDates.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEntradaVencimientos::TFrmEntradaVencimientos(TDMGeneral &dm, sales::LadoApunte lado, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_lado(lado)
{
    setObjectName(QStringLiteral("FrmEntradaVencimientos"));
    setWindowTitle(QStringLiteral("Entrada de Vencimientos de Factura"));
    data::Dataset *s = dm.Saldos;
    auto *lay = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *contacto = new DBText(this);
    contacto->SetDataSource(s);
    contacto->SetDataField(QStringLiteral("NOMPROVEEDOR"));
    contacto->setStyleSheet(QStringLiteral("font-weight: bold;"));
    top->addWidget(new QLabel(QStringLiteral("Contacto "), this));
    top->addWidget(contacto, 1);
    lay->addLayout(top);

    auto *datos = new QGroupBox(QStringLiteral(" Datos del Apunte "), this);
    auto *g = new QGridLayout(datos);
    auto *fecha = new DBDateEdit(datos);
    fecha->SetDataSource(s);
    fecha->SetDataField(QStringLiteral("DATAFAC"));
    auto *concepto = sales::CampoEdit(s, QStringLiteral("CONCEPTO"), 60, datos);
    ApunteTipo = new QComboBox(datos);
    ApunteTipo->addItems({QStringLiteral("Debe"), QStringLiteral("Haber")});
    // The index is the enum value itself, so the order of the two items must stay that of
    // sales::LadoApunte.
    ApunteTipo->setCurrentIndex(int(lado));
    ImporteEdt = new DBEditNum(datos);
    ImporteEdt->SetDataSource(s);
    // The field follows the side given by the caller: with the wrong side the box would show the
    // other amount column of the entry.
    ImporteEdt->SetDataField(sales::CampoImporte(lado));
    ImporteEdt->SetDisplayFormat(QStringLiteral("#,###,##0.00"));
    ImporteEdt->setStyleSheet(QStringLiteral("font-weight: bold;"));
    ImporteEdt->setFixedWidth(ImporteEdt->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000")) + 16);
    auto *pagada = new DBCheckBox(QStringLiteral("Factura Pagada"), datos);
    pagada->SetDataSource(s);
    pagada->SetDataField(QStringLiteral("PAGAT"));
    g->addWidget(sales::Etiqueta(QStringLiteral("Fecha"), fecha, datos), 0, 0);
    g->addWidget(fecha, 0, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Descripción"), concepto, datos), 1, 0);
    g->addWidget(concepto, 1, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Tipo Apunte "), ApunteTipo, datos), 2, 0);
    g->addWidget(ApunteTipo, 2, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Total Apunte"), ImporteEdt, datos), 2, 2);
    g->addWidget(ImporteEdt, 2, 3, Qt::AlignLeft);
    g->addWidget(pagada, 3, 1, 1, 2);
    g->setColumnStretch(3, 1);
    // Shown only: the entry is the statement's and the entry dialog's to change.
    datos->setEnabled(false);
    lay->addWidget(datos);

    data::Table &v = *dm.Vencimientos;
    VencimientoGrd = new DBGrid(this);
    VencimientoGrd->SetDataSource(&v);
    GridColumn pagado(QStringLiteral("PAGAT"), 3);
    pagado.title = QStringLiteral("P");
    pagado.checkBox = true;
    QList<GridColumn> cols{GridColumn(QStringLiteral("DATAVTO"), 12), GridColumn(QStringLiteral("DESCRIP"), 40),
                           GridColumn(QStringLiteral("IMPORT"), 14), GridColumn(QStringLiteral("BANC"), 6),
                           GridColumn(QStringLiteral("NOMBANC"), 22), pagado};
    cols[0].title = QStringLiteral("FECHA PAGO");
    cols[1].title = QStringLiteral("DESCRIPCION");
    cols[2].title = QStringLiteral("IMPORTE");
    cols[4].title = QStringLiteral("BANCO");
    // The bank is chosen by its code in BANC; its name beside it is for display.
    cols[4].readOnly = true;
    VencimientoGrd->SetDesignColumns(cols);
    VencimientoGrd->SetIniAttributes(QStringLiteral("Software\\Bravonetta"), QStringLiteral("EntradaVencimientos"));
    // Loaded after the design columns, so a layout the user saved earlier takes over from these
    // defaults.
    VencimientoGrd->LoadFromIniFile();
    lay->addWidget(VencimientoGrd, 1);

    GeneraMenu = new QMenu(this);
    // The number is the kind handed to Genera: days for the single terms, and a marker constant
    // for the one that makes several due dates.
    const QList<QPair<QString, int>> entradas{{QStringLiteral("Contado "), 0},
                                              {QStringLiteral("Vencimiento 30 días f.f."), 30},
                                              {QStringLiteral("Vencimiento 60 días f.f."), 60},
                                              {QStringLiteral("Vencimiento 90 días f.f."), 90},
                                              {QStringLiteral("Vencimiento 30/60/90 días f.f."), sales::kVencimientos306090}};
    for (const auto &[texto, tipo] : entradas) {
        // A plain copy, because a C++17 lambda cannot capture a structured binding, and the action
        // runs long after the loop has ended.
        const int t = tipo;
        GeneraMenu->addAction(texto, this, [this, t] { Genera(t); });
    }
    VencimientoGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt gives the position in viewport coordinates for a scroll area, so it is mapped from the
    // viewport; mapping from the grid would shift the menu by the header.
    connect(VencimientoGrd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { GeneraMenu->exec(VencimientoGrd->viewport()->mapToGlobal(p)); });

    auto *botones = new QHBoxLayout;
    botones->addWidget(new QLabel(QStringLiteral("Botón derecho sobre la lista: generar los vencimientos"), this));
    botones->addStretch();
    AceptarBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton),
                                 QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    botones->addWidget(AceptarBtn);
    lay->addLayout(botones);
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmEntradaVencimientos::AceptarBtnClick);
    resize(760, 480);
}

// Vencimientos belongs to the data module and outlives the dialog, so its tag goes back to 0
// however the dialog was closed.
TFrmEntradaVencimientos::~TFrmEntradaVencimientos()
{
    if (m_dm.Vencimientos)
        m_dm.Vencimientos->setTag(0);
}

void TFrmEntradaVencimientos::Genera(int tipo)
{
    RunDataAction([&] { sales::GeneraVencimientosApunte(m_dm, tipo, m_lado); });
}

// With no row in edit there is nothing to post and the dialog closes at once. When the post fails,
// RunDataAction returns false and the dialog stays open with the row still there to correct.
void TFrmEntradaVencimientos::AceptarBtnClick()
{
    data::Dataset &v = *m_dm.Vencimientos;
    bool ok = true;
    if (v.editing())
        ok = RunDataAction([&] { v.post(); });
    if (ok)
        accept();
}

void TFrmEntradaVencimientos::reject()
{
    // Esc leaves without saving a pending row.
    data::Dataset &v = *m_dm.Vencimientos;
    if (v.editing())
        RunDataAction([&] { v.cancel(); });
    // Closes whatever the cancel returned. Rows posted earlier, by moving through the grid for
    // instance, stay in the table: Esc undoes the pending row, not the whole session.
    QDialog::reject();
}
