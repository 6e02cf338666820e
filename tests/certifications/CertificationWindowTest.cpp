// The certification window in the real program: a works with a budget imported from a FIEBDC
// sample, opened through "&Confeccionar Certificación..." and the navigator's
// "Certificaciones"; the first build of the certification, the caption with the number of the
// certification prepared, the rows shown per node kind and the footers; the quantity entry by
// quantity, by percentage and by measurement lines; items and chapters of the certification
// only, and the tree edits with their refusals.

#include "../app/ReadyFirm.h"
#include "../app/PrintedPages.h"
#include "../app/RunningProgram.h"
#include "../app/UserInput.h"
#include "support/Screenshot.h"
#include "works/ui/budget/TFrmPresup.h"
#include "../works/ModalScript.h"

#include "certifications/EdicionCertificacion.h"
#include "certifications/EntradaCertificacion.h"
#include "certifications/ui/TFrmCertific.h"
#include "certifications/ui/TFrmEntradaCert.h"
#include "certifications/ui/TImpCertificFrame.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmVerNotas.h"
#include "widgets/DBMemo.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "works/PriceBase.h"
#include "works/ui/TFrmBuscaPartidas.h"
#include "works/ui/TFrmPastePartidas.h"
#include "core/ui/TFrmSMICalc.h"
#include "widgets/TEditorNum.h"
#include "works/FiebdcImport.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TOutlook.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTreeWidgetItemIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString s(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString();
}
double n(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asFloat();
}

// The budget's first item: the worked examples need its budget quantity at 250.
struct Partida {
    QString master, subcap;
    double orden = 0;
};

class CertWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        program = std::make_unique<RunningProgram>(answers, [this](bvtest::TestDataRoot &root) { prepara(root.path() + "/Casa"); });
        StartUpSession &session = program->session;
        ASSERT_TRUE(session.main);
        data::Dataset &obras = *session.general->Obras;
        auto newRecord = obras.onNewRecord;
        obras.onNewRecord = nullptr;
        obras.append();
        obras.fieldByName("NUMP").setAsString("001/2026");
        obras.fieldByName("UBICACION").setAsString("Casa");
        obras.fieldByName("DENOM").setAsString("Casa de campo");
        obras.post();
        obras.onNewRecord = newRecord;
        session.general->ObrasAux->refresh();
        session.general->ObraActual = "001/2026";
        // One certification report in the catalogue.
        data::Table &inf = *session.general->InfControl;
        inf.append();
        inf.fieldByName("TIPO").setAsInteger(1);
        inf.fieldByName("NOMBRE").setAsString("Certificación a Origen");
        inf.fieldByName("INFORME").setAsString("CertOrigen.frf");
        inf.post();
        // The start-up asks to set the company's VAT rates (none yet): not now.
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        saved = works::EligeCarpetaObra;
        works::EligeCarpetaObra = [] { return QStringLiteral("Casa"); };
        savedBusca = works::BuscaObrasAbrir;
        works::BuscaObrasAbrir = nullptr;
    }
    void TearDown() override
    {
        works::EligeCarpetaObra = saved;
        works::BuscaObrasAbrir = savedBusca;
        program.reset();
        settle();
    }

    void prepara(const QString &folder)
    {
        {
            data::Connection obra(folder);
            works::FiebdcImportTables t(obra);
            t.open();
            works::FiebdcImportOptions options;
            imported = works::ImportaFicheroFIEBDC(t, "001/2026",
                                                   QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_carreteras-full.bc3"), options);
            t.close();
        }
        data::Connection con(folder);
        data::Table p(con, "CODPRE.DBF");
        p.setIndexFieldNames("NUMPRE;MASTER;NIVEL;ORDEN");
        p.open();
        for (p.first(); !p.eof(); p.next())
            if (p.fieldByName("NIVEL").asInteger() == 9) {
                p.edit();
                p.fieldByName("CANT").setAsFloat(250);
                p.post();
                primera = {s(p, "MASTER"), s(p, "SUBCAP"), n(p, "ORDEN")};
                break;
            }
    }

    TFrmCertific *abre()
    {
        TFrmMain &main = program->main();
        main.resize(1366, 768);
        main.show();
        settle();
        EXPECT_TRUE(main.Acciones->Trigger("AcAbrir"));
        settle();
        EXPECT_TRUE(main.Acciones->Find("ConfeccionarCertificacion")->isEnabled());
        EXPECT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
        settle();
        TFrmCertific *w = FrmCertific.data();
        if (w)
            w->RespondeNombre = [this](const QString &, QString &answer) {
                answer = nombre;
                return true;
            };
        return w;
    }

    QTreeWidgetItem *busca(QTreeWidgetItem *padre, const std::function<bool(QTreeWidgetItem *)> &cond)
    {
        for (int i = 0; i < padre->childCount(); ++i) {
            QTreeWidgetItem *c = padre->child(i);
            if (cond(c))
                return c;
            if (QTreeWidgetItem *d = busca(c, cond))
                return d;
        }
        return nullptr;
    }
    QTreeWidgetItem *nodoImagen(TFrmCertific *w, int imagen)
    {
        return busca(w->EstructuraTree->topLevelItem(0), [imagen](QTreeWidgetItem *c) { return TFrmCertific::ImagenNodo(c) == imagen; });
    }
    QTreeWidgetItem *nodoRegistro(TFrmCertific *w, uint32_t recno) { return w->NodoDeRegistro(recno); }

    // A click on `node` of the tree, as a user picks it.
    void selecciona(TFrmCertific *w, QTreeWidgetItem *node) { apptest::nodo(w->EstructuraTree, node); }
    // The entry `entrada` of the tree's menu, opened with a right click on `node`.
    bool menuArbol(TFrmCertific *w, QTreeWidgetItem *node, const QString &entrada)
    {
        w->EstructuraTree->scrollToItem(node);
        return apptest::menuContextual(w->EstructuraTree->viewport(), entrada, w->EstructuraTree->visualItemRect(node).center());
    }
    // The name of the row the window has just started typed into its cell of the items grid,
    // and the row saved with the main window's Save.
    void nombraFilaNueva(TFrmCertific *w, const QString &nombre)
    {
        apptest::celda(w->PartidasCertGrid, "DENOMPRE");
        apptest::teclea(nombre);
        apptest::tecla(Qt::Key_Return);
        apptest::pulsa(apptest::barraNavegacion(program->main()).AcGuardar);
        EXPECT_FALSE(w->DMObra()->Certific->editing());
    }

    // The item of CODCERT with that MASTER and SUBCAP on Certific, shown through its node.
    void vaAPartida(TFrmCertific *w, const Partida &p)
    {
        data::Table c(*w->DMObra()->DBObra, "CODCERT.DBF");
        c.open();
        ASSERT_TRUE(c.locate("MASTER;SUBCAP", {p.master, p.subcap}));
        QTreeWidgetItem *node = w->NodoDeRegistro(c.recNo());
        ASSERT_TRUE(node);
        selecciona(w, node);
        ASSERT_EQ(s(*w->DMObra()->Certific, "SUBCAP"), p.subcap);
    }

    // The quantity dialog, opened with a double click on the current item's certified quantity,
    // `llena` filling it before "Aceptar" is clicked.
    void entrada(TFrmCertific *w, const std::function<void(TFrmEntradaCert &)> &llena)
    {
        workstest::ModalScript script;
        bool visto = false;
        script.then([&](QWidget &dlg) {
            auto *d = qobject_cast<TFrmEntradaCert *>(&dlg);
            ASSERT_TRUE(d);
            visto = true;
            llena(*d);
            apptest::clic(d->AceptarBtn);
        });
        DBGrid *g = w->PartidasCertGrid;
        const int col = g->Model()->ColumnOfField("CANTCERT");
        ASSERT_GE(col, 0);
        const QModelIndex celda = g->Model()->index(std::max(0, g->Model()->CurrentRow()), col);
        g->scrollTo(celda);
        apptest::dobleClic(g->viewport(), g->visualRect(celda).center());
        EXPECT_TRUE(visto);
    }

    // Marks certification `numcert` of budget 0001 issued, as the issue does.
    void emite(TFrmCertific *w, int numcert)
    {
        data::Table t(*w->DMObra()->DBObra, "TabCert.dbf");
        t.open();
        t.append();
        t.fieldByName("NOBRA").setAsString("001/2026");
        t.fieldByName("NUMPRE").setAsString(imported.numPre);
        t.fieldByName("NUMCERT").setAsInteger(numcert);
        t.fieldByName("EMIT").setAsBoolean(true);
        t.post();
    }

    std::map<int, double> cantidades(TFrmCertific *w, const Partida &p)
    {
        std::map<int, double> out;
        data::Table r(*w->DMObra()->DBObra, "RESCERT.dbf");
        r.open();
        for (r.first(); !r.eof(); r.next())
            if (s(r, "MASTER") == p.master && s(r, "SUBCAP") == p.subcap)
                out[r.fieldByName("NUMCERT").asInteger()] = n(r, "CANT");
        return out;
    }

    double cantcert(TFrmCertific *w, const Partida &p)
    {
        data::Table c(*w->DMObra()->DBObra, "CODCERT.DBF");
        c.open();
        EXPECT_TRUE(c.locate("MASTER;SUBCAP", {p.master, p.subcap}));
        return n(c, "CANTCERT");
    }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
    works::FiebdcImportResult imported;
    Partida primera;
    QString nombre = QStringLiteral("Certificación reformada");
    std::function<QString()> saved;
    std::function<bool()> savedBusca;
};

} // namespace

