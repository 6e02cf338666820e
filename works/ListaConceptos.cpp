/*
 * Gathers the decomposition lines of the budget items into one row per concept and adds up sale
 * and cost by kind. The builder reads the lines into memory grouped by item, then walks the items
 * in outline order, finds each line's row through a hash and adds its quantity there. Kind sums
 * come from the finished rows, while items without lines feed slot 4 during the walk. Two smaller
 * readers list the budget roots and sum the stored code list with the same rounding.
 */
#include "works/ListaConceptos.h"

#include "data/Currency.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "works/TDMObra.h"

#include <QHash>
#include <algorithm>

namespace works {

double SumasConceptos::totalVenta() const
{
    double t = 0;
    for (double v : venta)
        t += v;
    return t;
}

double SumasConceptos::totalCoste() const
{
    double t = 0;
    for (double v : coste)
        t += v;
    return t;
}

void SumasConceptos::suma(int kind, double cant, double precio, double pcost)
{
    // A kind outside 0 to 4 adds nothing. Callers pass the result of kindDe unchecked, so its -1
    // has to stop here before it becomes an array index.
    if (kind < 0 || kind > 4)
        return;
    // Rounding comes before adding, so how quantities are grouped shows in the result: 0.4 x
    // 0.0001 added twice gives 0, while 0.8 x 0.0001 added once gives 0.0001.
    venta[size_t(kind)] += data::RoundDec(cant * precio, 4);
    coste[size_t(kind)] += data::RoundDec(cant * pcost, 4);
}

namespace {

// Gives -1 for blank, non-numeric or out-of-range text. A "4" gives -1 too, so no typed line can
// land in the slot of items without decomposition.
int kindDe(const QString &tipo)
{
    const QString t = tipo.trimmed();
    bool ok = false;
    const int k = t.toInt(&ok);
    return ok && k >= 0 && k <= 3 ? k : -1;
}

struct Linea {
    double orden;
    QString codigo, tipo, desclinea;
    double cant, factor, precio, pcost;
};

QString claveItem(const QString &nobra, const QString &numpre, const QString &master, const QString &subcap)
{
    // The separator keeps neighbouring parts apart: without it, chapter "1" with subchapter "23"
    // and chapter "12" with subchapter "3" would make the same key.
    const QChar sep(0x1f);
    return nobra + sep + numpre + sep + master + sep + subcap;
}

} // namespace

ListaConceptos ConstruyeListaConceptos(TDMObra &dm, bool separa)
{
    ListaConceptos out;
    const int dec = dm.Decimales(2);

    // The lines of every item, read once and kept in their order within the item.
    QHash<QString, std::vector<Linea>> lineas;
    {
        data::RowAccess t(*dm.DescompuestoAux);
        const int npre = t.index("NPRE"), numpre = t.index("NUMPRE"), master = t.index("MASTER"), subcap = t.index("SUBCAP"),
                  orden = t.index("ORDEN"), codigo = t.index("CODIGO"), tipo = t.index("TIPO"), desc = t.index("DESCLINEA"),
                  cant = t.index("CANT"), factor = t.index("FACTOR"), precio = t.index("PRECIO"), pcost = t.index("PCOST");
        for (uint32_t r = 1; r <= t.count(); ++r)
            if (t.read(r))
                lineas[claveItem(t.text(npre), t.text(numpre), t.text(master), t.text(subcap))].push_back(
                    {t.number(orden), t.text(codigo).trimmed(), t.text(tipo).trimmed(), t.text(desc).trimmed(), t.number(cant),
                     t.number(factor), t.number(precio), t.number(pcost)});
        // The sort is stable, so lines sharing an ORDEN stay in table order. That order decides
        // which line of a concept is met first and sets the row's price.
        for (auto &v : lineas)
            std::stable_sort(v.begin(), v.end(), [](const Linea &a, const Linea &b) { return a.orden < b.orden; });
    }

    // Both hashes hold positions in out.filas, not pointers, because the vector moves its rows as
    // it grows.
    QHash<QString, size_t> porCodigo, porDescripcion;
    data::Table items(*dm.DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
    items.setIndexName(QStringLiteral("ORDENPLA"));
    items.open();
    auto f = [&items](const char *name) -> data::Field & { return items.fieldByName(QLatin1String(name)); };
    for (items.first(); !items.eof(); items.next()) {
        if (f("NIVEL").asInteger() != 9 || f("ESTAT").asString().trimmed() == QLatin1String("A"))
            continue;
        const QString numpre = f("NUMPRE").asString();
        const double cantItem = f("CANT").asFloat();
        const auto it = lineas.constFind(claveItem(f("NOBRA").asString(), numpre, f("MASTER").asString(), f("SUBCAP").asString()));
        // An item without lines makes no row; its own sale and cost prices times its quantity go
        // to slot 4, rounded to the works' decimals instead of four.
        if (it == lineas.constEnd() || it->empty()) {
            out.sumas.venta[4] += data::RoundDec(f("PREMOB").asFloat() * cantItem, dec);
            out.sumas.coste[4] += data::RoundDec(f("PREMAT").asFloat() * cantItem, dec);
            continue;
        }
        for (const Linea &l : *it) {
            const QString grupo = separa ? numpre : QString();
            // Separate hashes keep a code from merging with an equal description. With separa the
            // budget number starts the key, so the same code in two budgets gives two rows.
            QHash<QString, size_t> &indice = l.codigo.isEmpty() ? porDescripcion : porCodigo;
            const QString clave = grupo + QChar(0x1f) + (l.codigo.isEmpty() ? l.desclinea : l.codigo);
            auto pos = indice.constFind(clave);
            if (pos == indice.constEnd()) {
                FilaConcepto fila;
                fila.numpre = grupo;
                fila.codigo = l.codigo;
                fila.desclinea = l.desclinea.left(60);
                fila.tipo = l.tipo;
                fila.indexTipo = l.tipo.isEmpty() ? -1 : kindDe(l.tipo);
                fila.precio = l.precio;
                fila.pcost = l.pcost;
                out.filas.push_back(fila);
                // A code-less row is found again by the text it keeps: a description cut to
                // 60 characters no longer matches its line, which then makes a row of its own.
                const QString guardada = grupo + QChar(0x1f) + (l.codigo.isEmpty() ? fila.desclinea : l.codigo);
                pos = indice.insert(guardada, out.filas.size() - 1);
                if (guardada != clave) {
                    // A line of 2 with factor 0.5 in an item of quantity 10 adds 10; with factor 0
                    // it adds 20.
                    out.filas.back().cant += l.cant * (l.factor != 0 ? l.factor : 1) * cantItem;
                    continue;
                }
            }
            // A factor of 0 is no factor, as in the line's own total.
            out.filas[*pos].cant += l.cant * (l.factor != 0 ? l.factor : 1) * cantItem;
        }
    }
    // Sorting must wait until the walk is over, since it makes the positions held in the hashes
    // stale. Rows without a code compare lowest and come first, in the order they were met.
    std::stable_sort(out.filas.begin(), out.filas.end(), [](const FilaConcepto &a, const FilaConcepto &b) {
        return a.codigo.compare(b.codigo, Qt::CaseInsensitive) < 0;
    });
    // Slot 4 is set aside while the sums are cleared, because it cannot be rebuilt from the rows.
    // The other slots are computed from each row's total quantity at the price of its first line.
    const double venta4 = out.sumas.venta[4], coste4 = out.sumas.coste[4];
    out.sumas = {};
    for (const FilaConcepto &fila : out.filas)
        if (!fila.tipo.isEmpty())
            out.sumas.suma(kindDe(fila.tipo), fila.cant, fila.precio, fila.pcost);
    out.sumas.venta[4] = venta4;
    out.sumas.coste[4] = coste4;
    return out;
}

QStringList PestanasPresupuestos(TDMObra &dm)
{
    QStringList out;
    data::RowAccess t(*dm.PresupCalculs);
    const int nivel = t.index("NIVEL"), numpre = t.index("NUMPRE"), estat = t.index("ESTAT");
    for (uint32_t r = 1; r <= t.count(); ++r)
        if (t.read(r) && t.value(nivel).toInt() == 0 && t.text(estat).trimmed() != QLatin1String("A"))
            out << t.text(numpre);
    // With a single budget the totals tab would only repeat it, so it is left out; with no budget
    // the list stays empty.
    if (out.size() > 1)
        out << QStringLiteral("TOTALES");
    return out;
}

SumasConceptos SumasTotalesObra(TDMObra &dm)
{
    // Slot 4 stays at zero here, as kindDe never returns 4, and rows of an unknown type are
    // skipped by suma.
    SumasConceptos s;
    data::RowAccess t(*dm.Totales);
    const int tipo = t.index("TIPO"), cant = t.index("CANT"), precio = t.index("PRECIO"), pcost = t.index("PCOST");
    for (uint32_t r = 1; r <= t.count(); ++r)
        if (t.read(r))
            s.suma(kindDe(t.text(tipo)), t.number(cant), t.number(precio), t.number(pcost));
    return s;
}

} // namespace works
