// Every row of every listing chooser the program ships, pressed as a user presses it: the
// choosers of the main menu's listings, the report-type chooser ("Selección del tipo de
// Listado") with a works open, the proforma's chooser and the movements window's chooser. Each
// print is read back from its PDF and must hold what the fixture put there for that report (a
// row's text and a figure the rows add up to), not only be a report of that title.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListCost.h"
#include "reports/ui/TFramePersonal.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "reports/ui/TemplateKit.h"
#include "sales/ui/TFrmProforma.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmProyectos.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <map>

namespace {

using apptest::fila;
using workstest::ModalScript;

const int kAnyo = QDate::currentDate().year();
// Inside every listing's default interval (this year up to today).
const QDate kDia(kAnyo, 1, 1);

// The works "Casa" (001/2026) with a budget of two chapters, its cost chapter "01" and the
// offers of two suppliers for its sand; a work report of its labour, sand and plumbing; supplier
// invoices charged to chapter "01" and two booked without a chapter; a supplier's extract over
// two years and a due date; a client's invoice entry; a worker; a material with a warehouse
// entry.
void datos(bvtest::TestDataRoot &root)
{
    const QString casa = root.path() + "/Casa";
    writeWorksCard(casa, [](data::Table &f) { f["NOM1"].setAsString("Promociones Almansa, S.A."); });
    writeHouseBudget(casa);
    fila(casa, "CAPCOST.DBF", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"CAP", "01"}, {"SUBCAP", "000"}, {"NIVEL", 1},
                               {"DENOMPRE", "Cimentación"}});

    const QString g = root.general();
    fila(g, "Proveedor.DBF", {{"CODI", "00001"}, {"NOM", "Áridos del Sur"}, {"FPAGO", "001"}});
    fila(g, "Proveedor.DBF", {{"CODI", "00002"}, {"NOM", "Ferretería Centro"}});
    fila(g, "Clientes.DBF", {{"CODI", "00007"}, {"NOM", "Promociones Almansa, S.A."}});
    fila(g, "Bancos.dbf", {{"BANC", "0001"}, {"NOMBANC", "Banco del Puerto"}});
    fila(g, "Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
    fila(g, "Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}, {"ENACTIVO", true}, {"PCOSTH", 18.0},
                             {"CATEPRO", "PEO"}});
    fila(g, "Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia}});
    fila(g, "PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia},
                                  {"CODI", "00001"}, {"CODCATE", "PEO"}, {"CANTHN", 8.0}, {"CANTHE", 2.0}, {"CANTFACT", 10.0},
                                  {"PREUCOSTHN", 20.0}, {"PREUFACT", 25.0}});
    fila(g, "TotalParte.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia},
                               {"TOTALMOBRA", 250.0}, {"TCOSTMOBRA", 200.0}, {"TOTMAT", 36.0}, {"TCOSTMAT", 30.0},
                               {"TOTALIND", 300.0}, {"TCOSTIND", 200.0}});
    fila(g, "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", kDia}, {"TIPO", "M"},
                                  {"CODMAT", "000000000000045"}, {"DESC", "Arena de río"}, {"CANT", 3.0}, {"PREUCOST", 10.0},
                                  {"PREUFACT", 12.0}});
    fila(g, "ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia}, {"CODPROV", "00002"},
                                    {"DESCIND", "Fontanería"}, {"CANT", 2.0}, {"PCOST", 100.0}, {"PFACT", 150.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 1}, {"DATAFAC", QDate(kAnyo - 1, 6, 1)},
                           {"CONCEPTO", "Factura de arena"}, {"DEBSAL", 100.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 2}, {"DATAFAC", kDia}, {"CONCEPTO", "Pago a cuenta"},
                           {"HABSAL", 40.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "C"}, {"CODI", "00007"}, {"NUMAP", 3}, {"DATAFAC", kDia}, {"CONCEPTO", "N/Fra. 000001"},
                           {"DEBSAL", 1210.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00002"}, {"NUMAP", 4}, {"OBRA", "001/2026"}, {"NUMPRE", "0001"},
                           {"CAP", "01"}, {"DATAFAC", kDia}, {"CONCEPTO", "Hormigón zapatas"}, {"IMPORTE", 500.0}});
    // Two invoices of the works booked without a chapter.
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00002"}, {"NUMAP", 5}, {"OBRA", "001/2026"}, {"NUMPRE", "0001"},
                           {"DATAFAC", kDia}, {"CONCEPTO", "Factura sin capítulo A"}, {"IMPORTE", 70.0}});
    fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00002"}, {"NUMAP", 6}, {"OBRA", "001/2026"}, {"NUMPRE", "0001"},
                           {"DATAFAC", kDia}, {"CONCEPTO", "Factura sin capítulo B"}, {"IMPORTE", 30.0}});
    fila(g, "Vencimientos.dbf", {{"TIPCUEN", "P"}, {"CODIPRO", "00001"}, {"BANC", "0001"}, {"DATAVTO", QDate::currentDate()},
                                 {"DESCRIP", "Vto. factura arena"}, {"IMPORT", 123.45}});
    fila(g, "Familias.dbf", {{"CODI", "012"}, {"DESC", "Áridos"}});
    fila(g, "Materiales.dbf", {{"CODI", "000000000000045"}, {"DESCRIPCIO", "Arena de río"}, {"FAMILIA", "012"}, {"STOCK", 6.0},
                               {"PCOSTE", 10.0}, {"PVP1", 12.0}});
    fila(g, "Materiales.dbf", {{"CODI", "000000000000046"}, {"DESCRIPCIO", "Grava"}, {"FAMILIA", "012"}, {"STOCK", 4.0},
                               {"PCOSTE", 8.0}, {"PVP1", 9.0}});
    fila(g, "CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"DATA", kDia}});
    fila(g, "DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"CODART", "000000000000045"}, {"UD", 6.0}, {"FECHA", kDia},
                                   {"PCOST", 10.0}, {"NUMALB", "ALB-ARENA"}});
    fila(g, "DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"CODART", "000000000000046"}, {"UD", 4.0}, {"FECHA", kDia},
                                   {"PCOST", 8.0}, {"NUMALB", "ALB-GRAVA"}});
    fila(g, "OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODPROV", "00001"}, {"CODMAT", "000000000000045"}, {"CANT", 10.0},
                            {"PCOST", 11.5}});
    fila(g, "OFERTAS.dbf", {{"NOBRA", "001/2026"}, {"CODPROV", "00002"}, {"CODMAT", "000000000000045"}, {"CANT", 10.0},
                            {"PCOST", 12.0}});
}