TEST_F(CertWindow, FirstBuildCaptionFiltersAndFooters)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    ASSERT_TRUE(obra);
    EXPECT_EQ(w->windowTitle(), "Certificación a Origen [" + obra->objectName() + "] [Certificacion Numero 1]");
    EXPECT_EQ(w->PageControl->tabText(0), "&Partidas");
    EXPECT_EQ(w->PageControl->tabText(1), "&Descomposición");

    // The first build copied every budget row: chapters certified as 1, items with nothing.
    int filasPresup = 0;
    {
        data::Table p(*obra->DBObra, "CODPRE.DBF");
        p.open();
        filasPresup = p.recordCount();
    }
    data::Table cert(*obra->DBObra, "CODCERT.DBF");
    cert.open();
    EXPECT_EQ(cert.recordCount(), filasPresup);
    for (cert.first(); !cert.eof(); cert.next()) {
        if (cert.fieldByName("NIVEL").asInteger() < 9)
            EXPECT_DOUBLE_EQ(n(cert, "CANTCERT"), 1) << s(cert, "CODIGO").toStdString();
        else
            EXPECT_DOUBLE_EQ(n(cert, "CANTCERT"), 0);
    }

    // One budget root, open; first-level chapters "NNN - name"; items by name.
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    QTreeWidgetItem *raiz = w->EstructuraTree->topLevelItem(0);
    EXPECT_TRUE(raiz->text(0).startsWith(imported.numPre + " - "));
    EXPECT_TRUE(raiz->isExpanded());
    ASSERT_GT(raiz->childCount(), 0);
    EXPECT_TRUE(raiz->child(0)->text(0).startsWith("001 - "));
    QTreeWidgetItem *item = nodoImagen(w, 2);
    ASSERT_TRUE(item);

    // The root lists its first-level chapters, without quantities; the budget amount is the import's.
    selecciona(w, raiz);
    data::Table &c = *obra->Certific;
    ASSERT_GT(c.recordCount(), 0);
    for (c.first(); !c.eof(); c.next())
        EXPECT_EQ(c.fieldByName("NIVEL").asInteger(), 1);
    DatasetModel *m = w->PartidasCertGrid->Model();
    EXPECT_LT(m->ColumnOfField("CANTCERT"), 0);
    EXPECT_GE(m->ColumnOfField("TOTPRESUP"), 0);
    EXPECT_EQ(w->TituloSelecLbl->text(), raiz->text(0));
    // The import's total, with the first item's budget quantity at 250 now.
    EXPECT_GT(w->TotalPresSel, imported.importedTotal / 2);
    const double totalRaiz = w->TotalPresSel;
    EXPECT_EQ(m->FooterText(m->ColumnOfField("TOTPRESUP")), data::FormatFloat("###,###,##0.00", w->TotalPresSel));
    EXPECT_EQ(m->FooterText(m->ColumnOfField("TOTAL")), data::FormatFloat("###,###,##0.00", 0));
    EXPECT_EQ(m->FooterText(m->ColumnOfField("POREJEC")), data::FormatFloat("###,##0.00", 0));
    EXPECT_FALSE(w->PageControl->isTabVisible(1));

    // A chapter lists the rows under it; its quantities show when it lists items.
    QTreeWidgetItem *capitulo = item->parent();
    ASSERT_TRUE(capitulo);
    selecciona(w, capitulo);
    data::Table ptr(*obra->DBObra, "CODCERT.DBF");
    ptr.open();
    ptr.gotoBookmark(TFrmCertific::RegistroNodo(capitulo));
    const QString codigo = s(ptr, "CODIGO");
    ASSERT_GT(c.recordCount(), 0);
    for (c.first(); !c.eof(); c.next())
        EXPECT_EQ(s(c, "MASTER"), codigo);
    EXPECT_GE(m->ColumnOfField("CANTCERT"), 0);
    EXPECT_TRUE(w->PageControl->isTabVisible(1));
    EXPECT_EQ(certifications::Estado(*obra).CodigoPadre, codigo);
    EXPECT_GT(w->TotalPresSel, 0);
    EXPECT_LT(w->TotalPresSel, totalRaiz);

    // An item: its sibling items, the description and quantities pages; a budget item is read-only.
    selecciona(w, item);
    EXPECT_EQ(c.recNo(), TFrmCertific::RegistroNodo(item));
    for (c.first(); !c.eof(); c.next())
        EXPECT_EQ(c.fieldByName("NIVEL").asInteger(), 9);
    EXPECT_EQ(w->EstadoPresup, "C");
    EXPECT_TRUE(w->PartidasCertGrid->ReadOnly());
    EXPECT_TRUE(w->TextosControl->isTabVisible(1));
    EXPECT_EQ(w->NivelNuevo(), 9);

    // The caption follows the certifications of the budget: 1 issued and 2 open -> 2.
    emite(w, 1);
    {
        data::Table t(*obra->DBObra, "TabCert.dbf");
        t.open();
        t.append();
        t.fieldByName("NUMPRE").setAsString(imported.numPre);
        t.fieldByName("NUMCERT").setAsInteger(2);
        t.fieldByName("EMIT").setAsBoolean(false);
        t.post();
    }
    selecciona(w, raiz);
    EXPECT_EQ(w->NumCertActual, 2);
    EXPECT_TRUE(w->windowTitle().endsWith(" [Certificacion Numero 2]"));

    // The print menu lists the catalogue's certification reports; their options dialog offers
    // the certifications there are, and its preview runs the report.
    ASSERT_FALSE(w->ImprimirMenu->actions().isEmpty());
    bool dialogo = false;
    apptest::Impresos impresos;
    workstest::ModalScript opciones;
    opciones.then([&](QWidget &dlg) {
        dialogo = true;
        auto *frame = dlg.findChild<TImpCertificFrame *>();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->NumCertEdt->maximum(), 2);
        EXPECT_EQ(frame->NumCertEdt->value(), 2);
        EXPECT_EQ(frame->NomInformeLbl->text(), " " + w->ImprimirMenu->actions().first()->text());
        auto *imprimir = dlg.findChild<QPushButton *>("ImpBtn");
        ASSERT_TRUE(imprimir);
        EXPECT_TRUE(imprimir->isEnabled());
        auto *previa = dlg.findChild<QPushButton *>("PrevBtn");
        ASSERT_TRUE(previa);
        apptest::clic(previa);
    });
    ASSERT_TRUE(apptest::menuDeBoton(apptest::barraNavegacion(program->main()).ImprimirBtn,
                                     w->ImprimirMenu->actions().first()->text()));
    EXPECT_TRUE(dialogo);
    ASSERT_EQ(impresos.cuantos(), 1) << answers.texts().join("|").toStdString();
    EXPECT_FALSE(impresos.ultimo().paginas.isEmpty());

    // The window at the program's size, looked at.
    selecciona(w, capitulo);
    settle();
    program->main().grab().save(QDir::tempPath() + "/certificacion_ventana.png");

    // The navigator's "Certificaciones" brings the same window forward; a new one after closing.
    TFrmDatos *nav = works::NavegadorEnCurso();
    ASSERT_TRUE(nav);
    ASSERT_GE(nav->Outlook1->Icons().size(), 3);
    auto certificaciones = [&] {
        apptest::alFrente(nav);
        apptest::clic(nav->Outlook1->Icons()[2]);
    };
    certificaciones();
    EXPECT_EQ(FrmCertific.data(), w);
    w->close();
    settle();
    EXPECT_FALSE(FrmCertific);
    certificaciones();
    ASSERT_TRUE(FrmCertific);
    EXPECT_TRUE(FrmCertific->windowTitle().endsWith(" [Certificacion Numero 2]"));
}

