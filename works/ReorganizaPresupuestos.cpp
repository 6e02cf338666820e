#include "works/ReorganizaPresupuestos.h"

#include "core/PimbrelText.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "works/TDMObra.h"

#include <QHash>
#include <map>
#include <vector>

namespace works {

namespace {

constexpr int kAncho = 4;   // SUBCAP width: "0000" on chapters, "0001" on items

QString str(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString().trimmed();
}

void pon(data::Dataset &ds, const char *f, const QString &v)
{
    ds.fieldByName(QLatin1String(f)).setAsString(v);
}

QString clave(const QString &npre, const QString &numpre, const QString &master, const QString &subcap)
{
    return npre + QLatin1Char('|') + numpre + QLatin1Char('|') + master + QLatin1Char('|') + subcap;
}

// Record numbers of a line table by its item key (works code, budget, parent, item number).
QHash<QString, std::vector<uint32_t>> lineasPorPartida(data::Table &t)
{
    QHash<QString, std::vector<uint32_t>> out;
    data::RowAccess rows(t);
    const int a = rows.index("NPRE"), b = rows.index("NUMPRE"), c = rows.index("MASTER"), d = rows.index("SUBCAP");
    for (uint32_t r = 1, n = rows.count(); r <= n; ++r)
        if (rows.read(r))
            out[clave(rows.text(a).trimmed(), rows.text(b).trimmed(), rows.text(c).trimmed(), rows.text(d).trimmed())]
                .push_back(r);
    return out;
}

struct Movimiento {
    std::vector<uint32_t> medicion, descompuesto;
    QString cap, master, subcap;
};

} // namespace

ReorganizacionResultado ReorganizaPresupuestos(TDMObra &obra, const QString &versionPrincipal)
{
    ReorganizacionResultado r;
    data::Table &presup = *obra.PresupAux;
    data::Table &med = *obra.MedicionAux;
    data::Table &desc = *obra.DescompuestoAux;
    data::Table &ficha = *obra.FitObraAux;
    for (data::Table *t : {&presup, &med, &desc, &ficha})
        if (!t->active())
            t->open();

    // Works code by budget number, from the works card rows.
    QHash<QString, QString> codigoObra;
    {
        data::RowAccess rows(ficha);
        const int n = rows.index("NUMERO"), p = rows.index("NUMP");
        for (uint32_t i = 1, c = rows.count(); i <= c; ++i)
            if (rows.read(i))
                codigoObra.insert(rows.text(n).trimmed(), rows.text(p).trimmed());
    }
    // Lines are found by their item's key before any key changes: an item's new number may be
    // another item's old one, and lines looked up after the first move would be taken twice.
    const QHash<QString, std::vector<uint32_t>> medicion = lineasPorPartida(med);
    const QHash<QString, std::vector<uint32_t>> descompuesto = lineasPorPartida(desc);

    data::CursorGuard keepPresup(presup);
    data::CursorGuard keepMed(med);
    data::CursorGuard keepDesc(desc);
    data::ControlsGuard quietPresup(presup);
    for (data::Table *t : {&presup, &med, &desc}) {
        t->cancelRange();
        t->setFiltered(false);
    }
    presup.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    std::vector<uint32_t> orden;
    for (presup.first(); !presup.eof(); presup.next())
        orden.push_back(presup.recNo());

    auto progreso = data::prompt().beginProgress(QStringLiteral("Reorganización de Partidas de Presupuesto"), int(orden.size()));
    if (progreso)
        progreso->setText(QStringLiteral("Presupuestos..."));
    std::vector<Movimiento> movimientos;
    QString capActual, presupActual;
    bool primero = true;
    int contador = 0;
    for (uint32_t recno : orden) {
        presup.gotoBookmark(recno);
        ++r.filas;
        const QString numpre = str(presup, "NUMPRE");
        const int nivel = presup.fieldByName(QStringLiteral("NIVEL")).asInteger();
        const QString nobra = codigoObra.value(numpre);
        const QString subcapViejo = str(presup, "SUBCAP");
        const QString masterViejo = str(presup, "MASTER");
        QString cap = str(presup, "CAP");
        if (primero) {
            capActual = cap;
            presupActual = numpre;
            primero = false;
        }
        presup.edit();
        const bool partida = nivel == 9 || (nivel == 2 && presup.findField(QStringLiteral("VER")) && str(presup, "VER").isEmpty());
        if (cap.isEmpty()) {
            cap = QStringLiteral("01");
            pon(presup, "CAP", cap);
        }
        QString subcap = subcapViejo;
        if (partida) {
            // Items are numbered within their first-level chapter, whatever number they had.
            if (numpre != presupActual || cap != capActual) {
                contador = 0;
                presupActual = numpre;
                capActual = cap;
            }
            subcap = core::PadZeros(QString::number(++contador), kAncho);
        } else {
            bool entero = false;
            subcapViejo.toInt(&entero);
            subcap = entero ? core::PadZeros(subcapViejo, kAncho) : QStringLiteral("9999");
        }
        pon(presup, "SUBCAP", subcap);
        if (nivel == 1 && str(presup, "CODIGO") != cap && !str(presup, "CODIGO").isEmpty())
            pon(presup, "CODIGO", cap);
        if (nivel == 1)
            pon(presup, "MASTER", QStringLiteral("00"));
        else if (nivel > 1 && str(presup, "MASTER").isEmpty())
            pon(presup, "MASTER", cap);
        // Items take their number as their order among their siblings (their order is kept:
        // they were numbered in it); chapters keep theirs, so the chapters' order stays.
        if (partida)
            presup.fieldByName(QStringLiteral("ORDEN")).setAsFloat(contador);
        else if (presup.fieldByName(QStringLiteral("ORDEN")).asFloat() == 0)
            presup.fieldByName(QStringLiteral("ORDEN")).setAsFloat(subcap.toInt());
        if (nivel <= 1 && str(presup, "CODIGO").isEmpty())
            pon(presup, "CODIGO", cap);
        if (nivel == 2 && partida) {
            pon(presup, "VER", versionPrincipal);
            presup.fieldByName(QStringLiteral("NIVEL")).setAsInteger(9);
        }
        if (str(presup, "NOBRA").isEmpty() && !nobra.isEmpty())
            pon(presup, "NOBRA", nobra);
        if (partida) {
            const QString k = clave(str(presup, "NOBRA"), numpre, masterViejo, subcapViejo);
            Movimiento m;
            m.medicion = medicion.value(k);
            m.descompuesto = descompuesto.value(k);
            m.cap = cap;
            m.master = str(presup, "MASTER");
            m.subcap = subcap;
            if (!m.medicion.empty() || !m.descompuesto.empty())
                movimientos.push_back(std::move(m));
        }
        presup.post();
        if (progreso)
            progreso->step();
    }

    // The lines follow their items, by record number.
    if (progreso)
        progreso->setText(QStringLiteral("Descompuestos..."));
    for (const Movimiento &m : movimientos) {
        for (auto [tabla, lista] : {std::pair{&med, &m.medicion}, std::pair{&desc, &m.descompuesto}}) {
            for (uint32_t recno : *lista) {
                tabla->gotoBookmark(recno);
                if (str(*tabla, "SUBCAP") == m.subcap && str(*tabla, "MASTER") == m.master && str(*tabla, "CAP") == m.cap)
                    continue;
                data::TagGuard<data::Dataset> porPrograma(*tabla, 1);
                tabla->edit();
                pon(*tabla, "SUBCAP", m.subcap);
                pon(*tabla, "MASTER", m.master);
                pon(*tabla, "CAP", m.cap);
                tabla->post();
                ++r.lineas;
            }
        }
    }

    // Notes keep one number width too.
    if (progreso)
        progreso->setText(QStringLiteral("Notas..."));
    if (data::Table *notas = obra.Notas) {
        if (!notas->active())
            notas->open();
        data::CursorGuard keep(*notas);
        notas->cancelRange();
        notas->setFiltered(false);
        std::vector<uint32_t> filas;
        for (notas->first(); !notas->eof(); notas->next())
            filas.push_back(notas->recNo());
        for (uint32_t recno : filas) {
            notas->gotoBookmark(recno);
            const QString subcap = str(*notas, "SUBCAP");
            bool entero = false;
            subcap.toInt(&entero);
            if (!entero || subcap.size() >= kAncho)
                continue;
            notas->edit();
            pon(*notas, "SUBCAP", core::PadZeros(subcap, kAncho));
            notas->post();
        }
    }
    for (data::Table *t : {obra.Presup, obra.Medicion, obra.Descompuesto})
        if (t && t->active())
            t->refresh();
    return r;
}

} // namespace works
