#pragma once
// A program folder holding the general database of a firm after ten years of work, for the
// start-up and cursor benchmarks: 250,000 labour lines, 250,000 material lines, 60,000 work
// reports (with their site data), 80,000 warehouse lines, 60,000 supplier prices, 40,000
// account entries, 20,000 invoices with 100,000 lines and 40,000 due dates, and the masters
// they point at (works, workers, materials, suppliers, customers), with every tag of
// the descriptors kept. Rows go in through the engine (bulk appends under the file lock),
// then each table's tags are built again from its rows.
//
// BV_BENCH_SCALE scales the row counts (1 by default; 0.05 runs in seconds, 2 doubles the
// data); a benchmark that measures how its figures grow with the data multiplies it further
// (scaleFactor: 2 and 4 times the firm's years). The folder is made once per scale under
// BV_BENCH_DATA (default: the system's temporary folder) and reused by later runs.

#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "xbase/Index.h"
#include "xbase/KeyEncoding.h"
#include "xbase/Table.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench_root {

// The factor this run puts on BV_BENCH_SCALE (1 unless a benchmark sets another).
inline double &scaleFactor()
{
    static double factor = 1;
    return factor;
}

inline double scale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("BV_BENCH_SCALE").toDouble(&ok);
    return (ok && s > 0 ? s : 1.0) * scaleFactor();
}

inline uint32_t scaled(uint32_t n) { return std::max<uint32_t>(1, uint32_t(n * scale())); }

// Works "NNN/YYYY", one of 150; line i belongs to report i / 4 + 1.
inline std::string works(uint32_t n)
{
    char b[16];
    std::snprintf(b, sizeof b, "%03u/%04u", n % 150 + 1, 2015 + (n % 150) / 15);
    return b;
}
inline std::string code(const char *prefix, uint32_t n, int width)
{
    char b[64];
    std::snprintf(b, sizeof b, "%s%0*u", prefix, width - int(std::strlen(prefix)), n);
    return b;
}

class Filler {
public:
    explicit Filler(xbase::Table &t) : m_t(t), m_rec(t.blankRecord()) {}
    void reset() { m_rec = m_t.blankRecord(); }
    void text(const char *field, const std::string &v) { set(field, xbase::Value::fromString(v)); }
    void number(const char *field, double v) { set(field, xbase::Value::fromDouble(v)); }
    void integer(const char *field, int64_t v) { set(field, xbase::Value::fromInt(v)); }
    void date(const char *field, int32_t julian) { set(field, xbase::Value::fromDate(julian)); }
    void boolean(const char *field, bool v) { set(field, xbase::Value::fromBool(v)); }
    void append() { m_t.append(m_rec.data()); }

private:
    void set(const char *field, const xbase::Value &v)
    {
        const int i = m_t.schema().indexOf(field);
        if (i >= 0)
            m_t.setValue(m_rec.data(), i, v);
    }
    xbase::Table &m_t;
    std::vector<uint8_t> m_rec;
};

// Ten years of days from 1 January 2015.
inline int32_t dayOf(uint32_t i, uint32_t count)
{
    return xbase::julianDay(2015, 1, 1) + int32_t(uint64_t(i) * 3650 / std::max<uint32_t>(1, count));
}

template <class F>
void fill(const QString &folder, const char *table, uint32_t count, F row)
{
    {
        auto t = xbase::Table::open(QDir(folder).filePath(QLatin1String(table)).toStdString());
        t->lockFile();
        Filler f(*t);
        for (uint32_t i = 0; i < count; ++i) {
            f.reset();
            row(f, i);
            f.append();
            if (i % 20000 == 19999)
                t->flush(); // the bulk holds its rows in memory until written
        }
        t->unlockFile();
    }
    auto indexed = xbase::openIndexed(QDir(folder).filePath(QLatin1String(table)).toStdString());
    if (indexed.index)
        indexed.index->reindex();
}

