#pragma once
// A warehouse in small for the tests that kill a program mid-write: movements and their stock,
// receipts and their client's balance, one stock row "CEM" and one client "C1". Deleting a
// document walks its lines and undoes what each moved, all in one operation, so that a kill at
// any moment leaves a half-done state only the journal can put back.

#include "data/Connection.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace bvtest {

inline void createKillWarehouse(data::Connection &c)
{
    c.createTable("Movs.dbf", "DOC,NUMERIC,6,0;CODART,CHARACTER,8,0;UD,NUMERIC,12,2;", 0);
    c.createTag("Movs.dbf", "DOC", "DOC");
    c.createTable("Stock.dbf", "CODI,CHARACTER,8,0;STOCK,NUMERIC,14,2;NOTAS,MEMO,10,0;", 64);
    c.createTag("Stock.dbf", "CODI", "CODI");
    c.createTable("Recibos.dbf", "DOC,NUMERIC,6,0;CLIENTE,CHARACTER,6,0;IMPORTE,NUMERIC,14,2;", 0);
    c.createTag("Recibos.dbf", "DOC", "DOC");
    c.createTable("Clientes.dbf", "CODI,CHARACTER,6,0;SALDO,NUMERIC,14,2;", 0);
    data::Table stock(c, "Stock.dbf"), clientes(c, "Clientes.dbf");
    stock.open();
    stock.append();
    stock.fieldByName("CODI").setAsString("CEM");
    stock.fieldByName("NOTAS").setAsString("cemento gris");
    stock.post();
    clientes.open();
    clientes.append();
    clientes.fieldByName("CODI").setAsString("C1");
    clientes.post();
}

// One movement and one receipt, with the stock and the balance they move (inside whatever
// operation the caller has open).
inline void enterWarehouseLine(data::Connection &c, int doc, double ud, double importe)
{
    data::Table movs(c, "Movs.dbf"), stock(c, "Stock.dbf"), recibos(c, "Recibos.dbf"), clientes(c, "Clientes.dbf");
    for (data::Table *t : {&movs, &stock, &recibos, &clientes})
        t->open();
    movs.append();
    movs.fieldByName("DOC").setAsInteger(doc);
    movs.fieldByName("CODART").setAsString("CEM");
    movs.fieldByName("UD").setAsFloat(ud);
    movs.post();
    stock.first();
    stock.edit();
    stock.fieldByName("STOCK").setAsFloat(stock.fieldByName("STOCK").asFloat() + ud);
    stock.post();
    recibos.append();
    recibos.fieldByName("DOC").setAsInteger(doc);
    recibos.fieldByName("CLIENTE").setAsString("C1");
    recibos.fieldByName("IMPORTE").setAsFloat(importe);
    recibos.post();
    clientes.first();
    clientes.edit();
    clientes.fieldByName("SALDO").setAsFloat(clientes.fieldByName("SALDO").asFloat() + importe);
    clientes.post();
}

// Deletes document `doc`: each line with what it moved (the first `lines` of them), all in one
// operation; `beforeCommit` runs last. With pipes, its tables open first, it says so on `ready`
// and starts when `go` says.
inline void deleteWarehouseDocument(const QString &folder, int doc, int ready = -1, int go = -1, int lines = 1 << 30,
                                    const std::function<void(data::Connection &)> &beforeCommit = {})
{
    data::Connection c(folder);
    data::Table movs(c, "Movs.dbf"), stock(c, "Stock.dbf"), recibos(c, "Recibos.dbf"), clientes(c, "Clientes.dbf");
    for (data::Table *t : {&movs, &stock, &recibos, &clientes})
        t->open();
    char byte = 1;
    if (ready >= 0 && (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1))
        throw std::runtime_error("pipe");
    data::WriteScope scope(QStringLiteral("Eliminar el documento de almacén"));
    movs.setIndexName("DOC");
    recibos.setIndexName("DOC");
    movs.setRange({doc});
    recibos.setRange({doc});
    for (int line = 0; line < lines && !movs.isEmpty(); ++line) {
        movs.first();
        stock.first();
        stock.edit();
        stock.fieldByName("STOCK").setAsFloat(stock.fieldByName("STOCK").asFloat() - movs.fieldByName("UD").asFloat());
        stock.fieldByName("NOTAS").setAsString(QStringLiteral("último documento borrado: %1").arg(doc));
        stock.post();
        movs.deleteRecord();
        recibos.first();
        clientes.first();
        clientes.edit();
        clientes.fieldByName("SALDO").setAsFloat(clientes.fieldByName("SALDO").asFloat()
                                                 - recibos.fieldByName("IMPORTE").asFloat());
        clientes.post();
        recibos.deleteRecord();
    }
    if (beforeCommit)
        beforeCommit(c);
    scope.commit();
}

// What the stored stock and balance say against what the movements and receipts add up to.
struct KillWarehouseCount {
    double stock = 0, movements = 0, balance = 0, receipts = 0;
    int lines = 0;
};

inline KillWarehouseCount countKillWarehouse(const QString &folder)
{
    data::Connection c(folder);
    KillWarehouseCount out;
    data::Table movs(c, "Movs.dbf"), stock(c, "Stock.dbf"), recibos(c, "Recibos.dbf"), clientes(c, "Clientes.dbf");
    for (data::Table *t : {&movs, &stock, &recibos, &clientes})
        t->open();
    for (movs.first(); !movs.eof(); movs.next()) {
        out.movements += movs.fieldByName("UD").asFloat();
        ++out.lines;
    }
    for (recibos.first(); !recibos.eof(); recibos.next())
        out.receipts += recibos.fieldByName("IMPORTE").asFloat();
    stock.first();
    out.stock = stock.fieldByName("STOCK").asFloat();
    clientes.first();
    out.balance = clientes.fieldByName("SALDO").asFloat();
    return out;
}

} // namespace bvtest
