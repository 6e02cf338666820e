#include "works/AjustePresupuesto.h"

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/RowAccess.h"
#include "data/Store.h"
#include "data/Table.h"
#include "data/FormatFloat.h"
#include "data/WriteScope.h"
#include "works/CabeEnCampo.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/WorksRegister.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>
#include <vector>

namespace works {

namespace {

const QString kMargenImposible = QStringLiteral("No se puede aplicar un margen de venta del 100 %: no hay precio de venta que lo dé.");

QString claveItem(const QString &nobra, const QString &numpre, const QString &master, const QString &subcap)
{
    const QChar sep(0x1f);
    return nobra + sep + numpre + sep + master + sep + subcap;
}

// The percentage a line of type `tipo` is adjusted by; empty leaves the line alone.
std::optional<double> porcentajeLinea(const OpcionesAjuste &o, const QString &tipo)
{
    if (o.global != 0)
        return o.global;
    const QString t = tipo.trimmed();
    if (t.size() != 1 || t[0] < QLatin1Char('0') || t[0] > QLatin1Char('3'))
        return std::nullopt;
    return o.porTipo[size_t(t[0].unicode() - '0')];
}

} // namespace

double PrecioAjustado(double precio, double pcost, int regla, double p)
{
    switch (regla) {
    case AjusteSobreCoste:
        return pcost * (1 + p / 100);
    case AjusteMargenVenta:
        if (p == 100)
            throw data::DataError(kMargenImposible);
        return std::fabs(pcost / (p / 100 - 1));
    default:
        return precio * (1 + p / 100);
    }
}

QString CompruebaAjuste(const OpcionesAjuste &o)
{
    if (o.regla != AjusteMargenVenta)
        return {};
    if (o.global != 0)
        return o.global == 100 ? kMargenImposible : QString();
    for (const auto &p : o.porTipo)
        if (p && *p == 100)
            return kMargenImposible;
    return {};
}

ImportesAjuste ImportesPresupuestoAjuste(const QString &carpetaObra, const QString &numPre)
{
    data::Connection con(carpetaObra);
    data::RowAccess presup(con.openStore(QStringLiteral("CODPRE.DBF")), QStringLiteral("Presup"));
    const int nivel = presup.index("NIVEL"), numpre = presup.index("NUMPRE"), cant = presup.index("CANT"),
              premob = presup.index("PREMOB"), premat = presup.index("PREMAT"), medaux = presup.index("MEDAUX");
    ImportesAjuste out;
    for (uint32_t r = 1; r <= presup.count(); ++r) {
        if (!presup.read(r) || presup.value(nivel).toInt() != 9 || presup.text(numpre) != numPre)
            continue;
        const double precio = data::RoundDec(presup.number(premob), 4);
        out.venta += presup.number(cant) * data::RoundDec((1 + presup.number(medaux) / 100) * precio, 2);
        out.coste += presup.number(cant) * presup.number(premat);
    }
    return out;
}

std::optional<double> NuevoImporteAjuste(int regla, double g, const ImportesAjuste &importes)
{
    switch (regla) {
    case AjusteSobreCoste:
        return importes.coste * (1 + g / 100);
    case AjusteMargenVenta:
        if (g == 100)
            return std::nullopt;
        return importes.coste / std::fabs(g / 100 - 1);
    default:
        return importes.venta * (1 + g / 100);
    }
}

std::optional<double> PorcentajeAjuste(double nuevo, double venta)
{
    if (venta == 0)
        return std::nullopt;
    return (nuevo / venta - 1) * 100;
}

bool UltimaCertificacionEmitida(const QString &carpetaObra, const QString &numPre)
{
    data::Connection con(carpetaObra);
    data::RowAccess tab(con.openStore(QStringLiteral("TABCERT.DBF")), QStringLiteral("TabCert"));
    const int numpre = tab.index("NUMPRE"), numcert = tab.index("NUMCERT"), emitido = tab.index("EMIT");
    long long ultima = -1;
    bool emitida = false;
    for (uint32_t r = 1; r <= tab.count(); ++r) {
        if (!tab.read(r) || tab.text(numpre) != numPre)
            continue;
        const long long n = tab.value(numcert).toLongLong();
        if (n >= ultima) {
            ultima = n;
            emitida = tab.value(emitido).toBool();
        }
    }
    return emitida;
}

double AjustaPresupuesto(TDMObra &dm, const QString &numPre, const OpcionesAjuste &opciones, data::Progress *progress)
{
    if (const QString refusal = CompruebaAjuste(opciones); !refusal.isEmpty())
        throw data::DataError(refusal);

    // The budget's items, in outline order, with what names them in a refusal. Chapters and
    // the root follow their items through the posting rules, so they are never priced here.
    struct Partida {
        data::Bookmark fila;
        QString codigo, denom;
        double cant = 0, medaux = 0, premob = 0, premat = 0;
    };
    std::vector<Partida> items;
    QHash<QString, size_t> partidaDe;   // item key -> index in items
    {
        data::RowAccess filas(*dm.PresupCalculs);
        const int nNivel = filas.index("NIVEL"), nNumpre = filas.index("NUMPRE"), nNobra = filas.index("NOBRA"),
                  nMaster = filas.index("MASTER"), nSubcap = filas.index("SUBCAP"), nCodigo = filas.index("CODIGO"),
                  nDenom = filas.index("DENOMPRE"), nCant = filas.index("CANT"), nMedaux = filas.index("MEDAUX"),
                  nPremob = filas.index("PREMOB"), nPremat = filas.index("PREMAT");
        for (uint32_t r = 1; r <= filas.count(); ++r) {
            if (!filas.read(r) || filas.text(nNumpre) != numPre || filas.value(nNivel).toInt() != 9)
                continue;
            partidaDe.insert(claveItem(filas.text(nNobra), numPre, filas.text(nMaster), filas.text(nSubcap)), items.size());
            items.push_back({r, filas.text(nCodigo).trimmed(), filas.text(nDenom).trimmed(), filas.number(nCant),
                             filas.number(nMedaux), filas.number(nPremob), filas.number(nPremat)});
        }
    }

    // Every value the adjustment makes is checked against its field before the first write:
    // a value that does not fit refuses the whole adjustment, naming its item.
    auto rechaza = [](const QString &que, const Partida *p, double valor, const data::Field &campo) {
        const QString partida = p ? QStringLiteral(" de la partida «%1» %2").arg(p->codigo, p->denom) : QString();
        const QString formato = QStringLiteral("###,###,##0") +
                                (campo.decimals() > 0 ? QStringLiteral(".") + QString(campo.decimals(), QLatin1Char('0')) : QString());
        throw data::DataError(QStringLiteral("No se puede ajustar el presupuesto: %1%2 (%3) no cabe en su campo. "
                                             "No se ha cambiado ningún precio.")
                                  .arg(que, partida, data::FormatFloat(formato, valor)));
    };

    // The new line prices are worked out from the prices as they are before anything is
    // written: with one price per code, posting a line moves the other lines of its code, and
    // those must not be adjusted a second time from a price already adjusted.
    QHash<uint32_t, double> nuevos;
    QSet<QString> conLineas;
    QHash<QString, double> ventaLineas;             // item key -> its lines' new sale sum
    QHash<QString, std::pair<double, size_t>> codigos;   // line code -> highest new price, an item using it
    {
        data::RowAccess lineas(*dm.DescompuestoAux);
        const int nNpre = lineas.index("NPRE"), nNumpre = lineas.index("NUMPRE"), nMaster = lineas.index("MASTER"),
                  nSubcap = lineas.index("SUBCAP"), nTipo = lineas.index("TIPO"), nPrecio = lineas.index("PRECIO"),
                  nPcost = lineas.index("PCOST"), nCant = lineas.index("CANT"), nFactor = lineas.index("FACTOR"),
                  nCodigo = lineas.index("CODIGO");
        const data::Field &precioLinea = dm.DescompuestoAux->fieldByName(QStringLiteral("PRECIO"));
        for (uint32_t r = 1; r <= lineas.count(); ++r) {
            if (!lineas.read(r) || lineas.text(nNumpre) != numPre)
                continue;
            const QString item = claveItem(lineas.text(nNpre), numPre, lineas.text(nMaster), lineas.text(nSubcap));
            conLineas.insert(item);
            const auto at = partidaDe.constFind(item);
            const Partida *p = at == partidaDe.constEnd() ? nullptr : &items[*at];
            double precio = lineas.number(nPrecio);
            if (const auto pct = porcentajeLinea(opciones, lineas.text(nTipo))) {
                precio = PrecioAjustado(precio, lineas.number(nPcost), opciones.regla, *pct);
                const QString codigo = lineas.text(nCodigo).trimmed();
                if (!CabeEnCampo(precio, precioLinea))
                    rechaza(QStringLiteral("el nuevo precio de la línea «%1»").arg(codigo), p, precio, precioLinea);
                nuevos.insert(r, precio);
                if (!codigo.isEmpty() && p) {
                    auto &c = codigos[codigo];
                    if (std::fabs(precio) >= std::fabs(c.first))
                        c = {precio, *at};
                }
            }
            const double factor = lineas.number(nFactor);
            ventaLineas[item] += precio * lineas.number(nCant) * (factor != 0 ? factor : 1);
        }
    }

    // The items' new prices (an item's code list row takes its price too) and the budget's
    // new amount.
    if (dm.Totales && !dm.Totales->active())
        dm.Totales->open();
    const data::Field &premobCampo = dm.PresupCalculs->fieldByName(QStringLiteral("PREMOB"));
    const data::Field *precioLista = dm.Totales ? dm.Totales->findField(QStringLiteral("PRECIO")) : nullptr;
    double importe = 0;
    for (auto it = partidaDe.constBegin(); it != partidaDe.constEnd(); ++it) {
        const Partida &p = items[it.value()];
        double premob = p.premob;
        if (conLineas.contains(it.key()))
            premob = ventaLineas.value(it.key());
        else if (opciones.global != 0)
            premob = PrecioAjustado(p.premob, p.premat, opciones.regla, opciones.global);
        if (!CabeEnCampo(premob, premobCampo))
            rechaza(QStringLiteral("el nuevo precio"), &p, premob, premobCampo);
        if (precioLista && !p.codigo.isEmpty() && !CabeEnCampo(premob, *precioLista))
            rechaza(QStringLiteral("el nuevo precio en la lista de conceptos"), &p, premob, *precioLista);
        importe += p.cant * data::RoundDec((1 + p.medaux / 100) * data::RoundDec(premob, 4), 2);
    }
    if (!CabeEnCampo(importe, premobCampo))
        rechaza(QStringLiteral("el nuevo importe del presupuesto"), nullptr, importe, premobCampo);
    if (data::Field *impo = dm.FitObra->findField(QStringLiteral("IMPO")); impo && !CabeEnCampo(importe, *impo))
        rechaza(QStringLiteral("el nuevo importe del presupuesto"), nullptr, importe, *impo);

    // The code list: each line posted counts its code's quantity again and takes its price.
    if (dm.Totales && precioLista) {
        const data::Field &cantLista = dm.Totales->fieldByName(QStringLiteral("CANT"));
        for (auto it = codigos.constBegin(); it != codigos.constEnd(); ++it) {
            const Partida &p = items[it->second];
            const double cant = dm.usoCodigo(numPre, it.key()).cant;
            if (!CabeEnCampo(cant, cantLista))
                rechaza(QStringLiteral("la cantidad del concepto «%1» en la lista de conceptos").arg(it.key()), &p, cant,
                        cantLista);
            if (!CabeEnCampo(it->first, *precioLista))
                rechaza(QStringLiteral("el precio del concepto «%1» en la lista de conceptos").arg(it.key()), &p, it->first,
                        *precioLista);
        }
    }

    if (progress)
        progress->setMaximum(int(items.size()));

    // Every price or none: a failure or a cancel part-way puts back what was written.
    data::WriteScope scope(QStringLiteral("Ajuste del presupuesto"));
    data::Table &presup = *dm.Presup;
    data::Table &desc = *dm.Descompuesto;
    presup.cancelRange();
    presup.setFiltered(false);
    for (const Partida &item : items) {
        if (progress)
            progress->checkCancelled();
        presup.gotoBookmark(item.fila);
        const QString nobra = presup.fieldByName(QStringLiteral("NOBRA")).asString();
        const QString clave = claveItem(nobra, numPre, presup.fieldByName(QStringLiteral("MASTER")).asString(),
                                        presup.fieldByName(QStringLiteral("SUBCAP")).asString());
        if (conLineas.contains(clave)) {
            // Each line posted through the module: the item's prices, amounts by type, code
            // list and mirror follow its lines.
            std::vector<std::pair<data::Bookmark, double>> cambios;
            // A line is posted also when its price stays: the item is summed again from its
            // lines either way.
            for (desc.first(); !desc.eof(); desc.next()) {
                const auto it = nuevos.constFind(uint32_t(desc.bookmark()));
                if (it != nuevos.constEnd())
                    cambios.emplace_back(desc.bookmark(), *it);
            }
            for (const auto &[linea, precio] : cambios) {
                desc.gotoBookmark(linea);
                desc.edit();
                desc.fieldByName(QStringLiteral("PRECIO")).setAsFloat(precio);
                desc.post();
            }
        } else if (opciones.global != 0) {
            // An item without lines only follows the global percentage: an adjustment by
            // resource type has nothing to say about it.
            const double premob = presup.fieldByName(QStringLiteral("PREMOB")).asFloat();
            const double premat = presup.fieldByName(QStringLiteral("PREMAT")).asFloat();
            const double nuevo = PrecioAjustado(premob, premat, opciones.regla, opciones.global);
            if (nuevo != premob) {
                presup.edit();
                presup.fieldByName(QStringLiteral("PREMOB")).setAsFloat(nuevo);
                presup.post();
            }
        }
        if (progress)
            progress->step();
    }

    // The card takes the total the rules reached.
    const Importes total = dm.TotalPresupuesto(numPre);
    dm.PresupCalculs->cancelRange();
    scope.commit();
    return total.venta;
}

bool AjustaPresup(const QString &carpetaObra, const QString &numPre, const OpcionesAjuste &opciones)
{
    if (const QString refusal = CompruebaAjuste(opciones); !refusal.isEmpty()) {
        data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos, refusal, data::Buttons::Ok);
        return false;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al ajuste del presupuesto seleccionado ?")))
        return false;

    // The open works' own module when there is one, so its windows see the rows it wrote;
    // otherwise one of our own on the works folder, with the same rules.
    TDMObra *dm = BuscaDMObra(NombreModuloObra(QFileInfo(carpetaObra).fileName()));
    std::unique_ptr<TDMObra> propio;
    if (!dm || QDir(dm->DBObra->folder()).canonicalPath() != QDir(carpetaObra).canonicalPath()) {
        propio = std::make_unique<TDMObra>(openWorksContext().modulo);
        propio->Conecta(carpetaObra);
        propio->OpenTables();
        dm = propio.get();
    }
    {
        std::unique_ptr<data::Progress> progress = data::prompt().beginProgress(QStringLiteral("Ajustar Presupuesto"), 0);
        AjustaPresupuesto(*dm, numPre, opciones, progress.get());
    }
    data::prompt().inform(QStringLiteral("Proceso de ajuste finalizado"));
    return true;
}

} // namespace works
