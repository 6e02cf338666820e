#include "reports/BudgetReportData.h"
#include "reports/ReportRows.h"

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "data/Store.h"

#include <QDate>
#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace reports {

namespace {

const QStringList kPresupFields = {
    QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"), QStringLiteral("CAP"),
    QStringLiteral("SUBCAP"), QStringLiteral("NIVEL"), QStringLiteral("ORDEN"), QStringLiteral("CODIGO"),
    QStringLiteral("DESC1"), QStringLiteral("CANT"), QStringLiteral("PREMAT"), QStringLiteral("PREMOB"),
    QStringLiteral("MEDAUX"), QStringLiteral("MASTER"), QStringLiteral("BENIND"), QStringLiteral("UD"),
    QStringLiteral("ESTAT")};
const QStringList kItemCalc = {QStringLiteral("POS"), QStringLiteral("PRECIO"), QStringLiteral("TOTPARTIDA"),
                               QStringLiteral("TOTPARTCOST"), QStringLiteral("PRECIODIVISA"),
                               QStringLiteral("TOTALDIVISA"), QStringLiteral("TOTCAP")};
const QStringList kMedicFields = {QStringLiteral("NPRE"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                  QStringLiteral("SUBCAP"), QStringLiteral("MASTER"), QStringLiteral("ORDEN"),
                                  QStringLiteral("DESC"), QStringLiteral("CANT"), QStringLiteral("DIM1"),
                                  QStringLiteral("DIM2"), QStringLiteral("DIM3"), QStringLiteral("FORMULA")};
const QStringList kDescompFields = {QStringLiteral("NPRE"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                    QStringLiteral("SUBCAP"), QStringLiteral("MASTER"), QStringLiteral("ORDEN"),
                                    QStringLiteral("TIPO"), QStringLiteral("CODIGO"), QStringLiteral("DESCLINEA"),
                                    QStringLiteral("CANT"), QStringLiteral("FACTOR"), QStringLiteral("PRECIO"),
                                    QStringLiteral("PCOST")};
const QStringList kTotalesFields = {QStringLiteral("NPRE"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                    QStringLiteral("SUBCAP"), QStringLiteral("ORDEN"), QStringLiteral("TIPO"),
                                    QStringLiteral("CODIGO"), QStringLiteral("DESCLINEA"), QStringLiteral("CANT"),
                                    QStringLiteral("FACTOR"), QStringLiteral("PRECIO"), QStringLiteral("PCOST"),
                                    QStringLiteral("UD")};
const QStringList kConceptFields = {QStringLiteral("OBRA"), QStringLiteral("NUMPRE"), QStringLiteral("ORDEN"),
                                    QStringLiteral("DESCRIP"), QStringLiteral("PORCEN"), QStringLiteral("ACUMULA"),
                                    QStringLiteral("IMPORT"), QStringLiteral("DTO")};
const QStringList kFitpreFields = {
    QStringLiteral("NUMP"), QStringLiteral("NUMERO"), QStringLiteral("DATAP"), QStringLiteral("DENOM"),
    QStringLiteral("NOM1"), QStringLiteral("NOM2"), QStringLiteral("NOM3"), QStringLiteral("NIF1"),
    QStringLiteral("NIF2"), QStringLiteral("NIF3"), QStringLiteral("DIR"), QStringLiteral("CP"),
    QStringLiteral("POBLACIO"), QStringLiteral("TELEF1"), QStringLiteral("TELEF2"), QStringLiteral("OBRA"),
    QStringLiteral("EMPLA"), QStringLiteral("TERM"), QStringLiteral("ARQ"), QStringLiteral("TELARQ"),
    QStringLiteral("APAR"), QStringLiteral("TELAPAR"), QStringLiteral("LICMUN"), QStringLiteral("FECINI"),
    QStringLiteral("FECFIN"), QStringLiteral("IMPO"), QStringLiteral("BAJAPRE"), QStringLiteral("GARANTIA"),
    QStringLiteral("BENIND"), QStringLiteral("GASTOGEN"), QStringLiteral("REVISION"), QStringLiteral("IVA"),
    QStringLiteral("ACEPT"), QStringLiteral("TIPOBRA"), QStringLiteral("EMAIL"), QStringLiteral("DATAENT"),
    QStringLiteral("DATAACC"), QStringLiteral("DATAPRINI"), QStringLiteral("DIRARQ"), QStringLiteral("DIRAPAR"),
    QStringLiteral("DUROBRA"), QStringLiteral("ENEUROS"), QStringLiteral("DECPREC"), QStringLiteral("TIPOFACT"),
    QStringLiteral("NOTAS"), QStringLiteral("SUPCONST"), QStringLiteral("NUMVIV"), QStringLiteral("CODICLI"),
    QStringLiteral("BENPTO"), QStringLiteral("MONEDA"), QStringLiteral("VALMONEDA"), QStringLiteral("NUMEMP"),
    QStringLiteral("REDCANT"), QStringLiteral("REDPREC"), QStringLiteral("REDTOTAL"), QStringLiteral("EXENTAIVA")};
const QStringList kEmpresaFields = {
    QStringLiteral("NUMERO"), QStringLiteral("NOMBRE"), QStringLiteral("RAZONSOC"), QStringLiteral("CIF"),
    QStringLiteral("DIRECC"), QStringLiteral("CP"), QStringLiteral("POBLACION"), QStringLiteral("COMUNIDAD"),
    QStringLiteral("PAIS"), QStringLiteral("TELEFONO"), QStringLiteral("TELEFONO2"), QStringLiteral("FAX"),
    QStringLiteral("MOVIL"), QStringLiteral("EMAIL"), QStringLiteral("WEB")};

// The works card row of budget `numPre` (the first row when none matches), or -1.
int filaFicha(const Rows &fitpre, const QString &numPre)
{
    for (size_t r = 0; r < fitpre.rows.size(); ++r)
        if (fitpre.s(r, "NUMERO") == numPre)
            return int(r);
    return fitpre.rows.empty() ? -1 : 0;
}

// The works card the report prints from; `numPre` is the budget printed. A budget without a
// card of its own prints from the works' first card, and its headers still name the budget
// printed, never that card's number.
void tablasComunes(InformePresupuesto &out, const Rows &fitpre, int ficha, const QVariantHash &empresa,
                   const QString &numPre = QString())
{
    ReportTable obras(QStringLiteral("FrObras"), kFitpreFields);
    if (ficha >= 0) {
        const int row = obras.addRow();
        for (const QString &f : kFitpreFields)
            obras.set(row, f, fitpre.rows[size_t(ficha)][fitpre.col.value(f)]);
        if (!numPre.isEmpty())
            obras.set(row, QStringLiteral("NUMERO"), numPre);
    }
    out.tablas[obras.name()] = std::move(obras);
    ReportTable emp = TablaEmpresa(empresa);
    out.tablas[emp.name()] = std::move(emp);
}

void tablaConceptos(InformePresupuesto &out, Rows &conceptos, const Rows &fitpre, int ficha)
{
    std::stable_sort(conceptos.rows.begin(), conceptos.rows.end(), [&](const QVariantList &a, const QVariantList &b) {
        return a[conceptos.c("ORDEN")].toInt() < b[conceptos.c("ORDEN")].toInt();
    });
    const double impo = ficha >= 0 ? fitpre.d(size_t(ficha), "IMPO") : 0.0;
    ReportTable t(QStringLiteral("frConceptos"), kConceptFields + QStringList{QStringLiteral("TOTCONCEPT"), QStringLiteral("TOTPRESUP"),
                                                                              QStringLiteral("TITULO"), QStringLiteral("TOTCERT")});
    // Each concept's amount on the budget amount, and the total with it and those before it, as
    // every total of a budget takes them (the card's profit included).
    QList<ConceptoPresupuesto> lista;
    for (size_t r = 0; r < conceptos.rows.size(); ++r)
        lista.append({conceptos.s(r, "DESCRIP"), conceptos.d(r, "PORCEN"), conceptos.d(r, "IMPORT"), conceptos.b(r, "DTO"),
                      conceptos.b(r, "ACUMULA")});
    const double benind = ficha >= 0 ? fitpre.d(size_t(ficha), "BENIND") : 0.0;
    const bool benPto = ficha >= 0 && fitpre.b(size_t(ficha), "BENPTO");
    const works::CierrePresupuesto cierre = works::AplicaConceptosCierre(impo, benind, benPto, ConceptosCierre(lista), true);
    for (size_t r = 0; r < conceptos.rows.size(); ++r) {
        const int row = t.addRow();
        for (const QString &f : kConceptFields)
            t.set(row, f, conceptos.rows[r][conceptos.col.value(f)]);
        t.set(row, QStringLiteral("TOTCONCEPT"), cierre.importes[r]);
        t.set(row, QStringLiteral("TOTPRESUP"), cierre.acumulados[r]);
        t.set(row, QStringLiteral("TITULO"), r + 1 == conceptos.rows.size() ? QStringLiteral("SUMAN") : QStringLiteral("TOTAL PRESUPUESTO"));
    }
    out.tablas[t.name()] = std::move(t);
}

QList<ConceptoPresupuesto> conceptosDe(const Rows &conceptos)
{
    QList<ConceptoPresupuesto> out;
    for (size_t r = 0; r < conceptos.rows.size(); ++r)
        out.append({conceptos.s(r, "DESCRIP"), conceptos.d(r, "PORCEN"), conceptos.d(r, "IMPORT"), conceptos.b(r, "DTO"),
                    conceptos.b(r, "ACUMULA")});
    return out;
}

QString claveLinea(const QString &nobra, const QString &master, const QString &subcap)
{
    return nobra + QLatin1Char('\x1f') + master + QLatin1Char('\x1f') + subcap;
}

// Rows shown from other rows: each names the row it shows (an index into the budget's rows or
// lines) and its master row, and its values are worked out when they are read, so that the long
// tables of a budget are not copied. Rows can be made as the report reaches them (`more`), or
// all the first time the table is read (`fill`).
class DerivedRows : public ReportTable::Source {
public:
    using Cell = std::function<QVariant(int ref, int column)>;
    using Fill = std::function<void(DerivedRows &)>;
    // More rows of `parent`, as far as the next one; false when there are none.
    using More = std::function<bool(int parent)>;

    explicit DerivedRows(Cell cell) : m_cell(std::move(cell)) {}

    void setFill(Fill fill) { m_fill = std::move(fill); }
    void setMore(More more, std::function<void()> all)
    {
        m_more = std::move(more);
        m_all = std::move(all);
    }

    int add(int parent, int ref)
    {
        const int row = int(m_refs.size());
        m_refs.push_back(ref);
        m_parents.push_back(parent);
        m_byParent[parent].append(row);
        return row;
    }
    // Rows made so far.
    int made() const { return int(m_refs.size()); }

    void finish() override
    {
        fill();
        if (m_all)
            m_all();
    }
    bool fetchMore(int parent) override
    {
        fill();
        return m_more && m_more(parent);
    }
    int rowCount() const override
    {
        fill();
        return int(m_refs.size());
    }
    // The list stays where it is while rows are added to it: readers keep it.
    const QVector<int> &rowsOf(int parent) const override
    {
        fill();
        return m_byParent[parent];
    }
    int parentOf(int row) const override { return m_parents[size_t(row)]; }
    QVariant value(int row, int column) const override { return m_cell(m_refs[size_t(row)], column); }

private:
    void fill() const
    {
        if (!m_fill)
            return;
        const Fill fill = std::move(m_fill);
        m_fill = nullptr;
        fill(const_cast<DerivedRows &>(*this));
    }

    Cell m_cell;
    mutable Fill m_fill;
    More m_more;
    std::function<void()> m_all;
    std::vector<int> m_refs, m_parents;
    mutable std::unordered_map<int, QVector<int>> m_byParent;
};

// Lines of a budget kept column by column: a long budget has hundreds of thousands, and a row of
// variants takes twice the room of its texts and figures kept as they are. Each value reads back
// as it was stored (its type, a blank as blank).
class LineRows {
public:
    void setFields(const QStringList &fields)
    {
        m_fields = fields;
        m_columns.assign(size_t(fields.size()), Column());
        m_size = 0;
    }
    int c(const char *field) const { return int(m_fields.indexOf(QLatin1String(field))); }
    size_t size() const { return m_size; }

    void append(const QVariantList &row)
    {
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c].append(c < size_t(row.size()) ? row[qsizetype(c)] : QVariant(), m_size);
        ++m_size;
    }
    void append(const Rows &rows)
    {
        for (const QVariantList &row : rows.rows)
            append(row);
    }

    QVariant value(size_t r, int c) const { return m_columns[size_t(c)].value(r); }
    void squeeze()
    {
        for (Column &c : m_columns) {
            c.texts.shrink_to_fit();
            c.numbers.shrink_to_fit();
            c.any.shrink_to_fit();
            c.blank.shrink_to_fit();
        }
    }
    QString s(size_t r, const char *field) const { return value(r, c(field)).toString().trimmed(); }
    double d(size_t r, const char *field) const { return value(r, c(field)).toDouble(); }

private:
    struct Column {
        enum Kind { Empty, Text, Number, Any } kind = Empty;
        std::vector<QString> texts;
        std::vector<double> numbers;
        std::vector<QVariant> any;
        std::vector<bool> blank;   // no value at all

        void append(const QVariant &v, size_t rows)
        {
            if (kind == Empty && v.isValid()) {
                // The column takes the kind of its first value; rows before it were blank.
                kind = v.typeId() == QMetaType::QString ? Text : v.typeId() == QMetaType::Double ? Number : Any;
                texts.resize(kind == Text ? rows : 0);
                numbers.resize(kind == Number ? rows : 0);
                any.resize(kind == Any ? rows : 0);
            }
            if (v.isValid() && ((kind == Text && v.typeId() != QMetaType::QString) ||
                                (kind == Number && v.typeId() != QMetaType::Double)))
                toAny(rows);
            blank.push_back(!v.isValid());
            switch (kind) {
            case Empty: break;
            case Text: texts.push_back(v.isValid() ? v.toString() : QString()); break;
            case Number: numbers.push_back(v.isValid() ? v.toDouble() : 0.0); break;
            case Any: any.push_back(v); break;
            }
        }
        QVariant value(size_t r) const
        {
            if (blank[r])
                return QVariant();
            switch (kind) {
            case Text: return texts[r];
            case Number: return numbers[r];
            case Any: return any[r];
            case Empty: break;
            }
            return QVariant();
        }
        void toAny(size_t rows)
        {
            std::vector<QVariant> all(rows);
            for (size_t r = 0; r < rows; ++r)
                all[r] = value(r);
            any = std::move(all);
            texts = {};
            numbers = {};
            kind = Any;
        }
    };
    QStringList m_fields;
    std::vector<Column> m_columns;
    size_t m_size = 0;
};

// The decomposition lines a print shows: all, or the kinds of resource chosen when prices print.
struct TiposImpresos {
    bool filtra = false;
    bool manoObra = true, materiales = true, maquinaria = true, industriales = true;

    explicit TiposImpresos(const OpcionesPresupuesto &op)
        : filtra(op.precios && !(op.manoObra && op.materiales && op.maquinaria && op.industriales)), manoObra(op.manoObra),
          materiales(op.materiales), maquinaria(op.maquinaria), industriales(op.industriales)
    {
    }
    bool operator()(const QString &tipo) const
    {
        if (!filtra)
            return true;
        return (manoObra && tipo == QLatin1String("0")) || (materiales && tipo == QLatin1String("1")) ||
               (maquinaria && tipo == QLatin1String("2")) || (industriales && tipo == QLatin1String("3"));
    }
};

// The measurement or decomposition lines of a budget's items. The first items' lines are looked
// up through the table's index, so that a report's first pages need not wait for the whole
// table; past them, every line of the budget is read at once.
class Lineas {
public:
    LineRows rows;

    // Lines of `file` of budget `numPre`, read through a connection of their own on the works
    // folder (the report may be read after the works module that printed it has closed).
    void abre(const std::shared_ptr<data::Connection> &conn, const QString &file, const QStringList &fields,
              const QString &numPre)
    {
        rows = LineRows();
        rows.setFields(fields);
        if (!conn || !conn->tableExists(file))
            return;
        m_conn = conn;
        m_file = file;
        m_fields = fields;
        m_numPre = numPre;
    }

    // The lines of the item (NPRE, MASTER, SUBCAP), in ORDEN order: indices into `rows`.
    QVector<int> de(const QString &npre, const QString &master, const QString &subcap)
    {
        if (!m_conn)
            return {};
        if (!m_todas && m_consultas < kConsultas) {
            ++m_consultas;
            return porIndice(npre, master, subcap);
        }
        if (!m_todas)
            leeTodas();
        return m_porPartida.value(claveLinea(npre, master, subcap));
    }

private:
    // Enough items for a report's first pages.
    static constexpr int kConsultas = 400;

    QVector<int> porIndice(const QString &npre, const QString &master, const QString &subcap)
    {
        if (!m_cursor) {
            m_cursor = std::make_unique<data::Table>(*m_conn, m_file);
            m_cursor->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
            m_cursor->open();
            m_reader = std::make_unique<RowReader>(m_conn->openStore(m_file), m_file, m_fields, QStringList());
            m_record.resize(m_reader->store().schema().recordLength());
        }
        m_cursor->setRange({npre, m_numPre, master, subcap});
        QVector<int> out;
        Rows read = m_reader->empty();
        for (m_cursor->first(); !m_cursor->eof(); m_cursor->next()) {
            m_reader->store().readRecord(m_cursor->recNo(), m_record.data());
            out.append(int(rows.size() + read.rows.size()));
            m_reader->append(read, m_record.data(), m_cursor->recNo());
        }
        rows.append(read);
        return out;
    }

    void leeTodas()
    {
        m_todas = true;
        m_cursor.reset();
        m_reader.reset();
        const size_t base = rows.size();
        readRows(*m_conn, m_file, m_fields, {}, "NUMPRE", m_numPre, [this](const QVariantList &row) { rows.append(row); });
        porPartida(base);
        // Every line is read: their columns keep no room to grow, which on a long budget is
        // tens of megabytes while the pages are laid out.
        rows.squeeze();
    }

    // Lines from `base` on of each item, by the item's key, in ORDEN order.
    void porPartida(size_t base)
    {
        const int cNpre = rows.c("NPRE"), cMaster = rows.c("MASTER"), cSubcap = rows.c("SUBCAP"), cOrden = rows.c("ORDEN");
        if (cNpre < 0 || cMaster < 0 || cSubcap < 0 || cOrden < 0)
            return;
        m_porPartida.reserve(qsizetype((rows.size() - base) / 2 + 1));
        for (size_t r = base; r < rows.size(); ++r)
            m_porPartida[claveLinea(rows.value(r, cNpre).toString().trimmed(), rows.value(r, cMaster).toString().trimmed(),
                                    rows.value(r, cSubcap).toString().trimmed())]
                .append(int(r));
        for (QVector<int> &v : m_porPartida)
            if (v.size() > 1)
                std::stable_sort(v.begin(), v.end(), [&](int a, int b) {
                    return rows.value(size_t(a), cOrden).toDouble() < rows.value(size_t(b), cOrden).toDouble();
                });
    }

    std::shared_ptr<data::Connection> m_conn;
    QString m_file, m_numPre;
    QStringList m_fields;
    std::unique_ptr<data::Table> m_cursor;
    std::unique_ptr<RowReader> m_reader;
    std::vector<uint8_t> m_record;
    bool m_todas = false;
    int m_consultas = 0;
    QHash<QString, QVector<int>> m_porPartida;
};

// What the budget's tables show, read once and shared by them, and the rows of the item bands
// made a chapter at a time as the report reaches each chapter.
struct Presupuesto {
    Rows presup;                        // budget rows; DESC1 read when shown
    std::shared_ptr<data::Connection> conn;   // the works folder, for what is read later
    std::shared_ptr<data::Store> codpre;
    int desc1 = -1;                     // its column
    Lineas medic, descomp;
    DatosObraInforme obra;
    DecimalesInforme dec;
    std::vector<int> nivel;
    QHash<QString, QVector<int>> hijos; // rows below each code
    std::vector<double> rama;           // branch totals (items: their amount)
    std::vector<QString> posicion;      // position in the printed listing
    mutable QHash<int, QString> textos; // DESC1 of the rows read so far

    // The item bands, their measurement and decomposition lines, and their chapters.
    int nivelMaximo = 8;
    std::optional<TiposImpresos> tipos;
    std::vector<std::weak_ptr<DerivedRows>> bandas, mediciones, descompuestos;
    std::vector<int> capitulos;         // budget row of each chapter row

    DatosPartida datos(size_t r) const
    {
        return DatosPartida{presup.d(r, "PREMOB"), presup.d(r, "PREMAT"), presup.d(r, "MEDAUX"), presup.d(r, "BENIND"),
                            presup.d(r, "CANT")};
    }
    QVector<int> hijosDe(int fila) const
    {
        if (nivel[size_t(fila)] == 9)
            return {};   // items have no rows below them
        return hijos.value(presup.s(size_t(fila), "CODIGO"));
    }

    // A budget row's field, DESC1 (a memo) read from the file the first time it is shown.
    QVariant campo(size_t r, int c) const
    {
        if (c != desc1 || !codpre)
            return presup.rows[r][c];
        auto it = textos.constFind(int(r));
        if (it == textos.constEnd()) {
            std::vector<uint8_t> rec(codpre->schema().recordLength());
            codpre->readRecord(presup.recno[r], rec.data());
            it = textos.insert(int(r), QString::fromUtf8(codpre->readMemo(rec.data(), codpre->schema().indexOf("DESC1"))));
        }
        return *it;
    }

    // Makes the next row of the item bands (with its lines), in the order the report prints
    // them; false when every row is made.
    bool paso()
    {
        while (!pila.empty()) {
            Marco &m = pila.back();
            if (m.siguiente >= m.hijos.size()) {
                pila.pop_back();
                continue;
            }
            const int h = m.hijos[m.siguiente++];
            const size_t r = size_t(h);
            if (nivel[r] < 9 && nivel[r] > nivelMaximo)
                continue;
            const auto rows = bandas[size_t(m.banda)].lock();
            if (!rows)
                return false;
            const int band = m.banda, masterRow = m.fila, depth = m.profundidad;
            const int row = rows->add(masterRow, h);
            if (nivel[r] == 9) {
                lineas(r, band, row);
            } else if (depth < 64) {
                // Rows deeper than the last band go into it too.
                if (band + 1 < int(bandas.size()))
                    pila.push_back({band + 1, row, depth + 1, hijosDe(h), 0});
                else
                    pila.push_back({band, masterRow, depth + 1, hijosDe(h), 0});
            }
            return true;
        }
        if (empezados >= int(capitulos.size()))
            return false;
        const int row = empezados++;
        pila.push_back({0, row, 0, hijosDe(capitulos[size_t(row)]), 0});
        return true;
    }
    void todo()
    {
        while (paso()) {
        }
    }

    // Makes rows until one more of master row `parent` comes into band `band` (or into its
    // lines, with `lineasDeBanda`); false when that master has no more. `filas` counts the
    // master's rows made so far.
    bool mas(int band, int parent, bool lineasDeBanda, const std::function<int()> &filas)
    {
        const int antes = filas();
        for (;;) {
            // A line's item is made with its lines; a band's master row has no more rows once
            // the rows below it are made.
            if (existe(band, parent, lineasDeBanda) && (lineasDeBanda || !abierto(band, parent)))
                return false;
            if (!paso())
                return false;
            if (filas() > antes)
                return true;
        }
    }

private:
    struct Marco {
        int banda;       // the band its rows go into
        int fila;        // their master row
        int profundidad;
        QVector<int> hijos;
        int siguiente;
    };
    std::vector<Marco> pila;   // the rows whose rows below are being made
    int empezados = 0;          // chapters started

    // The master row exists: a chapter started, or a row of the band above made.
    bool existe(int band, int parent, bool lineasDeBanda) const
    {
        if (parent < 0)
            return true;
        const int masterBand = lineasDeBanda ? band : band - 1;
        if (masterBand < 0)
            return parent < empezados;
        const auto m = bandas[size_t(masterBand)].lock();
        return !m || parent < m->made();
    }
    // Rows of `parent` may still come into `band`.
    bool abierto(int band, int parent) const
    {
        for (const Marco &m : pila)
            if (m.banda == band && m.fila == parent)
                return true;
        return false;
    }

    void lineas(size_t r, int band, int bandRow)
    {
        const QString nobra = presup.s(r, "NOBRA"), master = presup.s(r, "MASTER"), subcap = presup.s(r, "SUBCAP");
        if (const auto med = mediciones[size_t(band)].lock())
            for (int m : medic.de(nobra, master, subcap))
                med->add(bandRow, m);
        if (const auto des = descompuestos[size_t(band)].lock())
            for (int d : descomp.de(nobra, master, subcap))
                if ((*tipos)(descomp.rows.s(size_t(d), "TIPO")))
                    des->add(bandRow, d);
    }
};

// Columns of the tables of budget rows: a field of the row, or one worked out.
enum ColumnaPartida {
    ColPos = -1,
    ColPrecio = -2,
    ColTotPartida = -3,
    ColTotPartCost = -4,
    ColPrecioDivisa = -5,
    ColTotalDivisa = -6,
    ColTotCap = -7,
    ColPosPresup = -8,
    ColNinguna = -99
};

std::vector<int> columnasPartida(const QStringList &fields)
{
    static const std::pair<const char *, int> calculadas[] = {
        {"POS", ColPos},       {"PRECIO", ColPrecio},   {"TOTPARTIDA", ColTotPartida}, {"TOTPARTCOST", ColTotPartCost},
        {"PRECIODIVISA", ColPrecioDivisa}, {"TOTALDIVISA", ColTotalDivisa}, {"TOTCAP", ColTotCap},
        {"POSPRESUP", ColPosPresup}};
    std::vector<int> out;
    for (const QString &f : fields) {
        int c = kPresupFields.indexOf(f);
        if (c < 0) {
            c = ColNinguna;
            for (const auto &[name, col] : calculadas)
                if (f == QLatin1String(name))
                    c = col;
        }
        out.push_back(c);
    }
    return out;
}

// How a table of budget rows shows them: an item band (its amounts by the band's rule), the
// table of every chapter (position and branch total only), or the price-decomposition table.
enum class VistaPartida { Banda, SubCapitulos, Cuadro };

DerivedRows::Cell celdaPartida(std::shared_ptr<const Presupuesto> p, const QStringList &fields, VistaPartida vista,
                               BandaPartida banda)
{
    const int cant = kPresupFields.indexOf(QStringLiteral("CANT"));
    return [p, cols = columnasPartida(fields), vista, banda, cant](int ref, int column) -> QVariant {
        const size_t r = size_t(ref);
        const int c = cols[size_t(column)];
        if (vista == VistaPartida::SubCapitulos) {
            if (c == ColPos)
                return p->posicion[r];
            if (c == ColTotCap)
                return p->rama[r];
            return c >= 0 ? p->campo(r, c) : QVariant();
        }
        if (c == ColPos || c == ColPosPresup)
            return p->posicion[r];
        const bool capitulo = p->presup.s(r, "SUBCAP") == QLatin1String("0000") || p->nivel[r] < 9;
        if (capitulo) {
            // Chapter rows never show a quantity or prices.
            if (c == ColTotCap)
                return p->rama[r];
            return c >= 0 && c != cant ? p->campo(r, c) : QVariant();
        }
        if (c >= 0)
            return p->campo(r, c);
        if (c == ColTotCap || c == ColNinguna)
            return QVariant();
        const ImportePartida imp = CalculaImportePartida(p->datos(r), p->obra, p->dec, banda);
        switch (c) {
        case ColPrecio: return imp.precio;
        case ColTotPartida: return imp.total;
        case ColTotPartCost: return imp.coste;
        default: break;
        }
        if (p->obra.valMoneda == 0)
            return QVariant();
        const double pd = data::RoundDec(imp.precio * p->obra.valMoneda, p->dec.precio);
        return c == ColPrecioDivisa ? QVariant(pd) : QVariant(p->presup.d(r, "CANT") * pd);
    };
}

// A measurement line: the stored fields, zero dimensions blank, and its total.
DerivedRows::Cell celdaMedicion(std::shared_ptr<const Presupuesto> p)
{
    return [p](int ref, int column) -> QVariant {
        const size_t m = size_t(ref);
        const LineRows &medic = p->medic.rows;
        if (column < kMedicFields.size()) {
            const QString &f = kMedicFields[column];
            const QVariant v = medic.value(m, column);
            if ((f == QLatin1String("CANT") || f == QLatin1String("DIM1") || f == QLatin1String("DIM2") ||
                 f == QLatin1String("DIM3")) &&
                v.toDouble() == 0)
                return QVariant();
            return v;
        }
        return TotalLineaMedicion(medic.d(m, "CANT"), medic.d(m, "DIM1"), medic.d(m, "DIM2"), medic.d(m, "DIM3"));
    };
}

// A decomposition line: the stored fields and its amounts.
DerivedRows::Cell celdaDescompuesto(std::shared_ptr<const Presupuesto> p)
{
    return [p](int ref, int column) -> QVariant {
        const size_t d = size_t(ref);
        const LineRows &descomp = p->descomp.rows;
        if (column < kDescompFields.size())
            return descomp.value(d, column);
        const double cant = descomp.d(d, "CANT"), factor = descomp.d(d, "FACTOR");
        return TotalLineaDescompuesto(descomp.d(d, column == kDescompFields.size() ? "PRECIO" : "PCOST"), factor, cant);
    };
}

} // namespace

ReportTable TablaEmpresa(const QVariantHash &empresa)
{
    ReportTable emp(QStringLiteral("frEmpresa"), kEmpresaFields);
    const int row = emp.addRow();
    for (const QString &f : kEmpresaFields)
        emp.set(row, f, empresa.value(f));
    return emp;
}

InformePresupuesto PreparaInformePresupuesto(data::Connection &obra, const OpcionesPresupuesto &op)
{
    InformePresupuesto out;
    const QString numPre = op.numPre.trimmed();
    auto p = std::make_shared<Presupuesto>();

    Rows fitpre = readRows(obra, QStringLiteral("FITPRE.DBF"), kFitpreFields, {QStringLiteral("NOTAS")});
    const int ficha = filaFicha(fitpre, numPre);
    const int fichaDec = filaFicha(fitpre, op.presupFicha.trimmed().isEmpty() ? numPre : op.presupFicha.trimmed());

    // Decimals: the works card's rounding when set, else the company's.
    out.decimales = op.decimalesEmpresa;
    if (fichaDec >= 0) {
        auto dec = [&](const char *f, int &target) {
            const QVariant v = fitpre.v(size_t(fichaDec), f);
            if (!v.isNull() && v.toInt() != 0)
                target = v.toInt();
        };
        dec("REDCANT", out.decimales.cantidad);
        dec("REDPREC", out.decimales.precio);
        dec("REDTOTAL", out.decimales.total);
    }
    DatosObraInforme &datosObra = p->obra;
    if (ficha >= 0) {
        const QVariant euros = fitpre.v(size_t(ficha), "ENEUROS");
        datosObra.enEuros = euros.isNull() ? true : euros.toBool();
        datosObra.decPrecCoste = fitpre.n(size_t(ficha), "DECPREC");
        datosObra.valMoneda = fitpre.d(size_t(ficha), "VALMONEDA");
    }
    p->dec = out.decimales;
    const DecimalesInforme &dec = out.decimales;
    tablasComunes(out, fitpre, ficha, op.empresa, numPre);

    // The budget tree; the items' long texts are read when a report shows them.
    p->presup = readRows(obra, QStringLiteral("CODPRE.DBF"), kPresupFields, {}, "NUMPRE", numPre);
    const Rows &presup = p->presup;
    if (!obra.folder().isEmpty() && obra.tableExists(QStringLiteral("CODPRE.DBF"))) {
        p->conn = std::make_shared<data::Connection>(obra.folder());
        p->codpre = p->conn->openStore(QStringLiteral("CODPRE.DBF"));
        if (p->codpre->schema().indexOf("DESC1") >= 0)
            p->desc1 = presup.c("DESC1");
    }
    const size_t n = presup.rows.size();
    // Index order NUMPRE;MASTER;NIVEL;ORDEN and the rows below each row.
    ArbolFilas arbol = OrdenArbol(presup);
    const std::vector<int> &orden = arbol.orden;
    p->hijos = std::move(arbol.hijos);
    p->nivel.resize(n);
    for (size_t r = 0; r < n; ++r)
        p->nivel[r] = presup.n(r, "NIVEL");
    const std::vector<int> &nivel = p->nivel;

    // Item amounts (the chapter band's rule) and branch totals over the whole tree.
    std::vector<double> &totalRama = p->rama;
    totalRama.assign(n, 0);
    for (size_t r = 0; r < n; ++r)
        if (nivel[r] == 9)
            totalRama[r] = CalculaImportePartida(p->datos(r), datosObra, dec, BandaPartida::Partidas).total;
    std::vector<bool> sumada(n, false);
    std::function<double(int, int)> rama = [&](int fila, int depth) -> double {
        if (nivel[size_t(fila)] == 9 || sumada[size_t(fila)])
            return totalRama[size_t(fila)];
        sumada[size_t(fila)] = true;
        double sum = 0;
        if (depth < 64)   // a tree that loops on itself is not followed for ever
            for (int h : p->hijosDe(fila))
                sum += rama(h, depth + 1);
        totalRama[size_t(fila)] = sum;
        return sum;
    };
    for (int i : orden)
        if (nivel[size_t(i)] >= 1 && nivel[size_t(i)] < 9)
            rama(i, 0);

    const QString capIni = op.capInicial.trimmed(), capFin = op.capFinal.trimmed();
    auto enRango = [capIni, capFin](const Rows &rows, size_t r) {
        const QString cap = rows.s(r, "CAP");
        return cap > QLatin1String("00") && (capIni.isEmpty() || cap >= capIni) && (capFin.isEmpty() || cap <= capFin);
    };

    // Lines of each item, read as the report reaches them.
    if (op.medicion)
        p->medic.abre(p->conn, QStringLiteral("MEDIC.DBF"), kMedicFields, numPre);
    else
        p->medic.abre(nullptr, QStringLiteral("MEDIC.DBF"), kMedicFields, numPre);
    p->descomp.abre(p->conn, QStringLiteral("DESCOMP.DBF"), kDescompFields, numPre);
    p->tipos.emplace(op);
    p->nivelMaximo = op.nivelMaximo;

    // Tables.
    auto nueva = [&](const QString &name, const QStringList &fields, const QString &master = QString()) -> ReportTable & {
        out.tablas[name] = ReportTable(name, fields, master);
        return out.tablas[name];
    };
    auto derivada = [&](const QString &name, const QStringList &fields, const QString &master, std::shared_ptr<DerivedRows> rows) {
        out.tablas[name] = ReportTable(name, fields, master, std::move(rows));
    };
    const QStringList capCalc = {QStringLiteral("POSCAP"), QStringLiteral("TOTCAP"), QStringLiteral("SUPCAPS"),
                                 QStringLiteral("PORCAP"), QStringLiteral("TOTCAPCERT"), QStringLiteral("TOTCAPDIVISA")};
    ReportTable &capitulos = nueva(QStringLiteral("frCapitulos"), kPresupFields + capCalc);
    const QStringList bandas = {QStringLiteral("frPartidas"), QStringLiteral("frSubPartidas"), QStringLiteral("frSubFinal"),
                                QStringLiteral("frFinal")};
    const QStringList medBandas = {QStringLiteral("frMediciones"), QStringLiteral("frSubMediciones"),
                                   QStringLiteral("frSubFinalMediciones"), QStringLiteral("frFinalMediciones")};
    const QStringList descBandas = {QStringLiteral("frDescompuestos"), QStringLiteral("frSubDescompuestos"),
                                    QStringLiteral("frSubFinalDescompuestos"), QStringLiteral("frFinalDescompuestos")};
    const QStringList partidaFields = kPresupFields + kItemCalc;
    const QStringList medFields = kMedicFields + QStringList{QStringLiteral("TOTLIN")};
    const QStringList descFields = kDescompFields + QStringList{QStringLiteral("TOTLIN"), QStringLiteral("TOTLINCOST")};
    const BandaPartida reglas[] = {BandaPartida::Partidas, BandaPartida::SubPartidas, BandaPartida::SubFinal,
                                   BandaPartida::SubFinal};
    // The item bands' rows are made as the report reaches them: a band asked for more rows of
    // a master row makes rows until one more comes or that master has no more.
    const auto todo = [w = std::weak_ptr<Presupuesto>(p)] {
        if (const auto q = w.lock())
            q->todo();
    };
    for (int i = 0; i < bandas.size(); ++i) {
        auto band = std::make_shared<DerivedRows>(celdaPartida(p, partidaFields, VistaPartida::Banda, reglas[i]));
        auto med = std::make_shared<DerivedRows>(celdaMedicion(p));
        auto des = std::make_shared<DerivedRows>(celdaDescompuesto(p));
        const auto rowsOf = [](DerivedRows *t, int parent) { return [t, parent] { return int(t->rowsOf(parent).size()); }; };
        band->setMore([q = p.get(), t = band.get(), i, rowsOf](int parent) { return q->mas(i, parent, false, rowsOf(t, parent)); }, todo);
        for (DerivedRows *lines : {med.get(), des.get()})
            lines->setMore([q = p.get(), t = lines, i, rowsOf](int parent) { return q->mas(i, parent, true, rowsOf(t, parent)); }, todo);
        p->bandas.push_back(band);
        p->mediciones.push_back(med);
        p->descompuestos.push_back(des);
        derivada(bandas[i], partidaFields, i == 0 ? QStringLiteral("frCapitulos") : bandas[i - 1], band);
        derivada(medBandas[i], medFields, bandas[i], med);
        derivada(descBandas[i], descFields, bandas[i], des);
    }
    ReportTable &notas = nueva(QStringLiteral("FrNotas"), {QStringLiteral("NOBRA"), QStringLiteral("NUMPRE"), QStringLiteral("CAP"),
                                                           QStringLiteral("SUBCAP"), QStringLiteral("NOTA")},
                               QStringLiteral("frCapitulos"));

    // Positions in the printed listing and the items printed, over the whole tree (no rows).
    std::vector<QString> &posicion = p->posicion;
    posicion.assign(n, QString());
    std::function<void(int, const QString &, int)> recorre = [&](int fila, const QString &pos, int depth) {
        int numero = 0;
        for (int h : p->hijosDe(fila)) {
            const size_t r = size_t(h);
            if (nivel[r] < 9 && nivel[r] > op.nivelMaximo)
                continue;
            const QString q = PosicionHija(pos, ++numero);
            posicion[r] = q;
            if (nivel[r] == 9)
                ++out.partidas;
            else if (depth < 64)
                recorre(h, q, depth + 1);
        }
    };

    // Chapters.
    int numeroCap = 0;
    double totalCapitulos = 0;
    for (int i : orden) {
        const size_t r = size_t(i);
        if (nivel[r] != 1 || !enRango(presup, r))
            continue;
        const int row = capitulos.addRow();
        for (int k = 0; k < kPresupFields.size(); ++k)
            capitulos.set(row, kPresupFields[k], p->campo(r, k));
        const QString pos = NumeroPosicion(++numeroCap);
        posicion[r] = pos;
        capitulos.set(row, QStringLiteral("POSCAP"), pos);
        const double total = rama(i, 0);
        totalCapitulos += total;
        capitulos.set(row, QStringLiteral("TOTCAP"), total);
        bool sub = false;
        for (int h : p->hijosDe(i))
            sub = sub || nivel[size_t(h)] < 9;
        capitulos.set(row, QStringLiteral("SUPCAPS"), sub);
        capitulos.set(row, QStringLiteral("TOTCAPCERT"), 0.0);
        if (datosObra.valMoneda != 0)
            capitulos.set(row, QStringLiteral("TOTCAPDIVISA"), total * datosObra.valMoneda);
        if (!op.soloCapitulos) {
            p->capitulos.push_back(i);
            recorre(i, pos, 0);
        }
    }
    for (int row = 0; row < capitulos.rowCount(); ++row)
        capitulos.set(row, QStringLiteral("PORCAP"),
                      PorcentajeCapitulo(capitulos.value(row, QStringLiteral("TOTCAP")).toDouble(), totalCapitulos));

    // Every chapter and sub-chapter, and the price-decomposition table: made when a template
    // prints them.
    auto subCapitulos = std::make_shared<DerivedRows>(celdaPartida(p, partidaFields, VistaPartida::SubCapitulos, BandaPartida::Partidas));
    subCapitulos->setFill([p, orden](DerivedRows &t) {
        for (int i : orden)
            if (p->nivel[size_t(i)] >= 1 && p->nivel[size_t(i)] < 9)
                t.add(-1, i);
    });
    derivada(QStringLiteral("frSubCapitulosDB"), partidaFields, QString(), subCapitulos);
    const QStringList cuadroFields = partidaFields + QStringList{QStringLiteral("POSPRESUP")};
    auto cuadro = std::make_shared<DerivedRows>(celdaPartida(p, cuadroFields, VistaPartida::Cuadro, BandaPartida::Partidas));
    auto descCuadro = std::make_shared<DerivedRows>(celdaDescompuesto(p));
    {
        // Both tables at once: the lines hang from the items' rows.
        const std::weak_ptr<DerivedRows> c = cuadro, l = descCuadro;
        auto hace = [p, orden, enRango, c, l](DerivedRows &) {
            const auto items = c.lock();
            const auto lines = l.lock();
            if (!items || !lines)
                return;
            items->setFill({});
            lines->setFill({});
            const Rows &pr = p->presup;
            for (int i : orden) {
                const size_t r = size_t(i);
                if (p->nivel[r] != 9 || !enRango(pr, r))
                    continue;
                const int row = items->add(-1, i);
                for (int d : p->descomp.de(pr.s(r, "NOBRA"), pr.s(r, "MASTER"), pr.s(r, "SUBCAP")))
                    if ((*p->tipos)(p->descomp.rows.s(size_t(d), "TIPO")))
                        lines->add(row, d);
            }
        };
        cuadro->setFill(hace);
        descCuadro->setFill(hace);
    }
    derivada(QStringLiteral("frCuadroDescompuestos"), cuadroFields, QString(), cuadro);
    derivada(QStringLiteral("frDescompuestosCuadro"), descFields, QStringLiteral("frCuadroDescompuestos"), descCuadro);

    // Notes of each chapter.
    const Rows notaRows = readRows(obra, QStringLiteral("NOTAPRE.DBF"), notas.fields(), {QStringLiteral("NOTA")}, "NUMPRE", numPre);
    for (int c = 0; c < capitulos.rowCount(); ++c) {
        const QString cap = capitulos.value(c, QStringLiteral("CAP")).toString();
        const QString subcap = capitulos.value(c, QStringLiteral("SUBCAP")).toString();
        for (size_t r = 0; r < notaRows.rows.size(); ++r) {
            if (notaRows.s(r, "CAP") != cap || notaRows.s(r, "SUBCAP") != subcap)
                continue;
            const int row = notas.addRow(c);
            for (const QString &f : notas.fields())
                notas.set(row, f, notaRows.rows[r][notaRows.col.value(f)]);
        }
    }

    // Resource totals.
    {
        InformePresupuesto t = PreparaInformeConceptos(obra, numPre, op.empresa);
        out.tablas[QStringLiteral("FrTotales")] = std::move(t.tablas[QStringLiteral("FrTotales")]);
    }

    // Closing concepts and the summary lines.
    Rows conceptos = readRows(obra, QStringLiteral("CONCEPT.DBF"), kConceptFields, {}, "NUMPRE", numPre);
    tablaConceptos(out, conceptos, fitpre, ficha);
    double ejecucion = 0;
    for (size_t r = 0; r < n; ++r)
        if (nivel[r] == 9 && enRango(presup, r))
            ejecucion += EjecucionPartida(p->datos(r), dec.precio);
    out.ejecucion = ejecucion;
    Rows conceptosOrden = conceptos; // already in ORDEN order
    const double benind = ficha >= 0 ? fitpre.d(size_t(ficha), "BENIND") : 0.0;
    const bool benPto = ficha >= 0 && fitpre.b(size_t(ficha), "BENPTO");
    const QList<LineaResumen> lineasResumen = ResumenPresupuesto(ejecucion, benind, benPto, conceptosDe(conceptosOrden));
    ReportTable &resumen = nueva(QStringLiteral("DBResumenConceptos"), {QStringLiteral("CONCEPTO"), QStringLiteral("IMPORTE")});
    for (const LineaResumen &l : lineasResumen) {
        const int row = resumen.addRow();
        resumen.set(row, QStringLiteral("CONCEPTO"), l.concepto);
        resumen.set(row, QStringLiteral("IMPORTE"), l.importe);
    }
    out.totalPresupuesto = TotalResumen(lineasResumen);

    // The header row budget templates print under the summary: the total and its words.
    const QStringList cabFields = CamposCabecera();
    ReportTable &cabecera = nueva(QStringLiteral("Cabecera"), cabFields);
    const int cab = cabecera.addRow();
    const double total = data::RoundDec(out.totalPresupuesto, 2);
    cabecera.set(cab, QStringLiteral("COL1"), QStringLiteral("TOTAL PRESUPUESTO"));
    cabecera.set(cab, QStringLiteral("COL3"), ImporteEnLetras(total));
    cabecera.set(cab, QStringLiteral("NUM1"), ejecucion);
    cabecera.set(cab, QStringLiteral("NUM2"), total);

    // What the print options hide.
    for (const QString &b : bandas + QStringList{QStringLiteral("frCuadroDescompuestos"), QStringLiteral("frSubCapitulosDB")}) {
        ReportTable &t = out.tablas[b];
        for (const char *f : {"PRECIO", "TOTPARTIDA", "PRECIODIVISA", "TOTALDIVISA"})
            t.setFieldVisible(QLatin1String(f), op.precios);
        t.setFieldVisible(QStringLiteral("DESC1"), op.descripcion);
    }
    capitulos.setFieldVisible(QStringLiteral("TOTCAP"), op.precios);
    out.tablas[QStringLiteral("frSubCapitulosDB")].setFieldVisible(QStringLiteral("TOTCAP"), op.precios);
    resumen.setFieldVisible(QStringLiteral("IMPORTE"), op.precios);
    return out;
}


InformePresupuesto PreparaInformeFichaObra(data::Connection &obra, const QString &numPre, const QVariantHash &empresa)
{
    InformePresupuesto out;
    const Rows fitpre = readRows(obra, QStringLiteral("FITPRE.DBF"), kFitpreFields, {QStringLiteral("NOTAS")});
    const int ficha = filaFicha(fitpre, numPre.trimmed());
    tablasComunes(out, fitpre, ficha, empresa);
    // The card's own band walks a copy of the works row: FrObras stays on it for the page
    // header and footer, which a walk to its end would leave with nothing to show.
    {
        const ReportTable &obras = out.tablas.at(QStringLiteral("FrObras"));
        ReportTable copia(QStringLiteral("FrFichaObra"), obras.fields());
        for (int r = 0; r < obras.rowCount(); ++r) {
            const int row = copia.addRow();
            for (const QString &f : obras.fields())
                copia.set(row, f, obras.value(r, f));
        }
        out.tablas[copia.name()] = std::move(copia);
    }
    const QString numero = ficha >= 0 ? fitpre.s(size_t(ficha), "NUMERO") : numPre.trimmed();
    Rows conceptos = readRows(obra, QStringLiteral("CONCEPT.DBF"), kConceptFields, {}, "NUMPRE", numero);
    tablaConceptos(out, conceptos, fitpre, ficha);
    const QStringList subFields = {QStringLiteral("NOBRA"), QStringLiteral("ORDEN"), QStringLiteral("TIPO"),
                                   QStringLiteral("NOMBRE"), QStringLiteral("TELCONT"), QStringLiteral("CODI"),
                                   QStringLiteral("CONTRATO"), QStringLiteral("FECCONT"), QStringLiteral("IMPCONT")};
    const Rows sub = readRows(obra, QStringLiteral("SUBCONT.DBF"), subFields, {});
    ReportTable t(QStringLiteral("FrSubContratas"), subFields);
    for (size_t r = 0; r < sub.rows.size(); ++r) {
        const int row = t.addRow();
        for (int i = 0; i < subFields.size(); ++i)
            t.set(row, subFields[i], sub.rows[r][i]);
    }
    out.tablas[t.name()] = std::move(t);
    return out;
}

InformePresupuesto PreparaInformeConceptos(data::Connection &obra, const QString &numPre, const QVariantHash &empresa)
{
    InformePresupuesto out;
    const Rows fitpre = readRows(obra, QStringLiteral("FITPRE.DBF"), kFitpreFields, {QStringLiteral("NOTAS")});
    tablasComunes(out, fitpre, filaFicha(fitpre, numPre.trimmed()), empresa);
    Rows tot = numPre.trimmed().isEmpty()
                   ? readRows(obra, QStringLiteral("TOTALES.DBF"), kTotalesFields, {})
                   : readRows(obra, QStringLiteral("TOTALES.DBF"), kTotalesFields, {}, "NUMPRE", numPre.trimmed());
    std::vector<int> orden(tot.rows.size());
    for (size_t i = 0; i < orden.size(); ++i)
        orden[i] = int(i);
    // Index NUMPRE;TIPO;CODIGO.
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        const auto ka = std::make_tuple(tot.s(size_t(a), "NUMPRE"), tot.s(size_t(a), "TIPO"), tot.s(size_t(a), "CODIGO"));
        const auto kb = std::make_tuple(tot.s(size_t(b), "NUMPRE"), tot.s(size_t(b), "TIPO"), tot.s(size_t(b), "CODIGO"));
        return ka < kb;
    });
    ReportTable t(QStringLiteral("FrTotales"), kTotalesFields + QStringList{QStringLiteral("TOTAL"), QStringLiteral("TOTALCOST"),
                                                                            QStringLiteral("TIPOMAT")});
    for (int i : orden) {
        const size_t r = size_t(i);
        const int row = t.addRow();
        for (int k = 0; k < kTotalesFields.size(); ++k)
            t.set(row, kTotalesFields[k], tot.rows[r][k]);
        t.set(row, QStringLiteral("TOTAL"), data::RoundDec(tot.d(r, "CANT") * tot.d(r, "PRECIO"), 4));
        t.set(row, QStringLiteral("TOTALCOST"), data::RoundDec(tot.d(r, "CANT") * tot.d(r, "PCOST"), 4));
        if (!tot.s(r, "TIPO").isEmpty())
            t.set(row, QStringLiteral("TIPOMAT"), TipoMaterial(tot.s(r, "TIPO")));
    }
    out.tablas[t.name()] = std::move(t);
    return out;
}

