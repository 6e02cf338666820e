// Warehouse documents driven through the general module's datasets as the document window
// drives them: numbering, the stock each kind moves, the exit check, the typed code, the
// report line of exits and returns, deletions, re-linking and the initial stock.

#include "core/DatabaseRebuild.h"
#include "core/StartUpFixture.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/ReglasAlmacen.h"
#include "workreports/WorkReportsWiring.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kMat = "000000000000123";
const QString kOtro = "000000000000456";
const QDate kDia(2026, 3, 10);

class Warehouse : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        {
            data::Connection conn(root + "General_fox");
            data::Table t(conn, "Config.DBF");
            t.open();
            t.append();
            t["NUMERO"].setAsString("001");
            t["REDDECPU"].setAsInteger(2);
            t["REDDECTOT"].setAsInteger(2);
            t.post();
        }
        open();
        addWorks("001/2026");
        addMaterial(kMat, 10);
        addMaterial(kOtro, 50);
    }
    void TearDown() override { dm.reset(); }

    void open()
    {
        dm = std::make_unique<TDMGeneral>(root, [](TDMGeneral &d) {
            workreports::WireGeneral(d);
            purchasing::WireGeneral(d);
        });
    }
    purchasing::ReglasAlmacen &reglas() { return *purchasing::ReglasDeAlmacen(*dm); }
    data::Dataset &cab() { return *dm->CabExistencias; }
    data::Dataset &det() { return *dm->DetExistencias; }

    void config(const char *field, const QVariant &value)
    {
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c[field].setValue(value);
        c.post();
    }
    void addRow(const char *table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t[f].setValue(v);
        t.post();
        for (data::Dataset *d : dm->Datasets())
            if (d->active() && !d->editing())
                if (auto *tt = dynamic_cast<data::Table *>(d); tt && tt->tableName().compare(table, Qt::CaseInsensitive) == 0)
                    d->refresh();
    }
    void addWorks(const QString &nump)
    {
        addRow("Obras.DBF", {{"NUMP", nump}, {"DENOM", "Obra " + nump}, {"ACTIVA", true}});
    }
    void addMaterial(const QString &codi, double stock, bool contExist = true, const QString &codi2 = {},
                     const QString &ean = {})
    {
        addRow("Materiales.dbf", {{"CODI", codi},
                                  {"DESCRIPCIO", "MATERIAL " + codi},
                                  {"UNIDAD", "KG"},
                                  {"PCOSTE", 2.5},
                                  {"PVP1", 4},
                                  {"STOCK", stock},
                                  {"CONTEXIST", contExist},
                                  {"UBICACION", "A1"},
                                  {"CODI2", codi2},
                                  {"EAN", ean}});
    }
    double stock(const QString &codi)
    {
        data::Table t(*dm->BravonettaGeneral, "Materiales.dbf");
        t.open();
        EXPECT_TRUE(t.locate("CODI", {codi}));
        return t["STOCK"].asFloat();
    }
    int count(const char *table)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.recordCount();
    }

    // A new document of kind `tipo`, posted, as the window starts one.
    int document(const QString &tipo, const QString &obra = "001/2026", const QDate &fecha = kDia,
                 const QString &presup = "0001", const QString &tipPart = "A")
    {
        cab().append();
        cab()["TIPO"].setAsString(tipo);
        cab()["DATA"].setAsDateTime(fecha);
        cab()["OBRA"].setAsString(obra);
        cab()["NUMPRE"].setAsString(presup);
        cab()["TIPPART"].setAsString(tipPart);
        cab().post();
        return cab()["NUM"].asInteger();
    }
    // A line of the current document, its code typed.
    void line(const QString &codigo, double ud, const QString &presup = {})
    {
        det().append();
        det()["CODART"].setAsString(codigo);
        det()["UD"].setAsFloat(ud);
        if (!presup.isEmpty())
            det()["NUMPRE"].setAsString(presup);
        det().post();
    }
    void editLine(const char *field, const QVariant &value)
    {
        det().edit();
        det()[field].setValue(value);
        det().post();
    }
    void deleteLine()
    {
        answers.answer(data::Answer::Yes);
        det().deleteRecord();
    }

    // The stock of `codi` from the warehouse lines standing: `inicial` and what each moved.
    double stockOfMovements(const QString &codi, double inicial)
    {
        data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
        t.open();
        double s = inicial;
        for (t.first(); !t.eof(); t.next())
            if (t["CODART"].asString() == codi && t["UBICA"].asString() != purchasing::kSinUbicacion)
                s += purchasing::EfectoStock(t["TIPO"].asString(), t["UD"].asFloat());
        return s;
    }

    struct LineaParte {
        int numParte = 0;
        double cant = 0;
        QString obra, presup;
    };
    std::vector<LineaParte> reportLines()
    {
        std::vector<LineaParte> out;
        data::Table t(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next())
            out.push_back({t["NUMPARTE"].asInteger(), t["CANT"].asFloat(), t["NOBRA"].asString(), t["NUMPRE"].asString()});
        return out;
    }
    QString reportNotes(int numPart)
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        EXPECT_TRUE(t.locate("NUMPART", {numPart}));
        return t["NOTES"].asString();
    }
    double reportCost(int numPart)
    {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        return t.locate("NUMPART", {numPart}) ? t["TCOSTMAT"].asFloat() : -1;
    }

    std::unique_ptr<TDMGeneral> dm;
};

