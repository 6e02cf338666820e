// The warehouse documents in the real program: each kind's window opened from its main-menu
// entry, lines typed into its line panel and saved, the stock and the work report that follow,
// bad input refused with its message, the document search and the re-linking dialog; each
// window rendered at 1366x768.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "PrintedPages.h"
#include "UserInput.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ReglasAlmacen.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmRecDocAlmacen.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "core/ui/NavigationBar.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"
#include "workreports/ui/TFrmCambioCodigo.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/CajaObra.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

namespace {

using workstest::ModalScript;

void addRow(TDMGeneral &dm, const char *table, const std::function<void(data::Table &)> &fill)
{
    data::Table t(*dm.BravonettaGeneral, QString::fromLatin1(table));
    t.open();
    t.append();
    fill(t);
    t.post();
}

// A family, two materials with stock and a supplier, written through the running program.
void datos(TDMGeneral &g)
{
    addRow(g, "Familias.dbf", [](data::Table &t) {
        t["CODI"].setAsString("001");
        t["DESC"].setAsString("Conglomerantes");
    });
    auto material = [&](const char *codi, const char *desc, double coste, double stock) {
        addRow(g, "Materiales.dbf", [&](data::Table &t) {
            t["CODI"].setAsString(codi);
            t["FAMILIA"].setAsString("001");
            t["DESCRIPCIO"].setAsString(QString::fromUtf8(desc));
            t["UNIDAD"].setAsString("sac");
            t["PCOSTE"].setAsFloat(coste);
            t["PVP1"].setAsFloat(coste * 1.3);
            t["STOCK"].setAsFloat(stock);
            t["CONTEXIST"].setAsBoolean(true);
            t["UBICACION"].setAsString("A-01");
        });
    };
    material("000000000000123", "Cemento gris CEM II 32,5 en sacos de 25 kg", 6.5, 40);
    material("000000000000124", "Mortero cola blanco C2TE", 9.8, 12);
    addRow(g, "PROVEEDOR.dbf", [](data::Table &t) {
        t["CODI"].setAsString("00001");
        t["NOM"].setAsString(QString::fromUtf8("Áridos y Hormigones del Ebro, S.A."));
    });
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram({}, datos) {}
    TFrmMovimientosAlmacen &open(const char *command)
    {
        EXPECT_TRUE(main().Acciones->Find(command)->isEnabled()) << command;
        main().Acciones->Trigger(command);
        settle();
        EXPECT_TRUE(FrmMovimientosAlmacenVentana);
        return *FrmMovimientosAlmacenVentana;
    }
    double stock(const char *codi)
    {
        data::Table t(*dm().BravonettaGeneral, "Materiales.dbf");
        t.open();
        EXPECT_TRUE(t.locate("CODI", {codi}));
        return t["STOCK"].asFloat();
    }
    // A line typed into the line panel as a user does: "&Nuevo", the material's code, the
    // quantity over the one proposed, the supplier, then "&Guardar".
    void typeLine(TFrmMovimientosAlmacen &w, const char *codigo, const char *cantidad, const char *proveedor = nullptr)
    {
        apptest::clic(w.NuevoBtn);
        apptest::escribe(w.BuscaCodiMatEdt, QString::fromLatin1(codigo));
        apptest::escribe(w.CantidadEdt, QString::fromLatin1(cantidad));
        if (proveedor)
            apptest::escribe(w.ProveedorEdt, QString::fromLatin1(proveedor));
        apptest::clic(w.GuardarBtn);
    }
    // The works typed into the header's box: its digits, the box puts the bar.
    void obra(TFrmMovimientosAlmacen &w, const QString &codigo)
    {
        apptest::escribe(w.BuscaObras, QString(codigo).remove(QLatin1Char('/')));
    }
    void shot(const QString &name)
    {
        settle();
        EXPECT_EQ(main().size(), QSize(1366, 768));
        bvtest::Screenshot(main(), name);
    }
};

// Waits, as the event loop runs, until `cond` holds or `ms` have gone by.
bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QTest::qWait(20);
    return cond();
}

} // namespace

