/*
 * Shows what a works has cost according to its work reports, node by node of the cost structure,
 * and sets it against the budget and the certified quantity. The constructor opens the report
 * tables and builds the right-hand side; abreOtras opens the certification and decomposition
 * tables, which must exist before a node is shown. PonObra makes sure there is a structure,
 * CargarArbol draws it and shows its first node. MuestraNodo then does the main work: it ranges
 * the tables on the node, sums them into m_costes, fills m_cantCert and the three Compara results,
 * and calls muestraPartida and muestraResumenes, which read that state to fill the panels.
 */
#include "costs/ui/TFrmCostePartidas.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "costs/EstructuraCostes.h"
#include "costs/ui/ObraCostes.h"
#include "costs/ui/TFrmCreaCapCost.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "workreports/ReglasPartes.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

// A QPointer goes back to null by itself when the window is destroyed, so it never points at a
// closed and deleted window.
QPointer<TFrmCostePartidas> FrmCostePartidas;

namespace {

// Index order shared by the labour and material lines. The ranges in MuestraNodo give their values
// in this same order, from the left, so reordering or inserting a field here means changing every
// setRange on those two tables.
const QString kOrdenLineas = QStringLiteral("NOBRA;NUMPRE;CAPCOST;PARTCOST;MASTERCOST;DATA");
const QString kImporte = QStringLiteral("###,###,##0.00");

QString importe(double v)
{
    return data::FormatFloat(kImporte, v);
}

// A percentage above budget in red, at or below it in money green.
void porcentaje(QLabel *l, const costs::Comparacion &c)
{
    // Starts from the parent's palette rather than the label's own, so that a label painted red or
    // green for the previous node goes back to neutral when the new one has no percentage.
    QPalette p = l->parentWidget()->palette();
    if (c.hayPorcentaje) {
        l->setText(data::FormatFloat(QStringLiteral("##0.00"), c.porcentaje));
        // Exactly 0 counts as within budget: 0.00 and -5.00 are shown black on green, 0.01 white
        // on red.
        p.setColor(QPalette::Window, c.porcentaje > 0 ? QColor(Qt::red) : QColor(0xC0, 0xDC, 0xC0));
        p.setColor(QPalette::WindowText, c.porcentaje > 0 ? QColor(Qt::white) : QColor(Qt::black));
    } else {
        l->clear();
    }
    l->setPalette(p);
}

// Calculated and looked-up columns on the info-tip colour: figures the window works out stand
// apart from those read from the reports.
void pintaCalculadas(DBGrid *g, const QStringList &campos)
{
    // The list is captured by copy because the handler outlives this call: the grid runs it later,
    // for the cells it paints.
    g->Model()->CellColors = [campos](data::Field &f, GridCellStyle &style) {
        if (campos.contains(f.fieldName()))
            style.background = QToolTip::palette().color(QPalette::ToolTipBase);
    };
}

} // namespace

