#pragma once
// The general data module on a fresh data root with the sales rules wired, one company
// ("001", VAT 21 and 10, no withholding) and a scripted prompt.

#include "core/StartUpFixture.h"
#include "data/Table.h"
#include "sales/SalesWiring.h"

#include <memory>

namespace sales_test {

class SalesModule : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        addCompany();
        dm = std::make_unique<TDMGeneral>(root, [this](TDMGeneral &g) {
            sales::WireGeneral(g);
            if (alsoWire)
                alsoWire(g);
        });
    }
    void TearDown() override { dm.reset(); }
    // Rules of another subsystem wired with the sales ones (set before SetUp).
    TDMGeneral::Wiring alsoWire;

    void addCompany()
    {
        data::Connection conn(root + "General_fox");
        data::Table t(conn, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString("001");
        t["IVAGENERAL"].setAsFloat(21);
        t["IVAREDUCID"].setAsFloat(10);
        t["REDDECPU"].setAsInteger(2);
        t.post();
    }

    QString folder() const { return root + "General_fox"; }

    // Appends and posts a client.
    void addClient(const QString &codi, const QString &nom, int diaPago = 0, const QString &cif = {})
    {
        data::Table t(*dm->BravonettaGeneral, "CLIENTES.dbf");
        t.open();
        t.append();
        t["CODI"].setValue(codi);
        t["NOM"].setValue(nom);
        t["DIAPAGO"].setAsInteger(diaPago);
        t["CIF"].setValue(cif);
        t.post();
        dm->Clientes->refresh();
        dm->ClientesAux->refresh();
    }

    void addFormaPago(const QString &codigo, int numVtos, int diasIni, int dias, bool vtoMes = false)
    {
        data::Table t(*dm->BravonettaGeneral, "FPAGO.dbf");
        t.open();
        t.append();
        t["CODIGO"].setValue(codigo);
        t["DESC"].setValue(QStringLiteral("Forma ") + codigo);
        t["NUMVTOS"].setAsInteger(numVtos);
        t["DIASINI"].setAsInteger(diasIni);
        t["DIAS"].setAsInteger(dias);
        t["VTOMES"].setAsBoolean(vtoMes);
        t.post();
        dm->FormaPagoAux->refresh();
        dm->FormaPago->refresh();
    }

    // Appends and posts a supplier filed under `categ`.
    void addSupplier(const QString &codi, const QString &nom, const QString &categ)
    {
        data::Table &p = *dm->Proveedores;
        p.append();
        p["CODI"].setAsString(codi);
        p["CATEG"].setAsString(categ);
        p["NOM"].setAsString(nom);
        p.post();
        dm->ProveedoresAux->refresh();
    }

    // Appends a professional category with its sale price per hour.
    void addProfesion(const QString &codi, const QString &desc, double pfact)
    {
        data::Table t(*dm->BravonettaGeneral, "Profesiones.dbf");
        t.open();
        t.append();
        t["CODI"].setValue(codi);
        t["DESCRIPCIO"].setValue(desc);
        t["PFACT"].setAsFloat(pfact);
        t.post();
        dm->ProfesionesAux->refresh();
    }

    std::unique_ptr<TDMGeneral> dm;
};

} // namespace sales_test
