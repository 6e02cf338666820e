// A table another program changed without its index, met by the real program at start-up: the
// index is rebuilt, the user is told once, the error files keep a note of it, and the row from
// outside is in the register's order.

#include "RunningProgram.h"

#include "core/ErrorCapture.h"
#include "support/ForeignAppend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(RepairAtStartUp, AStaleIndexIsRebuiltToldAndLogged)
{
    QTemporaryDir errors;
    core::ErrorCapture saved = core::errorCapture();
    core::errorCapture().folders = {errors.path()};
    struct Restore {
        core::ErrorCapture &saved;
        ~Restore() { core::errorCapture() = saved; }
    } restore{saved};

    data::ScriptedPrompt answers;
    {
        RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
            bvtest::appendFromOutside((root.general() + QStringLiteral("/Obras.DBF")).toStdString(),
                                      {{"NUMP", xbase::Value::fromString("007/2020")},
                                       {"DENOM", xbase::Value::fromString("Nave de fuera")}});
        });
        ASSERT_TRUE(program.session.main);
        data::Dataset &obras = *program.session.general->Obras;
        ASSERT_TRUE(obras.locate(QStringLiteral("NUMP"), {QStringLiteral("007/2020")}));
        EXPECT_EQ(obras.fieldByName(QStringLiteral("DENOM")).asString(), QStringLiteral("Nave de fuera"));
    }

    const QString text = QStringLiteral("Se ha reparado la tabla Obras: su índice Obras.cdx no estaba al día (otro "
                                        "programa cambió la tabla sin actualizarlo) y se ha reconstruido.");
    EXPECT_EQ(answers.texts().count(text), 1) << answers.texts().join(" | ").toStdString();
    const QStringList files = QDir(errors.path()).entryList({QStringLiteral("err*.txt")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(errors.path() + QLatin1Char('/') + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(text));
}
