// The materials list, the movements of one material and the re-pricing of report lines in the
// real program: each opened from its tool-bar button, menu entry or card button, driven as a
// user drives it, and rendered at 1366x768.

#include "RunningProgram.h"
#include "PrintedPages.h"
#include "ShownProgram.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmActualizaMateriales.h"
#include "purchasing/ui/TFrmBuscaRefProv.h"
#include "purchasing/ui/TFrmEAN.h"
#include "purchasing/ui/TFrmOfertas.h"
#include "widgets/DBFieldLink.h"
#include <QTabBar>
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "purchasing/ui/TFrmRelMateriales.h"
#include "purchasing/ui/TFrmSelectFamilia.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "core/ui/BarraEstadoDatos.h"
#include "widgets/DBEdit.h"
#include "core/ui/NavigationBar.h"
#include "widgets/ActionRegistry.h"
#include "report/Report.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include <QMenu>
#include <map>
#include "widgets/DBGrid.h"
#include "workreports/ui/TFrmPersonal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using apptest::addRow;
using workstest::ModalScript;

// The material most tests follow: it has stock, a supplier and the warehouse movements written
// below.
const QString kCemento = "001000000000001";

// The rows the tests start from, written through the running program.
void datos(TDMGeneral &g)
{
    addRow(g, "Familias.dbf", {{"CODI", "001"}, {"DESC", "Conglomerantes"}});
    addRow(g, "Familias.dbf", {{"CODI", "002"}, {"DESC", "Mano de obra"}});
    // Family 003 gets no material here, so the first one created in it takes the family's first
    // number.
    addRow(g, "Familias.dbf", {{"CODI", "003"}, {"DESC", QString::fromUtf8("Cerámicos")}});
    // The two codes are five characters long, which is the form a short code typed in the grid,
    // such as 12, has to reach.
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00012"}, {"NOM", QString::fromUtf8("Áridos y Hormigones del Ebro, S.A.")}});
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00007"}, {"NOM", "Cementos del Sur"}});
    // Goes to the materials whose code ends in 1, the cement and "Oficial de primera"; the others
    // get today's date.
    const QDate viejo = QDate::currentDate().addDays(-400);
    struct M {
        const char *codi, *tipo, *fam, *desc;
        double coste, venta, stock;
        const char *prov;
    };
    // Three rows have kind 1, one has kind 0 and one kind 2, so a filter by kind leaves 3 of 5.
    // The cement and the mortar have different suppliers, which lets a supplier filter separate
    // them within family 001.
    for (const M &m : {M{"001000000000001", "1", "001", "Cemento gris CEM II 32,5 en sacos de 25 kg", 6.5, 8.45, 12, "00012"},
                       M{"001000000000002", "1", "001", "Mortero cola blanco C2TE", 9.8, 12.74, 30, "00007"},
                       M{"001000000000003", "1", "001", "Cal hidráulica NHL 3,5", 7.1, 9.2, 0, ""},
                       M{"002000000000001", "0", "002", "Oficial de primera", 15, 30, 0, ""},
                       M{"002000000000002", "2", "002", "Hormigonera eléctrica 250 l", 3, 6, 0, ""}})
        addRow(g, "Materiales.dbf", {{"CODI", m.codi}, {"TIPO", m.tipo}, {"FAMILIA", m.fam},
                                     {"DESCRIPCIO", QString::fromUtf8(m.desc)}, {"UNIDAD", "ud"}, {"PCOSTE", m.coste},
                                     {"PVP1", m.venta}, {"STOCK", m.stock}, {"CODPROV", m.prov}, {"CONTEXIST", true},
                                     {"FECHAMOD", QString(m.codi).endsWith('1') ? viejo : QDate::currentDate()}});
    // The cement's warehouse: initial stock 10, an entry of 5 and an exit of 3 to the works.
    addRow(g, "CabExistencias.dbf", {{"NUM", 0}, {"TIPO", "9"}, {"DATA", QDate(2026, 1, 1)}});
    // The note sits in the header, yet the movements window is expected to show it on the line
    // with the same NUM and TIPO. The opening document above has no note, and its line shows
    // "Existencias Iniciales".
    addRow(g, "CabExistencias.dbf", {{"NUM", 1}, {"TIPO", "0"}, {"DATA", QDate(2026, 2, 3)}, {"NOTAS", "Pedido 17"}});
    addRow(g, "CabExistencias.dbf",
           {{"NUM", 2}, {"TIPO", "1"}, {"DATA", QDate(2026, 2, 10)}, {"OBRA", "001/2026"}, {"NOTAS", "Para la casa"}});
    struct L {
        int num;
        const char *tipo;
        double ud;
        QDate fecha;
        const char *prov;
    };
    // Quantities are stored without a sign; the kind tells entry from exit. 10 + 5 - 3 gives 12,
    // the cement's STOCK. The exit names supplier 00007 although the material's own is 00012, so a
    // filter on the line's supplier finds just that line.
    for (const L &l : {L{0, "9", 10, QDate(2026, 1, 1), ""}, L{1, "0", 5, QDate(2026, 2, 3), "00012"},
                       L{2, "1", 3, QDate(2026, 2, 10), "00007"}})
        addRow(g, "DetExistencias.dbf", {{"NUM", l.num}, {"TIPO", l.tipo}, {"CODART", kCemento}, {"UD", l.ud},
                                         {"FECHA", l.fecha}, {"CODIPRO", l.prov}, {"PCOST", 6.5}, {"PVP", 8.45},
                                         {"NOBRA", l.num == 2 ? "001/2026" : ""}});
}

