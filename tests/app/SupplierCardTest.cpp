// The supplier card in the real program: opened by the main menu, by the works card's
// "Ir a Ficha del Proveedor" and by the client card after it made a supplier; its balances,
// supplies summary and the conversion of a supplier into a client, on real data, rendered at
// 1366x768.

#include "RunningProgram.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmClientes.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/TFrmProyectos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

namespace {

// Writes one row through a Table of its own on the shared database, so the datasets the program
// already has open are not told of it. Whoever calls this must refresh those datasets before
// relying on the row, as fillSuppliers and the client card's test do.
void addRow(TDMGeneral &dm, const char *table, const std::function<void(data::Table &)> &fill)
{
    data::Table t(*dm.BravonettaGeneral, QString::fromLatin1(table));
    t.open();
    t.append();
    fill(t);
    t.post();
}

// Categories, a payment method, two suppliers with entries, supplies and prices, a material.
void fillSuppliers(TDMGeneral &dm)
{
    // The balances are split by the running year, so the entries and the SS dates are set relative
    // to today. Fixed years would move the 50 and the 20 into the previous balance as soon as the
    // year changed.
    const int year = QDate::currentDate().year();
    addRow(dm, "Categorias.dbf", [](data::Table &t) {
        t["CATEG"].setAsString("SUM");
        t["DESCRIP"].setAsString("Suministradores");
    });
    addRow(dm, "FPAGO.dbf", [](data::Table &t) {
        t["CODIGO"].setAsString("030");
        t["DESC"].setAsString("Recibo a 30 días");
    });
    auto supplier = [&](const char *codi, const char *nom, const char *cif) {
        addRow(dm, "PROVEEDOR.dbf", [&](data::Table &t) {
            t["CODI"].setAsString(codi);
            t["NOM"].setAsString(QString::fromUtf8(nom));
            t["CATEG"].setAsString("SUM");
            t["CIF"].setAsString(cif);
            t["NOMCOM"].setAsString(QString::fromUtf8(nom));
            t["CONTACTO"].setAsString("Javier Lacasa");
            t["DIRECCIO"].setAsString("Polígono Malpica, calle E 12");
            t["CP"].setAsString("50016");
            t["POBLACIO"].setAsString("Zaragoza");
            t["PROVINCIA"].setAsString("Zaragoza");
            t["TEL1"].setAsString("976 571 200");
            t["EMAIL"].setAsString("pedidos@aridosebro.es");
            t["FPAGO"].setAsString("030");
            t["CTACBLE"].setAsString("40000001");
            t["ENTIDAD"].setAsString("2085");
            t["SUCURSAL"].setAsString("0103");
            t["DC"].setAsString("91");
            t["NUMCC"].setAsString("0300123456");
            t["IBANPAIS"].setAsString("ES");
            t["SS"].setAsBoolean(true);
            t["NUMSS"].setAsString("501234567890");
            t["DATASS"].setAsDateTime(QDate(year, 1, 10));
            t["CADSS"].setAsDateTime(QDate(year, 7, 10));
        });
    };
    supplier("00001", "Áridos y Hormigones del Ebro, S.A.", "A50001122");
    // The empty tax id is needed by the conversion test, which expects this supplier to be
    // refused. It also gets no entries, supplies or prices here, so its card must show zero
    // balances and an empty summary.
    supplier("00002", "Ferralla Norte, S.L.", "");
    auto entry = [&](const QDate &d, const char *concepto, double debe, double haber) {
        addRow(dm, "Saldos.dbf", [&](data::Table &t) {
            t["NUMEMP"].setAsString("001");
            t["TIPCUEN"].setAsString("P");
            t["CODI"].setAsString("00001");
            t["DATAFAC"].setAsDateTime(d);
            t["CONCEPTO"].setAsString(QString::fromUtf8(concepto));
            t["DEBSAL"].setAsFloat(debe);
            t["HABSAL"].setAsFloat(haber);
        });
    };
    // Debits add and credits subtract. Last November's 100 is the previous balance; 50 - 20 = 30
    // belongs to this year, which makes the current balance 100 + 30 = 130.
    entry(QDate(year - 1, 11, 30), "Factura 1187 hormigón HA-25", 100, 0);
    entry(QDate(year, 1, 31), "Factura 0042 áridos", 50, 0);
    entry(QDate(year, 2, 28), "Pago factura 0042", 0, 20);
    addRow(dm, "Materiales.dbf", [](data::Table &t) {
        t["CODI"].setAsString("HOR000000000001");
        t["DESCRIPCIO"].setAsString("Hormigón HA-25/B/20/IIa");
        t["CODPROV"].setAsString("00001");
        t["PCOSTE"].setAsFloat(68.5);
        t["PVP1"].setAsFloat(85);
    });
    // A cost of 68.5 less 5 % is 68.5 × 0.95 = 65.075, the net price the last test expects. Only
    // 00001 gets a price row, so that test can watch the row for 00002 being made.
    addRow(dm, "PRECPROV.dbf", [](data::Table &t) {
        t["CODIPRO"].setAsString("00001");
        t["CODMAT"].setAsString("HOR000000000001");
        t["REFPRO"].setAsString("HA25-B20");
        t["PCOST"].setAsFloat(68.5);
        t["DTO"].setAsFloat(5);
        t["PVP"].setAsFloat(85);
        t["DATA"].setAsDateTime(QDate(2026, 1, 15));
    });
    // The expected average cost is 22.5, not the plain mean of 20. It fits a running average taken
    // in date order: 10, then (10 + 20) / 2 = 15, then (15 + 30) / 2 = 22.5. Changing the order or
    // the number of costs changes that figure.
    const double costs[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i)
        addRow(dm, "ParteMaterial.dbf", [&](data::Table &t) {
            t["NOBRA"].setAsString("001/2026");
            t["CODIPRO"].setAsString("00001");
            t["CODMAT"].setAsString("HOR000000000001");
            t["DESC"].setAsString("Hormigón HA-25/B/20/IIa");
            t["DATA"].setAsDateTime(QDate(2026, 1, 10 + i));
            t["CANT"].setAsFloat(6);
            t["PREUCOST"].setAsFloat(costs[i]);
            t["PREUFACT"].setAsFloat(costs[i] + 5);
        });
    // The rows above went in through separate tables, so the datasets the windows use are read
    // again here. The casts give the braced list the single element type that the loop needs.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.Proveedores), static_cast<data::Dataset *>(dm.ProveedoresAux),
                              static_cast<data::Dataset *>(dm.Categorias), static_cast<data::Dataset *>(dm.FormaPagoAux),
                              static_cast<data::Dataset *>(dm.Saldos), static_cast<data::Dataset *>(dm.Materiales),
                              static_cast<data::Dataset *>(dm.MaterialesAux), static_cast<data::Dataset *>(dm.Suministros)})
        ds->refresh();
    dm.Proveedores->first();
}

