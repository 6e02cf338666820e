// Every cost of a works in its cost listing, once. A works with an imported budget (its root
// row included) and costs booked as users book them: on the budget's root, on a chapter, an
// invoice without chapter, one with the works typed and no budget chosen, a direct cost typed
// in the cost window on the root; and a works without budget, whose cost window makes its
// "COSTES" root, with a direct cost on it and a supplier invoice without chapter for ten sacks
// taken out of the warehouse to it. Each listing is printed from the cost window's print and from the
// reports menu, with and without every budget, and read back from the printed PDF: each entry
// once, and the entries add up to what is booked for the works.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "UserInput.h"
#include "support/PdfText.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "costs/ui/TFrameParamCostes.h"
#include "costs/ui/TFrmCosteDirecto.h"
#include "costs/ui/TFrmCosteFacturas.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListCost.h"
#include "reports/ui/TFrameListado.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

using apptest::fila;
using workstest::ModalScript;

const QString kCasa = QStringLiteral("001/2026"), kNave = QStringLiteral("002/2026");

// The budget as another program exports it: the works' root, one chapter with its item.
const QByteArray kPresupuesto = "~V||FIEBDC-3/2016|Prueba||ANSI|\n"
                                "~C|CASA##||Casa de campo||||\n~D|CASA##|CIM#\\1\\1\\|\n"
                                "~C|CIM#||Cimentaci\xF3n||||\n~D|CIM#|E01\\1\\10\\|\n"
                                "~C|E01|m3|Excavaci\xF3n de zanjas|12||0|\n";

void datos(bvtest::TestDataRoot &root)
{
    const QString casa = root.path() + "/Casa";
    writeWorksCard(casa);
    {
        data::Connection c(casa);
        works::FiebdcImportTables t(c);
        t.open();
        works::ImportaPresupuestoFIEBDC(t, kCasa, FiebdcReader::Read(kPresupuesto, QStringLiteral("casa.bc3")), {});
    }
    root.addWorks(QStringLiteral("Nave"));
    const QString g = root.general();
    fila(g, "Proveedor.DBF", {{"CODI", "00012"}, {"NOM", "HORMIGONES DEL NORTE, S.L."}});
    const QDate dia(2026, 3, 2);
    auto factura = [&](int numap, const QString &obra, const char *numpre, const char *cap, double importe,
                       const char *concepto) {
        fila(g, "Saldos.dbf", {{"TIPCUEN", "P"}, {"CODI", "00012"}, {"NUMAP", numap}, {"OBRA", obra}, {"NUMPRE", numpre},
                               {"CAP", cap}, {"DATAFAC", dia}, {"IMPORTE", importe}, {"IVA", 21.0},
                               {"CONCEPTO", QString::fromUtf8(concepto)}});
    };
    factura(1, kCasa, "0001", "01", 1000, "Fra. 45 hormigón zapatas");
    factura(2, kCasa, "0001", "", 400, "Fra. 46 sin capítulo");
    factura(3, kCasa, "", "", 30, "Fra. 47 sin presupuesto");
    factura(4, kCasa, "0001", "00", 70, "Fra. 48 a la obra");   // imputed on the root "0001 - Casa de campo"
    // A day's report of each works.
    for (const auto &[n, obra] : {std::pair{1, kCasa}, std::pair{2, kNave}}) {
        fila(g, "Partes.dbf", {{"NOBRA", obra}, {"NUMPART", n}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", dia}});
        fila(g, "PartePersonal.dbf", {{"NOBRA", obra}, {"NUMPART", n}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", dia},
                                      {"CODI", "00001"}, {"CANTHN", 8.0}, {"CANTFACT", 8.0}, {"PREUCOSTHN", 15.0}});
    }
    fila(g, "Materiales.dbf", {{"CODI", "000000000000123"}, {"DESCRIPCIO", "Cemento en sacos"}, {"UNIDAD", "sac"},
                               {"PCOSTE", 4.5}, {"PVP1", 6.0}, {"STOCK", 100.0}, {"CONTEXIST", true}, {"UBICACION", "A-01"}});
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram(datos)
    {
        registerWorks(program.session, [](data::Dataset &o) {
            o["NUMP"].setAsString(kNave);
            o["UBICACION"].setAsString("Nave");
            o["DENOM"].setAsString("Nave sin presupuesto");
        });
    }
};

// What a printed cost listing lists: each entry line (its date first, its amount last) by its
// concept, and their sum.
struct Impreso {
    QString texto;
    double suma = 0;
    int lineas = 0;
    int veces(const QString &concepto) const { return int(texto.count(concepto)); }
};

Impreso leeImpreso(report::Report &r)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("costes.pdf"));
    report::exportPdf(r.prepared(), pdf);
    Impreso i;
    i.texto = bvtest::PdfLayoutText(pdf);
    static const QRegularExpression linea(QStringLiteral("^\\s*\\d\\d/\\d\\d/\\d{4}\\s.*\\s(-?[\\d.]+,\\d\\d)\\s*$"));
    for (const QString &l : i.texto.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = linea.match(l);
        if (!m.hasMatch())
            continue;
        ++i.lineas;
        i.suma += m.captured(1).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }
    return i;
}

