// Pending-changes question, record copy and the export of a dataset to a workbook.
#include "core/PimbrelData.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace core;
using data::Answer;
using xbase::FieldType;

namespace {

// Obras: code, name, amount, start date, active, sheets, and a hidden internal note.
std::unique_ptr<data::MemTable> makeObras()
{
    auto t = std::make_unique<data::MemTable>("Obras");
    // The order of the fields fixes the workbook columns the tests look for: NUMP is A, DENOM B,
    // IMPORTE C, FECHA D, ACTIVA E, HOJAS F and NOTA G.
    t->addField("NUMP", FieldType::Character, 8);
    t->addField("DENOM", FieldType::Character, 40);
    t->addField("IMPORTE", FieldType::Numeric, 12, 2);
    t->addField("FECHA", FieldType::Date);
    t->addField("ACTIVA", FieldType::Logical);
    t->addField("HOJAS", FieldType::Integer);
    t->addField("NOTA", FieldType::Character, 10);
    t->createTable();
    t->open();
    // Only these two fields get a label. The others keep their field name as column title, so the
    // export test expects IMPORTE in C2.
    t->fieldByName("NUMP").setDisplayLabel(QStringLiteral("Código"));
    t->fieldByName("DENOM").setDisplayLabel(QStringLiteral("Denominación"));
    // The export turns these masks into workbook formats: this one is expected as #,##0.00 and the
    // ",0" of HOJAS as #,##0.
    t->fieldByName("IMPORTE").setDisplayFormat("###,###,##0.00");
    t->fieldByName("HOJAS").setDisplayFormat(",0");
    t->fieldByName("NOTA").setVisible(false);
    const struct {
        const char *nump, *denom;
        double importe;
        QDate fecha;
        bool activa;
        int hojas;
    } rows[] = {
        {"001/2024", "Reforma de la nave & <almacén>", 1234567.891, QDate(2024, 2, 29), true, 12},
        {"002/2024", "Urbanización Las Eras", -25.5, QDate(), false, 0},
        {"003/2024", "Pista deportiva", 0.0, QDate(1999, 12, 31), true, 3},
    };
    for (const auto &r : rows) {
        t->append();
        t->fieldByName("NUMP").setAsString(r.nump);
        t->fieldByName("DENOM").setAsString(QString::fromUtf8(r.denom));
        // The field is declared with two decimals, so the 1234567.891 of the first row is expected
        // in the workbook as 1234567.89.
        t->fieldByName("IMPORTE").setAsFloat(r.importe);
        // The second row has no valid date; its field is left unset so that the tests have a blank
        // to export and to copy.
        if (r.fecha.isValid())
            t->fieldByName("FECHA").setAsDateTime(r.fecha);
        t->fieldByName("ACTIVA").setAsBoolean(r.activa);
        t->fieldByName("HOJAS").setAsInteger(r.hojas);
        t->fieldByName("NOTA").setAsString("interna");
        t->post();
    }
    // The cursor is left on the last record added, so a test that needs another row has to move
    // there first.
    return t;
}

QByteArray part(const QString &xlsx, const QString &name)
{
    // The unzip program prints one entry of the workbook, which is a zip archive, to its standard
    // output. Without that program on the machine the result is empty and the cell checks fail.
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, name});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// A cell as a reader sees it: its value (shared strings resolved) and its number format.
struct Cell {
    QString type; // "s" text, "n" number, "b" Boolean
    QString value;
    QString format; // "General" when none
};

