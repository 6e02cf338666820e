#pragma once
// A general module with the sales rules and a works module with the certification rules, on
// one fresh data root: company "001" (VAT 21 and 10), works "332/2014" in folder "Casa" with
// budget "0001", a client, and a scripted prompt. Scenes are written around the rules.

#include "support/TestDataRoot.h"

#include "certifications/CertificationsWiring.h"
#include "certifications/EmisionCertificacion.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/SalesWiring.h"
#include "works/ObraWiring.h"
#include "works/TDMObra.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace emision {

inline const QString kObra = QStringLiteral("332/2014");

using Valores = std::vector<std::pair<const char *, QVariant>>;

inline void escribe(data::Connection &conn, const QString &tabla, const Valores &v)
{
    data::Table t(conn, tabla);
    t.open();
    t.append();
    for (const auto &[f, x] : v)
        t.fieldByName(QLatin1String(f)).setValue(x);
    t.post();
}

// The data root: general tables with the company, the client and the works register row,
// and the works folder with its card and budget root.
inline void preparaRaiz(bvtest::TestDataRoot &root, const QString &carpeta = QStringLiteral("Casa"),
                        const QString &obra = kObra)
{
    {
        data::Connection g(root.general());
        data::Table c(g, QStringLiteral("Config.DBF"));
        c.open();
        if (c.isEmpty()) {
            escribe(g, QStringLiteral("Config.DBF"),
                    {{"NUMERO", "001"}, {"RAZONSOC", "Construcciones Bravo"}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0},
                     {"REDDECPU", 2}, {"DECCANTPRE", 2}, {"DECPRPRE", 2}, {"DECTOTPRE", 2}});
            escribe(g, QStringLiteral("CLIENTES.dbf"),
                    {{"CODI", "00007"}, {"NOM", "Promociones del Sur S.L."}, {"CIF", "B12345678"}, {"DIRECCIO", "Calle Mayor 1"},
                     {"CP", "41001"}, {"POBLACIO", "Sevilla"}, {"TEL1", "954000000"}});
        }
        escribe(g, QStringLiteral("Obras.DBF"), {{"NUMP", obra}, {"UBICACION", carpeta}, {"DENOM", "Casa de campo"}, {"ACTIVA", true}});
    }
    data::Connection w(root.path() + QLatin1Char('/') + carpeta);
    escribe(w, QStringLiteral("CODPRE.DBF"),
            {{"NOBRA", obra}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"MASTER", ""}, {"CODIGO", "0001"}, {"ORDEN", 1.0},
             {"SUBCAP", "0000"}, {"DENOMPRE", "Reforma integral"}});
}

// Every live row of a table as text, sorted, to compare before and after.
inline QStringList filasDe(data::Connection &conn, const QString &tabla)
{
    data::Table t(conn, tabla);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QString fila;
        for (const auto &f : t.fields())
            fila += f->asString() + QLatin1Char('|');
        out << fila;
    }
    out.sort();
    return out;
}

struct Modulos {
    works::ScopedObraWiring hook{certifications::WireObra};
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TDMObra> obra;

