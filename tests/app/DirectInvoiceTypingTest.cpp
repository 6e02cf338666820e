// The direct invoice typed as a clerk types it, in the real program: keys go to whatever has the
// focus and clicks to what is on screen. The invoice register's "Nueva Factura..." on the
// "Proformas" tab starts a new proforma even while the window shows an issued firm invoice, and
// nothing of the proforma path (issue, "Convertir", "Modificar") touches that firm invoice. The
// line grid keeps what is typed: Down and Enter store the line, Esc offers to save it, a new line
// nothing was typed into goes without a word, the VAT column is a list of its two values, and a
// client's and a works' code are taken as every other window takes them.

#include "ShownProgram.h"
#include "UserInput.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/InvoiceRegister.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {

void ventas(bvtest::TestDataRoot &root)
{
    apptest::fila(root.general(), "Config.DBF",
                  {{"NUMERO", "001"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0}});
    apptest::fila(root.general(), "FPAGO.DBF",
                  {{"CODIGO", "030"}, {"DESC", "Recibo a 30 y 60 días"}, {"NUMVTOS", 2}, {"DIASINI", 30}, {"DIAS", 30}});
    apptest::fila(root.general(), "Clientes.DBF",
                  {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}, {"CIF", "A02123456"}, {"FPAGO", "030"}});
}

// What an invoice stands on in the tables: its kind, lines, client entries and due dates.
struct Guardada {
    bool existe = false;
    QString tipo;
    QStringList lineas;
    int apuntes = 0;
    int vencimientos = 0;
    double base = 0;  // BASIMP
    bool operator==(const Guardada &o) const
    {
        return existe == o.existe && tipo == o.tipo && lineas == o.lineas && apuntes == o.apuntes &&
               vencimientos == o.vencimientos && base == o.base;
    }
};

std::ostream &operator<<(std::ostream &os, const Guardada &g)
{
    return os << (g.existe ? "existe " : "no existe ") << g.tipo.toStdString() << " [" << g.lineas.join('|').toStdString()
              << "] apuntes " << g.apuntes << " vencimientos " << g.vencimientos << " base " << g.base;
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram(ventas) {}
    ~Program()
    {
        for (data::Dataset *ds : dm().Datasets())
            if (ds->editing())
                ds->cancel();
        if (FrmFacturaDirecta && FrmFacturaDirecta->Lineas().editing())
            FrmFacturaDirecta->Lineas().cancel();
        if (FrmFacturaDirecta)
            FrmFacturaDirecta->Tag = -1;   // closed at the end without its questions
    }

    void shot(const QString &nombre)
    {
        settle();
        EXPECT_EQ(main().size(), QSize(1366, 768));
        bvtest::Screenshot(main(), nombre);
    }

    TFrmFacturaDirecta &abre()
    {
        EXPECT_TRUE(main().Acciones->Trigger("FacturaDirecta"));
        settle();
        EXPECT_TRUE(FrmFacturaDirecta);
        return *FrmFacturaDirecta;
    }

    void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { apptest::tecla(key, mods); }
    void teclea(const QString &texto) { apptest::teclea(texto); }
    void clic(QWidget *w, QPoint en = {}) { apptest::clic(w, en); }
    bool menuContextual(QWidget *sobre, const QString &entrada) { return apptest::menuContextual(sobre, entrada); }
    // A click on a box, `texto` typed over what it shows and the box left with Tab.
    void escribe(QLineEdit *caja, const QString &texto)
    {
        clic(caja);
        EXPECT_TRUE(caja->hasFocus());
        tecla(Qt::Key_A, Qt::ControlModifier);
        teclea(texto);
        tecla(Qt::Key_Tab);
    }
    // A click on the cell of `campo` in the current line of the grid.
    void celda(DBGrid *g, const char *campo)
    {
        const int col = g->Model()->ColumnOfField(QLatin1String(campo));
        const int row = std::max(0, g->Model()->CurrentRow());
        ASSERT_GE(col, 0);
        const QRect r = g->visualRect(g->model()->index(row, col));
        clic(g->viewport(), r.center());
    }

    Guardada factura(const QString &serie, const QString &numero)
    {
        Guardada g;
        data::Connection &c = *dm().BravonettaGeneral;
        {
            data::Table f(c, "Facturas.dbf");
            f.open();
            for (f.first(); !f.eof(); f.next())
                if (f["SERIE"].asString().trimmed() == serie && f["NUMFAC"].asString().trimmed() == numero) {
                    g.existe = true;
                    g.tipo = f["TIPFACT"].asString().trimmed();
                    g.base = f["BASIMP"].asFloat();
                }
        }
        {
            data::Table l(c, "DetFraCli.dbf");
            l.open();
            l.setIndexFieldNames("NUMEMP;SERIE;NUMFAC;ORD");
            for (l.first(); !l.eof(); l.next())
                if (l["SERIE"].asString().trimmed() == serie && l["NUMFAC"].asString().trimmed() == numero)
                    g.lineas << l["TEXT"].asString().trimmed() + " " + l["TIPLIN"].asString().trimmed();
        }
        {
            data::Table s(c, "Saldos.dbf");
            s.open();
            for (s.first(); !s.eof(); s.next())
                if (s["SERIE"].asString().trimmed() == serie && s["NUMFACT"].asString().trimmed() == numero)
                    ++g.apuntes;
        }
        data::Table v(c, "Vencimientos.dbf");
        v.open();
        for (v.first(); !v.eof(); v.next())
            if (v["SERIE"].asString().trimmed() == serie && v["NUMFACT"].asString().trimmed() == numero)
                ++g.vencimientos;
        return g;
    }
    int facturas() { return rows("Facturas.dbf"); }
};