// A firm's own reports of the two types no shipped report has: the shipped comparison of offers
// linked as a comparison (6), and a list of the works register made in the designer (8).
void informesDeLaEmpresa(TDMGeneral &dm)
{
    using namespace reports::kit;
    Builder b;
    b.data(QStringLiteral("Obras"), QStringLiteral("FrListaObras"), QString(), 6,
           {T(0, 0, 190, 5, QStringLiteral("[FrListaObras.NUMP]  [FrListaObras.DENOM]"))});
    b.footer(QStringLiteral("Total"), QStringLiteral("Obras"), 6, {T(0, 0, 190, 5, QStringLiteral("Obras listadas: [COUNT(Obras)]"))});
    b.t.save(QDir(dm.CarpetaInformes).filePath(QStringLiteral("RelacionObras.frf")));
    data::Table inf(*dm.BravonettaGeneral, QStringLiteral("INFCONTROL.dbf"));
    inf.open();
    for (const auto &[tipo, nombre, fichero] : {std::tuple{6, "Comparativa de la Obra", "ComparativaOfertas.frf"},
                                                std::tuple{8, "Relación de Obras", "RelacionObras.frf"}}) {
        inf.append();
        inf["TIPO"].setAsInteger(tipo);
        inf["NOMBRE"].setAsString(QString::fromUtf8(nombre));
        inf["INFORME"].setAsString(QLatin1String(fichero));
        inf.post();
    }
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram(datos, informesDeLaEmpresa) {}
};

