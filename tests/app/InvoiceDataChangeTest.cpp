// "&Cambiar Datos de la Factura..." of the invoice register in the real program, on invoices the
// direct window issued: accepted without a change it leaves the invoice as it was (a 0 %, 5 % or
// 8 % invoice is not billed again at 21 %), what is typed is what is billed, an amount on account
// set there stays when the invoice is saved again from "Facturación Directa", and the gross of an
// invoice made of lines stays their sum. Each case is read back from the stored invoice, its
// client entry, its due dates and the printed invoice; the statement shows the invoice's total.

#include "PrintedPages.h"
#include "ReadyFirm.h"
#include "UserInput.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmExtracto.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmModCabFra.h"
#include "support/Screenshot.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>

#include <functional>

namespace {

using apptest::ReadyFirm;

QString importe(double v)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), v);
}

// What was stored of invoice `numero`: its row, its client entry and its due dates.
struct Guardado {
    double bruto = 0, base = 0, aCuenta = 0, iva = 0;
    bool exenta = false;
    bool hayApunte = false;
    double debe = 0;
    int numAp = 0;
    QList<double> vencimientos;
    QList<int> apuntes;   // APUNT of each due date
    double sumaVencimientos() const
    {
        double s = 0;
        for (double v : vencimientos)
            s += v;
        return data::RoundDec(s, 2);
    }
};

Guardado leeGuardado(TDMGeneral &dm, const QString &numero)
{
    Guardado g;
    data::Connection &c = *dm.BravonettaGeneral;
    data::Table f(c, QStringLiteral("Facturas.dbf"));
    f.open();
    if (!f.locate(QStringLiteral("NUMEMP;NUMFAC"), {QStringLiteral("001"), numero})) {
        ADD_FAILURE() << "invoice " << numero.toStdString() << " is not stored";
        return g;
    }
    g.bruto = f[QStringLiteral("IMPBRUT")].asFloat();
    g.base = f[QStringLiteral("BASIMP")].asFloat();
    g.aCuenta = f[QStringLiteral("IMPACTA")].asFloat();
    g.iva = f[QStringLiteral("PORIVA")].asFloat();
    g.exenta = f[QStringLiteral("EXENTAIVA")].asBoolean();
    const QString serie = f[QStringLiteral("SERIE")].asString();
    data::Table s(c, QStringLiteral("Saldos.dbf"));
    s.open();
    for (s.first(); !s.eof(); s.next())
        if (s[QStringLiteral("NUMFACT")].asString() == numero && s[QStringLiteral("SERIE")].asString() == serie &&
            s[QStringLiteral("DEBSAL")].asFloat() != 0) {
            EXPECT_FALSE(g.hayApunte) << "two charges of invoice " << numero.toStdString();
            g.hayApunte = true;
            g.debe = s[QStringLiteral("DEBSAL")].asFloat();
            g.numAp = s[QStringLiteral("NUMAP")].asInteger();
        }
    data::Table v(c, QStringLiteral("Vencimientos.dbf"));
    v.open();
    for (v.first(); !v.eof(); v.next())
        if (v[QStringLiteral("NUMFACT")].asString() == numero && v[QStringLiteral("SERIE")].asString() == serie) {
            g.vencimientos << v[QStringLiteral("IMPORT")].asFloat();
            g.apuntes << v[QStringLiteral("APUNT")].asInteger();
        }
    return g;
}

// The program of a firm ready for its month, with the hands that issue, change and print.
struct Firma {
    ReadyFirm f;

    TDMGeneral &dm() { return f.dm(); }
    TFrmMain &main() { return f.main(); }

    // "&Factura Directa...": a firm invoice of one line of 1 x `pvp` to the firm's client, with
    // its payment method (two due dates), at the VAT rate typed as `iva` and the discount typed
    // as `dto`; issued with "Facturar", not printed. Its number.
    QString emite(const QString &iva, const QString &pvp = QStringLiteral("1000"), const QString &dto = {})
    {
        main().Acciones->Trigger(QStringLiteral("FacturaDirecta"));
        settle();
        if (!FrmFacturaDirecta) {
            ADD_FAILURE() << "no direct invoice window";
            return {};
        }
        TFrmFacturaDirecta &w = *FrmFacturaDirecta;
        apptest::escribe(w.CodClienteEdt, QStringLiteral("1"));
        apptest::eligeEnLista(w.FormaPagoCombo,
                              w.FormaPagoCombo->itemText(w.FormaPagoCombo->findData(ReadyFirm::kFormaPago)));
        apptest::clic(w.FacturaGrd);
        apptest::tecla(Qt::Key_Down);
        apptest::celda(w.FacturaGrd, "TEXT");
        apptest::teclea(QStringLiteral("Reforma de cocina"));
        apptest::tecla(Qt::Key_Tab);
        apptest::teclea(QStringLiteral("1"));
        apptest::tecla(Qt::Key_Tab);
        apptest::teclea(pvp);
        apptest::tecla(Qt::Key_Return);
        apptest::escribe(w.PorIVAEdt, iva);
        if (!dto.isEmpty())
            apptest::escribe(w.PorDescuento, dto);
        const QString numero = w.NumFraEdt->text();
        f.answers.answer(data::Answer::Yes).answer(data::Answer::No);   // firm invoice; not printed
        apptest::clic(w.FacturarBtn);
        settle();
        EXPECT_TRUE(w.Emitida()) << f.answers.texts().join('|').toStdString();
        f.answers.clear();
        w.close();
        settle();
        return numero;
    }