TEST(WarehouseDocuments, EntriesAndExitsFromTheMenuMoveTheStockAndWriteTheReport)
{
    Program p;
    TFrmMovimientosAlmacen &w = p.open("EntradasAlmacen");
    EXPECT_EQ(w.windowTitle(), "Movimientos de Almacen [Entradas]");
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), &w);
    EXPECT_FALSE(w.BuscaObras->isVisible());
    EXPECT_FALSE(w.UbicacionEdt->isHidden());
    EXPECT_EQ(p.dm().CabExistencias->state(), data::DatasetState::Insert);

    p.typeLine(w, "123", "10");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.dm().CabExistencias->fieldByName("NUM").asInteger(), 1);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 50);
    p.typeLine(w, "124", "3");
    EXPECT_DOUBLE_EQ(p.stock("000000000000124"), 15);
    EXPECT_EQ(w.MovimientosGrd->DataSource()->recordCount(), 2);
    p.shot("almacen_entradas");

    // Exits: the works typed in the header, the line into the day's work report.
    TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
    EXPECT_EQ(&s, &w);
    EXPECT_EQ(s.windowTitle(), "Movimientos de Almacen [Salidas]");
    EXPECT_TRUE(s.BuscaObras->isVisible());
    p.obra(s, "001/2026");
    EXPECT_EQ(p.dm().CabExistencias->fieldByName("OBRA").asString(), "001/2026");
    p.typeLine(s, "123", "4");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.dm().CabExistencias->fieldByName("NUM").asInteger(), 2);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 46);
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 1);
    EXPECT_EQ(p.rows("Partes.dbf"), 1);
    EXPECT_EQ(s.NombreObraTxt->text(), "Casa de campo");
    p.shot("almacen_salidas");

    // More than the stock: refused with the stock shown, nothing written.
    p.answers.clear();
    p.typeLine(s, "124", "100");
    ASSERT_EQ(p.answers.texts().size(), 1);
    EXPECT_TRUE(p.answers.texts().front().startsWith("No hay existencias suficientes en el almacén (15)"));
    EXPECT_DOUBLE_EQ(p.stock("000000000000124"), 15);
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 3);

    // An unknown material is refused on the code box.
    p.answers.clear();
    apptest::clic(s.NuevoBtn);
    apptest::escribe(s.BuscaCodiMatEdt, "XYZ");
    EXPECT_EQ(p.answers.texts(), QStringList{"El Material XYZ NO existe."});
    ASSERT_TRUE(apptest::menuContextual(s.MovimientosGrd->viewport(), "Eliminar Linea..."));
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 3);

    // The search shows the document chosen.
    ModalScript script;
    script.then([](QWidget &d) {
        auto &dlg = static_cast<TFrmBuscaMovimientos &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Búsqueda de Movimientos [Salidas]");
        dlg.AceptarBtn->click();
    });
    apptest::pulsa(s.BuscarBtn);
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(p.dm().CabExistencias->fieldByName("NUM").asInteger(), 2);
}

TEST(WarehouseDocuments, AnExitDatedBeforeTheStockItTakesArrivedIsAskedAbout)
{
    Program p;
    const QDate llegada = QDate::currentDate().addDays(-5), antes = QDate::currentDate().addDays(-20);
    auto fecha = [&](TFrmMovimientosAlmacen &w, const QDate &d) { apptest::escribeFecha(w.FechaEdt, d); };
    // 12 bags in stock; 10 more arrive five days ago.
    TFrmMovimientosAlmacen &w = p.open("EntradasAlmacen");
    fecha(w, llegada);
    p.typeLine(w, "124", "10");
    ASSERT_DOUBLE_EQ(p.stock("000000000000124"), 22);

    // An exit of 20 dated twenty days ago: only 12 were there then.
    TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
    p.obra(s, "001/2026");
    fecha(s, antes);
    p.answers.clear();
    p.answers.answer(data::Answer::No);
    p.typeLine(s, "124", "20");
    ASSERT_EQ(p.answers.texts().size(), 1) << p.answers.texts().join('|').toStdString();
    const QString aviso = p.answers.texts().front();
    EXPECT_TRUE(aviso.startsWith("La salida tiene fecha " + antes.toString("dd/MM/yyyy") + ", y ese día el almacén solo tenía 12 "))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains("(el " + llegada.toString("dd/MM/yyyy") + ")")) << aviso.toStdString();
    // Not taken: the stock and the tables as they were, the line still typed.
    EXPECT_DOUBLE_EQ(p.stock("000000000000124"), 22);
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 1);
    EXPECT_TRUE(p.dm().DetExistencias->editing());
    p.shot("almacen_salida_anterior");

    // Said yes: taken with its date.
    p.answers.clear();
    p.answers.answer(data::Answer::Yes);
    apptest::clic(s.GuardarBtn);
    EXPECT_EQ(p.answers.texts().size(), 1);
    EXPECT_DOUBLE_EQ(p.stock("000000000000124"), 2);
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 2);

    // Dated on the day the goods came in, nothing is asked.
    p.answers.clear();
    fecha(s, llegada);
    p.typeLine(s, "124", "1");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(p.stock("000000000000124"), 1);
}

TEST(WarehouseDocuments, BadInputIsRefusedWithItsMessageAndNothingHalfWritten)
{
    Program p;
    TFrmMovimientosAlmacen &w = p.open("SalidasAlmacen");
    p.answers.clear();
    p.obra(w, "999/2026");
    // Told as the code is typed whole, and again as the box is left: it keeps the focus.
    EXPECT_EQ(p.answers.texts(), (QStringList{"La obra 999/2026 no existe (01CH)", "La obra 999/2026 no existe (exit)"}));
    EXPECT_TRUE(w.BuscaObras->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.BuscaObras);
    EXPECT_EQ(p.rows("CabExistencias.dbf"), 0);

    TFrmMovimientosAlmacen &d = p.open("DevDirectaAlmacen");
    EXPECT_EQ(d.windowTitle(), "Movimientos de Almacen [Devoluciones de Almacén Directas a Proveedor]");
    p.answers.clear();
    p.typeLine(d, "123", "5");
    EXPECT_EQ(p.answers.texts(), QStringList{"El código del proveedor NO puedes estar en blanco"});
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 0);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 40);
    // With the supplier the line is stored negative and lowers the stock.
    p.answers.clear();
    apptest::escribe(d.ProveedorEdt, "1");
    apptest::clic(d.GuardarBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(p.dm().DetExistencias->fieldByName("UD").asFloat(), -5);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 35);
    p.shot("almacen_devolucion_almacen");
}