// Here datos is the second argument, so it works through the program's data module and not on
// table files under a test root.
struct Program : apptest::ShownProgram {
    Program() : ShownProgram({}, datos) {}
    // Opens the list through a command of the main window. Two commands lead to it, hence the
    // parameter. The global FrmRelMateriales is read after settle(), once the window has had its
    // turn to open.
    TFrmRelMateriales &lista(const char *command = "MaterialBtn")
    {
        EXPECT_TRUE(main().Acciones->Find(command)->isEnabled()) << command;
        main().Acciones->Trigger(command);
        settle();
        EXPECT_TRUE(FrmRelMateriales);
        return *FrmRelMateriales;
    }
    // Walks the data module's shared table with whatever filter is on it, so the result is what
    // the list lets through. Sorting frees the comparison from the index in use.
    QStringList codes()
    {
        QStringList out;
        data::Table &m = *dm().Materiales;
        // The windows share this cursor, so the walk must put it back or it would change their
        // current row. The bookmark is tested first because it may be empty or no longer valid.
        const data::Bookmark b = m.bookmark();
        for (m.first(); !m.eof(); m.next())
            out << m["CODI"].asString();
        if (b && m.bookmarkValid(b))
            m.gotoBookmark(b);
        out.sort();
        return out;
    }
    void shot(const QString &name)
    {
        settle();
        // The picture is meant for this window size; another size is reported as a failure before
        // the shot is taken.
        EXPECT_EQ(main().size(), QSize(1366, 768));
        bvtest::Screenshot(main(), name);
    }
};

// Finds a grid column by its field name, so the tests do not depend on column positions; -1 means
// that no column shows the field.
int column(DBGrid &g, const char *field)
{
    const QList<GridColumn> cols = g.Columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].fieldName == QLatin1String(field))
            return i;
    return -1;
}

