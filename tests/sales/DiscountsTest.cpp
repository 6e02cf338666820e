// Sale discounts by nature of the work: stored on the works and, on request, written into the
// lines of the works' reports, whose totals follow; invoiced reports keep their lines.

#include "SalesFixture.h"

#include "data/Prompt.h"
#include "sales/DescuentosObra.h"
#include "workreports/WorkReportsWiring.h"

#include <gtest/gtest.h>

#include <QMap>

#include <iterator>

namespace {

using sales::DescuentosObra;

const QString kObra = "001/2026";
// Passed as the "today" of each call. It closes the range only when a start date is given: with a
// null start the 10 April report is changed too, while a start of 10 February leaves it out.
const QDate kHoy(2026, 3, 31);

class Discounts : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp so that it is already in place while that runs.
        alsoWire = workreports::WireGeneral;
        SalesModule::SetUp();
        data::Connection &c = *dm->BravonettaGeneral;
        {
            // The block ends the table's lifetime before the reports are written.
            data::Table t(c, "Obras.DBF");
            t.open();
            for (const QString &o : {kObra, QString("002/2026")}) {
                t.append();
                t["NUMP"].setAsString(o);
                t["DENOM"].setAsString("Obra " + o);
                t["DTOMOBRA"].setAsFloat(10);
                t["DTOMAT"].setAsFloat(10);
                t["DTOIND"].setAsFloat(10);
                t.post();
            }
        }
        // Report 1 has every kind of line, 2 only labour, 3 is invoiced, 4 lies after "today",
        // 5 belongs to another works. Every line starts with a discount of 10.
        parte(1, kObra, QDate(2026, 1, 10), false, true);
        // Dated exactly on the start date of the DesdeUnaFecha case, so it shows that the first
        // day counts.
        parte(2, kObra, QDate(2026, 2, 10), false, false);
        // One day before the start of DespuesDelFacturado, which therefore finds no report at all.
        parte(3, kObra, QDate(2026, 3, 10), true, true);
        parte(4, kObra, QDate(2026, 4, 10), false, true);
        // Same date as report 2, so only the works can keep it out of the change.
        parte(5, "002/2026", QDate(2026, 2, 10), false, true);
    }
    // Writes the header and its lines straight into the tables. No TotalParte.dbf row is made
    // here, so the labour totals checked later have to come from applying the discounts.
    void parte(int num, const QString &obra, const QDate &fecha, bool fact, bool todas)
    {
        data::Connection &c = *dm->BravonettaGeneral;
        // Fills the columns the four tables share, then those in `campos`, and posts one row per
        // call.
        auto fila = [&](const char *tabla, const QList<QPair<const char *, QVariant>> &campos) {
            data::Table t(c, tabla);
            t.open();
            t.append();
            t["NOBRA"].setAsString(obra);
            t["NUMPRE"].setAsString("0001");
            t["DATA"].setAsDateTime(fecha);
            for (const auto &[f, v] : campos)
                t[QLatin1String(f)].setValue(v);
            t.post();
        };
        fila("Partes.dbf", {{"NUMPART", num}, {"TIPO", "A"}, {"FACT", fact}});
        fila("PartePersonal.dbf", {{"NUMPART", num}, {"TIPO", "A"}, {"CANTFACT", 10.0}, {"PREUFACT", 20.0}, {"DTO", 10.0}});
        if (!todas)
            return;
        // The report number is NUMPARTE in materials and industrials but NUMPART in the header and
        // labour. Here TIPO is the line's own kind, and the report's goes in TIPPART.
        fila("ParteMaterial.dbf",
             {{"NUMPARTE", num}, {"TIPPART", "A"}, {"TIPO", "M"}, {"CANT", 2.0}, {"PREUFACT", 50.0}, {"DTOVTA", 10.0}});
        fila("ParteIndustrial.dbf", {{"NUMPARTE", num}, {"TIPO", "A"}, {"CANT", 1.0}, {"PFACT", 300.0}, {"PCOST", 300.0}, {"DTO", 10.0}});
    }

    // Discount of each line of `tabla`, by report number.
    QMap<int, double> dtos(const char *tabla, const char *numero, const char *campo)
    {
        data::Table t(*dm->BravonettaGeneral, tabla);
        t.open();
        // Keyed by report, so a second line of the same report would replace the first; the
        // fixture writes one line of each kind at most.
        QMap<int, double> out;
        for (t.first(); !t.eof(); t.next())
            out.insert(t[QLatin1String(numero)].asInteger(), t[QLatin1String(campo)].asFloat());
        return out;
    }
    int lineas(const char *tabla)
    {
        data::Table t(*dm->BravonettaGeneral, tabla);
        t.open();
        return t.recordCount();
    }
    // Labour total stored for the report: with a discount of 5, the 200 of labour becomes 190. A
    // missing row gives -1, which no expected total can equal.
    double totalManoObra(int num)
    {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.setIndexFieldNames("NUMPART");
        t.open();
        return t.findKey({num}) ? t["TOTALMOBRA"].asFloat() : -1;
    }
};

class DiscountsCase : public Discounts, public ::testing::WithParamInterface<int> {};

// One run of the parameterised test; the parameter is the index into kCasos.
struct Caso {
    const char *nombre;
    // Null means no date limit at either end.
    QDate desde;
    DescuentosObra d;
    QList<int> cambiados;   // reports whose lines take the new discounts
    bool conFacturado;      // invoiced report 3 lies in the range
};

