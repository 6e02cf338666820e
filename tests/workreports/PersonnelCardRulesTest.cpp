// Rules behind the worker card: the social-security number check, the state of the safety
// documents, a category's prices taken by one worker and pushed to all of its workers, and the
// labour group made from a category.

#include "WorkReportsFixture.h"

#include "workreports/EstadoSeguridad.h"
#include "workreports/ReglasPersonal.h"
#include "workreports/SeguridadSocial.h"

#include <gtest/gtest.h>

namespace {

using namespace workreports;
using wr_test::WorkReports;

// Checks the plain rules on small tables of cases, then the rules that need stored data on a test
// database. The first two tests call NumeroSSValido and EstadoDeCaducidades directly, with no
// fixture. The others use PersonnelCard, a fixture that adds rows to the .dbf tables and reads the
// result through the datasets of dm, or through an EstadoSeguridad built on the same database.
// Where a rule works on the current record, the test first places the cursors it depends on.
TEST(SocialSecurityNumber, DigitsAreCheckedModulo97WithoutOverflow)
{
    // The last two digits must equal the remainder of all the digits before them divided by 97. A
    // remainder is at most 96, so the check 99 can never match. The letters are eleven characters
    // long, so a rule that only counted characters would accept them.
    const struct {
        const char *typed;
        bool valid;
    } cases[] = {
        {"28/1234567/42", true},    // 281234567 % 97 == 42
        {"28 1234567 42", true},
        {"28/1234567/40", false},
        {"281234567840", true},     // 2812345678 is past 32 bits; % 97 == 40
        {"281234567841", false},
        {"99/99999999/99", false},  // twelve digits of nines still read whole
        {"ABCDEFGHIJK", false},     // letters only: no digits
        {"", false},
        {"2812345674", false},      // ten digits
        {"2812345678400", false},   // thirteen
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumeroSSValido(QString::fromUtf8(c.typed)), c.valid) << c.typed;
    // 9999999999 % 97 is 48: the largest leading number is still taken whole.
    EXPECT_TRUE(NumeroSSValido("999999999948"));
}

TEST(SafetyState, ExpiryDatesGiveTheIndicatorsState)
{
    // A fixed day goes in as an argument, so the limits at 0, 89 and 90 days do not depend on the
    // clock.
    const QDate hoy(2026, 3, 10);
    const QDate none;
    const struct {
        const char *what;
        QList<QDate> dates;
        // Decides what a row without date means: true makes it expired, false skips its date. A
        // skipped row still counts as a row, so a lone one gives Correctos and not SinDatos.
        bool undatedExpired;
        // The worst date wins: Caducados up to and including today, then PorCaducar from tomorrow
        // to day 89, then Correctos. SinDatos is left for an empty list.
        EstadoDocumentos state;
    } cases[] = {
        {"no rows", {}, false, SinDatos},
        {"one expired, one valid", {hoy.addDays(-1), hoy.addDays(400)}, false, Caducados},
        {"expires today", {hoy}, false, Caducados},
        {"in 89 days", {hoy.addDays(89)}, false, PorCaducar},
        {"in 90 days", {hoy.addDays(90)}, false, Correctos},
        {"in 91 days", {hoy.addDays(91)}, false, Correctos},
        {"expired beats near", {hoy.addDays(10), hoy.addDays(-10)}, false, Caducados},
        {"training row without date is ignored", {none}, false, Correctos},
        {"undated training beside a near one", {none, hoy.addDays(5)}, false, PorCaducar},
        {"medical row without date is expired", {none}, true, Caducados},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EstadoDeCaducidades(c.dates, c.undatedExpired, hoy), c.state) << c.what;
}

class PersonnelCard : public WorkReports {
protected:
    void safety(const char *codi, const char *tipo, const QDate &cad)
    {
        // An invalid date goes in as an empty QVariant, so the row is stored without an expiry
        // date.
        addRow("SSPERSONAL.dbf", {{"CODI", codi}, {"TIPO", tipo}, {"DESCSS", "CURSO"}, {"FCADSS", cad.isValid() ? QVariant(cad) : QVariant()}});
    }
};

TEST_F(PersonnelCard, EachWorkerGetsTheStatesOfHisOwnRows)
{
    // De takes no day, so the rows are dated from the real one. Their offsets stay well away from
    // the limits at 0 and 90 days, so a run across midnight gives the same states.
    const QDate hoy = QDate::currentDate();
    safety("00001", "F", hoy.addDays(-3));
    safety("00001", "F", hoy.addDays(300));
    safety("00001", "M", hoy.addDays(30));
    addRow("EPIPERSONAL.dbf", {{"CODI", "00001"}, {"TIPOEPI", "PA"}, {"FECRET", QDate(2001, 1, 1)}});
    // Two undated rows that differ only in TIPO: "F" ignores the missing date, "M" counts it as
    // expired.
    safety("00002", "F", QDate());
    safety("00002", "M", QDate());
    EstadoSeguridad estado(*dm->BravonettaGeneral);
    const EstadosSeguridad uno = estado.De("00001");
    EXPECT_EQ(uno.formacion, Caducados);
    EXPECT_EQ(uno.medico, PorCaducar);
    EXPECT_EQ(uno.epi, Correctos);   // equipment rows are in order whatever their dates
    const EstadosSeguridad dos = estado.De("00002");
    EXPECT_EQ(dos.formacion, Correctos);
    EXPECT_EQ(dos.medico, Caducados);
    EXPECT_EQ(dos.epi, SinDatos);
    // Asked before the worker has any row, so the second look below fails if the first answer is
    // kept.
    EXPECT_EQ(estado.De("00003").formacion, SinDatos);
    // A row added meanwhile by another cursor counts at the next look.
    safety("00003", "M", hoy.addDays(500));
    EXPECT_EQ(estado.De("00003").medico, Correctos);
}

TEST_F(PersonnelCard, ChoosingACategoryCopiesItsSixPricesThePushKeepsTheWorkersExtraCosts)
{
    // Five category prices fill six worker prices, because PFACT serves both the normal and the
    // overtime sale price.
    addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL 1ª"}, {"PCOST", 15}, {"PFACT", 30},
                               {"PHEXT", 20}, {"PCOSTFEST", 25}, {"PFACTFEST", 45}});
    addRow("Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEON"}, {"PCOST", 10}, {"PFACT", 18}});
    // The three numbers end up as PCOSTH 11, PCOSTHEXT 12 and PFACTHN 13, the values the checks
    // below expect wherever the push writes nothing.
    addWorker({"00001", "ANA", "001", 11, 12, 13});
    addWorker({"00002", "LUIS", "002", 11, 12, 13});
    addWorker({"00003", "EVA", "", 11, 12, 13});
    addWorker({"00004", "JUAN", "009", 11, 12, 13});   // a category that does not exist

    data::Dataset &p = *dm->Personal;
    // PreciosDeCategoria works on the current row of both datasets, so both are placed first. This
    // worker's own category is "002", so a 15 can only come from the row chosen in ProfesionesAux.
    ASSERT_TRUE(p.locate("CODI", {"00002"}));
    ASSERT_TRUE(dm->ProfesionesAux->locate("CODI", {"001"}));
    p.edit();
    PreciosDeCategoria(p, *dm->ProfesionesAux);
    EXPECT_DOUBLE_EQ(p["PCOSTH"].asFloat(), 15);
    EXPECT_DOUBLE_EQ(p["PCOSTHEXT"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(p["PCOSTHFEST"].asFloat(), 25);
    EXPECT_DOUBLE_EQ(p["PFACTHN"].asFloat(), 30);
    EXPECT_DOUBLE_EQ(p["PFACTHEXT"].asFloat(), 30);   // the category's normal sale price
    EXPECT_DOUBLE_EQ(p["PFACTHFEST"].asFloat(), 45);
    // Drops the copied prices, so the push starts from the stored 11, 12 and 13.
    p.cancel();
    p.first();   // the card stands somewhere: the push must not move it

    QStringList vistos;
    // The callback runs for the two workers updated; the one without category and the one with an
    // unknown category are neither counted nor announced.
    EXPECT_EQ(ActualizaPreciosCategorias(*dm, [&](const QString &cat, const QString &nombre) { vistos << cat + "/" + nombre; }), 2);
    EXPECT_EQ(vistos, (QStringList{"OFICIAL 1ª/ANA GARCIA LOPEZ", "PEON/LUIS GARCIA LOPEZ"}));
    EXPECT_EQ(p["CODI"].asString(), "00001");
    EXPECT_EQ(p.indexFieldNames(), "CODI");
    auto price = [&](const char *codi, const char *f) { return dm->PersonalAux->lookup("CODI", {codi}, f).toDouble(); };
    EXPECT_DOUBLE_EQ(price("00001", "PCOSTH"), 15);
    EXPECT_DOUBLE_EQ(price("00001", "PFACTHN"), 30);
    EXPECT_DOUBLE_EQ(price("00001", "PFACTHEXT"), 30);
    EXPECT_DOUBLE_EQ(price("00001", "PFACTHFEST"), 45);
    // Choosing the category gave 20 here; the push leaves the stored 12.
    EXPECT_DOUBLE_EQ(price("00001", "PCOSTHEXT"), 12);    // stays the worker's
    EXPECT_DOUBLE_EQ(price("00002", "PCOSTH"), 10);
    EXPECT_DOUBLE_EQ(price("00002", "PFACTHEXT"), 18);
    for (const char *codi : {"00003", "00004"}) {
        EXPECT_DOUBLE_EQ(price(codi, "PCOSTH"), 11) << codi;
        EXPECT_DOUBLE_EQ(price(codi, "PFACTHN"), 13) << codi;
    }
}

TEST_F(PersonnelCard, AGroupNameGetsOneRowOfKindP)
{
    EXPECT_TRUE(CreaGrupo(*dm, "ENCOFRADORES"));
    // A repeated name and a blank one return false and add no row, which the count of 1 below
    // confirms.
    EXPECT_FALSE(CreaGrupo(*dm, "ENCOFRADORES"));
    EXPECT_FALSE(CreaGrupo(*dm, "  "));
    EXPECT_EQ(count("GRUPOS.dbf"), 1);
    EXPECT_EQ(dm->Grupos->lookup("GRUPO", {"ENCOFRADORES"}, "COD").toString(), "001");
    EXPECT_EQ(dm->Grupos->lookup("GRUPO", {"ENCOFRADORES"}, "TIPO").toString(), "P");
}

} // namespace
