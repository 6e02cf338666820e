// Small things a user meets in the real program, each through the window or the paper it
// shows: the quick contact search says when the list it shows is filtered and lets Alt+B reach
// its list; the relation of invoices prints each client's subtotal label whole; the warnings
// of a FIEBDC-3 import write their figures the way the program writes amounts; a works code
// typed into "Proyectos de la Obra" after a click anywhere in its box comes in whole; and an
// invoice issued to a client without a payment method is issued, and the user told that it has
// no due dates.

#include "ShownProgram.h"
#include "UserInput.h"
#include "../works/ModalScript.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmBancos.h"
#include "sales/ui/TFrmBusquedaRapida.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmParamRelFacturas.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBox.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/TFrmImportaFIEBDC.h"
#include "works/ui/TFrmProyectos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QListView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <climits>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

// --- The quick contact search -----------------------------------------------------------------

namespace {

void contactos(bvtest::TestDataRoot &root)
{
    apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00001"}, {"NOM", "Ferralla Bermejo, S.L."}});
    apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00002"}, {"NOM", "Aceros del Moncayo"}});
    apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00003"}, {"NOM", "Brocas y Herramientas Navarro"}});
    apptest::fila(root.general(), "CLIENTES.dbf", {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}});
    apptest::fila(root.general(), "CLIENTES.dbf", {{"CODI", "00002"}, {"NOM", "Comunidad Calle Mayor 4"}});
}

// A filter by name as a search of the cards leaves it on the shared table.
void filtraPorNombre(data::Dataset &t, const QString &principio)
{
    t.setFilter(QStringLiteral("NOM = '") + principio + QStringLiteral("*'"));
    t.setFiltered(true);
}

} // namespace

TEST(QuickContactSearch, TheCaptionAndTheCancelButtonTellAFilterOnTheListShown)
{
    apptest::ShownProgram p(contactos);
    TFrmMain &main = p.main();
    filtraPorNombre(*p.dm().Proveedores, "Ferr");

    // Opened on the suppliers, which another window left filtered.
    ASSERT_TRUE(main.Acciones->Trigger("BuscaContactos"));
    settle();
    ASSERT_TRUE(FrmBusquedaRapida);
    TFrmBusquedaRapida &w = *FrmBusquedaRapida;
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida [Filtro por Nombre de Proveedor]");
    EXPECT_TRUE(w.CancelFiltroBtn->isVisible());
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 1");
    bvtest::Screenshot(main, "busqueda-rapida-filtrada");

    // "Cancelar los Filtros": every supplier, and the button goes.
    apptest::clic(w.CancelFiltroBtn);
    EXPECT_FALSE(p.dm().Proveedores->filtered());
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida");
    EXPECT_FALSE(w.CancelFiltroBtn->isVisible());
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 3");

    // "Tipo de &Búsqueda" is a label of its list: Alt+B reaches it, and Down shows the clients.
    QLabel *tipo = nullptr;
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->text().trimmed() == "Tipo de &Búsqueda")
            tipo = l;
    ASSERT_TRUE(tipo);
    EXPECT_EQ(tipo->buddy(), w.TipoBusqueda) << "without a buddy the label shows its \"&\"";
    apptest::clic(w.BuscaRapidaPnl->viewport());
    apptest::tecla(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(w.TipoBusqueda->hasFocus());
    apptest::tecla(Qt::Key_Down);
    EXPECT_EQ(w.TipoBusqueda->currentText(), "Clientes");
    EXPECT_EQ(w.Cuenta(), "Número de Clientes : 2");
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida");
    EXPECT_FALSE(w.CancelFiltroBtn->isVisible());

    // Another window filters the clients meanwhile; back in the search, it says so.
    ASSERT_TRUE(main.Acciones->Trigger("Bancos"));
    settle();
    ASSERT_TRUE(FrmBancos);
    filtraPorNombre(*p.dm().Clientes, "Prom");
    apptest::clic(FrmBancos);
    apptest::tecla(Qt::Key_Escape);
    ASSERT_FALSE(FrmBancos) << "Esc did not close the banks";
    ASSERT_TRUE(FrmBusquedaRapida);
    EXPECT_EQ(main.MdiArea->activeSubWindow(), w.parentWidget());
    EXPECT_EQ(w.windowTitle(), "Búsqueda Rápida [Filtro por Nombre de Cliente]");
    EXPECT_TRUE(w.CancelFiltroBtn->isVisible());
    bvtest::Screenshot(main, "busqueda-rapida-clientes-filtrados");
}