// Sets up in dependency order: the data sets with their calculated fields first, then the grids
// that name those fields as columns, and last the connection that makes the report memo follow the
// labour grid. Certificacion and Descompuestos are not opened here but in abreOtras, since they
// come from the connection handed to it.
TFrmCostePartidas::TFrmCostePartidas(TDMGeneral &dm, QWidget *parent) : VentanaCosteObra(dm, parent)
{
    setObjectName(QStringLiteral("FrmCostePartidas"));
    setWindowTitle(QStringLiteral("Control de Coste Por Obra [Partidas]"));
    TDMGeneral *g = &dm;

    m_personal = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("PartePersonal.dbf"), QStringLiteral("Personal"));
    Personal = m_personal.get();
    Personal->addCalcField(QStringLiteral("TOTHORAS"), data::FieldType::Float);
    Personal->addCalcField(QStringLiteral("TOTCOST"), data::FieldType::Currency);
    Personal->addCalcField(QStringLiteral("TOTFACT"), data::FieldType::Currency);
    Personal->addLookupField(QStringLiteral("NOMCATE"), data::FieldType::String, 15, QStringLiteral("CODCATE"), *dm.ProfesionesAux,
                             QStringLiteral("CODI"), QStringLiteral("DESCCURTA"));
    // Runs for each labour line. With 6 normal and 2 extra hours TOTHORAS is 8; the cost gets both
    // quantities and the one price PREUCOSTHN. What is invoiced is separate from the hours worked:
    // CANTFACT 7.5 at PREUFACT 20.50 gives 153.75. The decimals are read through g at each
    // calculation, so they are not frozen at the value they had when the window was built.
    Personal->onCalcFields += [g](data::Dataset &ds) {
        const double hn = ds["CANTHN"].asFloat(), he = ds["CANTHE"].asFloat();
        ds["TOTHORAS"].setValue(hn + he);
        ds["TOTCOST"].setAsCurrency(workreports::TotalLineaPersonalCoste(hn, he, ds["PREUCOSTHN"].asFloat()));
        ds["TOTFACT"].setAsCurrency(
            data::Currency::fromDouble(data::RoundDec(ds["CANTFACT"].asFloat() * ds["PREUFACT"].asFloat(), g->DecTotal)));
    };
    // In the window's order before the cursors open: the report lines are long, and a cursor
    // opened first in the table's own order would be laid out twice.
    Personal->setIndexFieldNames(kOrdenLineas);
    // No lines until a node is shown (MuestraNodo ranges them on it): opened on the whole
    // table, its grid would count the whole firm's lines.
    Personal->setRange({QStringLiteral("~")});
    Personal->open();
    // Display formats are set after open(), on the fields of the opened table.
    for (const char *f : {"TOTCOST", "TOTFACT"})
        Personal->fieldByName(QLatin1String(f)).setDisplayFormat(kImporte);

    m_materiales = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("Materiales"));
    Materiales = m_materiales.get();
    Materiales->addCalcField(QStringLiteral("TOTLINCOST"), data::FieldType::Currency);
    Materiales->addLookupField(QStringLiteral("NOMPROVEEDOR"), data::FieldType::String, 60, QStringLiteral("CODIPRO"),
                               *dm.ProveedoresAux, QStringLiteral("CODI"), QStringLiteral("NOM"));
    // The discount DTO goes into the line total here, and both roundings, of price and of total,
    // come from the general module's settings.
    Materiales->onCalcFields += [g](data::Dataset &ds) {
        ds["TOTLINCOST"].setAsCurrency(workreports::TotalLineaMaterial(ds["CANT"].asFloat(), ds["PREUCOST"].asFloat(),
                                                                       ds["DTO"].asFloat(), g->DecPrecio, g->DecTotal));
    };
    Materiales->setIndexFieldNames(kOrdenLineas);
    // Same placeholder range as for the labour lines; it counts on no works being numbered "~".
    // MuestraNodo replaces it.
    Materiales->setRange({QStringLiteral("~")});
    Materiales->open();
    Materiales->fieldByName(QStringLiteral("TOTLINCOST")).setDisplayFormat(kImporte);

    m_trabajo = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("Trabajo"));
    Trabajo = m_trabajo.get();
    // muestraTrabajo looks reports up with findKey on their number, so this index must stay on
    // NUMPART alone.
    Trabajo->setIndexFieldNames(QStringLiteral("NUMPART"));
    Trabajo->open();

    using T = xbase::FieldType;
    // The two summaries live in memory: muestraResumenes empties and refills them for each node,
    // and nothing in them reaches the disk. They exist so that the grids can show computed rows
    // like any other data set.
    m_resCat = std::make_unique<data::MemTable>(QStringLiteral("ResumenCategorias"));
    ResumenCategorias = m_resCat.get();
    ResumenCategorias->addField(QStringLiteral("CODCATE"), T::Character, 3);
    ResumenCategorias->addField(QStringLiteral("NOMCATE"), T::Character, 30);
    for (const char *f : {"CANTH", "PCOSTE", "TOTALCOST", "RENDCERT", "COSTECERT"})
        ResumenCategorias->addField(QLatin1String(f), T::Double);
    ResumenCategorias->createTable();
    ResumenCategorias->open();
    m_resMat = std::make_unique<data::MemTable>(QStringLiteral("ResumenMateriales"));
    ResumenMateriales = m_resMat.get();
    ResumenMateriales->addField(QStringLiteral("CODMAT"), T::Character, 15);
    ResumenMateriales->addField(QStringLiteral("UD"), T::Character, 3);
    ResumenMateriales->addField(QStringLiteral("DESCMAT"), T::Character, 50);
    for (const char *f : {"CANT", "PCOSTE", "TOTLINCOST", "RENDCERT", "COSTECERT"})
        ResumenMateriales->addField(QLatin1String(f), T::Double);
    ResumenMateriales->createTable();
    ResumenMateriales->open();
    // One list of names serves both tables although neither has all four: TOTALCOST belongs to the
    // categories, TOTLINCOST to the materials. findField gives null for the missing one, hence the
    // test.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(ResumenCategorias), static_cast<data::Dataset *>(ResumenMateriales)})
        for (const char *f : {"PCOSTE", "TOTALCOST", "TOTLINCOST", "COSTECERT"})
            if (data::Field *fld = ds->findField(QLatin1String(f)))
                fld->setDisplayFormat(kImporte);

    QWidget *derecha = Derecha;
    QVBoxLayout *der = DerechaLayout;

    // The item panel.
    PartidaPanel = new QWidget(derecha);
    auto *pp = new QGridLayout(PartidaPanel);
    pp->setContentsMargins(0, 0, 0, 0);
    DescPartidaMemo = new QPlainTextEdit(PartidaPanel);
    DescPartidaMemo->setReadOnly(true);
    // Room for about four lines of text; longer descriptions scroll.
    DescPartidaMemo->setMaximumHeight(fontMetrics().height() * 4);
    pp->addWidget(DescPartidaMemo, 0, 0, 1, 8);
    CantPresupLbl = Caja(PartidaPanel, 10);
    CantCertLbl = Caja(PartidaPanel, 10);
    UdLbl = new QLabel(PartidaPanel);
    CosteLbl = Caja(PartidaPanel, 10);
    CertificLbl = Caja(PartidaPanel, 10);
    TotalCertLbl = Caja(PartidaPanel, 14);
    TotalCosteCertLbl = Caja(PartidaPanel, 14);
    TotalCostePartesLbl = Caja(PartidaPanel, 14);
    pp->addWidget(new QLabel(QStringLiteral("Cant. Presupuesto "), PartidaPanel), 1, 0);
    pp->addWidget(CantPresupLbl, 1, 1);
    pp->addWidget(new QLabel(QStringLiteral("Cant. Certificación "), PartidaPanel), 1, 2);
    pp->addWidget(CantCertLbl, 1, 3);
    pp->addWidget(UdLbl, 1, 4);
    pp->addWidget(new QLabel(QStringLiteral("COSTE"), PartidaPanel), 1, 5);
    pp->addWidget(CosteLbl, 1, 6);
    pp->addWidget(new QLabel(QStringLiteral("CERTIFIC."), PartidaPanel), 2, 5);
    pp->addWidget(CertificLbl, 2, 6);
    pp->addWidget(new QLabel(QStringLiteral("Total CERTIFICADO "), PartidaPanel), 2, 0);
    pp->addWidget(TotalCertLbl, 2, 1);
    pp->addWidget(new QLabel(QStringLiteral("Total COSTE CERTIFICADO "), PartidaPanel), 2, 2);
    pp->addWidget(TotalCosteCertLbl, 2, 3);
    pp->addWidget(new QLabel(QStringLiteral("Total COSTE PARTES"), PartidaPanel), 3, 0);
    pp->addWidget(TotalCostePartesLbl, 3, 1);
    // The empty column 7 takes the spare width, which keeps the captions and their boxes together
    // on the left when the window grows.
    pp->setColumnStretch(7, 1);
    der->addWidget(PartidaPanel);

    Paginas = new QTabWidget(derecha);
    ManoObraPag = new QWidget(Paginas);
    auto *mo = new QHBoxLayout(ManoObraPag);
    PersonalGrd = new DBGrid(ManoObraPag);
    PersonalGrd->SetReadOnly(true);
    PersonalGrd->SetDataSource(Personal);
    PersonalGrd->SetColumns({ReadOnlyColumn("DATA", 12, "FECHA"), ReadOnlyColumn("CODI", 6, "COD."),
                             ReadOnlyColumn("NOMBRE", 26, "NOMBRE"), ReadOnlyColumn("TOTHORAS", 9, "TOT.HORAS"),
                             ReadOnlyColumn("TOTCOST", 12, "TOT. COST"), ReadOnlyColumn("CANTFACT", 9, "HORAS A FACT."),
                             ReadOnlyColumn("TOTFACT", 12, "TOTAL FACT.")});
    pintaCalculadas(PersonalGrd, {QStringLiteral("TOTHORAS"), QStringLiteral("TOTCOST"), QStringLiteral("TOTFACT")});
    // The memo is bound to Trabajo and not to the labour lines: it shows the report found by
    // muestraTrabajo for the current line.
    auto *trabajo = new DBMemo(ManoObraPag);
    trabajo->setReadOnly(true);
    trabajo->SetDataSource(Trabajo);
    trabajo->SetDataField(QStringLiteral("DESCTREB"));
    mo->addWidget(PersonalGrd, 3);
    mo->addWidget(trabajo, 1);
    MaterialesPag = new QWidget(Paginas);
    auto *ma = new QVBoxLayout(MaterialesPag);
    MaterialesGrd = new DBGrid(MaterialesPag);
    MaterialesGrd->SetReadOnly(true);
    MaterialesGrd->SetDataSource(Materiales);
    MaterialesGrd->SetColumns({ReadOnlyColumn("DATA", 12, "FECHA"), ReadOnlyColumn("CODMAT", 16, "CODIGO"),
                               ReadOnlyColumn("UD", 4, "UD"), ReadOnlyColumn("DESC", 28, "DESCRIPCION"),
                               ReadOnlyColumn("CANT", 9, "CANT."), ReadOnlyColumn("PREUCOST", 11, "PRECIO COSTE"),
                               ReadOnlyColumn("TOTLINCOST", 12, "TOTAL COSTE"), ReadOnlyColumn("CODIMATPRO", 14, "COD.MAT.PROV."),
                               ReadOnlyColumn("CODIPRO", 6, "PROV."), ReadOnlyColumn("NOMPROVEEDOR", 26, "PROVEEDOR")});
    pintaCalculadas(MaterialesGrd, {QStringLiteral("TOTLINCOST"), QStringLiteral("NOMPROVEEDOR")});
    ma->addWidget(MaterialesGrd);

    ResumenPag = new QWidget(Paginas);
    auto *re = new QGridLayout(ResumenPag);
    // Builds one "reports / budget / %" box. The label pointers come in by reference, so each call
    // fills the members that muestraResumenes writes to later; the caller places the returned box
    // in its own layout.
    auto comparacion = [&](QWidget *parent, const QString &titulo, QLabel *&partes, QLabel *&presup, QLabel *&porc) {
        auto *box = new QGroupBox(titulo, parent);
        auto *l = new QGridLayout(box);
        partes = Caja(box, 11);
        presup = Caja(box, 11);
        porc = Caja(box, 7);
        l->addWidget(new QLabel(QStringLiteral("COSTE PARTES "), box), 0, 0);
        l->addWidget(new QLabel(QStringLiteral("COSTE PRESUPUESTO"), box), 0, 1);
        l->addWidget(new QLabel(QStringLiteral("%"), box), 0, 2);
        l->addWidget(partes, 1, 0);
        l->addWidget(presup, 1, 1);
        l->addWidget(porc, 1, 2);
        return box;
    };
    auto *moBox = new QGroupBox(QStringLiteral("Mano de Obra - Resumen por Categorías"), ResumenPag);
    auto *mob = new QGridLayout(moBox);
    CategoriasGrd = new DBGrid(moBox);
    CategoriasGrd->SetReadOnly(true);
    CategoriasGrd->SetDataSource(ResumenCategorias);
    CategoriasGrd->SetColumns({ReadOnlyColumn("NOMCATE", 20, "CATEGORIA"), ReadOnlyColumn("CANTH", 8, "HORAS"),
                               ReadOnlyColumn("PCOSTE", 10, "P.COSTE"), ReadOnlyColumn("TOTALCOST", 14, "TOTAL COSTE"),
                               ReadOnlyColumn("RENDCERT", 14, "REND. S/CERT"), ReadOnlyColumn("COSTECERT", 10, "COSTE/UD")});
    pintaCalculadas(CategoriasGrd, {QStringLiteral("TOTALCOST"), QStringLiteral("RENDCERT"), QStringLiteral("COSTECERT")});
    mob->addWidget(CategoriasGrd, 0, 0, 1, 3);
    mob->addWidget(new QLabel(QStringLiteral("Total Coste Mano de Obra "), moBox), 1, 0);
    TotalManoObraLbl = Caja(moBox, 14);
    mob->addWidget(TotalManoObraLbl, 1, 1);
    ComparaManoObraPanel = comparacion(moBox, QStringLiteral("Coste Mano de Obra /"), MoPartesLbl, MoPresupLbl, MoPorcLbl);
    mob->addWidget(ComparaManoObraPanel, 0, 3, 2, 1);
    auto *matBox = new QGroupBox(QStringLiteral("Materiales"), ResumenPag);
    auto *matb = new QGridLayout(matBox);
    ResumenMaterialesGrd = new DBGrid(matBox);
    ResumenMaterialesGrd->SetReadOnly(true);
    ResumenMaterialesGrd->SetDataSource(ResumenMateriales);
    ResumenMaterialesGrd->SetColumns({ReadOnlyColumn("CODMAT", 16, "CODIGO"), ReadOnlyColumn("UD", 4, "UD"),
                                      ReadOnlyColumn("DESCMAT", 18, "MATERIAL"), ReadOnlyColumn("CANT", 8, "CANT."),
                                      ReadOnlyColumn("PCOSTE", 10, "P.COSTE"), ReadOnlyColumn("TOTLINCOST", 14, "TOTAL COSTE"),
                                      ReadOnlyColumn("RENDCERT", 14, "REND S/CERT"), ReadOnlyColumn("COSTECERT", 15, "COSTE PARTIDA")});
    pintaCalculadas(ResumenMaterialesGrd,
                    {QStringLiteral("TOTLINCOST"), QStringLiteral("RENDCERT"), QStringLiteral("COSTECERT")});
    matb->addWidget(ResumenMaterialesGrd, 0, 0, 1, 3);
    matb->addWidget(new QLabel(QStringLiteral("Total Coste Materiales"), matBox), 1, 0);
    TotalMaterialesLbl = Caja(matBox, 14);
    matb->addWidget(TotalMaterialesLbl, 1, 1);
    ComparaMaterialesPanel = comparacion(matBox, QStringLiteral("Coste Materiales /"), MatPartesLbl, MatPresupLbl, MatPorcLbl);
    matb->addWidget(ComparaMaterialesPanel, 0, 3, 2, 1);
    DescompuestoPanel = new QGroupBox(QStringLiteral("Descompuesto Partida en Presupuesto"), ResumenPag);
    auto *deb = new QGridLayout(DescompuestoPanel);
    DescompuestosGrd = new DBGrid(DescompuestoPanel);
    DescompuestosGrd->SetReadOnly(true);
    deb->addWidget(DescompuestosGrd, 0, 0, 1, 5);
    deb->addWidget(new QLabel(QStringLiteral("Medios Auxiliares"), DescompuestoPanel), 1, 0);
    MedAuxLbl = Caja(DescompuestoPanel, 7);
    ImpMedAuxLbl = Caja(DescompuestoPanel, 10);
    deb->addWidget(MedAuxLbl, 1, 1);
    deb->addWidget(new QLabel(QStringLiteral("%"), DescompuestoPanel), 1, 2);
    deb->addWidget(ImpMedAuxLbl, 1, 3);
    // Third comparison, labour and materials together. It has no title because the surrounding
    // group already carries one, and it is not kept in a member: it is hidden along with
    // DescompuestoPanel.
    deb->addWidget(comparacion(DescompuestoPanel, {}, DescPartesLbl, DescPresupLbl, DescPorcLbl), 0, 5, 2, 1);
    re->addWidget(moBox, 0, 0);
    re->addWidget(matBox, 1, 0);
    re->addWidget(DescompuestoPanel, 2, 0);
    Paginas->addTab(ManoObraPag, QStringLiteral("Mano de Obra"));
    Paginas->addTab(MaterialesPag, QStringLiteral("Materiales"));
    Paginas->addTab(ResumenPag, QStringLiteral("Resumen"));
    der->addWidget(Paginas, 1);
    auto *tot = new QHBoxLayout;
    tot->addStretch(1);
    tot->addWidget(new QLabel(QStringLiteral("Total Coste"), derecha));
    TotalCosteLbl = Caja(derecha, 14);
    tot->addWidget(TotalCosteLbl);
    der->addLayout(tot);

    ponPie({}, QStringLiteral("Rehacer la estructura de costes con los presupuestos y la certificación"));

    // Moving to another labour line, or ranging the table on another node, must bring up the
    // matching report. Notifications of state alone are left out, so they cause no new search.
    connect(Personal, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c != data::Dataset::Change::State)
            muestraTrabajo();
    });
}

