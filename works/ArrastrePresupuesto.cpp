// Budget rows moved with the mouse. The grids only change order numbers, through the module's
// own datasets so that the budget and line rules run; the tree re-keys whole rows and what
// hangs from them (measurement and decomposition lines, the certification mirror, the
// chapter's note, the budget's code list) through cursors of their own, as bulk work.

#include "works/ArrastrePresupuesto.h"

#include "core/PimbrelText.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

const QString kOrden = QLatin1String(works::presup::kOrdenArbol);
const QString kLineas = QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");

// Fields a certification mirror row copies from its budget row.
const char *const kCamposEspejo[] = {"NOBRA", "NUMPRE", "DENOMPRE", "UD",     "CAP",    "SUBCAP",
                                     "NIVEL", "ORDEN",  "CODIGO",   "DESC1",  "PREMAT", "PREMOB",
                                     "PREOFI", "MEDAUX", "BENIND",  "MASTER", "ESTAT",  "VER"};

// Codes are compared as the user sees them.

double redondeaOrden(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

// --- Order numbers -----------------------------------------------------------------------------

struct Hermano {
    data::Bookmark fila = 0;
    double orden = 0;
};

// Puts `movido` (order `ordenMovido`) just before `destino` among `grupo` (the other siblings,
// in their order); `escribe` stores one order number. False when nothing had to change.
bool colocaAntes(const std::vector<Hermano> &grupo, data::Bookmark movido, double ordenMovido, data::Bookmark destino,
                 const std::function<void(data::Bookmark, double)> &escribe)
{
    const auto it = std::find_if(grupo.begin(), grupo.end(), [destino](const Hermano &h) { return h.fila == destino; });
    if (it == grupo.end())
        return false;
    const size_t i = size_t(it - grupo.begin());
    const double objetivo = it->orden;
    const double previo = i > 0 ? grupo[i - 1].orden : -std::numeric_limits<double>::infinity();
    if (ordenMovido < objetivo && ordenMovido > previo)
        return false;   // already in that place

    std::vector<double> ordenes;
    for (const Hermano &h : grupo)
        ordenes.push_back(h.orden);
    if (const std::optional<double> v = works::OrdenAntesDe(ordenes, objetivo)) {
        escribe(movido, *v);
        return true;
    }
    // No room left between the two: the siblings are numbered again in their new order.
    // First out of the way (negative numbers), so that no two rows share a number meanwhile.
    std::vector<data::Bookmark> nuevo;
    for (const Hermano &h : grupo)
        nuevo.push_back(h.fila);
    nuevo.insert(nuevo.begin() + std::ptrdiff_t(i), movido);
    for (size_t k = 0; k < nuevo.size(); ++k)
        escribe(nuevo[k], -double(k + 1));
    for (size_t k = 0; k < nuevo.size(); ++k)
        escribe(nuevo[k], double(k + 1) * 10);
    return true;
}

// --- Budget rows ---------------------------------------------------------------------------------

struct Fila {
    data::Bookmark recno = 0;
    QString nobra, numpre, master, codigo, cap, subcap;
    int nivel = 0;
    double orden = 0;
};

Fila leeFila(data::Dataset &t)
{
    Fila f;
    f.recno = t.recNo();
    f.nobra = t["NOBRA"].asString();
    f.numpre = t["NUMPRE"].asString().trimmed();
    f.master = t["MASTER"].asString().trimmed();
    f.codigo = t["CODIGO"].asString().trimmed();
    f.cap = t["CAP"].asString().trimmed();
    f.subcap = t["SUBCAP"].asString().trimmed();
    f.nivel = t.fieldByName(QStringLiteral("NIVEL")).asInteger();
    f.orden = t["ORDEN"].asFloat();
    return f;
}

std::vector<Fila> filasDe(data::Table &t, const QString &numpre)
{
    t.cancelRange();
    t.setFiltered(false);
    t.setIndexFieldNames(kOrden);
    t.setRange({numpre});
    std::vector<Fila> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(leeFila(t));
    t.cancelRange();
    return out;
}

void compruebaAbierto(TDMObra &dm, const QString &numPre)
{
    if (!dm.EstadoCierre(numPre).isEmpty())
        throw data::DataError(QStringLiteral("No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto ") +
                              numPre.trimmed());
}

bool certificado(TDMObra &dm, const QString &numPre)
{
    data::Table t(*dm.DBObra, QStringLiteral("TabCert.dbf"));
    t.setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
    t.open();
    return t.findKey({numPre});
}

// The order a row keeps where it lands, unless a sibling of its level has it: then after
// the last one.
double ordenLibre(const std::vector<Fila> &filas, const QSet<data::Bookmark> &fuera, const QString &master, int nivel,
                  double deseado)
{
    double mayor = 0;
    bool ocupado = false;
    for (const Fila &f : filas) {
        if (fuera.contains(f.recno) || f.master != master || f.nivel != nivel)
            continue;
        mayor = std::max(mayor, f.orden);
        ocupado = ocupado || f.orden == deseado;
    }
    return ocupado ? std::nearbyint(mayor) + 10 : deseado;
}

// The item number an item keeps under its new chapter, unless another item there has it:
// then the one after the highest, skipping numbers in use.
QString subcapLibre(const std::vector<Fila> &filas, const QSet<data::Bookmark> &fuera, const QString &master,
                    const QString &deseado)
{
    QSet<QString> usados;
    QSet<int> numeros;
    int mayor = 0;
    for (const Fila &f : filas) {
        if (fuera.contains(f.recno) || f.master != master || f.nivel != 9)
            continue;
        usados.insert(f.subcap);
        bool ok = false;
        const int n = f.subcap.toInt(&ok);
        if (ok) {
            numeros.insert(n);
            mayor = std::max(mayor, n);
        }
    }
    if (!deseado.isEmpty() && !usados.contains(deseado))
        return deseado;
    int u = mayor + 1;
    while (numeros.contains(u))
        ++u;
    return core::PadZeros(QString::number(u), 4);
}

// One row's keys before and after a move.
struct Cambio {
    Fila antes, despues;
};

QVariantList claveLineas(const Fila &f)
{
    return {f.nobra, f.numpre, f.master, f.subcap};
}

QVariantList claveArbol(const Fila &f)
{
    return {f.numpre, f.master, f.nivel, f.orden};
}

void escribeClaves(data::Dataset &t, const Fila &f)
{
    t["NUMPRE"].setValue(f.numpre);
    t["MASTER"].setValue(f.master);
    t["CODIGO"].setValue(f.codigo);
    t["CAP"].setValue(f.cap);
    t["SUBCAP"].setValue(f.subcap);
    t["NIVEL"].setValue(f.nivel);
    t["ORDEN"].setValue(f.orden);
}

// Appends to `destino` a copy of the current row of `origen` (the same table's fields).
void copiaFila(data::Dataset &origen, data::Dataset &destino)
{
    QVariantList valores;
    QStringList nombres;
    for (const auto &f : origen.fields()) {
        if (f->isCalculated() || !destino.findField(f->fieldName()))
            continue;
        nombres << f->fieldName();
        valores << f->value();
    }
    destino.append();
    for (qsizetype i = 0; i < nombres.size(); ++i)
        destino.fieldByName(nombres[i]).setValue(valores[i]);
}

// Writes the changes of keys: the rows themselves (or copies of them), their lines, their
// mirrors. Every row to touch is found first, by its keys as they were, and written after.
// Returns the new record of each row, in the order of `cambios`.
std::vector<data::Bookmark> aplica(TDMObra &dm, const std::vector<Cambio> &cambios, bool copia)
{
    data::Connection &db = *dm.DBObra;
    struct Lineas {
        std::vector<data::Bookmark> med, desc;
    };
    std::vector<Lineas> lineas(cambios.size());
    std::vector<data::Bookmark> espejos(cambios.size(), 0);
    data::Table med(db, QStringLiteral("MEDIC.DBF"));
    data::Table desc(db, QStringLiteral("DESCOMP.dbf"));
    data::Table espejo(db, QStringLiteral("CODCERT.dbf"));
    for (data::Table *t : {&med, &desc})
        t->setIndexFieldNames(kLineas);
    espejo.setIndexFieldNames(kOrden);
    med.open();
    desc.open();
    espejo.open();
    for (size_t i = 0; i < cambios.size(); ++i) {
        const Fila &a = cambios[i].antes;
        if (a.nivel == 9) {
            for (auto [t, out] : {std::pair{&med, &lineas[i].med}, std::pair{&desc, &lineas[i].desc}}) {
                t->setRange(claveLineas(a));
                for (t->first(); !t->eof(); t->next())
                    out->push_back(t->recNo());
            }
        }
        if (!copia && espejo.findKey(claveArbol(a)))
            espejos[i] = espejo.recNo();
    }
    med.cancelRange();
    desc.cancelRange();

    data::Table filas(db, QStringLiteral("CODPRE.DBF"));
    data::Table nuevas(db, QStringLiteral("CODPRE.DBF"));
    filas.open();
    nuevas.open();
    std::vector<data::Bookmark> resultado;
    for (size_t i = 0; i < cambios.size(); ++i) {
        const Fila &a = cambios[i].antes, &d = cambios[i].despues;
        filas.gotoBookmark(a.recno);
        data::Table &fila = copia ? nuevas : filas;
        if (copia)
            copiaFila(filas, nuevas);
        else
            filas.edit();
        escribeClaves(fila, d);
        fila.post();
        resultado.push_back(fila.recNo());

        // The lines follow their item: moved, or copied with the copy.
        for (auto [t, recnos] : {std::pair{&med, &lineas[i].med}, std::pair{&desc, &lineas[i].desc}}) {
            data::Table otra(db, t->tableName());
            if (copia)
                otra.open();
            for (data::Bookmark b : *recnos) {
                t->gotoBookmark(b);
                data::Table &l = copia ? otra : *t;
                if (copia)
                    copiaFila(*t, otra);
                else
                    t->edit();
                l["NUMPRE"].setValue(d.numpre);
                l["MASTER"].setValue(d.master);
                l["SUBCAP"].setValue(d.subcap);
                l.post();
            }
        }

        // The mirror row: its keys follow (and whatever it certified stays with it); a row
        // without one gets one.
        if (espejos[i]) {
            espejo.gotoBookmark(espejos[i]);
            espejo.edit();
        } else {
            espejo.append();
        }
        for (const char *name : kCamposEspejo)
            if (espejo.findField(QLatin1String(name)) && fila.findField(QLatin1String(name)))
                espejo[name].setValue(fila[name].value());
        espejo.post();
    }
    return resultado;
}

// A budget's code list (TOTALES.DBF) holds the codes its items and lines use: rows reaching
// another budget bring theirs, and the quantities are counted again on both sides.
void llevaCodigos(TDMObra &dm, const std::vector<Cambio> &cambios, const QString &origen, const QString &destino,
                  bool copia)
{
    if (origen == destino)
        return;
    data::Connection &db = *dm.DBObra;
    QSet<QString> items, recursos;
    data::Table filas(db, QStringLiteral("CODPRE.DBF"));
    data::Table desc(db, QStringLiteral("DESCOMP.dbf"));
    filas.open();
    desc.setIndexFieldNames(kLineas);
    desc.open();
    for (const Cambio &c : cambios) {
        if (c.despues.nivel != 9)
            continue;
        filas.gotoBookmark(c.antes.recno);
        const QString codigo = filas["CODIGO"].asString();
        if (!codigo.trimmed().isEmpty())
            items.insert(codigo);
        desc.setRange(claveLineas(c.despues));
        for (desc.first(); !desc.eof(); desc.next())
            if (!desc["CODIGO"].asString().trimmed().isEmpty())
                recursos.insert(desc["CODIGO"].asString());
    }
    data::Table tot(db, QStringLiteral("TOTALES.DBF"));
    data::Table nueva(db, QStringLiteral("TOTALES.DBF"));
    tot.setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
    tot.open();
    nueva.open();
    for (const QString &codigo : items + recursos) {
        if (tot.findKey({destino, codigo}) || !tot.findKey({origen, codigo}))
            continue;
        copiaFila(tot, nueva);
        nueva["NUMPRE"].setValue(destino);
        nueva.post();
    }
    for (const QString &codigo : recursos) {
        dm.RecalculaCantidadTotales(destino, codigo);
        if (!copia)
            dm.RecalculaCantidadTotales(origen, codigo);
    }
}

// The note of a first-level chapter is keyed by its chapter number: it goes where the chapter
// goes, unless a note is already there.
void llevaNota(TDMObra &dm, const Fila &antes, const Fila &despues)
{
    if (antes.nivel != 1 || despues.nivel != 1 || (antes.numpre == despues.numpre && antes.cap == despues.cap))
        return;
    data::Table notas(*dm.DBObra, QStringLiteral("NotaPre.dbf"));
    notas.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    notas.open();
    const QString nobra = antes.nobra;
    if (notas.findKey({nobra, despues.numpre, despues.cap, QStringLiteral("0000")}))
        return;
    if (!notas.findKey({nobra, antes.numpre, antes.cap, QStringLiteral("0000")}))
        return;
    notas.edit();
    notas["NUMPRE"].setValue(despues.numpre);
    notas["CAP"].setValue(despues.cap);
    notas.post();
}

void refrescaModulo(TDMObra &dm)
{
    for (data::Table *t : {dm.Presup, dm.PresupAux, dm.PresupCalculs, dm.PointerPresup, dm.CapitulosPresup, dm.Medicion,
                           dm.MedicionAux, dm.Descompuesto, dm.DescompuestoAux, dm.Totales, dm.Notas, dm.Certific,
                           dm.CertificAux, dm.CertificCalculs, dm.PointerCertific})
        if (t && t->active())
            t->refresh();
}

void rehusa(const QString &texto)
{
    data::prompt().error(texto, data::caption::Error);
}

works::ResultadoArrastre muevePartida(TDMObra &dm, data::Table &t, const Fila &o, const Fila &d)
{
    works::ResultadoArrastre r;
    // Its own chapter: the budget stays as it was.
    if (o.master == d.codigo)
        return r;
    compruebaAbierto(dm, o.numpre);
    if (certificado(dm, o.numpre)) {
        data::prompt().error(QStringLiteral("No pueden moverse elementos de un presupuesto certificado"),
                             data::caption::ErrorDatos);
        return r;
    }
    const std::vector<Fila> filas = filasDe(t, o.numpre);
    const QSet<data::Bookmark> fuera{o.recno};
    Fila n = o;
    n.master = d.codigo;
    n.cap = d.cap;
    n.nivel = 9;
    n.subcap = subcapLibre(filas, fuera, n.master, o.subcap);
    n.orden = ordenLibre(filas, fuera, n.master, 9, o.orden);
    aplica(dm, {{o, n}}, false);
    refrescaModulo(dm);
    return {works::Arrastre::Movido, o.recno, o.numpre};
}

works::ResultadoArrastre copiaPartida(TDMObra &dm, data::Table &t, const Fila &o, const Fila &d)
{
    compruebaAbierto(dm, d.numpre);
    const std::vector<Fila> filas = filasDe(t, d.numpre);
    // Under the chapter it was dropped on, with a number and an order free there.
    Fila n = o;
    n.numpre = d.numpre;
    n.master = d.codigo;
    n.cap = d.cap;
    n.nivel = 9;
    n.subcap = subcapLibre(filas, {}, n.master, o.subcap);
    n.orden = ordenLibre(filas, {}, n.master, 9, o.orden);
    const std::vector<Cambio> cambios{{o, n}};
    const std::vector<data::Bookmark> nuevas = aplica(dm, cambios, true);
    llevaCodigos(dm, cambios, o.numpre, d.numpre, true);
    refrescaModulo(dm);
    return {works::Arrastre::Copiado, nuevas.front(), d.numpre};
}

works::ResultadoArrastre mueveCapitulo(TDMObra &dm, data::Table &t, const Fila &o, const Fila &d)
{
    works::ResultadoArrastre r;
    const QString origen = o.numpre, destino = d.numpre;
    const std::vector<Fila> filasOrigen = filasDe(t, origen);
    const std::vector<Fila> filasDestino = origen == destino ? filasOrigen : filasDe(t, destino);

    // The branch: the chapter and every row below it, parents before their children.
    std::vector<Fila> rama{o};
    QSet<data::Bookmark> enRama{o.recno};
    for (size_t k = 0; k < rama.size(); ++k) {
        const Fila padre = rama[k];
        if (padre.nivel >= 9)
            continue;
        for (const Fila &f : filasOrigen)
            if (f.master == padre.codigo && f.nivel > padre.nivel && !enRama.contains(f.recno)) {
                rama.push_back(f);
                enRama.insert(f.recno);
            }
    }
    if (origen == destino && enRama.contains(d.recno)) {
        rehusa(QStringLiteral("No se puede mover un capítulo dentro de sí mismo"));
        return r;
    }
    // Dropped on its own parent: it is where it was.
    if (origen == destino && ((d.nivel == 0 && o.nivel == 1) || (d.nivel > 0 && o.master == d.codigo && o.nivel == d.nivel + 1)))
        return r;
    const int nivelNuevo = d.nivel == 0 ? 1 : d.nivel + 1;
    int hondo = o.nivel;
    for (const Fila &f : rama)
        if (f.nivel < 9)
            hondo = std::max(hondo, f.nivel);
    if (hondo - o.nivel + nivelNuevo > 8) {
        rehusa(QStringLiteral("No se puede mover el capítulo ahí: el presupuesto no admite más de 8 niveles de capítulos"));
        return r;
    }
    compruebaAbierto(dm, origen);
    if (destino != origen)
        compruebaAbierto(dm, destino);
    if (certificado(dm, origen)) {
        data::prompt().error(QStringLiteral("No pueden moverse elementos de un presupuesto certificado"),
                             data::caption::ErrorDatos);
        return r;
    }

    // Codes in use where the branch lands (the branch's own do not count: they change).
    QSet<QString> ocupados{QStringLiteral("00")};
    for (const Fila &f : filasDestino) {
        if (enRama.contains(f.recno))
            continue;
        if (f.nivel < 9)
            ocupados.insert(f.codigo);
        ocupados.insert(f.master);
    }
    auto libre = [&ocupados](const QString &c) { return !c.isEmpty() && !ocupados.contains(c); };

    QString codigo;
    if (d.nivel == 0) {
        // The chapter's own former code counts as taken.
        for (int n = 1; n < 1000 && codigo.isEmpty(); ++n) {
            const QString c = core::PadZeros(QString::number(n), 2);
            if (libre(c) && c != o.codigo)
                codigo = c;
        }
    } else {
        int hijos = 0;
        for (const Fila &f : filasDestino)
            if (f.master == d.codigo && f.nivel > d.nivel)
                ++hijos;
        for (int n = hijos + 1; n < 1000 && codigo.isEmpty(); ++n) {
            const QString c = d.codigo + QLatin1Char('.') + core::PadZeros(QString::number(n), 3);
            if (libre(c))
                codigo = c;
        }
    }
    if (codigo.isEmpty()) {
        rehusa(QStringLiteral("No quedan códigos de capítulo libres en el destino"));
        return r;
    }

    // New keys for the branch, parents first: a sub-chapter's code keeps its tail under the
    // new code when it was built from the old one, else it keeps its own code while free.
    QHash<QString, QString> codigoNuevo, capNuevo;
    std::vector<Cambio> cambios;
    const int salto = nivelNuevo - o.nivel;
    for (const Fila &f : rama) {
        Fila n = f;
        n.numpre = destino;
        if (f.recno == o.recno) {
            n.codigo = codigo;
            n.master = d.nivel == 0 ? QStringLiteral("00") : d.codigo;
            n.nivel = nivelNuevo;
            n.orden = ordenLibre(filasDestino, enRama, n.master, n.nivel, o.orden);
        } else if (f.nivel < 9) {
            n.master = codigoNuevo.value(f.master);
            n.nivel = f.nivel + salto;
            QString c = f.codigo.startsWith(o.codigo) ? codigo + f.codigo.mid(o.codigo.size()) : f.codigo;
            for (int k = 1; !libre(c) && k < 1000; ++k)
                c = n.master + QLatin1Char('.') + core::PadZeros(QString::number(k), 3);
            n.codigo = c;
        } else {
            n.master = codigoNuevo.value(f.master);
        }
        if (n.codigo.size() > 15 || n.master.size() > 15) {
            rehusa(QStringLiteral("No se puede mover el capítulo ahí: sus códigos no caben en el destino"));
            return r;
        }
        if (f.nivel < 9) {
            ocupados.insert(n.codigo);
            codigoNuevo.insert(f.codigo, n.codigo);
            // A first-level chapter's number is its code; deeper ones carry the parent's cut.
            n.cap = n.nivel == 1 ? n.codigo : n.master.left(3);
            capNuevo.insert(f.codigo, n.cap);
        } else {
            n.cap = capNuevo.value(f.master, n.cap);
        }
        cambios.push_back({f, n});
    }

    aplica(dm, cambios, false);
    llevaNota(dm, cambios.front().antes, cambios.front().despues);
    llevaCodigos(dm, cambios, origen, destino, false);
    refrescaModulo(dm);
    return {works::Arrastre::Movido, o.recno, destino};
}

} // namespace