// What was printed, by "<chooser> / <row>": the PDF's text, or, when nothing was printed, what
// the user was told.
using Impresos = std::map<QString, QString>;

// The print's text; with BV_SCREENSHOTS set its PDF is kept there too, to be looked at.
QString textoImpreso(report::Report &rep, const QString &clave)
{
    const QString guardar = qEnvironmentVariable("BV_SCREENSHOTS");
    if (!guardar.isEmpty()) {
        QDir().mkpath(guardar);
        QString nombre = clave;
        nombre.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        report::exportPdf(rep.prepared(), QDir(guardar).filePath(nombre + QStringLiteral(".pdf")));
    }
    return bvtest::PdfText(rep);
}

// Presses "&Prev." on every row of the chooser `w` (after `prepara` has filled its frame, as a
// user would), each print read back from its PDF.
void imprimeCadaFila(apptest::ShownProgram &p, TFrmSelectInformes &chooser, const QString &nombre, Impresos &impresos,
                     const std::function<void(TFrmSelectInformes &)> &prepara = {})
{
    if (prepara)
        prepara(chooser);
    for (int r = 0; r < chooser.Filas().size(); ++r) {
        chooser.InformeGrd->setCurrentCell(r, 0);
        const QString clave = nombre + QStringLiteral(" / ") + chooser.Filas()[r].nombre;
        QString texto;
        reports::VistaPreviaHook = [&](report::Report &rep) { texto = textoImpreso(rep, clave); };
        p.answers.clear();
        if (chooser.PrevBtn->isEnabled())
            chooser.PrevBtn->click();
        else
            texto = QStringLiteral("(sin imprimir) ") + chooser.AvisoLbl->text();
        settle();
        if (texto.isEmpty())
            texto = QStringLiteral("(sin imprimir) ") + p.answers.texts().join(QStringLiteral(" | "));
        impresos[clave] = texto;
        reports::VistaPreviaHook = nullptr;
    }
}

// A chooser that opens modally when `abre` presses its button: opened once per row, each time
// "&Prev." on the next row, until a row past the last; returns the rows' names.
QStringList imprimeCadaFilaAbriendo(apptest::ShownProgram &p, const QString &nombre, Impresos &impresos,
                                    const std::function<void()> &abre)
{
    QStringList filas;
    for (int r = 0;; ++r) {
        bool hay = false;
        ModalScript script;
        script.then([&](QWidget &d) {
            auto *chooser = qobject_cast<TFrmSelectInformes *>(&d);
            ASSERT_TRUE(chooser);
            if (r >= chooser->Filas().size()) {
                chooser->reject();
                return;
            }
            hay = true;
            filas << chooser->Filas()[r].nombre;
            chooser->InformeGrd->setCurrentCell(r, 0);
            chooser->PrevBtn->click();
        });
        QString texto;
        reports::VistaPreviaHook = [&](report::Report &rep) { texto = textoImpreso(rep, nombre + QLatin1Char(' ') + rep.title()); };
        p.answers.clear();
        abre();
        settle();
        reports::VistaPreviaHook = nullptr;
        if (!hay)
            break;
        impresos[nombre + QStringLiteral(" / ") + filas.last()] =
            texto.isEmpty() ? QStringLiteral("(sin imprimir) ") + p.answers.texts().join(QStringLiteral(" | ")) : texto;
    }
    return filas;
}

// Every expected text of each print in `esperado` is on its pages; every print is expected.
void compruebaImpresos(const Impresos &impresos, const std::map<QString, QStringList> &esperado)
{
    for (const auto &[clave, texto] : impresos) {
        const auto e = esperado.find(clave);
        EXPECT_NE(e, esperado.end()) << "no expectation for: " << clave.toStdString() << "\n" << texto.toStdString();
        if (e == esperado.end())
            continue;
        for (const QString &want : e->second)
            EXPECT_TRUE(texto.contains(want)) << clave.toStdString() << ": \"" << want.toStdString() << "\" not in\n"
                                              << texto.toStdString();
    }
    for (const auto &[clave, lista] : esperado)
        EXPECT_TRUE(impresos.count(clave)) << "not printed: " << clave.toStdString();
}

