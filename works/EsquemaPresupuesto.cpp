/*
 * Sets a budget against its certification row by row, and exports or rekeys the budget outline.
 * Prepara loads both sides of one budget into memory: quantities keyed by parent, level and order,
 * plus a flat list of priced items. The two calc-field handlers then look up each row's
 * counterpart and total the chapters from those lists, so Prepara has to run again whenever the
 * budget or its figures change. The export walks an outline whose prices are already calculated.
 * The renumbering gathers record numbers across the tables first and writes afterwards, because
 * its links are the very keys it changes.
 */
#include "works/EsquemaPresupuesto.h"

#include "data/Currency.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "platform/SpreadsheetWriter.h"
#include "works/PrecioUnitario.h"
#include "works/TDMObra.h"

#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <optional>

namespace works {

namespace {

// Level 0 is the root, 9 a priced item, and the levels between are chapters; the branches below
// rest on this.
int nivelDe(const data::Dataset &ds)
{
    return ds.fieldByName(QStringLiteral("NIVEL")).asInteger();
}

void calc(data::Table &t, const char *name, data::FieldType type, const char *label, const QString &format = {})
{
    data::Field &f = t.addCalcField(QLatin1String(name), type);
    if (label)
        f.setDisplayLabel(QString::fromUtf8(label));
    if (!format.isEmpty())
        f.setDisplayFormat(format);
}

// A budget card's settings: BENPTO and DECPREC of the card NUMERO = numPre.
void leeFicha(TDMObra &dm, const QString &numPre, bool &benpto, int &decprec)
{
    // These values stand when no card matches; Prepara reads 0 decimals as not set and uses
    // m_decPrecio instead.
    benpto = false;
    decprec = 0;
    data::RowAccess f(*dm.FitObraAux);
    const int numero = f.index("NUMERO"), ben = f.index("BENPTO"), dec = f.index("DECPREC");
    for (uint32_t r = 1; r <= f.count(); ++r)
        if (f.read(r) && f.text(numero) == numPre) {
            benpto = f.value(ben).toBool();
            // A card that sets no decimals leaves the company's.
            if (!f.value(dec).isNull() && f.value(dec).toInt() > 0)
                decprec = f.value(dec).toInt();
            return;
        }
}

} // namespace

// The names must match those PresupuestoCalcFields writes; a field added to one needs adding to
// the other.
void DeclaraCamposEsquema(data::Table &t)
{
    using data::FieldType;
    calc(t, "IMAGEN", FieldType::Integer, "T");
    calc(t, "PRECIO", FieldType::Float, "PRECIO", data::kMoneyFormat);
    calc(t, "TOTAL", FieldType::Float, "IMP.PRES.", data::kMoneyFormat);
    calc(t, "CANCERT", FieldType::Float, "CANT.CERT.", data::kMoneyFormat);
    calc(t, "PRECIOCERT", FieldType::Float, "PR.CERT.", data::kMoneyFormat);
    calc(t, "DIFCANT", FieldType::Float, "DIF.CANT.", data::kMoneyFormat);
    calc(t, "TOTALCERT", FieldType::Float, "IMP.CERT.", data::kMoneyFormat);
    calc(t, "POREJEC", FieldType::Float, "% EJEC.", QStringLiteral("##0.00"));
    calc(t, "DIFERENCIA", FieldType::Float, "DIFERENCIA", data::kMoneyFormat);
}

void DeclaraCamposComparativa(data::Table &t)
{
    using data::FieldType;
    calc(t, "IMAGEN", FieldType::Integer, "T");
    calc(t, "PRECIO", FieldType::Float, "PRECIO", data::kMoneyFormat);
    calc(t, "TOTALCERT", FieldType::Float, "IMP.CERT.", data::kMoneyFormat);
    calc(t, "CANTPRE", FieldType::Float, "CANT.PRES.", data::kMoneyFormat);
    calc(t, "DIFCANT", FieldType::Float, "DIF.CANT.", data::kMoneyFormat);
    calc(t, "TOTAL", FieldType::Float, "IMP.PRES.", data::kMoneyFormat);
    calc(t, "POREJEC", FieldType::Float, "% EJEC.", QStringLiteral("##0.00"));
}

QString CalculosEsquema::clave(const QString &master, int nivel, double orden)
{
    // The unit separator keeps the parts from running together: without it parent "01" at level 1
    // and parent "0" at level 11 would read alike. Three fixed decimals turn an order of 20 into
    // "20.000", so both tables produce the same text, and orders equal to three decimals match.
    return master + QChar(0x1f) + QString::number(nivel) + QChar(0x1f) + QString::number(orden, 'f', 3);
}

double CalculosEsquema::r(double v) const
{
    return data::RoundDec(v, m_decPrecio);
}

void CalculosEsquema::Prepara(const QString &numPre)
{
    m_numPre = numPre;
    // The sums are cached by chapter code alone, without the budget, so totals from an earlier
    // budget would be served if these were not cleared.
    m_itemsPres.clear();
    m_itemsCert.clear();
    m_cert.clear();
    m_cantPres.clear();
    m_sumPres.clear();
    m_sumCert.clear();
    leeFicha(m_dm, numPre, m_benpto, m_decPrecCard);
    if (m_decPrecCard <= 0)
        m_decPrecCard = m_decPrecio;

    // The items' amounts are the works module's own (its calculated TOTAL), so the outline
    // adds up to what the budget window shows.
    {
        data::Table &p = *m_dm.PresupCalculs;
        data::ControlsGuard quiet(p);
        // An earlier range or filter would hide rows from the totals, so both go before the
        // budget's own range is set. The table is left with neither.
        p.cancelRange();
        p.setFiltered(false);
        p.refresh();
        p.setRange({numPre});
        for (p.first(); !p.eof(); p.next()) {
            const int nivel = nivelDe(p);
            // Every level's quantity is kept, but just the items enter the list that is summed;
            // chapters there would count their items twice.
            m_cantPres.insert(clave(p["MASTER"].asString(), nivel, p["ORDEN"].asFloat()), p["CANT"].asFloat());
            if (nivel == 9)
                m_itemsPres.push_back({p["MASTER"].asString(), p["TOTAL"].asFloat()});
        }
        p.cancelRange();
    }
    {
        data::Table &c = *m_dm.CertificCalculs;
        data::ControlsGuard quiet(c);
        c.cancelRange();
        c.setFiltered(false);
        c.refresh();
        c.setRange({numPre});
        // If TOTAL is absent, the price is rounded before the quantity multiplies it: at two
        // decimals, 10.00 with 3% gives 10.30, and 4 units 41.20.
        const bool conTotal = c.findField(QStringLiteral("TOTAL")) != nullptr;
        for (c.first(); !c.eof(); c.next()) {
            const int nivel = nivelDe(c);
            const FilaCert f{c["CANTCERT"].asFloat(), c["PREMOB"].asFloat(), c["MEDAUX"].asFloat()};
            m_cert.insert(clave(c["MASTER"].asString(), nivel, c["ORDEN"].asFloat()), f);
            if (nivel != 9)
                continue;
            // Without the certification rules hooked on, the amount is priced as the outline does.
            const double total = conTotal ? c["TOTAL"].asFloat()
                                          : data::RoundDec(f.cantcert * r(f.premob * (1 + f.medaux / 100)), m_decPrecio);
            m_itemsCert.push_back({c["MASTER"].asString(), total});
        }
        c.cancelRange();
    }
}

double CalculosEsquema::suma(const std::vector<Partida> &items, QHash<QString, double> &cache, int nivel,
                             const QString &codigo) const
{
    const QString k = nivel == 0 ? QString() : codigo;
    const auto it = cache.constFind(k);
    if (it != cache.constEnd())
        return *it;
    // Parents are matched by prefix, so a chapter includes its subchapters: with 100 under "01"
    // and 50 under "0102", "01" gives 150 and "0102" gives 50.
    double s = 0;
    for (const Partida &p : items)
        if (nivel == 0 || p.master.startsWith(codigo))
            s += p.total;
    cache.insert(k, s);
    return s;
}

void CalculosEsquema::PresupuestoCalcFields(data::Dataset &ds)
{
    const int nivel = nivelDe(ds);
    ds["IMAGEN"].setValue(nivel == 0 ? 0 : nivel == 9 ? 2 : 1);
    const double benind = ds["BENIND"].asFloat();
    double precio = PrecioUnitarioVenta(ds["PREMOB"].asFloat(), ds["MEDAUX"].asFloat(), benind, m_decPrecio);
    double total = r(precio * ds["CANT"].asFloat());

    // With no certified counterpart these stay 0, and DIFCANT is then the whole budgeted quantity.
    double cancert = 0, preciocert = 0;
    const auto it = m_cert.constFind(clave(ds["MASTER"].asString(), nivel, ds["ORDEN"].asFloat()));
    if (it != m_cert.constEnd()) {
        cancert = it->cantcert;
        // Two roundings, in this order: 10.00 with 3% gives 10.30 at the card's decimals, then 6%
        // profit gives 10.918, or 10.92 with two decimals in m_decPrecio. Merging them into one
        // could move the price by a cent.
        preciocert = data::RoundDec(it->premob * (1 + it->medaux / 100), m_decPrecCard);
        if (m_benpto)
            preciocert = r(preciocert * (1 + benind / 100));
    }
    double totalcert = cancert * preciocert;
    ds["CANCERT"].setValue(cancert);
    ds["DIFCANT"].setValue(ds["CANT"].asFloat() - cancert);
    ds["POREJEC"].setValue(total == 0 ? 0.0 : totalcert / total * 100);
    ds["DIFERENCIA"].setValue(QVariant());
    // Chapters show sums instead of quantity times price, but only for the budget Prepara loaded;
    // rows of another budget keep the figures worked out above, as the lists do not hold their
    // items.
    if (nivel < 9 && m_numPre.trimmed() == ds["NUMPRE"].asString().trimmed()) {
        total = suma(m_itemsPres, m_sumPres, nivel, ds["CODIGO"].asString());
        totalcert = suma(m_itemsCert, m_sumCert, nivel, ds["CODIGO"].asString());
        precio = total;
        preciocert = totalcert;
    }
    ds["PRECIO"].setValue(precio);
    ds["TOTAL"].setValue(total);
    ds["PRECIOCERT"].setValue(preciocert);
    ds["TOTALCERT"].setValue(totalcert);
}

void CalculosEsquema::CertificacionCalcFields(data::Dataset &ds)
{
    const int nivel = nivelDe(ds);
    ds["IMAGEN"].setValue(nivel == 0 ? 0 : nivel == 9 ? 2 : 1);
    // For an item, both sides use the certified row's price, so the comparison shows quantity
    // differences only: at 12.50, with 4 certified and 10 budgeted, TOTALCERT is 50, TOTAL 125,
    // DIFCANT -6 and POREJEC 40.
    double precio = PrecioUnitarioVenta(ds["PREMOB"].asFloat(), ds["MEDAUX"].asFloat(),
                                        m_benpto ? ds["BENIND"].asFloat() : 0.0, m_decPrecio);
    double totalcert = r(precio * ds["CANTCERT"].asFloat());
    // 0 for an item the budget lacks, which makes its TOTAL and so its POREJEC 0.
    const double cantpre = m_cantPres.value(clave(ds["MASTER"].asString(), nivel, ds["ORDEN"].asFloat()), 0.0);
    double total = cantpre * precio;
    if (nivel < 9 && m_numPre.trimmed() == ds["NUMPRE"].asString().trimmed()) {
        totalcert = suma(m_itemsCert, m_sumCert, nivel, ds["CODIGO"].asString());
        total = suma(m_itemsPres, m_sumPres, nivel, ds["CODIGO"].asString());
        // A chapter has no unit price, so the column repeats its budgeted sum.
        precio = total;
    }
    ds["PRECIO"].setValue(precio);
    ds["TOTALCERT"].setValue(totalcert);
    ds["CANTPRE"].setValue(cantpre);
    ds["DIFCANT"].setValue(ds["CANTCERT"].asFloat() - cantpre);
    ds["TOTAL"].setValue(total);
    ds["POREJEC"].setValue(total == 0 ? 0.0 : totalcert / total * 100);
}

QString NombreFicheroEsquema(const QString &texto)
{
    QString s;
    for (const QChar c : texto) {
        // Control characters and those Windows bars from file names become spaces, which
        // simplified() then merges: "Obra: fase 1/2" ends as "Obra fase 1 2".
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            s += QLatin1Char(' ');
        else
            s += c;
    }
    s = s.simplified();
    // No hidden files and nothing that walks up a folder.
    while (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char('~')))
        s.remove(0, 1);
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.isEmpty() ? QStringLiteral("Presupuesto") : s.left(120);
}

