// The listings of the main window that print from a frame docked in the report chooser: the
// global position, the supplier due dates, and the balances and extracts of suppliers, clients
// and accounts. Each is opened from its menu command in the real program, its frame filled as
// a user would, and its shipped template printed to PDF.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListCost.h"
#include "reports/ui/TFrameListExtractos.h"
#include "reports/ui/TFrameListObras.h"
#include "reports/ui/TFrameListVencimientos.h"
#include "reports/ui/TFrmSelectInformes.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QMdiArea>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>

namespace {

using apptest::frameOf;
using apptest::fila;
using workstest::ModalScript;

// Fixture rows and expected texts both use this year, so a row dated 2 January falls inside the
// range from 1 January to today that the due-date frame offers.
const int kAnyo = QDate::currentDate().year();

// Two suppliers, a client, two banks; a year's work report of the works "Casa", a supplier's
// entries over two years, due dates of both banks.
void datos(bvtest::TestDataRoot &root)
{
    // Just NOM1 is overridden here, with the same text as the name of client 00007 below; the
    // other fields come from writeWorksCard.
    writeWorksCard(root.path() + "/Casa", [](data::Table &f) { f["NOM1"].setAsString("Promociones Almansa, S.A."); });
    const QString g = root.general();
    // Codes 00001 and 00002 are the lowest and highest suppliers, and the frames are expected to
    // offer exactly these two as their default range. Adding a supplier outside them changes those
    // expectations.
    fila(g, "Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Áridos del Sur"}, {"FPAGO", "001"}});
    fila(g, "Proveedor.DBF", {{"CODI", "00002"}, {"NOM", "Ferretería Centro"}});
    // The sole client has a code no supplier uses, so a frame that switches to clients must show
    // 00007, and 00001 becomes an unknown code there.
    fila(g, "Clientes.DBF", {{"CODI", "00007"}, {"NOM", "Promociones Almansa, S.A."}});
    fila(g, "Bancos.dbf", {{"BANC", "0001"}, {"NOMBANC", "Banco del Puerto"}});
    fila(g, "Bancos.dbf", {{"BANC", "0002"}, {"NOMBANC", "Caja Rural"}});
    const QDate hoy = QDate::currentDate();
    const QDate dia(kAnyo, 1, 2);
    fila(g, "Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", dia}});
    // The print should give 10 hours at 20 = 200,00 cost and 10 at 25 = 250,00 invoiced, hence a
    // difference of 50,00.
    fila(g, "PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", dia}, {"CANTHN", 8.0},
                                  {"CANTHE", 2.0}, {"CANTFACT", 10.0}, {"PREUCOSTHN", 20.0}, {"PREUFACT", 25.0}});
    // Two units give 2 x 100 = 200,00 cost and 2 x 150 = 300,00 invoiced, a difference of 100,00.
    fila(g, "ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", dia}, {"CANT", 2.0},
                                    {"PCOST", 100.0}, {"PFACT", 150.0}});
    // Dated in June of last year, this entry lies before the listed period, so the extract has to
    // carry it as the opening balance and not as a line.
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 1}, {"DATAFAC", QDate(kAnyo - 1, 6, 1)},
                           {"CONCEPTO", "Factura de arena"}, {"DEBSAL", 100.0}});
    // Inside the current year, so it prints as a line. IMPORTRET is filled to show that it leaves
    // the balance alone: 100 - 40 gives 60,00, not 55,00.
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 2}, {"DATAFAC", dia}, {"CONCEPTO", "Pago a cuenta"},
                           {"HABSAL", 40.0}, {"IMPORTRET", 5.0}});
    // Today is the last day of the default range, so this row also shows that the end date is
    // included.
    fila(g, "Vencimientos.dbf", {{"TIPCUEN", "P"}, {"CODIPRO", "00001"}, {"BANC", "0001"}, {"DATAVTO", hoy},
                                 {"DESCRIP", "Vto. factura arena"}, {"IMPORT", 123.45}});
    // Differs from the row above in both supplier and bank. When the bank range shrinks to 0001
    // this amount must go, leaving a total of 123,45 and not 133,45.
    fila(g, "Vencimientos.dbf", {{"TIPCUEN", "P"}, {"CODIPRO", "00002"}, {"BANC", "0002"}, {"DATAVTO", hoy},
                                 {"DESCRIP", "Vto. tornillería"}, {"IMPORT", 10.0}});
}