TEST(WarehouseDocuments, EveryKindOpensFromItsEntryAndTheRecalculationFromItsOwn)
{
    Program p;
    const std::pair<const char *, const char *> kinds[] = {
        {"DevolucionObras", "Movimientos de Almacen [Devoluciones de Obras]"},
        {"Action2", "Movimientos de Almacen [Devoluciones de Obras Directas a Proveedor]"},
        {"EntradasdeAlmacn2", "Movimientos de Almacen [Entradas]"},
        {"SalidasdeAlmacn2", "Movimientos de Almacen [Salidas]"},
        {"DevolucindeObras2", "Movimientos de Almacen [Devoluciones de Obras]"},
        {"DevolucinDirectaaProveedor2", "Movimientos de Almacen [Devoluciones de Obras Directas a Proveedor]"},
    };
    for (const auto &[command, title] : kinds) {
        SCOPED_TRACE(command);
        TFrmMovimientosAlmacen &w = p.open(command);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(title));
        p.shot(QStringLiteral("almacen_") + command);
    }
    TFrmMovimientosAlmacen &w = p.open("DevolucionObras");
    p.obra(w, "001/2026");
    p.typeLine(w, "123", "2");
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 42);
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 1);

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmRecDocAlmacen &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Recálculo de Documentos de Almacén");
        bvtest::Screenshot(dlg, "almacen_recalculo");
        dlg.TodasChk->setChecked(true);
        p.answers.answer(data::Answer::Yes);
        dlg.AceptarBtn->click();
    });
    p.main().Acciones->Trigger("Recalculodocumento");
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(p.answers.texts().contains("Proceso de recálculo realizado correctamente"));
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 1);
}

