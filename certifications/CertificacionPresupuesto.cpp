// Refresh, restart, recalculation and texts update of a certification from its budget, the
// refresh of one item, and the amount of one certification.
//
// They read the budget and the certification once into memory, match rows by key there and
// write only the rows that change, under the table lock (one bulk write at the end), so that
// a budget of ten thousand items takes a fraction of a second. Quantities typed for a
// certification (RESCERT) and measurement lines (MEDICERT) are never dropped without the
// user's Yes.

#include "certifications/CertificacionPresupuesto.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionImportes.h"
#include "certifications/CertificacionReglas.h"

#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "works/ConceptosCierre.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringBuilder>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

using namespace certifications::comun;

namespace certifications {

namespace {

enum class Operacion { Refresco, Reinicio, Recalculo, Textos, Partida };

const char *const kClave[] = {"NOBRA", "NUMPRE", "CAP", "SUBCAP", "NIVEL", "MASTER", "ORDEN"};
const char *const kPrecios[] = {"PREMAT", "PREMOB", "PREOFI", "MEDAUX", "BENIND"};

// The fields a certification row takes from its budget row in each operation.
std::vector<const char *> campos(Operacion op)
{
    std::vector<const char *> out;
    if (op == Operacion::Refresco || op == Operacion::Reinicio || op == Operacion::Recalculo)
        out.insert(out.end(), std::begin(kClave), std::end(kClave));
    if (op != Operacion::Textos)
        out.push_back("CODIGO");
    out.push_back("DENOMPRE");
    out.push_back("DESC1");
    if (op == Operacion::Refresco || op == Operacion::Recalculo || op == Operacion::Textos)
        out.push_back("UD");
    out.insert(out.end(), std::begin(kPrecios), std::end(kPrecios));
    if (op == Operacion::Refresco || op == Operacion::Reinicio || op == Operacion::Recalculo) {
        out.push_back("ESTAT");
        out.push_back("VER");
    }
    return out;
}

// NUMPRE (its first four characters), MASTER, NIVEL and ORDEN with three decimals. A whole
// ORDEN (the usual one) is written without going through the formatting of a double: the same
// text, for a fraction of its cost.
// Made on every row of a walk: one allocation, the numbers written in place.
QString claveTexto(const QString &numpre, const QString &master, int nivel, double orden)
{
    char n[16];
    const auto fin = std::to_chars(n, n + sizeof n, nivel).ptr;
    char o[32];
    qsizetype largo = 0;
    QString ordenLargo;
    if (orden == std::trunc(orden) && std::fabs(orden) < 1e15 && !(orden == 0 && std::signbit(orden))) {
        char *p = std::to_chars(o, o + sizeof o - 4, qint64(orden)).ptr;
        std::memcpy(p, ".000", 4);
        largo = (p + 4) - o;
    } else {
        ordenLargo = QString::number(orden, 'f', 3);
    }
    const QStringView np = QStringView(numpre).left(4);
    QString k;
    k.reserve(np.size() + master.size() + (fin - n) + (ordenLargo.isNull() ? largo : ordenLargo.size()) + 3);
    k.append(np).append(QChar(0x1f)).append(master).append(QChar(0x1f));
    k.append(QLatin1StringView(n, fin - n)).append(QChar(0x1f));
    if (ordenLargo.isNull())
        k.append(QLatin1StringView(o, largo));
    else
        k.append(ordenLargo);
    return k;
}

QString claveTexto(const data::Dataset &ds)
{
    return claveTexto(ds["NUMPRE"].asString(), ds["MASTER"].asString(), ds["NIVEL"].asInteger(), ds["ORDEN"].asFloat());
}

// Quantities of a row: RESCERT rows by NOBRA;NUMPRE;MASTER;CAP;SUBCAP.
QString claveCantidades(const QString &nobra, const QString &numpre, const QString &master, const QString &cap,
                        const QString &subcap)
{
    return nobra % QChar(0x1f) % numpre.left(4) % QChar(0x1f) % master % QChar(0x1f) % cap % QChar(0x1f) % subcap;
}

bool esNumero(const QVariant &v)
{
    const int t = v.metaType().id();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
}

// A view, so that comparing texts copies none of them.
QStringView sinBlancosFinales(QStringView s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

bool iguales(const QVariant &a, const QVariant &b)
{
    // Two texts or two numbers, as the fields give them: compared where they are.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return sinBlancosFinales(*static_cast<const QString *>(a.constData()))
               == sinBlancosFinales(*static_cast<const QString *>(b.constData()));
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return *static_cast<const double *>(a.constData()) == *static_cast<const double *>(b.constData());
    if (esNumero(a) || esNumero(b))
        return a.toDouble() == b.toDouble();
    if (a.metaType().id() == QMetaType::Bool || b.metaType().id() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    const QString ta = a.toString(), tb = b.toString();
    return sinBlancosFinales(ta) == sinBlancosFinales(tb);
}

// A budget row as the operations need it.
struct FilaPresupuesto {
    QString nobra, numpre, master, codigo, cap, subcap, denompre;
    int nivel = 0;
    double orden = 0;
    std::vector<QVariant> valores;   // of campos(op), in that order
};

// A text field of a walk: taken from the row's values of the operation's fields when it is
// one of them (the same text, shared rather than decoded and allocated a second time).
struct Texto {
    const data::Field &campo;
    int pos = -1;
    Texto(const data::Field &f, const std::vector<data::Field *> &fields) : campo(f)
    {
        if (f.dataType() != data::FieldType::String)
            return;
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == &f)
                pos = int(i);
    }
    QString lee(const std::vector<QVariant> &valores) const
    {
        return pos >= 0 ? valores[size_t(pos)].toString() : campo.asString();
    }
};

// A number field of a walk, the same way: taken from the row's values when they hold it as a
// number (what the field would give), else from the field.
struct Numero {
    const data::Field &campo;
    int pos = -1;
    Numero(const data::Field &f, const std::vector<data::Field *> &fields) : campo(f)
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == &f)
                pos = int(i);
    }
    double lee(const std::vector<QVariant> &valores) const
    {
        if (pos >= 0 && valores[size_t(pos)].typeId() == QMetaType::Double)
            return *static_cast<const double *>(valores[size_t(pos)].constData());
        return campo.asFloat();
    }
    int entero(const std::vector<QVariant> &valores) const { return int(data::RoundDec(lee(valores), 0)); }
};

// Rows of the table a walk will visit at most: room reserved once for all of them.
size_t filasPrevistas(const data::Dataset &ds)
{
    return ds.store() ? size_t(ds.store()->recordCount()) : 0;
}

std::vector<FilaPresupuesto> leePresupuesto(TDMObra &obra, const QString &numPre, const std::vector<const char *> &lista)
{
    auto p = cursor(obra, "CODPRE.DBF", kOrdenArbol);
    if (!numPre.isEmpty())
        p->setRange({numPre});
    std::vector<data::Field *> fields;
    for (const char *f : lista)
        fields.push_back(&p->fieldByName(QLatin1String(f)));
    // Fields found once: a budget of tens of thousands of rows is walked on every refresh.
    const Texto nobra((*p)["NOBRA"], fields), numpre((*p)["NUMPRE"], fields), master((*p)["MASTER"], fields),
        codigo((*p)["CODIGO"], fields), cap((*p)["CAP"], fields), subcap((*p)["SUBCAP"], fields),
        denompre((*p)["DENOMPRE"], fields);
    const Numero nivel((*p)["NIVEL"], fields), orden((*p)["ORDEN"], fields);
    std::vector<FilaPresupuesto> out;
    out.reserve(filasPrevistas(*p));
    for (p->first(); !p->eof(); p->next()) {
        std::vector<QVariant> valores;
        valores.reserve(fields.size());
        for (data::Field *fld : fields)
            valores.push_back(fld->value());
        out.push_back({nobra.lee(valores), numpre.lee(valores), master.lee(valores), codigo.lee(valores),
                       cap.lee(valores), subcap.lee(valores), denompre.lee(valores), nivel.entero(valores),
                       orden.lee(valores), std::move(valores)});
    }
    return out;
}

// A certification row as the operations need it.
struct FilaCert {
    data::Bookmark marca = 0;
    QString nobra, numpre, master, codigo, cap, subcap;
    int nivel = 0;
    double orden = 0, cantcert = 0;
    bool porc = false;
    bool borrada = false;
    std::vector<QVariant> valores;   // of the operation's fields, as stored
    QString numpreEntero;            // NUMPRE whole (numpre keeps the budget's four characters)
};

// The fields of a certification row, found once for a walk over the table.
struct CamposCert {
    const data::Field &nobra, &numpre, &master, &codigo, &cap, &subcap, &nivel, &orden, &cantcert, &porc;
    explicit CamposCert(const data::Dataset &c)
        : nobra(c["NOBRA"]), numpre(c["NUMPRE"]), master(c["MASTER"]), codigo(c["CODIGO"]), cap(c["CAP"]),
          subcap(c["SUBCAP"]), nivel(c["NIVEL"]), orden(c["ORDEN"]), cantcert(c["CANTCERT"]), porc(c["PORC"])
    {
    }
};

FilaCert leeFilaCert(const data::Dataset &c, const CamposCert &k)
{
    const QString numpre = k.numpre.asString();
    return {c.bookmark(),
            k.nobra.asString(),
            numpre.left(4),
            k.master.asString(),
            k.codigo.asString(),
            k.cap.asString(),
            k.subcap.asString(),
            k.nivel.asInteger(),
            k.orden.asFloat(),
            k.cantcert.asFloat(),
            k.porc.asBoolean(),
            false,
            {},
            numpre};
}

FilaCert leeFilaCert(const data::Dataset &c)
{
    return leeFilaCert(c, CamposCert(c));
}

// The certification rows of a budget (or of every budget), indexed by key and by code.
struct IndiceCert {
    std::vector<FilaCert> filas;
    QHash<QString, int> porClave;                 // first row with a tree key
    // NUMPRE + CODIGO -> rows: roots and chapters only, the rows matched by code (porCodigoDe).
    QHash<QString, std::vector<int>> porCodigo;
    // The same rows as they stand after what the operation wrote (filas keeps them as read,
    // for the matching): what the steps after it read instead of walking the table again.
    std::vector<FilaCert> guardadas;
    // No row appended and no tree key changed since the rows were read: guardadas is still in
    // the table's tree order.
    bool enOrden = true;

