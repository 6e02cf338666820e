// A firm's month in the real program, one step after another as its office works them: the
// ready firm (budget, reports, warehouse entry, a direct invoice), warehouse documents from the
// menu, a day's work report, the supplier's deliveries invoiced, the work reports billed with retention and withholding, a direct invoice typed with
// both, a certification issued through its invoice-data dialog, the receipts of an invoice,
// and an invoice renumbered from the client card. After every step the files must still say
// one thing: each material's stock is what its movements leave, each invoice key is there
// once, an invoice's due dates are whole cents that add up to what its client entry asks the
// client to pay now and point at that entry, and the client's balance is the sum of his
// entries. Read from the stored rows, never from the windows that wrote them.

#include "PrintedPages.h"
#include "ReadyFirm.h"
#include "UserInput.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "certifications/ui/TFrmCertific.h"
#include "certifications/ui/TFrmEmiteCert.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ReglasAlmacen.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "workreports/ui/TFrmPartes.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/AccountBalances.h"
#include "sales/InvoiceRegister.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmFacturaPartes.h"
#include "sales/ui/TFrmModCabFra.h"
#include "sales/ui/TFrmVencimientosFactura.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"
#include "works/OpenWorks.h"
#include "works/ui/WorksNavigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

qint64 centimos(double v)
{
    return qRound64(v * 100);
}

struct Mes : apptest::ReadyFirm {
    // The stock the firm's material cards started with, before any movement.
    QMap<QString, double> stockInicial{{kCemento, 40.0}, {kMortero, 12.0}};

    data::Connection &general() { return *dm().BravonettaGeneral; }