// For the tests that need just the rows of datos; the test of all the listings passes a fuller
// filler to ShownProgram directly.
struct Program : apptest::ShownProgram {
    Program() : ShownProgram(datos) {}
};

TEST(ListingFrames, GlobalPositionPrintsEachWorksByConceptWithOneHeaderRow)
{
    Program p;
    QString printed;
    // A row count cannot be -1, so a preview that never came is told apart from one with an empty
    // header table.
    int cabeceras = -1;
    QStringList filas;
    reports::VistaPreviaHook = [&](report::Report &r) {
        printed = bvtest::PdfText(r);
        // Each preview overwrites the count, so the value checked at the end belongs to the second
        // print. Had that print added its header to the first one's, the count would be 2.
        cabeceras = DMInformes->Informe.tabla("Cabecera").rowCount();
    };
    // Queued before the command that opens the chooser, since its body runs while that dialog is
    // up. An ASSERT inside the lambda leaves just the lambda, so results are carried out in
    // captured variables.
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameListObras>(w, "Selección de Informe     [Posición Global...]", &filas);
        ASSERT_TRUE(f);
        // These are the untouched defaults. The combo's text is looked for again in the printed
        // page, which ties the print to the frame's state.
        EXPECT_EQ(f->EstadoGrp->checkedId(), 2);
        EXPECT_EQ(f->TipoParteCombo->currentText(), "Partes Pendientes de Facturación");
        // The report lines are dated 2 January, so the range has to start no later than that day.
        reports::PonFecha(f->DesdeFecha, QDate(kAnyo, 1, 1));
        w.resize(651, 533);
        bvtest::Screenshot(w, "posicion_global");
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        // Printed twice from the same chooser: the header row is this print's own.
        chooser->PrevBtn->click();
        chooser->PrevBtn->click();
        // Closes the chooser, so that control can return to the test body and the captured results
        // can be checked.
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("PosicionGlobal"));
    settle();
    EXPECT_EQ(filas, QStringList{"Posición Global"});
    EXPECT_EQ(cabeceras, 1);
    // Each row is matched as one string, so the order of cost, invoiced and difference counts too.
    // The total adds the two concepts: 200 + 200 = 400, 250 + 300 = 550, 50 + 100 = 150.
    for (const char *want : {"POSICIÓN GLOBAL", "Partes Pendientes de Facturación", "001/2026 Casa de campo",
                             "Mano de Obra 200,00 250,00 50,00", "Industriales 200,00 300,00 100,00", "TOTAL 400,00 550,00 150,00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
    // Each print showed its progress, and nothing else was said.
    EXPECT_EQ(p.answers.texts(), (QStringList{"Recálculo de Resumen de Obra", "Recálculo de Resumen de Obra"}));
}

TEST(ListingFrames, DueDatesOfOneBankAndUnknownCodesTyped)
{
    Program p;
    QString printed;
    reports::VistaPreviaHook = [&](report::Report &r) { printed = bvtest::PdfText(r); };
    // The field contents are noted inside the script, right after each wrong code, because the
    // script then refills the fields with valid codes.
    QString desdeTrasError, bancoTrasError;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameListVencimientos>(w, "Selección de Informe     [Vencimientos...]");
        ASSERT_TRUE(f);
        // The defaults: every supplier, both banks, this year up to today.
        EXPECT_EQ(f->DesdeEdt->text(), "00001");
        EXPECT_EQ(f->HastaEdt->text(), "00002");
        EXPECT_EQ(f->DesdeBancEdt->text(), "0001");
        EXPECT_EQ(f->HastaBancEdt->text(), "0002");
        EXPECT_EQ(reports::FechaDe(f->DesdeFecha), QDate(kAnyo, 1, 1));
        EXPECT_TRUE(f->PendientesChk->isChecked());
        w.resize(651, 533);
        bvtest::Screenshot(w, "vencimientos");
        // Setting the text is enough to run the check, with no Enter or focus change: the unknown
        // code must be announced and the field emptied before setText returns.
        f->DesdeEdt->setText("00099");
        desdeTrasError = f->DesdeEdt->text();
        f->DesdeEdt->setText("00001");
        f->HastaBancEdt->setText("9999");
        bancoTrasError = f->HastaBancEdt->text();
        // Lowering the upper bank to 0001 makes the range 0001 to 0001, and the name label beside
        // it has to follow the code.
        f->HastaBancEdt->setText("0001");
        EXPECT_EQ(f->NomBancHasta->text(), "Banco del Puerto");
        // An invalid QDate stands for no upper limit, which the report's heading prints as
        // 31/12/9999.
        reports::PonFecha(f->HastaFecha, QDate());
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        chooser->PrevBtn->click();
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadoVencimientos"));
    settle();
    EXPECT_TRUE(desdeTrasError.isEmpty());
    EXPECT_TRUE(bancoTrasError.isEmpty());
    // The exact list also shows that the valid codes typed afterwards, and the print itself,
    // raised no message.
    EXPECT_EQ(p.answers.texts(), (QStringList{"El proveedor NO existe", "El Banco NO existe"}));
    const QString desde = QDate(kAnyo, 1, 1).toString("dd/MM/yyyy");
    for (QString want : {QString("Vencimientos del %1 al 31/12/9999").arg(desde), QString("BANCO : Banco del Puerto"),
                         QString("00001 Áridos del Sur"), QString("Vto. factura arena"), QString("TOTAL VENCIMIENTOS 123,45")})
        EXPECT_TRUE(printed.contains(want)) << want.toStdString() << "\n" << printed.toStdString();
    // Supplier 00002 is still inside the supplier range, so it is the bank limit that keeps this
    // name off the page.
    EXPECT_FALSE(printed.contains("Ferretería Centro")) << printed.toStdString();
}

TEST(ListingFrames, SupplierExtractsRunFromEachAccountsOpeningBalance)
{
    Program p;
    QString printed;
    QStringList filas;
    reports::VistaPreviaHook = [&](report::Report &r) { printed = bvtest::PdfText(r); };
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameListExtractos>(w, "Selección de Informe     [Listado de Proveedores...]", &filas);
        ASSERT_TRUE(f);
        // The same frame class serves suppliers and other accounts, showing one group or the
        // other. isHidden() reads the widget's own hide flag and does not depend on whether its
        // parents are on screen.
        EXPECT_FALSE(f->CategoriaGrp->isHidden());
        EXPECT_TRUE(f->TipoCuentaGrp->isHidden());
        EXPECT_EQ(f->DesdeEdt->text(), "00001");
        EXPECT_EQ(f->HastaEdt->text(), "00002");
        w.resize(651, 533);
        bvtest::Screenshot(w, "listado_proveedores");
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        // No row is picked, so the chooser's first one, the extracts, is printed with the default
        // range.
        chooser->PrevBtn->click();
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadodeProveedores"));
    settle();
    // Every supplier listing of the catalogue is offered, the suppliers' own list among them.
    EXPECT_EQ(filas, (QStringList{"Extractos de Proveedores", "Saldos de Proveedores", "Listado de Proveedores"}));
    // The running balance starts from last year's 100,00; the payment of 40,00 brings it to 60,00,
    // which is also the closing figure.
    for (const char *want : {"EXTRACTO DE PROVEEDORES", "00001 Áridos del Sur", "Saldo anterior 100,00", "Pago a cuenta 40,00 60,00",
                             "Saldo 60,00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
    // The supplier without entries has no row.
    EXPECT_FALSE(printed.contains("Ferretería Centro")) << printed.toStdString();
}

TEST(ListingFrames, AccountExtractsOfClientsSayWhenNothingIsListed)
{
    Program p;
    bool previewed = false;
    reports::VistaPreviaHook = [&](report::Report &) { previewed = true; };
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *f = frameOf<TFrameListExtractos>(w, "Selección de Informe     [Extractos de Cuentas...]");
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->TipoCuentaGrp->isHidden());
        // Index 1 switches the frame to clients: the supplier categories disappear and the range
        // is refilled with client codes.
        f->TipoCuentaCombo->setCurrentIndex(1);
        EXPECT_TRUE(f->CategoriaGrp->isHidden());
        EXPECT_EQ(f->DesdeEdt->text(), "00007");
        // 00001 exists as a supplier but not as a client, so its refusal shows that the check
        // follows the account type chosen above.
        f->HastaEdt->setText("00001");
        EXPECT_TRUE(f->HastaEdt->text().isEmpty());
        // The range is now a real client, but every Saldos row of these data has TIPCUEN "P", so
        // the listing comes out empty.
        f->HastaEdt->setText("00007");
        EXPECT_FALSE(f->NomDesde->isHidden());
        w.resize(651, 533);
        bvtest::Screenshot(w, "extractos_cuentas");
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        chooser->PrevBtn->click();
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ExtractosdeCuentas"));
    settle();
    // An empty result ends in a message and no preview; the first message belongs to the wrong
    // code typed earlier.
    EXPECT_FALSE(previewed);
    EXPECT_EQ(p.answers.texts(), (QStringList{"El Cliente NO existe", "No hay ningún valor que cumpla las condiciones"}));
}

} // namespace

namespace {

// The report-type combo of the chooser: a type with a frame docks it, the next type frees it
// and its buttons go back to the chooser's own step (or say why the type is not run here).
TEST(ListingFrames, TheTypeComboDocksAndFreesTheFrames)
{
    Program p;
    // One snapshot per type, taken while the dialog is open and compared after it has closed.
    struct Visto {
        int tipo;
        bool frame, prev;
    };
    QList<Visto> vistos;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(dlg);
        // The order matters: 10 and 11 dock frames, so 3 and 0 must then show that the previous
        // frame has gone.
        for (int tipo : {10, 11, 3, 0}) {
            const int i = dlg->TipoInforme->findData(tipo);
            ASSERT_GE(i, 0) << tipo;
            dlg->TipoInforme->setCurrentIndex(i);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so it is emitted by hand.
            emit dlg->TipoInforme->activated(i);
            settle();
            vistos << Visto{tipo, dlg->FrameListado() != nullptr, dlg->PrevBtn->isEnabled()};
            // Type 11 uses the extracts frame for clients, where the supplier categories have no
            // place.
            if (tipo == 11)
                EXPECT_TRUE(qobject_cast<TFrameListExtractos *>(dlg->FrameListado())->CategoriaGrp->isHidden());
        }
        dlg->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ToolButton13"));
    settle();
    // An ASSERT, because the lines below index four entries. Type 3 must leave neither frame nor
    // enabled button, while type 0 has no frame but can still preview.
    ASSERT_EQ(vistos.size(), 4);
    EXPECT_TRUE(vistos[0].frame && vistos[0].prev);
    EXPECT_TRUE(vistos[1].frame && vistos[1].prev);
    EXPECT_FALSE(vistos[2].frame || vistos[2].prev);
    EXPECT_TRUE(!vistos[3].frame && vistos[3].prev);
}

// What every listing of the main menu has to list: besides the rows above, a client's entry,
// workers, materials and a warehouse document.
void datosDeTodos(bvtest::TestDataRoot &root)
{
    datos(root);
    const QString g = root.general();
    // A listing with nothing to list previews nothing, so clients need an entry of their own; the
    // rows of datos belong to suppliers.
    fila(g, "Saldos.dbf", {{"TIPCUEN", "C"}, {"CODI", "00007"}, {"NUMAP", 3}, {"DATAFAC", QDate(kAnyo, 2, 1)},
                           {"CONCEPTO", "N/Fra. 000001"}, {"DEBSAL", 1210.0}});
    fila(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}, {"ENACTIVO", true}, {"PCOSTH", 18.0}});
    fila(g, "Familias.dbf", {{"CODI", "012"}, {"DESC", "Áridos"}});
    // FAMILIA points to the family added just above, and the stock of 6 agrees with the 6 units of
    // the warehouse line below.
    fila(g, "Materiales.dbf", {{"CODI", "000000000000045"}, {"DESCRIPCIO", "Arena de río"}, {"FAMILIA", "012"}, {"STOCK", 6.0}});
    fila(g, "CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"DATA", QDate(kAnyo, 1, 2)}});
    // TIPO and NUM repeat those of the header row, and CODART names the material above.
    fila(g, "DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"CODART", "000000000000045"}, {"UD", 6.0},
                                   {"FECHA", QDate(kAnyo, 1, 2)}, {"NUMALB", "ALB-1"}});
}