TEST_F(Warehouse, DocumentsAreNumberedAcrossKindsAndCheckedFreeAtPost)
{
    EXPECT_EQ(document("0", {}), 1);
    addRow("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 7}, {"DATA", kDia}});
    EXPECT_EQ(document("1"), 8);

    // Another workstation stores the number this one proposed before it saves.
    cab().append();
    ASSERT_EQ(cab()["NUM"].asInteger(), 9);
    cab()["TIPO"].setAsString("2");
    cab()["OBRA"].setAsString("001/2026");
    addRow("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 9}, {"DATA", kDia}});
    cab().post();
    EXPECT_EQ(cab()["NUM"].asInteger(), 10);

    // An entry keeps no works; saving a stored header again never renumbers it.
    EXPECT_EQ(document("0", "001/2026"), 11);
    EXPECT_EQ(cab()["OBRA"].asString(), "");
    cab().edit();
    cab()["NUM"].setAsInteger(9);
    cab().post();
    EXPECT_EQ(cab()["NUM"].asInteger(), 9);
}

// Each child process opens the data folder on its own, as another workstation would. In every
// round all of them start a document (each is proposed the same next number), then all save it:
// every document keeps a number of its own.
TEST_F(Warehouse, SeveralProcessesEnteringDocumentsGetDistinctNumbers)
{
    dm.reset();   // nothing of this process holds the tables while the children run
    constexpr int kProcesses = 4;
    constexpr int kRounds = 3;
    // One pipe tells the parent a child has started its document; each child waits on a pipe
    // of its own to save it.
    int ready[2], go[kProcesses][2];
    ASSERT_EQ(pipe(ready), 0);
    for (auto &g : go)
        ASSERT_EQ(pipe(g), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                open();
                for (int r = 0; r < kRounds; ++r) {
                    const bool salida = (p + r) % 2;
                    cab().append();
                    cab()["TIPO"].setAsString(salida ? "1" : "0");
                    cab()["DATA"].setAsDateTime(kDia);
                    cab()["OBRA"].setAsString(salida ? "001/2026" : "");
                    char c = 1;
                    if (write(ready[1], &c, 1) != 1 || read(go[p][0], &c, 1) != 1)
                        throw std::runtime_error("pipe");
                    cab().post();
                }
                dm.reset();
            } catch (const std::exception &e) {
                fprintf(stderr, "child %d: %s\n", p, e.what());
                rc = 1;
            }
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (int r = 0; r < kRounds; ++r) {
        char c;
        for (int p = 0; p < kProcesses; ++p)
            ASSERT_EQ(read(ready[0], &c, 1), 1);
        for (auto &g : go)
            ASSERT_EQ(write(g[1], &c, 1), 1);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(ready[0]);
    close(ready[1]);
    for (auto &g : go) {
        close(g[0]);
        close(g[1]);
    }
    data::Connection conn(root + "General_fox");
    data::Table t(conn, "CabExistencias.dbf");
    t.open();
    std::set<int> numbers;
    for (t.first(); !t.eof(); t.next())
        EXPECT_TRUE(numbers.insert(t["NUM"].asInteger()).second) << t["NUM"].asInteger();
    EXPECT_EQ(t.recordCount(), kProcesses * kRounds);
}

TEST_F(Warehouse, ExitCheckTestsTheStoredStockAndAnEditOnItsDifference)
{
    document("1");
    line(kMat, 10);
    EXPECT_DOUBLE_EQ(stock(kMat), 0);

    line(kOtro, 0);   // a second line to come back from
    answers.clear();
    det().edit();
    det()["CODART"].setAsString(kMat);
    det()["UD"].setAsFloat(10.5);
    EXPECT_THROW(det().post(), data::AbortError);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(answers.texts().front(), "No hay existencias suficientes en el almacén (0)\n\r           Movimiento Cancelado");

    // 10 in stock, an exit of 10.5: refused showing the stock as 10.
    addMaterial("000000000000789", 10);
    answers.clear();
    det().append();
    det()["CODART"].setAsString("789");
    det()["UD"].setAsFloat(10.5);
    EXPECT_THROW(det().post(), data::AbortError);
    EXPECT_TRUE(answers.texts().front().startsWith("No hay existencias suficientes en el almacén (10)"));
    EXPECT_FALSE(det().editing());
    EXPECT_DOUBLE_EQ(stock("000000000000789"), 10);

    // The accepted exit of 10 edited to 12 checks 0 + 10 - 12 and stays as it was.
    ASSERT_TRUE(det().locate("CODART", {kMat}));
    answers.clear();
    det().edit();
    det()["UD"].setAsFloat(12);
    EXPECT_THROW(det().post(), data::AbortError);
    EXPECT_DOUBLE_EQ(det()["UD"].asFloat(), 10);
    EXPECT_DOUBLE_EQ(stock(kMat), 0);

    // Without the check the stock goes below zero silently.
    config("STOCKEXIST", true);
    answers.clear();
    editLine("UD", 15);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_DOUBLE_EQ(stock(kMat), -5);
}

// Post, edit and delete of one line of each kind: the stock after each step.
TEST_F(Warehouse, EachKindMovesTheStockOnPostEditAndDelete)
{
    config("STOCKEXIST", true);
    struct Case {
        const char *tipo;
        double ud, editado;
        double trasPost, trasEdit;
    };
    const Case cases[] = {
        {"0", 5, 8, 15, 18},   // entry
        {"1", 5, 8, 5, 2},     // exit
        {"2", 5, 8, 15, 18},   // return from a works
        {"3", 5, 8, 10, 10},   // works return straight to the supplier: no stock
        {"4", -3, -5, 7, 5},   // warehouse return to the supplier, stored negative
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tipo);
        document(c.tipo, QString(c.tipo) == "0" || QString(c.tipo) == "4" ? QString() : QString("001/2026"));
        line(kMat, c.ud);
        EXPECT_DOUBLE_EQ(stock(kMat), c.trasPost);
        editLine("UD", c.editado);
        EXPECT_DOUBLE_EQ(stock(kMat), c.trasEdit);
        deleteLine();
        EXPECT_DOUBLE_EQ(stock(kMat), 10);
    }
    EXPECT_EQ(count("DetExistencias.dbf"), 0);
    EXPECT_TRUE(reportLines().empty());
}

// What a post applied, its delete takes back: also for a material without stock control, and
// an edit that changes the material gives the old one its quantity back.
TEST_F(Warehouse, DeleteAndMaterialChangeUndoExactlyWhatThePostApplied)
{
    addMaterial("000000000000777", 10, /*contExist=*/false);
    document("0", {});
    line("777", 4);
    EXPECT_DOUBLE_EQ(stock("000000000000777"), 14);
    deleteLine();
    EXPECT_DOUBLE_EQ(stock("000000000000777"), 10);

    line(kMat, 4);
    EXPECT_DOUBLE_EQ(stock(kMat), 14);
    det().edit();
    det()["CODART"].setAsString(kOtro);
    det()["UD"].setAsFloat(6);
    det().post();
    EXPECT_DOUBLE_EQ(stock(kMat), 10);
    EXPECT_DOUBLE_EQ(stock(kOtro), 56);
    EXPECT_EQ(dm->Materiales->locate("CODI", {kOtro}) ? (*dm->Materiales)["UBICACION"].asString() : "", "A1");
}

// A report line written for a warehouse line, deleted through the report-line rules (as the
// work-report window deletes it), takes its warehouse line with it, and the stock ends where the
// movements left standing put it: what the warehouse line's post moved goes back, whether the
// material keeps stock control or not and whatever STOCKPART says.
TEST_F(Warehouse, AReportLineDeletedTakesBackExactlyWhatItsWarehouseLineMoved)
{
    struct Case {
        const char *tipo;
        bool contExist, stockPart;
    };
    const Case cases[] = {{"1", true, false}, {"1", false, false}, {"1", true, true}, {"1", false, true},
                          {"2", true, false}, {"2", false, true}, {"3", true, true},  {"3", false, false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.tipo).arg(c.contExist).arg(c.stockPart).toStdString());
        const QString codigo = QString::number(900 + ++n).rightJustified(15, '0');
        addMaterial(codigo, 10, c.contExist);
        config("STOCKPART", c.stockPart);
        document(c.tipo);
        line(codigo, 4);
        EXPECT_DOUBLE_EQ(stock(codigo), stockOfMovements(codigo, 10));
        data::Dataset &pm = *dm->ParteMaterial;
        pm.setFiltered(false);
        pm.cancelRange();
        pm.refresh();
        ASSERT_TRUE(pm.locate("CODMAT", {codigo}));
        answers.answer(data::Answer::Yes);
        pm.deleteRecord();
        EXPECT_DOUBLE_EQ(stock(codigo), 10);
        EXPECT_DOUBLE_EQ(stock(codigo), stockOfMovements(codigo, 10));
    }
    EXPECT_EQ(count("DetExistencias.dbf"), 0);
    EXPECT_TRUE(reportLines().empty());
}

// The material and quantity of a report line written for a warehouse line are the warehouse
// line's: an edit of either through the report-line rules is refused naming the document, and
// with STOCKPART on the stock, the warehouse line and the report line keep the exit's 4, so
// that deleting the document gives the whole 4 back. Other changes of the line are saved.
TEST_F(Warehouse, TheQuantityOfADocumentsReportLineChangesInTheDocumentOnly)
{
    config("STOCKPART", true);
    const int num = document("1");
    line(kMat, 4);
    EXPECT_DOUBLE_EQ(stock(kMat), 6);
    data::Dataset &pm = *dm->ParteMaterial;
    pm.setFiltered(false);
    pm.cancelRange();
    pm.refresh();
    ASSERT_TRUE(pm.locate("CODMAT", {kMat}));
    const QString mensaje =
        QString("La línea viene del documento de almacén %1.\r\nSu material y su cantidad se cambian en el documento.").arg(num);
    answers.clear();
    pm.edit();
    pm["CANT"].setAsFloat(2);
    pm["DESC"].setAsString("CEMENTO GRIS");
    EXPECT_THROW(pm.post(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{mensaje});
    EXPECT_DOUBLE_EQ(pm["CANT"].asFloat(), 4);
    pm.post();   // what else was changed stays
    answers.clear();
    pm.edit();
    pm["CODMAT"].setAsString(kOtro);
    EXPECT_THROW(pm.post(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{mensaje});
    EXPECT_FALSE(pm.editing());
    ASSERT_EQ(reportLines().size(), 1u);
    EXPECT_DOUBLE_EQ(reportLines().front().cant, 4);
    EXPECT_DOUBLE_EQ(stock(kMat), 6);
    EXPECT_DOUBLE_EQ(stock(kMat), stockOfMovements(kMat, 10));
    EXPECT_DOUBLE_EQ(stock(kOtro), 50);
    {
        data::Table t(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        t.open();
        EXPECT_EQ(t["DESC"].asString(), "CEMENTO GRIS");
    }
    answers.answer(data::Answer::Yes);
    cab().deleteRecord();
    EXPECT_DOUBLE_EQ(stock(kMat), 10);
    EXPECT_DOUBLE_EQ(stock(kMat), stockOfMovements(kMat, 10));
    EXPECT_TRUE(reportLines().empty());
}

// A line moves a material: one without a material is refused and nothing is written.
TEST_F(Warehouse, ALineWithoutMaterialIsRefused)
{
    for (const char *tipo : {"0", "1"}) {
        SCOPED_TRACE(tipo);
        document(tipo, QString(tipo) == "0" ? QString() : QString("001/2026"));
        answers.clear();
        det().append();
        det()["CODART"].setAsString("  ");
        det()["UD"].setAsFloat(3);
        EXPECT_THROW(det().post(), data::AbortError);
        EXPECT_EQ(answers.texts(), QStringList{"El código del material no puede estar en blanco"});
        EXPECT_EQ(answers.entries().back().caption, "Error de Datos");
        det().cancel();
    }
    EXPECT_EQ(count("DetExistencias.dbf"), 0);
    EXPECT_EQ(count("Partes.dbf"), 0);
    EXPECT_TRUE(reportLines().empty());
    EXPECT_DOUBLE_EQ(stock(kMat), 10);
}

TEST_F(Warehouse, TypedCodeResolvesManufacturerCodeEanSupplierReferenceThenThePaddedCode)
{
    addMaterial("000000000000901", 0, true, "FAB-1", "8400000000001");
    addMaterial("000000000000902", 0, true, {}, "FAB-1");   // an EAN equal to another's maker code
    addRow("PROVEEDOR.dbf", {{"CODI", "00007"}, {"NOM", "SUMINISTROS"}});
    addRow("PRECPROV.dbf", {{"CODIPRO", "00007"}, {"CODMAT", kOtro}, {"REFPRO", "REF-9"}, {"PCOST", 7.25}, {"PVP", 9}});
    document("0", {});
    struct Case {
        const char *typed, *codigo;
        double pcost;
        const char *codipro;
    };
    const Case cases[] = {
        {"123", "000000000000123", 2.5, ""},
        {"FAB-1", "000000000000901", 2.5, ""},
        {"8400000000001", "000000000000901", 2.5, ""},
        {"REF-9", "000000000000456", 7.25, "00007"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        det().append();
        det()["CODART"].setAsString(c.typed);
        EXPECT_EQ(det()["CODART"].asString(), c.codigo);
        EXPECT_DOUBLE_EQ(det()["PCOST"].asFloat(), c.pcost);
        EXPECT_EQ(det()["CODIPRO"].asString(), c.codipro);
        EXPECT_EQ(det()["UBICA"].asString(), "A1");
        det().cancel();
    }
    det().append();
    answers.clear();
    EXPECT_THROW(det()["CODART"].setAsString("XYZ"), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"El Material XYZ NO existe."});
    EXPECT_EQ(det()["CODART"].asString(), "");
    det().cancel();
}

TEST_F(Warehouse, ExitsAndReturnsWriteTheirReportLine)
{
    config("STOCKEXIST", true);
    addRow("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 41}, {"DATA", kDia}});
    ASSERT_EQ(document("1"), 42);
    line(kMat, 4);
    std::vector<LineaParte> lines = reportLines();
    ASSERT_EQ(lines.size(), 1u);
    const int parte = lines[0].numParte;
    EXPECT_DOUBLE_EQ(lines[0].cant, 4);
    EXPECT_EQ(reportNotes(parte), "Salida de Almacén : 0000000042");
    EXPECT_DOUBLE_EQ(reportCost(parte), 10);   // 4 x 2.50

    // A second document into the same report adds its own line, the note stays.
    document("3");
    line(kOtro, 2);
    lines = reportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].numParte, parte);
    EXPECT_DOUBLE_EQ(lines[1].cant, -2);
    EXPECT_DOUBLE_EQ(stock(kOtro), 50);   // kind 3 moves no stock
    EXPECT_EQ(reportNotes(parte), "Salida de Almacén : 0000000042");
    EXPECT_DOUBLE_EQ(reportCost(parte), 5);

    // A change of project moves the line into the report of the new key; both totals follow.
    editLine("NUMPRE", "0002");
    lines = reportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].presup, "0002");
    EXPECT_NE(lines[1].numParte, parte);
    EXPECT_DOUBLE_EQ(reportCost(parte), 10);
    EXPECT_DOUBLE_EQ(reportCost(lines[1].numParte), -5);
    EXPECT_EQ(reportNotes(lines[1].numParte), "Devolución de Directa a Proveedor : 0000000043");
    EXPECT_EQ(count("ParteMaterial.dbf"), 2);
}

TEST_F(Warehouse, SameMaterialTwiceInADocumentKeepsTwoReportLines)
{
    document("1");
    line(kMat, 1);
    line(kMat, 2);
    std::vector<LineaParte> lines = reportLines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(det().locate("UD", {2.0}));
    deleteLine();
    lines = reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].cant, 1);
    EXPECT_DOUBLE_EQ(stock(kMat), 9);
}