    // The four things the files must say after every step; `paso` names the step.
    void compruebaInvariantes(const char *paso)
    {
        SCOPED_TRACE(paso);
        // Stock = movements.
        {
            QMap<QString, double> movido = stockInicial;
            data::Table d(general(), QStringLiteral("DetExistencias.dbf"));
            d.open();
            for (d.first(); !d.eof(); d.next())
                movido[d["CODART"].asString().trimmed()] +=
                    purchasing::EfectoStock(d["TIPO"].asString().trimmed(), d["UD"].asFloat());
            data::Table m(general(), QStringLiteral("Materiales.dbf"));
            m.open();
            for (m.first(); !m.eof(); m.next()) {
                const QString codi = m["CODI"].asString().trimmed();
                EXPECT_NEAR(m["STOCK"].asFloat(), movido.value(codi), 1e-9) << "stock of " << codi.toStdString();
            }
        }
        // One invoice per key, and what each invoice's entry and due dates say.
        QMap<QString, int> claves;
        struct Factura {
            QString tipo, cliente, formaPago;
        };
        QMap<QString, Factura> facturas;
        {
            data::Table f(general(), QStringLiteral("Facturas.dbf"));
            f.open();
            for (f.first(); !f.eof(); f.next()) {
                const QString k = clave(f, "NUMFAC");
                ++claves[k];
                facturas[k] = {f["TIPFACT"].asString().trimmed(), f["CLIENFAC"].asString().trimmed(),
                               f["FORMAPAGO"].asString().trimmed()};
            }
        }
        for (auto it = claves.cbegin(); it != claves.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << "invoice " << it.key().toStdString() << " stored more than once";
        // The charges (entries with a debit) of each invoice: number and what the client pays now.
        struct Cargo {
            int numap = 0;
            qint64 aPagar = 0;
            QString cliente;
        };
        QMap<QString, QList<Cargo>> cargos;
        QMap<QString, qint64> saldoCliente;
        {
            data::Table s(general(), QStringLiteral("Saldos.dbf"));
            s.open();
            for (s.first(); !s.eof(); s.next()) {
                if (s["TIPCUEN"].asString().trimmed() != QLatin1String("C"))
                    continue;
                const QString codi = s["CODI"].asString().trimmed();
                saldoCliente[codi] += centimos(s["DEBSAL"].asFloat()) - centimos(s["HABSAL"].asFloat()) -
                                      centimos(s["IMPORTRET"].asFloat());
                if (s["NUMFACT"].asString().trimmed().isEmpty() || s["DEBSAL"].asFloat() == 0)
                    continue;
                cargos[clave(s, "NUMFACT")].push_back(
                    {s["NUMAP"].asInteger(), centimos(s["DEBSAL"].asFloat()) - centimos(s["IMPORTRET"].asFloat()), codi});
            }
        }
        QMap<QString, QList<QPair<qint64, int>>> vencimientos;   // amount in cents, entry
        {
            data::Table v(general(), QStringLiteral("Vencimientos.dbf"));
            v.open();
            for (v.first(); !v.eof(); v.next()) {
                const double importe = v["IMPORT"].asFloat();
                EXPECT_NEAR(importe * 100, double(centimos(importe)), 1e-6) << "a due date not in whole cents";
                vencimientos[clave(v, "NUMFACT")].push_back({centimos(importe), v["APUNT"].asInteger()});
            }
        }
        for (auto it = facturas.cbegin(); it != facturas.cend(); ++it) {
            const QString &k = it.key();
            if (it->tipo == QLatin1String("P"))
                continue;
            const QList<Cargo> c = cargos.value(k);
            ASSERT_EQ(c.size(), 1) << "invoice " << k.toStdString() << ": its client entries";
            EXPECT_EQ(c.front().cliente, it->cliente) << k.toStdString();
            if (it->formaPago.isEmpty())
                continue;
            const QList<QPair<qint64, int>> v = vencimientos.value(k);
            EXPECT_FALSE(v.isEmpty()) << "invoice " << k.toStdString() << " has no due dates";
            qint64 suma = 0;
            for (const auto &[importe, apunte] : v) {
                suma += importe;
                EXPECT_NE(importe, 0) << "a due date of 0,00 of " << k.toStdString();
                EXPECT_EQ(apunte, c.front().numap) << "a due date of " << k.toStdString() << " not tied to its entry";
            }
            EXPECT_EQ(suma, c.front().aPagar) << "the due dates of " << k.toStdString();
        }
        // The client's balance, as his card and statement bring it forward, is his entries.
        for (auto it = saldoCliente.cbegin(); it != saldoCliente.cend(); ++it) {
            const sales::SumasCuenta s =
                sales::SumasAnteriores(*dm().SaldosAux, QStringLiteral("001"), QStringLiteral("C"), it.key(), hoy.addYears(1));
            EXPECT_EQ(centimos(s.saldo().toDouble()), it.value()) << "balance of client " << it.key().toStdString();
        }
    }

    static QString clave(data::Table &t, const char *numero)
    {
        return t["NUMEMP"].asString().trimmed() + QLatin1Char('/') + t["SERIE"].asString().trimmed() + QLatin1Char('/') +
               t[numero].asString().trimmed();
    }

    int cuenta(const char *tabla)
    {
        data::Table t(general(), QLatin1String(tabla));
        t.open();
        return t.recordCount();
    }

    // The stored invoice rows: key to kind.
    QStringList claves(const QString &tipo)
    {
        QStringList out;
        data::Table f(general(), QStringLiteral("Facturas.dbf"));
        f.open();
        for (f.first(); !f.eof(); f.next())
            if (f["TIPFACT"].asString().trimmed() == tipo)
                out << f["NUMFAC"].asString().trimmed();
        return out;
    }

    void sinMensajes(const char *paso)
    {
        EXPECT_TRUE(answers.texts().isEmpty()) << paso << ": " << answers.texts().join(QLatin1Char('|')).toStdString();
        answers.clear();
    }

    void cierra(QWidget *w)
    {
        if (!w)
            return;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->close();
        else
            w->close();
        settle();
    }
};

// A line typed into the direct invoice's grid as a clerk types it.
void tecleaLinea(TFrmFacturaDirecta &w, const QString &texto, const QString &cant, const QString &pvp)
{
    if (!w.FacturaGrd->hasFocus())
        apptest::clic(w.FacturaGrd);
    apptest::tecla(Qt::Key_Down);
    ASSERT_EQ(w.Lineas().state(), data::DatasetState::Insert);
    apptest::celda(w.FacturaGrd, "TEXT");
    apptest::teclea(texto);
    apptest::tecla(Qt::Key_Tab);
    apptest::teclea(cant);
    apptest::tecla(Qt::Key_Tab);
    apptest::teclea(pvp);
    apptest::tecla(Qt::Key_Return);
    EXPECT_FALSE(w.Lineas().editing()) << "the line was not stored";
}

} // namespace