struct Program {
    // Declared before the program, which is built with a reference to it: members are built in
    // this order and destroyed in reverse, so the prompt outlives the program that asks it.
    data::ScriptedPrompt answers;
    RunningProgram program{answers};
    // The answer to the start-up question has to be queued before settle() lets the question come
    // up. Suppliers are written after that, and the window gets its fixed size before it is shown
    // so the pictures agree in size.
    Program()
    {
        registerWorks(program.session);
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        // Drops the start-up question's text, so that index 0 of texts() is the first message a
        // test itself causes.
        answers.clear();
        fillSuppliers(dm());
        main().resize(1366, 768);
        main().show();
        settle();
    }
    // The body runs before the members are destroyed, so the windows close while the program and
    // its data still live. settle() then lets them go, which empties global pointers such as
    // FrmProveedores before the next test.
    ~Program()
    {
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TDMGeneral &dm() { return *program.session.general; }
    TFrmMain &main() { return program.main(); }
    // Counts supplier cards by type: qobject_cast gives null for a window of another kind.
    // Settling first keeps windows that are still opening or closing from skewing the count.
    int cards()
    {
        int n = 0;
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            n += qobject_cast<TFrmProveedores *>(w->widget()) ? 1 : 0;
        return n;
    }
    void shot(const QString &name)
    {
        settle();
        QDir().mkpath(QStringLiteral("/tmp/supplier_shots"));
        const QImage img = main().grab().toImage();
        EXPECT_EQ(img.width(), 1366);
        img.save(QStringLiteral("/tmp/supplier_shots/") + name + QStringLiteral(".png"));
    }
};

} // namespace