inline void generate(const QString &folder, bool empty)
{
    core::CreateGeneralDatabase(folder);
    // A firm at work has its VAT rates set (else the main window asks for them).
    fill(folder, "Config.DBF", 1, [](Filler &f, uint32_t) {
        f.number("IVAGENERAL", 21);
        f.number("IVAREDUCID", 10);
    });
    if (empty)
        return;
    const uint32_t reports = scaled(60000), lines = scaled(250000);
    fill(folder, "Obras.DBF", 150, [](Filler &f, uint32_t i) {
        f.text("NUMP", works(i));
        f.text("DENOM", "Obra número " + std::to_string(i + 1));
    });
    fill(folder, "Personal.dbf", 300, [](Filler &f, uint32_t i) {
        f.text("CODI", code("", i + 1, 5));
        f.text("NOMBRE", "Trabajador " + std::to_string(i + 1));
    });
    fill(folder, "Proveedor.DBF", 500, [](Filler &f, uint32_t i) {
        f.text("CODI", code("", i + 1, 5));
        f.text("NOMBRE", "Proveedor " + std::to_string(i + 1));
    });
    fill(folder, "Clientes.DBF", 300, [](Filler &f, uint32_t i) {
        f.text("CODI", code("", i + 1, 5));
        f.text("NOMBRE", "Cliente " + std::to_string(i + 1));
    });
    fill(folder, "Materiales.dbf", scaled(5000), [](Filler &f, uint32_t i) {
        f.text("CODI", code("M", i + 1, 10));
        f.text("DESC", "Material de obra " + std::to_string(i + 1));
        f.number("PREU", 1 + i % 500);
    });
    fill(folder, "Partes.dbf", reports, [&](Filler &f, uint32_t i) {
        f.text("NOBRA", works(i));
        f.integer("NUMPART", i + 1);
        f.text("NUMPRE", "0001");
        f.text("TIPO", "0");
        f.date("DATA", dayOf(i, reports));
        f.boolean("FACT", false);
        f.text("NOTES", "Parte de trabajo " + std::to_string(i + 1));
    });
    fill(folder, "TotalParte.dbf", reports, [&](Filler &f, uint32_t i) {
        f.integer("NUMPART", i + 1);
        f.number("TOTAL", 100 + i % 900);
    });
    // Labour and material lines: about four of each per report, as they were typed.
    fill(folder, "PartePersonal.dbf", lines, [&](Filler &f, uint32_t i) {
        const uint32_t r = uint32_t(uint64_t(i) * reports / lines);
        f.text("NOBRA", works(r));
        f.integer("NUMPART", r + 1);
        f.date("DATA", dayOf(r, reports));
        f.text("CODI", code("", i % 300 + 1, 5));
        f.text("NOMBRE", "Trabajador " + std::to_string(i % 300 + 1));
        f.number("CANTHN", 8);
        f.number("PREUCOSTHN", 15.5);
        f.number("PREUFACT", 22.75);
        f.text("NUMPRE", "0001");
        f.text("CAPCOST", "01");
        f.text("PARTCOST", "000001");
        f.text("TIPO", "0");
    });
    fill(folder, "ParteMaterial.dbf", lines, [&](Filler &f, uint32_t i) {
        const uint32_t r = uint32_t(uint64_t(i) * reports / lines);
        f.text("NOBRA", works(r));
        f.integer("NUMPARTE", r + 1);
        f.date("DATA", dayOf(r, reports));
        f.text("CODMAT", code("M", i % 5000 + 1, 10));
        f.text("DESC", "Material de obra " + std::to_string(i % 5000 + 1));
        f.number("CANT", 1 + i % 40);
        f.number("PREUCOST", 3.25);
        f.number("PREUFACT", 4.5);
        f.text("NUMPRE", "0001");
        f.text("CAPCOST", "01");
        f.text("TIPO", "0");
        f.text("TIPPART", "0");
        f.text("CODIPRO", code("", i % 500 + 1, 5));
        f.integer("NUMDOC", i / 10 + 1);
        f.number("NUMRECMOV", i + 1);
    });
    fill(folder, "ParteIndustrial.dbf", scaled(20000), [&](Filler &f, uint32_t i) {
        const uint32_t r = uint32_t(uint64_t(i) * reports / scaled(20000));
        f.text("NOBRA", works(r));
        f.text("NUMPRE", "0001");
        f.text("TIPO", "0");
        f.date("DATA", dayOf(r, reports));
        f.text("CODPROV", code("", i % 500 + 1, 5));
    });
    fill(folder, "CabExistencias.dbf", scaled(10000), [&](Filler &f, uint32_t i) {
        f.integer("NUM", i + 1);
        f.text("OBRA", works(i));
        f.text("TIPO", "0");
        f.date("DATA", dayOf(i, scaled(10000)));
    });
    fill(folder, "DetExistencias.dbf", scaled(80000), [&](Filler &f, uint32_t i) {
        f.text("TIPO", i % 3 ? "1" : "0");
        f.integer("NUM", i / 8 + 1);
        f.text("CODIPRO", code("", i % 500 + 1, 5));
        f.text("CODMAT", code("M", i % 5000 + 1, 10));
        f.number("CANT", 1 + i % 25);
    });
    fill(folder, "PRECPROV.dbf", scaled(60000), [&](Filler &f, uint32_t i) {
        f.text("CODIPRO", code("", i % 500 + 1, 5));
        f.text("CODMAT", code("M", i % 5000 + 1, 10));
        f.text("REFPRO", code("R", i + 1, 12));
        f.date("DATA", dayOf(i, scaled(60000)));
    });
    // Invoices of the reports: 20,000 with 100,000 lines (a memo text each) and 40,000 due dates.
    const uint32_t invoices = scaled(20000);
    fill(folder, "Facturas.dbf", invoices, [&](Filler &f, uint32_t i) {
        f.text("NOBRA", works(i));
        f.text("NUMEMP", "001");
        f.text("SERIE", "A");
        f.text("NUMFAC", code("", i + 1, 6));
        f.date("DATAFAC", dayOf(i, invoices));
        f.text("CLIENFAC", code("", i % 300 + 1, 5));
        f.number("BASIMP", 1000 + i % 5000);
        f.number("PORIVA", 21);
        f.text("NUMPRE", "0001");
        f.text("TIPFACT", "0");
        f.text("NOMFACT", "Cliente " + std::to_string(i % 300 + 1));
    });
    fill(folder, "DetFraCli.dbf", scaled(100000), [&](Filler &f, uint32_t i) {
        const uint32_t inv = i / 5;
        f.text("NOBRA", works(inv));
        f.text("NUMEMP", "001");
        f.text("SERIE", "A");
        f.text("NUMFAC", code("", inv + 1, 6));
        f.number("ORD", i % 5 + 1);
        f.date("DATA", dayOf(inv, invoices));
        f.text("TEXT", "Trabajos realizados según parte " + std::to_string(i + 1) +
                           ", con los materiales y la mano de obra que en él constan.");
        f.number("CANT", 1 + i % 12);
        f.number("PVP", 35.5);
        f.text("TIPLIN", "0");
    });
    fill(folder, "Vencimientos.dbf", scaled(40000), [&](Filler &f, uint32_t i) {
        f.number("APUNT", i + 1);
        // The first is a supplier's, of an invoice the firm's own invoices do not hold: the
        // start-up's look for the invoice of the first due date finds none.
        f.text("TIPCUEN", i % 2 || i == 0 ? "P" : "C");
        f.text("CODIPRO", code("", i % 500 + 1, 5));
        f.date("DATAFRA", dayOf(i, scaled(40000)));
        f.date("DATAVTO", dayOf(i, scaled(40000)) + 30);
        f.text("DESCRIP", "Vencimiento " + std::to_string(i + 1));
        f.number("IMPORT", 250 + i % 3000);
        f.text("NUMEMP", "001");
        f.text("SERIE", "A");
        f.text("NUMFACT", i == 0 ? std::string("P00001") : code("", i / 2 + 1, 6));
    });
    // The site data of each report (a detail of the report by works and date).
    fill(folder, "DataParte.dbf", reports, [&](Filler &f, uint32_t i) {
        f.text("NOBRA", works(i));
        f.integer("NUMPART", i + 1);
        f.date("DATA", dayOf(i, reports));
        f.text("NOM1", "Encargado " + std::to_string(i % 40 + 1));
        f.text("OBRA", "Obra número " + std::to_string(i % 150 + 1));
        f.text("POBLACIO", "Valencia");
    });
    fill(folder, "Saldos.dbf", scaled(40000), [&](Filler &f, uint32_t i) {
        f.text("NUMEMP", "001");
        f.text("TIPCUEN", i % 2 ? "P" : "C");
        f.text("CODI", code("", i % 500 + 1, 5));
        f.number("NUMAP", i + 1);
        f.date("DATAFAC", dayOf(i, scaled(40000)));
    });
}