const QString kAnyo = QString::number(QDate::currentDate().year());

} // namespace

TEST(DirectInvoiceDocuments, TheProformaPathNeverRewritesNorDeletesAnIssuedFirmInvoice)
{
    Program p;
    TFrmFacturaDirecta &w = p.abre();
    p.escribe(w.CodClienteEdt, "00001");
    ASSERT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    // One line, stored by the issue itself.
    p.clic(w.FacturaGrd);
    p.tecla(Qt::Key_Down);
    ASSERT_EQ(w.Lineas().state(), data::DatasetState::Insert);
    p.celda(w.FacturaGrd, "TEXT");
    p.teclea("Demolición de tabiquería");
    p.tecla(Qt::Key_Tab);
    p.teclea("2");
    p.tecla(Qt::Key_Tab);
    p.teclea("300");
    p.answers.answer(data::Answer::Yes).answer(data::Answer::No);
    p.clic(w.FacturarBtn);
    ASSERT_EQ(p.answers.texts(), (QStringList{"¿ Desea Facturar en Factura en Firme ?", "¿ Desesa Imprimir la Factura ?"}));
    p.answers.clear();
    const Guardada firme = p.factura(kAnyo, "000001");
    ASSERT_TRUE(firme.existe);
    ASSERT_EQ(firme.tipo, "D");
    ASSERT_EQ(firme.lineas, QStringList{"Demolición de tabiquería I"});
    ASSERT_EQ(firme.apuntes, 1);
    ASSERT_EQ(firme.vencimientos, 2);
    ASSERT_EQ(w.FacturarBtn->text(), "Modificar");
    EXPECT_FALSE(w.ConvertirBtn->isVisible()) << "a firm invoice is not converted";

    // The register, "Proformas", "Nueva Factura..." from the list's menu: a new proforma, after
    // the window's question about what it shows.
    ASSERT_TRUE(p.main().Acciones->Trigger("ControldeFacturas"));
    settle();
    ASSERT_TRUE(FrmControlFacturas);
    TFrmControlFacturas &r = *FrmControlFacturas;
    p.clic(r.TabSet, r.TabSet->tabRect(sales::PestanaProformas).center());
    ASSERT_EQ(r.TabSet->currentIndex(), sales::PestanaProformas);
    p.answers.answer(data::Answer::Yes);
    ASSERT_TRUE(p.menuContextual(r.FacturasGrd, "&Nueva Factura..."));
    EXPECT_EQ(p.answers.texts(), QStringList{"¿ Desea crear una nueva factura ?"});
    p.answers.clear();
    ASSERT_TRUE(FrmFacturaDirecta);
    ASSERT_EQ(w.FacturarBtn->text(), "&Facturar") << "the window stayed on the issued firm invoice";
    EXPECT_TRUE(w.ProformaRb->isChecked());
    EXPECT_TRUE(w.ProformaRb->isEnabled());
    EXPECT_EQ(w.SerieEdt->text(), "PROF");
    EXPECT_EQ(w.NumFraEdt->text(), "000001");
    EXPECT_EQ(w.Lineas().recordCount(), 0);
    EXPECT_TRUE(w.CodClienteEdt->text().isEmpty());
    p.shot("factura-directa-proforma-nueva");

    // The proforma typed and issued, then converted and saved: a firm invoice of its own.
    p.escribe(w.CodClienteEdt, "00001");
    p.clic(w.FacturaGrd);
    p.tecla(Qt::Key_Down);
    p.celda(w.FacturaGrd, "TEXT");
    p.teclea("Proyecto de reforma");
    p.tecla(Qt::Key_Tab);
    p.teclea("1");
    p.tecla(Qt::Key_Tab);
    p.teclea("1000");
    p.answers.answer(data::Answer::Yes);
    p.clic(w.FacturarBtn);
    EXPECT_EQ(p.answers.texts(), QStringList{" ¿ Desea Facturar en PROFORMA ?"});
    p.answers.clear();
    EXPECT_EQ(p.factura("PROF", "000001").tipo, "P");
    EXPECT_EQ(p.factura(kAnyo, "000001"), firme);
    ASSERT_TRUE(w.ConvertirBtn->isVisible());
    p.answers.answer(data::Answer::Yes);
    p.clic(w.ConvertirBtn);
    p.answers.answer(data::Answer::Yes).answer(data::Answer::No);
    p.clic(w.FacturarBtn);
    EXPECT_EQ(p.answers.texts(), (QStringList{"¿ Desea convertir la factura proforma en Factura en Firme ?",
                                              "¿ Desea Facturar en Factura en Firme ?", "¿ Desesa Imprimir la Factura ?"}));
    p.answers.clear();

    // The proforma became 000002; 000001 stands as it was issued, with its entry and due dates.
    EXPECT_FALSE(p.factura("PROF", "000001").existe);
    const Guardada convertida = p.factura(kAnyo, "000002");
    EXPECT_EQ(convertida.tipo, "D");
    EXPECT_EQ(convertida.lineas, QStringList{"Proyecto de reforma I"});
    EXPECT_EQ(convertida.apuntes, 1);
    EXPECT_EQ(p.factura(kAnyo, "000001"), firme);
    EXPECT_EQ(p.facturas(), 2);
}

