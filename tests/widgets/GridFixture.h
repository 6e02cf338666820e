// A small list of budget lines in memory, the dataset behind the grid and control tests.
#pragma once
#include "data/MemTable.h"
#include "data/Prompt.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Rows A01 to A05 hold the quantities 1, 2.5, 4, 8 and 16, which add up to 31.5. The descriptions
// are not in alphabetical order, so sorting by them visibly moves rows. Tests rely on these
// figures and positions.
class GridFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Layouts go to a folder of the test's own.
        ASSERT_TRUE(settingsDir.isValid());
        // The path holds for the whole process and affects only settings objects created later, so
        // it is set before any grid exists.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        t.addField("COD", xbase::FieldType::Character, 6);
        t.addField("DESCR", xbase::FieldType::Character, 30);
        t.addField("CANT", xbase::FieldType::Numeric, 10, 2);
        t.addField("OK", xbase::FieldType::Logical);
        t.addField("UNIDAD", xbase::FieldType::Character, 3);
        t.createTable();
        t.open();
        const struct {
            const char *cod, *descr;
            double cant;
            bool ok;
        } rows[] = {{"A01", "Hormigón", 1, true},  {"A02", "Pintura", 2.5, false}, {"A03", "Perfil", 4, false},
                    {"A04", "Pegamento", 8, true}, {"A05", "Tubo", 16, false}};
        for (const auto &r : rows) {
            t.append();
            t["COD"].setAsString(QString::fromUtf8(r.cod));
            t["DESCR"].setAsString(QString::fromUtf8(r.descr));
            t["CANT"].setAsFloat(r.cant);
            t["OK"].setAsBoolean(r.ok);
            t["UNIDAD"].setAsString(QStringLiteral("m2"));
            t.post();
        }
        // Appending leaves the cursor on the last row; tests start from A01.
        t.first();
        t["DESCR"].setDisplayLabel(QStringLiteral("Descripción"));
        t["CANT"].setDisplayLabel(QStringLiteral("Cantidad"));
    }

    QTemporaryDir settingsDir;
    data::MemTable t{QStringLiteral("Partidas")};
    data::ScriptedPrompt answers;
    // Declared after `answers` so that it is built later and destroyed first, and never refers to
    // a dead prompt.
    data::PromptScope scope{answers};
};