    void anade(const FilaCert &f)
    {
        const int i = int(filas.size());
        filas.push_back(f);
        guardada(f);
        enOrden = false;
        porClave.insert(claveTexto(f.numpre, f.master, f.nivel, f.orden), i);   // keeps the first: see lee()
        if (f.nivel < 9)
            porCodigo[f.numpre % QChar(0x1f) % f.codigo].push_back(i);
    }
    void guardada(const FilaCert &f)
    {
        guardadas.push_back({f.marca, f.nobra, f.numpre, f.master, f.codigo, f.cap, f.subcap, f.nivel, f.orden,
                             f.cantcert, f.porc, f.borrada, {}, f.numpreEntero});
    }
    // Row `i` was written: the cursor stands on it.
    void escrita(int i, const data::Dataset &c)
    {
        FilaCert ahora = leeFilaCert(c);
        const FilaCert &antes = guardadas[size_t(i)];
        if (ahora.numpreEntero != antes.numpreEntero || ahora.master != antes.master || ahora.nivel != antes.nivel
            || ahora.orden != antes.orden)
            enOrden = false;
        guardadas[size_t(i)] = std::move(ahora);
    }
    void borrada(int i) { guardadas[size_t(i)].borrada = true; }
    // The rows of budget `numPre` in the table's tree order over its range, when guardadas
    // still holds exactly them; null otherwise (the table is walked again).
    const std::vector<FilaCert> *enRango(const QString &numPre) const
    {
        if (!enOrden)
            return nullptr;
        for (const FilaCert &f : guardadas)
            if (!f.borrada && f.numpreEntero != numPre)
                return nullptr;
        return &guardadas;
    }
    // The rows of budget `numPre` (every budget when empty), with their values of `lista`:
    // read once, so that only the rows that change are visited again.
    void lee(data::Table &c, const QString &numPre, const std::vector<const char *> &lista)
    {
        std::vector<data::Field *> fields;
        for (const char *name : lista)
            fields.push_back(&c.fieldByName(QLatin1String(name)));
        const CamposCert campos(c);
        const Texto nobra(campos.nobra, fields), master(campos.master, fields), codigo(campos.codigo, fields),
            cap(campos.cap, fields), subcap(campos.subcap, fields);
        const Numero nivel(campos.nivel, fields), orden(campos.orden, fields);
        const size_t previstas = filasPrevistas(c);
        filas.reserve(previstas);
        guardadas.reserve(previstas);
        porClave.reserve(qsizetype(previstas));
        for (c.first(); !c.eof(); c.next()) {
            QString numpreEntero = campos.numpre.asString();
            QString numpre = numpreEntero.left(4);
            if (!numPre.isEmpty() && numpre != numPre)
                continue;
            std::vector<QVariant> valores;
            valores.reserve(fields.size());
            for (data::Field *fld : fields)
                valores.push_back(fld->value());
            FilaCert f{c.bookmark(),
                       nobra.lee(valores),
                       std::move(numpre),
                       master.lee(valores),
                       codigo.lee(valores),
                       cap.lee(valores),
                       subcap.lee(valores),
                       nivel.entero(valores),
                       orden.lee(valores),
                       campos.cantcert.asFloat(),
                       campos.porc.asBoolean(),
                       false,
                       std::move(valores),
                       std::move(numpreEntero)};
            const QString k = claveTexto(f.numpre, f.master, f.nivel, f.orden);
            const int i = int(filas.size());
            if (f.nivel < 9)
                porCodigo[f.numpre % QChar(0x1f) % f.codigo].push_back(i);
            guardada(f);
            filas.push_back(std::move(f));
            const qsizetype antes = porClave.size();
            int &primera = porClave[k];   // the first row with the key stays
            if (porClave.size() != antes)
                primera = i;
        }
    }
    int porClaveDe(const FilaPresupuesto &p) const { return porClave.value(claveTexto(p.numpre, p.master, p.nivel, p.orden), -1); }
    int porCodigoDe(const FilaPresupuesto &p) const
    {
        if (p.nivel >= 9)
            return -1;
        for (int i : porCodigo.value(p.numpre % QChar(0x1f) % p.codigo))
            if (filas[size_t(i)].nivel == p.nivel && !filas[size_t(i)].borrada)
                return i;
        return -1;
    }
};

using Extra = std::vector<std::pair<const char *, QVariant>>;

// The certification row, as stored, differs from what the budget row (and `extra`, CANTCERT
// or PORC) would write.
bool difiere(const FilaCert &f, const FilaPresupuesto &p, const Extra &extra)
{
    for (size_t i = 0; i < p.valores.size(); ++i)
        if (!iguales(f.valores[i], p.valores[i]))
            return true;
    for (const auto &[name, value] : extra) {
        const bool cantcert = qstrcmp(name, "CANTCERT") == 0;
        if (cantcert ? f.cantcert != value.toDouble() : f.porc != value.toBool())
            return true;
    }
    return false;
}

// Writes the fields of `lista` with the budget row's values (and `extra`): into the row the
// cursor stands on, or into a new one when `nueva`. The fields are found once for the cursor,
// not on every row written.
class Escritura {
public:
    Escritura(data::Table &c, const std::vector<const char *> &lista) : m_c(c)
    {
        m_lista.reserve(lista.size());
        for (const char *name : lista)
            m_lista.push_back(&c.fieldByName(QLatin1String(name)));
    }
    void operator()(bool nueva, const FilaPresupuesto &p, const Extra &extra = {})
    {
        if (nueva)
            m_c.append();
        else
            m_c.edit();
        try {
            for (size_t i = 0; i < m_lista.size(); ++i)
                m_lista[i]->setValue(p.valores[i]);
            for (const auto &[name, value] : extra)
                campo(name).setValue(value);
            m_c.post();
        } catch (...) {
            if (m_c.editing())
                m_c.cancel();
            throw;
        }
    }

private:
    data::Field &campo(const char *name)
    {
        for (const auto &[n, f] : m_extra)
            if (n == name || qstrcmp(n, name) == 0)
                return *f;
        data::Field *f = &m_c.fieldByName(QLatin1String(name));
        m_extra.emplace_back(name, f);
        return *f;
    }