// The window's filters act on the data module's Materiales table, and codes() reads that same
// table. Each step starts from the filter the previous one left, so their order matters.
TEST(MaterialListWindows, TheListFiltersByKindByColumnAndThroughItsDialog)
{
    Program p;
    TFrmRelMateriales &w = p.lista();
    EXPECT_EQ(w.windowTitle(), "Relación de Materiales");
    EXPECT_EQ(w.TotalLbl->text(), "Total Materiales : 5");
    EXPECT_TRUE(w.TodosBtn->isChecked());
    p.shot("relacion_materiales");

    // "Conceptos de Tipo Materiales" shows kind 1 only; "all" again shows every one; the
    // released "all" button shows none.
    w.MatBtn->click();
    EXPECT_EQ(p.codes(), QStringList({"001000000000001", "001000000000002", "001000000000003"}));
    EXPECT_FALSE(w.TodosBtn->isChecked());
    w.TodosBtn->click();
    EXPECT_EQ(p.codes().size(), 5);
    w.TodosBtn->click();
    EXPECT_TRUE(p.codes().isEmpty());
    EXPECT_EQ(w.TotalLbl->text(), "Total Materiales : 0");
    // Pressed once more so that all five rows are back before the field filters start.
    w.TodosBtn->click();

    // Two field filters join with AND: the family of the current row, then its supplier.
    data::Table &m = *p.dm().Materiales;
    ASSERT_TRUE(m.locate("CODI", {"001000000000002"}));
    settle();
    // FiltrarPorCampo() takes its value from the grid's current cell, so the row is kept and only
    // the column moves. The mortar's family is 001, which leaves three materials.
    w.MaterialesGrd->setCurrentIndex(w.MaterialesGrd->model()->index(w.MaterialesGrd->currentIndex().row(), column(*w.MaterialesGrd, "NOMFAMILIA")));
    w.FiltrarPorCampo();
    EXPECT_EQ(p.codes().size(), 3);
    // Located again before the second filter, because its supplier value must come from the
    // mortar's row whatever row the first filter left current.
    ASSERT_TRUE(m.locate("CODI", {"001000000000002"}));
    settle();
    w.MaterialesGrd->setCurrentIndex(w.MaterialesGrd->model()->index(w.MaterialesGrd->currentIndex().row(), column(*w.MaterialesGrd, "NOMPROVEEDOR")));
    w.FiltrarPorCampo();
    // Of the three materials in family 001, just the mortar comes from "Cementos del Sur"; the
    // cement has the other supplier and the lime has none.
    EXPECT_EQ(p.codes(), QStringList({"001000000000002"}));
    EXPECT_TRUE(w.windowTitle().contains(" AND ")) << w.windowTitle().toStdString();
    EXPECT_EQ(w.TotalLbl->text(), "Total Materiales : 1");
    // The card opened from the list sees the list's rows.
    p.shot("relacion_materiales_filtrada");
    w.LimpiarFiltro();
    EXPECT_EQ(p.codes().size(), 5);

    // The filter dialog: family 001 and a word in small letters finds it written in capitals
    // or in small letters; nothing matching is said and leaves the list whole.
    w.FiltroMateriales([](TFrmFiltroFamilias &d) {
        // The lambda plays the user: it fills the dialog and returns the result code its closing
        // would give. The family is picked by its code, kept as item data, not by the text shown.
        d.FamiliaCombo->setCurrentIndex(d.FamiliaCombo->findData("001"));
        d.DescripcionEdt->setText("cola");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(p.codes(), QStringList({"001000000000002"}));
    EXPECT_TRUE(w.windowTitle().startsWith("Busqueda de Materiales [")) << w.windowTitle().toStdString();
    // Drops earlier messages, so the single entry expected below can only come from this search.
    p.answers.clear();
    w.FiltroMateriales([](TFrmFiltroFamilias &d) {
        // Family 002 has two materials but no "ladrillo" in their descriptions, so both conditions
        // together match nothing.
        d.FamiliaCombo->setCurrentIndex(d.FamiliaCombo->findData("002"));
        d.DescripcionEdt->setText("ladrillo");
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(p.answers.entries().size(), 1u);
    EXPECT_EQ(p.answers.entries()[0].text, "No hay ningún material que cumpla las condiciones del filtro");
    // Not told apart by case, a word in small letters finds it written with a capital.
    w.FiltroMateriales([](TFrmFiltroFamilias &d) {
        d.DescripcionEdt->setText("cemento");
        return int(QDialog::Accepted);
    });
    // The mortar is not found although its supplier is called "Cementos del Sur": the word is
    // looked for in the description.
    EXPECT_EQ(p.codes(), QStringList({"001000000000001"}));
    w.LimpiarFiltro();
    // Told apart by case, only as typed.
    p.answers.clear();
    w.FiltroMateriales([](TFrmFiltroFamilias &d) {
        d.DescripcionEdt->setText("cemento");
        d.MayusculasChk->setChecked(true);
        return int(QDialog::Accepted);
    });
    // "cemento" does not match "Cemento gris" once case counts. A search without a match leaves no
    // filter, hence five rows again and a caption without brackets.
    EXPECT_EQ(p.answers.texts(), QStringList({"No hay ningún material que cumpla las condiciones del filtro"}));
    EXPECT_EQ(p.codes().size(), 5);
    EXPECT_EQ(w.windowTitle(), "Búsqueda de Materiales");

    // Closing the list gives every other window all the materials again.
    w.MatBtn->click();
    // The list sits inside an MDI subwindow, its parent widget, and that is what a user closes.
    w.parentWidget()->close();
    settle();
    EXPECT_FALSE(p.dm().Materiales->filtered());
}

TEST(MaterialListWindows, ASupplierCodeTypedInTheGridIsPaddedAndTheExportIsOneWorkbook)
{
    Program p;
    // Opened through the other command, which must lead to the same window.
    TFrmRelMateriales &w = p.lista("ToolButton24");
    data::Table &m = *p.dm().Materiales;
    // The lime has no supplier yet, so whatever code is found later was written by this edit.
    ASSERT_TRUE(m.locate("CODI", {"001000000000003"}));
    settle();
    const QModelIndex cell = w.MaterialesGrd->model()->index(w.MaterialesGrd->currentIndex().row(), column(*w.MaterialesGrd, "CODPROV"));
    w.MaterialesGrd->setCurrentIndex(cell);
    w.MaterialesGrd->edit(cell);
    settle();
    ASSERT_TRUE(w.MaterialesGrd->OpenEditor());
    // The grid's editor may be a line edit or a widget containing one, so both cases are tried.
    auto *ed = w.MaterialesGrd->OpenEditor()->findChild<QLineEdit *>();
    QLineEdit *line = ed ? ed : qobject_cast<QLineEdit *>(w.MaterialesGrd->OpenEditor());
    ASSERT_TRUE(line);
    line->selectAll();
    // Real key presses followed by Return take the path of a user's edit, which is where the code
    // gets padded.
    QTest::keyClicks(line, "12");
    QTest::keyClick(line, Qt::Key_Return);
    settle();
    // Return may leave the row still in edit; it has to be posted before a second table can read
    // the value.
    if (m.editing())
        m.post();
    // A separate table on the same file shows what was really stored, not what the grid's own
    // dataset holds.
    data::Table t(*p.dm().BravonettaGeneral, "Materiales.dbf");
    t.open();
    ASSERT_TRUE(t.locate("CODI", {"001000000000003"}));
    EXPECT_EQ(t["CODPROV"].asString(), "00012");

    QTemporaryDir dir;
    // The name is given with the old extension: the workbook must be written as .xlsx, with no
    // .xls left beside it.
    w.ExportaExcel(dir.filePath("materiales.xls"));
    EXPECT_TRUE(QFile::exists(dir.filePath("materiales.xlsx")));
    EXPECT_FALSE(QFile::exists(dir.filePath("materiales.xls")));
}

TEST(MaterialListWindows, TheWarehouseOnlyModeHidesCostsAndStockControl)
{
    Program p;
    // The flag is set before the list is opened, and AplicaModoAlmacen() is then called explicitly
    // to apply the mode to its columns.
    p.main().SoloAlmacen = true;
    TFrmRelMateriales &w = p.lista();
    w.AplicaModoAlmacen();
    // PVP2 goes with the cost columns, while PVP1 below stays visible: the mode does not hide
    // every price.
    for (const char *f : {"CONTEXIST", "PCOSTE", "PVP2", "FECHAMOD"})
        EXPECT_TRUE(w.MaterialesGrd->isColumnHidden(column(*w.MaterialesGrd, f))) << f;
    for (const char *f : {"CODI", "DESCRIPCIO", "PVP1"})
        EXPECT_FALSE(w.MaterialesGrd->isColumnHidden(column(*w.MaterialesGrd, f))) << f;
    p.shot("relacion_materiales_almacen");
}

TEST(MaterialListWindows, TheMovementsOfAMaterialAreSignedAndFollowTheMaterial)
{
    Program p;
    data::Table &m = *p.dm().Materiales;
    // findKey() searches by the active index, so the index on CODI has to be chosen first. The
    // window opened next takes up the material under this cursor.
    m.setIndexName("CODI");
    ASSERT_TRUE(m.findKey({kCemento}));
    ASSERT_TRUE(p.main().Acciones->Find("MovimientosPorArticulo")->isEnabled());
    p.main().Acciones->Trigger("MovimientosPorArticulo");
    settle();
    ASSERT_TRUE(FrmMovimientosporArticulo);
    TFrmMovimientosporArticulo &w = *FrmMovimientosporArticulo;
    EXPECT_EQ(w.windowTitle(), "Movimientos por Artículo");
    EXPECT_EQ(w.CodigoEdt->text(), kCemento);
    data::Table &d = w.DetExistencias();
    QStringList seen;
    // The rows are read in the table's own order and not sorted, because the order of the
    // movements is part of what is expected.
    for (d.first(); !d.eof(); d.next())
        seen << d["TIPMOVIM"].asString() + " " + d["UDREAL"].displayText() + " " + d["NOTAS"].asString();
    // Kinds 9, 0 and 1 appear as INI, ENT and SAL, and the exit's stored 3 becomes -3,00.
    EXPECT_EQ(seen, QStringList({"INI 10,00 Existencias Iniciales", "ENT 5,00 Pedido 17", "SAL -3,00 Para la casa"}));
    EXPECT_EQ(w.MovimientosGrd->FooterText(column(*w.MovimientosGrd, "UDREAL")), "12,00");
    p.shot("movimientos_articulo");

    // "SAL" then a supplier: the supplier's lines only, named in the caption.
    d.first();
    // Two steps from the first row reach the third, the exit, whose TIPMOVIM value then becomes
    // the filter.
    d.next();
    d.next();
    w.FiltrarPorCampo("TIPMOVIM");
    EXPECT_EQ(d.recordCount(), 1);
    EXPECT_EQ(w.windowTitle(), "Movimientos por Artículo [SAL]");
    d.first();
    w.FiltrarPorCampo("PROVEEDOR");
    // The caption now names the supplier alone, where the materials list would join both filters
    // with AND.
    EXPECT_EQ(w.windowTitle(), "Movimientos por Artículo [Cementos del Sur]");
    EXPECT_EQ(d.recordCount(), 1);
    w.CancelarFiltro();
    EXPECT_EQ(d.recordCount(), 3);

    // The navigator moves to another material: its lines (none) and its stock.
    ASSERT_TRUE(m.findKey({"001000000000002"}));
    // The window is not told of the change; it must follow the cursor of the shared table by
    // itself.
    settle();
    EXPECT_EQ(w.CodigoEdt->text(), "001000000000002");
    EXPECT_EQ(d.recordCount(), 0);
    // This material has no movements, so the 30,00 comes from its STOCK and is not a sum of the
    // lines shown.
    EXPECT_EQ(w.MovimientosGrd->FooterText(column(*w.MovimientosGrd, "UDREAL")), "30,00");
}

TEST(MaterialListWindows, TheCardsButtonsOpenTheMovementsAndTheRepricing)
{
    Program p;
    TDMGeneral &g = p.dm();
    // A report with a single cement line of 4 units at 5 and 7, while the material's own prices
    // are 6.5 and 8.45. The difference makes the repricing visible.
    addRow(g, "Partes.dbf", {{"NUMPART", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 2)}});
    addRow(g, "ParteMaterial.dbf", {{"NUMPARTE", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"TIPO", "M"},
                                    {"DATA", QDate(2026, 3, 2)}, {"CODMAT", kCemento}, {"CANT", 4}, {"PREUCOST", 5}, {"PREUFACT", 7}});
    p.main().Acciones->Trigger("MantenimientoMateriales");
    settle();
    ASSERT_TRUE(FrmMateriales);
    ASSERT_TRUE(FrmMateriales->VeACodigo(kCemento));
    ASSERT_TRUE(FrmMateriales->MovimientosBtn->isEnabled());
    FrmMateriales->MovimientosBtn->click();
    settle();
    ASSERT_TRUE(FrmMovimientosporArticulo);
    EXPECT_EQ(FrmMovimientosporArticulo->CodigoEdt->text(), kCemento);
    // Closed before going on, so the card is left alone for the repricing step.
    FrmMovimientosporArticulo->parentWidget()->close();
    settle();

    ASSERT_TRUE(FrmMateriales->ActualizaPartesBtn->isEnabled());
    // The script must be ready before the button is clicked, as the dialog is worked on from
    // inside that click.
    ModalScript script;
    script.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmActualizaMateriales &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Actualización de Materiales en Partes de Obra");
        bvtest::Screenshot(dlg, "actualiza_materiales");
        // No price kind: said, the dialog stays.
        dlg.AceptarBtn->click();
        EXPECT_TRUE(dlg.isVisible());
        // With both kinds ticked the second Accept goes through and ends the dialog.
        dlg.CosteChk->setChecked(true);
        dlg.VentaChk->setChecked(true);
        dlg.AceptarBtn->click();
    });
    p.answers.clear();
    FrmMateriales->ActualizaPartesBtn->click();
    settle();
    // One dialog, though Accept was pressed twice: the refusal did not close and reopen it.
    EXPECT_EQ(script.seen(), 1);
    const QStringList said = p.answers.texts();
    EXPECT_EQ(said, QStringList({"No se ha seleccionado tipo de precio a actualizar", "Proceso de actualización realizado correctamente"}));
    data::Table l(*g.BravonettaGeneral, "ParteMaterial.dbf");
    l.open();
    l.first();
    EXPECT_DOUBLE_EQ(l["PREUCOST"].asFloat(), 6.5);
    EXPECT_DOUBLE_EQ(l["PREUFACT"].asFloat(), 8.45);
    // The report's stored totals must follow the lines: 4 x 6.5 = 26 cost and 4 x 8.45 = 33.8
    // invoiced.
    data::Table tp(*g.BravonettaGeneral, "TotalParte.dbf");
    tp.open();
    ASSERT_TRUE(tp.locate("NUMPART", {1}));
    EXPECT_DOUBLE_EQ(tp["TCOSTMAT"].asFloat(), 26);
    EXPECT_DOUBLE_EQ(tp["TOTMAT"].asFloat(), 33.8);
}

TEST(MaterialListWindows, TheWorkerCardRepricesItsLabourLines)
{
    Program p;
    TDMGeneral &g = p.dm();
    // The profession's prices, 15 and 30, differ from the worker's own 18 and 32, so the result
    // shows which of them the repricing takes.
    addRow(g, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"PCOST", 15}, {"PFACT", 30}});
    addRow(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Ana"}, {"LLIN1", "Pérez"}, {"CATEPRO", "001"}, {"ENACTIVO", true},
                               {"PCOSTH", 18}, {"PCOSTHEXT", 24}, {"PFACTHN", 32}});
    addRow(g, "Partes.dbf", {{"NUMPART", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 2)}});
    // Same works and worker as report 1 but marked FACT; its line has to keep the old prices.
    addRow(g, "Partes.dbf",
           {{"NUMPART", 2}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 3)}, {"FACT", true}});
    // Identical lines for both reports apart from the number and the day, 2 and 3 March, so the
    // different outcome comes from the report's FACT mark.
    for (int n : {1, 2})
        addRow(g, "PartePersonal.dbf", {{"NUMPART", n}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                                        {"DATA", QDate(2026, 3, 1 + n)}, {"CODI", "00001"}, {"CANTHN", 8}, {"CANTFACT", 8},
                                        {"PREUCOSTHN", 10}, {"PREUFACT", 20}});
    // The rows were added after the program had its datasets open, so those are read again.
    // Datasets in the middle of an edit are left alone.
    for (data::Dataset *ds : g.Datasets())
        if (ds->active() && !ds->editing())
            ds->refresh();
    p.main().Acciones->Trigger("Personal");
    settle();
    ASSERT_TRUE(FrmPersonal);
    ASSERT_TRUE(FrmPersonal->ActualizaBtn->isEnabled());
    ModalScript script;
    // The dialog class is the one used for materials; its caption tells which kind of line it will
    // update.
    script.then([](QWidget &d) {
        auto &dlg = static_cast<TFrmActualizaMateriales &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Actualización de Personal en Partes de Obra");
        dlg.CosteChk->setChecked(true);
        dlg.VentaChk->setChecked(true);
        dlg.AceptarBtn->click();
    });
    p.answers.clear();
    FrmPersonal->ActualizaBtn->trigger();
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(p.answers.texts(), QStringList({"Proceso de actualización realizado correctamente"}));
    data::Table l(*g.BravonettaGeneral, "PartePersonal.dbf");
    l.open();
    // Keyed by report number, so the check does not depend on the order in which the lines are
    // stored.
    std::map<int, std::pair<double, double>> precios;
    for (l.first(); !l.eof(); l.next())
        precios[l["NUMPART"].asInteger()] = {l["PREUCOSTHN"].asFloat(), l["PREUFACT"].asFloat()};
    EXPECT_EQ(precios[1], std::make_pair(18.0, 32.0));
    EXPECT_EQ(precios[2], std::make_pair(10.0, 20.0));   // invoiced: kept
    data::Table tp(*g.BravonettaGeneral, "TotalParte.dbf");
    tp.open();
    ASSERT_TRUE(tp.locate("NUMPART", {1}));
    // The total uses the new invoiced price: 8 hours at 32 make 256, where the old price of 20
    // would give 160.
    EXPECT_DOUBLE_EQ(tp["TOTALMOBRA"].asFloat(), 8 * 32);
}

} // namespace