// Printing a document: the main print button's drop-down lists the catalogue's warehouse
// documents (rebuilt each time the window is activated) and previews the document shown;
// "Imprimir" asks through the chooser; an exit shows its works, an entry does not; a
// warehouse-only workstation prints no prices; a report gone from the catalogue is said.
TEST(WarehouseDocuments, ADocumentPrintsThroughTheShippedTemplate)
{
    Program p;
    writeWorksCard(p.program.root.path() + "/Casa", [](data::Table &f) { f["EMPLA"].setAsString("Camino del Pozo 3"); });
    // Every print read from its pages; the first one also looked at in the preview.
    apptest::Impresos impresos("almacen_documento_impreso");
    impresos.alImprimir = [&](report::Report &r) {
        if (impresos.cuantos() > 0)
            return;
        report::ReportPreview preview(&r, &p.main());
        preview.setWindowModality(Qt::NonModal);
        preview.resize(1366, 768);
        preview.show();
        settle();
        bvtest::Screenshot(preview, "almacen_documento_impreso");
    };
    auto impreso = [&] { return impresos.cuantos() ? impresos.ultimo().texto() : QString(); };
    auto imprimeDelMenu = [&](const QString &entrada) {
        EXPECT_TRUE(apptest::menuDeBoton(apptest::barraNavegacion(p.main()).ImprimirBtn, entrada)) << entrada.toStdString();
    };

    TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
    p.obra(s, "001/2026");
    p.typeLine(s, "123", "4");
    ASSERT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    const int num = p.dm().CabExistencias->fieldByName("NUM").asInteger();

    ASSERT_TRUE(s.PrintMenu());
    ASSERT_EQ(s.PrintMenu()->actions().size(), 1);
    EXPECT_EQ(s.PrintMenu()->actions().front()->text(), "Documento de Almacén");
    EXPECT_EQ(s.PrintMenu()->actions().front()->toolTip(), "DocumentoAlmacen.frf");
    EXPECT_TRUE(p.main().DBNavegacionBar->ImprimirBtn->isEnabled());
    imprimeDelMenu("Documento de Almacén");
    ASSERT_EQ(impresos.cuantos(), 1) << p.answers.texts().join('|').toStdString();
    for (const char *texto : {"SALIDA DE ALMACEN", "Casa de campo", "Camino del Pozo 3", "000000000000123",
                              "Cemento gris CEM II 32,5", "4,00", "6,50", "26,00", "TOTAL DOCUMENTO"})
        EXPECT_TRUE(impreso().contains(QString::fromUtf8(texto))) << texto << "\n" << impreso().toStdString();
    EXPECT_TRUE(impreso().contains(QStringLiteral("Obra:")));
    EXPECT_FALSE(impreso().contains(QStringLiteral("Mortero cola")));

    // "Imprimir": the chooser on warehouse documents; its preview button previews.
    ModalScript script;
    script.then([](QWidget &w) {
        auto *elige = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(elige);
        ASSERT_EQ(elige->Filas().size(), 1);
        elige->PrevBtn->click();
    });
    apptest::pulsa(s.ImprimirBtn);
    EXPECT_EQ(script.seen(), 1);
    EXPECT_EQ(impresos.cuantos(), 2);
    EXPECT_TRUE(impreso().contains(QStringLiteral("SALIDA DE ALMACEN")));

    // A warehouse-only workstation: the same document without its prices.
    p.main().SoloAlmacen = true;
    imprimeDelMenu("Documento de Almacén");
    p.main().SoloAlmacen = false;
    EXPECT_EQ(impresos.cuantos(), 3);
    EXPECT_TRUE(impreso().contains(QStringLiteral("Cemento gris")));
    EXPECT_FALSE(impreso().contains(QStringLiteral("6,50")));
    EXPECT_FALSE(impreso().contains(QStringLiteral("26,00")));

    // An entry: no works on it.
    TFrmMovimientosAlmacen &e = p.open("EntradasAlmacen");
    p.typeLine(e, "124", "3");
    ASSERT_NE(p.dm().CabExistencias->fieldByName("NUM").asInteger(), num);
    imprimeDelMenu("Documento de Almacén");
    EXPECT_TRUE(impreso().contains(QStringLiteral("ENTRADA DE ALMACEN")));
    EXPECT_TRUE(impreso().contains(QStringLiteral("Mortero cola blanco")));
    EXPECT_FALSE(impreso().contains(QStringLiteral("Obra:")));

    // The catalogue changes: the drop-down follows when the window is activated again, and
    // an entry whose report went away says so.
    {
        data::Table inf(*p.dm().BravonettaGeneral, "INFCONTROL.dbf");
        inf.open();
        ASSERT_TRUE(inf.locate("INFORME", {"DocumentoAlmacen.frf"}));
        inf.edit();
        inf["NOMBRE"].setAsString("Albarán de Almacén");
        inf.post();
    }
    p.answers.clear();
    const int antes = impresos.cuantos();
    imprimeDelMenu("Documento de Almacén");   // the drop-down as it was before the change
    EXPECT_EQ(impresos.cuantos(), antes);
    EXPECT_EQ(p.answers.texts(), QStringList{"No Existe el Informe : Documento de Almacén\r\nDocumentoAlmacen.frf"});
    QMdiSubWindow *sub = p.main().MdiArea->activeSubWindow();
    ASSERT_TRUE(p.main().Acciones->Trigger("MantenimientoMateriales"));
    settle();
    ASSERT_NE(p.main().MdiArea->activeSubWindow(), sub);
    p.main().MdiArea->setActiveSubWindow(sub);
    settle();
    ASSERT_EQ(e.PrintMenu()->actions().size(), 1);
    EXPECT_EQ(e.PrintMenu()->actions().front()->text(), "Albarán de Almacén");
}

