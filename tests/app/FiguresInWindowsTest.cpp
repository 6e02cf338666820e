// Quantities and prices as the windows of the running program show them: in the Spanish form,
// with the company's decimals for the quantities and unit prices it sets and with the field's
// own decimals for the rest ("22,50", "4,500", "6,00"; never "22,5", "4,5", "6"), in the grids
// and in the number boxes alike, whichever cursor the window reads the table through.

#include "ShownProgram.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include "workreports/ui/TFrmPartesPendientes.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Seeds a data root with one material, its decomposition and one work report, then drives three
// windows of the running program and compares the text they display with literal expected strings.
// ShownProgram takes the two seeding functions: one writes the company's decimals to the data
// root, the other writes the rows through the open general module. The test then opens the work
// report relation, the material card and a warehouse entry in turn. The first two only read the
// seeded figures, while the entry also types and saves a line. Each check reads displayed text,
// not the stored number.
void row(TDMGeneral &g, const char *table, const std::function<void(data::Table &)> &fill)
{
    data::Table t(*g.BravonettaGeneral, QString::fromLatin1(table));
    t.open();
    t.append();
    fill(t);
    t.post();
}

// The company keeps quantities with three decimals and unit prices with two.
void empresa(bvtest::TestDataRoot &root)
{
    // Only the data root is passed in here, not a general module, so the function opens a
    // connection of its own.
    data::Connection con(root.general());
    data::Table c(con, QStringLiteral("Config.dbf"));
    c.open();
    // An existing row is edited rather than joined by a second one; only an empty table gets a new
    // row, with its number.
    if (c.isEmpty()) {
        c.append();
        c["NUMERO"].setAsString("001");
    } else {
        c.first();
        c.edit();
    }
    // The test asserts these two values as DecCantidad and DecPrecio before it looks at any
    // window.
    c["REDCANT"].setAsInteger(3);
    c["REDDECPU"].setAsInteger(2);
    c.post();
}

// A material with prices of one decimal or none, decomposed into a line of such figures, and a
// work report of 001/2026 with a labour and a material line priced the same way.
void datos(TDMGeneral &g)
{
    row(g, "Familias.dbf", [](data::Table &t) {
        t["CODI"].setAsString("001");
        t["DESC"].setAsString("Conglomerantes");
    });
    row(g, "Materiales.dbf", [](data::Table &t) {
        t["CODI"].setAsString("000000000000124");
        t["FAMILIA"].setAsString("001");
        t["DESCRIPCIO"].setAsString("Mortero cola blanco C2TE");
        t["UNIDAD"].setAsString("sac");
        // The figures have fewer decimals than the windows should show, so a lost format is
        // visible: 22.5 must read "22,50" and 6 must read "6,00".
        t["PCOSTE"].setAsFloat(22.5);
        t["PVP1"].setAsFloat(4.5);
        t["PVP2"].setAsFloat(6);
        t["PCOMPRA"].setAsFloat(9.8);
        t["STOCK"].setAsFloat(12);
        t["UBICACION"].setAsString("A-01");
    });
    row(g, "MATDESCOMP.dbf", [](data::Table &t) {
        t["CODIMAT"].setAsString("000000000000124");
        t["POS"].setAsInteger(1);
        t["DESC"].setAsString("Cemento blanco");
        t["CANT"].setAsFloat(4.5);
        t["PCOST"].setAsFloat(6);
        t["PVP"].setAsFloat(22.5);
    });
    data::Dataset &p = *g.Partes;
    p.append();
    p["NOBRA"].setAsString("001/2026");
    p["NUMPRE"].setAsString("0001");
    p["TIPO"].setAsString("A");
    p["DATA"].setAsDateTime(QDate(2026, 3, 2));
    p.post();
    // The report number is not set above; it is read back after the post so that both line tables
    // can carry the same one.
    const int num = p["NUMPART"].asInteger();
    // Fills the key fields that both line tables name alike. The number and type stay outside
    // because their field names differ: NUMPART and TIPO for labour, NUMPARTE and TIPPART for
    // material.
    auto clave = [&](data::Table &t) {
        t["NOBRA"].setAsString("001/2026");
        t["NUMPRE"].setAsString("0001");
        t["DATA"].setAsDateTime(QDate(2026, 3, 2));
    };
    row(g, "PartePersonal.dbf", [&](data::Table &t) {
        clave(t);
        t["NUMPART"].setAsInteger(num);
        t["TIPO"].setAsString("A");
        t["NOMBRE"].setAsString("ANA GARCIA");
        // Eight hours at a cost of 22.5 give the 180,00 expected later in TOTLINCOST, which is not
        // written here.
        t["CANTHN"].setAsFloat(8);
        t["CANTFACT"].setAsFloat(8);
        t["PREUCOSTHN"].setAsFloat(22.5);
        t["PREUFACT"].setAsFloat(4.5);
    });
    row(g, "ParteMaterial.dbf", [&](data::Table &t) {
        clave(t);
        t["NUMPARTE"].setAsInteger(num);
        t["TIPPART"].setAsString("A");
        t["TIPO"].setAsString("M");
        t["CODMAT"].setAsString("000000000000124");
        t["DESC"].setAsString("Mortero cola blanco C2TE");
        t["CANT"].setAsFloat(4.5);
        t["PREUCOST"].setAsFloat(6);
        t["DTOVTA"].setAsFloat(5);
        t["PREUFACT"].setAsFloat(22.5);
    });
}

// Reads a cell through the display role, so the result is the formatted text. An unknown field
// gives a marker with its name, which makes the comparison fail with a readable cause instead of
// an empty string.
QString celda(DBGrid *g, const char *field, int fila = 0)
{
    DatasetModel *m = g->Model();
    const int col = m->ColumnOfField(QString::fromLatin1(field));
    if (col < 0)
        return QStringLiteral("<sin columna %1>").arg(QLatin1String(field));
    return m->data(m->index(fila, col), Qt::DisplayRole).toString();
}

