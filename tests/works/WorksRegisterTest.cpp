// The works register: codes across years, the NUMP tag order, new-record defaults, names
// of works folders and modules, reserved folders and the register's calculated fields.

#include "WorksTestRoot.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneralModules.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/WorksRegister.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using workstest::addObra;
using workstest::TestRoot;

namespace {

// Two tables over the same Obras.DBF. Records are added through obras, while works::ObrasNewRecord
// reads the existing codes through obrasAux, so numbering a record need not move obras while its
// new row is still being filled in.
struct Register {
    TestRoot root;
    // Declared after root, so both tables are destroyed before it; they are built on the
    // connection that root hands out.
    std::unique_ptr<data::Table> obras, obrasAux;

    Register()
    {
        data::Connection &gen = root.makeGeneral();
        obras = std::make_unique<data::Table>(gen, QStringLiteral("Obras.DBF"), QStringLiteral("Obras"));
        obrasAux = std::make_unique<data::Table>(gen, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasAux"));
        obras->setIndexName(QStringLiteral("NUMP"));
        obrasAux->setIndexName(QStringLiteral("NUMP"));
        // The date is fixed so that codes and DATAP come out the same whatever day the tests run.
        // The handler keeps this, so a Register must stay where it was built.
        obras->onNewRecord += [this](data::Dataset &ds) { works::ObrasNewRecord(ds, *obrasAux, QDate(2026, 3, 10)); };
        obras->open();
        obrasAux->open();
    }
};

} // namespace

TEST(WorksRegister, NextCodeAcrossYears)
{
    // The date is passed in, so a case can place a register before, in or after the year of its
    // codes. With 001/2026 and 004/2027 on 1 June 2026, the 2027 code is passed over, the highest
    // counter of 2026 is 1, and the result is 002/2026.
    struct Case {
        const char *what;
        QStringList existing;
        QDate today;
        QString expected;
    } cases[] = {
        {"empty register", {}, QDate(2026, 1, 2), "001/2026"},
        {"next counter", {"001/2026", "002/2026"}, QDate(2026, 5, 1), "003/2026"},
        {"counters order by number, not by insertion", {"010/2026", "009/2026", "002/2026"}, QDate(2026, 5, 1), "011/2026"},
        {"new year restarts at 001", {"332/2014", "999/2025"}, QDate(2026, 1, 1), "001/2026"},
        {"a later year than today's", {"005/2026", "003/2027"}, QDate(2026, 6, 1), "001/2026"},
        {"a later year holds today's 001 too", {"001/2026", "004/2027"}, QDate(2026, 6, 1), "002/2026"},
        {"year order beats counter order", {"998/2025", "001/2026"}, QDate(2026, 6, 1), "002/2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh register for each case, otherwise codes from an earlier case would raise the
        // next counter.
        Register reg;
        for (const QString &nump : c.existing)
            addObra(*reg.obras, nump);
        EXPECT_EQ(works::SiguienteCodigoObra(*reg.obrasAux, c.today), c.expected);
    }
}

TEST(WorksRegister, InactiveAndFilteredWorksCount)
{
    Register reg;
    addObra(*reg.obras, "001/2026");
    addObra(*reg.obras, "002/2026", "B", false);
    // 002/2026 was added inactive. If the filter were honoured, the search would miss it and
    // propose a code that is already taken; the index and range set below must not narrow the
    // search either.
    reg.obrasAux->setFilter(QStringLiteral("ACTIVA"));
    reg.obrasAux->setFiltered(true);
    reg.obrasAux->setIndexFieldNames(QStringLiteral("DENOM"));
    reg.obrasAux->setRange({QString()});
    EXPECT_EQ(works::SiguienteCodigoObra(*reg.obrasAux, QDate(2026, 2, 2)), "003/2026");
}

TEST(WorksRegister, RefusesAThousandthWorksInOneYear)
{
    Register reg;
    addObra(*reg.obras, "999/2026");
    // Caught by hand rather than with a throw macro because the message is checked too: it has to
    // name both the year and the limit.
    try {
        works::SiguienteCodigoObra(*reg.obrasAux, QDate(2026, 7, 1));
        FAIL() << "a code above 999 was proposed";
    } catch (const core::Error &e) {
        EXPECT_TRUE(e.message().contains("2026")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("999")) << e.message().toStdString();
    }
    // The register is left as it was, and another year still numbers.
    EXPECT_EQ(reg.obrasAux->recordCount(), 1);
    // The limit belongs to one year: 999/2026 blocks 2026, while 2027 has no codes yet and starts
    // at 001.
    EXPECT_EQ(works::SiguienteCodigoObra(*reg.obrasAux, QDate(2027, 1, 1)), "001/2027");
}

TEST(WorksRegister, NewRecordDefaults)
{
    Register reg;
    addObra(*reg.obras, "007/2026");
    reg.obras->append();
    // append() fires onNewRecord, which finds 007/2026 and fills in the next code. The other
    // defaults come from the same handler, the date being the one fixed in Register.
    EXPECT_EQ(reg.obras->fieldByName("NUMP").asString(), "008/2026");
    EXPECT_EQ(reg.obras->fieldByName("DATAP").asDate(), QDate(2026, 3, 10));
    EXPECT_TRUE(reg.obras->fieldByName("ACTIVA").asBoolean());
    reg.obras->fieldByName("UBICACION").setAsString("Nueva");
    reg.obras->post();
    // 008/2026 was posted through obras, and the handler must see it through obrasAux, or this
    // second record would be given 008 again.
    reg.obras->append();
    EXPECT_EQ(reg.obras->fieldByName("NUMP").asString(), "009/2026");
    reg.obras->cancel();
}

TEST(WorksRegister, NumpTagOrdersByYearThenCounter)
{
    Register reg;
    // Added out of order, so neither insertion order nor plain text order can pass: as text,
    // 001/2016 would come first.
    for (const char *nump : {"005/2015", "332/2014", "001/2016", "010/2015", "002/2015"})
        addObra(*reg.obras, nump);
    QStringList order;
    for (reg.obras->first(); !reg.obras->eof(); reg.obras->next())
        order << reg.obras->fieldByName("NUMP").asString();
    EXPECT_EQ(order, QStringList({"332/2014", "002/2015", "005/2015", "010/2015", "001/2016"}));
    // The key puts the year in front of the counter and its slash, so comparing keys as text gives
    // year and then counter: 2014332/ sorts before 2015002/.
    EXPECT_EQ(works::ClaveNUMP("332/2014"), "2014332/");
}

TEST(WorksRegister, ModuleNamesAndLookup)
{
    EXPECT_EQ(works::NombreBusquedaModulo("2014_Casa"), "c2014_Casa");
    EXPECT_EQ(works::NombreBusquedaModulo("Casa"), "Casa");
    EXPECT_EQ(works::NombreModuloObra("2VIVIENDAS"), "c2VIVIENDAS");
    // Spaces, brackets, hyphen, dot and comma are dropped, but accented letters stay.
    EXPECT_EQ(works::NombreModuloObra("Casa (Pérez) 1-2.a,b"), "CasaPérez12ab");
    // The prefix depends on the cleaned name: "(2) pisos" starts with a bracket, becomes "2pisos",
    // and then needs the "c" because it starts with a digit.
    EXPECT_EQ(works::NombreModuloObra("(2) pisos"), "c2pisos");
    // A name that already has its "c" gets no second one, which is why looking up "c2014_Casa"
    // below finds the same module as "2014_Casa".
    EXPECT_FALSE(works::NombreModuloLlevaPrefijo("c2x"));

    TDMObra numbered, plain, other;
    numbered.setObjectName("c2014_Casa");
    plain.setObjectName("Casa");
    other.setObjectName("2014_Casa");   // never a module name: looked up keys get their "c"
    works::RegistraObra(&numbered);
    works::RegistraObra(&plain);
    works::RegistraObra(&other);
    EXPECT_EQ(works::BuscaDMObra("2014_Casa"), &numbered);
    EXPECT_EQ(works::BuscaDMObra("c2014_Casa"), &numbered);
    EXPECT_EQ(works::BuscaDMObra("Casa"), &plain);
    EXPECT_EQ(works::BuscaDMObra("casa"), nullptr);   // names compare exactly
    EXPECT_EQ(works::BuscaDMObra("Piso"), nullptr);
    core::DataModuleRegister::instance().remove(&other);
}

TEST(WorksRegister, ReservedFoldersAndNewFolderNames)
{
    for (const char *name : {"TMP", "Informes", "DEFS_FOX", "defs", "bmp", "programa", "General_fox", "INSTALA"})
        EXPECT_TRUE(works::CarpetaReservada(name)) << name;
    // Near misses: the whole name has to match, so an extra character or a space in place of the
    // underscore makes the folder an ordinary one.
    for (const char *name : {"Casa", "tmp2", "~tmp", "Defs Fox"})
        EXPECT_FALSE(works::CarpetaReservada(name)) << name;

    QTemporaryDir root;
    // The capital Ñ and Ç are dropped along with spaces and punctuation, while the small ñ and é
    // stay: "Ñoño" becomes "oño".
    EXPECT_EQ(works::NombreCarpetaNuevaObra("Casa Ñoño (Pérez) S.L., 1/2 & 3!Ç", root.path()), "CasaoñoPérezSL123");
    QDir(root.path()).mkdir("Casa");
    QDir(root.path()).mkdir("Casa_001");
    // Both the plain name and _001 are taken on disk, so the suffix moves on to the first free
    // number.
    EXPECT_EQ(works::NombreCarpetaNuevaObra("Casa", root.path()), "Casa_002");
}

TEST(WorksRegister, StateTexts)
{
    EXPECT_EQ(works::TextoEstadoObra("N"), "No Iniciada");
    // The dialog has its own wording for a state, so the two functions are not interchangeable. A
    // code that neither knows, such as X below, gives an empty text in the register version.
    EXPECT_EQ(works::TextoEstadoObraDialogo("N"), "Pendiente de Inicio");
    EXPECT_EQ(works::TextoEstadoObra("R"), "No Aceptada");
    EXPECT_EQ(works::TextoEstadoObra("X"), "");
}

TEST(WorksRegister, CalculatedFieldsReadTheWorksCard)
{
    TestRoot root;
    data::Connection &gen = root.makeGeneral();
    data::Table obras(gen, "Obras.DBF", "Obras");
    data::Table ficha(gen, "Fitpre.DBF", "FichaObras");
    obras.setIndexName("NUMP");
    // The calculated fields are declared and their handler attached before open(), so they are in
    // place for the first record read.
    works::DeclaraCamposObras(obras);
    obras.onCalcFields += [&](data::Dataset &ds) { works::ObrasCalcFields(ds, ficha, root.root()); };
    obras.open();

    // A works card whose rows are all unaccepted: the first row speaks for the works.
    const QString casa = root.makeWorks("Casa");
    {
        // The inner block closes this table and its connection before the calculated fields read
        // the same card through ficha.
        data::Connection wc(casa);
        data::Table card(wc, "FITPRE.DBF");
        card.open();
        for (const char *numero : {"0001", "0002"}) {
            card.append();
            card.fieldByName("NUMP").setAsString("332/2014");
            card.fieldByName("NUMERO").setAsString(numero);
            card.fieldByName("OBRA").setAsString(QString("Obra ") + numero);
            card.fieldByName("EMPLA").setAsString("C/ Mayor 1");
            card.fieldByName("TERM").setAsString("Reus");
            card.fieldByName("NOM1").setAsString("Promotora");
            card.fieldByName("TELEF2").setAsString("977000000");
            card.fieldByName("ARQ").setAsString("Arquitecta");
            card.fieldByName("TELARQ").setAsString("600");
            card.fieldByName("TIPOBRA").setAsInteger(3);
            card.fieldByName("IVA").setAsFloat(21);
            card.post();
        }
    }
    // This works folder exists but holds no card table, which is a different case from a missing
    // folder.
    QDir(root.root()).mkdir("SinFicha");

    addObra(obras, "332/2014", "Casa");
    obras.edit();
    obras.fieldByName("TIPO").setAsString("P");
    obras.fieldByName("ESTADO").setAsString("R");
    obras.post();
    addObra(obras, "001/2015", "SinFicha");

    ASSERT_TRUE(obras.locate("NUMP", {"332/2014"}));
    // CODIGO is the code, a dot, the type, a line break and the state text. The works with neither
    // type nor state set therefore shows "001/2015." and an empty second line.
    EXPECT_EQ(obras.fieldByName("CODIGO").asString(), "332/2014.P\r\nNo Aceptada");
    EXPECT_EQ(obras.fieldByName("Emplazamiento").asString(), "Obra 0001\r\nC/ Mayor 1\r\nReus");
    EXPECT_EQ(obras.fieldByName("Propiedad").asString(), "Promotora\r\nTel.:977000000");
    EXPECT_EQ(obras.fieldByName("DireccionTecnica").asString(), "Arquitecta\r\nTel.: 600");
    EXPECT_TRUE(obras.fieldByName("VARIOS").asBoolean());
    EXPECT_DOUBLE_EQ(obras.fieldByName("PORIVA").asFloat(), 21);
    // The card dataset is closed and back on its own connection afterwards.
    EXPECT_FALSE(ficha.active());
    EXPECT_EQ(ficha.connection(), &gen);

    // Read right after a works that has a card, so texts left over from 332/2014 would show up
    // here.
    ASSERT_TRUE(obras.locate("NUMP", {"001/2015"}));
    EXPECT_EQ(obras.fieldByName("CODIGO").asString(), "001/2015.\r\n");
    EXPECT_EQ(obras.fieldByName("Emplazamiento").asString(), "");
    EXPECT_EQ(obras.fieldByName("Propiedad").asString(), "");
}

#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "works/OpenWorksWiring.h"

TEST(WorksRegister, WiredOnTheGeneralDataModule)
{
    QTemporaryDir dir;
    core::DbFileIni ini = core::DbFileIni::defaults(dir.path());
    ini.usr = "0";
    // Written to disk first because TDMGeneral is given only the folder.
    ini.write(dir.path());
    core::CreateGeneralDatabase(ini.path);
    TDMGeneral dm(dir.path(), works::EnlazaDMGeneral);

    addObra(*dm.Obras, "999/2014");
    // The wired handler is given no date by the test, so the codes are built from the current
    // year. 999/2014 belongs to another year and must not affect the counter.
    addObra(*dm.Obras, QString("004/%1").arg(QDate::currentDate().year()));
    dm.Obras->append();
    EXPECT_EQ(dm.Obras->fieldByName("NUMP").asString(), QString("005/%1").arg(QDate::currentDate().year()));
    EXPECT_TRUE(dm.Obras->fieldByName("ACTIVA").asBoolean());
    dm.Obras->cancel();
    dm.Obras->first();
    EXPECT_EQ(dm.Obras->fieldByName("NUMP").asString(), "999/2014");
    EXPECT_EQ(works::openWorksContext().obras, dm.Obras);
    EXPECT_EQ(works::openWorksContext().obraActual, &dm.ObraActual);
    // The context points at dm's own table and string, so it is emptied before dm is destroyed.
    works::SetOpenWorksContext({});
}