TEST(SupplierCard, TheMainMenuOpensOneCardWithBalancesAndSupplies)
{
    Program p;
    ASSERT_TRUE(p.main().Acciones->Find("Proveedores")->isEnabled());
    p.main().Acciones->Trigger("Proveedores");
    settle();
    ASSERT_TRUE(FrmProveedores);
    TFrmProveedores &card = *FrmProveedores;
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), &card);
    EXPECT_EQ(card.windowTitle(), "Mantenimiento de Proveedores");
    EXPECT_EQ(card.CodigoEdt->text(), "00001");
    EXPECT_EQ(card.NombreEdt->text(), "Áridos y Hormigones del Ebro, S.A.");
    // Previous balance 100; this year 50 and 20: 130.
    EXPECT_DOUBLE_EQ(card.SaldoAnterior(), 100);
    EXPECT_DOUBLE_EQ(card.SaldoActual(), 130);
    EXPECT_EQ(card.SaldoActualEdt->text(), "130,00");
    // Three entries were written, yet the dataset shows two: the one from last year counts only in
    // the previous balance.
    EXPECT_EQ(p.dm().Saldos->recordCount(), 2);
    p.shot("proveedores_datos");

    card.Paginas->setCurrentIndex(1);
    p.shot("proveedores_contabilidad");
    card.Paginas->setCurrentWidget(card.PaginaMateriales);
    EXPECT_EQ(card.Materiales()->recordCount(), 1);
    EXPECT_EQ(card.Materiales()->fieldByName("DESCRIPCIO").asString(), "Hormigón HA-25/B/20/IIa");
    EXPECT_EQ(card.TotalMaterialesLbl->text(), "Total Materiales : 1");
    p.shot("proveedores_materiales");
    card.Paginas->setCurrentWidget(card.PaginaSuministros);
    // The reference is used again after the supplier changes, so it relies on the card refilling
    // this same table and not making another.
    data::MemTable &ms = *card.MemSuministros();
    ASSERT_EQ(ms.recordCount(), 1);
    EXPECT_DOUBLE_EQ(ms.fieldByName("PMCOST").asFloat(), 22.5);
    EXPECT_DOUBLE_EQ(ms.fieldByName("PMAXCOSTE").asFloat(), 30);
    EXPECT_DOUBLE_EQ(ms.fieldByName("PMINCOSTE").asFloat(), 10);
    p.shot("proveedores_suministros");
    // Another supplier: its own (empty) figures, the summary rebuilt while its page shows.
    p.dm().Proveedores->next();
    settle();
    EXPECT_EQ(card.CodigoEdt->text(), "00002");
    EXPECT_EQ(ms.recordCount(), 0);
    EXPECT_DOUBLE_EQ(card.SaldoActual(), 0);
    card.Paginas->setCurrentIndex(5);
    p.shot("proveedores_prl");
    p.dm().Proveedores->first();

    // The command again brings the same card forward.
    p.main().Acciones->Trigger("Proveedores");
    settle();
    EXPECT_EQ(p.cards(), 1);

    // F2: a new supplier with the next code, the name box focused.
    card.NuevoProveedor();
    EXPECT_EQ(p.dm().Proveedores->state(), data::DatasetState::Insert);
    EXPECT_EQ(p.dm().Proveedores->fieldByName("CODI").asString(), "00003");
    // Drops the unposted supplier, so no insert is pending when the fixture closes the card.
    p.dm().Proveedores->cancel();
}

