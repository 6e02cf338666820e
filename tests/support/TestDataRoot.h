#pragma once
// The one way tests build a data root in a temporary folder, laid out as the program lays it
// out: dbfile.ini in the program folder (logins off), the general database under
// General_fox and works folders beside it, every table built from the descriptors.
//
//     bvtest::TestDataRoot root;
//     root.withIni().withGeneral();
//     root.addWorks("Casa");
//     TDMGeneral dm(root.path());
//
// The general tables are built once per test program and copied for each root.

#include "core/DatabaseRebuild.h"
#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace bvtest {

inline void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}

// The general tables, empty, made once per test program.
inline QString templateGeneralDatabase()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/General_fox");
        core::CreateGeneralDatabase(p);
        return p;
    }();
    return path;
}

// The works tables, empty, made once per test program.
inline QString templateWorks()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/Obra");
        QDir().mkpath(p);
        RebuildObra(p, {}, false);
        return p;
    }();
    return path;
}

class TestDataRoot {
public:
    TestDataRoot() { EXPECT_TRUE(m_dir.isValid()); }

    // The program folder and data root, without a trailing separator.
    QString path() const { return m_dir.path(); }
    // The general database's folder.
    QString general() const { return m_dir.path() + QStringLiteral("/General_fox"); }
    const core::DbFileIni &ini() const { return m_ini; }

    // dbfile.ini with the defaults and logins off, changed by `edit`.
    TestDataRoot &withIni(const std::function<void(core::DbFileIni &)> &edit = {})
    {
        m_ini = core::DbFileIni::defaults(path());
        m_ini.usr = QStringLiteral("0");
        if (edit)
            edit(m_ini);
        m_ini.write(path());
        return *this;
    }
    // The general tables, empty, at General_fox.
    TestDataRoot &withGeneral()
    {
        copyFolder(templateGeneralDatabase(), general());
        return *this;
    }
    // A works folder with every works table, empty; returns its path.
    QString addWorks(const QString &folder)
    {
        const QString p = path() + QLatin1Char('/') + folder;
        copyFolder(templateWorks(), p);
        return p;
    }

private:
    QTemporaryDir m_dir;
    core::DbFileIni m_ini;
};

} // namespace bvtest