namespace {

TEST(MaterialListWindows, OffersOfAWorksAreKeptPerSupplierAndOneIsAccepted)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Find("OfertasdeMateriales1")->isEnabled());
    ASSERT_TRUE(p.main().Acciones->Find("Ofertas")->isEnabled());
    p.main().Acciones->Trigger("OfertasdeMateriales1");
    settle();
    ASSERT_TRUE(FrmOfertas);
    TFrmOfertas &w = *FrmOfertas;
    EXPECT_EQ(w.windowTitle(), "Ofertas Por Obra");

    // A works that is not in the register is said, and nothing can be written.
    p.answers.clear();
    // Setting the text alone does not change the works; CambiaObra() checks it and answers whether
    // it was taken.
    w.ObraBox->setCurrentText("999/2026");
    EXPECT_FALSE(w.CambiaObra());
    EXPECT_EQ(p.answers.texts(), QStringList({"La obra 999/2026 no existe"}));
    EXPECT_FALSE(w.AnadeProvBtn->isEnabled());

    w.ObraBox->setCurrentText("001/2026");
    ASSERT_TRUE(w.CambiaObra());
    EXPECT_EQ(w.NombreObraLbl->text(), "Casa de campo");
    data::Table &o = w.Ofertas();
    // These two rows form the works' list of materials, and each supplier added later starts from
    // them.
    for (const char *m : {"001000000000001", "001000000000002"}) {
        o.append();
        o["CODMAT"].setAsString(m);
        o["CANT"].setAsFloat(20);
        o.post();
    }
    // An unknown material is refused with its message; nothing is written.
    p.answers.clear();
    o.append();
    o["CODMAT"].setAsString("999999999999999");
    // post() refuses the row; going through RunDataAction turns that refusal into a message and a
    // false result the test can check.
    EXPECT_FALSE(RunDataAction([&] { o.post(); }));
    // The refused row is still being inserted, so it must be cancelled before the table is used
    // again.
    o.cancel();
    EXPECT_EQ(p.answers.texts(), QStringList({"El Material 999999999999999 NO existe."}));

    // The new supplier gets a page with a row for each of the two listed materials and becomes the
    // current supplier.
    w.AnadeProveedor("00012");
    EXPECT_EQ(w.ProveedorActual, "00012");
    EXPECT_EQ(o.recordCount(), 2);
    w.AnadeProveedor("00007");
    // Page 0 holds the list of materials; the suppliers follow in the order they were added, 00012
    // on page 1 and 00007 on page 2. The steps below rely on these positions.
    EXPECT_EQ(w.Paginas->count(), 3);
    EXPECT_EQ(w.Paginas->tabText(1), QString::fromUtf8("00012 - Áridos y Hormigones del Ebro, S.A."));
    p.shot("ofertas_por_obra");

    // Accepting the first supplier, then the second: the offer is already accepted.
    w.Paginas->setCurrentIndex(1);
    p.answers.clear();
    // The answer has to be queued before the call that asks the question.
    p.answers.answer(data::Answer::Yes);
    // Acts on the supplier whose page is in front, so the page must be selected first.
    w.SeleccionaProveedor();
    w.Paginas->setCurrentIndex(2);
    p.answers.answer(data::Answer::Yes);
    w.SeleccionaProveedor();
    EXPECT_EQ(p.answers.texts().last(), "La Oferta ya ha sido aceptada");
    // The second supplier goes; the first keeps its rows.
    p.answers.answer(data::Answer::Yes);
    // Page 2 is still in front, so it is supplier 00007 that goes. The other supplier's acceptance
    // has to survive, as SELECTED shows below.
    w.QuitaProveedor();
    EXPECT_EQ(w.Paginas->count(), 2);
    w.Paginas->setCurrentIndex(1);
    EXPECT_EQ(o.recordCount(), 2);
    EXPECT_TRUE(o["SELECTED"].asBoolean());

    // A material removed from the list leaves every supplier's offer of this works.
    w.Paginas->setCurrentIndex(0);
    // Deleting from page 0 removes the material from the works' list itself; done on a supplier's
    // page it would not test the spread to the others.
    ASSERT_TRUE(o.locate("CODMAT", {"001000000000002"}));
    o.deleteRecord();
    w.Paginas->setCurrentIndex(1);
    EXPECT_EQ(o.recordCount(), 1);
}

