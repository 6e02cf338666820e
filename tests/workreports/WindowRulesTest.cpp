// What the work-report window decides before it shows or starts a report: whether a works may
// take reports, its project list, the type of a new report, the security date of printing, the
// hour limits, the category change of a line and the header card filled from a client.

#include "WorkReportsFixture.h"

#include "core/PimbrelError.h"
#include "core/ServiciosPartes.h"
#include "data/DataError.h"
#include "support/TestDataRoot.h"
#include "workreports/ReglasVentanaPartes.h"

#include <gtest/gtest.h>

#include <QDate>
#include <functional>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace workreports;
using wr_test::WorkReports;

class WindowRules : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "Casa");
        setWorks("001/2026", "TIPO", "A");
    }
    void setWorks(const char *obra, const char *field, const QVariant &value)
    {
        data::Table t(*dm->BravonettaGeneral, "Obras.DBF");
        t.open();
        ASSERT_TRUE(t.locate("NUMP", {obra}));
        t.edit();
        t[field].setValue(value);
        t.post();
        for (data::Dataset *d : {static_cast<data::Dataset *>(dm->ObrasAux), static_cast<data::Dataset *>(dm->Obras)})
            d->refresh();
    }
    QString works(const char *obra, const char *field)
    {
        data::Table t(*dm->BravonettaGeneral, "Obras.DBF");
        t.open();
        EXPECT_TRUE(t.locate("NUMP", {obra}));
        return t[field].asString();
    }
    QString folder() { return QDir(dm->CarpetaObras).filePath("Casa"); }
    // The works folder with budget roots (NUMPRE, ESTAT, TIPOFACT of its card row).
    void budgets(const std::vector<std::tuple<const char *, const char *, const char *>> &roots)
    {
        bvtest::copyFolder(bvtest::templateWorks(), folder());
        data::Connection c(folder());
        data::Table t(c, "CODPRE.DBF"), f(c, "FITPRE.DBF");
        t.open();
        f.open();
        for (const auto &[numpre, estat, tipofact] : roots) {
            t.append();
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString(numpre);
            t["NIVEL"].setAsInteger(0);
            t["DENOMPRE"].setAsString(QString("Proyecto ") + numpre);
            t["ESTAT"].setAsString(estat);
            t.post();
            f.append();
            f["NUMP"].setAsString("001/2026");
            f["NUMERO"].setAsString(numpre);
            f["TIPOFACT"].setAsString(tipofact);
            f.post();
        }
    }
};

TEST_F(WindowRules, TheWorksStateDecidesWhetherReportsMayBeEntered)
{
    struct Case {
        const char *estado;
        std::optional<data::Answer> answer;
        bool accepted;
        const char *after;
        const char *message;   // the one message shown, or none
    };
    const Case cases[] = {
        {"", {}, true, "C", nullptr},
        {"C", {}, true, "C", nullptr},
        {"E", data::Answer::Yes, true, "C",
         "La obra está marcada como En Estudio\n\r¿ Desea modificar el estado a En Curso?"},
        {"E", data::Answer::No, false, "E",
         "La obra está marcada como En Estudio\n\r¿ Desea modificar el estado a En Curso?"},
        {"N", data::Answer::Yes, true, "C",
         "La obra está marcada como Pendiente de Inicio\n\r¿ Desea modificar el estado a En Curso?"},
        {"F", {}, false, "F", "La obra se encuentra finalizada. \n\rNo se pueden insertar partes en una obra Finalizada"},
        {"R", {}, false, "R", "La obra se ha marcado como NO ACEPTADA.\n\rNo se pueden insertar partes en una obra en este estado"},
    };
    for (const Case &c : cases) {
        setWorks("001/2026", "ESTADO", c.estado);
        answers.clear();
        if (c.answer)
            answers.answer(*c.answer);
        EXPECT_EQ(AceptaObraParaPartes(*dm, "001/2026"), c.accepted) << "[" << c.estado << "]";
        EXPECT_EQ(works("001/2026", "ESTADO").trimmed(), c.after) << "[" << c.estado << "]";
        EXPECT_EQ(answers.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{}) << "[" << c.estado << "]";
    }
}

