/*
 * Seeds a data folder on disk, builds the general data module over it and lets a test act on both.
 * The add helpers write through a second table object on the module's own connection and then
 * refresh the module's datasets so that they show the new row. Reports and their lines go through
 * the module's datasets instead, so whatever those do on a change takes part in the test, and a
 * line lands on the report they stand on. count and total open the table anew and so read what was
 * stored.
 */
#pragma once
// The general data module on a fresh data root with the work-report rules wired, one company
// row and a scripted prompt; helpers to file works, workers, categories, rates and materials
// as the other windows would, and to read the tables back.

#include "core/StartUpFixture.h"
#include "data/Table.h"
#include "workreports/ReglasPartes.h"
#include "workreports/WorkReportsWiring.h"

#include <QDir>
#include <memory>

namespace wr_test {

class WorkReports : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        {
            // The block closes its own table and connection before the module opens the same
            // folder, so the module starts with the company row already stored.
            data::Connection conn(root + "General_fox");
            data::Table t(conn, "Config.DBF");
            t.open();
            t.append();
            t["NUMERO"].setAsString("001");
            t["HNDEF"].setAsFloat(8);
            t["HEDEFEST"].setAsFloat(1);
            t["HEDEFHIV"].setAsFloat(0.5);
            t["REDDECPU"].setAsInteger(2);
            t["REDDECTOT"].setAsInteger(2);
            t.post();
        }
        dm = std::make_unique<TDMGeneral>(root, workreports::WireGeneral);
        reglas = workreports::Reglas(*dm);
    }
    void TearDown() override { dm.reset(); }

    QString general() const { return root + "General_fox"; }

    // A company setting.
    void config(const char *field, const QVariant &value)
    {
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c[field].setValue(value);
        c.post();
    }

    void addWorks(const QString &nump, const QString &folder = {}, const QString &cliente = {}, double dtoMobra = 0,
                  double dtoMat = 0, double dtoInd = 0)
    {
        data::Table t(*dm->BravonettaGeneral, "Obras.DBF");
        t.open();
        t.append();
        t["NUMP"].setAsString(nump);
        t["DENOM"].setAsString("Obra " + nump);
        t["UBICACION"].setAsString(folder);
        t["ACTIVA"].setAsBoolean(true);
        t["CODCLI"].setAsString(cliente);
        t["DTOMOBRA"].setAsFloat(dtoMobra);
        t["DTOMAT"].setAsFloat(dtoMat);
        t["DTOIND"].setAsFloat(dtoInd);
        t.post();
        // The casts give the list the single element type that a range-for over braces needs.
        for (data::Dataset *d : {static_cast<data::Dataset *>(dm->ObrasAux), static_cast<data::Dataset *>(dm->DenomObras),
                                 static_cast<data::Dataset *>(dm->Obras)})
            d->refresh();
    }

    // Only codi has no default, so {"00002", "LUIS"} gives an active worker of category 001 with
    // prices 15, 22 and 30. Brace initialisation follows the field order, so moving a field
    // changes what callers pass.
    struct Worker {
        QString codi, nom = "ANA", cat = "001";
        double pcosth = 15, pcosthext = 22, pfacthn = 30;
        bool soloHoras = false, activo = true;
    };
    void addWorker(const Worker &w)
    {
        data::Table t(*dm->BravonettaGeneral, "Personal.dbf");
        t.open();
        t.append();
        t["CODI"].setAsString(w.codi);
        t["NOM"].setAsString(w.nom);
        t["LLIN1"].setAsString("GARCIA");
        t["LLIN2"].setAsString("LOPEZ");
        t["CATEPRO"].setAsString(w.cat);
        t["PCOSTH"].setAsFloat(w.pcosth);
        t["PCOSTHEXT"].setAsFloat(w.pcosthext);
        t["PFACTHN"].setAsFloat(w.pfacthn);
        t["SOLOHORAS"].setAsBoolean(w.soloHoras);
        t["ENACTIVO"].setAsBoolean(w.activo);
        t.post();
        dm->PersonalAux->refresh();
        dm->Personal->refresh();
    }

    void addRow(const char *table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t[f].setValue(v);
        t.post();
        // Matches the table name in whatever case it was given. A dataset being edited is left
        // alone, so its pending row is not disturbed.
        for (data::Dataset *d : dm->Datasets())
            if (d->active() && !d->editing())
                if (auto *tt = dynamic_cast<data::Table *>(d); tt && tt->tableName().compare(table, Qt::CaseInsensitive) == 0)
                    d->refresh();
    }

    void addMaterial(const QString &codi, double pcoste, double pvp1, double stock = 0, bool contExist = true)
    {
        addRow("Materiales.dbf", {{"CODI", codi}, {"DESCRIPCIO", "MATERIAL " + codi}, {"UNIDAD", "UD"}, {"PCOSTE", pcoste},
                                  {"PVP1", pvp1}, {"STOCK", stock}, {"CONTEXIST", contExist}});
    }

    // A new report of works `obra` through the header dataset, as the window makes it.
    int newReport(const QString &obra, const QDate &fecha, const QString &presup = "0001", const QString &tipo = "A")
    {
        // NUMPART is not set here and is read only after post. The header stays on the new row,
        // which the line helpers below depend on.
        data::Dataset &p = *dm->Partes;
        p.append();
        p["NOBRA"].setAsString(obra);
        p["NUMPRE"].setAsString(presup);
        p["TIPO"].setAsString(tipo);
        p["DATA"].setAsDateTime(fecha);
        p.post();
        return p["NUMPART"].asInteger();
    }

    // Appends a labour line to the current report, its worker typed as a user would.
    void labourLine(const QString &codi, double hn = -1, double he = -1, double fact = -1)
    {
        // A negative amount means "not given" and leaves the field as the dataset has it, while 0
        // is written. CODI goes first, so the amounts passed here are set after anything the
        // worker's code fills in.
        data::Dataset &l = *dm->PartesPersonal;
        l.append();
        l["CODI"].setAsString(codi);
        if (hn >= 0)
            l["CANTHN"].setAsFloat(hn);
        if (he >= 0)
            l["CANTHE"].setAsFloat(he);
        if (fact >= 0)
            l["CANTFACT"].setAsFloat(fact);
        l.post();
    }

    void materialLine(const QString &codmat, double cant, const QString &tipo = "M", double cost = -1, double fact = -1,
                      const QString &desc = {})
    {
        // Prices follow the rule of the hours above: -1 leaves them alone, 0 is written. CANT is
        // set last, once code and prices stand.
        data::Dataset &l = *dm->ParteMaterial;
        l.append();
        l["TIPO"].setAsString(tipo);
        l["CODMAT"].setAsString(codmat);
        if (!desc.isEmpty())
            l["DESC"].setAsString(desc);
        if (cost >= 0)
            l["PREUCOST"].setAsFloat(cost);
        if (fact >= 0)
            l["PREUFACT"].setAsFloat(fact);
        l["CANT"].setAsFloat(cant);
        l.post();
    }

    // Rows of `table` whose `field` reads `value` (all rows when `field` is null).
    int count(const char *table, const char *field = nullptr, const QVariant &value = {})
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        int n = 0;
        // The || counts a row once even when value and text both match, and a null field
        // short-circuits before t[field] is read.
        for (t.first(); !t.eof(); t.next())
            n += !field || t[field].value() == value || t[field].asString() == value.toString();
        return n;
    }

    // A field of the TotalParte.dbf row of report `numPart` (NaN when there is none).
    double total(int numPart, const char *field)
    {
        // The first matching row wins. NaN equals nothing, so a missing row fails a comparison
        // that a 0 might pass.
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["NUMPART"].asInteger() == numPart)
                return t[field].asFloat();
        return std::nan("");
    }

    double stock(const QString &codi)
    {
        return dm->MaterialesAux->lookup("CODI", {codi}, "STOCK").toDouble();
    }

    std::unique_ptr<TDMGeneral> dm;
    // Obtained for this dm and not owned here, so it is for use only while dm lives.
    workreports::ReglasPartes *reglas = nullptr;
};

} // namespace wr_test