QString dia()
{
    return kDia.toString(QStringLiteral("dd/MM/yyyy"));
}

// What each shipped listing prints of the fixture, by report type and row: rows' texts and the
// totals they add up to, worked out from the rows written above (8 normal and 2 extra hours of
// a labourer billed 10 at 20 cost and 25 sale, 3 of sand at 10 and 12, 2 of plumbing at 100 and
// 150; the supplier's 100 of last year less 40 paid; ...).
std::map<std::pair<int, QString>, QStringList> esperadoPorTipo()
{
    const QString d = dia();
    const QStringList extracto = {QStringLiteral("00001 Áridos del Sur Saldo anterior 100,00"),
                                  d + QStringLiteral(" Pago a cuenta 40,00 60,00"), QStringLiteral("Saldo 60,00")};
    const QStringList costePersonal = {QStringLiteral("00001 Jesús Pérez Categoría: Peón"),
                                       d + QStringLiteral(" 1 001/2026 8,00 2,00 160,00"),
                                       QStringLiteral("TOTAL 8,00 2,00 0,00 160,00")};
    const QStringList categorias = {QStringLiteral("Peón 10,00 20,00 25,00 200,00")};
    return {
        {{0, QStringLiteral("Presupuesto y Mediciones")},
         {QStringLiteral("001.001 C01 Zapata corrida 3,00 120,00 360,00"), QStringLiteral("TOTAL CAPÍTULO 002 CUBIERTA 1.020,00"),
          QStringLiteral("TOTAL PRESUPUESTO 1.380,00")}},
        {{0, QStringLiteral("Presupuesto por Partidas")},
         {QStringLiteral("002.001 C02 Teja curva 40,00 25,50 1.020,00"), QStringLiteral("TOTAL CAPÍTULO 001 CIMENTACION 360,00"),
          QStringLiteral("TOTAL PRESUPUESTO 1.380,00")}},
        {{0, QStringLiteral("Resumen de Presupuesto por Capítulos")},
         {QStringLiteral("01 CIMENTACION 360,00 26,09"), QStringLiteral("02 CUBIERTA 1.020,00 73,91"),
          QStringLiteral("TOTAL PRESUPUESTO 1.380,00")}},
        // Certifications and invoices print from their own windows, on the one chosen there.
        {{1, QStringLiteral("Certificaciones")},
         {QStringLiteral("(sin imprimir) Las certificaciones se imprimen desde la ventana de Certificaciones de la obra")}},
        {{1, QStringLiteral("Resumen por Capítulos")},
         {QStringLiteral("(sin imprimir) Las certificaciones se imprimen desde la ventana de Certificaciones de la obra")}},
        {{2, QStringLiteral("Facturas de Certificación")},
         {QStringLiteral("(sin imprimir) Las facturas se imprimen desde la lista de facturas de la ficha del cliente")}},
        {{3, QStringLiteral("Facturas por Administración")},
         {QStringLiteral("(sin imprimir) Las facturas se imprimen desde la lista de facturas de la ficha del cliente")}},
        {{4, QStringLiteral("Listado de Partes")},
         {d + QStringLiteral(" 1 001/2026 0001 A 250,00 36,00 0,00 300,00 586,00"),
          QStringLiteral("TOTAL 250,00 36,00 0,00 300,00 586,00")}},
        {{4, QStringLiteral("Resumen de Partes")},
         {QStringLiteral("Peón Peón 10,00 20,00 25,00 200,00 250,00"),
          QStringLiteral("000000000000045 Arena de río 3,00 10,00 12,00 30,00 36,00"),
          QStringLiteral("00002 Fontanería 2,00 100,00 150,00 200,00 300,00"), QStringLiteral("TOTAL PARTES 430,00 586,00")}},
        {{5, QStringLiteral("Control de Coste de Personal")}, costePersonal},
        {{5, QStringLiteral("Resumen por Categorías")}, categorias},
        {{6, QStringLiteral("Comparativa de la Obra")},
         {QStringLiteral("000000000000045 Arena de río"), QStringLiteral("00001 Áridos del Sur 10,00 11,50 115,00"),
          QStringLiteral("00002 Ferretería Centro 10,00 12,00 120,00")}},
        // The two invoices booked without a chapter are the works' uncharged ones.
        {{7, QStringLiteral("Listado de Costes")},
         {QStringLiteral("0001.00 ATENCIÓN - FACTURAS SIN IMPUTACION !!!! 100,00"),
          d + QStringLiteral(" 5 Ferretería Centro Factura sin capítulo A 70,00"),
          d + QStringLiteral(" 6 Ferretería Centro Factura sin capítulo B 30,00"), QStringLiteral("0001.01 Cimentación 500,00"),
          QStringLiteral("Peón 10,00 20,00 200,00 Total Mano de Obra 200,00")}},
        {{7, QStringLiteral("Coste de Personal de la Obra")}, QStringList{QStringLiteral("Obra 001/2026")} + costePersonal},
        {{8, QStringLiteral("Relación de Obras")}, {QStringLiteral("001/2026 Casa de campo"), QStringLiteral("Obras listadas: 1")}},
        {{9, QStringLiteral("Ficha de Obra")},
         {QStringLiteral("Obra: 001/2026 Casa de campo Presupuesto: 0001"), QStringLiteral("Cliente Promociones Almansa, S.A.")}},
        {{10, QStringLiteral("Listado de Proveedores")}, {QStringLiteral("00001 Áridos del Sur"), QStringLiteral("00002 Ferretería Centro")}},
        {{10, QStringLiteral("Extractos de Proveedores")}, extracto},
        {{10, QStringLiteral("Saldos de Proveedores")}, {QStringLiteral("00001 Áridos del Sur 100,00 60,00"), QStringLiteral("TOTAL 60,00")}},
        {{11, QStringLiteral("Extractos de Clientes")},
         {d + QStringLiteral(" N/Fra. 000001 1.210,00 1.210,00"), QStringLiteral("Saldo 1.210,00")}},
        {{11, QStringLiteral("Saldos de Clientes")},
         {QStringLiteral("00007 Promociones Almansa, S.A. 0,00 1.210,00"), QStringLiteral("TOTAL 1.210,00")}},
        {{12, QStringLiteral("Listado de Personal")}, {QStringLiteral("00001 Jesús Pérez Peón"), QStringLiteral("Trabajadores: 1")}},
        {{12, QStringLiteral("Resumen por Categorías")}, categorias},
        {{13, QStringLiteral("Listado de Materiales")},
         {QStringLiteral("000000000000045 Arena de río Áridos 10,00 12,00"), QStringLiteral("000000000000046 Grava Áridos 8,00 9,00"),
          QStringLiteral("Total Materiales : 2")}},
        // Each material with its own movements and its stock after them.
        {{15, QStringLiteral("Movimientos del Material")},
         {QStringLiteral("000000000000045 Arena de río ") + d + QStringLiteral(" ENT 1 6,00 10,00 Existencias 6,00"),
          QStringLiteral("000000000000046 Grava ") + d + QStringLiteral(" ENT 1 4,00 8,00 Existencias 4,00")}},
        {{15, QStringLiteral("Movimientos por Artículo")},
         {QStringLiteral("Arena de río ") + d + QStringLiteral(" ENT 1 6,00 10,00 ALB-ARENA Existencias 6,00"),
          QStringLiteral("Grava ") + d + QStringLiteral(" ENT 1 4,00 8,00 ALB-GRAVA Existencias 4,00")}},
        {{15, QStringLiteral("Movimientos por Documento")},
         {QStringLiteral("ENTRADA DE ALMACEN Nº 1 Fecha: ") + d, QStringLiteral("000000000000045 E 6,00 10,00 ALB-ARENA"),
          QStringLiteral("000000000000046 E 4,00 8,00 ALB-GRAVA")}},
        {{16, QStringLiteral("Extractos de Cuentas")}, extracto},
        {{17, QStringLiteral("Vencimientos de Proveedores")},
         {QStringLiteral("00001 Áridos del Sur Vto. factura arena 0001 123,45"), QStringLiteral("TOTAL VENCIMIENTOS 123,45")}},
        {{20, QStringLiteral("Posición Global")},
         {QStringLiteral("001/2026 Casa de campo Mano de Obra 200,00 250,00 50,00"),
          QStringLiteral("Materiales y Maquinaria 30,00 36,00 6,00"), QStringLiteral("TOTAL 430,00 586,00 156,00")}},
    };
}