// The window's keys reach it wherever the focus is in it, before the edit boxes and the main
// window's own shortcuts of the same keys: F3 searches what the focused box holds, F4 the works,
// F10 the notes, Ctrl+F12 prints, Ctrl+D and Ctrl+Del delete the document shown through the main
// window's delete, Ctrl+N starts a document, Ctrl+G saves the header.
TEST(WarehouseDocuments, TheWindowsKeysWorkWhereverTheFocusIs)
{
    Program p;
    TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
    p.main().activateWindow();
    p.obra(s, "001/2026");
    p.typeLine(s, "123", "4");
    ASSERT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    ASSERT_DOUBLE_EQ(p.stock("000000000000123"), 36);
    ASSERT_EQ(p.rows("ParteMaterial.dbf"), 1);
    const QString num = s.NumeroTxt->text().trimmed();
    // A key as the user presses it with the focus in `box`.
    auto press = [&](QWidget *box, Qt::Key key, Qt::KeyboardModifiers mods) {
        p.main().activateWindow();   // a dialog before took the activation with it
        box->setFocus();
        settle();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && (focus == box || box->isAncestorOf(focus)));
        QTest::keyClick(focus, key, mods);
        settle();
    };

    const struct {
        QWidget *box;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString title;
    } dialogs[] = {
        {s.BuscaCodiMatEdt, Qt::Key_F3, Qt::NoModifier, "Búsqueda de Materiales"},
        {s.ProveedorEdt, Qt::Key_F3, Qt::NoModifier, "Búsqueda de Proveedor"},
        {s.BuscaObras, Qt::Key_F3, Qt::NoModifier, "Búsqueda de Obras"},
        {s.MovimientosGrd, Qt::Key_F3, Qt::NoModifier, "Búsqueda de Movimientos [Salidas]"},
        {s.CantidadEdt, Qt::Key_F4, Qt::NoModifier, "Búsqueda de Obras"},
        {s.BuscaObras, Qt::Key_F4, Qt::NoModifier, "Búsqueda de Obras"},
        {s.CantidadEdt, Qt::Key_F10, Qt::NoModifier, "Observaciones Movimiento Almacén - Doc. nº " + num},
        {s.BuscaCodiMatEdt, Qt::Key_F12, Qt::ControlModifier, "Selección del Informe"},
    };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.title.toStdString() + " from " + d.box->metaObject()->className());
        ModalScript script;
        script.cancel();
        press(d.box, d.key, d.mods);
        EXPECT_EQ(script.seen(), 1);
        EXPECT_TRUE(script.titles().value(0).startsWith(d.title)) << script.titles().value(0).toStdString();
    }
    EXPECT_EQ(p.dm().CabExistencias->state(), data::DatasetState::Browse);

    // Ctrl+Del in an edit box and Ctrl+D in the lines: the document's question; No keeps it,
    // Yes takes it with its line, its stock and its report line.
    ModalScript none;
    none.cancel();
    p.answers.clear();
    p.answers.answer(data::Answer::No);
    press(s.CantidadEdt, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(p.answers.texts().contains("¿ Desea eliminar el documento de movimiento ?")) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("CabExistencias.dbf"), 1);
    p.answers.clear();
    p.answers.answer(data::Answer::Yes);
    press(s.MovimientosGrd, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(p.answers.texts(), (QStringList{"¿ Desea eliminar el documento de movimiento ?", "Borrar Movimiento"}));
    EXPECT_EQ(p.rows("CabExistencias.dbf"), 0);
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 0);
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 40);

    // Ctrl+N: a new document whose number blinks, bold, until Ctrl+G saves the header.
    p.answers.clear();
    press(s.FechaEdt, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(p.dm().CabExistencias->state(), data::DatasetState::Insert);
    EXPECT_TRUE(s.NumeroTxt->font().bold());
    const bool shown = s.NumeroTxt->isVisible();
    EXPECT_TRUE(waitFor([&] { return s.NumeroTxt->isVisible() != shown; }, 3000));
    EXPECT_TRUE(waitFor([&] { return s.NumeroTxt->isVisible() == shown; }, 3000));
    press(s.FechaEdt, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(p.dm().CabExistencias->state(), data::DatasetState::Browse);
    EXPECT_EQ(p.rows("CabExistencias.dbf"), 1);
    EXPECT_FALSE(s.NumeroTxt->font().bold());
    EXPECT_FALSE(waitFor([&] { return !s.NumeroTxt->isVisible(); }, 1200));
    EXPECT_EQ(none.seen(), 0) << none.titles().join('|').toStdString();
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
}

// "Abir Parte de trabajo..." is offered on a line that went into a work report, and opens the
// work-report window on that report; a line of an entry has no report to offer.
TEST(WarehouseDocuments, ALineOpensTheWorkReportItWentInto)
{
    Program p;
    TFrmMovimientosAlmacen &e = p.open("EntradasAlmacen");
    p.typeLine(e, "124", "3");
    EXPECT_FALSE(apptest::menuContextual(e.MovimientosGrd->viewport(), e.AbreParteAct->text(), QPoint(8, 8)));
    EXPECT_FALSE(e.AbreParteAct->isVisible());

    TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
    p.obra(s, "001/2026");
    p.typeLine(s, "123", "4");
    ASSERT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    data::Table pm(*p.dm().BravonettaGeneral, "ParteMaterial.dbf");
    pm.open();
    ASSERT_EQ(pm.recordCount(), 1);
    const int parte = pm["NUMPARTE"].asInteger();
    EXPECT_EQ(p.dm().DetExistencias->fieldByName("NUMPARTE").asInteger(), parte);
    ASSERT_TRUE(apptest::menuContextual(s.MovimientosGrd->viewport(), s.AbreParteAct->text(), QPoint(8, 8)));
    ASSERT_TRUE(FrmPartes);
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), FrmPartes.data());
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), parte);
    EXPECT_EQ(p.dm().Partes->fieldByName("NOBRA").asString(), "001/2026");
    p.shot("almacen_abre_parte");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
}

