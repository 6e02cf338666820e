#pragma once
// A firm ready for its month, in the running program: what a window test needs around the
// window it drives, written the way the program writes it, so that a fault that needs items,
// lines or an issued invoice shows.
//
//   - the company (VAT 21 % and 10 %, prices, quantities and totals to cents, its budgets' too,
//     8 hours a day), a payment method of two due dates and a client that pays by it, two
//     categories, three workers, a family of two materials with stock and a supplier;
//   - the works 001/2026 "Casa de campo" in folder "Casa", in course, billed by administration,
//     of that client, with its base card "0000";
//   - budget 0001 imported from a FIEBDC-3 sample through the program's own import routine:
//     three chapters, items with measurement lines, the file's overheads (13 %) and industrial
//     profit (6 %) as closing concepts, and the budget's own card row;
//   - two work reports of the budget, each with a labour line and a material line, posted
//     through the general module's datasets (the work-report rules price them and total them);
//   - a warehouse entry of cement from the supplier, posted through the warehouse rules (the
//     stock follows);
//   - a direct invoice 000001 of the current year to the client for the works, issued through
//     the sales rules: its lines, client entry and two due dates.
//
// Each test builds its own, in a temporary data root: the start-up and these writes take well
// under a second, the sample being a small one.
//
//     apptest::ReadyFirm f;
//     ASSERT_TRUE(f.listo());
//     f.main().Acciones->Trigger("PartesDeTrabajo");

#include "ShownProgram.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ReglasAlmacen.h"
#include "sales/DirectInvoice.h"
#include "workreports/ReglasVentanaPartes.h"
#include "works/FiebdcImport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QList>
#include <QString>

namespace apptest {

struct ReadyFirm : ShownProgram {
    // The names the firm's rows go by.
    static inline const QString kObra = QStringLiteral("001/2026");
    static inline const QString kCarpeta = QStringLiteral("Casa");
    static inline const QString kCliente = QStringLiteral("00001");
    static inline const QString kNombreCliente = QStringLiteral("Promociones Almansa, S.A.");
    static inline const QString kFormaPago = QStringLiteral("030");
    static inline const QString kProveedor = QStringLiteral("00001");
    static inline const QString kCemento = QStringLiteral("000000000000123");
    static inline const QString kMortero = QStringLiteral("000000000000124");
    // The FIEBDC-3 sample the budget comes from: three chapters, items with measurement lines,
    // overheads and industrial profit in its ~K record.
    static QString ficheroPresupuesto()
    {
        return QStringLiteral(BV_FIXTURES_DIR "/bc3/disid_fiebdc2007_multiline-small.bc3");
    }

    ReadyFirm() : ShownProgram(escribeEmpresa)
    {
        EXPECT_TRUE(program.session.main) << "the program did not start";
        if (!program.session.main)
            return;
        // The works in the register as a firm keeps a works in course.
        {
            data::Table o(*dm().BravonettaGeneral, QStringLiteral("Obras.DBF"));
            o.open();
            EXPECT_TRUE(o.locate(QStringLiteral("NUMP"), {kObra}));
            o.edit();
            o[QStringLiteral("ESTADO")].setAsString(QStringLiteral("C"));
            o[QStringLiteral("TIPO")].setAsString(QStringLiteral("A"));
            o[QStringLiteral("CODCLI")].setAsString(kCliente);
            o.post();
        }
        importa();
        refresca();
        for (const QDate &d : {diaPrimerParte, diaSegundoParte})
            partes << parte(d);
        entrada = entradaAlmacen();
        factura = facturaDirecta();
        refresca();
        settle();
        // What the firm's writes asked or told (nothing, when all is well) is not the test's.
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
        answers.clear();
    }

    // True once every part of the firm was written.
    bool listo() const
    {
        return importado.items > 0 && partes.size() == 2 && partes[0] > 0 && partes[1] > 0 && entrada > 0 &&
               !factura.vacia();
    }
    // The works' folder.
    QString carpetaObra() { return program.root.path() + QLatin1Char('/') + kCarpeta; }