// The expectations of the choosers named by `nombres` (chooser name -> its report type).
std::map<QString, QStringList> esperado(const QList<QPair<QString, int>> &nombres)
{
    std::map<QString, QStringList> out;
    for (const auto &[clave, textos] : esperadoPorTipo())
        for (const auto &[nombre, tipo] : nombres)
            if (tipo == clave.first)
                out[nombre + QStringLiteral(" / ") + clave.second] = textos;
    return out;
}

// The selection a user makes before printing: the cost listing's works and worker, the labour
// cost over the fixture's month with its totals by category.
void seleccionDelUsuario(TFrmSelectInformes &chooser)
{
    if (auto *coste = qobject_cast<TFrameListCost *>(chooser.FrameListado())) {
        coste->ObraOrigenEdt->setEditText(QStringLiteral("001/2026"));
        apptest::escribe(coste->CodiPersonal, QStringLiteral("00001"));
        apptest::escribe(coste->CodiPersonalHasta, QStringLiteral("00001"));
    }
    if (auto *personal = qobject_cast<TFramePersonal *>(chooser.FrameListado())) {
        personal->DesdeFecEdt->setDate(kDia);
        personal->HastaFecEdt->setDate(QDate::currentDate());
        personal->CalculTotCatChk->setChecked(true);
    }
    settle();
}