// A work report moved to another works ("Traspaso de Partes Entre Obras") takes along the
// exit that wrote its material line and the supplier invoice that line is attached to: the
// exit, its line and the invoice name the new works, the stock stays, and "Abir Parte de
// trabajo..." on the exit's line opens the moved report. While the invoice also pays for a
// line of a report that stays, the move is refused with that line named and nothing moves.
TEST(WarehouseDocuments, AMovedReportTakesItsExitAndItsInvoiceAlong)
{
    Program p;
    registerWorks(p.program.session, [](data::Dataset &o) {
        o["NUMP"].setAsString("002/2026");
        o["UBICACION"].setAsString("Piso");
        o["DENOM"].setAsString("Piso del centro");
    });
    TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
    p.obra(s, "001/2026");
    p.typeLine(s, "123", "10", "00001");
    ASSERT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    const int documento = p.dm().CabExistencias->fieldByName("NUM").asInteger();
    int parte = 0;
    {
        // The exit's report line attached to the supplier's invoice, as the supplies window
        // leaves it, and the invoice's entry.
        data::Table pm(*p.dm().BravonettaGeneral, "ParteMaterial.dbf");
        pm.open();
        ASSERT_EQ(pm.recordCount(), 1);
        parte = pm["NUMPARTE"].asInteger();
        pm.edit();
        pm["COMP"].setAsBoolean(true);
        pm["COMPFRA"].setAsBoolean(true);
        pm["NUMAP"].setAsInteger(7);
        pm["NUMFRAPRO"].setAsString("F-12");
        pm.post();
        addRow(p.dm(), "Saldos.dbf", [](data::Table &t) {
            t["TIPCUEN"].setAsString("P");
            t["NUMAP"].setAsInteger(7);
            t["CODI"].setAsString("00001");
            t["OBRA"].setAsString("001/2026");
            t["IMPORTE"].setAsFloat(65);
            t["CONCEPTO"].setAsString("S/Fra. F-12 - Cemento");
            t["DATAFAC"].setAsDateTime(QDate::currentDate());
        });
    }

    // The same invoice also pays for the sand of an earlier report of the works.
    addRow(p.dm(), "Partes.dbf", [](data::Table &t) {
        t["NUMPART"].setAsInteger(50);
        t["NOBRA"].setAsString("001/2026");
        t["NUMPRE"].setAsString("0001");
        t["TIPO"].setAsString("A");
        t["DATA"].setAsDateTime(QDate(2026, 3, 1));
    });
    addRow(p.dm(), "ParteMaterial.dbf", [](data::Table &t) {
        t["NUMPARTE"].setAsInteger(50);
        t["NOBRA"].setAsString("001/2026");
        t["DATA"].setAsDateTime(QDate(2026, 3, 1));
        t["TIPO"].setAsString("M");
        t["DESC"].setAsString("Arena de río");
        t["NUMAP"].setAsInteger(7);
    });
    auto traspasa = [&](bool soloHoy) {
        ModalScript traspaso;
        traspaso.then([&](QWidget &w) {
            auto *d = qobject_cast<TFrmCambioCodigo *>(&w);
            ASSERT_TRUE(d);
            apptest::escribe(d->ObraOrigen->Caja, "001/2026");
            apptest::escribe(d->ObraDesti->Caja, "002/2026");
            ASSERT_TRUE(d->BorraOrigenChk->isChecked());
            if (soloHoy) {
                // A click on the box's square, where a user ticks it.
                QStyleOptionButton o;
                o.initFrom(d->FechasChk);
                o.text = d->FechasChk->text();
                apptest::clic(d->FechasChk,
                              d->FechasChk->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, d->FechasChk).center());
                ASSERT_TRUE(d->FechasChk->isChecked());
                apptest::escribeFecha(d->DesdeFecha, QDate::currentDate());
                apptest::escribeFecha(d->HastaFecha, QDate::currentDate());
            }
            p.answers.answer(data::Answer::Yes);
            apptest::clic(d->AceptarBtn);
        });
        p.answers.clear();
        ASSERT_TRUE(p.main().Acciones->Trigger("TraspasoPartesEntreObras"));
        settle();
        EXPECT_EQ(traspaso.seen(), 1);
    };
    auto campo = [&](const char *table, const char *key, int value, const char *result) {
        return p.field(table, key, value, result).toString().trimmed();
    };

    // Today's report alone: refused, the line that stays named, nothing moved.
    traspasa(true);
    ASSERT_FALSE(p.answers.texts().isEmpty());
    EXPECT_FALSE(p.answers.texts().contains("Proceso realizado correctamente"));
    const QString refusal = p.answers.texts().last();
    EXPECT_TRUE(refusal.startsWith("No se ha traspasado ningún parte.")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("Parte 50 del 01/03/2026: Arena de río")) << refusal.toStdString();
    EXPECT_EQ(campo("Partes.dbf", "NUMPART", parte, "NOBRA"), "001/2026");
    EXPECT_EQ(campo("CabExistencias.dbf", "NUM", documento, "OBRA"), "001/2026");
    EXPECT_EQ(campo("Saldos.dbf", "NUMAP", 7, "OBRA"), "001/2026");

    // Every report of the works: the exit and the invoice go with them.
    traspasa(false);
    EXPECT_TRUE(p.answers.texts().contains("Proceso realizado correctamente")) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(campo("Partes.dbf", "NUMPART", parte, "NOBRA"), "002/2026");
    EXPECT_EQ(campo("CabExistencias.dbf", "NUM", documento, "OBRA"), "002/2026");
    EXPECT_EQ(campo("DetExistencias.dbf", "NUM", documento, "NOBRA"), "002/2026");
    EXPECT_EQ(campo("Saldos.dbf", "NUMAP", 7, "OBRA"), "002/2026");
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 30);

    p.answers.clear();
    ASSERT_TRUE(apptest::menuContextual(s.MovimientosGrd->viewport(), s.AbreParteAct->text(), QPoint(8, 8)));
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    ASSERT_TRUE(FrmPartes);
    EXPECT_EQ(p.dm().Partes->fieldByName("NUMPART").asInteger(), parte);
    EXPECT_EQ(p.dm().Partes->fieldByName("NOBRA").asString(), "002/2026");
}