TEST(MonthOfAFirm, EveryStepLeavesStockInvoicesDueDatesAndBalancesAgreeing)
{
    Mes f;
    ASSERT_TRUE(f.listo());
    TFrmMain &main = f.main();
    TDMGeneral &dm = f.dm();
    f.compruebaInvariantes("the ready firm");
    // The works' cards bill the firm's client at 21 %, as its office keeps them.
    {
        data::Connection obra(f.carpetaObra());
        data::Table ficha(obra, "FITPRE.DBF");
        ficha.open();
        for (ficha.first(); !ficha.eof(); ficha.next()) {
            ficha.edit();
            ficha["IVA"].setAsFloat(21);
            ficha["CODICLI"].setAsString(f.kCliente);
            ficha.post();
        }
    }

    // --- The warehouse: mortar in from the supplier, cement out to the works. ----------------
    {
        main.Acciones->Trigger("EntradasAlmacen");
        settle();
        ASSERT_TRUE(FrmMovimientosAlmacenVentana);
        TFrmMovimientosAlmacen &w = *FrmMovimientosAlmacenVentana;
        apptest::clic(w.NuevoBtn);
        apptest::escribe(w.BuscaCodiMatEdt, "124");
        apptest::escribe(w.CantidadEdt, "10");
        apptest::escribe(w.ProveedorEdt, "1");
        apptest::clic(w.GuardarBtn);
        f.sinMensajes("warehouse entry");
        f.compruebaInvariantes("a warehouse entry");

        main.Acciones->Trigger("SalidasAlmacen");
        settle();
        ASSERT_TRUE(FrmMovimientosAlmacenVentana);
        TFrmMovimientosAlmacen &s = *FrmMovimientosAlmacenVentana;
        apptest::escribe(s.BuscaObras, "0012026");
        apptest::clic(s.NuevoBtn);
        apptest::escribe(s.BuscaCodiMatEdt, "123");
        apptest::escribe(s.CantidadEdt, "4");
        apptest::clic(s.GuardarBtn);
        f.sinMensajes("warehouse exit");
        bvtest::Screenshot(main, "mes-salida-almacen");
        // More than there is: refused, and nothing moves.
        apptest::clic(s.NuevoBtn);
        apptest::escribe(s.BuscaCodiMatEdt, "124");
        apptest::escribe(s.CantidadEdt, "500");
        apptest::clic(s.GuardarBtn);
        ASSERT_EQ(f.answers.texts().size(), 1) << f.answers.texts().join('|').toStdString();
        EXPECT_TRUE(f.answers.texts().front().startsWith("No hay existencias suficientes en el almacén"));
        f.answers.clear();
        ASSERT_TRUE(apptest::menuContextual(s.MovimientosGrd->viewport(), "Eliminar Linea..."));
        f.answers.clear();
        f.cierra(&s);
        f.compruebaInvariantes("a warehouse exit to the works");
    }

    // --- A day's work report typed: a worker's hours and mortar bought from the supplier. ----
    {
        main.Acciones->Trigger("PartesDeTrabajo");
        settle();
        ASSERT_TRUE(FrmPartes);
        TFrmPartes &w = *FrmPartes;
        apptest::clic(w.BuscaObras->lineEdit());
        apptest::tecla(Qt::Key_A, Qt::ControlModifier);
        apptest::teclea("0012026");
        apptest::tecla(Qt::Key_Return);
        apptest::escribeFecha(w.FechaParteEdt, f.hoy.addDays(-1));
        apptest::clic(w.NuevoPersonalBtn);
        apptest::escribe(w.CodiPersonal, "2");
        apptest::escribe(w.CantHNEdt, "8");
        apptest::clic(w.GuardaPersonalBtn);
        apptest::pestana(w.Paginas, w.MaterialesPage);
        apptest::clic(w.NuevoMaterialBtn);
        apptest::escribe(w.BuscaCodiMatEdt, "124");
        apptest::escribe(w.CodiProveedor, "1");
        apptest::escribe(w.NumAlbProv, "ALB-2240");
        apptest::escribe(w.CantMatEdt, "5");
        apptest::clic(w.GuardaMaterialBtn);
        f.sinMensajes("work report");
        EXPECT_EQ(f.cuenta("Partes.dbf"), 4);
        bvtest::Screenshot(main, "mes-parte");
        f.cierra(&w);
        f.compruebaInvariantes("a work report typed");
    }

    // --- The supplier's deliveries attached to his invoice. --------------------------------
    {
        main.Acciones->Trigger("Suministrosdemateriales");
        settle();
        ASSERT_TRUE(FrmSuministros);
        TFrmSuministros &w = *FrmSuministros;
        apptest::escribe(w.ClaveEdt, "1");
        w.FiltroBtn->click();
        settle();
        ASSERT_TRUE(w.SuministrosGrd->Model());
        const int filas = w.SuministrosGrd->Model()->rowCount();
        EXPECT_GE(filas, 1);
        for (int i = 0; i < filas; ++i)
            w.SeleccionaFila(w.SuministrosGrd, i);
        workstest::ModalScript factura;
        factura.then([](QWidget &d) {
            auto &dlg = static_cast<TFrmFacturaCompra &>(d);
            dlg.NumeroEdt->setText("F-2231");
            dlg.ConceptoEdt->setText("Mortero del mes");
            dlg.CalculaImportes();
            dlg.AceptarBtn->click();
        });
        w.PreparaMenu();
        ASSERT_TRUE(w.AdjuntarAct->isEnabled());
        w.AdjuntarAct->trigger();
        settle();
        EXPECT_EQ(factura.seen(), 1);
        f.sinMensajes("supplies");
        EXPECT_EQ(f.field("Saldos.dbf", "TIPCUEN", "P", "CODI").toString().trimmed(), f.kProveedor);
        bvtest::Screenshot(main, "mes-suministros");
        f.cierra(&w);
        f.compruebaInvariantes("the supplies invoiced");
    }

    // --- The work reports billed, with retention and withholding. -------------------------
    {
        // The firm withholds 15 % of income tax on what it bills.
        dm.Configuracion->edit();
        dm.Configuracion->fieldByName("IRPF").setAsFloat(15);
        dm.Configuracion->post();
        main.Acciones->Trigger("FactPorAdministracion");
        settle();
        ASSERT_TRUE(FrmFacturaPartes);
        TFrmFacturaPartes &w = *FrmFacturaPartes;
        w.BuscaObras->setText(f.kObra);
        w.BuscaObrasExit();
        settle();
        // The budget the reports were made for.
        const int i = w.NumPresupCombo->findData(f.importado.numPre);
        ASSERT_GE(i, 0);
        w.NumPresupCombo->setCurrentIndex(i);
        w.NumPresupComboChange();
        settle();
        EXPECT_EQ(w.CodClienteEdt->text(), f.kCliente);
        // The ready firm's reports are of its project; those of the exit and of the day typed
        // are billed by administration.
        EXPECT_GE(w.Lista().recordCount(), 1);
        w.SelTotBtn->click();
        settle();
        w.FirmeRb->click();
        settle();
        w.PorIVAEdt->SetValue(21);
        w.PorIVAEdtChange();
        apptest::escribe(w.PorRetEdt, "5");
        settle();
        bvtest::Screenshot(main, "mes-factura-partes");
        f.answers.clear();
        f.answers.answer(data::Answer::Yes).answer(data::Answer::No);   // issue; no print
        w.FacturarBtn->click();
        settle();
        EXPECT_EQ(f.answers.texts().size(), 2) << f.answers.texts().join('|').toStdString();
        f.answers.clear();
        ASSERT_EQ(f.claves(QStringLiteral("A")).size(), 1);
        data::Table fac(f.general(), "Facturas.dbf");
        fac.open();
        ASSERT_TRUE(fac.locate("TIPFACT", {"A"}));
        EXPECT_DOUBLE_EQ(fac["PORRET"].asFloat(), 5);
        EXPECT_DOUBLE_EQ(fac["PORIRPF"].asFloat(), 15);
        f.cierra(&w);
        f.compruebaInvariantes("the reports billed");
    }

    // --- A direct invoice typed with retention and withholding; its receipts. ----------------
    QString directa;
    {
        main.Acciones->Trigger("FacturaDirecta");
        settle();
        ASSERT_TRUE(FrmFacturaDirecta);
        TFrmFacturaDirecta &w = *FrmFacturaDirecta;
        apptest::escribe(w.CodClienteEdt, "1");
        apptest::eligeEnLista(w.FormaPagoCombo, w.FormaPagoCombo->itemText(w.FormaPagoCombo->findData(f.kFormaPago)));
        apptest::escribe(w.RefEdt, "Reparación de cubierta");
        // A price no stored line holds is refused as it is typed, in figures: the line keeps
        // what else was typed, and the price typed again is taken.
        apptest::clic(w.FacturaGrd);
        apptest::tecla(Qt::Key_Down);
        apptest::celda(w.FacturaGrd, "TEXT");
        apptest::teclea("Retejado");
        apptest::tecla(Qt::Key_Tab);
        apptest::teclea("35");
        apptest::tecla(Qt::Key_Tab);
        apptest::teclea("150000000000");
        apptest::tecla(Qt::Key_Return);
        EXPECT_TRUE(f.answers.texts().contains("El precio de la línea 1 (150.000.000.000,00) es demasiado grande: una línea de "
                                               "factura admite como mucho 99.999.999.999,99. La línea no se ha guardado."))
            << f.answers.texts().join('|').toStdString();
        f.answers.clear();
        ASSERT_EQ(w.Lineas().recordCount(), 1);
        apptest::celda(w.FacturaGrd, 0, "PVP");
        apptest::teclea("41,37");
        apptest::tecla(Qt::Key_Return);
        f.sinMensajes("the price typed again");
        EXPECT_DOUBLE_EQ(w.Lineas()["PVP"].asFloat(), 41.37);
        EXPECT_DOUBLE_EQ(w.Lineas()["CANT"].asFloat(), 35);
        tecleaLinea(w, "Canalón de zinc", "12,5", "28,11");
        apptest::escribe(w.PorRetGarantiaEdt, "5");
        apptest::escribe(w.CalcRetIRPF, "15");
        apptest::escribe(w.PorIVAEdt, "21");
        directa = w.NumFraEdt->text();
        settle();
        bvtest::Screenshot(main, "mes-factura-directa");
        f.answers.clear();
        f.answers.answer(data::Answer::Yes).answer(data::Answer::No);   // firm; no print
        apptest::clic(w.FacturarBtn);
        EXPECT_TRUE(w.Emitida()) << f.answers.texts().join('|').toStdString();
        f.answers.clear();
        f.compruebaInvariantes("a direct invoice");

        // Its receipts add up to the invoice, and print with their amounts in words.
        apptest::clic(w.VencBtn);
        ASSERT_TRUE(FrmVencimientosFactura);
        TFrmVencimientosFactura &r = *FrmVencimientosFactura;
        EXPECT_EQ(r.Estado().recibos, 2);
        EXPECT_TRUE(r.Estado().coincide);
        EXPECT_TRUE(r.ImprimirBtn->isEnabled());
        apptest::Impresos impresos("mes-recibos");
        workstest::ModalScript elige;
        elige.then([](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
        apptest::clic(r.ImprimirBtn);
        settle();
        if (impresos.cuantos() == 1) {
            data::Table v(f.general(), "Vencimientos.dbf");
            v.open();
            for (v.first(); !v.eof(); v.next())
                if (v["NUMFACT"].asString().trimmed() == directa)
                    EXPECT_TRUE(impresos.ultimo().contiene(data::FormatFloat("###,###,##0.00", v["IMPORT"].asFloat())))
                        << impresos.ultimo().texto().toStdString();
        } else {
            ADD_FAILURE() << "the receipts were not printed: " << f.answers.texts().join('|').toStdString();
        }
        f.answers.clear();
        f.cierra(&r);
        f.cierra(&w);
        f.compruebaInvariantes("the receipts printed");
    }

    // --- A certification issued through its invoice-data dialog, with a retention. -----------
    {
        const auto busca = works::BuscaObrasAbrir;
        works::BuscaObrasAbrir = [&f] { return works::AbreObraEnCarpeta(f.kCarpeta); };
        EXPECT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
        settle();
        ASSERT_TRUE(FrmCertific);
        TDMObra *obra = FrmCertific->DMObra();
        ASSERT_TRUE(obra);
        // Two units of the budget's first priced item certified, as the quantity dialog leaves it.
        {
            data::Table c(*obra->DBObra, "CODCERT.DBF");
            c.setIndexFieldNames("NUMPRE;MASTER;NIVEL;ORDEN");
            c.open();
            for (c.first(); !c.eof(); c.next())
                if (c["NIVEL"].asInteger() == 9 && c["PREMOB"].asFloat() > 0)
                    break;
            ASSERT_FALSE(c.eof());
            const double cant = 2;
            c.edit();
            c["CANTCERT"].setAsFloat(cant);
            c.post();
            data::Table r(*obra->DBObra, "RESCERT.dbf");
            r.open();
            r.append();
            for (const char *campo : {"NOBRA", "NUMPRE", "MASTER", "CAP", "SUBCAP", "NIVEL", "ORDEN"})
                r[campo].setValue(c[campo].value());
            r["NUMCERT"].setAsInteger(1);
            r["CANT"].setAsFloat(cant);
            r.post();
        }
        EXPECT_TRUE(main.Acciones->Trigger("EmitirCertificacion"));
        settle();
        ASSERT_TRUE(FrmEmiteCert);
        TFrmEmiteCert &w = *FrmEmiteCert;
        ASSERT_TRUE(w.Preparada.preparada) << f.answers.texts().join('|').toStdString();
        w.FirmeRb->click();
        settle();
        bvtest::Screenshot(main, "mes-emision-certificacion");
        workstest::ModalScript datos;
        QString sumaConceptos;
        datos.then([&](QWidget &d) {
            auto *dlg = qobject_cast<TFrmModCabFra *>(&d);
            ASSERT_TRUE(dlg);
            EXPECT_DOUBLE_EQ(dlg->PorIVAEdt->Value(), 21);
            sumaConceptos = dlg->BaseImpEdt->GetDisplayText();
            apptest::escribe(dlg->PorRetGarantiaEdt, "5");
            bvtest::Screenshot(*dlg, "mes-datos-factura-certificacion");
            static_cast<QDialog *>(dlg)->accept();
        });
        const auto imprime = TFrmEmiteCert::ImprimeFactura;
        TFrmEmiteCert::ImprimeFactura = [](const QString &, const QString &, const QString &, const QString &, const QString &,
                                           const QString &, QWidget *) {};
        f.answers.clear();
        f.answers.answer(data::Answer::Yes).answer(data::Answer::No);   // issue; no print
        w.FacturarBtn->click();
        settle();
        TFrmEmiteCert::ImprimeFactura = imprime;
        EXPECT_EQ(datos.seen(), 1);
        f.answers.clear();
        ASSERT_EQ(f.claves(QStringLiteral("C")).size(), 1);
        data::Table fac(f.general(), "Facturas.dbf");
        fac.open();
        ASSERT_TRUE(fac.locate("TIPFACT", {"C"}));
        EXPECT_DOUBLE_EQ(fac["PORRET"].asFloat(), 5);
        EXPECT_DOUBLE_EQ(fac["PORIVA"].asFloat(), 21);
        // "Suma de Conceptos" showed the gross billed, with its two decimals as every amount.
        EXPECT_EQ(sumaConceptos, data::FormatFloat("###,###,##0.00", fac["IMPBRUT"].asFloat()));
        f.cierra(&w);
        f.cierra(FrmCertific.data());
        works::BuscaObrasAbrir = busca;
        f.compruebaInvariantes("a certification issued");
    }

    // --- The direct invoice renumbered in the invoice register: unlocked, then its data. ----
    {
        ASSERT_TRUE(main.Acciones->Trigger("ControldeFacturas"));
        settle();
        ASSERT_TRUE(FrmControlFacturas);
        TFrmControlFacturas &w = *FrmControlFacturas;
        apptest::clic(w.TabSet, w.TabSet->tabRect(sales::PestanaDirectas).center());
        apptest::escribe(w.AnyEdt, QString::number(f.hoy.year()));
        // The row of the invoice, as the user finds it in the list.
        auto filaDe = [&](const QString &numero) {
            EXPECT_TRUE(dm.Facturas->locate("NUMFAC", {numero})) << numero.toStdString();
            const int fila = dm.Facturas->currentViewRow();
            apptest::alaVista(w.FacturasGrd);
            w.FacturasGrd->scrollTo(w.FacturasGrd->model()->index(fila, 1));
            return w.FacturasGrd->visualRect(w.FacturasGrd->model()->index(fila, 1)).center();
        };
        f.answers.clear();
        f.answers.answer(data::Answer::Yes);
        ASSERT_TRUE(apptest::menuContextual(w.FacturasGrd->viewport(), "Desbloquear Factura...", filaDe(directa)));
        EXPECT_EQ(f.answers.texts(), QStringList{"¿ Desea Desbloquear la Factura ?"});
        f.answers.clear();
        data::Table fac(f.general(), "Facturas.dbf");
        fac.open();
        ASSERT_TRUE(fac.locate("NUMFAC", {directa}));
        ASSERT_FALSE(fac["LCK"].asBoolean());
        workstest::ModalScript cambia;
        cambia.then([](QWidget &d) {
            auto *dlg = qobject_cast<TFrmModCabFra *>(&d);
            ASSERT_TRUE(dlg);
            QTest::mouseDClick(dlg->NumFraEdt, Qt::LeftButton);
            ASSERT_FALSE(dlg->NumFraEdt->isReadOnly());
            dlg->NumFraEdt->setText("77");
            bvtest::Screenshot(*dlg, "mes-cambiar-datos-factura");
            static_cast<QDialog *>(dlg)->accept();
        });
        ASSERT_TRUE(apptest::menuContextual(w.FacturasGrd->viewport(), "&Cambiar Datos de la Factura...", filaDe(directa)));
        EXPECT_EQ(cambia.seen(), 1);
        f.sinMensajes("renumbering");
        const QStringList directas = f.claves(QStringLiteral("D"));
        EXPECT_TRUE(directas.contains("000077")) << directas.join(',').toStdString();
        EXPECT_FALSE(directas.contains(directa)) << directas.join(',').toStdString();
        bvtest::Screenshot(main, "mes-registro-facturas");
        f.cierra(&w);
        f.compruebaInvariantes("an invoice renumbered");
    }
}