    // The invoice register on its "Directas" tab, on invoice `numero`.
    TFrmControlFacturas &registro(const QString &numero)
    {
        if (!FrmControlFacturas) {
            main().Acciones->Trigger(QStringLiteral("ControldeFacturas"));
            settle();
        }
        TFrmControlFacturas &w = *FrmControlFacturas;
        apptest::alFrente(&w);
        if (w.TabSet->currentIndex() != sales::PestanaDirectas)
            apptest::clic(w.TabSet, w.TabSet->tabRect(sales::PestanaDirectas).center());
        dm().Facturas->refresh();
        EXPECT_TRUE(dm().Facturas->locate(QStringLiteral("NUMFAC"), {numero})) << numero.toStdString();
        settle();
        return w;
    }

    // The entry `entrada` of the register's pop-up menu, on the row of invoice `numero`.
    bool menu(const QString &numero, const QString &entrada)
    {
        TFrmControlFacturas &w = registro(numero);
        return apptest::menuContextual(w.FacturasGrd->viewport(), entrada,
                                       w.FacturasGrd->visualRect(w.FacturasGrd->currentIndex()).center());
    }

    // "&Cambiar Datos de la Factura..." on invoice `numero` (unlocked first, as the register
    // refuses a locked one): `cambio` types into the dialog, then "&Aceptar" is pressed.
    void cambiaDatos(const QString &numero, const std::function<void(TFrmModCabFra &)> &cambio)
    {
        dm().Facturas->refresh();
        ASSERT_TRUE(dm().Facturas->locate(QStringLiteral("NUMFAC"), {numero}));
        if (dm().Facturas->fieldByName(QStringLiteral("LCK")).asBoolean()) {
            f.answers.answer(data::Answer::Yes);   // "¿ Desea Desbloquear la Factura ?"
            ASSERT_TRUE(menu(numero, QStringLiteral("Desbloquear Factura...")));
            f.answers.clear();
        }
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *dlg = qobject_cast<TFrmModCabFra *>(&w);
            ASSERT_TRUE(dlg);
            if (cambio)
                cambio(*dlg);
            auto *botones = dlg->findChild<QDialogButtonBox *>();
            ASSERT_TRUE(botones);
            apptest::clic(botones->button(QDialogButtonBox::Ok));
        });
        ASSERT_TRUE(menu(numero, QStringLiteral("&Cambiar Datos de la Factura...")));
        EXPECT_EQ(script.seen(), 1);
    }

    // The printed invoice `numero`, from the register's "&Imprimir...", previewed.
    QString imprime(const QString &numero)
    {
        apptest::Impresos impresos(QStringLiteral("factura-") + numero);
        workstest::ModalScript elige;
        elige.then([](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
        EXPECT_TRUE(menu(numero, QStringLiteral("&Imprimir...")));
        EXPECT_EQ(impresos.cuantos(), 1);
        return impresos.cuantos() ? impresos.ultimo().texto() : QString();
    }
};

// The stored invoice, its entry, its due dates and its print agree on `total`; the print's text.
QString compruebaFactura(Firma &p, const QString &numero, double bruto, double base, double total)
{
    const Guardado g = leeGuardado(p.dm(), numero);
    EXPECT_DOUBLE_EQ(g.bruto, bruto);
    EXPECT_DOUBLE_EQ(g.base, base);
    EXPECT_TRUE(g.hayApunte);
    EXPECT_DOUBLE_EQ(g.debe, total);
    EXPECT_EQ(g.vencimientos.size(), 2);
    EXPECT_DOUBLE_EQ(g.sumaVencimientos(), total);
    for (int a : g.apuntes)
        EXPECT_EQ(a, g.numAp);
    const QString impreso = p.imprime(numero);
    EXPECT_TRUE(impreso.contains(QStringLiteral("TOTAL FACTURA ") + importe(total))) << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(QStringLiteral("Importe bruto ") + importe(bruto))) << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(QStringLiteral("BASE IMPONIBLE ") + importe(base))) << impreso.toStdString();
    // Nothing invented between the gross and the base.
    EXPECT_FALSE(impreso.contains(QStringLiteral("Gastos generales"))) << impreso.toStdString();
    return impreso;
}

} // namespace