TEST_F(Warehouse, AnInvoicedReportRefusesTheLineBeforeAnythingIsWritten)
{
    document("1");
    line(kMat, 1);
    const int parte = reportLines().front().numParte;
    {
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        ASSERT_TRUE(p.locate("NUMPART", {parte}));
        p.edit();
        p["FACT"].setAsBoolean(true);
        p.post();
    }
    const QString refusal = "El parte destino está facturado. \r\nNo se puede crear la linea de Salida de Almacén.";
    answers.clear();
    det().append();
    det()["CODART"].setAsString(kOtro);
    det()["UD"].setAsFloat(3);
    EXPECT_THROW(det().post(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{refusal});
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock(kOtro), 50);

    // An edit of the line already there is refused too, and the line keeps its values.
    det().first();
    answers.clear();
    det().edit();
    det()["UD"].setAsFloat(5);
    EXPECT_THROW(det().post(), data::AbortError);
    EXPECT_DOUBLE_EQ(det()["UD"].asFloat(), 1);
    EXPECT_DOUBLE_EQ(stock(kMat), 9);
    EXPECT_DOUBLE_EQ(reportLines().front().cant, 1);

    // Its delete would take a line out of the invoiced report: refused, nothing changes.
    answers.clear();
    answers.answer(data::Answer::Yes);
    EXPECT_THROW(det().deleteRecord(), data::AbortError);
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_EQ(count("ParteMaterial.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock(kMat), 9);
}

TEST_F(Warehouse, ACheckedReportLineIsNeitherMovedNorDeleted)
{
    document("1");
    line(kMat, 1);
    {
        data::Table pm(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        pm.open();
        pm.first();
        pm.edit();
        pm["COMPFRA"].setAsBoolean(true);
        pm.post();
    }
    answers.clear();
    det().edit();
    det()["NUMPRE"].setAsString("0002");
    EXPECT_THROW(det().post(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"No se puede eliminar la linea. \r\nEstá enlazada con una factura de compra de Proveedor"});
    EXPECT_EQ(reportLines().front().presup, "0001");
    answers.answer(data::Answer::Yes);
    EXPECT_THROW(det().deleteRecord(), data::AbortError);
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock(kMat), 9);
}

TEST_F(Warehouse, LineDeleteRefusalsAndQuestion)
{
    document("0", {});
    line(kMat, 2);
    editLine("COMP", true);
    answers.clear();
    EXPECT_THROW(det().deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"No se puede eliminar una linea de movimiento comprobada."});
    editLine("COMP", false);
    for (data::Answer a : {data::Answer::No, data::Answer::Cancel}) {
        answers.answer(a);
        EXPECT_THROW(det().deleteRecord(), data::AbortError);
    }
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_DOUBLE_EQ(stock(kMat), 12);
}

TEST_F(Warehouse, DeletingADocumentTakesEveryLineWithItsStockAndReportLine)
{
    config("STOCKEXIST", true);
    document("1");
    line(kMat, 2);
    line(kOtro, 3);
    document("0", {});
    line(kMat, 1);
    ASSERT_TRUE(cab().locate("TIPO", {"1"}));
    answers.clear();
    answers.answer(data::Answer::Yes);
    cab().deleteRecord();
    // Each exit line shows its report being put right.
    EXPECT_EQ(answers.texts(), (QStringList{"¿ Desea eliminar el documento de movimiento ?", "Borrar Movimiento",
                                            "Borrar Movimiento"}));
    EXPECT_DOUBLE_EQ(stock(kMat), 11);
    EXPECT_DOUBLE_EQ(stock(kOtro), 50);
    EXPECT_TRUE(reportLines().empty());
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_EQ(count("CabExistencias.dbf"), 1);

    // A document with a checked line stays whole.
    ASSERT_TRUE(cab().locate("TIPO", {"0"}));
    det().first();
    editLine("COMP", true);
    answers.clear();
    EXPECT_THROW(cab().deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"No se puede borrar el documento de Almacén.\r\nTiene movimientos comprobados"});
    EXPECT_EQ(count("CabExistencias.dbf"), 1);
}