namespace {

// A paint device that keeps the texts drawn on it, each with its font: what a card shows.
class TextosPintados : public QPaintDevice {
public:
    struct Texto {
        QString texto;
        QFont fuente;
        QPointF base;   // where its baseline starts
    };
    QList<Texto> textos() const { return m_motor.textos; }
    QPaintEngine *paintEngine() const override { return &m_motor; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 4000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Motor : QPaintEngine {
        QList<Texto> textos;
        Motor() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &p, const QTextItem &t) override
        {
            textos << Texto{t.text(), t.font(), painter() ? painter()->transform().map(p) : p};
        }
        Type type() const override { return QPaintEngine::User; }
    };
    mutable Motor m_motor;
};

} // namespace

// A card's lines show whole: a name longer than the card ends in "…" in its bold first line
// rather than in half a letter, every line fits the card's width, and each is as tall as its
// font (fixed 13-pixel lines laid the bold name over the line below on larger fonts).
TEST(QuickContactSearch, ALongNameEndsInAnEllipsisOnItsCard)
{
    const QString largo = QStringLiteral("Ferralla y Estructuras Metálicas del Bajo Aragón y Comarca del Moncayo, S.L.");
    apptest::ShownProgram p([&](bvtest::TestDataRoot &root) {
        apptest::fila(root.general(), "PROVEEDOR.dbf", {{"CODI", "00001"}, {"NOM", largo}, {"NOMCOM", "Ferralla Bermejo"}, {"TEL1", "976 64 12 34"}});
    });
    ASSERT_TRUE(p.main().Acciones->Trigger("BuscaContactos"));
    settle();
    ASSERT_TRUE(FrmBusquedaRapida);
    QListView *vista = FrmBusquedaRapida->BuscaRapidaPnl;
    ASSERT_GE(vista->model()->rowCount(), 1);
    const QModelIndex tarjeta = vista->model()->index(0, 0);
    QStyleOptionViewItem opt;
    opt.rect = vista->visualRect(tarjeta);
    opt.font = vista->font();
    opt.palette = vista->palette();
    opt.state = QStyle::State_Enabled;
    TextosPintados lienzo;
    {
        QPainter pintor(&lienzo);
        vista->itemDelegateForIndex(tarjeta)->paint(&pintor, opt, tarjeta);
    }
    const QList<TextosPintados::Texto> textos = lienzo.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.first().fuente.bold());
    EXPECT_TRUE(textos.first().texto.startsWith("Ferralla y Estructuras")) << textos.first().texto.toStdString();
    // "…", or three dots where the font has no such sign.
    EXPECT_TRUE(textos.first().texto.endsWith(QChar(0x2026)) || textos.first().texto.endsWith("..."))
        << textos.first().texto.toStdString();
    const int ancho = opt.rect.width() - 2 - 8;
    for (const TextosPintados::Texto &t : textos)
        EXPECT_LE(QFontMetrics(t.fuente).horizontalAdvance(t.texto), ancho) << t.texto.toStdString();
    // Lines one under another, none laid over the one above, whatever the font's height.
    for (qsizetype i = 1; i < textos.size(); ++i) {
        const QFontMetrics arriba(textos[i - 1].fuente), abajo(textos[i].fuente);
        EXPECT_GE(textos[i].base.y() - textos[i - 1].base.y(), arriba.descent() + abajo.ascent())
            << textos[i - 1].texto.toStdString() << " / " << textos[i].texto.toStdString();
    }
}

// --- The relation of invoices -------------------------------------------------------------------