namespace {

// A sheet kept in memory while the outline is walked: later writes replace a cell's content,
// formats add to it, as on a real sheet; written out at the end.
struct Celda {
    // A formula keeps its expression in texto and its computed result in numero. A cell that stays
    // Vacia can still carry a style.
    enum Tipo { Vacia, Texto, Numero, Formula } tipo = Vacia;
    QString texto;
    double numero = 0;
    platform::CellStyle estilo;
};

class Hoja {
public:
    // Creates the cell if it is missing, so formato also brings blank cells into being; valor only
    // looks and creates nothing.
    Celda &at(int row, int col) { return m_cells[{row, col}]; }
    void texto(int row, int col, const QString &t)
    {
        Celda &c = at(row, col);
        c.tipo = Celda::Texto;
        c.texto = t;
    }
    void numero(int row, int col, double v)
    {
        Celda &c = at(row, col);
        c.tipo = Celda::Numero;
        c.numero = v;
    }
    void formula(int row, int col, const QString &f, double valor)
    {
        Celda &c = at(row, col);
        c.tipo = Celda::Formula;
        c.texto = f;
        c.numero = valor;
    }
    template <typename F>
    void formato(int row1, int col1, int row2, int col2, F &&f)
    {
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                f(at(r, c).estilo);
    }
    double valor(int row, int col) const
    {
        // Text, blank and missing cells count as 0, just as SUM treats them in the sheet.
        const auto it = m_cells.find({row, col});
        return it == m_cells.end() || (it->second.tipo != Celda::Numero && it->second.tipo != Celda::Formula)
                   ? 0.0
                   : it->second.numero;
    }
    void escribe(platform::SpreadsheetWriter &w)
    {
        // The map is ordered by row and then column, so cells go out top to bottom, left to right.
        // Style -1 stands for none, and an unstyled blank is not written.
        for (auto &[pos, c] : m_cells) {
            const int style = c.estilo == platform::CellStyle{} ? -1 : w.addStyle(c.estilo);
            switch (c.tipo) {
            case Celda::Texto:
                w.writeText(pos.first, pos.second, c.texto, style);
                break;
            case Celda::Numero:
                w.writeNumber(pos.first, pos.second, c.numero, style);
                break;
            case Celda::Formula:
                w.writeFormula(pos.first, pos.second, c.texto, style, c.numero);
                break;
            case Celda::Vacia:
                if (style >= 0)
                    w.writeBlank(pos.first, pos.second, style);
                break;
            }
        }
    }

private:
    std::map<std::pair<int, int>, Celda> m_cells;
};

constexpr int kColA = 0, kColB = 1, kColC = 2, kColD = 3, kColE = 4, kColF = 5;

void estiloCapitulo(platform::CellStyle &s, int fondo)
{
    s.bold = true;
    s.fontColor = 0x000000;
    s.fontName = QStringLiteral("Calibri");
    s.fontSize = 8;
    s.borderColor = 0x00000C;
    s.background = fondo;
}

} // namespace