void esperaCadaApunteUnaVez(const Impreso &i, const QStringList &conceptos, double total, const char *como)
{
    SCOPED_TRACE(como);
    for (const QString &c : conceptos)
        EXPECT_EQ(i.veces(c), 1) << c.toStdString() << "\n" << i.texto.toStdString();
    EXPECT_EQ(i.lineas, conceptos.size()) << i.texto.toStdString();
    EXPECT_DOUBLE_EQ(i.suma, total) << i.texto.toStdString();
}

// As a user of a works without budget buys: ten sacks taken out of the warehouse to the works
// (the day's report gets the line), that line attached to the supplier's invoice of 45,00 with
// the works typed and no cost chapter chosen.
void sacosFacturados(Program &p)
{
    ASSERT_TRUE(p.main().Acciones->Trigger("SalidasAlmacen"));
    settle();
    ASSERT_TRUE(FrmMovimientosAlmacenVentana);
    TFrmMovimientosAlmacen &m = *FrmMovimientosAlmacenVentana;
    apptest::escribe(m.BuscaObras, QString(kNave).remove('/'));
    apptest::clic(m.NuevoBtn);
    apptest::escribe(m.BuscaCodiMatEdt, "123");
    apptest::escribe(m.CantidadEdt, "10");
    apptest::escribe(m.ProveedorEdt, "00012");
    apptest::clic(m.GuardarBtn);
    ASSERT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    m.parentWidget()->close();
    settle();

    ASSERT_TRUE(p.main().Acciones->Trigger("Suministrosdemateriales"));
    settle();
    ASSERT_TRUE(FrmSuministros);
    TFrmSuministros &s = *FrmSuministros;
    s.ClaveEdt->setFocus();
    s.ClaveEdt->setText("12");
    emit s.ClaveEdt->editingFinished();
    s.FiltroBtn->click();
    settle();
    data::Dataset &lineas = *p.dm().Suministros;
    int fila = 0;
    for (lineas.first(); !lineas.eof() && lineas["NOBRA"].asString() != kNave; lineas.next())
        ++fila;
    ASSERT_FALSE(lineas.eof());
    s.SeleccionaFila(s.SuministrosGrd, fila);
    ModalScript factura;
    factura.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        EXPECT_DOUBLE_EQ(dlg.BaseEdt->Value(), 45);
        dlg.NumeroEdt->setText("F-49");
        dlg.ConceptoEdt->setText("Cemento");
        // The works typed, no cost chapter chosen.
        dlg.ObraBox->setFocus();
        dlg.ObraBox->setEditText(kNave);
        dlg.AceptarBtn->click();
    });
    s.PreparaMenu();
    ASSERT_TRUE(s.AdjuntarAct->isEnabled());
    s.AdjuntarAct->trigger();
    settle();
    EXPECT_EQ(factura.seen(), 1);
    s.close();
    settle();
}