QMap<QString, Cell> readWorkbook(const QString &xlsx)
{
    QStringList strings;
    QXmlStreamReader ss(part(xlsx, "xl/sharedStrings.xml"));
    while (!ss.atEnd()) {
        ss.readNext();
        // A cell refers to its text by position, so the order of this list matters. One entry is
        // added per t element, which fits as long as no string is split into several runs.
        if (ss.isStartElement() && ss.name() == QLatin1String("t"))
            strings << ss.readElementText();
    }

    // Built-in formats need not be listed in styles.xml, so the two known here are given
    // beforehand. Formats defined by the workbook are added to the same map by their id.
    QMap<int, QString> numFmts{{0, "General"}, {14, "m/d/yyyy"}};
    QList<int> xfFormats;
    QXmlStreamReader st(part(xlsx, "xl/styles.xml"));
    // Only the xf elements inside cellXfs count: a cell's s attribute is an index into that list,
    // and cellStyleXfs holds elements of the same name that would shift it.
    bool inCellXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == QLatin1String("numFmt"))
            numFmts[st.attributes().value("numFmtId").toInt()] = st.attributes().value("formatCode").toString();
        else if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (st.isEndElement() && st.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
            xfFormats << st.attributes().value("numFmtId").toInt();
    }

    QMap<QString, Cell> cells;
    QXmlStreamReader sh(part(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref;
    Cell cell;
    while (!sh.atEnd()) {
        sh.readNext();
        if (sh.isStartElement() && sh.name() == QLatin1String("c")) {
            ref = sh.attributes().value("r").toString();
            // A cell without an s attribute gives 0 here and so takes the first style of the list.
            const int s = sh.attributes().value("s").toInt();
            // A missing t attribute means a number. The format takes two lookups, from style index
            // to format id and from id to its code; an id that is not in the map shows as "?",
            // which makes a comparison fail visibly.
            cell = Cell{sh.attributes().hasAttribute("t") ? sh.attributes().value("t").toString() : "n", QString(),
                        numFmts.value(xfFormats.value(s, 0), "?")};
        } else if (sh.isStartElement() && sh.name() == QLatin1String("v")) {
            cell.value = sh.readElementText();
            // For shared text the v element holds an index and not the text itself, so it is
            // replaced by the string at that position.
            if (cell.type == "s")
                cell.value = strings.value(cell.value.toInt());
        } else if (sh.isEndElement() && sh.name() == QLatin1String("c")) {
            // Stored at the end of the c element and not at v, so a cell that has only a style is
            // recorded too, with an empty value. That keeps contains() apart from a check on the
            // value.
            cells[ref] = cell;
        }
    }
    return cells;
}

class PimbrelData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The replacement opener notes the path and starts no spreadsheet program. It captures
        // this fixture, so TearDown must put the earlier opener back before the fixture is
        // destroyed.
        previous = setWorkbookOpener([this](const QString &path) { opened << path; });
    }
    void TearDown() override
    {
        setWorkbookOpener(previous);
        // The exports are real files on disk; those handed to the opener are removed after each
        // test.
        for (const QString &p : opened)
            QFile::remove(p);
    }
    data::ScriptedPrompt prompt;
    // The scope holds on to prompt, so prompt has to be declared before it and is destroyed after
    // it.
    data::PromptScope scope{prompt};
    WorkbookOpener previous;
    QStringList opened;
};

} // namespace

TEST_F(PimbrelData, ExportVisibleFieldsWithHeader)
{
    auto obras = makeObras();
    obras->first();
    // The second record is neither the start nor the end, so an export that failed to restore the
    // cursor after its walk would show.
    obras->next();
    const uint32_t before = obras->recNo();

    const QString path = ExportToExcel(*obras, "Obras.xls", true, true);
    ASSERT_FALSE(path.isEmpty());
    // The name asked for ends in .xls, yet the file written must carry the .xlsx ending.
    EXPECT_TRUE(path.endsWith(".xlsx"));
    EXPECT_EQ(opened, QStringList{path}); // shown to the user
    EXPECT_EQ(obras->recNo(), before);    // the window's row is kept
    EXPECT_TRUE(prompt.entries().empty());
    // Neither the group nor other users may read the exported data.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    const auto cells = readWorkbook(path);
    // Row 1 empty but styled, row 2 the titles of every exported column, the last one too.
    EXPECT_EQ(cells.value("A1").value, "");
    EXPECT_EQ(cells.value("A2").value, QStringLiteral("Código"));
    EXPECT_EQ(cells.value("B2").value, QStringLiteral("Denominación"));
    EXPECT_EQ(cells.value("C2").value, "IMPORTE");
    EXPECT_EQ(cells.value("F2").value, "HOJAS");
    EXPECT_FALSE(cells.contains("G2")); // the hidden field stays out
    EXPECT_FALSE(cells.contains("G3"));

    // Record n is expected in row n + 2. Dates are stored as day numbers: 45351 is 29 February
    // 2024 and 36525 is 31 December 1999. A Boolean is written as 1 or 0 with type b.
    const struct {
        const char *ref, *type, *value, *format;
    } expected[] = {
        {"A3", "s", "001/2024", "General"},
        {"B3", "s", "Reforma de la nave & <almacén>", "General"},
        {"C3", "n", "1234567.89", "#,##0.00"},
        {"D3", "n", "45351", "dd/mm/yyyy"},
        {"E3", "b", "1", "General"},
        {"F3", "n", "12", "#,##0"},
        {"C4", "n", "-25.5", "#,##0.00"},
        {"E4", "b", "0", "General"},
        {"D5", "n", "36525", "dd/mm/yyyy"},
        {"A5", "s", "003/2024", "General"},
    };
    for (const auto &e : expected) {
        // value() would return a default Cell for a missing reference; stopping here names the
        // missing cell instead of reporting three wrong values.
        ASSERT_TRUE(cells.contains(e.ref)) << e.ref;
        const Cell c = cells.value(e.ref);
        EXPECT_EQ(c.type, e.type) << e.ref;
        EXPECT_EQ(c.value, QString::fromUtf8(e.value)) << e.ref;
        EXPECT_EQ(c.format, e.format) << e.ref;
    }
    EXPECT_FALSE(cells.contains("D4")); // a blank date stays an empty cell
    EXPECT_FALSE(cells.contains("A6"));
}