void ExportaEsquemaXlsx(data::Dataset &ds, const QString &numPre, const QString &titulo, const QString &path)
{
    // Sheet rows count from 1 as the user sees them; the writer's from 0.
    Hoja hoja;
    auto fila = [](int r) { return r - 1; };
    hoja.texto(0, kColA, numPre + QStringLiteral(" · ") + titulo);

    // r is the next free sheet row, s the row of the level-1 chapter being filled. Each outline
    // row takes two sheet rows, the second for an item's DESC1.
    int r = 4, s = 4;
    QString totalFormula;
    double totalValor = 0;
    // Closes the chapter at s once its rows are known. With the chapter on 4 and items on 6 and 8,
    // r is 10 and F4 becomes SUM(F5:F9).
    auto sumaCapitulo = [&] {
        double v = 0;
        for (int i = s + 1; i <= r - 1; ++i)
            v += hoja.valor(fila(i), kColF);
        hoja.formula(fila(s), kColF, QStringLiteral("=SUM(F%1:F%2)").arg(s + 1).arg(r - 1), v);
    };
    data::ControlsGuard quiet(ds);
    ds.first();
    while (!ds.eof()) {
        const int nivel = nivelDe(ds);
        if (nivel != 0) {
            const int row = fila(r);
            hoja.texto(row, kColA, ds["CODIGO"].asString().trimmed());
            hoja.texto(row, kColB, ds["UD"].asString().trimmed());
            hoja.texto(row, kColC, ds["DENOMPRE"].asString().trimmed());
            hoja.formato(row, kColA, row + 1, kColF, [](platform::CellStyle &st) { st.fontSize = 8; });
            if (nivel == 9) {
                const double cant = ds["CANT"].asFloat(), precio = ds["PRECIO"].asFloat();
                hoja.texto(row + 1, kColC, ds["DESC1"].asString().trimmed());
                hoja.numero(row, kColD, cant);
                hoja.numero(row, kColE, precio);
                hoja.formula(row, kColF, QStringLiteral("=D%1*E%1").arg(r), cant * precio);
                hoja.at(row, kColF).estilo.background = 0xFCFDDB;
            } else {
                hoja.formato(row, kColA, row, kColF, [](platform::CellStyle &st) { estiloCapitulo(st, 0xF8D789); });
                // Subchapters are named too, but their F cell holds no amount, so the grand total
                // does not count their items twice.
                totalFormula += QStringLiteral("+F%1").arg(r);
            }
            r += 2;
        }
        ds.next();
        // A new level-1 row closes the previous chapter. After a leading root, r and s are both
        // still 4, so this puts a formula worth 0 in F4 that the chapter's real sum replaces
        // later.
        if (!ds.eof() && nivelDe(ds) == 1) {
            sumaCapitulo();
            s = r;
        }
    }
    // No level-1 row follows the last chapter, so it is closed here, before the grand total reads
    // the chapter values.
    sumaCapitulo();
    // The grand total adds the chapter cells named in its formula.
    for (const QString &ref : totalFormula.split(QLatin1Char('+'), Qt::SkipEmptyParts))
        totalValor += hoja.valor(fila(ref.mid(1).toInt()), kColF);
    const int row = fila(r);
    hoja.texto(row, kColC, QStringLiteral("TOTAL PRESUPUESTO"));
    hoja.formula(row, kColF, QLatin1Char('=') + totalFormula, totalValor);
    hoja.formato(row, kColA, row, kColF, [](platform::CellStyle &st) { estiloCapitulo(st, 0xFFD789); });
    ds.first();

    platform::SpreadsheetWriter w(path, QStringLiteral("Presupuesto"));
    hoja.escribe(w);
    w.fitColumns(8, 60);
    w.close();
}