    Modulos(const QString &rootPath, const QString &carpeta)
    {
        dm = std::make_unique<TDMGeneral>(rootPath, sales::WireGeneral);
        works::TDMObraEnlaces enlaces;
        enlaces.configuracion = dm->Configuracion;
        obra = std::make_unique<TDMObra>(enlaces);
        obra->Conecta(carpeta);
        obra->OpenTables();
    }
    ~Modulos()
    {
        obra.reset();
        dm.reset();
    }
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root.withIni().withGeneral();
        folder = root.addWorks(QStringLiteral("Casa"));
        preparaRaiz(root);
        m = std::make_unique<Modulos>(root.path(), folder);
    }
    void TearDown() override
    {
        certifications::AntesDeEscribirEmision = nullptr;
        m.reset();
    }

    TDMGeneral &dm() { return *m->dm; }
    TDMObra &obra() { return *m->obra; }

    void enObra(const QString &tabla, const Valores &v) { escribe(*obra().DBObra, tabla, v); }
    void enGeneral(const QString &tabla, const Valores &v) { escribe(*dm().BravonettaGeneral, tabla, v); }

    // The works card of budget 0001.
    void ficha(double benind, bool benpto = false, double iva = 21, const QString &cliente = QStringLiteral("00007"),
               double garantia = 0)
    {
        enObra("FITPRE.DBF", {{"NUMP", kObra}, {"NUMERO", "0001"}, {"DENOM", "Casa de campo"}, {"BENIND", benind},
                              {"BENPTO", benpto}, {"IVA", iva}, {"CODICLI", cliente}, {"GARANTIA", garantia},
                              {"ENEUROS", true}, {"NOM1", "Promociones del Sur"}, {"NIF1", "B12345678"}});
        obra().FitObra->refresh();
    }
    // An item certified `cant` units at `precio` (no auxiliary means nor profit).
    void partida(const QString &subcap, double precio, double cant)
    {
        enObra("CODCERT.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"NIVEL", 9}, {"MASTER", "01"}, {"CAP", "01"},
                               {"CODIGO", "P" + subcap}, {"ORDEN", subcap.toDouble()}, {"SUBCAP", subcap},
                               {"PREMOB", precio}, {"CANTCERT", cant}, {"DENOMPRE", "Partida " + subcap}});
    }
    // Sets the certified quantity of item `subcap`.
    void certifica(const QString &subcap, double cant)
    {
        data::Table t(*obra().DBObra, QStringLiteral("CODCERT.DBF"));
        t.open();
        ASSERT_TRUE(t.locate(QStringLiteral("SUBCAP"), {subcap}));
        t.edit();
        t.fieldByName(QStringLiteral("CANTCERT")).setAsFloat(cant);
        t.post();
    }
    void concepto(int orden, double porcen, bool acumula = false, bool dto = false, double importe = 0)
    {
        enObra("CONCEPT.DBF", {{"OBRA", kObra.left(6)}, {"NUMPRE", "0001"}, {"ORDEN", orden}, {"PORCEN", porcen},
                               {"ACUMULA", acumula}, {"DTO", dto}, {"IMPORT", importe}, {"DESCRIP", "Concepto"}});
    }

    // The issue of the prepared certification with the dialog accepted as loaded.
    certifications::ResultadoEmision emite(bool firme, const std::function<void(certifications::DatosEmision &)> &ajusta = {},
                                           bool dialogo = true)
    {
        certifications::DatosEmision d;
        d.numEmp = QStringLiteral("001");
        d.firme = firme;
        d.fechaFactura = QDate(2026, 3, 31);
        d.fechaCierre = QDate(2026, 3, 31);
        d.cliente = QStringLiteral("00007");
        if (firme) {
            d.serie = QStringLiteral("2026");
            d.numero = d.numeroPropuesto = certifications::NumeroFirmePropuesto(dm(), d.numEmp, d.serie);
        }
        if (ajusta)
            ajusta(d);
        certifications::InterfazEmision ui;
        ui.datosFactura = [dialogo](certifications::DatosEmision &) { return dialogo; };
        ui.imprime = [this](const certifications::ResultadoEmision &) { ++impresiones; };
        return certifications::EmiteCertificacion(dm(), obra(), QStringLiteral("0001"), d, ui);
    }

    int cuenta(data::Connection &conn, const QString &tabla, const std::function<bool(data::Dataset &)> &cond = {})
    {
        data::Table t(conn, tabla);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += !cond || cond(t);
        return n;
    }
    int facturas() { return cuenta(*dm().BravonettaGeneral, QStringLiteral("Facturas.dbf")); }
    int lineas() { return cuenta(*dm().BravonettaGeneral, QStringLiteral("DetFraCli.dbf")); }
    int apuntes() { return cuenta(*dm().BravonettaGeneral, QStringLiteral("Saldos.dbf")); }
    int emitidas()
    {
        return cuenta(*obra().DBObra, QStringLiteral("TabCert.dbf"),
                      [](data::Dataset &t) { return t.fieldByName(QStringLiteral("EMIT")).asBoolean(); });
    }
    // A field of invoice (series, number).
    QVariant factura(const QString &serie, const QString &numero, const char *campo)
    {
        data::Table t(*dm().BravonettaGeneral, QStringLiteral("Facturas.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("SERIE")).asString() == serie && t.fieldByName(QStringLiteral("NUMFAC")).asString() == numero)
                return t.fieldByName(QLatin1String(campo)).value();
        return {};
    }
    QVariant certificacion(int n, const char *campo)
    {
        data::Table t(*obra().DBObra, QStringLiteral("TabCert.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("NUMCERT")).asInteger() == n)
                return t.fieldByName(QLatin1String(campo)).value();
        return {};
    }

    bvtest::TestDataRoot root;
    QString folder;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
    std::unique_ptr<Modulos> m;
    int impresiones = 0;
};

} // namespace emision
