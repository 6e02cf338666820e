// The certification rules reach the works module from this subsystem's own folder: through the
// works module's hook registry, with nothing of them in works/.

#include "../works/WorksTestRoot.h"

#include "certifications/CertificationsWiring.h"
#include "works/ObraWiring.h"
#include "works/TDMObra.h"

#include <gtest/gtest.h>

namespace {

// Counts runs of the sample rule. The handler in the rule captures nothing, so the count lives at
// file scope, and a test that reads it has to set it to zero first.
int g_newCertRows = 0;

// A certification rule as a later subsystem writes one: a default on a new certification row.
void sampleCertificationRule(works::TDMObra &obra)
{
    // The handler takes the dataset from its argument instead of capturing obra, so it holds no
    // reference to the module after the rule has returned.
    obra.Certific->onNewRecord += [](data::Dataset &ds) {
        ++g_newCertRows;
        ds.fieldByName(QStringLiteral("NUMPRE")).setAsString(QStringLiteral("0001"));
    };
}

// A works folder with its module connected and open. Members are destroyed in reverse order, so dm
// goes before root and the module is gone before the folder's owner. Keep root declared first.
struct OpenedWorks {
    workstest::TestRoot root;
    std::unique_ptr<TDMObra> dm;
    explicit OpenedWorks(const QString &folder = QStringLiteral("Casa"))
    {
        const QString path = root.makeWorks(folder);
        dm = std::make_unique<TDMObra>();
        dm->Conecta(path);
        dm->OpenTables();
    }
};

} // namespace

TEST(CertificationsWiring, ARegisteredRuleRunsOnEveryWorksModuleAndOnlyWhileRegistered)
{
    g_newCertRows = 0;
    {
        works::ScopedObraWiring hook(sampleCertificationRule);
        // If the rule were held twice, one append would run it twice and the count below would be
        // 2.
        works::ScopedObraWiring again(sampleCertificationRule);   // once, however often registered
        OpenedWorks w;
        w.dm->Certific->append();
        EXPECT_EQ(g_newCertRows, 1);
        EXPECT_EQ(w.dm->Certific->fieldByName(QStringLiteral("NUMPRE")).asString().trimmed(), QStringLiteral("0001"));
        w.dm->Certific->cancel();
    }
    // Both hooks went out of scope with the block, so this second module opens without the rule
    // and the count stays at 1.
    OpenedWorks plain;
    plain.dm->Certific->append();
    EXPECT_EQ(g_newCertRows, 1);
    plain.dm->Certific->cancel();
}

TEST(CertificationsWiring, CertifiedItemReadsItsBudgetedQuantityAndSummaryLineItsDate)
{
    // Registered before OpenedWorks builds and opens the module, and still registered when w is
    // destroyed.
    works::ScopedObraWiring hook(certifications::WireObra);
    OpenedWorks w;
    TDMObra &dm = *w.dm;
    {
        // Rows written around the module's rules, as a scene.
        data::Table budget(*dm.DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("Budget"));
        budget.open();
        budget.append();
        // The first element names its type, which fixes the list as pairs of const char * and
        // QVariant; the bare braces after it convert to that.
        for (const auto &[f, v] : {std::pair{"NUMPRE", QVariant(QStringLiteral("0001"))}, {"MASTER", QStringLiteral("01")},
                                   {"NIVEL", 9}, {"ORDEN", 1.0}, {"CANT", 12.5}})
            budget.fieldByName(QLatin1String(f)).setValue(v);
        budget.post();
        data::Table cert(*dm.DBObra, QStringLiteral("CODCERT.DBF"), QStringLiteral("Cert"));
        cert.open();
        cert.append();
        for (const auto &[f, v] : {std::pair{"NUMPRE", QVariant(QStringLiteral("0001"))}, {"MASTER", QStringLiteral("01")},
                                   {"NIVEL", 9}, {"ORDEN", 1.0}})
            cert.fieldByName(QLatin1String(f)).setValue(v);
        cert.post();
        data::Table tab(*dm.DBObra, QStringLiteral("TabCert.dbf"), QStringLiteral("Tab"));
        tab.open();
        tab.append();
        tab.fieldByName(QStringLiteral("NUMPRE")).setAsString(QStringLiteral("0001"));
        // The date is stored only in this row. The RESCERT row below has the same budget and
        // number but no date, so a date read there must come from here.
        tab.fieldByName(QStringLiteral("NUMCERT")).setValue(3);
        tab.fieldByName(QStringLiteral("DATA")).setValue(QDate(2026, 3, 31));
        tab.post();
        data::Table res(*dm.DBObra, QStringLiteral("RESCERT.dbf"), QStringLiteral("Res"));
        res.open();
        res.append();
        res.fieldByName(QStringLiteral("NUMPRE")).setAsString(QStringLiteral("0001"));
        res.fieldByName(QStringLiteral("NUMCERT")).setValue(3);
        res.post();
    }
    // The module opened its datasets before these rows were written through separate tables, so
    // they are read again.
    for (data::Table *t : {dm.PresupCalculs, dm.CertificCalculs, dm.TabCert, dm.ResCertAux})
        t->refresh();
    dm.CertificCalculs->first();
    // The certification row was written without any budgeted quantity; 12.5 is the CANT of the
    // budget row with the same NUMPRE, MASTER and ORDEN.
    EXPECT_DOUBLE_EQ(dm.CertificCalculs->fieldByName(QStringLiteral("CANTPRE")).asFloat(), 12.5);
    // Detached from its master, ResCert shows its rows whatever record the master stands on.
    dm.ResCert->setMasterSource(nullptr, {});
    dm.ResCert->refresh();
    dm.ResCert->first();
    ASSERT_FALSE(dm.ResCert->isEmpty());
    EXPECT_EQ(dm.ResCert->fieldByName(QStringLiteral("DATA")).asDate(), QDate(2026, 3, 31));
}

TEST(CertificationsWiring, WithoutTheHookTheWorksModuleHasNoCertificationLookups)
{
    OpenedWorks w;
    // The previous test reads this same field with the hook registered, so its absence here shows
    // that the hook is what adds it.
    EXPECT_EQ(w.dm->CertificCalculs->findField(QStringLiteral("CANTPRE")), nullptr);
}