TFrmCostePartidas::~TFrmCostePartidas() = default;

// Opens the certification and decomposition tables on the connection given. Both are prepared and
// opened in local pointers and replace the members only afterwards, so the members never hold a
// table that is half set up.
void TFrmCostePartidas::abreOtras(data::Connection &conn)
{
    // The grid lets go of the old decomposition before that table is destroyed by the move further
    // down; otherwise it would keep a pointer to a deleted data set.
    if (DescompuestosGrd)
        DescompuestosGrd->SetDataSource(nullptr);
    auto cert = std::make_unique<data::Table>(conn, QStringLiteral("CODCERT.DBF"), QStringLiteral("Certificacion"));
    auto desc = std::make_unique<data::Table>(conn, QStringLiteral("DESCOMP.DBF"), QStringLiteral("Descompuestos"));
    TDMGeneral *g = &m_dm;
    desc->addCalcField(QStringLiteral("TOTLINCOST"), data::FieldType::Currency);
    desc->addCalcField(QStringLiteral("INDEXTIPO"), data::FieldType::Integer);
    desc->addLookupField(QStringLiteral("UDMAT"), data::FieldType::String, 3, QStringLiteral("CODIGO"), *m_dm.MaterialesAux,
                         QStringLiteral("CODI"), QStringLiteral("UNIDAD"));
    desc->addLookupField(QStringLiteral("NOMPROVEEDOR"), data::FieldType::String, 60, QStringLiteral("CODPROV"),
                         *m_dm.ProveedoresAux, QStringLiteral("CODI"), QStringLiteral("NOM"));
    desc->onCalcFields += [g](data::Dataset &ds) {
        // Quantity by factor by price, rounded to the price decimals and not to those of totals: 2
        // x 1.5 x 3.10 gives 9.30.
        ds["TOTLINCOST"].setAsCurrency(data::Currency::fromDouble(
            data::RoundDec(ds["CANT"].asFloat() * ds["FACTOR"].asFloat() * ds["PCOST"].asFloat(), g->DecPrecio)));
        // A blank TIPO leaves INDEXTIPO unset, so the cell stays empty instead of showing 0. Text
        // that is not a number does become 0, which is what toInt returns for it.
        const QString tipo = ds["TIPO"].asString().trimmed();
        if (!tipo.isEmpty())
            ds["INDEXTIPO"].setValue(tipo.toInt());
    };
    // In the window's orders before they open, the decomposition on no item yet (MuestraNodo
    // ranges it): a works' tables are not laid out whole in their own order first.
    cert->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    // MuestraNodo ranges on the first four fields (works, budget, MASTER, SUBCAP); ORDEN then
    // sorts the lines inside the item. The certification index is likewise tied to its range:
    // budget, MASTER, NIVEL, ORDEN.
    desc->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    desc->setRange({QStringLiteral("~")});
    for (data::Table *t : {cert.get(), desc.get()})
        t->open();
    // This window only reads both tables, and marking them read-only keeps it that way whatever a
    // control tries.
    cert->setReadOnly(true);
    desc->setReadOnly(true);
    desc->fieldByName(QStringLiteral("TOTLINCOST")).setDisplayFormat(kImporte);
    // The moves destroy the tables of the works shown before. The plain pointers must be
    // reassigned right after, since the rest of the class works through them.
    m_certificacion = std::move(cert);
    m_descompuestos = std::move(desc);
    Certificacion = m_certificacion.get();
    Descompuestos = m_descompuestos.get();
    DescompuestosGrd->SetDataSource(Descompuestos);
    DescompuestosGrd->SetColumns(ExistingColumns(
        {ReadOnlyColumn("ORDEN", 6, "POS"), ReadOnlyColumn("CODIGO", 14, "CODIGO"), ReadOnlyColumn("INDEXTIPO", 3, "T"),
         ReadOnlyColumn("UDMAT", 4, "UD"), ReadOnlyColumn("DESCLINEA", 28, "DESCRIPCIÓN LINEA"),
         ReadOnlyColumn("FACTOR", 7, "FACTOR"), ReadOnlyColumn("CANT", 10, "CANTIDAD"), ReadOnlyColumn("PCOST", 10, "PR. COSTE"),
         ReadOnlyColumn("TOTLINCOST", 13, "TOTAL COSTE"), ReadOnlyColumn("DATA", 12, "FECHA"),
         ReadOnlyColumn("FORMULA", 14, "FORMULA"), ReadOnlyColumn("CODPROV", 6, "COD.PROV."),
         ReadOnlyColumn("NOMPROVEEDOR", 20, "NOMPROVEEDOR")},
        Descompuestos));
    // Set again at each opening, along with the columns. It reads CODPROV and FORMULA from the
    // current record of Descompuestos, so the colour of a cell can depend on fields other than its
    // own.
    DescompuestosGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &style) {
        const QString n = f.fieldName();
        const QColor info = QToolTip::palette().color(QPalette::ToolTipBase);
        // The type cell turns blue on lines that carry a supplier code. The info-tip colour marks
        // computed or looked-up cells, and CANT joins them only when its line has a formula.
        if (n == QLatin1String("INDEXTIPO")) {
            if (!(*Descompuestos)["CODPROV"].asString().trimmed().isEmpty())
                style.background = QColor(0xA6, 0xCA, 0xF0);
        } else if (n == QLatin1String("ORDEN") || n == QLatin1String("TOTLINCOST") || n == QLatin1String("UDMAT") ||
                   n == QLatin1String("NOMPROVEEDOR") ||
                   (n == QLatin1String("CANT") && !(*Descompuestos)["FORMULA"].asString().trimmed().isEmpty())) {
            style.background = info;
        }
    };
}