// Runs the conversion three times on one card: refused for want of a tax id, then carried out,
// then refused because a client holds the tax id. The message list is compared or indexed each
// time, which is why it is cleared between the runs.
TEST(SupplierCard, ASupplierBecomesAClientAndTheClientCardOpens)
{
    Program p;
    p.main().Acciones->Trigger("Proveedores");
    settle();
    ASSERT_TRUE(FrmProveedores);
    TFrmProveedores &card = *FrmProveedores;

    // Without a tax id nothing is made.
    ASSERT_TRUE(p.dm().Proveedores->locate("CODI", {"00002"}));
    card.DuplicarEnClienteBtnClick();
    EXPECT_EQ(p.answers.texts(), QStringList{"No se puede convertir en cliente un proveedor sin CIF."});
    EXPECT_TRUE(p.dm().ClientesAux->isEmpty());

    ASSERT_TRUE(p.dm().Proveedores->locate("CODI", {"00001"}));
    p.answers.clear();
    p.answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    card.DuplicarEnClienteBtnClick();
    settle();
    EXPECT_EQ(p.answers.texts(),
              (QStringList{"¿ Desea crear un nuevo Cliente con los datos del Proveedor ?",
                           "El cliente se ha creado correctamente.\r\n¿ Desea abrir la ficha de cliente para completar datos ?"}));
    ASSERT_TRUE(FrmClientes);
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), FrmClientes.data());
    // Read from the current row: the checks below also show that opening the client card left the
    // client dataset on the new client.
    data::Dataset &c = *p.dm().Clientes;
    EXPECT_EQ(c.fieldByName("CODI").asString(), "00001");
    EXPECT_EQ(c.fieldByName("NOM").asString(), "Áridos y Hormigones del Ebro, S.A.");
    EXPECT_EQ(c.fieldByName("CIF").asString(), "A50001122");
    EXPECT_EQ(c.fieldByName("CATEG").asString(), "SUM");
    EXPECT_EQ(c.fieldByName("FPAGO").asString(), "030");
    EXPECT_EQ(c.fieldByName("CTACBLE").asString(), "");   // the accounting account is not copied

    // A second time the tax id is taken.
    p.answers.clear();
    // One Yes is enough, as the question about making the client still comes first and the refusal
    // follows it at index 1.
    p.answers.answer(data::Answer::Yes);
    card.DuplicarEnClienteBtnClick();
    EXPECT_EQ(p.answers.texts().value(1), "El NIF/CIF ya está asignado a un cliente. No puede darse de alta.");
    p.dm().ClientesAux->refresh();
    EXPECT_EQ(p.dm().ClientesAux->recordCount(), 1);
}

