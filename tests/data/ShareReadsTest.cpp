// A stretch of reads takes each file as it first saw it (one ask of the file server per file),
// but never hides what this process itself wrote: the rules hooked on a post read the table
// again through another connection's cursors, which had seen it before the write, and find
// the row the post wrote, on a local disk and through the network path alike.
#include "DataFixture.h"

#include "data/Table.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace data;

TEST(ShareReads, ThePostsRulesSeeThePostsOwnWriteThroughAnotherConnection)
{
    for (const char *mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        NetworkMode forced(mode);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            Connection c(dir.path());
            c.createTable("Partes.dbf", "NOBRA,CHARACTER,8,0;NUMPART,NUMERIC,10,0;");
            c.createTag("Partes.dbf", "NUMPART", "NUMPART");
            Table t(c, "Partes.dbf");
            t.open();
            for (int i = 1; i <= 300; ++i) {
                t.append();
                t["NOBRA"].setAsString("001/2024");
                t["NUMPART"].setAsInteger(i);
                t.post();
            }
        }
        Connection mine(dir.path()), rules(dir.path());
        Table partes(mine, "Partes.dbf", "Partes");
        partes.setIndexName("NUMPART");
        partes.open();
        // The rules' own cursors, over their own connection's open of the table.
        Table last(rules, "Partes.dbf", "Ultimo");
        last.setIndexName("NUMPART");
        last.open();
        Table counted(rules, "Partes.dbf", "Contados");
        counted.open();

        int seenBefore = -1, lastAfter = -1, countAfter = -1;
        partes.beforePost += [&](Dataset &) {
            last.last();
            seenBefore = last["NUMPART"].asInteger();
        };
        partes.afterPost += [&](Dataset &) {
            last.refresh();
            last.last();
            lastAfter = last["NUMPART"].asInteger();
            counted.first();
            countAfter = 0;
            for (; !counted.eof(); counted.next())
                ++countAfter;
        };
        partes.append();
        partes["NOBRA"].setAsString("002/2024");
        partes["NUMPART"].setAsInteger(301);
        partes.post();

        EXPECT_EQ(seenBefore, 300);
        EXPECT_EQ(lastAfter, 301) << "la regla no ve la fila que acaba de guardar su propio puesto";
        EXPECT_EQ(countAfter, 301);
        EXPECT_TRUE(last.locate("NUMPART", {301}));
    }
}

// A value typed runs its rules and the row's lookups in one look at the files; a rule that
// looks a code up, finds nothing and writes the missing row must see that row in the lookups
// that follow, through whichever connection they read.
TEST(ShareReads, AValuesRuleThatWritesIsSeenByTheLookupsThatFollowIt)
{
    for (const char *mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        NetworkMode forced(mode);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            Connection c(dir.path());
            c.createTable("Obras.dbf", "NUMP,CHARACTER,8,0;DENOM,CHARACTER,40,0;");
            c.createTag("Obras.dbf", "NUMP", "NUMP");
            c.createTable("Partes.dbf", "NOBRA,CHARACTER,8,0;");
        }
        Connection mine(dir.path()), rules(dir.path()), looks(dir.path());
        Table obras(looks, "Obras.dbf", "Obras");
        obras.setIndexName("NUMP");
        obras.open();
        Table alta(rules, "Obras.dbf", "AltaObra");
        alta.open();
        Table partes(mine, "Partes.dbf", "Partes");
        partes.addLookupField("NOMOBRA", FieldType::String, 40, "NOBRA", obras, "NUMP", "DENOM");
        partes.open();
        QVariant foundFirst = QStringLiteral("sin mirar");
        partes["NOBRA"].onChange = [&](Field &f) {
            foundFirst = obras.lookup("NUMP", {f.asString()}, "DENOM");
            if (foundFirst.isNull()) {
                alta.append();
                alta["NUMP"].setAsString(f.asString());
                alta["DENOM"].setAsString("Obra dada de alta al teclearla");
                alta.post();
            }
        };
        partes.append();
        partes["NOBRA"].setAsString("007/2024");

        EXPECT_TRUE(foundFirst.isNull()) << "la obra no existía antes de la regla";
        EXPECT_EQ(partes["NOMOBRA"].asString(), QString("Obra dada de alta al teclearla"));
        EXPECT_EQ(obras.lookup("NUMP", {QStringLiteral("007/2024")}, "DENOM").toString(),
                  QString("Obra dada de alta al teclearla"));
    }
}
