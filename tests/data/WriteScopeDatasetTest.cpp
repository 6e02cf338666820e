// A dataset that worked under a write scope that was put back: no edit of the operation is left
// for the next move to post outside it, and no row shows what was undone.
#include "DataFixture.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/WriteScope.h"

#include <QStringList>

namespace {

struct ProbeGuard {
    explicit ProbeGuard(data::WriteScope::WriteProbe p) : previous(data::WriteScope::setWriteProbe(std::move(p))) {}
    ~ProbeGuard() { data::WriteScope::setWriteProbe(previous); }
    data::WriteScope::WriteProbe previous;
};

// The row as a dataset's fields read it.
QString shown(data::Dataset &ds)
{
    QStringList values;
    for (const auto &f : ds.fields())
        values << f->asString();
    return values.join(QLatin1Char('|'));
}

class WriteScopeDatasetTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        fill();
    }

    // Each case on tables of its own (in a new folder on files).
    void fresh()
    {
        if (GetParam() == StoreKind::Files) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            conn = std::make_unique<data::Connection>(folders.back()->path());
        } else {
            conn = std::make_unique<data::Connection>();
        }
        fill();
    }

    void fill()
    {
        makePartes();
        data::Table p(*conn, "Partes.dbf");
        p.open();
        for (int i = 1; i <= 4; ++i) {
            p.append();
            p.fieldByName("NOBRA").setAsString(QStringLiteral("OB%1").arg(i));
            p.fieldByName("NUMPART").setAsInteger(i);
            p.fieldByName("IMPORTE").setAsFloat(i * 10.5);
            p.fieldByName("NOTAS").setAsString(QStringLiteral("nota %1").arg(i));
            p.post();
        }
    }

    // Record `recno` of the parts table as a cursor of its own reads it from the file.
    QString fileRow(data::Bookmark recno)
    {
        data::Table t(*conn, "Partes.dbf");
        t.open();
        t.gotoBookmark(recno);
        return shown(t);
    }

    QStringList fileRows()
    {
        data::Table t(*conn, "Partes.dbf");
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << shown(t);
        return out;
    }

    // Writes of the parts table that reach the store from here on.
    int writesFrom(const std::function<void()> &work)
    {
        data::Table t(*conn, "Partes.dbf");
        t.open();
        const uint64_t before = t.store()->localVersion();
        work();
        return int(t.store()->localVersion() - before);
    }

    std::vector<std::unique_ptr<QTemporaryDir>> folders;
};

