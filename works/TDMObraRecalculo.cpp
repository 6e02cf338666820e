#include "works/TDMObraRecalculo.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/RowAccess.h"
#include "data/Store.h"
#include "data/WriteScope.h"
#include "works/PresupuestosCerrados.h"
#include "xbase/Error.h"

#include <QHash>
#include <QStringBuilder>
#include <array>
#include <memory>
#include <vector>

namespace works {

namespace {

QString claveLineas(const QString &nobra, const QString &numpre, const QString &master, const QString &subcap)
{
    const QChar sep(0x1f);
    return nobra % sep % numpre % sep % master % sep % subcap;
}

struct SumasLineas {
    double venta = 0, coste = 0;
    std::array<double, 4> porTipo{};
};

struct Fila {
    uint32_t recno;
    QString nobra, numpre, master, subcap, codigo;
    int nivel;
    double cant, premob;
    std::array<double, 5> importes;   // TOTMOBRA, TOTMAT, TOTMAQ, TOTIND, TOTOTROS
    bool esRaizOCapitulo() const { return nivel >= 0 && nivel < 9; }
};

const char *const kImportes[] = {"TOTMOBRA", "TOTMAT", "TOTMAQ", "TOTIND", "TOTOTROS"};

} // namespace

QStringList PresupuestosRecalculables(const QString &carpetaObra, bool soloAbiertos)
{
    data::Connection con(carpetaObra);
    const QMap<QString, QString> cerrados = soloAbiertos ? PresupuestosCerrados(con) : QMap<QString, QString>();
    data::RowAccess presup(con.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("Presup"));
    const int nivel = presup.index("NIVEL"), lock = presup.index("LOCK"), numpre = presup.index("NUMPRE"),
              denom = presup.index("DENOMPRE");
    QStringList out;
    for (uint32_t r = 1, n = presup.count(); r <= n; ++r) {
        if (!presup.read(r) || presup.value(nivel).toInt() != 0 || presup.value(lock).toBool()
            || cerrados.contains(presup.text(numpre).trimmed()))
            continue;
        out << presup.text(numpre) + QLatin1Char('-') + presup.text(denom);
    }
    out.sort();
    return out;
}

QString AvisoPresupuestosNoRecalculables(const QString &carpetaObra)
{
    data::Connection con(carpetaObra);
    const QMap<QString, QString> cerrados = PresupuestosCerrados(con);
    if (cerrados.isEmpty())
        return {};
    return QStringLiteral("No se recalculan los presupuestos cerrados o certificados: ") + ListaPresupuestosCerrados(cerrados);
}

void RecalculaPresupuesto(const QString &carpetaObra, const QString &codigoObra, const QString &numPre,
                          const OpcionesRecalculo &opciones, data::Progress *progress)
{
    data::Connection con(carpetaObra);
    // Closed and certified budgets keep their rows as they are: their state or their
    // certification depends on them.
    const QMap<QString, QString> cerrados = PresupuestosCerrados(con);
    if (!numPre.isEmpty() && cerrados.contains(numPre.trimmed()))
        throw data::DataError(QStringLiteral("El presupuesto ") + numPre.trimmed() + QStringLiteral(" está ")
                              + cerrados.value(numPre.trimmed()) + QStringLiteral(": no se recalcula"));
    data::RowAccess presup(con.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("Presup"));
    data::RowAccess lineas(con.openStore(QStringLiteral("DESCOMP.DBF")), QStringLiteral("Descompuesto"));

    // Every row or none: a failure or a cancel part-way puts back what was written. The
    // budget tree is held whole from here (when no other workstation holds a row of it): the
    // rows are read as they are written, and written in one go at the end.
    data::WriteScope scope(QStringLiteral("Recálculo del presupuesto"));
    presup.holdTable();

    const int pNobra = presup.index("NOBRA"), pNumpre = presup.index("NUMPRE"), pMaster = presup.index("MASTER"),
              pSubcap = presup.index("SUBCAP"), pCodigo = presup.index("CODIGO"), pNivel = presup.index("NIVEL"),
              pCant = presup.index("CANT"), pPremob = presup.index("PREMOB"), pPremat = presup.index("PREMAT");
    int pImportes[5];
    for (int i = 0; i < 5; ++i)
        pImportes[i] = presup.index(kImportes[i]);

    // The rows of the budget (or of the table), read once (the count too: asking for it
    // looks at the file each time).
    std::vector<Fila> filas;
    for (uint32_t r = 1, n = presup.count(); r <= n; ++r) {
        if (!presup.read(r))
            continue;
        const QString numpre = presup.text(pNumpre);
        if ((!numPre.isEmpty() && numpre != numPre) || cerrados.contains(numpre.trimmed()))
            continue;
        Fila fila{r, presup.text(pNobra), numpre, presup.text(pMaster), presup.text(pSubcap), presup.text(pCodigo),
                  presup.value(pNivel).toInt(), presup.number(pCant), presup.number(pPremob), {}};
        for (int i = 0; i < 5; ++i)
            fila.importes[size_t(i)] = presup.number(pImportes[i]);
        filas.push_back(std::move(fila));
    }

    // Sums of the decomposition lines of every item, by item key.
    QHash<QString, SumasLineas> sumas;
    if (opciones.mediciones) {
        const int lNpre = lineas.index("NPRE"), lNumpre = lineas.index("NUMPRE"), lMaster = lineas.index("MASTER"),
                  lSubcap = lineas.index("SUBCAP"), lTipo = lineas.index("TIPO"), lCant = lineas.index("CANT"),
                  lFactor = lineas.index("FACTOR"), lPrecio = lineas.index("PRECIO"), lPcost = lineas.index("PCOST");
        for (uint32_t r = 1, n = lineas.count(); r <= n; ++r) {
            if (!lineas.read(r))
                continue;
            if (!numPre.isEmpty() && lineas.text(lNumpre) != numPre)
                continue;
            const double factor = lineas.number(lFactor);
            const double q = lineas.number(lCant) * (factor != 0 ? factor : 1);
            const double venta = lineas.number(lPrecio) * q;
            SumasLineas &s = sumas[claveLineas(lineas.text(lNpre), lineas.text(lNumpre), lineas.text(lMaster), lineas.text(lSubcap))];
            s.venta += venta;
            s.coste += lineas.number(lPcost) * q;
            bool ok = false;
            const int tipo = lineas.text(lTipo).toInt(&ok);
            if (ok && tipo >= 0 && tipo <= 3)
                s.porTipo[size_t(tipo)] += venta;
        }
    }

    if (progress)
        progress->setMaximum(int(filas.size()));
    for (Fila &fila : filas) {
        if (progress)
            progress->checkCancelled();
        std::vector<std::pair<int, QVariant>> cambios;
        if (fila.nobra != codigoObra) {
            fila.nobra = codigoObra;
            cambios.emplace_back(pNobra, codigoObra);
        }
        if (opciones.mediciones) {
            const auto it = sumas.constFind(claveLineas(fila.nobra, fila.numpre, fila.master, fila.subcap));
            if (it != sumas.constEnd()) {
                fila.premob = it->venta;
                cambios.emplace_back(pPremob, it->venta);
                cambios.emplace_back(pPremat, it->coste);
                for (size_t i = 0; i < 4; ++i)
                    fila.importes[i] = it->porTipo[i];
                fila.importes[4] = 0;
            } else if (fila.nivel == 9) {
                fila.importes = {0, 0, 0, 0, fila.premob};
            }
            if (it != sumas.constEnd() || fila.nivel == 9)
                for (int i = 0; i < 5; ++i)
                    cambios.emplace_back(pImportes[i], fila.importes[size_t(i)]);
        }
        if (!cambios.empty())
            presup.write(fila.recno, cambios);
        if (progress)
            progress->step();
    }

    // Chapters and the root of each budget (of every budget when none is chosen): the amounts
    // of the items below them. Only the items count (a sub-chapter's own row holds the sums of
    // its items, which are counted already), so the figures do not depend on the order the
    // chapters are processed in.
    // An item counts in the root of its budget and in every chapter whose code begins its
    // MASTER: those are found by its MASTER cut at each length, not by every chapter looking at
    // every item. The items are added in the order of the file, as before.
    const QChar sep(0x1f);
    QHash<QString, std::vector<size_t>> capitulos;   // NUMPRE + code (chapters), NUMPRE (roots)
    for (size_t c = 0; c < filas.size(); ++c) {
        const Fila &cap = filas[c];
        if (cap.esRaizOCapitulo())
            capitulos[cap.nivel == 0 ? cap.numpre : cap.numpre + sep + cap.codigo].push_back(c);
    }
    std::vector<std::array<double, 5>> sumasCapitulo(filas.size());
    std::vector<size_t> suyos;
    for (const Fila &item : filas) {
        if (item.nivel != 9)
            continue;
        suyos.clear();
        if (const auto it = capitulos.constFind(item.numpre); it != capitulos.constEnd())
            for (size_t c : *it)
                if (filas[c].nivel == 0)
                    suyos.push_back(c);
        for (qsizetype n = 0; n <= item.master.size(); ++n) {
            const auto it = capitulos.constFind(item.numpre + sep + item.master.left(n));
            if (it == capitulos.constEnd())
                continue;
            for (size_t c : *it)
                if (filas[c].nivel != 0 && filas[c].numpre == item.numpre && item.master.startsWith(filas[c].codigo))
                    suyos.push_back(c);
        }
        for (size_t c : suyos)
            for (size_t i = 0; i < 5; ++i)
                sumasCapitulo[c][i] += item.cant * item.importes[i];
    }
    for (size_t c = 0; c < filas.size(); ++c) {
        if (!filas[c].esRaizOCapitulo())
            continue;
        std::vector<std::pair<int, QVariant>> cambios;
        for (int i = 0; i < 5; ++i)
            cambios.emplace_back(pImportes[i], sumasCapitulo[c][size_t(i)]);
        presup.write(filas[c].recno, cambios);
    }
    scope.commit();
}

bool RecalculaPresup(const QString &carpetaObra, const QString &codigoObra, const QString &entradaLista,
                     const OpcionesRecalculo &opciones)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al Recálculo del presupuesto seleccionado ?")))
        return false;
    const QString numPre = entradaLista.left(4);
    {
        std::unique_ptr<data::Progress> progress = data::prompt().beginProgress(QStringLiteral("Recálculo Presupuestos"), 0);
        RecalculaPresupuesto(carpetaObra, codigoObra, numPre, opciones, progress.get());
        if (progress)
            progress->setPosition(100);
    }
    data::prompt().inform(QStringLiteral("Proceso de Recálculo finalizado"));
    return true;
}

} // namespace works