// Another workstation holds the works' row: the state cannot be written, the user is told and
// the row keeps its state (blank), and the works is not taken.
TEST_F(WindowRules, AWorksStateThatCannotBeWrittenIsToldAndLeftAsItWas)
{
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            data::Connection c(general());
            data::Table t(c, "Obras.DBF");
            t.open();
            t.locate("NUMP", {"001/2026"});
            t.edit();
            char b = 1;
            (void)!write(toParent[1], &b, 1);
            (void)!read(toChild[0], &b, 1);
            t.cancel();
        } catch (...) {
            rc = 1;
        }
        _exit(rc);
    }
    char b = 0;
    ASSERT_EQ(read(toParent[0], &b, 1), 1);
    EXPECT_FALSE(AceptaObraParaPartes(*dm, "001/2026"));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().front().startsWith("No se ha podido cambiar el estado de la obra 001/2026 a En Curso."))
        << answers.texts().front().toStdString();
    (void)!write(toChild[1], &b, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(works("001/2026", "ESTADO").trimmed(), "");
    EXPECT_FALSE(dm->ObrasAux->editing());
}

TEST_F(WindowRules, AWorksWithoutBillingTypeIsRefused)
{
    for (const auto &[tipo, ok] : {std::pair{"", false}, {"0", false}, {"P", true}, {"A", true}}) {
        setWorks("001/2026", "TIPO", tipo);
        answers.clear();
        EXPECT_EQ(ObraConTipoFacturacion(*dm, "001/2026"), ok) << "[" << tipo << "]";
        EXPECT_EQ(answers.texts(),
                  ok ? QStringList{}
                     : QStringList{"La obra no tiene asignado tipo de facturación.\r\nNo pueden introducirse partes en esta obra"})
            << "[" << tipo << "]";
    }
}

TEST_F(WindowRules, TheProjectListOffersBudgetRootsInForceAndTheWholeWorksWhenAsked)
{
    // No folder: nothing to offer, the project box stays off.
    ProyectosParte p = ProyectosDeParte(*dm, "001/2026");
    EXPECT_FALSE(p.carpeta);
    EXPECT_TRUE(p.proyectos.isEmpty());

    // A folder without budgets: empty, or the single works entry with ACCBASE.
    bvtest::copyFolder(bvtest::templateWorks(), folder());
    p = ProyectosDeParte(*dm, "001/2026");
    EXPECT_TRUE(p.carpeta);
    EXPECT_FALSE(p.conPresupuestos);
    EXPECT_TRUE(p.proyectos.isEmpty());
    config("ACCBASE", true);
    p = ProyectosDeParte(*dm, "001/2026");
    ASSERT_EQ(p.proyectos.size(), 1);
    EXPECT_EQ(p.proyectos[0].numPre, "0000");
    EXPECT_EQ(p.proyectos[0].denomPre, "Obra 001/2026");
    config("ACCBASE", false);

    // Budgets: only roots in state "" or "D", by number; "0000" first when asked.
    QDir(folder()).removeRecursively();
    budgets({{"0003", "D", "A"}, {"0001", "", "P"}, {"0002", "L", "A"}, {"0004", "R", "A"}});
    p = ProyectosDeParte(*dm, "001/2026");
    EXPECT_TRUE(p.conPresupuestos);
    QStringList nums;
    for (const ProyectoObra &x : p.proyectos)
        nums << x.numPre;
    EXPECT_EQ(nums, (QStringList{"0001", "0003"}));
    config("ACCBASE", true);
    p = ProyectosDeParte(*dm, "001/2026");
    EXPECT_EQ(p.proyectos.value(0).numPre, "0000");
    EXPECT_EQ(p.indice("0003"), 2);
}