struct Caso {
    const char *donde;
    QString visto;
    const char *esperado;
};

// EXPECT_EQ lets the remaining cases run after a mismatch, so one run reports each wrong figure
// with its place.
void compara(const std::vector<Caso> &casos)
{
    for (const Caso &c : casos)
        EXPECT_EQ(c.visto, QString::fromUtf8(c.esperado)) << c.donde;
}

} // namespace

TEST(FiguresInWindows, QuantitiesAndPricesShowTheirDecimalsInTheGridsAndBoxes)
{
    apptest::ShownProgram p(empresa, datos);
    TFrmMain &main = p.main();
    ASSERT_EQ(p.dm().DecCantidad, 3);
    ASSERT_EQ(p.dm().DecPrecio, 2);

    // The relation of work reports reads the line tables through cursors of its own.
    ASSERT_TRUE(main.Acciones->Trigger("ControPartes"));
    settle();
    ASSERT_TRUE(FrmPartesPendientes);
    TFrmPartesPendientes &rel = *FrmPartesPendientes;
    rel.SpeedButton3->click();
    settle();
    // The one report listed is the one seeded; without it the grids would have no first row to
    // compare.
    ASSERT_EQ(rel.NumerosListados().size(), 1);
    compara({
        {"relación, horas", celda(rel.PersonalGrd, "CANTFACT"), "8,000"},
        {"relación, coste de la hora", celda(rel.PersonalGrd, "PREUCOSTHN"), "22,50"},
        {"relación, precio de la hora", celda(rel.PersonalGrd, "PREUFACT"), "4,50"},
        {"relación, total de coste", celda(rel.PersonalGrd, "TOTLINCOST"), "180,00"},
        {"relación, cantidad de material", celda(rel.MaterialesGrd, "CANT"), "4,500"},
        {"relación, coste del material", celda(rel.MaterialesGrd, "PREUCOST"), "6,00"},
        {"relación, descuento de venta", celda(rel.MaterialesGrd, "DTOVTA"), "5,00"},
        {"relación, precio del material", celda(rel.MaterialesGrd, "PREUFACT"), "22,50"},
    });
    bvtest::Screenshot(main, "cifras_relacion_partes");
    rel.close();
    settle();

    // The material card: its price boxes and its decomposition grid.
    ASSERT_TRUE(main.Acciones->Trigger("MantenimientoMateriales"));
    settle();
    ASSERT_TRUE(FrmMateriales);
    TFrmMateriales &card = *FrmMateriales;
    // The boxes show the current material, so the cursor must be on the seeded one before their
    // texts mean anything.
    ASSERT_EQ(p.dm().Materiales->fieldByName("CODI").asString(), "000000000000124");
    // The four price boxes expect the seeded PCOSTE, PVP1, PVP2 and PCOMPRA, in that order.
    compara({
        {"ficha, P. Coste", card.PCosteEdt->GetDisplayText(), "22,50"},
        {"ficha, P.V.P.", card.PvpEdt->GetDisplayText(), "4,50"},
        {"ficha, P.Merc", card.PMercadoEdt->GetDisplayText(), "6,00"},
        {"ficha, P. Compra", card.PCompraEdt->GetDisplayText(), "9,80"},
        {"ficha, cantidad del descompuesto", celda(card.DescompuestoGrid, "CANT"), "4,50"},   // its own format
        {"ficha, coste del descompuesto", celda(card.DescompuestoGrid, "PCOST"), "6,00"},
        {"ficha, venta del descompuesto", celda(card.DescompuestoGrid, "PVP"), "22,50"},
    });
    bvtest::Screenshot(main, "cifras_ficha_material");
    card.close();
    settle();

    // A warehouse entry of the material: the line panel's boxes and the lines grid.
    ASSERT_TRUE(main.Acciones->Trigger("EntradasAlmacen"));
    settle();
    ASSERT_TRUE(FrmMovimientosAlmacenVentana);
    TFrmMovimientosAlmacen &doc = *FrmMovimientosAlmacenVentana;
    doc.NuevoBtn->click();
    settle();
    // The code is typed short, without the zeros that pad it to fifteen digits in the table.
    QTest::keyClicks(doc.BuscaCodiMatEdt, "124");
    doc.CantidadEdt->setFocus();
    settle();
    // Selecting the whole text makes the typed figure replace what the box holds instead of being
    // added to it.
    doc.CantidadEdt->selectAll();
    QTest::keyClicks(doc.CantidadEdt, "3,5");
    doc.GuardarBtn->click();
    settle();
    // A message recorded by now would mean the entry was not saved quietly, so the test stops and
    // prints it.
    ASSERT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    // The focus leaves the boxes before their display texts are read.
    doc.MovimientosGrd->setFocus();
    settle();
    // The purchase price expected here is the material's PCOSTE, 22.5, not its PCOMPRA of 9.8; the
    // invoice price is PVP1. The typed "3,5" must gain a third decimal in both the box and the
    // grid.
    compara({
        {"almacén, cantidad", doc.CantidadEdt->GetDisplayText(), "3,500"},
        {"almacén, precio de compra", doc.PCompraEdt->GetDisplayText(), "22,50"},
        {"almacén, precio de facturación", doc.PFacturaEdt->GetDisplayText(), "4,50"},
        {"almacén, rejilla, cantidad", celda(doc.MovimientosGrd, "UD"), "3,500"},
        {"almacén, rejilla, coste", celda(doc.MovimientosGrd, "PCOST"), "22,50"},
    });
    bvtest::Screenshot(main, "cifras_documento_almacen");
}