// A failed write part way through a line's post (its report line) leaves no trace: no line,
// no stock moved, no report.
TEST_F(Warehouse, ALinePostIsAllOrNothing)
{
    config("STOCKEXIST", true);
    document("1");
    auto previous = data::WriteScope::setWriteProbe([](const QString &table, bool restoring) {
        if (!restoring && table.startsWith("ParteMaterial", Qt::CaseInsensitive))
            throw data::DataError("ParteMaterial.dbf: disco lleno");
    });
    det().append();
    det()["CODART"].setAsString(kMat);
    det()["UD"].setAsFloat(3);
    EXPECT_THROW(det().post(), data::DataError);
    data::WriteScope::setWriteProbe(previous);
    EXPECT_EQ(count("DetExistencias.dbf"), 0);
    EXPECT_DOUBLE_EQ(stock(kMat), 10);
    EXPECT_EQ(count("ParteMaterial.dbf"), 0);
    EXPECT_EQ(count("Partes.dbf"), 0);
}

TEST_F(Warehouse, AfterAPackUpdateRepointsTheReportLines)
{
    config("STOCKEXIST", true);
    document("0", {});
    line(kOtro, 1);   // the record the pack takes away
    const int doc = document("1");
    line(kMat, 1);
    line(kMat, 2);
    line(kOtro, 4);
    // The entry line goes without its rules, then the table is packed with the module closed.
    {
        data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
        t.open();
        t.first();
        ASSERT_EQ(t["TIPO"].asString(), "0");
        t.deleteRecord();
    }
    dm.reset();
    {
        data::Connection conn(root + "General_fox");
        conn.pack("DetExistencias.dbf");
    }
    open();
    reglas().ActualizaDocumento(doc);
    {
        data::Table pm(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        pm.open();
        data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
        t.open();
        for (pm.first(); !pm.eof(); pm.next()) {
            t.gotoBookmark(uint32_t(pm["NUMRECMOV"].asFloat()));
            EXPECT_EQ(t["CODART"].asString(), pm["CODMAT"].asString());
            EXPECT_DOUBLE_EQ(t["UD"].asFloat(), pm["CANT"].asFloat());
        }
    }
    ASSERT_TRUE(cab().locate("NUM", {doc}));
    ASSERT_TRUE(det().locate("UD", {2.0}));
    deleteLine();
    std::vector<LineaParte> lines = reportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].cant + lines[1].cant, 5);
}