    data::Table &m_c;
    std::vector<data::Field *> m_lista;
    std::vector<std::pair<const char *, data::Field *>> m_extra;
};

std::unique_ptr<data::Progress> progreso(const QString &titulo, const QString &texto, int maximo)
{
    auto p = data::prompt().beginProgress(titulo, maximo);
    p->setText(texto);
    return p;
}

QString textoFila(const FilaPresupuesto &p)
{
    return p.cap + QLatin1Char('.') + p.subcap + QLatin1Char('-') + p.denompre;
}

// The module's certification views see what was written.
void refrescaVistas(TDMObra &obra)
{
    for (data::Table *t : {obra.Certific, obra.CertificAux, obra.CertificCalculs, obra.PointerCertific,
                           obra.CapitulosCertific, obra.ResCert, obra.ResCertAux, obra.Medicert, obra.MedicertAux,
                           obra.DescompCert, obra.DescompCertAux, obra.TabCert})
        if (t->active() && !t->editing())
            t->refresh();
}

// Budget rows into their certification rows: roots and chapters matched by NUMPRE;CODIGO at
// the same level and kept in step (CANTCERT 1); items matched by their tree key and kept in
// step only while nothing is certified on them. Rows missing are appended. Gives the rows as
// they stand afterwards.
IndiceCert sincroniza(TDMObra &obra, const QString &numPre, Operacion op, const QString &titulo, const QString &texto)
{
    const std::vector<const char *> lista = campos(op);
    const std::vector<FilaPresupuesto> presupuesto = leePresupuesto(obra, numPre, lista);
    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    IndiceCert indice;
    indice.lee(*c, numPre, lista);

    auto progress = progreso(titulo, texto, int(presupuesto.size()));
    data::TableLockGuard lock(*c);
    Escritura escribe(*c, lista);
    for (size_t n = 0; n < presupuesto.size(); ++n) {
        const FilaPresupuesto &p = presupuesto[n];
        Extra extra;
        if (p.nivel < 9)
            extra.push_back({"CANTCERT", 1.0});
        const int i = p.nivel < 9 ? indice.porCodigoDe(p) : indice.porClaveDe(p);
        if (i < 0) {
            escribe(true, p, extra);
            FilaCert nueva = leeFilaCert(*c);
            nueva.valores = p.valores;
            indice.anade(nueva);
        } else {
            const FilaCert &f = indice.filas[size_t(i)];
            if ((p.nivel < 9 || f.cantcert == 0) && difiere(f, p, extra)) {
                c->gotoBookmark(f.marca);
                escribe(false, p, extra);
                indice.escrita(i, *c);
            }
        }
        progress->step();
        if (n + 1 < presupuesto.size())
            progress->setText(textoFila(presupuesto[n + 1]));
        progress->checkCancelled();
    }
    lock.release();
    return indice;
}

// Quantities (RESCERT) and measurement lines (MEDICERT) whose item changed its key (its
// MASTER) follow it: a row or line whose key matches no certification item any more is given
// to the one item of its budget with the same CAP and SUBCAP. Rows of an item that still
// exists are never moved, and no row moves where two items share CAP and SUBCAP. `filas`: the
// certification rows of the budget as they stand (the table is read when not given).
void reubicaDetalles(TDMObra &obra, const QString &numPre, bool mediciones, const std::vector<FilaCert> *filas = nullptr)
{
    data::Connection &con = *obra.DBObra;
    // The quantities and lines of the budget are read first: a budget holds far fewer of them
    // than items (often none), so the items are only matched against their keys, and an item
    // whose SUBCAP no quantity or line has is passed over without a key made for it.
    struct Detalle {
        uint32_t r;
        QString numpre, master, cap, subcap;
    };
    auto detalles = [&](data::RowAccess &t) {
        const int cNumpre = t.index("NUMPRE"), cMaster = t.index("MASTER"), cCap = t.index("CAP"),
                  cSubcap = t.index("SUBCAP");
        std::vector<Detalle> out;
        for (uint32_t r = 1; r <= t.count(); ++r) {
            if (!t.read(r))
                continue;
            QString numpre = t.text(cNumpre).trimmed().left(4);
            if (!numPre.isEmpty() && numpre != numPre)
                continue;
            out.push_back({r, std::move(numpre), t.text(cMaster).trimmed(), t.text(cCap).trimmed(), t.text(cSubcap).trimmed()});
        }
        return out;
    };
    data::RowAccess res(con.openStore(QStringLiteral("RESCERT.dbf")), QStringLiteral("ResCert"));
    const int rMaster = res.index("MASTER"), rNivel = res.index("NIVEL");
    const std::vector<Detalle> cantidades = detalles(res);
    std::unique_ptr<data::RowAccess> med;
    std::vector<Detalle> lineas;
    if (mediciones) {
        med = std::make_unique<data::RowAccess>(con.openStore(QStringLiteral("MEDICERT.DBF")), QStringLiteral("Medicert"));
        lineas = detalles(*med);
    }
    if (cantidades.empty() && lineas.empty())
        return;

    auto claveRes = [](const QString &numpre, const QString &master, const QString &cap, const QString &subcap) -> QString {
        return numpre % QChar(0x1f) % master % QChar(0x1f) % cap % QChar(0x1f) % subcap;
    };
    auto claveMed = [](const QString &numpre, const QString &master, const QString &subcap) -> QString {
        return numpre % QChar(0x1f) % master % QChar(0x1f) % subcap;
    };
    auto claveDestino = [](const QString &numpre, const QString &cap, const QString &subcap) -> QString {
        return numpre % QChar(0x1f) % cap % QChar(0x1f) % subcap;
    };
    // What the details look for: their own keys (found among the items or not) and the places
    // they may go to.
    QSet<QString> subcaps;
    QHash<QString, bool> buscadosRes, buscadosMed;   // key -> an item has it
    struct Destino {
        QString master;
        int nivel = 9;
        double orden = 0;
        int cuantos = 0;
    };
    QHash<QString, Destino> destinos;   // NUMPRE + CAP + SUBCAP
    for (const Detalle &d : cantidades) {
        subcaps.insert(d.subcap);
        buscadosRes.insert(claveRes(d.numpre, d.master, d.cap, d.subcap), false);
        destinos.insert(claveDestino(d.numpre, d.cap, d.subcap), {});
    }
    for (const Detalle &d : lineas) {
        subcaps.insert(d.subcap);
        buscadosMed.insert(claveMed(d.numpre, d.master, d.subcap), false);
        destinos.insert(claveDestino(d.numpre, d.cap, d.subcap), {});
    }
    // A destination is taken only where it is the one item of its CAP and SUBCAP: the order
    // of the items does not matter, and they are read in the order of the file (every row of
    // the certification, only the fields the matching needs).
    auto item = [&](const QString &numpre, const QString &master, const QString &cap, const QString &subcap, int nivel,
                    double orden) {
        if (subcap == QLatin1String("0000") || !subcaps.contains(subcap))
            return;
        if (const auto it = buscadosRes.find(claveRes(numpre, master, cap, subcap)); it != buscadosRes.end())
            *it = true;
        if (const auto it = buscadosMed.find(claveMed(numpre, master, subcap)); it != buscadosMed.end())
            *it = true;
        if (const auto it = destinos.find(claveDestino(numpre, cap, subcap)); it != destinos.end())
            *it = {master, nivel, orden, it->cuantos + 1};
    };
    if (filas) {
        for (const FilaCert &f : *filas)
            if (!f.borrada)
                item(f.numpre, f.master, f.cap, f.subcap, f.nivel, f.orden);
    } else {
        data::RowAccess cert(con.openStore(QStringLiteral("CODCERT.DBF")), QStringLiteral("Certific"));
        const int cNumpre = cert.index("NUMPRE"), cMaster = cert.index("MASTER"), cCap = cert.index("CAP"),
                  cSubcap = cert.index("SUBCAP"), cNivel = cert.index("NIVEL"), cOrden = cert.index("ORDEN");
        const uint32_t total = cert.count();
        for (uint32_t r = 1; r <= total; ++r) {
            if (!cert.read(r))
                continue;
            const QString numpre = cert.text(cNumpre).left(4);
            if (!numPre.isEmpty() && numpre != numPre)
                continue;
            item(numpre, cert.text(cMaster), cert.text(cCap), cert.text(cSubcap),
                 int(data::RoundDec(cert.number(cNivel), 0)), cert.number(cOrden));
        }
    }

    for (const Detalle &d : cantidades) {
        if (buscadosRes.value(claveRes(d.numpre, d.master, d.cap, d.subcap)))
            continue;
        const Destino to = destinos.value(claveDestino(d.numpre, d.cap, d.subcap));
        if (to.cuantos == 1 && to.master != d.master)
            res.write(d.r, {{rMaster, to.master}, {rNivel, to.nivel}});
    }
    if (!med)
        return;
    const int mMaster = med->index("MASTER"), mOrden = med->index("ORDEN");
    for (const Detalle &d : lineas) {
        if (buscadosMed.value(claveMed(d.numpre, d.master, d.subcap)))
            continue;
        const Destino to = destinos.value(claveDestino(d.numpre, d.cap, d.subcap));
        if (to.cuantos == 1 && to.master != d.master)
            med->write(d.r, {{mMaster, to.master}, {mOrden, to.orden}});
    }
}

bool hayRegistros(TDMObra &obra, const QString &numPre)
{
    // Certifications issued or saved, and quantities typed for the open one (the first
    // certification has no TABCERT row until it is saved).
    auto tab = cursor(obra, "TabCert.dbf", QStringLiteral("NUMPRE;NUMCERT"));
    tab->setRange({numPre});
    if (!tab->isEmpty())
        return true;
    auto res = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
    res->setRange({numPre});
    if (!res->isEmpty())
        return true;
    auto med = cursor(obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;CAP;SUBCAP;ORDEN"));
    med->setRange({numPre});
    return !med->isEmpty();
}

void borraTodas(data::Table &t)
{
    data::TableLockGuard lock(t);
    data::deleteRows(t);
    lock.release();
}

// Sums of the quantities per certification of a budget: by NOBRA;NUMPRE;MASTER;CAP;SUBCAP.
struct Cantidades {
    double suma = 0;
    bool porc = false;
};

// The fields of a quantity row, found once for a walk.
struct CamposRes {
    const data::Field &nobra, &numpre, &master, &cap, &subcap, &orden, &cant, &porc;
    explicit CamposRes(const data::Dataset &r)
        : nobra(r["NOBRA"]), numpre(r["NUMPRE"]), master(r["MASTER"]), cap(r["CAP"]), subcap(r["SUBCAP"]),
          orden(r["ORDEN"]), cant(r["CANT"]), porc(r["PORC"])
    {
    }
    QString clave() const
    {
        return claveCantidades(nobra.asString(), numpre.asString(), master.asString(), cap.asString(),
                               subcap.asString());
    }
};

QHash<QString, Cantidades> leeCantidades(TDMObra &obra, const QString &numPre)
{
    QHash<QString, Cantidades> out;
    auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
    r->setRange({numPre});
    const CamposRes k(*r);
    for (r->first(); !r->eof(); r->next()) {
        Cantidades &c = out[k.clave()];
        c.suma += k.cant.asFloat();
        c.porc = c.porc || k.porc.asBoolean();
    }
    return out;
}

// RESCERT rows of each certification row of the budget take its ORDEN and PORC; the row's
// CANTCERT is their sum (items only when `soloPartidas`). Read once, written where they differ.
// `leidas`: the certification rows of the budget as they stand, in tree order (the table is
// walked when not given).
void ajustaCantidades(TDMObra &obra, const QString &numPre, bool soloPartidas, const std::vector<FilaCert> *leidas = nullptr)
{
    struct FilaRes {
        data::Bookmark marca;
        double orden, cant;
        bool porc;
    };
    QHash<QString, std::vector<FilaRes>> cantidades;
    auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
    r->setRange({numPre});
    const CamposRes k(*r);
    for (r->first(); !r->eof(); r->next())
        cantidades[k.clave()].push_back({r->bookmark(), k.orden.asFloat(), k.cant.asFloat(), k.porc.asBoolean()});

    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    c->setRange({numPre});
    std::vector<FilaCert> propias;
    std::vector<const FilaCert *> filas;
    if (leidas) {
        filas.reserve(leidas->size());
        for (const FilaCert &f : *leidas)
            if (!f.borrada && (!soloPartidas || f.nivel == 9))
                filas.push_back(&f);
    } else {
        propias.reserve(filasPrevistas(*c));
        const CamposCert campos(*c);
        for (c->first(); !c->eof(); c->next())
            if (!soloPartidas || campos.nivel.asInteger() == 9)
                propias.push_back(leeFilaCert(*c, campos));
        filas.reserve(propias.size());
        for (const FilaCert &f : propias)
            filas.push_back(&f);
    }

    data::TableLockGuard lockC(*c);
    data::TableLockGuard lockR(*r);
    for (const FilaCert *fila : filas) {
        const FilaCert &f = *fila;
        double suma = 0;
        static const std::vector<FilaRes> kNinguna;
        const auto it = cantidades.constFind(claveCantidades(f.nobra, f.numpre, f.master, f.cap, f.subcap));
        const std::vector<FilaRes> &delItem = it != cantidades.constEnd() ? *it : kNinguna;
        for (const FilaRes &e : delItem) {
            suma += e.cant;
            if (e.orden == f.orden && e.porc == f.porc)
                continue;
            r->gotoBookmark(e.marca);
            r->edit();
            (*r)["ORDEN"].setValue(f.orden);
            (*r)["PORC"].setValue(f.porc);
            r->post();
        }
        if (suma != f.cantcert) {
            c->gotoBookmark(f.marca);
            c->edit();
            (*c)["CANTCERT"].setValue(suma);
            c->post();
        }
    }
    lockR.release();
    lockC.release();
}

// Works card and closing concepts of a budget applied to `neto`, as every total of a budget.
double conCargos(TDMObra &obra, const QString &numPre, double neto)
{
    const QString nobra = codigoObra(obra);
    double benind = 0;
    bool benPto = false;
    {
        auto f = cursor(obra, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
        if (f->findKey({nobra, numPre})) {
            benind = (*f)["BENIND"].asFloat();
            benPto = f->fieldByName(QStringLiteral("BENPTO")).asBoolean();
        }
    }
    auto k = cursor(obra, "CONCEPT.DBF", QStringLiteral("OBRA;NUMPRE;ORDEN"));
    return works::AplicaConceptosCierre(neto, benind, benPto, works::LeeConceptosCierre(*k, nobra, numPre)).total;
}

} // namespace

// --- Refresh -------------------------------------------------------------------------------------

bool ConstruyeCertificacion(TDMObra &obra)
{
    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    if (!c->isEmpty())
        return false;
    // UD is not copied here: the refresh brings it.
    static const char *const kPrimera[] = {"NOBRA", "NUMPRE", "DENOMPRE", "CAP", "SUBCAP", "NIVEL", "DESC1", "PREMAT", "PREMOB",
                                           "PREOFI", "MEDAUX", "MASTER", "ORDEN", "CODIGO", "ESTAT", "VER", "BENIND"};
    const std::vector<const char *> lista(std::begin(kPrimera), std::end(kPrimera));
    const std::vector<FilaPresupuesto> presupuesto = leePresupuesto(obra, QString(), lista);
    if (presupuesto.empty())
        return false;
    auto progress = progreso(QStringLiteral("Actualización de Certificaciones"), QStringLiteral("Actualizando certificaciones..."),
                             int(presupuesto.size()));
    data::TableLockGuard lock(*c);
    Escritura escribe(*c, lista);
    for (const FilaPresupuesto &p : presupuesto) {
        Extra extra;
        if (p.nivel < 9)
            extra.push_back({"CANTCERT", 1.0});
        escribe(true, p, extra);
        progress->step();
        progress->checkCancelled();
    }
    lock.release();
    refrescaVistas(obra);
    return true;
}

bool CompletaRaicesCertificacion(TDMObra &obra)
{
    auto raices = [&](const char *tabla) {
        QSet<QString> out;
        auto t = cursor(obra, tabla, kOrdenArbol);
        for (t->first(); !t->eof(); t->next())
            if ((*t)["NIVEL"].asInteger() == 0)
                out.insert((*t)["NUMPRE"].asString().trimmed().left(4));
        return out;
    };
    const QSet<QString> certificadas = raices("CODCERT.DBF");
    QStringList faltan;
    for (const QString &numpre : raices("CODPRE.DBF"))
        if (!numpre.isEmpty() && !certificadas.contains(numpre))
            faltan << numpre;
    faltan.sort();
    for (const QString &numpre : faltan)
        ActualizaArbol(obra, numpre);
    return !faltan.isEmpty();
}

void ActualizaArbol(TDMObra &obra, const QString &numPre)
{
    const QString numpre = numPre.left(4);
    const IndiceCert indice = sincroniza(obra, numpre, Operacion::Refresco, QStringLiteral("Actualización de Certificaciones"),
                                         QStringLiteral("Actualizando certificaciones..."));
    reubicaDetalles(obra, numpre, true, &indice.guardadas);
    refrescaVistas(obra);
}

bool ActualizaArbolPregunta(TDMObra &obra, const QString &numPreSeleccionado)
{
    const data::Answer a = data::prompt().ask(
        QStringLiteral("¿ Desea actualizar sólo la obra seleccionada ?\r\n(Si = Solo Obra / No = Todas las obras)"),
        data::Buttons::YesNoCancel, data::caption::Aviso);
    if (a == data::Answer::Cancel)
        return false;
    ActualizaArbol(obra, a == data::Answer::Yes ? numPreSeleccionado : QString());
    return true;
}

// --- Restart -------------------------------------------------------------------------------------

bool ReiniciaCertificacion(TDMObra &obra, const QString &numPre)
{
    const QString numpre = numPre.left(4);
    if (numpre.isEmpty())
        return false;
    // Asked whatever the budget holds: quantities typed for a certification not yet saved have
    // no TABCERT row, and would go unasked otherwise.
    const bool borrar = data::prompt().confirm(QStringLiteral("¿ Desea Reiniciar la Certificación ?"));
    if (borrar) {
        auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
        c->setRange({numpre});
        auto progress = progreso(QStringLiteral("Borrando Certificación ") + numpre + QStringLiteral("..."), QString(),
                                 c->recordCount());
        {
            auto m = cursor(obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;CAP;SUBCAP;ORDEN"));
            m->setRange({numpre});
            borraTodas(*m);
            auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
            r->setRange({numpre});
            borraTodas(*r);
        }
        // The decomposition lines of the items that exist only in the certification; the
        // budget's items keep theirs (they are the budget's own).
        {
            auto l = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
            data::TableLockGuard lock(*l);
            data::Table &p = CertificacionCursores::de(obra).presupuesto();
            p.cancelRange();
            for (c->first(); !c->eof(); c->next()) {
                progress->setText(QStringLiteral("Partida ") + (*c)["DENOMPRE"].asString());
                progress->step();
                if ((*c)["NIVEL"].asInteger() != 9
                    || p.lookup(kOrdenArbol, claveArbol(*c), QStringLiteral("NUMPRE")).isValid())
                    continue;
                l->setRange({(*c)["NOBRA"].asString(), (*c)["NUMPRE"].asString(), (*c)["MASTER"].asString(),
                             (*c)["SUBCAP"].asString()});
                data::deleteRows(*l);
            }
            lock.release();
        }
        borraTodas(*c);
    }
    sincroniza(obra, numpre, Operacion::Reinicio, QStringLiteral("Reestructurando certificación..."), QString());

    // Rows without a chapter or parent cannot be placed in the tree.
    {
        auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
        c->setRange({numpre});
        c->setFilterCallback(
            [](data::Dataset &ds) { return ds["CAP"].asString().isEmpty() || ds["MASTER"].asString().isEmpty(); });
        c->setFiltered(true);
        borraTodas(*c);
    }
    reubicaDetalles(obra, numpre, false);
    refrescaVistas(obra);
    return borrar;
}

// --- Recalculation -------------------------------------------------------------------------------

bool RecalculaCertificacion(TDMObra &obra, const QString &numPre)
{
    const QString numpre = numPre.left(4);
    if (numpre.isEmpty())
        return false;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al recálculo de la certificación ?")))
        return false;
    const bool conservar = hayRegistros(obra, numpre);

    const std::vector<const char *> lista = campos(Operacion::Recalculo);
    const std::vector<FilaPresupuesto> presupuesto = leePresupuesto(obra, numpre, lista);
    const QHash<QString, Cantidades> cantidades = leeCantidades(obra, numpre);
    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    IndiceCert indice;
    indice.lee(*c, numpre, lista);

    // Every budget row is written over its certification row (appended when missing) with
    // the quantity its certifications add up to; chapters have none, and carry 0.
    std::vector<bool> usada(indice.filas.size(), false);
    // By the first certification row of each tree key: whether a budget row has that key.
    std::vector<bool> enPresupuesto(indice.filas.size(), false);
    data::TableLockGuard lock(*c);
    Escritura escribe(*c, lista);
    Extra extra{{"CANTCERT", 0.0}, {"PORC", false}};   // one for every row, its values set per row
    for (const FilaPresupuesto &p : presupuesto) {
        const Cantidades cant = cantidades.value(claveCantidades(p.nobra, p.numpre, p.master, p.cap, p.subcap));
        extra[0].second = cant.suma;
        extra[1].second = cant.porc;
        const int i = indice.porClave.value(claveTexto(p.numpre, p.master, p.nivel, p.orden), -1);
        if (i >= 0)
            enPresupuesto[size_t(i)] = true;
        if (i >= 0 && !usada[size_t(i)]) {
            usada[size_t(i)] = true;
            if (difiere(indice.filas[size_t(i)], p, extra)) {
                c->gotoBookmark(indice.filas[size_t(i)].marca);
                escribe(false, p, extra);
                indice.escrita(i, *c);
            }
        } else {
            escribe(true, p, extra);
            indice.enOrden = false;
        }
    }
    // Rows left over: a second row of a budget key goes; a row that exists only in the
    // certification stays while the budget has certifications or quantities.
    for (size_t i = 0; i < indice.filas.size(); ++i) {
        if (usada[i])
            continue;
        const FilaCert &f = indice.filas[i];
        if (conservar) {
            const int primera = indice.porClave.value(claveTexto(f.numpre, f.master, f.nivel, f.orden), -1);
            if (primera < 0 || !enPresupuesto[size_t(primera)])
                continue;
        }
        c->gotoBookmark(f.marca);
        c->deleteRecord();
        indice.borrada(int(i));
    }
    lock.release();
    if (conservar)
        ajustaCantidades(obra, numpre, false, indice.enRango(numpre));
    refrescaVistas(obra);
    return true;
}

// --- Texts update --------------------------------------------------------------------------------

bool ActualizaTextos(TDMObra &obra, const QString &numPre)
{
    const QString numpre = numPre.left(4);
    if (numpre.isEmpty())
        return false;
    if (!data::prompt().confirm(
            QStringLiteral("¿ Desea actualizar los textos de la certificación con los del \r\npresupuesto ?")))
        return false;
    const std::vector<const char *> lista = campos(Operacion::Textos);
    const std::vector<FilaPresupuesto> presupuesto = leePresupuesto(obra, numpre, lista);
    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    IndiceCert indice;
    indice.lee(*c, numpre, lista);
    data::TableLockGuard lock(*c);
    Escritura escribe(*c, lista);
    for (const FilaPresupuesto &p : presupuesto) {
        const int i = indice.porClaveDe(p);
        if (i < 0)
            continue;
        Extra extra;
        if (p.nivel < 9)
            extra.push_back({"CANTCERT", 1.0});
        if (!difiere(indice.filas[size_t(i)], p, extra))
            continue;
        c->gotoBookmark(indice.filas[size_t(i)].marca);
        escribe(false, p, extra);
        indice.escrita(i, *c);
    }
    lock.release();
    ajustaCantidades(obra, numpre, true, indice.enRango(numpre));
    refrescaVistas(obra);
    return true;
}

// --- Item refresh --------------------------------------------------------------------------------

bool ActualizaPartida(TDMObra &obra)
{
    data::Table &c = *obra.Certific;
    if (!c.active() || c.isEmpty() || c["SUBCAP"].asString() == QLatin1String("0000"))
        return false;
    auto p = cursor(obra, "CODPRE.DBF", kOrdenArbol);
    if (!p->findKey(claveArbol(c)))
        return false;
    const std::vector<const char *> lista = campos(Operacion::Partida);
    if (!c.editing())
        c.edit();
    try {
        for (const char *f : lista)
            c[f].setValue((*p)[f].value());
        c.post();
    } catch (...) {
        if (c.editing())
            c.cancel();
        throw;
    }
    return true;
}

// --- Amount of one certification -----------------------------------------------------------------

ImporteCertificacion CalculaImporteCertificacion(TDMObra &obra, const QString &numPre, int numCert)
{
    const QString numpre = numPre.left(4);
    const int d = obra.DecPrecio;
    // Sale price of every item of the budget, by the key its quantities carry.
    QHash<QString, double> precios;
    {
        auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
        c->setRange({numpre});
        for (c->first(); !c->eof(); c->next())
            if ((*c)["NIVEL"].asInteger() == 9)
                precios.insert((*c)["NOBRA"].asString() + QChar(0x1f) + claveTexto(*c),
                               works::PrecioUnitarioVenta((*c)["PREMOB"].asFloat(), (*c)["MEDAUX"].asFloat(),
                                                          (*c)["BENIND"].asFloat(), d));
    }
    ImporteCertificacion out;
    {
        auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
        r->setRange({numpre});
        for (r->first(); !r->eof(); r->next()) {
            const int n = (*r)["NUMCERT"].asInteger();
            if (n > numCert)
                continue;
            const auto it = precios.constFind((*r)["NOBRA"].asString() + QChar(0x1f) + claveTexto(*r));
            if (it == precios.constEnd())
                continue;
            const double importe = data::RoundDec((*r)["CANT"].asFloat() * *it, d);
            out.netoOrigen += importe;
            if (n == numCert)
                out.neto += importe;
        }
    }
    out.importe = conCargos(obra, numpre, out.neto);
    double anterior = 0;
    {
        auto t = cursor(obra, "TabCert.dbf", QStringLiteral("NUMPRE;NUMCERT"));
        t->setRange({numpre});
        for (t->first(); !t->eof(); t->next())
            if ((*t)["NUMCERT"].asInteger() < numCert)
                anterior = (*t)["TOTACUM"].asFloat();
    }
    out.totacum = anterior + out.importe;
    return out;
}

bool RecalculaImporteCertificacion(TDMObra &obra, const QString &numPre, int numCert)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea recalcular el importe de la certificación ?")))
        return false;
    const ImporteCertificacion imp = CalculaImporteCertificacion(obra, numPre, numCert);
    if (data::RoundDec(imp.importe, 2) == 0)
        return false;
    data::Table &t = *obra.TabCert;
    if (!t.active())
        t.open();
    if (!t.editing() || t["NUMCERT"].asInteger() != numCert || t["NUMPRE"].asString() != numPre.left(4)) {
        t.checkBrowseMode();
        if (!t.locate(QStringLiteral("NUMPRE;NUMCERT"), {numPre.left(4), numCert}))
            return false;
        t.edit();
    }
    // NETO is the net to origin, as the preparation of a certification stores it and as the
    // issue reads it (this certification's invoice bills NETO less the previous NETO).
    t["NETO"].setValue(data::RoundDec(imp.netoOrigen, 2));
    t["IMPORT"].setValue(data::RoundDec(imp.importe, 2));
    t["TOTACUM"].setValue(data::RoundDec(imp.totacum, 2));
    return true;
}

} // namespace certifications