// Enter moves on like Tab in the warehouse window when the company says so, read when the
// window becomes active.
TEST(WarehouseDocuments, EnterActsAsTabAsTheCompanySays)
{
    Program p;
    data::Dataset &empresa = *p.dm().Configuracion;
    for (bool introTab : {true, false}) {
        if (empresa.isEmpty())
            empresa.append();
        else
            empresa.edit();
        empresa["INTROTAB"].setAsBoolean(introTab);
        empresa.post();
        TFrmMovimientosAlmacen &e = p.open("EntradasAlmacen");
        p.typeLine(e, "124", "1");
        apptest::clic(e.CantidadEdt);
        ASSERT_EQ(QApplication::focusWidget(), e.CantidadEdt);
        apptest::tecla(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget() != e.CantidadEdt, introTab) << "INTROTAB " << introTab;
        e.parentWidget()->close();
        settle();
    }
}

// The report line an exit writes keeps to what the exit moved. With the company's STOCKPART on,
// its quantity typed in the work-report window is refused with the document named, so the
// stock, the warehouse line and the report line keep the exit's 4 and deleting the document
// gives the whole 4 back. Deleting the line of an exit of a material without stock control in
// the work-report window takes its warehouse line with it and gives back the 4 the exit took.
TEST(WarehouseDocuments, AnExitsReportLineKeepsToWhatTheExitMoved)
{
    Program p;
    addRow(p.dm(), "Materiales.dbf", [](data::Table &t) {
        t["CODI"].setAsString("000000000000125");
        t["FAMILIA"].setAsString("001");
        t["DESCRIPCIO"].setAsString("Yeso negro");
        t["UNIDAD"].setAsString("sac");
        t["PCOSTE"].setAsFloat(3);
        t["STOCK"].setAsFloat(10);
        t["CONTEXIST"].setAsBoolean(false);
        t["UBICACION"].setAsString("A-02");
    });
    auto stockPart = [&](bool on) {
        data::Dataset &c = *p.dm().Configuracion;
        RunDataAction([&] {
            c.first();
            c.edit();
            c.fieldByName("STOCKPART").setAsBoolean(on);
            c.post();
        });
    };
    auto lineaParte = [&](const char *campo) {
        data::Table t(*p.dm().BravonettaGeneral, "ParteMaterial.dbf");
        t.open();
        EXPECT_EQ(t.recordCount(), 1);
        return t[campo].asFloat();
    };
    auto salida = [&](const char *codigo) -> TFrmMovimientosAlmacen & {
        TFrmMovimientosAlmacen &s = p.open("SalidasAlmacen");
        p.obra(s, "001/2026");
        p.typeLine(s, codigo, "4");
        EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
        return s;
    };
    auto abreParte = [&](TFrmMovimientosAlmacen &s) -> TFrmPartes & {
        EXPECT_TRUE(apptest::menuContextual(s.MovimientosGrd->viewport(), s.AbreParteAct->text(), QPoint(8, 8)));
        EXPECT_TRUE(FrmPartes);
        apptest::pestana(FrmPartes->Paginas, FrmPartes->MaterialesPage);
        return *FrmPartes;
    };

    stockPart(true);
    TFrmMovimientosAlmacen &s = salida("123");
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 36);
    TFrmPartes &w = abreParte(s);
    apptest::escribe(w.CantMatEdt, "2");
    apptest::clic(w.GuardaMaterialBtn);
    const int documento = p.dm().CabExistencias->fieldByName("NUM").asInteger();
    EXPECT_EQ(p.answers.texts(), QStringList{QStringLiteral("La línea viene del documento de almacén %1.\r\nSu material y su "
                                                            "cantidad se cambian en el documento.")
                                                 .arg(documento)});
    EXPECT_DOUBLE_EQ(p.dm().ParteMaterial->fieldByName("CANT").asFloat(), 4);
    p.shot("partes_linea_de_almacen");
    RunDataAction([&] {
        if (p.dm().ParteMaterial->editing())
            p.dm().ParteMaterial->post();   // the rest of the edit is saved; the quantity is the exit's
    });
    p.answers.clear();
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 36);
    EXPECT_DOUBLE_EQ(lineaParte("CANT"), 4);
    EXPECT_DOUBLE_EQ(p.dm().DetExistencias->fieldByName("UD").asFloat(), 4);
    // The document goes, and with it the whole exit.
    p.main().MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(s.parentWidget()));
    settle();
    p.answers.answer(data::Answer::Yes);
    apptest::pulsa(s.BorrarBtn);
    EXPECT_TRUE(p.answers.texts().contains("¿ Desea eliminar el documento de movimiento ?")) << p.answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 40);
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    p.answers.clear();

    // A material without stock control, STOCKPART off: the exit took 4, the line's delete in
    // the work report gives them back.
    stockPart(false);
    TFrmMovimientosAlmacen &s2 = salida("125");
    EXPECT_DOUBLE_EQ(p.stock("000000000000125"), 6);
    TFrmPartes &w2 = abreParte(s2);
    ASSERT_EQ(p.dm().ParteMaterial->fieldByName("CODMAT").asString(), "000000000000125");
    apptest::clic(w2.MaterialesGrd->viewport(), QPoint(8, 8));
    p.answers.answer(data::Answer::Yes);
    apptest::tecla(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(p.answers.texts().size(), 1);
    EXPECT_TRUE(p.answers.texts().front().endsWith("¿ Desea eliminar la línea del parte de obra ?"));
    EXPECT_EQ(p.rows("ParteMaterial.dbf"), 0);
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 0);
    EXPECT_DOUBLE_EQ(p.stock("000000000000125"), 10);
}