// The opening itself and the result come from abreObra; the function passed to it holds what is
// particular to this window, namely making sure that the works has a structure to show.
bool TFrmCostePartidas::PonObra(const QString &obra)
{
    return abreObra(obra, [&] {
        const QString &code = m_obra;
        // The test for emptiness below must look at the whole table: with a range left on it, a
        // full structure could seem empty and be built again.
        CapCostes->cancelRange();
        // The whole structure, items and certified-only items included: this window shows them.
        if (CapCostes->isEmpty() && !Presupuesto->isEmpty()) {
            // Held in a variable so that the progress notice lasts until the structure is built
            // and goes away at the end of the block, also if the building throws.
            const std::unique_ptr<data::Progress> progreso =
                data::prompt().beginProgress(QStringLiteral("Creado estructura de costes..."), 0);
            costs::ReestructuraCostes(*CapCostes, *Presupuesto, Certificacion, code);
        }
        // Asked again on purpose: the structure is still empty when there is no budget to build it
        // from, or when the building added no rows. A root row then gives the tree something to
        // show.
        if (CapCostes->isEmpty())
            costs::CreaRaizCostes(*CapCostes, code);
    });
}

// Draws the tree again and shows its first node, so the previous selection is not kept. Does
// nothing until a works' structure table is open.
void TFrmCostePartidas::CargarArbol()
{
    if (!CapCostes)
        return;
    HourglassGuard hourglass;
    dibujaArbol(true);
    if (QTreeWidgetItem *primero = EstructuraTree->topLevelItem(0)) {
        EstructuraTree->setCurrentItem(primero);
        MuestraNodo(primero);
    }
}