// A register row whose UBICACION climbs out of the data root ("../outside"): every work-report
// path that turns the row into a folder (the project list of the report window and the
// summary, the type of a new report, the projects service of the supplies and the summary,
// the project name of every row of the relation) refuses it or shows the works as missing, and
// nothing of the folder outside is read. The same row naming a folder inside is read.
TEST_F(WindowRules, ARegisterFolderOutsideTheDataRootIsNeverRead)
{
    // The data root one level down, so that "../outside" lands in this test's own folder.
    ASSERT_TRUE(QDir().mkpath(root + "raiz"));
    dm->CarpetaObras = root + "raiz";
    const QString outside = root + "outside";
    bvtest::copyFolder(bvtest::templateWorks(), outside);
    {
        data::Connection c(outside);
        data::Table t(c, "CODPRE.DBF"), f(c, "FITPRE.DBF");
        t.open();
        f.open();
        t.append();
        t["NOBRA"].setAsString("001/2026");
        t["NUMPRE"].setAsString("0001");
        t["NIVEL"].setAsInteger(0);
        t["DENOMPRE"].setAsString("Presupuesto de fuera");
        t.post();
        f.append();
        f["NUMP"].setAsString("001/2026");
        f["NUMERO"].setAsString("0001");
        f["TIPOFACT"].setAsString("P");
        f.post();
    }
    setWorks("001/2026", "TIPO", "N");
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        t.append();
        t["NUMPART"].setAsInteger(1);
        t["NOBRA"].setAsString("001/2026");
        t["NUMPRE"].setAsString("0001");
        t["TIPO"].setAsString("P");
        t["DATA"].setValue(QDate(2026, 3, 2));
        t.post();
    }
    const auto nombreDeFila = [&] {
        data::Dataset &aux = *dm->PartesAux;
        aux.setTag(9);   // as the report search shows it
        aux.refresh();
        aux.first();
        return aux["NOMPRESUP"].asString();
    };
    const auto refusal = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const core::Refusal &e) {
            return e.message();
        }
        return QStringLiteral("<leído>");
    };

    for (const QString ubicacion : {"../outside", "../outside/", "..", "raiz/../../outside"}) {
        SCOPED_TRACE(ubicacion.toStdString());
        setWorks("001/2026", "UBICACION", ubicacion);
        dm->DenomObras->refresh();
        const QString expected = QStringLiteral("La ubicación de la obra no es válida: ") + ubicacion;
        EXPECT_EQ(refusal([&] { ProyectosDeParte(*dm, "001/2026"); }), expected);
        EXPECT_EQ(refusal([&] { TipoParteDeProyecto(*dm, "001/2026", "0001", true); }), expected);
        EXPECT_EQ(refusal([&] { serviciosPartes().proyectosObra("001/2026", " D", false); }), expected);
        // Without budgets no folder is needed: the works' own type.
        EXPECT_EQ(TipoParteDeProyecto(*dm, "001/2026", "0001", false), "N");
        EXPECT_EQ(nombreDeFila(), "OBRA NO EXISTE");
    }

    // The same folder inside the data root is read by every one of those paths.
    bvtest::copyFolder(outside, root + "raiz/Dentro");
    setWorks("001/2026", "UBICACION", "Dentro");
    dm->DenomObras->refresh();
    const ProyectosParte p = ProyectosDeParte(*dm, "001/2026");
    EXPECT_TRUE(p.carpeta);
    EXPECT_EQ(p.indice("0001"), 0);
    EXPECT_EQ(TipoParteDeProyecto(*dm, "001/2026", "0001", true), "P");
    EXPECT_EQ(serviciosPartes().proyectosObra("001/2026", " D", false).value(0).denomPre, "Presupuesto de fuera");
    EXPECT_EQ(nombreDeFila(), "Presupuesto de fuera");
}

TEST_F(WindowRules, ANewReportTakesTheProjectsTypeElseTheWorksElseA)
{
    struct Case {
        const char *tipoFact, *tipoObra, *expected;
    };
    for (const Case &c : {Case{"P", "A", "P"}, Case{"", "N", "N"}, Case{"", "", "A"}, Case{" ", " ", "A"}})
        EXPECT_EQ(TipoParteNuevo(c.tipoFact, c.tipoObra), c.expected) << c.tipoFact << "/" << c.tipoObra;

    budgets({{"0001", "", "P"}, {"0002", "", ""}});
    setWorks("001/2026", "TIPO", "N");
    EXPECT_EQ(TipoParteDeProyecto(*dm, "001/2026", "0001", true), "P");
    EXPECT_EQ(TipoParteDeProyecto(*dm, "001/2026", "0002", true), "N");
    // Without budgets the card's billing type does not count.
    EXPECT_EQ(TipoParteDeProyecto(*dm, "001/2026", "0001", false), "N");
    setWorks("001/2026", "TIPO", "");
    EXPECT_EQ(TipoParteDeProyecto(*dm, "001/2026", "0002", true), "A");

    EXPECT_EQ(IndiceTipoParte("A"), 0);
    EXPECT_EQ(IndiceTipoParte("3"), 5);
    EXPECT_EQ(IndiceTipoParte("0"), -1);
}