// Every listing of the main menu's "Informes": "&Prev." on every row its chooser lists shows
// that report, none ends in an error of the report engine.
TEST(ListingFrames, EveryRowOfEveryListingChooserPreviews)
{
    apptest::ShownProgram p(datosDeTodos);
    // Each command is paired with the report type that its chooser's rows must carry; -1 marks the
    // command whose chooser is expected to be empty.
    const QList<QPair<const char *, int>> listados = {
        {"PosicionGlobal", 20},      {"ListadoVencimientos", 17}, {"ListadodeProveedores", 10}, {"ListadodeClientes", 11},
        {"ExtractosdeCuentas", 16},  {"InformesDeCostes", 4},     {"ListadosDeCostes", 7},      {"ListadoControlMO", 5},
        {"ListadosdePersonal", 12},  {"ListadodeMateriales", 13}, {"ListadosAlmacen", 15},      {"ListadodeMaquinaria", -1}};
    QString previa;
    reports::VistaPreviaHook = [&](report::Report &r) { previa = r.title(); };
    int filasVistas = 0;
    QStringList fallos;
    for (const auto &[id, tipo] : listados) {
        QAction *a = p.main().Acciones->Find(id);
        ASSERT_TRUE(a) << id;
        ASSERT_TRUE(a->isEnabled()) << id;
        ModalScript script;
        // Stays at -1 if the chooser never opens, which differs from the 0 rows expected of the
        // machinery listing.
        int filas = -1;
        // The init-captures copy id and tipo because C++17 does not let a lambda capture
        // structured bindings directly.
        script.then([&, id = id, tipo = tipo](QWidget &w) {
            auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
            ASSERT_TRUE(chooser) << id;
            filas = chooser->Filas().size();
            for (const reports::FilaCatalogo &f : chooser->Filas())
                EXPECT_EQ(f.tipo, tipo) << id;
            // Cost frames need a works before they print. The refusal is checked first, then a
            // works is set so that the row loop below can preview.
            if (auto *coste = qobject_cast<TFrameListCost *>(chooser->FrameListado())) {
                // Without a works, "&Prev." says what is missing.
                p.answers.clear();
                chooser->PrevBtn->click();
                EXPECT_EQ(p.answers.texts(), QStringList{"No se ha seleccionado ninguna obra. Impresión Imposible"});
                coste->ObraOrigenEdt->setEditText("001/2026");
            }
            for (int r = 0; r < chooser->Filas().size(); ++r) {
                chooser->InformeGrd->setCurrentCell(r, 0);
                // Cleared for each row; otherwise the title left by the previous row could pass
                // for this one.
                previa.clear();
                p.answers.clear();
                chooser->PrevBtn->click();
                const QString nombre = chooser->Filas()[r].nombre;
                // Comparing titles shows that the right report came up, not just some report.
                // Failures are collected with the messages given, so one run names every failing
                // row.
                if (previa != nombre)
                    fallos << QString("%1 / %2: %3").arg(QLatin1String(id), nombre, p.answers.texts().join(" | "));
                ++filasVistas;
            }
            if (tipo < 0) {
                w.resize(651, 533);
                bvtest::Screenshot(w, "listado_maquinaria");
            }
            chooser->reject();
        });
        a->trigger();
        settle();
        EXPECT_EQ(script.seen(), 1) << id;
        if (tipo < 0) {
            EXPECT_EQ(filas, 0) << id;
        } else {
            EXPECT_GT(filas, 0) << id;
        }
    }
    // The hook refers to a local of this test, so it is removed while that variable still exists.
    reports::VistaPreviaHook = nullptr;
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join("\n").toStdString();
    // Guards against a pass in which the choosers offered hardly any rows and the loops had little
    // to check.
    EXPECT_GE(filasVistas, 20);
}

} // namespace
