// Export of the register's priced budgets: the filter of the choices, the work table (one row
// per priced budget of works whose folder exists), and the CSV and XML packet written.

#include "WorksTestRoot.h"

#include "data/MemTable.h"
#include "works/ExportaDatos.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

namespace {

void budgets(const QString &folder, const QList<std::tuple<const char *, const char *, const char *>> &rows)
{
    data::Connection con(folder);
    data::Table p(con, "CODPRE.DBF");
    p.open();
    for (auto [numpre, estat, denom] : rows) {
        p.append();
        p["NOBRA"].setAsString("001/2026");
        p["NUMPRE"].setAsString(numpre);
        p["NIVEL"].setAsInteger(0);
        p["ESTAT"].setAsString(estat);
        p["DENOMPRE"].setAsString(QString::fromUtf8(denom));
        p.post();
    }
    // A chapter is no budget.
    p.append();
    p["NOBRA"].setAsString("001/2026");
    p["NUMPRE"].setAsString("0001");
    p["NIVEL"].setAsInteger(1);
    p.post();
}

// A file that cannot be opened gives empty bytes, so the checks on its content fail.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ExportaDatos, FilterOfTheChoices)
{
    // An empty choice adds no condition, and two empty ones give an empty filter.
    EXPECT_EQ(works::FiltroObrasExportar("", ""), "");
    EXPECT_EQ(works::FiltroObrasExportar("A", ""), "TIPO = 'A'");
    EXPECT_EQ(works::FiltroObrasExportar("", "E"), "ESTADO = 'E'");
    // The text is compared exactly: with both choices each condition is in parentheses and loses
    // the spaces the single forms have in ESTADO.
    EXPECT_EQ(works::FiltroObrasExportar("P", "C"), "(TIPO = 'P') AND (ESTADO='C')");
}

TEST(ExportaDatos, PricedBudgetsOfWorksWithAFolderAndThePacketWritten)
{
    workstest::TestRoot root;
    // The name holds <, & and quotes, so both formats have to escape it. The second budget is left
    // out for its ESTAT "L".
    budgets(root.makeWorks("Casa"), {{"0001", "", "Vivienda <A&B> \"Sur\""}, {"0002", "L", "Bloqueado"}});
    data::MemTable obras("Obras");
    for (const char *f : {"NUMP", "UBICACION"})
        obras.addField(f, xbase::FieldType::Character, 20);
    obras.addField("ESTADO", xbase::FieldType::Character, 1);
    obras.addField("TIPO", xbase::FieldType::Character, 1);
    obras.createTable();
    obras.open();
    // The three works share the same state and type, so the folder alone decides which of them
    // gives rows.
    for (auto [nump, ubic] : {std::pair{"001/2026", "Casa"}, std::pair{"002/2026", "Falta"}, std::pair{"003/2026", "../Casa"}}) {
        obras.append();
        obras["NUMP"].setAsString(nump);
        obras["UBICACION"].setAsString(ubic);
        obras["ESTADO"].setAsString("C");
        obras["TIPO"].setAsString("P");
        obras.post();
    }
    data::MemTable t("ObrasAExportar");
    works::CreaTablaObrasExportar(t);
    t.open();
    QStringList vistos;
    const int n = works::LlenaObrasExportar(obras, root.root(), t, [&](int, const QString &p) {
        if (!p.isEmpty())
            vistos << p;
    });
    // The locked budget, the works without folder and a folder outside the root give nothing.
    ASSERT_EQ(n, 1);
    t.first();
    // The works code and the budget number joined by a dot.
    EXPECT_EQ(t["CODIGO"].asString(), "001/2026.0001");
    EXPECT_EQ(t["ESTADO"].asString(), "C");
    EXPECT_EQ(vistos, QStringList{"Vivienda <A&B> \"Sur\""});

    const QString xml = root.root() + "/Obras.xml";
    works::EscribePaqueteXml(t, xml, true);
    const QByteArray bytes = read(xml);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")) << bytes.toStdString();
    QXmlStreamReader r(bytes);
    QStringList fields;
    QString codigo, denom;
    // Parsing undoes the escaping, so the name can be compared with the original text. codigo and
    // denom keep the last ROW read, which is enough for one row.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("FIELD"))
            fields << r.attributes().value(QLatin1String("attrname")).toString() + ":" + r.attributes().value(QLatin1String("fieldtype")).toString();
        if (r.name() == QLatin1String("ROW")) {
            codigo = r.attributes().value(QLatin1String("CODIGO")).toString();
            denom = r.attributes().value(QLatin1String("DENOM")).toString();
        }
    }
    // The loop also ends at a parse error, since atEnd is true then too, so the error has to be
    // checked here.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(fields, (QStringList{"CODIGO:string", "DENOM:string", "ESTADO:string", "TIPO:string"}));
    EXPECT_EQ(codigo, "001/2026.0001");
    EXPECT_EQ(denom, "Vivienda <A&B> \"Sur\"");

    const QString csv = root.root() + "/Obras.csv";
    works::EscribeCsv(t, {{"CODIGO", "CODIGO"}, {"DENOM", "DENOM"}}, csv);
    // The file starts with the UTF-8 byte order mark. Its literal is closed before CODIGO because
    // the C is a hex digit and would be read as part of \xBF. The name contains quotes, so it is
    // quoted and its own quotes are doubled.
    EXPECT_EQ(read(csv), "\xEF\xBB\xBF" "CODIGO;DENOM\r\n001/2026.0001;\"Vivienda <A&B> \"\"Sur\"\"\"\r\n");
}