// Shows the costs of one node. The deeper the node, the more key fields the ranges fix: the root
// takes a whole budget, a chapter adds its code, an item adds its own keys and also loads its
// budget, certification and decomposition. Sums and comparisons follow from those ranges. An item
// of the tree without a node behind it changes nothing.
void TFrmCostePartidas::MuestraNodo(QTreeWidgetItem *item)
{
    const costs::NodoCoste *n = nodo(item);
    if (!n || !CapCostes)
        return;
    HourglassGuard hourglass;
    // Painting stays off until the end, because the ranges, labels and tabs change one after
    // another and would flicker through figures of two different nodes.
    setUpdatesEnabled(false);
    const bool partida = n->icono == costs::IconoCoste::Partida;
    costs::PresupuestoUnidad bu;
    // Cleared before anything is read: for the root and the chapters it stays 0, and
    // muestraResumenes takes 0 as "no figures per certified unit".
    m_cantCert = 0;
    RunDataAction([&] {
        // A node without a budget number is looked up under budget 0001.
        const QString b = n->presupuesto.isEmpty() ? QStringLiteral("0001") : n->presupuesto;
        // Must come before the item branch, which reads CAP, SUBCAP, MASTER and ORDEN from the
        // current row of CapCostes.
        situaEnNodo(*n);
        // Drops the lines of the previous item at once, so a chapter, or an item without a budget
        // row, does not keep a foreign decomposition.
        Descompuestos->setRange({QStringLiteral("~")});
        if (n->icono == costs::IconoCoste::Raiz) {
            Personal->setRange({m_obra, b});
            Materiales->setRange({m_obra, b});
        } else if (!partida) {
            Personal->setRange({m_obra, b, n->capitulo});
            Materiales->setRange({m_obra, b, n->capitulo});
        } else {
            const data::Dataset &c = *CapCostes;
            const QString cap = c["CAP"].asString(), sub = c["SUBCAP"].asString(), master = c["MASTER"].asString();
            Personal->setRange({m_obra, b, cap, sub});
            Materiales->setRange({m_obra, b, cap, sub, master});
            // The item's budget row, its certification row and its decomposition.
            Presupuesto->setRange({b, master, 9, c["ORDEN"].asFloat()});
            Presupuesto->first();
            // The four values follow the index set in abreOtras: budget, MASTER, NIVEL 9 and the
            // item's ORDEN.
            Certificacion->setRange({b, master, 9, c["ORDEN"].asFloat()});
            Certificacion->first();
            // Either row may be missing. An item that is certified but not in the budget takes its
            // description from the structure and leaves budget quantity and unit blank; one not
            // yet certified has quantity and certified price 0. Both flags are taken now because
            // the fields below are read only if their row exists.
            const bool hayPresup = !Presupuesto->isEmpty();
            const bool hayCert = !Certificacion->isEmpty();
            m_cantCert = hayCert ? (*Certificacion)["CANTCERT"].asFloat() : 0;
            DescPartidaMemo->setPlainText(hayPresup ? (*Presupuesto)["DESC1"].asString() : c["DESC"].asString());
            CantPresupLbl->setText(hayPresup ? data::FormatFloat(m_dm.FormatoDecimales(1), (*Presupuesto)["CANT"].asFloat())
                                             : QString());
            CantCertLbl->setText(data::FormatFloat(m_dm.FormatoDecimales(1), m_cantCert));
            UdLbl->setText(hayPresup ? (*Presupuesto)["UD"].asString() : QString());
            // The unit cost comes from the certification when there is one, else from the budget,
            // else it is 0.
            const double premat = hayCert ? (*Certificacion)["PREMAT"].asFloat() : hayPresup ? (*Presupuesto)["PREMAT"].asFloat() : 0;
            double precioCert = 0;
            if (hayCert) {
                const data::Dataset &ce = *Certificacion;
                // Two steps, each rounded to the price decimals: auxiliary means first, then the
                // BENIND percentage on the rounded result. With two decimals, PREMOB 10.33, MEDAUX
                // 3 and BENIND 19: 10.6399 becomes 10.64, and 10.64 x 1.19 = 12.6616 becomes
                // 12.66.
                precioCert = data::RoundDec(
                    data::RoundDec(ce["PREMOB"].asFloat() * (1 + ce["MEDAUX"].asFloat() / 100), m_dm.DecPrecio) *
                        (1 + ce["BENIND"].asFloat() / 100),
                    m_dm.DecPrecio);
            }
            CosteLbl->setText(importe(premat));
            CertificLbl->setText(importe(precioCert));
            TotalCertLbl->setText(importe(precioCert * m_cantCert));
            TotalCosteCertLbl->setText(importe(data::RoundDec(m_cantCert * premat, m_dm.DecTotal)));
            const double medaux = hayPresup ? (*Presupuesto)["MEDAUX"].asFloat() : 0;
            MedAuxLbl->setText(data::FormatFloat(QStringLiteral("##0.00"), medaux));
            // The percentage turned into money per unit: PREMAT 50.00 with MEDAUX 3 shows 1.50.
            ImpMedAuxLbl->setText(importe(data::RoundDec(premat * medaux / 100, m_dm.DecPrecio)));
            // Filled here and not in muestraResumenes with the other comparison boxes. It shows
            // PREMAT, whereas the percentage beside it is worked out from the labour and materials
            // found in the decomposition.
            DescPresupLbl->setText(importe(premat));
            // The decomposition needs the SUBCAP of the budget row, so without that row its range
            // stays empty and bu keeps its initial value.
            if (hayPresup) {
                Descompuestos->setRange({m_obra, b, master, (*Presupuesto)["SUBCAP"].asString()});
                // A decomposition that cannot be read leaves the budget per unit at nothing.
                try {
                    bu = costs::PresupuestoPorUnidad(*Descompuestos, m_dm.DecPrecio);
                } catch (const std::exception &) {
                    bu = {};
                }
            }
            // The item's rows are no longer needed from here on, so the ranges come off and the
            // tables are whole again for the next reader; PonObra, for one, tests whether
            // Presupuesto is empty.
            Presupuesto->cancelRange();
            Certificacion->cancelRange();
        }
        Personal->first();
        Materiales->first();
        // The sums are taken from the lines inside the ranges set above, which is why this comes
        // after all three branches.
        m_costes = costs::CalculaCostesPartes(*Personal, *Materiales, m_dm.ProfesionesAux, m_dm.DecPrecio, m_dm.DecTotal);
    });
    // For the root and the chapters these run with quantity 0 and an untouched bu; their boxes are
    // then hidden by muestraPartida.
    ComparaManoObra = costs::Compara(m_costes.manoObra, m_cantCert, bu.manoObra);
    ComparaMateriales = costs::Compara(m_costes.materiales, m_cantCert, bu.materiales);
    ComparaTotal = costs::Compara(m_costes.total(), m_cantCert, bu.manoObra + bu.materiales);
    muestraPartida(partida);
    muestraResumenes();
    // An item also opens on the summary; for the other nodes muestraPartida has already chosen
    // that page.
    if (partida)
        Paginas->setCurrentWidget(ResumenPag);
    setUpdatesEnabled(true);
}