// Numbers the items of each chapter 10, 20, 30 and carries the new position into the tables that
// refer to them. It runs in three passes: walk ds for old and new keys, find the dependent records
// by old key, then write everything by record number.
void RenumeraPosiciones(TDMObra &dm, data::Dataset &ds, const std::function<void(const QString &)> &estado)
{
    struct Item {
        uint32_t recno;
        QString nobra, numpre, master, subcapAnterior, subcapNuevo;
        int nivel;
        double ordenAnterior, ordenNuevo;
        // Record numbers in the dependent tables, one list per table, that follow this item.
        std::vector<uint32_t> certific, rescert, medic, descomp, medicert;
    };
    std::vector<Item> items;
    std::vector<uint32_t> capitulos;   // roots and chapters whose SUBCAP is "000"
    QString numPre;
    {
        data::ControlsGuard quiet(ds);
        const data::Bookmark here = ds.bookmark();
        double p = 10;
        for (ds.first(); !ds.eof();) {
            // After the walk numPre holds the last row's budget, and the CODCERT search relies on
            // it, so ds has to show a single budget.
            numPre = ds["NUMPRE"].asString();
            const int nivel = nivelDe(ds);
            if (nivel < 9) {
                // The bookmark serves as a record number in CODPRE.DBF below, so ds must be a
                // cursor on that table.
                if (ds["SUBCAP"].asString() == QLatin1String("000"))
                    capitulos.push_back(uint32_t(ds.bookmark()));
                ds.next();
                continue;
            }
            Item it{uint32_t(ds.bookmark()),
                    ds["NOBRA"].asString(),
                    numPre,
                    ds["MASTER"].asString(),
                    ds["SUBCAP"].asString(),
                    QStringLiteral("%1").arg(qint64(p), 4, 10, QLatin1Char('0')),
                    nivel,
                    ds["ORDEN"].asFloat(),
                    p,
                    {},
                    {},
                    {},
                    {},
                    {}};
            const QString cap = ds["CAP"].asString();
            if (estado)
                estado(QStringLiteral("Reestructurando Presupuesto : ") + cap + QLatin1Char('.') + it.subcapAnterior
                       + QStringLiteral(" Master: ") + it.master + QStringLiteral(" #:") + QString::number(qint64(p)));
            items.push_back(std::move(it));
            ds.next();
            // Zero here plus the step below restarts the next chapter at 10; positions are padded
            // to four digits, so that is "0010".
            if (!ds.eof() && ds["CAP"].asString() != cap)
                p = 0;
            p += 10;
        }
        if (here)
            ds.gotoBookmark(here);
    }
    if (items.empty() && capitulos.empty())
        return;

    // Every record each item takes along, found before any key changes.
    QHash<QString, size_t> porLineas, porArbol;
    auto k = [](std::initializer_list<QString> parts) { return QStringList(parts).join(QChar(0x1f)); };
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        // Two indexes because the tables link differently: MEDIC and DESCOMP by old SUBCAP,
        // CODCERT and RESCERT by level and old ORDEN. If two items share a key, the later one
        // takes the records.
        porLineas.insert(k({it.nobra, it.numpre, it.master, it.subcapAnterior}), i);
        porArbol.insert(k({it.numpre, it.master, QString::number(it.nivel), QString::number(it.ordenAnterior, 'f', 3)}), i);
    }
    data::Connection &con = *dm.DBObra;
    auto recorre = [&](const QString &file, const QString &name, const std::function<void(data::RowAccess &, uint32_t)> &f) {
        data::RowAccess t(con.openStore(file), name);
        for (uint32_t r = 1; r <= t.count(); ++r)
            if (t.read(r))
                f(t, r);
    };
    std::optional<uint32_t> primerCapCert;
    recorre(QStringLiteral("CODCERT.DBF"), QStringLiteral("Certificacion"), [&](data::RowAccess &t, uint32_t r) {
        const QString np = t.text(t.index("NUMPRE"));
        if (np != numPre)
            return;
        const int nivel = t.value(t.index("NIVEL")).toInt();
        const QString master = t.text(t.index("MASTER"));
        // The first top chapter of the certification is remembered here and given SUBCAP "0000"
        // after the other writes.
        if (nivel == 1 && master == QLatin1String("000") && !primerCapCert)
            primerCapCert = r;
        const auto it = porArbol.constFind(
            k({np, master, QString::number(nivel), QString::number(t.number(t.index("ORDEN")), 'f', 3)}));
        // Just the first matching record is taken for an item; the RESCERT search below collects
        // every match of the same works.
        if (it != porArbol.constEnd() && items[*it].certific.empty())
            items[*it].certific.push_back(r);
    });
    recorre(QStringLiteral("RESCERT.dbf"), QStringLiteral("ResumenCert"), [&](data::RowAccess &t, uint32_t r) {
        const auto it = porArbol.constFind(k({t.text(t.index("NUMPRE")), t.text(t.index("MASTER")),
                                              QString::number(t.value(t.index("NIVEL")).toInt()),
                                              QString::number(t.number(t.index("ORDEN")), 'f', 3)}));
        if (it != porArbol.constEnd() && t.text(t.index("NOBRA")) == items[*it].nobra)
            items[*it].rescert.push_back(r);
    });
    for (const auto &[file, name, campoObra, lista] :
         {std::tuple{QStringLiteral("MEDIC.DBF"), QStringLiteral("Mediciones"), "NPRE", &Item::medic},
          std::tuple{QStringLiteral("DESCOMP.DBF"), QStringLiteral("Descompuesto"), "NPRE", &Item::descomp}}) {
        recorre(file, name, [&, campoObra = campoObra, lista = lista](data::RowAccess &t, uint32_t r) {
            const auto it = porLineas.constFind(k({t.text(t.index(campoObra)), t.text(t.index("NUMPRE")),
                                                   t.text(t.index("MASTER")), t.text(t.index("SUBCAP"))}));
            if (it != porLineas.constEnd())
                (items[*it].*lista).push_back(r);
        });
    }
    // Certified measurements carry no works code: budget, parent and position name the item.
    QHash<QString, size_t> porMedicert;
    for (size_t i = 0; i < items.size(); ++i)
        porMedicert.insert(k({items[i].numpre, items[i].master, items[i].subcapAnterior}), i);
    recorre(QStringLiteral("MEDICERT.dbf"), QStringLiteral("Medicert"), [&](data::RowAccess &t, uint32_t r) {
        const auto it = porMedicert.constFind(k({t.text(t.index("NUMPRE")), t.text(t.index("MASTER")), t.text(t.index("SUBCAP"))}));
        if (it != porMedicert.constEnd())
            items[*it].medicert.push_back(r);
    });

    // Now the writes.
    {
        // Writing while still searching would mix items. Say positions 0010, 0015, 0020 become
        // 0010, 0020, 0030: if the second item's lines were moved to 0020 first, the search for
        // the third's old 0020 would pick them up as well.
        data::RowAccess t(con.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("Presupuesto"));
        const int subcap = t.index("SUBCAP"), orden = t.index("ORDEN");
        for (uint32_t r : capitulos)
            t.write(r, {{subcap, QStringLiteral("0000")}});
        for (const Item &it : items)
            t.write(it.recno, {{subcap, it.subcapNuevo}, {orden, it.ordenNuevo}});
    }
    // conOrden marks the tables whose ORDEN is rewritten along with SUBCAP; for the others that
    // column is not even looked up.
    auto escribe = [&](const QString &file, const QString &name, std::vector<uint32_t> Item::*lista, bool conOrden) {
        data::RowAccess t(con.openStore(file), name);
        const int subcap = t.index("SUBCAP");
        const int orden = conOrden ? t.index("ORDEN") : -1;
        for (const Item &it : items)
            for (uint32_t r : it.*lista) {
                if (conOrden)
                    t.write(r, {{subcap, it.subcapNuevo}, {orden, it.ordenNuevo}});
                else
                    t.write(r, {{subcap, it.subcapNuevo}});
            }
    };
    escribe(QStringLiteral("CODCERT.DBF"), QStringLiteral("Certificacion"), &Item::certific, true);
    escribe(QStringLiteral("RESCERT.dbf"), QStringLiteral("ResumenCert"), &Item::rescert, true);
    escribe(QStringLiteral("MEDIC.DBF"), QStringLiteral("Mediciones"), &Item::medic, false);
    escribe(QStringLiteral("DESCOMP.DBF"), QStringLiteral("Descompuesto"), &Item::descomp, false);
    escribe(QStringLiteral("MEDICERT.dbf"), QStringLiteral("Medicert"), &Item::medicert, false);
    if (primerCapCert) {
        data::RowAccess t(con.openStore(QStringLiteral("CODCERT.DBF")), QStringLiteral("Certificacion"));
        t.write(*primerCapCert, {{t.index("SUBCAP"), QStringLiteral("0000")}});
    }
    // The rows changed through RowAccess, not through ds, so it has to read them again.
    ds.refresh();
}