TEST(MaterialListWindows, TheEanButtonDrawsThirteenDigitsAndRefusesOtherText)
{
    Program p;
    data::Table t(*p.dm().BravonettaGeneral, "Materiales.dbf");
    t.open();
    ASSERT_TRUE(t.locate("CODI", {kCemento}));
    t.edit();
    t["EAN"].setAsString("8412345678905");
    t.post();
    // The code was stored through a separate table, so the shared one must be read again before
    // the card can show it.
    p.dm().Materiales->refresh();
    p.main().Acciones->Trigger("MantenimientoMateriales");
    settle();
    ASSERT_TRUE(FrmMateriales);
    ASSERT_TRUE(FrmMateriales->VeACodigo(kCemento));
    settle();
    ASSERT_TRUE(FrmMateriales->EanBtn->isEnabled());
    // Pressing Accept in the script ends the dialog, so that the button's click can return.
    ModalScript script;
    script.then([](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "Código EAN [8412345678905]");
        bvtest::Screenshot(d, "codigo_ean");
        static_cast<TFrmEAN &>(d).AceptarBtn->click();
    });
    FrmMateriales->EanBtn->click();
    settle();
    EXPECT_EQ(script.seen(), 1);
    p.answers.clear();
    // Called directly, with seven characters and two of them letters. No script is queued, because
    // the text must be refused with a message and no dialog.
    EXPECT_FALSE(purchasing::MuestraEAN("84123AB"));
    ASSERT_EQ(p.answers.entries().size(), 1u);
    EXPECT_EQ(p.answers.entries()[0].caption, "Error de Datos");
}