namespace works {

std::optional<double> OrdenAntesDe(const std::vector<double> &hermanos, double objetivo)
{
    std::optional<double> previo;
    for (double h : hermanos)
        if (h < objetivo && (!previo || h > *previo))
            previo = h;
    const double v = redondeaOrden(previo ? *previo + (objetivo - *previo) / 2 : objetivo / 2);
    if (!(v < objetivo) || (previo && !(v > *previo)))
        return std::nullopt;
    if (std::find(hermanos.begin(), hermanos.end(), v) != hermanos.end())
        return std::nullopt;
    return v;
}

bool MuevePartidaAntesDe(TDMObra &dm, data::Bookmark movido, data::Bookmark destino)
{
    if (!movido || !destino || movido == destino)
        return false;
    data::Table &p = *dm.Presup;
    if (p.editing())
        p.post();
    data::Table t(*dm.DBObra, QStringLiteral("CODPRE.DBF"));
    t.open();
    t.gotoBookmark(movido);
    const Fila m = leeFila(t);
    t.gotoBookmark(destino);
    const Fila d = leeFila(t);
    if (m.numpre != d.numpre || m.master != d.master || m.nivel != d.nivel)
        return false;
    std::vector<Hermano> grupo;
    t.setIndexFieldNames(kOrden);
    t.setRange({m.numpre, m.master, m.nivel});
    for (t.first(); !t.eof(); t.next())
        if (t.recNo() != movido)
            grupo.push_back({t.recNo(), t["ORDEN"].asFloat()});
    t.cancelRange();
    // Each order number goes through the budget rules: the mirror row follows its row.
    const bool cambiado = colocaAntes(grupo, movido, m.orden, destino, [&p](data::Bookmark b, double v) {
        p.gotoBookmark(b);
        p.edit();
        p["ORDEN"].setValue(v);
        p.post();
    });
    if (cambiado && p.bookmarkValid(movido))
        p.gotoBookmark(movido);
    return cambiado;
}

bool MueveLineaEnVista(data::Dataset &lineas, data::Bookmark movido, data::Bookmark destino)
{
    if (!movido || !destino || movido == destino)
        return false;
    if (lineas.editing())
        lineas.post();
    std::vector<Hermano> grupo;
    double ordenMovido = 0;
    bool hallado = false;
    {
        data::ControlsGuard quiet(lineas);
        for (lineas.first(); !lineas.eof(); lineas.next()) {
            if (lineas.recNo() == movido) {
                ordenMovido = lineas["ORDEN"].asFloat();
                hallado = true;
            } else {
                grupo.push_back({lineas.recNo(), lineas["ORDEN"].asFloat()});
            }
        }
    }
    if (!hallado)
        return false;
    std::stable_sort(grupo.begin(), grupo.end(), [](const Hermano &a, const Hermano &b) { return a.orden < b.orden; });
    const bool cambiado = colocaAntes(grupo, movido, ordenMovido, destino, [&lineas](data::Bookmark b, double v) {
        lineas.gotoBookmark(b);
        lineas.edit();
        lineas["ORDEN"].setValue(v);
        lineas.post();
    });
    if (lineas.bookmarkValid(movido))
        lineas.gotoBookmark(movido);
    return cambiado;
}

bool MueveLineaAntesDe(TDMObra &dm, data::Bookmark movido, data::Bookmark destino)
{
    if (!movido || !destino)
        return false;
    data::Table &lineas = *dm.Descompuesto;
    // Both lines of the item shown (the view holds the current item's lines only).
    if (!lineas.bookmarkValid(movido) || !lineas.bookmarkValid(destino))
        return false;
    return MueveLineaEnVista(lineas, movido, destino);
}

ResultadoArrastre SueltaEnArbol(TDMObra &dm, data::Bookmark origen, data::Bookmark destino)
{
    if (!origen)
        return {};
    // What is being typed is kept first: the rows are rewritten underneath.
    for (data::Table *t : {dm.Presup, dm.Medicion, dm.Descompuesto})
        if (t->editing())
            t->post();
    data::Table t(*dm.DBObra, QStringLiteral("CODPRE.DBF"));
    t.open();
    if (!t.bookmarkValid(origen))
        return {};
    t.gotoBookmark(origen);
    const Fila o = leeFila(t);
    if (o.nivel == 0)
        return {};   // a budget is never moved
    std::optional<Fila> d;
    if (destino && t.bookmarkValid(destino)) {
        t.gotoBookmark(destino);
        d = leeFila(t);
    }
    if (o.nivel == 9) {
        if (!d)
            return {};
        if (d->nivel == 0) {
            rehusa(QStringLiteral("No se puede copiar una Partida en el nivel raiz de la obra"));
            return {};
        }
        if (d->nivel == 9) {
            rehusa(QStringLiteral("No se puede mover el elemento seleccionado sobre una Partida"));
            return {};
        }
        return d->numpre != o.numpre ? copiaPartida(dm, t, o, *d) : muevePartida(dm, t, o, *d);
    }
    if (!d) {
        data::prompt().message(data::MessageKind::Warning, data::caption::Error,
                               QStringLiteral("No se ha seleccionado destino en el árbol"), data::Buttons::Ok);
        return {};
    }
    if (d->nivel == 9) {
        rehusa(QStringLiteral("No se puede mover el elemento seleccionado sobre una Partida"));
        return {};
    }
    return mueveCapitulo(dm, t, o, *d);
}

} // namespace works