TEST_F(WindowRules, AKeyIsFoundWithoutMovingTheReportShown)
{
    const int n1 = newReport("001/2026", QDate(2026, 3, 2));
    const int n2 = newReport("001/2026", QDate(2026, 3, 3));
    EXPECT_EQ(NumeroParteDeClave(*dm, {"001/2026", "0001", "A", QDate(2026, 3, 2)}), n1);
    EXPECT_EQ(NumeroParteDeClave(*dm, {"001/2026", "0001", "P", QDate(2026, 3, 2)}), 0);
    EXPECT_EQ(dm->Partes->fieldByName("NUMPART").asInteger(), n2);
}

TEST_F(WindowRules, TheSecurityDate)
{
    const QDate hoy(2026, 6, 30);
    struct Case {
        bool seguro;
        int meses;
        QDate fija;
        std::optional<QDate> limite;
    };
    const Case cases[] = {
        {false, 2, {}, std::nullopt},
        {true, 2, {}, hoy.addDays(-60)},
        {true, 2, QDate(2026, 1, 1), hoy.addDays(-60)},   // the fixed date earlier: months count
        {true, 2, QDate(2026, 6, 1), QDate(2026, 6, 1)},  // the fixed date later: it counts
        {true, 0, {}, hoy},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FechaSeguridad(c.seguro, c.meses, c.fija, hoy), c.limite) << c.seguro << " " << c.meses;
}

TEST_F(WindowRules, PrintingAnOldReportNeedsTheExemptionWhenThereAreUsers)
{
    config("SEGURO", true);
    config("MESLIMIT", 2);
    config("FECHALIMIT", QDate(2000, 1, 1));
    const QDate hoy = QDate::currentDate();
    const QDate viejo = hoy.addDays(-61);
    const QString refused = "No se puede imprimir el parte de trabajo. \r\nFecha inferior a fecha de seguridad.\r\n"
                            "Contacte con el administrador de permisos";

    // No users: neither the right nor the date applies.
    EXPECT_TRUE(PuedeImprimirParte(*dm, viejo, hoy));
    EXPECT_TRUE(answers.texts().isEmpty());

    auto user = [&](bool imprimir, bool seguro) {
        data::Dataset &u = *dm->Usuarios;
        if (u.isEmpty())
            u.append();
        else
            u.edit();
        u["CODIGO"].setAsString("001");
        u["NOMBRE"].setAsString("PEPE");
        u["LIMPRIMIR"].setAsBoolean(imprimir);
        u["LSEGURO"].setAsBoolean(seguro);
        u.post();
    };
    user(true, false);
    EXPECT_FALSE(PuedeImprimirParte(*dm, viejo, hoy));
    EXPECT_EQ(answers.texts(), QStringList{refused});
    EXPECT_TRUE(PuedeImprimirParte(*dm, hoy.addDays(-59), hoy));
    user(true, true);
    answers.clear();
    EXPECT_TRUE(PuedeImprimirParte(*dm, viejo, hoy));
    EXPECT_TRUE(answers.texts().isEmpty());
    // Without the print right nothing prints, whatever the date.
    user(false, true);
    EXPECT_FALSE(PuedeImprimirParte(*dm, hoy, hoy));
    EXPECT_EQ(answers.texts().size(), 1);
}

TEST_F(WindowRules, ExtraHoursAreHiddenOnWeekdaysForWorkersWithoutDistinction)
{
    const QDate martes(2026, 3, 3), sabado(2026, 3, 7);
    EXPECT_TRUE(OcultaHorasExtra(true, martes));
    EXPECT_FALSE(OcultaHorasExtra(true, sabado));
    EXPECT_FALSE(OcultaHorasExtra(false, martes));
}

