// A connection on each storage: in memory, and on table files in a temporary folder.
#pragma once
#include "data/Connection.h"
#include "data/Table.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// The engine takes every folder for one on a file server ("1") or on a local disk ("0") while
// it lives.
struct NetworkMode {
    explicit NetworkMode(const char *value) { ::setenv("BV_NETWORK_FS", value, 1); }
    ~NetworkMode() { ::unsetenv("BV_NETWORK_FS"); }
};

enum class StoreKind { Memory, Files };

inline std::string storeName(const testing::TestParamInfo<StoreKind> &info)
{
    return info.param == StoreKind::Memory ? "Memory" : "Files";
}

class DataTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == StoreKind::Memory) {
            conn = std::make_unique<data::Connection>();
        } else {
            ASSERT_TRUE(dir.isValid());
            conn = std::make_unique<data::Connection>(dir.path());
        }
    }

    // Work-report headers and their material lines, with the tags the general database has.
    void makePartes()
    {
        conn->createTable("Partes.dbf", "NOBRA,CHARACTER,8,0;NUMPRE,CHARACTER,4,0;TIPO,CHARACTER,1,0;"
                                        "DATA,DATE,8,0;NUMPART,NUMERIC,10,0;FACT,LOGICAL,1,0;"
                                        "IMPORTE,NUMERIC,16,4;NOTAS,MEMO,10,0;", 64);
        conn->createTag("Partes.dbf", "CLAVE", "NOBRA+NUMPRE+TIPO+DTOS(DATA)");
        conn->createTag("Partes.dbf", "NUMPART", "NUMPART");
        conn->createTable("ParteMaterial.dbf", "NOBRA,CHARACTER,8,0;NUMPRE,CHARACTER,4,0;TIPPART,CHARACTER,1,0;"
                                               "DATA,DATE,8,0;CODMAT,CHARACTER,10,0;CANT,NUMERIC,12,3;"
                                               "PREU,NUMERIC,12,4;", 0);
    }

    QTemporaryDir dir;
    std::unique_ptr<data::Connection> conn;
};