TEST(CostListingEveryEntry, EachCostOnceFromTheCostWindowAndTheReportsMenu)
{
    Program p;
    sacosFacturados(p);
    if (HasFatalFailure())
        return;
    QList<Impreso> impresos;
    reports::VistaPreviaHook = [&](report::Report &r) { impresos << leeImpreso(r); };
    const std::optional<reports::FilaCatalogo> listado = reports::BuscaInforme(QStringLiteral("Listado de Costes"), 7);
    ASSERT_TRUE(listado);

    // The cost window on each works: a direct cost typed on its root, then its listing printed
    // with the budget it offers and with every budget.
    auto ventana = [&](const QString &obra, const QString &raiz, const char *concepto, double importe) {
        p.dm().ObraActual = obra;
        ASSERT_TRUE(p.main().Acciones->Trigger("Costeporindustriales"));
        settle();
        ASSERT_TRUE(FrmCosteFacturas);
        TFrmCosteFacturas &w = *FrmCosteFacturas;
        QTreeWidgetItem *nodo = w.BuscaNodo(raiz);
        ASSERT_TRUE(nodo) << raiz.toStdString();
        w.EstructuraTree->setCurrentItem(nodo);
        settle();
        w.RespondeDialogo = [&](QDialog &d) {
            auto &c = dynamic_cast<TFrmCosteDirecto &>(d);
            c.ProveedorEdt->setText("12");
            EXPECT_TRUE(c.CompruebaProveedor());
            (*w.Facturas)["CONCEPTO"].setValue(QString::fromUtf8(concepto));
            (*w.Facturas)["IMPORTE"].setValue(importe);
            c.AceptarBtn->click();
            return c.result();
        };
        w.NuevoCosteDirecto();
        for (const bool todas : {false, true}) {
            w.RespondeDialogo = [&](QDialog &d) {
                auto *f = d.findChild<TFrameParamCostes *>();
                EXPECT_TRUE(f);
                if (!f)
                    return int(QDialog::Rejected);
                reports::PonFecha(f->FecIniEdt, QDate());
                reports::PonFecha(f->FecFinEdt, QDate());
                f->TodasObrasChk->setChecked(todas);
                return int(QDialog::Accepted);
            };
            EXPECT_TRUE(w.ImprimirCoste(*listado, reports::AccionInforme::VistaPrevia)) << p.answers.texts().join('\n').toStdString();
        }
        w.close();
        settle();
    };
    ventana(kCasa, QStringLiteral("0001 - Casa de campo"), "Gasoil maquinaria", 100);
    ventana(kNave, QStringLiteral("0000 - COSTES"), "Alquiler de andamio", 500);
    ASSERT_EQ(impresos.size(), 4);

    const QStringList casa{"Fra. 45 hormigón zapatas", "Fra. 46 sin capítulo", "Fra. 47 sin presupuesto",
                           "Fra. 48 a la obra", "Gasoil maquinaria"};
    const QStringList nave{"S/Fra. F-49 - Cemento", "Alquiler de andamio"};
    esperaCadaApunteUnaVez(impresos[0], casa, 1600, "ventana, Casa, presupuesto 0001");
    esperaCadaApunteUnaVez(impresos[1], casa, 1600, "ventana, Casa, todas las obras");
    esperaCadaApunteUnaVez(impresos[2], nave, 545, "ventana, Nave");
    esperaCadaApunteUnaVez(impresos[3], nave, 545, "ventana, Nave, todas las obras");

    // The reports menu: each works with its budget, then with "Todas las SubObras".
    ModalScript script;
    script.then([&](QWidget &w) {
        auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
        ASSERT_TRUE(chooser);
        for (int i = 0; i < chooser->Filas().size(); ++i)
            if (chooser->Filas()[i].nombre == "Listado de Costes")
                chooser->InformeGrd->setCurrentCell(i, 0);
        auto *f = qobject_cast<TFrameListCost *>(chooser->FrameListado());
        ASSERT_TRUE(f);
        for (const QString &obra : {kCasa, kNave})
            for (const bool todas : {false, true}) {
                f->ObraOrigenEdt->setEditText(obra);
                f->TodasChk->setChecked(todas);
                chooser->PrevBtn->click();
            }
        chooser->reject();
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("ListadosDeCostes"));
    settle();
    ASSERT_EQ(impresos.size(), 8) << p.answers.texts().join('\n').toStdString();
    esperaCadaApunteUnaVez(impresos[4], casa, 1600, "informes, Casa, presupuesto 0001");
    esperaCadaApunteUnaVez(impresos[5], casa, 1600, "informes, Casa, todas las subobras");
    esperaCadaApunteUnaVez(impresos[6], nave, 545, "informes, Nave");
    esperaCadaApunteUnaVez(impresos[7], nave, 545, "informes, Nave, todas las subobras");
    // The reports menu lists chapters: the root is no chapter there, and what is charged to it
    // (or to no chapter) is the budget's uncharged row.
    EXPECT_FALSE(impresos[4].texto.contains("0001.00 Casa de campo")) << impresos[4].texto.toStdString();
    EXPECT_TRUE(impresos[4].texto.contains(QString::fromUtf8("0001.00 ATENCIÓN - FACTURAS SIN IMPUTACION !!!!")))
        << impresos[4].texto.toStdString();
    // The cost window lists the root with what is charged to it.
    EXPECT_TRUE(impresos[0].texto.contains("0001.00 Casa de campo")) << impresos[0].texto.toStdString();
    // The ten sacks are the invoice's: not again in the materials of the reports.
    EXPECT_FALSE(impresos[6].texto.contains("Cemento en sacos")) << impresos[6].texto.toStdString();

    if (const QString shots = qEnvironmentVariable("BV_SCREENSHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile f(shots + "/listado_costes_cada_apunte.txt");
        if (f.open(QIODevice::WriteOnly))
            f.write((impresos[4].texto + "\n----\n" + impresos[2].texto).toUtf8());
    }
}

} // namespace
