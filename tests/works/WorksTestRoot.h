#pragma once
// A data root in a temporary folder for rules tests that need no dbfile.ini: the general
// database under General_Fox and works folders beside it (copies of the tables the shared
// helper support/TestDataRoot.h builds once).

#include "core/DatabaseRebuild.h"
#include "support/TestDataRoot.h"
#include "data/Connection.h"
#include "data/Table.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace workstest {

class TestRoot {
public:
    TestRoot() { EXPECT_TRUE(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }
    QString general() const { return m_dir.path() + QStringLiteral("/General_Fox"); }

    // The general tables, empty, and a connection to them.
    data::Connection &makeGeneral()
    {
        bvtest::copyFolder(bvtest::templateGeneralDatabase(), general());
        m_general = std::make_unique<data::Connection>(general());
        return *m_general;
    }
    data::Connection &generalConnection() { return *m_general; }

    // A works folder with every works table, empty.
    QString makeWorks(const QString &folder)
    {
        const QString path = root() + QLatin1Char('/') + folder;
        bvtest::copyFolder(bvtest::templateWorks(), path);
        return path;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<data::Connection> m_general;
};

// Appends a register row.
inline void addObra(data::Dataset &obras, const QString &nump, const QString &ubicacion = {}, bool activa = true,
                    const QString &denom = {})
{
    auto newRecord = obras.onNewRecord;
    obras.onNewRecord = nullptr;
    obras.append();
    obras.fieldByName(QStringLiteral("NUMP")).setAsString(nump);
    obras.fieldByName(QStringLiteral("UBICACION")).setAsString(ubicacion);
    obras.fieldByName(QStringLiteral("DENOM")).setAsString(denom);
    obras.fieldByName(QStringLiteral("ACTIVA")).setAsBoolean(activa);
    obras.post();
    obras.onNewRecord = newRecord;
}

} // namespace workstest