// One invoice of 1.000,00 per row, issued at the rate typed, then "Cambiar Datos" with the change
// of the row: what is billed afterwards.
TEST(InvoiceDataChange, TheDialogBillsWhatWasTypedAndNothingElse)
{
    struct Caso {
        const char *nombre;
        const char *iva;   // typed in the direct window
        std::function<void(TFrmModCabFra &)> cambio;
        double ivaGuardado;
        bool exenta;
        double bruto, base, aCuenta, total;
        const char *lineaIva;   // the VAT line of the print
    } casos[] = {
        {"0 % accepted unchanged", "0", {}, 0, false, 1000, 1000, 0, 1000, "I.V.A. 0,00 % 0,00"},
        {"5 % accepted unchanged", "5", {}, 5, false, 1000, 1000, 0, 1050, "I.V.A. 5,00 % 50,00"},
        {"8 % accepted unchanged", "8", {}, 8, false, 1000, 1000, 0, 1080, "I.V.A. 8,00 % 80,00"},
        {"21 % accepted unchanged", "21", {}, 21, false, 1000, 1000, 0, 1210, "I.V.A. 21,00 % 210,00"},
        {"21 % typed 5 in the dialog", "21",
         [](TFrmModCabFra &d) { apptest::escribe(d.PorIVAEdt, QStringLiteral("5")); }, 5, false, 1000, 1000, 0, 1050,
         "I.V.A. 5,00 % 50,00"},
        {"0 % made exempt", "0", [](TFrmModCabFra &d) { apptest::clic(d.ExentaIVAChk); }, 0, true, 1000, 1000, 0, 1000,
         "I.V.A. exento 0,00"},
        {"21 % with 100,00 on account", "21",
         [](TFrmModCabFra &d) {
             apptest::escribe(d.EntACtaEdt, QStringLiteral("100"));
             apptest::escribe(d.EntActaDescEdt, QStringLiteral("Anticipo"));
         },
         21, false, 1000, 900, 100, 1089, "I.V.A. 21,00 % 189,00"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        Firma p;
        ASSERT_TRUE(p.f.listo());
        const QString numero = p.emite(QString::fromLatin1(k.iva));
        ASSERT_FALSE(numero.isEmpty());
        // As issued: the rate typed is the rate billed.
        EXPECT_DOUBLE_EQ(leeGuardado(p.dm(), numero).iva, QString::fromLatin1(k.iva).toDouble());
        p.cambiaDatos(numero, k.cambio);
        EXPECT_TRUE(p.f.answers.texts().isEmpty()) << p.f.answers.texts().join('|').toStdString();
        p.f.answers.clear();
        const Guardado g = leeGuardado(p.dm(), numero);
        EXPECT_DOUBLE_EQ(g.iva, k.ivaGuardado);
        EXPECT_EQ(g.exenta, k.exenta);
        EXPECT_DOUBLE_EQ(g.aCuenta, k.aCuenta);
        const QString impreso = compruebaFactura(p, numero, k.bruto, k.base, k.total);
        EXPECT_TRUE(impreso.contains(QString::fromUtf8(k.lineaIva))) << impreso.toStdString();
        if (k.aCuenta != 0)
            EXPECT_TRUE(impreso.contains(QStringLiteral("A cuenta Anticipo -") + importe(k.aCuenta))) << impreso.toStdString();
    }
}

// An amount on account given in the dialog is shown by "Facturación Directa" when the invoice is
// opened there again, and "Modificar" saves it with it: the total stays 1.089,00 and the print
// shows the amount on account and nothing invented in its place.
TEST(InvoiceDataChange, AnAmountOnAccountStaysWhenTheInvoiceIsSavedAgain)
{
    Firma p;
    ASSERT_TRUE(p.f.listo());
    const QString numero = p.emite(QStringLiteral("21"));
    p.cambiaDatos(numero, [](TFrmModCabFra &d) {
        apptest::escribe(d.EntACtaEdt, QStringLiteral("100"));
        apptest::escribe(d.EntActaDescEdt, QStringLiteral("Anticipo"));
    });
    p.f.answers.clear();
    ASSERT_TRUE(p.menu(numero, QStringLiteral("Modificar Factura...")));
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    settle();
    EXPECT_EQ(w.FacturarBtn->text(), "Modificar");
    EXPECT_TRUE(w.EntACtaLbl->isVisible());
    EXPECT_EQ(w.EntACtaLbl->text(), "100,00");
    EXPECT_EQ(w.BaseImponible->text(), "900,00");
    EXPECT_EQ(w.TotalFacturaLbl->text(), "1.089,00");
    bvtest::Screenshot(p.main(), "factura-directa-a-cuenta");
    p.f.answers.answer(data::Answer::Yes).answer(data::Answer::No);   // firm invoice; not printed
    apptest::clic(w.FacturarBtn);
    settle();
    EXPECT_TRUE(w.Emitida()) << p.f.answers.texts().join('|').toStdString();
    p.f.answers.clear();
    w.close();
    settle();
    const Guardado g = leeGuardado(p.dm(), numero);
    EXPECT_DOUBLE_EQ(g.aCuenta, 100);
    const QString impreso = compruebaFactura(p, numero, 1000, 900, 1089);
    EXPECT_TRUE(impreso.contains(QStringLiteral("A cuenta Anticipo -100,00"))) << impreso.toStdString();
}

// The gross of an invoice made of lines is their sum: the dialog shows it and does not take
// another, so the printed lines still add up to the printed gross.
TEST(InvoiceDataChange, TheGrossOfAnInvoiceOfLinesIsNotTyped)
{
    Firma p;
    ASSERT_TRUE(p.f.listo());
    const QString numero = p.emite(QStringLiteral("21"));
    bool soloLectura = false;
    p.cambiaDatos(numero, [&](TFrmModCabFra &d) {
        soloLectura = d.BaseImpEdt->isReadOnly();
        apptest::escribe(d.BaseImpEdt, QStringLiteral("1234,56"));
        bvtest::Screenshot(d, "cambiar-datos-factura-con-lineas");
    });
    EXPECT_TRUE(soloLectura);
    EXPECT_TRUE(p.f.answers.texts().isEmpty()) << p.f.answers.texts().join('|').toStdString();
    const QString impreso = compruebaFactura(p, numero, 1000, 1000, 1210);
    EXPECT_FALSE(impreso.contains(QStringLiteral("1.234,56"))) << impreso.toStdString();
}

// Nothing to collect is no due date: an invoice of nothing (a 100 % discount) has none, one of a
// cent over two due dates has one of 0,01; the statement's "TOT. FACTURA" of an invoice of 121,60
// is 121,60.
TEST(InvoiceDataChange, DueDatesAreOnlyMadeForSomethingAndTheStatementShowsTheInvoicesTotal)
{
    Firma p;
    ASSERT_TRUE(p.f.listo());
    struct Caso {
        const char *nombre, *pvp, *iva, *dto;
        double total;
        int vencimientos;
    } casos[] = {
        {"100 % discount", "1000", "21", "100", 0, 0},
        {"one cent over two due dates", "0,01", "0", "", 0.01, 1},
        {"VAT with half a cent", "100,50", "21", "", 121.60, 2},
    };
    QStringList numeros;
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        const QString numero = p.emite(QString::fromLatin1(k.iva), QString::fromLatin1(k.pvp), QString::fromLatin1(k.dto));
        numeros << numero;
        const Guardado g = leeGuardado(p.dm(), numero);
        EXPECT_DOUBLE_EQ(g.debe, k.total);
        EXPECT_EQ(g.vencimientos.size(), k.vencimientos);
        for (double v : g.vencimientos)
            EXPECT_NE(v, 0);
        EXPECT_DOUBLE_EQ(g.sumaVencimientos(), k.total);
    }

    // The client's statement: each invoice's total in "TOT. FACTURA", as its entry books it.
    p.main().Acciones->Trigger(QStringLiteral("CuentasClientes"));
    settle();
    ASSERT_TRUE(FrmExtracto);
    TFrmExtracto &w = *FrmExtracto;
    w.AnyEdt->setValue(QDate::currentDate().year());
    apptest::escribe(w.CodiEdt, QStringLiteral("00001"));
    settle();
    p.f.answers.clear();
    QAbstractItemModel *m = w.ExtractoGrd->model();
    int columna = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().trimmed() == QStringLiteral("TOT. FACTURA"))
            columna = c;
    ASSERT_GE(columna, 0);
    QStringList mostrados;
    for (int r = 0; r < m->rowCount(); ++r)
        mostrados << m->data(m->index(r, columna)).toString().trimmed();
    EXPECT_TRUE(mostrados.contains(QStringLiteral("121,60"))) << mostrados.join('|').toStdString();
    EXPECT_FALSE(mostrados.contains(QStringLiteral("121,61"))) << mostrados.join('|').toStdString();
    bvtest::Screenshot(p.main(), "extracto-total-factura");
}
