// The ready firm the window tests start from holds what it says, as the program wrote it: the
// imported budget with its chapters, items, closing concepts and card row, the two work reports
// priced and totalled, the warehouse entry in the stock, and the issued invoice with its entry
// and due dates adding up to it. A test that leans on the firm fails here first when it changes.

#include "ReadyFirm.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "purchasing/ReglasAlmacen.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The rows of `tabla` in `con` that `cumple` accepts, each through `lee`.
QStringList filas(data::Connection &con, const char *tabla, const std::function<bool(data::Table &)> &cumple,
                  const std::function<QString(data::Table &)> &lee)
{
    data::Table t(con, QLatin1String(tabla));
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        if (!cumple || cumple(t))
            out << lee(t);
    return out;
}

qint64 centimos(double v)
{
    return qRound64(v * 100);
}

} // namespace

TEST(ReadyFirm, HoldsAWorksBudgetReportsAWarehouseAndAnInvoiceAsTheProgramWroteThem)
{
    apptest::ReadyFirm f;
    ASSERT_TRUE(f.listo());
    data::Connection obra(f.carpetaObra());
    data::Connection &general = *f.dm().BravonettaGeneral;
    const QString presupuesto = f.importado.numPre;
    EXPECT_EQ(presupuesto, "0001");

    // The budget: its root, three chapters, items under them; the file's overheads and profit
    // as its closing concepts; its own card row beside the works' base card.
    auto delPresupuesto = [&](data::Table &t) { return t["NUMPRE"].asString().trimmed() == presupuesto; };
    const QStringList niveles = filas(obra, "CODPRE.DBF", delPresupuesto, [](data::Table &t) { return t["NIVEL"].asString(); });
    EXPECT_EQ(niveles.count("0"), 1);
    EXPECT_EQ(niveles.count("1"), 3);
    EXPECT_EQ(niveles.count("9"), f.importado.items);
    EXPECT_GE(f.importado.items, 3);
    EXPECT_GT(f.importado.measurementLines, 0);
    EXPECT_EQ(filas(obra, "CONCEPT.DBF", delPresupuesto,
                    [](data::Table &t) { return t["DESCRIP"].asString().trimmed() + " " + QString::number(t["PORCEN"].asFloat()); }),
              (QStringList{"% GASTOS GENERALES 13", "% BENEFICIO INDUSTRIAL 6"}));
    EXPECT_EQ(filas(obra, "FITPRE.DBF", {}, [](data::Table &t) { return t["NUMERO"].asString(); }), (QStringList{"0000", "0001"}));

    // The reports: one labour and one material line each, totalled by the report rules (8 h at
    // the worker's cost, three bags at the cement's).
    auto deLosPartes = [&](const char *campo) {
        return [&, campo](data::Table &t) { return f.partes.contains(t[campo].asInteger()); };
    };
    EXPECT_EQ(filas(general, "Partes.dbf", deLosPartes("NUMPART"),
                    [](data::Table &t) { return t["NOBRA"].asString() + " " + t["NUMPRE"].asString(); }),
              (QStringList{"001/2026 0001", "001/2026 0001"}));
    EXPECT_EQ(filas(general, "PartePersonal.dbf", deLosPartes("NUMPART"), [](data::Table &t) { return t["CODI"].asString(); }),
              (QStringList{"00001", "00003"}));
    EXPECT_EQ(filas(general, "ParteMaterial.dbf", deLosPartes("NUMPARTE"), [](data::Table &t) { return t["CODMAT"].asString(); }),
              (QStringList{f.kCemento, f.kCemento}));
    EXPECT_EQ(filas(general, "TotalParte.dbf", deLosPartes("NUMPART"),
                    [](data::Table &t) { return QString::number(t["TCOSTMOBRA"].asFloat()) + " " + QString::number(t["TCOSTMAT"].asFloat()); }),
              (QStringList{"120 19.5", "80 19.5"}));

    // The warehouse: the entry's line, and the cement's stock as its movements leave it.
    EXPECT_EQ(filas(general, "DetExistencias.dbf", [&](data::Table &t) { return t["NUM"].asInteger() == f.entrada; },
                    [](data::Table &t) { return t["TIPO"].asString() + " " + t["CODART"].asString() + " " + QString::number(t["UD"].asFloat()); }),
              QStringList{"0 " + f.kCemento + " 20"});
    double movimientos = 40;
    for (const QString &m : filas(general, "DetExistencias.dbf", [&](data::Table &t) { return t["CODART"].asString() == f.kCemento; },
                                  [](data::Table &t) { return t["TIPO"].asString() + " " + QString::number(t["UD"].asFloat()); }))
        movimientos += purchasing::EfectoStock(m.section(' ', 0, 0), m.section(' ', 1, 1).toDouble());
    EXPECT_DOUBLE_EQ(f.dm().MaterialesAux->lookup("CODI", {f.kCemento}, "STOCK").toDouble(), movimientos);

    // The invoice: its two lines, its client entry of 1.210,00 and two due dates that add up to
    // it, each tied to that entry.
    auto deLaFactura = [&](const char *numero) {
        return [&, numero](data::Table &t) {
            return t["SERIE"].asString().trimmed() == f.factura.serie && t[numero].asString().trimmed() == f.factura.numero;
        };
    };
    EXPECT_EQ(filas(general, "Facturas.dbf", deLaFactura("NUMFAC"),
                    [](data::Table &t) { return t["TIPFACT"].asString() + " " + t["CLIENFAC"].asString() + " " + t["NOBRA"].asString(); }),
              QStringList{"D 00001 001/2026"});
    EXPECT_EQ(filas(general, "DetFraCli.dbf", deLaFactura("NUMFAC"), [](data::Table &t) { return t["TEXT"].asString().trimmed(); }),
              (QStringList{"Demolición de tabiquería", "Alicatado de baño"}));
    const QStringList apuntes =
        filas(general, "Saldos.dbf", deLaFactura("NUMFACT"),
              [](data::Table &t) { return QString::number(t["NUMAP"].asInteger()) + " " + QString::number(centimos(t["DEBSAL"].asFloat())); });
    ASSERT_EQ(apuntes.size(), 1);
    EXPECT_EQ(apuntes.front().section(' ', 1, 1), "121000");
    qint64 vencido = 0;
    for (const QString &v : filas(general, "Vencimientos.dbf", deLaFactura("NUMFACT"), [](data::Table &t) {
             return QString::number(t["APUNT"].asInteger()) + " " + QString::number(centimos(t["IMPORT"].asFloat()));
         })) {
        EXPECT_EQ(v.section(' ', 0, 0), apuntes.front().section(' ', 0, 0)) << "a due date not tied to its invoice's entry";
        vencido += v.section(' ', 1, 1).toLongLong();
    }
    EXPECT_EQ(vencido, 121000);
}