// A post that fails: under the scope its edit began in it leaves the dataset in browse, on the
// row as the file holds it, and the next move writes nothing; an edit begun before the scope
// (the user's) and a post outside any scope stay in edit, for the user to correct and post.
TEST_P(WriteScopeDatasetTest, AFailedPostUnderItsScopeLeavesNoEditBehind)
{
    enum class Fault { Write, Refused };
    struct Case {
        const char *name;
        bool scope;
        bool editBefore; // the edit began before the scope opened
        bool insert;
        Fault fault;
        bool staysEditing;
    };
    const Case cases[] = {
        {"escritura fallida en la operación", true, false, false, Fault::Write, false},
        {"alta fallida en la operación", true, false, true, Fault::Write, false},
        {"BeforePost rechaza en la operación", true, false, false, Fault::Refused, false},
        {"edición del usuario, escritura fallida en la operación", true, true, false, Fault::Write, true},
        {"sin operación, BeforePost rechaza", false, true, false, Fault::Refused, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QStringList before = fileRows();
        data::Table p(*conn, "Partes.dbf");
        p.open();
        p.first();
        p.next();
        const data::Bookmark row = p.bookmark();
        const QString shownBefore = shown(p);
        bool refuse = c.fault == Fault::Refused;
        p.beforePost += [&](data::Dataset &) {
            if (refuse)
                throw data::DataError(QStringLiteral("El importe no es válido"));
        };
        bool failWrite = c.fault == Fault::Write;
        ProbeGuard fault([&](const QString &, bool restoring) {
            if (!restoring && failWrite)
                throw data::DataError(QStringLiteral("fallo de escritura"));
        });
        const auto change = [&] {
            if (c.insert)
                p.append();
            else
                p.edit();
            p.fieldByName("NOBRA").setAsString("CAMBIADA");
            p.fieldByName("IMPORTE").setAsFloat(99);
        };
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        if (c.editBefore)
            change();
        if (c.scope) {
            data::WriteScope scope(QStringLiteral("Prueba"));
            if (!c.editBefore)
                change();
            EXPECT_THROW(p.post(), data::DataError);
        } else {
            EXPECT_THROW(p.post(), data::DataError);
        }
        EXPECT_EQ(fileRows(), before);
        ASSERT_EQ(p.editing(), c.staysEditing);
        if (!c.staysEditing) {
            EXPECT_EQ(p.bookmark(), row);
            EXPECT_EQ(shown(p), shownBefore);
        } else {
            EXPECT_EQ(p.fieldByName("NOBRA").asString().trimmed(), "CAMBIADA");
        }
        // The fault is gone: the user's next move writes the edit it kept, or nothing.
        refuse = failWrite = false;
        const int writes = writesFrom([&] { p.gotoBookmark(row); p.first(); });
        EXPECT_FALSE(p.editing());
        if (c.staysEditing) {
            EXPECT_GE(writes, 1);
            EXPECT_EQ(fileRow(row).section('|', 0, 0).trimmed(), "CAMBIADA");
        } else {
            EXPECT_EQ(writes, 0);
            EXPECT_EQ(fileRows(), before);
        }
    }
}

// A row written under a scope that is then put back: the dataset shows what the file holds
// again, without moving, and a later edit and post brings none of the undone values back.
TEST_P(WriteScopeDatasetTest, ARowWrittenUnderAScopePutBackIsReadAgain)
{
    enum class Write { Edit, Append, Delete, EditLeftPending };
    struct Case {
        const char *name;
        Write write;
    };
    const Case cases[] = {
        {"fila cambiada", Write::Edit},
        {"fila añadida", Write::Append},
        {"fila borrada", Write::Delete},
        {"edición sin grabar al fallar", Write::EditLeftPending},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QStringList before = fileRows();
        data::Table p(*conn, "Partes.dbf");
        p.open();
        p.setIndexName("NUMPART");
        p.first();
        p.next();
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        EXPECT_THROW(
            {
                data::WriteScope scope(QStringLiteral("Prueba"));
                switch (c.write) {
                case Write::Edit:
                case Write::EditLeftPending:
                    p.edit();
                    p.fieldByName("NOBRA").setAsString("CAMBIADA");
                    p.fieldByName("NOTAS").setAsString(QStringLiteral("nota cambiada"));
                    if (c.write == Write::Edit)
                        p.post();
                    break;
                case Write::Append:
                    p.append();
                    p.fieldByName("NOBRA").setAsString("NUEVA");
                    p.fieldByName("NUMPART").setAsInteger(9);
                    p.post();
                    break;
                case Write::Delete:
                    p.deleteRecord();
                    break;
                }
                // Another write of the operation fails.
                throw data::DataError(QStringLiteral("fallo de escritura"));
            },
            data::DataError);
        EXPECT_EQ(fileRows(), before);
        EXPECT_FALSE(p.editing());
        ASSERT_NE(p.bookmark(), 0u);
        EXPECT_EQ(shown(p), fileRow(p.bookmark()));
        EXPECT_EQ(p.recordCount(), 4);
        // Another field changed now keeps the rest of the row as the file holds it.
        const data::Bookmark row = p.bookmark();
        const QString fileBefore = fileRow(row);
        p.edit();
        p.fieldByName("IMPORTE").setAsFloat(1);
        p.post();
        QStringList expected = fileBefore.split('|');
        QStringList now = fileRow(row).split('|');
        ASSERT_EQ(now.size(), expected.size());
        expected[6] = now[6]; // IMPORTE
        EXPECT_EQ(now, expected);
        EXPECT_DOUBLE_EQ(p.fieldByName("IMPORTE").asFloat(), 1.0);
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, WriteScopeDatasetTest, testing::Values(StoreKind::Memory, StoreKind::Files), storeName);