TEST_F(CertWindow, EntryByQuantityPercentageAndMeasurementLines)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();

    // Certification 1: 40 % of 250 is 100.
    vaAPartida(w, primera);
    EXPECT_DOUBLE_EQ(n(*obra->Certific, "CANTPRE"), 250);
    entrada(w, [](TFrmEntradaCert &d) {
        EXPECT_EQ(d.NumCertEdt->text(), "1");
        EXPECT_FALSE(d.PreciosGrp->isVisibleTo(&d));   // an item of the budget: quantity only
        if (!d.PorcentBtn->isChecked())
            apptest::clic(d.PorcentBtn);
        apptest::escribe(d.PorcentEdt, "40");
        EXPECT_DOUBLE_EQ(d.MedicionEdt->Value(), 100);
    });
    EXPECT_DOUBLE_EQ(cantcert(w, primera), 100);
    EXPECT_EQ(cantidades(w, primera), (std::map<int, double>{{1, 100}}));
    EXPECT_TRUE(obra->Certific->fieldByName("PORC").asBoolean());
    // The footers follow the new certified amount, summed from the rows.
    const double total = w->TotalCertSel;
    EXPECT_NEAR(total, 100 * n(*obra->Certific, "TOTPREU"), 0.01);

    // Certification 2 typed: 60.
    emite(w, 1);
    vaAPartida(w, primera);
    entrada(w, [](TFrmEntradaCert &d) {
        EXPECT_EQ(d.NumCertEdt->text(), "2");
        ASSERT_EQ(d.DetalleGrd->rowCount(), 2);
        if (d.PorcentBtn->isChecked())
            apptest::clic(d.PorcentBtn);
        apptest::escribe(d.MedicionEdt, "60");
    });
    EXPECT_DOUBLE_EQ(cantcert(w, primera), 160);

    // Certification 3: 80 % of 250 after 100 + 60 is 40.
    emite(w, 2);
    vaAPartida(w, primera);
    entrada(w, [](TFrmEntradaCert &d) {
        EXPECT_EQ(d.NumCertEdt->text(), "3");
        if (!d.PorcentBtn->isChecked())
            apptest::clic(d.PorcentBtn);
        apptest::escribe(d.PorcentEdt, "80");
        EXPECT_DOUBLE_EQ(d.MedicionEdt->Value(), 40);
        EXPECT_EQ(d.TotOrigenLbl->text(), data::FormatFloat(",0.00", 200));
    });
    EXPECT_DOUBLE_EQ(cantcert(w, primera), 200);
    EXPECT_EQ(cantidades(w, primera), (std::map<int, double>{{1, 100}, {2, 60}, {3, 40}}));
    // The quantities tab shows them.
    apptest::pestana(w->TextosControl, w->TextosControl->widget(1));
    EXPECT_EQ(obra->ResCert->recordCount(), 3);

    // A share typed in "% CERT." of certification 3: 20 % of 250 is 50.
    DBGrid *g = w->CantCertGrid;
    const int col = g->Model()->ColumnOfField("PORCERT");
    ASSERT_GE(col, 0);
    obra->ResCert->last();
    settle();
    ASSERT_EQ(obra->ResCert->fieldByName("NUMCERT").asInteger(), 3);
    apptest::celda(g, "PORCERT");
    apptest::teclea("2");
    ASSERT_TRUE(qobject_cast<QLineEdit *>(g->OpenEditor())) << "the share can be typed for an item of the budget";
    apptest::teclea("0");
    apptest::tecla(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(obra->ResCert->fieldByName("CANT").asFloat(), 50);
    obra->ResCert->post();
    settle();
    EXPECT_DOUBLE_EQ(cantcert(w, primera), 210);
}