// The subcontract's row decides where the command leads: a known code opens the card on that
// supplier, an unknown one gives an error that names the row, and a row without a code yields no
// supplier code at all.
TEST(SupplierCard, TheWorksCardGoesToTheSubcontractorsSupplier)
{
    Program p;
    ASSERT_TRUE(AbrirObraPorCodigo(p.dm(), "001/2026"));
    AcCreaPantalla(0);
    settle();
    ASSERT_TRUE(FrmFichaObra);
    TFrmFichaObra &works = *FrmFichaObra;
    data::Table &sub = *works.DMObra->SubCont;
    sub.append();
    sub.fieldByName("CODI").setAsString("2");   // the subcontract's code rule finds supplier 00002
    sub.post();
    EXPECT_EQ(sub.fieldByName("NOMBRE").asString(), "Ferralla Norte, S.L.");
    EXPECT_EQ(works.CodigoProveedorSubcontrata(), "00002");

    works.IraFichadelProveedor1Click();
    settle();
    ASSERT_TRUE(FrmProveedores);
    EXPECT_EQ(FrmProveedores->CodigoEdt->text(), "00002");
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), FrmProveedores.data());
    EXPECT_TRUE(p.answers.texts().isEmpty());

    // A subcontract whose supplier went away is said by its name.
    sub.append();
    sub.fieldByName("CODI").setText("00009");
    // No supplier has code 00009 to take a name from, so the name is set by hand. The error
    // message quotes it, not the code.
    sub.fieldByName("NOMBRE").setAsString("Derribos Gállego");
    sub.post();
    works.IraFichadelProveedor1Click();
    ASSERT_EQ(p.answers.entries().size(), 1u);
    EXPECT_EQ(p.answers.entries()[0].text, "El proveedor Derribos Gállego No existe");
    EXPECT_EQ(p.answers.entries()[0].caption, "Error de Datos");
    EXPECT_EQ(FrmProveedores->CodigoEdt->text(), "00002");

    // Without a supplier code there is nowhere to go.
    sub.append();
    sub.fieldByName("NOMBRE").setAsString("Sin proveedor");
    sub.post();
    EXPECT_EQ(works.CodigoProveedorSubcontrata(), "");
}

TEST(SupplierCard, TheClientCardOffersTheCardOfTheSupplierItMade)
{
    Program p;
    addRow(p.dm(), "CLIENTES.dbf", [](data::Table &t) {
        t["CODI"].setAsString("00001");
        t["NOM"].setAsString("Construcciones Moncayo, S.L.");
        t["CIF"].setAsString("B50998877");
    });
    p.dm().Clientes->refresh();
    p.dm().ClientesAux->refresh();
    p.main().Acciones->Trigger("Clientes");
    settle();
    ASSERT_TRUE(FrmClientes);
    p.dm().Clientes->first();

    // The category picker is modal and holds up CrearProveedorClick until it is dealt with. The
    // script must therefore be in place before the call.
    workstest::ModalScript picker;
    picker.then([](QWidget &w) {
        auto *cats = w.findChild<TFrmCategorias *>();
        ASSERT_TRUE(cats);
        cats->Elige();
    });
    p.answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    FrmClientes->CrearProveedorClick();
    settle();
    EXPECT_EQ(p.answers.texts().value(1),
              "El Proveedor se ha creado correctamente.\r\n¿ Desea abrir la ficha para completar datos ?");
    ASSERT_TRUE(FrmProveedores);
    EXPECT_EQ(p.main().MdiArea->activeSubWindow()->widget(), FrmProveedores.data());
    EXPECT_EQ(FrmProveedores->CodigoEdt->text(), "00003");
    EXPECT_EQ(FrmProveedores->NombreEdt->text(), "Construcciones Moncayo, S.L.");

    // No leaves the card closed.
    FrmProveedores->parentWidget()->close();
    settle();
    p.dm().Clientes->first();
    p.dm().Clientes->edit();
    // A new tax id keeps the second conversion from meeting the supplier just made with B50998877.
    p.dm().Clientes->fieldByName("CIF").setText("B50112233");
    p.dm().Clientes->post();
    workstest::ModalScript picker2;
    picker2.then([](QWidget &w) {
        if (auto *cats = w.findChild<TFrmCategorias *>())
            cats->Elige();
    });
    p.answers.clear();
    // Yes makes the supplier, No declines its card, so afterwards both the global pointer and the
    // window count must show none.
    p.answers.answer(data::Answer::Yes).answer(data::Answer::No);
    FrmClientes->CrearProveedorClick();
    settle();
    EXPECT_FALSE(FrmProveedores);
    EXPECT_EQ(p.cards(), 0);
}