// Deleting a line of kinds 1 to 4 shows "Borrar Movimiento" while its report is put right; an
// entry has no report, and a delete that comes from the report's side has its own.
TEST_F(Warehouse, DeletingALineOfAWorksShowsItsProgress)
{
    config("STOCKEXIST", true);
    const struct {
        const char *tipo;
        int tag;
        bool progreso;
    } casos[] = {{"0", 0, false}, {"1", 0, true}, {"2", 0, true}, {"3", 0, true}, {"4", 0, true}, {"1", 2, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " tag " + std::to_string(c.tag));
        document(c.tipo, std::string_view(c.tipo) == "0" || std::string_view(c.tipo) == "4" ? QString() : QStringLiteral("001/2026"));
        line(kMat, 1);
        answers.clear();
        answers.answer(data::Answer::Yes);
        {
            data::TagGuard<data::Dataset> mark(det(), c.tag);
            det().deleteRecord();
        }
        EXPECT_EQ(answers.texts().contains("Borrar Movimiento"), c.progreso) << answers.texts().join('|').toStdString();
        EXPECT_EQ(count("DetExistencias.dbf"), 0);
    }
}

// The general rebuild packs the document lines: the report lines follow them in the same run,
// so that deleting a line afterwards takes its own report line.
TEST_F(Warehouse, TheGeneralRebuildKeepsTheReportLinksAcrossItsPack)
{
    config("STOCKEXIST", true);
    document("0", {});
    line(kOtro, 1);
    line(kOtro, 1);
    document("1");
    line(kMat, 1);
    line(kMat, 2);
    {
        data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
        t.open();
        t.first();
        t.deleteRecord();
        t.first();
        t.deleteRecord();
    }
    dm.reset();
    RebuildDatabase(root + "General_fox", {}, true);
    open();
    {
        data::Table pm(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        pm.open();
        data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
        t.open();
        ASSERT_EQ(t.recordCount(), 2);
        for (pm.first(); !pm.eof(); pm.next()) {
            ASSERT_TRUE(t.bookmarkValid(uint32_t(pm["NUMRECMOV"].asFloat())));
            t.gotoBookmark(uint32_t(pm["NUMRECMOV"].asFloat()));
            EXPECT_DOUBLE_EQ(t["UD"].asFloat(), pm["CANT"].asFloat());
        }
    }
    ASSERT_TRUE(cab().locate("TIPO", {"1"}));
    ASSERT_TRUE(det().locate("UD", {1.0}));
    deleteLine();
    std::vector<LineaParte> lines = reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].cant, 2);
}