TEST_F(WindowRules, ACategoryChangeRepricesTheLine)
{
    addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL"}, {"PCOST", 15}, {"PHEXT", 20}, {"PFACT", 30}});
    addRow("Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEON"}, {"PCOST", 11.5}, {"PHEXT", 14}, {"PFACT", 21.25}});
    addWorker({"00001"});
    newReport("001/2026", QDate(2026, 3, 3));
    labourLine("00001", 8, 0, 8);
    data::Dataset &l = *dm->PartesPersonal;
    CambiaCategoriaLinea(*dm, l, "002");
    l.post();
    EXPECT_EQ(l["CODCATE"].asString(), "002");
    EXPECT_DOUBLE_EQ(l["PREUCOSTHN"].asFloat(), 11.5);
    EXPECT_DOUBLE_EQ(l["PREUCOSTHE"].asFloat(), 14);
    EXPECT_DOUBLE_EQ(l["PREUFACT"].asFloat(), 21.25);
    EXPECT_DOUBLE_EQ(total(l["NUMPART"].asInteger(), "TOTALMOBRA"), 8 * 21.25);
    EXPECT_THROW(CambiaCategoriaLinea(*dm, l, "999"), data::DataError);
}

TEST_F(WindowRules, TheTotalsCountAuxiliaryMeansApartFromMaterials)
{
    addWorker({"00001"});
    addMaterial("000000000000001", 10, 12);
    const int n = newReport("001/2026", QDate(2026, 3, 3));
    labourLine("00001", 8, 2, 10);
    materialLine("000000000000001", 2, "M");
    materialLine("000000000000001", 1, "Q");
    const TotalesParte t = TotalesDeParte(*dm, n);
    EXPECT_DOUBLE_EQ(t.ventaPersonal.toDouble(), 300);
    EXPECT_DOUBLE_EQ(t.ventaMaterial.toDouble(), 24);
    EXPECT_DOUBLE_EQ(t.ventaAuxiliar.toDouble(), 12);
    EXPECT_DOUBLE_EQ(t.costeAuxiliar.toDouble(), 10);
}

TEST_F(WindowRules, PickingAClientFillsOrCreatesTheHeaderCard)
{
    addRow("CLIENTES.dbf", {{"CODI", "00001"}, {"NOM", "JUAN PEREZ"}, {"CIF", "12345678Z"}, {"DIRECCIO", "C/ Mayor 1"},
                            {"CP", "50001"}, {"POBLACIO", "ZARAGOZA"}, {"TEL1", "976000000"}, {"MOVIL1", "600000000"},
                            {"EMAIL", "juan@example.com"}});
    const int n = newReport("001/2026", QDate(2026, 3, 3));
    ASSERT_TRUE(dm->DataParte->isEmpty());
    FichaParteDesdeCliente(*dm, "00001");
    data::Dataset &f = *dm->DataParte;
    EXPECT_EQ(f.state(), data::DatasetState::Browse);
    EXPECT_EQ(count("DataParte.dbf"), 1);
    EXPECT_EQ(f["NUMPART"].asInteger(), n);
    EXPECT_EQ(f["NOBRA"].asString(), "001/2026");
    EXPECT_EQ(f.fieldByName("DATA").asDate(), QDate(2026, 3, 3));
    EXPECT_EQ(f["NOM1"].asString(), "JUAN PEREZ");
    EXPECT_EQ(f["TELEF1"].asString(), "976000000");
    EXPECT_EQ(f["TELEF2"].asString(), "600000000");   // no second phone: the first mobile
    EXPECT_EQ(f["EMAIL"].asString(), "juan@example.com");

    // A second report of the works and date shares the card: the same row is changed.
    newReport("001/2026", QDate(2026, 3, 3), "0001", "P");
    addRow("CLIENTES.dbf", {{"CODI", "00002"}, {"NOM", "ANA RUIZ"}, {"TEL2", "976111111"}, {"MOVIL1", "611"}});
    FichaParteDesdeCliente(*dm, "00002");
    EXPECT_EQ(count("DataParte.dbf"), 1);
    EXPECT_EQ(f["NOM1"].asString(), "ANA RUIZ");
    EXPECT_EQ(f["TELEF2"].asString(), "976111111");
}

} // namespace