TEST_F(CertWindow, MeasurementLinesOfAFirstCertificationGoToNumberOne)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    vaAPartida(w, primera);

    // Nothing certified yet: the lines typed belong to certification 1, never 0.
    {
        certifications::EntradaCertificacion e(*obra);
        EXPECT_EQ(e.NumeroDetallada(), 1);
    }
    workstest::ModalScript script;
    script.then([&](QWidget &dlg) {
              auto *d = qobject_cast<TFrmEntradaCert *>(&dlg);
              ASSERT_TRUE(d);
              // Ctrl+F10 on the quantity: the calculator's result comes back as if typed.
              apptest::clic(d->MedicionEdt);
              apptest::tecla(Qt::Key_F10, Qt::ControlModifier);
              EXPECT_DOUBLE_EQ(d->MedicionEdt->Value(), 7);
              apptest::clic(d->MedDetBtn);
              // Back from the lines: the quantity is theirs and can no longer be typed.
              EXPECT_DOUBLE_EQ(d->MedicionEdt->Value(), 6 + 4);
              EXPECT_FALSE(d->MedicionEdt->isEnabled());
              EXPECT_FALSE(d->PorcentBtn->isEnabled());
              EXPECT_TRUE(d->BorrarMedBtn->isEnabled());
              apptest::clic(d->AceptarBtn);
          })
        .then([&](QWidget &dlg) {
            auto *c = qobject_cast<TFrmSMICalc *>(&dlg);
            ASSERT_TRUE(c);
            c->TypeKey(QLatin1Char('7'));
            c->accept();
        })
        .then([&](QWidget &dlg) {
            auto *m = qobject_cast<TFrmMediCert *>(&dlg);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->windowTitle(), "Medición Detallada de la Certificación");
            data::Table &med = *obra->Medicert;
            for (auto [cant, d1, d2] : {std::tuple{2.0, 3.0, 0.0}, std::tuple{1.0, 2.0, 2.0}}) {
                med.append();
                med.fieldByName("DESC").setAsString("Tramo");
                med.fieldByName("CANT").setAsFloat(cant);
                med.fieldByName("MED1").setAsFloat(d1);
                med.fieldByName("MED2").setAsFloat(d2);
                med.post();
            }
            // "&Copiar": the marked lines as text, cells ended by tabs and lines by "\r".
            m->MedicionesDetGrid->Model()->SelectAll();
            m->Copiar->trigger();
            const QStringList copiadas = QApplication::clipboard()->text().split('\r', Qt::SkipEmptyParts);
            ASSERT_EQ(copiadas.size(), 2);
            EXPECT_TRUE(copiadas[0].contains("\tTramo\t")) << copiadas[0].toStdString();
            EXPECT_TRUE(copiadas[0].endsWith('\t'));
            // The budget's lines show their number, total and subtotal as in the budget window.
            QStringList titulos;
            for (int i = 0; i < m->MedDetPresupGrid->Model()->columnCount(); ++i)
                titulos << m->MedDetPresupGrid->Model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_EQ(titulos, (QStringList{"NUM", "DESCRIPCION", "UNIDADES", "LONGITUD", "ANCHURA", "ALTURA", "TOTAL", "SUBTOTAL"}));
            m->grab().save(QDir::tempPath() + "/certificacion_medicion.png");
            apptest::clic(m->AceptarBtn);
        });
    DBGrid *g = w->PartidasCertGrid;
    const QModelIndex cantidad = g->Model()->index(std::max(0, g->Model()->CurrentRow()), g->Model()->ColumnOfField("CANTCERT"));
    g->scrollTo(cantidad);
    apptest::dobleClic(g->viewport(), g->visualRect(cantidad).center());
    EXPECT_EQ(script.seen(), 3);
    EXPECT_DOUBLE_EQ(cantcert(w, primera), 10);
    EXPECT_EQ(cantidades(w, primera), (std::map<int, double>{{1, 10}}));
    data::Table med(*obra->DBObra, "MEDICERT.DBF");
    med.open();
    ASSERT_EQ(med.recordCount(), 2);
    for (med.first(); !med.eof(); med.next())
        EXPECT_EQ(med.fieldByName("NUMCERT").asInteger(), 1);
}