InformePresupuesto PreparaInformeBasePrecios(data::Connection &general, const QVariantHash &empresa)
{
    InformePresupuesto out;
    tablasComunes(out, Rows{}, -1, empresa);
    const QStringList capFields = {QStringLiteral("CAP"), QStringLiteral("DESCAP")};
    const QStringList parFields = {QStringLiteral("CAP"), QStringLiteral("SUBCAP"), QStringLiteral("CODIGO"), QStringLiteral("UD"),
                                   QStringLiteral("DENOMPRE"), QStringLiteral("PREMOB"), QStringLiteral("PREMAT"),
                                   QStringLiteral("MEDAUX")};
    Rows caps = readRows(general, QStringLiteral("DBCAPITULO.dbf"), capFields, {});
    Rows pars = readRows(general, QStringLiteral("DBCodpre.DBF"), parFields, {});
    std::stable_sort(caps.rows.begin(), caps.rows.end(),
                     [](const QVariantList &a, const QVariantList &b) { return a[0].toString() < b[0].toString(); });
    QHash<QString, QVector<int>> porCap;
    for (size_t r = 0; r < pars.rows.size(); ++r)
        porCap[pars.s(r, "CAP")].append(int(r));
    for (QVector<int> &v : porCap)
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return pars.s(size_t(a), "CODIGO") < pars.s(size_t(b), "CODIGO"); });
    ReportTable capitulos(QStringLiteral("frBaseCapitulos"), capFields);
    ReportTable partidas(QStringLiteral("frBasePartidas"), parFields, QStringLiteral("frBaseCapitulos"));
    for (size_t c = 0; c < caps.rows.size(); ++c) {
        const int row = capitulos.addRow();
        for (int i = 0; i < capFields.size(); ++i)
            capitulos.set(row, capFields[i], caps.rows[c][i]);
        for (int p : porCap.value(caps.s(c, "CAP"))) {
            const int pr = partidas.addRow(row);
            for (int i = 0; i < parFields.size(); ++i)
                partidas.set(pr, parFields[i], pars.rows[size_t(p)][i]);
        }
    }
    out.tablas[capitulos.name()] = std::move(capitulos);
    out.tablas[partidas.name()] = std::move(partidas);
    return out;
}

} // namespace reports
