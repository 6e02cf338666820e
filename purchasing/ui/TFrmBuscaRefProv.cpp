/*
 * Finds a material through the reference a supplier gives it, reading the price lines that link
 * suppliers and materials. One cursor, m_precios, feeds the grid, the typed search and the
 * supplier filter, and its current row decides the code that Codigo answers. FiltraProveedor
 * switches between reference order and the lines of one supplier, and the search box follows by
 * checking the index in use. BuscaReferenciaProveedor shows the window modally and returns the
 * material code.
 */
#include "purchasing/ui/TFrmBuscaRefProv.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrmBuscaRefProv::TFrmBuscaRefProv(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBuscaRefProv"));
    setWindowTitle(QStringLiteral("Búsqueda de Mateiales por Referencia de Proveedor"));
    data::Connection &con = *dm.BravonettaGeneral;
    m_mat = std::make_unique<data::Table>(con, QStringLiteral("Materiales.dbf"), QStringLiteral("LocMateriales"));
    m_mat->setIndexName(QStringLiteral("CODI"));
    m_prov = std::make_unique<data::Table>(con, QStringLiteral("PROVEEDOR.DBF"), QStringLiteral("LocProveedores"));
    m_prov->setIndexName(QStringLiteral("CODI"));
    m_precios = std::make_unique<data::Table>(con, QStringLiteral("PRECPROV.dbf"), QStringLiteral("LocPrecProv"));
    // The price lines hold only codes. CODMAT is matched with the materials to show a description,
    // and CODIPRO with the suppliers below to show a name.
    m_precios->addLookupField(QStringLiteral("DESCRIPCION"), data::FieldType::String, 60, QStringLiteral("CODMAT"), *m_mat,
                              QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"));
    m_precios->addLookupField(QStringLiteral("NOMPROVEEDOR"), data::FieldType::String, 80, QStringLiteral("CODIPRO"), *m_prov,
                              QStringLiteral("CODI"), QStringLiteral("NOM"));
    m_precios->setIndexName(QStringLiteral("REFPRO"));
    // The two lookup tables open before the price lines, so the calculated names can be resolved
    // from the first record on.
    m_mat->open();
    m_prov->open();
    m_precios->open();
    for (const char *f : {"PCOST", "PVP"})
        m_precios->fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("###,##0.00"));

    ValorEdt = new QLineEdit(this);
    ValorEdt->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('n')) * 30);
    ProveedorBtn = new QToolButton(this);
    ProveedorBtn->setIcon(IconoTema(QStringLiteral("view-filter"), QStyle::SP_FileDialogListView));
    ProveedorBtn->setToolTip(QStringLiteral("Hacer Filtro por Proveedor"));
    ProveedorBtn->setCheckable(true);
    auto *top = new QHBoxLayout;
    top->addWidget(Etiqueta(QStringLiteral("Valor a Buscar "), ValorEdt, this));
    top->addWidget(ValorEdt);
    top->addWidget(ProveedorBtn);
    top->addStretch();

    Grid = new DBGrid(this);
    Grid->SetDesignColumns(GridColumns({{"REFPRO", 25, "REF.PROV."}, {"CODMAT", 15, "CODIGO "}, {"DESCRIPCION", 30, "DESCRIPCION"},
                                        {"NOMPROVEEDOR", 30, "PROVEEDOR"}, {"PCOST", 12, "P.COSTE"}, {"PVP", 12, "P.V.P."},
                                        {"DATA", 10, "FECHA"}}));
    Grid->SetDataSource(m_precios.get());
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ContadorLbl = new QLabel(this);
    auto *botones = new QDialogButtonBox(this);
    botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole)->setDefault(true);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ContadorLbl);
    bottom->addStretch();
    bottom->addWidget(botones);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Grid, 1);
    lay->addLayout(bottom);
    resize(980, 520);

    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    // Moves the cursor without hiding rows; an emptied box leaves it where it is.
    connect(ValorEdt, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.isEmpty())
            return;
        RunDataAction([&] {
            data::LocateOptions o;
            o.caseInsensitive = true;
            o.partialKey = true;
            // The search follows the order of the list: by reference in REFPRO order, otherwise by
            // material code, which is how the lines of a single supplier are sorted.
            m_precios->locate(m_precios->indexName() == QLatin1String("REFPRO") ? QStringLiteral("REFPRO") : QStringLiteral("CODMAT"),
                              {t}, o);
        });
    });
    // Pressing the button asks for a supplier and filters by it; releasing it brings back the full
    // list.
    connect(ProveedorBtn, &QToolButton::toggled, this, [this](bool on) {
        if (!on) {
            FiltraProveedor(QString());
            return;
        }
        // The supplier search is an optional service. When it is not set, the answer is an invalid
        // value, treated like a cancelled choice.
        const QVariant c = core::servicios().compras.buscaProveedor ? core::servicios().compras.buscaProveedor(this) : QVariant();
        if (!c.isValid()) {
            // Signals are blocked while the button pops back up. Otherwise toggled would fire
            // again and FiltraProveedor would send the cursor to the first row, losing the user's
            // place.
            QSignalBlocker b(ProveedorBtn);
            ProveedorBtn->setChecked(false);
            return;
        }
        FiltraProveedor(c.toString());
    });
    cuenta();
}

TFrmBuscaRefProv::~TFrmBuscaRefProv()
{
    // The grid is deleted by the base class after the tables, so it must release m_precios before
    // that member is destroyed.
    Grid->SetDataSource(nullptr);
}

// Answers the material code, not the supplier's reference. Lines of different suppliers may
// therefore lead to the same result.
QString TFrmBuscaRefProv::Codigo() const
{
    return m_precios->isEmpty() ? QString() : m_precios->fieldByName(QStringLiteral("CODMAT")).asString();
}

// An empty code means no supplier. The old range goes first because its limits belong to the index
// about to be replaced.
void TFrmBuscaRefProv::FiltraProveedor(const QString &codigo)
{
    RunDataAction([&] {
        m_precios->cancelRange();
        if (codigo.isEmpty()) {
            m_precios->setIndexName(QStringLiteral("REFPRO"));
        } else {
            m_precios->setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT"));
            // Only the first field of the index is given, with the same value at both ends. For
            // supplier "0042" this keeps the lines whose CODIPRO is "0042", whatever their CODMAT,
            // sorted by it.
            m_precios->setRange({codigo}, {codigo});
        }
        m_precios->first();
    });
    cuenta();
}

void TFrmBuscaRefProv::cuenta()
{
    // Starts at 0 so the label still shows a number if the count fails.
    int n = 0;
    RunDataAction([&] { n = m_precios->recordCount(); });
    ContadorLbl->setText(QStringLiteral("Numero de Registros en el fichero :") + data::FormatFloat(QStringLiteral("###,###,##0"), n));
}

namespace purchasing {

QString BuscaReferenciaProveedor(TDMGeneral &dm, QWidget *parent)
{
    TFrmBuscaRefProv d(dm, parent);
    // The code is read before the local dialog is destroyed. A cancel and an empty list both give
    // an empty string.
    return d.exec() == QDialog::Accepted ? d.Codigo() : QString();
}

} // namespace purchasing