TEST_F(CertWindow, ItemsAndChaptersOfTheCertificationAndTheirRefusals)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *raiz = w->EstructuraTree->topLevelItem(0);
    const QString numpre = raiz->text(0).left(4);

    // Rows of the budget cannot go: the root, a chapter, an item.
    selecciona(w, raiz);
    answers.clear();
    ASSERT_TRUE(menuArbol(w, raiz, "Borrar..."));
    EXPECT_EQ(answers.texts().value(0), "No se puede borrar la Certificación si existe en el Presupuesto. ");
    QTreeWidgetItem *item = nodoImagen(w, 2);
    QTreeWidgetItem *capitulo = item->parent();
    selecciona(w, capitulo);
    answers.clear();
    ASSERT_TRUE(menuArbol(w, capitulo, "Borrar..."));
    EXPECT_EQ(answers.texts().value(0), "No se puede borrar de la Certificación un capítulo creado en el Presupuesto. ");
    EXPECT_EQ(answers.entries().at(0).caption, "Error de Certificación");
    selecciona(w, item);
    answers.clear();
    // Through the main window's Delete button, which is this window's deletion while it is active;
    // its New button drops the window's own menu.
    ASSERT_TRUE(program->main().Acciones->Trigger("AcBorrarRegistre"));
    EXPECT_TRUE(answers.texts().value(0).startsWith("No se puede borrar la partida de la Certificación. Existe en Presupuesto."));
    ASSERT_TRUE(program->main().Acciones->Trigger("AcNuevo"));
    QApplication::processEvents();
    EXPECT_TRUE(w->NuevoBtnMenu->isVisible());
    w->NuevoBtnMenu->hide();
    EXPECT_EQ(obra->Certific->state(), data::DatasetState::Browse);

    // A chapter of the certification only, under the root; a sub-chapter; an item with quantities.
    selecciona(w, raiz);
    const int antes = raiz->childCount();
    ASSERT_TRUE(menuArbol(w, raiz, "&Nuevo Capítulo..."));
    nombraFilaNueva(w, "Obras adicionales");
    EXPECT_EQ(raiz->childCount(), antes + 1);
    const uint32_t recCap = obra->Certific->recNo();
    const QString codCap = s(*obra->Certific, "CODIGO");
    QTreeWidgetItem *nuevo = w->NodoDeRegistro(recCap);
    ASSERT_TRUE(nuevo);
    selecciona(w, nuevo);
    ASSERT_TRUE(menuArbol(w, nuevo, "&Nuevo Capítulo..."));
    nombraFilaNueva(w, "Muros");
    const uint32_t recSub = obra->Certific->recNo();
    EXPECT_EQ(s(*obra->Certific, "CODIGO"), codCap + ".001");
    ASSERT_TRUE(w->NodoDeRegistro(recSub));
    selecciona(w, w->NodoDeRegistro(recSub));
    ASSERT_TRUE(menuArbol(w, w->NodoDeRegistro(recSub), "&Nueva Partida..."));
    nombraFilaNueva(w, "Muro de contención");
    const Partida extra{s(*obra->Certific, "MASTER"), s(*obra->Certific, "SUBCAP"), n(*obra->Certific, "ORDEN")};
    EXPECT_EQ(extra.master, codCap + ".001");
    EXPECT_TRUE(obra->Certific->fieldByName("EXTRA").asBoolean());
    ASSERT_TRUE(w->NodoDeRegistro(obra->Certific->recNo()));
    selecciona(w, w->NodoDeRegistro(obra->Certific->recNo()));
    EXPECT_FALSE(w->PartidasCertGrid->ReadOnly());   // an item of the certification only is edited here
    // Its prices come from the dialog: 3 units at 10.
    entrada(w, [](TFrmEntradaCert &d) {
        EXPECT_TRUE(d.PreciosGrp->isVisibleTo(&d));
        apptest::escribe(d.PrecioUnitEdt, "10");
        apptest::escribe(d.MedicionEdt, "3");
    });
    EXPECT_DOUBLE_EQ(cantcert(w, extra), 3);
    {
        data::Table c(*obra->DBObra, "CODCERT.DBF");
        c.open();
        ASSERT_TRUE(c.locate("MASTER;SUBCAP", {extra.master, extra.subcap}));
        EXPECT_DOUBLE_EQ(n(c, "PREMOB"), 10);
    }

    // Its decomposition is its own: the first line comes when the grid is entered, typed as
    // labour, and the item's price follows its lines.
    EXPECT_FALSE(w->DescompCertGrid->ReadOnly());
    apptest::alaVista(w->DescompCertGrid);
    // Turning to the page stores nothing: no line of the item is in the file yet.
    {
        data::Table lineas(*obra->DBObra, "DESCOMP.dbf");
        lineas.open();
        for (lineas.first(); !lineas.eof(); lineas.next())
            EXPECT_FALSE(s(lineas, "MASTER") == extra.master && s(lineas, "SUBCAP") == extra.subcap)
                << "a blank line stored: \"" << s(lineas, "DESCLINEA").toStdString() << "\"";
    }
    apptest::clic(w->DescompCertGrid->viewport(), QPoint(8, 8));
    data::Table &d = *obra->DescompCert;
    ASSERT_EQ(d.state(), data::DatasetState::Insert);
    apptest::celda(w->DescompCertGrid, "DESCLINEA");
    apptest::teclea("Oficial de primera");
    apptest::celda(w->DescompCertGrid, "PRECIO");
    apptest::teclea("12,5");
    apptest::tecla(Qt::Key_Return);
    // Back to the items page: the line typed is stored, and the item's price follows it.
    apptest::pestana(w->PageControl, w->PageControl->widget(0));
    EXPECT_FALSE(d.editing());
    EXPECT_DOUBLE_EQ(n(*obra->Certific, "PREMOB"), 12.5);
    // Its kind from the lines grid's menu.
    apptest::pestana(w->PageControl, w->PageControl->widget(1));
    ASSERT_EQ(d.recordCount(), 1);
    ASSERT_TRUE(apptest::menuContextual(w->DescompCertGrid->viewport(), "Mano de Obra...", QPoint(8, 8)));
    EXPECT_EQ(s(d, "TIPO"), "0");
    EXPECT_DOUBLE_EQ(n(*obra->Certific, "PREMOB"), 12.5);

    // F3 on its code: an item of the price base gives code, texts and prices; its lines are
    // refused, the item has its own.
    {
        TDMGeneral &g = *DMGeneral;   // the program wired its price base
        g.DBCapitulos->append();
        g.DBCapitulos->fieldByName("CAP").setAsString("01");
        g.DBCapitulos->fieldByName("DESCAP").setAsString("Albañilería");
        g.DBCapitulos->post();
        g.DBPartidas->append();
        g.DBPartidas->fieldByName("CODIGO").setAsString("A01");
        g.DBPartidas->fieldByName("DENOMPRE").setAsString("Tabique de ladrillo");
        g.DBPartidas->fieldByName("DESC1").setAsString("Tabique de ladrillo hueco doble");
        g.DBPartidas->post();
        g.DBDescomp->append();
        g.DBDescomp->fieldByName("DESCLINEA").setAsString("Ladrillo");
        g.DBDescomp->fieldByName("CANT").setAsFloat(1);
        g.DBDescomp->fieldByName("FACTOR").setAsFloat(1);
        g.DBDescomp->fieldByName("PRECIO").setAsFloat(7.25);
        g.DBDescomp->post();
    }
    ASSERT_TRUE(obra->Certific->locate("MASTER;SUBCAP", {extra.master, extra.subcap}));
    apptest::alaVista(w->PartidasCertGrid);
    apptest::celda(w->PartidasCertGrid, "CODIGO");
    ASSERT_TRUE(w->PartidasCertGrid->hasFocus());
    ASSERT_FALSE(w->PartidasCertGrid->ReadOnly());
    {
        workstest::ModalScript busqueda;
        busqueda.then([&](QWidget &win) {
            auto *f = qobject_cast<TFrmBuscaPartidas *>(&win);
            ASSERT_TRUE(f);
            f->CopyTextChk->setChecked(true);
            f->CopyDescChk->setChecked(true);
            QTreeWidgetItem *cap = f->PreciosView->topLevelItem(0);
            ASSERT_TRUE(cap && cap->childCount() == 1);
            f->PreciosView->setCurrentItem(cap->child(0));
            f->accept();
        });
        answers.clear();
        apptest::tecla(Qt::Key_F3);
        EXPECT_EQ(busqueda.seen(), 1);
    }
    EXPECT_EQ(answers.texts(), QStringList{"El descompuesto no está vacio"});
    EXPECT_EQ(s(*obra->Certific, "CODIGO"), "A01");
    EXPECT_EQ(s(*obra->Certific, "DENOMPRE"), "Tabique de ladrillo");
    EXPECT_EQ(d.recordCount(), 1) << "the item's own line stays alone";
    EXPECT_DOUBLE_EQ(n(*obra->Certific, "PREMOB"), 7.25) << "the base's price, taken all the same";

    // Copy puts the selected item in this user's clipboard tables; paste adds it to a chapter.
    ASSERT_TRUE(apptest::menuContextual(w->PartidasCertGrid->viewport(), "Copiar Partida...",
                                        w->PartidasCertGrid->visualRect(w->PartidasCertGrid->currentIndex()).center()));
    QString error;
    const QVariantMap copia = certifications::LeePortapapeles(certifications::CarpetaPortapapeles(), error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(copia.value("DENOMPRE").toString(), "Tabique de ladrillo");
    EXPECT_FALSE(certifications::CarpetaPortapapeles().startsWith(QDir::tempPath() + "/tmp"));
    selecciona(w, w->NodoDeRegistro(recSub));
    QString titulo;
    w->RespondePegar = [&](TFrmPastePartidas &dlg) {
        titulo = dlg.windowTitle();
        dlg.SetTipo(TFrmPastePartidas::AnadirAlFinal);
        dlg.PresupChk->setChecked(true);
        dlg.DescomChk->setChecked(false);
        return true;
    };
    ASSERT_TRUE(menuArbol(w, w->NodoDeRegistro(recSub), "Pegar Partida..."));
    EXPECT_EQ(titulo, "Copiar Partidas...");
    EXPECT_EQ(s(*obra->Certific, "DENOMPRE"), "Tabique de ladrillo");
    EXPECT_DOUBLE_EQ(n(*obra->Certific, "PREMOB"), 7.25);
    // Over the selected item, with "Pegar Descompuesto": the texts, not the prices.
    obra->Certific->edit();
    obra->Certific->fieldByName("DENOMPRE").setAsString("Otro");
    obra->Certific->fieldByName("PREMOB").setAsFloat(3);
    obra->Certific->post();
    w->RespondePegar = [&](TFrmPastePartidas &dlg) {
        dlg.SetTipo(TFrmPastePartidas::SobreSeleccionada);
        dlg.DescomChk->setChecked(true);
        return true;
    };
    ASSERT_TRUE(apptest::menuContextual(w->PartidasCertGrid->viewport(), "Pegar Partida...",
                                        w->PartidasCertGrid->visualRect(w->PartidasCertGrid->currentIndex()).center()));
    EXPECT_EQ(s(*obra->Certific, "DENOMPRE"), "Tabique de ladrillo");
    EXPECT_DOUBLE_EQ(n(*obra->Certific, "PREMOB"), 3);
    w->RespondePegar = nullptr;

    // Review state: none on a root (it would leave the tree); "Normal..." keeps it blank.
    selecciona(w, raiz);
    obra->Certific->cancelRange();
    obra->Certific->setFiltered(false);
    ASSERT_TRUE(obra->Certific->locate("NUMPRE;NIVEL", {numpre, 0}));
    answers.clear();
    EXPECT_FALSE(menuArbol(w, raiz, "Estado > Revisar Medición...")) << "offered on a root";
    EXPECT_EQ(s(*obra->Certific, "ESTAT"), "");
    ASSERT_TRUE(menuArbol(w, raiz, "Estado > Normal..."));
    EXPECT_EQ(s(*obra->Certific, "ESTAT"), "");
    w->RecargaYSelecciona(numpre, raiz->text(0));
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    raiz = w->EstructuraTree->topLevelItem(0);

    // Deleting the new chapter takes every level under it, with quantities, through the rules.
    ASSERT_FALSE(cantidades(w, extra).empty());
    selecciona(w, w->NodoDeRegistro(recCap));
    answers.clear();
    answers.answer(data::Answer::Yes);
    ASSERT_TRUE(menuArbol(w, w->NodoDeRegistro(recCap), "Borrar..."));
    EXPECT_TRUE(answers.texts().value(0).startsWith("¿ Desea elminar el Capítulo " + codCap)) << answers.texts().join("|").toStdString();
    data::Table cert(*obra->DBObra, "CODCERT.DBF");
    cert.open();
    for (cert.first(); !cert.eof(); cert.next())
        EXPECT_FALSE(s(cert, "CODIGO").startsWith(codCap) || s(cert, "MASTER").startsWith(codCap)) << s(cert, "CODIGO").toStdString();
    EXPECT_TRUE(cantidades(w, extra).empty());
    EXPECT_FALSE(w->NodoDeRegistro(recCap));

    // Renaming the budget root.
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    ASSERT_TRUE(menuArbol(w, w->EstructuraTree->topLevelItem(0), "Modificar Denominación..."));
    EXPECT_EQ(w->EstructuraTree->topLevelItem(0)->text(0), numpre + " - " + nombre);
}