// The discounts 5, 7 and 9 differ so that a value written to the wrong kind of line shows. Zero is
// a real discount to store: it replaces the 10 and brings labour back to 200.
const Caso kCasos[] = {
    {"SinFecha", QDate(), {5, 7, 9}, {1, 2, 4}, true},
    {"DesdeUnaFecha", QDate(2026, 2, 10), {5, 7, 9}, {2}, true},
    {"CeroQuitaDescuentos", QDate(), {0, 0, 0}, {1, 2, 4}, true},
    {"DespuesDelFacturado", QDate(2026, 3, 11), {5, 7, 9}, {}, false},
};

TEST_P(DiscountsCase, LinesOfTheRangeTakeTheWorksDiscountsAndTheirTotalsFollow)
{
    const Caso &c = kCasos[GetParam()];
    SCOPED_TRACE(c.nombre);
    const int lineasAntes = lineas("PartePersonal.dbf") + lineas("ParteMaterial.dbf") + lineas("ParteIndustrial.dbf");
    const sales::AplicacionDescuentos r = sales::GuardaDescuentosObra(*dm, kObra, c.d, true, c.desde, kHoy);

    EXPECT_TRUE(r.guardado);
    const auto guardados = sales::LeeDescuentosObra(*dm, kObra);
    ASSERT_TRUE(guardados);
    EXPECT_EQ(guardados->manoObra, c.d.manoObra);
    EXPECT_EQ(guardados->materiales, c.d.materiales);
    EXPECT_EQ(guardados->industriales, c.d.industriales);
    EXPECT_EQ(sales::LeeDescuentosObra(*dm, "002/2026")->manoObra, 10);

    const auto personal = dtos("PartePersonal.dbf", "NUMPART", "DTO");
    const auto material = dtos("ParteMaterial.dbf", "NUMPARTE", "DTOVTA");
    const auto industrial = dtos("ParteIndustrial.dbf", "NUMPARTE", "DTO");
    for (int num = 1; num <= 5; ++num) {
        SCOPED_TRACE(num);
        const bool cambia = c.cambiados.contains(num);
        // value() gives 0 for a report without a line, which the zero case would accept; the line
        // count compared after the loop rules that out.
        EXPECT_EQ(personal.value(num), cambia ? c.d.manoObra : 10);
        // Report 2 has labour only: nothing of the other kinds is written for it.
        EXPECT_EQ(material.contains(num), num != 2);
        EXPECT_EQ(industrial.contains(num), num != 2);
        if (num != 2) {
            EXPECT_EQ(material.value(num), cambia ? c.d.materiales : 10);
            EXPECT_EQ(industrial.value(num), cambia ? c.d.industriales : 10);
        }
        // 10 hours at 20 less the labour discount.
        if (cambia)
            EXPECT_DOUBLE_EQ(totalManoObra(num), 200 * (100 - c.d.manoObra) / 100);
    }
    // Lines are changed in place, neither added nor removed.
    EXPECT_EQ(lineas("PartePersonal.dbf") + lineas("ParteMaterial.dbf") + lineas("ParteIndustrial.dbf"), lineasAntes);
    EXPECT_EQ(r.partes, c.cambiados.size());

    // One progress step per report of the range, one message naming the invoiced report.
    EXPECT_EQ(answers.texts().value(0), "Aplicando Descuentos en Partes...");
    // The invoiced report takes a progress step although it is not changed: SinFecha makes 3 + 1 =
    // 4 steps, DesdeUnaFecha 1 + 1 = 2, DespuesDelFacturado none.
    const int enRango = int(c.cambiados.size()) + (c.conFacturado ? 1 : 0);
    EXPECT_EQ(int(answers.progressPositions().size()), enRango);
    if (c.conFacturado) {
        EXPECT_EQ(r.facturados, QStringList{"3 de 10/03/2026"});
        // Asserted, not just expected, because the next checks index the second text.
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_TRUE(answers.texts()[1].startsWith("No se puede modificar un parte Facturado.")) << answers.texts()[1].toStdString();
        EXPECT_TRUE(answers.texts()[1].contains("3 de 10/03/2026"));
    } else {
        EXPECT_TRUE(r.facturados.isEmpty());
        // The progress text appears even when the range holds no report.
        EXPECT_EQ(answers.texts().size(), 1);
    }
}

// The range follows the array's size, so a new case runs by being added there. Its name becomes
// part of the test name and must be unique, with no spaces.
INSTANTIATE_TEST_SUITE_P(Casos, DiscountsCase, ::testing::Range(0, int(std::size(kCasos))),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(kCasos[i.param].nombre); });

TEST_F(Discounts, WithoutTheBoxOnlyTheWorksIsStoredAndAnUnknownWorksNothing)
{
    auto r = sales::GuardaDescuentosObra(*dm, kObra, {1, 2, 3}, false, QDate(), kHoy);
    EXPECT_TRUE(r.guardado);
    EXPECT_EQ(sales::LeeDescuentosObra(*dm, kObra)->materiales, 2);
    // The works now holds 1, 2, 3 while its lines still hold 10.
    EXPECT_EQ(dtos("PartePersonal.dbf", "NUMPART", "DTO").value(1), 10);
    EXPECT_TRUE(answers.texts().isEmpty());

    // The box is ticked here, yet a works that does not exist stops everything before any progress
    // text.
    r = sales::GuardaDescuentosObra(*dm, "999/2026", {1, 2, 3}, true, QDate(), kHoy);
    EXPECT_FALSE(r.guardado);
    EXPECT_FALSE(sales::LeeDescuentosObra(*dm, "999/2026"));
    EXPECT_EQ(dtos("PartePersonal.dbf", "NUMPART", "DTO").value(1), 10);
    EXPECT_TRUE(answers.texts().isEmpty());
}

} // namespace