TEST(SupplierCard, PricesPerSupplierOfAMaterial)
{
    Program p;
    TDMGeneral &dm = p.dm();
    // The material's main supplier becomes 00002, which has no price row yet.
    data::Table &m = *dm.Materiales;
    ASSERT_TRUE(m.locate("CODI", {"HOR000000000001"}));
    m.edit();
    m.fieldByName("CODPROV").setAsString("00002");
    // The price row made for 00002 is expected to take its reference from CODI2, its date from
    // FECHAMOD, and cost and sale price from the material's own 68.5 and 85.
    m.fieldByName("CODI2").setAsString("FN-HA25");
    m.fieldByName("FECHAMOD").setAsDateTime(QDate(2026, 2, 1));
    m.post();
    m.first();

    ASSERT_TRUE(MuestraPreciosProveedor(p.main().MdiArea, dm, "HOR000000000001"));
    settle();
    ASSERT_TRUE(FrmPreusProveedor);
    TFrmPreusProveedor &w = *FrmPreusProveedor;
    EXPECT_EQ(w.windowTitle(), "Precios por Proveedor [HOR000000000001-Hormigón HA-25/B/20/IIa]");
    data::Table &pp = *dm.PreciosProveedor;
    ASSERT_EQ(pp.recordCount(), 2);
    ASSERT_TRUE(pp.locate("CODIPRO", {"00002"}));
    EXPECT_EQ(pp.fieldByName("REFPRO").asString(), "FN-HA25");
    EXPECT_DOUBLE_EQ(pp.fieldByName("PCOST").asFloat(), 68.5);
    EXPECT_DOUBLE_EQ(pp.fieldByName("PVP").asFloat(), 85);
    EXPECT_EQ(pp.fieldByName("DATA").asDate(), QDate(2026, 2, 1));
    EXPECT_EQ(w.NomProveedorLbl->text().trimmed(), "Ferralla Norte, S.L.");
    // Once: a second showing finds it.
    MuestraPreciosProveedor(p.main().MdiArea, dm, "HOR000000000001");
    EXPECT_EQ(pp.recordCount(), 2);

    // The row of 00001: three supplies of 6 units at 10, 20, 30.
    ASSERT_TRUE(pp.locate("CODIPRO", {"00001"}));
    settle();
    // Quantity is 3 × 6 = 18. The sale prices are 15, 25 and 35, and averaged step by step like
    // the costs they give (15 + 25) / 2 = 20, then (20 + 35) / 2 = 27.5.
    EXPECT_EQ(w.TotalUdsLbl->text(), "18,00");
    EXPECT_EQ(w.MedioCosteLbl->text(), "22,50");
    EXPECT_EQ(w.MedioVentaLbl->text(), "27,50");
    EXPECT_EQ(pp.fieldByName("PNETO").asCurrency(), data::Currency::fromDouble(65.075));
    p.shot("precios_por_proveedor");

    // The grid's supplier box: a known code is padded, an unknown one is said and not kept.
    pp.edit();
    pp.fieldByName("CODIPRO").setText("2");
    w.ProveedorGridExit("2");
    EXPECT_EQ(pp.fieldByName("CODIPRO").asString(), "00002");
    w.ProveedorGridExit("99");
    EXPECT_EQ(p.answers.texts().value(0), "El codigo de proveedor no existe");
    EXPECT_EQ(pp.fieldByName("CODIPRO").asString(), "");
    // Gives up the edit, so the price row keeps its code 00001 although the box emptied it.
    pp.cancel();

    // An unknown material is said and the window goes.
    p.answers.clear();
    // The window already open closes as well, so w must not be used after this call.
    MuestraPreciosProveedor(p.main().MdiArea, dm, "NOEXISTE");
    settle();
    EXPECT_EQ(p.answers.texts(), QStringList{"El código de Material NO Existe"});
    EXPECT_FALSE(FrmPreusProveedor);
}