TEST_F(CertWindow, PrintOptionsFrame)
{
    TImpCertificFrame f;
    f.PreparaNumero(0);
    EXPECT_EQ(f.NumCertEdt->minimum(), 1);
    EXPECT_EQ(f.NumCertEdt->maximum(), 1);
    EXPECT_TRUE(f.ImprimirEmitidas->isChecked());
    EXPECT_FALSE(f.ImpDesc->isVisibleTo(&f));
    // Checked but disabled (measurement printing off): not passed on.
    f.ImprimirMedicion->setChecked(false);
    f.SoloCertActualChk->setChecked(true);
    EXPECT_FALSE(f.SoloCertActualChk->isEnabled());
    EXPECT_FALSE(f.Lee().soloMedicionActual);
    f.ImprimirMedicion->setChecked(true);
    EXPECT_TRUE(f.Lee().soloMedicionActual);
    EXPECT_TRUE(f.Lee().filtro.isEmpty());
    // Three certifications: the last by default; an earlier one prints up to it.
    f.PreparaNumero(3);
    EXPECT_EQ(f.NumCertEdt->value(), 3);
    f.NumCertEdt->setValue(2);
    EXPECT_EQ(f.Lee().filtro, "NUMCERT <= 2");
    f.SoloCertActChk->setChecked(true);
    EXPECT_EQ(f.Lee().filtro, "NUMCERT = 2");
    f.SoloCertActChk->setChecked(false);
    f.ImprimirMedicion->setChecked(false);
}