    // What was written, for the tests to find it by.
    works::FiebdcImportResult importado;   // budget importado.numPre ("0001")
    QList<int> partes;                     // NUMPART of the two reports, oldest first
    int entrada = 0;                       // NUM of the warehouse entry
    sales::ClaveFactura factura;           // the direct invoice
    const QDate hoy = QDate::currentDate();
    const QDate diaEntrada = hoy.addDays(-10), diaPrimerParte = hoy.addDays(-3), diaSegundoParte = hoy.addDays(-2);

private:
    // The rows a firm has set up before its month: the company, its lists and the works' card.
    static void escribeEmpresa(bvtest::TestDataRoot &root)
    {
        const QString g = root.general();
        fila(g, "Config.DBF", {{"NUMERO", "001"},
                               {"RAZONSOC", "Construcciones Moncayo, S.L."},
                               {"CIF", "B50123456"},
                               {"DIRECC", "Calle Mayor, 12"},
                               {"IVAGENERAL", 21.0},
                               {"IVAREDUCID", 10.0},
                               {"REDDECPU", 2},
                               {"REDDECTOT", 2},
                               {"DECCANTPRE", 2},
                               {"DECPRPRE", 2},
                               {"DECTOTPRE", 2},
                               {"HNDEF", 8.0}});
        fila(g, "FPAGO.DBF", {{"CODIGO", kFormaPago}, {"DESC", "Recibo a 30 y 60 días"}, {"NUMVTOS", 2}, {"DIASINI", 30}, {"DIAS", 30}});
        fila(g, "Clientes.DBF", {{"CODI", kCliente},
                                 {"NOM", kNombreCliente},
                                 {"CIF", "A02123456"},
                                 {"DIRECCIO", "Paseo de la Independencia, 8"},
                                 {"POBLACIO", "Zaragoza"},
                                 {"FPAGO", kFormaPago}});
        fila(g, "Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL DE PRIMERA"}, {"DESCCURTA", "OFICIAL 1ª"},
                                    {"PCOST", 15.0}, {"PFACT", 30.0}, {"PHEXT", 20.0}});
        fila(g, "Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEÓN"}, {"DESCCURTA", "PEÓN"}, {"PCOST", 10.0},
                                    {"PFACT", 18.0}, {"PHEXT", 12.0}});
        const char *nombres[] = {"Jesús", "María", "Andrés"};
        for (int i = 0; i < 3; ++i)
            fila(g, "Personal.dbf", {{"CODI", QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                                     {"NOM", QString::fromUtf8(nombres[i])},
                                     {"LLIN1", "Gil"},
                                     {"LLIN2", "Sanz"},
                                     {"CATEPRO", i < 2 ? "001" : "002"},
                                     {"ENACTIVO", true},
                                     {"TIPO", 0},
                                     {"PCOSTH", i < 2 ? 15.0 : 10.0},
                                     {"PCOSTHEXT", i < 2 ? 20.0 : 12.0},
                                     {"PFACTHN", i < 2 ? 30.0 : 18.0}});
        fila(g, "Familias.dbf", {{"CODI", "001"}, {"DESC", "Conglomerantes"}});
        fila(g, "Materiales.dbf", {{"CODI", kCemento}, {"FAMILIA", "001"}, {"DESCRIPCIO", "Cemento gris CEM II 32,5 en sacos"},
                                   {"UNIDAD", "sac"}, {"PCOSTE", 6.5}, {"PVP1", 8.45}, {"STOCK", 40.0},
                                   {"CONTEXIST", true}, {"UBICACION", "A-01"}});
        fila(g, "Materiales.dbf", {{"CODI", kMortero}, {"FAMILIA", "001"}, {"DESCRIPCIO", "Mortero cola blanco C2TE"},
                                   {"UNIDAD", "sac"}, {"PCOSTE", 9.8}, {"PVP1", 12.74}, {"STOCK", 12.0},
                                   {"CONTEXIST", true}, {"UBICACION", "A-02"}});
        fila(g, "PROVEEDOR.dbf", {{"CODI", kProveedor}, {"NOM", "Áridos y Hormigones del Ebro, S.A."}, {"CIF", "A50111222"}});
        // The works' base card: its name, client and billing; the budget's own card comes with
        // its import.
        writeWorksCard(root.path() + QLatin1Char('/') + kCarpeta, [](data::Table &f) {
            f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0000"));
            f[QStringLiteral("NOM1")].setAsString(kNombreCliente);
            f[QStringLiteral("EMPLA")].setAsString(QStringLiteral("Camino del Pozo 4"));
            f[QStringLiteral("IVA")].setAsFloat(21);
        });
    }

    // The budget, through the import "Importar Presupuesto" runs, into the works' folder.
    void importa()
    {
        data::Connection obra(carpetaObra());
        works::FiebdcImportTables t(obra);
        t.open();
        works::FiebdcImportOptions options;
        try {
            importado = works::ImportaFicheroFIEBDC(t, kObra, ficheroPresupuesto(), options);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the budget was not imported: " << e.what();
        }
        t.close();
    }

    // What the rules wrote is what the windows' lists show.
    void refresca()
    {
        for (data::Dataset *ds : dm().Datasets())
            if (ds->active() && !ds->editing())
                ds->refresh();
    }

    // A report of the budget on `dia`, as the work-report window makes one: its header, a
    // labour line of 8 hours and a material line of three bags of cement.
    int parte(const QDate &dia)
    {
        TDMGeneral &g = dm();
        data::Dataset &h = *g.Partes;
        h.append();
        h[QStringLiteral("NOBRA")].setAsString(kObra);
        h[QStringLiteral("NUMPRE")].setAsString(importado.numPre);
        h[QStringLiteral("TIPO")].setAsString(workreports::TipoParteDeProyecto(g, kObra, importado.numPre, true));
        h[QStringLiteral("DATA")].setAsDateTime(dia);
        h.post();
        const int numero = h[QStringLiteral("NUMPART")].asInteger();
        data::Dataset &l = *g.PartesPersonal;
        l.append();
        l[QStringLiteral("CODI")].setAsString(partes.isEmpty() ? QStringLiteral("00001") : QStringLiteral("00003"));
        l[QStringLiteral("CANTHN")].setAsFloat(8);
        l.post();
        data::Dataset &m = *g.ParteMaterial;
        m.append();
        m[QStringLiteral("TIPO")].setAsString(QStringLiteral("M"));
        m[QStringLiteral("CODMAT")].setAsString(kCemento);
        m[QStringLiteral("CANT")].setAsFloat(3);
        m.post();
        return numero;
    }

    // Twenty bags of cement in from the supplier, as the entries window stores a line.
    int entradaAlmacen()
    {
        TDMGeneral &g = dm();
        data::Dataset &c = *g.CabExistencias;
        c.append();
        c[QStringLiteral("TIPO")].setAsString(purchasing::tipo_mov::Entrada);
        c[QStringLiteral("DATA")].setAsDateTime(diaEntrada);
        c.post();
        const int num = c[QStringLiteral("NUM")].asInteger();
        data::Dataset &d = *g.DetExistencias;
        d.append();
        d[QStringLiteral("CODART")].setAsString(kCemento);
        d[QStringLiteral("UD")].setAsFloat(20);
        d[QStringLiteral("CODIPRO")].setAsString(kProveedor);
        d[QStringLiteral("NUMALB")].setAsString(QStringLiteral("ALB-2231"));
        d.post();
        return num;
    }

    // Invoice 000001 to the client, for the works: 2 x 300,00 and 4 x 100,00 at 21 %.
    sales::ClaveFactura facturaDirecta()
    {
        TDMGeneral &g = dm();
        data::MemTable lineas{QStringLiteral("MemDetFraCli")};
        sales::CreaLineasFactura(g, lineas);
        const struct {
            const char *texto;
            double cant, pvp;
        } filas[] = {{"Demolición de tabiquería", 2, 300}, {"Alicatado de baño", 4, 100}};
        for (const auto &f : filas) {
            lineas.append();
            lineas[QStringLiteral("ORD")].setAsFloat(sales::OrdenLineaNueva(lineas));
            lineas[QStringLiteral("TEXT")].setAsString(QString::fromUtf8(f.texto));
            lineas[QStringLiteral("CANT")].setAsFloat(f.cant);
            lineas[QStringLiteral("PVP")].setAsFloat(f.pvp);
            lineas[QStringLiteral("TIPLIN")].setAsString(QStringLiteral("I"));
            lineas.post();
        }
        sales::FacturaDirecta f;
        f.clave = sales::NumeroPropuesto(g, QStringLiteral("001"), QStringLiteral("D"), hoy);
        f.tipFact = QStringLiteral("D");
        f.fecha = hoy;
        f.cliente = kCliente;
        f.nobra = kObra;
        f.numPre = importado.numPre;
        f.formaPago = kFormaPago;
        f.referencia = QStringLiteral("Reforma de baño");
        f.p.iva = 21;
        try {
            return sales::EmiteFacturaDirecta(g, f, lineas, hoy).clave;
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the invoice was not issued: " << e.what();
        }
        return {};
    }
};

} // namespace apptest