TEST(ListingChoosers, EveryRowOfTheMenuListingsPrintsItsData)
{
    Program p;
    const QList<QPair<QString, int>> listados = {
        {"PosicionGlobal", 20},      {"ListadoVencimientos", 17}, {"ListadodeProveedores", 10}, {"ListadodeClientes", 11},
        {"ExtractosdeCuentas", 16},  {"InformesDeCostes", 4},     {"ListadosDeCostes", 7},      {"ListadoControlMO", 5},
        {"ListadosdePersonal", 12},  {"ListadodeMateriales", 13}, {"ListadosAlmacen", 15}};
    Impresos impresos;
    for (const auto &[id, tipo] : listados) {
        ModalScript script;
        script.then([&, id = id](QWidget &w) {
            auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
            ASSERT_TRUE(chooser) << id.toStdString();
            imprimeCadaFila(p, *chooser, id, impresos, seleccionDelUsuario);
            chooser->reject();
        });
        ASSERT_TRUE(p.main().Acciones->Trigger(id)) << id.toStdString();
        settle();
        EXPECT_EQ(script.seen(), 1) << id.toStdString();
    }
    compruebaImpresos(impresos, esperado(listados));
}

TEST(ListingChoosers, EveryRowOfTheReportTypeChooserPrintsTheWorksInUse)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    settle();
    ASSERT_TRUE(FrmDatos);
    Impresos impresos;
    QStringList vacios;
    QList<QPair<QString, int>> tipos;
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(chooser);
        EXPECT_TRUE(chooser->TipoListadoPnl->isVisible());
        for (int i = 0; i < chooser->TipoInforme->count(); ++i) {
            chooser->TipoInforme->setCurrentIndex(i);
            emit chooser->TipoInforme->activated(i);
            settle();
            const QString tipo = chooser->TipoInforme->itemText(i);
            tipos << QPair<QString, int>{tipo, chooser->TipoInforme->itemData(i).toInt()};
            if (chooser->Filas().isEmpty())
                vacios << tipo;
            imprimeCadaFila(p, *chooser, tipo, impresos, seleccionDelUsuario);
        }
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ToolButton13"));
    settle();
    EXPECT_EQ(script.seen(), 1);
    EXPECT_TRUE(vacios.isEmpty()) << vacios.join(", ").toStdString();
    compruebaImpresos(impresos, esperado(tipos));
}