TEST_F(Warehouse, RecalculationRebuildsMissingReportsAndLineDates)
{
    const int doc = document("2");
    line(kMat, 3);
    {
        data::Table pm(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        pm.open();
        pm.first();
        pm.deleteRecord();
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        p.first();
        p.deleteRecord();
        data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
        t.open();
        t.first();
        t.edit();
        t["FECHA"].setValue(QVariant());
        t.post();
    }
    addRow("CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 99}, {"DATA", QDate(2025, 1, 1)}, {"OBRA", "001/2026"}});
    answers.clear();
    auto barra = answers.beginProgress("Recalculo de Documentos", 0);
    EXPECT_EQ(reglas().RecalculaDocumentos({}, true, QDate(2026, 3, 1), QDate(2026, 3, 31), barra.get()), 1);
    std::vector<LineaParte> lines = reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].cant, -3);
    EXPECT_EQ(reportNotes(lines[0].numParte), "Devolución de Obra : " + QString("%1").arg(doc, 10, 10, QChar('0')));
    data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
    t.open();
    t.first();
    EXPECT_EQ(t["FECHA"].asDate(), kDia);
    EXPECT_EQ(answers.progressPositions().back(), 2);   // every header counted
}

TEST_F(Warehouse, InitialStockIsALineThatMovesNoStockUntilTheRecalculation)
{
    reglas().EstableceExistenciasIniciales(kMat, 25, QDate(2000, 1, 1));
    EXPECT_DOUBLE_EQ(stock(kMat), 10);
    data::Table t(*dm->BravonettaGeneral, "DetExistencias.dbf");
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t["TIPO"].asString(), "9");
    EXPECT_EQ(t["UBICA"].asString(), "----");
    EXPECT_EQ(t["FECHA"].asDate(), QDate(2000, 1, 1));
    EXPECT_DOUBLE_EQ(t["UD"].asFloat(), 25);
    // Set again: the same line changes, the kind-9 header stays single.
    reglas().EstableceExistenciasIniciales(kMat, 30, QDate(2000, 1, 1));
    EXPECT_EQ(count("DetExistencias.dbf"), 1);
    EXPECT_EQ(count("CabExistencias.dbf"), 1);

    // The recalculation counts it, and a warehouse return as its post did.
    document("0", {});
    line(kMat, 5);
    document("4", {});
    line(kMat, -2);
    ASSERT_TRUE(dm->Materiales->locate("CODI", {kMat}));
    EXPECT_DOUBLE_EQ(purchasing::RecalculaExistencias(*dm), 33);
}

} // namespace