namespace {

const QString kAnyo = QString::number(QDate::currentDate().year());

// The page as it prints, saved beside the windows' pictures when they are asked for.
void fotoPagina(const report::PreparedPage &page, const QString &nombre)
{
    const QString carpeta = qEnvironmentVariable("BV_SCREENSHOTS");
    if (carpeta.isEmpty())
        return;
    const double pxPorMm = 5;
    QImage img((page.size * pxPorMm).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    report::paintPage(p, page, pxPorMm);
    p.end();
    QDir().mkpath(carpeta);
    img.save(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".png"));
}

// Whether a printed text shows whole in its box: the box as wide and high as Qt needs to lay
// the text out in the item's own font.
bool seVeEntero(const report::ItemRef &item)
{
    const report::ItemLook &look = *item.look;
    const QFontMetricsF fm(report::makeFont(look.font));
    int flags = look.alignment;
    if (look.wordWrap)
        flags |= Qt::TextWordWrap;
    const QRectF caja(0, 0, item.rect.width() * report::kUnitsPerMm, item.rect.height() * report::kUnitsPerMm);
    const QRectF necesita = fm.boundingRect(QRectF(0, 0, caja.width(), 1e7), flags, item.text);
    return necesita.width() <= caja.width() + 1 && necesita.height() <= caja.height() + 1;
}

const char kNombreLargo[] = "Promociones Inmobiliarias del Valle del Huecha y Campo de Borja, S.A. Laboral";

void facturas(bvtest::TestDataRoot &root)
{
    apptest::fila(root.general(), "Config.DBF",
                  {{"NUMERO", "001"}, {"NOMBRE", "Moncayo"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0}});
    const QString largo = QString::fromUtf8(kNombreLargo);
    const QString medio = QStringLiteral("Comunidad de Propietarios Calle Mayor 4");
    apptest::fila(root.general(), "CLIENTES.dbf", {{"CODI", "00001"}, {"NOM", largo}, {"NOMCOM", "Ferralla Bermejo"}, {"TEL1", "976 64 12 34"}});
    apptest::fila(root.general(), "CLIENTES.dbf", {{"CODI", "00002"}, {"NOM", medio}});
    const std::tuple<const char *, const char *, QString, double> filas[] = {
        {"000001", "00001", largo, 1000}, {"000002", "00001", largo, 500}, {"000003", "00002", medio, 200}};
    for (const auto &[num, cli, nom, base] : filas)
        apptest::fila(root.general(), "Facturas.dbf",
                      {{"NUMEMP", "001"}, {"TIPFACT", "D"}, {"SERIE", kAnyo}, {"NUMFAC", num},
                       {"DATAFAC", QDate(QDate::currentDate().year(), 1, 15)}, {"BASIMP", base}, {"IMPBRUT", base},
                       {"PORIVA", 21.0}, {"CLIENFAC", cli}, {"NOMFACT", nom}});
}

} // namespace