// The proforma of the work done: "Mostrar" with each row its chooser lists.
TEST(ListingChoosers, EveryRowOfTheProformaChooserPrintsTheWorkDone)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    settle();
    ASSERT_TRUE(p.main().Acciones->Trigger("FacturaProforma"));
    settle();
    ASSERT_TRUE(FrmProforma);
    TFrmProforma &w = *FrmProforma;
    w.NumFacturaEdt->setText(QStringLiteral("PR-1"));
    Impresos impresos;
    const QStringList filas = imprimeCadaFilaAbriendo(p, QStringLiteral("Proforma"), impresos, [&] { w.ProformaBtn->click(); });
    EXPECT_EQ(filas.size(), 2);
    // The invoice with its lines and the work done by kind, both to the same total.
    const QStringList lineas = {QStringLiteral("Peón 10,00 25,00 250,00"), QStringLiteral("Arena de río 3,00 12,00 36,00"),
                                QStringLiteral("Fontanería 2,00 150,00 300,00")};
    compruebaImpresos(impresos,
                      {{QStringLiteral("Proforma / Facturas Proforma"),
                        lineas + QStringList{QStringLiteral("CONCEPTO CANTIDAD PRECIO IMPORTE Peón"), QStringLiteral("TOTAL FACTURA 586,00")}},
                       {QStringLiteral("Proforma / Proforma de Trabajos Realizados"),
                        lineas + QStringList{QStringLiteral("Total mano de obra 250,00"), QStringLiteral("Total subcontratas 300,00"),
                                             QStringLiteral("TOTAL FACTURA 586,00")}}});
    w.CancelarBtn->click();
    settle();
}

// The movements window of a material prints every warehouse listing of its chooser on that
// material.
TEST(ListingChoosers, EveryRowOfTheMovementsWindowChooserPrintsTheMaterial)
{
    Program p;
    data::Table &m = *p.dm().Materiales;
    m.setFiltered(false);
    m.setIndexName("CODI");
    ASSERT_TRUE(m.findKey({"000000000000045"}));
    ASSERT_TRUE(p.main().Acciones->Trigger("MovimientosPorArticulo"));
    settle();
    ASSERT_TRUE(FrmMovimientosporArticulo);
    Impresos impresos;
    const QStringList filas = imprimeCadaFilaAbriendo(p, QStringLiteral("Movimientos"), impresos, [&] { FrmMovimientosporArticulo->ImprimirBtn->click(); });
    EXPECT_EQ(filas.size(), 3);
    // The material shown, never the other one.
    const QString d = dia();
    compruebaImpresos(impresos,
                      {{QStringLiteral("Movimientos / Movimientos del Material"),
                        {QStringLiteral("000000000000045 Arena de río ") + d + QStringLiteral(" ENT 1 6,00 10,00 Existencias 6,00")}},
                       {QStringLiteral("Movimientos / Movimientos por Artículo"),
                        {QStringLiteral("Arena de río ") + d + QStringLiteral(" ENT 1 6,00 10,00 ALB-ARENA Existencias 6,00")}},
                       {QStringLiteral("Movimientos / Movimientos por Documento"),
                        {QStringLiteral("ENTRADA DE ALMACEN Nº 1 Fecha: ") + d, QStringLiteral("000000000000045 E 6,00 10,00 ALB-ARENA")}}});
    for (const auto &[clave, texto] : impresos)
        EXPECT_FALSE(texto.contains(QStringLiteral("Grava")) || texto.contains(QStringLiteral("ALB-GRAVA"))) << clave.toStdString();
}

} // namespace