TEST_F(CertWindow, NotesWorkbookRefreshAndRestart)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *raiz = w->EstructuraTree->topLevelItem(0);
    const QString numpre = raiz->text(0).left(4);
    QTreeWidgetItem *capitulo = raiz->child(0);

    // A chapter's note: kept, and the chapter's picture says so; an emptied note goes.
    selecciona(w, capitulo);
    auto nota = [&](const QString &texto) {
        workstest::ModalScript script;
        script.then([&](QWidget &dlg) {
            auto *d = qobject_cast<TFrmVerNotas *>(&dlg);
            ASSERT_TRUE(d);
            EXPECT_TRUE(d->windowTitle().startsWith("Notas del Capítulo ["));
            EXPECT_FALSE(d->GuardarNotaBtn->isEnabled());
            d->NotasEdt->ReplaceText(texto);
            apptest::clic(d->BitBtn1);
        });
        ASSERT_TRUE(menuArbol(w, capitulo, "Notas..."));
        EXPECT_EQ(script.seen(), 1);
    };
    nota("Revisar con la dirección facultativa");
    EXPECT_EQ(TFrmCertific::ImagenNodo(capitulo), 9);
    data::Table notas(*obra->DBObra, "NOTACERT.DBF");
    notas.open();
    ASSERT_EQ(notas.recordCount(), 1);
    EXPECT_EQ(s(notas, "NOTA"), "Revisar con la dirección facultativa");
    nota("");
    EXPECT_EQ(TFrmCertific::ImagenNodo(capitulo), 1);
    notas.refresh();
    EXPECT_EQ(notas.recordCount(), 0);

    // The items grid to a workbook named after the works.
    QStringList abiertos;
    const auto opener = core::setWorkbookOpener([&](const QString &path) { abiertos << path; });
    apptest::pulsa(w->CopiaExcel);
    core::setWorkbookOpener(opener);
    ASSERT_EQ(abiertos.size(), 1);
    EXPECT_TRUE(QFileInfo(abiertos.first()).fileName().startsWith("Casa de campo_"));

    // "Actualizar Arbol" on the selected budget keeps the tree; the restart of a budget without
    // certifications rebuilds it from the budget.
    selecciona(w, raiz);
    answers.clear();
    answers.answer(data::Answer::Yes);
    apptest::alaVista(w->ActBtnPnl);
    apptest::clic(w->ActBtnPnl);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea actualizar sólo la obra seleccionada ?\r\n(Si = Solo Obra / No = Todas las obras)");
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    EXPECT_TRUE(w->EstructuraTree->currentItem()->text(0).startsWith(numpre));
    EXPECT_TRUE(w->ReiniciarBtn->isEnabled());
    answers.clear();
    answers.answer(data::Answer::Yes);
    apptest::pulsa(w->ReiniciarBtn);
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    EXPECT_GT(w->EstructuraTree->topLevelItem(0)->childCount(), 0);
    data::Table cert(*obra->DBObra, "CODCERT.DBF");
    cert.open();
    data::Table pres(*obra->DBObra, "CODPRE.DBF");
    pres.open();
    EXPECT_EQ(cert.recordCount(), pres.recordCount());
}

