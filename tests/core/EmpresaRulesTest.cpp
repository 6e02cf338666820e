// Company rows and the company window's rules without the window: numbering of new companies
// (deactivated ones keep their numbers), the social security number check, the dbfile.ini
// keys the window writes, the links handed to the desktop and the report types.

#include "StartUpFixture.h"
#include "core/Company.h"
#include "core/PimbrelError.h"
#include "core/PimbrelIdent.h"
#include "core/TDMGeneral.h"
#include "support/QtPrinters.h"
#include "data/Table.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QFile>
#include <QSet>

namespace {

class CompanyRows : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
    }

    void addCompany(const QString &numero, bool desact)
    {
        data::Connection conn(root + "General_fox");
        data::Table t(conn, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString(numero);
        t["DESACT"].setAsBoolean(desact);
        t["ACTPREUS"].setAsBoolean(true);
        t.post();
    }
};

TEST_F(CompanyRows, NewCompanyNeverReusesTheNumberOfADeactivatedOne)
{
    addCompany("001", false);
    addCompany("002", false);
    addCompany("003", true);
    TDMGeneral dm(root);
    data::Table &cfg = *dm.Configuracion;
    ASSERT_EQ(cfg.recordCount(), 2);
    cfg.append();
    EXPECT_EQ(cfg["NUMERO"].asString(), "004");
    EXPECT_TRUE(cfg["ACTPREUS"].asBoolean());   // still copied from the first row
    cfg.post();

    // The highest number counts, not how many rows there are, and the aux cursor stays put.
    addCompany("009", true);
    dm.ConfiguracionAux->first();
    const auto before = dm.ConfiguracionAux->recNo();
    cfg.append();
    EXPECT_EQ(cfg["NUMERO"].asString(), "010");
    cfg.cancel();
    EXPECT_EQ(dm.ConfiguracionAux->recNo(), before);
}

TEST_F(CompanyRows, NumbersBeyondTheFieldAreRefusedRatherThanCut)
{
    addCompany("999", true);
    TDMGeneral dm(root);
    EXPECT_THROW(dm.Configuracion->append(), core::Error);
    EXPECT_FALSE(dm.Configuracion->editing());
    EXPECT_EQ(core::CompanyNumberText(7), "007");
}

TEST(SocialSecurityNumber, ControlIsTheRemainderOfProvinceAndNumber)
{
    struct Case {
        const char *typed;
        bool valid;
    };
    const Case cases[] = {
        {"28123456742", true},      // 11 digits: 28 / 1234567 / 42
        {"28/1234567/42", true},    // separators are dropped
        {"280123456742", true},     // 12 digits, number below 10^7 written with a leading zero
        {"280123456785", false},    // ... whose control taken over all ten digits is wrong
        {"081234567869", true},     // 12 digits, number of eight digits
        {"469999999923", true},     // first ten digits beyond a 32-bit integer
        {"28123456743", false},     // wrong control
        {"2812345674", false},      // too short
        {"2812345678901", false},   // too long
        {"", false},
        {"AB-CD", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::CheckNumSS(QString::fromUtf8(c.typed)), c.valid) << c.typed;
}

TEST_F(CompanyRows, WindowFoldersGoBackToDbFileIniAndReadTheSame)
{
    // A file written by hand, with keys the window does not touch and a comment.
    {
        QFile f(root + "dbfile.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("; puesto a mano\n[dbf]\nName=Obras del Norte\nMulti=1\nUsr=0\ncheck=1\n");
    }
    core::DbFileIni edited = core::DbFileIni::read(root);
    edited.informes = root + "Plantillas de informes";
    edited.path = root + "General_fox";
    edited.dataFolder = "/srv/obras = año 2026";
    edited.folder = root;
    edited.tipoConn = 1;
    edited.name = "not written";   // the window never writes the title
    edited.writeFolders(root);

    const core::DbFileIni back = core::DbFileIni::read(root);
    EXPECT_EQ(back.informes, edited.informes);
    EXPECT_EQ(back.path, edited.path);
    EXPECT_EQ(back.dataFolder, edited.dataFolder);
    EXPECT_EQ(back.folder, edited.folder);
    EXPECT_EQ(back.tipoConn, 1);
    EXPECT_EQ(back.name, "Obras del Norte");
    EXPECT_EQ(back.multi, "1");
    EXPECT_EQ(back.usr, "0");
    EXPECT_TRUE(back.check);
    const platform::IniFile ini(core::DbFileIni::filePath(root));
    EXPECT_TRUE(ini.toText().startsWith("; puesto a mano"));

    // A second write of what was read changes nothing.
    const QString text = ini.toText();
    back.writeFolders(root);
    EXPECT_EQ(platform::IniFile(core::DbFileIni::filePath(root)).toText(), text);

    // A folder name that would add lines (and so keys) to the file is refused.
    edited.dataFolder = "x\nUsr=1";
    EXPECT_THROW(edited.writeFolders(root), std::runtime_error);
    EXPECT_EQ(core::DbFileIni::read(root).usr, "0");
}

TEST(CompanyLinks, OnlyPlainAddressesBecomeUrls)
{
    EXPECT_EQ(core::CompanyMailUrl("  obra@empresa.es ").toString(), "mailto:obra@empresa.es");
    for (const char *bad : {"", "sin-arroba", "a@b@c", "x@y.es?cc=otro@z.es", "x@y.es&body=hola", "x y@z.es",
                            "@empresa.es", "obra@", "x@y.es\nBcc: z@w.es"})
        EXPECT_FALSE(core::CompanyMailUrl(QString::fromUtf8(bad)).isValid()) << bad;

    EXPECT_EQ(core::CompanyWebUrl(" www.empresa.es ").toString(), "http://www.empresa.es");
    EXPECT_EQ(core::CompanyWebUrl("https://empresa.es/obras").toString(), "https://empresa.es/obras");
    EXPECT_EQ(core::CompanyWebUrl("HTTP://empresa.es").scheme(), "http");
    for (const char *bad : {"", "file:///etc/passwd", "javascript://alert(1)", "ftp://empresa.es", "www.em presa.es",
                            "http://", "smb://servidor/obras"})
        EXPECT_FALSE(core::CompanyWebUrl(QString::fromUtf8(bad)).isValid()) << bad;
}

TEST(CompanyLinks, DocumentsOpenOnlyWhenTheyAreExistingFiles)
{
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/contrato SPA.pdf";
    const QString launcher = dir.path() + "/contrato.desktop";
    for (const QString &p : {pdf, launcher}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_EQ(core::LinkedDocumentUrl(pdf), QUrl::fromLocalFile(pdf));
    EXPECT_FALSE(core::LinkedDocumentUrl(dir.path() + "/no existe.pdf").isValid());
    EXPECT_FALSE(core::LinkedDocumentUrl(dir.path()).isValid());
    EXPECT_FALSE(core::LinkedDocumentUrl(launcher).isValid());
    EXPECT_FALSE(core::LinkedDocumentUrl("").isValid());
}

TEST(ReportTypes, ThirtyTypesSortedByCaption)
{
    const auto &types = core::ReportTypes();
    ASSERT_EQ(types.size(), 30u);
    EXPECT_EQ(types.front().caption, "Base de Precios");
    EXPECT_EQ(types.front().code, 29);
    QSet<int> codes;
    const QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    for (size_t i = 0; i < types.size(); ++i) {
        codes.insert(types[i].code);
        if (i > 0) {
            EXPECT_LE(collator.compare(types[i - 1].caption, types[i].caption), 0) << types[i].caption.toStdString();
        }
    }
    EXPECT_EQ(codes.size(), 30);
}

} // namespace