// A program folder (with its dbfile.ini, logins off) made once under BV_BENCH_DATA: the ten
// years of data at the current scale, or (`empty`) the same tables with no rows but the
// firm's settings, for comparison.
inline QString programFolder(bool empty = false)
{
    QString base = qEnvironmentVariable("BV_BENCH_DATA");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/bv-bench");
    const QString root = empty ? QStringLiteral("%1/empty/").arg(base)
                               : QStringLiteral("%1/ten-years-x%2/").arg(base).arg(scale());
    if (!QFile::exists(root + QStringLiteral("ready-2"))) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        generate(root + QStringLiteral("General_fox"), empty);
        core::DbFileIni ini = core::DbFileIni::defaults(root);
        ini.usr = "0";
        ini.write(root);
        QFile ready(root + QStringLiteral("ready-2"));
        ready.open(QIODevice::WriteOnly);
    }
    return root;
}

// A copy of the ten-year root in folder `dst` (ending in '/'): its general database and a
// dbfile.ini of its own, logins off. Benchmarks that write work on one, so that the shared root
// stays as it was made.
inline void copyProgramFolder(const QString &dst)
{
    const QString src = programFolder();
    QDir().mkpath(dst + QStringLiteral("General_fox"));
    for (const QString &f : QDir(src + QStringLiteral("General_fox")).entryList(QDir::Files))
        QFile::copy(src + QStringLiteral("General_fox/") + f, dst + QStringLiteral("General_fox/") + f);
    core::DbFileIni ini = core::DbFileIni::defaults(dst);
    ini.usr = "0";
    ini.write(dst);
}

} // namespace bench_root