TEST_F(CertWindow, ARowTheTreeCannotReadIsToldAndTheRestIsShown)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    const int nodos = [&] {
        int n = 0;
        for (QTreeWidgetItemIterator it(w->EstructuraTree); *it; ++it)
            ++n;
        return n;
    }();
    // Another workstation's row of a second budget that it never finished writing.
    const CutRow cortado = appendCutRow(program->root.path() + "/Casa", "CODCERT.DBF", "0002");

    // The tree built again: the row that cannot be read is told, naming the table and the
    // record; every row that can be read is there.
    answers.clear();
    w->CargarArbol();
    settle();
    ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join(" | ").toStdString();
    EXPECT_TRUE(answers.texts().first().startsWith("No se pueden leer 1 registro(s) de CODCERT.DBF (" +
                                                   QString::number(cortado.recno) + ")",
                                                   Qt::CaseInsensitive))
        << answers.texts().first().toStdString();
    int despues = 0;
    for (QTreeWidgetItemIterator it(w->EstructuraTree); *it; ++it)
        ++despues;
    EXPECT_EQ(despues, nodos);
    cortado.Mend();
}

TEST_F(CertWindow, AmountsShowWithThousandsAndTheWorksDecimals)
{
    TFrmCertific *w = abre();
    ASSERT_TRUE(w);
    // The budget root lists its chapters with their budget amounts; an item its decomposition.
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    const QRegularExpression importe(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
    DatasetModel *m = w->PartidasCertGrid->Model();
    const int col = m->ColumnOfField("TOTPRESUP");
    ASSERT_GE(col, 0);
    ASSERT_GT(m->rowCount(), 0);
    bool miles = false;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString t = m->data(m->index(r, col)).toString();
        EXPECT_TRUE(importe.match(t).hasMatch()) << "IMP.PRES. " << t.toStdString();
        miles = miles || t.contains('.');
    }
    EXPECT_TRUE(miles) << "a chapter of this budget passes a thousand";
    program->main().grab().save(QDir::temp().filePath("CertificationWindow_presupuesto.png"));
    QTreeWidgetItem *item = nodoImagen(w, 2);
    ASSERT_TRUE(item);
    selecciona(w, item);
    for (const char *campo : {"TOTPREU", "TOTPRESUP", "TOTAL"}) {
        const int c = m->ColumnOfField(campo);
        ASSERT_GE(c, 0) << campo;
        const QString t = m->data(m->index(m->CurrentRow(), c)).toString();
        EXPECT_TRUE(importe.match(t).hasMatch()) << campo << " " << t.toStdString();
    }
    settle();
    program->main().grab().save(QDir::temp().filePath("CertificationWindow_partida.png"));
    w->PageControl->setCurrentIndex(1);
    settle();
    program->main().grab().save(QDir::temp().filePath("CertificationWindow_descomposicion.png"));
    DatasetModel *d = w->DescompCertGrid->Model();
    if (d->rowCount() > 0)
        for (const char *campo : {"PRECIO", "TOTLIN"}) {
            const int c = d->ColumnOfField(campo);
            ASSERT_GE(c, 0) << campo;
            const QString t = d->data(d->index(0, c)).toString();
            EXPECT_TRUE(importe.match(t).hasMatch()) << campo << " " << t.toStdString();
        }
}

// A firm's imported budget whose item is renamed in the budget window before its certification
// was ever made: "&Confeccionar Certificación..." then shows the budget's whole tree to certify
// (the edit left the certification copies of the items touched, without their root), its
// chapters and items as the budget has them.
TEST(CertificationOfAnImportedBudget, AnEditBeforeTheFirstCertificationLeavesTheWholeTreeToCertify)
{
    apptest::ReadyFirm f;
    ASSERT_TRUE(f.listo());
    const auto eligeAntes = works::EligeCarpetaObra;
    works::EligeCarpetaObra = [] { return apptest::ReadyFirm::kCarpeta; };
    struct Restaura {
        std::function<QString()> antes;
        ~Restaura() { works::EligeCarpetaObra = antes; }
    } restaura{eligeAntes};
    TFrmMain &main = f.main();
    ASSERT_TRUE(main.Acciones->Trigger("AcAbrir"));
    settle();
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarPresupuesto"));
    settle();
    ASSERT_TRUE(FrmPresup);
    TFrmPresup &presup = *FrmPresup;

    // An item of the first chapter renamed in its row of the items page.
    QTreeWidgetItem *raiz = presup.EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(raiz && raiz->childCount() == 3);
    apptest::nodo(presup.EstructuraTree, raiz->child(0));
    DBGrid *partidas = presup.PartidasGrid;
    ASSERT_GT(partidas->Model()->rowCount(), 0);
    apptest::celda(partidas, 0, "DENOMPRE");
    apptest::teclea("Tabique revisado");
    apptest::tecla(Qt::Key_Return);
    apptest::pulsa(apptest::barraNavegacion(main).AcGuardar);
    EXPECT_TRUE(f.answers.texts().isEmpty()) << f.answers.texts().join('|').toStdString();
    {
        data::Connection obra(f.carpetaObra());
        data::Table p(obra, "CODPRE.DBF");
        p.open();
        EXPECT_TRUE(p.locate("DENOMPRE", {"Tabique revisado"})) << "the name typed was not stored";
    }

    ASSERT_TRUE(main.Acciones->Find("ConfeccionarCertificacion")->isEnabled());
    ASSERT_TRUE(main.Acciones->Trigger("ConfeccionarCertificacion"));
    settle();
    ASSERT_TRUE(FrmCertific);
    TFrmCertific &w = *FrmCertific;
    ASSERT_EQ(w.EstructuraTree->topLevelItemCount(), 1) << "the certification opened without its budget's tree";
    QTreeWidgetItem *cert = w.EstructuraTree->topLevelItem(0);
    EXPECT_TRUE(cert->text(0).startsWith(f.importado.numPre + " - ")) << cert->text(0).toStdString();
    EXPECT_EQ(cert->childCount(), 3);
    int partidasCert = 0;
    for (QTreeWidgetItemIterator it(cert); *it; ++it)
        partidasCert += TFrmCertific::ImagenNodo(*it) == 2;
    EXPECT_EQ(partidasCert, f.importado.items);
    bvtest::Screenshot(main, "certificacion_presupuesto_importado_editado");
}