// Switches between the full view of an item and the short one of a root or chapter, where the
// summary is the one page left. That page is then made current, so the window does not stay on a
// page whose tab has just been hidden.
void TFrmCostePartidas::muestraPartida(bool partida)
{
    PartidaPanel->setVisible(partida);
    Paginas->setTabVisible(Paginas->indexOf(ManoObraPag), partida);
    Paginas->setTabVisible(Paginas->indexOf(MaterialesPag), partida);
    DescompuestoPanel->setVisible(partida);
    ComparaManoObraPanel->setVisible(partida);
    ComparaMaterialesPanel->setVisible(partida);
    if (!partida)
        Paginas->setCurrentWidget(ResumenPag);
}

// Writes the results of MuestraNodo to the screen and works out only the figures per certified
// unit. It expects m_costes, m_cantCert and the three Compara results to belong to the same node
// already.
void TFrmCostePartidas::muestraResumenes()
{
    const double cert = m_cantCert;
    {
        // The inner braces set how long the guard lives: it covers emptying, filling and going
        // back to the first row, and ends before the materials start.
        data::ControlsGuard quiet(*ResumenCategorias);
        ResumenCategorias->emptyTable();
        for (const costs::ResumenCategoria &c : m_costes.categorias) {
            data::Dataset &r = *ResumenCategorias;
            r.append();
            r["CODCATE"].setValue(c.codCate);
            r["NOMCATE"].setValue(c.nomCate);
            r["CANTH"].setValue(c.horas);
            r["PCOSTE"].setValue(c.precioHora());
            r["TOTALCOST"].setValue(c.coste.toDouble());
            // Guards the division; with nothing certified both fields stay unset and their cells
            // blank. Example: 12 hours at 15.00 for 40 certified units give 0.3 hours and 4.50 per
            // unit.
            if (cert != 0) {
                r["RENDCERT"].setValue(c.horas / cert);
                r["COSTECERT"].setValue(c.precioHora() * c.horas / cert);
            }
            r.post();
        }
        ResumenCategorias->first();
    }
    {
        data::ControlsGuard quiet(*ResumenMateriales);
        ResumenMateriales->emptyTable();
        for (const costs::ResumenMaterial &m : m_costes.resumenMateriales) {
            data::Dataset &r = *ResumenMateriales;
            r.append();
            r["CODMAT"].setValue(m.codMat);
            r["UD"].setValue(m.ud);
            r["DESCMAT"].setValue(m.desc);
            r["CANT"].setValue(m.cant);
            r["PCOSTE"].setValue(m.precio.toDouble());
            r["TOTLINCOST"].setValue(m.coste.toDouble());
            // Same rule as for the categories: 30 units of a material at 8.00 over 40 certified
            // give 0.75 and 6.00 per unit.
            if (cert != 0) {
                r["RENDCERT"].setValue(m.cant / cert);
                r["COSTECERT"].setValue(m.precio.toDouble() * m.cant / cert);
            }
            r.post();
        }
        ResumenMateriales->first();
    }
    TotalManoObraLbl->setText(importe(m_costes.manoObra.toDouble()));
    TotalMaterialesLbl->setText(importe(m_costes.materiales.toDouble()));
    MoPartesLbl->setText(importe(ComparaManoObra.porUnidad.toDouble()));
    MoPresupLbl->setText(importe(ComparaManoObra.presupuesto.toDouble()));
    porcentaje(MoPorcLbl, ComparaManoObra);
    MatPartesLbl->setText(importe(ComparaMateriales.porUnidad.toDouble()));
    MatPresupLbl->setText(importe(ComparaMateriales.presupuesto.toDouble()));
    porcentaje(MatPorcLbl, ComparaMateriales);
    DescPartesLbl->setText(importe(ComparaTotal.porUnidad.toDouble()));
    porcentaje(DescPorcLbl, ComparaTotal);
    TotalCosteLbl->setText(importe(m_costes.total().toDouble()));
    // Copied from the other label, so the total in the item panel and the one at the foot cannot
    // differ.
    TotalCostePartesLbl->setText(TotalCosteLbl->text());
    // The unit label is written only for items, so after a chapter it still holds the unit of the
    // last item shown. That is not seen, as both titles belong to panels hidden for chapters.
    const QString ud = UdLbl->text();
    ComparaManoObraPanel->setProperty("title", QStringLiteral("Coste Mano de Obra /") + ud);
    ComparaMaterialesPanel->setProperty("title", QStringLiteral("Coste Materiales /") + ud);
    // Called directly as well as from the change notification, so the report is brought into line
    // once the node is complete.
    muestraTrabajo();
}

// Moves Trabajo to the report of the current labour line, using the NUMPART index.
void TFrmCostePartidas::muestraTrabajo()
{
    // With no current line it searches for -1, counting on no report having that number, instead
    // of reading NUMPART from a record that is not there.
    if (Personal->isEmpty() || Personal->eof())
        Trabajo->findKey({-1});
    else
        Trabajo->findKey({(*Personal)["NUMPART"].asInteger()});
}

// The opening is left to the helper shared by the cost windows; FrmCostePartidas tells it which
// window is meant.
TFrmCostePartidas *MuestraCostePartidas(QMdiArea *area, TDMGeneral &dm)
{
    return MuestraVentanaCosteObra(area, dm, FrmCostePartidas);
}