TEST(InvoiceRelation, EachClientsSubtotalLabelPrintsWhole)
{
    apptest::ShownProgram p(facturas);
    ASSERT_TRUE(p.main().Acciones->Trigger("ControldeFacturas"));
    settle();
    ASSERT_TRUE(FrmControlFacturas);
    TFrmControlFacturas &w = *FrmControlFacturas;
    apptest::clic(w.TabSet, w.TabSet->tabRect(sales::PestanaDirectas).center());
    ASSERT_EQ(w.TabSet->currentIndex(), sales::PestanaDirectas);

    QString impreso;
    QStringList totales, nombres, subtitulos;
    int previas = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previas;
        impreso = bvtest::PdfText(r);
        const report::PreparedReport &hecho = r.prepared();
        for (const report::PreparedPage &page : hecho.pages)
            for (const report::ItemRef item : page.items)
                if (item.kind == report::ItemKind::Text && item.text.startsWith("Total 0000")) {
                    totales << item.text;
                    EXPECT_TRUE(seVeEntero(item)) << item.text.toStdString() << " in " << item.rect.width() << " mm";
                } else if (item.kind == report::ItemKind::Text &&
                           (item.text == QString::fromUtf8(kNombreLargo) || item.text.startsWith("Comunidad de Propietarios"))) {
                    // The invoice's own line: its client's name whole, on two lines if need be.
                    nombres << item.text;
                    EXPECT_TRUE(seVeEntero(item)) << item.text.toStdString() << " in " << item.rect.width() << " x "
                                                  << item.rect.height() << " mm";
                } else if (item.kind == report::ItemKind::Text && item.text.contains("Desde Fecha")) {
                    // The heading's two lines: what is listed and between which dates.
                    subtitulos << item.text;
                    EXPECT_TRUE(seVeEntero(item)) << item.text.toStdString() << " in " << item.rect.height() << " mm";
                }
        if (!hecho.pages.isEmpty())
            fotoPagina(hecho.pages.first(), "relacion-facturas-por-cliente");
    };
    // The parameters as they come (ordered by client), then the preview of the relation.
    workstest::ModalScript script;
    script
        .then([](QWidget &m) {
            auto *d = qobject_cast<TFrmParamRelFacturas *>(&m);
            ASSERT_TRUE(d);
            ASSERT_TRUE(d->TipoOrdenGrp->button(0)->isChecked());
            apptest::clic(d->findChild<QPushButton *>("AceptarBtn"));
        })
        .then([](QWidget &m) {
            auto *c = qobject_cast<TFrmSelectInformes *>(&m);
            ASSERT_TRUE(c);
            apptest::clic(c->PrevBtn);
        });
    apptest::clic(w.ImprimirBtn);
    settle();
    EXPECT_EQ(script.seen(), 2);
    ASSERT_EQ(previas, 1) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(nombres.size(), 3);
    EXPECT_EQ(subtitulos.size(), 1);
    EXPECT_EQ(totales, (QStringList{"Total 00001  " + QString::fromUtf8(kNombreLargo),
                                    "Total 00002  Comunidad de Propietarios Calle Mayor 4"}));
    // On the paper: the one that fits on its line as one text, the long one every word of it.
    EXPECT_TRUE(impreso.contains("Total 00002 Comunidad de Propietarios Calle Mayor 4")) << impreso.toStdString();
    const qsizetype desde = impreso.indexOf("Total 00001");
    ASSERT_GE(desde, 0) << impreso.toStdString();
    for (const QString &palabra : QString::fromUtf8(kNombreLargo).split(' '))
        EXPECT_TRUE(impreso.indexOf(palabra, desde) > desde) << palabra.toStdString() << "\n" << impreso.toStdString();
}

// --- The warnings of a FIEBDC-3 import ----------------------------------------------------------

namespace {

// Item A takes 150480.6 kg of steel at 2.5: more than a line's quantity holds, so the line comes
// in with a factor of 10, and the warnings say so with the file's figures and the ones kept.
const char kAcero[] = "~V|Prueba|FIEBDC-3/2016|Prog||ANSI|\n"
                      "~C|R##||Presupuesto|376201.5||0|\n"
                      "~D|R##|C1#\\1\\1\\|\n"
                      "~C|C1#||Capitulo|376201.5||0|\n"
                      "~D|C1#|A\\1\\1\\|\n"
                      "~C|A|t|Acero en estructura|376201.5||0|\n"
                      "~D|A|M1\\1\\150480.6\\|\n"
                      "~C|M1|kg|Acero corrugado|2.5||3|\n";

} // namespace

TEST(FiebdcImportWarnings, FiguresAreWrittenAsTheProgramWritesAmounts)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeWorksCard(root.path() + "/Casa"); });
    ASSERT_TRUE(program.session.main);
    answers.answer(data::Answer::No);   // the start-up's question about the VAT rates
    settle();
    QTemporaryDir dir;
    const QString fichero = dir.filePath("acero.bc3");
    {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kAcero);
    }
    ASSERT_TRUE(works::AbreObraEnCarpeta("Casa"));
    settle();
    answers.clear();
    workstest::ModalScript script;
    script.then([&](QWidget &w) {
        auto *d = qobject_cast<TFrmImportaFIEBDC *>(&w);
        ASSERT_TRUE(d);
        apptest::clic(d->FilenameEdit1);
        apptest::teclea(fichero);
        apptest::clic(d->Button1);
    });
    program.main().Acciones->Trigger("ImportarBC3");
    settle();
    ASSERT_EQ(script.seen(), 1);
    const QStringList texts = answers.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    const QString aviso = texts.first();
    EXPECT_TRUE(aviso.contains("(cantidad 150.480,6, factor 1, precio 2,5): se ha importado con cantidad 15.048,06, "
                               "factor 10 y precio 2,5"))
        << aviso.toStdString();
    // No figure in the English way: a point before one, two or four decimals.
    static const QRegularExpression ingles(QStringLiteral("\\d\\.(\\d{1,2}|\\d{4,})(?!\\d)"));
    EXPECT_FALSE(ingles.match(aviso).hasMatch()) << aviso.toStdString();

    MessageDialog box(data::MessageKind::Warning, data::caption::Aviso, aviso, data::Buttons::Ok);
    box.show();
    settle();
    bvtest::Screenshot(box, "importa-fiebdc-cifras");
}