TEST_F(PimbrelData, ExportAllFieldsWithoutHeader)
{
    auto obras = makeObras();
    // With both flags off there are no titles, NOTA takes column G and the display masks are not
    // applied.
    const QString path = ExportToExcel(*obras, "Obras", false, false);
    ASSERT_FALSE(path.isEmpty());
    const auto cells = readWorkbook(path);
    EXPECT_FALSE(cells.contains("A2"));
    EXPECT_EQ(cells.value("A3").value, "001/2024"); // records start in row 3 all the same
    EXPECT_EQ(cells.value("G3").value, "interna");  // hidden fields too
    EXPECT_EQ(cells.value("C3").format, "General"); // values as they are
    EXPECT_EQ(cells.value("C3").value, "1234567.89");
    EXPECT_EQ(cells.value("D3").format, "dd/mm/yyyy"); // a date stays a date
    EXPECT_EQ(cells.value("G5").value, "interna");
}

TEST_F(PimbrelData, ExportRefusals)
{
    auto obras = makeObras();
    // The table has records here, so the refusal comes from the empty name alone.
    EXPECT_EQ(ExportToExcel(*obras, "", true, true), "");
    // Now the name is good and the table is empty. Both refusals return an empty string and tell
    // the user why.
    obras->emptyTable();
    EXPECT_EQ(ExportToExcel(*obras, "Obras.xls", true, true), "");
    EXPECT_EQ(prompt.texts(), (QStringList{"No se ha defindo nombre de fichero Excel",
                                           "No hay registros a exportarObras.xls"}));
    EXPECT_EQ(prompt.entries()[0].kind, data::MessageKind::Error);
    // A refused export must not reach the opener either.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PimbrelData, ConfirmSaveChanges)
{
    auto obras = makeObras();
    obras->first();
    EXPECT_TRUE(ConfirmSaveChanges(*obras)); // browse: nothing asked
    EXPECT_TRUE(prompt.entries().empty());
    EXPECT_FALSE(IsEditing(obras.get()));

    obras->edit();
    obras->fieldByName("DENOM").setAsString("Guardada");
    EXPECT_TRUE(IsEditing(obras.get()));
    // Each answer is queued before the call that asks for it. Yes posts the record and the
    // function returns true, so the caller may go on.
    prompt.answer(Answer::Yes);
    EXPECT_TRUE(ConfirmSaveChanges(*obras));
    EXPECT_EQ(obras->state(), data::DatasetState::Browse);
    EXPECT_EQ(obras->fieldByName("DENOM").asString(), "Guardada");
    // The size is asserted first because the next lines index the list. One entry also proves that
    // the earlier call in browse state asked nothing.
    ASSERT_EQ(prompt.entries().size(), 1u);
    EXPECT_EQ(prompt.entries()[0].text, QStringLiteral("Obras\n¿ Desea Guardar los cambios ?"));
    EXPECT_EQ(prompt.entries()[0].caption, QStringLiteral("Configuración"));

    obras->edit();
    obras->fieldByName("DENOM").setAsString("Descartada");
    prompt.answer(Answer::No);
    EXPECT_TRUE(ConfirmSaveChanges(*obras));
    EXPECT_EQ(obras->state(), data::DatasetState::Browse);
    // No cancels the edit: the name goes back to the "Guardada" posted in the round before.
    EXPECT_EQ(obras->fieldByName("DENOM").asString(), "Guardada");

    // Cancel keeps the window open with the user's changes still in the record.
    obras->edit();
    obras->fieldByName("DENOM").setAsString("Pendiente");
    prompt.answer(Answer::Cancel);
    // Of the three answers only Cancel gives false, which tells the caller to stop.
    EXPECT_FALSE(ConfirmSaveChanges(*obras));
    EXPECT_EQ(obras->state(), data::DatasetState::Edit);
    EXPECT_EQ(obras->fieldByName("DENOM").asString(), "Pendiente");
    // A null dataset counts as not being edited, so callers can pass one without checking.
    EXPECT_FALSE(IsEditing(nullptr));
}

TEST_F(PimbrelData, CopyRecord)
{
    auto source = makeObras();
    // The table is closed while the calculated field is added and opened again afterwards; the
    // handler then joins code and name into TITULO for each record.
    source->close();
    source->addCalcField("TITULO", data::FieldType::String, 60);
    source->onCalcFields += [](data::Dataset &ds) {
        ds["TITULO"].setAsString(ds["NUMP"].asString() + " " + ds["DENOM"].asString());
    };
    source->open();
    source->first();

    data::MemTable target("Copia");
    target.addField("NUMP", FieldType::Character, 8);
    target.addField("DENOM", FieldType::Character, 40);
    target.addField("FECHA", FieldType::Date);
    // The target has an ordinary field with the calculated one's name, so an empty TITULO after
    // the copy proves that it was skipped and not merely absent.
    target.addField("TITULO", FieldType::Character, 60);
    target.createTable();
    target.open();

    // Data fields the target has; the calculated one stays out.
    EXPECT_TRUE(CopyRecord(*source, target, 0, true, false));
    // Mode 0 appends a record of its own, and the fourth argument, true here, posts it.
    EXPECT_EQ(target.recordCount(), 1);
    EXPECT_EQ(target["NUMP"].asString(), "001/2024");
    EXPECT_EQ(target["FECHA"].asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(target["TITULO"].asString(), "");

    // Mode 1 overwrites the current record; without post it stays in edit.
    source->next();
    EXPECT_TRUE(CopyRecord(*source, target, 1, false, false));
    EXPECT_EQ(target.state(), data::DatasetState::Edit);
    // The first copy left 29 February 2024 in this record. A blank source field must therefore be
    // written over it, not passed over.
    EXPECT_TRUE(target["FECHA"].isNull()); // a blank copies as blank
    target.post();
    EXPECT_EQ(target.recordCount(), 1);
    EXPECT_EQ(target["NUMP"].asString(), "002/2024");

    // Other modes leave the target's state to the caller.
    target.append();
    EXPECT_TRUE(CopyRecord(*source, target, 2, true, false));
    // The append above came from the test; the copy filled that record and posted it, which makes
    // two.
    EXPECT_EQ(target.recordCount(), 2);

    // All fields: the target must have each; a missing one is the caller's error, and
    // the appended record is not left half filled.
    EXPECT_THROW(CopyRecord(*source, target, 0, true, true), data::DataError);
    // The target has no IMPORTE, for example. The record appended for the failed copy is
    // withdrawn, so the count stays at two and the state returns to browse.
    EXPECT_EQ(target.state(), data::DatasetState::Browse);
    EXPECT_EQ(target.recordCount(), 2);
}

TEST_F(PimbrelData, CopyRecordWithAllFieldsTakesCalculatedOnes)
{
    auto source = makeObras();
    source->close();
    source->addCalcField("TITULO", data::FieldType::String, 60);
    source->onCalcFields += [](data::Dataset &ds) {
        ds["TITULO"].setAsString(ds["NUMP"].asString() + " " + ds["DENOM"].asString());
    };
    source->open();
    source->last();
    data::MemTable target("Copia");
    target.createFrom(*source);
    target.close();
    // TITULO becomes a stored field here, giving the calculated text a place to be written;
    // createTable() then builds the table with it.
    target.addField("TITULO", FieldType::Character, 60);
    target.createTable();
    target.open();
    ASSERT_TRUE(target.findField("TITULO"));
    EXPECT_TRUE(CopyRecord(*source, target, 0, true, true));
    // With all fields asked for, the text worked out for the last record is copied as a plain
    // value.
    EXPECT_EQ(target["TITULO"].asString(), "003/2024 Pista deportiva");
    // Being hidden has no bearing on the copy: NOTA arrives as well.
    EXPECT_EQ(target["NOTA"].asString(), "interna");
}
