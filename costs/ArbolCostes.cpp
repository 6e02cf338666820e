#include "costs/ArbolCostes.h"

#include <QHash>

namespace costs {

namespace {

const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");
const QString kOrdenCostes = QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP");
const QString kGuion = QStringLiteral(" - ");

// The nodes of each budget by the keys a row names its parent with: the whole caption and the
// caption before " - ". The first node keeps a key, as a search from the budget's top node
// would find it.
class Padres {
public:
    void registra(const QString &presup, const QString &titulo, int nodo)
    {
        auto &m = m_porPresup[presup];
        if (!m.contains(titulo))
            m.insert(titulo, nodo);
        const int g = titulo.indexOf(kGuion);
        if (g >= 0) {
            const QString antes = titulo.left(g).trimmed();
            if (!m.contains(antes))
                m.insert(antes, nodo);
        }
    }
    int busca(const QString &presup, const QString &clave) const
    {
        const auto it = m_porPresup.constFind(presup);
        if (it == m_porPresup.cend())
            return -1;
        return it->value(clave, -1);
    }

private:
    QHash<QString, QHash<QString, int>> m_porPresup;
};

int anade(ArbolCostes &a, Padres &padres, NodoCoste n)
{
    a.nodos.push_back(std::move(n));
    const int i = int(a.nodos.size()) - 1;
    padres.registra(a.nodos[i].presupuesto, a.nodos[i].titulo, i);
    return i;
}

// A budget item as the structure's tree shows it: its row, chapter, place among its siblings.
struct Partida {
    data::Bookmark fila = 0;
    QString cap, denom;
    int posicion = 0;
};

QString claveItem(const QString &numpre, const QString &master, int nivel, double orden)
{
    return numpre + QLatin1Char('|') + master + QLatin1Char('|') + QString::number(nivel) + QLatin1Char('|') +
           QString::number(orden, 'f', 3);
}

} // namespace

ArbolCostes ArbolEstructura(data::Dataset &capCost, data::Dataset &presupuesto, const QString &obra,
                            const QString &presup, bool conPartidas, const ImputacionActual &actual)
{
    ArbolCostes a;
    Padres padres;

    // What the budget table says for the structure's rows: whether each budget names its
    // sub-chapters' parents by chapter code (its first row's MASTER has two characters), and the
    // items with their place among their siblings. One walk, so that a large budget costs one
    // pass however many items the tree shows.
    QHash<QString, bool> masterCorto;
    QHash<QString, Partida> partidas;
    {
        data::CursorGuard keep(presupuesto);
        presupuesto.cancelRange();
        presupuesto.setFiltered(false);
        presupuesto.setIndexFieldNames(kOrdenArbol);
        QHash<QString, int> hermanos;
        for (presupuesto.first(); !presupuesto.eof(); presupuesto.next()) {
            const QString numpre = presupuesto["NUMPRE"].asString().trimmed();
            const QString master = presupuesto["MASTER"].asString();
            if (!masterCorto.contains(numpre))
                masterCorto.insert(numpre, master.size() == 2);
            if (!conPartidas)
                continue;
            const int pos = ++hermanos[numpre + QLatin1Char('|') + master];
            const int nivel = presupuesto["NIVEL"].asInteger();
            if (nivel == 9)
                partidas.insert(claveItem(numpre, master, nivel, presupuesto["ORDEN"].asFloat()),
                                {presupuesto.bookmark(), presupuesto["CAP"].asString(),
                                 presupuesto["DENOMPRE"].asString(), pos});
        }
    }

    data::CursorGuard keep(capCost);
    capCost.setFiltered(false);
    capCost.setIndexFieldNames(kOrdenCostes);
    if (!presup.isEmpty())
        capCost.setRange({obra, presup});
    else
        capCost.cancelRange();

    // The chapters of each budget by their own code (CODIGO): a copied row names its parent by
    // it in MASTER, as the budget does. Captions start with CAP for a chapter, so a budget whose
    // chapters' codes are not their numbers ("CAPITULO1" in chapter "01", as imported budgets
    // often have) would otherwise put its sub-chapters at the top, or under the chapter of
    // their CAP instead of the sub-chapter that holds them.
    QHash<QString, QHash<QString, int>> porCodigo;
    auto registraCodigo = [&](int nodo, const QString &codigo) {
        if (!codigo.trimmed().isEmpty()) {
            QHash<QString, int> &m = porCodigo[a.nodos[nodo].presupuesto];
            if (!m.contains(codigo.trimmed()))
                m.insert(codigo.trimmed(), nodo);
        }
    };
    auto padrePorCodigo = [&](const QString &presup, const QString &master, int nivel) {
        const auto it = porCodigo.constFind(presup);
        if (it == porCodigo.cend())
            return -1;
        const int p = it->value(master.trimmed(), -1);
        return p >= 0 && a.nodos[p].nivel < nivel ? p : -1;
    };

    int raiz = -1, capitulo = -1;
    for (capCost.first(); !capCost.eof(); capCost.next()) {
        const int nivel = capCost["NIVEL"].asInteger();
        if (nivel < 0 || nivel > 9 || (nivel == 9 && !conPartidas))
            continue;
        NodoCoste n;
        n.presupuesto = capCost["NUMPRE"].asString().trimmed();
        n.capitulo = capCost["CAP"].asString();
        n.nivel = nivel;
        n.filaCoste = capCost.bookmark();
        const QString denom = capCost["DENOMPRE"].asString();
        if (nivel == 0) {
            n.titulo = n.presupuesto + kGuion + denom;
            n.icono = IconoCoste::Raiz;
            raiz = anade(a, padres, std::move(n));
            registraCodigo(raiz, capCost["CODIGO"].asString());
        } else if (nivel == 1) {
            n.titulo = n.capitulo + kGuion + denom;
            n.icono = IconoCoste::Capitulo;
            n.padre = raiz >= 0 && a.nodos[raiz].presupuesto == n.presupuesto ? raiz : -1;
            capitulo = anade(a, padres, std::move(n));
            registraCodigo(capitulo, capCost["CODIGO"].asString());
        } else {
            const QString master = capCost["MASTER"].asString();
            n.padre = padrePorCodigo(n.presupuesto, master, nivel);
            if (n.padre < 0) {
                const QString clave = nivel == 2 || !masterCorto.value(n.presupuesto, false) ? master : n.capitulo;
                n.padre = padres.busca(n.presupuesto, clave);
            }
            if (nivel < 9) {
                n.titulo = capCost["CODIGO"].asString() + kGuion + denom;
                n.icono = IconoCoste::Capitulo;
            } else {
                n.icono = IconoCoste::Partida;
                const auto it = partidas.constFind(
                    claveItem(n.presupuesto, master, nivel, capCost["ORDEN"].asFloat()));
                if (it != partidas.cend()) {
                    n.titulo = it->cap + QLatin1Char('.') + QStringLiteral("%1").arg(it->posicion, 3, 10, QLatin1Char('0')) +
                               kGuion + it->denom;
                    n.filaPresupuesto = it->fila;
                } else {
                    n.titulo = denom;
                }
                n.filaCoste = capCost.bookmark();
            }
            const QString codigo = capCost["CODIGO"].asString();
            const int i = anade(a, padres, std::move(n));
            if (nivel < 9)
                registraCodigo(i, codigo);
        }
        if (a.preseleccion < 0 && capitulo >= 0 && !actual.cap.isEmpty() &&
            capCost["NOBRA"].asString() == actual.obra && capCost["NUMPRE"].asString().trimmed() == actual.presup &&
            capCost["CAP"].asString() == actual.cap)
            a.preseleccion = capitulo;
    }
    return a;
}

ArbolCostes ArbolPresupuestos(data::Dataset &presupuesto, const QString &presup)
{
    ArbolCostes a;
    Padres padres;
    data::CursorGuard keep(presupuesto);
    presupuesto.setFiltered(false);
    presupuesto.setIndexFieldNames(kOrdenArbol);
    if (!presup.isEmpty())
        presupuesto.setRange({presup});
    else
        presupuesto.cancelRange();

    int raiz = -1;
    QString presupRaiz;
    QHash<QString, int> capitulos;              // per budget: how many chapters so far
    QHash<QString, QString> posicionDeCapitulo;  // budget|CAP -> its place, "00"
    for (presupuesto.first(); !presupuesto.eof(); presupuesto.next()) {
        const int nivel = presupuesto["NIVEL"].asInteger();
        if (nivel < 0 || nivel > 8)
            continue;
        NodoCoste n;
        n.presupuesto = presupuesto["NUMPRE"].asString().trimmed();
        n.capitulo = presupuesto["CAP"].asString();
        n.nivel = nivel;
        n.filaPresupuesto = presupuesto.bookmark();
        const QString denom = presupuesto["DENOMPRE"].asString();
        if (nivel == 0) {
            n.titulo = n.presupuesto + kGuion + denom;
            const QString estat = presupuesto["ESTAT"].asString().trimmed();
            n.icono = estat == QLatin1String("A")   ? IconoCoste::Anulado
                      : estat == QLatin1String("F") ? IconoCoste::Facturado
                      : estat == QLatin1String("D") ? IconoCoste::Administracion
                                                    : IconoCoste::Raiz;
            raiz = anade(a, padres, std::move(n));
            presupRaiz = a.nodos[raiz].presupuesto;
        } else if (nivel == 1) {
            const QString pos = QStringLiteral("%1").arg(++capitulos[n.presupuesto], 2, 10, QLatin1Char('0'));
            posicionDeCapitulo.insert(n.presupuesto + QLatin1Char('|') + n.capitulo, pos);
            n.titulo = pos + kGuion + denom;
            n.icono = IconoCoste::Capitulo;
            n.padre = raiz >= 0 && presupRaiz == n.presupuesto ? raiz : -1;
            anade(a, padres, std::move(n));
        } else {
            const QString master = presupuesto["MASTER"].asString();
            const QString clave = posicionDeCapitulo.value(n.presupuesto + QLatin1Char('|') + master, master);
            n.padre = padres.busca(n.presupuesto, clave);
            n.titulo = presupuesto["CODIGO"].asString() + kGuion + denom;
            n.icono = IconoCoste::Capitulo;
            anade(a, padres, std::move(n));
        }
    }
    return a;
}

} // namespace costs