TEST(DirectInvoiceDocuments, TheLineGridKeepsWhatIsTypedAndAsksBeforeDroppingIt)
{
    Program p;
    TFrmFacturaDirecta &w = p.abre();
    data::MemTable &l = w.Lineas();

    // Codes typed without their zeros and without the works' bar, as every other window takes them.
    p.escribe(w.CodClienteEdt, "1");
    EXPECT_EQ(w.CodClienteEdt->text(), "00001");
    EXPECT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    p.escribe(w.BuscaObras, "0012026");
    EXPECT_EQ(w.BuscaObras->text(), "001/2026");
    EXPECT_EQ(w.NombreObraLbl->text(), "Casa de campo");
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

    // Down on a line being typed stores it and starts the next one.
    p.clic(w.FacturaGrd);
    p.tecla(Qt::Key_Down);
    ASSERT_EQ(l.state(), data::DatasetState::Insert);
    p.celda(w.FacturaGrd, "TEXT");
    p.teclea("Demolición de tabiquería");
    p.tecla(Qt::Key_Tab);
    p.teclea("2");
    p.tecla(Qt::Key_Tab);
    p.teclea("300");
    p.tecla(Qt::Key_Down);
    EXPECT_EQ(w.SumConceptos->text(), "600,00") << "Down did not store the line";
    ASSERT_EQ(l.state(), data::DatasetState::Insert) << "Down after the last line starts a new one";

    // Enter stores the line being typed, what its open cell shows included.
    p.celda(w.FacturaGrd, "TEXT");
    p.teclea("Alicatado");
    p.tecla(Qt::Key_Tab);
    p.teclea("4");
    p.tecla(Qt::Key_Tab);
    p.teclea("100");
    p.tecla(Qt::Key_Return);
    EXPECT_FALSE(l.editing()) << "Enter did not store the line";
    EXPECT_EQ(l.recordCount(), 2);
    EXPECT_EQ(w.SumConceptos->text(), "1.000,00");

    // Esc on a half-typed line asks; No drops it, Yes keeps it. The window stays either way.
    const QStringList pregunta{"La línea de la factura tiene cambios sin guardar.\n¿ Desea Guardar los cambios ?"};
    for (const data::Answer a : {data::Answer::No, data::Answer::Yes}) {
        p.tecla(Qt::Key_Down);
        ASSERT_EQ(l.state(), data::DatasetState::Insert);
        p.celda(w.FacturaGrd, "TEXT");
        p.teclea("Tasas municipales");
        if (a == data::Answer::Yes) {
            p.tecla(Qt::Key_Tab);
            p.teclea("1");
            p.tecla(Qt::Key_Tab);
            p.teclea("50");
        }
        p.answers.answer(a);
        p.tecla(Qt::Key_Escape);
        EXPECT_EQ(p.answers.texts(), pregunta);
        p.answers.clear();
        ASSERT_TRUE(FrmFacturaDirecta);
        EXPECT_FALSE(l.editing());
        EXPECT_EQ(l.recordCount(), a == data::Answer::Yes ? 3 : 2);
    }
    EXPECT_EQ(w.SumConceptos->text(), "1.050,00");

    // The VAT column is its list of two: a digit does nothing, a letter picks its value.
    p.celda(w.FacturaGrd, "TIPOLINEA");
    p.teclea("2");
    auto *lista = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_TRUE(lista);
    EXPECT_FALSE(lista->isEditable());
    EXPECT_EQ(lista->currentText(), "Aplicar IVA");
    // The list seeks what is typed within a moment as one word ("2E"): the letter comes after
    // a pause, as a user's would.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    p.teclea("E");
    EXPECT_EQ(lista->currentText(), "Exenta IVA");
    p.tecla(Qt::Key_Return);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_FALSE(l.editing());
    EXPECT_EQ(l["TIPLIN"].asString(), "S");
    EXPECT_EQ(w.SumConceptos->text(), "1.000,00");
    EXPECT_EQ(w.BaseExentaLbl->text(), "50,00");

    // Insert then Esc leaves no blank line behind, without a question; a line inserted and
    // typed goes before the current one.
    p.tecla(Qt::Key_Insert);
    ASSERT_EQ(l.state(), data::DatasetState::Insert);
    p.tecla(Qt::Key_Escape);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_FALSE(l.editing());
    EXPECT_EQ(l.recordCount(), 3);
    ASSERT_TRUE(FrmFacturaDirecta);
    p.tecla(Qt::Key_Insert);
    p.celda(w.FacturaGrd, "TEXT");
    p.teclea("Desplazamiento");
    p.tecla(Qt::Key_Return);
    EXPECT_EQ(l.recordCount(), 4);
    p.shot("factura-directa-lineas-tecleadas");

    // Issued: the lines stored in the order they show.
    p.answers.answer(data::Answer::Yes).answer(data::Answer::No);
    p.clic(w.FacturarBtn);
    EXPECT_EQ(p.answers.texts(), (QStringList{"¿ Desea Facturar en Factura en Firme ?", "¿ Desesa Imprimir la Factura ?"}));
    const Guardada f = p.factura(kAnyo, "000001");
    EXPECT_EQ(f.lineas, (QStringList{"Demolición de tabiquería I", "Alicatado I", "Desplazamiento I", "Tasas municipales S"}));
}