// --- "Proyectos de la Obra": the works code typed after a click ---------------------------------

TEST(ProyectosWorksCode, ACodeTypedAfterAClickAnywhereInTheBoxComesInWhole)
{
    apptest::ShownProgram p([](bvtest::TestDataRoot &root) {
        writeWorksCard(root.path() + "/Casa");
        writeHouseBudget(root.path() + "/Casa");
    });
    // A code the register lacks would open the works search: counted instead, so that a
    // mangled code fails here rather than waits for a user.
    int busquedas = 0;
    const auto eligeObra = TFrmProyectos::EligeObra;
    TFrmProyectos::EligeObra = [&](TDMGeneral &, QWidget *) {
        ++busquedas;
        return QString();
    };
    // Where the click lands in the empty box: its first blank, the second, the bar, the end.
    for (const double donde : {0.12, 0.25, 0.5, 0.95}) {
        SCOPED_TRACE(donde);
        ASSERT_TRUE(p.main().Acciones->Trigger("Proyectos"));
        settle();
        ASSERT_TRUE(FrmProyectos);
        TFrmProyectos &w = *FrmProyectos;
        QLineEdit *caja = w.BuscaObras;
        ASSERT_TRUE(caja->text().remove('/').trimmed().isEmpty());
        apptest::clic(caja, QPoint(int(caja->width() * donde), caja->height() / 2));
        ASSERT_TRUE(caja->hasFocus());
        apptest::teclea("0012026");
        apptest::tecla(Qt::Key_Return);
        EXPECT_EQ(caja->text(), "001/2026");
        EXPECT_EQ(w.NombreObra->text(), "Casa de campo");
        EXPECT_TRUE(w.LocPresupMem->locate("NUMPRE", {"0001"}));
        EXPECT_EQ(w.LocPresupMem->fieldByName("DENOMPRE").asString().trimmed(), "Presupuesto de la casa");
        EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
        p.answers.clear();
        if (donde == 0.5)
            bvtest::Screenshot(p.main(), "proyectos-obra-tecleada");
        apptest::clic(w.CerrarBtn);
        EXPECT_FALSE(FrmProyectos);
        if (FrmProyectos)
            FrmProyectos->close();
        settle();
    }
    TFrmProyectos::EligeObra = eligeObra;
    EXPECT_EQ(busquedas, 0);
}

// --- An invoice to a client without a payment method ----------------------------------------------

namespace {

void ventas(bvtest::TestDataRoot &root)
{
    apptest::fila(root.general(), "Config.DBF",
                  {{"NUMERO", "001"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0}});
    apptest::fila(root.general(), "FPAGO.DBF",
                  {{"CODIGO", "030"}, {"DESC", "Recibo a 30 y 60 días"}, {"NUMVTOS", 2}, {"DIASINI", 30}, {"DIAS", 30}});
    apptest::fila(root.general(), "Clientes.DBF", {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}, {"FPAGO", "030"}});
    apptest::fila(root.general(), "Clientes.DBF", {{"CODI", "00002"}, {"NOM", "Comunidad Calle Mayor 4"}});
}

struct Emitida {
    bool existe = false;
    int apuntes = 0, vencimientos = 0;
};