// Moves the direct children of a code to a new parent: MASTER must equal the old code in full, so
// "0102" does not touch rows under "010201". The row bearing the code itself and the certification
// tables are not changed here.
void CambiaCodigoEsquema(TDMObra &dm, const QString &nobra, const QString &numPre, const QString &anterior,
                         const QString &nuevo)
{
    data::Connection &con = *dm.DBObra;
    for (const auto &[file, name] : {std::pair{QStringLiteral("MEDIC.DBF"), QStringLiteral("Mediciones")},
                                     std::pair{QStringLiteral("DESCOMP.DBF"), QStringLiteral("Descompuesto")}}) {
        data::RowAccess t(con.openStore(file), name);
        const int npre = t.index("NPRE"), np = t.index("NUMPRE"), master = t.index("MASTER");
        // Going by record number, the walk is not disturbed when a key it is matching on changes.
        for (uint32_t r = 1; r <= t.count(); ++r)
            if (t.read(r) && t.text(npre) == nobra && t.text(np) == numPre && t.text(master) == anterior)
                t.write(r, {{master, nuevo}});
    }
    data::RowAccess t(con.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("PresupuestoAux"));
    const int np = t.index("NUMPRE"), master = t.index("MASTER");
    for (uint32_t r = 1; r <= t.count(); ++r)
        if (t.read(r) && t.text(np) == numPre && t.text(master) == anterior)
            t.write(r, {{master, nuevo}});
}

} // namespace works
