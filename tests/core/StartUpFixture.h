#pragma once
// A program folder in a temporary directory for start-up, data-module and main-window tests:
// a copy of one fresh general database (built once per test program), a dbfile.ini when a
// test wants one, and a scripted prompt.

#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "support/TestDataRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace startup_test {

using bvtest::copyFolder;
// The general tables, empty, made once.
inline QString templateDatabase()
{
    return bvtest::templateGeneralDatabase();
}

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override { root = dir.path() + '/'; }

    // The general database at its default place.
    void withDatabase() { copyFolder(templateDatabase(), root + "General_fox"); }
    // dbfile.ini with the defaults, logins off, changed by `edit`.
    template <class F>
    void withIni(F edit)
    {
        ini = core::DbFileIni::defaults(root);
        ini.usr = "0";
        edit(ini);
        ini.write(root);
    }
    void withIni()
    {
        withIni([](core::DbFileIni &) {});
    }

    QTemporaryDir dir;
    QString root;
    core::DbFileIni ini;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
};

} // namespace startup_test