TEST(MaterialListWindows, TheSupplierReferenceSearchAnswersItsMaterial)
{
    Program p;
    // One reference per supplier, each for a different material, so both the typed text and the
    // supplier filter change the answer.
    addRow(p.dm(), "PRECPROV.dbf", {{"CODIPRO", "00007"}, {"CODMAT", "001000000000002"}, {"REFPRO", "MC-C2TE"}, {"PCOST", 9}});
    addRow(p.dm(), "PRECPROV.dbf", {{"CODIPRO", "00012"}, {"CODMAT", kCemento}, {"REFPRO", "CG-325"}, {"PCOST", 6}});
    TFrmRelMateriales &w = p.lista();
    ModalScript script;
    script.then([](QWidget &d) {
        auto &dlg = static_cast<TFrmBuscaRefProv &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Búsqueda de Mateiales por Referencia de Proveedor");
        bvtest::Screenshot(dlg, "busca_referencia");
        // Typed in small letters, while the stored reference is MC-C2TE: the search does not tell
        // case apart.
        QTest::keyClicks(dlg.ValorEdt, "mc-");
        EXPECT_EQ(dlg.Codigo(), "001000000000002");
        // Supplier 00012 has just the cement's reference, so the answer changes even though the
        // text typed before does not match it.
        dlg.FiltraProveedor("00012");
        EXPECT_EQ(dlg.Codigo(), kCemento);
        // An empty code lifts the supplier limit, so both references are candidates again.
        dlg.FiltraProveedor(QString());
        // Adds to the text already there, giving "mc-c", which fits MC-C2TE. A lone "c" would fit
        // CG-325 instead and end on the cement.
        QTest::keyClicks(dlg.ValorEdt, "c");
        dlg.accept();
    });
    w.BuscaRefBtn->click();
    settle();
    EXPECT_EQ(script.seen(), 1);
    // Accepting the search moves the shared table, and with it the list, to the material found.
    EXPECT_EQ(p.dm().Materiales->fieldByName("CODI").asString(), "001000000000002");
}

} // namespace