// A line saved with its code box empty is refused with its message, the focus back on the code
// box, and nothing is written.
TEST(WarehouseDocuments, ALineWithoutMaterialIsRefused)
{
    Program p;
    TFrmMovimientosAlmacen &w = p.open("EntradasAlmacen");
    p.answers.clear();
    p.typeLine(w, "", "10");
    EXPECT_EQ(p.answers.texts(), QStringList{"El código del material no puede estar en blanco"});
    EXPECT_EQ(p.answers.entries().back().caption, "Error de Datos");
    EXPECT_EQ(QApplication::focusWidget(), w.BuscaCodiMatEdt);
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 0);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 40);
    p.shot("almacen_linea_sin_material");
    // The code typed, the same line is saved.
    p.answers.clear();
    apptest::escribe(w.BuscaCodiMatEdt, "123");
    apptest::clic(w.GuardarBtn);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(p.rows("DetExistencias.dbf"), 1);
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 50);
}

// A cancelled document search leaves the window on a document of its own kind and date, never
// on the document of another kind the table stood on: a line typed next lands in an entry. The
// line panel is there as the window opens.
TEST(WarehouseDocuments, ACancelledSearchKeepsTheWindowOnADocumentOfItsKind)
{
    Program p;
    const QDate ayer = QDate::currentDate().addDays(-1), hoy = QDate::currentDate();
    auto fecha = [&](TFrmMovimientosAlmacen &w, const QDate &d) { apptest::escribeFecha(w.FechaEdt, d); };
    p.main().activateWindow();
    // An entry yesterday, an exit today.
    TFrmMovimientosAlmacen &w = p.open("EntradasAlmacen");
    EXPECT_TRUE(w.LineaPanel->isVisible());
    fecha(w, ayer);
    p.typeLine(w, "124", "10");
    ASSERT_DOUBLE_EQ(p.stock("000000000000124"), 22);
    p.open("SalidasAlmacen");
    fecha(w, hoy);
    p.obra(w, "001/2026");
    p.typeLine(w, "123", "4");
    const int salida = p.dm().CabExistencias->fieldByName("NUM").asInteger();
    ASSERT_EQ(p.dm().CabExistencias->fieldByName("TIPO").asString(), "1");
    ASSERT_DOUBLE_EQ(p.stock("000000000000123"), 36);
    p.answers.clear();

    // "Entradas de Almacén" today (no entry yet): F3, "Cancelar".
    p.open("EntradasAlmacen");
    EXPECT_EQ(w.windowTitle(), "Movimientos de Almacen [Entradas]");
    EXPECT_TRUE(w.LineaPanel->isVisible());
    EXPECT_TRUE(w.BuscaCodiMatEdt->isVisible());
    p.shot("almacen_entradas_al_abrir");
    apptest::clic(w.FechaEdt);
    {
        ModalScript busca;
        busca.then([](QWidget &d) {
            auto &dlg = static_cast<TFrmBuscaMovimientos &>(d);
            EXPECT_EQ(dlg.windowTitle(), "Búsqueda de Movimientos [Entradas]");
            apptest::clic(dlg.CancelarBtn);
        });
        apptest::tecla(Qt::Key_F3);
        EXPECT_EQ(busca.seen(), 1);
    }
    data::Dataset &cab = *p.dm().CabExistencias;
    EXPECT_EQ(cab.fieldByName("TIPO").asString(), "0");
    EXPECT_EQ(cab.fieldByName("DATA").asDate(), hoy);
    EXPECT_NE(cab.fieldByName("NUM").asInteger(), salida);

    // A line typed now is an entry of today, in a document of entries.
    p.typeLine(w, "123", "5");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(p.stock("000000000000123"), 41);
    data::Table cabs(*p.dm().BravonettaGeneral, "CabExistencias.dbf");
    cabs.open();
    data::Table lineas(*p.dm().BravonettaGeneral, "DetExistencias.dbf");
    lineas.open();
    int entradasHoy = 0;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const int num = lineas["NUM"].asInteger();
        ASSERT_TRUE(cabs.locate("NUM", {num})) << num;
        EXPECT_EQ(lineas["TIPO"].asString(), cabs["TIPO"].asString()) << "línea del documento " << num;
        entradasHoy += lineas["TIPO"].asString() == "0" && cabs["DATA"].asDate() == hoy;
    }
    EXPECT_EQ(entradasHoy, 1);
}