Emitida emitida(TDMGeneral &dm, const QString &serie, const QString &numero)
{
    Emitida e;
    data::Connection &c = *dm.BravonettaGeneral;
    auto cuenta = [&](const char *tabla, const char *campoNumero) {
        data::Table t(c, QLatin1String(tabla));
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            if (t["SERIE"].asString().trimmed() == serie && t[QLatin1String(campoNumero)].asString().trimmed() == numero)
                ++n;
        return n;
    };
    e.existe = cuenta("Facturas.dbf", "NUMFAC") == 1;
    e.apuntes = cuenta("Saldos.dbf", "NUMFACT");
    e.vencimientos = cuenta("Vencimientos.dbf", "NUMFACT");
    return e;
}

} // namespace

TEST(InvoiceWithoutPaymentMethod, IsIssuedAndTheUserToldItHasNoDueDates)
{
    const QString aviso = "La factura 000001/" + kAnyo +
                          " se ha emitido sin forma de pago (el cliente 00002 no tiene forma de pago asignada), y no tiene "
                          "vencimientos.\r\nPara generarlos, asigne una forma de pago a la factura con «Cambiar Datos de la "
                          "Factura» en el control de facturas.";
    const struct {
        const char *cliente;
        bool proforma;
        QStringList mensajes;
        int apuntes, vencimientos;
    } casos[] = {
        {"00001", false, {"¿ Desea Facturar en Factura en Firme ?", "¿ Desesa Imprimir la Factura ?"}, 1, 2},
        {"00002", false, {"¿ Desea Facturar en Factura en Firme ?", aviso, "¿ Desesa Imprimir la Factura ?"}, 1, 0},
        // A proforma has no due dates to miss.
        {"00002", true, {" ¿ Desea Facturar en PROFORMA ?"}, 1, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.cliente) + (c.proforma ? " proforma" : " firme"));
        apptest::ShownProgram p(ventas);
        ASSERT_TRUE(p.main().Acciones->Trigger("FacturaDirecta"));
        settle();
        ASSERT_TRUE(FrmFacturaDirecta);
        TFrmFacturaDirecta &w = *FrmFacturaDirecta;
        if (c.proforma)
            apptest::clic(w.ProformaRb);
        apptest::clic(w.CodClienteEdt);
        apptest::teclea(c.cliente);
        apptest::tecla(Qt::Key_Tab);
        ASSERT_FALSE(w.NomClienteLbl->text().isEmpty());
        // One line: text, quantity and price.
        apptest::clic(w.FacturaGrd);
        apptest::tecla(Qt::Key_Down);
        ASSERT_EQ(w.Lineas().state(), data::DatasetState::Insert);
        const int col = w.FacturaGrd->Model()->ColumnOfField("TEXT");
        ASSERT_GE(col, 0);
        apptest::clic(w.FacturaGrd->viewport(),
                      w.FacturaGrd->visualRect(w.FacturaGrd->model()->index(std::max(0, w.FacturaGrd->Model()->CurrentRow()), col))
                          .center());
        apptest::teclea("Reparación de cubierta");
        apptest::tecla(Qt::Key_Tab);
        apptest::teclea("1");
        apptest::tecla(Qt::Key_Tab);
        apptest::teclea("800");
        p.answers.answer(data::Answer::Yes).answer(data::Answer::No);
        apptest::clic(w.FacturarBtn);
        EXPECT_EQ(p.answers.texts(), c.mensajes);
        if (!c.proforma && c.mensajes.contains(aviso))
            EXPECT_EQ(p.answers.entries()[1].kind, data::MessageKind::Warning);
        p.answers.clear();
        const Emitida e = emitida(p.dm(), c.proforma ? "PROF" : kAnyo, "000001");
        EXPECT_TRUE(e.existe);
        EXPECT_EQ(e.apuntes, c.apuntes);
        EXPECT_EQ(e.vencimientos, c.vencimientos);
        if (QString(c.cliente) == "00002" && !c.proforma) {
            MessageDialog box(data::MessageKind::Warning, data::caption::Aviso, aviso, data::Buttons::Ok);
            box.show();
            settle();
            bvtest::Screenshot(box, "factura-sin-vencimientos-aviso");
        }
        w.Tag = -1;   // closed at the end without its questions
    }
}