namespace {

// The report chosen from the print button's drop-down of the window in front, read from its
// pages.
QString imprime(Program &p, const QString &report)
{
    // Must exist before the menu entry is chosen, since it collects what is printed while it
    // lives.
    apptest::Impresos impresos;
    EXPECT_TRUE(apptest::menuDeBoton(apptest::barraNavegacion(p.main()).ImprimirBtn, report)) << report.toStdString();
    EXPECT_EQ(impresos.cuantos(), 1) << p.answers.texts().join('|').toStdString();
    // With nothing printed an empty text is returned, so the last print is not asked for when
    // there is none and the caller's searches fail with their own messages.
    return impresos.cuantos() ? impresos.ultimo().texto() : QString();
}

// Whether `texto` holds each of `si` and none of `no`.
void muestra(const QString &texto, const QStringList &si, const QStringList &no = {})
{
    // These are EXPECTs, so one call reports every text that is missing or should not be there.
    for (const QString &t : si)
        EXPECT_TRUE(texto.contains(t)) << "\"" << t.toStdString() << "\" not printed in:\n" << texto.toStdString();
    for (const QString &t : no)
        EXPECT_FALSE(texto.contains(t)) << "\"" << t.toStdString() << "\" printed in:\n" << texto.toStdString();
}

TEST(MaterialListWindows, TheShippedListingsPrintWhatEachWindowShows)
{
    Program p;
    TFrmRelMateriales &w = p.lista();
    apptest::clic(w.MatBtn);
    // The materials the list shows, no labour nor machinery.
    muestra(imprime(p, "Listado de Materiales"),
            {"001000000000001", "Cemento gris CEM II 32,5", "001000000000002", "Mortero cola blanco C2TE", "001000000000003",
             QString::fromUtf8("Cal hidráulica NHL 3,5")},
            {"002000000000001", "Oficial de primera", "Hormigonera"});
    // The kind filter set by the list's button is still on the shared table; it is lifted before
    // the cement is looked up by its key.
    data::Table &m = *p.dm().Materiales;
    m.setFiltered(false);
    m.setIndexName("CODI");
    ASSERT_TRUE(m.findKey({kCemento}));
    p.main().Acciones->Trigger("MovimientosPorArticulo");
    settle();
    ASSERT_TRUE(FrmMovimientosporArticulo);
    // The cement's three movements, each on its day, and its stock after them (10 + 5 - 3).
    muestra(imprime(p, "Movimientos del Material"),
            {kCemento, "Cemento gris CEM II 32,5", "01/01/2026", "03/02/2026", "10/02/2026", "10,00", "5,00", "3,00", "12,00"},
            {"Mortero cola blanco"});
    p.main().Acciones->Trigger("Proveedores");
    settle();
    // The print button serves the window in front, so the supplier card has to be the active one
    // before printing.
    ASSERT_TRUE(p.main().MdiArea->activeSubWindow());
    auto *card = qobject_cast<TMdiChild *>(p.main().MdiArea->activeSubWindow()->widget());
    ASSERT_TRUE(card);
    // The supplier the card shows, not the other one.
    const QString shown = p.dm().Proveedores->fieldByName("NOM").asString().trimmed();
    // The other supplier is worked out from the one shown, so the check holds whichever of the two
    // the card opens on.
    const QString other = shown == "Cementos del Sur" ? QString::fromUtf8("Áridos y Hormigones del Ebro") : QStringLiteral("Cementos del Sur");
    muestra(imprime(p, "Listado de Proveedores"), {shown}, {other});
}

TEST(MaterialListWindows, TheMainNewButtonOfTheListOpensTheCardOnANewMaterialAndCtrlF12PrintsFromIt)
{
    Program p;
    p.lista();
    data::Table &m = *p.dm().Materiales;
    QAction *nuevo = p.main().DBNavegacionBar->AcNuevo;
    ASSERT_TRUE(nuevo->isEnabled());
    {
        // The block ends the family picker's script before the report chooser gets its own further
        // down.
        ModalScript picker;
        picker.then([](QWidget &d) {
            auto *f = qobject_cast<TFrmSelectFamilia *>(&d);
            ASSERT_TRUE(f);
            f->Busca(QString::fromUtf8("Cerámicos"));
            f->accept();
        });
        // The picker opens within this call, so its script is queued beforehand; seen() then
        // confirms that it was shown once.
        nuevo->trigger();
        settle();
        EXPECT_EQ(picker.seen(), 1);
    }
    // The card, not a blank row of the list's grid, takes the new material: it is inserting,
    // with the family's first code, and the user types its description straight away.
    ASSERT_TRUE(FrmMateriales);
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), FrmMateriales.data());
    ASSERT_EQ(m.state(), data::DatasetState::Insert) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(m.fieldByName("FAMILIA").asString(), "003");
    // The code reads as family 003 followed by 00001, filled with zeros on the left to 15
    // characters.
    EXPECT_EQ(m.fieldByName("CODI").asString(), "000000000300001");
    EXPECT_EQ(FrmMateriales->CodigoEdt->text(), "000000000300001");
    // (Nothing here gives the main window back its activation when the picker closes.)
    p.main().activateWindow();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), FrmMateriales->DescripcionEdt)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    EXPECT_EQ(FrmMateriales->BarraEstado->TextoEstado(), QString::fromUtf8("Inserción"));
    QTest::keyClicks(FrmMateriales->DescripcionEdt, QString::fromUtf8("Ladrillo perforado 24x11,5x7"));
    p.shot("ficha_material_nueva_desde_lista");
    // The main Save button keeps it, and the list counts it.
    ASSERT_TRUE(p.main().DBNavegacionBar->AcGuardar->isEnabled());
    p.main().DBNavegacionBar->AcGuardar->trigger();
    settle();
    // Back in Browse, the insert was posted; had saving been refused, the state would still be
    // Insert and the messages would be printed with the failure.
    EXPECT_EQ(m.state(), data::DatasetState::Browse) << p.answers.texts().join('|').toStdString();
    EXPECT_TRUE(p.codes().contains("000000000300001"));
    EXPECT_EQ(m.fieldByName("DESCRIPCIO").asString(), QString::fromUtf8("Ladrillo perforado 24x11,5x7"));

    // Ctrl+F12 on the card: the compact chooser on the materials listings, whose "&Prev." previews.
    ASSERT_TRUE(FrmMateriales->VeACodigo(kCemento));
    apptest::Impresos impresos;
    ModalScript chooser;
    chooser.then([](QWidget &d) {
        auto *c = qobject_cast<TFrmSelectInformes *>(&d);
        ASSERT_TRUE(c);
        // The chooser opened by the shortcut works in its compact mode, and its first row has type
        // 13, the one used by the materials listing command.
        EXPECT_TRUE(c->SoloElegir);
        ASSERT_FALSE(c->Filas().isEmpty());
        EXPECT_EQ(c->Filas().front().tipo, 13);
        apptest::clic(c->PrevBtn);
    });
    // The click puts the focus in the card, so Ctrl+F12 is received there and not by another
    // window.
    apptest::clic(FrmMateriales->DescripcionEdt);
    apptest::tecla(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(chooser.seen(), 1);
    ASSERT_EQ(impresos.cuantos(), 1) << p.answers.texts().join('|').toStdString();
    // Every material, the new one included.
    muestra(impresos.ultimo().texto(), {"001000000000001", "001000000000002", "001000000000003", "002000000000001",
                                        "002000000000002", "000000000300001", QString::fromUtf8("Ladrillo perforado 24x11,5x7")});
}

// Without families no material can be made: the list's New button and Ctrl+N say so and open
// no card.
TEST(MaterialListWindows, NewMaterialsAreRefusedWithoutFamilies)
{
    Program p;
    TFrmRelMateriales &w = p.lista();
    {
        // Emptied through a table of its own, inside a block so that it is closed before the New
        // command runs. The first record is deleted repeatedly until none remains.
        data::Table f(*p.dm().BravonettaGeneral, "Familias.dbf");
        f.open();
        while (!f.isEmpty()) {
            f.first();
            f.deleteRecord();
        }
    }
    p.answers.clear();
    p.main().DBNavegacionBar->AcNuevo->trigger();
    settle();
    // The main button and the grid's Ctrl+N give differently worded messages, so each text also
    // shows which of the two routes answered.
    EXPECT_EQ(p.answers.texts(), QStringList{"No se han definido las Familias de Materiales\r\n" + QString(20, ' ') + "Alta Cancelada"});
    EXPECT_FALSE(FrmMateriales);
    // The refusal comes before any insert starts, so the shared table has no half-made row to
    // cancel.
    EXPECT_EQ(p.dm().Materiales->state(), data::DatasetState::Browse);
    // Ctrl+N typed in the list's grid is the list's, ahead of the main window's New.
    p.answers.clear();
    p.main().activateWindow();
    w.MaterialesGrd->setFocus();
    settle();
    // The shortcut belongs to the list only while its grid has the focus, so this is made certain
    // before the key is sent.
    ASSERT_EQ(QApplication::focusWidget(), w.MaterialesGrd);
    QTest::keyClick(w.MaterialesGrd, Qt::Key_N, Qt::ControlModifier);
    settle();
    EXPECT_EQ(p.answers.texts(), QStringList{"No hay definidas Familias de Materiales\r\nAlta Cancelada"}) << p.answers.texts().join("|").toStdString();
    EXPECT_FALSE(FrmMateriales);
    // The refused attempts added nothing: the five starting materials remain, even with their
    // families gone.
    EXPECT_EQ(p.codes().size(), 5);
}

} // namespace
